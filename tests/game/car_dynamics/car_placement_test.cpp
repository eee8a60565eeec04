// The start placement of a car on the fixture course. The car records of the
// fixture (car_test.cpp) give round numbers: wheelbase 2, tracks 2 and 2,
// mount heights 0.75 and 0.625, axles at -1 and 1, R = (0, -2, 0) with the
// image constants' stand-ins (body scale 4, course scale 1/4).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/course/path_object.h"
#include "game/math/math.h"

namespace cartest {
namespace {

using game::RaceCar;

// Shared fixture for the placement tests. A test changes the spec, the constants or the course if
// it needs to, fills a car record with SetUpCar, runs PlaceCarOnCourse and reads the record back.
// Most inputs are exact binary fractions, so many results are compared with EXPECT_EQ; tolerances
// appear where trigonometry or decimal fractions come in.
class Placement : public CarTest {
 protected:
  // The seed flag is cleared here because a placement that finds it set also fills the target,
  // smoothed and received vectors of the car. The test of that behaviour sets the flag itself.
  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
    *game::CarSeedFlag = 0;
  }
  // The course point of a start distance and lateral offset (line 0).
  std::array<float, 3> CoursePoint(float start, float lateral = 0) {
    // The three result floats lie 0x800 above the start of the scratch area, clear of the class
    // table and the angle records that other tests put at kScratch.
    const uint32_t out = kScratch + 0x800;
    Claim(out, 12);
    // The distance is wrapped into the loop before the interpolation, so a start such as 17.25 on
    // the 16-point loop is looked up at 1.25.
    const float at = game::WrapPathPosition(game::CourseLine.address(), start);
    game::InterpolatePathValue(game::CourseLine.address(), lateral, at, out, out + 4, out + 8, 0);
    return GetFloats<3>(out);
  }
  // Converts the three stored values to host floats so that a whole vector compares in one
  // expectation. The comparison is by value, so -0 equals 0.
  static std::array<float, 3> Three(const game::be<float> (&v)[3]) { return {v[0], v[1], v[2]}; }
};

TEST_F(Placement, TheSpecAndModelGiveTheWheelGeometry) {
  const uint32_t car = SetUpCar(0, 1, 1.5f);
  game::PlaceCarOnCourse(car);
  const RaceCar& c = C(0);

  // Copies of the CarSpec, with their scalings.
  const float copies[] = {3, 1.5f, 1, 0.5f, 0.5f, 0.25f, 1.75f, 1.5f, 0.5f, 1, 2, 3, 4, 2, 4, 1, 2, 0.5f, 1};
  // The values are read by address, four bytes apart from bodyLength on, so this list pins the
  // order of the 19 fields as well as their scaled values. Inserting or moving a field in that
  // block shifts the later entries.
  for (uint32_t i = 0; i < std::size(copies); ++i) {
    EXPECT_EQ(ReadBE<float>(VK8_CAR_FIELD(car, specGeometry.bodyLength) + 4 * i), copies[i]) << "+0xF20 + " << 4 * i;
  }
  EXPECT_EQ(float(c.bodyHeight), 1.0f);
  EXPECT_EQ(float(c.specPulse.pulseStart), 1.0f);
  EXPECT_EQ(int32_t(c.specPulse.pulsePhase1Length), 4);
  EXPECT_EQ(float(c.specPulse.pulsePeaks[2]), 9.0f);
  EXPECT_EQ(int32_t(c.specPulse.pulsePhase2Limits[1]), 20);
  EXPECT_EQ(int32_t(c.specPulse.pulsePhase3Lengths[2]), 7);
  EXPECT_EQ(int32_t(c.specPulse.pulseTableTail[0]), 100);
  const float levels[] = {0.25f, 7, 3, 1, 8, 2, 9, 10};
  // Again a walk by address, here over eight consecutive floats from startLevelBase.
  for (uint32_t i = 0; i < std::size(levels); ++i) {
    EXPECT_EQ(ReadBE<float>(VK8_CAR_FIELD(car, specPulse.startLevelBase) + 4 * i), levels[i]) << "+0xFA8 + " << 4 * i;
  }
  EXPECT_EQ(float(c.valueFC8), 0.0f);
  EXPECT_EQ(float(c.valueFCC), 0.5f);  // body height x the factor
  EXPECT_EQ(float(c.valueFD0), float(K().valueFD0));
  EXPECT_EQ(float(c.powerUnit.driveSideHeight), 1.5f);  // drive flags bit 0: the rear mount height

  // Axles, tracks and the wheels in the car frame.
  EXPECT_EQ(float(c.frontAxle), -1.0f);
  EXPECT_EQ(float(c.rearAxle), 1.0f);
  EXPECT_EQ(float(c.frontHalfTrack), 1.0f);
  EXPECT_EQ(float(c.rearHalfTrack), 1.0f);
  EXPECT_EQ(float(c.frontMountHeight), 0.75f);
  EXPECT_EQ(float(c.rearMountHeight), 0.625f);
  // Wheel order is front +x, front -x, rear +x, rear -x. Each entry is half track, mount height
  // and axle position: wheel 2 is (1, 0.625, 1).
  const std::array<float, 3> wheels[4] = {{1, 0.75f, -1}, {-1, 0.75f, -1}, {1, 0.625f, 1}, {-1, 0.625f, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Three(c.wheelPositions[i]), wheels[i]) << i;
    EXPECT_EQ(Three(c.wheelPositionsB[i]), wheels[i]) << i;
  }
  EXPECT_EQ(Three(c.displayOffset), (std::array<float, 3>{0, 0, 0}));  // L x 1/2 - rear axle
  EXPECT_EQ(Three(c.body.referencePoint), (std::array<float, 3>{0, -2, 0}));

  // Wheel set A: each axle's two wheels change places; the body's wheel
  // vectors from the second contact shape (1.5 x 3).
  const std::array<float, 3> mounts[4] = {{-4, -3, 4}, {4, -3, 4}, {-4, -3.5f, -4}, {4, -3.5f, -4}};
  // Arrays are indexed by record, two front then two rear. The mounts follow from the car frame
  // with x scaled by 4 and z by -4: record 0 takes wheel 1, so x = -1 x 4 = -4 and z = -1 x -4 =
  // 4.
  const float travel[4] = {3, 3, 6, 6}, radius[4] = {1.5f, 1.5f, 2.5f, 2.5f};
  // The expected rates fall as the travel grows: 0.75 x 3 and 0.375 x 6 both give 2.25, the two
  // axles being equally far from the origin.
  const float spring[4] = {0.75f, 0.75f, 0.375f, 0.375f};
  // These vectors are measured from R. Half of 1.5 and half of 3, times the body scale 4, give 3
  // and 6, and the heights are the mount heights less R.y: -3 + 2 = -1 in front, -3.5 + 2 = -1.5
  // at the rear.
  const std::array<float, 3> vectors[4] = {{-3, -1, 6}, {3, -1, 6}, {-3, -1.5f, -6}, {3, -1.5f, -6}};
  for (int k = 0; k < 4; ++k) {
    const game::WheelRecord& w = c.wheelsA.wheels[k];
    EXPECT_EQ(Three(w.mount), mounts[k]) << k;
    EXPECT_EQ(Three(w.lever), (std::array<float, 3>{mounts[k][0], 2, mounts[k][2]})) << k;
    EXPECT_EQ(float(w.fullTravel), travel[k]) << k;
    EXPECT_EQ(float(w.travel), travel[k]) << k;
    EXPECT_EQ(float(w.radius), radius[k]) << k;
    EXPECT_EQ(float(w.springRate), spring[k]) << k;  // mass 12 over the axles 8 apart
    EXPECT_EQ(Three(c.body.wheelVectors[k]), vectors[k]) << k;
  }
  EXPECT_EQ(int32_t(c.wheelsA.driveLayout), 1);
  EXPECT_EQ(int32_t(c.wheelsA.word524), 0);
  // The unclamped mean is (-3 - 3.5) / 2 = -3.25.
  EXPECT_EQ(float(c.meanMountHeight), -1.5f);  // -3.25 clamped to (1 + 2) / 2
  EXPECT_EQ(float(c.wheelHeights[0]), 0.0f);
  EXPECT_EQ(float(c.wheelHeights[1]), 0.0f);
  EXPECT_EQ(float(c.wheelHeights[2]), 2.5f);
  EXPECT_EQ(float(c.wheelHeights[3]), 2.5f);

  // A box 12 x 6 x 4 of mass 12: moments m / 12 (a^2 + c^2) and so on.
  EXPECT_EQ(Three(c.body.inertia), (std::array<float, 3>{160, 180, 52}));
  // Each ratio is the difference of the other two moments over its own, as in Euler's equations
  // for a rigid body: (180 - 52) / 160 = 0.8, (52 - 160) / 180 = -0.6 and (160 - 180) / 52. The
  // cyclic order decides the signs.
  EXPECT_FLOAT_EQ(float(c.body.inertiaRatios[0]), 0.8f);
  EXPECT_FLOAT_EQ(float(c.body.inertiaRatios[1]), -0.6f);
  EXPECT_FLOAT_EQ(float(c.body.inertiaRatios[2]), -20.0f / 52);

  // Pulse rises and margins, band widths, the start level.
  EXPECT_EQ(Three(c.inversePeakMargins), (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(Three(c.pulseRise), (std::array<float, 3>{0.5f, 1, 2}));
  EXPECT_EQ(float(c.inverseBandLow), 1.0f);
  EXPECT_EQ(float(c.inverseBandHigh), 1.0f);
  EXPECT_EQ(float(c.startLevel), 0.25f);
  EXPECT_EQ(float(c.startLevelB), 0.25f);
}

TEST_F(Placement, TheCarStandsOnItsCoursePointFacingAlongTheCourse) {
  const uint32_t car = SetUpCar(0, 2, 1.5f);
  game::PlaceCarOnCourse(car);
  const RaceCar& c = C(0);
  const game::CarBody& b = c.body;
  // The fixture's first side climbs along x: its normal leans in x alone.
  const std::array<float, 3> n = Three(c.tracker.normal);
  // The expectations below rest on this shape of the surface: with no z lean the pitch is exactly
  // zero, and with the y part near one the small roll stays inside the wider tolerances used for
  // the orientation.
  ASSERT_EQ(n[2], 0.0f);
  ASSERT_GT(n[1], 0.99f);

  const std::array<float, 3> point = CoursePoint(1.5f);
  EXPECT_EQ(Three(c.position), point);
  // Body space is four times course space with y and z turned round, and the body stands off the
  // point by R, here -2 in y. The surface normal gets the same two sign changes but no scale.
  EXPECT_EQ(Three(b.position), (std::array<float, 3>{point[0] * 4, -point[1] * 4 - 2, -point[2] * 4}));
  // Row 3 of the frame carries the position, so the frame and the separate position vector have to
  // agree after a placement.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(float(b.frame[3][i]), float(b.position[i]));
  EXPECT_EQ(Three(b.surfaceNormal), (std::array<float, 3>{n[0], -n[1], -n[2]}));
  // Heading from the tracker, no pitch, the roll of the slope.
  EXPECT_EQ(float(b.angles.angle[1]), game::WrapAngleValue(c.tracker.heading));
  EXPECT_EQ(float(b.angles.angle[0]), 0.0f);
  EXPECT_NEAR(float(b.angles.angle[2]), -std::atan2(n[0], n[1]), 1e-6f);
  // Without a roll other than zero, the comparison above could pass on a placement that ignored
  // the slope.
  EXPECT_NE(float(b.angles.angle[2]), 0.0f);
  EXPECT_EQ(int32_t(b.angles.order), 4);
  EXPECT_EQ(float(c.headingCopy), float(b.angles.angle[1]));

  // The orientation turns about the up axis, nearly.
  const float h = b.angles.angle[1];
  // Magnitudes are compared because a quaternion and its negative describe the same rotation. The
  // tolerance leaves room for the slight roll, which the half-angle formula of a pure heading turn
  // leaves out.
  EXPECT_NEAR(std::fabs(float(c.orientation.y)), std::fabs(std::sin(h / 2)), 1e-2f);
  EXPECT_NEAR(std::fabs(float(c.orientation.w)), std::fabs(std::cos(h / 2)), 1e-2f);
  const float q2 = float(c.orientation.x) * float(c.orientation.x) + float(c.orientation.y) * float(c.orientation.y) +
                   float(c.orientation.z) * float(c.orientation.z) + float(c.orientation.w) * float(c.orientation.w);
  EXPECT_NEAR(q2, 1.0f, 1e-6f);
  EXPECT_NEAR(float(b.frame[0][0]), std::cos(h), 1e-3f);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(float(b.upAxis[r]), float(b.frame[r][1])) << r;  // column 1 of the rows
    EXPECT_EQ(float(b.upScaled[r]), float(b.upAxis[r])) << r;  // up offset 1
    const float len = std::hypot(float(b.frame[r][0]), float(b.frame[r][1]), float(b.frame[r][2]));
    EXPECT_NEAR(len, 1.0f, 1e-6f) << r;
  }
  EXPECT_NEAR(float(b.upAxis[1]), 1.0f, 1e-3f);
  // A fresh placement leaves these four matrices at the identity.
  for (const game::RowMatrix3* m : {&b.matrixA, &b.tiltMatrix, &b.matrixD, &b.matrixE}) {
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) EXPECT_EQ(float(m->m[r][col]), r == col ? 1.0f : 0.0f);
    }
  }

  // Its course progress: 102 per point up to the body's point.
  EXPECT_EQ(int32_t(b.courseIndex), 1);
  EXPECT_EQ(int32_t(b.previousCourseIndex), 1);
  EXPECT_EQ(int32_t(b.progress), 204);
  EXPECT_EQ(int32_t(b.progressReference), 204);
  EXPECT_EQ(int32_t(b.distance), 0);
  EXPECT_EQ(float(c.courseHeightTerm), 0.0f);
  // The view record from the placed car.
  EXPECT_EQ(float(c.view.dimensions[0]), 3.0f);
  EXPECT_EQ(float(c.view.values[1]), 4.0f);
  EXPECT_EQ(float(c.view.rows[2][2]), float(b.frame[2][2]));
}

TEST_F(Placement, OnABankTheBodyPitchesAndRollsWithTheSurfaceNormal) {
  // The fixture's third side is banked across the road.
  SetUpCar(0, 1, 9.5f, 1);
  game::PlaceCarOnCourse(Car(0));
  const game::CarBody& b = C(0).body;
  const std::array<float, 3> n = Three(C(0).tracker.normal);
  // Both leans must be present, or the pitch or the roll would be near zero and its sign and
  // formula would go untested.
  ASSERT_GT(std::fabs(n[2]), 0.5f);
  ASSERT_GT(std::fabs(n[0]), 1e-3f);
  const double pitch = b.angles.angle[0], heading = b.angles.angle[1], roll = b.angles.angle[2];
  EXPECT_NEAR(pitch, -std::atan2(double(n[2]), double(n[1])), 1e-6);
  // The roll is taken against the length of the normal in the y-z plane, since the pitch accounts
  // for its direction within that plane. With no z lean this length is n.y, which gives the
  // formula of the slope test.
  EXPECT_NEAR(roll, -std::atan2(double(n[0]), std::hypot(double(n[1]), double(n[2]))), 1e-6);

  // The rows: the identity turned by -roll in columns (0, 1), -pitch in
  // (1, 2), then -heading in (2, 0).
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Turns columns a and c of each row in place. Both old values are copied first because the first
  // assignment overwrites one that the second still needs.
  const auto turn = [&m](double angle, int a, int c) {
    for (auto& row : m) {
      const double u = row[a], v = row[c];
      row[a] = u * std::cos(angle) - v * std::sin(angle);
      row[c] = v * std::cos(angle) + u * std::sin(angle);
    }
  };
  // The three turns do not commute, so their order is part of the expectation. Passing the columns
  // as (2, 0) rather than (0, 2) fixes the sense of the heading turn.
  turn(-roll, 0, 1);
  turn(-pitch, 1, 2);
  turn(-heading, 2, 0);
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(float(b.frame[r][col]), m[r][col], 1e-5) << r << ", " << col;
    EXPECT_EQ(float(b.upAxis[r]), float(b.frame[r][1])) << r;
  }
  // The quaternion of the angles with the pitch turned round, order code 4.
  const uint32_t angles = kScratch, q = kScratch + 16;
  // Two 16-byte records: three angles and their order word, then the four floats of the
  // quaternion.
  Claim(kScratch, 32);
  PutFloats(angles, {-float(pitch), float(heading), float(roll)});
  WriteBE<int32_t>(angles + 12, 4);
  game::EulerAnglesToQuaternion(q, angles);
  const game::Quaternion& o = C(0).orientation;
  EXPECT_EQ(GetFloats<4>(q), (std::array<float, 4>{o.x, o.y, o.z, o.w}));
}

TEST_F(Placement, ThePositionIsDerivedBackFromTheBody) {
  // A reference depth moves R off the course point: the car position of the
  // pose step differs from the course point by R.z x course scale.
  K().referenceDepth = 2;
  const uint32_t car = SetUpCar(0, 1, 1.5f);
  game::PlaceCarOnCourse(car);
  const std::array<float, 3> point = CoursePoint(1.5f);
  EXPECT_EQ(Three(C(0).body.referencePoint), (std::array<float, 3>{0, -2, 2}));
  // R also has -2 in y, yet the y coordinate comes back equal to that of the course point. The
  // depth shows as 2 x 1/4 = 0.5 in z.
  EXPECT_EQ(Three(C(0).position), (std::array<float, 3>{point[0], point[1], point[2] + 0.5f}));
  // The body's wheel vectors are relative to R, so a depth of 2 shortens the front z from 6 to 4.
  EXPECT_EQ(float(C(0).body.wheelVectors[0][2]), 6.0f - 2);
}

TEST_F(Placement, StartsAtTheLoopLengthOrBelowZeroLandOnTheWrappedPoint) {
  const std::pair<float, float> starts[] = {{16, 0}, {-1, 15}, {17.25f, 1.25f}};
  for (const auto& [start, wrapped] : starts) {
    SetUpCar(0, 1, start, 0.5f);
    SetUpCar(1, 1, wrapped, 0.5f);
    game::PlaceCarOnCourse(Car(0));
    game::PlaceCarOnCourse(Car(1));
    // The course index is the whole part of the wrapped distance: 17.25 wraps to 1.25 and gives
    // point 1.
    EXPECT_EQ(int32_t(C(0).body.courseIndex), int32_t(wrapped)) << start;
    // The two cars were given different start distances. This field is made equal first, so the
    // byte comparison then covers the whole record.
    C(0).startDistance = wrapped;
    EXPECT_EQ(CarBytes(0), CarBytes(1)) << start;
  }
}

TEST_F(Placement, LateralMountsBelowTheMinimumTakeAUnitLever) {
  struct Case {
    std::string what;
    float frontTrack;      // plus the model's 0.25
    float left, right;     // records 0 and 1: mount x
    float leverLeft, leverRight;
  };
  // The lateral mount is half the track times 4: a front track of -0.2 + 0.25 = 0.05 gives 0.1,
  // below the minimum of 0.125, and the lever becomes one with the sign of the mount. A mount
  // exactly at the minimum is kept. Negative zero does not count as negative, so both levers are
  // +1 in the last case.
  const Case cases[] = {
      {"below", -0.2f, -0.1f, 0.1f, -1, 1},
      {"exactly the minimum", -0.1875f, -0.125f, 0.125f, -0.125f, 0.125f},
      {"zero on both sides", -0.25f, -0.0f, 0, 1, 1},
  };
  for (const Case& k : cases) {
    // The spec is changed before each placement, since the placement derives the car's geometry
    // from it.
    Spec().geometry.frontTrack = k.frontTrack;
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(Car(0));
    const game::WheelSet& set = C(0).wheelsA;
    EXPECT_FLOAT_EQ(float(set.wheels[0].mount[0]), k.left) << k.what;
    EXPECT_FLOAT_EQ(float(set.wheels[1].mount[0]), k.right) << k.what;
    EXPECT_FLOAT_EQ(float(set.wheels[0].lever[0]), k.leverLeft) << k.what;
    EXPECT_FLOAT_EQ(float(set.wheels[1].lever[0]), k.leverRight) << k.what;
    EXPECT_EQ(float(set.wheels[2].lever[0]), -4.0f) << k.what;  // the rear keeps its mounts
  }
}

TEST_F(Placement, MountsMirrorWhenTheSideFactorMirrorsTheHalfFactor) {
  struct Case {
    float side;
    std::array<float, 4> mountX;
  };
  // The side factor places the even records, which hold wheels 1 and 3: 2 x -0.25 x 4 = -2. The
  // odd records stay at 2 x 0.5 x 4 = 4, so the two sides mirror at -0.5 and coincide at +0.5.
  for (const Case& k : {Case{-0.5f, {-4, 4, -4, 4}}, Case{-0.25f, {-2, 4, -2, 4}}, Case{0.5f, {4, 4, 4, 4}}}) {
    K().sideFactor = k.side;
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(Car(0));
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(float(C(0).wheelsA.wheels[n].mount[0]), k.mountX[std::size_t(n)]) << k.side << " record " << n;
      // Record n holds wheel n ^ 1 of the car frame.
      EXPECT_EQ(float(C(0).wheelsA.wheels[n].mount[0]), float(C(0).wheelPositions[n ^ 1][0]) * 4);
    }
  }
}

// With an offset of 0.25 the unclamped mean is -3.25, and with -4 it is 13.75, the offset counting
// four times with its sign turned. A factor of 0.5 limits both to 1.5 on their own side of zero;
// factors 2 and 10 give limits of 6 and 30, which leave them alone.
TEST_F(Placement, TheMeanMountHeightIsClampedToTheTravel) {
  struct Case {
    float clamp, mountOffset, mean;
  };
  // Travels 1 and 2: the clamp is (1 + 2) x the factor.
  for (const Case& k : {Case{0.5f, 0.25f, -1.5f}, Case{2, 0.25f, -3.25f}, Case{0.5f, -4, 1.5f}, Case{10, -4, 13.75f}}) {
    K().heightClampFactor = k.clamp;
    K().mountOffset = k.mountOffset;
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(Car(0));
    EXPECT_EQ(float(C(0).meanMountHeight), k.mean) << k.clamp << " " << k.mountOffset;
  }
}

TEST_F(Placement, StartFlagsOverrideTheStartLevel) {
  K().minimumStartLevel = 0.5f;
  K().fixedStartLevel = 2;
  struct Case {
    float base;
    int32_t flags;
    float level;
  };
  // Flag 2 raises the level to at least 0.5, so 0.25 becomes 0.5 and 0.75 stays. Flag 4 sets the
  // fixed level 2 and wins when both are given, as flags 6 show. Flag 1 has no effect on the
  // level.
  const Case cases[] = {{0.25f, 0, 0.25f}, {0.25f, 2, 0.5f}, {0.75f, 2, 0.75f},
                        {0.25f, 4, 2},     {0.75f, 6, 2},    {0.25f, 1, 0.25f}};
  for (const Case& k : cases) {
    Spec().pulse.startLevelBase = k.base;
    SetUpCar(0, 1, 1.5f);
    C(0).startFlags = k.flags;
    game::PlaceCarOnCourse(Car(0));
    EXPECT_EQ(float(C(0).startLevel), k.level) << k.base << " flags " << k.flags;
    EXPECT_EQ(float(C(0).startLevelB), k.level) << k.base << " flags " << k.flags;
    // The override goes to the two start levels; the car's copy of the spec value keeps the base.
    EXPECT_EQ(float(C(0).specPulse.startLevelBase), k.base);
  }
}

TEST_F(Placement, TheSeedFlagIsSpentByTheFirstCarPlaced) {
  *game::CarSeedFlag = 1;
  // The flag is set once, before the loop, so slot 0 is placed with it set and slot 1 with it
  // cleared by the first placement.
  for (int slot : {0, 1}) {
    SetUpCar(slot, 1, 1.5f + float(slot));
    // Everything from the target position to the end of the smoothed velocity is filled with 7, so
    // that the second car shows whether a placement wrote there.
    for (uint32_t a = VK8_CAR_FIELD(Car(slot), targetPosition); a < VK8_CAR_FIELD(Car(slot), smoothedVelocity) + 12;
         a += 4) {
      WriteBE<float>(a, 7);
    }
    // A value of its own in y shows that the seeded velocities are taken from the car's velocity.
    // It has to be set after SetUpCar and before the placement.
    C(slot).velocity[1] = 3;
    game::PlaceCarOnCourse(Car(slot));
    EXPECT_EQ(int32_t(*game::CarSeedFlag), 0);
  }
  const RaceCar& first = C(0);
  EXPECT_EQ(Three(first.targetPosition), Three(first.position));
  EXPECT_EQ(Three(first.smoothedPosition), Three(first.position));
  EXPECT_EQ(Three(first.receivedVelocity), (std::array<float, 3>{-1, 3, -1}));
  EXPECT_EQ(Three(first.smoothedVelocity), (std::array<float, 3>{-1, 3, -1}));
  const RaceCar& second = C(1);
  for (const auto* v : {&second.targetPosition, &second.smoothedPosition, &second.receivedVelocity,
                        &second.smoothedVelocity}) {
    EXPECT_EQ(Three(*v), (std::array<float, 3>{7, 7, 7}));
  }
}

TEST_F(Placement, TheZoneRecordChoosesTheTrackersLookupVariant) {
  // The lookup variant is reduced to 0 or 1, while the view record keeps the word itself: 3 gives
  // variant 1 and header 3.
  for (int32_t word : {0, 3}) {
    WriteBE<int32_t>(kZones, word);
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(Car(0));
    EXPECT_EQ(C(0).tracker.lookupVariant, word != 0 ? 1 : 0);
    EXPECT_EQ(uint32_t(C(0).view.zoneHeader), uint32_t(word));
  }
  Spec().driveFlags = 2;
  SetUpCar(0, 1, 1.5f);
  game::PlaceCarOnCourse(Car(0));
  EXPECT_EQ(float(C(0).powerUnit.driveSideHeight), 1.0f);  // the front mount height
  EXPECT_EQ(int32_t(C(0).wheelsA.driveLayout), 2);
}

TEST_F(Placement, TheCourseContactSolveRunsAfterThePoseAndBeforeTheProgress) {
  // A class table of the player car's slots with a recording course solve.
  const uint32_t table = kScratch;
  // All slots are copied from the player car's table, so the placement's other calls through the
  // table behave as usual and one slot alone is replaced.
  for (uint32_t slot = 0; slot < game::kCarClassSlots; ++slot) {
    WriteBE<uint32_t>(table + 4 * slot, rex::Load<uint32_t>(game::kPlayerCarClassTable + 4 * slot));
  }
  struct Seen {
    uint32_t car;
    float quaternionW;
    int32_t progress;
  };
  std::vector<Seen> seen;
  // The fake records the car's state at the moment of the call, since the final record could not
  // show the order of the steps. Its result goes back in r3 as 0.
  WriteBE<uint32_t>(table + game::kCarSlotCourseContact, fakes_.AddAnywhere([&seen](rex::PPCContext& ctx, uint8_t*) {
    const RaceCar& c = game::CarAt(ctx.r3.u32);
    seen.push_back({ctx.r3.u32, c.orientation.w, c.body.progress});
    ctx.r3.u64 = 0;
  }));
  SetUpCar(0, 1, 1.5f);
  C(0).classTable = table;
  // Marker values: a unit quaternion cannot have w = 5, so another w at the call means the pose
  // was already written, and a progress of -9 means the progress was not.
  C(0).orientation.w = 5;
  C(0).body.progress = -9;
  game::PlaceCarOnCourse(Car(0));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].car, Car(0));
  EXPECT_EQ(seen[0].quaternionW, float(C(0).orientation.w));
  EXPECT_NE(seen[0].quaternionW, 5.0f);
  EXPECT_EQ(seen[0].progress, -9);
  EXPECT_EQ(int32_t(C(0).body.progress), 204);
}

// The first two placements may differ in one word, and the second and third must match in every
// byte. The alignment saves the old progress word before it writes the new one, so that word needs
// a second placement to settle.
TEST_F(Placement, PlacingTwiceGivesTheSameCar) {
  SetUpCar(0, 2, 5.25f, -1);
  game::PlaceCarOnCourse(Car(0));
  const std::vector<uint8_t> first = CarBytes(0);
  game::PlaceCarOnCourse(Car(0));
  const std::vector<uint8_t> second = CarBytes(0);
  game::PlaceCarOnCourse(Car(0));
  EXPECT_EQ(CarBytes(0), second);
  // The course alignment keeps the previous progress word (body +0x17C):
  // the only word the first placement leaves otherwise.
  const uint32_t kept = uint32_t(offsetof(RaceCar, body) + offsetof(game::CarBody, previousProgressLessFraction));
  for (uint32_t i = 0; i < game::kRaceCarSize; ++i) {
    // The four bytes of the saved word are skipped. The assertion stops at the first other
    // difference and prints its offset in the record.
    if (i < kept || i >= kept + 4) {
      ASSERT_EQ(first[i], second[i]) << "byte +0x" << std::hex << i;
    }
  }
  EXPECT_EQ(int32_t(C(0).body.previousProgressLessFraction), int32_t(C(0).body.progressLessFraction));
}

}  // namespace
}  // namespace cartest

// ---- The helpers of the placement ---------------------------------------------

namespace cartest {
namespace {

// Starts each test from a car already placed at 1.5, so that InitCarCourseProgress,
// AlignCarToCourse and FillCarViewRecord can be called one at a time on a complete record.
class PlacementHelpers : public Placement {
 protected:
  void SetUp() override {
    Placement::SetUp();
    SetUpCar(0, 1, 1.5f);
    game::PlaceCarOnCourse(Car(0));
  }
};

// Progress is 102 x (point index + 1): start 14.5 gives 15 x 102 = 1530. Completed laps add
// nothing, and a negative lap count takes off a single loop of 102 x 16 = 1632 whatever its size,
// so -3 laps at 0.25 give 102 - 1632.
TEST_F(PlacementHelpers, ProgressCountsFromPointZeroLessALoopBeforeTheStartLine) {
  struct Case {
    float start;
    int32_t laps, progress;
  };
  // The fixture loop has 16 points: L runs to 15.
  const Case cases[] = {{0.5f, 0, 102},  {1.5f, 0, 204},  {1.5f, -1, 204 - 102 * 16},
                        {14.5f, 2, 1530}, {15.5f, 0, 1632}, {15.5f, -1, 0}, {0.25f, -3, 102 - 1632}};
  for (const Case& k : cases) {
    SetUpCar(0, 1, k.start, 0, k.laps);
    game::PlaceCarOnCourse(Car(0));
    EXPECT_EQ(int32_t(C(0).tracker.laps), k.laps) << k.start;
    EXPECT_EQ(int32_t(C(0).body.progress), k.progress) << k.start << " laps " << k.laps;
    EXPECT_EQ(int32_t(C(0).body.progressReference), k.progress) << k.start << " laps " << k.laps;
  }
}

TEST_F(PlacementHelpers, WithoutACourseLoopTheProgressIsLeftAndLogged) {
  game::RaceCar& c = C(0);
  const std::vector<uint8_t> before = CarBytes(0);
  for (int32_t loop : {0, -5}) {
    // The capture lives for one pass, so each loop length must produce its own message.
    vk8test::LogCapture log;
    game::CourseLine->loopCount = loop;
    game::InitCarCourseProgress(Car(0));
    EXPECT_EQ(CarBytes(0), before) << loop;
    EXPECT_TRUE(log.Contains("course loop length is " + std::to_string(loop))) << loop;
  }
  // With the length restored, the marker -1 must be replaced, which shows that the unchanged
  // record above came from the loop length alone.
  game::CourseLine->loopCount = 16;
  c.body.progress = -1;
  game::InitCarCourseProgress(Car(0));
  EXPECT_EQ(int32_t(c.body.progress), 204);
}

TEST_F(PlacementHelpers, TheLateralFractionUsesTheEdgeOfItsSide) {
  // Point 1 of the fixture: edge widths 9 (+14) and 7 (+16).
  struct Case {
    float margin, lateral, fraction;
  };
  // A positive offset is divided by 9 less the margin and a negative one by 7 less the margin: 4 /
  // 8 = 0.5 and -3 / 6 = -0.5, with the result held to -1 and 1. At margin 8 an offset of zero
  // gives 0 / 1 = 0, where the other side's width of -1 would give -1.
  const Case cases[] = {
      {1, 4, 0.5f},   {1, -3, -0.5f}, {1, 20, 1},  {1, -20, -1}, {1, 0, 0},
      // Road widths at or below the margin: one, or the lower bound.
      {9, 3, 1},      {9, -0.5f, -1},
      // Exactly zero takes the +14 side (9 - 8 = 1), not the +16 one.
      {8, 0, 0},      {8, -0.5f, -1},
  };
  game::RaceCar& c = C(0);
  for (const Case& k : cases) {
    K().edgeMargin = k.margin;
    c.tracker.courseDistance = 1.5f;
    c.tracker.lateral = k.lateral;
    game::AlignCarToCourse(Car(0));
    EXPECT_EQ(float(c.body.lateralFraction), k.fraction) << k.margin << " " << k.lateral;
  }
}

TEST_F(PlacementHelpers, CourseValuesAndContactsFromTheTracker) {
  game::RaceCar& c = C(0);
  c.tracker.courseDistance = 3.25f;
  c.tracker.startDistance = 3;
  c.tracker.lateral = 2;
  c.body.progress = 1000;
  c.body.progressLessFraction = 55;
  game::AlignCarToCourse(Car(0));
  EXPECT_EQ(float(c.body.pointFraction), 0.25f);
  EXPECT_EQ(float(c.body.fractionScaled), 0.25f);
  EXPECT_EQ(float(c.body.fractionScaledCopy), 0.25f);
  EXPECT_EQ(float(c.body.lateralScaled), 2.0f);
  EXPECT_EQ(int32_t(c.body.pointCount), 331);  // 102 x 3.25, truncated
  // The part within the point is truncated before it is taken off: 102 x 0.25 = 25.5 counts as 25.
  // The old value 55 moves into the previous word.
  EXPECT_EQ(int32_t(c.body.progressLessFraction), 1000 - 25);
  EXPECT_EQ(int32_t(c.body.previousProgressLessFraction), 55);
  EXPECT_EQ(float(c.body.courseSpeed), 0.25f);
  EXPECT_EQ(float(c.body.value15C), 0.0f);

  struct Case {
    int32_t drive;
    std::array<int32_t, 4> contact;
    int16_t front, rear;
    int32_t driveContact;
  };
  // A pair counts as in contact when both its wheels hold 1; the pairs {0, 3} and {2, 1} do not
  // count. Drive flag 1 looks at the rear pair and 2 at the front pair. With 3 the rear pair alone
  // is enough, and with 0 there is no drive contact even with all four wheels down.
  const Case cases[] = {
      {1, {1, 1, 0, 0}, 1, 0, 0}, {1, {0, 3, 1, 1}, 0, 1, 1}, {2, {1, 1, 0, 0}, 1, 0, 1},
      {2, {0, 0, 1, 1}, 0, 1, 0}, {3, {1, 0, 1, 1}, 0, 1, 1}, {0, {1, 1, 1, 1}, 1, 1, 0},
      {3, {2, 1, 0, 1}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    Spec().driveFlags = k.drive;
    for (int w = 0; w < 4; ++w) c.wheelsA.wheels[w].contact = k.contact[std::size_t(w)];
    game::AlignCarToCourse(Car(0));
    EXPECT_EQ(int16_t(c.body.frontPairContact), k.front) << k.drive;
    EXPECT_EQ(int16_t(c.body.rearPairContact), k.rear) << k.drive;
    EXPECT_EQ(int32_t(c.body.driveContact), k.driveContact) << k.drive;
  }
}

TEST_F(PlacementHelpers, TheViewRecordShowsTheLevelOnlyWhileAPulseRunsOnTheGround) {
  game::RaceCar& c = C(0);
  K().levelScale = 0.25f;
  c.pulseKind = 2;
  struct Case {
    int32_t state;
    uint16_t jump;
    float level;
  };
  // States 1 and 2 show the level when the latch is zero; states 0, 3 and -1 or a set latch give
  // zero. The jump phase is filled in either way.
  for (const Case& k : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{3, 0, 0}, Case{1, 1, 0}, Case{-1, 0, 0}}) {
    c.pulseState = k.state;
    c.body.zoneLatch = k.jump;
    game::FillCarViewRecord(Car(0));
    EXPECT_EQ(float(c.view.level), k.level) << k.state << " " << k.jump;  // 2 x 1/4 + 1/2
    EXPECT_EQ(int32_t(c.view.jumpPhase), int32_t(k.jump));
  }
  // The 16-bit latch is widened with its sign, so 0xFFFF appears as -1 in the view record.
  c.body.zoneLatch = 0xFFFF;
  // The shown steer fraction takes its size from the drivetrain and its sign from the steer angle:
  // 0.75 with an angle of -0.5 gives -0.75.
  c.body.steerAngle = -0.5f;
  c.drivetrain.steerFraction = 0.75f;
  // The speed is the length of this vector, sqrt(9 + 16) = 5, and is stored in all three places.
  c.body.groundVelocity[0] = 3;
  c.body.groundVelocity[1] = 0;
  c.body.groundVelocity[2] = 4;
  c.envelopeOutput = 1.5f;
  c.lineBits = 7;
  c.courseFlags = 0x20;
  c.zoneIndex = 2;
  game::FillCarViewRecord(Car(0));
  EXPECT_EQ(int32_t(c.view.jumpPhase), -1);
  EXPECT_EQ(float(c.view.steerFraction), -0.75f);
  EXPECT_EQ(Three(c.view.groundSpeed), (std::array<float, 3>{5, 5, 5}));
  // The envelope is stored as the bit pattern of the float, not as a converted integer.
  EXPECT_EQ(uint32_t(c.view.envelope), Bits(1.5f));
  // Of the line bits 7 a single bit reaches the view, so the result is 1.
  EXPECT_EQ(uint32_t(c.view.lineBit), 1u);
  EXPECT_EQ(uint32_t(c.view.courseFlags), 0x20u);
  EXPECT_EQ(int32_t(c.view.section), 2);
}

}  // namespace
}  // namespace cartest
