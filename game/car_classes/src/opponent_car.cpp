// The opponent car's binding to its specification at the race start.

#include <cmath>
#include <cstring>

#include "game/car_classes/opponent_car.h"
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

  // 2, 3. The car's own copy of the spec data.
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
