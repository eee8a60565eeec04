// Car-to-car collisions: the pass over a car table and the pair test, on cars
// whose collision fields the tests write (small units: a box car is 2 wide
// and 4 long), and two player cars driven into each other on the fixture
// course.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "car_test.h"
#include "game/car_classes/car_collisions.h"
#include "game/car_classes/car_classes.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/course/path_object.h"
#include "game/course/walls.h"
#include "game/math/math.h"

namespace {

using game::RaceCar;

constexpr float kPi = 3.14159265f;

// A clockwise box outline (x to the right, z ahead) of half-width w and
// half-length l, its radius the half diagonal; or a diamond of radius r.
struct OutlineSpec {
  std::vector<std::pair<float, float>> points;
  float radius;
};
OutlineSpec Box(float w, float l) { return {{{w, l}, {w, -l}, {-w, -l}, {-w, l}}, std::hypot(w, l)}; }
OutlineSpec Diamond(float r) { return {{{0, r}, {r, 0}, {0, -r}, {-r, 0}}, r}; }

class CarCollisions : public cartest::CarTest {
 protected:
  static constexpr uint32_t kOutlines = kScratch;           // 8 pair records, 0x100 apart
  static constexpr uint32_t kTable = kScratch + 0x1000;     // the car table

  void SetUp() override {
    CarTest::SetUp();
    Claim(game::kCarCollisionConstantsAddress,
          game::kCarCollisionConstantsEnd - game::kCarCollisionConstantsAddress);
    Claim(kScratch, 0x2000);
    Reset();
  }

  // Cars, outlines and constants as a case starts.
  void Reset() {
    Fill(Car(0), 3 * game::kRaceCarSize, 0);
    Fill(kOutlines, 0x800, 0);
    // Constants whose effects the cases below follow in small units.
    game::CarCollisionConstants& k = *game::kCarCollisionConstants;
    k.zero = 0;
    k.unit = 1;
    k.separationMargin = 0.125f;
    k.degeneracyLimit = 1e-4f;
    k.minimumPenetration = 0.01f;
    k.fallbackPush = 0.25f;
    k.lowestRatio = -1;
    k.shareFactor = 0.5f;
    k.strengthScale = 2;
  }

  // Writes outline `which` (0 or 1) of pair record `record`.
  static void WriteOutline(int record, int which, const OutlineSpec& o) {
    const uint32_t at = kOutlines + 0x100 * uint32_t(record) + game::kCarGeometryShapeSpacing * uint32_t(which);
    auto& s = *game::GuestRef<game::CarContactShape>(at);
    s.cornerCount = int32_t(o.points.size());
    s.radius = o.radius;
    for (size_t k = 0; k < o.points.size(); ++k) {
      s.corners[k][0] = o.points[k].first;
      s.corners[k][1] = o.points[k].second;
    }
  }
  static uint32_t Record(int record) { return kOutlines + 0x100 * uint32_t(record); }

  // A car in `slot` taking part: kind, centre (x, y, z), heading, horizontal
  // velocity, collision height 1, pair record `record`.
  static RaceCar& Place(int slot, int32_t kind, float x, float z, float heading = 0, float vx = 0, float vz = 0,
                        int record = 0, float y = 0) {
    RaceCar& c = C(slot);
    c.active = 1;
    c.kind = kind;
    c.courseSolveHold = 0;
    c.staleWord = 0;
    c.position[0] = x;
    c.position[1] = y;
    c.position[2] = z;
    c.velocity[0] = vx;
    c.velocity[1] = 0;
    c.velocity[2] = vz;
    c.bodyHeight = 1;
    c.tracker.heading = heading;
    c.geometry = Record(record);
    return c;
  }
  void Table(std::initializer_list<int> slots) {
    uint32_t at = kTable;
    for (int s : slots) {
      WriteBE<uint32_t>(at, Car(s));
      at += 4;
    }
  }
  // Outputs a pass must clear, set to values it would never write.
  static void Dirty(int slot) {
    RaceCar& c = C(slot);
    for (int i = 0; i < 3; ++i) {
      c.collisionPush[i] = 7;
      c.collisionVelocity[i] = 9;
    }
    c.collisionWord = 5;
    c.hitAngle = 3;
    c.hitStrength = 4;
  }
  static float Push(int slot, int i) { return C(slot).collisionPush[i]; }
  static float Change(int slot, int i) { return C(slot).collisionVelocity[i]; }
};

// The pass and the pair test by case: what takes part, what touches, and the
// response's parts that each case settles.
TEST_F(CarCollisions, TheEdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int count;
    std::function<void()> check;
  };
  // Box cars 2 x 4 (radius 2.236) in records 0 (both outlines) unless a case
  // says otherwise.
  const Case cases[] = {
      {"no cars: nothing read or written",
       [] {
         Place(0, 1, 0, 0);
         Place(1, 1, 0, 1);
         Dirty(0);
         Dirty(1);
       },
       0,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 5);
         EXPECT_EQ(Push(0, 0), 7.0f);
         EXPECT_EQ(Change(1, 2), 9.0f);
       }},
      {"one car: its outputs cleared, no pair",
       [] {
         Place(0, 1, 0, 0);
         Place(1, 1, 0, 1);  // overlapping, but not in the table
         Dirty(0);
       },
       1,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 0);
         for (int i = 0; i < 3; ++i) {
           EXPECT_EQ(Push(0, i), 0.0f);
           EXPECT_EQ(Change(0, i), 0.0f);
         }
         // Hit angle and strength are written on contact only.
         EXPECT_EQ(float(C(0).hitAngle), 3.0f);
         EXPECT_EQ(float(C(0).hitStrength), 4.0f);
       }},
      {"an inactive car takes no part",
       [] {
         Place(0, 1, 0, 0).active = 0;
         Place(1, 1, 0, 1);
         Dirty(0);
       },
       2,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 0);
         EXPECT_EQ(int32_t(C(1).collisionWord), 0);
         EXPECT_EQ(Push(0, 0), 0.0f);
       }},
      {"a car whose +0xC8 is 1 takes no part",
       [] {
         Place(0, 1, 0, 0).courseSolveHold = 1;
         Place(1, 1, 0, 1);
       },
       2, [] { EXPECT_EQ(int32_t(C(1).collisionWord), 0); }},
      {"+0xC8 of 2 takes part",
       [] {
         Place(0, 1, 0, 0).courseSolveHold = 2;
         Place(1, 1, 0, 1);
       },
       2, [] { EXPECT_EQ(int32_t(C(1).collisionWord), 1); }},
      {"finished cars take part, local and remote (requested mode 1, the automatic driver on)",
       [] {
         RaceCar& a = Place(0, 1, 0, 0);
         a.startMode = 1, a.mode = 1, a.autoDrive = 1;
         RaceCar& b = Place(1, 0x2002, 0, 1);
         b.startMode = 1, b.mode = 1;
       },
       2,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 1);
         EXPECT_EQ(int32_t(C(1).collisionWord), 1);
       }},
      {"a stale networked car takes no part",
       [] {
         Place(0, 1, 0, 0);
         Place(1, 0x2002, 0, 1).staleWord = 1;
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 0); }},
      {"bounding circles that just touch go on to the outlines",
       [] {
         WriteOutline(1, 0, Diamond(1));
         Place(0, 1, 0, 0, 0, 0, 0, 1);
         Place(1, 1, 0, 2, 0, 0, 0, 1);  // the diamonds' tips meet
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 1); }},
      {"bounding circles apart: nothing written",
       [] {
         WriteOutline(1, 0, Diamond(1));
         Place(0, 1, 0, 0, 0, 0, 0, 1);
         Place(1, 1, 0, 2.0001f, 0, 0, 0, 1);
         C(1).hitStrength = 4;
       },
       2,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 0);
         EXPECT_EQ(float(C(1).hitStrength), 4.0f);
       }},
      {"a vertical gap of the two collision heights still collides",
       [] { Place(0, 1, 0, 0), Place(1, 1, 0, 0.5f, 0, 0, 0, 0, 2); }, 2,
       [] { EXPECT_EQ(int32_t(C(0).collisionWord), 1); }},
      {"a vertical gap beyond the two collision heights does not",
       [] { Place(0, 1, 0, 0), Place(1, 1, 0, 0.5f, 0, 0, 0, 0, 2.01f); }, 2,
       [] { EXPECT_EQ(int32_t(C(0).collisionWord), 0); }},
      {"coincident centres: B taken as K off on both axes, A pushed away from it",
       [] { Place(0, 1, 5, 5, 0, 1), Place(1, 1, 5.1f, 5.1f, 0, 1); }, 2,
       [] {
         EXPECT_EQ(int32_t(C(0).collisionWord), 1);
         // B counts as at (-2K, -2K) from A: A moves towards +x +z, B the
         // other way (equal speeds: a half each), both by finite amounts.
         EXPECT_TRUE(std::isfinite(Push(0, 0)) && std::isfinite(Push(0, 2)));
         EXPECT_GT(Push(0, 0) + Push(0, 2), 0.0f);
         EXPECT_LT(Push(1, 0) + Push(1, 2), 0.0f);
       }},
      {"A's centre inside B's outline, no edge crossing: contact",
       [] {
         // A (radius 1.13) 1 from B's centre, wholly inside B.
         WriteOutline(2, 0, Box(0.8f, 0.8f));
         WriteOutline(3, 0, Box(3, 3));
         Place(0, 1, 1, 0, 0, 0, 0, 2);
         Place(1, 1, 0, 0, 0, 0, 0, 3);
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 1); }},
      {"only B's centre inside A's outline: none",
       [] {
         WriteOutline(2, 0, Box(0.8f, 0.8f));
         WriteOutline(3, 0, Box(3, 3));
         Place(0, 1, 0, 0, 0, 0, 0, 3);
         Place(1, 1, 1, 0, 0, 0, 0, 2);
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 0); }},
      {"the outline turned by the heading: across, a narrow car reaches the other",
       [] {
         WriteOutline(4, 0, Box(0.5f, 2));
         Place(0, 1, 0, 0, 0, 0, 0, 4);
         Place(1, 1, 2.3f, 0, kPi / 2, 0, 0, 4);
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 1); }},
      {"... and lengthwise it does not",
       [] {
         WriteOutline(4, 0, Box(0.5f, 2));
         Place(0, 1, 0, 0, 0, 0, 0, 4);
         Place(1, 1, 2.3f, 0, 0, 0, 0, 4);
       },
       2, [] { EXPECT_EQ(int32_t(C(0).collisionWord), 0); }},
      {"a short penetration takes the fallback push, shared by speed",
       [] {
         game::kCarCollisionConstants->minimumPenetration = 10;
         Place(0, 1, 0, 0, 0, 0, 1);  // A at speed 1, B still
         Place(1, 1, 0, 3.9f);
       },
       2,
       [] {
         // ratio (0 - 1) / 1 = -1: share 0, B takes the whole push.
         EXPECT_EQ(Push(0, 0), 0.0f);
         EXPECT_EQ(Push(1, 0), -0.25f);
         EXPECT_EQ(Push(1, 2), 0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    WriteOutline(0, 0, Box(1, 2));
    WriteOutline(0, 1, Box(1, 2));
    c.setUp();
    Table({0, 1});
    game::ResolveCarCollisions(c.count, kTable);
    c.check();
  }
}

TEST_F(CarCollisions, TheKindsChooseTheOutline) {
  // Outline 0 reaches (3 x 3 boxes), outline 1 does not (1 x 1).
  struct Case {
    int32_t a, b, contact;
  } cases[] = {{1, 2, 1}, {2, 1, 1}, {0x8001, 0x2002, 1}, {2, 2, 0}, {2, 0x2002, 0}, {0x2002, 0x2002, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.a << " " << k.b);
    Reset();
    WriteOutline(0, 0, Box(3, 3));
    WriteOutline(0, 1, Box(1, 1));
    Place(0, k.a, 0, 0);
    Place(1, k.b, 0, 4);
    Table({0, 1});
    game::ResolveCarCollisions(2, kTable);
    EXPECT_EQ(int32_t(C(0).collisionWord), k.contact);
    EXPECT_EQ(int32_t(C(1).collisionWord), k.contact);
  }
}

TEST_F(CarCollisions, AHeadOnPairIsPushedApartAndTradesItsNormalVelocities) {
  // A (1 x 4) at the origin heading 0 at (0.5, 0, 1); B (2 x 4) 3.8 ahead
  // coming back at (-0.5, 0, -1): their ends overlap by 0.2. A's front
  // corners lie under B's back (B's corners lie beside A's front), so the
  // struck edge is B's back, across z, and the normal is the z axis: A gains
  // vB - vA along z (-2), B loses it; the x parts stay.
  // By the cars' kinds: a remote car's velocity is its record's, in course
  // units a step (4096 / 15 of the published unit);
  // the pair test takes it back to the published unit of a simulated car, so
  // the same speeds give the same response whichever car is remote.
  const float course = 1.0f / game::kRemoteToPublishedVelocity;
  EXPECT_NEAR(course, 4096.0f / 15.0f, 1e-3f);
  struct Case {
    int32_t a, b;
  } cases[] = {{1, 1}, {1, 0x2002}, {0x2002, 1}, {0x1001, 0x2002}, {0x2002, 0x8001}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.a << " " << k.b);
    Reset();
    WriteOutline(0, 0, Box(1, 2));
    WriteOutline(1, 0, Box(0.5f, 2));
    const float unitA = k.a == 0x2002 ? course : 1.0f, unitB = k.b == 0x2002 ? course : 1.0f;
    Place(0, k.a, 0, 0, 0, 0.5f * unitA, 1 * unitA, 1);
    Place(1, k.b, 0, 3.8f, 0, -0.5f * unitB, -1 * unitB);
    Table({0, 1});
    game::ResolveCarCollisions(2, kTable);
    EXPECT_EQ(int32_t(C(0).collisionWord), 1);
    EXPECT_NEAR(Change(0, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(Change(0, 2), -2.0f, 1e-4f);
    EXPECT_NEAR(Change(1, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(Change(1, 2), 2.0f, 1e-4f);
    // Equal speeds: a half each of the penetration 0.2 and the margin 0.125,
    // A back along -z and B on along +z.
    EXPECT_NEAR(Push(0, 2), -0.1625f, 1e-4f);
    EXPECT_NEAR(Push(1, 2), 0.1625f, 1e-4f);
    EXPECT_NEAR(Push(0, 0), 0.0f, 1e-5f);
    EXPECT_EQ(Push(0, 1), 0.0f);
    // Each car's strength is G times its change (2 x 2). The deepest point is
    // A's right front corner (0.5, 2) under B's back: B's contact point is
    // that corner from B's centre, (0.5, -1.8), and A's the corner moved on by
    // the depth, (0.5, 2.2); a hit angle is -atan2(x, -z): A is struck ahead,
    // B behind.
    EXPECT_NEAR(float(C(0).hitStrength), 4.0f, 1e-4f);
    EXPECT_NEAR(float(C(1).hitStrength), 4.0f, 1e-4f);
    // (Which front corner is deepest rests on rounding: both are 0.2 deep,
    // so the sign of the angles is left open.)
    EXPECT_NEAR(std::fabs(float(C(0).hitAngle)), std::atan2(0.5f, -2.2f), 1e-4f);
    EXPECT_NEAR(std::fabs(float(C(1).hitAngle)), std::atan2(0.5f, 1.8f), 1e-4f);
    // The cars' own velocities are left as they were.
    EXPECT_EQ(float(C(0).velocity[2]), 1 * unitA);
    EXPECT_EQ(float(C(1).velocity[2]), -1 * unitB);
  }
}

TEST_F(CarCollisions, ACarInTwoContactsSumsItsChangesAndKeepsItsLastPairsPush) {
  // X (slot 0) still between Y (slot 1) ahead, coming back at 1, and W
  // (slot 2) behind, coming on at 2. Pair order: (X, W) first, then (X, Y).
  WriteOutline(0, 0, Box(1, 2));
  Place(0, 1, 0, 0);
  Place(1, 1, 0, 3.9f, 0, 0, -1);
  Place(2, 1, 0, -3.9f, 0, 0, 2);
  Table({0, 1, 2});
  game::ResolveCarCollisions(3, kTable);
  for (int s : {0, 1, 2}) EXPECT_EQ(int32_t(C(s).collisionWord), 1) << s;
  // X gains -1 from Y and +2 from W.
  EXPECT_NEAR(Change(0, 2), 1.0f, 1e-5f);
  EXPECT_NEAR(Change(1, 2), 1.0f, 1e-5f);
  EXPECT_NEAR(Change(2, 2), -2.0f, 1e-5f);
  EXPECT_NEAR(float(C(0).hitStrength), 2.0f, 1e-5f);
  EXPECT_NEAR(float(C(2).hitStrength), 4.0f, 1e-5f);
  // X stands, so it takes each whole push (share 1). (X, W) moves it 0.1 +
  // 0.125 on, towards Y; (X, Y) then meets it at that corrected centre,
  // 0.325 deep, and its push (back, away from Y, 0.325 + 0.125) is the one
  // X keeps.
  EXPECT_NEAR(Push(0, 2), -0.45f, 1e-5f);
  EXPECT_EQ(Push(1, 2), 0.0f);
  EXPECT_EQ(Push(2, 2), 0.0f);
}

TEST_F(CarCollisions, ACarInContactLastFrameEndsWithNoVerticalChange) {
  // A zero constant of 1/1000: cleared components hold it, and a pair adds
  // it to A's vertical change and takes it from B's. Cars 0 and 1 touch;
  // car 0 was in contact last frame, car 1 was not.
  game::kCarCollisionConstants->zero = 0.001f;
  WriteOutline(0, 0, Box(1, 2));
  Place(0, 1, 0, 0, 0, 0, 1).collisionWord = 1;
  Place(1, 1, 0, 3.8f).collisionWord = 0;
  Table({0, 1});
  game::ResolveCarCollisions(2, kTable);
  EXPECT_EQ(int32_t(C(0).collisionWord), 1);
  EXPECT_EQ(Change(0, 1), 0.001f);
  EXPECT_EQ(Change(1, 1), 0.0f);
}

TEST_F(CarCollisions, OutlineCountsOutsideTheRecordAreClampedAndSaidOnce) {
  vk8test::LogCapture log;
  // Counts of 0x10004 (low half 4), 40 (taken as 12: the box's 4 points
  // then zeros, an outline through the centre that still touches) and -3
  // (taken as 1: two single points, 3.8 apart, which cross nothing).
  WriteOutline(0, 0, Box(1, 2));
  WriteBE<int32_t>(Record(0), 0x10004);
  Place(0, 1, 0, 0);
  Place(1, 1, 0, 3.8f);
  Table({0, 1});
  game::ResolveCarCollisions(2, kTable);
  EXPECT_EQ(int32_t(C(0).collisionWord), 1);
  WriteBE<int32_t>(Record(0), 40);
  game::ResolveCarCollisions(2, kTable);
  EXPECT_EQ(int32_t(C(0).collisionWord), 1);
  EXPECT_TRUE(std::isfinite(Push(0, 2)));
  WriteBE<int32_t>(Record(0), -3);
  game::ResolveCarCollisions(2, kTable);
  EXPECT_EQ(int32_t(C(0).collisionWord), 0);
  const auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("car collision outline") != std::string::npos; }),
            1);
}

// Two player cars on the fixture course's fourth side: B stands braked, A
// drives into its back at full throttle.
class CarsDrivenTogether : public cartest::CarTest {
 protected:
  static constexpr uint32_t kRecordSize = 0x20C58;
  static constexpr uint32_t kRecords = 0x40600000;  // two PlayerControlState records
  static constexpr uint32_t kControllers = kScratch;
  static constexpr uint32_t kTable = kScratch + 0x1000;
  static constexpr uint32_t kList = kScratch + 0x4000;
  static constexpr uint32_t kEntry = kScratch + 0x4100;
  static constexpr uint32_t kOutlines = kScratch + 0x4200;
  static constexpr float kStartA = 13.1f, kStartB = 13.8f;
  // The cars' outline: a box 2 x 4 world units.
  static constexpr float kHalfWidth = 1, kHalfLength = 2;

  void SetUp() override {
    CarTest::SetUp();
    Claim(game::kCarCollisionConstantsAddress,
          game::kCarCollisionConstantsEnd - game::kCarCollisionConstantsAddress);
    Claim(kRecords, 2 * kRecordSize);
    Claim(kScratch, 0x5000);
    SetUpDrivingCourse();
    game::WriteCarCollisionConstants();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    const float g = game::kStandInGridScale;
    auto& s = *game::GuestRef<game::CarContactShape>(kOutlines);
    const OutlineSpec box = Box(kHalfWidth * g, kHalfLength * g);
    s.cornerCount = 4;
    s.radius = box.radius;
    for (int k = 0; k < 4; ++k) {
      s.corners[k][0] = box.points[k].first;
      s.corners[k][1] = box.points[k].second;
    }
    for (int i = 0; i < 2; ++i) {
      const uint32_t car = SetUpRaceCar(i, 1, kEntry, i == 0 ? kStartA : kStartB);
      RaceCar& c = C(i);
      game::SetCarMode(car, game::kCarModeRacing);
      c.active = 1;
      c.classTable = kTable;
      c.classWord = Record(i);
      WriteBE<uint32_t>(Record(i) + 8, kControllers + 0x100 * uint32_t(i));
      WriteBE<uint32_t>(kList, car);
      game::SettleCarsOnGrid(1, kList, 1, car, 0, 0);
      c.geometry = kOutlines;
    }
    // In course order: B ahead first.
    WriteBE<uint32_t>(kList, Car(1));
    WriteBE<uint32_t>(kList + 4, Car(0));
  }
  static uint32_t Record(int i) { return kRecords + uint32_t(i) * kRecordSize; }
  static game::PlayerControlState& Controls(int i) { return *game::GuestRef<game::PlayerControlState>(Record(i)); }

  // The race frame's car step for the two: their steps, the trackers, the
  // collisions and their responses, the wall solve, the physics, the close.
  // `before_response` sees the cars between the collisions and the
  // responses.
  void Frame(const std::function<void()>& before_response) {
    Controls(0).throttle = 100;
    Controls(0).brake = 0;
    Controls(1).throttle = 0;
    Controls(1).brake = 100;
    for (int i = 0; i < 2; ++i) {
      // Steering toward the course heading half a point ahead and back onto
      // the line (a full lock is 255).
      const RaceCar& c = C(i);
      const int32_t ahead = int32_t(float(c.tracker.courseDistance) + 0.5f) % vk8test::FixtureCourse::kLoopPoints;
      const float course = game::GetPathPointHeading(game::CourseLine.address(), ahead);
      const float error = game::WrapAngleValue(course - float(c.body.angles.angle[1]));
      Controls(i).steering = int32_t(std::clamp(-100 * error - 6 * float(c.tracker.lateral), -255.0f, 255.0f));
      Controls(i).shift = 0;
      game::ReadPlayerCarControls(Car(i), 0);
      game::SetCarMode(Car(i), game::kCarModeRacing);
      rex::CallGuest(game::VirtualRoutine(Car(i), game::CarSlotIndex(game::kCarSlotPlayerStep)), Car(i));
    }
    game::RunCourseTrackerPhases(2, kList);
    game::ResolveCarCollisions(2, kList);
    before_response();
    for (int i = 0; i < 2; ++i) {
      const uint32_t car = Car(i);
      if (rex::CallGuest<int32_t>(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotCollisionTest)), car)) {
        rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotCollisionResponse)), car);
      }
    }
    for (int i = 0; i < 2; ++i) {
      const uint32_t car = Car(i);
      if (rex::CallGuest<int32_t>(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponseTest)), car)) {
        rex::CallGuest(game::VirtualRoutine(car, game::CarSlotIndex(game::kCarSlotResponse)), car);
      }
    }
    game::RunCarPhysicsPhases(2, kList);
    for (int i = 0; i < 2; ++i) {
      rex::CallGuest(game::VirtualRoutine(Car(i), game::CarSlotIndex(game::kCarSlotClose)), Car(i));
    }
  }

  // The gap between A's front and B's back along the course (world units;
  // negative when they overlap). The side runs along z.
  static float Gap() {
    const float g = game::kStandInGridScale;
    return (std::fabs(float(C(1).position[2]) - float(C(0).position[2]))) / g - 2 * kHalfLength;
  }
};

TEST_F(CarsDrivenTogether, TheyDoNotPassThroughAndTradeTheirNormalVelocities) {
  // Speeds along the side (body z is the course z turned over) and across it.
  const auto along = [](int i) { return float(C(i).body.worldVelocity[2]); };
  const auto across = [](int i) { return float(C(i).body.worldVelocity[0]); };
  int contact = 0;
  float aBefore = 0, bBefore = 0, aAfter = 0, bAfter = 0, acrossChange = 0;
  float overlapBefore = 0, gapAfter = 0;
  for (int frame = 1; frame <= 300 && contact == 0; ++frame) {
    float a0 = 0, b0 = 0, x0 = 0, overlap = 0;
    Frame([&] {
      a0 = along(0);
      b0 = along(1);
      x0 = across(0);
      overlap = Gap();
    });
    // B ahead of A all the way.
    ASSERT_GT(float(C(1).tracker.courseDistance), float(C(0).tracker.courseDistance)) << frame;
    if (int32_t(C(0).collisionWord) != 0) {
      contact = frame;
      aBefore = a0;
      bBefore = b0;
      overlapBefore = overlap;
      acrossChange = across(0) - x0;
    }
  }
  ASSERT_GT(contact, 0) << "the cars never met";
  // The next frame's step (with throttle and brakes) runs on the traded speeds.
  aAfter = along(0);
  bAfter = along(1);
  gapAfter = Gap();
  // A came on at speed (at least 3 world units a second) into B standing.
  EXPECT_GT(std::fabs(aBefore), 3.0f);
  EXPECT_LT(std::fabs(bBefore), 0.5f);
  EXPECT_LT(overlapBefore, 0.0f);
  // The push parts them; the velocities trade along the struck edge's normal
  // (within what one frame of throttle and brakes adds); across it nothing.
  // The pass trades the motion state's velocities (the body's times
  // velocityScale, the time scale being 1), and the response adds
  // impactScale times the change to the body: the share q of the difference
  // that moves from one car to the other is their product, a half: the two
  // leave the contact at one speed along the normal (A has lost half its
  // speed, B has it), the relative speed that drove A into B taken away.
  const float q = float(K().velocityScale) * float(K().impactScale);
  EXPECT_FLOAT_EQ(q, 0.5f);
  EXPECT_GT(gapAfter, 0.0f);
  EXPECT_NEAR(aAfter, aBefore + q * (bBefore - aBefore), 0.2f);
  EXPECT_NEAR(bAfter, bBefore + q * (aBefore - bBefore), 0.2f);
  EXPECT_NEAR(aAfter, bAfter, 0.4f) << "one speed along the normal";
  EXPECT_LT(std::fabs(acrossChange), 0.05f);
  // Later on A, still on the throttle, catches B again and again: B stays
  // ahead, and an overlap at a frame's end is never deeper than one frame
  // closes at A's speed (0.13 at 8 world units a second): each contact's
  // push takes it out.
  for (int frame = 0; frame < 120; ++frame) {
    Frame([] {});
    ASSERT_GT(float(C(1).tracker.courseDistance), float(C(0).tracker.courseDistance)) << frame;
    EXPECT_GT(Gap(), -0.13f) << frame;
  }
}

}  // namespace
