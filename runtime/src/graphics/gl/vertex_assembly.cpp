/*
 * Turns a draw's big-endian vertex streams into host floats, listed as points, lines or triangles.
 * AssembleDraw converts whole vertices and AssemblePositions the position slot alone. Both first
 * have the primitive, index count and elements checked and turned into a list of fetches, then run
 * those fetches for each vertex. Strips, fans and quads are afterwards expanded through an order
 * list, while rectangles gain a computed fourth corner. Scratch buffers are thread-local, so their
 * contents last only until the same thread's next draw. Both entry points empty their output first
 * and leave it empty on an error.
 */
#include "vertex_assembly.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "rex/graphics/gpu_formats.h"

namespace rex::graphics::gl {
namespace {

// Builds the word from single bytes, so the result depends neither on the host's byte order nor on
// the address being aligned.
uint32_t LoadWord(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}
float LoadFloat(const uint8_t* bytes) { return std::bit_cast<float>(LoadWord(bytes)); }

float HalfToFloat(uint16_t half) {
  const uint32_t sign = half >> 15, exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
  float magnitude;
  if (exponent == 0) {
    // Subnormals have no implied leading bit: mantissa 1 gives 2^-24, and mantissa 0 gives zero,
    // whose sign is applied at the end.
    magnitude = std::ldexp(float(mantissa), -24);
  } else if (exponent == 31) {
    magnitude = mantissa ? std::nanf("") : INFINITY;
  } else {
    // The implied bit makes the mantissa an 11-bit integer, hence 25 rather than the bias of 15.
    // For 0x3C00 the exponent is 15 and this is 1024 x 2^-10 = 1.
    magnitude = std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
  }
  return sign ? -magnitude : magnitude;
}

// A signed 10-bit field, normalised to -1..1 (-512 clamps to -1).
float SignedTen(uint32_t bits) {
  // The left shift drops everything above the field, so callers need not mask; the arithmetic
  // right shift then extends the sign. 0x3FF becomes -1 and 0x1FF becomes 511.
  const int32_t value = int32_t(bits << 22) >> 22;
  return std::max(-1.0f, float(value) / 511.0f);
}

// What a vertex holds where the draw declares no element: 0, 0, 0, 1 in each slot, but white with
// full alpha for the colour.
constexpr std::array<float, kVertexFloats> MakeDefaultVertex() {
  std::array<float, kVertexFloats> v{};
  for (uint32_t slot = 0; slot < kAttributeSlots; ++slot) v[4 * slot + 3] = 1.0f;
  for (uint32_t i = 0; i < 4; ++i) v[4 * kColourSlot + i] = 1.0f;
  return v;
}
constexpr auto kDefaultVertex = MakeDefaultVertex();

// The floats a thread keeps for the next draw's conversion (a few thousand
// vertices' worth).
constexpr std::size_t kKeptFloats = std::size_t{4096} * kVertexFloats;

void Append(std::vector<float>& out, const float* vertex) { out.insert(out.end(), vertex, vertex + kVertexFloats); }

}  // namespace

// A result of -1 means the element has no place in the assembled vertex; callers skip it rather
// than fail the draw.
int SlotOfUsage(uint8_t usage, uint8_t usage_index) {
  switch (usage) {
    case kUsagePosition: return usage_index == 0 ? int(kPositionSlot) : -1;
    case kUsageColour: return usage_index == 0 ? int(kColourSlot) : -1;
    case kUsageNormal: return usage_index == 0 ? int(kNormalSlot) : -1;
    case kUsageTexCoord: return usage_index < 4 ? int(kTexCoordSlot0 + usage_index) : -1;
    default: return -1;
  }
}

bool ConvertElement(uint32_t type, const uint8_t* bytes, float out[4]) {
  // Components the type lacks keep these values, so a two-float texture coordinate reads as x, y,
  // 0, 1. They are set even when the type is then refused.
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    // The float cases run from the last component down, each falling into the next shorter type,
    // so a Float3 enters at z and also reads y and x.
    case kElementFloat4.code: out[3] = LoadFloat(bytes + 12); [[fallthrough]];
    case kElementFloat3.code: out[2] = LoadFloat(bytes + 8); [[fallthrough]];
    case kElementFloat2.code: out[1] = LoadFloat(bytes + 4); [[fallthrough]];
    case kElementFloat1.code: out[0] = LoadFloat(bytes); return true;
    case kElementColour.code:  // bytes A R G B
      out[0] = float(bytes[1]) / 255.0f;
      out[1] = float(bytes[2]) / 255.0f;
      out[2] = float(bytes[3]) / 255.0f;
      out[3] = float(bytes[0]) / 255.0f;
      return true;
    case kElementUByte4.code:
      // Kept as 0 to 255, not normalised as the colour type is.
      for (int i = 0; i < 4; ++i) out[i] = float(bytes[i]);
      return true;
    case kElementHalf2.code:
      out[0] = HalfToFloat(uint16_t(bytes[0] << 8 | bytes[1]));
      out[1] = HalfToFloat(uint16_t(bytes[2] << 8 | bytes[3]));
      return true;
    case kElementNormal101010.code: {
      const uint32_t word = LoadWord(bytes);
      out[0] = SignedTen(word);
      out[1] = SignedTen(word >> 10);
      out[2] = SignedTen(word >> 20);
      return true;
    }
    default: return false;
  }
}

bool ReadIndices(std::span<const uint8_t> buffer, uint32_t first, uint32_t count, int32_t base_vertex,
                 std::vector<uint32_t>& out) {
  out.clear();
  // Taken in 64 bits so that a large first plus count cannot wrap round and pass the size test.
  // First 10 and count 3 need 26 bytes.
  const uint64_t end = (uint64_t{first} + count) * 2;
  if (end > buffer.size()) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* at = buffer.data() + (uint64_t{first} + i) * 2;
    const int64_t index = int64_t{uint16_t(at[0] << 8 | at[1])} + base_vertex;
    // A negative base may take an index below zero: index 2 with base -3 fails here. The indices
    // already read stay in the output, so it is only meaningful on true.
    if (index < 0 || index > int64_t{UINT32_MAX}) return false;
    out.push_back(uint32_t(index));
  }
  return true;
}

// Rounds the count down to whole primitives, so trailing vertices are neither read nor checked
// against the buffers: 7 vertices of a triangle list use 6, and a strip of 2 uses none.
AssemblyError PrimitiveUse(uint32_t primitive, uint32_t count, AssembledKind& kind, uint32_t& used) {
  switch (primitive) {
    case kPrimitivePointList: kind = AssembledKind::kPoints; used = count; break;
    case kPrimitiveLineList: kind = AssembledKind::kLines; used = count / 2 * 2; break;
    case kPrimitiveLineStrip: kind = AssembledKind::kLines; used = count >= 2 ? count : 0; break;
    case kPrimitiveTriangleList: kind = AssembledKind::kTriangles; used = count / 3 * 3; break;
    case kPrimitiveTriangleFan:
    case kPrimitiveTriangleStrip: kind = AssembledKind::kTriangles; used = count >= 3 ? count : 0; break;
    case kPrimitiveRectangleList: kind = AssembledKind::kTriangles; used = count / 3 * 3; break;
    case kPrimitiveQuadList: kind = AssembledKind::kTriangles; used = count / 4 * 4; break;
    default: return AssemblyError::kUnknownPrimitive;
  }
  return AssemblyError::kNone;
}

bool ListsInOrder(uint32_t primitive) {
  return primitive == kPrimitivePointList || primitive == kPrimitiveLineList || primitive == kPrimitiveTriangleList;
}

// Expects a count already rounded by PrimitiveUse; the quad case would otherwise name vertices
// beyond it. The entries are positions in the draw's sequence, not values from the index buffer.
void ListOrder(uint32_t primitive, uint32_t used, std::vector<uint32_t>& order) {
  order.clear();
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) { order.insert(order.end(), {a, b, c}); };
  switch (primitive) {
    case kPrimitiveLineStrip:
      // Written as i + 1 < used because used - 1 would wrap for an empty draw; the fan and strip
      // loops do likewise.
      for (uint32_t i = 0; i + 1 < used; ++i) order.insert(order.end(), {i, i + 1});
      break;
    case kPrimitiveTriangleFan:
      for (uint32_t i = 1; i + 1 < used; ++i) triangle(0, i, i + 1);
      break;
    case kPrimitiveTriangleStrip:
      // Every other triangle swaps its first two vertices to keep one winding.
      for (uint32_t i = 0; i + 2 < used; ++i) {
        if (i % 2 == 0) {
          triangle(i, i + 1, i + 2);
        } else {
          // A strip of 5 gives 0 1 2, then 2 1 3, then 2 3 4.
          triangle(i + 1, i, i + 2);
        }
      }
      break;
    case kPrimitiveQuadList:
      for (uint32_t q = 0; q < used; q += 4) {
        triangle(q, q + 1, q + 2);
        triangle(q, q + 2, q + 3);
      }
      break;
    default:
      order.resize(used);
      for (uint32_t i = 0; i < used; ++i) order[i] = i;
      break;
  }
}

namespace {

// One element resolved for reading: where it lies within its stream's vertex, how many bytes it
// takes and which slot receives it.
struct Fetch {
  uint32_t stream, offset, bytes;
  int slot;
  uint32_t type;
};

// What every assembly checks first: the primitive (what it takes decides how
// many vertices are read), the index list's length, and the elements read
// (of every slot, or of `only_slot` alone), as fetches into `fetches`.
AssemblyError PrepareFetches(const DrawInput& input, int only_slot, AssembledKind& kind, uint32_t& used,
                             std::vector<Fetch>& fetches) {
  if (const AssemblyError e = PrimitiveUse(input.primitive, input.count, kind, used); e != AssemblyError::kNone) {
    return e;
  }
  // An empty index list means a draw without indices. Checking the length here lets FetchVertex
  // index the list without a test of its own.
  if (!input.indices.empty() && input.indices.size() < used) return AssemblyError::kPastBuffer;
  if (used > kMaxDrawVertices) return AssemblyError::kTooManyVertices;
  fetches.clear();
  for (const VertexElementDescription& element : input.elements) {
    const int slot = SlotOfUsage(element.usage, element.usage_index);
    // Comes before the type check, so a position-only assembly is not refused for an unknown type
    // in another attribute.
    if (only_slot >= 0 && slot != only_slot) continue;
    const VertexElementType* type = LookupVertexElementType(element.type);
    // Applies to elements without a slot too, and makes the later lookup of the stream by number
    // valid.
    if (!type || element.stream >= input.streams.size()) return AssemblyError::kUnknownElement;
    if (slot < 0) continue;
    fetches.push_back({element.stream, element.offset, type->bytes, slot, element.type});
  }
  return AssemblyError::kNone;
}

// Converts the draw's vertex `i` (in the order it takes them) into `vertex`
// (its default already there); false when an element lies past its stream.
bool FetchVertex(const DrawInput& input, std::span<const Fetch> fetches, uint32_t i, float* vertex) {
  // Indices are used as they stand; first_vertex counts only for a draw without them.
  const uint64_t at_vertex = input.indices.empty() ? uint64_t{input.first_vertex} + i : input.indices[i];
  for (const Fetch& fetch : fetches) {
    const StreamSource& stream = input.streams[fetch.stream];
    const uint64_t at = at_vertex * stream.stride + fetch.offset;
    // Tests the element's own bytes rather than the whole stride, so a last vertex may be cut
    // short after its final element read.
    if (at + fetch.bytes > stream.bytes.size()) return false;
    ConvertElement(fetch.type, stream.bytes.data() + at, vertex + 4 * fetch.slot);
  }
  return true;
}

}  // namespace

AssemblyError AssemblePositions(const DrawInput& input, AssembledKind& kind, std::vector<std::array<float, 4>>& out) {
  out.clear();
  thread_local std::vector<Fetch> fetches;
  uint32_t used = 0;
  // Restricting the fetches to the position slot matters for memory as well as speed: each output
  // entry has room for four floats, and any other slot would be written past it.
  if (const AssemblyError e = PrepareFetches(input, kPositionSlot, kind, used, fetches); e != AssemblyError::kNone) {
    return e;
  }
  // Every fetch is of slot 0: a position is a vertex's first four floats.
  out.resize(used);
  for (uint32_t i = 0; i < used; ++i) {
    out[i] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!FetchVertex(input, fetches, i, out[i].data())) {
      out.clear();
      return AssemblyError::kPastBuffer;
    }
  }
  if (input.primitive == kPrimitiveRectangleList) {
    // v1 + v2 - v0, as AssembleDraw makes it.
    for (uint32_t r = 0; r < used; r += 3) {
      std::array<float, 4> fourth;
      for (uint32_t k = 0; k < 4; ++k) fourth[k] = out[r + 1][k] + out[r + 2][k] - out[r][k];
      // Corners go after all the fetched positions, not between them: for 6 vertices, entries 0 to
      // 5 are as read and 6 and 7 are the two fourth corners. The loop's reads stay below the
      // original count.
      out.push_back(fourth);
    }
  }
  return AssemblyError::kNone;
}

AssemblyError AssembleDraw(const DrawInput& input, AssembledDraw& out) {
  out.vertices.clear();
  // Kept from draw to draw (a thread's draws come one after another): a
  // draw allocates nothing once the buffers have grown to its size.
  thread_local std::vector<Fetch> fetches;
  thread_local std::vector<float> sequence;
  thread_local std::vector<uint32_t> order;
  uint32_t used = 0;
  if (const AssemblyError e = PrepareFetches(input, -1, out.kind, used, fetches); e != AssemblyError::kNone) {
    return e;
  }

  // Every vertex of the draw, converted: into the draw's list itself when
  // that is the vertices in their order.
  const bool in_order = ListsInOrder(input.primitive);
  // Lists are converted straight into the output, which saves a copy; the others need the scratch
  // sequence because their vertices are repeated or computed.
  std::vector<float>& converted = in_order ? out.vertices : sequence;
  converted.resize(uint64_t{used} * kVertexFloats);
  for (uint32_t i = 0; i < used; ++i) {
    float* at_vertex = converted.data() + uint64_t{i} * kVertexFloats;
    // The defaults must go in before the fetch, which writes only the declared slots; the buffer
    // may still hold an earlier draw's values.
    std::memcpy(at_vertex, kDefaultVertex.data(), kVertexFloats * sizeof(float));
    if (!FetchVertex(input, fetches, i, at_vertex)) {
      out.vertices.clear();
      return AssemblyError::kPastBuffer;
    }
  }
  if (in_order) return AssemblyError::kNone;

  // A rare big draw gives its memory back when done.
  struct Release {
    ~Release() {
      // Swapping with an empty vector frees the memory, which clear() would keep. The destructor
      // runs on both returns below, once the vertices have been copied out.
      if (sequence.capacity() > kKeptFloats) std::vector<float>().swap(sequence);
    }
  } release;
  const float* v = sequence.data();
  auto vertex = [&](uint32_t i) { return v + uint64_t{i} * kVertexFloats; };
  if (input.primitive == kPrimitiveRectangleList) {
    // v0, v1, v2 and the fourth corner v1 + v2 - v0, in every attribute.
    out.vertices.reserve(uint64_t{used} * 2 * kVertexFloats);
    for (uint32_t r = 0; r < used; r += 3) {
      float fourth[kVertexFloats];
      for (uint32_t k = 0; k < kVertexFloats; ++k) fourth[k] = vertex(r + 1)[k] + vertex(r + 2)[k] - vertex(r)[k];
      // Two triangles, v0 v1 v2 and v1 fourth v2, with the same winding. Corners (0,0), (1,0),
      // (0,1) give a fourth of (1,1), and both triangles turn the same way.
      for (const float* corner : std::initializer_list<const float*>{vertex(r), vertex(r + 1), vertex(r + 2), vertex(r + 1),
                                                                  fourth, vertex(r + 2)}) {
        Append(out.vertices, corner);
      }
    }
    return AssemblyError::kNone;
  }
  ListOrder(input.primitive, used, order);
  // Sized from the expanded order, not from the vertices read: a strip of 5 writes 9.
  out.vertices.resize(order.size() * kVertexFloats);
  float* to = out.vertices.data();
  for (uint32_t i : order) {
    std::memcpy(to, vertex(i), kVertexFloats * sizeof(float));
    to += kVertexFloats;
  }
  return AssemblyError::kNone;
}

}  // namespace rex::graphics::gl
