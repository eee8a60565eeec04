// The CPU side of drawing: vertex elements to floats, primitives to lists,
// index reads, and the texel swaps, checked without OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "rex/graphics/gpu_formats.h"
#include "texture_formats.h"
#include "vertex_assembly.h"

namespace {

namespace rg = rex::graphics;
using namespace rex::graphics::gl;

// Writes the highest byte first whatever the host's own order: the shifts 24, 16, 8 and 0 turn
// 0x3F800000 (1.0f) into 3F 80 00 00.
void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(word >> shift));
}

// All four output floats are compared, since an element with fewer components has to come out
// filled up: a missing y or z as 0, a missing w as 1.
TEST(VertexAssembly, ElementsConvertFromGuestByteOrder) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
    float expected[4];
  };
  std::vector<uint8_t> float3;
  for (float f : {1.5f, -2.0f, 0.25f}) PutWord(float3, std::bit_cast<uint32_t>(f));
  // The colour bytes form the word 0x80FF0033 and come out as red, green, blue, alpha, so blue
  // 0x33 is 51 / 255 = 0.2 in third place. The packed normal is 0x000805FF: its low ten bits are
  // 0x1FF = 511, the next ten 0x201 = 513, which as a signed ten-bit number is 513 - 1024 = -511.
  const Case cases[] = {
      {"float3 (w 1)", rg::kElementFloat3.code, float3, {1.5f, -2.0f, 0.25f, 1.0f}},
      {"colour word A R G B", rg::kElementColour.code, {0x80, 0xFF, 0x00, 0x33}, {1.0f, 0.0f, 0.2f, 128.0f / 255}},
      {"four bytes in memory order", rg::kElementUByte4.code, {1, 2, 3, 250}, {1, 2, 3, 250}},
      // 0x3C00 is 1, 0xC000 is -2 in half precision.
      {"two halves", rg::kElementHalf2.code, {0x3C, 0x00, 0xC0, 0x00}, {1.0f, -2.0f, 0.0f, 1.0f}},
      // x = 511 (1), y = -511 (-1), z = 0.
      {"10:10:10, x lowest", rg::kElementNormal101010.code, {0x00, 0x08, 0x05, 0xFF}, {1.0f, -1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    float out[4];
    ASSERT_TRUE(ConvertElement(c.type, c.bytes.data(), out)) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.name << " component " << i;
  }
  float out[4];
  EXPECT_FALSE(ConvertElement(0x12345678, float3.data(), out));
}

// Vertices 0 .. n-1 of one stream whose only element is a float1 position
// x = the vertex number, so that each output vertex tells where it came from.
struct NumberedStream {
  // Each vertex is one big-endian float, so vertex i starts at byte 4 * i. The bytes must be
  // complete before stream 0 takes them, with 4 as its stride; no other stream is filled.
  explicit NumberedStream(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) PutWord(bytes, std::bit_cast<uint32_t>(float(i)));
    streams[0] = {bytes, 4};
  }
  std::vector<uint8_t> bytes;
  StreamSource streams[kVertexStreams];
};
// Stream 0, byte offset 0, one float. The missing components are filled in, so vertex 5 assembles
// to the position (5, 0, 0, 1).
const rg::VertexElementDescription kX{0, 0, rg::kElementFloat1.code, rg::kUsagePosition, 0, {}};

// Assembled vertices lie kVertexFloats floats apart and begin with the position's x, so with a
// NumberedStream the result is the list of source vertex numbers.
std::vector<float> Xs(const AssembledDraw& draw) {
  std::vector<float> xs;
  for (uint32_t v = 0; v < draw.vertex_count(); ++v) xs.push_back(draw.vertices[v * kVertexFloats]);
  return xs;
}

// The expected orders are source vertex numbers, three to a triangle and two to a line. A strip of
// 5 gives 5 - 2 = 3 triangles; the middle one, 1 2 3, is written 2 1 3 because the winding
// alternates along a strip but not in a list. A quad 0 1 2 3 is cut between corners 0 and 2.
TEST(VertexAssembly, PrimitivesBecomeListsThatKeepOneWinding) {
  struct Case {
    const char* name;
    uint32_t primitive, count;
    AssembledKind kind;
    std::vector<float> order;
  };
  const Case cases[] = {
      {"triangle list drops a partial triangle", rg::kPrimitiveTriangleList, 7, AssembledKind::kTriangles,
       {0, 1, 2, 3, 4, 5}},
      {"strip swaps every other triangle", rg::kPrimitiveTriangleStrip, 5, AssembledKind::kTriangles,
       {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {"fan", rg::kPrimitiveTriangleFan, 5, AssembledKind::kTriangles, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {"quad list", rg::kPrimitiveQuadList, 8, AssembledKind::kTriangles,
       {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
      // The fourth corner is v1 + v2 - v0: 1 + 2 - 0 = 3.
      {"rectangle list", rg::kPrimitiveRectangleList, 3, AssembledKind::kTriangles, {0, 1, 2, 1, 3, 2}},
      {"line strip", rg::kPrimitiveLineStrip, 3, AssembledKind::kLines, {0, 1, 1, 2}},
      {"line list", rg::kPrimitiveLineList, 5, AssembledKind::kLines, {0, 1, 2, 3}},
      {"points", rg::kPrimitivePointList, 2, AssembledKind::kPoints, {0, 1}},
      {"a strip of two vertices draws nothing", rg::kPrimitiveTriangleStrip, 2, AssembledKind::kTriangles, {}},
  };
  NumberedStream stream(8);
  const rg::VertexElementDescription elements[] = {kX};
  // One output for every case, as the renderer keeps one for its draws.
  AssembledDraw out;
  for (const Case& c : cases) {
    DrawInput input{c.primitive, elements, stream.streams, {}, 0, c.count};
    // The output still holds the case before, so assembly has to replace it, not append: the strip
    // of two vertices follows two points and must leave an empty list.
    ASSERT_EQ(AssembleDraw(input, out), AssemblyError::kNone) << c.name;
    EXPECT_EQ(out.kind, c.kind) << c.name;
    EXPECT_EQ(Xs(out), c.order) << c.name;
  }
}

// A vertex shared by neighbouring triangles is given once here, while partial primitives are still
// dropped. The exact order is checked first, then that AssembleDraw uses the same set of vertices
// for the same draw.
TEST(VertexAssembly, PositionsAreTheListsVerticesEachOnceInTheOrderTheDrawTakesThem) {
  struct Case {
    const char* name;
    uint32_t primitive, count;
    std::vector<uint32_t> indices;
    std::vector<float> xs;
  };
  // For rectangles the computed corners come after all the vertices read, so 3 shows up twice:
  // once as vertex 3 and once as the first rectangle's fourth corner.
  const Case cases[] = {
      {"triangle list drops a partial triangle", rg::kPrimitiveTriangleList, 7, {}, {0, 1, 2, 3, 4, 5}},
      {"strip", rg::kPrimitiveTriangleStrip, 5, {}, {0, 1, 2, 3, 4}},
      {"fan", rg::kPrimitiveTriangleFan, 4, {}, {0, 1, 2, 3}},
      {"quad list drops a partial quad", rg::kPrimitiveQuadList, 6, {}, {0, 1, 2, 3}},
      // Fourth corners 1 + 2 - 0 = 3 and 4 + 5 - 3 = 6.
      {"rectangle list", rg::kPrimitiveRectangleList, 6, {}, {0, 1, 2, 3, 4, 5, 3, 6}},
      {"line strip", rg::kPrimitiveLineStrip, 3, {}, {0, 1, 2}},
      {"points", rg::kPrimitivePointList, 2, {}, {0, 1}},
      {"indexed strip, repeats kept", rg::kPrimitiveTriangleStrip, 4, {5, 2, 5, 7}, {5, 2, 5, 7}},
      {"a strip of two vertices", rg::kPrimitiveTriangleStrip, 2, {}, {}},
  };
  NumberedStream stream(8);
  // A colour element past the stream's end: the positions do not read it.
  const rg::VertexElementDescription elements[] = {kX, {0, 64, rg::kElementColour.code, rg::kUsageColour, 0, {}}};
  // The whole assembly fills a colour slot too, so for the comparison it gets a list without the
  // colour, which at offset 64 lies outside the 8 * 4 = 32 bytes of the stream.
  const rg::VertexElementDescription positions_only[] = {kX};
  std::vector<std::array<float, 4>> positions;
  AssembledDraw assembled;
  for (const Case& c : cases) {
    DrawInput input{c.primitive, elements, stream.streams, c.indices, 0, c.count};
    AssembledKind kind{};
    ASSERT_EQ(AssemblePositions(input, kind, positions), AssemblyError::kNone) << c.name;
    std::vector<float> xs;
    for (const auto& p : positions) {
      xs.push_back(p[0]);
      EXPECT_EQ(p[1], 0.0f) << c.name;
      EXPECT_EQ(p[3], 1.0f) << c.name << ": w";
    }
    EXPECT_EQ(xs, c.xs) << c.name;
    // The same vertices as the whole assembly's list, and the same kind.
    input.elements = positions_only;
    ASSERT_EQ(AssembleDraw(input, assembled), AssemblyError::kNone) << c.name;
    EXPECT_EQ(kind, assembled.kind) << c.name;
    // Lists repeat shared vertices and the positions can repeat indices or corners, so both sides
    // are reduced to sorted sets. The rectangle case compares 0 1 2 1 3 2 3 4 5 4 6 5 with 0 1 2 3
    // 4 5 3 6; both become 0 to 6. Sorting comes first because std::unique drops only neighbouring
    // equals.
    std::vector<float> listed = Xs(assembled), sorted = xs;
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted, listed) << c.name;
  }

  struct Failing {
    const char* name;
    DrawInput input;
    AssemblyError expected;
  };
  const std::vector<uint32_t> past = {0, 1, 9};
  const rg::VertexElementDescription bad_position[] = {{0, 0, 0xDEAD, rg::kUsagePosition, 0, {}}};
  const Failing failing[] = {
      {"an index past the vertices", {rg::kPrimitiveTriangleList, elements, stream.streams, past, 0, 3},
       AssemblyError::kPastBuffer},
      {"an unknown position type", {rg::kPrimitiveTriangleList, bad_position, stream.streams, {}, 0, 3},
       AssemblyError::kUnknownElement},
      {"an unknown primitive", {9, elements, stream.streams, {}, 0, 3}, AssemblyError::kUnknownPrimitive},
  };
  for (const Failing& f : failing) {
    AssembledKind kind{};
    EXPECT_EQ(AssemblePositions(f.input, kind, positions), f.expected) << f.name;
    // A failure must leave no positions behind, not even those of vertices 0 and 1, which precede
    // the bad index 9.
    EXPECT_TRUE(positions.empty()) << f.name;
  }
}

TEST(VertexAssembly, UnfilledSlotsKeepTheirDefaultsAndUnreadUsagesAreLeftOut) {
  NumberedStream stream(3);
  const rg::VertexElementDescription elements[] = {
      kX, {0, 0, rg::kElementFloat1.code, rg::kUsageBlendWeight, 0, {}}};
  DrawInput input{rg::kPrimitiveTriangleList, elements, stream.streams, {}, 0, 3};
  AssembledDraw out;
  ASSERT_EQ(AssembleDraw(input, out), AssemblyError::kNone);
  // The last of the three vertices is looked at, so defaults written only to the first would be
  // noticed. A slot is four floats, hence the factor 4 below.
  const float* v = &out.vertices[2 * kVertexFloats];
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_EQ(v[3], 1.0f) << "position w";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[4 * kColourSlot + i], 1.0f) << "colour defaults to white";
  EXPECT_EQ(v[4 * kTexCoordSlot0], 0.0f);
}

TEST(VertexAssembly, IndicesAndRangesAreChecked) {
  NumberedStream stream(4);
  const rg::VertexElementDescription elements[] = {kX};
  // Big-endian indices 3, 1, 0, 2.
  const std::vector<uint8_t> index_bytes = {0, 3, 0, 1, 0, 0, 0, 2};
  std::vector<uint32_t> indices;
  // After the bytes come the first index, the count and a number added to each index. Entries 1 to
  // 3 of 3 1 0 2 are 1 0 2.
  ASSERT_TRUE(ReadIndices(index_bytes, 1, 3, 0, indices));
  EXPECT_EQ(indices, (std::vector<uint32_t>{1, 0, 2}));
  ASSERT_TRUE(ReadIndices(index_bytes, 0, 4, 1, indices));
  EXPECT_EQ(indices, (std::vector<uint32_t>{4, 2, 1, 3}));
  EXPECT_FALSE(ReadIndices(index_bytes, 2, 3, 0, indices)) << "past the buffer";
  EXPECT_FALSE(ReadIndices(index_bytes, 0, 4, -1, indices)) << "index 0 - 1";
  // 0xFFFFFFFF + 2 is 1 in 32 bits, which would pass for a range inside the four indices, so the
  // check must not rest on the wrapped sum.
  EXPECT_FALSE(ReadIndices(index_bytes, 0xFFFFFFFF, 2, 0, indices)) << "a start that wraps";

  struct Case {
    const char* name;
    DrawInput input;
    AssemblyError expected;
  };
  const std::vector<uint32_t> past = {0, 1, 4};
  const std::vector<uint32_t> short_list = {0, 1};
  const rg::VertexElementDescription bad_type[] = {{0, 0, 0xDEAD, rg::kUsagePosition, 0, {}}};
  const rg::VertexElementDescription bad_stream[] = {{16, 0, rg::kElementFloat1.code, rg::kUsagePosition, 0, {}}};
  // A 4-byte float at offset 2 runs over the end of a 4-byte stride. For vertex 3, the last one
  // drawn, it covers bytes 14 to 17, while the stream ends after byte 15.
  const rg::VertexElementDescription past_end[] = {{0, 2, rg::kElementFloat1.code, rg::kUsagePosition, 0, {}}};
  // The last case also asks for more vertices than the stream holds yet expects kTooManyVertices,
  // so the limit on the count has to be tested ahead of the ranges.
  const Case cases[] = {
      {"an index past the vertices", {rg::kPrimitiveTriangleList, elements, stream.streams, past, 0, 3},
       AssemblyError::kPastBuffer},
      {"fewer indices than the draw takes", {rg::kPrimitiveTriangleList, elements, stream.streams, short_list, 0, 3},
       AssemblyError::kPastBuffer},
      {"vertices past the stream", {rg::kPrimitiveTriangleList, elements, stream.streams, {}, 2, 3},
       AssemblyError::kPastBuffer},
      {"an element past the stride's end", {rg::kPrimitiveTriangleList, past_end, stream.streams, {}, 1, 3},
       AssemblyError::kPastBuffer},
      {"an unknown element type", {rg::kPrimitiveTriangleList, bad_type, stream.streams, {}, 0, 3},
       AssemblyError::kUnknownElement},
      {"a stream out of range", {rg::kPrimitiveTriangleList, bad_stream, stream.streams, {}, 0, 3},
       AssemblyError::kUnknownElement},
      {"an unknown primitive", {9, elements, stream.streams, {}, 0, 3}, AssemblyError::kUnknownPrimitive},
      {"too many vertices", {rg::kPrimitivePointList, elements, stream.streams, {}, 0, kMaxDrawVertices + 1},
       AssemblyError::kTooManyVertices},
  };
  for (const Case& c : cases) {
    AssembledDraw out;
    EXPECT_EQ(AssembleDraw(c.input, out), c.expected) << c.name;
  }
}

TEST(TextureFormats, LayoutsMapToGlFormatsAndSwapTheirElements) {
  for (uint32_t layout : {rg::kLayout8, rg::kLayout1555, rg::kLayout565, rg::kLayout8888, rg::kLayout88,
                          rg::kLayout4444, rg::kLayoutBc1, rg::kLayoutBc2, rg::kLayoutBc3, rg::kLayout16x4,
                          rg::kLayout16Fx4, rg::kLayout32F, rg::kLayout32Fx2, rg::kLayout32Fx4}) {
    // The bit 0x100 is set on top of each layout: the lookup has to disregard it, and the entry
    // found must name the bare layout.
    const GlTextureFormat* format = LookupGlTextureFormat(0x100 | layout);
    ASSERT_NE(format, nullptr) << layout;
    EXPECT_EQ(format->layout, layout);
  }
  EXPECT_EQ(LookupGlTextureFormat(rg::kLayoutDepth24S8), nullptr) << "depth is not sampled";
  EXPECT_EQ(LookupGlTextureFormat(1), nullptr);

  struct Case {
    uint32_t unit;
    std::vector<uint8_t> in, out;
  };
  // The unit is the element size in bytes, and each whole unit is reversed on its own. A rest too
  // short for a unit stays put, like the fifth byte with unit 2.
  const Case cases[] = {
      {1, {1, 2, 3}, {1, 2, 3}},
      {2, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
      {4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
  };
  for (Case c : cases) {
    SwapElements(c.in, c.unit);
    EXPECT_EQ(c.in, c.out) << c.unit;
  }
}

}  // namespace
