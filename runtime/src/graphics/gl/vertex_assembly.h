// Turns a draw's vertices (big-endian elements in guest memory or in the
// frame record) into the host floats our programs read, and its primitive
// into a list of points, lines or triangles. No OpenGL here.
//
// Every vertex is kVertexFloats floats: one four-float attribute per slot
// (position, colour, normal, texture coordinates 0-3). A slot the
// declaration does not fill keeps its default: (0, 0, 0, 1), colour
// (1, 1, 1, 1).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rex/graphics/frame_record.h"

namespace rex::graphics::gl {

enum AttributeSlot : uint32_t {
  kPositionSlot,
  kColourSlot,
  kNormalSlot,
  kTexCoordSlot0,
  kAttributeSlots = kTexCoordSlot0 + 4
};
inline constexpr uint32_t kVertexFloats = 4 * kAttributeSlots;
inline constexpr uint32_t kVertexStreams = 16;

// The slot an element of `usage` and `usage_index` fills, or -1 for one our
// programs do not read (blend weights, tangents ...).
int SlotOfUsage(uint8_t usage, uint8_t usage_index);

// Four floats of one element in guest byte order; false for a type the
// table does not know. Missing components are 0, w 1.
bool ConvertElement(uint32_t type, const uint8_t* bytes, float out[4]);

// The bytes behind one vertex stream.
struct StreamSource {
  std::span<const uint8_t> bytes;  // from the stream's offset on
  uint32_t stride = 0;
};

enum class AssembledKind { kPoints, kLines, kTriangles };

// Why a draw could not be assembled.
enum class AssemblyError {
  kNone,
  kUnknownElement,
  kUnknownPrimitive,
  kPastBuffer,  // a vertex or an index lies past its buffer
  kTooManyVertices,
};

// The most vertices one draw may take (a bound on the host memory a draw of
// repeated vertices could ask for).
inline constexpr uint32_t kMaxDrawVertices = 1u << 21;

struct AssembledDraw {
  AssembledKind kind = AssembledKind::kTriangles;
  std::vector<float> vertices;  // kVertexFloats per vertex, in list order
  uint32_t vertex_count() const { return uint32_t(vertices.size() / kVertexFloats); }
};

// Where a draw's vertices come from: vertex `indices[i]` (or i when there is
// no index list) of the streams.
struct DrawInput {
  uint32_t primitive = 0;
  std::span<const VertexElementDescription> elements;
  std::span<const StreamSource> streams;  // kVertexStreams
  std::span<const uint32_t> indices;      // empty: vertices first_vertex, first_vertex + 1 ...
  uint32_t first_vertex = 0;
  uint32_t count = 0;  // vertices the primitive takes
};

AssemblyError AssembleDraw(const DrawInput& input, AssembledDraw& out);

// The positions of the vertices AssembleDraw's list is made of, each once
// (in the order the draw takes them, a rectangle's fourth corner after its
// three), read from the position elements alone: where a draw reaches,
// without the rest of its vertices or the list's order. `kind` as
// AssembleDraw gives it.
AssemblyError AssemblePositions(const DrawInput& input, AssembledKind& kind, std::vector<std::array<float, 4>>& out);

// How many of `count` vertices a primitive takes (a partial last primitive
// is left out) and the kind of list it becomes; kUnknownPrimitive for a type
// the table does not know.
AssemblyError PrimitiveUse(uint32_t primitive, uint32_t count, AssembledKind& kind, uint32_t& used);
// Whether a primitive's list is its vertices in their own order (point,
// line and triangle lists).
bool ListsInOrder(uint32_t primitive);
// The positions (0 .. used - 1) of a primitive's vertices in list order,
// for every type but rectangle lists (their fourth corners are new
// vertices); `used` as PrimitiveUse gives it.
void ListOrder(uint32_t primitive, uint32_t used, std::vector<uint32_t>& order);

// Reads `count` big-endian 16-bit indices from `first` on, each plus
// `base_vertex`; false when they lie past the buffer or a sum is negative.
bool ReadIndices(std::span<const uint8_t> buffer, uint32_t first, uint32_t count, int32_t base_vertex,
                 std::vector<uint32_t>& out);

}  // namespace rex::graphics::gl
