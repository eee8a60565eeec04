// The entry of a car into a race, the loading of an opponent's data blocks,
// and the small operations of the car base class that the class table
// reaches: the course tracking, the wheel set steps, the course-contact
// gate and the collision word.

#include <cstring>

#include "car_internal.h"
#include "game/car_classes/opponent_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// The wall contact record's words (+0x2E8): floats at +0x00..+0x14, +0x20
// and +0x24, the two contact words at +0x18 and +0x1C.
constexpr uint32_t kWallContactWords = 0x18;
constexpr uint32_t kWallContactTail = 0x20;
// The size of a CarEntryRecord.
constexpr uint32_t kEntryRecordSize = 140;

}  // namespace

void SetRaceCarEntry(uint32_t car, int32_t kind, int32_t index, uint32_t entry, uint32_t random,
                     Quaternion orientation, Vector3 position) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  const float zero = k.zero;
  c.kind = kind;
  c.index = index;
  c.active = 1;
  std::memmove(GuestToHost(VK8_CAR_FIELD(car, startRecord)), GuestToHost(entry), kEntryRecordSize);
  c.seed = random;
  c.position[0] = position.x;
  c.position[1] = position.y;
  c.position[2] = position.z;
  c.startMode = 0;
  c.orientation = orientation;

  for (int i = 0; i < 3; ++i) {
    c.velocity[i] = zero;
    c.spin[i] = zero;
    c.vectorC[i] = zero;
    c.vectorD[i] = zero;
    c.collisionVelocity[i] = zero;
    c.collisionPush[i] = zero;
  }
  c.controlLevels[0] = zero;
  c.controlLevels[1] = zero;
  c.engineSpeedMultiple = zero;
  for (auto& w : c.wheelContact) w = zero;
  c.values290[0] = zero;
  c.values290[1] = zero;
  c.engineSpeedMultipleB = zero;
  const uint32_t wall = VK8_CAR_FIELD(car, wallContact);
  for (uint32_t word = 0; word < kWallContactWords; word += 4) Store<float>(wall + word, zero);
  Store<float>(wall + kWallContactTail, zero);
  Store<float>(wall + kWallContactTail + 4, zero);
  c.hitStrength = zero;
  c.hitAngle = zero;
  Store<int32_t>(wall + kWallContactWords, 0);
  Store<int32_t>(wall + kWallContactWords + 4, 0);
  c.collisionWord = 0;
  c.collisionWordB = 0;
  c.gearDisplay = 1;
  c.gearDisplayB = 1;
  for (auto& v : c.nearestWallVector) v = k.wallVectorBase;
}

void LoadCarTableBlocks(uint32_t car, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t g) {
  BuildDriverProfile(VK8_CAR_FIELD(car, profile), b, a, d, e, g);
  SetupLaneChoiceState(VK8_CAR_FIELD(car, laneChoice), a, c, uint32_t(int32_t(CarAt(car).profile.curveArgument)), e,
                       g);
}

// ---- Base class operations -------------------------------------------------------

void TrackCarOnCourse(uint32_t car) {
  const uint32_t tracker = TrackerOf(car);
  Store<uint32_t>(tracker + offsetof(CourseTracker, x), Load<uint32_t>(VK8_CAR_FIELD(car, position)));
  Store<uint32_t>(tracker + offsetof(CourseTracker, z), Load<uint32_t>(VK8_CAR_FIELD(car, position) + 8));
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car, orientation), kCarAngleOrder);
  Store<uint32_t>(tracker + offsetof(CourseTracker, heading), Load<uint32_t>(angles + 4));
  UpdateCourseTracker(tracker);
}

void EvaluateCarWheelSet(uint32_t car) { EvaluateWheelSetA(car); }

void SpinCarWheels(uint32_t car) {
  const RaceCar& c = CarAt(car);
  const CarBody& b = c.body;
  UpdateWheelSpinAndSteer(VK8_CAR_FIELD(car, wheelsA), b.localVelocity[2], b.speed, c.powerUnit.clutch, b.driftAngle,
                          b.speed, b.steerAngle, b.localVelocity[2]);
}

int32_t RunCourseContactSolve(uint32_t car) {
  // Only the whole word 1 holds the solve back.
  if (CarAt(car).courseSolveHold == 1) return 0;
  return CallGuest<int32_t>(VirtualRoutine(car, CarSlotIndex(kCarSlotCourseContact)), car);
}

int32_t GetCarCollisionWord(uint32_t car) { return CarAt(car).collisionWord; }

void ForwardCourseGroundFrame(uint32_t car) { UpdateSurfaceTilt(car); }

}  // namespace game
