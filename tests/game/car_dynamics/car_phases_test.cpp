// The race frame's passes over all cars: the course-tracker phases and the
// catch-up factors.
#include <string>
#include <vector>

#include "car_test.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"

namespace cartest {
namespace {

constexpr uint32_t kTrackerSize = sizeof(game::CourseTracker);

class TrackerPhases : public CarTest {
 protected:
  static constexpr uint32_t kList = kScratch;             // car addresses
  static constexpr uint32_t kAlone = kScratch + 0x100;    // trackers updated on their own

  void SetUp() override {
    CarTest::SetUp();
    SetUpFixtureCourse();
    WriteCarRecords();
  }
  static uint32_t Tracker(int slot) { return VK8_CAR_FIELD(Car(slot), tracker); }
  // The body moved by (dx, dz), as the car's course step hands it over.
  static void Move(int slot, float dx, float dz) {
    game::CourseTracker& t = C(slot).tracker;
    t.x = float(t.x) + dx;
    t.z = float(t.z) + dz;
  }
  // What UpdateCourseTracker alone makes of each tracker's present bytes.
  std::vector<std::vector<uint8_t>> UpdatedAlone(int count) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < count; ++i) {
      const uint32_t alone = kAlone + uint32_t(i) * 0x300;
      const std::vector<uint8_t> bytes = Bytes(Tracker(i), kTrackerSize);
      WriteBytes(alone, bytes.data(), bytes.size());
      game::UpdateCourseTracker(alone);
      out.push_back(Bytes(alone, kTrackerSize));
    }
    return out;
  }
  void List(int count) {
    for (int i = 0; i < count; ++i) WriteBE<uint32_t>(kList + 4 * uint32_t(i), Car(i));
  }
};

TEST_F(TrackerPhases, EveryActiveTrackerEndsAsItsOwnUpdateWouldLeaveIt) {
  // Three active cars on three sides of the loop and one inactive car.
  const float starts[4] = {1, 2.5f, 13, 6};
  for (int i = 0; i < 4; ++i) {
    SetUpCar(i, i == 1 ? 2 : 1, starts[i], i == 2 ? 1.5f : 0.0f);
    game::PlaceCarOnCourse(Car(i));
    C(i).active = i < 3 ? 1 : 0;
  }
  Move(0, 4, 0.5f);
  Move(1, 2, 1);
  Move(2, 0.5f, -3);
  Move(3, 5, 0);
  C(2).tracker.heading = float(C(2).tracker.heading) + 0.25f;
  const std::vector<uint8_t> inactive = Bytes(Tracker(3), kTrackerSize);
  const auto expected = UpdatedAlone(3);
  List(4);
  game::RunCourseTrackerPhases(4, kList);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(Tracker(i), kTrackerSize), expected[std::size_t(i)]) << "car " << i;
  EXPECT_EQ(Bytes(Tracker(3), kTrackerSize), inactive);
  // The trackers moved: the run is not an empty one.
  EXPECT_NE(Bytes(Tracker(0), kTrackerSize), inactive);
  EXPECT_GT(float(C(0).tracker.courseDistance), 1.1f);

  // Counts of 0 or less run nothing.
  Move(0, 1, 0);
  const std::vector<uint8_t> before = Bytes(Tracker(0), kTrackerSize);
  game::RunCourseTrackerPhases(0, kList);
  game::RunCourseTrackerPhases(-3, kList);
  EXPECT_EQ(Bytes(Tracker(0), kTrackerSize), before);
}

TEST_F(TrackerPhases, TheActiveListHoldsTheWholeFieldAndNoMore) {
  SetUpCar(0, 1, 1);
  game::PlaceCarOnCourse(Car(0));
  C(0).active = 1;
  Move(0, 3, 0.25f);
  const std::vector<uint8_t> car = CarBytes(0);
  for (int i = 1; i < 22; ++i) WriteBytes(Car(i), car.data(), car.size());
  const std::vector<uint8_t> moved = Bytes(Tracker(0), kTrackerSize);
  const std::vector<uint8_t> updated = UpdatedAlone(1)[0];
  ASSERT_NE(updated, moved);
  List(22);
  game::RunCourseTrackerPhases(22, kList);
  for (int i = 0; i < 22; ++i) {
    EXPECT_EQ(Bytes(Tracker(i), kTrackerSize), i < 20 ? updated : moved) << "car " << i;
  }
}

// ---- Catch-up factors ------------------------------------------------------------

struct CarState {
  bool active = true;
  int32_t laps = 0;
  float distance = 0;
  float counter = 0;
  float factor = 0;
};
struct Expected {
  float factor, counter;
};
struct Scenario {
  std::string what;
  int32_t level;
  std::vector<CarState> players;
  std::vector<CarState> opponents;
  std::vector<Expected> expected;  // per player
};

class CatchUp : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    *game::CourseLoopLength = 16;
    game::CarConstants& k = K();
    k.catchUpStep = 1;
    k.catchUpCounterMax = 3;
    k.catchUpCounterMin = -3;
    k.noLeaderProgress = -1000;
    const float ramp[4] = {0, 1, 1, 4}, gain[4] = {0, 0.5f, -0.5f, 1}, base[4] = {0, 0, 0, -0.25f};
    const float dead[4] = {0, 2, 4, 0};
    for (int level = 0; level < 4; ++level) {
      k.catchUpRamp[level] = ramp[level];
      k.catchUpSpan[level] = 8;
      k.catchUpGain[level] = gain[level];
      k.catchUpBase[level] = base[level];
      k.catchUpDeadZone[level] = dead[level];
    }
  }
  static void Set(int slot, const CarState& s) {
    game::RaceCar& c = C(slot);
    c.active = s.active ? 1 : 0;
    c.tracker.laps = s.laps;
    c.tracker.courseDistance = s.distance;
    c.catchUpCounter = s.counter;
    c.catchUpFactor = s.factor;
  }
  // Players from slot 0, opponents after them.
  void Run(const Scenario& s) {
    Fill(kCars, uint32_t(kCarSlots) * game::kRaceCarSize, 0);
    const int players = int(s.players.size());
    for (int i = 0; i < players; ++i) Set(i, s.players[std::size_t(i)]);
    for (std::size_t i = 0; i < s.opponents.size(); ++i) Set(players + int(i), s.opponents[i]);
    game::UpdateCatchUpFactors(players, Car(0), int32_t(s.opponents.size()), Car(players), s.level);
    for (int i = 0; i < players; ++i) {
      EXPECT_EQ(float(C(i).catchUpFactor), s.expected[std::size_t(i)].factor) << s.what << ": player " << i;
      EXPECT_EQ(float(C(i).catchUpCounter), s.expected[std::size_t(i)].counter) << s.what << ": player " << i;
    }
  }
};

TEST_F(CatchUp, FactorsFromTheGapToTheLeader) {
  const CarState off{.active = false, .counter = -2, .factor = 5};
  const std::vector<Scenario> scenarios = {
      // Other levels: every player factor to one, counters kept.
      {"level 0", 0, {{.counter = 2, .factor = 3}, off}, {{.distance = 9}}, {{1, 2}, {1, -2}}},
      {"level 4", 4, {{.counter = 2, .factor = 3}, off}, {}, {{1, 2}, {1, -2}}},
      {"level -1", -1, {{.counter = 2, .factor = 3}, off}, {}, {{1, 2}, {1, -2}}},
      // Equal progress: the first listed leads and the other's gap of zero
      // counts as leading: both count up. Level 3: w = 1 - 1/4, g = 0.
      {"tie", 3, {{.distance = 5}, {.distance = 5}}, {{.distance = 4}}, {{0.8125f, 1}, {0.8125f, 1}}},
      // A leader's first update at level 1: the ramp is one step, w drops
      // to zero at once.
      {"first lead", 1, {{.laps = 1, .distance = 2}}, {{.distance = 10}}, {{1, 1}}},
      // Trailing at level 1: within the dead zone of 2 nothing; past it the
      // gap over the span of 8, up to the full gain; inactive players keep
      // their values.
      {"dead zone",
       1,
       {{.laps = 1, .distance = 1}, {.distance = 12}, {.distance = 2}, off},
       {{.laps = 1, .distance = 2}},
       {{1, -1}, {1.25f, -1}, {1.5f, -1}, {5, -2}}},
      // Changing sides restarts the counter from zero; the counter stops at
      // its limits. Level 3: w = v / 4 trailing, 1 - v / 4 leading.
      {"restart",
       3,
       {{.distance = 12, .counter = 2.5f}, {.laps = 1, .counter = -2.5f}, {.counter = -2.5f}},
       {{.distance = 14}},
       {{1.0625f, -1}, {0.8125f, 1}, {1.5625f, -3}}},
      {"counter limit", 3, {{.laps = 1, .counter = 3}}, {}, {{0.9375f, 3}}},
      // No progress above the start of the leader search, or nobody
      // active: every player factor to one.
      {"no leader", 1, {{.laps = -100, .counter = 2, .factor = 3}}, {{.laps = -70}}, {{1, 2}}},
      {"nobody active", 2, {off}, {{.active = false, .distance = 3}}, {{1, -2}}},
  };
  for (const Scenario& s : scenarios) Run(s);
}

TEST_F(CatchUp, NoPlayersChangeNothing) {
  Fill(kCars, 2 * game::kRaceCarSize, 0);
  Set(0, {.distance = 3, .counter = 2, .factor = 7});
  Set(1, {.distance = 9});
  game::UpdateCatchUpFactors(0, Car(0), 1, Car(1), 1);
  EXPECT_EQ(float(C(0).catchUpFactor), 7.0f);
  EXPECT_EQ(float(C(0).catchUpCounter), 2.0f);
}

TEST_F(CatchUp, TheLeaderIsFoundAmongTheFirstTwentyActiveCars) {
  // Four players and twenty opponents, all active: the leader search takes
  // the players and the first sixteen opponents. Opponent 17 would lead.
  std::vector<CarState> opponents(20, CarState{.distance = 3});
  opponents[0].distance = 12;
  opponents[17].distance = 15;
  const Scenario s{"full field", 1, {{.distance = 8}, {.distance = 8}, {.distance = 8}, {.distance = 8}}, opponents,
                   {{1.125f, -1}, {1.125f, -1}, {1.125f, -1}, {1.125f, -1}}};
  Run(s);
}

}  // namespace
}  // namespace cartest
