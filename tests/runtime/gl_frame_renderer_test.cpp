// Frames replayed by the OpenGL frame renderer (Mesa's software rasteriser on
// an EGL surfaceless display), checked by the pixels read back: where a quad
// lands, how a texture samples, what blend, alpha-test, depth, cull and
// stencil states do, and that draws which cannot be mapped are skipped with
// one log line each kind while the rest of the frame still draws.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "rex/graphics/device_states.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/graphics/gpu_formats.h"
#include "rex/graphics/shader_roles.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "guest_test.h"
#include "host_test.h"
#include "image_files.h"
#include "rex/cvar.h"
#include "xenos_graphics_system.h"

namespace {

namespace rg = rex::graphics;
using rg::ShaderRole;

constexpr uint32_t kColourSurface = 0x10000;
constexpr uint32_t kDepthSurface = 0x20000;
constexpr uint32_t kTextureData = 0x40000000;
// The guest memory these tests write (texels, vertices, indices) ends before
// this: it is zeroed after each test, since the process's one guest space is
// shared with suites that expect what they did not write to read as zero.
constexpr uint32_t kTestDataEnd = 0x40110000;
void ZeroTestData() { std::memset(rex::GuestToHost(kTextureData), 0, kTestDataEnd - kTextureData); }

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

void PutFloat(std::vector<uint8_t>& out, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(bits >> shift));
}

// Writes a frame record the way the console's Direct3D stand-in does.
class RecordBuilder {
 public:
  explicit RecordBuilder(uint32_t width = 64, uint32_t height = 32, uint64_t frame_number = 1) : record_(frame_number) {
    record_.Add(rg::RenderTargetBind{0, kColourSurface, {width, height, rg::kLayout8888, 0}});
  }
  RecordBuilder& Depth(uint32_t width = 64, uint32_t height = 32) {
    record_.Add(rg::DepthStencilBind{kDepthSurface, {width, height, rg::kLayoutDepth24S8, 0}});
    return *this;
  }
  RecordBuilder& State(uint32_t state, uint32_t value) {
    record_.Add(rg::RenderStateSet{state, value});
    return *this;
  }
  RecordBuilder& Sampler(uint32_t sampler, uint32_t state, uint32_t value) {
    record_.Add(rg::SamplerStateSet{sampler, state, value});
    return *this;
  }
  RecordBuilder& Clear(uint32_t flags, uint32_t argb, float depth = 1.0f, uint32_t stencil = 0,
                       std::vector<int32_t> rects = {}) {
    record_.AddWithData(rg::ClearTargets{flags, argb, depth, stencil, uint32_t(rects.size() / 4), {}},
                        &rg::ClearTargets::rects,
                        std::span(reinterpret_cast<const uint8_t*>(rects.data()), rects.size() * 4));
    return *this;
  }
  // Both halves of program `program` with role words `vertex_role`, `pixel_role`.
  RecordBuilder& Program(ShaderRole vertex_role, ShaderRole pixel_role, uint32_t program = 0) {
    record_.Add(rg::ShaderBind{rg::ShaderStage::kVertex, 0x30000 + program * 16,
                               {{rg::ShaderTagWord(rg::kVertexShaderStage, program), uint32_t(vertex_role)}, 2}});
    record_.Add(rg::ShaderBind{rg::ShaderStage::kPixel, 0x30008 + program * 16,
                               {{rg::ShaderTagWord(rg::kPixelShaderStage, program), uint32_t(pixel_role)}, 2}});
    return *this;
  }
  RecordBuilder& Program(ShaderRole role) { return Program(role, role); }
  RecordBuilder& Declaration(std::vector<rg::VertexElementDescription> elements, uint32_t address = 0x50000) {
    record_.AddWithData(rg::DeclarationBind{address, uint32_t(elements.size()), {}}, &rg::DeclarationBind::elements,
                        std::span(reinterpret_cast<const uint8_t*>(elements.data()),
                                  elements.size() * sizeof(rg::VertexElementDescription)));
    return *this;
  }
  RecordBuilder& PixelConstant(uint32_t reg, std::array<float, 4> value) {
    record_.AddWithData(rg::ConstantUpload{rg::ShaderStage::kPixel, reg, 1, {}}, &rg::ConstantUpload::values,
                        std::span(reinterpret_cast<const uint8_t*>(value.data()), 16));
    return *this;
  }
  RecordBuilder& VertexConstants(uint32_t reg, const std::vector<float>& values) {
    record_.AddWithData(rg::ConstantUpload{rg::ShaderStage::kVertex, reg, uint32_t(values.size() / 4), {}},
                        &rg::ConstantUpload::values,
                        std::span(reinterpret_cast<const uint8_t*>(values.data()), values.size() * 4));
    return *this;
  }
  RecordBuilder& Texture(uint32_t sampler, uint32_t address, const rg::TextureDescription& description) {
    record_.Add(rg::TextureBind{sampler, address, description});
    return *this;
  }
  RecordBuilder& Immediate(uint32_t primitive, uint32_t stride, const std::vector<float>& floats) {
    std::vector<uint8_t> bytes;
    for (float f : floats) PutFloat(bytes, f);
    record_.AddWithData(rg::ImmediateDraw{primitive, uint32_t(bytes.size() / stride), stride, {}},
                        &rg::ImmediateDraw::vertices, bytes);
    return *this;
  }
  RecordBuilder& ImmediateBytes(uint32_t primitive, uint32_t stride, const std::vector<uint8_t>& bytes) {
    record_.AddWithData(rg::ImmediateDraw{primitive, uint32_t(bytes.size() / stride), stride, {}},
                        &rg::ImmediateDraw::vertices, bytes);
    return *this;
  }
  RecordBuilder& Add(const rg::FrameCommand& command) {
    record_.Add(command);
    return *this;
  }
  const rg::FrameRecord& record() const { return record_; }

 private:
  rg::FrameRecord record_;
};

const rg::VertexElementDescription kPosition4{0, 0, rg::kElementFloat4.code, rg::kUsagePosition, 0, {}};
const rg::VertexElementDescription kPosition3{0, 0, rg::kElementFloat3.code, rg::kUsagePosition, 0, {}};
const rg::VertexElementDescription kTexCoordAt12{0, 12, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}};

// A quad list of one quad, clip-space corners x0..x1, y0..y1 (y up), at
// depth z, moved half a pixel of a width x height target left and up as the
// game places its quads: pixel centres are whole numbers, so the edges then
// lie between pixels.
std::vector<float> FlatQuad(float x0, float y0, float x1, float y1, float z = 0.5f, uint32_t width = 64,
                            uint32_t height = 32) {
  const float dx = 1.0f / float(width), dy = 1.0f / float(height);
  x0 -= dx, x1 -= dx, y0 += dy, y1 += dy;
  return {x0, y0, z, 1, x1, y0, z, 1, x1, y1, z, 1, x0, y1, z, 1};
}

// Texture `texture` point sampled whole over clip x0..x1, y0..y1 (y up),
// the corners moved by `half` (half a pixel of the target) left and up.
RecordBuilder& PointSampledCopy(RecordBuilder& f, uint32_t program, uint32_t texture,
                                const rg::TextureDescription& d, float x0, float y0, float x1, float y1, float half) {
  return f.Program(ShaderRole::kCopy, ShaderRole::kCopy, program)
      .Declaration({kPosition3, kTexCoordAt12})
      .Texture(0, texture, d)
      .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
      .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20,
                 {x0 - half, y0 + half, 0, 0, 0, x1 - half, y0 + half, 0, 1, 0, x1 - half, y1 + half, 0, 1, 1,
                  x0 - half, y1 + half, 0, 0, 1});
}

// Frames 1 .. 4 drawn by `carrying` from their snapshots with frame 2
// dropped (carried before frame 3), profiled from the carry on: what the
// carry made, its share, what frame 4 made (a chain redone first among it)
// and the pictures (frame 2's left empty).
struct SecondDropped {
  double share = 0;
  std::vector<rg::PassCost> carried, made_with_fourth;
  rg::Picture pictures[4];
};
SecondDropped DrawWithTheSecondDropped(rg::FrameRenderer& carrying, const rg::FrameRecord* const (&frames)[4]) {
  SecondDropped run;
  rg::GuestSnapshot snapshots[4];
  for (int n = 0; n < 4; ++n) carrying.Snapshot(*frames[n], rex::GuestBase(), snapshots[n]);
  carrying.Render(*frames[0], snapshots[0], run.pictures[0]);
  carrying.SetProfiling(true);
  const rg::FrameRenderer::DroppedFrame dropped[] = {{frames[1], &snapshots[1]}};
  run.share = carrying.CarryDroppedFrames(dropped, {frames[2], &snapshots[2]});
  run.carried = carrying.pass_costs();
  carrying.Render(*frames[2], snapshots[2], run.pictures[2]);
  carrying.Render(*frames[3], snapshots[3], run.pictures[3]);
  run.made_with_fourth = carrying.pass_costs();
  carrying.SetProfiling(false);
  return run;
}

// Frames 1 .. 4 drawn by a renderer of their own that drops none, into
// `without`; false when no renderer is made.
bool DrawnWithNoneDropped(const rg::FrameRecord* const (&frames)[4], rg::Picture (&without)[4]) {
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create();
  if (!all) return false;
  for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
  return true;
}

// Frames 1 .. 4 drawn with none dropped (into `without`) and by a renderer
// of their own with the second dropped (into `run`); false when no renderer
// is made.
bool DrawnBothWays(const rg::FrameRecord* const (&frames)[4], rg::Picture (&without)[4], SecondDropped& run) {
  std::unique_ptr<rg::FrameRenderer> carrying = rg::FrameRenderer::Create();
  if (!carrying || !DrawnWithNoneDropped(frames, without)) return false;
  run = DrawWithTheSecondDropped(*carrying, frames);
  return true;
}

class GlFrameRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rex::InitializeGuestMemory();
    renderer_ = rg::FrameRenderer::Create().release();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr) << "no OpenGL 3.3 context (Mesa's EGL and llvmpipe are test dependencies)";
    capture_ = std::make_shared<rex::LogCaptureSink>();
    rex::AddSink(capture_);
  }
  // Logging may be asynchronous (once a test has set it up): what was logged
  // is written out before the sink is read or replaced.
  void TearDown() override {
    rex::FlushLogging();
    rex::RemoveSink(capture_);
    ZeroTestData();
  }

  const rg::Picture& Render(const RecordBuilder& builder) {
    renderer_->Render(builder.record(), rex::GuestBase(), picture_);
    return picture_;
  }
  Rgba Pixel(uint32_t x, uint32_t y) const {
    const uint8_t* p = picture_.rgba.data() + (size_t{y} * picture_.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<std::string> GpuWarnings() const {
    rex::FlushLogging();
    std::vector<std::string> lines;
    capture_->ForEach([&](const rex::LogCaptureSink::Entry& e) {
      if (e.logger == "gpu" && e.level >= spdlog::level::warn) lines.push_back(e.line);
    });
    return lines;
  }

  static rg::FrameRenderer* renderer_;
  rg::Picture picture_;
  std::shared_ptr<rex::LogCaptureSink> capture_;
};
rg::FrameRenderer* GlFrameRendererTest::renderer_ = nullptr;

// Each channel within one step of the expected one.
void ExpectNear(const Rgba& got, const Rgba& expected, const char* name) {
  EXPECT_NEAR(got.r, expected.r, 1) << name;
  EXPECT_NEAR(got.g, expected.g, 1) << name;
  EXPECT_NEAR(got.b, expected.b, 1) << name;
  EXPECT_NEAR(got.a, expected.a, 1) << name;
}

struct PixelCase {
  uint32_t x, y;
  Rgba expected;
};

TEST_F(GlFrameRendererTest, ClearAndAFlatQuadLandOnTheirPixels) {
  RecordBuilder frame;
  frame.Clear(0x1, 0xFF0000FF)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      // The top-left quarter: x -1..0, y 1..0 of a 64 x 32 target is pixels
      // 0-31 across and rows 0-15 down (whole-pixel centres, top row first).
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, 0));
  const rg::Picture& picture = Render(frame);
  ASSERT_EQ(picture.width, 64u);
  ASSERT_EQ(picture.height, 32u);
  EXPECT_EQ(picture.frame_number, 1u);
  for (const PixelCase& c : std::initializer_list<PixelCase>{
           {0, 0, kRed}, {31, 0, kRed}, {32, 0, kBlue}, {0, 15, kRed}, {31, 15, kRed}, {0, 16, kBlue},
           {63, 31, kBlue}, {40, 8, kBlue}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.expected) << "pixel " << c.x << ", " << c.y;
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

TEST_F(GlFrameRendererTest, ClearRectanglesTouchOnlyThemselves) {
  RecordBuilder frame;
  frame.Clear(0x1, 0xFF00FF00).Clear(0x1, 0xFFFF0000, 1.0f, 0, {2, 3, 10, 5, 60, 30, 64, 32});
  Render(frame);
  for (const PixelCase& c : std::initializer_list<PixelCase>{{2, 3, kRed},   {9, 4, kRed},    {10, 4, kGreen},
                                                              {9, 5, kGreen}, {1, 3, kGreen},  {2, 2, kGreen},
                                                              {60, 30, kRed}, {63, 31, kRed}, {59, 31, kGreen}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.expected) << "pixel " << c.x << ", " << c.y;
  }
}

TEST_F(GlFrameRendererTest, ATexturedQuadSamplesEachTexelWhereItBelongs) {
  // A 2 x 2 ARGB texture (bytes A R G B): red, green / blue, white.
  const uint8_t texels[] = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255};
  std::memcpy(rex::GuestToHost(kTextureData), texels, sizeof(texels));
  const rg::TextureDescription texture{3, rg::kLayout8888, 2, 2, 1, 1, 1, kTextureData, sizeof(texels)};
  // The whole 8 x 8 target, half a pixel left and up (positions, u, v).
  const float h = 1.0f / 8;
  const std::vector<float> kWholeTarget = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                           1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  RecordBuilder frame(8, 8);
  frame.Clear(0x1, 0xFF000000)
      .Program(ShaderRole::kTextured)
      .Declaration({kPosition3, kTexCoordAt12})
      .PixelConstant(0, {1, 1, 1, 1})
      .Texture(0, kTextureData, texture)
      .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
      .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20, kWholeTarget);
  Render(frame);
  for (const PixelCase& c : std::initializer_list<PixelCase>{
           {0, 0, kRed}, {3, 3, kRed}, {4, 0, kGreen}, {7, 3, kGreen}, {0, 4, kBlue}, {3, 7, kBlue}, {7, 7, kWhite}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.expected) << "pixel " << c.x << ", " << c.y;
  }
  // The pixel constant tints what the texture gives.
  frame.PixelConstant(0, {0, 1, 1, 1}).Immediate(rg::kPrimitiveQuadList, 20, kWholeTarget);
  Render(frame);
  EXPECT_EQ(Pixel(7, 7), (Rgba{0, 255, 255, 255}));
  EXPECT_EQ(Pixel(0, 0), (Rgba{0, 0, 0, 255}));
}

// The sampler states reach the draw: the mip filter and the largest level
// sampled pick the level of a texture whose four levels are one colour each
// (8 x 8 red, 4 x 4 green, 2 x 2 blue, 1 x 1 white), the LOD bias moves the
// level, and the magnification filter decides whether two texels blend.
TEST_F(GlFrameRendererTest, TheSamplerStatesPickTheMipLevelAndTheFilter) {
  using namespace rg::device_state_names;
  std::vector<uint8_t> levels;
  const std::array<uint8_t, 4> colours[4] = {{255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 255}, {255, 255, 255, 255}};
  for (uint32_t level = 0, edge = 8; level < 4; ++level, edge /= 2) {
    for (uint32_t t = 0; t < edge * edge; ++t) levels.insert(levels.end(), colours[level].begin(), colours[level].end());
  }
  std::memcpy(rex::GuestToHost(kTextureData), levels.data(), levels.size());
  const rg::TextureDescription mipped{3, rg::kLayout8888, 8, 8, 1, 1, 4, kTextureData, uint32_t(levels.size())};
  // Black and white side by side.
  const uint32_t kPair = kTextureData + 0x1000;
  const uint8_t pair[] = {255, 0, 0, 0, 255, 255, 255, 255};
  std::memcpy(rex::GuestToHost(kPair), pair, sizeof(pair));
  const rg::TextureDescription two{3, rg::kLayout8888, 2, 1, 1, 1, 1, kPair, sizeof(pair)};
  // A quad from the target's top-left corner over `pixels` x `pixels` of
  // the 8 x 8 target (positions, u, v), half a pixel left and up.
  const auto quad = [](float pixels) {
    const float h = 1.0f / 8, right = -1 + pixels / 4, bottom = 1 - pixels / 4;
    return std::vector<float>{-1 - h, 1 + h, 0, 0, 0, right - h, 1 + h, 0, 1, 0,
                              right - h, bottom + h, 0, 1, 1, -1 - h, bottom + h, 0, 0, 1};
  };
  struct Case {
    const char* name;
    const rg::TextureDescription* texture;
    float pixels;  // the quad's edge
    std::vector<std::pair<uint32_t, uint32_t>> states;
    uint32_t x;
    Rgba expected;  // for a blend (alpha 0 here): a grey strictly between black and white
  };
  constexpr uint32_t kOneBias = 0x3F800000;  // 1.0f
  const Case cases[] = {
      {"a quarter size samples level 2 with point mips", &mipped, 2, {{kMipFilterState, kFilterPoint}}, 0, kBlue},
      {"and level 2 with linear mips", &mipped, 2, {{kMipFilterState, kFilterLinear}}, 0, kBlue},
      {"without mips only level 0", &mipped, 2, {{kMipFilterState, kMipFilterNone}}, 0, kRed},
      {"full size samples level 0", &mipped, 8, {{kMipFilterState, kFilterPoint}}, 3, kRed},
      {"the largest level sampled 1 starts at level 1", &mipped, 8,
       {{kMipFilterState, kFilterPoint}, {kMaxMipLevelState, 1}}, 3, kGreen},
      {"the largest level sampled 3 samples level 3", &mipped, 8,
       {{kMipFilterState, kFilterPoint}, {kMaxMipLevelState, 3}}, 3, kWhite},
      {"a LOD bias of 1 moves to level 1", &mipped, 8, {{kMipFilterState, kFilterPoint}, {kMipLodBiasState, kOneBias}},
       3, kGreen},
      {"point magnification keeps the texels apart", &two, 8, {{kMagFilterState, kFilterPoint}}, 3, (Rgba{0, 0, 0, 255})},
      {"linear magnification blends them", &two, 8, {{kMagFilterState, kFilterLinear}}, 4, (Rgba{0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kTextured)
        .Declaration({kPosition3, kTexCoordAt12})
        .PixelConstant(0, {1, 1, 1, 1})
        .Texture(0, c.texture == &two ? kPair : kTextureData, *c.texture)
        .Sampler(0, kAddressUState, kAddressClamp)
        .Sampler(0, kAddressVState, kAddressClamp)
        .Sampler(0, kMinFilterState, kFilterPoint)
        .Sampler(0, kMagFilterState, kFilterPoint);
    for (const auto& [state, value] : c.states) frame.Sampler(0, state, value);
    frame.Immediate(rg::kPrimitiveQuadList, 20, quad(c.pixels));
    Render(frame);
    if (c.expected.a == 0) {
      const Rgba got = Pixel(c.x, 0);
      EXPECT_TRUE(got.r > 32 && got.r < 224 && got.r == got.g && got.g == got.b) << c.name << ": " << got;
    } else {
      ExpectNear(Pixel(c.x, 0), c.expected, c.name);
    }
  }
}

TEST_F(GlFrameRendererTest, BlendAndAlphaTestStatesDecideWhatAQuadLeaves) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> states;
    Rgba expected;
  };
  using namespace rg::device_state_names;
  const Case cases[] = {
      {"no blending: the source replaces", {}, {255, 0, 0, 128}},
      {"source alpha over", {{kAlphaBlendState, 1}, {kSourceBlendState, kBlendSourceAlpha},
                             {kDestinationBlendState, kBlendInverseSourceAlpha}}, {128, 0, 127, 191}},
      {"additive", {{kAlphaBlendState, 1}, {kSourceBlendState, kBlendOne}, {kDestinationBlendState, kBlendOne}},
       {255, 0, 255, 255}},
      {"reverse subtract", {{kAlphaBlendState, 1}, {kSourceBlendState, kBlendOne},
                            {kDestinationBlendState, kBlendOne}, {kBlendOperationState, kBlendReverseSubtract}},
       {0, 0, 255, 127}},
      {"alpha test passes greater than 100", {{kAlphaTestState, 1}, {kAlphaReferenceState, 100},
                                              {kAlphaFunctionState, kCompareGreater}}, {255, 0, 0, 128}},
      {"alpha test drops less than 100", {{kAlphaTestState, 1}, {kAlphaReferenceState, 100},
                                          {kAlphaFunctionState, kCompareLess}}, kBlue},
      {"write mask: red only", {{kColourWriteMaskState, kWriteRed}}, {255, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF);
    for (auto [state, value] : c.states) frame.State(state, value);
    frame.Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 0, 0, 128.0f / 255})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
    Render(frame);
    ExpectNear(Pixel(1, 1), c.expected, c.name);
  }
}

// Two quads drawn alike, the left half and then the right, with red alone
// written over blue: what comes between them (a clear, a new surface) sets
// GL's masks for itself, and the second quad still writes red alone.
TEST_F(GlFrameRendererTest, AQuadDrawnLikeTheOneBeforeKeepsItsWriteMaskWhateverCameBetween) {
  using namespace rg::device_state_names;
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> between;
  };
  const Case cases[] = {
      {"nothing", [](RecordBuilder&) {}},
      {"a clear of the right half", [](RecordBuilder& f) { f.Clear(0x1, 0xFF0000FF, 1.0f, 0, {2, 0, 4, 4}); }},
      {"a new surface in the second slot",
       [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{1, 0x12000, {4, 4, rg::kLayout8888, 0}}); }},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF)
        .State(kColourWriteMaskState, kWriteRed)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 0, 0, 0.5f})  // not opaque, with a second target or without
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4));
    c.between(frame);
    frame.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(0, 1, 1, -1, 0.5f, 4, 4));
    Render(frame);
    EXPECT_EQ(Pixel(0, 1), (Rgba{255, 0, 255, 255})) << "the first quad, " << c.name << " after it";
    EXPECT_EQ(Pixel(3, 1), (Rgba{255, 0, 255, 255})) << "the second quad, after " << c.name;
  }
}

// The same with depth writes off, a new depth surface (made with its writes
// on) between the quads: the second quad leaves its depth, 0, as it was, so
// a green quad nearer than it but behind 0 (the greater test) still draws.
TEST_F(GlFrameRendererTest, AQuadDrawnLikeTheOneBeforeOntoANewDepthSurfaceKeepsItsDepthWritesOff) {
  using namespace rg::device_state_names;
  RecordBuilder frame(4, 4);
  frame.Depth(4, 4)
      .Clear(0x11, 0xFF0000FF, 0.0f)
      .State(kDepthTestState, 1)
      .State(kDepthFunctionState, kCompareAlways)
      .State(kDepthWriteState, 0)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .Add(rg::DepthStencilBind{0x22000, {4, 4, rg::kLayoutDepth24S8, 0}})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(0, 1, 1, -1, 0.5f, 4, 4))
      .State(kDepthFunctionState, kCompareGreater)
      .PixelConstant(0, {0, 1, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(0, 1, 1, -1, 0.25f, 4, 4));
  Render(frame);
  EXPECT_EQ(Pixel(0, 1), kRed);
  EXPECT_EQ(Pixel(3, 1), kGreen);
}

TEST_F(GlFrameRendererTest, DepthTestAndCullingDecideWhichQuadsDraw) {
  using namespace rg::device_state_names;
  // A clockwise quad on screen (top-left, top-right, bottom-right,
  // bottom-left) and the same one counter-clockwise.
  const std::vector<float> clockwise = FlatQuad(-1, 1, 1, -1, 0.75f, 4, 4);
  const std::vector<float> counter = {-1, 1, 0.75f, 1, -1, -1, 0.75f, 1, 1, -1, 0.75f, 1, 1, 1, 0.75f, 1};
  struct Case {
    const char* name;
    uint32_t depth_function, cull;
    const std::vector<float>* second;
    Rgba expected;
  };
  const Case cases[] = {
      {"a farther quad fails less-equal", kCompareLessEqual, kCullNone, &clockwise, kRed},
      {"a farther quad passes greater", kCompareGreater, kCullNone, &clockwise, kGreen},
      {"always passes", kCompareAlways, kCullNone, &clockwise, kGreen},
      {"counter-clockwise culling keeps a clockwise quad", kCompareAlways, kCullCounterClockwise, &clockwise, kGreen},
      {"counter-clockwise culling drops a counter-clockwise quad", kCompareAlways, kCullCounterClockwise, &counter,
       kRed},
      {"clockwise culling drops a clockwise quad", kCompareAlways, kCullClockwise, &clockwise, kRed},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Depth(4, 4)
        .Clear(0x31, 0xFF0000FF, 1.0f)
        .State(kCullModeState, kCullNone)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 0, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.25f, 4, 4))
        .State(kDepthFunctionState, c.depth_function)
        .State(kCullModeState, c.cull)
        .PixelConstant(0, {0, 1, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 16, *c.second);
    Render(frame);
    EXPECT_EQ(Pixel(2, 2), c.expected) << c.name;
  }
}

// A depth surface smaller than the colour target (the scene target of
// 1440 x 800 and its depth surface of 1280 x 720): the draws and the depth
// test reach every pixel of the colour target, beyond the depth surface's
// own size too.
TEST_F(GlFrameRendererTest, ADepthSurfaceSmallerThanTheColourTargetLimitsNoDraw) {
  using namespace rg::device_state_names;
  RecordBuilder frame(64, 32);
  frame.Depth(32, 16)
      .Clear(0x31, 0xFF0000FF, 1.0f)
      .State(kCullModeState, kCullNone)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.25f))
      .PixelConstant(0, {0, 1, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.75f));
  Render(frame);
  for (const PixelCase& c : std::vector<PixelCase>{{2, 2, kRed}, {40, 2, kRed}, {2, 24, kRed}, {60, 30, kRed}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << ", " << c.y << ": the nearer quad, the farther one fails";
  }
}

TEST_F(GlFrameRendererTest, StencilWritesAndTestsPerFace) {
  using namespace rg::device_state_names;
  // The first quad writes stencil 5 (replace) into the left half; the second
  // draws where the stencil equals 5.
  RecordBuilder frame(4, 4);
  frame.Depth(4, 4)
      .Clear(0x31, 0xFF0000FF, 1.0f, 0)
      .State(kCullModeState, kCullNone)
      .State(kDepthTestState, 0)
      .State(kStencilEnableState, 1)
      .State(kStencilFunctionState, kCompareAlways)
      .State(kStencilPassState, kStencilReplace)
      .State(kStencilReferenceState, 5)
      .State(kColourWriteMaskState, 0)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .State(kColourWriteMaskState, 0xF)
      .State(kStencilPassState, kStencilKeep)
      .State(kStencilFunctionState, kCompareEqual)
      .PixelConstant(0, {0, 1, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
  Render(frame);
  EXPECT_EQ(Pixel(0, 1), kGreen);
  EXPECT_EQ(Pixel(3, 1), kBlue);
}

TEST_F(GlFrameRendererTest, QuadAndRectangleListsCoverTheSamePixels) {
  const std::vector<float> quad = FlatQuad(-0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 8, 8);
  // v0 top-left, v1 top-right, v2 bottom-left (half a pixel left and up);
  // the fourth corner follows.
  const std::vector<float> rect = {-0.625f, 0.625f, 0.5f, 1, 0.375f, 0.625f, 0.5f, 1, -0.625f, -0.375f, 0.5f, 1};
  std::vector<Rgba> pictures[2];
  int i = 0;
  for (auto [primitive, vertices] : {std::pair{rg::kPrimitiveQuadList, &quad}, {rg::kPrimitiveRectangleList, &rect}}) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 1, 1, 1})
        .Immediate(primitive, 16, *vertices);
    Render(frame);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) pictures[i].push_back(Pixel(x, y));
    }
    ++i;
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[1][2 * 8 + 2], kWhite);
  EXPECT_EQ(pictures[1][5 * 8 + 5], kWhite);
  EXPECT_EQ(pictures[1][6 * 8 + 6], (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pictures[1][1 * 8 + 1], (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pictures[1][2 * 8 + 6], (Rgba{0, 0, 0, 255}));
}

TEST_F(GlFrameRendererTest, DrawsThatCannotBeMappedAreSkippedOnceLoggedAndTheRestDraws) {
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> bad;
    const char* logged;
  };
  const std::vector<float> quad = FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4);
  const Case cases[] = {
      {"no role word", [&](RecordBuilder& f) {
         f.Add(rg::ShaderBind{rg::ShaderStage::kVertex, 0x31000, {{0x12345678, 0}, 1}})
             .Add(rg::ShaderBind{rg::ShaderStage::kPixel, 0x31008, {{0x12345678, 0}, 1}})
             .Immediate(rg::kPrimitiveQuadList, 16, quad);
       }, "names no role"},
      {"different roles", [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour, ShaderRole::kTextured).Immediate(rg::kPrimitiveQuadList, 16, quad);
       }, "different roles"},
      {"a role without a program", [&](RecordBuilder& f) {
         f.Program(ShaderRole(9999)).Immediate(rg::kPrimitiveQuadList, 16, quad);
       }, "no program"},
      {"unknown primitive", [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour).Immediate(77, 16, quad);
       }, "unknown primitive"},
      {"unknown element type", [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour)
             .Declaration({{0, 0, 0xDEAD, rex::graphics::kUsagePosition, 0, {}}})
             .Immediate(rg::kPrimitiveQuadList, 16, quad);
       }, "unknown type"},
      {"a stride past the vertices", [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour).Immediate(rg::kPrimitiveQuadList, 16, {1, 2, 3, 4, 5, 6, 7, 8}).Add(
             rg::ImmediateDraw{rg::kPrimitiveTriangleList, 3, 64, {0, 48}});
       }, "past a vertex"},
  };
  for (const Case& c : cases) {
    // A renderer of its own, so that each kind is logged anew.
    auto renderer = rg::FrameRenderer::Create();
    ASSERT_TRUE(renderer);
    rex::FlushLogging();
    rex::RemoveSink(capture_);
    capture_ = std::make_shared<rex::LogCaptureSink>();
    rex::AddSink(capture_);
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF).Declaration({kPosition4}).PixelConstant(0, {1, 0, 0, 1});
    c.bad(frame);
    c.bad(frame);  // twice: still one line
    // A good draw after the bad ones still lands.
    frame.Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4));
    renderer->Render(frame.record(), rex::GuestBase(), picture_);
    const std::vector<std::string> lines = GpuWarnings();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.name << ": " << lines[0];
    EXPECT_EQ(Pixel(0, 0), kRed) << c.name;
    EXPECT_EQ(Pixel(3, 0), kBlue) << c.name;
  }
}

// The full-screen pass programs over one-texel textures A (200, 100, 40) and
// B (20, 40, 60): what each computes from its textures and constants.
TEST_F(GlFrameRendererTest, ThePassProgramsCombineTheirTexturesAndConstants) {
  constexpr uint32_t kTextureA = kTextureData + 0x100, kTextureB = kTextureData + 0x200;
  const uint8_t texel_a[] = {255, 200, 100, 40}, texel_b[] = {255, 20, 40, 60};  // bytes A R G B
  std::memcpy(rex::GuestToHost(kTextureA), texel_a, 4);
  std::memcpy(rex::GuestToHost(kTextureB), texel_b, 4);
  const rg::TextureDescription a{3, rg::kLayout8888, 1, 1, 1, 1, 1, kTextureA, 4};
  const rg::TextureDescription b{3, rg::kLayout8888, 1, 1, 1, 1, 1, kTextureB, 4};
  const float h = 1.0f / 4;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  struct Case {
    const char* name;
    ShaderRole role;
    std::function<void(RecordBuilder&)> set_up;
    Rgba expected;
  };
  auto bind_a = [&](RecordBuilder& f) { f.Texture(0, kTextureA, a); };
  auto bind_a_b = [&](RecordBuilder& f) { f.Texture(0, kTextureA, a).Texture(1, kTextureB, b); };
  // Texture A x c0 + c1.
  auto scaled = [&](std::array<float, 4> c0, std::array<float, 4> c1) {
    return [&, c0, c1](RecordBuilder& f) { bind_a(f), f.PixelConstant(0, c0).PixelConstant(1, c1); };
  };
  const Case cases[] = {
      {"blur: taps weighted 0.5 and 0.25", ShaderRole::kBlur,
       [&](RecordBuilder& f) {
         bind_a(f);
         f.VertexConstants(0, std::vector<float>(16, 0.0f)).PixelConstant(0, {0.5f, 0.25f, 0, 0}).PixelConstant(1, {0, 0, 0, 0});
       },
       {150, 75, 30, 191}},
      {"glow composite: texture 1 plus texture 0 x the strength c33.z", ShaderRole::kGlowComposite,
       [&](RecordBuilder& f) { bind_a_b(f); f.PixelConstant(33, {0.5f, 0, 0.5f, 2}); }, {120, 90, 80, 255}},
      {"glow filter stage: a copy", ShaderRole::kGlow,
       [&](RecordBuilder& f) { bind_a(f); f.PixelConstant(33, {0.5f, 0, 0.5f, 2}); }, {200, 100, 40, 255}},
      {"glow filter stage with the last view's frame still on texture 1: a copy", ShaderRole::kGlow,
       [&](RecordBuilder& f) { bind_a_b(f); f.PixelConstant(33, {0.5f, 0, 0.5f, 2}); }, {200, 100, 40, 255}},
      {"glow threshold: above c33.x, x c33.w", ShaderRole::kGlowThreshold,
       [&](RecordBuilder& f) { bind_a(f); f.PixelConstant(33, {0.25f, 0, 0, 1}); }, {136, 36, 0, 191}},
      {"screen filter defaults: the picture as it is", ShaderRole::kScreenFilter,
       [&](RecordBuilder& f) { bind_a(f); f.PixelConstant(7, {1, 0, 0, 0}); }, {200, 100, 40, 255}},
      {"screen filter: centre scaled by c7.x", ShaderRole::kScreenFilter,
       [&](RecordBuilder& f) { bind_a(f); f.PixelConstant(7, {0.5f, 0, 0, 0}); }, {100, 50, 20, 255}},
      {"textured layer: texture 0 x texture 1 x c0", ShaderRole::kTexturedLayer,
       [&](RecordBuilder& f) { bind_a_b(f); f.PixelConstant(0, {1, 0.5f, 1, 1}); }, {16, 8, 9, 255}},
      {"constant filter: texture x c0 + c1", ShaderRole::kConstantFilter, scaled({0.5f, 1, 1, 1}, {0, 0, 0.2f, 0}),
       {100, 100, 91, 255}},
      {"constant filter by one and zero: texture 0 as it is", ShaderRole::kConstantFilter,
       scaled({1, 1, 1, 1}, {0, 0, 0, 0}), {200, 100, 40, 255}},
      {"scaled copy: texture x c0 + c1", ShaderRole::kScaledCopy, scaled({0.5f, 1, 1, 1}, {0, 0, 0.2f, 0}),
       {100, 100, 91, 255}},
      {"scaled copy by one and zero: texture 0 as it is", ShaderRole::kScaledCopy, scaled({1, 1, 1, 1}, {0, 0, 0, 0}),
       {200, 100, 40, 255}},
      {"scaled copy by one, less one in alpha", ShaderRole::kScaledCopy, scaled({1, 1, 1, 1}, {0, 0, 0, -1}),
       {200, 100, 40, 0}},
      {"scaled copy by one but half in alpha", ShaderRole::kScaledCopy, scaled({1, 1, 1, 0.5f}, {0, 0, 0, 0}),
       {200, 100, 40, 128}},
      {"exposure step: a copy", ShaderRole::kExposure, bind_a, {200, 100, 40, 255}},
      {"projective: texture x c0", ShaderRole::kProjective,
       [&](RecordBuilder& f) { bind_a(f); f.PixelConstant(0, {1, 1, 0, 1}); }, {200, 100, 0, 255}},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    // One view: the split-screen passes' tile constants (VS c32, c34) are
    // the whole screen.
    frame.Clear(0x1, 0xFF000000).Program(c.role).Declaration({kPosition3, kTexCoordAt12})
        .VertexConstants(32, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
    c.set_up(frame);
    frame.Immediate(rg::kPrimitiveQuadList, 20, whole);
    Render(frame);
    ExpectNear(Pixel(2, 1), c.expected, c.name);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// The split-screen passes of the second of two views, one above the other
// (tile constant (1, 0.5, 0, 0.5)), over a whole-screen texture of eight
// rows: red, green, blue and white, two rows each. Each pass that reads the
// whole screen takes only the view's part, the lower half (blue, white),
// spread over what it draws; the glow's filter stages read their own glow
// target whole; the constant filter, which sets no viewport, also lands on
// the view's half of the target only.
TEST_F(GlFrameRendererTest, TheSplitScreenPassesReadTheirViewsTileOfTheScreen) {
  constexpr uint32_t kScreen = kTextureData + 0x400, kTexel = kTextureData + 0x500;
  std::vector<uint8_t> rows;
  for (const Rgba& c : {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite}) {
    rows.insert(rows.end(), {c.a, c.r, c.g, c.b});
  }
  std::memcpy(rex::GuestToHost(kScreen), rows.data(), rows.size());
  const uint8_t black[] = {255, 0, 0, 0};
  std::memcpy(rex::GuestToHost(kTexel), black, 4);
  const rg::TextureDescription screen{3, rg::kLayout8888, 1, 8, 1, 1, 1, kScreen, 32};
  const rg::TextureDescription one{3, rg::kLayout8888, 1, 1, 1, 1, 1, kTexel, 4};
  const float h = 1.0f / 8;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  const std::vector<float> lower_tile = {1, 0.5f, 0, 0.5f};
  const std::vector<float> full_tile = {1, 1, 0, 0};
  const Rgba kClear{40, 40, 40, 255};
  const std::vector<Rgba> tile_rows = {kBlue, kBlue, kBlue, kBlue, kWhite, kWhite, kWhite, kWhite};
  const std::vector<Rgba> whole_rows = {kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite};
  const std::vector<Rgba> lower_half = {kClear, kClear, kClear, kClear, kBlue, kBlue, kWhite, kWhite};
  struct Case {
    const char* name;
    ShaderRole role;
    std::function<void(RecordBuilder&)> set_up;
    std::vector<Rgba> rows;  // target rows 0 to 7
  };
  auto point = [](RecordBuilder& f, uint32_t sampler) {
    f.Sampler(sampler, rg::kMagFilterState, rg::kFilterPoint).Sampler(sampler, rg::kMinFilterState, rg::kFilterPoint);
  };
  const Case cases[] = {
      {"view composite: the scene's tile", ShaderRole::kViewComposite,
       [&](RecordBuilder& f) { f.VertexConstants(32, lower_tile).Texture(0, kScreen, screen); point(f, 0); }, tile_rows},
      {"glow threshold: the frame's tile into the glow target", ShaderRole::kGlowThreshold,
       [&](RecordBuilder& f) {
         f.VertexConstants(32, lower_tile).Texture(0, kScreen, screen).PixelConstant(33, {0, 0, 0, 1});
         point(f, 0);
       },
       tile_rows},
      {"glow filter stage: its glow target whole, the tile still in c32", ShaderRole::kGlow,
       [&](RecordBuilder& f) {
         f.VertexConstants(32, lower_tile).VertexConstants(34, lower_tile).Texture(0, kScreen, screen)
             .PixelConstant(33, {0, 0, 0, 1});
         point(f, 0);
       },
       whole_rows},
      {"glow composite: the frame's tile (c34) plus the glow", ShaderRole::kGlowComposite,
       [&](RecordBuilder& f) {
         f.VertexConstants(32, full_tile).VertexConstants(34, lower_tile).Texture(0, kTexel, one)
             .Texture(1, kScreen, screen).PixelConstant(33, {0, 0, 1, 1});
         point(f, 1);
       },
       tile_rows},
      {"textured layer: the scene's tile x texture 1 (none: white)", ShaderRole::kTexturedLayer,
       [&](RecordBuilder& f) {
         f.VertexConstants(32, lower_tile).Texture(0, kScreen, screen).PixelConstant(0, {1, 1, 1, 1});
         point(f, 0);
       },
       tile_rows},
      {"constant filter: on the view's half, from the frame's tile", ShaderRole::kConstantFilter,
       [&](RecordBuilder& f) {
         f.VertexConstants(32, lower_tile).Texture(0, kScreen, screen).PixelConstant(0, {1, 1, 1, 1})
             .PixelConstant(1, {0, 0, 0, 0});
         point(f, 0);
       },
       lower_half},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF282828).Program(c.role).Declaration({kPosition3, kTexCoordAt12});
    c.set_up(frame);
    frame.Immediate(rg::kPrimitiveQuadList, 20, whole);
    Render(frame);
    for (uint32_t y = 0; y < 8; ++y) {
      SCOPED_TRACE(::testing::Message() << c.name << ": row " << y);
      ExpectNear(Pixel(1, y), c.rows[y], c.name);
      ExpectNear(Pixel(6, y), c.rows[y], c.name);
    }
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

constexpr Rgba kOpaqueBlack{0, 0, 0, 255};

// A recorded module-7 batch: 32-byte debris vertices (position, 12 cleared
// bytes, s, t) placed by VS c0-c3, texture 0 in the light of VS c4 + c5
// (white where both are black).
TEST_F(GlFrameRendererTest, ModuleSevensDebrisQuadsLandByTheirTransformInTheViewsLight) {
  constexpr uint32_t kTexel = kTextureData + 0x300;
  const uint8_t texel[] = {255, 200, 100, 40};  // bytes A R G B
  std::memcpy(rex::GuestToHost(kTexel), texel, 4);
  const rg::TextureDescription one{3, rg::kLayout8888, 1, 1, 1, 1, 1, kTexel, 4};
  const rg::VertexElementDescription cleared{0, 12, rg::kElementFloat3.code, rg::kUsageNormal, 0, {}};
  const rg::VertexElementDescription st{0, 24, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}};
  // The world square -1..1 halved and moved a quarter right: clip x -0.25
  // to 0.75 (pixels 3 to 6 of 8), y -0.5 to 0.5 (rows 2 to 5).
  const std::vector<float> transform = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
  const std::vector<float> quad = {-1, 1,  0.5f, 0, 0, 0, 0, 0, 1, 1,  0.5f, 0, 0, 0, 1, 0,
                                   1,  -1, 0.5f, 0, 0, 0, 1, 1, -1, -1, 0.5f, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    std::vector<float> light;  // VS c4 and c5
    Rgba inside;
  };
  const Case cases[] = {
      {"lit by c4 + c5 = (0.75, 0.5, 0.5)", {0.5f, 0.25f, 0, 0, 0.25f, 0.25f, 0.5f, 0}, {150, 50, 20, 255}},
      {"c4 and c5 black: white light", {0, 0, 0, 0, 0, 0, 0, 0}, {200, 100, 40, 255}},
      {"a light above one is clamped", {1, 1, 1, 0, 1, 1, 1, 0}, {200, 100, 40, 255}},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kEffectDebris, ShaderRole::kEffectDebris, 111)
        .Declaration({kPosition3, cleared, st})
        .VertexConstants(0, transform)
        .VertexConstants(4, c.light)
        .Texture(0, kTexel, one)
        .Immediate(rg::kPrimitiveQuadList, 32, quad);
    Render(frame);
    for (const PixelCase& p : std::initializer_list<PixelCase>{{3, 2, c.inside}, {6, 5, c.inside}, {4, 3, c.inside},
                                                              {2, 3, kOpaqueBlack}, {7, 3, kOpaqueBlack}, {4, 1, kOpaqueBlack},
                                                              {4, 6, kOpaqueBlack}}) {
      ExpectNear(Pixel(p.x, p.y), p.expected, c.name);
    }
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// The effect quads' vertex (centre, corner offset, colour, u, v), 36 bytes.
const rg::VertexElementDescription kEffectQuadElements[] = {
    kPosition3,
    {0, 12, rg::kElementFloat3.code, rg::kUsageTexCoord, 1, {}},
    {0, 24, rg::kElementColour.code, rg::kUsageColour, 0, {}},
    {0, 28, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}}};
std::vector<rg::VertexElementDescription> EffectQuadDeclaration() {
  return {std::begin(kEffectQuadElements), std::end(kEffectQuadElements)};
}
// a x b for 4 x 4 row-major matrices.
std::vector<float> Times(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> out(16, 0.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return out;
}

// A camera-facing quad under a view turned a quarter about y: the corners,
// turned back by the rotation the draw loads into VS c4-c6, face the
// camera, so the quad covers its square on the screen; without the turn it
// would lie edge-on and cover nothing. The centre goes through VS c0-c3.
TEST_F(GlFrameRendererTest, AnEffectQuadUnderATurnedViewCoversItsSquareFaceOn) {
  // The view: world x to view -z, world z to view x (rows; points are row
  // vectors). The projection: x and y halved, depth 0.5, w 1.
  const std::vector<float> view = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  const std::vector<float> projection = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
  const std::vector<float> back = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};  // the view's rotation transposed
  // Centre (0, 0, -0.5): view x -0.5, clip x -0.25; corners +-1: clip +-0.5.
  // The square spans clip x -0.75 to 0.25 (pixels 1 to 5 of 8), y -0.5 to
  // 0.5 (rows 2 to 6).
  const float colour = std::bit_cast<float>(0xFF804020u);
  std::vector<float> quad;
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const auto& c : corners) quad.insert(quad.end(), {0, 0, -0.5f, c[0], c[1], 0, colour, 0, 0});
  struct Case {
    const char* name;
    std::vector<float> turn;
    Rgba inside;
  };
  const Case cases[] = {{"turned back by c4-c6", back, {128, 64, 32, 255}},
                        {"not turned: edge-on", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, kOpaqueBlack}};
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kEffectQuad, ShaderRole::kEffectQuad, 116)
        .Declaration(EffectQuadDeclaration())
        .VertexConstants(0, Times(view, projection))
        .VertexConstants(4, c.turn)
        .Immediate(rg::kPrimitiveQuadList, 36, quad);
    Render(frame);
    for (const PixelCase& p : std::initializer_list<PixelCase>{{2, 3, c.inside}, {4, 5, c.inside}, {1, 2, c.inside}}) {
      ExpectNear(Pixel(p.x, p.y), p.expected, c.name);
    }
    for (const PixelCase& p : std::initializer_list<PixelCase>{
             {0, 4, kOpaqueBlack}, {6, 4, kOpaqueBlack}, {3, 0, kOpaqueBlack}, {3, 7, kOpaqueBlack}}) {
      ExpectNear(Pixel(p.x, p.y), p.expected, c.name);
    }
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// The effect quads draw additively (source alpha, one): a quad of half
// alpha adds half its colour to what the target held; texture 0 tints it.
// Module 2's strips (tyre marks), blended as the module draws them (source
// alpha, inverse source alpha): positions straight through VS c0-c3, the
// across coordinate taken over F (VS c4.x), and the vertex's word a float,
// the mark's strength, read as the opacity of texture 0 (held to 0..1): a
// dark grey mark at half strength lies half over the ground, at 1.5 it
// covers it, at -1 it is not there; its colour is the texture's grey,
// whatever the float's bits would be as a packed colour.
TEST_F(GlFrameRendererTest, EffectQuadsAddToTheTargetAndStripsDrawTheirTextureAtTheirStrength) {
  using namespace rg::device_state_names;
  constexpr uint32_t kTexels = kTextureData + 0x400;
  // 2 x 1 textures (bytes A R G B): the quads' white then black; the
  // strips' opaque dark grey then transparent.
  const uint8_t quad_texels[] = {255, 255, 255, 255, 255, 0, 0, 0};
  const uint8_t strip_texels[] = {255, 64, 64, 64, 0, 64, 64, 64};
  std::memcpy(rex::GuestToHost(kTexels), quad_texels, sizeof(quad_texels));
  std::memcpy(rex::GuestToHost(kTexels + 8), strip_texels, sizeof(strip_texels));
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const rg::VertexElementDescription strip_elements[] = {
      kPosition3,
      {0, 12, rg::kElementFloat3.code, rg::kUsageTexCoord, 1, {}},
      {0, 24, rg::kElementFloat1.code, rg::kUsageColour, 0, {}},
      {0, 28, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}}};
  const float half_white = std::bit_cast<float>(0x80C86400u);  // alpha 128, (200, 100, 0)
  struct Case {
    const char* name;
    ShaderRole role;
    float word;      // the colour word: packed (quad) or the strength (strip)
    float f;         // VS c4.x
    Rgba mark;       // columns 1 and 3 (of 8): u 0.0625 and 0.4375 (u 0..2 over F = 2, 0..1 for the quad)
    Rgba middle;     // column 3
    Rgba ground;     // column 6 and the clear colour
  };
  // The quad: clear (32, 32, 32), u 0..1 left to right; where white, it
  // adds half of (200, 100, 0): (132, 82, 32); where black, nothing. The
  // strips: clear (200, 200, 200), u 0..2; over F = 2 the left half samples
  // the grey texel, over F = 1 column 3 (u 0.875) the transparent one. The
  // target's alpha blends as the colour does: 0.5 x 0.5 + 0.5 x 1.
  const Rgba dark{32, 32, 32, 255}, added{132, 82, 32, 255};
  const Rgba ground{200, 200, 200, 255}, half{132, 132, 132, 191}, full{64, 64, 64, 255};
  const Case cases[] = {
      {"quad, additive", ShaderRole::kEffectQuad, half_white, 0, added, added, dark},
      {"strip, half strength", ShaderRole::kEffectStrip, 0.5f, 2, half, half, ground},
      {"strip, strength above 1", ShaderRole::kEffectStrip, 1.5f, 2, full, full, ground},
      {"strip, negative strength", ShaderRole::kEffectStrip, -1.0f, 2, ground, ground, ground},
      {"strip, u over F = 1", ShaderRole::kEffectStrip, 1.0f, 1, full, ground, ground},
  };
  for (const Case& c : cases) {
    const bool strip = c.role == ShaderRole::kEffectStrip;
    const rg::TextureDescription two{3, rg::kLayout8888, 2, 1, 1, 1, 1, strip ? kTexels + 8 : kTexels, 8};
    const float u_far = strip ? 2.0f : 1.0f;
    std::vector<float> quad;
    const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, u_far}, {1, -1, u_far}};
    for (const auto& k : corners) quad.insert(quad.end(), {k[0], k[1], 0.5f, 0, 0, 0, c.word, k[2], 0.5f});
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, strip ? 0xFFC8C8C8 : 0xFF202020)
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendSourceAlpha)
        .State(kDestinationBlendState, strip ? kBlendInverseSourceAlpha : kBlendOne)
        .Program(c.role, c.role, strip ? 113 : 116)
        .Declaration(strip ? std::vector<rg::VertexElementDescription>(std::begin(strip_elements), std::end(strip_elements))
                           : EffectQuadDeclaration())
        .VertexConstants(0, identity)
        .VertexConstants(4, {c.f, c.f, c.f, c.f, 0, 0, 0, 0, 0, 0, 0, 0})
        .Texture(0, two.data, two)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
        .Immediate(rg::kPrimitiveQuadList, 36, quad);
    Render(frame);
    ExpectNear(Pixel(1, 4), c.mark, c.name);
    ExpectNear(Pixel(3, 4), c.middle, c.name);
    ExpectNear(Pixel(6, 4), c.ground, c.name);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// Module 12's quads: placed as the effect quads are, their colour word a
// float read as the particle's opacity over texture 0 (white here): drawn
// additively, an opacity of 0.5 adds half of white to the cleared grey, one
// of 1.5 is held at 1, a negative one adds nothing.
TEST_F(GlFrameRendererTest, FadingEffectQuadsAddTheirTextureAtTheirOpacity) {
  using namespace rg::device_state_names;
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const rg::VertexElementDescription elements[] = {
      kPosition3,
      {0, 12, rg::kElementFloat3.code, rg::kUsageTexCoord, 1, {}},
      {0, 24, rg::kElementFloat1.code, rg::kUsageColour, 0, {}},
      {0, 28, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}}};
  struct Case {
    float opacity;
    Rgba inside;
  };
  const Case cases[] = {{0.5f, {160, 160, 160, 255}}, {1.5f, {255, 255, 255, 255}}, {-1.0f, {32, 32, 32, 255}}};
  for (const Case& c : cases) {
    // The centre at the origin, corners (+-0.5, +-0.5) turned by the
    // identity: the middle half of the target.
    std::vector<float> quad;
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    for (const auto& k : corners) quad.insert(quad.end(), {0, 0, 0.5f, k[0], k[1], 0, c.opacity, 0, 0});
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF202020)
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendSourceAlpha)
        .State(kDestinationBlendState, kBlendOne)
        .Program(ShaderRole::kEffectQuadFade, ShaderRole::kEffectQuadFade, 115)
        .Declaration({std::begin(elements), std::end(elements)})
        .VertexConstants(0, identity)
        .VertexConstants(4, identity)
        .Immediate(rg::kPrimitiveQuadList, 36, quad);
    Render(frame);
    ExpectNear(Pixel(3, 3), c.inside, std::to_string(c.opacity).c_str());
    ExpectNear(Pixel(0, 0), Rgba{32, 32, 32, 255}, "outside the quad");
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// Module 11's prisms: each strip vertex is its anchor plus its corner
// offset (texture coordinate 1) through VS c0-c3, drawn additively in
// texture 0 (sampled at its middle) x the vertex colour. The strip here is
// a band: anchors at x -0.5 and 0.5, offsets of +-0.5; the band spans the
// whole width (columns 0 to 7) and rows 2 to 5. Anchors alone would be a
// line (nothing), offsets alone the middle columns 2 to 5 only.
TEST_F(GlFrameRendererTest, PrismStripsPlaceAnchorPlusOffsetAndAddTheirColour) {
  using namespace rg::device_state_names;
  constexpr uint32_t kTexels = kTextureData + 0x400;
  const uint8_t texel[] = {255, 255, 128, 0};  // A R G B: (1, 0.5, 0)
  std::memcpy(rex::GuestToHost(kTexels), texel, sizeof(texel));
  const rg::TextureDescription one{3, rg::kLayout8888, 1, 1, 1, 1, 1, kTexels, 4};
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const rg::VertexElementDescription elements[] = {
      kPosition3,
      {0, 12, rg::kElementColour.code, rg::kUsageColour, 0, {}},
      {0, 16, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}},
      {0, 24, rg::kElementFloat3.code, rg::kUsageTexCoord, 1, {}}};
  const float colour = std::bit_cast<float>(0x80C86400u);  // alpha 128, (200, 100, 0)
  // Bytes 16-23 (texture coordinate 0) hold junk the prepare never writes:
  // the program does not read them.
  const float junk = 7.0f;
  std::vector<float> strip;
  const float vertices[4][4] = {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  for (const auto& v : vertices) strip.insert(strip.end(), {v[0], 0, 0.5f, colour, junk, junk, v[1], v[2], 0});
  RecordBuilder frame(8, 8);
  frame.Clear(0x1, 0xFF202020)
      .State(kAlphaBlendState, 1)
      .State(kSourceBlendState, kBlendSourceAlpha)
      .State(kDestinationBlendState, kBlendOne)
      .Program(ShaderRole::kEffectPrism, ShaderRole::kEffectPrism, 110)
      .Declaration({std::begin(elements), std::end(elements)})
      .VertexConstants(0, identity)
      .Texture(0, kTexels, one)
      .Immediate(rg::kPrimitiveTriangleStrip, 36, strip);
  Render(frame);
  // (200, 100, 0) x (1, 0.5, 0) x 128/255 added to (32, 32, 32).
  const Rgba added{132, 57, 32, 255}, cleared{32, 32, 32, 255};
  for (const PixelCase& p : std::initializer_list<PixelCase>{
           {0, 3, added}, {7, 4, added}, {3, 2, added}, {4, 5, added}, {0, 0, cleared}, {7, 7, cleared},
           {3, 1, cleared}, {4, 6, cleared}}) {
    ExpectNear(Pixel(p.x, p.y), p.expected, (std::to_string(p.x) + ", " + std::to_string(p.y)).c_str());
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

TEST_F(GlFrameRendererTest, ADrawnSurfaceResolvedIntoATextureIsCopiedOntoAnother) {
  constexpr uint32_t kOtherSurface = 0x11000, kResolved = 0x60000;
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const float h = 1.0f / 4;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  RecordBuilder frame(4, 4);
  frame.Clear(0x1, 0xFF00FF00)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved, resolved, 0, 0, false, {}, 0, 0})
      .Add(rg::RenderTargetBind{0, kOtherSurface, {4, 4, rg::kLayout8888, 0}})
      .Clear(0x1, 0xFF0000FF)
      .Program(ShaderRole::kCopy, ShaderRole::kCopy, 85)
      .Declaration({kPosition3, kTexCoordAt12})
      .Texture(0, kResolved, resolved)
      .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
      .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20, whole);
  Render(frame);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(1, 3), kRed);
  EXPECT_EQ(Pixel(2, 0), kGreen);
  EXPECT_EQ(Pixel(3, 3), kGreen);

  // Once its contents change, the texture is what guest memory holds (no
  // texels yet: zero), not what was resolved into it.
  frame.Add(rg::ResourceChange{kResolved, false}).Immediate(rg::kPrimitiveQuadList, 20, whole);
  Render(frame);
  EXPECT_EQ(Pixel(0, 0), (Rgba{0, 0, 0, 0}));
}

// Shows an 8 x 8 texture texel for texel on the 8 x 8 target bound at `surface`.
void ShowTexture(RecordBuilder& frame, uint32_t surface, uint32_t texture, const rg::TextureDescription& description) {
  const float h = 1.0f / 8;
  frame.Add(rg::RenderTargetBind{0, surface, {8, 8, rg::kLayout8888, 0}})
      .Clear(0x1, 0xFF808080)
      .Program(ShaderRole::kCopy, ShaderRole::kCopy, 85)
      .Declaration({kPosition3, kTexCoordAt12})
      .Texture(0, texture, description)
      .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
      .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20,
                 {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0, 1 - h, -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1});
}

// A 4 x 4 surface cleared to `colour`, copied whole into texture `into`.
void ClearInto(RecordBuilder& f, uint32_t surface, uint32_t colour, uint32_t into, const rg::TextureDescription& d) {
  f.Add(rg::RenderTargetBind{0, surface, {4, 4, rg::kLayout8888, 0}}).Clear(0x1, colour);
  f.Add(rg::ResolveTarget{0, 0, surface, into, d, 0, 0, false, {}, 0, 0});
}

// Frames 1 to 3 of a chain left waiting: surface K cleared white into A,
// which frame 1 shows; blue into B, which only a later frame reads (frame 2,
// to be dropped, shows A); green into C, which frame 3 shows.
void CopyIntoBThatWaits(RecordBuilder (&frames)[6], uint32_t kept, uint32_t a, uint32_t b, uint32_t c,
                        const rg::TextureDescription& d) {
  ClearInto(frames[0], kept, 0xFFFFFFFF, a, d);
  ShowTexture(frames[0], kColourSurface, a, d);
  ClearInto(frames[1], kept, 0xFF0000FF, b, d);
  ShowTexture(frames[1], kColourSurface, a, d);
  ClearInto(frames[2], kept, 0xFF00FF00, c, d);
  ShowTexture(frames[2], kColourSurface, c, d);
}

// A resolve of a rectangle copies that part of the target alone, with its
// top-left corner at the destination point; a rectangle partly outside the
// target, or a destination partly outside the level, copies what lies
// inside both, shifted with it; the texels no copy reached keep what they held.
TEST_F(GlFrameRendererTest, ARectangleResolvesToItsDestinationPointAlone) {
  constexpr uint32_t kShown = 0x11000, kCopied = 0x60000;
  const rg::TextureDescription texture{3, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
  const auto part = [&](std::array<int32_t, 4> rect, int32_t x, int32_t y) {
    rg::ResolveTarget resolve{0, 0, kColourSurface, kCopied, texture, 0, 0, false, {}, 0, 0};
    resolve.has_rect = true;
    std::copy(rect.begin(), rect.end(), resolve.rect);
    resolve.dest_x = x;
    resolve.dest_y = y;
    return resolve;
  };
  // The target's quarters: red, green / blue, white; the texture starts black.
  RecordBuilder frame(8, 8);
  frame.Clear(0x1, 0xFF000000)
      .Add(rg::ResolveTarget{0, 0, kColourSurface, kCopied, texture, 0, 0, false, {}, 0, 0})
      .Clear(0x1, 0xFFFF0000, 1.0f, 0, {0, 0, 4, 4})
      .Clear(0x1, 0xFF00FF00, 1.0f, 0, {4, 0, 8, 4})
      .Clear(0x1, 0xFF0000FF, 1.0f, 0, {0, 4, 4, 8})
      .Clear(0x1, 0xFFFFFFFF, 1.0f, 0, {4, 4, 8, 8})
      .Add(part({2, 2, 6, 6}, 4, 0))     // the middle 4 x 4 to the top right
      .Add(part({-2, 0, 2, 2}, 0, 6))    // half outside the target: red to (2, 6)
      .Add(part({4, 4, 8, 8}, -2, 2))    // half outside the level: white columns 6-7 to (0, 2)
      .Add(part({0, 4, 4, 8}, 6, 6));    // a quarter fits: blue at (6, 6)
  ShowTexture(frame, kShown, kCopied, texture);
  Render(frame);
  constexpr Rgba kBlack{0, 0, 0, 255};
  for (const PixelCase& c : std::initializer_list<PixelCase>{
           {4, 0, kRed},   {5, 1, kRed},   {6, 0, kGreen}, {7, 1, kGreen}, {4, 2, kBlue},  {5, 3, kBlue},
           {6, 2, kWhite}, {7, 3, kWhite}, {2, 6, kRed},   {3, 7, kRed},   {0, 6, kBlack}, {1, 7, kBlack},
           {0, 2, kWhite}, {1, 5, kWhite}, {2, 2, kBlack}, {6, 6, kBlue},  {7, 7, kBlue},  {6, 5, kBlack},
           {0, 0, kBlack}, {3, 1, kBlack}, {4, 4, kBlack}, {5, 7, kBlack}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.expected) << "texel " << c.x << ", " << c.y;
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A resolve of slot 0's 2 x 2 corner at column `x` of the top rows into
// `texture` (2 x 2).
rg::ResolveTarget CornerCopy(uint32_t texture, const rg::TextureDescription& corner, int32_t x) {
  rg::ResolveTarget resolve{0, 0, kColourSurface, texture, corner, 0, 0, false, {}, 0, 0};
  resolve.has_rect = true;
  resolve.rect[0] = x, resolve.rect[1] = 0, resolve.rect[2] = x + 2, resolve.rect[3] = 2;
  return resolve;
}

// A quad in `colour` over the top two rows of an 8 x 8 target, clip x0..x1.
void TopRowsQuad(RecordBuilder& f, const std::array<float, 4>& colour, float x0, float x1) {
  f.Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, colour)
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(x0, 1, x1, 0.5f, 0.5f, 8, 8));
}

// Two pieces drawn into one 8 x 8 target, each a quad in its colour, a copy
// of its 2 x 2 corner into a texture and that texture shown 2 x 2 at the
// bottom: the copies wait for the drawing once when nothing drawn between
// them meets what they copy; a quad over the first piece's corner, or a
// copy into the texture the first piece shows, keeps its place (and the
// pictures stay as drawn in order).
TEST_F(GlFrameRendererTest, CopiesWaitOnceForTheDrawingWhereTheDrawsBetweenThemMissWhatTheyCopy) {
  constexpr uint32_t kFirst = 0x60000, kSecond = 0x61000;
  const rg::TextureDescription corner{3, rg::kLayout8888, 2, 2, 1, 1, 1, 0, 0};
  const float half = 1.0f / 8;
  const auto copy = [&](uint32_t texture, int32_t x) { return CornerCopy(texture, corner, x); };
  struct Case {
    const char* name;
    float second_from;     // the second quad's left edge (clip x; it ends at the right edge)
    uint32_t second_into;  // the texture the second piece copies into and shows
    uint32_t waits;
    Rgba first_shown;  // what the bottom-left 2 x 2 shows
  };
  const Case cases[] = {
      {"the pieces apart", 0.5f, kSecond, 1, kRed},
      {"the second quad over the first corner", -1.0f, kSecond, 2, kRed},
      {"the second piece copying into the first texture after it is shown", 0.5f, kFirst, 2, kRed},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000);
    TopRowsQuad(frame, {1, 0, 0, 1}, -1, -0.5f);
    frame.Add(copy(kFirst, 0));
    PointSampledCopy(frame, 85, kFirst, corner, -1, -0.5f, -0.5f, -1, half);
    TopRowsQuad(frame, {0, 1, 0, 1}, c.second_from, 1);
    frame.Add(copy(c.second_into, 6));
    PointSampledCopy(frame, 85, c.second_into, corner, 0.5f, -0.5f, 1, -1, half);
    // The first drawing makes the surface and the textures.
    Render(frame);
    Render(frame);
    EXPECT_EQ(picture_.copy_waits, c.waits) << c.name;
    for (const PixelCase& p : std::initializer_list<PixelCase>{
             {0, 6, c.first_shown}, {1, 7, c.first_shown}, {6, 6, kGreen}, {7, 7, kGreen}, {0, 0, c.second_from < 0 ? kGreen : kRed},
             {6, 1, kGreen}, {3, 6, {0, 0, 0, 255}}}) {
      EXPECT_EQ(Pixel(p.x, p.y), p.expected) << c.name << ": pixel " << p.x << ", " << p.y;
    }
    RecordBuilder freed(8, 8);
    freed.Add(rg::ResourceChange{kFirst, true}).Add(rg::ResourceChange{kSecond, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A copy made after a hundred draws that wait for an earlier copy (each
// shows the first corner copied, with a vertex constant of its own between
// them, so that none joins another): it waits for the drawing with the
// first one when none of those draws writes what it copies or reads or
// writes its texture; a quad over both corners among them (which waits for
// the first copy), or a draw among them showing its texture (which an
// earlier copy filled), keeps it after that draw (and the pictures stay as
// drawn in order).
TEST_F(GlFrameRendererTest, ACopyAfterManyWaitingDrawsWaitsWithTheFirstUnlessADrawBetweenMeetsIt) {
  constexpr uint32_t kFirst = 0x60000, kSecond = 0x61000;
  constexpr int kWaitingDraws = 100, kMeetingDraw = 60;
  const rg::TextureDescription corner{3, rg::kLayout8888, 2, 2, 1, 1, 1, 0, 0};
  const float half = 1.0f / 8;
  const auto copy = [&](uint32_t texture, int32_t x) { return CornerCopy(texture, corner, x); };
  enum class Between { kNothing, kQuadOverTheSecondCorner, kShowingTheSecondTexture };
  struct Case {
    const char* name;
    Between between;
    uint32_t waits;
    Rgba second_shown;  // what the bottom-right 2 x 2 shows
    Rgba middle_shown;  // what columns 3, 4 of the bottom rows show
  };
  constexpr Rgba kBlack{0, 0, 0, 255};
  const Case cases[] = {
      {"nothing between meets the second copy", Between::kNothing, 1, kGreen, kBlack},
      {"a quad over the second corner between", Between::kQuadOverTheSecondCorner, 2, kBlue, kBlack},
      {"a draw between showing the second texture", Between::kShowingTheSecondTexture, 2, kGreen, kRed},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF000000);
    TopRowsQuad(frame, {1, 0, 0, 1}, -1, -0.5f);  // red at columns 0, 1
    TopRowsQuad(frame, {0, 1, 0, 1}, 0.5f, 1);    // green at columns 6, 7
    frame.Add(copy(kFirst, 0));
    // (The second texture holds the red corner until the second copy.)
    if (c.between == Between::kShowingTheSecondTexture) frame.Add(copy(kSecond, 0));
    for (int i = 0; i < kWaitingDraws; ++i) {
      frame.VertexConstants(200, {float(i), 0, 0, 0});
      if (i == kMeetingDraw && c.between == Between::kQuadOverTheSecondCorner) {
        TopRowsQuad(frame, {0, 0, 1, 1}, -1, 1);  // the top rows, the first corner too
      } else if (i == kMeetingDraw && c.between == Between::kShowingTheSecondTexture) {
        PointSampledCopy(frame, 85, kSecond, corner, -0.25f, -0.5f, 0.25f, -1, half);
      } else {
        PointSampledCopy(frame, 85, kFirst, corner, -1, -0.5f, -0.5f, -1, half);
      }
    }
    frame.Add(copy(kSecond, 6));
    PointSampledCopy(frame, 85, kSecond, corner, 0.5f, -0.5f, 1, -1, half);
    // The first drawing makes the surface and the textures.
    Render(frame);
    Render(frame);
    EXPECT_EQ(picture_.copy_waits, c.waits) << c.name;
    for (const PixelCase& p : std::initializer_list<PixelCase>{{0, 6, kRed},
                                                               {1, 7, kRed},
                                                               {6, 6, c.second_shown},
                                                               {7, 7, c.second_shown},
                                                               {3, 6, c.middle_shown},
                                                               {4, 7, c.middle_shown},
                                                               {2, 6, kBlack}}) {
      EXPECT_EQ(Pixel(p.x, p.y), p.expected) << c.name << ": pixel " << p.x << ", " << p.y;
    }
    RecordBuilder freed(8, 8);
    freed.Add(rg::ResourceChange{kFirst, true}).Add(rg::ResourceChange{kSecond, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// Draws waiting for a copy of the corner under them keep the colours set
// for each: two in a row share one colour, the next has another, and a draw
// that waits for nothing has its own.
TEST_F(GlFrameRendererTest, DrawsWaitingForACopyKeepTheConstantsEachWasGiven) {
  constexpr uint32_t kCorner = 0x60000;
  const rg::TextureDescription corner{3, rg::kLayout8888, 2, 2, 1, 1, 1, 0, 0};
  const auto quad = [&](RecordBuilder& f, float x0, float y0, float x1, float y1) {
    f.Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(x0, y0, x1, y1, 0.5f, 8, 8));
  };
  RecordBuilder frame(8, 8);
  frame.Clear(0x1, 0xFF000000).PixelConstant(0, {1, 0, 0, 1});
  quad(frame, -1, 1, -0.5f, 0.5f);
  rg::ResolveTarget copy{0, 0, kColourSurface, kCorner, corner, 0, 0, false, {}, 0, 0};
  copy.has_rect = true;
  copy.rect[0] = 0, copy.rect[1] = 0, copy.rect[2] = 2, copy.rect[3] = 2;
  frame.Add(copy).PixelConstant(0, {0, 1, 0, 1});
  quad(frame, -1, 1, -0.5f, 0.5f);  // columns 0, 1, over the copied corner
  quad(frame, -1, 1, 0, 0.5f);      // columns 0 .. 3, the same colour
  frame.PixelConstant(0, {0, 0, 1, 1});
  quad(frame, -0.75f, 1, -0.25f, 0.5f);  // columns 1, 2
  frame.PixelConstant(0, {1, 1, 1, 1});
  quad(frame, 0.5f, -0.5f, 1, -1);  // apart from everything
  PointSampledCopy(frame, 85, kCorner, corner, -1, -0.5f, -0.5f, -1, 1.0f / 8);
  // The first drawing makes the surface and the texture.
  Render(frame);
  Render(frame);
  EXPECT_GE(picture_.copy_waits, 1u);
  for (const PixelCase& p : std::initializer_list<PixelCase>{
           {0, 0, kGreen}, {3, 1, kGreen}, {1, 0, kBlue}, {2, 1, kBlue}, {6, 6, kWhite}, {7, 7, kWhite}, {0, 6, kRed}, {1, 7, kRed}}) {
    EXPECT_EQ(Pixel(p.x, p.y), p.expected) << "pixel " << p.x << ", " << p.y;
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// The occlusion measure as module 6 draws it (programs 119 and 120, alpha
// writes only, two rectangle copies into 64 x 64 ring textures, 64 sample
// points as a point-list stream draw), then its glow quad (121): a point
// behind a wall measures 0 and its glow adds nothing, one in the open
// measures 1 and glows in full, one whose window the wall's edge halves
// glows at half strength.
TEST_F(GlFrameRendererTest, TheOcclusionMeasureDimsTheGlowOfAWalledPoint) {
  constexpr uint32_t kShown = 0x11000, kRing = 0x60000;
  constexpr uint32_t kQuad = 0x40100000, kGrid = 0x40101000, kGlow = 0x40102000;
  constexpr uint32_t kQuadBuffer = 0x70000, kGridBuffer = 0x70100, kGlowBuffer = 0x70200;
  const rg::TextureDescription ring{3, rg::kLayout8888, 64, 64, 1, 1, 1, 0, 0};
  const rg::VertexElementDescription kUvAt12{0, 12, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}};
  const auto write = [](uint32_t at, const std::vector<float>& floats) {
    std::vector<uint8_t> bytes;
    for (float f : floats) PutFloat(bytes, f);
    std::memcpy(rex::GuestToHost(at), bytes.data(), bytes.size());
  };
  // The measure quad: pixels -8 .. 7 about the point; the grid: 64 points on
  // the window's first pixel, at the texel pairs 2k, 2k + 1 of 16 x 16.
  write(kQuad, {-8.5f, -8.5f, 0, 7.5f, -8.5f, 0, 7.5f, 7.5f, 0, -8.5f, 7.5f, 0});
  std::vector<float> grid;
  for (int j = 1; j <= 15; j += 2) {
    for (int i = 1; i <= 15; i += 2) grid.insert(grid.end(), {-8.0f, -8.0f, 0.0f, i / 64.0f, j / 64.0f});
  }
  write(kGrid, grid);
  write(kGlow, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1});
  const float k = 1.0f / 64, z = 0.5f;

  struct Point {
    int32_t x, y;
  };
  const Point points[3] = {{48, 16}, {16, 16}, {32, 48}};  // open, walled, on the wall's edge
  RecordBuilder frame(64, 64);
  frame.Depth(64, 64)
      .Clear(0x11, 0xFF000000, 0.0f)
      .State(rg::kAlphaBlendState, 1)
      // The wall: the left half, near (depth 0.9 of the far 0).
      .State(rg::kDepthFunctionState, rg::kCompareGreaterEqual)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {0.2f, 0.2f, 0.2f, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.9f, 64, 64));
  for (uint32_t n = 0; n < 3; ++n) {
    const Point p = points[n];
    const int32_t left = (p.x - 8) / 8 * 8, top = (p.y - 8) / 8 * 8;
    const float ox = float((p.x - 8) & 31), oy = float((p.y - 8) & 31);
    rg::ResolveTarget copy{0, 0, kColourSurface, 0, ring, 0, 0, false, {}, 0, 0};
    copy.has_rect = true;
    copy.rect[0] = left, copy.rect[1] = top, copy.rect[2] = left + 32, copy.rect[3] = top + 32;
    copy.dest_x = left & 31, copy.dest_y = top & 31;
    rg::ResolveTarget first = copy, second = copy;
    first.texture = kRing + 0x1000 * (2 * n);
    second.texture = kRing + 0x1000 * (2 * n + 1);
    const std::vector<float> at = {float(p.x), float(p.y), z, 0};
    frame.Program(ShaderRole::kGlowMeasure, ShaderRole::kGlowMeasure, 119)
        .Declaration({kPosition3})
        .State(rg::kCoarseDepthTestState, 0)
        .State(rg::kDepthTestState, 0)
        .State(rg::kDepthWriteState, 0)
        .State(rg::kColourWriteMaskState, rg::kWriteAlpha)
        .State(rg::kAlphaTestState, 0)
        .State(rg::kSourceBlendState, rg::kBlendOne)
        .State(rg::kDestinationBlendState, rg::kBlendZero)
        .PixelConstant(0, {0, 0, 0, 0})
        .VertexConstants(0, at)
        .Add(rg::StreamBind{0, kQuadBuffer, 0, 12, {kQuad, 48}})
        .Add(rg::StreamDraw{rg::kPrimitiveQuadList, 0, 4})
        .State(rg::kDepthTestState, 1)
        .PixelConstant(0, {k, k, k, k})
        .Add(rg::StreamDraw{rg::kPrimitiveQuadList, 0, 4})
        .Add(first)
        .Texture(0, first.texture, ring)
        .Program(ShaderRole::kGlowSample, ShaderRole::kGlowSample, 120)
        .Declaration({kPosition3, kUvAt12})
        .State(rg::kDepthTestState, 0)
        .State(rg::kDestinationBlendState, rg::kBlendOne)
        .VertexConstants(0, at)
        .PixelConstant(0, {ox / 64, oy / 64, 0, 0})
        .Add(rg::StreamBind{0, kGridBuffer, 0, 20, {kGrid, 64 * 20}})
        .Add(rg::StreamDraw{rg::kPrimitivePointList, 0, 64})
        .Add(second)
        .State(rg::kDepthTestState, 1)
        .State(rg::kDepthWriteState, 1)
        .State(rg::kColourWriteMaskState, 15)
        .State(rg::kAlphaTestState, 1)
        .State(rg::kSourceBlendState, rg::kBlendSourceAlpha)
        .State(rg::kDestinationBlendState, rg::kBlendInverseSourceAlpha)
        .State(rg::kCoarseDepthTestState, 1);
  }
  // The three glows side by side on a black target: quads of 8 x 8 pixels.
  frame.Add(rg::RenderTargetBind{0, kShown, {64, 64, rg::kLayout8888, 0}}).Clear(0x1, 0xFF000000);
  for (uint32_t n = 0; n < 3; ++n) {
    const float ox = float((points[n].x - 8) & 31), oy = float((points[n].y - 8) & 31);
    frame.Texture(0, kRing + 0x1000 * (2 * n + 1), ring)
        .Program(ShaderRole::kGlowQuad, ShaderRole::kGlowQuad, 121)
        .Declaration({kPosition3, kUvAt12})
        .PixelConstant(0, {(ox + 0.5f) / 64, (oy + 0.5f) / 64, 0, 0})
        .PixelConstant(1, {1, 1, 1, 1})
        .State(rg::kDepthTestState, 0)
        .State(rg::kDepthWriteState, 0)
        .State(rg::kDestinationBlendState, rg::kBlendOne)
        .VertexConstants(0, {-0.75f + 0.75f * float(n), 0.0f, 0.125f, 0.125f})
        .Add(rg::StreamBind{0, kGlowBuffer, 0, 20, {kGlow, 80}})
        .Add(rg::StreamDraw{rg::kPrimitiveQuadList, 0, 4});
  }
  Render(frame);
  const Rgba open = Pixel(8, 32), walled = Pixel(32, 32), halved = Pixel(56, 32);
  EXPECT_GE(open.r, 250) << open;
  EXPECT_LE(walled.r, 4) << walled;
  EXPECT_NEAR(halved.r, 128, 6) << halved;
  EXPECT_EQ(Pixel(8, 20), (Rgba{0, 0, 0, 255})) << "outside the glow quad";
  EXPECT_TRUE(GpuWarnings().empty());
}

// Module 9's strips (program 114): view-space vertices (declaration 62: the
// position, three floats, the colour word) through the projection in VS
// c0-3 and its divide, drawn as one triangle strip, add their colour by its
// alpha over the target.
TEST_F(GlFrameRendererTest, ATrailStripCoversItsProjectedSquareInItsColour) {
  const rg::VertexElementDescription kDataAt12{0, 12, rg::kElementFloat3.code, rg::kUsageTexCoord, 0, {}};
  const rg::VertexElementDescription kColourAt24{0, 24, rg::kElementColour.code, rg::kUsageColour, 0, {}};
  std::vector<uint8_t> bytes;
  for (const auto& [x, y] : {std::pair{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}}) {
    for (float f : {x, y, 2.0f, 0.0f, 0.0f, 0.0f}) PutFloat(bytes, f);
    for (uint8_t b : {0x80, 0xFF, 0x00, 0x00}) bytes.push_back(b);  // ARGB: red at half alpha
  }
  RecordBuilder frame(64, 32);
  frame.Clear(0x1, 0xFF0000FF)
      .Program(ShaderRole::kTrailStrip, ShaderRole::kTrailStrip, 114)
      .Declaration({kPosition3, kDataAt12, kColourAt24})
      .State(rg::kAlphaBlendState, 1)
      .State(rg::kDepthTestState, 0)
      .State(rg::kCullModeState, rg::kCullNone)
      .State(rg::kSourceBlendState, rg::kBlendSourceAlpha)
      .State(rg::kDestinationBlendState, rg::kBlendOne)
      // x and y as they are, w = the view depth: the strip at depth 2 spans
      // -0.5 .. 0.5, pixels 16-47 across and rows 8-23 down.
      .VertexConstants(0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0})
      .ImmediateBytes(rg::kPrimitiveTriangleStrip, 28, bytes);
  Render(frame);
  constexpr Rgba kAdded{128, 0, 255, 255};
  // Both triangles of the strip; outside it (also where the undivided
  // positions would reach) the target as it was.
  for (const PixelCase& c : std::initializer_list<PixelCase>{
           {20, 10, kAdded}, {44, 21, kAdded}, {32, 16, kAdded}, {12, 16, kBlue}, {52, 16, kBlue},
           {32, 4, kBlue}, {32, 27, kBlue}}) {
    ExpectNear(Pixel(c.x, c.y), c.expected, (std::to_string(c.x) + ", " + std::to_string(c.y)).c_str());
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// Draws from guest vertex and index buffers: an indexed triangle list and a
// fan of the stream's later vertices land where their vertices say, also
// once the vertex bytes change between frames (the converted vertices the
// renderer keeps follow guest memory), and a base vertex shifts the indices.
TEST_F(GlFrameRendererTest, StreamDrawsFollowTheirGuestBuffersFromFrameToFrame) {
  constexpr uint32_t kVertices = 0x40100000, kIndices = 0x40101000, kVertexBuffer = 0x70000, kIndexBuffer = 0x70100;
  // Vertices 0-3 and 4-7: the corners of two 4 x 4 quads, each float3.
  const auto write_quads = [&](float first_x0, float second_x0) {
    std::vector<uint8_t> bytes;
    for (float x0 : {first_x0, second_x0}) {
      const std::vector<float> quad = FlatQuad(x0, 1, x0 + 1, -1, 0.5f, 8, 4);
      for (uint32_t corner = 0; corner < 4; ++corner) {
        for (uint32_t c = 0; c < 3; ++c) PutFloat(bytes, quad[corner * 4 + c]);
      }
    }
    std::memcpy(rex::GuestToHost(kVertices), bytes.data(), bytes.size());
  };
  const uint8_t indices[] = {0, 0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3};
  std::memcpy(rex::GuestToHost(kIndices), indices, sizeof(indices));
  const auto frame = [&](bool shifted) {
    RecordBuilder f(8, 4);
    f.Clear(0x1, 0xFF0000FF)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition3})
        .Add(rg::StreamBind{0, kVertexBuffer, 0, 12, {kVertices, 96}})
        .Add(rg::IndexBind{kIndexBuffer, {kIndices, sizeof(indices)}});
    if (shifted) {
      f.PixelConstant(0, {1, 1, 1, 1}).Add(rg::IndexedDraw{rg::kPrimitiveTriangleList, 4, 0, 6});
    } else {
      f.PixelConstant(0, {1, 0, 0, 1})
          .Add(rg::IndexedDraw{rg::kPrimitiveTriangleList, 0, 0, 6})
          .PixelConstant(0, {0, 1, 0, 1})
          .Add(rg::StreamDraw{rg::kPrimitiveTriangleFan, 4, 4});
    }
    return f;
  };
  write_quads(-1, 0);
  Render(frame(false));
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(3, 3), kRed);
  EXPECT_EQ(Pixel(4, 0), kGreen);
  EXPECT_EQ(Pixel(7, 3), kGreen);
  write_quads(0, -1);  // the two quads change places
  Render(frame(false));
  EXPECT_EQ(Pixel(0, 0), kGreen);
  EXPECT_EQ(Pixel(7, 3), kRed);
  Render(frame(true));  // indices + 4: the second quad, now on the left
  EXPECT_EQ(Pixel(1, 1), kWhite);
  EXPECT_EQ(Pixel(6, 1), kBlue);
  EXPECT_TRUE(GpuWarnings().empty());
}

// A profiled frame names its stretches in order (the draws into one target
// with one program, a copy, the read-back), counts their commands and draws
// what the frame shows unprofiled.
TEST_F(GlFrameRendererTest, AProfiledFrameListsItsStretchesAndDrawsTheSamePicture) {
  constexpr uint32_t kOtherSurface = 0x11000, kResolved = 0x60000;
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  RecordBuilder frame(4, 4);
  frame.Clear(0x1, 0xFF00FF00)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, 0, 0.5f, 4, 4))
      .Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved, resolved, 0, 0, false, {}, 0, 0})
      .Add(rg::RenderTargetBind{0, kOtherSurface, {4, 4, rg::kLayout8888, 0}})
      .Program(ShaderRole::kCopy, ShaderRole::kCopy, 85)
      .Declaration({kPosition3, kTexCoordAt12})
      .Texture(0, kResolved, resolved)
      .Immediate(rg::kPrimitiveQuadList, 20, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1});
  const std::vector<uint8_t> plain = Render(frame).rgba;
  EXPECT_TRUE(renderer_->pass_costs().empty()) << "an unprofiled frame keeps no costs";
  renderer_->SetProfiling(true);
  const std::vector<uint8_t> profiled = Render(frame).rgba;
  const std::vector<rg::PassCost> costs = renderer_->pass_costs();
  renderer_->SetProfiling(false);
  EXPECT_EQ(profiled, plain);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"00010000 4x4 clear", 1},
      {"00010000 4x4 flat colour", 2},
      {"00010000 4x4 copy into 00060000 4x4", 1},
      {"00011000 4x4 copy", 1},
      // The resolve handed the surface's texture over: what the surface
      // owes waits for a later frame that reads it (none here).
      {"read-back", 1},
  };
  ASSERT_EQ(costs.size(), expected.size());
  for (std::size_t i = 0; i < costs.size(); ++i) {
    EXPECT_EQ(costs[i].name, expected[i].first) << i;
    EXPECT_EQ(costs[i].commands, expected[i].second) << costs[i].name;
    EXPECT_GE(costs[i].wall_seconds, 0.0) << costs[i].name;
    EXPECT_GE(costs[i].cpu_seconds, 0.0) << costs[i].name;
  }
  EXPECT_GT(costs[1].wall_seconds + costs[4].wall_seconds, 0.0) << "the stretches are timed";
  // llvmpipe counts the fragments each stretch shades: the two flat quads'
  // 16 pixels and the copy's 16 at least; a clear, a copy into a texture
  // and the read-back run no fragment program.
  EXPECT_GE(costs[1].fragments, 16u);
  EXPECT_GE(costs[3].fragments, 16u);
  for (const std::size_t i : {0, 2, 4}) EXPECT_EQ(costs[i].fragments, 0u) << costs[i].name;
}

// Immediate quads one after another, with commands between them that change
// nothing (the renderer draws such a run in one call), come out as each
// drawn on its own (a profiled frame draws them so) and as the blend and the
// alpha test make them: overlapping blended ones in their order, a quad
// after a constant or a state that does change drawn by it, and a quad whose
// colours the alpha test wholly discards left out between opaque ones.
TEST_F(GlFrameRendererTest, ImmediateQuadsDrawnInOneRunDrawAsEachOnItsOwn) {
  using namespace rg::device_state_names;
  constexpr uint32_t kOtherSurface = 0x11000, kResolved = 0x60000;
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const rg::VertexElementDescription colour_at12{0, 12, rg::kElementColour.code, rg::kUsageColour, 0, {}};
  // A colour quad over clip x0..x1, y0..y1 (y up) of a 4 x 4 target in
  // colour `argb`, its corners on pixel edges.
  const auto quad = [](RecordBuilder& f, float x0, float y0, float x1, float y1, uint32_t argb) {
    const float h = 1.0f / 4;
    std::vector<uint8_t> bytes;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      for (const float f : {x - h, y + h, 0.5f}) PutFloat(bytes, f);
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(argb >> shift));
    }
    f.ImmediateBytes(rg::kPrimitiveQuadList, 16, bytes);
  };
  const auto colour_quads = [&](RecordBuilder& f) {
    f.Program(ShaderRole::kColourQuad).Declaration({kPosition3, colour_at12});
  };
  const auto blend_over = [](RecordBuilder& f) {
    f.State(kAlphaBlendState, 1).State(kSourceBlendState, kBlendSourceAlpha)
        .State(kDestinationBlendState, kBlendInverseSourceAlpha);
  };
  const auto nothing_changes = [](RecordBuilder& f) {
    f.State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendSourceAlpha)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .PixelConstant(3, {0.25f, 0.5f, 0.75f, 1})
        .PixelConstant(3, {0.25f, 0.5f, 0.75f, 1})
        .Add(rg::ControlPacket{{1, 2, 3}});
  };
  // Red at alpha 128 over blue, then green at alpha 128 over that.
  constexpr Rgba kRedOverBlue{128, 0, 127, 191}, kGreenOverThat{64, 128, 63, 159};
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> frame;
    std::vector<PixelCase> pixels;
  };
  const Case cases[] = {
      {"overlapping blended quads",
       [&](RecordBuilder& f) {
         blend_over(f);
         colour_quads(f);
         quad(f, -1, 1, 0.5f, -1, 0x80FF0000);
         quad(f, -0.5f, 1, 1, -1, 0x8000FF00);
       },
       {{0, 0, kRedOverBlue}, {1, 0, kGreenOverThat}, {2, 0, kGreenOverThat}}},
      {"overlapping blended quads with commands that change nothing between",
       [&](RecordBuilder& f) {
         blend_over(f);
         nothing_changes(f);
         colour_quads(f);
         quad(f, -1, 1, 0.5f, -1, 0x80FF0000);
         nothing_changes(f);
         quad(f, -0.5f, 1, 1, -1, 0x8000FF00);
         nothing_changes(f);
       },
       {{0, 0, kRedOverBlue}, {1, 0, kGreenOverThat}, {2, 0, kGreenOverThat}}},
      {"blending turned off between",
       [&](RecordBuilder& f) {
         blend_over(f);
         colour_quads(f);
         quad(f, -1, 1, 0.5f, -1, 0x80FF0000);
         f.State(kAlphaBlendState, 0);
         quad(f, -0.5f, 1, 1, -1, 0x8000FF00);
       },
       {{0, 0, kRedOverBlue}, {2, 0, {0, 255, 0, 128}}}},
      {"a constant changed between flat quads",
       [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, {1, 0, 0, 1});
         f.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4));
         f.PixelConstant(0, {1, 0, 0, 1});
         f.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 0, 1, -1, 0.5f, 4, 4));
         f.PixelConstant(0, {0, 1, 0, 1});
         f.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(0, 1, 1, 0, 0.5f, 4, 4));
       },
       {{0, 0, kRed}, {1, 3, kRed}, {3, 3, kRed}, {3, 0, kGreen}}},
      {"a quad the alpha test discards between opaque ones",
       [&](RecordBuilder& f) {
         f.State(kAlphaTestState, 1).State(kAlphaReferenceState, 100).State(kAlphaFunctionState, kCompareGreater);
         colour_quads(f);
         quad(f, -1, 1, -0.5f, -1, 0xFFFF0000);
         quad(f, -1, 1, 1, -1, 0x0000FF00);
         quad(f, 0.5f, 1, 1, -1, 0xFFFFFFFF);
       },
       {{0, 0, kRed}, {1, 0, kBlue}, {2, 0, kBlue}, {3, 0, kWhite}}},
      // The copy takes the target's contents (blue) as they were; the quads
      // after it draw onto the target, one of them all over it.
      {"a quad that covers its target after a copy of it, between smaller ones",
       [&](RecordBuilder& f) {
         f.Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved, resolved, 0, 0, false, {}, 0, 0});
         colour_quads(f);
         quad(f, -1, 1, 0, 0, 0xFFFF0000);
         quad(f, -1, 1, 1, -1, 0xFF00FF00);
         quad(f, 0, 0, 1, -1, 0xFFFFFFFF);
         quad(f, -1, 0, 0, -1, 0xFFFF0000);
         f.Add(rg::RenderTargetBind{0, kOtherSurface, {4, 4, rg::kLayout8888, 0}});
         PointSampledCopy(f, 85, kResolved, resolved, -1, 1, 0, -1, 1.0f / 4);
       },
       {{0, 0, kBlue}, {1, 3, kBlue}}},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF);
    c.frame(frame);
    const std::vector<uint8_t> plain = Render(frame).rgba;
    for (const PixelCase& p : c.pixels) {
      ExpectNear(Pixel(p.x, p.y), p.expected, (std::string(c.name) + " at " + std::to_string(p.x)).c_str());
    }
    renderer_->SetProfiling(true);
    const std::vector<uint8_t> each_alone = Render(frame).rgba;
    renderer_->SetProfiling(false);
    EXPECT_EQ(plain, each_alone) << c.name;
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A pipelined frame's picture is held unread and read by the next call that
// waits for the drawing or writes where it is, at the latest by the next
// pipelined call, a plain Render or ReadPipelined: texel for texel Render's
// of that frame, with its number and skipped draws, and its callback is
// called once with it. Frames after it that clear its surface first, copy
// part of it before clearing it, or draw into another surface, and a plain
// Render in between (with the guest vertices it drew changed as soon as the
// call returned) leave it as drawn. A frame without a target in slot 0
// holds an empty picture.
TEST_F(GlFrameRendererTest, APipelinedFramesPictureIsReadLaterAsRenderDrawsIt) {
  constexpr uint32_t kVertices = 0x40102000, kVertexBuffer = 0x70200, kOther = 0x12000, kPart = 0x61000;
  const auto write_quad = [&](float x0) {  // a 4 x 4 quad of an 8 x 4 target, float3 corners
    std::vector<uint8_t> bytes;
    const std::vector<float> quad = FlatQuad(x0, 1, x0 + 1, -1, 0.5f, 8, 4);
    for (uint32_t corner = 0; corner < 4; ++corner) {
      for (uint32_t c = 0; c < 3; ++c) PutFloat(bytes, quad[corner * 4 + c]);
    }
    std::memcpy(rex::GuestToHost(kVertices), bytes.data(), bytes.size());
  };
  // A green quad over a clear of the 8 x 4 back buffer; `before` comes first.
  const auto frame = [&](uint64_t number, uint32_t clear, bool skipped_draw,
                         const std::function<void(RecordBuilder&)>& before = {}) {
    RecordBuilder f(8, 4, number);
    if (before) before(f);
    f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 4, rg::kLayout8888, 0}})
        .Clear(0x1, clear)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition3})
        .Add(rg::StreamBind{0, kVertexBuffer, 0, 12, {kVertices, 48}})
        .PixelConstant(0, {0, 1, 0, 1})
        .Add(rg::StreamDraw{rg::kPrimitiveTriangleFan, 0, 4});
    if (skipped_draw) f.Add(rg::StreamDraw{rg::kPrimitiveTriangleFan, 2, 4});  // past the four vertices
    return f;
  };
  std::vector<uint64_t> read_order;
  const auto note = [&](rg::Picture& p) { read_order.push_back(p.frame_number); };
  rg::Picture pictures[6];

  write_quad(-1);
  const RecordBuilder first = frame(7, 0xFF0000FF, false);
  const std::vector<uint8_t> first_plain = Render(first).rgba;
  EXPECT_EQ(Pixel(0, 0), kGreen);
  EXPECT_EQ(Pixel(7, 0), kBlue);
  renderer_->RenderPipelined(first.record(), rex::GuestBase(), pictures[0], note);
  EXPECT_TRUE(read_order.empty()) << "held unread";

  // Frame 8: the quad on the right over a red clear of the same surface, and
  // one skipped draw.
  write_quad(0);
  const RecordBuilder second = frame(8, 0xFFFF0000, true);
  const std::vector<uint8_t> second_plain = Render(second).rgba;
  EXPECT_EQ(picture_.skipped, 1u);
  write_quad(-1);
  renderer_->RenderPipelined(first.record(), rex::GuestBase(), pictures[1], note);
  write_quad(0);
  renderer_->RenderPipelined(second.record(), rex::GuestBase(), pictures[2], note);
  EXPECT_EQ(read_order, (std::vector<uint64_t>{7, 7})) << "read before frame 8 clears its surface";
  EXPECT_EQ(pictures[1].frame_number, 7u);
  EXPECT_EQ(pictures[1].width, 8u);
  EXPECT_EQ(pictures[1].height, 4u);
  EXPECT_EQ(pictures[1].rgba, first_plain);
  write_quad(-1);  // the guest bytes change at once
  Render(first);   // a plain frame in between reads what is held first
  EXPECT_EQ(read_order.back(), 8u);
  EXPECT_EQ(pictures[2].skipped, 1u);
  EXPECT_EQ(pictures[2].rgba, second_plain);

  // Frame 9 copies the held picture's left half into a texture, then clears
  // it (the clear waits for the copy); frame 10 draws into another surface
  // first.
  const rg::TextureDescription part{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  rg::ResolveTarget left{0, 0, kColourSurface, kPart, part, 0, 0, false, {}, 0, 0};
  left.has_rect = true;
  left.rect[2] = left.rect[3] = 4;
  const RecordBuilder copying = frame(9, 0xFF0000FF, false, [&](RecordBuilder& f) {
    f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 4, rg::kLayout8888, 0}}).Add(left);
  });
  const RecordBuilder elsewhere = frame(10, 0xFF0000FF, false, [&](RecordBuilder& f) {
    f.Add(rg::RenderTargetBind{0, kOther, {8, 4, rg::kLayout8888, 0}}).Clear(0x1, 0xFFFFFFFF);
  });
  read_order.clear();
  write_quad(0);
  renderer_->RenderPipelined(second.record(), rex::GuestBase(), pictures[3], note);
  write_quad(-1);
  renderer_->RenderPipelined(copying.record(), rex::GuestBase(), pictures[4], note);
  renderer_->RenderPipelined(elsewhere.record(), rex::GuestBase(), pictures[5], note);
  renderer_->ReadPipelined();
  EXPECT_EQ(read_order, (std::vector<uint64_t>{8, 9, 10}));
  EXPECT_EQ(pictures[3].rgba, second_plain) << "read before frame 9's copy and clear";
  EXPECT_EQ(pictures[4].rgba, first_plain);
  EXPECT_EQ(pictures[5].rgba, first_plain);
  rg::Picture copied;
  renderer_->ReadTexture(kPart, 0, 0, copied);
  ASSERT_EQ(copied.width, 4u);
  picture_ = copied;
  EXPECT_EQ(Pixel(0, 0), kRed) << "frame 9's copy of frame 8's picture";

  RecordBuilder empty(8, 4, 11);
  empty.Add(rg::RenderTargetBind{0, 0, {}});
  renderer_->RenderPipelined(empty.record(), rex::GuestBase(), pictures[0], note);
  renderer_->ReadPipelined();
  EXPECT_EQ(read_order.back(), 11u);
  EXPECT_EQ(pictures[0].width, 0u);
  EXPECT_TRUE(pictures[0].rgba.empty());
  renderer_->ReadPipelined();
  EXPECT_EQ(read_order.size(), 4u) << "each picture is read once";
}

// A carry reads the picture held before it once its plan is made, before
// it draws (waiting for that frame's drawing is then that frame's, not the
// carry's), and as that frame drew it: a dropped frame that draws only
// elsewhere still has it read within the carry, and one that clears its
// surface has it read before the clear.
TEST_F(GlFrameRendererTest, ACarryReadsThePictureHeldBeforeItAsItsFrameDrewIt) {
  constexpr uint32_t kOther = 0x12000;
  const auto clear = [](uint64_t number, uint32_t surface, uint32_t colour) {
    RecordBuilder f(8, 4, number);
    f.Add(rg::RenderTargetBind{0, surface, {8, 4, rg::kLayout8888, 0}}).Clear(0x1, colour);
    return f;
  };
  std::vector<uint64_t> read_order;
  const auto note = [&](rg::Picture& p) { read_order.push_back(p.frame_number); };
  rg::Picture pictures[2];
  const RecordBuilder blue = clear(7, kColourSurface, 0xFF0000FF), next = clear(10, kColourSurface, 0xFF00FF00);
  const std::vector<uint8_t> blue_plain = Render(blue).rgba;
  // Frame 8 clears another surface only; frame 9 clears the held picture's.
  const RecordBuilder dropped_frames[] = {clear(8, kOther, 0xFFFFFFFF), clear(9, kColourSurface, 0xFFFF0000)};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "dropped frame draws elsewhere" : "dropped frame clears the picture's surface");
    read_order.clear();
    renderer_->RenderPipelined(blue.record(), rex::GuestBase(), pictures[k], note);
    rg::GuestSnapshot dropped_snapshot, next_snapshot;
    renderer_->Snapshot(dropped_frames[k].record(), rex::GuestBase(), dropped_snapshot);
    renderer_->Snapshot(next.record(), rex::GuestBase(), next_snapshot);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frames[k].record(), &dropped_snapshot}};
    renderer_->CarryDroppedFrames(dropped, {&next.record(), &next_snapshot});
    EXPECT_EQ(read_order, (std::vector<uint64_t>{7})) << "read within the carry";
    EXPECT_EQ(pictures[k].rgba, blue_plain);
    renderer_->Render(next.record(), next_snapshot, picture_);
    EXPECT_EQ(Pixel(0, 0), kGreen);
  }
}

// Bytes A R G B of `count` texels of one colour.
std::vector<uint8_t> ArgbTexels(const Rgba& c, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), {c.a, c.r, c.g, c.b});
  return out;
}

// A frame drawn from its snapshot shows guest memory as it was when the
// snapshot was taken, whatever memory holds when it is drawn: a texture's
// texels (first bound in the frame, or named by a change in it) and a
// stream draw's vertices. Texels a snapshot gave for a texture that no draw
// used (its draw skipped) still serve a later frame that draws with it.
TEST_F(GlFrameRendererTest, AFrameDrawnFromItsSnapshotShowsGuestMemoryAsItWasThen) {
  constexpr uint32_t kTexels = kTextureData + 0x3000, kVertices = 0x40102000, kVertexBuffer = 0x70200;
  const rg::TextureDescription texture{3, rg::kLayout8888, 4, 4, 1, 1, 1, kTexels, 64};
  const float h = 1.0f / 4;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  const auto texels = [&](const Rgba& c) {
    const auto bytes = ArgbTexels(c, 16);
    std::memcpy(rex::GuestToHost(kTexels), bytes.data(), bytes.size());
  };
  // A 4 x 4 quad of float3 corners at x0 .. x0 + 1 of an 8 x 4 target.
  const auto vertices = [&](float x0) {
    std::vector<uint8_t> bytes;
    const std::vector<float> quad = FlatQuad(x0, 1, x0 + 1, -1, 0.5f, 8, 4);
    for (uint32_t corner = 0; corner < 4; ++corner) {
      for (uint32_t c = 0; c < 3; ++c) PutFloat(bytes, quad[corner * 4 + c]);
    }
    std::memcpy(rex::GuestToHost(kVertices), bytes.data(), bytes.size());
  };
  const auto textured = [&](RecordBuilder& f) {
    f.Program(ShaderRole::kCopy).Declaration({kPosition3, kTexCoordAt12}).Texture(0, kTexels, texture)
        .Immediate(rg::kPrimitiveQuadList, 20, whole);
  };
  struct Case {
    const char* name;
    std::function<void()> before;  // guest memory when the snapshot is taken (after any earlier frame)
    std::function<void(RecordBuilder&)> earlier;  // a frame drawn first, from guest memory; may be empty
    std::function<void(RecordBuilder&)> frame;
    std::function<void()> after;  // guest memory when the frame is drawn
    PixelCase expected[2];
  };
  const Case cases[] = {
      {"a texture first bound in the frame", [&] { texels(kRed); }, nullptr, textured, [&] { texels(kGreen); },
       {{1, 1, kRed}, {3, 3, kRed}}},
      {"a texture named by a change in the frame", [&] { texels(kGreen); },
       [&](RecordBuilder& f) {
         texels(kRed);
         textured(f);
       },
       [&](RecordBuilder& f) {
         f.Add(rg::ResourceChange{kTexels, false});
         textured(f);
       },
       [&] { texels(kBlue); }, {{1, 1, kGreen}, {3, 3, kGreen}}},
      {"a stream draw's vertices", [&] { vertices(-1); }, nullptr,
       [&](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour)
             .Declaration({kPosition3})
             .PixelConstant(0, {1, 0, 0, 1})
             .Add(rg::StreamBind{0, kVertexBuffer, 0, 12, {kVertices, 48}})
             .Add(rg::StreamDraw{rg::kPrimitiveTriangleFan, 0, 4});
       },
       [&] { vertices(0); }, {{1, 1, kRed}, {5, 1, kBlue}}},
      {"a texture whose first draw was skipped", [&] { texels(kRed); },
       [&](RecordBuilder& f) {
         // No shaders: the draw is skipped before it binds the texture.
         texels(kRed);
         f.Declaration({kPosition3, kTexCoordAt12}).Texture(0, kTexels, texture)
             .Immediate(rg::kPrimitiveQuadList, 20, whole);
       },
       textured, [&] { texels(kRed); }, {{1, 1, kRed}, {3, 3, kRed}}},
  };
  for (const Case& c : cases) {
    if (c.earlier) {
      RecordBuilder earlier(8, 4);
      earlier.Clear(0x1, 0xFF0000FF);
      c.earlier(earlier);
      Render(earlier);
    }
    c.before();
    RecordBuilder frame(8, 4);
    frame.Clear(0x1, 0xFF0000FF);
    c.frame(frame);
    rg::GuestSnapshot snapshot;
    renderer_->Snapshot(frame.record(), rex::GuestBase(), snapshot);
    c.after();
    renderer_->Render(frame.record(), snapshot, picture_);
    for (const PixelCase& p : c.expected) EXPECT_EQ(Pixel(p.x, p.y), p.expected) << c.name << " at " << p.x;
    RecordBuilder freed(8, 4);
    freed.Add(rg::ResourceChange{kTexels, true});
    Render(freed);
  }
}

TEST_F(GlFrameRendererTest, CubeAndVolumeTexturesHoldEachFaceAndSliceOfTheirData) {
  // Six 2 x 2 faces one after another, each of its own colour; a 4 x 4 x 2
  // volume with two levels: level 0's two slices, then level 1's one (2 x 2).
  const std::array<Rgba, 6> face_colours = {kRed, kGreen, kBlue, kWhite, Rgba{255, 255, 0, 255},
                                            Rgba{0, 255, 255, 255}};
  std::vector<uint8_t> cube;
  for (const Rgba& c : face_colours) {
    const auto face = ArgbTexels(c, 4);
    cube.insert(cube.end(), face.begin(), face.end());
  }
  std::vector<uint8_t> volume = ArgbTexels(kRed, 16);
  for (const auto& part : {ArgbTexels(kGreen, 16), ArgbTexels(kBlue, 4)}) volume.insert(volume.end(), part.begin(), part.end());
  constexpr uint32_t kCube = kTextureData, kVolume = kTextureData + 0x1000;
  std::memcpy(rex::GuestToHost(kCube), cube.data(), cube.size());
  std::memcpy(rex::GuestToHost(kVolume), volume.data(), volume.size());
  const rg::TextureDescription cube_texture{rg::kTextureTypeCube, rg::kLayout8888, 2, 2, 1, 6, 1, kCube,
                                            uint32_t(cube.size())};
  const rg::TextureDescription volume_texture{rg::kTextureTypeVolume, rg::kLayout8888, 4, 4, 2, 1, 2, kVolume,
                                              uint32_t(volume.size())};
  RecordBuilder frame(4, 4);
  frame.Clear(0x1, 0xFF000000).Texture(0, kCube, cube_texture).Texture(1, kVolume, volume_texture)
      .Program(ShaderRole::kTextured).Declaration({kPosition3, kTexCoordAt12})
      .Immediate(rg::kPrimitiveQuadList, 20, std::vector<float>(20, 0.0f));
  Render(frame);
  struct Case {
    uint32_t address, layer, level, width, height;
    Rgba expected;
  };
  std::vector<Case> cases;
  for (uint32_t face = 0; face < 6; ++face) cases.push_back({kCube, face, 0, 2, 2, face_colours[face]});
  cases.push_back({kVolume, 0, 0, 4, 4, kRed});
  cases.push_back({kVolume, 1, 0, 4, 4, kGreen});
  cases.push_back({kVolume, 0, 1, 2, 2, kBlue});
  for (const Case& c : cases) {
    rg::Picture read;
    renderer_->ReadTexture(c.address, c.layer, c.level, read);
    ASSERT_EQ(read.width, c.width) << "texture " << c.address << " layer " << c.layer << " level " << c.level;
    ASSERT_EQ(read.height, c.height);
    const size_t last = read.rgba.size() - 4;
    EXPECT_EQ((Rgba{read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]}), c.expected)
        << "texture " << c.address << " layer " << c.layer << " level " << c.level;
    EXPECT_EQ((Rgba{read.rgba[last], read.rgba[last + 1], read.rgba[last + 2], read.rgba[last + 3]}), c.expected);
  }
  // Past the last face, slice or level, and an address it never saw: nothing.
  const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> missing = {
      {kCube, 6, 0}, {kVolume, 2, 0}, {kVolume, 1, 1}, {kVolume, 0, 2}, {kTextureData + 0x8000, 0, 0}};
  for (const auto& [address, layer, level] : missing) {
    rg::Picture read;
    renderer_->ReadTexture(address, layer, level, read);
    EXPECT_EQ(read.width, 0u) << address << " " << layer << " " << level;
    EXPECT_TRUE(read.rgba.empty());
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A texture named by a ResourceChange is read from guest memory again
// before the next draw or resolve uses it and, unused, by the frame's end
// (however many changes name it); a resolve after the change stays, one
// before it is replaced by guest memory's texels.
TEST_F(GlFrameRendererTest, AChangedTextureIsReadAgainBeforeItsNextUseAndByTheFramesEnd) {
  constexpr uint32_t kChanged = kTextureData + 0x2000;
  const rg::TextureDescription texture{3, rg::kLayout8888, 4, 4, 1, 1, 1, kChanged, 64};
  const float h = 1.0f / 4;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  const auto draw_with_texture = [&](RecordBuilder& frame) {
    frame.Program(ShaderRole::kCopy).Declaration({kPosition3, kTexCoordAt12}).Texture(0, kChanged, texture)
        .Immediate(rg::kPrimitiveQuadList, 20, whole);
  };
  const auto change = [&](RecordBuilder& frame) {
    frame.Add(rg::ResourceChange{kChanged, false}).Add(rg::ResourceChange{kChanged, false});
  };
  const auto resolve_blue = [&](RecordBuilder& frame) {
    frame.Clear(0x1, 0xFF0000FF).Add(rg::ResolveTarget{0, 0, kColourSurface, kChanged, texture, 0, 0, false, {}, 0, 0});
  };
  struct Case {
    const char* name;
    std::vector<std::function<void(RecordBuilder&)>> steps;  // after the texture was first drawn (red)
    Rgba drawn;      // pixel (1, 1) of the frame: the clear's (black) unless a step draws
    Rgba held;       // the texture's texel after the frame
  };
  const Rgba black{0, 0, 0, 255};
  const Case cases[] = {
      {"changed, then drawn with", {change, draw_with_texture}, kGreen, kGreen},
      {"changed, not used again", {change}, black, kGreen},
      {"changed, then resolved into", {change, resolve_blue}, kBlue, kBlue},
      {"resolved into, then changed", {resolve_blue, change}, kBlue, kGreen},
  };
  for (const Case& c : cases) {
    const auto red = ArgbTexels(kRed, 16), green = ArgbTexels(kGreen, 16);
    std::memcpy(rex::GuestToHost(kChanged), red.data(), red.size());
    RecordBuilder first(4, 4);
    first.Clear(0x1, 0xFF000000);
    draw_with_texture(first);
    Render(first);
    ASSERT_EQ(Pixel(1, 1), kRed) << c.name;
    std::memcpy(rex::GuestToHost(kChanged), green.data(), green.size());
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF000000);
    for (const auto& step : c.steps) step(frame);
    Render(frame);
    EXPECT_EQ(Pixel(1, 1), c.drawn) << c.name;
    rg::Picture read;
    renderer_->ReadTexture(kChanged, 0, 0, read);
    ASSERT_EQ(read.rgba.size(), 64u) << c.name;
    EXPECT_EQ((Rgba{read.rgba[20], read.rgba[21], read.rgba[22], read.rgba[23]}), c.held) << c.name;
    // Freed, so that the next case starts from a texture of red texels.
    RecordBuilder freed(4, 4);
    freed.Add(rg::ResourceChange{kChanged, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

TEST_F(GlFrameRendererTest, AResolveWritesOnlyTheCubeFaceOrVolumeSliceItNames) {
  constexpr uint32_t kCube = 0x61000, kVolume = 0x62000;
  struct Case {
    const char* name;
    uint32_t texture;
    rg::TextureDescription description;
    uint32_t level, slice;
    uint32_t layers;  // of the level resolved into
  };
  const Case cases[] = {
      {"cube face 3", kCube, {rg::kTextureTypeCube, rg::kLayout8888, 4, 4, 1, 6, 1, 0, 0}, 0, 3, 6},
      {"cube face 0 of level 1", kCube + 0x100, {rg::kTextureTypeCube, rg::kLayout8888, 4, 4, 1, 6, 2, 0, 0}, 1, 0, 6},
      {"volume slice 2", kVolume, {rg::kTextureTypeVolume, rg::kLayout8888, 4, 4, 3, 1, 1, 0, 0}, 0, 2, 3},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFFFF0000).Add(rg::ResolveTarget{0, 0, kColourSurface, c.texture, c.description, c.level,
                                                       c.slice, false, {}, 0, 0});
    Render(frame);
    const uint32_t edge = 4 >> c.level;
    for (uint32_t layer = 0; layer < c.layers; ++layer) {
      rg::Picture read;
      renderer_->ReadTexture(c.texture, layer, c.level, read);
      ASSERT_EQ(read.width, edge) << c.name;
      ASSERT_EQ(read.rgba.size(), size_t{edge} * edge * 4) << c.name;
      // The texture had no texels (zero) until the resolve.
      const Rgba expected = layer == c.slice ? kRed : Rgba{0, 0, 0, 0};
      for (size_t at = 0; at < read.rgba.size(); at += 4) {
        ASSERT_EQ((Rgba{read.rgba[at], read.rgba[at + 1], read.rgba[at + 2], read.rgba[at + 3]}), expected)
            << c.name << ": layer " << layer << " byte " << at;
      }
    }
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A resolved texture holds its source surface as it was at the resolve,
// whatever comes after it: a clear or a draw over the source, the source
// made again in another shape (by a resolve from it), a later resolve into the same texture (the
// later one wins), or a frame that ends before anything reads the texture.
// The texture is then read whole (each texel the same colour).
TEST_F(GlFrameRendererTest, AResolvedTextureHoldsItsSourceAsItWasAtTheResolve) {
  constexpr uint32_t kOtherSurface = 0x11000, kResolved = 0x63000;
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto resolve = [&](RecordBuilder& f) {
    f.Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved, resolved, 0, 0, false, {}, 0, 0});
  };
  const float h = 1.0f / 4;
  const std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                                    1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> after;  // what follows the resolve of the blue surface
    Rgba held;
  };
  const Case cases[] = {
      {"the source cleared red", [](RecordBuilder& f) { f.Clear(0x1, 0xFFFF0000); }, kBlue},
      {"a red quad drawn over the source",
       [](RecordBuilder& f) {
         f.Program(ShaderRole::kFlatColour)
             .Declaration({kPosition4})
             .PixelConstant(0, {1, 0, 0, 1})
             .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
       },
       kBlue},
      {"the source made again 8 x 8 by a resolve from it into another texture",
       [&](RecordBuilder& f) {
         f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}})
             .Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved + 0x1000, resolved, 0, 0, false, {}, 0, 0});
       },
       kBlue},
      {"a green surface resolved into it after, then drawn over",
       [&](RecordBuilder& f) {
         f.Add(rg::RenderTargetBind{0, kOtherSurface, {4, 4, rg::kLayout8888, 0}})
             .Clear(0x1, 0xFF00FF00)
             .Add(rg::ResolveTarget{0, 0, kOtherSurface, kResolved, resolved, 0, 0, false, {}, 0, 0})
             .Clear(0x1, 0xFFFF0000);
       },
       kGreen},
      {"the texture drawn onto another surface",
       [&](RecordBuilder& f) {
         f.Add(rg::RenderTargetBind{0, kOtherSurface, {4, 4, rg::kLayout8888, 0}})
             .Clear(0x1, 0xFF000000)
             .Program(ShaderRole::kCopy)
             .Declaration({kPosition3, kTexCoordAt12})
             .Texture(0, kResolved, resolved)
             .Immediate(rg::kPrimitiveQuadList, 20, whole);
       },
       kBlue},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF);
    resolve(frame);
    c.after(frame);
    Render(frame);
    // The next frame clears the first source red before the texture is read.
    RecordBuilder next(4, 4);
    next.Clear(0x1, 0xFFFF0000);
    Render(next);
    rg::Picture read;
    renderer_->ReadTexture(kResolved, 0, 0, read);
    ASSERT_EQ(read.rgba.size(), 64u) << c.name;
    for (size_t at = 0; at < read.rgba.size(); at += 4) {
      ASSERT_EQ((Rgba{read.rgba[at], read.rgba[at + 1], read.rgba[at + 2], read.rgba[at + 3]}), c.held)
          << c.name << ": byte " << at;
    }
    if (std::string_view(c.name) == "the texture drawn onto another surface") {
      // That frame's picture (slot 0 ended on the other surface) is the texture.
      RecordBuilder again(4, 4);
      again.Clear(0x1, 0xFF0000FF);
      resolve(again);
      c.after(again);
      Render(again);
      EXPECT_EQ(Pixel(1, 1), kBlue);
    }
    RecordBuilder freed(4, 4);
    freed.Add(rg::ResourceChange{kResolved, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A whole surface resolved into a texture of its size and format: whatever
// comes after, the surface holds what it would have held had its texels
// been copied (the picture, which ends on it), the texture what was
// resolved, and the next frame, adding green over the surface's top half
// without clearing it first, finds the surface as the frame left it. The
// surface starts red on the left, blue on the right; what overwrites it
// whole makes no copy wait.
TEST_F(GlFrameRendererTest, ASurfaceResolvedWholeHoldsItsContentsForWhatReadsItAfter) {
  using namespace rg::device_state_names;
  constexpr uint32_t kOtherSurface = 0x11000, kResolved = 0x66000, kQuarter = 0x67000;
  const rg::TextureDescription whole{3, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
  constexpr Rgba kYellow{255, 255, 0, 255}, kCyan{0, 255, 255, 255}, kNone{0, 0, 0, 0};
  // From the top-left corner to clip x1, y1.
  const auto quad = [](RecordBuilder& f, std::array<float, 4> colour, float x1, float y1) {
    f.Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, colour)
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, x1, y1, 0.5f, 8, 8));
  };
  const auto add_green_over_the_top = [&](RecordBuilder& f) {
    f.State(kAlphaBlendState, 1).State(kSourceBlendState, kBlendOne).State(kDestinationBlendState, kBlendOne);
    quad(f, {0, 1, 0, 1}, 1, 0);
    f.State(kAlphaBlendState, 0);
  };
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> after;  // what follows the resolve
    Rgba top_left, top_right, bottom_left, bottom_right;  // the surface's
    std::optional<Rgba> left, right;  // the texture's halves (none: freed)
    uint32_t waits;
  };
  const Case cases[] = {
      {"green added over the top half", add_green_over_the_top, kYellow, kCyan, kRed, kBlue, kRed, kBlue, 1},
      {"the top half cleared white", [](RecordBuilder& f) { f.Clear(0x1, 0xFFFFFFFF, 1.0f, 0, {0, 0, 8, 4}); },
       kWhite, kWhite, kRed, kBlue, kRed, kBlue, 1},
      {"the top-left quarter copied into another texture",
       [&](RecordBuilder& f) {
         rg::ResolveTarget quarter{0, 0, kColourSurface, kQuarter, whole, 0, 0, false, {}, 0, 0};
         quarter.has_rect = true;
         quarter.rect[2] = quarter.rect[3] = 4;
         f.Add(quarter);
       },
       kRed, kBlue, kRed, kBlue, kRed, kBlue, 0},
      {"another surface resolved into the texture",
       [](RecordBuilder& f) {
         f.Add(rg::RenderTargetBind{0, kOtherSurface, {8, 8, rg::kLayout8888, 0}})
             .Clear(0x1, 0xFF00FF00)
             .Add(rg::ResolveTarget{0, 0, kOtherSurface, kResolved, {3, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0}, 0, 0,
                                    false, {}, 0, 0})
             .Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}});
       },
       kRed, kBlue, kRed, kBlue, kGreen, kGreen, 1},
      {"the texture changed in guest memory (it holds no texels)",
       [](RecordBuilder& f) { f.Add(rg::ResourceChange{kResolved, false}); }, kRed, kBlue, kRed, kBlue, kNone, kNone,
       1},
      {"the texture freed", [](RecordBuilder& f) { f.Add(rg::ResourceChange{kResolved, true}); }, kRed, kBlue, kRed,
       kBlue, std::nullopt, std::nullopt, 1},
      {"the surface cleared whole", [](RecordBuilder& f) { f.Clear(0x1, 0xFFFFFFFF); }, kWhite, kWhite, kWhite,
       kWhite, kRed, kBlue, 0},
      {"a quad drawn over the whole surface", [&](RecordBuilder& f) { quad(f, {0, 1, 0, 1}, 1, -1); }, kGreen, kGreen,
       kGreen, kGreen, kRed, kBlue, 0},
      {"nothing", [](RecordBuilder&) {}, kRed, kBlue, kRed, kBlue, kRed, kBlue, 0},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(8, 8);
    frame.Clear(0x1, 0xFF0000FF);
    quad(frame, {1, 0, 0, 1}, 0, -1);
    frame.Add(rg::ResolveTarget{0, 0, kColourSurface, kResolved, whole, 0, 0, false, {}, 0, 0});
    c.after(frame);
    Render(frame);
    EXPECT_EQ(picture_.copy_waits, c.waits) << c.name;
    const auto expect_surface = [&](const char* when, Rgba top_left, Rgba top_right) {
      for (const PixelCase& p : std::initializer_list<PixelCase>{
               {1, 1, top_left}, {2, 3, top_left}, {5, 1, top_right}, {6, 3, top_right},
               {1, 5, c.bottom_left}, {3, 7, c.bottom_left}, {4, 5, c.bottom_right}, {7, 7, c.bottom_right}}) {
        EXPECT_EQ(Pixel(p.x, p.y), p.expected) << c.name << ", " << when << ": pixel " << p.x << ", " << p.y;
      }
    };
    expect_surface("the frame", c.top_left, c.top_right);
    rg::Picture read;
    renderer_->ReadTexture(kResolved, 0, 0, read);
    if (c.left) {
      ASSERT_EQ(read.rgba.size(), 256u) << c.name;
      for (const auto& [x, expected] : {std::pair{1u, *c.left}, std::pair{6u, *c.right}}) {
        const uint8_t* t = read.rgba.data() + (5 * 8 + x) * 4;
        EXPECT_EQ((Rgba{t[0], t[1], t[2], t[3]}), expected) << c.name << ": texel " << x << ", 5";
      }
    } else {
      EXPECT_TRUE(read.rgba.empty()) << c.name;
    }
    if (std::string_view(c.name) == "the top-left quarter copied into another texture") {
      renderer_->ReadTexture(kQuarter, 0, 0, read);
      ASSERT_EQ(read.rgba.size(), 256u);
      EXPECT_EQ((Rgba{read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]}), kRed) << c.name;
    }
    RecordBuilder next(8, 8);
    add_green_over_the_top(next);
    Render(next);
    const auto plus_green = [](Rgba colour) { return Rgba{colour.r, 255, colour.b, 255}; };
    expect_surface("the next frame", plus_green(c.top_left), plus_green(c.top_right));
    RecordBuilder freed(8, 8);
    for (const uint32_t resource : {kResolved, kQuarter, kOtherSurface}) freed.Add(rg::ResourceChange{resource, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A draw whose every fragment has alpha 1 needs no "source alpha over"
// blend and passes or fails the alpha test as a whole; the renderer leaves
// those out then. Each case draws one quad over blue with that blend and the
// test "alpha above 0": where any input of the draw's alpha is under 1 (a
// texel, the constant, the vertex colours, a resolved surface's cleared or
// drawn alpha, the texels a resolve did not reach), the pixels still blend
// or drop as the states say.
TEST_F(GlFrameRendererTest, BlendAndAlphaTestAreLeftOutOnlyWhereEveryFragmentIsOpaque) {
  constexpr uint32_t kOpaque = kTextureData + 0x1000, kLastTranslucent = kTextureData + 0x1100;
  constexpr uint32_t kOther = 0x12000, kSmall = 0x13000, kResolvedA = 0x64000, kResolvedB = 0x65000;
  constexpr Rgba kSource{200, 100, 40, 255};
  // 2 x 2 ARGB textures: all kSource; kSource with the last texel at alpha 128.
  for (const uint32_t address : {kOpaque, kLastTranslucent}) {
    std::vector<uint8_t> texels = ArgbTexels(kSource, 4);
    if (address == kLastTranslucent) texels[12] = 128;
    std::memcpy(rex::GuestToHost(address), texels.data(), texels.size());
  }
  const rg::TextureDescription opaque{3, rg::kLayout8888, 2, 2, 1, 1, 1, kOpaque, 16};
  const rg::TextureDescription last_translucent{3, rg::kLayout8888, 2, 2, 1, 1, 1, kLastTranslucent, 16};
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  // The source over blue at alpha a (0-1), as the blend makes it.
  auto over = [&](float a) {
    auto mix = [&](uint8_t s, uint8_t d) { return uint8_t(float(s) * a + float(d) * (1 - a) + 0.5f); };
    return Rgba{mix(kSource.r, 0), mix(kSource.g, 0), mix(kSource.b, 255), mix(uint8_t(a * 255 + 0.5f), 255)};
  };
  const float h = 1.0f / 4;
  std::vector<float> whole = {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0,
                              1 - h,  -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1};
  const uint32_t kSourceArgb = 0xFFC86428;  // kSource as a clear colour
  auto other_surface = [&](RecordBuilder& f, uint32_t surface, uint32_t edge, uint32_t argb) {
    f.Add(rg::RenderTargetBind{0, surface, {edge, edge, rg::kLayout8888, 0}}).Clear(0x1, argb);
  };
  auto resolve = [&](RecordBuilder& f, uint32_t surface, uint32_t texture) {
    f.Add(rg::ResolveTarget{0, 0, surface, texture, resolved, 0, 0, false, {}, 0, 0});
  };
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> set_up;  // surfaces drawn and resolved before the quad
    ShaderRole role;
    uint32_t texture;
    rg::TextureDescription description;
    float constant_alpha;
    uint32_t alpha_function;
    Rgba top_left, bottom_right;
  };
  using namespace rg::device_state_names;
  const Case cases[] = {
      {"an opaque texture replaces", {}, ShaderRole::kTextured, kOpaque, opaque, 1, rg::kCompareGreater, kSource,
       kSource},
      {"its last texel at alpha 128 blends there", {}, ShaderRole::kTextured, kLastTranslucent, last_translucent, 1,
       rg::kCompareGreater, kSource, over(128.0f / 255)},
      {"the constant's alpha 0.5 blends", {}, ShaderRole::kTextured, kOpaque, opaque, 0.5f, rg::kCompareGreater,
       over(0.5f), over(0.5f)},
      {"vertex colours at alpha 128 blend", {}, ShaderRole::kTexturedVertexColour, kOpaque, opaque, 1,
       rg::kCompareGreater, over(128.0f / 255), over(128.0f / 255)},
      {"an opaque draw under the test 'alpha below 100' leaves nothing", {}, ShaderRole::kTextured, kOpaque, opaque,
       1, rg::kCompareLess, kBlue, kBlue},
      {"a surface cleared opaque, resolved, replaces",
       [&](RecordBuilder& f) { other_surface(f, kOther, 4, kSourceArgb), resolve(f, kOther, kResolvedA); },
       ShaderRole::kCopy, kResolvedA, resolved, 1, rg::kCompareGreater, kSource, kSource},
      {"a surface cleared at alpha 128, resolved, blends",
       [&](RecordBuilder& f) { other_surface(f, kOther, 4, 0x80C86428), resolve(f, kOther, kResolvedA); },
       ShaderRole::kCopy, kResolvedA, resolved, 1, rg::kCompareGreater, over(128.0f / 255), over(128.0f / 255)},
      {"a surface drawn at alpha 128 over its opaque clear, resolved, blends",
       [&](RecordBuilder& f) {
         other_surface(f, kOther, 4, kSourceArgb);
         f.Program(ShaderRole::kFlatColour)
             .Declaration({kPosition4})
             .PixelConstant(0, {200.0f / 255, 100.0f / 255, 40.0f / 255, 128.0f / 255})
             .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
         resolve(f, kOther, kResolvedA);
       },
       ShaderRole::kCopy, kResolvedA, resolved, 1, rg::kCompareGreater, over(128.0f / 255), over(128.0f / 255)},
      {"an opaque clear's corner cleared at alpha 0, resolved, is dropped there",
       [&](RecordBuilder& f) {
         other_surface(f, kOther, 4, kSourceArgb);
         f.Clear(0x1, 0x00000000, 1.0f, 0, {2, 2, 4, 4});
         resolve(f, kOther, kResolvedA);
       },
       ShaderRole::kCopy, kResolvedA, resolved, 1, rg::kCompareGreater, kSource, kBlue},
      {"a corner of a surface of alpha 0 cleared opaque, resolved: the rest is dropped",
       [&](RecordBuilder& f) {
         other_surface(f, kOther, 4, 0x00000000);
         f.Clear(0x1, kSourceArgb, 1.0f, 0, {0, 0, 2, 2});
         resolve(f, kOther, kResolvedA);
       },
       ShaderRole::kCopy, kResolvedA, resolved, 1, rg::kCompareGreater, kSource, kBlue},
      {"an opaque 2 x 2 surface resolved into a corner of a texture of alpha 0: the rest is dropped",
       [&](RecordBuilder& f) { other_surface(f, kSmall, 2, kSourceArgb), resolve(f, kSmall, kResolvedB); },
       ShaderRole::kCopy, kResolvedB, resolved, 1, rg::kCompareGreater, kSource, kBlue},
  };
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF);
    if (c.set_up) c.set_up(frame);
    const bool colours = c.role == ShaderRole::kTexturedVertexColour;
    std::vector<float> quad = whole;
    std::vector<rg::VertexElementDescription> elements = {kPosition3, kTexCoordAt12};
    if (colours) {
      // An ARGB word of alpha 128 after each vertex.
      quad.clear();
      for (std::size_t v = 0; v < 4; ++v) {
        quad.insert(quad.end(), whole.begin() + std::ptrdiff_t(5 * v), whole.begin() + std::ptrdiff_t(5 * v + 5));
        quad.push_back(std::bit_cast<float>(0x80FFFFFFu));
      }
      elements.push_back({0, 20, rg::kElementColour.code, rg::kUsageColour, 0, {}});
    }
    frame.Add(rg::RenderTargetBind{0, kColourSurface, {4, 4, rg::kLayout8888, 0}})
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, rg::kBlendSourceAlpha)
        .State(kDestinationBlendState, rg::kBlendInverseSourceAlpha)
        .State(kAlphaTestState, 1)
        .State(kAlphaFunctionState, c.alpha_function)
        .State(kAlphaReferenceState, c.alpha_function == rg::kCompareLess ? 100 : 0)
        .Program(c.role)
        .Declaration(elements)
        .PixelConstant(0, {1, 1, 1, c.constant_alpha})
        .Texture(0, c.texture, c.description)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
        .Immediate(rg::kPrimitiveQuadList, colours ? 24 : 20, quad);
    Render(frame);
    ExpectNear(Pixel(0, 0), c.top_left, c.name);
    ExpectNear(Pixel(3, 3), c.bottom_right, c.name);
    RecordBuilder freed(4, 4);
    for (const uint32_t resource : {kResolvedA, kResolvedB, kOther, kSmall}) freed.Add(rg::ResourceChange{resource, true});
    Render(freed);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A draw whose every fragment the alpha test would discard (its alpha is 1,
// or exactly 0 by a constant factor of alpha 0 times finite inputs) is not
// made: no fragment is shaded and the target keeps its clear. One the test
// passes, or whose alpha 0 is not shown (a float texture's texel may be
// infinite), is drawn.
TEST_F(GlFrameRendererTest, ADrawTheAlphaTestWhollyDiscardsIsNotMade) {
  constexpr uint32_t kByteTexels = kTextureData + 0x2000, kFloatTexels = kTextureData + 0x2100;
  const std::vector<uint8_t> bytes = ArgbTexels(kWhite, 4);
  std::memcpy(rex::GuestToHost(kByteTexels), bytes.data(), bytes.size());
  std::vector<uint8_t> floats;
  for (int i = 0; i < 16; ++i) PutFloat(floats, 1.0f);
  std::memcpy(rex::GuestToHost(kFloatTexels), floats.data(), floats.size());
  const rg::TextureDescription byte_texture{3, rg::kLayout8888, 2, 2, 1, 1, 1, kByteTexels, 16};
  const rg::TextureDescription float_texture{3, rg::kLayout32Fx4, 2, 2, 1, 1, 1, kFloatTexels, 64};
  constexpr Rgba kClearWhiteAlpha0{255, 255, 255, 0};
  struct Case {
    const char* name;
    ShaderRole role;
    const rg::TextureDescription* texture;
    float constant_alpha;
    uint32_t alpha_function, reference;
    bool made;
    Rgba pixel;
  };
  const Case cases[] = {
      {"alpha 0 under 'greater than 0'", ShaderRole::kFlatColour, nullptr, 0, rg::kCompareGreater, 0, false, kBlue},
      {"alpha 0 under 'greater than 10'", ShaderRole::kFlatColour, nullptr, 0, rg::kCompareGreater, 10, false, kBlue},
      {"alpha 0 under 'equal to 0' passes", ShaderRole::kFlatColour, nullptr, 0, rg::kCompareEqual, 0, true,
       kClearWhiteAlpha0},
      {"alpha 0 under 'less than 100' passes", ShaderRole::kFlatColour, nullptr, 0, rg::kCompareLess, 100, true,
       kClearWhiteAlpha0},
      {"alpha 1 under 'less than 100'", ShaderRole::kFlatColour, nullptr, 1, rg::kCompareLess, 100, false, kBlue},
      {"alpha 1/255 is not 0", ShaderRole::kFlatColour, nullptr, 1.0f / 255, rg::kCompareGreater, 0, true,
       {255, 255, 255, 1}},
      {"a byte texture x alpha 0", ShaderRole::kTextured, &byte_texture, 0, rg::kCompareGreater, 0, false, kBlue},
      {"a float texture x alpha 0 is drawn (its texels decide)", ShaderRole::kTextured, &float_texture, 0,
       rg::kCompareGreater, 0, true, kBlue},
  };
  using namespace rg::device_state_names;
  for (const Case& c : cases) {
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFF0000FF)
        .State(kAlphaTestState, 1)
        .State(kAlphaFunctionState, c.alpha_function)
        .State(kAlphaReferenceState, c.reference)
        .Program(c.role)
        .PixelConstant(0, {1, 1, 1, c.constant_alpha});
    if (c.texture) {
      frame.Declaration({kPosition3, kTexCoordAt12})
          .Texture(0, c.texture->data, *c.texture)
          .Immediate(rg::kPrimitiveQuadList, 20,
                     {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1});
    } else {
      frame.Declaration({kPosition4}).Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
    }
    renderer_->SetProfiling(true);
    Render(frame);
    uint64_t fragments = 0;
    for (const rg::PassCost& cost : renderer_->pass_costs()) fragments += cost.fragments;
    renderer_->SetProfiling(false);
    EXPECT_EQ(fragments != 0, c.made) << c.name << ": " << fragments << " fragments";
    ExpectNear(Pixel(1, 1), c.pixel, c.name);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// A draw whose every fragment passes the alpha test with an alpha of exactly
// 0 into a blend that then keeps the target (the source times zero or its
// alpha, the target times one or one less the source's alpha) changes
// nothing and is not made; one whose blend adds its colour or replaces the
// target's alpha, or that writes depth, or draws into a float target, is.
// (The tolerant alpha test passes an alpha of 0 under "greater than 0"; a
// draw without the test passes every fragment.)
TEST_F(GlFrameRendererTest, ADrawThatBlendsAsNothingIsNotMade) {
  rg::DrawSettings tolerant;
  tolerant.fuzzy_alpha_test = true;
  const std::unique_ptr<rg::FrameRenderer> fuzzy = rg::FrameRenderer::Create(tolerant);
  ASSERT_TRUE(fuzzy);
  struct Case {
    const char* name;
    bool fuzzy;
    uint32_t alpha_function, reference;
    uint32_t source, destination, operation;
    bool separate_alpha;  // alpha by one, zero
    bool depth_written;
    uint32_t layout;
    bool made;
    std::optional<Rgba> pixel;
  };
  using namespace rg::device_state_names;
  constexpr uint32_t kAlpha = rg::kBlendSourceAlpha, kInverse = rg::kBlendInverseSourceAlpha;
  constexpr uint32_t kOne = rg::kBlendOne, kZero = rg::kBlendZero, kAdd = rg::kBlendAdd;
  const Case cases[] = {
      {"over, alpha 0 under 'less than 100'", false, rg::kCompareLess, 100, kAlpha, kInverse, kAdd, false, false,
       rg::kLayout8888, false, kBlue},
      {"over, tolerant: alpha 0 under 'greater than 0'", true, rg::kCompareGreater, 0, kAlpha, kInverse, kAdd, false,
       false, rg::kLayout8888, false, kBlue},
      {"added by its alpha", true, rg::kCompareGreater, 0, kAlpha, kOne, kAdd, false, false, rg::kLayout8888, false,
       kBlue},
      {"over, no alpha test", false, rg::kCompareAlways, 0, kAlpha, kInverse, kAdd, false, false, rg::kLayout8888,
       false, kBlue},
      {"taken away by zero", false, rg::kCompareLess, 100, kZero, kOne, rg::kBlendReverseSubtract, false, false,
       rg::kLayout8888, false, kBlue},
      {"premultiplied: its colour is added", true, rg::kCompareGreater, 0, kOne, kInverse, kAdd, false, false,
       rg::kLayout8888, true, Rgba{255, 255, 255, 255}},
      {"its colour subtracted", false, rg::kCompareLess, 100, kAlpha, kInverse, rg::kBlendSubtract, false, false,
       rg::kLayout8888, true, Rgba{0, 0, 0, 0}},
      {"the target's alpha replaced", true, rg::kCompareGreater, 0, kAlpha, kInverse, kAdd, true, false,
       rg::kLayout8888, true, Rgba{0, 0, 255, 0}},
      {"depth written", true, rg::kCompareGreater, 0, kAlpha, kInverse, kAdd, false, true, rg::kLayout8888, true,
       kBlue},
      {"a float target", true, rg::kCompareGreater, 0, kAlpha, kInverse, kAdd, false, false, rg::kLayout16Fx4, true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    rg::FrameRenderer& renderer = c.fuzzy ? *fuzzy : *renderer_;
    RecordBuilder frame(4, 4);
    if (c.layout != rg::kLayout8888) frame.Add(rg::RenderTargetBind{0, kColourSurface + 0x1000, {4, 4, c.layout, 0}});
    if (c.depth_written) frame.Depth(4, 4).State(kDepthFunctionState, rg::kCompareAlways);
    frame.Clear(0x1, 0xFF0000FF)
        .State(kDepthTestState, 1)
        .State(kDepthWriteState, c.depth_written ? 1 : 0)
        .State(kAlphaTestState, c.alpha_function != rg::kCompareAlways ? 1 : 0)
        .State(kAlphaFunctionState, c.alpha_function)
        .State(kAlphaReferenceState, c.reference)
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, c.source)
        .State(kDestinationBlendState, c.destination)
        .State(kBlendOperationState, c.operation)
        .State(kSeparateAlphaBlendState, c.separate_alpha ? 1 : 0)
        .State(kSourceBlendAlphaState, kOne)
        .State(kDestinationBlendAlphaState, kZero)
        .State(kBlendOperationAlphaState, kAdd)
        .Program(ShaderRole::kFlatColour)
        .PixelConstant(0, {1, 1, 1, 0})
        .Declaration({kPosition4})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
    renderer.SetProfiling(true);
    renderer.Render(frame.record(), rex::GuestBase(), picture_);
    uint64_t fragments = 0;
    for (const rg::PassCost& cost : renderer.pass_costs()) fragments += cost.fragments;
    renderer.SetProfiling(false);
    EXPECT_EQ(fragments != 0, c.made) << c.name << ": " << fragments << " fragments";
    if (c.pixel) ExpectNear(Pixel(1, 1), *c.pixel, c.name);
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

TEST_F(GlFrameRendererTest, TextureShapesThatCannotBeDrawnAreRefusedWhileTheFrameStillDraws) {
  const std::pair<const char*, rg::TextureDescription> cases[] = {
      {"a cube with oblong faces", {rg::kTextureTypeCube, rg::kLayout8888, 4, 2, 1, 6, 1, 0, 0}},
      {"a block-compressed volume", {rg::kTextureTypeVolume, rg::kLayoutBc1, 4, 4, 4, 1, 1, 0, 0}},
      {"a volume without slices", {rg::kTextureTypeVolume, rg::kLayout8888, 4, 4, 0, 1, 1, 0, 0}},
      {"a volume deeper than the device allows", {rg::kTextureTypeVolume, rg::kLayout8888, 4, 4, 2048, 1, 1, 0, 0}},
      {"more levels than the volume's chain", {rg::kTextureTypeVolume, rg::kLayout8888, 2, 2, 2, 1, 3, 0, 0}},
      {"an unknown type", {7, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0}},
  };
  for (const auto& [name, description] : cases) {
    constexpr uint32_t kRefused = 0x63000;
    RecordBuilder frame(4, 4);
    frame.Clear(0x1, 0xFFFF0000)
        .Add(rg::ResolveTarget{0, 0, kColourSurface, kRefused, description, 0, 0, false, {}, 0, 0})
        .Add(rg::ResolveTarget{0, 0, kColourSurface, kRefused, description, 0, 0, false, {}, 0, 0});
    Render(frame);
    EXPECT_EQ(Pixel(3, 3), kRed) << name << ": the frame still draws";
    rg::Picture read;
    renderer_->ReadTexture(kRefused, 0, 0, read);
    EXPECT_EQ(read.width, 0u) << name;
  }
}

TEST_F(GlFrameRendererTest, AGenericMeshIsTransformedLitAndTinted) {
  using namespace rg::device_state_names;
  // Positions by VS c50-53, a register per output as the game uploads its
  // world-view-projection (transposed): here x' = 0.5 x + 0.5, so the mesh
  // covers the right half; light 0 along +z (VS c8), PS c12 the tint; a white
  // mesh facing the light keeps the tint, one facing away keeps the ambient
  // floor.
  auto frame_for = [&](float normal_z) {
    RecordBuilder frame(8, 8);
    std::vector<float> vertices;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
      vertices.insert(vertices.end(), {x, y, 0.5f, 0, 0, normal_z});
    }
    frame.Clear(0x1, 0xFF000000)
        .State(kCullModeState, kCullNone)
        .Program(ShaderRole::kGenericMesh, ShaderRole::kGenericMesh, 12)
        .Declaration({kPosition3, {0, 12, rg::kElementFloat3.code, rg::kUsageNormal, 0, {}}})
        .PixelConstant(12, {1, 0.5f, 0, 1})
        .VertexConstants(50, {0.5f, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        .VertexConstants(8, {0, 0, 1, 0})
        .Immediate(rg::kPrimitiveQuadList, 24, vertices);
    return frame;
  };
  Render(frame_for(1.0f));
  EXPECT_EQ(Pixel(3, 4), (Rgba{0, 0, 0, 255})) << "outside the half-width mesh";
  EXPECT_EQ(Pixel(5, 4), (Rgba{255, 128, 0, 255}));
  Render(frame_for(-1.0f));
  const Rgba dark = Pixel(5, 4);
  EXPECT_NEAR(dark.r, 89, 1);  // 0.35 x 255
  EXPECT_NEAR(dark.g, 45, 1);
}

// The glow models' material (pair 84): placed as the generic mesh, the draw
// colour PS c12 (the node's fade in alpha) and the measure, texture 1's alpha
// at the texel PS c30.xy: a measure of 1 adds the colour at the fade, one of
// 0 adds nothing, whatever the texel's colour.
TEST_F(GlFrameRendererTest, AGlowModelAddsItsColourByTheMeasureItReads) {
  using namespace rg::device_state_names;
  // The measure: texel 0 seen (alpha 255), texel 1 hidden (alpha 0, white).
  const uint8_t texels[] = {255, 0, 0, 0, 0, 255, 255, 255};
  std::memcpy(rex::GuestToHost(kTextureData), texels, sizeof(texels));
  const rg::TextureDescription measure{3, rg::kLayout8888, 2, 1, 1, 1, 1, kTextureData, sizeof(texels)};
  const auto frame_for = [&](float u) {
    RecordBuilder frame(8, 8);
    std::vector<float> vertices;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
      vertices.insert(vertices.end(), {x, y, 0.5f, 1, 1, 1, 1});
    }
    frame.Clear(0x1, 0xFF000000)
        .State(kCullModeState, kCullNone)
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendSourceAlpha)
        .State(kDestinationBlendState, kBlendOne)
        .Program(ShaderRole::kGlowModel, ShaderRole::kGlowModel, 84)
        .Declaration({kPosition3, {0, 12, rg::kElementFloat4.code, rg::kUsageColour, 0, {}}})
        .Texture(1, kTextureData, measure)
        .Sampler(1, kMagFilterState, kFilterPoint)
        .Sampler(1, kMinFilterState, kFilterPoint)
        .PixelConstant(12, {1, 0.5f, 0, 0.5f})
        .PixelConstant(30, {u, 0.5f, 0, 0})
        .VertexConstants(50, {0.5f, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 28, vertices);
    return frame;
  };
  Render(frame_for(0.25f));
  EXPECT_EQ(Pixel(3, 4), (Rgba{0, 0, 0, 255})) << "outside the half-width model";
  ExpectNear(Pixel(5, 4), Rgba{128, 64, 0, 255}, "seen");
  Render(frame_for(0.75f));
  EXPECT_EQ(Pixel(5, 4), (Rgba{0, 0, 0, 255})) << "hidden";
}

// A movie picture: three one-channel planes Y, Cb and Cr (MPEG's video
// range: Y 16 black to 235 white, chroma 128 neutral, 16 to 240) become the
// colours the BT.601 equations give. On a mesh (kMoviePlanes) the picture is
// unlit and untinted, on the half the view transform (VS c50-53) puts the
// mesh on; on a movie layer's quad (kMovieLayer, clip-space corners over the
// same half) it is times PS c0, the layer's white with its opacity in alpha
// (0.5 here: written as 128, the colours untouched). The colours are the
// range's black, white and grey and its red and green: (81, 90, 240) and
// (145, 54, 34) are (255, 0, 0) and (0, 255, 0) rounded to whole levels.
TEST_F(GlFrameRendererTest, AMoviesThreePlanesShowTheirPictureInColour) {
  struct Case {
    uint8_t y, cb, cr;
    bool chroma_bound;
    Rgba expected;
  };
  const Case cases[] = {
      {16, 128, 128, true, {0, 0, 0, 255}},         {235, 128, 128, true, {255, 255, 255, 255}},
      {126, 128, 128, true, {128, 128, 128, 255}},  {81, 90, 240, true, {254, 0, 0, 255}},
      {145, 54, 34, true, {0, 255, 1, 255}},
      // Without chroma planes the picture is its grey.
      {126, 90, 240, false, {128, 128, 128, 255}},
  };
  for (const bool layer : {false, true}) {
    for (const Case& c : cases) {
      // A 2 x 2 luma plane and 1 x 1 chroma planes, as a picture's planes are
      // (each case's at addresses of its own: the renderer keeps a texture's
      // texels until the frame says they changed).
      const uint32_t kY = kTextureData + 0x1000 + 0x10 * uint32_t(&c - cases), kCb = kY + 4, kCr = kY + 5;
      for (uint32_t i = 0; i < 4; ++i) *rex::GuestToHost(kY + i) = c.y;
      *rex::GuestToHost(kCb) = c.cb;
      *rex::GuestToHost(kCr) = c.cr;
      RecordBuilder frame(8, 8);
      std::vector<float> vertices;
      for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
        vertices.insert(vertices.end(), {layer ? (x + 1) / 2 : x, y, 0.5f, (x + 1) / 2, (1 - y) / 2});
      }
      frame.Clear(0x1, 0xFFFF0000).State(rg::device_state_names::kCullModeState, rg::device_state_names::kCullNone);
      if (layer) {
        frame.Program(ShaderRole::kMovieLayer, ShaderRole::kMovieLayer, 6).PixelConstant(0, {1, 1, 1, 0.5f});
      } else {
        frame.Program(ShaderRole::kMoviePlanes, ShaderRole::kMoviePlanes, 7)
            .VertexConstants(50, {0.5f, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
      }
      frame.Declaration({kPosition3, kTexCoordAt12})
          .Texture(0, kY, {rg::kTextureType2D, rg::kLayout8, 2, 2, 1, 1, 1, kY, 4});
      if (c.chroma_bound) {
        frame.Texture(1, kCb, {rg::kTextureType2D, rg::kLayout8, 1, 1, 1, 1, 1, kCb, 1})
            .Texture(2, kCr, {rg::kTextureType2D, rg::kLayout8, 1, 1, 1, 1, 1, kCr, 1});
      }
      frame.Immediate(rg::kPrimitiveQuadList, 20, vertices);
      Render(frame);
      const std::string name = std::string(layer ? "layer" : "mesh") + ": Y " + std::to_string(c.y) + ", Cb " +
                               std::to_string(c.cb) + ", Cr " + std::to_string(c.cr);
      Rgba expected = c.expected;
      if (layer) expected.a = 128;
      ExpectNear(Pixel(6, 4), expected, name.c_str());
      EXPECT_EQ(Pixel(1, 4), (Rgba{255, 0, 0, 255})) << name << ": the clear colour outside the picture's half";
    }
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

TEST_F(GlFrameRendererTest, AFrameWithoutASurfaceGivesAnEmptyPicture) {
  rg::FrameRecord empty(7);
  renderer_->Render(empty, rex::GuestBase(), picture_);
  EXPECT_EQ(picture_.width, 0u);
  EXPECT_EQ(picture_.height, 0u);
  EXPECT_TRUE(picture_.rgba.empty());
  EXPECT_EQ(picture_.frame_number, 7u);
}

// An upload of no registers and a declaration of no elements, in a record
// with no data at all (so their ranges name no bytes): nothing is copied, the
// constants already set stay, and the frame draws on.
TEST_F(GlFrameRendererTest, EmptyUploadsAndDeclarationsCopyNothing) {
  rg::FrameRecord record(3);
  record.Add(rg::RenderTargetBind{0, kColourSurface, {64, 32, rg::kLayout8888, 0}});
  record.Add(rg::ConstantUpload{rg::ShaderStage::kPixel, 0, 0, {}});
  record.Add(rg::DeclarationBind{0x50000, 0, {}});
  record.Add(rg::ClearTargets{0x1, 0xFF00FF00, 1.0f, 0, 0, {}});
  ASSERT_EQ(record.data_size(), 0u);
  renderer_->Render(record, rex::GuestBase(), picture_);
  ASSERT_EQ(picture_.width, 64u);
  EXPECT_EQ(Pixel(10, 10), kGreen);

  RecordBuilder frame;
  frame.Clear(0x1, 0xFF0000FF)
      .Program(ShaderRole::kFlatColour)
      .PixelConstant(0, {1, 0, 0, 1})
      .Add(rg::ConstantUpload{rg::ShaderStage::kPixel, 0, 0, {}})
      .Add(rg::DeclarationBind{0x50000, 0, {}})
      .Declaration({kPosition4})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, 0));
  Render(frame);
  EXPECT_EQ(Pixel(0, 0), kRed) << "the colour set before the empty upload";
  EXPECT_EQ(Pixel(40, 8), kBlue);
}

// Frames dropped before a drawn one: a renderer that carries frame 2 and
// draws frames 1, 3 and 4 shows frames 3 and 4 texel for texel as one that
// draws all four, each from the snapshot taken at its submission. Frame 2
// changes a texture's texels (drawn by frame 3), first binds another
// (drawn by frame 3 only), draws into a surface that no frame clears again
// and resolves it whole into a texture that frame 3 samples, then clears the
// surface blue; frame 4 resolves that surface again. Of frame 2 only what
// later frames read is made: the surface's draw (read by the resolve, though
// the clear after it overwrites it) and the resolve with the carry, and the
// clear (which frame 3 leaves alone) once frame 4 reads the surface, not its
// draws into the back buffer, which frame 3 clears before it draws.
TEST_F(GlFrameRendererTest, AFrameAfterDroppedOnesDrawsAsWithNoneDropped) {
  constexpr uint32_t kKept = 0x12000, kResolved = 0x61000, kResolvedAgain = 0x62000;
  constexpr uint32_t kChangedTexels = kTextureData + 0x5000, kFirstBoundTexels = kTextureData + 0x6000;
  const rg::TextureDescription changed{3, rg::kLayout8888, 4, 4, 1, 1, 1, kChangedTexels, 64};
  const rg::TextureDescription first_bound{3, rg::kLayout8888, 4, 4, 1, 1, 1, kFirstBoundTexels, 64};
  const rg::TextureDescription resolved{3, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto texels = [](uint32_t address, const Rgba& c) {
    const auto bytes = ArgbTexels(c, 16);
    std::memcpy(rex::GuestToHost(address), bytes.data(), bytes.size());
  };
  // A texture drawn over the quarter of the 8 x 8 back buffer at column
  // `qx`, row `qy` (texel for texel: point sampling).
  const auto quarter = [](RecordBuilder& f, uint32_t address, const rg::TextureDescription& d, int qx, int qy) {
    const float h = 1.0f / 8, x0 = qx == 0 ? -1.0f : 0.0f, y1 = qy == 0 ? 1.0f : 0.0f, x1 = x0 + 1, y0 = y1 - 1;
    f.Program(ShaderRole::kCopy, ShaderRole::kCopy, 85)
        .Declaration({kPosition3, kTexCoordAt12})
        .Texture(0, address, d)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
        .Immediate(rg::kPrimitiveQuadList, 20,
                   {x0 - h, y1 + h, 0, 0, 0, x1 - h, y1 + h, 0, 1, 0, x1 - h, y0 + h, 0, 1, 1, x0 - h, y0 + h, 0, 0, 1});
  };
  const auto on_kept = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}}); };
  const auto on_back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  const auto resolve = [&](RecordBuilder& f, uint32_t texture) {
    f.Add(rg::ResolveTarget{0, 0, kKept, texture, resolved, 0, 0, false, {}, 0, 0});
  };
  std::vector<RecordBuilder> frames;
  for (uint64_t n = 1; n <= 4; ++n) frames.emplace_back(8, 8, n);
  // 1: the changed texture as it was (red); the kept surface cleared white.
  quarter(frames[0].Clear(0x1, 0xFF000000), kChangedTexels, changed, 0, 0);
  on_kept(frames[0]);
  frames[0].Clear(0x1, 0xFFFFFFFF);
  resolve(frames[0], kResolved);
  // 2 (dropped): into the back buffer, then red over the kept surface's left half.
  frames[1].Clear(0x1, 0xFF000000).Add(rg::ResourceChange{kChangedTexels, false});
  quarter(frames[1], kChangedTexels, changed, 0, 0);
  quarter(frames[1], kFirstBoundTexels, first_bound, 1, 1);
  on_kept(frames[1]);
  frames[1].Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4));
  resolve(frames[1], kResolved);
  frames[1].Clear(0x1, 0xFF0000FF);
  on_back(frames[1]);
  // 3: both textures and what was resolved.
  frames[2].Clear(0x1, 0xFF000000);
  quarter(frames[2], kChangedTexels, changed, 0, 0);
  quarter(frames[2], kResolved, resolved, 1, 0);
  quarter(frames[2], kFirstBoundTexels, first_bound, 0, 1);
  // 4: the kept surface resolved again.
  frames[3].Clear(0x1, 0xFF000000);
  on_kept(frames[3]);
  resolve(frames[3], kResolvedAgain);
  on_back(frames[3]);
  quarter(frames[3], kResolvedAgain, resolved, 1, 1);

  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  rg::GuestSnapshot every[4], carried[4];
  // Guest memory when each frame is submitted; it moves on before any is drawn.
  const Rgba changed_at[4] = {kRed, kGreen, kWhite, kWhite}, first_bound_at[4] = {kWhite, kBlue, kRed, kRed};
  for (int n = 0; n < 4; ++n) {
    texels(kChangedTexels, changed_at[n]);
    texels(kFirstBoundTexels, first_bound_at[n]);
    all->Snapshot(frames[n].record(), rex::GuestBase(), every[n]);
    carrying->Snapshot(frames[n].record(), rex::GuestBase(), carried[n]);
  }
  texels(kChangedTexels, kWhite);
  texels(kFirstBoundTexels, kWhite);
  rg::Picture without[4], with[4];
  for (int n = 0; n < 4; ++n) all->Render(frames[n].record(), every[n], without[n]);
  carrying->Render(frames[0].record(), carried[0], with[0]);
  carrying->SetProfiling(true);
  const rg::FrameRenderer::DroppedFrame dropped[] = {{&frames[1].record(), &carried[1]}};
  carrying->CarryDroppedFrames(dropped, {&frames[2].record(), &carried[2]});
  std::vector<std::string> made;
  for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
  carrying->Render(frames[2].record(), carried[2], with[2]);
  carrying->Render(frames[3].record(), carried[3], with[3]);
  const std::vector<rg::PassCost> fourth = carrying->pass_costs();
  carrying->SetProfiling(false);

  EXPECT_EQ(made, (std::vector<std::string>{"00012000 4x4 flat colour", "00012000 4x4 copy into 00061000 4x4"}))
      << "of the dropped frame, what is done to the kept surface with the carry";
  ASSERT_FALSE(fourth.empty());
  EXPECT_EQ(fourth[0].name, "00012000 4x4 clear") << "the dropped frame's clear, made before frame 4 reads it";
  for (int n : {2, 3}) {
    ASSERT_EQ(with[n].width, 8u);
    EXPECT_TRUE(with[n].rgba == without[n].rgba) << "frame " << n + 1 << " as drawn with none dropped";
  }
  // What they show: the changed texture's texels of frame 2, the kept
  // surface's left half red (drawn in frame 2) and its right half white, the
  // first-bound texture's texels of frame 2.
  picture_ = with[2];
  EXPECT_EQ(Pixel(1, 1), kGreen);
  EXPECT_EQ(Pixel(4, 1), kRed);
  EXPECT_EQ(Pixel(7, 2), kWhite);
  EXPECT_EQ(Pixel(2, 6), kBlue);
  picture_ = with[3];
  EXPECT_EQ(Pixel(5, 5), kBlue);
  EXPECT_EQ(Pixel(7, 6), kBlue);
  EXPECT_EQ(Pixel(1, 1), (Rgba{0, 0, 0, 255}));
}

// Frames that copy their picture into two textures in turn: frame 2
// (dropped) draws into a surface (blue, with texture T over its left half)
// and copies it into texture B, frame 3 (the next, drawn) into texture A.
// Frame 3 neither reads nor writes B, so the carry makes none of frame 2's
// clear, draw and copy: they wait. Frame 3 first copies over T (white until
// then): T as frame 2 found it is kept for them. When frame
// 4 shows B before copying into it, they are made just before frame 4 (into
// a stand-in for the surface, which frame 3 drew since and frame 4 copies
// into A as frame 3 left it); when frame 4 copies
// into B first, they never are. Either way frames 3 and 4 draw as with none
// dropped (frame 4 showing frame 2's white and blue where it reads B).
TEST_F(GlFrameRendererTest, CopiesIntoATextureTheNextFrameLeavesAloneWaitUntilAFrameReadsThem) {
  constexpr uint32_t kKept = 0x13000, kSource = 0x14000, kA = 0x63000, kB = 0x64000, kT = 0x65000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto on_kept = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}}); };
  const auto on_back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  // T: another surface cleared, copied whole.
  const auto copy_over_t = [&](RecordBuilder& f, uint32_t colour) {
    f.Add(rg::RenderTargetBind{0, kSource, {4, 4, rg::kLayout8888, 0}}).Clear(0x1, colour);
    f.Add(rg::ResolveTarget{0, 0, kSource, kT, copied, 0, 0, false, {}, 0, 0});
  };
  // The kept surface cleared (with T over its left half), copied into `texture`.
  const auto draw_into = [&](RecordBuilder& f, uint32_t colour, bool t_half, uint32_t texture) {
    on_kept(f);
    f.Clear(0x1, colour);
    if (t_half) PointSampledCopy(f, 89, kT, copied, -1, 1, 0, -1, 1.0f / 4);
    f.Add(rg::ResolveTarget{0, 0, kKept, texture, copied, 0, 0, false, {}, 0, 0});
  };
  // A texture over the whole back buffer, each texel 2 x 2 pixels.
  const auto show = [&](RecordBuilder& f, uint32_t texture) {
    const float h = 1.0f / 8;
    on_back(f);
    f.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kCopy, ShaderRole::kCopy, 88)
        .Declaration({kPosition3, kTexCoordAt12})
        .Texture(0, texture, copied)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
        .Immediate(rg::kPrimitiveQuadList, 20,
                   {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0, 1 - h, -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1});
  };
  RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3);
  copy_over_t(first, 0xFFFFFFFF);
  draw_into(first, 0xFFFFFFFF, false, kA);
  draw_into(first, 0xFFFFFFFF, false, kB);
  show(first, kA);
  draw_into(dropped_frame, 0xFF0000FF, true, kB);
  show(dropped_frame, kB);
  copy_over_t(next, 0xFFFF00FF);
  draw_into(next, 0xFF00FF00, false, kA);
  show(next, kA);
  struct Case {
    const char* name;
    bool reads_first;
  };
  for (const Case& c : {Case{"frame 4 shows B, then copies into it", true}, Case{"frame 4 copies into B first", false}}) {
    RecordBuilder fourth(8, 8, 4);
    if (c.reads_first) {
      show(fourth, kB);
      // The surface as frame 3 left it, into A.
      on_kept(fourth);
      fourth.Add(rg::ResolveTarget{0, 0, kKept, kA, copied, 0, 0, false, {}, 0, 0});
    }
    draw_into(fourth, 0xFF00FFFF, false, kB);
    if (!c.reads_first) show(fourth, kB);
    on_back(fourth);  // the picture: the back buffer
    const RecordBuilder* frames[] = {&first, &dropped_frame, &next, &fourth};
    std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
    ASSERT_TRUE(all && carrying);
    rg::Picture without[4], with[4];
    for (int n = 0; n < 3; ++n) all->Render(frames[n]->record(), rex::GuestBase(), without[n]);
    all->SetProfiling(true);
    all->Render(fourth.record(), rex::GuestBase(), without[3]);
    std::vector<std::string> drawn;
    for (const rg::PassCost& cost : all->pass_costs()) drawn.push_back(cost.name);
    all->Render(next.record(), rex::GuestBase(), without[0]);
    std::vector<std::string> drawn_next;
    for (const rg::PassCost& cost : all->pass_costs()) drawn_next.push_back(cost.name);
    rg::GuestSnapshot snapshots[4];
    for (int n = 0; n < 4; ++n) carrying->Snapshot(frames[n]->record(), rex::GuestBase(), snapshots[n]);
    carrying->Render(first.record(), snapshots[0], with[0]);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    const double share = carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> carried;
    for (const rg::PassCost& cost : carrying->pass_costs()) carried.push_back(cost.name);
    carrying->Render(next.record(), snapshots[2], with[2]);
    std::vector<std::string> made_with_next;
    for (const rg::PassCost& cost : carrying->pass_costs()) made_with_next.push_back(cost.name);
    carrying->Render(fourth.record(), snapshots[3], with[3]);
    std::vector<std::string> made_with_fourth;
    for (const rg::PassCost& cost : carrying->pass_costs()) made_with_fourth.push_back(cost.name);
    carrying->SetProfiling(false);

    EXPECT_EQ(carried, std::vector<std::string>{}) << c.name << ": nothing of frame 2 is made with the carry";
    EXPECT_EQ(share, 0.0) << c.name;
    EXPECT_EQ(made_with_next, drawn_next) << c.name << ": frame 3 overwriting T makes nothing of frame 2";
    std::vector<std::string> expected = drawn;
    if (c.reads_first) {
      expected.insert(expected.begin(), {"00013000 4x4 clear", "00013000 4x4 copy",
                                         "00013000 4x4 copy into 00064000 4x4"});
    }
    EXPECT_EQ(made_with_fourth, expected) << c.name << ": frame 2's chain made before frame 4 only if it reads B";
    for (int n : {2, 3}) {
      ASSERT_EQ(with[n].width, 8u) << c.name;
      EXPECT_TRUE(with[n].rgba == without[n].rgba) << c.name << ": frame " << n + 1 << " as drawn with none dropped";
    }
    picture_ = with[3];
    const Rgba cyan{0, 255, 255, 255};  // 0xFF00FFFF
    EXPECT_EQ(Pixel(1, 1), c.reads_first ? kWhite : cyan) << c.name;
    EXPECT_EQ(Pixel(6, 6), c.reads_first ? kBlue : cyan) << c.name;
    // The surface is as frame 3 left it (green) when frame 4 copies it into A.
    rg::Picture a;
    carrying->ReadTexture(kA, 0, 0, a);
    ASSERT_EQ(a.width, 4u) << c.name;
    picture_ = a;
    EXPECT_EQ(Pixel(0, 0), kGreen) << c.name;
    EXPECT_EQ(Pixel(3, 3), kGreen) << c.name;
  }
}


// Draws `frames` with none dropped, and again with those `dropped` names
// (by index) dropped, each run of them carried before the frame after it
// (into `with`, whose dropped frames stay empty): every frame drawn after a
// drop is expected as drawn with none dropped. Returns the renderer that
// carried, for what its textures hold after (null when none could be made).
std::unique_ptr<rg::FrameRenderer> DrawWithDrops(const std::vector<const RecordBuilder*>& frames,
                                                 const std::set<std::size_t>& dropped,
                                                 std::vector<rg::Picture>& with, const std::string& name) {
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  if (!all || !carrying) {
    ADD_FAILURE() << name << ": no renderer";
    return nullptr;
  }
  const std::size_t count = frames.size();
  std::vector<rg::Picture> without(count);
  with.assign(count, {});
  for (std::size_t n = 0; n < count; ++n) all->Render(frames[n]->record(), rex::GuestBase(), without[n]);
  std::vector<rg::GuestSnapshot> snapshots(count);
  for (std::size_t n = 0; n < count; ++n) carrying->Snapshot(frames[n]->record(), rex::GuestBase(), snapshots[n]);
  std::vector<rg::FrameRenderer::DroppedFrame> waiting;
  bool after_drop = false;
  for (std::size_t n = 0; n < count; ++n) {
    if (dropped.count(n)) {
      waiting.push_back({&frames[n]->record(), &snapshots[n]});
      continue;
    }
    if (!waiting.empty()) {
      carrying->CarryDroppedFrames(waiting, {&frames[n]->record(), &snapshots[n]});
      waiting.clear();
      after_drop = true;
    }
    carrying->Render(frames[n]->record(), snapshots[n], with[n]);
    if (!after_drop) continue;
    EXPECT_EQ(with[n].width, 8u) << name;
    EXPECT_TRUE(with[n].rgba == without[n].rgba) << name << ": frame " << n + 1 << " as drawn with none dropped";
  }
  return carrying;
}

// Frame 1 copies surface K (white) whole into texture A: A takes K's texels,
// and K owes them into the frames after. Frame 2 (dropped) copies K into B,
// which only frame 4 reads (the copy waits), and may then draw red over K's
// left half; frame 3 copies K whole into C (K owes again) and shows C. With
// the red draw the carry makes it, after keeping K as frame 2 found it for
// the waiting copy; without it the copy reads K itself when frame 4's show of
// B makes it. Either way what K owes is given back first, and B is white.
// When frame 3 clears K green before it copies it, K is kept aside for the
// waiting copy (frame 3 draws into a new one): what K owes is given back
// before it is kept.
TEST_F(GlFrameRendererTest, ACarryTakesWhatASurfaceHandedOverBeforeItForItsWaitingCopies) {
  constexpr uint32_t kKept = 0x15000, kA = 0x66000, kB = 0x67000, kC = 0x68000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto on_kept = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}}); };
  const auto copy_kept = [&](RecordBuilder& f, uint32_t texture) {
    f.Add(rg::ResolveTarget{0, 0, kKept, texture, copied, 0, 0, false, {}, 0, 0});
  };
  // A texture over the whole back buffer, each texel 2 x 2 pixels.
  const auto show = [&](RecordBuilder& f, uint32_t texture) { ShowTexture(f, kColourSurface, texture, copied); };
  struct Case {
    const char* name;
    bool red, clears;
  };
  for (const Case& c : {Case{"a red draw over K after the waiting copy", true, false},
                        Case{"the waiting copy alone", false, false},
                        Case{"the waiting copy alone, frame 3 clearing K", false, true}}) {
    const char* name = c.name;
    const bool red = c.red;
    RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
    on_kept(first);
    first.Clear(0x1, 0xFFFFFFFF);
    copy_kept(first, kA);
    show(first, kA);
    on_kept(dropped_frame);
    copy_kept(dropped_frame, kB);
    if (red) {
      dropped_frame.Program(ShaderRole::kFlatColour)
          .Declaration({kPosition4})
          .PixelConstant(0, {1, 0, 0, 1})
          .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4));
  }
  show(dropped_frame, kA);
  on_kept(next);
  if (c.clears) next.Clear(0x1, 0xFF00FF00);
  copy_kept(next, kC);
  show(next, kC);
  show(fourth, kB);
  std::vector<rg::Picture> with;
  if (!DrawWithDrops({&first, &dropped_frame, &next, &fourth}, {1}, with, name) || with[2].width != 8 ||
      with[3].width != 8) {
    continue;
  }
  picture_ = with[2];
  EXPECT_EQ(Pixel(1, 1), c.clears ? kGreen : red ? kRed : kWhite) << name << ": frame 3, K's left half";
  EXPECT_EQ(Pixel(6, 6), c.clears ? kGreen : kWhite) << name << ": frame 3, K's right half";
  picture_ = with[3];
  EXPECT_EQ(Pixel(1, 1), kWhite) << name << ": frame 4, B (K as frame 2 copied it)";
  EXPECT_EQ(Pixel(6, 6), kWhite) << name << ": frame 4, B (K as frame 2 copied it)";
  }
}
// Frame 2 (dropped) clears surface K blue and copies it into B, which only
// frame 4 reads (the copy waits); frame 3 clears K green and copies it whole
// into C, so K owes green when frame 4's show of B makes the waiting copy.
// The chain draws into a stand-in for K (frame 3 overwrote it): B is blue,
// and K's debt waits aside with K (a clear of the stand-in forgives nothing
// of it). Frame 4 then draws red over K's left half and copies K into A:
// K's right half is the green it owed.
TEST_F(GlFrameRendererTest, ASurfaceSetAsideForAWaitingCopyKeepsWhatItOwesForAfter) {
  constexpr uint32_t kKept = 0x16000, kA = 0x69000, kB = 0x6A000, kC = 0x6B000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto clear_kept = [&](RecordBuilder& f, uint32_t colour, uint32_t into) {
    f.Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}}).Clear(0x1, colour);
    f.Add(rg::ResolveTarget{0, 0, kKept, into, copied, 0, 0, false, {}, 0, 0});
  };
  RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
  clear_kept(first, 0xFFFFFFFF, kA);
  ShowTexture(first, kColourSurface, kA, copied);
  clear_kept(dropped_frame, 0xFF0000FF, kB);
  ShowTexture(dropped_frame, kColourSurface, kA, copied);
  clear_kept(next, 0xFF00FF00, kC);
  ShowTexture(next, kColourSurface, kC, copied);
  ShowTexture(fourth, kColourSurface, kB, copied);
  fourth.Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}})
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .Add(rg::ResolveTarget{0, 0, kKept, kA, copied, 0, 0, false, {}, 0, 0})
      .Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}});
  std::vector<rg::Picture> with;
  const std::unique_ptr<rg::FrameRenderer> carrying = DrawWithDrops({&first, &dropped_frame, &next, &fourth}, {1}, with, "");
  ASSERT_TRUE(carrying && with[3].width == 8);
  picture_ = with[3];
  EXPECT_EQ(Pixel(1, 1), kBlue) << "frame 4 shows B as frame 2 copied K into it";
  EXPECT_EQ(Pixel(6, 6), kBlue) << "frame 4 shows B as frame 2 copied K into it";
  rg::Picture a;
  carrying->ReadTexture(kA, 0, 0, a);
  ASSERT_EQ(a.width, 4u);
  picture_ = a;
  EXPECT_EQ(Pixel(0, 0), kRed) << "A: frame 4's red over K's left half";
  EXPECT_EQ(Pixel(3, 3), kGreen) << "A: K's right half as frame 3 left it";
  EXPECT_TRUE(GpuWarnings().empty());
}

// As above, with frame 4 dropped too: it copies surface L into D, which
// frame 5 does not read, so its copy waits as well, and the carry before
// frame 5 makes frame 2's waiting copy first (one chain waits at a time).
// K, which frame 3 overwrote, is set aside for it with the green it owes:
// frame 5's red over K's left half and copy into A show the green on the
// right, and frame 6 shows B blue.
TEST_F(GlFrameRendererTest, ACarryThatRedoesAnOlderChainLeavesTheDebtOfASurfaceItSetsAside) {
  constexpr uint32_t kKept = 0x16000, kOther = 0x17000, kA = 0x69000, kB = 0x6A000, kC = 0x6B000, kD = 0x6C000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  RecordBuilder frames[6] = {RecordBuilder(8, 8, 1), RecordBuilder(8, 8, 2), RecordBuilder(8, 8, 3),
                            RecordBuilder(8, 8, 4), RecordBuilder(8, 8, 5), RecordBuilder(8, 8, 6)};
  CopyIntoBThatWaits(frames, kKept, kA, kB, kC, copied);
  ClearInto(frames[3], kOther, 0xFFFF0000, kD, copied);
  ShowTexture(frames[3], kColourSurface, kC, copied);
  frames[4]
      .Add(rg::RenderTargetBind{0, kKept, {4, 4, rg::kLayout8888, 0}})
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 0, 0, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 4, 4))
      .Add(rg::ResolveTarget{0, 0, kKept, kA, copied, 0, 0, false, {}, 0, 0});
  ShowTexture(frames[4], kColourSurface, kA, copied);
  ShowTexture(frames[5], kColourSurface, kB, copied);
  std::vector<rg::Picture> with;
  const std::unique_ptr<rg::FrameRenderer> carrying = DrawWithDrops(
      {&frames[0], &frames[1], &frames[2], &frames[3], &frames[4], &frames[5]}, {1, 3}, with, "");
  ASSERT_TRUE(carrying && with[4].width == 8 && with[5].width == 8);
  picture_ = with[4];
  EXPECT_EQ(Pixel(1, 1), kRed) << "frame 5 shows A: its red over K's left half";
  EXPECT_EQ(Pixel(6, 6), kGreen) << "frame 5 shows A: K's right half as frame 3 left it";
  picture_ = with[5];
  EXPECT_EQ(Pixel(1, 1), kBlue) << "frame 6 shows B as frame 2 copied K into it";
  EXPECT_TRUE(GpuWarnings().empty());
}

// Frame 2 (dropped) copies K (blue) into B, which only frame 4 or 5 reads:
// the copy waits in a chain, and frame 3 clears K green (K is kept aside
// for the chain). Frames 4 and 5 are dropped together. One of them draws B
// into surface O and copies O into E, which frame 6 shows; the other copies
// a red O into D, naming nothing the chain keeps. Whichever comes first,
// the chain is made before the draw that reads B, and frame 6 shows frame
// 2's blue.
TEST_F(GlFrameRendererTest, ADroppedFrameThatReadsWhatAWaitingChainWritesHasItMadeFirstInItsCarry) {
  constexpr uint32_t kKept = 0x18000, kOther = 0x19000, kA = 0x6D000, kB = 0x6E000, kC = 0x6F000, kD = 0x70000,
                     kE = 0x71000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const auto copy_b_into_e = [&](RecordBuilder& f) {
    f.Add(rg::RenderTargetBind{0, kOther, {4, 4, rg::kLayout8888, 0}}).Clear(0x1, 0xFF000000);
    PointSampledCopy(f, 90, kB, copied, -1, 1, 1, -1, 1.0f / 4);
    f.Add(rg::ResolveTarget{0, 0, kOther, kE, copied, 0, 0, false, {}, 0, 0});
  };
  for (const bool reader_first : {true, false}) {
    const std::string name = reader_first ? "the reader dropped first" : "the reader dropped second";
    RecordBuilder frames[6] = {RecordBuilder(8, 8, 1), RecordBuilder(8, 8, 2), RecordBuilder(8, 8, 3),
                              RecordBuilder(8, 8, 4), RecordBuilder(8, 8, 5), RecordBuilder(8, 8, 6)};
    CopyIntoBThatWaits(frames, kKept, kA, kB, kC, copied);
    RecordBuilder& reader = frames[reader_first ? 3 : 4];
    RecordBuilder& other = frames[reader_first ? 4 : 3];
    copy_b_into_e(reader);
    ShowTexture(reader, kColourSurface, kC, copied);
    ClearInto(other, kOther, 0xFFFF0000, kD, copied);
    ShowTexture(other, kColourSurface, kC, copied);
    ShowTexture(frames[5], kColourSurface, kE, copied);
    std::vector<rg::Picture> with;
    const std::unique_ptr<rg::FrameRenderer> carrying = DrawWithDrops(
        {&frames[0], &frames[1], &frames[2], &frames[3], &frames[4], &frames[5]}, {1, 3, 4}, with, name);
    ASSERT_TRUE(carrying && with[5].width == 8) << name;
    picture_ = with[5];
    EXPECT_EQ(Pixel(1, 1), kBlue) << name << ": frame 6 shows E, B as frame 2 copied K into it";
    EXPECT_EQ(Pixel(6, 6), kBlue) << name;
  }
  EXPECT_TRUE(GpuWarnings().empty());
}

// The race's back buffer is drawn over each frame by a pass that copies the
// scene onto it whole, and carrying a dropped frame's draws under it would
// cost as much as drawing them. A draw that covers every pixel of its one
// target with its program's colour alone (no blend, alpha, depth or stencil
// test, clip plane, write mask or cull keeps any of it) overwrites the
// target before reading it: the dropped frame's draws into it are not made.
// Every other such draw leaves some of the old pixels, and the dropped
// frame's draws are made. Either way the frame after the drop draws the
// picture it draws with none dropped.
TEST_F(GlFrameRendererTest, DrawsUnderAPassThatCoversTheirTargetAreNotCarried) {
  using namespace rg::device_state_names;
  const std::vector<float> whole = FlatQuad(-1, 1, 1, -1, 0.5f, 8, 8);  // clockwise on screen
  const std::vector<float> short_of_right = FlatQuad(-1, 1, 0.75f, -1, 0.5f, 8, 8);
  // One triangle over the whole target, and a rectangle list's three corners.
  const float h = 1.0f / 8;
  const std::vector<float> triangle = {-1 - h, 1 + h, 0.5f, 1, 3 - h, 1 + h, 0.5f, 1, -1 - h, -3 + h, 0.5f, 1};
  const std::vector<float> rectangle = {-1 - h, 1 + h, 0.5f, 1, 1 - h, 1 + h, 0.5f, 1, -1 - h, -1 + h, 0.5f, 1};
  // Two triangles over the target's halves, each with a corner behind the
  // eye (w -1, beyond the far plane too), sharing the diagonal between two
  // corners in front, with a triangle of two corners behind between them: a
  // cube face's box seen from inside. GL draws the part in front of each,
  // reaching past the target's edges.
  const float behind_left[4] = {-1, 1, 0.43f, -1}, behind_right[4] = {1, -1, 0.43f, -1};
  const float front_left[4] = {-1, -1, 0.14f, 1}, front_right[4] = {1, 1, 0.14f, 1};
  const auto corners = [](std::initializer_list<const float*> list, float far = 1) {
    std::vector<float> out;
    for (const float* c : list) out.insert(out.end(), {c[0], c[1], c[2] * far, c[3]});
    return out;
  };
  const std::vector<float> around_the_eye =
      corners({behind_left, front_right, front_left, front_right, behind_right, behind_left, front_right,
               behind_right, front_left});
  const std::vector<float> half_around_the_eye = corners({behind_left, front_right, front_left});
  // A cube face's box as the race draws it: the diagonal between the two
  // corners in front runs from the first centre (its corner's place after
  // the half-pixel shift) out past the opposite one; GL draws that centre
  // with the triangle above the diagonal, whose edges at it lean clear of
  // the row. Without the triangle that GL draws beyond the corner (outside
  // the target), that corner moved a sixteenth of a pixel in leaves the
  // first centre out.
  const auto face_box = [&](float in, bool beyond_the_corner) {
    const float top_left[4] = {-1 + in, 1 - in, 0.14f, 1}, bottom_right[4] = {1, -1, 0.14f, 1};
    const float top_right[4] = {1, 1, 0.43f, -1}, bottom_left[4] = {-1, -1, 0.43f, -1};
    std::vector<float> out = corners({top_left, bottom_right, top_right, top_right, bottom_right, bottom_left,
                                      top_left, bottom_left, bottom_right});
    if (beyond_the_corner) {
      const std::vector<float> beyond = corners({top_right, bottom_left, top_left});
      out.insert(out.end(), beyond.begin(), beyond.end());
    }
    return out;
  };
  const std::vector<float> beyond_the_far_plane =
      corners({behind_left, front_right, front_left, front_right, behind_right, front_left}, 8);
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<float> halved = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  using Setup = std::function<void(RecordBuilder&)>;
  const Setup none = [](RecordBuilder&) {};
  const Setup unculled = [](RecordBuilder& f) { f.State(kCullModeState, kCullNone); };
  struct Case {
    const char* name;
    Setup setup;
    uint32_t primitive;
    std::vector<float> vertices;
    ShaderRole role;
    bool covers;
    float alpha = 0.5f;  // of the pass's colour
  };
  // Blend codes the renderer does not know draw as a factor of one and an
  // added operation.
  constexpr uint32_t kUnknownCode = 0x7FFFFFFF;
  const auto blend = [](uint32_t source, uint32_t destination, uint32_t operation) {
    return [=](RecordBuilder& f) {
      f.State(kAlphaBlendState, 1)
          .State(kSourceBlendState, source)
          .State(kDestinationBlendState, destination)
          .State(kBlendOperationState, operation);
    };
  };
  const Case cases[] = {
      {"a quad over the whole target", none, rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, true},
      {"one triangle over it", none, rg::kPrimitiveTriangleList, triangle, ShaderRole::kFlatColour, true},
      {"a rectangle list's rectangle", none, rg::kPrimitiveRectangleList, rectangle, ShaderRole::kFlatColour, true},
      {"the quad placed by an identity transform",
       [&](RecordBuilder& f) { f.VertexConstants(0, identity); }, rg::kPrimitiveQuadList, whole,
       ShaderRole::kFlatByTransform, true},
      {"a replacing blend", [](RecordBuilder& f) { f.State(kAlphaBlendState, 1); }, rg::kPrimitiveQuadList, whole,
       ShaderRole::kFlatColour, true},
      {"two triangles round the eye sharing an edge in front of it", none, rg::kPrimitiveTriangleList,
       around_the_eye, ShaderRole::kFlatColour, true},
      {"one of them alone", none, rg::kPrimitiveTriangleList, half_around_the_eye, ShaderRole::kFlatColour, false},
      {"a box face whose diagonal ends on the first centre", unculled, rg::kPrimitiveTriangleList,
       face_box(0, true), ShaderRole::kFlatColour, true},
      {"the box face without the triangle beyond that corner", unculled, rg::kPrimitiveTriangleList,
       face_box(0, false), ShaderRole::kFlatColour, true},
      {"that face with the corner inside the first centre", unculled, rg::kPrimitiveTriangleList,
       face_box(1.0f / 64, false), ShaderRole::kFlatColour, false},
      {"the two beyond the far plane", none, rg::kPrimitiveTriangleList, beyond_the_far_plane,
       ShaderRole::kFlatColour, false},
      {"a quad a quarter short of the right edge", none, rg::kPrimitiveQuadList, short_of_right,
       ShaderRole::kFlatColour, false},
      {"the quad halved by its transform", [&](RecordBuilder& f) { f.VertexConstants(0, identity).VertexConstants(0, halved); },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatByTransform, false},
      {"a half-transparent blend",
       [](RecordBuilder& f) {
         f.State(kAlphaBlendState, 1)
             .State(kSourceBlendState, kBlendSourceAlpha)
             .State(kDestinationBlendState, kBlendInverseSourceAlpha);
       },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a blend of one and zero by unknown source and operation codes", blend(kUnknownCode, kBlendZero, kUnknownCode),
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, true},
      {"an opaque pass blended by its alpha with an unknown source code",
       blend(kUnknownCode, kBlendInverseSourceAlpha, kBlendAdd), rg::kPrimitiveQuadList, whole,
       ShaderRole::kFlatColour, true, 1.0f},
      {"the same pass half transparent", blend(kUnknownCode, kBlendInverseSourceAlpha, kBlendAdd),
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"an unknown destination code, drawn as one", blend(kBlendOne, kUnknownCode, kBlendAdd), rg::kPrimitiveQuadList,
       whole, ShaderRole::kFlatColour, false, 1.0f},
      {"an alpha test that fails",
       [](RecordBuilder& f) {
         f.State(kAlphaTestState, 1).State(kAlphaFunctionState, kCompareGreater).State(kAlphaReferenceState, 0xF0);
       },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a cull mode that drops the quad", [](RecordBuilder& f) { f.State(kCullModeState, kCullClockwise); },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a write mask without blue", [](RecordBuilder& f) { f.State(kColourWriteMaskState, 0xB); },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a depth test against a nearer depth", [](RecordBuilder& f) { f.Depth(8, 8).Clear(0x30, 0, 0.25f); },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a clip plane over half",
       [](RecordBuilder& f) {
         f.Add(rg::ClipPlaneSet{0, {1, 0, 0, 0}}).State(kClipPlaneEnableState, 1);
       },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
      {"a viewport over the right half", [](RecordBuilder& f) { f.Add(rg::ViewportSet{4, 0, 4, 8, 0.0f, 1.0f}); },
       rg::kPrimitiveQuadList, whole, ShaderRole::kFlatColour, false},
  };
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  // Frames 1 and 2 clear the back buffer, then draw over the whole of it in
  // their own colour (so frame 2's clear is not made: its quad covers it);
  // frame 2 is dropped.
  const auto drawn_over = [&](uint64_t n, std::array<float, 4> colour) {
    RecordBuilder f(8, 8, n);
    f.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, colour)
        .Immediate(rg::kPrimitiveQuadList, 16, whole);
    return f;
  };
  const RecordBuilder first = drawn_over(1, {1, 0, 0, 1}), dropped_frame = drawn_over(2, {0, 0, 1, 1});
  for (const Case& c : cases) {
    // Frame 3 draws the case's pass, green (at half alpha unless the case
    // says), before anything reads the back buffer.
    RecordBuilder next(8, 8, 3);
    next.State(kCullModeState, kCullCounterClockwise);
    c.setup(next);
    next.Program(c.role).Declaration({kPosition4}).PixelConstant(0, {0, 1, 0, c.alpha}).Immediate(c.primitive, 16,
                                                                                                  c.vertices);
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    const double share = carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    if (c.covers) {
      EXPECT_EQ(share, 0.0) << c.name;
      EXPECT_EQ(made, std::vector<std::string>{}) << c.name;
    } else {
      EXPECT_EQ(share, 0.5) << c.name;
      EXPECT_EQ(made, std::vector<std::string>{"00010000 8x8 flat colour"}) << c.name;
    }
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    // Where the pass leaves old pixels, the dropped frame's blue shows.
    bool blue = false;
    for (std::size_t i = 2; i < without.rgba.size(); i += 4) blue = blue || without.rgba[i] > 0;
    EXPECT_EQ(blue, !c.covers) << c.name;
  }
}

// The race's scene view is never cleared in colour: each frame clears its
// depth (to 0, tested greater-equal), draws its opaque meshes, then fills
// what they left with a backdrop quad at depth 0 whose test passes only
// where no mesh wrote. When every depth write of the pass writes its pixel
// whole (an opaque program under a blend that then keeps nothing), the
// backdrop's test can fail only on pixels a mesh drew, so the pass leaves
// nothing of the old pixels and the dropped frame's draws into the view are
// not made; with a translucent depth writer, a backdrop short of a column,
// a test that can fail where no mesh wrote, or a read of the view in the
// middle, they are. Either way the frame after the drop draws the picture
// it draws with none dropped, and the dropped frame's blue shows in it
// exactly where the pass keeps old pixels.
TEST_F(GlFrameRendererTest, DrawsUnderADepthTestedPassThatFillsWhatItsMeshesLeaveAreNotCarried) {
  using namespace rg::device_state_names;
  // The backdrop as the game places a whole-target quad: -1 .. 1, so that
  // the first column's and row's centres lie on its left and top edges.
  const auto backdrop = [](float right) {
    return std::vector<float>{-1, 1, 0, 1, right, 1, 0, 1, right, -1, 0, 1, -1, -1, 0, 1};
  };
  // A mesh over the left half at depth 0.5, blended by its alpha.
  const auto mesh = [](RecordBuilder& f, float alpha) {
    f.State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendSourceAlpha)
        .State(kDestinationBlendState, kBlendInverseSourceAlpha)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 0, 0, alpha})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 8, 8));
  };
  const auto fill = [](RecordBuilder& f, const std::vector<float>& quad) {
    f.State(kAlphaBlendState, 0)
        .State(kDepthWriteState, 0)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {0, 1, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 16, quad);
  };
  using Setup = std::function<void(RecordBuilder&)>;
  struct Case {
    const char* name;
    Setup pass;
    bool covers;
  };
  const Case cases[] = {
      {"opaque meshes, then the backdrop", [&](RecordBuilder& f) { mesh(f, 1); fill(f, backdrop(1)); }, true},
      {"a stencil test that passes every pixel",
       [&](RecordBuilder& f) {
         f.State(kStencilEnableState, 1).State(kStencilFunctionState, kCompareAlways);
         mesh(f, 1);
         fill(f, backdrop(1));
       },
       true},
      {"the backdrop a column short of the right edge",
       [&](RecordBuilder& f) { mesh(f, 1); fill(f, backdrop(0.75f)); }, false},
      {"a translucent mesh writing depth", [&](RecordBuilder& f) { mesh(f, 0.5f); fill(f, backdrop(1)); }, false},
      {"a backdrop tested less than the cleared depth",
       [&](RecordBuilder& f) {
         mesh(f, 1);
         f.State(kDepthFunctionState, kCompareLess);
         fill(f, backdrop(1));
       },
       false},
      {"a backdrop under a stencil test that fails",
       [&](RecordBuilder& f) {
         mesh(f, 1);
         f.State(kStencilEnableState, 1).State(kStencilFunctionState, kCompareNever);
         fill(f, backdrop(1));
       },
       false},
      {"a copy of the view before the backdrop",
       [&](RecordBuilder& f) {
         mesh(f, 1);
         f.Add(rg::ResolveTarget{0, 0, kColourSurface, 0x61000, {rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0},
                                 0, 0, false, {}, 0, 0});
         fill(f, backdrop(1));
       },
       false},
  };
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  const auto drawn_over = [&](uint64_t n, std::array<float, 4> colour) {
    RecordBuilder f(8, 8, n);
    f.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, colour)
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 8, 8));
    return f;
  };
  const RecordBuilder first = drawn_over(1, {1, 0, 0, 1}), dropped_frame = drawn_over(2, {0, 0, 1, 1});
  for (const Case& c : cases) {
    RecordBuilder next(8, 8, 3);
    next.Depth(8, 8).Clear(0x30, 0, 0.0f).State(kDepthFunctionState, kCompareGreaterEqual);
    c.pass(next);
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    const double share = carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    if (c.covers) {
      EXPECT_EQ(share, 0.0) << c.name;
      EXPECT_EQ(made, std::vector<std::string>{}) << c.name;
    } else {
      EXPECT_EQ(share, 0.5) << c.name;
      EXPECT_EQ(made, std::vector<std::string>{"00010000 8x8 flat colour"}) << c.name;
    }
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    // The copy in the middle keeps every old pixel it copies, none of the
    // picture's: for it the picture cannot show the difference.
    if (std::string(c.name) == "a copy of the view before the backdrop") continue;
    bool blue = false;
    for (std::size_t i = 2; i < without.rgba.size(); i += 4) blue = blue || without.rgba[i] > 0;
    EXPECT_EQ(blue, !c.covers) << c.name;
  }
}

// The same pass drawn as two views, each within its own viewport (the top
// and bottom halves, as a split screen draws them): the depth cleared once,
// each view's opaque meshes, then its backdrop over its viewport. A view
// whose backdrop fills what its meshes leave overwrites its half before
// anything reads it: the dropped frame's draw is not made there (within a
// box around the other half when only one view fills, or with a copy of the
// view between the views, after which the second view's pass keeps what the
// copy read). Either way the frame after the drop draws the picture it draws
// with none dropped, and the dropped frame's blue shows exactly where a view
// keeps old pixels. A blended draw that writes depth spoils the cover of
// what it may reach alone (its viewport, a pixel wider): one in the top view
// leaves the bottom view's cover but for its first row.
TEST_F(GlFrameRendererTest, DrawsUnderPassesWithinViewportsThatFillWhatTheirMeshesLeaveAreNotCarriedThere) {
  using namespace rg::device_state_names;
  const std::vector<float> backdrop = {-1, 1, 0, 1, 1, 1, 0, 1, 1, -1, 0, 1, -1, -1, 0, 1};
  const std::vector<float> short_backdrop = {-1, 1, 0, 1, 0.75f, 1, 0, 1, 0.75f, -1, 0, 1, -1, -1, 0, 1};
  // A dim red added over a view's viewport, writing its depth (nearer than
  // the meshes): where it writes depth, the target keeps what it held under
  // it, so no backdrop after it fills those pixels.
  // With `beyond`, its quad reaches far past the viewport's edges (GL clips
  // it there).
  const auto added_with_depth = [&](RecordBuilder& f, uint32_t top, bool beyond = false) {
    f.Add(rg::ViewportSet{0, top, 8, 4, 0.0f, 1.0f})
        .State(kAlphaBlendState, 1)
        .State(kSourceBlendState, kBlendOne)
        .State(kDestinationBlendState, kBlendOne)
        .State(kDepthWriteState, 1)
        .PixelConstant(0, {0.25f, 0, 0, 0})
        .Immediate(rg::kPrimitiveQuadList, 16,
                   beyond ? std::vector<float>{-3, 3, 0.75f, 1, 3, 3, 0.75f, 1, 3, -3, 0.75f, 1, -3, -3, 0.75f, 1}
                          : FlatQuad(-1, 1, 1, -1, 0.75f, 8, 4));
  };
  // With `added`, the added red between the meshes and the backdrop.
  const auto view = [&](RecordBuilder& f, uint32_t top, const std::vector<float>& fill, bool added = false) {
    f.Add(rg::ViewportSet{0, top, 8, 4, 0.0f, 1.0f})
        .State(kAlphaBlendState, 0)
        .State(kDepthWriteState, 1)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, {1, 0, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 0, -1, 0.5f, 8, 4));
    if (added) added_with_depth(f, top);
    f.State(kAlphaBlendState, 0)
        .State(kDepthWriteState, 0)
        .PixelConstant(0, {0, 1, 0, 1})
        .Immediate(rg::kPrimitiveQuadList, 16, fill);
  };
  const rg::ResolveTarget copy{0, 0, kColourSurface, 0x61000, {rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0},
                               0, 0, false, {}, 0, 0};
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> pass;
    double share;  // of the dropped frame's quad
    // The rows where the dropped frame's blue shows (the copy keeps the old
    // pixels it copies, none of the picture's).
    uint32_t old_rows[2];
  };
  const Case cases[] = {
      {"both views filled", [&](RecordBuilder& f) { view(f, 0, backdrop); view(f, 4, backdrop); }, 0.0, {0, 0}},
      {"the bottom view's backdrop a column short",
       [&](RecordBuilder& f) { view(f, 0, backdrop); view(f, 4, short_backdrop); }, 0.5, {4, 8}},
      {"a copy of the view between the views",
       [&](RecordBuilder& f) {
         view(f, 0, backdrop);
         f.Add(copy);
         view(f, 4, backdrop);
       },
       0.5, {0, 0}},
      // The top view's added triangles write no pixel beyond its viewport:
      // the bottom view still overwrites its half.
      {"the top view adds with depth after its backdrop",
       [&](RecordBuilder& f) {
         view(f, 0, backdrop);
         added_with_depth(f, 0);
         view(f, 4, backdrop);
       },
       0.0, {0, 0}},
      {"the top view adds with depth far beyond its viewport",
       [&](RecordBuilder& f) {
         view(f, 0, backdrop);
         added_with_depth(f, 0, true);
         view(f, 4, backdrop);
       },
       0.0, {0, 0}},
      // The bottom view's backdrop fills nothing where the added draw wrote
      // depth: the dropped frame's blue shows through there.
      {"the bottom view adds with depth before its backdrop",
       [&](RecordBuilder& f) {
         view(f, 0, backdrop);
         view(f, 4, backdrop, true);
       },
       0.5, {4, 8}},
      {"the top view's backdrop a column short",
       [&](RecordBuilder& f) { view(f, 0, short_backdrop); view(f, 4, backdrop); }, 0.5, {0, 4}},
  };
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  const auto drawn_over = [&](uint64_t n, std::array<float, 4> colour) {
    RecordBuilder f(8, 8, n);
    f.Clear(0x1, 0xFF000000)
        .Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, colour)
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 8, 8));
    return f;
  };
  // The dropped frame draws blue over all of it, keeping its alpha (so the
  // draw writes it in part, within what it reaches).
  RecordBuilder dropped_frame(8, 8, 2);
  dropped_frame.State(kColourWriteMaskState, 0x7)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {0, 0, 1, 1})
      .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 8, 8));
  const RecordBuilder first = drawn_over(1, {1, 0, 0, 1});
  for (const Case& c : cases) {
    RecordBuilder next(8, 8, 3);
    next.Depth(8, 8).Clear(0x30, 0, 0.0f).State(kDepthFunctionState, kCompareGreaterEqual);
    c.pass(next);
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    const double share = carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    EXPECT_EQ(share, c.share) << c.name;
    EXPECT_EQ(made.size(), c.share == 0 ? 0u : 1u) << c.name;
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    for (uint32_t y = 0; y < 8; ++y) {
      bool blue = false;
      for (uint32_t x = 0; x < 8; ++x) blue = blue || without.rgba[(y * 8 + x) * 4 + 2] > 0;
      EXPECT_EQ(blue, y >= c.old_rows[0] && y < c.old_rows[1]) << c.name << ", row " << y;
    }
  }
}

// A clear of a depth surface's depth alone overwrites all that the dropped
// frames wrote of it when none of them writes its stencil and it reaches
// all they may reach of it (their colour targets: GL draws only where every
// attachment reaches, whatever size GL holds the surface at). The dropped
// frame draws blue over the back buffer with depth writes; the next frame
// clears the colour and the depth (not the stencil), then draws green at
// the same depth. The dropped frame's draw is not made, unless it writes the
// stencil that the next frame's draw then tests, or draws with a larger
// colour target than the next frame's clear reaches. Either way the frame
// after the drop draws as with none dropped.
TEST_F(GlFrameRendererTest, DepthClearsOverAllThatTheDroppedFramesReachOverwriteTheirDepth) {
  using namespace rg::device_state_names;
  constexpr uint32_t kLarger = 0x15000;
  const auto larger = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kLarger, {16, 16, rg::kLayout8888, 0}}); };
  const auto back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  const auto quad = [](RecordBuilder& f, std::array<float, 4> colour) {
    f.Program(ShaderRole::kFlatColour)
        .Declaration({kPosition4})
        .PixelConstant(0, colour)
        .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 8, 8));
  };
  using Setup = std::function<void(RecordBuilder&)>;
  const Setup none = [](RecordBuilder&) {};
  struct Case {
    const char* name;
    Setup first, dropped, next;  // before the frame's own draws
    bool carried;
  };
  const Case cases[] = {
      {"nothing writes the stencil", none, none, none, false},
      {"the dropped frame writes the stencil the next one tests", none,
       [](RecordBuilder& f) {
         f.State(kStencilEnableState, 1).State(kStencilPassState, rg::kStencilReplace).State(kStencilReferenceState, 1);
       },
       [](RecordBuilder& f) {
         f.State(kStencilEnableState, 1).State(kStencilFunctionState, rg::kCompareEqual).State(kStencilReferenceState, 1);
       },
       true},
      // (The larger target makes GL hold the depth surface at its size for the cases after.)
      {"the depth surface held larger than the targets", [&](RecordBuilder& f) { larger(f); f.Clear(0x31, 0); back(f); },
       none, none, false},
      {"the dropped frame draws with a larger target",
       none, [&](RecordBuilder& f) { larger(f); quad(f, {1, 0, 0, 1}); back(f); }, none, true},
  };
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  for (const Case& c : cases) {
    RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3);
    first.Depth(8, 8);
    c.first(first);
    first.Clear(0x31, 0xFF000000, 1.0f, 0);
    dropped_frame.Depth(8, 8);
    c.dropped(dropped_frame);
    quad(dropped_frame, {0, 0, 1, 1});
    next.Depth(8, 8).Clear(0x11, 0xFF000000, 1.0f);
    c.next(next);
    quad(next, {0, 1, 0, 1});
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    EXPECT_EQ(made.empty(), !c.carried) << c.name << ": " << testing::PrintToString(made);
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    picture_ = without;
    EXPECT_EQ(Pixel(4, 4), kGreen) << c.name;
  }
}

// A copy into a rectangle of a texture writes that rectangle alone. The
// dropped frame copies its (blue) surface into the texture's top left
// quarter; the next frame copies its own (green) into a quarter too and
// then shows the whole texture. The dropped frame's copy is not made when
// the next frame overwrites that quarter before reading the texture, and is
// made when it writes another quarter or reads the texture first; either
// way the next frame draws the picture it draws with none dropped (which
// shows the dropped frame's blue where nothing overwrote it).
TEST_F(GlFrameRendererTest, CopiesIntoPartOfATextureThatTheNextFrameOverwritesFirstAreNotCarried) {
  constexpr uint32_t kKept = 0x13000, kShown = 0x62000;
  const rg::TextureDescription shown{rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
  const auto on_kept = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kKept, {8, 8, rg::kLayout8888, 0}}); };
  const auto on_back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  const auto copy = [&](RecordBuilder& f, bool has_rect, int32_t dx, int32_t dy) {
    f.Add(rg::ResolveTarget{0, 0, kKept, kShown, shown, 0, 0, false, {}, 0, 0, has_rect, {0, 0, 4, 4}, dx, dy});
  };
  // The texture over the whole back buffer, texel for texel.
  const auto show = [&](RecordBuilder& f) {
    const float h = 1.0f / 8;
    f.Program(ShaderRole::kCopy, ShaderRole::kCopy, 86)
        .Declaration({kPosition3, kTexCoordAt12})
        .Texture(0, kShown, shown)
        .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
        .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
        .Immediate(rg::kPrimitiveQuadList, 20,
                   {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0, 1 - h, -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1});
  };
  struct Case {
    const char* name;
    int32_t dx, dy;
    bool read_first;
    bool carried;
  };
  const Case cases[] = {
      {"the same quarter overwritten first", 0, 0, false, false},
      {"another quarter written", 4, 4, false, true},
      {"the texture read before the quarter is written", 0, 0, true, true},
  };
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  // 1: the kept surface white, copied whole.
  RecordBuilder first(8, 8, 1);
  on_kept(first);
  first.Clear(0x1, 0xFFFFFFFF);
  copy(first, false, 0, 0);
  on_back(first);
  show(first);
  // 2 (dropped): blue into the top left quarter.
  RecordBuilder dropped_frame(8, 8, 2);
  on_kept(dropped_frame);
  dropped_frame.Clear(0x1, 0xFF0000FF);
  copy(dropped_frame, true, 0, 0);
  on_back(dropped_frame);
  show(dropped_frame);
  for (const Case& c : cases) {
    RecordBuilder next(8, 8, 3);
    if (c.read_first) show(next);
    on_kept(next);
    next.Clear(0x1, 0xFF00FF00);
    copy(next, true, c.dx, c.dy);
    on_back(next);
    show(next);
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    const std::vector<std::string> expected =
        c.carried ? std::vector<std::string>{"00013000 8x8 clear", "00013000 8x8 copy into 00062000 8x8"}
                  : std::vector<std::string>{};
    EXPECT_EQ(made, expected) << c.name;
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    // The dropped frame's blue is left where the next frame's copy did not reach.
    picture_ = without;
    EXPECT_EQ(Pixel(1, 1), c.dx == 0 ? kGreen : kBlue) << c.name;
    EXPECT_EQ(Pixel(6, 6), c.dx == 0 ? kWhite : kGreen) << c.name;
  }
}

// A texture bound at a unit that the draw's program never samples is not
// read by the draw. The dropped frame copies its (blue) surface into a
// texture that the next frame binds for a draw over the back buffer before
// copying over it whole: at unit 1 beside a white texture at unit 0 under a
// program that samples unit 0 alone, the dropped frame's clear and copy are
// not made; under one that samples unit 1 as well, or with the texture at
// unit 0, they are.
// Either way the next frame draws the picture it draws with none dropped
// (the dropped frame's blue where the texture is sampled).
TEST_F(GlFrameRendererTest, CopiesIntoATextureBoundWhereNoProgramSamplesAreNotCarried) {
  constexpr uint32_t kKept = 0x13000, kCopied = 0x62000, kWhiteTexels = kTextureData + 0x7000;
  const rg::TextureDescription copied{rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
  const rg::TextureDescription white{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, kWhiteTexels, 64};
  const auto texels = ArgbTexels(kWhite, 16);
  std::memcpy(rex::GuestToHost(kWhiteTexels), texels.data(), texels.size());
  const auto on_kept = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kKept, {8, 8, rg::kLayout8888, 0}}); };
  const auto on_back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  const auto copy = [&](RecordBuilder& f) {
    f.Add(rg::ResolveTarget{0, 0, kKept, kCopied, copied, 0, 0, false, {}, 0, 0});
  };
  struct Case {
    const char* name;
    ShaderRole role;
    int copied_unit;  // the other of units 0 and 1 holds the white texture
    bool sampled;
  };
  const Case cases[] = {
      {"a program of unit 0, the copy at unit 1", ShaderRole::kCopy, 1, false},
      {"a program of units 0 and 1, the copy at unit 1", ShaderRole::kTexturedLayer, 1, true},
      {"a program of unit 0, the copy at unit 0", ShaderRole::kCopy, 0, true},
  };
  const auto frame = [&](uint64_t n, uint32_t colour) {
    RecordBuilder f(8, 8, n);
    on_kept(f);
    f.Clear(0x1, colour);
    copy(f);
    on_back(f);
    f.Clear(0x1, 0xFF000000);
    return f;
  };
  const RecordBuilder first = frame(1, 0xFFFFFFFF), dropped_frame = frame(2, 0xFF0000FF);
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  for (const Case& c : cases) {
    RecordBuilder next(8, 8, 3);
    const float h = 1.0f / 8;
    next.Clear(0x1, 0xFF000000)
        .Program(c.role, c.role, 87)
        .Declaration({kPosition3, kTexCoordAt12})
        .VertexConstants(32, {1, 1, 0, 0})
        .PixelConstant(0, {1, 1, 1, 1})
        .Texture(c.copied_unit, kCopied, copied)
        .Texture(1 - c.copied_unit, kWhiteTexels, white)
        .Immediate(rg::kPrimitiveQuadList, 20,
                   {-1 - h, 1 + h, 0, 0, 0, 1 - h, 1 + h, 0, 1, 0, 1 - h, -1 + h, 0, 1, 1, -1 - h, -1 + h, 0, 0, 1});
    // Then the texture is copied over whole (so only the draw may read the dropped frame's copy).
    on_kept(next);
    next.Clear(0x1, 0xFF00FF00);
    copy(next);
    on_back(next);
    rg::Picture without, with;
    all->Render(first.record(), rex::GuestBase(), without);
    all->Render(dropped_frame.record(), rex::GuestBase(), without);
    all->Render(next.record(), rex::GuestBase(), without);
    rg::GuestSnapshot snapshots[3];
    carrying->Snapshot(first.record(), rex::GuestBase(), snapshots[0]);
    carrying->Snapshot(dropped_frame.record(), rex::GuestBase(), snapshots[1]);
    carrying->Snapshot(next.record(), rex::GuestBase(), snapshots[2]);
    carrying->Render(first.record(), snapshots[0], with);
    carrying->SetProfiling(true);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{&dropped_frame.record(), &snapshots[1]}};
    carrying->CarryDroppedFrames(dropped, {&next.record(), &snapshots[2]});
    std::vector<std::string> made;
    for (const rg::PassCost& cost : carrying->pass_costs()) made.push_back(cost.name);
    carrying->SetProfiling(false);
    carrying->Render(next.record(), snapshots[2], with);
    const std::vector<std::string> expected =
        c.sampled ? std::vector<std::string>{"00013000 8x8 clear", "00013000 8x8 copy into 00062000 8x8"}
                  : std::vector<std::string>{};
    EXPECT_EQ(made, expected) << c.name;
    ASSERT_EQ(with.width, 8u) << c.name;
    EXPECT_TRUE(with.rgba == without.rgba) << c.name << ": the frame after the drop as drawn with none dropped";
    picture_ = without;
    EXPECT_EQ(Pixel(3, 3), c.sampled ? kBlue : kWhite) << c.name;
  }
}

// A dropped frame draws two quads into a surface (a blue one inside its top
// left quarter, a green one where each case puts it) and copies that
// quarter into a texture the next frame shows; the next frame clears the
// surface first. The green quad is carried only when it may reach the
// copied quarter: by its corners, or by its viewport when its placement is
// not known (a corner behind the eye), and then only within the part of the
// quarter it may reach. With `whole_copy`, the dropped frame
// also samples the texture (as the frame before left it) over the
// surface's bottom left quarter before the copy overwrites it, and copies
// the whole surface into a texture B the next frame leaves alone: the
// quads outside the quarter then wait, with every command the carry makes,
// until frame 4 shows B (then redone, from the texture as the dropped frame
// found it), or never, when frame 4 copies into B first. Every frame after
// the drop draws as with none dropped.
TEST_F(GlFrameRendererTest, DrawsOutsideEveryRectangleLaterFramesCopyAreNotCarried) {
  constexpr uint32_t kScene = 0x15000, kPiece = 0x66000, kB = 0x67000;
  const rg::TextureDescription piece{rg::kTextureType2D, rg::kLayout8888, 4, 4, 1, 1, 1, 0, 0};
  const rg::TextureDescription whole{rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
  const auto on_scene = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kScene, {8, 8, rg::kLayout8888, 0}}); };
  const auto on_back = [](RecordBuilder& f) { f.Add(rg::RenderTargetBind{0, kColourSurface, {8, 8, rg::kLayout8888, 0}}); };
  const auto copy_piece = [&](RecordBuilder& f) {
    f.Add(rg::ResolveTarget{0, 0, kScene, kPiece, piece, 0, 0, false, {}, 0, 0, true, {0, 0, 4, 4}, 0, 0});
  };
  const auto copy_whole = [&](RecordBuilder& f) {
    f.Add(rg::ResolveTarget{0, 0, kScene, kB, whole, 0, 0, false, {}, 0, 0, false, {}, 0, 0});
  };
  // A texture over clip x0..x1, y0..y1 of the 8 x 8 target, point sampled.
  const auto show = [](RecordBuilder& f, uint32_t texture, const rg::TextureDescription& d, float x0, float y0,
                       float x1, float y1) { PointSampledCopy(f, 90, texture, d, x0, y0, x1, y1, 1.0f / 8); };
  const auto flat = [](RecordBuilder& f, std::array<float, 4> colour, const std::vector<float>& corners) {
    f.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, colour);
    f.Immediate(rg::kPrimitiveQuadList, 16, corners);
  };
  std::vector<float> behind = FlatQuad(0.5f, -0.5f, 1, -1, 0.5f, 8, 8);
  for (float& v : behind) v = -v;  // the same place, every corner at w = -1
  struct Case {
    const char* name;
    std::vector<float> green;
    bool viewport;  // drawn in a viewport over pixels 5 .. 7 of both axes
    bool carried;
    bool at_corner;  // green over the quarter's first texel
    // The pixels the carry draws: 64 for each of the clear, the blue quad
    // and the copy, and the green quad's where it is made: all 64 when what
    // it may reach lies in the quarter, else those of the quarter it reaches
    // (it draws there alone).
    uint32_t carried_pixels;
  };
  const Case cases[] = {
      {"bottom right, outside the copied quarter", FlatQuad(0.5f, -0.5f, 1, -1, 0.5f, 8, 8), false, false, false, 192},
      {"inside the copied quarter", FlatQuad(-1, 1, -0.5f, 0.5f, 0.5f, 8, 8), false, true, true, 256},
      {"across the quarter's edge", FlatQuad(-0.25f, 0.25f, 0.5f, -0.5f, 0.5f, 8, 8), false, true, false, 193},
      {"over all of a viewport outside the quarter", FlatQuad(-1, 1, 1, -1, 0.5f, 3, 3), true, false, false, 192},
      {"corners behind the eye: it may reach anywhere", behind, false, true, false, 208},
  };
  const std::string scene_draws = "00015000 8x8 flat colour";
  for (const bool whole_copy : {false, true}) {
    for (const Case& c : cases) {
      for (const bool fourth_reads_b : {false, true}) {
        if (!whole_copy && fourth_reads_b) continue;
        const std::string name = std::string(c.name) + (whole_copy ? ", copied whole too" : "") +
                                 (fourth_reads_b ? ", frame 4 shows B" : "");
        // 1: the surface white, both textures copied from it.
        RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
        on_scene(first);
        first.Clear(0x1, 0xFFFFFFFF);
        copy_piece(first);
        copy_whole(first);
        // 2 (dropped).
        on_scene(dropped_frame);
        dropped_frame.Clear(0x1, 0xFF000000);
        if (whole_copy) show(dropped_frame, kPiece, piece, -1, 0, 0, -1);
        flat(dropped_frame, {0, 0, 1, 1}, FlatQuad(-0.5f, 0.5f, 0, 0, 0.5f, 8, 8));
        if (c.viewport) dropped_frame.Add(rg::ViewportSet{5, 5, 3, 3, 0, 1});
        flat(dropped_frame, {0, 1, 0, 1}, c.green);
        if (c.viewport) dropped_frame.Add(rg::ViewportSet{0, 0, 8, 8, 0, 1});
        copy_piece(dropped_frame);
        if (whole_copy) copy_whole(dropped_frame);
        on_back(dropped_frame);
        // 3: the surface cleared, the piece shown.
        on_scene(next);
        next.Clear(0x1, 0xFFFF0000);
        on_back(next);
        next.Clear(0x1, 0xFF000000);
        show(next, kPiece, piece, -1, 1, 1, -1);
        // 4: B shown, or copied into first.
        if (!fourth_reads_b) {
          on_scene(fourth);
          copy_whole(fourth);
        }
        on_back(fourth);
        show(fourth, kB, whole, -1, 1, 1, -1);
        const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                                 &fourth.record()};
        std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
        ASSERT_TRUE(all && carrying);
        rg::Picture without[4];
        uint64_t drawn_fragments = 0;  // of both quads, by the renderer that drops none
        for (int n = 0; n < 4; ++n) {
          all->SetProfiling(n == 1);
          all->Render(*frames[n], rex::GuestBase(), without[n]);
          for (const rg::PassCost& cost : all->pass_costs()) {
            drawn_fragments += n == 1 && cost.name == scene_draws ? cost.fragments : 0;
          }
        }
        all->SetProfiling(false);
        const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
        const double share = run.share;
        const std::vector<rg::PassCost>& carried = run.carried;
        const std::vector<rg::PassCost>& made_with_fourth = run.made_with_fourth;
        const rg::Picture(&with)[4] = run.pictures;

        // The scene's quads made with the carry: the blue one, and the green
        // one where it may reach the quarter.
        uint32_t quads = 0;
        uint64_t fragments = 0;
        for (const rg::PassCost& cost : carried) {
          quads += cost.name == scene_draws ? cost.commands : 0;
          fragments += cost.name == scene_draws ? cost.fragments : 0;
        }
        EXPECT_EQ(quads, c.carried ? 2u : 1u) << name;
        // Across the edge, of the green quad's 3 x 3 pixels only its one in
        // the quarter is drawn: fewer fragments shaded (llvmpipe counts them)
        // than with both quads drawn whole.
        if (c.carried_pixels == 193) {
          EXPECT_LT(fragments, drawn_fragments) << name;
        }
        // Of all the frame's pixels (the texture's draw and the copy into B
        // 64 more each).
        EXPECT_DOUBLE_EQ(share, c.carried_pixels / (whole_copy ? 384.0 : 256.0)) << name;
        // Redone before frame 4 when it shows B (the texture's draw, which
        // waits, reads what the carry writes after it): both quads.
        uint32_t redone = 0;
        for (const rg::PassCost& cost : made_with_fourth) redone += cost.name == scene_draws ? cost.commands : 0;
        EXPECT_EQ(redone, fourth_reads_b ? 2u : 0u) << name;
        for (int n : {2, 3}) {
          ASSERT_EQ(with[n].width, 8u) << name;
          EXPECT_TRUE(with[n].rgba == without[n].rgba) << name << ": frame " << n + 1 << " as drawn with none dropped";
        }
        // What frame 3 shows: the copied quarter, blue at its pixels 2 .. 3
        // (each texel 2 x 2 pixels), green at 0 .. 1 when the green quad is there.
        picture_ = with[2];
        EXPECT_EQ(Pixel(5, 5), kBlue) << name;
        EXPECT_EQ(Pixel(0, 0), c.at_corner ? kGreen : (Rgba{0, 0, 0, 255})) << name;
        if (fourth_reads_b) {
          // B: the piece as frame 1 left it (white) over the bottom left
          // quarter, the green quad where each case puts it.
          picture_ = with[3];
          EXPECT_EQ(Pixel(1, 6), kWhite) << name;
          EXPECT_EQ(Pixel(3, 2), kBlue) << name;
        }
      }
    }
  }
}

TEST_F(GlFrameRendererTest, ACarriedDrawIsMadeOnlyInBoxesAroundThePiecesLaterFramesCopy) {
  // A 256 x 256 scene view: cleared black, then a blue quad and a green one
  // over all of it, each added to what is there (a pixel drawn twice shows
  // twice the colour); the dropped frame copies pieces of it into textures
  // of their own, which the next frame shows where they came from.
  constexpr uint32_t kScene = 0x15000, kPieces = 0x70000, kEdge = 256;
  using Piece = std::array<int32_t, 4>;  // x0, y0, x1, y1
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    // The pixels each of the two quads is made in with the carry.
    uint64_t boxed;
  };
  const Case cases[] = {
      {"two pieces far apart: a box each", {{0, 0, 16, 16}, {240, 240, 256, 256}}, 2 * 256},
      {"two pieces close by: one box around both", {{0, 0, 16, 16}, {24, 0, 40, 16}}, 40 * 16},
      // The box of the first two reaches into the third: it takes it in.
      {"a joined box takes in the piece it meets", {{0, 0, 16, 16}, {24, 0, 40, 16}, {18, 8, 22, 200}}, 40 * 200},
      // Of nine boxes apart, the two nearest join (at most eight stay).
      {"nine pieces apart: eight boxes",
       {{0, 0, 16, 16}, {120, 0, 136, 16}, {240, 0, 256, 16}, {0, 120, 16, 136}, {120, 120, 136, 136},
        {240, 120, 256, 136}, {0, 240, 16, 256}, {120, 240, 136, 256}, {240, 240, 256, 256}},
       7 * 256 + 136 * 16},
      {"a piece that is all of the view: the quads made whole", {{0, 0, 256, 256}}, kEdge * kEdge},
  };
  using namespace rg::device_state_names;
  const std::string scene_draws = "00015000 256x256 flat colour";
  for (const Case& c : cases) {
    RecordBuilder first(kEdge, kEdge, 1), dropped_frame(kEdge, kEdge, 2), next(kEdge, kEdge, 3), fourth(kEdge, kEdge, 4);
    const auto on_scene = [](RecordBuilder& f) {
      f.Add(rg::RenderTargetBind{0, kScene, {kEdge, kEdge, rg::kLayout8888, 0}});
    };
    const auto texture_of = [](const Piece& p) {
      return rg::TextureDescription{rg::kTextureType2D, rg::kLayout8888, uint32_t(p[2] - p[0]), uint32_t(p[3] - p[1]),
                                    1, 1, 1, 0, 0};
    };
    on_scene(first);
    first.Clear(0x1, 0xFFFFFFFF);
    on_scene(dropped_frame);
    dropped_frame.Clear(0x1, 0xFF000000);
    const auto quad = [&](std::array<float, 4> colour) {
      dropped_frame.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, colour);
      dropped_frame.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, kEdge, kEdge));
    };
    dropped_frame.State(kAlphaBlendState, 1).State(kSourceBlendState, rg::kBlendOne);
    dropped_frame.State(kDestinationBlendState, rg::kBlendOne);
    quad({0, 0, 1, 0});
    quad({0, 0.25f, 0, 0});
    dropped_frame.State(kAlphaBlendState, 0);
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
      const Piece& p = c.pieces[k];
      dropped_frame.Add(rg::ResolveTarget{0, 0, kScene, kPieces + uint32_t(k) * 0x1000, texture_of(p), 0, 0, false, {},
                                          0, 0, true, {p[0], p[1], p[2], p[3]}, 0, 0});
    }
    // 3: the scene view cleared; each piece shown where it was copied from.
    on_scene(next);
    next.Clear(0x1, 0xFFFF0000);
    next.Add(rg::RenderTargetBind{0, kColourSurface, {kEdge, kEdge, rg::kLayout8888, 0}});
    next.Clear(0x1, 0xFF000000);
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
      const Piece& p = c.pieces[k];
      const auto x = [](int32_t at) { return float(at) / 128 - 1; };
      const auto y = [](int32_t at) { return 1 - float(at) / 128; };
      PointSampledCopy(next, 90, kPieces + uint32_t(k) * 0x1000, texture_of(p), x(p[0]), y(p[1]), x(p[2]), y(p[3]),
                       1.0f / kEdge);
    }
    const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                             &fourth.record()};
    std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
    ASSERT_TRUE(all && carrying);
    rg::Picture without[4];
    for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
    const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
    // Of the frame's pixels: the clear's, the two quads' and each copy's
    // (its source's) 256 x 256 each, but the quads' boxed.
    const double whole = double(kEdge * kEdge), copies = double(c.pieces.size()) * whole;
    EXPECT_DOUBLE_EQ(run.share, (whole + 2.0 * double(c.boxed) + copies) / (3 * whole + copies)) << c.name;
    // The boxes are where the quads are drawn: the fragments shaded (as
    // llvmpipe counts them) are those of the boxes, and of the 2 x 2 blocks
    // along each quad's diagonal shaded by both its triangles (at most two
    // a row and a column of the view more).
    uint64_t quads = 0, fragments = 0;
    for (const rg::PassCost& cost : run.carried) {
      quads += cost.name == scene_draws ? cost.commands : 0;
      fragments += cost.name == scene_draws ? cost.fragments : 0;
    }
    EXPECT_EQ(quads, 2u) << c.name;
    EXPECT_GE(fragments, 2 * c.boxed) << c.name;
    EXPECT_LE(fragments, 2 * (c.boxed + 4 * kEdge)) << c.name;
    ASSERT_EQ(run.pictures[2].width, kEdge) << c.name;
    EXPECT_TRUE(run.pictures[2].rgba == without[2].rgba) << c.name << ": frame 3 as drawn with none dropped";
    // Frame 3 shows the blue and the green added once inside every piece.
    picture_ = run.pictures[2];
    for (const Piece& p : c.pieces) {
      ExpectNear(Pixel(uint32_t(p[0]), uint32_t(p[1])), {0, 64, 255, 255}, c.name);
      ExpectNear(Pixel(uint32_t(p[2] - 1), uint32_t(p[3] - 1)), {0, 64, 255, 255}, c.name);
    }
  }
}

// The 8 x 8 surfaces and one-level textures of the glow carry tests.
const rg::TextureDescription kTexture8x8{rg::kTextureType2D, rg::kLayout8888, 8, 8, 1, 1, 1, 0, 0};
void On8x8(RecordBuilder& f, uint32_t surface) { f.Add(rg::RenderTargetBind{0, surface, {8, 8, rg::kLayout8888, 0}}); }
void CopyWhole8x8(RecordBuilder& f, uint32_t source, uint32_t into) {
  f.Add(rg::ResolveTarget{0, 0, source, into, kTexture8x8, 0, 0, false, {}, 0, 0, false, {}, 0, 0});
}
// The top-left quarter of `source` into `texture` at (at, at).
void CopyQuarter8x8(RecordBuilder& f, uint32_t source, uint32_t texture, int32_t at) {
  f.Add(rg::ResolveTarget{0, 0, source, texture, kTexture8x8, 0, 0, false, {}, 0, 0, true, {0, 0, 4, 4}, at, at});
}
// `scene` cleared to `colour` (a layout 8888 value), then copied whole, or
// its top-left quarter into `texture` at (at, at).
void ClearAndCopy8x8(RecordBuilder& f, uint32_t scene, uint32_t colour, uint32_t texture, int32_t at = -1) {
  On8x8(f, scene);
  f.Clear(0x1, colour);
  if (at < 0) {
    CopyWhole8x8(f, scene, texture);
  } else {
    CopyQuarter8x8(f, scene, texture, at);
  }
}
// The bound target cleared black, then `role`'s program over `texture`
// filtered so, its vertices positions and texture coordinates.
RecordBuilder& ClearForGlow(RecordBuilder& f, uint32_t texture, uint32_t filter, ShaderRole role, uint32_t program) {
  const rg::VertexElementDescription uv{0, 12, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}};
  return f.Clear(0x1, 0xFF000000)
      .Texture(0, texture, kTexture8x8)
      .Sampler(0, rg::kMagFilterState, filter)
      .Sampler(0, rg::kMinFilterState, filter)
      .Program(role, role, program)
      .Declaration({kPosition3, uv});
}
// `surface` cleared black, then a glow sample of `texture`'s texel (t, t)
// (point sampled) onto its pixel (2, 2).
void GlowSampleOnto(RecordBuilder& f, uint32_t surface, uint32_t texture, float t) {
  On8x8(f, surface);
  ClearForGlow(f, texture, rg::kFilterPoint, ShaderRole::kGlowSample, 120)
      .VertexConstants(0, {2, 2, 0.5f, 0})
      .PixelConstant(0, {0, 0, 0, 0})
      .Immediate(rg::kPrimitivePointList, 20, {0, 0, 0, (t + 0.5f) / 8, (t + 0.5f) / 8});
}
// The bound target cleared black, then a white glow quad over it by
// `texture`'s alpha at one place (`at`, both axes, normalised), filtered
// linearly.
void GlowQuadAt(RecordBuilder& f, uint32_t texture, float at) {
  ClearForGlow(f, texture, rg::kFilterLinear, ShaderRole::kGlowQuad, 121)
      .VertexConstants(0, {0, 0, 1, 1})
      .PixelConstant(0, {at, at, 0, 0})
      .PixelConstant(1, {1, 1, 1, 1})
      .State(rg::kAlphaBlendState, 1)
      .State(rg::kSourceBlendState, rg::kBlendSourceAlpha)
      .State(rg::kDestinationBlendState, rg::kBlendInverseSourceAlpha)
      .Immediate(rg::kPrimitiveQuadList, 20, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1})
      .State(rg::kAlphaBlendState, 0);
}

// The dropped frame copies its scene's top-left quarter into T at (0, 0);
// the next frame copies its own into T at (2, 2), shows T's alpha at one
// place (a glow quad's measure, filtered linearly) and then copies its
// quarter into T at (0, 0) again. The dropped frame's copy is needed only
// when that place's filter reaches one of its texels that the next frame's
// first copy leaves: at the centre of the first texel that copy writes it
// reaches none (the texel and the next ones right and down), a quarter of
// a texel up and left of it the texels before it too.
TEST_F(GlFrameRendererTest, ACopyIsCarriedOnlyWhenTheNextFramesFilterAtOnePlaceReachesTexelsItLeaves) {
  constexpr uint32_t kScene = 0x1A000, kT = 0x6C000;
  struct Case {
    const char* name;
    float at;  // the place in T's texels, both axes
    bool carried;
  };
  const Case cases[] = {
      {"at the centre of the next frame's first texel", 2.5f, false},
      {"a quarter texel before it: the texels before are read too", 2.25f, true},
      {"at the centre of a texel inside", 3.5f, false},
  };
  for (const Case& c : cases) {
    RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
    // 1: T opaque white.
    ClearAndCopy8x8(first, kScene, 0xFFFFFFFF, kT);
    // 2 (dropped): the scene clear (alpha 0), its quarter into T at (0, 0).
    ClearAndCopy8x8(dropped_frame, kScene, 0x00000000, kT, 0);
    // 3: the scene at alpha 0x80 into T at (2, 2); a white glow quad over
    // the black picture by T's alpha at the place; the quarter into T at
    // (0, 0).
    ClearAndCopy8x8(next, kScene, 0x80FFFFFF, kT, 2);
    On8x8(next, kColourSurface);
    GlowQuadAt(next, kT, c.at / 8);
    On8x8(next, kScene);
    CopyQuarter8x8(next, kScene, kT, 0);
    On8x8(next, kColourSurface);  // the picture's
    On8x8(fourth, kColourSurface);
    fourth.Clear(0x1, 0xFF000000);
    const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                             &fourth.record()};
    rg::Picture without[4];
    SecondDropped run;
    ASSERT_TRUE(DrawnBothWays(frames, without, run));
    // Carried: the clear and the copy (all of the dropped frame); or nothing.
    EXPECT_DOUBLE_EQ(run.share, c.carried ? 1.0 : 0.0) << c.name;
    ASSERT_EQ(run.pictures[2].width, 8u) << c.name;
    EXPECT_TRUE(run.pictures[2].rgba == without[2].rgba) << c.name << ": frame 3 as drawn with none dropped";
    // The glow shows T's alpha there: the next frame's 0x80, and before its
    // texels a quarter of the dropped frame's 0 and of the 0x80 each way.
    picture_ = run.pictures[2];
    EXPECT_NEAR(Pixel(4, 4).r, c.carried ? 72 : 128, 2) << c.name;
  }
}

// A dropped frame copies part of its scene into a texture T twice: a glow
// sample reads the first copy into a surface that only a frame after the
// next one may read (through a copy into B); the next frame shows T. The
// first copy waits with the sample (with every draw the carry makes) when
// the second overwrites what it wrote of T; when the second lands beside it
// (the next frame overwrites the first's part of T before showing it), what
// the first wrote would wait while the carry writes T: the carry makes
// everything. Either way the frames after the drop draw what they draw with
// none dropped.
TEST_F(GlFrameRendererTest, AGlowSampleOfACopyTheCarryOverwritesWaitsForTheFrameThatReadsIt) {
  constexpr uint32_t kScene = 0x16000, kSampled = 0x17000, kT = 0x68000, kB = 0x69000;
  const rg::TextureDescription& texture = kTexture8x8;
  const auto on = On8x8;
  const auto copy_whole = CopyWhole8x8;
  // The scene's top-left quarter into T at `at`.
  const auto copy_quarter = [&](RecordBuilder& f, int32_t at) { CopyQuarter8x8(f, kScene, kT, at); };
  const auto flat = [](RecordBuilder& f, std::array<float, 4> colour, const std::vector<float>& corners) {
    f.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, colour);
    f.Immediate(rg::kPrimitiveQuadList, 16, corners);
  };
  const auto show = [](RecordBuilder& f, uint32_t shown, const rg::TextureDescription& d) {
    PointSampledCopy(f, 91, shown, d, -1, 1, 1, -1, 1.0f / 8);
  };
  struct Case {
    const char* name;
    int32_t second_at;  // where the second copy lands in T
    bool waits;         // the sample is not made with the carry
  };
  const Case cases[] = {
      {"the second copy over the first", 0, true},
      {"the second copy beside the first, the next frame's over the first", 4, false},
  };
  const std::string sample_draws = "00017000 8x8 glow sample";
  for (const Case& c : cases) {
    for (const bool fourth_reads_b : {true, false}) {
      const std::string name = std::string(c.name) + (fourth_reads_b ? ", frame 4 shows B" : ", frame 4 copies into B");
      RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
      // 1: T and B white.
      on(first, kScene);
      first.Clear(0x1, 0xFFFFFFFF);
      copy_whole(first, kScene, kT);
      copy_whole(first, kScene, kB);
      // 2 (dropped): the quarter blue, copied; the sample of T's texel (1, 1)
      // onto pixel (2, 2) of a black surface, copied into B; then the
      // quarter's top-left 2 x 2 green, the quarter copied again.
      on(dropped_frame, kScene);
      dropped_frame.Clear(0x1, 0xFF000000);
      flat(dropped_frame, {0, 0, 1, 0.5f}, FlatQuad(-1, 1, 0, 0, 0.5f, 8, 8));
      copy_quarter(dropped_frame, 0);
      GlowSampleOnto(dropped_frame, kSampled, kT, 1);
      copy_whole(dropped_frame, kSampled, kB);
      on(dropped_frame, kScene);
      flat(dropped_frame, {0, 1, 0, 1}, FlatQuad(-1, 1, -0.5f, 0.5f, 0.5f, 8, 8));
      copy_quarter(dropped_frame, c.second_at);
      // 3: the scene cleared red (its quarter copied over the first copy's
      // part of T when the second lands beside it); T shown.
      on(next, kScene);
      next.Clear(0x1, 0xFFFF0000);
      if (!c.waits) copy_quarter(next, 0);
      on(next, kColourSurface);
      next.Clear(0x1, 0xFF000000);
      show(next, kT, texture);
      // 4: B shown, or copied into first.
      if (!fourth_reads_b) {
        on(fourth, kScene);
        copy_whole(fourth, kScene, kB);
      }
      on(fourth, kColourSurface);
      show(fourth, kB, texture);
      const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                               &fourth.record()};
      std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
      ASSERT_TRUE(all && carrying);
      rg::Picture without[4];
      for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
      const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
      const rg::Picture(&with)[4] = run.pictures;

      const auto samples = [&](const std::vector<rg::PassCost>& costs) {
        uint32_t n = 0;
        for (const rg::PassCost& cost : costs) n += cost.name == sample_draws ? cost.commands : 0;
        return n;
      };
      EXPECT_EQ(samples(run.carried), c.waits ? 0u : 1u) << name;
      // Redone before frame 4 when it shows B.
      EXPECT_EQ(samples(run.made_with_fourth), c.waits && fourth_reads_b ? 1u : 0u) << name;
      // The frame's draws, clears and copies are 64 pixels each (8 of them):
      // what waits is the first copy, the sampled surface's clear, the
      // sample and the copy into B.
      EXPECT_DOUBLE_EQ(run.share, c.waits ? 4 / 8.0 : 1.0) << name;
      for (int n : {2, 3}) {
        ASSERT_EQ(with[n].width, 8u) << name;
        EXPECT_TRUE(with[n].rgba == without[n].rgba) << name << ": frame " << n + 1 << " as drawn with none dropped";
      }
      // Frame 3 shows T: green, then blue in the quarter the second copy
      // wrote.
      picture_ = with[2];
      const uint32_t at = uint32_t(c.second_at);
      EXPECT_EQ(Pixel(at, at), kGreen) << name;
      EXPECT_EQ(Pixel(at + 3, at + 3), (Rgba{0, 0, 255, 128})) << name;
      if (!c.waits) {
        EXPECT_EQ(Pixel(0, 0), kRed) << name;
      }
      if (fourth_reads_b) {
        // B: the sample of the first copy's blue (its alpha, one half)
        // at pixel (2, 2), black elsewhere.
        picture_ = with[3];
        EXPECT_EQ(Pixel(2, 2), (Rgba{128, 128, 128, 128})) << name;
        EXPECT_EQ(Pixel(5, 5), (Rgba{0, 0, 0, 255})) << name;
      }
    }
  }
}

// The dropped frame copies its scene's top-left quarter into T at (2, 2);
// the next frame copies its own into T at (0, 0) and reads one texel of
// that part alone. The rest of the dropped frame's copy (an L round the
// next frame's corner) only a later frame may read: the copy waits, and is
// redone before a frame that reads there, writing the L alone (the next
// frame's corner stays); never for a frame that overwrites the L first or
// reads only elsewhere. The frames after the drop draw what they draw with
// none dropped.
TEST_F(GlFrameRendererTest, WhatADroppedCopyLeavesInPartsOfATextureTheNextFrameDoesNotUseWaitsForAFrameThatReadsThem) {
  constexpr uint32_t kScene = 0x21000, kT = 0x71000;
  // A white glow quad over the black picture by T's alpha at texel (t, t).
  const auto glow_at = [&](RecordBuilder& f, float t) {
    On8x8(f, kColourSurface);
    GlowQuadAt(f, kT, (t + 0.5f) / 8);
  };
  const auto show = [](RecordBuilder& f) {
    On8x8(f, kColourSurface);
    PointSampledCopy(f, 92, kT, kTexture8x8, -1, 1, 1, -1, 1.0f / 8);
  };
  constexpr Rgba kHalfBlue{0, 0, 255, 128};
  struct Case {
    const char* name;
    int32_t copy_at;  // frame 4's green quarter into T there first (-1: none)
    float glow_at;    // frame 4's glow at that texel (-1: T shown whole)
    bool redone;      // the dropped frame's copy redone before frame 4
  };
  const Case cases[] = {
      {"frame 4 shows T", -1, -1, true},
      {"frame 4 reads a texel of the L", -1, 5, true},
      {"frame 4 copies over the L, then shows T", 2, -1, false},
      {"frame 4 copies over part of the L, then shows T", 4, -1, true},
      {"frame 4 reads a texel of the next frame's corner", -1, 1, false},
  };
  const std::string copies_into_t = "00021000 8x8 copy into 00071000 8x8";
  const auto copies = [&](const std::vector<rg::PassCost>& costs) {
    uint32_t n = 0;
    for (const rg::PassCost& cost : costs) n += cost.name == copies_into_t ? cost.commands : 0;
    return n;
  };
  for (const Case& c : cases) {
    RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
    // 1: T white.
    ClearAndCopy8x8(first, kScene, 0xFFFFFFFF, kT);
    // 2 (dropped): half-alpha blue into T at (2, 2).
    ClearAndCopy8x8(dropped_frame, kScene, 0x800000FF, kT, 2);
    // 3: red into T at (0, 0), read at texel (1, 1).
    ClearAndCopy8x8(next, kScene, 0xFFFF0000, kT, 0);
    glow_at(next, 1);
    // 4: green into T first, or not; then T shown or read at one texel.
    if (c.copy_at >= 0) ClearAndCopy8x8(fourth, kScene, 0xFF00FF00, kT, c.copy_at);
    if (c.glow_at < 0) {
      show(fourth);
    } else {
      glow_at(fourth, c.glow_at);
    }
    const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                             &fourth.record()};
    rg::Picture without[4];
    SecondDropped run;
    ASSERT_TRUE(DrawnBothWays(frames, without, run));
    // Nothing of the dropped frame is made with the carry.
    EXPECT_DOUBLE_EQ(run.share, 0.0) << c.name;
    EXPECT_EQ(copies(run.carried), 0u) << c.name;
    EXPECT_EQ(copies(run.made_with_fourth), (c.redone ? 1u : 0u) + (c.copy_at >= 0 ? 1u : 0u)) << c.name;
    for (int n : {2, 3}) {
      ASSERT_EQ(run.pictures[n].width, 8u) << c.name;
      EXPECT_TRUE(run.pictures[n].rgba == without[n].rgba) << c.name << ": frame " << n + 1 << " as drawn with none dropped";
    }
    picture_ = run.pictures[3];
    if (c.glow_at == 5) {
      EXPECT_NEAR(Pixel(4, 4).r, 128, 2) << c.name;  // the dropped frame's alpha
    } else if (c.glow_at < 0) {
      EXPECT_EQ(Pixel(1, 1), kRed) << c.name;
      EXPECT_EQ(Pixel(3, 3), c.copy_at == 2 ? kGreen : kRed) << c.name;  // the next frame's corner kept
      EXPECT_EQ(Pixel(5, 5), c.copy_at >= 0 ? kGreen : kHalfBlue) << c.name;
      EXPECT_EQ(Pixel(2, 5), c.copy_at == 2 ? kGreen : kHalfBlue) << c.name;
      EXPECT_EQ(Pixel(7, 7), c.copy_at == 4 ? kGreen : kWhite) << c.name;
    }
  }
}

// A dropped frame copies its scene into two parts of a texture T that the
// next frame leaves alone (blue, then green), and a glow sample of the
// second part draws onto a surface the next frame copies and shows. The
// first copy is for frames after the next alone: it waits with every draw
// the carry makes, redone from a copy of T kept before the carry when
// frame 4 shows T, whose result then replaces what the carry wrote of T;
// never when frame 4 copies over T first.
TEST_F(GlFrameRendererTest, ATextureOnlyLaterFramesReadIsRedoneFromItsCopyBeforeTheCarry) {
  constexpr uint32_t kScene = 0x18000, kSampled = 0x19000, kT = 0x6A000, kU = 0x6B000;
  const rg::TextureDescription& texture = kTexture8x8;
  const auto on = On8x8;
  const auto copy_whole = CopyWhole8x8;
  const auto copy_quarter = [&](RecordBuilder& f, int32_t at) { CopyQuarter8x8(f, kScene, kT, at); };
  const auto show = [](RecordBuilder& f, uint32_t shown, const rg::TextureDescription& d) {
    PointSampledCopy(f, 92, shown, d, -1, 1, 1, -1, 1.0f / 8);
  };
  for (const bool fourth_overwrites : {false, true}) {
    const char* name = fourth_overwrites ? "frame 4 copies over T first" : "frame 4 shows T";
    RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), fourth(8, 8, 4);
    // 1: T white.
    on(first, kScene);
    first.Clear(0x1, 0xFFFFFFFF);
    copy_whole(first, kScene, kT);
    // 2 (dropped): the scene blue, its quarter into T at (0, 0); green, into
    // T at (4, 4); T's texel (5, 5) sampled onto pixel (2, 2) of a black
    // surface.
    on(dropped_frame, kScene);
    dropped_frame.Clear(0x1, 0xFF0000FF);
    copy_quarter(dropped_frame, 0);
    dropped_frame.Clear(0x1, 0x8000FF00);
    copy_quarter(dropped_frame, 4);
    GlowSampleOnto(dropped_frame, kSampled, kT, 5);
    // 3: the sampled surface copied into U and shown.
    on(next, kSampled);
    copy_whole(next, kSampled, kU);
    on(next, kColourSurface);
    show(next, kU, texture);
    // 4: T shown (the sampled surface copied over it first).
    if (fourth_overwrites) {
      on(fourth, kSampled);
      copy_whole(fourth, kSampled, kT);
  }
  on(fourth, kColourSurface);
  show(fourth, kT, texture);
  const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(), &fourth.record()};
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  rg::Picture without[4];
  for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
  const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
  const auto copies_into_t = [](const std::vector<rg::PassCost>& costs) {
    uint32_t n = 0;
    for (const rg::PassCost& cost : costs) n += cost.name == "00018000 8x8 copy into 0006A000 8x8" ? cost.commands : 0;
    return n;
  };
  // The carry makes the second copy (the sample reads it); both are made
  // again before frame 4 when it shows T.
  EXPECT_EQ(copies_into_t(run.carried), 1u) << name;
  EXPECT_EQ(copies_into_t(run.made_with_fourth), fourth_overwrites ? 0u : 2u) << name;
  for (int n : {2, 3}) {
    ASSERT_EQ(run.pictures[n].width, 8u) << name;
    EXPECT_TRUE(run.pictures[n].rgba == without[n].rgba)
        << name << ": frame " << n + 1 << " as drawn with none dropped";
  }
  // Frame 3: the sample of the green's alpha at (2, 2).
  picture_ = run.pictures[2];
  EXPECT_EQ(Pixel(2, 2), (Rgba{128, 128, 128, 128})) << name;
  // Frame 4: T's first quarter blue, its last green, the rest white (or
  // the sampled surface: black, the sample at (2, 2)).
  picture_ = run.pictures[3];
  EXPECT_EQ(Pixel(1, 1), fourth_overwrites ? (Rgba{0, 0, 0, 255}) : kBlue) << name;
  EXPECT_EQ(Pixel(6, 6), fourth_overwrites ? (Rgba{0, 0, 0, 255}) : (Rgba{0, 255, 0, 128})) << name;
  EXPECT_EQ(Pixel(6, 1), fourth_overwrites ? (Rgba{0, 0, 0, 255}) : kWhite) << name;
  // The same four frames again and again, frame 2 dropped each time. Once
  // redone, a chain of every command the carry made cost more than making
  // them all with the carry: the next carries make both copies (nothing
  // waits) for a while, then one waits again. A chain never redone does not
  // change what the next carry makes.
  const auto drawn_as_without = [&](const SecondDropped& again, int cycle) {
    for (int n : {2, 3}) {
      EXPECT_TRUE(again.pictures[n].rgba == without[n].rgba)
          << name << ", cycle " << cycle << ": frame " << n + 1 << " as drawn with none dropped";
    }
  };
  const SecondDropped again = DrawWithTheSecondDropped(*carrying, frames);
  EXPECT_EQ(copies_into_t(again.carried), fourth_overwrites ? 1u : 2u) << name;
  EXPECT_EQ(copies_into_t(again.made_with_fourth), 0u) << name;
  drawn_as_without(again, 2);
  if (!fourth_overwrites) {
    constexpr int kMostCycles = 200;
    int cycle = 3;
    for (; cycle <= kMostCycles; ++cycle) {
      const SecondDropped later = DrawWithTheSecondDropped(*carrying, frames);
      drawn_as_without(later, cycle);
      const uint32_t carried = copies_into_t(later.carried);
      ASSERT_TRUE(carried == 1 || carried == 2) << name << ", cycle " << cycle;
      if (carried == 2) continue;
      // Waiting again: redone before frame 4, as the first time.
      EXPECT_EQ(copies_into_t(later.made_with_fourth), 2u) << name << ", cycle " << cycle;
      break;
    }
    EXPECT_LE(cycle, kMostCycles) << name << ": the copy waits again after a while";
    EXPECT_GT(cycle, 3) << name;
  }
  }
}

// A dropped frame draws two added quads over all of a 64 x 64 scene view,
// copies a piece of it into part of a texture R and the whole of it into W;
// the next frame clears the view and leaves R and W alone, so all of it
// waits. Frame 4 copies into another part of R, which redoes the chain
// before it: when frame 4 copies over W first, the redo leaves the copy into
// W out and makes the quads only in a box around the piece R takes; when
// frame 4 leaves W alone (a later frame may read it), the quads are made
// whole and W is written. Either way R, W and frame 4's picture are as with
// none dropped.
TEST_F(GlFrameRendererTest, ARedoneChainMakesOnlyWhatTheFrameThatRedoesItDoesNotOverwriteFirst) {
  constexpr uint32_t kScene = 0x1A000, kOther = 0x1B000, kR = 0x6C000, kW = 0x6D000, kEdge = 64;
  const rg::TextureDescription texture{rg::kTextureType2D, rg::kLayout8888, kEdge, kEdge, 1, 1, 1, 0, 0};
  const auto on = [](RecordBuilder& f, uint32_t surface) {
    f.Add(rg::RenderTargetBind{0, surface, {kEdge, kEdge, rg::kLayout8888, 0}});
  };
  const auto copy_whole = [&](RecordBuilder& f, uint32_t source, uint32_t into) {
    f.Add(rg::ResolveTarget{0, 0, source, into, texture, 0, 0, false, {}, 0, 0, false, {}, 0, 0});
  };
  // `source`'s 16 x 16 pixels at (at, at) into R at the same place.
  const auto copy_piece = [&](RecordBuilder& f, uint32_t source, int32_t at) {
    f.Add(rg::ResolveTarget{0, 0, source, kR, texture, 0, 0, false, {}, 0, 0, true, {at, at, at + 16, at + 16}, at, at});
  };
  using namespace rg::device_state_names;
  const std::string scene_draws = "0001A000 64x64 flat colour", copy_into_w = "0001A000 64x64 copy into 0006D000 64x64";
  for (const bool fourth_overwrites_w : {true, false}) {
    const char* name = fourth_overwrites_w ? "frame 4 copies over W first" : "frame 4 leaves W alone";
    RecordBuilder first(kEdge, kEdge, 1), dropped_frame(kEdge, kEdge, 2), next(kEdge, kEdge, 3), fourth(kEdge, kEdge, 4);
    // 1: R and W white.
    on(first, kScene);
    first.Clear(0x1, 0xFFFFFFFF);
    copy_whole(first, kScene, kR);
    copy_whole(first, kScene, kW);
    // 2 (dropped): black, a blue and a green quad added over all of it.
    on(dropped_frame, kScene);
    dropped_frame.Clear(0x1, 0xFF000000);
    dropped_frame.State(kAlphaBlendState, 1).State(kSourceBlendState, rg::kBlendOne);
    dropped_frame.State(kDestinationBlendState, rg::kBlendOne);
    for (const std::array<float, 4> colour : {std::array<float, 4>{0, 0, 1, 0}, std::array<float, 4>{0, 0.25f, 0, 0}}) {
      dropped_frame.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, colour);
      dropped_frame.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, kEdge, kEdge));
    }
    dropped_frame.State(kAlphaBlendState, 0);
    copy_piece(dropped_frame, kScene, 0);
    copy_whole(dropped_frame, kScene, kW);
    // 3: the view cleared red; the picture its own.
    on(next, kScene);
    next.Clear(0x1, 0xFFFF0000);
    on(next, kColourSurface);
    next.Clear(0x1, 0xFF000000);
    // 4: another surface yellow, a piece of it into R (and the whole over
    // W); R shown.
    on(fourth, kOther);
    fourth.Clear(0x1, 0xFFFFFF00);
    copy_piece(fourth, kOther, 32);
    if (fourth_overwrites_w) copy_whole(fourth, kOther, kW);
    on(fourth, kColourSurface);
    PointSampledCopy(fourth, 93, kR, texture, -1, 1, 1, -1, 1.0f / kEdge);
    const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                             &fourth.record()};
    std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
    ASSERT_TRUE(all && carrying);
    rg::Picture without[4];
    for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
    const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
    EXPECT_EQ(run.share, 0.0) << name << ": all of frame 2 waits";
    EXPECT_TRUE(run.carried.empty()) << name;
    uint32_t quads = 0, copies_into_w = 0;
    uint64_t fragments = 0;
    for (const rg::PassCost& cost : run.made_with_fourth) {
      quads += cost.name == scene_draws ? cost.commands : 0;
      fragments += cost.name == scene_draws ? cost.fragments : 0;
      copies_into_w += cost.name == copy_into_w ? cost.commands : 0;
    }
    EXPECT_EQ(quads, 2u) << name << ": the quads are redone before frame 4";
    EXPECT_EQ(copies_into_w, fourth_overwrites_w ? 0u : 1u) << name;
    // Within the piece's box: its 16 x 16 pixels, and the 2 x 2 blocks along
    // each quad's diagonal shaded by both its triangles.
    const uint64_t each = fourth_overwrites_w ? 16 * 16 : kEdge * kEdge;
    EXPECT_GE(fragments, 2 * each) << name;
    EXPECT_LE(fragments, 2 * (each + 4 * kEdge)) << name;
    ASSERT_EQ(run.pictures[3].width, kEdge) << name;
    EXPECT_TRUE(run.pictures[3].rgba == without[3].rgba) << name << ": frame 4 as drawn with none dropped";
    // R: the quads' blue and green at the first piece, yellow at the second,
    // white elsewhere.
    picture_ = run.pictures[3];
    ExpectNear(Pixel(0, 0), {0, 64, 255, 255}, name);
    ExpectNear(Pixel(15, 15), {0, 64, 255, 255}, name);
    EXPECT_EQ(Pixel(40, 40), (Rgba{255, 255, 0, 255})) << name;
    EXPECT_EQ(Pixel(20, 4), kWhite) << name;
    rg::Picture w_with, w_without;
    carrying->ReadTexture(kW, 0, 0, w_with);
    all->ReadTexture(kW, 0, 0, w_without);
    ASSERT_EQ(w_with.width, kEdge) << name;
    EXPECT_TRUE(w_with.rgba == w_without.rgba) << name << ": W as written with none dropped";
    picture_ = w_with;
    if (fourth_overwrites_w) {
      EXPECT_EQ(Pixel(50, 50), (Rgba{255, 255, 0, 255})) << name;
    } else {
      ExpectNear(Pixel(50, 50), {0, 64, 255, 255}, name);
    }
  }
}

// A dropped frame clears its scene and copies it into a texture T that only
// the last frame shows; the next frame clears the scene again, and frames
// between that name neither the scene nor T leave the clear and the copy
// waiting: they are made with the last frame, which draws what it draws with
// none dropped.
TEST_F(GlFrameRendererTest, FramesThatNameNothingAChainKeepsLeaveItWaiting) {
  constexpr uint32_t kScene = 0x1E000, kT = 0x6C000, kOther = 0x1F000;
  RecordBuilder first(8, 8, 1), dropped_frame(8, 8, 2), next(8, 8, 3), last(8, 8, 6);
  On8x8(first, kScene);
  first.Clear(0x1, 0xFFFFFFFF);
  CopyWhole8x8(first, kScene, kT);
  On8x8(dropped_frame, kScene);
  dropped_frame.Clear(0x1, 0xFF0000FF);
  CopyWhole8x8(dropped_frame, kScene, kT);
  On8x8(next, kScene);
  next.Clear(0x1, 0xFFFF0000);
  std::vector<RecordBuilder> between;
  for (uint64_t n : {4, 5}) {
    RecordBuilder& f = between.emplace_back(8, 8, n);
    On8x8(f, kOther);
    f.Clear(0x1, 0xFF00FF00);
  }
  On8x8(last, kColourSurface);
  PointSampledCopy(last, 93, kT, kTexture8x8, -1, 1, 1, -1, 1.0f / 8);
  const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(),
                                           &between[0].record(), &between[1].record(), &last.record()};
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  rg::Picture without[6], with[6];
  rg::GuestSnapshot snapshots[6];
  for (int n = 0; n < 6; ++n) {
    all->Render(*frames[n], rex::GuestBase(), without[n]);
    carrying->Snapshot(*frames[n], rex::GuestBase(), snapshots[n]);
  }
  carrying->Render(*frames[0], snapshots[0], with[0]);
  carrying->SetProfiling(true);
  const rg::FrameRenderer::DroppedFrame dropped[] = {{frames[1], &snapshots[1]}};
  carrying->CarryDroppedFrames(dropped, {frames[2], &snapshots[2]});
  const auto copies_into_t = [&] {
    uint32_t n = 0;
    for (const rg::PassCost& cost : carrying->pass_costs()) {
      n += cost.name == "0001E000 8x8 copy into 0006C000 8x8" ? cost.commands : 0;
    }
    return n;
  };
  EXPECT_EQ(copies_into_t(), 0u) << "the copy waits";
  for (int n = 2; n < 6; ++n) {
    carrying->Render(*frames[n], snapshots[n], with[n]);
    EXPECT_EQ(copies_into_t(), n == 5 ? 1u : 0u) << "frame " << n + 1;
    EXPECT_TRUE(with[n].rgba == without[n].rgba) << "frame " << n + 1 << " as drawn with none dropped";
  }
  carrying->SetProfiling(false);
  // The last frame shows T: the dropped frame's blue.
  picture_ = with[5];
  EXPECT_EQ(Pixel(3, 3), (Rgba{0, 0, 255, 255}));
}

// A dropped frame adds three quads over all of a 64 x 64 scene view, one
// quad inside the piece A it copies last into a texture T (which only frame
// 4 shows), and one inside another piece B it copies into U (which the next
// frame shows). The copy into T cannot wait alone (the quad inside B writes
// the view after the quad inside A, which only that copy needs); once a chain
// of every command the carry made has been redone (the first carry's), such
// chains pause, and the plan taking each draw to write anywhere would let
// the copy into T wait only by making the three quads over the whole view:
// it costs more than making everything of the first plan, whose quads are
// made in boxes around A and B, so that one is made with nothing waiting.
TEST_F(GlFrameRendererTest, TheCarryMakesEverythingWhenWaitingCostsMoreThanItSaves) {
  constexpr uint32_t kScene = 0x1C000, kT = 0x6E000, kU = 0x6F000, kEdge = 64;
  const rg::TextureDescription whole{rg::kTextureType2D, rg::kLayout8888, kEdge, kEdge, 1, 1, 1, 0, 0};
  const rg::TextureDescription piece{rg::kTextureType2D, rg::kLayout8888, 16, 16, 1, 1, 1, 0, 0};
  const auto on = [](RecordBuilder& f, uint32_t surface) {
    f.Add(rg::RenderTargetBind{0, surface, {kEdge, kEdge, rg::kLayout8888, 0}});
  };
  using namespace rg::device_state_names;
  RecordBuilder first(kEdge, kEdge, 1), dropped_frame(kEdge, kEdge, 2), next(kEdge, kEdge, 3), fourth(kEdge, kEdge, 4);
  // 1: T and U white.
  on(first, kScene);
  first.Clear(0x1, 0xFFFFFFFF);
  first.Add(rg::ResolveTarget{0, 0, kScene, kT, whole, 0, 0, false, {}, 0, 0, false, {}, 0, 0});
  first.Add(rg::ResolveTarget{0, 0, kScene, kU, piece, 0, 0, false, {}, 0, 0, true, {48, 48, 64, 64}, 0, 0});
  // 2 (dropped).
  on(dropped_frame, kScene);
  dropped_frame.Clear(0x1, 0xFF000000);
  dropped_frame.State(kAlphaBlendState, 1).State(kSourceBlendState, rg::kBlendOne);
  dropped_frame.State(kDestinationBlendState, rg::kBlendOne);
  const auto quad = [&](std::array<float, 4> colour, float x0, float y0, float x1, float y1) {
    dropped_frame.Program(ShaderRole::kFlatColour).Declaration({kPosition4}).PixelConstant(0, colour);
    dropped_frame.Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(x0, y0, x1, y1, 0.5f, kEdge, kEdge));
  };
  for (int n = 0; n < 3; ++n) quad({0, 0, 0.25f, 0}, -1, 1, 1, -1);
  quad({0.5f, 0, 0, 0}, -1, 1, -0.5f, 0.5f);  // inside A: pixels 0..15
  quad({0, 1, 0, 0}, 0.5f, -0.5f, 1, -1);     // inside B: pixels 48..63
  dropped_frame.State(kAlphaBlendState, 0);
  dropped_frame.Add(rg::ResolveTarget{0, 0, kScene, kU, piece, 0, 0, false, {}, 0, 0, true, {48, 48, 64, 64}, 0, 0});
  dropped_frame.Add(rg::ResolveTarget{0, 0, kScene, kT, whole, 0, 0, false, {}, 0, 0, true, {0, 0, 16, 16}, 0, 0});
  // 3: the view cleared; U shown. 4: T shown.
  on(next, kScene);
  next.Clear(0x1, 0xFFFF0000);
  on(next, kColourSurface);
  PointSampledCopy(next, 94, kU, piece, -1, 1, 1, -1, 1.0f / kEdge);
  on(fourth, kColourSurface);
  PointSampledCopy(fourth, 95, kT, whole, -1, 1, 1, -1, 1.0f / kEdge);
  const rg::FrameRecord* const frames[] = {&first.record(), &dropped_frame.record(), &next.record(), &fourth.record()};
  std::unique_ptr<rg::FrameRenderer> all = rg::FrameRenderer::Create(), carrying = rg::FrameRenderer::Create();
  ASSERT_TRUE(all && carrying);
  rg::Picture without[4];
  for (int n = 0; n < 4; ++n) all->Render(*frames[n], rex::GuestBase(), without[n]);
  const std::string scene_draws = "0001C000 64x64 flat colour", copy_into_t = "0001C000 64x64 copy into 0006E000 64x64";
  const auto count = [](const std::vector<rg::PassCost>& costs, const std::string& name, bool fragments) {
    uint64_t n = 0;
    for (const rg::PassCost& cost : costs) n += cost.name == name ? (fragments ? cost.fragments : cost.commands) : 0;
    return n;
  };
  const SecondDropped run = DrawWithTheSecondDropped(*carrying, frames);
  EXPECT_EQ(count(run.carried, copy_into_t, false), 0u) << "the first carry: the copy into T waits with every command";
  EXPECT_EQ(count(run.made_with_fourth, copy_into_t, false), 1u) << "the first carry: redone before frame 4";
  const SecondDropped again = DrawWithTheSecondDropped(*carrying, frames);
  EXPECT_EQ(count(again.carried, copy_into_t, false), 1u) << "the second carry: nothing waits";
  EXPECT_EQ(count(again.made_with_fourth, copy_into_t, false), 0u);
  // Of the frame's eight commands (4096 pixels each): the clear, the three
  // quads within A and B (512 pixels each), the two small quads and the two
  // copies.
  EXPECT_DOUBLE_EQ(again.share, (4096 + 3 * 512 + 4 * 4096) / (8 * 4096.0));
  EXPECT_EQ(count(again.carried, scene_draws, false), 5u);
  // The shaded fragments: the boxes' (and the small quads' 256 each), and the
  // 2 x 2 blocks along each quad's diagonal shaded by both its triangles.
  const uint64_t fragments = count(again.carried, scene_draws, true);
  EXPECT_GE(fragments, 3 * 512u + 2 * 256u);
  EXPECT_LE(fragments, 3 * 512u + 2 * 256u + 5 * 4 * 64u);
  for (const SecondDropped* cycle : {&run, &again}) {
    for (int n : {2, 3}) {
      ASSERT_EQ(cycle->pictures[n].width, kEdge);
      EXPECT_TRUE(cycle->pictures[n].rgba == without[n].rgba) << "frame " << n + 1 << " as drawn with none dropped";
    }
  }
  // Frame 3 shows B (the three quads' blue and the green), frame 4 T (A's
  // blue and red at the top left, white elsewhere).
  picture_ = again.pictures[2];
  ExpectNear(Pixel(20, 20), {0, 255, 191, 255}, "frame 3");
  picture_ = again.pictures[3];
  ExpectNear(Pixel(12, 12), {128, 0, 191, 255}, "frame 4");
  EXPECT_EQ(Pixel(40, 40), kWhite);
}

// The xenos plug-in's drawing thread held by its test hook (a drawing that
// takes its time): the frames submitted meanwhile do not wait for it; two
// wait, and each frame after them drops the older of the two, and once the
// drawing goes on the two are drawn. A frame to capture is never dropped:
// a frame submitted after it waits until it is taken, and it is drawn and
// written.
TEST(XenosGraphicsSystem, WhileTheDrawingIsBusyFramesAreDroppedButNeverOneToCapture) {
  rex::InitializeGuestMemory();
  vk8test::TempDir dir;
  ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", "5"));
  auto system = std::make_unique<rg::XenosGraphicsSystem>();
  ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", ""));
  ASSERT_TRUE(system->draws()) << "no OpenGL 3.3 context";
  system->InitializeShaderStorage(dir.path(), 0, false);
  std::mutex mutex;
  std::condition_variable released;
  bool go_on = false;
  std::vector<uint64_t> drawn;
  system->SetDrawHookForTesting([&](uint64_t frame_number) {
    std::unique_lock lock(mutex);
    drawn.push_back(frame_number + 1);
    released.wait(lock, [&] { return go_on; });
  });
  // Frame n clears to its own colour.
  const auto frame = [](uint64_t n) {
    RecordBuilder f(8, 8, n - 1);
    f.Clear(0x1, 0xFF000000 | uint32_t(n * 40));
    return std::make_shared<rg::FrameRecord>(f.record());
  };
  system->SubmitFrame(frame(1));
  vk8test::AwaitTrue([&] {
    std::lock_guard lock(mutex);
    return !drawn.empty();
  });
  // While frame 1 is drawn: none of these waits (2 and 3 are dropped).
  for (uint64_t n = 2; n <= 5; ++n) system->SubmitFrame(frame(n));
  std::thread after_capture([&] { system->SubmitFrame(frame(6)); });
  {
    std::lock_guard lock(mutex);
    go_on = true;
  }
  released.notify_all();
  after_capture.join();
  system->WaitForDrawing();
  EXPECT_EQ(drawn, (std::vector<uint64_t>{1, 4, 5, 6}));
  EXPECT_FALSE(system->DroppingPaused()) << "the dropped frames' clears were not made";
  rg::GraphicsSystem::FrameCounts counts;
  ASSERT_TRUE(system->CountFrames(counts));
  EXPECT_EQ(counts.drawn, 4u);
  EXPECT_EQ(counts.dropped, 2u);
  const std::string file = vk8test::ReadFile(dir.path() / "frame_5.png");
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
  ASSERT_EQ(texels.size(), 8u * 8 * 4);
  EXPECT_EQ((std::vector<int>{texels[0], texels[1], texels[2], texels[3]}), (std::vector<int>{0, 0, 200, 255}))
      << "frame 5's own picture";
  system.reset();
}

// A capture request (RequestFrameCapture) writes the next frame submitted
// after it, once: the frames before and after it are not written, and a
// second request writes the frame after it in turn. The file is the picture
// the window shows: opaque, whatever alpha the target was cleared to (each
// frame clears to alpha 0 here), its colours as drawn.
TEST(XenosGraphicsSystem, ARequestedCaptureWritesTheNextFrameSubmittedOnce) {
  rex::InitializeGuestMemory();
  vk8test::TempDir dir;
  auto system = std::make_unique<rg::XenosGraphicsSystem>();
  ASSERT_TRUE(system->draws()) << "no OpenGL 3.3 context";
  system->InitializeShaderStorage(dir.path(), 0, false);
  rg::TakeFrameCaptureRequest();  // none left from elsewhere
  const auto submit = [&](uint64_t n) {
    RecordBuilder f(8, 8, n - 1);
    f.Clear(0x1, uint32_t(n * 40));
    system->SubmitFrame(std::make_shared<rg::FrameRecord>(f.record()));
    system->WaitForDrawing();
  };
  submit(1);
  rg::RequestFrameCapture();
  submit(2);
  submit(3);
  rg::RequestFrameCapture();
  submit(4);
  submit(5);
  for (uint64_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(std::filesystem::exists(dir.path() / fmt::format("frame_{}.png", n)), n == 2 || n == 4);
  }
  const std::string file = vk8test::ReadFile(dir.path() / "frame_4.png");
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
  ASSERT_EQ(texels.size(), 8u * 8 * 4);
  EXPECT_EQ(texels[2], 160) << "frame 4's own picture";
  EXPECT_EQ(texels[3], 255) << "opaque, as the window shows it";
  system.reset();
}

// The null plug-in draws nothing, except a frame to capture (named by
// gpu_capture_frame, or the next one after RequestFrameCapture): that frame
// is drawn on its own as it is submitted and written with its own picture;
// the frames between are not written.
TEST(NullGraphicsSystem, AFrameToCaptureIsDrawnOnItsOwnAndWrittenWithItsPicture) {
  rex::InitializeGuestMemory();
  vk8test::TempDir dir;
  ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", "2"));
  auto system = std::make_unique<rg::NullGraphicsSystem>();
  ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", ""));
  system->InitializeShaderStorage(dir.path(), 0, false);
  rg::TakeFrameCaptureRequest();  // none left from elsewhere
  const auto submit = [&](uint64_t n) {
    RecordBuilder f(8, 8, n - 1);
    f.Clear(0x1, uint32_t(n * 40));
    system->SubmitFrame(std::make_shared<rg::FrameRecord>(f.record()));
  };
  submit(1);
  submit(2);
  submit(3);
  rg::RequestFrameCapture();
  submit(4);
  submit(5);
  for (uint64_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const auto path = dir.path() / fmt::format("frame_{}.png", n);
    ASSERT_EQ(std::filesystem::exists(path), n == 2 || n == 4) << "no OpenGL 3.3 context?";
    if (n != 2 && n != 4) continue;
    const std::string file = vk8test::ReadFile(path);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
    ASSERT_EQ(texels.size(), 8u * 8 * 4);
    EXPECT_EQ((std::vector<int>{texels[0], texels[1], texels[2], texels[3]}), (std::vector<int>{0, 0, int(n * 40), 255}))
        << "the frame's own picture";
  }
  EXPECT_EQ(system->LatestFrame()->frame_number(), 4u) << "every frame kept as the latest";
  system.reset();
}

// The xenos plug-in with its drawing thread held (and slowed) by the draw
// hook, and frame n clearing a rectangle to its own colour.
class HeldXenosDrawing {
 public:
  explicit HeldXenosDrawing(std::chrono::milliseconds drawing_takes = {})
      : system_(std::make_unique<rg::XenosGraphicsSystem>()) {
    system_->SetDrawHookForTesting([this, drawing_takes](uint64_t frame_number) {
      std::unique_lock lock(mutex_);
      drawn_.push_back(frame_number + 1);
      released_.wait(lock, [&] { return !hold_; });
      lock.unlock();
      std::this_thread::sleep_for(drawing_takes);
    });
  }
  ~HeldXenosDrawing() {
    Hold(false);
    system_.reset();
  }
  rg::XenosGraphicsSystem& system() { return *system_; }
  // Clears only a rectangle of what it draws into: a dropped one is carried
  // whole (all of its pixels are made).
  static std::shared_ptr<rg::FrameRecord> Frame(uint64_t n) {
    RecordBuilder f(8, 8, n - 1);
    f.Clear(0x1, 0xFF000000 | uint32_t(n * 40), 1.0f, 0, {0, 0, 4, 4});
    return std::make_shared<rg::FrameRecord>(f.record());
  }
  void Submit(uint64_t n) { system_->SubmitFrame(Frame(n)); }
  void AwaitDrawing(std::size_t count) {
    vk8test::AwaitTrue([&] {
      std::lock_guard lock(mutex_);
      return drawn_.size() == count;
    });
  }
  void Hold(bool on) {
    {
      std::lock_guard lock(mutex_);
      hold_ = on;
    }
    released_.notify_all();
  }
  // Frame `n` is drawn (and held) while `n + 1` to `n + 3` are submitted:
  // `n + 1` is dropped, without waiting, and carried before `n + 2`; then
  // the drawing goes on to the end.
  void DropOneWhileDrawing(uint64_t n) {
    Hold(true);
    const std::size_t drawn = Drawn().size();
    Submit(n);
    AwaitDrawing(drawn + 1);
    Submit(n + 1);
    Submit(n + 2);
    std::future<void> submitted = std::async(std::launch::async, [&] { Submit(n + 3); });
    EXPECT_EQ(submitted.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "frame " << n + 3 << " waited for the drawing held on frame " << n;
    Hold(false);
    submitted.get();
    system_->WaitForDrawing();
  }
  std::vector<uint64_t> Drawn() {
    std::lock_guard lock(mutex_);
    return drawn_;
  }

 private:
  std::unique_ptr<rg::XenosGraphicsSystem> system_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool hold_ = false;
  std::vector<uint64_t> drawn_;
};

// A slowed drawing whose carry is quick though it makes every pixel of the
// dropped frames: dropping goes on, and the game never waits for the
// drawing (a frame submitted while the drawing is held returns at once).
TEST(XenosGraphicsSystem, FramesCarriedWholeButQuicklyAreDroppedWithoutTheGameWaiting) {
  rex::InitializeGuestMemory();
  HeldXenosDrawing drawing(std::chrono::milliseconds(50));
  ASSERT_TRUE(drawing.system().draws()) << "no OpenGL 3.3 context";
  for (uint64_t n : {1, 5}) {
    drawing.DropOneWhileDrawing(n);
    EXPECT_FALSE(drawing.system().DroppingPaused()) << "after the carry before frame " << n + 2;
  }
  EXPECT_EQ(drawing.Drawn(), (std::vector<uint64_t>{1, 3, 4, 5, 7, 8}));
  rg::GraphicsSystem::FrameCounts counts;
  ASSERT_TRUE(drawing.system().CountFrames(counts));
  EXPECT_EQ(counts.dropped, 2u);
  EXPECT_EQ(counts.carried, 2u);
  for (uint64_t waited : counts.waited_ns) EXPECT_EQ(waited, 0u);
}

// While the drawing is held, kMaxDroppedFrames frames are dropped without
// the game waiting; the frame after them waits for the drawing to take the
// older of the two waiting (none more is dropped), and the frames waiting
// to be carried are carried into it.
TEST(XenosGraphicsSystem, WhenTheMostFramesWaitToBeCarriedTheNextWaitsForTheDrawing) {
  rex::InitializeGuestMemory();
  HeldXenosDrawing drawing;
  ASSERT_TRUE(drawing.system().draws()) << "no OpenGL 3.3 context";
  constexpr uint64_t kMost = rg::XenosGraphicsSystem::kMaxDroppedFrames;
  drawing.Hold(true);
  drawing.Submit(1);
  drawing.AwaitDrawing(1);
  std::future<void> submitted = std::async(std::launch::async, [&] {
    for (uint64_t n = 2; n <= kMost + 3; ++n) drawing.Submit(n);
  });
  EXPECT_EQ(submitted.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "a frame waited before " << kMost << " were dropped";
  std::future<void> waits = std::async(std::launch::async, [&] { drawing.Submit(kMost + 4); });
  EXPECT_EQ(waits.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "frame " << kMost + 4 << " did not wait for the drawing";
  drawing.Hold(false);
  submitted.get();
  waits.get();
  drawing.system().WaitForDrawing();
  EXPECT_EQ(drawing.Drawn(), (std::vector<uint64_t>{1, kMost + 2, kMost + 3, kMost + 4}));
  rg::GraphicsSystem::FrameCounts counts;
  ASSERT_TRUE(drawing.system().CountFrames(counts));
  EXPECT_EQ(counts.dropped, kMost);
  EXPECT_EQ(counts.carried, kMost);
}

// Dropping pays only while carrying a frame takes less time than drawing
// one: a carry slowed by the carry hook beyond the drawing's time does not
// pause dropping by itself, but a second in a row does: the next frames
// each wait for room among those waiting (none dropped) until
// kDrawnBeforeRetry more were drawn.
TEST(XenosGraphicsSystem, FramesThatTakeLongerToCarryThanToDrawAreNotDroppedAgainForAWhile) {
  rex::InitializeGuestMemory();
  HeldXenosDrawing drawing;
  ASSERT_TRUE(drawing.system().draws()) << "no OpenGL 3.3 context";
  drawing.system().SetCarryHookForTesting(
      [](uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
  drawing.DropOneWhileDrawing(1);
  EXPECT_FALSE(drawing.system().DroppingPaused()) << "one costly carry";
  drawing.DropOneWhileDrawing(5);
  EXPECT_TRUE(drawing.system().DroppingPaused()) << "two costly carries in a row";
  drawing.Hold(true);
  drawing.Submit(9);
  drawing.AwaitDrawing(7);
  drawing.Submit(10);
  drawing.Submit(11);
  std::thread waits([&] { drawing.Submit(12); });  // frame 10 is not dropped
  drawing.Hold(false);
  waits.join();
  drawing.system().WaitForDrawing();
  EXPECT_EQ(drawing.Drawn(), (std::vector<uint64_t>{1, 3, 4, 5, 7, 8, 9, 10, 11, 12}));
  rg::GraphicsSystem::FrameCounts counts;
  ASSERT_TRUE(drawing.system().CountFrames(counts));
  EXPECT_EQ(counts.dropped, 2u);
  // Dropping is tried again once kDrawnBeforeRetry frames were drawn after
  // the second costly carry's (frame 7, the fifth drawn).
  for (uint64_t n = 13; counts.drawn < 5 + rg::XenosGraphicsSystem::kDrawnBeforeRetry; ++n) {
    EXPECT_TRUE(drawing.system().DroppingPaused()) << counts.drawn << " drawn";
    drawing.Submit(n);
    drawing.system().WaitForDrawing();
    ASSERT_TRUE(drawing.system().CountFrames(counts));
  }
  EXPECT_FALSE(drawing.system().DroppingPaused());
}

TEST(PicturePng, APictureIsWrittenTexelForTexelAndAnEmptyOneIsRefused) {
  vk8test::TempDir dir;
  rg::Picture picture;
  picture.width = 3;
  picture.height = 2;
  for (uint8_t i = 0; i < 24; ++i) picture.rgba.push_back(uint8_t(i * 10 + 5));
  std::string error;
  ASSERT_TRUE(rg::WritePicturePng(picture, dir.path() / "p.png", error)) << error;
  const std::string file = vk8test::ReadFile(dir.path() / "p.png");
  uint32_t width = 0, height = 0;
  EXPECT_EQ(vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height), picture.rgba);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);

  const std::pair<const char*, rg::Picture> refused[] = {
      {"empty", rg::Picture{}},
      {"fewer texels than its size", rg::Picture{2, 2, std::vector<uint8_t>(12), 0, 0}},
  };
  for (const auto& [name, bad] : refused) {
    error.clear();
    EXPECT_FALSE(rg::WritePicturePng(bad, dir.path() / "bad.png", error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  picture.rgba.resize(24);
  EXPECT_FALSE(rg::WritePicturePng(picture, dir.path() / "no such folder" / "p.png", error));
  EXPECT_EQ(error, "the file could not be opened for writing");
}

TEST(PictureExchange, TheNewestPublishedPictureIsTakenOnceAndOlderOnesDrop) {
  rg::PictureExchange exchange;
  EXPECT_EQ(exchange.TakeNewest(), nullptr);
  for (uint64_t n : {1u, 2u, 3u}) {
    exchange.back().frame_number = n;
    exchange.Publish();
  }
  const rg::Picture* newest = exchange.TakeNewest();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->frame_number, 3u);
  EXPECT_EQ(exchange.TakeNewest(), nullptr) << "nothing new since";
  exchange.back().frame_number = 4;
  exchange.Publish();
  EXPECT_EQ(newest->frame_number, 3u) << "the shown picture is not written while it is shown";
  EXPECT_EQ(exchange.TakeNewest()->frame_number, 4u);
}


// --- The player's display settings -----------------------------------------

// A renderer of its own for each setting (each an EGL context of its own).
std::unique_ptr<rg::FrameRenderer> RendererWith(const rg::DrawSettings& settings) {
  rex::InitializeGuestMemory();
  return rg::FrameRenderer::Create(settings);
}

// A white triangle on black over a width x height target whose long edge
// climbs 0.8 of the target's height across its width: a shallow, hard
// diagonal (every pixel inside or outside).
void ShallowEdge(RecordBuilder& frame) {
  frame.Clear(0x1, 0xFF000000)
      .State(rg::kCullModeState, rg::kCullNone)
      .Program(ShaderRole::kFlatColour)
      .Declaration({kPosition4})
      .PixelConstant(0, {1, 1, 1, 1})
      .Immediate(rg::kPrimitiveTriangleList, 16, {-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, 1, 0.6f, 0.5f, 1});
}

Rgba PixelOf(const rg::Picture& p, uint32_t x, uint32_t y) {
  const uint8_t* at = p.rgba.data() + (size_t{y} * p.width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

// `p` reduced by sx x sy: each pixel the rounded average of the texels it covers.
rg::Picture Reduced(const rg::Picture& p, uint32_t sx, uint32_t sy) {
  rg::Picture out;
  out.width = p.width / sx;
  out.height = p.height / sy;
  out.rgba.resize(size_t{out.width} * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      for (uint32_t c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < sy; ++dy) {
          for (uint32_t dx = 0; dx < sx; ++dx) sum += p.rgba[((size_t{y} * sy + dy) * p.width + x * sx + dx) * 4 + c];
        }
        out.rgba[(size_t{y} * out.width + x) * 4 + c] = uint8_t((sum + sx * sy / 2) / (sx * sy));
      }
    }
  }
  return out;
}

// Whether pixel (x, y) of `p` and its eight neighbours (those inside) are alike.
bool FlatAround(const rg::Picture& p, uint32_t x, uint32_t y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = int(x) + dx, ny = int(y) + dy;
      if (nx < 0 || ny < 0 || nx >= int(p.width) || ny >= int(p.height)) continue;
      if (!(PixelOf(p, uint32_t(nx), uint32_t(ny)) == PixelOf(p, x, y))) return false;
    }
  }
  return true;
}

// A frame of several steps at the game's 64 x 32: the shallow edge drawn,
// resolved into a texture, a clear of another surface with a rectangle
// (blue, the left 16 columns), and the texture's right three quarters
// copied texel for texel into a viewport over the other 48 columns.
RecordBuilder ResolvedAndCopiedFrame() {
  constexpr uint32_t kOtherSurface = 0x11000;
  const rg::TextureDescription resolved{3, rg::kLayout8888, 64, 32, 1, 1, 1, 0, 0};
  RecordBuilder frame(64, 32);
  ShallowEdge(frame);
  const float h = 1.0f / 48, v = 1.0f / 32;
  frame.Add(rg::ResolveTarget{0, 0, kColourSurface, 0x60000, resolved, 0, 0, false, {}, 0, 0})
      .Add(rg::RenderTargetBind{0, kOtherSurface, {64, 32, rg::kLayout8888, 0}})
      .Clear(0x1, 0xFF808080)
      .Clear(0x1, 0xFF0000FF, 1.0f, 0, {0, 0, 16, 32})
      .Add(rg::ViewportSet{16, 0, 48, 32, 0.0f, 1.0f})
      .Program(ShaderRole::kCopy, ShaderRole::kCopy, 85)
      .Declaration({kPosition3, kTexCoordAt12})
      .Texture(0, 0x60000, resolved)
      .Sampler(0, rg::kMagFilterState, rg::kFilterPoint)
      .Sampler(0, rg::kMinFilterState, rg::kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20,
                 {-1 - h, 1 + v, 0, 0.25f, 0, 1 - h, 1 + v, 0, 1, 0, 1 - h, -1 + v, 0, 1, 1, -1 - h, -1 + v, 0, 0.25f, 1});
  return frame;
}

// Drawn at a render scale, the frame's picture is the scale's times larger;
// reduced to the game's size it is the picture drawn at scale 1 but for the
// edge's pixels, which hold shades between the two colours (the scaled
// surface resolved, cleared and copied whole, not a picture scaled up). The
// resolved texture reads back at the game's size.
TEST(DisplaySettings, AFrameDrawnAtARenderScaleReducesToTheGamesPictureWithFinerEdges) {
  auto plain = RendererWith({});
  ASSERT_NE(plain, nullptr);
  const RecordBuilder frame = ResolvedAndCopiedFrame();
  rg::Picture base;
  plain->Render(frame.record(), rex::GuestBase(), base);
  ASSERT_EQ(base.width, 64u);
  EXPECT_EQ(PixelOf(base, 3, 3), kBlue);
  EXPECT_EQ(PixelOf(base, 20, 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(PixelOf(base, 62, 30), kWhite);
  rg::Picture base_texture;
  plain->ReadTexture(0x60000, 0, 0, base_texture);

  const std::pair<uint32_t, uint32_t> scales[] = {{2, 2}, {3, 1}, {1, 3}};
  for (const auto& [sx, sy] : scales) {
    SCOPED_TRACE(fmt::format("scale {} x {}", sx, sy));
    rg::DrawSettings settings;
    settings.scale_x = sx;
    settings.scale_y = sy;
    auto scaled = RendererWith(settings);
    ASSERT_NE(scaled, nullptr);
    rg::Picture picture;
    scaled->Render(frame.record(), rex::GuestBase(), picture);
    ASSERT_EQ(picture.width, 64 * sx);
    ASSERT_EQ(picture.height, 32 * sy);
    EXPECT_EQ(picture.scale_x, sx);
    EXPECT_EQ(picture.scale_y, sy);
    const rg::Picture reduced = Reduced(picture, sx, sy);
    uint32_t shaded = 0;
    double difference = 0;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        const Rgba got = PixelOf(reduced, x, y), want = PixelOf(base, x, y);
        difference += std::abs(int(got.r) - int(want.r)) + std::abs(int(got.g) - int(want.g)) +
                      std::abs(int(got.b) - int(want.b));
        if (FlatAround(base, x, y)) {
          ExpectNear(got, want, fmt::format("pixel {}, {} away from the edge", x, y).c_str());
        } else if (x >= 16 && got.r > 8 && got.r < 247) {
          ++shaded;
        }
      }
    }
    EXPECT_LT(difference / (64 * 32 * 3), 8.0) << "reduced, the picture is the game's";
    EXPECT_GE(shaded, 6u) << "the edge's pixels hold what the finer texels covered";

    rg::Picture texture;
    scaled->ReadTexture(0x60000, 0, 0, texture);
    ASSERT_EQ(texture.width, 64u);
    ASSERT_EQ(texture.height, 32u);
    uint32_t far_off = 0;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        far_off += std::abs(int(PixelOf(texture, x, y).r) - int(PixelOf(base_texture, x, y).r)) > 128;
      }
    }
    EXPECT_LE(far_off, 8u) << "the resolved texture reads back at the game's size";
  }
}

// Edge smoothing: without it the hard edge leaves the two colours alone;
// each strength of the pass blends the edge's pixels toward the share of
// them the triangle covers, and leaves every pixel of a flat area as it was.
TEST(DisplaySettings, EdgeSmoothingBlendsAHardEdgesPixelsAndLeavesFlatAreas) {
  constexpr uint32_t kWidth = 64, kHeight = 32;
  RecordBuilder frame(kWidth, kHeight);
  ShallowEdge(frame);
  // The share of each pixel inside the triangle, by 16 x 16 samples: the
  // edge runs from the bottom-left corner up to 0.8 of the height at the
  // right (rows counted from the top).
  auto coverage = [&](uint32_t x, uint32_t y) {
    int inside = 0;
    for (int sy = 0; sy < 16; ++sy) {
      for (int sx = 0; sx < 16; ++sx) {
        // Pixel x covers x - 0.5 .. x + 0.5 (the game's pixel centres are whole).
        const double px = x - 0.5 + (sx + 0.5) / 16, py = y - 0.5 + (sy + 0.5) / 16;
        const double edge_row = kHeight - 0.8 * kHeight * px / kWidth;  // the edge's row at px
        inside += py > edge_row;
      }
    }
    return inside / 256.0;
  };
  auto error_of = [&](const rg::Picture& p) {
    double error = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) error += std::abs(PixelOf(p, x, y).g / 255.0 - coverage(x, y));
    }
    return error;
  };

  auto none = RendererWith({});
  ASSERT_NE(none, nullptr);
  rg::Picture hard;
  none->Render(frame.record(), rex::GuestBase(), hard);
  for (std::size_t at = 0; at < hard.rgba.size(); at += 4) {
    ASSERT_TRUE(hard.rgba[at + 1] == 0 || hard.rgba[at + 1] == 255) << "none draws nothing extra";
  }
  for (const rg::PostEffect effect : {rg::PostEffect::kFxaa, rg::PostEffect::kFxaaExtreme}) {
    SCOPED_TRACE(effect == rg::PostEffect::kFxaa ? "fxaa" : "fxaa_extreme");
    rg::DrawSettings settings;
    settings.post_effect = effect;
    auto smoothing = RendererWith(settings);
    ASSERT_NE(smoothing, nullptr);
    rg::Picture smooth;
    smoothing->Render(frame.record(), rex::GuestBase(), smooth);
    ASSERT_EQ(smooth.width, kWidth);
    uint32_t blended = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const Rgba got = PixelOf(smooth, x, y);
        if (FlatAround(hard, x, y)) {
          EXPECT_EQ(got, PixelOf(hard, x, y)) << "flat pixel " << x << ", " << y;
        } else {
          blended += got.g > 0 && got.g < 255;
          EXPECT_TRUE(got.r == got.g && got.g == got.b) << "a grey between white and black at " << x << ", " << y;
        }
        EXPECT_EQ(got.a, 255);
      }
    }
    EXPECT_GE(blended, kWidth / 2) << "the edge's pixels are blended";
    EXPECT_LT(error_of(smooth), 0.75 * error_of(hard)) << "toward what the triangle covers";
  }
}

// Texture detail: a mipmapped texture filtered linearly takes the
// setting's anisotropy (at most what the device offers), a point-filtered
// one none; the launcher's values 3, 4 and 5 are 4x, 8x and 16x.
TEST(DisplaySettings, TextureDetailSetsTheSamplersMaximumAnisotropy) {
  EXPECT_EQ(rg::AnisotropyOfOverride(3), 4u);
  EXPECT_EQ(rg::AnisotropyOfOverride(4), 8u);
  EXPECT_EQ(rg::AnisotropyOfOverride(5), 16u);
  using namespace rg::device_state_names;
  rex::InitializeGuestMemory();
  std::vector<uint8_t> texels(4 * (8 * 8 + 4 * 4 + 2 * 2 + 1), 0xFF);
  std::memcpy(rex::GuestToHost(kTextureData), texels.data(), texels.size());
  const rg::TextureDescription mipped{3, rg::kLayout8888, 8, 8, 1, 1, 4, kTextureData, uint32_t(texels.size())};
  RecordBuilder frame(8, 8);
  frame.Clear(0x1, 0xFF000000)
      .Program(ShaderRole::kTextured)
      .Declaration({kPosition3, kTexCoordAt12})
      .PixelConstant(0, {1, 1, 1, 1})
      .Texture(0, kTextureData, mipped)
      .Texture(1, kTextureData, mipped)
      .Sampler(0, kMipFilterState, kFilterLinear)
      .Sampler(1, kMinFilterState, kFilterPoint)
      .Sampler(1, kMipFilterState, kFilterPoint)
      .Immediate(rg::kPrimitiveQuadList, 20, {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1});
  auto capture = std::make_shared<rex::LogCaptureSink>();
  rex::AddSink(capture);
  for (const uint32_t wanted : {1u, 4u, 16u}) {
    rg::DrawSettings settings;
    settings.max_anisotropy = wanted;
    auto renderer = RendererWith(settings);
    ASSERT_NE(renderer, nullptr);
    rg::Picture picture;
    renderer->Render(frame.record(), rex::GuestBase(), picture);
    const float linear = renderer->SamplerMaxAnisotropy(0), point = renderer->SamplerMaxAnisotropy(1);
    EXPECT_EQ(point, 1.0f) << wanted;
    if (wanted == 1) {
      EXPECT_EQ(linear, 1.0f);
      continue;
    }
    EXPECT_LE(linear, float(wanted));
    if (linear == 1.0f) {
      // Only where the device offers none, which is said.
      rex::FlushLogging();
      bool said = false;
      capture->ForEach([&](const rex::LogCaptureSink::Entry& e) {
        said = said || e.line.find("offers no anisotropic filtering") != std::string::npos;
      });
      EXPECT_TRUE(said) << wanted;
    }
  }
  rex::FlushLogging();
  rex::RemoveSink(capture);
  ZeroTestData();
}

// The alpha fix: a quad whose alpha is exactly the alpha test's reference
// passes the strict tests with the tolerance and fails them without; the
// inclusive and equal tests take it either way, not-equal neither way, and
// an alpha a whole step off is judged alike with and without.
TEST(DisplaySettings, TheAlphaFixLetsAnAlphaAtTheReferencePassTheStrictTests) {
  using namespace rg::device_state_names;
  struct Case {
    const char* name;
    uint32_t function;
    float alpha;  // of 255
    bool passes_exact, passes_fuzzy;
  };
  const Case cases[] = {
      {"greater, at the reference", kCompareGreater, 128, false, true},
      {"less, at the reference", kCompareLess, 128, false, true},
      {"greater or equal, at the reference", kCompareGreaterEqual, 128, true, true},
      {"equal, at the reference", kCompareEqual, 128, true, true},
      {"not equal, at the reference", kCompareNotEqual, 128, false, false},
      {"greater, a step under", kCompareGreater, 127, false, false},
      {"greater, a step over", kCompareGreater, 129, true, true},
  };
  for (const bool fuzzy : {false, true}) {
    rg::DrawSettings settings;
    settings.fuzzy_alpha_test = fuzzy;
    auto renderer = RendererWith(settings);
    ASSERT_NE(renderer, nullptr);
    for (const Case& c : cases) {
      RecordBuilder frame(4, 4);
      frame.Clear(0x1, 0xFF0000FF)
          .State(kAlphaTestState, 1)
          .State(kAlphaReferenceState, 128)
          .State(kAlphaFunctionState, c.function)
          .Program(ShaderRole::kFlatColour)
          .Declaration({kPosition4})
          .PixelConstant(0, {1, 0, 0, c.alpha / 255.0f})
          .Immediate(rg::kPrimitiveQuadList, 16, FlatQuad(-1, 1, 1, -1, 0.5f, 4, 4));
      rg::Picture picture;
      renderer->Render(frame.record(), rex::GuestBase(), picture);
      const bool drawn = PixelOf(picture, 1, 1).r == 255;
      EXPECT_EQ(drawn, fuzzy ? c.passes_fuzzy : c.passes_exact) << c.name << (fuzzy ? " (fix on)" : " (fix off)");
    }
  }
}

}  // namespace
