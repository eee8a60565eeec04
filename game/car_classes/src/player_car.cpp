// The player car class: construction, destruction and its class table, the
// controls read into the control word, and the player's catch-up scale and
// force step.

#include "game/car_classes/player_car.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_grip.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"
#include "game/support/log.h"

#include "game/car_dynamics/car_class_tables.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/race_manager.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// The RaceCar's table with the player's deleting destructor, through which
// the race's player array is deleted (flag bit 2: the array), the player's
// course-contact solve, its whole step, and its vibration request and
// per-step update (the step's slot +0x54).
const CarClassSlots& PlayerCarClassSlots() {
  static const CarClassSlots slots = [] {
    CarClassSlots s = RaceCarClassSlots();
    s[CarSlotIndex(kCarSlotDelete)] = MakeClassSlot<&DeletePlayerCars>();
    s[CarSlotIndex(kCarSlotCourseContact)] = MakeClassSlot<&SolvePlayerCarCourseContact>();
    s[CarSlotIndex(kCarSlotPlayerStep)] = MakeClassSlot<&StepPlayerCar>();
    s[CarSlotIndex(kCarSlotPostEvent)] = MakeClassSlot<&RequestPlayerVibration>();
    s[CarSlotIndex(kCarSlotPlayerStepB)] = MakeClassSlot<&UpdatePlayerVibration>();
    return s;
  }();
  return slots;
}

}  // namespace

// The player's table is set after the base constructor so that it is the one left in place. In
// this class classWord holds the address of the control state, where an opponent keeps its
// racing-line table; ReadPlayerCarControls treats the 0 set here as locked.
uint32_t ConstructPlayerCar(uint32_t car) {
  ConstructCarBase(car);
  RaceCar& c = CarAt(car);
  c.classTable = kPlayerCarClassTable;
  c.classWord = 0;
  c.autoDrive = 0;
  c.classWordB = 0;
  return car;
}

void DestroyPlayerCar(uint32_t car) {
  CarAt(car).classTable = kPlayerCarClassTable;
  DestroyCarBase(car);
}

// Maps a value to the range -127 to 127 with the dead zone taken out, so the result rises from 0
// at its edge. With a dead zone of 32 and a maximum of 255, 20 gives 0, 100 gives 68 * 127 / 223 =
// 38 and 255 gives 127. The maximum must be greater than the dead zone, as their difference is the
// divisor.
int32_t ScaleAnalogInput(uint32_t, int32_t value, int32_t deadZone, int32_t maximum) {
  int32_t r;
  if (value >= 0) {
    if (value < deadZone) value = deadZone;
    if (value > maximum) value = maximum;
    r = value - deadZone;
  } else {
    if (value > -deadZone) value = -deadZone;
    if (value < -maximum) value = -maximum;
    r = value + deadZone;
  }
  return int32_t(int64_t(r) * 127 / int64_t(maximum - deadZone));
}

void ReadPlayerCarControls(uint32_t car, uint32_t lock) {
  RaceCar& c = CarAt(car);
  const uint32_t control = VK8_CAR_FIELD(car, control);
  const uint32_t state = c.classWord;
  bool locked = lock != 0 || c.autoDrive != 0;
  if (!locked && state == 0) {
    // An unlocked car with no control state bound reads as locked rather
    // than reading near address 0.
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] player car {:08X} has no control state bound: its controls are cleared", car);
      }
    }
    locked = true;
  }
  if (locked) {
    c.classWordB = 0;
    Store<uint8_t>(control, 0);
    c.control = uint32_t(c.control) & 0xFF003FFFu;
    return;
  }

  const PlayerControlState& s = *GuestRef<PlayerControlState>(state);
  c.classWordB = int32_t(s.copiedWord);
  const uint32_t switches = (s.firstSwitch != 0 ? 1u : 0u) + (s.secondSwitch != 0 ? 2u : 0u);
  const int32_t steering = ScaleAnalogInput(car, s.steering, 32, 255);
  const int32_t throttle = ScaleAnalogInput(car, s.throttle, 0, 100);
  const int32_t brake = ScaleAnalogInput(car, s.brake, 0, 100);
  // The byte lies inside the control word, so it has to be stored before the word is read below;
  // otherwise the later write would put the old steering back.
  Store<uint8_t>(control, uint8_t(steering));

  uint32_t word = uint32_t(c.control) & 0xFF00FFFFu;
  if (s.shift == -1) word |= kControlShiftDown;
  if (s.shift == 1) word |= kControlShiftUp;
  // Dropping four bits turns 0 to 127 into eight levels: a throttle of 50 scales to 63 and gives
  // 3, one of 100 scales to 127 and gives 7.
  word |= (uint32_t(brake >> 4) & 7u) << kControlLevelShift;
  word |= (uint32_t(throttle >> 4) & 7u) << kControlNotchShift;
  c.control = word;
  word &= ~kControlSwitchBits;
  // In modes 1 and 2 the switch bits stay clear whatever the control state holds.
  if (c.mode != 1 && c.mode != 2) word |= switches << kControlSwitchShift;
  c.control = word;
}

// The boost update goes first, so any change it makes to the factors counts in this step. Unlike
// UpdateOpponentTimeScale, this leaves ownSpeedFactor out and passes a scale below the unit on to
// the power unit.
void ApplyPlayerCatchUpScale(uint32_t car) {
  UpdatePlayerBoost(car);
  RaceCar& c = CarAt(car);
  const float unit = kCarConstants->unit, step = kCarConstants->stepTime;
  float s = float(c.catchUpFactor) * float(c.driveFactor);
  const float limit = kWheelConstants->upperScaleLimit;
  if (!(s < limit)) s = limit;
  c.timeScale = s;
  c.powerUnit.speedScale = s;
  c.inverseTimeScale = unit / s;
  c.linearStep = step * s;
  c.inverseLinearStep = unit / float(c.linearStep);
  c.angularStep = step * float(c.inverseTimeScale);
}

// Keeps the order of the opponent's step: wheel loads, suspension, grip, car forces, then motion.
// Moving the body any earlier would use forces left from the step before.
void StepPlayerCarPhysics(uint32_t car) {
  const CarBody& body = CarAt(car).body;
  Vector3 g;
  g.x = body.upScaled[0];
  g.y = body.upScaled[1];
  g.z = body.upScaled[2];
  DistributeWheelLoads(car + kWheelSetAOffset, body.mass, g);
  ComputeSuspensionForces(car);
  ComputePlayerGripForce(car);
  ComputeCarForces(car);
  StepCarBodyMotion(car);
}

// Zeroes eleven floats and leaves +16 and +20 as they were, so a caller that needs those reset has
// to do it.
void ResetDrivetrainRecord(uint32_t record) {
  const float zero = kCarConstants->zero;
  for (uint32_t offset : {0u, 4u, 8u, 12u, 24u, 28u, 32u, 36u, 40u, 44u, 48u}) Store<float>(record + offset, zero);
}

// One call covers both car classes; RegisterCarClassesRoutines pairs with it and has to name the
// same tables.
void WriteCarClassesClassTables() {
  WriteClassTable(kPlayerCarClassTable, PlayerCarClassSlots());
  WriteOpponentCarClassTable();
}

void RegisterCarClassesRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, PlayerCarClassSlots());
  RegisterOpponentCarRoutines(builder);
}

}  // namespace game
