// The scatter constants: registers 17 to 22 of both shaders from the
// scattering parameters and their SunColour.
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/scattering.h"
#include "game/render_handlers/shading_constants.h"
#include "mesh_test.h"

namespace {

class ScatterConstantTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    if (HasFatalFailure()) return;
    Claim(game::kScatterConstantBlock, 16 * game::kScatterRegisters + 16);
    params_ = rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->scatterParams;
    ASSERT_NE(params_, 0u);
    auto p = P();
    sun_ = p->sunColour;  // made with the parameters at start-up
    ASSERT_NE(sun_, 0u);
    p->p[0] = 7.0f;    // w of register 20
    p->p[1] = 0.5f;    // g
    p->p[2] = 2.0f;    // intensity
    for (uint32_t i = 0; i < 3; ++i) {
      p->s1[i] = std::array{1.0f, 2.0f, 4.0f}[i];    // A
      p->s2[i] = std::array{1.0f, 2.0f, 4.0f}[i];    // B: S = (2, 4, 8)
      p->s3[i] = std::array{4.0f, 8.0f, 12.0f}[i];   // M
      p->s4[i] = std::array{8.0f, 16.0f, 24.0f}[i];  // N
    }
    // The model light points up, so the sun's stored direction is (0, -1, 0).
    const uint32_t light = game::kShadingGlobals + offsetof(game::ShadingGlobals, modelLightDirection);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(light + 4 * i, i == 1 ? 1.0f : 0.0f);
    // A view matrix that scales by 2, 3 and 4.
    const uint32_t view = kState + offsetof(game::DrawState, view);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(view + 4 * i, 0.0f);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(view + 20 * i, std::array{2.0f, 3.0f, 4.0f, 1.0f}[i]);
  }
  rex::GuestRef<game::ScatteringParams> P() { return rex::GuestRef<game::ScatteringParams>(params_); }
  // Registers 17 to 22 of one stage, 24 floats.
  std::vector<float> Registers(bool pixel) const {
    const auto d = rex::GuestRef<console::GraphicsDevice>(device());
    std::vector<float> v;
    for (uint32_t reg = 17; reg <= 22; ++reg) {
      for (uint32_t c = 0; c < 4; ++c) v.push_back(pixel ? d->PixelConstants[reg][c] : d->VertexConstants[reg][c]);
    }
    return v;
  }
  // The sun's colour channel i as the upload recomputed it.
  float SunColourChannel(uint32_t i) const { return rex::GuestRef<game::SunColour>(sun_)->colour[i]; }
  uint32_t params_ = 0;
  uint32_t sun_ = 0;
};

TEST_F(ScatterConstantTest, BothStagesGetTheSixRegisters) {
  game::UploadScatterConstants();
  const float r = SunColourChannel(0), g = SunColourChannel(1), b = SunColourChannel(2);
  ASSERT_GT(r, 0.0f);
  const std::vector<float> expected = {
      -2.0f, -4.0f, -8.0f, 0.0f,              // -(k S), w never written
      r * 2.0f, g * 2.0f, b * 2.0f, 0.0f,     // colour x intensity
      r, g, b, 0.0f,                          // colour
      0.0f,  -3.0f, 0.0f,  7.0f,              // the direction (0, -1, 0) in view space
      1.0f,  2.0f,  3.0f,  1.5f,   // M / S.y, 1 + g
      1.5f,  3.0f,  4.5f,  1.0f,   // N / S.y x (1 - g^2), 2 g
  };
  EXPECT_EQ(Registers(false), expected);
  EXPECT_EQ(Registers(true), expected);
}

TEST_F(ScatterConstantTest, ChangingGChangesOnlyTheTermsOfG) {
  game::UploadScatterConstants();
  auto before = Registers(false);
  P()->p[1] = 0.25f;
  game::UploadScatterConstants();
  const auto after = Registers(false);
  // Register 21's w, register 22 whole.
  before[4 * 4 + 3] = 1.25f;
  before[5 * 4 + 0] = 1.875f;
  before[5 * 4 + 1] = 3.75f;
  before[5 * 4 + 2] = 5.625f;
  before[5 * 4 + 3] = 0.5f;
  EXPECT_EQ(after, before);
}

TEST_F(ScatterConstantTest, ANoughtSumOfTheSecondCoefficientsGivesZerosNotInfinities) {
  P()->s1[1] = 1.0f;
  P()->s2[1] = -1.0f;
  game::UploadScatterConstants();
  const auto v = Registers(true);
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(v[4 * 4 + c], 0.0f) << c;
    EXPECT_EQ(v[5 * 4 + c], 0.0f) << c;
  }
  EXPECT_EQ(v[4 * 4 + 3], 1.5f);
}

TEST_F(ScatterConstantTest, WithoutASunColourItsColourAndDirectionAreZero) {
  P()->sunColour = 0;
  console::OperatorDelete(sun_);
  game::UploadScatterConstants();
  const auto v = Registers(false);
  for (uint32_t reg : {1u, 2u, 3u}) {
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(v[4 * reg + c], 0.0f) << reg << c;
  }
  EXPECT_EQ(v[0], -2.0f);
}

}  // namespace
