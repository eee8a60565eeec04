#include "game/game_flow/scripted_driver.h"

#include <array>
#include <cstdlib>

#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/hud/input_recorder.h"
#include "game/support/stack_frame.h"
#include "rex/input/scripted_input_driver.h"

namespace game {
namespace {

// The car each pad drives (0: none), for the race now set up.
std::array<uint32_t, rex::input::kUserCount> g_cars{};

// How the car reads its pad (the default layout; ReadPlayerCarControls):
// the steering is the left stick's right half less its left half (each
// half 0 to 255, the stick's value / 128); a half beyond 128 reads as a
// held stick, full lock; else the car takes it past its dead zone, scaled
// to 127 at 255. A trigger (0 to 255) counts up to 100, scaled to 127; the
// car keeps its notch of 16.
constexpr int32_t kStickUnit = 128;
constexpr int32_t kStickHalfUnpressed = 128;
constexpr int32_t kSteeringDeadZone = 32, kSteeringFull = 255, kControlFull = 127;
constexpr int32_t kTriggerFull = 100, kNotch = 16;

// The stick half that gives steering byte `b` (0 to 127) as near as the
// reading allows: past the dead zone up to 128 (byte 54), then 128 or
// full lock, whichever is nearer.
int32_t StickHalfFor(int32_t b) {
  if (b == 0) return 0;
  const int32_t span = kSteeringFull - kSteeringDeadZone;
  const int32_t half = kSteeringDeadZone + (b * span + kControlFull - 1) / kControlFull;
  if (half <= kStickHalfUnpressed) return half;
  const int32_t below = (kStickHalfUnpressed - kSteeringDeadZone) * kControlFull / span;
  return b - below < kControlFull - b ? kStickHalfUnpressed : kSteeringFull;
}

// The trigger value whose reading is notch `n` (0 to 7).
uint8_t TriggerFor(int32_t n) {
  return uint8_t((n * kNotch * kTriggerFull + kControlFull - 1) / kControlFull);
}

rex::input::ScriptedInputDriver* DriverPad() {
  rex::input::ScriptedInputDriver* pad = ScriptedMenuPad();
  return pad != nullptr && !pad->yielded() ? pad : nullptr;
}

}  // namespace

rex::input::Gamepad PadForCarControls(uint32_t control, bool invert) {
  const int32_t steering = int8_t(control >> kControlSteeringShift);
  int32_t half = StickHalfFor(std::abs(steering));
  if ((steering < 0) != invert) half = -half;
  rex::input::Gamepad pad;
  pad.thumb_lx = int16_t(half * kStickUnit);
  pad.right_trigger = TriggerFor(int32_t((control >> kControlNotchShift) & 7u));
  pad.left_trigger = TriggerFor(int32_t((control >> kControlLevelShift) & 7u));
  return pad;
}

void LetGoScriptedDriverPads() {
  for (uint32_t n = 0; n < g_cars.size(); ++n) {
    if (g_cars[n] == 0) continue;
    g_cars[n] = 0;
    if (rex::input::ScriptedInputDriver* pad = ScriptedMenuPad()) pad->Disconnect(n);
  }
}

bool TakeScriptedDriverCar(uint32_t car) {
  if (DriverPad() == nullptr || car == 0) return false;
  const uint32_t recorder = uint32_t(CarAt(car).classWord);
  if (recorder == 0) return false;
  const InputRecorder& r = *GuestRef<InputRecorder>(recorder);
  if (r.mode != kRecorderRecording || r.controller == 0) return false;
  const int pad = ChannelController(GuestRef<ControllerRecord>(r.controller)->channel);
  if (pad < 0 || pad >= int(g_cars.size()) || g_cars[size_t(pad)] != 0) return false;
  g_cars[size_t(pad)] = car;
  return true;
}

void PressScriptedDriverControls() {
  for (uint32_t n = 0; n < g_cars.size(); ++n) {
    const uint32_t car = g_cars[n];
    if (car == 0) continue;
    rex::input::ScriptedInputDriver* pad = DriverPad();
    if (pad == nullptr) return;
    RaceCar& c = CarAt(car);
    // The controls the automatic driver would write over the car's own,
    // on a copy; the flag it clears is the car's to keep.
    const int16_t backward = c.body.backwardFlag;
    GuestStackFrame stack;
    const uint32_t control = stack.Allocate(4);
    Store<uint32_t>(control, uint32_t(c.control));
    AutoDriveControls(car, control);
    c.body.backwardFlag = backward;
    const bool invert = GuestRef<InputRecorder>(uint32_t(c.classWord))->invert != 0;
    pad->SetPad(n, PadForCarControls(Load<uint32_t>(control), invert));
  }
}

}  // namespace game
