// The screen filter's parameter packet (type 4) and its pass.
#include <cstring>
#include <limits>

#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/screen_filter.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

constexpr uint32_t kVectors = 0x40000000;  // seven vectors of three floats

class ScreenFilterTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    // Vector k is (k + 1, 10k, -k), so vector 3 is (4, 30, -3). No two vectors are equal, so one
    // stored under the wrong constant shows up.
    for (uint32_t k = 0; k < 7; ++k) PutFloats(kVectors + 12 * k, {float(k + 1), 10.0f * k, -float(k)});
    // Every w, and constant 7's z, marked: they are never written.
    for (uint32_t k = 0; k < 8; ++k) block()->Constants[k][3] = 9.0f;
    block()->Constants[7][2] = 9.0f;
  }
  static rex::GuestRef<game::ScreenFilterParameters> block() {
    return rex::GuestRef<game::ScreenFilterParameters>(game::kScreenFilterParameters);
  }
  static void Exec(int32_t mode, uint8_t first, uint8_t second) {
    game::ExecParameterBlockCommand(mode, first, second, kVectors, kVectors + 12, kVectors + 24, kVectors + 36,
                                    kVectors + 48, kVectors + 60, kVectors + 72);
  }
};

// x is scaled by the X factor, y and z both by the Y factor: with 2 and 0.5, vector 3 goes from
// (4, 30, -3) to (8, 15, -1.5).
TEST_F(ScreenFilterTest, NegativeModesSetTheConstantsFromTheScaledVectors) {
  WriteBE<float>(game::kFilterScaleX, 2.0f);
  WriteBE<float>(game::kFilterScaleY, 0.5f);
  struct Case {
    int32_t mode;
    uint8_t first, second;
    float x7, y7;  // constant 7 from the selectors
  };
  // Constant 7's x is 1 just when the first selector is 0, its y just when the second is not 0.
  // The values 3 and 0xFF check that any nonzero selector counts, not 1 alone. The lowest int32_t,
  // which has no positive counterpart, must still be taken as a negative mode.
  const Case cases[] = {{-1, 0, 0, 1, 0}, {-1, 1, 0, 0, 0}, {-2, 0, 1, 1, 1},
                        {std::numeric_limits<int32_t>::min(), 3, 0xFF, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Cleared in each round, or the 1 left by the round before would satisfy the check below.
    block()->Enabled = 0;
    Exec(c.mode, c.first, c.second);
    EXPECT_EQ(block()->Enabled, 1);
    for (uint32_t k = 0; k < 7; ++k) {
      EXPECT_EQ(float(block()->Constants[k][0]), 2.0f * (k + 1)) << k;
      EXPECT_EQ(float(block()->Constants[k][1]), 5.0f * k) << k;
      EXPECT_EQ(float(block()->Constants[k][2]), -0.5f * k) << k;
      EXPECT_EQ(float(block()->Constants[k][3]), 9.0f) << k;
    }
    EXPECT_EQ(float(block()->Constants[7][0]), c.x7);
    EXPECT_EQ(float(block()->Constants[7][1]), c.y7);
    EXPECT_EQ(float(block()->Constants[7][2]), 9.0f);
    EXPECT_EQ(float(block()->Constants[7][3]), 9.0f);
  }
}

TEST_F(ScreenFilterTest, ModeOneRestoresTheDefaultsAndOtherModesSwitchThePassOff) {
  auto defaults = rex::GuestRef<game::ScreenFilterParameters>(game::kDefaultScreenFilterParameters);
  // An altered default shows that mode 1 copies the block in memory; values built into the code
  // would fail the comparison.
  defaults->Constants[3][1] = 42.0f;
  // Mode -1 first overwrites the constants, so that mode 1 has something to undo.
  Exec(-1, 0, 0);
  Exec(1, 0, 0);
  EXPECT_EQ(std::memcmp(block().get(), defaults.get(), sizeof(game::ScreenFilterParameters)), 0);
  EXPECT_EQ(block()->Enabled, defaults->Enabled);

  for (int32_t mode : {0, 2, 1000}) {
    Exec(-1, 0, 0);
    game::ScreenFilterParameters before;
    std::memcpy(&before, block().get(), sizeof(before));
    // The selectors differ from the 0, 0 used just before: a mode that still wrote constant 7
    // would turn its x and y from (1, 0) to (0, 1), and the comparison would catch it.
    Exec(mode, 1, 1);
    EXPECT_EQ(block()->Enabled, 0) << mode;
    EXPECT_EQ(std::memcmp(&before.Constants, &block()->Constants, sizeof(before.Constants)), 0) << mode;
  }
}

TEST_F(ScreenFilterTest, ThePassDrawsTheComposedFrameWithTheBlocksConstantsAndLeavesTheStatesOn) {
  Exec(-1, 0, 0);
  // The 7 here and the 2 for the sampler differ from the 1 expected at the end, so a pass that did
  // not set these states would fail.
  for (uint32_t state : {10u, 15u, 24u}) console::SetRenderState(device(), state, 7);
  console::SetSamplerState(device(), 0, 4, 2);
  game::DrawScreenFilterPass(game::kScreenFilterParameters);

  const auto d = rex::GuestRef<console::GraphicsDevice>(device());
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(float(d->PixelConstants[k][c]), float(block()->Constants[k][c]));
  }
  const uint32_t program88 = game::PixelShaderAt(88);
  ASSERT_NE(program88, 0u);
  bool bound = false;
  for (const auto& bind : Recorded<rg::ShaderBind>()) bound |= bind.shader == program88;
  EXPECT_TRUE(bound);
  EXPECT_EQ(Recorded<rg::TextureBind>().back().texture, uint32_t(Target(globals()->ComposedFrameTarget)->texture));
  const rg::ImmediateDraw quad = Recorded<rg::ImmediateDraw>().back();
  EXPECT_EQ(quad.primitive, console::kPrimitiveTriangleFan);
  EXPECT_EQ(quad.count, 4u);
  // Byte offsets 0, 4 and 16 hold x, y and v of the first vertex: the fan starts at the
  // bottom-left corner.
  EXPECT_EQ(DrawnFloat(quad, 0), ReadBE<float>(game::kScreenQuadLeft));
  EXPECT_EQ(DrawnFloat(quad, 4), ReadBE<float>(game::kScreenQuadBottom));
  EXPECT_EQ(DrawnFloat(quad, 16), 1.0f) << "v of the bottom-left corner";
  for (uint32_t state : {10u, 15u, 24u}) EXPECT_EQ(console::GetRenderState(device(), state), 1u) << state;
  EXPECT_EQ(console::GetSamplerState(device(), 0, 4), 1u);
  EXPECT_EQ(console::GetSamplerState(device(), 0, 5), 1u);
}

}  // namespace
