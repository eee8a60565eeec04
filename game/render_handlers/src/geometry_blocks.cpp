/*
 * Prepares a loaded geometry block for use in place: bounds check first, then byte order, then
 * relocation of offsets into guest addresses. PrepareGeometryBlock runs the three in that order,
 * and each relies on the one before: the swap walks counts and offsets without testing them, and
 * relocation acts only on a block whose magic reads in native order. The header and each section
 * carry a relocated flag, so a repeated pass leaves finished parts alone. Relocation also converts
 * render-state records and replaces material indices with addresses.
 */
#include "game/render_handlers/geometry_blocks.h"

#include <algorithm>
#include <spdlog/spdlog.h>
#include <utility>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/index_vertex_sets.h"
#include "game/render_handlers/loaded_block_check.h"
#include "game/support/log.h"

namespace game {

namespace {

constexpr uint32_t Reversed(uint32_t v) { return rex::ByteSwap(v); }

void Swap32(uint32_t address) { Store<uint32_t>(address, Reversed(Load<uint32_t>(address))); }
void Swap16(uint32_t address) { Store<uint16_t>(address, rex::ByteSwap(Load<uint16_t>(address))); }
void SwapWords(uint32_t address, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Swap32(address + 4 * i);
}
// Two separate halves and a word: reversing the first four bytes as one word would exchange the
// halves. The flags are the half at +2 and the entry count is the word at +4.
void SwapSectionHeader(uint32_t section) {
  Swap16(section);
  Swap16(section + 2);
  Swap32(section + 4);
}

// The relocation steps test this flag first and set it last, since adding a base twice would ruin
// the addresses.
bool Relocated(uint32_t flags_address) { return (Load<uint16_t>(flags_address) & kRelocatedFlag) != 0; }
void MarkRelocated(uint32_t flags_address) {
  Store<uint16_t>(flags_address, uint16_t(Load<uint16_t>(flags_address) | kRelocatedFlag));
}

// Component sizes of one vertex by format field, in order: {mask, value,
// 32-bit words, 16-bit halves}.
struct VertexComponent {
  uint32_t mask, value, words, halves;
};
// Rows follow the order of components within a vertex, so they cannot be rearranged. Rows sharing
// a mask are alternatives, of which at most one matches. Format 0x100041 matches three rows of 3,
// 1 and 2 words, giving a 24-byte vertex.
constexpr VertexComponent kVertexComponents[] = {
    {0x7, 1, 3, 0},
    {0x38, 0x8, 1, 0},
    {0x1C0, 0x40, 1, 0},
    {0xE00, 0x200, 3, 0},
    {0xE00, 0x400, 1, 0},
    {0x7000, 0x1000, 3, 0},
    {0x7000, 0x2000, 1, 0},
    {0x38000, 0x8000, 1, 0},
    {0xC0000, 0x40000, 1, 0},
    {0x700000, 0x100000, 2, 0},
    {0x700000, 0x200000, 0, 2},
    {0x3800000, 0x800000, 2, 0},
    {0x3800000, 0x1000000, 0, 2},
    {0x1C000000, 0x4000000, 3, 0},
    {0xE0000000, 0x20000000, 3, 0},
};

// Checks a block against the heap allocation that holds it (see
// loaded_block_check.h). Vertex and index data are regions only when the
// block is to be byte-reversed (otherwise preparation leaves them alone and
// the builders bound their own copies).
class BlockCheck : public LoadedBlockCheck {
 public:
  BlockCheck(uint32_t block, const console::HeapExtent& extent, bool reversed, const GuestSpan* taken,
             std::size_t taken_count)
      : LoadedBlockCheck(extent, reversed), block_(block) {
    for (std::size_t i = 0; i < taken_count; ++i) {
      // Empty or inverted spans cover no bytes and are dropped. Written spans join the regions
      // this block claims, while read-only ones are kept in a separate list.
      if (taken[i].begin >= taken[i].end) continue;
      if (taken[i].written) {
        regions_.emplace_back(taken[i].begin, taken[i].end);
      } else {
        reads_.push_back({taken[i].begin, taken[i].end, "enclosing block's record"});
      }
    }
  }

  // The checks go from the outside in: header, sections, then the records the sections point to.
  // Nothing is modified, and the first failure ends the run.
  bool Run() {
    if (!Take(block_, sizeof(GeometryBlockHeader), "header")) return false;
    const bool header_relocated = (Half(block_ + 6) & kRelocatedFlag) != 0;
    // A link is an address once the header is relocated and an offset from the block before that.
    // The sum is 64-bit so that a huge offset cannot wrap round to a low address.
    auto link = [&](uint32_t offset) {
      const uint32_t v = Word(block_ + offset);
      return header_relocated ? uint64_t(v) : uint64_t(block_) + v;
    };
    const uint64_t parts = link(8), materials = link(12), vertices = link(16), indices = link(20);
    uint32_t material_count = 0;
    // The material count is collected here because unrelocated parts name their material by index.
    if (!Section(parts, 4, "part section") || !Section(materials, 4, "material section", &material_count) ||
        !Section(vertices, sizeof(VertexStreamRecord), "vertex section") ||
        !Section(indices, sizeof(IndexListRecord), "index section")) {
      return false;
    }
    // Relocation follows the byte order, so a block still to be reversed
    // holds no relocated section: the reversal walks every link as an
    // offset, where the checks below would read a relocated one as an
    // address.
    if (reversed_) {
      if (header_relocated) return Fail("relocated flag", block_ + 6);
      for (const uint64_t section : {parts, materials, vertices, indices}) {
        if (SectionRelocated(uint32_t(section))) return Fail("relocated flag", section + 2);
      }
    }
    std::vector<uint32_t> material_records;
    if (!Materials(uint32_t(materials), material_records)) return false;
    // Parts uses binary_search on these addresses when the section is relocated, which needs them
    // sorted.
    std::sort(material_records.begin(), material_records.end());
    if (!Parts(uint32_t(parts), material_count, material_records) || !Vertices(uint32_t(vertices)) ||
        !Indices(uint32_t(indices))) {
      return false;
    }
    // This comes last because regions are still being added until the indices have been walked.
    return Disjoint();
  }

 private:
  // The header and entry array of a section; its count goes to `count`.
  bool Section(uint64_t section, uint32_t entry_size, const char* field, uint32_t* count = nullptr) {
    // The section header must be known to fit before its count is read. The array size is then
    // worked out in 64 bits: 0x40000000 entries of 4 bytes would come to 0 in 32 bits.
    if (!Check(section, sizeof(GeometrySectionHeader), field)) return false;
    const uint32_t n = Word(uint32_t(section) + 4);
    if (count != nullptr) *count = n;
    return Take(section, sizeof(GeometrySectionHeader) + uint64_t(entry_size) * n, field);
  }
  bool SectionRelocated(uint32_t section) const { return (Half(section + 2) & kRelocatedFlag) != 0; }

  bool Materials(uint32_t section, std::vector<uint32_t>& records) {
    const bool relocated = SectionRelocated(section);
    const uint32_t m = Word(section + 4);
    for (uint32_t i = 0; i < m; ++i) {
      const uint32_t entry = Word(section + 8 + 4 * i);
      const uint64_t record = relocated ? entry : uint64_t(section) + entry;
      if (!Check(record, sizeof(MaterialRecordHead), "material record")) return false;
      const uint32_t r = uint32_t(record);
      // The record's arrays follow its 24-byte head in the order references, words, states. With 2
      // references, 3 words and 1 state the size is 24 + 8 + 12 + 8 = 52 bytes, and the texture
      // references start right after.
      const uint64_t words = Word(r + 12), states = Word(r + 16), refs = Word(r + 20);
      const uint64_t head = sizeof(MaterialRecordHead) + 4 * refs + 4 * words + 8 * states;
      if (!Take(record, head, "material record")) return false;
      records.push_back(r);
      // The references back to back, as the byte order walks them.
      uint64_t d = record + head;
      std::vector<uint64_t> starts;
      for (uint64_t t = 0; t < refs; ++t) {
        if (!Check(d, sizeof(TextureReference), "texture reference")) return false;
        // The pair count sits at +12 of the reference and each pair takes 8 bytes, so a reference
        // is sized only after its fixed part has passed the check.
        const uint64_t size = sizeof(TextureReference) + 8 * uint64_t(Word(uint32_t(d) + 12));
        if (!Take(d, size, "texture reference")) return false;
        starts.push_back(d);
        d += size;
      }
      // The references as the material build reaches them.
      const uint32_t data = uint32_t(record + head);
      const uint32_t first = refs != 0 ? Word(r + 24) : 0;
      for (uint64_t t = 0; t < refs; ++t) {
        const uint32_t o = Word(r + 24 + 4 * uint32_t(t));
        // Stored references count from the first one, not from the record. Values 100 and 140 mean
        // data and data + 40, the same arithmetic FixMaterialSection uses to turn them into
        // addresses.
        const uint32_t ref = relocated ? o : data + (o - first);
        if (!Check(ref, sizeof(TextureReference), "texture reference offset") ||
            !Check(ref, sizeof(TextureReference) + 8 * uint64_t(Word(ref + 12)), "texture reference offset")) {
          return false;
        }
        // It must be one of the references walked above: anywhere else its
        // pair count could lie on a word that preparing the block rewrites,
        // and the material build would read as many pairs as it then says.
        if (std::find(starts.begin(), starts.end(), uint64_t(ref)) == starts.end()) {
          return Fail("texture reference offset", ref);
        }
      }
    }
    return true;
  }

  bool Parts(uint32_t section, uint32_t material_count, const std::vector<uint32_t>& materials) {
    const bool relocated = SectionRelocated(section);
    const uint32_t n = Word(section + 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t entry = Word(section + 8 + 4 * i);
      // The empty marker changes with relocation: FixUpPartSection replaces kNoPart with 0.
      if (entry == (relocated ? 0u : kNoPart)) continue;
      const uint64_t record = relocated ? entry : uint64_t(section) + entry;
      // The swap and the relocation both rewrite this record, so it is claimed as a region; a
      // record reached from two slots would be rewritten twice.
      if (!Take(record, sizeof(PartSourceRecord), "part record")) return false;
      const uint32_t material = Word(uint32_t(record) + offsetof(PartSourceRecord, material));
      // Before relocation the field is an index into the material section; afterwards it is an
      // address and must be one of the material records already checked.
      const bool known = relocated ? std::binary_search(materials.begin(), materials.end(), material)
                                   : material < material_count;
      if (!known) return Fail("part material", record + offsetof(PartSourceRecord, material));
    }
    return true;
  }

  bool Vertices(uint32_t section) {
    const bool relocated = SectionRelocated(section);
    const uint32_t n = Word(section + 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = section + 8 + 12 * i;
      const uint32_t data = Word(r), format = Word(r + 4), count = Word(r + 8);
      // Zero means no data only in a relocated section. Before that it is an ordinary offset, and
      // relocation would turn it into the section's own address.
      if (relocated && data == 0) continue;
      const uint64_t address = relocated ? data : uint64_t(section) + data;
      if (!Data(address, uint64_t(count) * VertexStride(format), "vertex data")) return false;
    }
    return true;
  }

  bool Indices(uint32_t section) {
    const bool relocated = SectionRelocated(section);
    const uint32_t n = Word(section + 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = section + 8 + 8 * i;
      const uint32_t list = Word(r), count = Word(r + 4);
      if (relocated && list == 0) continue;
      const uint64_t address = relocated ? list : uint64_t(section) + list;
      // Indices are 16-bit, hence two bytes each, with the product taken in 64 bits so that a
      // large count cannot wrap.
      if (!Data(address, 2 * uint64_t(count), "index list")) return false;
    }
    return true;
  }

  bool Data(uint64_t address, uint64_t size, const char* field) {
    return reversed_ ? Take(address, size, field) : Check(address, size, field);
  }

  uint32_t block_;
};

// The link must be in native byte order and not yet relocated, so the header swap has to come
// first.
uint32_t SectionAt(uint32_t block, uint32_t offset) { return block + Load<uint32_t>(block + offset); }

// Once per section (flag bit 0): `base` added to the word at `word` of each
// of its records of `stride` bytes.
void AddToRecordWords(uint32_t section, uint32_t stride, uint32_t word, uint32_t base) {
  if (Relocated(section + 2)) return;
  const uint32_t n = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    // Records start 8 bytes into the section. For a section at 0x1000 with a stride of 12 and word
    // 0, record 1 is at 0x1014; an offset of 0x80 there becomes 0x1080 when the base is the
    // section.
    const uint32_t at = section + 8 + stride * i + word;
    Store<uint32_t>(at, Load<uint32_t>(at) + base);
  }
  MarkRelocated(section + 2);
}

}  // namespace

// Gives 0 for either magic in native order, 1 for either one byte-reversed and 2 for anything
// else.
uint32_t CheckGeometryBlockMagic(uint32_t block) {
  const uint32_t word = Load<uint32_t>(block);
  if (word == kGeometryBlockMagic || word == kObjectBlockMagic) return 0;
  if (word == Reversed(kGeometryBlockMagic) || word == Reversed(kObjectBlockMagic)) return 1;
  return 2;
}

bool GeometryBlockFits(uint32_t block) { return GeometryBlockFits(block, nullptr, 0); }

bool GeometryBlockFits(uint32_t block, const GuestSpan* taken, std::size_t taken_count) {
  console::HeapExtent extent;
  bool reversed = false;
  if (!FindLoadedBlock("Geometry block", "a geometry block", block, &CheckGeometryBlockMagic, extent, reversed)) {
    return false;
  }
  BlockCheck check(block, extent, reversed, taken, taken_count);
  // Run stops at the first problem, and the check object then goes to RefuseLoadedBlock, whose
  // result becomes the answer.
  return check.Run() || RefuseLoadedBlock("Geometry block", block, extent, check);
}

// --- Byte order ---------------------------------------------------------------

void SwapObjectBlock(uint32_t block) {
  // Swapping the header also turns the magic to native order, so a second call returns here and
  // does not reverse the data back.
  if (CheckGeometryBlockMagic(block) != 1) return;
  SwapObjectBlockHeader(block);
  // Each section is located through a header link, which is readable only now that the header has
  // been swapped.
  SwapPartSection(SectionAt(block, 8));
  SwapMaterialSection(SectionAt(block, 12));
  SwapVertexStreamSection(SectionAt(block, 16));
  SwapIndexSection(SectionAt(block, 20));
}

void SwapObjectBlockHeader(uint32_t block) {
  Swap32(block);
  Swap16(block + 4);
  Swap16(block + 6);
  SwapWords(block + 8, 4);
}

void SwapPartSection(uint32_t section) {
  SwapSectionHeader(section);
  const uint32_t n = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = section + 8 + 4 * i;
    // An empty slot keeps its word unswapped, so FixUpPartSection later compares the same value
    // with kNoPart.
    if (Load<uint32_t>(slot) == kNoPart) continue;
    Swap32(slot);
    const uint32_t part = section + Load<uint32_t>(slot);
    // The fields are swapped by their own widths: two halves, two words, four words, a
    // sixteen-word matrix and three words, 104 bytes in all.
    Swap16(part);
    Swap16(part + 2);
    Swap32(part + 4);
    Swap32(part + 8);
    SwapFourWords(part + 12);
    SwapMatrixWords(part + 28);
    SwapWords(part + 92, 3);
  }
}

void SwapMatrixWords(uint32_t words) { SwapWords(words, 16); }
void SwapFourWords(uint32_t words) { SwapWords(words, 4); }

void SwapMaterialSection(uint32_t section) {
  SwapSectionHeader(section);
  const uint32_t m = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < m; ++i) {
    Swap32(section + 8 + 4 * i);
    uint32_t at = section + Load<uint32_t>(section + 8 + 4 * i);
    // The six head words are swapped first because the three counts that drive the rest of the
    // walk are among them.
    SwapWords(at, 6);
    const auto head = GuestRef<MaterialRecordHead>(at);
    const uint32_t words = head->wordCount, states = head->stateCount, refs = head->referenceCount;
    at += sizeof(MaterialRecordHead);
    SwapWords(at, refs);
    at += 4 * refs;
    SwapWords(at, words);
    at += 4 * words;
    SwapWords(at, 2 * states);
    at += 8 * states;
    // After the states, `at` stands on the first texture reference. Each one's four-word head is
    // swapped before its pair count is read, and that count gives the distance to the next.
    for (uint32_t t = 0; t < refs; ++t) {
      SwapWords(at, 4);
      const uint32_t pairs = Load<uint32_t>(at + 12);
      SwapWords(at + 16, 2 * pairs);
      at += 16 + 8 * pairs;
    }
  }
}

void SwapVertexStreamSection(uint32_t section) {
  SwapSectionHeader(section);
  const uint32_t n = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t record = section + 8 + 12 * i;
    // The record has to be in native order before its format, count and data offset are read.
    SwapWords(record, 3);
    const auto r = GuestRef<VertexStreamRecord>(record);
    const uint32_t format = r->format, count = r->vertexCount;
    // A format with no component has nothing to swap, however many
    // vertices it counts (the check gives such a stream no bytes).
    bool any = false;
    for (const auto& c : kVertexComponents) any = any || (format & c.mask) == c.value;
    if (!any) continue;
    uint32_t at = section + r->data;
    for (uint32_t v = 0; v < count; ++v) {
      // Vertices are packed with no gaps, so `at` is never reset: the components matched in one
      // pass add up to the stride.
      for (const auto& c : kVertexComponents) {
        if ((format & c.mask) != c.value) continue;
        SwapWords(at, c.words);
        at += 4 * c.words;
        for (uint32_t h = 0; h < c.halves; ++h, at += 2) Swap16(at);
      }
    }
  }
}

void SwapIndexSection(uint32_t section) {
  SwapSectionHeader(section);
  const uint32_t m = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t entry = section + 8 + 8 * i;
    SwapWords(entry, 2);
    // The offset is relative to the section, not to the entry, and is usable only after the swap
    // above.
    const uint32_t list = section + Load<uint32_t>(entry), n = Load<uint32_t>(entry + 4);
    for (uint32_t k = 0; k < n; ++k) Swap16(list + 2 * k);
  }
}

// The first word counts the words from +8 onwards, one of which is covered by the fixed three. A
// count of 4 swaps 3 more at +12; counts of 0 and 1 add nothing.
void SwapIndexedWordEntry(uint32_t entry) {
  SwapWords(entry, 3);
  const uint32_t n = Load<uint32_t>(entry);
  if (n > 1) SwapWords(entry + 12, n - 1);
}

// --- Relocation ---------------------------------------------------------------

void RelocateGeometryBlockHeader(uint32_t block, uint32_t base) {
  if (Relocated(block + 6)) return;
  // The four links lie at +8, +12, +16 and +20: parts, materials, vertices and indices.
  for (uint32_t offset = 8; offset <= 20; offset += 4) Store<uint32_t>(block + offset, Load<uint32_t>(block + offset) + base);
  MarkRelocated(block + 6);
}

void RelocateIndexSection(uint32_t section) { AddToRecordWords(section, 8, 0, section); }

void FixVertexStreamSection(uint32_t section) { AddToRecordWords(section, 12, 0, section); }

// Works on a section already in native byte order. It turns slots and texture references into
// addresses and converts the state records on the way.
void FixMaterialSection(uint32_t section) {
  if (Relocated(section + 2)) return;
  const uint32_t n = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = section + 8 + 4 * i;
    const uint32_t entry = section + Load<uint32_t>(slot);
    Store<uint32_t>(slot, entry);
    const auto head = GuestRef<MaterialRecordHead>(entry);
    const uint32_t h = head->referenceCount, w = head->wordCount, s = head->stateCount;
    // Starts at the state records, past the head, the references and the words. The loop below
    // leaves d just after the last state, which is where the texture reference data begins.
    uint32_t d = entry + 24 + 4 * h + (w != 0 ? 4 * w : 0);
    for (uint32_t k = 0; k < s; ++k, d += 8) ConvertRenderStateRecord(d);
    if (h != 0) {
      // The first value is kept in a local because the loop's first pass overwrites it. With d at
      // 0x2000, stored values of 100 and 140 become 0x2000 and 0x2028.
      const uint32_t first = Load<uint32_t>(entry + 24);
      for (uint32_t k = 0; k < h; ++k) {
        const uint32_t p = entry + 24 + 4 * k;
        Store<uint32_t>(p, d + (Load<uint32_t>(p) - first));
      }
    }
  }
  MarkRelocated(section + 2);
}

// FixMaterialSection must have run before this, because the material slots are copied into the
// parts as final addresses.
void FixUpPartSection(uint32_t part_section, uint32_t material_section, uint32_t, uint32_t) {
  if (Relocated(part_section + 2)) return;
  const uint32_t n = Load<uint32_t>(part_section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = part_section + 8 + 4 * i;
    const uint32_t offset = Load<uint32_t>(slot);
    if (offset == kNoPart) {
      Store<uint32_t>(slot, 0);
      continue;
    }
    const uint32_t part = part_section + offset;
    Store<uint32_t>(slot, part);
    auto p = GuestRef<PartSourceRecord>(part);
    const uint32_t type = p->primitiveType;
    // Primitive types other than 4, 6 and 13 are replaced by the invalid marker, and the part
    // itself is kept.
    if (type != 4 && type != 6 && type != 13) p->primitiveType = kInvalidStateValue;
    // The index picks a slot in the material section: index 2 reads the word at +16. The result
    // overwrites the index, so this must happen only once.
    p->material = Load<uint32_t>(material_section + 8 + 4 * uint32_t(p->material));
  }
  MarkRelocated(part_section + 2);
}

void RelocateGeometryBlock(uint32_t block) {
  // A block still in reversed byte order, or without a known magic, is left untouched.
  if (CheckGeometryBlockMagic(block) != 0) return;
  RelocateGeometryBlockHeader(block, block);
  const auto h = GuestRef<GeometryBlockHeader>(block);
  // From here on the header links are addresses, so they are passed on directly. Materials come
  // before parts, which copy the material addresses.
  RelocateIndexSection(h->indexSection);
  FixVertexStreamSection(h->vertexSection);
  FixMaterialSection(h->materialSection);
  FixUpPartSection(h->partSection, h->materialSection, h->vertexSection, h->indexSection);
}

void FixIndexedRefSection(uint32_t section, uint32_t target) {
  if (Relocated(section + 2)) return;
  const uint32_t n = Load<uint32_t>(section + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t word = section + 8 + 8 * i + 4;
    // The index becomes the address of a slot in the target section, not the slot's content: index
    // 3 gives target + 20.
    Store<uint32_t>(word, target + 8 + 4 * Load<uint32_t>(word));
  }
  MarkRelocated(section + 2);
}

// On a refusal, neither the swap nor the relocation runs and the caller gets false.
bool PrepareGeometryBlock(uint32_t block) {
  if (!GeometryBlockFits(block)) return false;
  SwapObjectBlock(block);
  RelocateGeometryBlock(block);
  return true;
}

// --- Render-state records -------------------------------------------------------

uint32_t ConvertCompareFunc(uint32_t value) {
  // Reverses the order of the three bits: 1 becomes 4, 3 becomes 6, and 0, 2, 5 and 7 stay as they
  // are. Larger values give the invalid marker.
  return value <= 7 ? ((value & 1) << 2 | (value & 2) | (value & 4) >> 2) : kInvalidStateValue;
}

uint32_t ConvertAlphaFunc(uint32_t value) { return value <= 7 ? value : kInvalidStateValue; }

uint32_t ConvertBlendFactor(uint32_t value) {
  // Valid factors pass through unchanged; the gaps at 2, 3, 14 and 15 are refused along with
  // everything above 16.
  const bool valid = value == 0 || value == 1 || (value >= 4 && value <= 13) || value == 16;
  return valid ? value : kInvalidStateValue;
}

uint32_t MapStateCode(uint32_t value) { return value <= 4 ? value : kInvalidStateValue; }

// A record is a state number followed by its value. State 1 with value 3 becomes state 44 with
// value 6.
void ConvertRenderStateRecord(uint32_t record) {
  using Conversion = uint32_t (*)(uint32_t);
  struct Row {
    uint32_t input, output;
    Conversion convert;
  };
  // The unary plus where this is used turns the captureless lambda into the plain function pointer
  // that Row stores.
  static constexpr auto keep_cull = [](uint32_t v) { return v == 0 || v == 2 || v == 6 ? v : kInvalidStateValue; };
  static constexpr Row kRows[] = {
      {1, 44, &ConvertCompareFunc}, {2, 48, nullptr},  {4, 56, +keep_cull},          {5, 60, nullptr},
      {6, 64, nullptr},             {7, 68, nullptr},  {8, 72, &ConvertBlendFactor}, {9, 76, &ConvertBlendFactor},
      {10, 80, &MapStateCode},      {11, 84, &ConvertBlendFactor}, {12, 88, &ConvertBlendFactor},
      {13, 92, &MapStateCode},      {14, 96, nullptr}, {15, 100, nullptr},           {16, 104, &ConvertAlphaFunc},
      {41, 204, nullptr},           {42, 208, nullptr}, {0xFFFFFFFF, kInvalidStateValue, nullptr},
  };
  const uint32_t state = Load<uint32_t>(record);
  for (const Row& row : kRows) {
    // A state not in the table leaves the record unchanged. A match returns at once, so an output
    // number is never looked up again as an input.
    if (row.input != state) continue;
    Store<uint32_t>(record, row.output);
    if (row.convert != nullptr) Store<uint32_t>(record + 4, row.convert(Load<uint32_t>(record + 4)));
    return;
  }
}

// Returns 0 when there are no words, as the address would then belong to whatever follows. With 2
// references the words start at entry + 32.
uint32_t GetMaterialWordArray(uint32_t entry) {
  const auto head = GuestRef<MaterialRecordHead>(entry);
  return head->wordCount != 0 ? entry + 24 + 4 * uint32_t(head->referenceCount) : 0;
}

// The states follow the words: 2 references and 3 words put them at entry + 44. Without states the
// result is 0.
uint32_t GetMaterialStateRecords(uint32_t entry) {
  const auto head = GuestRef<MaterialRecordHead>(entry);
  return head->stateCount != 0 ? entry + 24 + 4 * uint32_t(head->referenceCount) + 4 * uint32_t(head->wordCount) : 0;
}

}  // namespace game
