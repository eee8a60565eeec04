/*
 * Turns the index lists and vertex streams of a loaded section into device buffers, listed in
 * parallel guest arrays with one entry per record. Both builders read the record count at section
 * + 4 and the records from section + 8, and copy the data through CopyIntoBuffer. For a vertex
 * stream the packed format word yields both the stride and the declaration, by way of one shared
 * field table. A record whose data can't be copied keeps its entry with buffer 0, so entry numbers
 * still match the section's records.
 */
#include "game/render_handlers/index_vertex_sets.h"

#include <array>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/mesh_data.h"
#include "game/support/log.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::kBufferUsage;

// Per field of the format word: its shift, its width in bits, and for
// codes 1 and 2 the bytes it adds and the declaration element code.
struct FormatField {
  uint32_t shift, bits;
  uint32_t bytes[2], element[2];
};
// Ten fields of 3 bits and one of 2 bits (at shift 18) cover the 32 bits of the word without gaps.
// The row order is also the argument order of LookupVertexDeclaration, so rows can't be reordered.
constexpr std::array<FormatField, 11> kFormatFields = {{
    {0, 3, {12, 0}, {3, 0}},
    {3, 3, {4, 0}, {5, 0}},
    {6, 3, {4, 0}, {5, 0}},
    {9, 3, {12, 4}, {3, 4}},
    {12, 3, {12, 4}, {3, 4}},
    {15, 3, {4, 0}, {6, 0}},
    {18, 2, {4, 0}, {6, 0}},
    {20, 3, {8, 4}, {2, 7}},
    {23, 3, {8, 4}, {2, 7}},
    {26, 3, {12, 0}, {3, 0}},
    {29, 3, {12, 0}, {3, 0}},
}};

// A 3-bit field has mask 7: format 0x401 gives code 1 at shift 0 and code 2 at shift 9.
uint32_t FieldCode(uint32_t format, const FormatField& f) { return (format >> f.shift) & ((1u << f.bits) - 1); }

using handler_internal::NewWords;

void RefreshAfterLoad() { DrawCompositeStage(Load<double>(kLoadRefresh)); }

// A buffer made by `create` holding a copy of `bytes` bytes at `source`; 0
// when the source does not lie inside its allocation or the device refuses.
template <typename Create>
uint32_t CopyIntoBuffer(uint32_t source, uint64_t bytes, const char* what, Create create) {
  if (bytes == 0) return 0;
  // The size is tested in 64 bits before it is narrowed for `create`: 0x80000000 indices take
  // 0x100000000 bytes, which would be cut to 0.
  if (bytes > 0xFFFFFFFF || console::HeapBytesFrom(source) < bytes) {
    if (auto* log = CoreLogger()) log->error("{} at {:08X}: {} bytes do not lie in its block; no buffer", what, source, bytes);
    return 0;
  }
  const uint32_t buffer = create(uint32_t(bytes));
  if (buffer == 0) return 0;
  const uint32_t data = console::LockBuffer(buffer, 0, 0, 0);
  if (data != 0) std::memcpy(GuestToHost(data), GuestToHost(source), bytes);
  console::UnlockBuffer(buffer);
  return buffer;
}

}  // namespace

// Sums the bytes of the fields with code 1 or 2; other codes add nothing. Format 0x401 gives 12 +
// 4 = 16 bytes.
uint32_t VertexStride(uint32_t format) {
  uint32_t stride = 0;
  for (const auto& f : kFormatFields) {
    const uint32_t code = FieldCode(format, f);
    if (code == 1 || code == 2) stride += f.bytes[code - 1];
  }
  return stride;
}

// Uses the same codes as VertexStride, so stride and declaration describe the same fields. Format
// 0x401 passes element 3 first, element 4 fourth, and 0 for the rest.
uint32_t GetFormatDeclaration(uint32_t format) {
  std::array<uint32_t, 11> e{};
  for (std::size_t i = 0; i < kFormatFields.size(); ++i) {
    const uint32_t code = FieldCode(format, kFormatFields[i]);
    e[i] = code == 1 || code == 2 ? kFormatFields[i].element[code - 1] : 0;
  }
  return LookupVertexDeclaration(GraphicsGlobals()->VertexDeclarations, e[0], e[1], e[2], e[3], e[4], e[5], e[6],
                                 e[7], e[8], e[9], e[10]);
}

uint32_t BuildIndexSet(uint32_t set, uint32_t section) {
  auto s = GuestRef<IndexSet>(set);
  const uint32_t m = Load<uint32_t>(section + 4);
  s->flags = 0;
  s->count = m;
  s->buffers = NewWords(m);
  s->counts = NewWords(m);
  // If either array is refused, both are given back and the set is cleared, so the count set above
  // never stays beside missing arrays.
  if (s->buffers == 0 || s->counts == 0) {
    console::OperatorDelete(s->buffers);
    console::OperatorDelete(s->counts);
    *s = {};
    return set;
  }
  const uint32_t device = GraphicsGlobals()->Device;
  for (uint32_t i = 0; i < m; ++i) {
    // Records are 8 bytes, a count and an address; list 2 is at section + 24.
    const auto list = GuestRef<IndexListRecord>(section + 8 + 8 * i);
    const uint32_t n = list->count, address = list->indices;
    // The count is stored as read, even when the buffer ends up 0, so a nonzero count doesn't
    // prove that a buffer exists.
    Store<uint32_t>(s->counts + 4 * i, n);
    uint32_t buffer = 0;
    if (address != 0) {
      // Indices are two bytes each; the product is widened first so that it can't wrap.
      buffer = CopyIntoBuffer(address, 2 * uint64_t(n), "Index list",
                              [&](uint32_t bytes) { return console::CreateBufferB(device, bytes, kBufferUsage, 0); });
    }
    Store<uint32_t>(s->buffers + 4 * i, buffer);
    RefreshAfterLoad();
  }
  return set;
}

uint32_t BuildVertexSet(uint32_t set, uint32_t section) {
  auto s = GuestRef<VertexSet>(set);
  *s = {};
  const uint32_t k = Load<uint32_t>(section + 4);
  if (k == 0) return set;
  const uint32_t arrays[4] = {NewWords(k), NewWords(k), NewWords(k), NewWords(k)};
  // The set was cleared above and gets its fields only once all four arrays exist, so it ends
  // either empty or complete.
  if (arrays[0] == 0 || arrays[1] == 0 || arrays[2] == 0 || arrays[3] == 0) {
    for (uint32_t a : arrays) console::OperatorDelete(a);
    return set;
  }
  s->buffers = arrays[0];
  s->declarations = arrays[1];
  s->count = k;
  s->vertexCounts = arrays[2];
  s->strides = arrays[3];
  const uint32_t device = GraphicsGlobals()->Device;
  for (uint32_t i = 0; i < k; ++i) {
    // Records are 12 bytes; stream 2 is at section + 32.
    const auto stream = GuestRef<VertexStreamRecord>(section + 8 + 12 * i);
    const uint32_t data = stream->data, format = stream->format, n = stream->vertexCount;
    // An absent stream has no declaration and no stride.
    uint32_t buffer = 0, declaration = 0, stride = 0, count = 0;
    if (data != 0) {
      count = n;
      declaration = GetFormatDeclaration(format);
      stride = VertexStride(format);
      // A format without any counted field has stride 0, so the copy is 0 bytes and the buffer
      // stays 0.
      buffer = CopyIntoBuffer(data, uint64_t(n) * stride, "Vertex stream", [&](uint32_t bytes) {
        return console::CreateVertexBuffer(device, bytes, kBufferUsage, 0);
      });
    }
    Store<uint32_t>(s->buffers + 4 * i, buffer);
    Store<uint32_t>(s->declarations + 4 * i, declaration);
    Store<uint32_t>(s->vertexCounts + 4 * i, count);
    Store<uint32_t>(s->strides + 4 * i, stride);
    RefreshAfterLoad();
  }
  return set;
}

}  // namespace game
