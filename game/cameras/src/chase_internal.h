// What the cameras that ride with or follow a car share: the car's fields
// they read, the car's queries, and small vector steps.
#pragma once

#include <bit>
#include <cstdint>

#include "camera_internal.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game::chase_internal {

using camera_internal::Float3;

// Car fields (RaceCar).
inline constexpr uint32_t kCarMotion = offsetof(RaceCar, velocity);          // +216
inline constexpr uint32_t kCarOrientation = offsetof(RaceCar, orientation);  // +244
inline constexpr uint32_t kCarMountedFlag = 640;                             // non-zero: the pitch offset applies
inline constexpr uint32_t kCarTrackerAt = offsetof(RaceCar, tracker);          // +968
inline constexpr uint32_t kCarCourseDistance = kCarTrackerAt + offsetof(CourseTracker, courseDistance);  // +984
inline constexpr uint32_t kCarCourseDirection = kCarTrackerAt + 52;           // +1020: along the course
inline constexpr uint32_t kCarTrackerIndex = kCarTrackerAt + offsetof(CourseTracker, laps);  // +1036
inline constexpr uint32_t kCarWheelHeights = 1296;                          // four floats
inline constexpr uint32_t kCarFrameRows = 2492;                             // the body's rows 0-2
inline constexpr uint32_t kCarJumpLatch = 2712;                             // s16
inline constexpr uint32_t kCarGroundVelocity = 2584;
inline constexpr uint32_t kCarDriftAngle = 2780;
inline constexpr uint32_t kCarView = offsetof(RaceCar, view);                // +3460: CarViewRecord
inline constexpr uint32_t kCarChaseOffset = kCarView;                        // +3460: display offset
inline constexpr uint32_t kCarChaseHeight = kCarView + offsetof(CarViewRecord, dimensions) + 8;   // +3480
inline constexpr uint32_t kCarChaseRatio = kCarView + offsetof(CarViewRecord, dimensions) + 12;   // +3484
inline constexpr uint32_t kCarChaseRise = kCarView + offsetof(CarViewRecord, values);             // +3488
inline constexpr uint32_t kCarChaseBack = kCarChaseRise + 4;                                      // +3492
inline constexpr uint32_t kCarHeadingLag = kCarView + offsetof(CarViewRecord, steerFraction);     // +3496
inline constexpr uint32_t kCarAreaSelector = kCarView + offsetof(CarViewRecord, section);         // +3500
inline constexpr uint32_t kCarShakeWord = kCarView + offsetof(CarViewRecord, jumpPhase);          // +3572
inline constexpr uint32_t kCarFieldOfViewBase = kCarView + offsetof(CarViewRecord, envelope);     // +3576
inline constexpr uint32_t kCarSpeed = kCarView + offsetof(CarViewRecord, level);                  // +3580
inline constexpr uint32_t kCarCourseFlags = kCarView + offsetof(CarViewRecord, courseFlags);      // +3584
inline constexpr uint32_t kCarAreaTree = kCarView + offsetof(CarViewRecord, lineBit);             // +3588
inline constexpr uint32_t kCarPathLine = kCarView + offsetof(CarViewRecord, zoneHeader);          // +3592
inline constexpr uint32_t kCarMountHeight = 3908;
inline constexpr uint32_t kCarMountLength = 3912;
inline constexpr uint32_t kCarMountPoint = offsetof(RaceCar, valueFC8);     // +4040
static_assert(kCarCourseDistance == 984 && kCarTrackerIndex == 1036 && kCarChaseHeight == 3480);
static_assert(kCarHeadingLag == 3496 && kCarShakeWord == 3572 && kCarCourseFlags == 3584 && kCarPathLine == 3592);
static_assert(kCarMountPoint == 4040 && kCarFrameRows == offsetof(RaceCar, body) + offsetof(CarBody, frame));
static_assert(kCarGroundVelocity == offsetof(RaceCar, body) + offsetof(CarBody, groundVelocity));
static_assert(kCarDriftAngle == offsetof(RaceCar, body) + offsetof(CarBody, driftAngle));
static_assert(kCarJumpLatch == offsetof(RaceCar, body) + offsetof(CarBody, zoneLatch));

// The camera's course tracker fields: ground height, path line byte, +104.
inline constexpr uint32_t kTrackerGround = offsetof(CourseTracker, height);  // +12
inline constexpr uint32_t kTrackerLineByte = 96;
inline constexpr uint32_t kTrackerValue104 = 104;
// The shake block's two spring offsets the cameras add to their angles.
inline constexpr uint32_t kShakeOffsetB = 20, kShakeOffsetA = 36;

inline float Zero() { return camera_internal::ZeroValue(); }
inline Float3 Load3(uint32_t at) { return camera_internal::LoadFloat3(at); }
inline void Store3(uint32_t at, const Float3& v) {
  for (uint32_t i = 0; i < 3; ++i) Store<float>(at + 4 * i, v[i]);
}

// The car a camera follows (its class slot 8), asked afresh at each use.
inline uint32_t CameraCar(uint32_t camera) {
  return CallGuest<uint32_t>(VirtualRoutine(camera, kGetCameraSubjectSlot), camera);
}
// The car class's query: the driver looks back.
inline bool LookingBack(uint32_t car) {
  return CallGuest<uint32_t>(Load<uint32_t>(Load<uint32_t>(car) + kCarSlotLookingBack), car) != 0;
}
// K0 plus the car's four wheel heights, in order.
inline float WheelSum(uint32_t car) {
  float s = Zero();
  for (uint32_t i = 0; i < 4; ++i) s = s + Load<float>(car + kCarWheelHeights + 4 * i);
  return s;
}
// (a, b) turned by `angle`: (a cos - b sin, a sin + b cos), by the math's
// RotateVector2D.
inline void Rotate2D(GuestStackFrame& frame, float angle, float& a, float& b) {
  const uint32_t pair = frame.Allocate(8);
  Store<float>(pair, a);
  Store<float>(pair + 4, b);
  RotateVector2D(std::bit_cast<uint32_t>(angle), pair, pair + 4);
  a = Load<float>(pair);
  b = Load<float>(pair + 4);
}
// The car's position plus `local` turned by its orientation quaternion.
Float3 PointOnCar(GuestStackFrame& frame, uint32_t car, const Float3& local);
// The 3 x 3 identity (rows 16 bytes apart) from the image's zero and one.
inline void IdentityMatrix3(uint32_t m, float zero, float one) {
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) Store<float>(m + 16 * r + 4 * c, r == c ? one : zero);
  }
}

}  // namespace game::chase_internal
