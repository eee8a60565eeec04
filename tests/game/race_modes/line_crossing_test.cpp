#include "game/race_modes/line_crossing.h"

#include <cstdint>
#include <limits>

#include "game/course/course_tracker.h"
#include "race_modes_test.h"

namespace {

using namespace game;
using racemodestest::RaceModesTest;

// On a loop of 100 points with K0 = 0, K3 = 10 and K4 = 0.5 (the fixture's
// constants): a tracker that was at `before` one frame earlier and is at
// `now` against a line at `line`.
struct Crossing {
  const char* what;
  float before, now, line;
  int32_t step, phase;
  int32_t expected;
};
const Crossing kCrossings[] = {
    {"a move by less than K4 over the line: half the step, on the grid", 99.9f, 0.1f, 0.0f, 50, 0, 24},
    {"crossing at the middle of the frame", 98.0f, 2.0f, 0.0f, 50, 0, 24},
    {"the same with phase 2 lands on the grid", 98.0f, 2.0f, 0.0f, 50, 2, 25},
    {"the same with phase 1", 98.0f, 2.0f, 0.0f, 50, 1, 23},
    {"a quarter of the frame", 49.0f, 52.0f, 49.75f, 50, 0, 12},
    {"on the line in both frames", 0.0f, 0.0f, 0.0f, 50, 0, -3},
    {"before the line in both frames", 95.0f, 97.0f, 0.0f, 50, 0, -3},
    {"after the line in both frames", 1.0f, 3.0f, 0.0f, 50, 0, -3},
    {"crossed backwards", 1.0f, 99.0f, 0.0f, 50, 0, -4},
    {"the earlier distance beyond K3", 80.0f, 5.0f, 0.0f, 50, 0, -3},
    {"the later distance beyond K3", 95.0f, 20.0f, 0.0f, 50, 0, -3},
    {"a jump over half the loop is no crossing", 45.0f, 55.0f, 0.0f, 50, 0, -3},
    {"ending exactly on the line counts, at the end of the frame", 99.0f, 0.0f, 0.0f, 50, 0, 48},
    {"a step too large for a word saturates", 99.0f, 0.0f, 0.0f, std::numeric_limits<int32_t>::max(), 0,
     std::numeric_limits<int32_t>::max() - 1},
};

class LineCrossing : public RaceModesTest {
 protected:
  uint32_t Tracker(float before, float now) {
    const uint32_t tracker = Area(0, sizeof(CourseTracker));
    WriteBE<float>(tracker + 104, before);
    WriteBE<float>(tracker + 16, now);
    return tracker;
  }
  uint32_t Line(float distance) {
    const uint32_t line = Area(0x400, 4);
    WriteBE<float>(line, distance);
    return line;
  }
};

TEST_F(LineCrossing, KnownOffsets) {
  for (const Crossing& c : kCrossings) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LineCrossingOffset(Tracker(c.before, c.now), Line(c.line), c.step, 3, c.phase), c.expected);
  }
}

TEST_F(LineCrossing, TheCrossingTimeIsTheLastGridTimeNotAfterTheCrossing) {
  // For every clock, negative ones too, with phase = clock mod 3 (division
  // toward zero): clock + result is a multiple of 3, at most clock + a
  // (a = 25) and more than clock + a - 3.
  const uint32_t tracker = Tracker(98.0f, 2.0f);
  const uint32_t line = Line(0.0f);
  for (int32_t clock = -9000; clock <= 9000; clock += 7) {
    const int32_t phase = clock - 3 * (clock / 3);
    const int32_t result = LineCrossingOffset(tracker, line, 50, 3, phase);
    SCOPED_TRACE(clock);
    const int32_t time = clock + result;
    EXPECT_EQ(time % 3, 0);
    EXPECT_LE(time, clock + 25);
    EXPECT_GT(time, clock + 25 - 3);
  }
}

TEST_F(LineCrossing, ANaNDistanceGivesNoCrossingResult) {
  // The offset is the conversion's -2^31, moved onto the grid: far below any
  // crossing's result.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t line = Line(0.0f);
  EXPECT_EQ(LineCrossingOffset(Tracker(nan, 2.0f), line, 50, 3, 0), -2147483646);
  EXPECT_EQ(LineCrossingOffset(Tracker(98.0f, nan), line, 50, 3, 2), std::numeric_limits<int32_t>::min());
}

TEST_F(LineCrossing, APeriodBelowOneIsTakenAsOne) {
  const uint32_t tracker = Tracker(98.0f, 2.0f);
  const uint32_t line = Line(0.0f);
  EXPECT_EQ(LineCrossingOffset(tracker, line, 50, 0, 0), 25);
  EXPECT_EQ(LineCrossingOffset(Tracker(1.0f, 3.0f), line, 50, 0, 0), -1);
}

TEST_F(LineCrossing, LapSpeedValue) {
  WriteBE<float>(kRaceModeZero, 0.125f);
  WriteBE<float>(kLapSpeedClockRate, 3000.0f);
  WriteBE<float>(kLapSpeedUnitFactor, 3.6f);
  EXPECT_EQ(LapSpeedValue(0, 2, 100.0f), 0.125f);
  EXPECT_EQ(LapSpeedValue(-50, 2, 100.0f), 0.125f);
  // Two laps of 100 points in two seconds: 100 points a second.
  EXPECT_EQ(LapSpeedValue(6000, 2, 100.0f), (200.0f * 3000.0f / 6000.0f) * 3.6f);
  EXPECT_EQ(LapSpeedValue(9000, 3, 100.0f), 100.0f * 3.6f);
}

}  // namespace
