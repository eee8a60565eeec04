// A view's draw transforms, the draw record's model matrix, the perspective
// projection and the ShadeRecord's defaults and colour.
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/draw_vertices.h"
#include "game/render_handlers/projection.h"
#include "game/render_handlers/render_constants.h"
#include "guest_test.h"

namespace {

using game::DrawState;
using game::ShadeRecord;
using Matrix = std::array<float, 16>;

// The blocks sit close together: DrawState has 0x1000 bytes before the next one and ShadeRecord
// 0x100. A record that outgrew its gap would run into its neighbour.
constexpr uint32_t kDrawTransformsState = 0x40000000;
constexpr uint32_t kDrawTransformsShade = 0x40001000;
constexpr uint32_t kDrawTransformsMatrix = 0x40001100;
constexpr uint32_t kExpected = 0x40001200;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A quarter turn about y, then a move by (1, 2, 3).
constexpr Matrix kTurnAndMove = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};

// Claims the guest memory the transform code works on and fills the tables it reads. Matrices go
// in with PutMatrix and come back with At or GetFloats, while Project gives a check of the
// projection that works on points and does not depend on how the matrix was built.
class DrawTransformsTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    // The constants are written into this range on the next line, so the claim has to come first.
    Claim(game::kDrawParamConstants, game::kDrawParamConstantsEnd - game::kDrawParamConstants);
    game::WriteDrawParamConstants();
    Claim(kDrawTransformsState, sizeof(DrawState));
    Claim(kDrawTransformsShade, sizeof(ShadeRecord));
    Claim(kDrawTransformsMatrix, 64);
    Claim(kExpected, 64);
  }
  rex::GuestRef<DrawState> State() { return rex::GuestRef<DrawState>(kDrawTransformsState); }
  void PutMatrix(uint32_t at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, m[i]);
  }
  // The point (x, y, z, 1) through the matrix at `at`, divided by w.
  std::array<double, 3> Project(uint32_t at, double x, double y, double z) const {
    // Row vector times matrix: the translation is in elements 12 to 14 and w comes from column 3.
    // The sums are in double, so that rounding here stays far below the 1e-6 tolerances. The point
    // must not give w = 0, since the result is divided by it.
    const auto m = GetFloats<16>(at);
    double out[4];
    for (int j = 0; j < 4; ++j) out[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  }
  Matrix At(std::size_t field) const { return GetFloats<16>(kDrawTransformsState + uint32_t(field)); }
  // Raises projectionChanged by hand, because writing the fields directly bypasses the setters
  // that would do it. Without the flag SetDrawTransform keeps the old projection.
  void SetProjection(float fov, float aspect, float near_distance, float far_distance) {
    State()->P0 = fov;
    State()->P1 = aspect;
    State()->P2 = near_distance;
    State()->P3 = far_distance;
    State()->projectionChanged = 1;
  }
};

TEST_F(DrawTransformsTest, TheModelMatrixReplacesTheOldOneAndIsCombinedWithTheView) {
  const Matrix model = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1};
  const Matrix view = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  // Packet 55's routine and the scene-object draws' one.
  for (auto set : {&game::SetDrawWorldMatrix, &game::TransformDrawVertices}) {
    // The old model matrix differs from the new one, so a routine that multiplied into it instead
    // of replacing it would fail. It is put back for the second routine, as is the cleared flag.
    PutMatrix(kDrawTransformsState + offsetof(game::DrawState, model), view);  // an old model matrix
    PutMatrix(kDrawTransformsState + offsetof(game::DrawState, view), view);
    WriteBE<uint8_t>(kDrawTransformsState + offsetof(game::DrawState, matricesChanged), 0);
    PutMatrix(kDrawTransformsMatrix, model);
    set(kDrawTransformsState, kDrawTransformsMatrix);
    EXPECT_EQ(GetFloats<16>(kDrawTransformsState + offsetof(game::DrawState, model)), model);
    // model x view: x' = -y, y' = x, translation (3, 4) turned to (-4, 3)
    // and moved by 10.
    const Matrix combined = {-2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 6, 3, 5, 1};
    EXPECT_EQ(GetFloats<16>(kDrawTransformsState + offsetof(game::DrawState, modelView)), combined);
    EXPECT_EQ(ReadBE<uint8_t>(kDrawTransformsState + offsetof(game::DrawState, matricesChanged)), 1);
  }
}

TEST_F(DrawTransformsTest, ThePerspectiveMapsNearToDepthOneAndFarToDepthZero) {
  const float quarter_turn = std::numbers::pi_v<float> / 2;
  // Depth is reversed. With near 1 and far 9, w = -z and no other terms in z, the depth (z * m[10]
  // + m[14]) / -z is 1 at z = -1 and 0 at z = -9 for m[10] = 1/8 and m[14] = 9/8.
  game::BuildPerspectiveMatrix(kExpected, quarter_turn, 2.0f, 1.0f, 9.0f);
  const auto near_point = Project(kExpected, 0, 0, -1), far_point = Project(kExpected, 0, 0, -9);
  EXPECT_NEAR(near_point[2], 1.0, 1e-6);
  EXPECT_NEAR(far_point[2], 0.0, 1e-6);
  // A 90-degree field: the point (1, 1) at distance 1 lies on the top edge,
  // and x is divided by the aspect ratio.
  const auto corner = Project(kExpected, 1, 1, -1);
  EXPECT_NEAR(corner[0], 0.5, 1e-6);
  EXPECT_NEAR(corner[1], 1.0, 1e-6);
  const auto m = GetFloats<16>(kExpected);
  EXPECT_EQ(m[11], -1.0f);  // w = -z: the view looks along -z
  EXPECT_EQ(m[15], 0.0f);
}

TEST_F(DrawTransformsTest, TheProjectionIsRebuiltOnlyWhenItsParametersChanged) {
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kTurnAndMove);
  SetProjection(std::numbers::pi_v<float> / 2, 2.0f, 1.0f, 9.0f);
  game::SetDrawTransform(kDrawTransformsState);
  EXPECT_EQ(State()->projectionChanged, 0u);
  // The same function with the same arguments gives the same bits, so the matrices can be compared
  // exactly.
  game::BuildPerspectiveMatrix(kExpected, std::numbers::pi_v<float> / 2, 2.0f, 1.0f, 9.0f);
  EXPECT_EQ(At(offsetof(DrawState, projection)), GetFloats<16>(kExpected));
  // view x projection from the current matrices.
  PutMatrix(kDrawTransformsMatrix, kTurnAndMove);
  // The view is the left factor, so a point is moved into view space before it is projected.
  // Swapping the factors gives a different matrix.
  game::MultiplyMatrix4x4(kExpected, kDrawTransformsMatrix, kDrawTransformsState + offsetof(DrawState, projection));
  EXPECT_EQ(At(offsetof(DrawState, viewProjection)), GetFloats<16>(kExpected));

  // New parameters without the dirty word leave the projection alone; the
  // product follows a new view matrix all the same.
  const Matrix projection = At(offsetof(DrawState, projection));
  State()->P3 = 100.0f;
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kIdentity);
  game::SetDrawTransform(kDrawTransformsState);
  EXPECT_EQ(At(offsetof(DrawState, projection)), projection);
  // With an identity view the product is the projection itself. This fails if the product is
  // skipped together with the rebuild of the projection.
  EXPECT_EQ(At(offsetof(DrawState, viewProjection)), projection);
  EXPECT_EQ(At(offsetof(DrawState, inverseView)), kIdentity);
}

TEST_F(DrawTransformsTest, ThePreviousViewProjectionSurvivesOneCall) {
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kTurnAndMove);
  SetProjection(1.0f, 1.5f, 0.5f, 50.0f);
  game::SetDrawTransform(kDrawTransformsState);
  const Matrix first = At(offsetof(DrawState, viewProjection));
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kIdentity);
  game::SetDrawTransform(kDrawTransformsState);
  // The old product has to be copied aside before the new one overwrites it. The call after this
  // one moves the identity-view product along in the same way, which makes both fields equal.
  EXPECT_EQ(At(offsetof(DrawState, previousViewProjection)), first);
  game::SetDrawTransform(kDrawTransformsState);
  EXPECT_EQ(At(offsetof(DrawState, previousViewProjection)), At(offsetof(DrawState, viewProjection)))
      << "no new view matrix: both equal";
  // The inverse view undoes the view.
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kTurnAndMove);
  game::SetDrawTransform(kDrawTransformsState);
  game::MultiplyMatrix4x4(kExpected, kDrawTransformsState + offsetof(DrawState, view), kDrawTransformsState + offsetof(DrawState, inverseView));
  const Matrix product = GetFloats<16>(kExpected);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], kIdentity[i], 1e-6) << i;
}

TEST_F(DrawTransformsTest, TheFrustumPlanesOfANinetyDegreeViewLieAtFortyFiveDegrees) {
  PutMatrix(kDrawTransformsState + offsetof(DrawState, view), kTurnAndMove);
  State()->P1 = 1.0f;  // aspect
  State()->P2 = 1.0f;  // near
  game::BuildFrustumPlanes(kDrawTransformsState);
  const float h = float(std::numbers::sqrt2 / 2);
  // Normals point into the view: for (0, 0, -1), straight ahead, the first plane gives -h * -1 =
  // h, which is positive. Each normal has length 1, as h * h + h * h = 1.
  const std::array<std::array<float, 4>, 4> view_planes = {
      {{h, 0, -h, h}, {-h, 0, -h, h}, {0, h, -h, h}, {0, -h, -h, h}}};
  for (uint32_t i = 0; i < 4; ++i) {
    const auto plane = GetFloats<4>(kDrawTransformsState + offsetof(DrawState, viewPlanes) + 16 * i);
    const auto world = GetFloats<4>(kDrawTransformsState + offsetof(DrawState, worldPlanes) + 16 * i);
    float turned[3];
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(plane[j], view_planes[i][j], 1e-6) << i;
      // Turns the normal back to world space by its dot products with the rows of the view's
      // rotation, the inverse of a pure rotation. For plane 0, (h, 0, -h), the rows (0, 0, -1),
      // (0, 1, 0) and (1, 0, 0) give (h, 0, h).
      turned[j] = plane[0] * kTurnAndMove[4 * j] + plane[1] * kTurnAndMove[4 * j + 1] +
                  plane[2] * kTurnAndMove[4 * j + 2];
      EXPECT_NEAR(world[j], turned[j], 1e-6) << i;
    }
    EXPECT_NEAR(plane[3], h, 1e-6) << i;
    EXPECT_NEAR(world[3], -(turned[0] * 1 + turned[1] * 2 + turned[2] * 3), 1e-6) << i;
  }

  // An aspect and a near distance of 0: the side planes have no normal and
  // stay zero instead of becoming NaN.
  State()->P1 = 0.0f;
  State()->P2 = 0.0f;
  game::BuildFrustumPlanes(kDrawTransformsState);
  for (uint32_t i = 0; i < 2; ++i) {
    // A NaN equals nothing, not even itself, so these comparisons reject it. They accept -0 as 0.
    EXPECT_EQ(GetFloats<4>(kDrawTransformsState + offsetof(DrawState, viewPlanes) + 16 * i), (std::array<float, 4>{}));
    for (float c : GetFloats<4>(kDrawTransformsState + offsetof(DrawState, worldPlanes) + 16 * i)) EXPECT_EQ(c, 0.0f);
  }
}

TEST_F(DrawTransformsTest, ShadeColourChannelsBecomeTheLowByteOfTheirTruncatedScale) {
  struct Case {
    float r, g, b;
    uint32_t word;
  };
  // Each channel is scaled by 255, truncated and cut to its low byte, under an alpha of 0xFF. So
  // 0.5 gives 127.5, then 127, which is 7F, and 2.0 gives 510, or 0x1FE, which leaves FE. For 1e10
  // the FF is the low byte of the largest 32-bit integer.
  const Case cases[] = {
      {1.0f, 0.5f, 0.0f, 0xFFFF7F00},
      {2.0f, 1.0f / 255.0f, 0.999f, 0xFFFE01FE},  // above the byte range only the low byte survives
      {-1.0f, NAN, 1e10f, 0xFF0100FF},             // -255 is 0x...01; NaN and overflow saturate
  };
  for (const Case& c : cases) {
    game::SetShadeParamG(kDrawTransformsShade, c.r, c.g, c.b);
    EXPECT_EQ(rex::GuestRef<ShadeRecord>(kDrawTransformsShade)->clearColour, c.word) << std::hex << c.word;
  }
}

TEST_F(DrawTransformsTest, AFreshShadeRecordHoldsItsDefaultsAndTheSettersWriteThreeFloats) {
  game::InitShadeRecord(kDrawTransformsShade);
  auto s = rex::GuestRef<ShadeRecord>(kDrawTransformsShade);
  // Read back from the constants that SetUp wrote, so the test follows those values instead of
  // repeating them.
  const float light = ReadBE<float>(game::kShadeLightDefault), ambient = ReadBE<float>(game::kShadeAmbientDefault);
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, vectorD)), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, paramC)), (std::array<float, 4>{light, light, light, 0}));
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, vectorC)),
            (std::array<float, 4>{ambient, ambient, ambient, 0}));
  // Slots are 16 bytes apart, so this is slot 1 of slotA.
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, slotA) + 16), (std::array<float, 4>{}));
  for (std::size_t field : {offsetof(ShadeRecord, paramF), offsetof(ShadeRecord, slotB),
                            offsetof(ShadeRecord, slotB) + 16, offsetof(ShadeRecord, paramE)}) {
    EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + uint32_t(field)), (std::array<float, 4>{0, 0, 1, 0})) << field;
  }
  EXPECT_EQ(s->clearColour, 0xFF000000u);
  game::SetShadeParamF(kDrawTransformsShade, 4, 5, 6);
  game::SetShadeParamE(kDrawTransformsShade, 7, 8, 9);
  // The fourth float is still the 0 from InitShadeRecord, since the setter writes three.
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, paramF)), (std::array<float, 4>{4, 5, 6, 0}));
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, paramE)), (std::array<float, 4>{7, 8, 9, 0}));
  EXPECT_EQ(GetFloats<4>(kDrawTransformsShade + offsetof(ShadeRecord, paramA)), (std::array<float, 4>{1, 1, 1, 1}));
}

}  // namespace
