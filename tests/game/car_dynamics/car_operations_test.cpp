// The entry of a car into the race, its camera frame, the base class's
// operations in the RaceCar class table, and the 3 x 3 matrix product.
#include <cmath>
#include <numbers>
#include <vector>

#include "car_test.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_classes/player_car.h"
#include "game/common/common.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"

namespace cartest {
namespace {

using game::RaceCar;

// Covers how a car enters the race, the frame built from its pose, the routines its class tables
// hold, the hold on the course solve, the hand-over to the course tracker, and the exact rounding
// of two matrix routines. Expected results are built beside the routine under test: a byte image
// of the car, a second tracker, or the same arithmetic written out with fused steps. Comparisons
// are exact, so reordering a sum or writing one extra word fails. Memory is filled with this byte
// beforehand where untouched words have to be recognised.
constexpr uint8_t kCarOperationsJunk = 0xAB;
constexpr uint32_t kCarOperationsJunkWord = 0xABABABAB;

class CarOperations : public CarTest {};

// Builds the full expected image of the car from the junk fill plus each word the entry should
// write, then compares all of it. Stray writes therefore fail as surely as absent ones.
TEST_F(CarOperations, EnteringACarSetsItsIdentityAndClearsItsMotionState) {
  const uint32_t entry = kScratch;
  std::vector<uint8_t> record(140);
  // Bytes 1 to 140 are all different and none equals the junk byte 0xAB, which is 171, so a
  // shifted or shortened copy shows.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i + 1);
  WriteBytes(entry, record.data(), record.size());
  Fill(Car(0), game::kRaceCarSize, kCarOperationsJunk);
  std::vector<uint8_t> expected = CarBytes(0);
  // Stores a word in the image with the high byte first, as guest memory holds it: 0x12345678
  // becomes 12, 34, 56, 78.
  const auto put = [&](uint32_t offset, uint32_t word) {
    for (int b = 0; b < 4; ++b) expected[offset + uint32_t(b)] = uint8_t(word >> (24 - 8 * b));
  };

  game::Quaternion q;
  q.x = 0.5f, q.y = -0.5f, q.z = 0.25f, q.w = 0.75f;
  game::Vector3 p;
  p.x = 3, p.y = -4, p.z = 5;
  game::SetRaceCarEntry(Car(0), 0x1001, 1, entry, 0x12345678, q, p);

  put(0x14, 0x1001), put(0x18, 1), put(0x10, 1), put(0x1C, 0x12345678), put(0xC4, 0);
  // The 140 bytes of the entry land unchanged at 0x20 and end just before 0xAC.
  std::copy(record.begin(), record.end(), expected.begin() + 0x20);
  put(0xCC, Bits(3)), put(0xD0, Bits(-4)), put(0xD4, Bits(5));
  put(0xF4, Bits(0.5f)), put(0xF8, Bits(-0.5f)), put(0xFC, Bits(0.25f)), put(0x100, Bits(0.75f));
  // The zeroed rows, the words set to 0 or 1, and the base value.
  std::vector<uint32_t> zeros;
  // The ranges include their last offset: 0xD8 to 0xEC is six words. The gap before the quaternion
  // at 0xF4 leaves 0xF0 out, and that word must keep its junk.
  for (uint32_t o = 0xD8; o <= 0xEC; o += 4) zeros.push_back(o);
  for (uint32_t o = 0x104; o <= 0x118; o += 4) zeros.push_back(o);
  for (uint32_t o = 0x258; o <= 0x264; o += 4) zeros.push_back(o);
  for (uint32_t o = 0x2E8; o <= 0x30C; o += 4) zeros.push_back(o);
  for (uint32_t o = 0x31C; o <= 0x340; o += 4) zeros.push_back(o);
  for (uint32_t o : {0x23Cu, 0x240u, 0x248u, 0x290u, 0x294u, 0x29Cu}) zeros.push_back(o);
  for (uint32_t o : zeros) put(o, 0);
  put(0x244, 1), put(0x298, 1);
  for (uint32_t o : {0x24Cu, 0x250u, 0x254u}) put(o, Bits(K().wallVectorBase));

  const std::vector<uint8_t> after = CarBytes(0);
  // Compared a word at a time so that a failure names the offset of the field.
  for (std::size_t i = 0; i < after.size(); i += 4) {
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + long(i), after.begin() + long(i) + 4),
              std::vector<uint8_t>(expected.begin() + long(i), expected.begin() + long(i) + 4))
        << "car +0x" << std::hex << i;
  }
  // The wall record's tail (+0x310..+0x318) and the scaled speed keep what
  // the reset gave them.
  EXPECT_EQ(ReadBE<uint32_t>(Car(0) + 0x310), kCarOperationsJunkWord);
  EXPECT_EQ(ReadBE<uint32_t>(Car(0) + 0xF0), kCarOperationsJunkWord);
}

TEST_F(CarOperations, TheViewFrameIsTheQuaternionsRotationAtThePosition) {
  const uint32_t frame = kScratch, expected = kScratch + 0x80;
  struct Case {
    float x, y, z, w;
  };
  const float h = std::numbers::sqrt2_v<float> / 2;
  for (const Case& k : {Case{0, 0, 0, 1}, Case{0, h, 0, h}, Case{0.5f, -0.5f, 0.5f, 0.5f}}) {
    game::ConstructOpponentCar(Car(0));
    RaceCar& c = C(0);
    // The pose is set after construction, which would otherwise overwrite it with its defaults.
    c.orientation.x = k.x, c.orientation.y = k.y, c.orientation.z = k.z, c.orientation.w = k.w;
    c.position[0] = 7, c.position[1] = -2.5f, c.position[2] = 0.125f;
    Fill(frame, 64, kCarOperationsJunk);
    EXPECT_EQ(game::GetRaceCarViewFrame(frame, Car(0)), frame);
    Fill(expected, 48, 0);
    game::QuaternionToMatrix(expected, VK8_CAR_FIELD(Car(0), orientation));
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t col = 0; col < 3; ++col) {
        EXPECT_EQ(ReadBE<float>(frame + 16 * r + 4 * col), ReadBE<float>(expected + 16 * r + 4 * col));
        // Only the first case has w at 1, the identity quaternion, so its rotation is also checked
        // against known numbers and not just against QuaternionToMatrix.
        if (k.w == 1) {
          EXPECT_EQ(ReadBE<float>(frame + 16 * r + 4 * col), r == col ? 1.0f : 0.0f);
        }
      }
    }
    // The fourth row carries the car's position, unrotated and unscaled.
    EXPECT_EQ(GetFloats<3>(frame + 48), (std::array<float, 3>{7, -2.5f, 0.125f}));
    EXPECT_EQ(ReadBE<uint32_t>(frame + 60), kCarOperationsJunkWord);  // past the frame
  }
}

TEST_F(CarOperations, TheRaceCarTableHoldsTheBaseOperations) {
  const std::pair<uint32_t, uint32_t> slots[] = {
      {game::kCarSlotPhysicsFirst, rex::HostRoutineAddress<&game::NoOp>()},
      {game::kCarSlotPhysicsLast, rex::HostRoutineAddress<&game::NoOp>()},
      {game::kCarSlotGroundFrame, rex::HostRoutineAddress<&game::ForwardCourseGroundFrame>()},
      {game::kCarSlotWheelSet, rex::HostRoutineAddress<&game::EvaluateCarWheelSet>()},
      {game::kCarSlotSpinWheels, rex::HostRoutineAddress<&game::SpinCarWheels>()},
      {game::kCarSlotBodyDrift, rex::HostRoutineAddress<&game::ForwardBodyDriftAndHeading>()},
      {game::kCarSlotCollisionTest, rex::HostRoutineAddress<&game::GetCarCollisionWord>()},
      {game::kCarSlotResponseTest, rex::HostRoutineAddress<&game::RunCourseContactSolve>()},
  };
  // The opponent and player tables must hold the same routines as the base in these slots, so
  // neither class overrides them.
  for (uint32_t table : {game::kRaceCarClassTable, game::kOpponentCarClassTable, game::kPlayerCarClassTable}) {
    for (const auto& [slot, routine] : slots) {
      EXPECT_EQ(rex::Load<uint32_t>(table + slot), routine) << std::hex << table << " slot " << slot;
    }
  }
  // The collision word through its slot.
  game::ConstructOpponentCar(Car(0));
  // A negative value shows that the word comes back through the call with its sign intact.
  C(0).collisionWord = -7;
  EXPECT_EQ(rex::CallGuest<int32_t>(game::VirtualRoutine(Car(0), game::CarSlotIndex(0x38)), Car(0)), -7);
}

TEST_F(CarOperations, TheCourseSolveRunsUnlessTheHoldWordIsOne) {
  const uint32_t table = kScratch;
  for (uint32_t slot = 0; slot < game::kCarClassSlots; ++slot) {
    WriteBE<uint32_t>(table + 4 * slot, rex::Load<uint32_t>(game::kRaceCarClassTable + 4 * slot));
  }
  int solves = 0;
  // Stands in for the solve: it counts its calls, checks that it was given the car, and returns 5
  // through r3, so a forwarded result differs from the 0 of a skipped solve.
  WriteBE<uint32_t>(table + game::kCarSlotCourseContact, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    ++solves;
    EXPECT_EQ(uint32_t(ctx.r3.u64), Car(0));
    ctx.r3.u64 = 5;
  }));
  struct Case {
    int32_t hold;
    int32_t result;
  };
  // Only a hold of exactly 1 skips the solve. The value 0x101 has a low byte of 1 yet still runs
  // it, so the whole word is compared, and 2 and -1 show that being nonzero is not enough.
  for (const Case& k : {Case{1, 0}, Case{2, 5}, Case{0, 5}, Case{0x101, 5}, Case{-1, 5}}) {
    game::ConstructOpponentCar(Car(0));
    // Has to follow the construction, which writes the opponent's own table into the car.
    C(0).classTable = table;
    C(0).courseSolveHold = k.hold;
    solves = 0;
    EXPECT_EQ(rex::CallGuest<int32_t>(game::VirtualRoutine(Car(0), game::CarSlotIndex(0x40)), Car(0)), k.result)
        << k.hold;
    EXPECT_EQ(solves, k.hold == 1 ? 0 : 1) << k.hold;
  }
}

TEST_F(CarOperations, TrackingHandsTheTrackerThisFramesPositionAndHeading) {
  SetUpFixtureCourse();
  WriteCarRecords();
  SetUpCar(0, 1, 2.5f);
  game::PlaceCarOnCourse(Car(0));
  RaceCar& c = C(0);
  // Moved and turned since the tracker's last update.
  c.position[0] = float(c.position[0]) + 1.5f;
  c.position[2] = float(c.position[2]) - 0.75f;
  // One scratch area holds the angles, the other a second tracker that is updated apart from the
  // car.
  const uint32_t angles = kScratch, alone = kScratch + 0x100;
  PutFloats(angles, {0.1f, 0.6f, -0.2f});
  WriteBE<int32_t>(angles + 12, 4);
  game::EulerAnglesToQuaternion(VK8_CAR_FIELD(Car(0), orientation), angles);

  // What the tracker update makes of the tracker given x, z and the heading
  // (angle 1 of the quaternion's angles, order 4).
  const uint32_t tracker = VK8_CAR_FIELD(Car(0), tracker);
  constexpr uint32_t kSize = sizeof(game::CourseTracker);
  std::vector<uint8_t> bytes = Bytes(tracker, kSize);
  // The second tracker starts as a copy of the car's, because the update works on from the state
  // already there. Both must begin alike for their results to match.
  WriteBytes(alone, bytes.data(), bytes.size());
  game::GuestRef<game::CourseTracker>(alone)->x = float(c.position[0]);
  game::GuestRef<game::CourseTracker>(alone)->z = float(c.position[2]);
  // The heading is read back from the quaternion instead of reusing the 0.6 written above, since
  // the trip through the quaternion may round it and the comparison is byte for byte.
  game::QuaternionToEulerAngles(angles, VK8_CAR_FIELD(Car(0), orientation), 4);
  game::GuestRef<game::CourseTracker>(alone)->heading = ReadBE<float>(angles + 4);
  game::UpdateCourseTracker(alone);

  game::TrackCarOnCourse(Car(0));
  EXPECT_EQ(Bytes(tracker, kSize), Bytes(alone, kSize));
  // Guards against a match between two trackers that were never placed on the course.
  EXPECT_NE(float(c.tracker.courseDistance), 0.0f);
}

TEST_F(CarOperations, TheMatrixProductRoundsInItsOwnOrderAndMayWriteOverEitherInput) {
  const uint32_t first = kScratch, second = kScratch + 0x40, out = kScratch + 0x80;
  float f[3][3], s[3][3];
  // Values for which summing in another order rounds differently.
  for (int c = 0; c < 3; ++c) {
    const float i = float(2 + 2 * c);
    f[0][c] = 0.37f * i - 1.1f;
    f[1][c] = 0.21f + 0.013f * i;
    f[2][c] = -0.77f + 0.029f * i;
    for (int r = 0; r < 3; ++r) s[r][c] = 1.3f * float(c + 1) - 0.71f * float(r) + 3e-4f * float(r + c);
  }
  // Replaces the third row from the loop above with values of its own; that row is also summed in
  // a different order.
  s[2][0] = 1.3f - 0.017f * 2, s[2][1] = 0.5f + 0.003f * 2, s[2][2] = 2.1f - 0.041f * 2;
  // second x first, each element in the rounding order of the routine.
  float ref[3][3];
  for (int k = 0; k < 3; ++k) {
    // The innermost product is rounded by itself, and each fma then adds one more product with a
    // single rounding. Rows 0 and 1 start from first's row 0, then add row 2 and row 1.
    ref[0][k] = std::fma(f[1][k], s[0][1], std::fma(f[2][k], s[0][2], s[0][0] * f[0][k]));
    ref[1][k] = std::fma(f[1][k], s[1][1], std::fma(f[2][k], s[1][2], s[1][0] * f[0][k]));
    // The last row starts from first's row 2 instead, then adds row 0 and row 1. Giving it the
    // order of the other two could change the lowest bits.
    ref[2][k] = std::fma(f[1][k], s[2][1], std::fma(f[0][k], s[2][0], s[2][2] * f[2][k]));
  }
  const auto write = [&](uint32_t m, const float (&v)[3][3]) {
    Fill(m, 48, kCarOperationsJunk);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) WriteBE<float>(m + 16 * r + 4 * c, v[r][c]);
    }
  };
  struct Case {
    const char* what;
    uint32_t target;
  };
  for (const Case& k : {Case{"separate", out}, Case{"over first", first}, Case{"over second", second}}) {
    // Both inputs are written again for each case, because the previous one may have put its
    // result over one of them.
    write(first, f);
    write(second, s);
    // The other two targets already have junk in their fourth words from write, so only the
    // separate output needs filling.
    if (k.target == out) Fill(out, 48, kCarOperationsJunk);
    game::MultiplyMatrix3x3(k.target, first, second);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Bits(ReadBE<float>(k.target + 16 * r + 4 * c)), Bits(ref[r][c])) << k.what << " " << r << c;
      }
      EXPECT_EQ(ReadBE<uint32_t>(k.target + 16 * r + 12), kCarOperationsJunkWord) << k.what;
    }
  }
}

TEST_F(CarOperations, APlaneRotationRoundsEachColumnAsOneFusedStep) {
  const uint32_t m = kScratch;
  const float angle = 0.7f;
  // Taken from the game's own sine and cosine, as a library value that differs in the last bit
  // would break the exact comparison.
  const float sn = game::SinWrapped(angle), cs = game::CosWrapped(angle);
  float v[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) v[r][c] = 0.3f * float(r) - 1.1f * float(c) + 0.017f;
  }
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
    Fill(m, 48, kCarOperationsJunk);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) WriteBE<float>(m + 16 * r + 4 * c, v[r][c]);
    }
    game::RotateMatrixInPlane(m, angle, a, b);
    for (uint32_t r = 0; r < 3; ++r) {
      // Both new columns are computed from the old pair. A routine that stored column a first and
      // then read it back for column b would fail here.
      const float u = v[r][a], w = v[r][b];
      // The product with the sine is rounded first, and the product with the cosine joins it in
      // one fused step; the next line does the same for column b.
      EXPECT_EQ(Bits(ReadBE<float>(m + 16 * r + 4 * uint32_t(a))), Bits(std::fma(u, cs, -(w * sn))));
      EXPECT_EQ(Bits(ReadBE<float>(m + 16 * r + 4 * uint32_t(b))), Bits(std::fma(w, cs, sn * u)));
      const int other = 3 - a - b;
      EXPECT_EQ(ReadBE<float>(m + 16 * r + 4 * uint32_t(other)), v[r][other]);
    }
  }
}

}  // namespace
}  // namespace cartest
