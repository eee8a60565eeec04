// A draw's vertices and indices as the drawing back end assembles them: the
// vertex elements and buffers come from game files, so any element, stride,
// offset, index or count may lie. Assembly either refuses the draw or gives
// exactly the vertices its primitive takes, reading nothing past a buffer.
// Input (big-endian): primitive (8 bits), count, first vertex, base vertex
// (16 bits each, the last signed), indexed flag (8), first index (16),
// element count (8, up to 8) and per element stream (8), offset (16), type
// (8: 0-7 the known types, else an unknown code), usage (8), usage index (8);
// stream count (8, up to 3) and per stream stride (16), length (16) and that
// many bytes; the rest is the index buffer.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "graphics/gl/vertex_assembly.h"
#include "rex/graphics/gpu_formats.h"

namespace {

namespace rg = rex::graphics;
using namespace rex::graphics::gl;

constexpr uint32_t kKnownTypes[] = {rg::kElementFloat1.code, rg::kElementFloat2.code, rg::kElementFloat3.code,
                                    rg::kElementFloat4.code, rg::kElementColour.code, rg::kElementUByte4.code,
                                    rg::kElementHalf2.code,  rg::kElementNormal101010.code};
constexpr uint32_t kMaxElements = 8, kMaxStreams = 3;

// The vertices a primitive of `used` vertices gives once assembled.
uint64_t AssembledVertices(uint32_t primitive, uint32_t count) {
  switch (primitive) {
    case rg::kPrimitivePointList: return count;
    case rg::kPrimitiveLineList: return count / 2 * 2;
    case rg::kPrimitiveLineStrip: return count >= 2 ? 2ull * (count - 1) : 0;
    case rg::kPrimitiveTriangleList: return count / 3 * 3;
    case rg::kPrimitiveTriangleFan:
    case rg::kPrimitiveTriangleStrip: return count >= 3 ? 3ull * (count - 2) : 0;
    case rg::kPrimitiveRectangleList: return count / 3 * 6;
    case rg::kPrimitiveQuadList: return count / 4 * 6;
    default: return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::InputReader in(data, size);
  const uint32_t primitive = in.U8();
  const uint32_t count = in.U16();
  const uint32_t first_vertex = in.U16();
  const int32_t base_vertex = int16_t(in.U16());
  const bool indexed = in.U8() & 1;
  const uint32_t first_index = in.U16();

  std::vector<rg::VertexElementDescription> elements(in.U8() % (kMaxElements + 1));
  for (rg::VertexElementDescription& element : elements) {
    element.stream = in.U8();
    element.offset = in.U16();
    const uint8_t type = in.U8();
    element.type = type < std::size(kKnownTypes) ? kKnownTypes[type] : 0x00DEAD00u | type;
    element.usage = in.U8();
    element.usage_index = in.U8();
  }
  // Each buffer in a block of its own, so that a read past one is reported.
  std::vector<std::vector<uint8_t>> buffers(in.U8() % (kMaxStreams + 1));
  StreamSource streams[kVertexStreams] = {};
  for (size_t s = 0; s < buffers.size(); ++s) {
    const uint32_t stride = in.U16();
    const std::string_view bytes = in.Bytes(in.U16());
    buffers[s].assign(bytes.begin(), bytes.end());
    streams[s] = {buffers[s], stride};
  }
  const std::string_view rest = in.Rest();
  const std::vector<uint8_t> index_buffer(rest.begin(), rest.end());

  std::vector<uint32_t> indices;
  if (indexed) {
    if (!ReadIndices(index_buffer, first_index, count, base_vertex, indices)) return 0;
    VK8_FUZZ_CHECK(indices.size() == count);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = 2 * (size_t{first_index} + i);
      VK8_FUZZ_CHECK(int64_t{indices[i]} == int64_t{uint16_t(index_buffer[at] << 8 | index_buffer[at + 1])} + base_vertex);
    }
    if (indices.empty()) return 0;
  }

  DrawInput input;
  input.primitive = primitive;
  input.elements = elements;
  input.streams = streams;
  input.indices = indices;
  input.first_vertex = first_vertex;
  input.count = count;
  AssembledDraw out;
  if (AssembleDraw(input, out) != AssemblyError::kNone) return 0;
  VK8_FUZZ_CHECK(out.vertices.size() % kVertexFloats == 0);
  VK8_FUZZ_CHECK(out.vertex_count() == AssembledVertices(primitive, count));
  const bool lines = primitive == rg::kPrimitiveLineList || primitive == rg::kPrimitiveLineStrip;
  const bool points = primitive == rg::kPrimitivePointList;
  VK8_FUZZ_CHECK(out.kind == (points ? AssembledKind::kPoints
                              : lines ? AssembledKind::kLines
                                      : AssembledKind::kTriangles));
  return 0;
}
