// The view target's constructor, base destructor and setters, and the
// perspective transform's reciprocal.
#include <array>
#include <cmath>
#include <cstring>

#include "game/cameras/camera_set.h"
#include "game/cameras/look_at.h"
#include "game/cameras/player_view.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/view_render/view_projection.h"
#include "guest_test.h"

namespace {

// Sixty-four bytes separate the matrix from the point, so a 4x4 float matrix ends exactly where
// the points begin. The look-at test uses three point slots from there, 16 bytes apart.
constexpr uint32_t kViewTargetTarget = 0x40000000;
constexpr uint32_t kViewTargetMatrix = 0x40000200;
constexpr uint32_t kViewTargetPoint = 0x40000240;

// Every byte of the target starts as 0xCD, so a test can tell a field that a call wrote from one
// it left alone.
class ViewTargetTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    // The image constants as this test chooses them.
    WriteBE<float>(game::kViewTargetFieldOfView, 1.1f);
    WriteBE<float>(game::kViewNear, 0.75f);
    WriteBE<uint32_t>(game::kViewFar, 0x44FA0000);  // 2000.0
    // Being other than zero, this value separates a field loaded from the constant from one
    // cleared to a literal zero.
    WriteBE<float>(game::kCameraZero, 0.125f);
    Claim(kViewTargetTarget, sizeof(game::PlayerView));
    std::memset(rex::GuestToHost(kViewTargetTarget), 0xCD, sizeof(game::PlayerView));
  }
};

// The fields and gaps checked here cover bytes 0 to 463 with no overlap or hole. A field added to
// the constructor must therefore leave the gap list, or the 0xCD check fails.
TEST_F(ViewTargetTest, ConstructionWritesItsFieldsAndLeavesTheGaps) {
  game::InitViewTarget(kViewTargetTarget, 5);
  EXPECT_EQ(ReadBE<uint32_t>(kViewTargetTarget), game::kViewTargetClassTable);
  EXPECT_EQ(GetFloats<16>(kViewTargetTarget + 16), (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(GetFloats<3>(kViewTargetTarget + 80), (std::array<float, 3>{1.1f, 0.75f, 2000.0f}));
  EXPECT_EQ(ReadBE<int32_t>(kViewTargetTarget + 96), 5);
  for (uint32_t at : {112u, 116u, 120u, 128u, 132u, 136u, 144u, 148u, 152u, 160u, 168u}) {
    EXPECT_EQ(ReadBE<float>(kViewTargetTarget + at), 0.125f) << "+" << at;
  }
  EXPECT_EQ(ReadBE<float>(kViewTargetTarget + 164), 1.0f);
  struct Gap {
    uint32_t first, end;
  };
  for (const Gap& g : {Gap{4, 16}, Gap{92, 96}, Gap{100, 112}, Gap{124, 128}, Gap{140, 144}, Gap{156, 160},
                       Gap{172, 464}}) {
    // ASSERT ends the test at the first changed byte, instead of reporting each byte of a long
    // gap.
    for (uint32_t at = g.first; at < g.end; ++at) ASSERT_EQ(ReadBE<uint8_t>(kViewTargetTarget + at), 0xCD) << "+" << at;
  }
}

TEST_F(ViewTargetTest, DestroyingChangesOnlyTheClassTable) {
  game::InitViewTarget(kViewTargetTarget, 0);
  std::array<uint8_t, 464> before;
  std::memcpy(before.data(), rex::GuestToHost(kViewTargetTarget), before.size());
  game::DestroyViewTarget(kViewTargetTarget);
  EXPECT_EQ(ReadBE<uint32_t>(kViewTargetTarget), game::kViewTargetBaseClassTable);
  // The first four bytes hold the class table, which has to change, so the comparison covers the
  // other 460.
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kViewTargetTarget) + 4, before.data() + 4, before.size() - 4), 0);
}

TEST_F(ViewTargetTest, Setters) {
  // No constructor runs here: the setters work on the raw fill, and the word just below each
  // written one must still be 0xCDCDCDCD.
  game::SetViewParamB(kViewTargetTarget, 3.5f);
  EXPECT_EQ(ReadBE<float>(kViewTargetTarget + 84), 3.5f);
  EXPECT_EQ(ReadBE<uint32_t>(kViewTargetTarget + 80), 0xCDCDCDCDu);
  game::PlayerNetStateSet28(kViewTargetTarget, 0x1234);
  EXPECT_EQ(ReadBE<uint32_t>(kViewTargetTarget + 28), 0x1234u);
  EXPECT_EQ(ReadBE<uint32_t>(kViewTargetTarget + 24), 0xCDCDCDCDu);
}

// w = 0: the scale is the unrefined reciprocal, infinite, not a NaN.
TEST_F(ViewTargetTest, PerspectiveTransformOfWZero) {
  Claim(kViewTargetMatrix, 64);
  // Leaving out entry 15 makes w = 0*1 + 0*(-2) + 0*3 + 0 = 0. The point has no zero component,
  // because zero times infinity would be NaN.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kViewTargetMatrix + 4 * i, (i % 5 == 0 && i != 15) ? 1.0f : 0.0f);
  PutFloats(kViewTargetPoint, {1, -2, 3, 1});
  game::TransformPointPerspective(kViewTargetPoint, kViewTargetPoint, kViewTargetMatrix);
  const auto p = GetFloats<3>(kViewTargetPoint);
  EXPECT_EQ(p[0], INFINITY);
  EXPECT_EQ(p[1], -INFINITY);
  EXPECT_EQ(p[2], INFINITY);
}

// The matrix is read before the output is written: out may be the matrix.
TEST_F(ViewTargetTest, PerspectiveTransformIntoItsMatrix) {
  Claim(kViewTargetMatrix, 64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kViewTargetMatrix + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);
  // With w read as 1 the divisor is 2 and (2, -4, 6) becomes (1, -2, 3). Using the stored 9 would
  // make the divisor 18.
  PutFloats(kViewTargetPoint, {1, -2, 3, 9});
  game::TransformPointPerspective(kViewTargetMatrix, kViewTargetPoint, kViewTargetMatrix);
  EXPECT_EQ(GetFloats<4>(kViewTargetMatrix), (std::array<float, 4>{1, -2, 3, 1}));
}

// The look-at matrix through the basis: from (0, 0, 5) at the origin.
TEST_F(ViewTargetTest, LookAtFromPlusZ) {
  PutFloats(kViewTargetPoint, {0, 0, 5, 0});
  PutFloats(kViewTargetPoint + 16, {0, 0, 0, 0});
  PutFloats(kViewTargetPoint + 32, {0, 1, 0, 0});
  Claim(kViewTargetMatrix, 64);
  game::BuildLookAtMatrix(kViewTargetMatrix, kViewTargetPoint, kViewTargetPoint + 16, kViewTargetPoint + 32);
  // The eye looks down -z with y up, so the rotation is the identity and the world origin lands at
  // z = -5.
  EXPECT_EQ(GetFloats<16>(kViewTargetMatrix), (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
}

}  // namespace
