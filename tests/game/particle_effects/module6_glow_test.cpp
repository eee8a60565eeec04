// Module 6's occlusion measure and glow draw on the recording Direct3D
// stand-in: the window about the projected point (margin, clamp, copy
// rectangle), the passes' states, draws and copies, the resolve ring, the
// glow quad, and the resources of packets 66 and 67.
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/support/shared_words.h"
#include "game/effect_modules/module6_glow.h"
#include "game/graphics_device/device_objects.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_queue/render_queue_data.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using States = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kModule6GlowArea = 0x40000000;
constexpr uint32_t kResources = kModule6GlowArea + 0x000;
constexpr uint32_t kPoint = kModule6GlowArea + 0x020;
constexpr uint32_t kOutTexture = kModule6GlowArea + 0x040;
constexpr uint32_t kOutCoordinates = kModule6GlowArea + 0x050;
constexpr uint32_t kViewport = kModule6GlowArea + 0x060;
constexpr uint32_t kParameters = kModule6GlowArea + 0x080;
constexpr uint32_t kGlowEntry = kModule6GlowArea + 0x0A0;

class Module6Test : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(game::kEffectConstants, game::kEffectConstantsEnd - game::kEffectConstants);
    game::WriteEffectConstantsImageData();
    Claim(game::kTrailGlowConstants, game::kTrailGlowConstantsEnd - game::kTrailGlowConstants);
    game::WriteTrailGlowImageData();
    Claim(game::kEffect6Resources, 4);
    // No glow quad and no template yet.
    Claim(game::Effect6GlowQuadAddress(), sizeof(game::Effect6GlowQuad));
    std::memset(rex::GuestToHost(game::Effect6GlowQuadAddress()), 0, sizeof(game::Effect6GlowQuad));
    // c0 and c1 not 0 and 1 here, so that each place that reads them shows.
    WriteBE<float>(game::kEffectC0, 0.125f);
    WriteBE<float>(game::kEffectC1, 0.75f);
    Claim(kModule6GlowArea, 0x100);
    live_before_ = console::LiveResources().size();
    WriteBE<uint32_t>(game::kEffect6Resources, game::CreateEffect6Buffers(kResources));
    SetViewport(0, 0, 1280, 720);
  }
  void TearDown() override {
    game::ExecReleaseEffect6Command();
    game::ReleaseEffect6Buffers(kResources);
    EXPECT_EQ(console::LiveResources().size(), live_before_) << "every ring texture and buffer released";
    WriteBE<uint32_t>(game::kEffect6Resources, 0);
    GraphicsTest::TearDown();
  }
  void SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    auto v = Record<console::GuestViewport>(kViewport);
    v->X = x;
    v->Y = y;
    v->Width = w;
    v->Height = h;
    v->MinZ = 0.0f;
    v->MaxZ = 1.0f;
    console::SetViewport(device(), kViewport);
  }
  // The normalised point whose pixel is (px, py) on the 1280 x 720 viewport.
  void PutPixelPoint(float px, float py, float z) {
    PutFloats(kPoint, {px / 640.0f - 1.0f, 1.0f - py / 360.0f, z, 1.0f});
  }
  uint32_t Measure() { return game::FxModule6Draw(kPoint, 0, kOutTexture, kOutCoordinates); }
  static rex::GuestRef<game::Effect6Resources> R() { return rex::GuestRef<game::Effect6Resources>(kResources); }
  static uint32_t Ring(uint32_t i) { return rex::Load<uint32_t>(R()->ring + 4 * i); }
  std::vector<float> Uploaded(const rg::ConstantUpload& upload) const {
    const auto bytes = console::PendingFrame(device())->Data(upload.values);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
  }
  // The first register of the constants of `stage` uploaded before each
  // draw since `mark`, at register `reg`.
  std::vector<std::vector<float>> Register(std::size_t mark, rg::ShaderStage stage, uint32_t reg) const {
    std::vector<std::vector<float>> out;
    for (const auto& u : RecordedSince<rg::ConstantUpload>(mark)) {
      if (u.stage != stage || reg < u.first_register || reg >= u.first_register + u.count) continue;
      const auto all = Uploaded(u);
      const uint32_t at = 4 * (reg - u.first_register);
      out.push_back({all.begin() + at, all.begin() + at + 4});
    }
    return out;
  }
  std::size_t live_before_ = 0;
};

TEST_F(Module6Test, TheResourcesAreARingOfThirtyFiveTexturesAndTwoFilledBuffers) {
  EXPECT_EQ(R()->ringIndex, 0u);
  for (uint32_t i = 0; i < game::kEffect6RingSize; ++i) {
    ASSERT_NE(Ring(i), 0u) << i;
    if (i > 0) {
      EXPECT_NE(Ring(i), Ring(i - 1));
    }
  }
  const auto quad = rex::GuestRef<console::BufferRecord>(R()->quadBuffer);
  EXPECT_EQ(quad->Length, 48u);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(quad->DataAddress), rex::GuestToHost(game::kMeasureQuadVertices), 48), 0);
  const auto grid = rex::GuestRef<console::BufferRecord>(R()->gridBuffer);
  ASSERT_EQ(grid->Length, 64u * 20);
  for (const auto& buffer : {quad, grid}) {
    EXPECT_EQ(uint32_t(buffer->Usage), 8u);
    EXPECT_EQ(uint32_t(buffer->Pool), 1u);
    EXPECT_EQ(uint32_t(buffer->LockCount), 0u) << "filled under a lock, then unlocked";
  }
  // The point for column i, row j at 8 j + i: x = y = kp, z = c0,
  // u = (2i + 1) T, v = (2j + 1) T.
  const float t = ReadBE<float>(game::kMeasureTexelStep), kp = ReadBE<float>(game::kSampleGridXY);
  struct Case {
    uint32_t index;
    float u, v;
  };
  for (const Case& c : {Case{0, t, t}, Case{8, t, 3 * t}, Case{9, 3 * t, 3 * t}, Case{7, 15 * t, t},
                        Case{63, 15 * t, 15 * t}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(GetFloats<5>(grid->DataAddress + 20 * c.index), (std::array<float, 5>{kp, kp, 0.125f, c.u, c.v}));
  }
}

struct WindowCase {
  const char* name;
  float px, py;
  bool accepted;
  float cx, cy;  // the clamped position
  int32_t left, top;
};
// E = 4, 1280 x 720 at (0, 0). Rectangles: min(i - 8, cap) toward zero to
// a multiple of 8.
const WindowCase kWindowCases[] = {
    {"middle", 640.5f, 360.5f, true, 640, 360, 632, 352},
    {"one pixel left", -1.5f, 100.5f, true, 4, 100, 0, 88},
    {"at the margin", -4.5f, 100.5f, true, 4, 100, 0, 88},
    {"past the margin", -5.5f, 100.5f, false, 0, 0, 0, 0},
    {"near the left edge", 10.5f, 10.5f, true, 10, 10, 0, 0},
    {"right edge", 1279.5f, 719.5f, true, 1276, 716, 1264, 704},
    {"past the right margin", 1284.5f, 300.5f, false, 0, 0, 0, 0},
    {"past the bottom margin", 300.5f, 724.5f, false, 0, 0, 0, 0},
};

TEST_F(Module6Test, TheWindowIsClampedInsideTheMarginAndItsCopyRectangleRoundsTowardZero) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    PutPixelPoint(c.px, c.py, 0.5f);
    const std::size_t mark = Mark();
    ASSERT_EQ(Measure(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      EXPECT_EQ(Mark(), mark) << "a rejected point changes nothing";
      continue;
    }
    // The clear quad and the sample points sit at the clamped position.
    const auto vc0 = Register(mark, rg::ShaderStage::kVertex, 0);
    ASSERT_EQ(vc0.size(), 3u);
    EXPECT_EQ(vc0[0], (std::vector<float>{c.cx, c.cy, 0.5f, 0.0f}));
    EXPECT_EQ(vc0[2], vc0[0]);
    // The window offset in pixel constant 0 of the sampling pass and the
    // result texel: (ix - 8) mod 32 and ((o + S) x T).
    const float t = 1.0f / 64.0f;
    const uint32_t ox = uint32_t(int32_t(c.cx) - 8) & 31, oy = uint32_t(int32_t(c.cy) - 8) & 31;
    const auto pc0 = Register(mark, rg::ShaderStage::kPixel, 0);
    ASSERT_EQ(pc0.size(), 3u);
    EXPECT_EQ(pc0[2][0], float(ox) * t);
    EXPECT_EQ(pc0[2][1], float(oy) * t);
    EXPECT_EQ(ReadBE<float>(kOutCoordinates), (float(ox) + 0.5f) * t);
    EXPECT_EQ(ReadBE<float>(kOutCoordinates + 4), (float(oy) + 0.5f) * t);
    const auto rect = game::Effect6CopyRectangle(int32_t(c.cx), int32_t(c.cy));
    EXPECT_EQ(rect.left, c.left);
    EXPECT_EQ(rect.top, c.top);
  }
}

TEST_F(Module6Test, APointAtTheDepthFloorOrWithoutTheRingIsRejected) {
  PutPixelPoint(640.5f, 360.5f, 0.0f);  // z = Z
  const std::size_t mark = Mark();
  EXPECT_EQ(Measure(), 0u);
  PutPixelPoint(640.5f, 360.5f, -0.25f);
  EXPECT_EQ(Measure(), 0u);
  WriteBE<uint32_t>(game::kEffect6Resources, 0);
  PutPixelPoint(640.5f, 360.5f, 0.5f);
  EXPECT_EQ(Measure(), 0u);
  EXPECT_EQ(Mark(), mark);
  WriteBE<uint32_t>(game::kEffect6Resources, kResources);
}

TEST_F(Module6Test, TheMeasureWritesAlphaTwiceCopiesSumsAndCopiesAgainThenPutsTheStatesBack) {
  PutPixelPoint(300.5f, 200.5f, 0.75f);
  const std::size_t mark = Mark();
  ASSERT_EQ(Measure(), 1u);
  EXPECT_EQ(StatesSince(mark), (States{{77, 0}, {10, 0}, {12, 0}, {53, 8}, {24, 0}, {18, 1}, {19, 0},
                                       {10, 1},
                                       {10, 0}, {19, 1},
                                       {10, 1}, {12, 1}, {53, 15}, {24, 1}, {18, 6}, {19, 7}, {77, 1}}));
  const auto draws = RecordedSince<rg::StreamDraw>(mark);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].primitive, 13u);
  EXPECT_EQ(draws[0].count, 4u);
  EXPECT_EQ(draws[1].primitive, 13u);
  EXPECT_EQ(draws[2].primitive, 1u) << "the samples are points";
  EXPECT_EQ(draws[2].count, 64u);
  // Pixel constant 0: Z for the clear quad, K for the depth-tested one.
  const auto pc0 = Register(mark, rg::ShaderStage::kPixel, 0);
  ASSERT_EQ(pc0.size(), 3u);
  EXPECT_EQ(pc0[0], (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(pc0[1], (std::vector<float>(4, 1.0f / 64.0f)));
  const auto resolves = RecordedSince<rg::ResolveTarget>(mark);
  ASSERT_EQ(resolves.size(), 2u);
  EXPECT_EQ(resolves[0].texture, Ring(0));
  EXPECT_EQ(resolves[1].texture, Ring(1));
  EXPECT_EQ(ReadBE<uint32_t>(kOutTexture), Ring(1)) << "the second copy is the result";
  const auto textures = RecordedSince<rg::TextureBind>(mark);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].sampler, 0u);
  EXPECT_EQ(textures[0].texture, Ring(0)) << "the samples read the first copy";
  // The declarations and programs of the two passes.
  const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
  ASSERT_EQ(declarations.size(), 2u);
  EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(2));
  EXPECT_EQ(declarations[1].declaration, game::VertexDeclarationAt(1));
  const auto shaders = RecordedSince<rg::ShaderBind>(mark);
  ASSERT_EQ(shaders.size(), 4u);
  EXPECT_EQ(shaders[0].shader, game::PixelShaderAt(119));
  EXPECT_EQ(shaders[3].shader, game::VertexShaderAt(120));
}

TEST_F(Module6Test, EachMeasureTakesTwoRingEntriesWrappingAfterThirtyFour) {
  PutPixelPoint(640.5f, 360.5f, 0.5f);
  R()->ringIndex = 34;
  std::size_t mark = Mark();
  ASSERT_EQ(Measure(), 1u);
  auto resolves = RecordedSince<rg::ResolveTarget>(mark);
  ASSERT_EQ(resolves.size(), 2u);
  EXPECT_EQ(resolves[0].texture, Ring(34));
  EXPECT_EQ(resolves[1].texture, Ring(0));
  EXPECT_EQ(R()->ringIndex, 1u);
  ASSERT_EQ(Measure(), 1u);
  EXPECT_EQ(R()->ringIndex, 3u) << "two calls: four entries on";
}

TEST_F(Module6Test, TheGlowQuadDrawsOnlyWhileItsBufferExists) {
  PutFloats(kPoint, {0.25f, -0.5f, 0.9f, 1.0f});
  PutFloats(kParameters, {1, 0.5f, 0.25f, 0.8f});
  PutFloats(kOutCoordinates, {0.125f, 0.25f, 0, 0});
  WriteBE<uint32_t>(kGlowEntry, Ring(5));
  WriteBE<uint32_t>(kGlowEntry + 4, 0);
  std::size_t mark = Mark();
  game::FxModule6DrawB(kPoint, kParameters, Ring(3), kOutCoordinates, kGlowEntry, 0.05f, 0.05f);
  EXPECT_EQ(Mark(), mark) << "before packet 66 nothing is drawn";
  game::FxModule6Update();
  const uint32_t buffer = ReadBE<uint32_t>(game::Effect6GlowBufferAddress());
  ASSERT_NE(buffer, 0u);
  const std::size_t live = console::LiveResources().size();
  game::FxModule6Update();
  EXPECT_EQ(ReadBE<uint32_t>(game::Effect6GlowBufferAddress()), buffer) << "packet 66 again keeps the buffer";
  EXPECT_EQ(console::LiveResources().size(), live) << "and makes no other";
  mark = Mark();
  game::FxModule6DrawB(kPoint, kParameters, Ring(3), kOutCoordinates, kGlowEntry, 0.05f, 0.05f);
  EXPECT_EQ(StatesSince(mark), (States{{10, 0}, {12, 0}, {19, 1}, {10, 1}, {12, 1}, {19, 7}}));
  const auto textures = RecordedSince<rg::TextureBind>(mark);
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].texture, Ring(3));
  EXPECT_EQ(textures[1].sampler, 1u);
  EXPECT_EQ(textures[1].texture, Ring(5));
  EXPECT_EQ(Register(mark, rg::ShaderStage::kVertex, 0).back(), (std::vector<float>{0.25f, -0.5f, 0.05f, 0.05f}));
  EXPECT_EQ(Register(mark, rg::ShaderStage::kPixel, 0).back(), (std::vector<float>{0.125f, 0.25f, 0, 0}));
  EXPECT_EQ(Register(mark, rg::ShaderStage::kPixel, 1).back(), (std::vector<float>{1, 0.5f, 0.25f, 0.8f}));
  const auto draws = RecordedSince<rg::StreamDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, 13u);
  EXPECT_EQ(draws[0].count, 4u);
  game::ExecReleaseEffect6Command();
  EXPECT_EQ(ReadBE<uint32_t>(game::Effect6GlowBufferAddress()), 0u);
  mark = Mark();
  game::FxModule6DrawB(kPoint, kParameters, Ring(3), kOutCoordinates, kGlowEntry, 0.05f, 0.05f);
  EXPECT_EQ(Mark(), mark) << "after packet 67 nothing is drawn";
  game::ExecReleaseEffect6Command();  // twice: nothing to release
}

// The glow quad's buffer (usage 8, pool 1) holds the template: corners ka
// and c1 in x and y at depth c0, (u, v) from (c0, c0) at vertex 0 round
// to (c0, c1). The template is built by the first packet 66 and kept: after
// packet 67 the next 66 makes a new buffer from it even when ka has changed.
TEST_F(Module6Test, TheGlowQuadIsCopiedFromATemplateBuiltOnce) {
  const float ka = ReadBE<float>(game::kGlowQuadCorner), c0 = 0.125f, c1 = 0.75f;
  const std::array<float, 20> expected = {ka, c1, c0, c0, c0, c1, c1, c0, c1, c0,
                                          c1, ka, c0, c1, c1, ka, ka, c0, c0, c1};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    game::FxModule6Update();
    const auto buffer = rex::GuestRef<console::BufferRecord>(ReadBE<uint32_t>(game::Effect6GlowBufferAddress()));
    ASSERT_EQ(buffer->Length, 80u);
    EXPECT_EQ(uint32_t(buffer->Usage), 8u);
    EXPECT_EQ(uint32_t(buffer->Pool), 1u);
    EXPECT_EQ(uint32_t(buffer->LockCount), 0u);
    EXPECT_EQ(GetFloats<20>(buffer->DataAddress), expected);
    game::ExecReleaseEffect6Command();
    EXPECT_EQ(ReadBE<uint32_t>(game::Effect6GlowBufferAddress()), 0u);
    WriteBE<float>(game::kGlowQuadCorner, 5.0f);  // not read again
  }
}

// Module 5's depth switch: A turns depth testing off (twice: still off), B
// on again, each one call of state 10's handler.
TEST_F(Module6Test, TheDepthSwitchTurnsDepthTestingOffAndOn) {
  const std::size_t mark = Mark();
  game::SetEffect5StateA();
  game::SetEffect5StateA();
  EXPECT_EQ(console::GetRenderState(device(), 10), 0u);
  game::SetEffect5StateB();
  EXPECT_EQ(console::GetRenderState(device(), 10), 1u);
  EXPECT_EQ(StatesSince(mark), (States{{10, 0}, {10, 0}, {10, 1}}));
}

// Module 6's glow per view: the prepared direction and the three gates.
class Module6ViewTest : public Module6Test {
 protected:
  static constexpr uint32_t kBlock = 0x40001000;
  static constexpr uint32_t kDirection = kModule6GlowArea + 0x0C0;
  void SetUp() override {
    Module6Test::SetUp();
    Claim(kBlock, sizeof(game::DrawState));
    auto s = Record<game::DrawState>(kBlock);
    for (uint32_t i = 0; i < 16; ++i) {
      s->model[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      s->viewProjection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    s->viewport.Width = 1280;
    s->viewport.Height = 720;
    game::FxModule6Update();
    PutFloats(kParameters, {1, 1, 1, 0.5f});
  }
  static rex::GuestRef<game::Effect6Parameters> P() {
    return rex::GuestRef<game::Effect6Parameters>(game::Effect6ParametersAddress());
  }
};

TEST_F(Module6ViewTest, TheDirectionIsMadeUnitAndScaledByR) {
  const float r = ReadBE<float>(game::kGlowDistance);
  PutFloats(kDirection, {3, 4, 0, 1});
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  EXPECT_FLOAT_EQ(float(P()->direction[0]), 0.6f * r);
  EXPECT_FLOAT_EQ(float(P()->direction[1]), 0.8f * r);
  EXPECT_FLOAT_EQ(float(P()->direction[3]), 0.2f * r);
  EXPECT_EQ(float(P()->parameters[3]), 0.5f);
  EXPECT_EQ(float(P()->sizeY), 36.0f);
  PutFloats(kDirection, {0, 0, 0, 1});
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(float(P()->direction[i]), 0.0f);
}

TEST_F(Module6ViewTest, TheGlowDrawsWithTheSizesOverTheViewportOnlyWhenTheGatesOpen) {
  PutFloats(kDirection, {0, 0, 1, 0});
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  std::size_t mark = Mark();
  game::DrawEffectModule6(kBlock);
  const auto glow = Register(mark, rg::ShaderStage::kVertex, 0);
  ASSERT_FALSE(glow.empty());
  EXPECT_EQ(glow.back(), (std::vector<float>{0.0f, 0.0f, 0.05f, 0.05f}));
  EXPECT_EQ(RecordedSince<rg::StreamDraw>(mark).size(), 4u) << "the measure's three and the glow";
  // Each gate: the parameters' fourth, size x, size y at Z.
  for (auto [fourth, sx, sy] : {std::tuple{0.0f, 64.0f, 36.0f}, std::tuple{0.5f, 0.0f, 36.0f},
                                std::tuple{0.5f, 64.0f, 0.0f}}) {
    PutFloats(kParameters, {1, 1, 1, fourth});
    game::PrepareEffectModule6(kDirection, kParameters, sx, sy);
    mark = Mark();
    game::DrawEffectModule6(kBlock);
    EXPECT_EQ(Mark(), mark);
  }
}

// The glow texture reaches sampler 1 as the registry hands it out: module
// 6's texture entry, whose first word is the texture object (a record whose
// first word is the texture); module 5's screen pass binds its own the same
// way. Handing on the entry itself would bind no texture at all.
TEST_F(Module6ViewTest, TheGlowAndModuleFiveBindTheTextureTheirEntriesName) {
  constexpr uint32_t kEntry = kModule6GlowArea + 0x0E0, kRecord = kModule6GlowArea + 0x0F0;
  WriteBE<uint32_t>(kEntry, kRecord);
  WriteBE<uint32_t>(kRecord, Ring(7));
  PutFloats(kDirection, {0, 0, 1, 0});
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  for (int module : {6, 5}) {
    SCOPED_TRACE(module);
    game::StoreSharedWord(game::EffectTextureEntryAddress(module), kEntry);
    const std::size_t mark = Mark();
    if (module == 6) {
      game::DrawEffectModule6(kBlock);
    } else {
      game::BindEffect5Texture(2);
    }
    game::StoreSharedWord(game::EffectTextureEntryAddress(module), 0);
    const auto textures = RecordedSince<rg::TextureBind>(mark);
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(textures.back().sampler, module == 6 ? 1u : 2u);
    EXPECT_EQ(textures.back().texture, Ring(7));
  }
}

TEST_F(Module6ViewTest, AZeroDirectionProjectsTheWorldOrigin) {
  auto s = Record<game::DrawState>(kBlock);
  s->viewProjection[12] = 0.5f;
  s->viewProjection[13] = 0.25f;
  s->viewProjection[14] = 0.75f;
  PutFloats(kDirection, {0, 0, 0, 0});
  game::PrepareEffectModule6(kDirection, kParameters, 64, 36);
  const std::size_t mark = Mark();
  game::DrawEffectModule6(kBlock);
  const auto glow = Register(mark, rg::ShaderStage::kVertex, 0);
  ASSERT_FALSE(glow.empty());
  EXPECT_EQ(glow.back()[0], 0.5f);
  EXPECT_EQ(glow.back()[1], 0.25f);
}

}  // namespace
