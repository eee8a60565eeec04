// The opponent car's thirteen phases, its complete step, its time scale and
// its class table.

#include <spdlog/spdlog.h>

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_class_tables.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/common/common.h"
#include "game/math/math.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace opponent_internal {

// Finds the 8-byte racing-line entry for a course point in the table whose address is the car's
// classWord. A car without a table gets 0, which LineOffset and LineHeadingCode turn into a plain
// zero; a new caller has to test for 0 before it loads.
uint32_t LineEntry(const RaceCar& c, int32_t point) {
  const uint32_t table = c.classWord;
  if (table == 0) {
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[cars] an opponent without a racing-line table reads it as zero");
    }
    return 0;
  }
  uint32_t index = uint32_t(WrapPathPointIndex(CoursePathAddress(), point));
  // A table shorter than the course's loop is read with the index wrapped
  // into it.
  const uint32_t entries = Load<uint32_t>(kRacingLineEntriesAddress);
  // A count of 0 leaves the index as it is and keeps the remainder below from dividing by zero.
  // With 400 entries, index 405 reads entry 5.
  if (entries != 0 && index >= entries) {
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] the racing-line table has {} entries, fewer than the course's points; it is read wrapped",
                  entries);
      }
    }
    index %= entries;
  }
  return table + 8 * index;
}

float LineOffset(const RaceCar& c, int32_t point) {
  const uint32_t entry = LineEntry(c, point);
  return entry != 0 ? Load<float>(entry) : float(CarK().zero);
}

int16_t LineHeadingCode(const RaceCar& c, int32_t point) {
  const uint32_t entry = LineEntry(c, point);
  return entry != 0 ? Load<int16_t>(entry + 4) : int16_t(0);
}

}  // namespace opponent_internal

// Sets the size LineEntry wraps against. It has to match the tables in use: too large a count lets
// an index run past a table's end, and 0 turns the wrap off.
void SetRacingLineEntries(uint32_t entries) { Store<uint32_t>(kRacingLineEntriesAddress, entries); }

namespace {

// Phase 8's wheel-set attitude, in every mode: the wheel loads of set A from
// the body's mass and its up axis times the gravity scale.
void DistributeOpponentWheelLoads(uint32_t car) {
  const CarBody& body = CarAt(car).body;
  Vector3 g;
  g.x = body.upScaled[0];
  g.y = body.upScaled[1];
  g.z = body.upScaled[2];
  DistributeWheelLoads(car + kWheelSetAOffset, body.mass, g);
}

// The mode is read afresh on each call, so a car that starts or stops settling between two phases
// is treated differently from the next one on.
void UnlessSettling(uint32_t car, uint32_t slot) {
  if (!Settling(CarAt(car))) CallSlot(car, slot);
}

}  // namespace

// The course contact through slot 36, which holds ResolveCarCourseContact.
void OpponentPhase1(uint32_t car) {
  CallSlot(car, kOpponentSlotContact);
  CallSlot(car, kOpponentSlotTimeScale);
}
void OpponentPhase2(uint32_t car) { UnlessSettling(car, kOpponentSlotLaneWander); }
void OpponentPhase3(uint32_t car) { UnlessSettling(car, kOpponentSlotStepShift); }
void OpponentPhase4(uint32_t car) { UnlessSettling(car, kOpponentSlotCurvature); }
void OpponentPhase5(uint32_t car) {
  // Both modes call a slot here. The settling one holds NoOp in this class's table, so a settling
  // opponent is not steered in this phase.
  CallSlot(car, Settling(CarAt(car)) ? kOpponentSlotSettlingStep : kOpponentSlotSteer);
}
void OpponentPhase6(uint32_t car) { CallSlot(car, kOpponentSlotDrivetrain); }
void OpponentPhase7(uint32_t car) { UnlessSettling(car, kOpponentSlotThrottle); }
void OpponentPhase8(uint32_t car) {
  UnlessSettling(car, kOpponentSlotHeadingBias);
  DistributeOpponentWheelLoads(car);
}
void OpponentPhase9(uint32_t car) { ComputeSuspensionForces(car); }
void OpponentPhase10(uint32_t car) { CallSlot(car, kOpponentSlotGripForce); }
void OpponentPhase11(uint32_t car) { ComputeCarForces(car); }
void OpponentPhase12(uint32_t car) { StepCarBodyMotion(car); }
void OpponentPhase13(uint32_t car) { CallSlot(car, kOpponentSlotPose); }

// Does the work of the thirteen phases in one call, then runs the odometer slot, which no phase
// calls. A change to the order or to a phase's condition has to be made in both places.
void StepOpponentCar(uint32_t car) {
  OpponentPhase1(car);
  // The mode is tested once, after phase 1, and the choice holds for the whole group below, while
  // the separate phases test it one by one.
  if (Settling(CarAt(car))) {
    CallSlot(car, kOpponentSlotSettlingStep);
    CallSlot(car, kOpponentSlotDrivetrain);
  } else {
    for (uint32_t slot : {kOpponentSlotLaneWander, kOpponentSlotStepShift, kOpponentSlotCurvature, kOpponentSlotSteer,
                          kOpponentSlotDrivetrain, kOpponentSlotThrottle, kOpponentSlotHeadingBias}) {
      CallSlot(car, slot);
    }
  }
  DistributeOpponentWheelLoads(car);
  ComputeSuspensionForces(car);
  CallSlot(car, kOpponentSlotGripForce);
  ComputeCarForces(car);
  StepCarBodyMotion(car);
  CallSlot(car, kOpponentSlotPose);
  CallSlot(car, kOpponentSlotOdometer);
}

// Derives the step lengths from three factors. The base-scale slot runs first, so any change it
// makes to them counts in this step. With a unit of 1, a step of 0.02 and a k of 1.25, the linear
// step is 0.025, its inverse 40 and the angular step 0.016.
void UpdateOpponentTimeScale(uint32_t car) {
  CallSlot(car, kOpponentSlotBaseScale);
  RaceCar& c = CarAt(car);
  const float unit = CarK().unit, step = CarK().stepTime, limit = Opp().timeScaleLimit;
  float k = float(c.catchUpFactor) * (float(c.driveFactor) * float(c.ownSpeedFactor));
  // The limit is an upper bound; the negated comparison also replaces a k that is not a number.
  // The divisions below need a nonzero k, which the factors have to provide.
  if (!(k < limit)) k = limit;
  c.timeScale = k;
  c.inverseTimeScale = unit / k;
  c.linearStep = step * k;
  c.angularStep = step * float(c.inverseTimeScale);
  c.inverseLinearStep = unit / float(c.linearStep);
  // The power unit gets no scale below the unit: with a unit of 1, a k of 0.8 stores 1 and a k of
  // 1.25 stores 1.25. The player's car stores its scale without this floor.
  c.powerUnit.speedScale = k > unit ? k : unit;
}

// ---- The class table ---------------------------------------------------------------

namespace {

// Builds the table once, on the first call, as a copy of the base slots with entries replaced.
// Writing and registering both read this one object, so a routine set here reaches both.
const CarClassSlots& OpponentSlots() {
  static const CarClassSlots slots = [] {
    CarClassSlots s = OpponentCarClassSlots();
    s[kOpponentSlotOdometer] = MakeClassSlot<&UpdateOpponentOdometer>();
    s[kOpponentSlotPose] = MakeClassSlot<&UpdateOpponentPose>();
    s[kOpponentSlotGripForce] = MakeClassSlot<&ApplyOpponentGripForce>();
    // A racing lateral is therefore the clamped ratio from GetOpponentRoadRatio, not a length, so
    // shifts convert between the frames by way of metres.
    s[kOpponentSlotMetresToRacing] = MakeClassSlot<&GetOpponentRoadRatio>();
    s[kOpponentSlotRacingToMetres] = MakeClassSlot<&RacingLateralToMetres>();
    s[kOpponentSlotMetresToCourse] = MakeClassSlot<&MetresToCourseLateral>();
    s[kOpponentSlotCourseToMetres] = MakeClassSlot<&CourseLateralToMetres>();
    s[kOpponentSlotStartShift] = MakeClassSlot<&StartOpponentShift>();
    s[kOpponentSlotLaneWander] = MakeClassSlot<&UpdateLaneWander>();
    s[kOpponentSlotStepShift] = MakeClassSlot<&StepOpponentShift>();
    s[kOpponentSlotCurvature] = MakeClassSlot<&ScanCourseCurvature>();
    s[kOpponentSlotSteer] = MakeClassSlot<&SteerOpponentToHeading>();
    s[kOpponentSlotDrivetrain] = MakeClassSlot<&StepOpponentDrivetrain>();
    s[kOpponentSlotThrottle] = MakeClassSlot<&UpdateOpponentThrottle>();
    s[kOpponentSlotContact] = MakeClassSlot<&ResolveCarCourseContact>();
    s[kOpponentSlotPhase1 + 0] = MakeClassSlot<&OpponentPhase1>();
    s[kOpponentSlotPhase1 + 1] = MakeClassSlot<&OpponentPhase2>();
    s[kOpponentSlotPhase1 + 2] = MakeClassSlot<&OpponentPhase3>();
    s[kOpponentSlotPhase1 + 3] = MakeClassSlot<&OpponentPhase4>();
    s[kOpponentSlotPhase1 + 4] = MakeClassSlot<&OpponentPhase5>();
    s[kOpponentSlotPhase1 + 5] = MakeClassSlot<&OpponentPhase6>();
    s[kOpponentSlotPhase1 + 6] = MakeClassSlot<&OpponentPhase7>();
    s[kOpponentSlotPhase1 + 7] = MakeClassSlot<&OpponentPhase8>();
    s[kOpponentSlotPhase1 + 8] = MakeClassSlot<&OpponentPhase9>();
    s[kOpponentSlotPhase1 + 9] = MakeClassSlot<&OpponentPhase10>();
    s[kOpponentSlotPhase1 + 10] = MakeClassSlot<&OpponentPhase11>();
    s[kOpponentSlotPhase1 + 11] = MakeClassSlot<&OpponentPhase12>();
    s[kOpponentSlotPhase1 + 12] = MakeClassSlot<&OpponentPhase13>();
    s[kOpponentSlotFollowLine] = MakeClassSlot<&FollowCourseLine>();
    s[kOpponentSlotOffsetIndex] = MakeClassSlot<&OffsetCourseIndex>();
    s[kOpponentSlotTargetHeading] = MakeClassSlot<&ComputeTargetHeading>();
    s[kOpponentSlotFullThrottle] = MakeClassSlot<&SetFullThrottle>();
    s[kOpponentSlotHeadingBias] = MakeClassSlot<&RunHeadingBias>();
    s[kOpponentSlotSettlingStep] = MakeClassSlot<&NoOp>();
    s[kOpponentSlotStep] = MakeClassSlot<&StepOpponentCar>();
    s[kOpponentSlotLaneChoice] = MakeClassSlot<&UpdateLaneChoice>();
    s[kOpponentSlotBaseScale] = MakeClassSlot<&UpdateOpponentBaseScale>();
    s[kOpponentSlotTimeScale] = MakeClassSlot<&UpdateOpponentTimeScale>();
    return s;
  }();
  return slots;
}

// HasChainedId is a class operation of tables that are not ours; it has an
// address of its own.
constexpr ClassSlot kChainedIdRoutine = MakeClassSlot<&HasChainedId>();

}  // namespace

void WriteOpponentCarClassTable() { WriteClassTable(kOpponentCarClassTable, OpponentSlots()); }

// HasChainedId is in no table built here, so registering OpponentSlots alone would leave it out;
// it goes in as a span of one slot.
void RegisterOpponentCarRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, OpponentSlots());
  RegisterClassTable(builder, std::span(&kChainedIdRoutine, 1));
}

}  // namespace game
