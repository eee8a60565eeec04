// The draw record's model matrix and the perspective projection.
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_vertices.h"
#include "game/render_handlers/projection.h"
#include "game/render_handlers/render_constants.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kDrawState = 0x40000000;
constexpr uint32_t kMatrix = 0x40001000;
constexpr uint32_t kOut = 0x40001040;

using Matrix = std::array<float, 16>;

class ViewMatrixTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(game::kDrawParamConstants, game::kDrawParamConstantsEnd - game::kDrawParamConstants);
    game::WriteDrawParamConstants();
    Claim(kDrawState, sizeof(game::DrawState));
    Claim(kOut, 64);
  }
  void PutMatrix(uint32_t at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, m[i]);
  }
  // The point (x, y, z, 1) through the matrix at `at`, divided by w.
  std::array<double, 3> Project(uint32_t at, double x, double y, double z) const {
    const auto m = GetFloats<16>(at);
    double out[4];
    for (int j = 0; j < 4; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  }
};

TEST_F(ViewMatrixTest, TheModelMatrixReplacesTheOldOneAndIsCombinedWithTheView) {
  const Matrix model = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1};
  const Matrix view = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  PutMatrix(kDrawState + offsetof(game::DrawState, model), view);  // an old model matrix
  PutMatrix(kDrawState + offsetof(game::DrawState, view), view);
  PutMatrix(kMatrix, model);
  game::TransformDrawVertices(kDrawState, kMatrix);
  EXPECT_EQ(GetFloats<16>(kDrawState + offsetof(game::DrawState, model)), model);
  // model x view: x' = -y, y' = x, translation (3, 4) turned to (-4, 3) and
  // moved by 10.
  const Matrix combined = {-2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 6, 3, 5, 1};
  EXPECT_EQ(GetFloats<16>(kDrawState + offsetof(game::DrawState, modelView)), combined);
  EXPECT_EQ(ReadBE<uint8_t>(kDrawState + offsetof(game::DrawState, matricesChanged)), 1);
}

TEST_F(ViewMatrixTest, ThePerspectiveMapsNearToDepthOneAndFarToDepthZero) {
  const float quarter_turn = std::numbers::pi_v<float> / 2;
  game::BuildPerspectiveMatrix(kOut, quarter_turn, 2.0f, 1.0f, 9.0f);
  const auto near_point = Project(kOut, 0, 0, -1), far_point = Project(kOut, 0, 0, -9);
  EXPECT_NEAR(near_point[2], 1.0, 1e-6);
  EXPECT_NEAR(far_point[2], 0.0, 1e-6);
  // A 90-degree field: the point (1, 1) at distance 1 lies on the top edge,
  // and x is divided by the aspect ratio.
  const auto corner = Project(kOut, 1, 1, -1);
  EXPECT_NEAR(corner[0], 0.5, 1e-6);
  EXPECT_NEAR(corner[1], 1.0, 1e-6);
  const auto m = GetFloats<16>(kOut);
  EXPECT_EQ(m[11], -1.0f);  // w = -z: the view looks along -z
  EXPECT_EQ(m[15], 0.0f);
}

}  // namespace
