// The course contact: the section states with their pushes, the zone flag
// and the speed rule, on the fixture course (16 points; line 1 is line 0)
// with a section from point 4 to point 12.
#include <cmath>
#include <limits>

#include "car_test.h"
#include "game/car_dynamics/car_motion.h"
#include "game/course/path_object.h"

namespace cartest {
namespace {

// Comparisons with NaN are false, so the rows that use it show which way a rule falls when no
// bound holds: state 2 is kept, and the speed rule does not act.
constexpr float kCourseContactNaN = std::numeric_limits<float>::quiet_NaN();
// Bits of courseFlags, which can be combined. With both the section and the zone bit set, the
// section wins: the row with both keeps a zone flag of 1 at previous position 9, where the zone
// bit alone clears it. The reverse bit mirrors the section position on the 16 points, so raw 11
// becomes 16 - 11 = 5.
constexpr int32_t kSection = 1, kZone = 2, kReverse = 4;

// Holds one car and a set of small round constants that the expected values in the tests are
// worked out from. The tests set the car's fields, call the contact once and read the same fields
// back. Changing a constant here shifts the bound that rows in several tables sit on.
class CourseContact : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    game::CourseLine->points1 = placed_.points;
    game::CourseLine->profileTable1 = placed_.profile;
    // The two scales are inverse to each other, 2 and 0.5, and the push and extrapolation numbers
    // in the tables depend on both being set before the call.
    K().bodyScale = 2;  // the grid step
    K().courseScale = 0.5f;
    game::CarMotionConstants& m = M();
    // The marks rise along the course: entry 4, inner start 5, rule end 6, exit 10, return 11, far
    // 12. They are all different, so a row can sit between two of them, or exactly on one, and
    // test a single bound.
    m.entryMark = 4;
    m.innerStartMark = 5;
    m.ruleEndMark = 6;
    m.exitMark = 10;
    m.returnMark = 11;
    m.farMark = 12;
    m.floorHeight = -1;
    m.ceilingHeight = 1;
    m.returnHeight = 2;
    m.wallHeight = 3;
    m.clearance = 0.5f;
    m.lateralLimit = 2;
    // With the wall line at 3, factor 1 and m = 1, the wall push a = (3 - l) x 1 - 1 is zero at l
    // = 2, which is also the lateral limit. A car beyond the limit, such as l = 2.5, therefore
    // gets a negative a.
    m.wallLine = 3;
    m.wallFactor = 1;
    m.ceilingLaneBound = -2;
    // Index 0 holds the forward marks and index 1 those of the reversed course. They differ by 1
    // so that a previous position between the two, such as 5.5, tells which set was read.
    const float enter[2] = {5, 6}, release[2] = {8, 9}, exit[2] = {12, 13};
    for (int way = 0; way < 2; ++way) {
      m.zoneEnterMark[way] = enter[way];
      m.zoneReleaseMark[way] = release[way];
      m.zoneExitMark[way] = exit[way];
    }
    m.speedLimit = 30;
    m.ruleStartMark = 3;
    m.speedCap = 2;
    m.speedFloor = 10;
    m.speedStep = 0.5f;
    WriteCarRecords();
    // The result is the car's address, which the contact functions take. The tests reach the same
    // car as a struct through R().
    car_ = SetUpCar(0, 2, 0);
    game::RaceCar& c = R();
    c.specGeometry.bodyWidth = 1;  // m = 2 x (0.5 x 1) = 1
    c.specGeometry.bodyHeight = 0.75f;
    c.latchZoneFlag = 0;  // course-lift mode: no speed rule
  }
  static game::CarMotionConstants& M() { return *game::kCarMotionConstants; }
  game::RaceCar& R() { return C(0); }
  // Reads the flag by its offset in the car, the same word that the zone tests set with WriteBE.
  uint32_t ZoneFlag() const { return rex::Load<uint32_t>(car_ + 0x618); }
  // Takes the position first, while the profile call wants the lateral offset first. Keep the
  // swap, or the surface is read at the wrong place.
  float Surface(float position, float lateral) const {
    return game::GetPathProfileHeight(game::CourseLine.address(), lateral, position, 1);
  }

  uint32_t car_ = 0;
};

TEST_F(CourseContact, SectionStatesMoveByPositionHeightAndLateralOffset) {
  enum Push { kNone, kWall, kCeiling };
  struct Case {
    const char* what;
    int32_t flags, state;
    // Raw course position, height, lateral offset and previous course position, in the order the
    // rows list them.
    float raw, h, l, previous;
    int32_t lap;
    int32_t expected;
    Push push;
  };
  // The surface height comes from the course itself, so the rows for state 3 stay right on the
  // bound if the fixture's profile changes.
  const float s7 = Surface(7, 0);
  // Most rows differ from a neighbour in one value, so that a single rule decides. State 0 at
  // position 5 goes through state 2 within the same call: height -2 gives 4, not 2. States 1, 5, 7
  // and -1 instead stop at 0. Their rows carry h = 3 and l = 2.5, which in state 2 would end in 4
  // with a wall push, so the expected 0 without a push shows that no further rule ran in that
  // call.
  const Case cases[] = {
      {"0: beyond the far mark", kSection, 0, 13, 0, 0, 5, 0, 6, kNone},
      {"0: before the entry mark", kSection, 0, 3, 0, 0, 5, 0, 0, kNone},
      {"0: inside, the state 2 rules at once: below the floor", kSection, 0, 5, -2, 0, 5, 0, 4, kNone},
      {"0: inside, at the wall height", kSection, 0, 5, 3, 0, 5, 0, 3, kNone},
      {"2: below the floor", kSection, 2, 5, -2, 0, 5, 0, 4, kNone},
      {"2: past the rule end", kSection, 2, 7, 0, 0, 5, 0, 2, kNone},
      {"2: not a number", kSection, 2, kCourseContactNaN, 0, 0, 5, 0, 2, kNone},
      {"2: wide beyond the limit", kSection, 2, 5, 0, 3.5f, 5, 0, 4, kNone},
      {"2: at the wall height, within the limit", kSection, 2, 5, 3, 1.5f, 5, 0, 3, kNone},
      {"2: at the wall height, beyond the limit", kSection, 2, 5, 3, 2.5f, 5, 0, 4, kWall},
      {"2: under the ceiling lane, came from past the rule end", kSection, 2, 5, 1.5f, -3.5f, 6, 0, 2, kNone},
      {"2: under the ceiling lane, at the ceiling height", kSection, 2, 5, 1.5f, -3.5f, 5, 0, 3, kNone},
      {"2: under the ceiling lane, below the ceiling height", kSection, 2, 5, 0.5f, -3.5f, 5, 0, 4, kNone},
      {"2: against the ceiling", kSection, 2, 5, 1.5f, 0, 5, 0, 4, kCeiling},
      {"3: before the inner start", kSection, 3, 4.5f, 5, 0, 5, 0, 4, kNone},
      {"3: at the exit mark", kSection, 3, 10, 5, 0, 5, 0, 6, kNone},
      {"3: beyond the wall line", kSection, 3, 7, 5, 3.5f, 5, 0, 4, kNone},
      {"3: below the surface less the clearance", kSection, 3, 7, s7 - 0.75f, 0, 5, 0, 4, kNone},
      {"3: at the surface less the clearance", kSection, 3, 7, s7 - 0.5f, 0, 5, 0, 3, kNone},
      {"4: before the entry mark", kSection, 4, 3, 0, 0, 5, 0, 0, kNone},
      {"4: at the exit mark", kSection, 4, 10, 0, 0, 5, 0, 6, kNone},
      {"4: inside", kSection, 4, 5, 0, 0, 5, 0, 4, kNone},
      {"6: a forward lap", kSection, 6, 11.5f, 0, 0, 5, 1, 0, kNone},
      {"6: a backward lap keeps it", kSection, 6, 11.5f, 0, 0, 5, -1, 6, kNone},
      {"6: back before the return mark, high", kSection, 6, 10.5f, 2.5f, 0, 5, 0, 3, kNone},
      {"6: back before the return mark, low", kSection, 6, 10.5f, 2, 0, 5, 0, 4, kNone},
      {"1 becomes 0", kSection, 1, 5, 3, 2.5f, 5, 0, 0, kNone},
      {"5 becomes 0", kSection, 5, 5, 3, 2.5f, 5, 0, 0, kNone},
      {"7 becomes 0", kSection, 7, 5, 3, 2.5f, 5, 0, 0, kNone},
      {"a negative state becomes 0", kSection, -1, 5, 3, 2.5f, 5, 0, 0, kNone},
      {"reverse: raw 3 is position 13, beyond the far mark", kSection | kReverse, 0, 3, 0, 0, 5, 0, 6, kNone},
      {"reverse: raw 11 is position 5, at the wall height", kSection | kReverse, 0, 11, 3, 0, 5, 0, 3, kNone},
      {"a zone course keeps the state", kZone, 2, 5, -2, 0, 5, 0, 2, kNone},
  };
  // One car serves all rows, so the fields a call may change are written again before the next
  // one. A field left out here would carry a push or a state over into the next row.
  for (const Case& t : cases) {
    game::RaceCar& c = R();
    c.courseFlags = t.flags;
    c.lineBits = t.state;
    c.tracker.courseDistance = t.raw;
    c.tracker.lateral = t.l;
    c.tracker.startDistance = t.previous;
    c.tracker.lapEvent = t.lap;
    // 7 is a value the section rule cannot write, since it stores the lowest bit of the new state:
    // 1 for state 3, and 0 for 0, 2, 4 and 6. A 7 left in place means the field was not touched.
    c.tracker.line = 7;
    c.position[0] = 10;
    c.position[1] = t.h;
    c.body.position[0] = 20;
    c.body.position[1] = -30;
    // The length is the square root of 3 x 3 + 4 x 4, exactly 5, so the impact can be compared
    // without a tolerance.
    c.velocity[0] = 3;
    c.velocity[1] = 0;
    c.velocity[2] = 4;
    c.impactPeak = 0;
    c.vibrationFrames[0] = 0;
    c.vibrationStrengths[0] = 0;
    game::ResolveCarCourseContact(car_);
    SCOPED_TRACE(t.what);
    EXPECT_EQ(int32_t(c.lineBits), t.expected);
    EXPECT_EQ(int32_t(c.tracker.line), t.flags & kSection ? t.expected & 1 : 7);
    // Wall push: a = (3 - 2.5) x 1 - 1 = -0.5. Ceiling push: v = (0.75 + 1.5) - 1.
    EXPECT_EQ(float(c.position[0]), t.push == kWall ? 10.25f : 10.0f);
    // The body moves twice as far as the course position: 0.25 sideways becomes 0.5. In height the
    // sign also turns, so the course position going down by 1.25 takes the body's value up by 2.5.
    EXPECT_EQ(float(c.body.position[0]), t.push == kWall ? 20.5f : 20.0f);
    EXPECT_EQ(float(c.position[1]), t.push == kCeiling ? 0.25f : t.h);
    EXPECT_EQ(float(c.body.position[1]), t.push == kCeiling ? -30.0f + 2.5f : -30.0f);
    // Both kinds of push start the same vibration, 5 frames at strength 0.5. A change of state
    // without a push starts none.
    EXPECT_EQ(int32_t(c.vibrationFrames[0]), t.push != kNone ? 5 : 0);
    EXPECT_EQ(float(c.vibrationStrengths[0]), t.push != kNone ? 0.5f : 0.0f);
    // The impact: the velocity's length 5 times the impact scale.
    EXPECT_EQ(float(c.impactPeak), t.push != kNone ? 5.0f * float(K().impactScale) : 0.0f);
  }
}

TEST_F(CourseContact, TheReversedSectionAsksTheSurfaceAtTheRawPosition) {
  // Raw 9 is position 7 on the reversed course; the surface rises along the
  // course, so a height between the two surfaces tells which was asked.
  const float raw = Surface(9, 0), reversed = Surface(7, 0);
  // The midpoint below separates the two surfaces only if the raw one is higher, so the test stops
  // here when the fixture course does not rise.
  ASSERT_GT(raw, reversed);
  game::RaceCar& c = R();
  c.courseFlags = kSection | kReverse;
  c.lineBits = 3;
  c.tracker.courseDistance = 9;
  c.tracker.lateral = 0;
  // Adding the clearance back gives the midpoint, which is below the surface at 9 and above the
  // one at 7. Asked at 9, the car is too low and falls to state 4; asked at 7, it would stay in 3.
  // Position 7 and lateral offset 0 keep the other rules of state 3 out of it.
  c.position[1] = 0.5f * (raw + reversed) - float(M().clearance);
  game::ResolveCarCourseContact(car_);
  EXPECT_EQ(int32_t(c.lineBits), 4);
}

// The zone flag's cases: the flag before, the previous course position and
// the velocity z, the flag after.
struct ZoneCase {
  const char* what;
  int32_t flags;
  uint32_t flag;
  float previous, vz;
  uint32_t expected;
};
// Shared by the car's own test and the remote car's, which must agree. Raising is strict: 4 is
// before mark 5 and raises, 5 does not. Release needs a previous position past the release mark
// and movement in the course's direction, which is positive z forward and negative z in reverse;
// past the exit mark the direction no longer matters. The previous position is compared as it
// stands, without the mirroring the section rule applies: in reverse, 5.5 raises because it is
// below 6, while its mirror 10.5 would not.
const ZoneCase kZoneCases[] = {
    {"raised before the enter mark", kZone, 0, 4, 1, 1},
    {"not raised at the enter mark", kZone, 0, 5, 1, 0},
    {"kept up to the release mark", kZone, 1, 8, 1, 1},
    {"released moving forward", kZone, 1, 9, 1, 0},
    {"kept moving backward", kZone, 1, 9, -1, 1},
    {"released past the exit mark", kZone, 1, 12.5f, -1, 0},
    {"reverse: raised before its enter mark", kZone | kReverse, 0, 5.5f, 1, 1},
    {"reverse: kept up to its release mark", kZone | kReverse, 1, 9, -1, 1},
    {"reverse: released moving backward", kZone | kReverse, 1, 9.5f, -1, 0},
    {"reverse: kept moving forward", kZone | kReverse, 1, 9.5f, 1, 1},
    {"reverse: released past its exit mark", kZone | kReverse, 1, 13.5f, 1, 0},
    {"a section course leaves it", kSection | kZone, 1, 9, 1, 1},
    {"a course of neither kind leaves it", 0, 1, 9, 1, 1},
};

TEST_F(CourseContact, TheZoneFlagFollowsThePreviousCoursePosition) {
  for (const ZoneCase& t : kZoneCases) {
    game::RaceCar& c = R();
    c.courseFlags = t.flags;
    c.lineBits = 4;
    // The current position stays at 5 in all rows, so a difference in the result can only come
    // from the previous position, the velocity, the flags or the old flag.
    c.tracker.courseDistance = 5;
    c.tracker.startDistance = t.previous;
    c.velocity[2] = t.vz;
    WriteBE<uint32_t>(car_ + 0x618, t.flag);
    game::ResolveCarCourseContact(car_);
    EXPECT_EQ(ZoneFlag(), t.expected) << t.what;
    // On a section course the section rule owns the state, so only the other courses are required
    // to leave it alone.
    if ((t.flags & kSection) == 0) {
      EXPECT_EQ(int32_t(c.lineBits), 4) << t.what;
    }
  }
}

// Turns the speed rule on, which the base fixture keeps off, and puts the car where the rule acts
// on it. The tests then change one condition at a time.
class SpeedRule : public CourseContact {
 protected:
  void SetUp() override {
    CourseContact::SetUp();
    Reset();
  }
  // Called again between the parts of a test, because a call changes the velocity, the control
  // word and the latches. It does not set courseFlags to any value, so a test must do that itself.
  void Reset() {
    game::RaceCar& c = R();
    // The rule acts only at exactly 1; 0, 2 and -1 all leave the car alone.
    c.latchZoneFlag = 1;
    c.latchZoneValue = 1;
    c.body.speed = 5;
    c.body.contactCount = 2;
    // 42 and 0 differ, so a copy of the course index into its latch shows up when the rule arms.
    c.body.courseIndex = 42;
    c.body.latchCourseIndex = 0;
    c.body.zoneLatch = 0;
    c.lineBits = 4;
    c.tracker.courseDistance = 4.5f;  // point 4, heading -3/4 of a half turn
    // The brake level lies in bits 18 to 20, between the other bits set here, so a write that
    // spills over its three bits changes a neighbour.
    c.control = 0x00E20000 | (5u << 18);  // throttle 7, brake level 5, the shift-up bit
    SetVelocity(1, 2, 8);
  }
  void SetVelocity(float x, float y, float z) {
    game::CarBody& b = R().body;
    b.worldVelocity[0] = x;
    b.worldVelocity[1] = y;
    b.worldVelocity[2] = z;
  }
  // The height component is compared exactly whatever the tolerance, since both rules turn the
  // velocity about the vertical axis only. A tolerance of 0 makes the other two exact as well and
  // proves that no turn and turn back took place.
  void ExpectVelocity(float x, float y, float z, float tolerance, const char* what) {
    game::CarBody& b = R().body;
    EXPECT_NEAR(float(b.worldVelocity[0]), x, tolerance) << what;
    EXPECT_EQ(float(b.worldVelocity[1]), y) << what;
    EXPECT_NEAR(float(b.worldVelocity[2]), z, tolerance) << what;
  }
  float Heading(int32_t point) const { return game::GetPathPointHeading(game::CourseLine.address(), point); }
  uint32_t Brake() { return (uint32_t(R().control) >> 18) & 7; }
};

// Each row breaks one condition and keeps the rest as Reset left them. The limit itself is already
// too fast: 30 is not below 30.
TEST_F(SpeedRule, OnlyACarInLiftModeOneBelowTheLimitWithAWheelUpIsTouched) {
  struct Case {
    const char* what;
    int32_t liftMode;
    float speed;
    int32_t contacts;
  };
  const Case cases[] = {
      {"lift mode 0", 0, 5, 2},    {"lift mode 2", 2, 5, 2},        {"lift mode -1", -1, 5, 2},
      {"at the speed limit", 1, 30, 2}, {"speed NaN", 1, kCourseContactNaN, 2}, {"four wheels down", 1, 5, 4},
  };
  for (int32_t flags : {kSection, kZone}) {
    for (const Case& t : cases) {
      Reset();
      game::RaceCar& c = R();
      c.courseFlags = flags;
      c.latchZoneFlag = t.liftMode;
      c.body.speed = t.speed;
      c.body.contactCount = t.contacts;
      // At 2 the zone rule would change the velocity at once; below 2 it would only arm, and the
      // velocity check would prove nothing.
      c.body.zoneLatch = 2;
      // Fast along the course for the section rule's cap, slow across it for
      // the zone rule's floor: either rule would change it.
      const float psi = Heading(4);
      SetVelocity(-8 * std::sin(psi), 2, 8 * std::cos(psi));
      const float x = c.body.worldVelocity[0], z = c.body.worldVelocity[2];
      game::ResolveCarCourseContact(car_);
      EXPECT_EQ(Brake(), 5u) << t.what << " flags " << flags;
      EXPECT_EQ(float(c.latchZoneValue), 1.0f) << t.what;
      EXPECT_EQ(int32_t(c.body.zoneLatch), 2) << t.what;
      ExpectVelocity(x, 2, z, 0, t.what);
    }
  }
}

// The rule takes off one speedStep per call and does not clamp to the cap. A speed of 8 along the
// heading becomes 7.5, although the cap is 2. Arming the latches and lowering the brake happen in
// the same call.
TEST_F(SpeedRule, TheSectionRuleCapsTheSpeedAlongTheCourseHeading) {
  game::RaceCar& c = R();
  c.courseFlags = kSection;
  const float psi = Heading(4);
  // Along the heading (the turn by psi gives the z component): well above
  // the cap.
  SetVelocity(-8 * std::sin(psi), 2, 8 * std::cos(psi));
  const float x = c.body.worldVelocity[0], z = c.body.worldVelocity[2];
  game::ResolveCarCourseContact(car_);
  // A brake level of 5 drops to 1. The second part shows that this is an upper bound and not an
  // assignment, because a level of 0 stays 0.
  EXPECT_EQ(Brake(), 1u);
  EXPECT_EQ(uint32_t(c.control) & ~(7u << 18), 0x00E20000u);
  EXPECT_EQ(float(c.latchZoneValue), 0.5f);
  EXPECT_EQ(int32_t(c.body.zoneLatch), 1);
  EXPECT_EQ(int32_t(c.body.latchCourseIndex), 42);
  // The z component of the turned velocity lost one step; turned back.
  const float step = M().speedStep;
  // With the heading at -3/4 of a half turn, sine and cosine are both about -0.707. The velocity
  // (5.657, -5.657) in x and z becomes (5.303, -5.303), which is 7.5 in the same direction.
  ExpectVelocity(x + step * std::sin(psi), 2, z - step * std::cos(psi), 1e-5f, "capped");
  // Below the cap the velocity stays bit for bit; a brake level of 0 stays.
  Reset();
  c.courseFlags = kSection;
  c.control = 0;
  // Turned by the heading, this gives about 0.25 x 0.707 + 0.5 x 0.707 = 0.53, under the cap of 2.
  SetVelocity(0.5f, 2, -0.25f);
  game::ResolveCarCourseContact(car_);
  EXPECT_EQ(Brake(), 0u);
  ExpectVelocity(0.5f, 2, -0.25f, 0, "under the cap");
  // Before the rule start mark nothing happens.
  Reset();
  c.courseFlags = kSection;
  // 3 is the rule start mark itself, so the mark still counts as outside: neither brake nor latch
  // changes.
  c.tracker.courseDistance = 3;
  game::ResolveCarCourseContact(car_);
  EXPECT_EQ(Brake(), 5u);
  EXPECT_EQ(int32_t(c.body.zoneLatch), 0);
  ExpectVelocity(1, 2, 8, 0, "before the mark");
}

// The zone rule works in two phases chosen by zoneLatch. Below 2 a call lowers the brake, halves
// latchZoneValue and sets the latches; from 2 on a call changes the velocity and leaves zoneLatch
// and latchZoneValue as they are.
TEST_F(SpeedRule, TheZoneRuleLiftsASlowCarAndTurnsBackWithTheHeading) {
  game::RaceCar& c = R();
  c.courseFlags = kZone;
  // Jump phase below 2: the lift is armed and nothing else.
  game::ResolveCarCourseContact(car_);
  EXPECT_EQ(Brake(), 1u);
  EXPECT_EQ(float(c.latchZoneValue), 0.5f);
  EXPECT_EQ(int32_t(c.body.zoneLatch), 1);
  EXPECT_EQ(int32_t(c.body.latchCourseIndex), 42);
  ExpectVelocity(1, 2, 8, 0, "armed");
  // In the jump: the component along the course gains a step when below the
  // floor, and the velocity is turned back by the inverse of the first turn.
  // A NaN course position reads point 0 of the loop.
  struct Case {
    float position;
    int32_t point;
  };
  // The position picks the point whose heading is used, and 4.5 picks point 4. A position that is
  // no usable index must still land on one of the 16 points: NaN on 0, and 1e20 on the last, 15.
  for (const Case& t : {Case{4.5f, 4}, Case{kCourseContactNaN, 0}, Case{1e20f, 15}}) {
    Reset();
    c.courseFlags = kZone;
    c.body.zoneLatch = 2;
    c.tracker.courseDistance = t.position;
    const float psi = Heading(t.point);
    const float step = M().speedStep;
    game::ResolveCarCourseContact(car_);
    // The velocity (1, 8) has a length of about 8.06, so its part along any heading is below the
    // floor of 10 and the step is due at all three points. At point 4 it becomes about (0.646,
    // 7.646).
    ExpectVelocity(1 + step * std::sin(psi), 2, 8 + step * std::cos(psi), 1e-5f, "lifted");
    EXPECT_EQ(float(c.latchZoneValue), 1.0f);
    EXPECT_EQ(int32_t(c.body.zoneLatch), 2);
  }
  // At the floor or above: unchanged.
  Reset();
  c.courseFlags = kZone;
  // 3 is still in the jump phase, so the unchanged velocity is due to the floor and not to the
  // latch.
  c.body.zoneLatch = 3;
  // Sine for x and cosine for z point straight along the zone rule's heading, so the part along
  // the course is the full 20, above the floor of 10.
  SetVelocity(std::sin(Heading(4)) * 20, 2, std::cos(Heading(4)) * 20);
  const float x = c.body.worldVelocity[0], z = c.body.worldVelocity[2];
  game::ResolveCarCourseContact(car_);
  ExpectVelocity(x, 2, z, 0, "fast enough");
}

}  // namespace
}  // namespace cartest

namespace cartest {
namespace {

// The remote car's course rules: they move only the position handed in and
// measure the inner states on the received height.
class RemoteCourseContact : public CourseContact {
 protected:
  void SetUp() override {
    CourseContact::SetUp();
    // A step between the previous and the current position that is longer than this makes the
    // ceiling lane use an extrapolated height; up to and including 0.5 it uses the height itself.
    M().jumpThreshold = 0.5f;
    // Twice the first clearance, so a received height of 0.75 under the surface tells them apart:
    // it drops a car out of state 3 but brings one in state 4 back to 3.
    M().secondClearance = 1;
  }
  static constexpr uint32_t kVelocity = kScratch + 0x40;  // the velocity handed in
  void Resolve() {
    // The offsets must match the places of the fields the tests write by name, the position, the
    // received position and the previous estimate. Only the velocity lies outside the car.
    game::ResolveRemoteCarCourseContact(car_, car_ + 0x3C8, car_ + 0xCC, car_ + 0x1834, kVelocity);
  }
};

TEST_F(RemoteCourseContact, SectionStatesByPositionHeightsAndLateralOffset) {
  enum Push { kNone, kWall, kCeiling };
  struct Case {
    const char* what;
    int32_t flags, state;
    float raw, h, received, l, previous, previousHeight;
    int32_t lap;
    int32_t expected;
    Push push = kNone;
    // One row moves the exit mark to 2, so that position 3 is before the entry mark and past the
    // exit mark at once. The expected 0 shows that the entry mark is asked first.
    float exit = 10;
  };
  // The second surface is taken at lateral offset -3, inside the ceiling lane, because the row
  // that uses it lies there.
  const float s7 = Surface(7, 0), s3 = Surface(3, -3);
  const float s65 = Surface(6.5f, -3);
  // The extrapolation carries the climb since the previous position on to the rule end at 6. The
  // previous height counts at half scale with its sign turned: 3 stands for -1.5, so going to 0.5
  // climbs 2 over a step of 4, and the last 1 of the way adds 0.5. The short-step rows pair h with
  // a previous height that would give the opposite answer: h = 1 with -9 would extrapolate to -13,
  // yet state 3 is expected. Heights of 99 and -99 mark the value that a rule must not read.
  const Case cases[] = {
      {"0: beyond the far mark", kSection, 0, 13, 0, 0, 0, 5, 0, 0, 6},
      {"0: before the entry mark", kSection, 0, 3, 0, 0, 0, 5, 0, 0, 0},
      {"0: inside, the state 2 rules at once: at the wall height", kSection, 0, 5, 3, 0, 0, 5, 0, 0, 3},
      {"2: below the floor", kSection, 2, 5, -2, 9, 0, 5, 0, 0, 4},
      {"2: past the rule end", kSection, 2, 7, 0, 0, 0, 5, 0, 0, 2},
      {"2: not a number", kSection, 2, kCourseContactNaN, 0, 0, 0, 5, 0, 0, 2},
      {"2: wide beyond the limit", kSection, 2, 5, 0, 0, 3.5f, 5, 0, 0, 4},
      {"2: at the wall height, within the limit", kSection, 2, 5, 3, 0, 1.5f, 5, 0, 0, 3},
      {"2: at the wall height, beyond the limit", kSection, 2, 5, 3, 0, 2.5f, 5, 0, 0, 4, kWall},
      {"2: against the ceiling", kSection, 2, 5, 1.5f, 0, 0, 5, 0, 0, 4, kCeiling},
      {"2: ceiling lane, came from past the rule end", kSection, 2, 5, 0.5f, 0, -3.5f, 6, 3, 0, 2},
      // A short step (0.25, not beyond the threshold 0.5) tests h itself,
      // though the extrapolated height would reach the ceiling.
      {"2: ceiling lane, short step, h below the ceiling", kSection, 2, 5, 0.5f, 9, -3.5f, 4.75f, 3, 0, 4},
      {"2: ceiling lane, short step, h at the ceiling", kSection, 2, 5, 1, 0, -3.5f, 4.75f, -9, 0, 3},
      {"2: ceiling lane, a step of exactly the threshold", kSection, 2, 5, 0.5f, 0, -3.5f, 5.5f, -3, 0, 4},
      // A long step of 4: c = (0.5 + 0.5 x 3) / 4 x (6 - 5) = 0.5; H = 1.
      {"2: ceiling lane, extrapolated to the ceiling", kSection, 2, 5, 0.5f, 0, -3.5f, 1, 3, 0, 3},
      // (0.5 + 0.5 x 2) / 4 = 0.375; H = 0.875 (without the grid scale 1.125).
      {"2: ceiling lane, extrapolated below the ceiling", kSection, 2, 5, 0.5f, 0, -3.5f, 1, 2, 0, 4},
      // A step back: d = -0.9, c = (0.5 - 1.5) / -0.9 = 1.11; H = 1.61.
      {"2: ceiling lane, extrapolated from a step back", kSection, 2, 5, 0.5f, 0, -3.5f, 5.9f, -3, 0, 3},
      {"3: before the inner start", kSection, 3, 4.5f, 5, 9, 0, 5, 0, 0, 4},
      {"3: at the exit mark", kSection, 3, 10, 5, 9, 0, 5, 0, 0, 6},
      {"3: beyond the wall line", kSection, 3, 7, 5, 9, 3.5f, 5, 0, 0, 4},
      {"3: received below the surface less the clearance", kSection, 3, 7, 99, s7 - 0.75f, 0, 5, 0, 0, 4},
      {"3: received at the surface less the clearance", kSection, 3, 7, -99, s7 - 0.5f, 0, 5, 0, 0, 3},
      {"4: before the entry mark", kSection, 4, 3, 0, s3, -3, 5, 0, 0, 0},
      {"4: before the entry mark and at the exit mark", kSection, 4, 3, 0, s3, -3, 5, 0, 0, 0, kNone, 2},
      {"4: at the exit mark", kSection, 4, 10, 0, 0, 0, 5, 0, 0, 6},
      {"4: past the rule end, received near the surface", kSection, 4, 6.5f, -99, s65 - 0.75f, -3, 5, 0, 0, 3},
      {"4: received at the surface less the second clearance", kSection, 4, 6.5f, 99, s65 - 1, -3, 5, 0, 0, 4},
      {"4: outside the ceiling lane", kSection, 4, 6.5f, 99, s65, -1.5f, 5, 0, 0, 4},
      {"4: at the rule end", kSection, 4, 6, 99, 99, -3, 5, 0, 0, 4},
      {"6: a forward lap", kSection, 6, 11.5f, 0, 0, 0, 5, 0, 1, 0},
      {"6: past the return mark", kSection, 6, 11.5f, 0, 0, 0, 5, 0, -1, 6},
      {"6: back, the position height above the return height", kSection, 6, 10.5f, 2.5f, -9, 0, 5, 0, 0, 3},
      {"6: back, the position height at the return height", kSection, 6, 10.5f, 2, 9, 0, 5, 0, 0, 4},
      {"5 becomes 0", kSection, 5, 5, 3, 0, 2.5f, 5, 0, 0, 0},
      {"a negative state becomes 0", kSection, -1, 5, 3, 0, 2.5f, 5, 0, 0, 0},
      {"reverse: raw 3 is position 13", kSection | kReverse, 0, 3, 0, 0, 0, 5, 0, 0, 6},
      {"a zone course keeps the state", kZone, 2, 5, -2, 0, 0, 5, 0, 0, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    game::RaceCar& c = R();
    // Written for each row, so the one that moves the exit mark does not change those after it.
    M().exitMark = t.exit;
    c.courseFlags = t.flags;
    c.lineBits = t.state;
    c.tracker.courseDistance = t.raw;
    c.tracker.lateral = t.l;
    c.tracker.startDistance = t.previous;
    c.tracker.lapEvent = t.lap;
    c.tracker.line = 7;
    c.position[0] = 10;
    c.position[1] = t.h;
    c.position[2] = 11;
    c.receivedPosition[1] = t.received;
    c.previousPositionEstimate[1] = t.previousHeight;
    c.body.position[0] = 20;
    c.body.position[1] = -30;
    c.velocity[2] = 4;
    c.impactPeak = 0;
    c.vibrationFrames[0] = 0;
    Resolve();
    EXPECT_EQ(int32_t(c.lineBits), t.expected);
    EXPECT_EQ(int32_t(c.tracker.line), t.flags & kSection ? t.expected & 1 : 7);
    // Wall push: a = (3 - 2.5) x 1 - 1 = -0.5, x = 10 - a x 0.5. Ceiling
    // push: v = (0.75 + 1.5) - 1 = 1.25, h = 1.5 - v.
    EXPECT_EQ(float(c.position[0]), t.push == kWall ? 10.25f : 10.0f);
    EXPECT_EQ(float(c.position[1]), t.push == kCeiling ? 0.25f : t.h);
    EXPECT_EQ(float(c.position[2]), 11.0f);
    // Nothing else moves: no body push, no impact, no vibration.
    EXPECT_EQ(float(c.body.position[0]), 20.0f);
    EXPECT_EQ(float(c.body.position[1]), -30.0f);
    EXPECT_EQ(float(c.velocity[2]), 4.0f);
    EXPECT_EQ(float(c.impactPeak), 0.0f);
    EXPECT_EQ(int32_t(c.vibrationFrames[0]), 0);
  }
}

TEST_F(RemoteCourseContact, TheZoneFlagReadsTheVelocityHandedIn) {
  for (const ZoneCase& t : kZoneCases) {
    game::RaceCar& c = R();
    c.courseFlags = t.flags;
    c.lineBits = 4;
    c.tracker.courseDistance = 5;
    c.tracker.startDistance = t.previous;
    // The opposite sign makes a read of the wrong velocity visible: at previous position 9, the
    // row that must release the flag would keep it.
    c.velocity[2] = -t.vz;  // the car's own velocity is not the one asked
    // Offset 8 is the third float, z, the only component this test writes into the velocity handed
    // in.
    WriteBE<float>(kVelocity + 8, t.vz);
    WriteBE<uint32_t>(car_ + 0x618, t.flag);
    Resolve();
    EXPECT_EQ(ZoneFlag(), t.expected) << t.what;
    if ((t.flags & kSection) == 0) {
      EXPECT_EQ(int32_t(c.lineBits), 4) << t.what;
    }
  }
}

}  // namespace
}  // namespace cartest
