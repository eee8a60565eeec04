// The matrix and distance helpers and the scalar cosine kernel.
#include <bit>
#include <cmath>

#include "game/scene/scene_nodes.h"
#include "game/scene_objects/matrix_from_floats.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/vector_transform.h"
#include "scene_objects_test.h"

namespace {

class SceneHelpersTest : public vk8test::SceneObjectsTest {
 protected:
  // Row r, column c holds 4r + c + 1, so a value in a result tells where it came from: 7 is row 1,
  // column 2.
  uint32_t Matrix1To16() {
    const uint32_t m = Next(64);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(m + 4 * i, float(i + 1));
    return m;
  }
};

TEST_F(SceneHelpersTest, MatrixFromFloatsWritesRowsInOrder) {
  const uint32_t out = Next(64);
  game::BuildMatrixFromFloats(out, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadBE<float>(out + 4 * i), float(i + 1)) << i;
}

TEST_F(SceneHelpersTest, RotationOnlyMatrixTransposesTheUpperBlock) {
  const uint32_t m = Matrix1To16(), out = Next(64);
  game::BuildRotationOnlyMatrix(out, m);
  // The 5 from row 1, column 0 lands in row 0, column 1. The translation 13, 14, 15 and the corner
  // 16 do not carry over; the last row and column are those of the identity.
  EXPECT_EQ((GetFloats<16>(out)), (std::array<float, 16>{1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 0, 0, 0, 1}));
}

TEST_F(SceneHelpersTest, TransformVector4TakesRowsByTheVector) {
  const uint32_t m = Matrix1To16(), v = Next(16), out = Next(16);
  PutFloats(v, {0, 0, 0, 1});
  game::TransformVector4(out, v, m);
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{13, 14, 15, 16}));
  PutFloats(v, {1, 0, 0, 0});
  game::TransformVector4(out, v, m);
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{1, 2, 3, 4}));
  PutFloats(v, {1, 2, 3, 4});
  game::TransformVector4(out, v, m);
  const std::array<float, 4> separate = GetFloats<4>(out);
  // Each component sums a column weighted by the vector, the first being 1*1 + 2*5 + 3*9 + 4*13 =
  // 90.
  EXPECT_EQ(separate, (std::array<float, 4>{90, 100, 110, 120}));
  // Output on top of input: all four components must be read before the first is written, or the
  // later sums would use results.
  game::TransformVector4(v, v, m);
  EXPECT_EQ((GetFloats<4>(v)), separate);
}

TEST_F(SceneHelpersTest, DistancePriorityRanksModelsWithinTheirRadius) {
  const uint32_t entry = Next(64), point = Next(16), clock = Clock(0, 0);
  auto model = rex::GuestRef<game::SceneNodeRecord>(entry);
  model->orderKey = 5.0f;
  model->radius = 10.0f;
  // The clock address is also read as the view, so the viewer's position is set through it.
  auto view = rex::GuestRef<game::ViewFrustum>(clock);
  view->position[0] = 1.0f;
  view->position[1] = 2.0f;
  view->position[2] = 3.0f;
  view->position[3] = 1.0e30f;  // not read
  const float c1 = ReadBE<float>(game::kScenePriorityOffset), c2 = ReadBE<float>(game::kSceneDistanceWeight);
  struct Case {
    const char* name;
    float x, y, z;
  };
  const Case cases[] = {{"at the viewer", 1, 2, 3}, {"3-4-0 away", 4, 6, 3}, {"on the radius", 7, 10, 3}};
  for (const Case& c : cases) {
    PutFloats(point, {c.x, c.y, c.z});
    const float dx = c.x - 1, dy = c.y - 2, dz = c.z - 3;
    const float d2 = (dx * dx + dy * dy) + dz * dz;
    // The model's order key 5 plus the offset, less the weighted squared distance: 25 for the
    // 3-4-0 case, 36 + 64 = 100 on the radius. The comparison is exact, so the order of the
    // additions and the single rounding of fmaf matter.
    EXPECT_EQ(game::ModelDistancePriority(entry, point, clock), std::fmaf(-d2, c2, 5.0f + c1)) << c.name;
  }
  // Exactly on the radius (10 from the viewer) is not far; just past it is.
  PutFloats(point, {11, 2, 3});
  EXPECT_EQ(game::ModelDistancePriority(entry, point, clock), std::fmaf(-100.0f, c2, 5.0f + c1));
  // The next float above 11 gives a squared distance just over 100 that float can still tell from
  // 100, so this pins the limit to the exact radius.
  PutFloats(point, {std::nextafter(11.0f, 12.0f), 2, 3});
  EXPECT_EQ(game::ModelDistancePriority(entry, point, clock), ReadBE<float>(game::kSceneFarValue));
  EXPECT_LT(ReadBE<float>(game::kSceneFarValue), ReadBE<float>(game::kImageZero));
}

// The kernel's steps as the Part states them, for comparing bit for bit.
float CosineSteps(float x, const float (&k)[12]) {
  // Half a turn with the sign of x makes the truncation below round to the nearest turn. For x =
  // -2.5, (-2.5 - 3.1416) / 6.2832 is about -0.9 and gives 0 turns; just over half a turn gives 1.
  const float h = std::copysign(std::bit_cast<float>(0x40490FDBu), x);
  const float product = (x + h) * float(0.5 / M_PI);
  int32_t n;
  // Converting NaN or an out-of-range float to int32_t is undefined in C++, so those are settled
  // first. A NaN input still ends as NaN, since x itself enters r.
  if (std::isnan(product) || product <= -2147483648.0f) n = INT32_MIN;
  else if (product >= 2147483648.0f) n = INT32_MAX;
  else n = int32_t(product);
  const float r = std::fmaf(-float(n), float(2 * M_PI), x);
  const float r2 = r * r, r3 = r2 * r;
  // q holds r to the powers 0, 2, 4 and 6. With p = r^8, a holds powers 8 to 14 and b powers 16 to
  // 22, so k[i] is the coefficient of r^(2i).
  const float q[4] = {1, r2, r2 * r2, r3 * r3};
  const float p = r2 * q[3];
  const float a[4] = {q[0] * p, q[1] * p, q[2] * p, q[3] * p};
  const float b[4] = {p * a[0], p * a[1], p * a[2], p * a[3]};
  // The pairing is part of the result: float addition is not associative, and another grouping
  // could change the last bit.
  const auto dot = [](const float* c, const float* v) { return (c[0] * v[0] + c[1] * v[1]) + (c[2] * v[2] + c[3] * v[3]); };
  return dot(k, q) + (dot(k + 8, b) + dot(k + 4, a));
}

TEST_F(SceneHelpersTest, ScalarCosineFollowsItsStepsAndIsTheCosine) {
  // CosineSteps has these two constants written in, so the bit comparison means something only if
  // the image holds the same values.
  ASSERT_EQ(ReadBE<float>(game::kAnglePeriod), float(2 * M_PI));
  ASSERT_EQ(ReadBE<float>(game::kAngleInversePeriod), float(0.5 / M_PI));
  float k[12];
  for (uint32_t i = 0; i < 12; ++i) k[i] = ReadBE<float>(game::kCosineSeriesCoefficients + 4 * i);
  const float t = float(2 * M_PI);
  struct Case {
    const char* name;
    float x;
  };
  const Case cases[] = {{"+0", 0.0f},          {"-0", -0.0f},        {"one turn", t},         {"half a turn + e", t / 2 + 1e-3f},
                        {"-half a turn - e", -t / 2 - 1e-3f}, {"1", 1.0f}, {"-2.5", -2.5f}, {"three turns", 3 * t + 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float got = game::SinCosScalar(c.x);
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(CosineSteps(c.x, k)));
    // Matching bits only show that both follow the same steps; this ties the result to the real
    // cosine.
    EXPECT_NEAR(got, std::cos(double(c.x)), 2e-6);
  }
  EXPECT_EQ(game::SinCosScalar(0.0f), game::SinCosScalar(-0.0f));
  // At zero each power but the first vanishes, leaving the first coefficient alone.
  EXPECT_EQ(game::SinCosScalar(0.0f), k[0]);
  EXPECT_EQ(game::SinCosScalar(1.75f), game::SinCosScalar(-1.75f));
  // Saturation: the turn count stops at the word's end; no longer periodic.
  const float huge = 1.0e12f;
  // 1e12 is about 1.6e11 turns, past the int32_t limit, so r stays huge and its powers overflow.
  // Comparing bits still works if the sum is NaN, which never equals itself as a float.
  EXPECT_EQ(std::bit_cast<uint32_t>(game::SinCosScalar(huge)), std::bit_cast<uint32_t>(CosineSteps(huge, k)));
  EXPECT_TRUE(std::isnan(game::SinCosScalar(std::nanf(""))));
  EXPECT_EQ(game::GetZeroFloat(), 0.0f);
}

}  // namespace
