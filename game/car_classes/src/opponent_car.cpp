// The opponent car's CarSpec binding at the race start, its
// pose and its odometer.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_records.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

void InitOpponentCarSpec(uint32_t car, uint32_t spec) {
  const uint32_t data = spec + uint32_t(offsetof(CarSpecEntry, spec));
  ApplyCarSpec(car, data);
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float unit = CarK().unit;
  OpponentDriveState& d = DriveOf(c);

  // 2, 3. The car's own copy of its CarSpec data.
  const uint32_t copy = VK8_CAR_FIELD(car, body.specCopy);
  std::memset(GuestToHost(copy), 0, sizeof(CarSpec));
  std::memmove(GuestToHost(copy), GuestToHost(data), sizeof(CarSpec));
  d.specCopy = copy;
  c.spec = spec;
  d.value40 = k.baseScaleCap;

  // 5, 6. The heading of the start point, and the drive yaw along it.
  const int32_t point = TruncateToWord(c.startDistance);
  const float h = WrapAngleValue(GetPathPointHeading(CoursePathAddress(), point));
  c.body.angles.angle[1] = h;
  d.headingReference = FoldOnce(WrapAngleValue(h + float(k.headingOffset)));

  // 7, 8. The course-line frame at the body's lateral fraction; the first
  // wander time.
  d.lineMode = 1;
  d.laneTarget = c.body.lateralFraction;
  d.courseLateral = c.body.lateralFraction;
  const uint32_t r = NextCarRandom(c) >> 8;
  d.wanderTimer = std::fma(float(r), float(k.wanderTimeScale), unit);

  // 9.
  c.powerUnit.coupling = unit;
  c.autoDrive = -1;
  c.classWordB = 1;
}

}  // namespace game

namespace game {

using namespace opponent_internal;

namespace {

// The odometer moves in steps of at least this much progress, and stops at
// the cap.
constexpr int64_t kDistanceStep = 100;
constexpr int64_t kDistanceCap = 2000000000;
constexpr uint32_t kPointProgress = 102;

}  // namespace

void UpdateOpponentPose(uint32_t car) { StoreCarPose(car, CarAt(car).body.angles.angle[1]); }

void UpdateOpponentOdometer(uint32_t car) {
  // The course point index and the speeds, from the tracker and the motion
  // step, which no other operation of the class keeps.
  UpdateCarCourseIndexAndSpeed(car);
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;

  // 1, 2. The point count, the short way across the start line; the
  // travelled distance in steps of 100 or more.
  if (body.courseIndex == body.previousCourseIndex) {
    body.moved = 0;
  } else {
    body.moved = 1;
    int32_t d = int32_t(uint32_t(int32_t(body.courseIndex)) - uint32_t(int32_t(body.previousCourseIndex)));
    const int32_t loop = CourseLine->loopCount;
    const int32_t half = loop >> 1;
    if (d > half) d = int32_t(uint32_t(d) - uint32_t(loop));
    if (d < -half) d = int32_t(uint32_t(d) + uint32_t(loop));
    body.progress = int32_t(uint32_t(int32_t(body.progress)) + kPointProgress * uint32_t(d));
    const int64_t u = std::llabs(int64_t(int32_t(body.progress)) - int64_t(int32_t(body.progressReference)));
    if (u >= kDistanceStep) {
      body.distance = int32_t(std::min<int64_t>(int64_t(int32_t(body.distance)) + u, kDistanceCap));
      body.progressReference = body.progress;
    }
  }

  // 3 - 8. The course fractions and distances.
  StoreCarCourseFractions(car);

  // 9.
  CallSlot(car, kOpponentSlotPose);
}

}  // namespace game
