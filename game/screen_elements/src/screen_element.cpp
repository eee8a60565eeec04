/*
 * Copies a block of named-entry records into a table, finds element entries by name, and edits the
 * corners and texels of entries. BindElementData stores the block, counts its whole records and
 * has AllocateElementArray copy them out; the two find functions then search that table. The quad
 * and texel setters ignore an index that IsElementEntry rejects, so the -1 of a failed lookup
 * changes nothing. The release functions free what the element holds, while LookupElementResources
 * separately walks a texture list and acquires its textures.
 */
#include "game/screen_elements/screen_element.h"

#include <cstring>
#include <utility>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"

namespace game {

namespace {

template <typename... Args> void WarnElementData(fmt::format_string<Args...> text, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn(text, std::forward<Args>(args)...);
}

// A named-entry record at `p`: its name length, when the whole record (the
// length word, the name and the two index words) lies before `end`.
bool WholeNamedRecord(uint64_t p, uint64_t end, uint32_t& length) {
  // The sums are 64-bit, so a huge length word cannot wrap round and pass. A 5-letter name makes a
  // record of 4 + 5 + 8 = 17 bytes.
  if (p + 4 > end) return false;
  length = Load<uint32_t>(uint32_t(p));
  return p + 12 + uint64_t(length) <= end;
}

// Counts the whole records of the bound block; logs a record cut at its end.
int32_t CountNamedRecords(uint32_t element) {
  // Works from the block and size kept in the element, so both must be stored before the call.
  auto e = Element(element);
  const uint64_t block = e->namedEntryBlock, end = block + uint64_t(uint32_t(e->namedEntryBlockSize));
  int32_t count = 0;
  uint64_t p = block;
  uint32_t length = 0;
  while (p < end) {
    if (!WholeNamedRecord(p, end, length)) {
      WarnElementData("[elements] named-entry block {:08X}: record {} at +{} reaches past the block's {} bytes; "
                      "it and what follows are not read",
                      uint32_t(block), count, uint32_t(p - block), uint32_t(end - block));
      break;
    }
    ++count;
    // The length is the only way to the next record. Names of 3 and 5 letters take 15 + 17 bytes,
    // so a size of 32 counts 2 and a size of 30 counts 1.
    p += 12 + uint64_t(length);
  }
  return count;
}

// Byte-for-byte comparison of two NUL-terminated guest names.
bool SameName(uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = Load<uint8_t>(a + i), cb = Load<uint8_t>(b + i);
    // When one name ends first, its NUL differs from the other's byte, so the loop stops at the
    // shorter name.
    if (ca != cb) return false;
    if (cb == 0) return true;
  }
}

// The table index of the first record named `name`, or -1.
int32_t FindNamedIndex(uint32_t element, uint32_t name) {
  auto e = Element(element);
  const int32_t count = e->namedEntryCount;
  const uint32_t table = e->namedEntries;
  // ReleaseElementEntries leaves the count in place, so this test is what stops a search after a
  // release.
  if (table == 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t own = GuestRef<NamedEntry>(table + uint32_t(sizeof(NamedEntry)) * uint32_t(i))->name;
    if (own != 0 && SameName(own, name)) return i;
  }
  return -1;
}

}  // namespace

bool IsElementEntry(uint32_t element, int32_t index) {
  return index >= 0 && index < int32_t(Element(element)->entryCount);
}

// Changes texels, not positions. Corners run left-top, right-top, right-bottom, left-bottom.
void SetElementRect(uint32_t element, int32_t index, uint32_t rect) {
  if (!IsElementEntry(element, index)) return;
  auto r = GuestRef<TexelRect>(rect);
  const int32_t left = r->left, top = r->top, right = r->right, bottom = r->bottom;
  auto s = ElementEntry(element, index);
  s->u[0] = left;
  s->u[1] = right;
  s->u[2] = right;
  s->u[3] = left;
  s->v[0] = top;
  s->v[1] = top;
  s->v[2] = bottom;
  s->v[3] = bottom;
}

void SetEntryQuadFloats(uint32_t element, int32_t index, float x0, float y0, float x1, float y1, float x2, float y2,
                        float x3, float y3) {
  if (!IsElementEntry(element, index)) return;
  auto s = ElementEntry(element, index);
  const float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
  for (int k = 0; k < 4; ++k) {
    s->x[k] = xs[k];
    s->y[k] = ys[k];
  }
}

// The words arrive by value, so a caller may pass an entry's own texels in another order, as
// AttachMapWidget does to mirror the picture.
void SetEntryVertexWords(uint32_t element, int32_t index, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2,
                         int32_t v2, int32_t u3, int32_t v3) {
  if (!IsElementEntry(element, index)) return;
  auto s = ElementEntry(element, index);
  const int32_t us[4] = {u0, u1, u2, u3}, vs[4] = {v0, v1, v2, v3};
  for (int k = 0; k < 4; ++k) {
    s->u[k] = us[k];
    s->v[k] = vs[k];
  }
}

// The shift is relative, so repeated calls add up, unlike those of MoveEntryQuadTo.
void OffsetEntryQuad(uint32_t element, int32_t index, float dx, float dy) {
  if (!IsElementEntry(element, index)) return;
  auto s = ElementEntry(element, index);
  for (int k = 0; k < 4; ++k) {
    s->x[k] = float(s->x[k]) + dx;
    s->y[k] = float(s->y[k]) + dy;
  }
}

void MoveEntryQuadTo(uint32_t element, int32_t index, float x, float y) {
  if (!IsElementEntry(element, index)) return;
  auto s = ElementEntry(element, index);
  // Both distances are fixed before the loop, which moves corner 0 first. With corners at x 10 and
  // 30, a move to 15 gives 15 and 35.
  const float dx = x - float(s->x[0]), dy = y - float(s->y[0]);
  for (int k = 0; k < 4; ++k) {
    s->x[k] = float(s->x[k]) + dx;
    s->y[k] = float(s->y[k]) + dy;
  }
}

// Returns 1 for a null or empty block, after the earlier table has been dropped. Otherwise the
// result is that of AllocateElementArray, which is 0 with no table when the block has no whole
// record.
int32_t BindElementData(uint32_t element, uint32_t block, uint32_t size) {
  auto e = Element(element);
  // A second bind would leave the first table and its names unreachable.
  ReleaseElementEntries(element);
  e->namedEntryBlock = block;
  e->namedEntryBlockSize = size;
  if (block == 0 || size == 0) return 1;
  e->namedEntryCount = CountNamedRecords(element);
  return AllocateElementArray(element);
}

int32_t AllocateElementArray(uint32_t element) {
  auto e = Element(element);
  const int32_t n = e->namedEntryCount;
  if (n <= 0) return 0;
  // The count must match the whole records of the block, since ReleaseElementEntries later reads
  // that many names from this table.
  const uint32_t table = console::OperatorNewArray(uint32_t(sizeof(NamedEntry)) * uint32_t(n));
  e->namedEntries = table;
  const uint64_t block = e->namedEntryBlock, end = block + uint64_t(uint32_t(e->namedEntryBlockSize));
  uint64_t p = block;
  int32_t i = 0;
  uint32_t length = 0;
  while (p < end) {
    // The count took only whole records; a record cut at the end stops here.
    if (!WholeNamedRecord(p, end, length)) break;
    // Reached when the block holds more whole records than the stored count; the first n stay in
    // the table.
    if (i >= n) return 1;
    auto record = GuestRef<NamedEntry>(table + uint32_t(sizeof(NamedEntry)) * uint32_t(i));
    record->name = 0;
    record->first = 0;
    record->count = 0;
    // The block gives a length, while SameName stops at a NUL, so each copy gets one more byte.
    const uint32_t name = console::OperatorNewArray(length + 1);
    std::memcpy(GuestToHost(name), GuestToHost(uint32_t(p) + 4), length);
    Store<uint8_t>(name + length, 0);
    record->name = name;
    // For a 5-letter name the two index words lie at +9 and +13, and the next record starts at
    // +17.
    record->first = Load<int32_t>(uint32_t(p) + 4 + length);
    record->count = Load<int32_t>(uint32_t(p) + 8 + length);
    p += 12 + uint64_t(length);
    ++i;
  }
  return 0;
}

int32_t FindElementEntryByName(uint32_t element, uint32_t name) {
  const int32_t i = FindNamedIndex(element, name);
  if (i < 0) return -1;
  return GuestRef<NamedEntry>(Element(element)->namedEntries + uint32_t(sizeof(NamedEntry)) * uint32_t(i))->first;
}

// The address points into the table, so it goes stale once the entries are released or bound
// again.
uint32_t FindElementEntry(uint32_t element, uint32_t name) {
  const int32_t i = FindNamedIndex(element, name);
  return i < 0 ? 0 : Element(element)->namedEntries + uint32_t(sizeof(NamedEntry)) * uint32_t(i);
}

void ReleaseElementEntries(uint32_t element) {
  auto e = Element(element);
  const uint32_t table = e->namedEntries;
  if (table == 0) return;
  const int32_t count = e->namedEntryCount;
  for (int32_t i = 0; i < count; ++i) {
    auto record = GuestRef<NamedEntry>(table + uint32_t(sizeof(NamedEntry)) * uint32_t(i));
    if (record->name != 0) {
      // Names go first, because their addresses are held in the table freed below.
      console::OperatorDeleteArray(record->name);
      record->name = 0;
    }
  }
  console::OperatorDeleteArray(table);
  e->namedEntries = 0;
}

// With baseQuads at 0, PlaceMapMarker and ShowRaceBoardSlot skip their transforms.
void ReleaseElementBuffers(uint32_t element) {
  auto e = Element(element);
  if (e->baseQuads != 0) console::OperatorDeleteArray(e->baseQuads);
  if (e->perEntryWords != 0) console::OperatorDeleteArray(e->perEntryWords);
  e->baseQuads = 0;
  e->perEntryWords = 0;
}

// Returns 0 on every path, so the log is the only sign of skipped records.
int32_t LookupElementResources(uint32_t block) {
  // The list is read in place; its allocation bounds what may be read.
  const uint64_t held = console::HeapBytesFrom(block);
  if (held < kTextureListRecords) {
    WarnElementData("[elements] texture list {:08X}: not inside an allocation of its header; nothing acquired", block);
    return 0;
  }
  const int32_t count = Load<int32_t>(block + kTextureListCount);
  if (count <= 0) return 0;
  // The header test above keeps this subtraction from wrapping.
  const uint64_t whole = (held - kTextureListRecords) / sizeof(TextureListRecord);
  if (uint64_t(count) > whole) {
    WarnElementData("[elements] texture list {:08X}: {} records, {} inside its {} bytes; the rest are skipped", block,
                    count, whole, held);
  }
  // The smaller number wins: a count of 10 with 7 whole records reads 7.
  const uint32_t n = uint32_t(uint64_t(count) < whole ? uint64_t(count) : whole);
  for (uint32_t i = 0; i < n; ++i) {
    auto r = GuestRef<TextureListRecord>(block + kTextureListRecords + uint32_t(sizeof(TextureListRecord)) * i);
    const uint32_t offset = r->imageOffset;
    // Image offsets count from the start of the list, so they are held against the same byte
    // count.
    if (offset >= held) {
      WarnElementData("[elements] texture list {:08X}: record {} names an image at +{}, outside the list; skipped",
                      block, i, offset);
      continue;
    }
    AcquireNamedTexture(block + offset, kElementTextureGroup, kElementTextureKeyBase + r->textureId);
  }
  return 0;
}

}  // namespace game
