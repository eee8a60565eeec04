// The device draw-state reset and the sprite shading set-up, read from the
// Direct3D stand-in's frame record and constant copies.
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "game/graphics_device/default_state.h"
#include "game/render_handlers/device_reset.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/shading_constants.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using State = std::pair<uint32_t, uint32_t>;

// Runs the device draw-state reset and the sprite shading set-up against a recording device and
// compares what they leave behind. A test fills the draw-parameter block or a shading record in
// guest memory, takes a mark in the frame record, makes the call, and reads back the states, binds
// and constants recorded since that mark. The guest ranges the calls touch are claimed after
// Start, before a test writes to them. Seed values differ from the expected results, so a write
// that never happens shows up as a failure.
class DeviceResetTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(game::kDrawParamBlock, sizeof(game::DrawParamBlock) + 4);
    Claim(game::kShadingGlobals, sizeof(game::ShadingGlobals));
    Claim(game::kCurrentDrawContext, 4);
  }
  void SetSamplerCount(uint32_t n) { rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->SamplerCount = n; }
  // The reset's states for one sampler, in call order.
  static std::vector<State> ResetStates(uint32_t sampler) {
    // The pairs are listed in the order the reset must issue them, since the test compares whole
    // sequences. Each state number is combined with its sampler into one key.
    std::vector<State> states;
    for (auto [state, value] : std::initializer_list<State>{{0, 2}, {1, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 2}, {7, 0},
                                                            {8, 0}, {9, 2}}) {
      states.emplace_back(SamplerStateKey(sampler, state), value);
    }
    return states;
  }
};

TEST_F(DeviceResetTest, TheResetUnbindsShadersAndResetsOnlyTheSamplersInUse) {
  // With a count of 0 no sampler state or texture bind may appear, yet the shader and index
  // unbinds are still expected.
  for (uint32_t count : {0u, 2u}) {
    SetSamplerCount(count);
    // Any pair number other than -1 serves here; it proves that the reset itself writes the -1
    // checked below.
    WriteBE<int32_t>(game::kCurrentShaderPair, 7);
    std::vector<State> expected;
    for (uint32_t s = 0; s < count; ++s) {
      const auto states = ResetStates(s);
      expected.insert(expected.end(), states.begin(), states.end());
    }
    for (int run = 0; run < 2; ++run) {  // a second reset changes the device the same way
      const std::size_t mark = Mark();
      game::ResetDeviceDrawState();
      EXPECT_EQ(StatesSince(mark), expected) << count;
      const auto shaders = RecordedSince<rg::ShaderBind>(mark);
      ASSERT_EQ(shaders.size(), 2u) << count;
      EXPECT_EQ(shaders[0].shader, 0u);
      EXPECT_EQ(shaders[1].shader, 0u);
      // One unbind must go to each of the two stages; which comes first is left open.
      EXPECT_NE(shaders[0].stage, shaders[1].stage);
      std::vector<uint32_t> unbound;
      for (const auto& bind : RecordedSince<rg::TextureBind>(mark)) {
        EXPECT_EQ(bind.texture, 0u);
        unbound.push_back(bind.sampler);
      }
      // Each sampler is unbound twice in a row, so a count of 2 gives 0, 0, 1, 1.
      std::vector<uint32_t> twice;
      for (uint32_t s = 0; s < count; ++s) twice.insert(twice.end(), {s, s});
      EXPECT_EQ(unbound, twice) << count;
      const auto indices = RecordedSince<rg::IndexBind>(mark);
      ASSERT_EQ(indices.size(), 1u);
      EXPECT_EQ(indices[0].buffer, 0u);
      EXPECT_EQ(ReadBE<int32_t>(game::kCurrentShaderPair), -1);
    }
    EXPECT_EQ(rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->SamplerCount, count) << "kept";
  }
}

TEST_F(DeviceResetTest, SpriteShadingLoadsSevenRowsAndTheLodBiasOfEightSamplers) {
  const uint32_t shade = 0x41000000, context = 0x41000100;
  Claim(shade, sizeof(game::ShadeRecord));
  // Word i holds i + 1, so a value tells its offset: paramC at byte 16 is word 4 and starts with
  // 5, and paramF at byte 96 is word 24 and starts with 25.
  for (uint32_t i = 0; i < sizeof(game::ShadeRecord) / 4; ++i) WriteBE<float>(shade + 4 * i, float(i + 1));
  WriteBE<uint32_t>(context, shade);
  WriteBE<uint32_t>(context + 4, 0);
  WriteBE<uint32_t>(game::kCurrentDrawContext, context);
  auto device = rex::GuestRef<console::GraphicsDevice>(this->device());
  // Filling the rows with 99 first shows that the zero rows are really written and not just left
  // over.
  for (uint32_t r = 0; r < 7; ++r) {
    for (uint32_t k = 0; k < 4; ++k) {
      device->VertexConstants[r][k] = 99.0f;
      device->PixelConstants[r][k] = 99.0f;
    }
  }

  const std::size_t mark = Mark();
  game::SetSpriteShading();
  // Rows 0, 3 and 4 from paramC (+16), paramB (+32) and paramF (+96), the
  // others zero.
  const std::array<std::array<float, 4>, 7> rows = {
      {{5, 6, 7, 0}, {}, {}, {9, 10, 11, 0}, {25, 26, 27, 0}, {}, {}}};
  for (uint32_t r = 0; r < 7; ++r) {
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(float(device->VertexConstants[r][k]), rows[r][k]) << r << " " << k;
      EXPECT_EQ(PixelConstant(r, k), rows[r][k]) << r << " " << k;
    }
  }
  auto globals = rex::GuestRef<game::ShadingGlobals>(game::kShadingGlobals);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(float(globals->lightDirections[0][k]), rows[4][k]) << "the light vector is published";
    EXPECT_EQ(float(globals->modelLightDirection[k]), rows[4][k]);
  }
  // Sampler states are recorded as 32-bit words, so the float bias is compared by its bit pattern.
  const uint32_t bias = std::bit_cast<uint32_t>(ReadBE<float>(game::kSpriteLodBias));
  std::vector<State> expected;
  for (uint32_t s = 0; s < 8; ++s) expected.emplace_back(SamplerStateKey(s, 7), bias);
  EXPECT_EQ(StatesSince(mark), expected);
  // Saved states are addressed by byte offset: 28 is 4 x 7, the bias state.
  EXPECT_EQ(game::GetSavedSamplerState(28), bias);
}

}  // namespace
