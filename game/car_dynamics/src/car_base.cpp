// The class chain's constructors and destructors, the car frame math, the
// course binding and the base class's small operations.

#include <initializer_list>

#include "car_internal.h"
#include "console/heap.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/common/common.h"
#include "game/course/area_map.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/race/entry_record.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

// ---- Frame math -----------------------------------------------------------------

uint32_t RotateMatrixInPlane(uint32_t matrix, float angle, int32_t a, int32_t b) {
  const float s = SinWrapped(angle), c = CosWrapped(angle);
  for (uint32_t r = 0; r < 3; ++r) {
    // Only columns a and b change, by the same turn in each of three rows that lie 16 bytes apart.
    // A quarter turn takes the pair (1, 0) to (0, 1).
    const uint32_t ua = matrix + 16 * r + 4 * uint32_t(a), vb = matrix + 16 * r + 4 * uint32_t(b);
    // Both values are read before either store, because each result needs the old value of both.
    const float u = Load<float>(ua), v = Load<float>(vb);
    Store<float>(ua, Fused(u, c, -(v * s)));
    Store<float>(vb, Fused(v, c, s * u));
  }
  return matrix;
}

uint32_t ResetAngleTriple(uint32_t record) {
  EulerAngles& e = *GuestRef<EulerAngles>(record);
  const float zero = Constants().zero;
  for (int i = 0; i < 3; ++i) e.angle[i] = WrapAngleValue(zero);
  e.order = 0;
  return record;
}

// Forms second times first: row r of second with column k of first. Out may be either input, since
// second is copied whole beforehand and each column of first is read before the same column of out
// is written. The fourth word of each row is left alone.
void MultiplyMatrix3x3(uint32_t out, uint32_t first, uint32_t second) {
  const auto at = [](uint32_t m, uint32_t r, uint32_t c) { return m + 16 * r + 4 * c; };
  float s[3][3];
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) s[r][c] = Load<float>(at(second, r, c));
  }
  for (uint32_t k = 0; k < 3; ++k) {
    const float f0 = Load<float>(at(first, 0, k)), f1 = Load<float>(at(first, 1, k)), f2 = Load<float>(at(first, 2, k));
    // Each element sums its three products in the order that rounds as the
    // console does; the last row starts from its third term.
    Store<float>(at(out, 0, k), Fused(f1, s[0][1], Fused(f2, s[0][2], s[0][0] * f0)));
    Store<float>(at(out, 1, k), Fused(f1, s[1][1], Fused(f2, s[1][2], s[1][0] * f0)));
    Store<float>(at(out, 2, k), Fused(f1, s[2][1], Fused(f0, s[2][0], s[2][2] * f2)));
  }
}

// ---- The course-tracker base class ----------------------------------------------

uint32_t ResetBodyAngles(uint32_t body) {
  for (std::size_t record : {offsetof(CarBody, angles), offsetof(CarBody, secondAngles), offsetof(CarBody, tiltAngles),
                             offsetof(CarBody, planeAngles)}) {
    ResetAngleTriple(body + uint32_t(record));
  }
  return body;
}

// Builds the object in raw memory: class table first, then the angle, tracker and hit list
// records, then the common field reset. The table written is the base one, so a derived
// constructor has to write its own afterwards.
uint32_t ConstructCourseTrackerBase(uint32_t object) {
  RaceCar& c = CarAt(object);
  c.classTable = kCourseTrackerBaseClassTable;
  c.seed = 0;
  for (uint32_t i = 0; i < 4; ++i) ResetAngleTriple(VK8_CAR_FIELD(object, wheelAngles) + 16 * i);
  for (uint32_t i = 0; i < 4; ++i) ResetAngleTriple(VK8_CAR_FIELD(object, wheelAnglesB) + 16 * i);
  ResetCourseTrackerEntry(TrackerOf(object));
  ClearAreaHitList(HitListOf(object));
  ResetBodyAngles(BodyOf(object));
  for (uint32_t word : {0x00u, 0x04u, 0x08u, 0x0Cu}) Store<uint32_t>(VK8_CAR_FIELD(object, laneChoice) + word, 0);
  for (uint32_t word : {0x00u, 0x04u, 0x08u}) Store<uint32_t>(VK8_CAR_FIELD(object, profile) + word, 0);
  ResetCourseTrackerBase(object);
  return object;
}

// Puts the fields back to their start values but leaves the class table, the tracker entry, the
// hit list and the body's angles to the constructor. Calling this alone is therefore less than a
// fresh construction.
void ResetCourseTrackerBase(uint32_t object) {
  RaceCar& c = CarAt(object);
  const CarConstants& k = Constants();
  const float zero = k.zero, unit = k.unit;

  // The start record: its words +0x10 to +0x18, then the entry clear.
  for (uint32_t word : {0x10u, 0x14u, 0x18u}) Store<uint32_t>(VK8_CAR_FIELD(object, startRecord) + word, 0);
  ClearEntryRecord(VK8_CAR_FIELD(object, startRecord));
  c.driverIndex = 0;
  c.startMode = 0;
  c.courseSolveHold = 0;
  c.seed = 0;
  c.orientation.x = zero;
  c.orientation.y = zero;
  c.orientation.z = zero;
  c.orientation.w = unit;
  c.word0AC = -1;

  auto zeros = [zero](std::initializer_list<be<float>*> fields) {
    for (be<float>* f : fields) *f = zero;
  };
  for (int i = 0; i < 3; ++i) {
    zeros({&c.position[i], &c.velocity[i], &c.spin[i], &c.vectorC[i], &c.levelCopies[i],
           &c.collisionVelocity[i], &c.collisionPush[i]});
  }
  c.scaledSpeed = zero;
  c.vectorD[0] = zero;
  c.vectorD[1] = unit;
  c.vectorD[2] = zero;

  // Default wheel vectors: (K1, K2, K3), (K3, K2, K3), (K1, K2, K1), (K3, K2, K1).
  const float k1 = k.wheelVectorA, k2 = k.wheelVectorHeight, k3 = k.wheelVectorB;
  // With -1, 0.5 and 1 as the constants, wheel 0 sits at (-1, 0.5, 1) and wheel 3 at (1, 0.5, -1),
  // opposite corners of a square two units wide. The constants have to be written before a car is
  // built.
  const float wheel[4][3] = {{k1, k2, k3}, {k3, k2, k3}, {k1, k2, k1}, {k3, k2, k1}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      c.wheelPositions[i][j] = wheel[i][j];
      c.wheelPositionsB[i][j] = wheel[i][j];
      c.wheelWorldPositions[i][j] = zero;
      c.wheelPreviousWorldPositions[i][j] = zero;
    }
    ResetAngleTriple(VK8_CAR_FIELD(object, wheelAngles) + 16 * uint32_t(i));
    ResetAngleTriple(VK8_CAR_FIELD(object, wheelAnglesB) + 16 * uint32_t(i));
    zeros({&c.wheelContact[i], &c.wheelContactB[i], &c.springFractions[i]});
  }

  c.baseFactors[0] = unit;
  c.baseFactors[1] = unit;
  zeros({&c.baseValues[0], &c.baseValues[1], &c.controlLevels[0], &c.controlLevels[1], &c.engineSpeedMultiple,
         &c.pulseProgress, &c.values278[0], &c.values278[1], &c.clutchCopy, &c.values290[0], &c.values290[1],
         &c.engineSpeedMultipleB, &c.bodyHeight, &c.loadLevelCopy, &c.levelMargin, &c.headingCopy,
         &c.hitAngle, &c.hitStrength, &c.values34C[0], &c.values34C[1], &c.rearCount, &c.heightAboveTracker,
         &c.scaledForward});
  c.gearDisplay = 1;
  c.gearDisplayB = 1;
  for (int i = 0; i < 3; ++i) c.nearestWallVector[i] = k.wallVectorBase;
  for (be<int32_t>* w : {&c.jumpEvent, &c.takeOffWord, &c.launchGrade, &c.modelDimensionsUsed, &c.backwardFlagCopy,
                         &c.word28C, &c.holdFlag, &c.shiftPointCopy, &c.boostBars, &c.eventFlags, &c.collisionWord,
                         &c.collisionWordB, &c.word344, &c.word348, &c.contactFlag, &c.pulseStateCopy,
                         &c.zoneSwitch, &c.overRevCopy, &c.pulseRequest, &c.staleWord}) {
    *w = 0;
  }
  // The wall contact record: floats at the rest value, its words 0.
  for (uint32_t word = 0; word < sizeof(c.wallContact); word += 4) {
    Store<float>(VK8_CAR_FIELD(object, wallContact) + word, zero);
  }
  // The float pass above covers these two words too, so the integer zeros come second. With a rest
  // value of 0.0 the bits are the same either way.
  for (uint32_t word : {0x18u, 0x1Cu}) Store<uint32_t>(VK8_CAR_FIELD(object, wallContact) + word, 0);
  for (auto& w : c.words720) w = 0;
}

// Sets the class table back to the base one first, so that a virtual call from here on reaches no
// derived routine. It frees no memory.
void DestroyCourseTrackerBase(uint32_t object) {
  CarAt(object).classTable = kCourseTrackerBaseClassTable;
  NoOp();  // the hit list's destructor
  NoOp();  // the tracker's
}

uint32_t DeleteCourseTrackerBase(uint32_t object, uint32_t flags) {
  DestroyCourseTrackerBase(object);
  // Bit 0 asks for the memory to be freed as well. The address is returned in both cases and is
  // stale after a delete.
  if (flags & 1) console::OperatorDelete(object);
  return object;
}

// ---- The car base class ----------------------------------------------------------

uint32_t ConstructCarBase(uint32_t car) {
  // Comes first because it writes the base class table and zeros position and velocity, all of
  // which are replaced below.
  ConstructCourseTrackerBase(car);
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  c.classTable = kRaceCarClassTable;
  NoOp();  // the drivetrain record's constructor
  ConstructWheelSet(VK8_CAR_FIELD(car, wheelsA));
  ConstructWheelSet(VK8_CAR_FIELD(car, wheelsB));
  // The control word's top byte, then its bits 14 to 23: bits 0 to 13 keep
  // what the memory held.
  Store<uint8_t>(VK8_CAR_FIELD(car, control), 0);
  c.remoteSeeded = 0;
  // A word that held 0x12FFFFFF becomes 0x00FFFFFF through the byte store above and 0x00003FFF
  // through this mask.
  c.control = c.control & 0xFF003FFFu;
  c.valueFC8 = k.zero;
  c.valueFCC = k.zero;
  c.valueFD0 = k.zero;
  for (int i = 0; i < 3; ++i) {
    c.position[i] = k.negativeUnit;
    c.velocity[i] = k.negativeUnit;
  }
  return car;
}

// Undoes the construction in reverse: wheel sets, drivetrain record, then the base, which writes
// its own class table over this one.
void DestroyCarBase(uint32_t car) {
  CarAt(car).classTable = kRaceCarClassTable;
  NoOp();  // wheel set B's destructor
  NoOp();  // wheel set A's
  NoOp();  // the drivetrain record's
  DestroyCourseTrackerBase(car);
}

uint32_t DeleteCarBase(uint32_t car, uint32_t flags) {
  DestroyCarBase(car);
  if (flags & 1) console::OperatorDelete(car);
  return car;
}

// Also clears a global word that the opponents share, so building one car resets it for those
// already built.
uint32_t ConstructOpponentCar(uint32_t car) {
  ConstructCarBase(car);
  RaceCar& c = CarAt(car);
  c.classTable = kOpponentCarClassTable;
  *OpponentGlobalWord = 0;
  c.autoDrive = -1;
  c.classWordB = 1;
  return car;
}

void DestroyOpponentCar(uint32_t car) {
  CarAt(car).classTable = kOpponentCarClassTable;
  DestroyCarBase(car);
}

// ---- Binding and small operations ------------------------------------------------

void SetCarCourse(uint32_t car, uint32_t record) {
  CarAt(car).geometry = record;
  // The hit list gets the car's kind as it is now, so kind has to be set before this call. After a
  // change of kind, SetCarCourseB repeats this step with the stored course.
  StoreSourcePointer(HitListOf(car), record, uint32_t(int32_t(CarAt(car).kind)));
}

void SetCarCourseB(uint32_t car) {
  const RaceCar& c = CarAt(car);
  StoreSourcePointer(HitListOf(car), c.geometry, uint32_t(int32_t(c.kind)));
}

namespace {

// The three rotation rows of the quaternion, built on the guest stack and
// copied whole (the unused fourth word of each row included).
void CopyQuaternionRows(uint32_t frame, uint32_t quaternion) {
  // The rows are finished in scratch before the first word of frame is written, so frame may
  // overlap the quaternion.
  GuestStackFrame stack;
  const uint32_t scratch = stack.Allocate(48);
  QuaternionToMatrix(scratch, quaternion);
  for (uint32_t word = 0; word < 48; word += 4) Store<uint32_t>(frame + word, Load<uint32_t>(scratch + word));
}

}  // namespace

void BuildCarOrientationFrame(uint32_t frame, uint32_t quaternion) {
  CopyQuaternionRows(frame, quaternion);
  const float zero = Constants().zero;
  // Clears the three position words only; the word at offset 60 keeps what it held.
  for (uint32_t word = 48; word < 60; word += 4) Store<float>(frame + word, zero);
}

uint32_t GetRaceCarViewFrame(uint32_t frame, uint32_t car) {
  CopyQuaternionRows(frame, VK8_CAR_FIELD(car, orientation));
  for (uint32_t word = 0; word < 12; word += 4) {
    Store<uint32_t>(frame + 48 + word, Load<uint32_t>(VK8_CAR_FIELD(car, position) + word));
  }
  return frame;
}

// Both references take the present lateral fraction, so right after this call neither differs from
// where the car is.
void SyncBodyReferenceValues(uint32_t car) {
  CarBody& b = CarAt(car).body;
  b.drive.laneTarget = b.lateralFraction;
  b.drive.courseLateral = b.lateralFraction;
}

// Both calls go through the class table, so a derived class can replace either. In the race car's
// table the second is UpdateCarSpeedAndProgress, which here runs on the results of the opponent's
// step.
void RunOpponentStepThenFinish(uint32_t car) {
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotOpponentStep)), car);
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostStep)), car);
}

// The newest request replaces whatever that motor had left, even a longer or stronger one. The
// boost gauge uses motor 1 and a landing motor 0, so those two do not cut each other short.
void RequestCarVibration(uint32_t car, int32_t motor, int32_t frames, float strength) {
  // No test of the motor: callers pass 0 or 1.
  const uint32_t m = 4 * uint32_t(motor);
  Store<int32_t>(VK8_CAR_FIELD(car, vibrationFrames) + m, frames);
  Store<float>(VK8_CAR_FIELD(car, vibrationStrengths) + m, strength);
}

}  // namespace game
