// The fixture of the course tracker tests: the standard course set up on
// CourseLine, a tracker and a second one (a fallback) in guest memory, and the
// places and headings of a body on the fixture's square loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "course_test.h"
#include "game/course/course_tracker.h"

namespace coursetest {

inline constexpr float kPi = std::numbers::pi_v<float>;

// A plane position with the heading of travel along the loop there.
struct LoopPlace {
  float x, z, heading;
};

// The place on the fixture's loop at course distance d (sides of four
// points, 16 apart) and lateral offset `lateral` (positive towards the
// infield).
inline LoopPlace OnLoop(float d, float lateral = 0) {
  const float corner_x[4] = {-32, 32, 32, -32}, corner_z[4] = {-32, -32, 32, 32};
  const float dir_x[4] = {1, 0, -1, 0}, dir_z[4] = {0, 1, 0, -1};
  const float lap = std::fmod(d, 16.0f);
  const int side = std::min(3, int(lap / 4));
  const float along = 16 * (lap - 4 * float(side));
  return {corner_x[side] + dir_x[side] * along - dir_z[side] * lateral,
          corner_z[side] + dir_z[side] * along + dir_x[side] * lateral,
          std::atan2(dir_x[side], dir_z[side])};
}

class TrackerTest : public CourseTest {
 protected:
  static constexpr uint32_t kTracker = kScratch + 0x1000;
  static constexpr uint32_t kFallback = kScratch + 0x1400;
  static constexpr uint32_t kOffsets = kScratch + 0x1800;  // a at +0, b at +16
  static constexpr uint32_t kLocals = kScratch + 0x1900;
  // The corners: pair 0-1 two ahead of the centre, pair 2-3 three behind,
  // one to each side.
  static constexpr float kOffsetA[4] = {-1, 1, -1, 1};
  static constexpr float kOffsetB[4] = {2, 2, -3, -3};

  void SetUp() override {
    CourseTest::SetUp();
    Claim(kTracker, sizeof(game::CourseTracker));
    Claim(kFallback, sizeof(game::CourseTracker));
    Claim(kOffsets, 32);
    Claim(kLocals, 64);
    for (int i = 0; i < 4; ++i) {
      WriteBE<float>(kOffsets + 4 * uint32_t(i), kOffsetA[i]);
      WriteBE<float>(kOffsets + 16 + 4 * uint32_t(i), kOffsetB[i]);
    }
  }

  game::CourseTracker& T(uint32_t tracker = kTracker) { return *game::GuestRef<game::CourseTracker>(tracker); }
  game::CourseConstants& K() { return *game::kCourseConstants; }

  // CourseTrackerResetOnLine with the standard corners.
  void Place(float x, float height, float z, float heading, float distance, int32_t laps = 0,
             uint32_t tracker = kTracker) {
    game::CourseTrackerResetOnLine(tracker, x, height, z, heading, kOffsets, kOffsets + 16, distance, laps);
  }
  // Placed on the loop at distance d, then updated once, as a start placement.
  void PlaceOnLoop(float d, float lateral = 0, uint32_t tracker = kTracker) {
    const LoopPlace p = OnLoop(d, lateral);
    Place(p.x, 0, p.z, p.heading, d, 0, tracker);
    game::UpdateCourseTracker(tracker);
  }
  // Moves the body and updates its tracker, as the car's course step does.
  void MoveTo(const LoopPlace& p, uint32_t tracker = kTracker) {
    T(tracker).x = p.x;
    T(tracker).z = p.z;
    T(tracker).heading = p.heading;
    game::UpdateCourseTracker(tracker);
  }

  std::vector<uint8_t> Bytes(uint32_t tracker = kTracker) {
    std::vector<uint8_t> bytes(sizeof(game::CourseTracker));
    std::memcpy(bytes.data(), base() + tracker, bytes.size());
    return bytes;
  }
  void Fill(uint32_t tracker, uint8_t byte) {
    WriteBlock(tracker, std::vector<uint8_t>(sizeof(game::CourseTracker), byte));
  }
};

}  // namespace coursetest
