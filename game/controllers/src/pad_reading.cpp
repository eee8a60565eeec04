/*
 * Reads the controllers into per-pad records, merges them into one combined record and drives the
 * rumble motors. ReadPads and ReadPadsScaled share ReadPadRecord, which derives connection, button
 * and trigger edges by comparing a new read with what the record held before. ReadControllerStates
 * refreshes the scaled table and combines its connected pads, and MapPadButtons translates that
 * result into the game's own button bits. Because edges come from the previous read, each further
 * read of a table ends the edges of the one before.
 */
#include "game/controllers/pad_reading.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "console/xinput.h"
#include "rex/clock.h"

namespace game {
namespace {

constexpr uint32_t kGamepadRecordSize = 12;

template <typename Record> constexpr bool kIsScaled = std::is_same_v<Record, ScaledPadState>;

// One controller's read into its record: connection edges, and while it
// answers its values, button and trigger edges.
template <typename Record> void ReadPadRecord(uint32_t record, uint32_t n) {
  Record& p = *GuestRef<Record>(record);
  uint32_t previous = p.connected;
  // A status of 0 means that the controller answered. All pads read through the same guest record,
  // so its contents must be copied out before the next pad's call.
  uint32_t now = CallGuest<uint32_t>(kXInputGetStateAddress, n, kPadReadStateRecord) == 0 ? 1 : 0;
  p.connected = now;
  p.justDisconnected = previous != 0 && now == 0 ? 1 : 0;
  p.justConnected = previous == 0 && now == 1 ? 1 : 0;
  // A disconnected pad keeps its last buttons and sticks in the record, so readers have to test
  // connected first.
  if (now == 0) return;

  if (p.justConnected) {
    // The clear also wipes the two connection words just set, hence their second assignment. It
    // zeroes heldButtons too, so a button already down on connection counts as newly pressed.
    std::memset(&p, 0, sizeof(Record));
    p.connected = 1;
    p.justConnected = 1;
    console::XInputGetCapabilities(n, console::kXInputFlagGamepad, record + offsetof(Record, capabilities));
  }
  // The state begins with a 4-byte packet number; the 12 bytes after it are the gamepad data,
  // which the record must hold at its start in the same layout.
  std::memcpy(&p, GuestToHost(kPadReadStateRecord + 4), kGamepadRecordSize);

  // The old buttons must be saved before heldButtons is overwritten, as the press edges depend on
  // them: old 0x1000 and new 0x3000 give pressed 0x2000.
  uint16_t old = p.heldButtons;
  p.heldButtons = p.buttons;
  if constexpr (kIsScaled<Record>) {
    p.axisLX = ScaleStickAxis(p.thumbLX);
    p.axisLY = ScaleStickAxis(p.thumbLY);
    p.axisRX = ScaleStickAxis(p.thumbRX);
    p.axisRY = ScaleStickAxis(p.thumbRY);
  } else {
    // The shift brings the 16-bit range down to -256..255.
    p.stickLX = int16_t(p.thumbLX >> 7);
    p.stickLY = int16_t(p.thumbLY >> 7);
    p.stickRX = int16_t(p.thumbRX >> 7);
    p.stickRY = int16_t(p.thumbRY >> 7);
    p.leftTriggerValue = p.leftTrigger;
    p.rightTriggerValue = p.rightTrigger;
  }
  p.pressedButtons = uint16_t(p.buttons & ~old);

  auto step_trigger = [](uint8_t value, be<uint32_t>& held, be<uint32_t>& pressed) {
    if (value > kTriggerThreshold) {
      // Tests held before it is set below; in the other order no press would be seen.
      pressed = held == 0 ? 1 : 0;
      held = 1;
    } else {
      pressed = 0;
      held = 0;
    }
  };
  step_trigger(p.leftTrigger, p.leftTriggerHeld, p.leftTriggerPressed);
  step_trigger(p.rightTrigger, p.rightTriggerHeld, p.rightTriggerPressed);
  p.padIndex = n;
}

// Converts as the console's float-to-word conversion does: toward zero,
// saturating, not-a-number to the most negative word.
int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return INT32_MIN;
  // Float holds 2^31 exactly but not INT32_MAX, so the bound is tested with >=. Converting a value
  // outside the range would be undefined in C++.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

}  // namespace

void ReadPads(uint32_t table) {
  GuestRef<PadStateTable> t(table);
  if (t->initialised == 0) {
    // Starting from zeros makes a controller that is present at the first read report
    // justConnected.
    std::memset(t->pads, 0, sizeof(t->pads));
    t->initialised = 1;
  }
  for (uint32_t n = 0; n < kPadCount; ++n) {
    ReadPadRecord<PadState>(table + n * sizeof(PadState), n);
  }
}

void ReadPadsScaled(uint32_t table) {
  GuestRef<ScaledPadStateTable> defaults(kScaledPadStateTable);
  if (defaults->initialised == 0) {
    std::memset(defaults->pads, 0, sizeof(defaults->pads));
    std::memset(GuestToHost(kCombinedPadState), 0, sizeof(ScaledPadState));
    defaults->initialised = 1;
  }
  // Only the default table is cleared above; a caller passing its own table must have initialised
  // its connected words, which the first read compares against.
  if (table == 0) table = kScaledPadStateTable;
  for (uint32_t n = 0; n < kPadCount; ++n) {
    ReadPadRecord<ScaledPadState>(table + n * sizeof(ScaledPadState), n);
  }
}

float ScaleStickAxis(int16_t value) {
  // Subtracting the dead zone lets the output grow from its edge instead of jumping there; a value
  // exactly at the edge still counts as centred.
  if (value > kStickDeadZone) return float(value - kStickDeadZone) * kStickAxisScale;
  if (value < -kStickDeadZone) return (float(value + kStickDeadZone) + kStickAxisNegativeOffset) * kStickAxisScale;
  return kStickAxisZero;
}

uint32_t ReadControllerStates(uint32_t mask) {
  ReadPadsScaled(0);
  ScaledPadState& out = *GuestRef<ScaledPadState>(kCombinedPadState);
  std::memset(&out, 0, sizeof(out));
  bool trigger_active[kPadCount] = {};
  bool stick_active[kPadCount] = {};
  uint16_t sums[4] = {};

  GuestRef<ScaledPadStateTable> table(kScaledPadStateTable);
  for (int n = 0; n < kPadCount; ++n) {
    const ScaledPadState& q = table->pads[n];
    if (q.connected == 0) continue;
    // Bit n admits pad n, so 5 takes pads 0 and 2; a mask of 0 admits all of them.
    if (mask != 0 && (mask & (1u << n)) == 0) continue;

    const int16_t thumbs[4] = {q.thumbLX, q.thumbLY, q.thumbRX, q.thumbRY};
    for (int axis = 0; axis < 4; ++axis) {
      int16_t v = thumbs[axis] > kStickDeadZone || thumbs[axis] < -kStickDeadZone ? thumbs[axis] : int16_t(0);
      // The sum is kept modulo 65536 and read back as signed further down, so opposite sticks
      // cancel: 1000 and -1000 give 0.
      sums[axis] = uint16_t(sums[axis] + uint16_t(v));
      if (v != 0) stick_active[n] = true;
    }
    out.buttons |= q.buttons;
    out.heldButtons |= q.heldButtons;
    out.pressedButtons |= q.pressedButtons;
    out.leftTrigger |= q.leftTrigger;
    out.rightTrigger |= q.rightTrigger;
    out.leftTriggerHeld |= q.leftTriggerHeld;
    out.rightTriggerHeld |= q.rightTriggerHeld;
    out.leftTriggerPressed |= q.leftTriggerPressed;
    out.rightTriggerPressed |= q.rightTriggerPressed;
    out.axisLX += q.axisLX;
    out.axisLY += q.axisLY;
    out.axisRX += q.axisRX;
    out.axisRY += q.axisRY;
    if (q.leftTrigger != 0 || q.rightTrigger != 0) trigger_active[n] = true;
  }
  out.thumbLX = int16_t(sums[0]);
  out.thumbLY = int16_t(sums[1]);
  out.thumbRX = int16_t(sums[2]);
  out.thumbRY = int16_t(sums[3]);
  // The lowest pad with a trigger or stick in use gives padIndex. Buttons alone do not count, and
  // with no such pad it stays 0 from the clear.
  for (int n = 0; n < kPadCount; ++n) {
    if (trigger_active[n] || stick_active[n]) {
      out.padIndex = uint32_t(n);
      break;
    }
  }
  return kCombinedPadState;
}

uint32_t MapPadButtons() {
  static constexpr struct {
    uint16_t pad;
    uint32_t game;
  } kMap[] = {
      {pad_button::kDpadUp, game_button::kUp},
      {pad_button::kDpadDown, game_button::kDown},
      {pad_button::kDpadLeft, game_button::kLeft},
      {pad_button::kDpadRight, game_button::kRight},
      {pad_button::kStart, game_button::kStart},
      {pad_button::kBack, game_button::kBack},
      {pad_button::kA, game_button::kA},
      {pad_button::kB, game_button::kB},
      {pad_button::kX, game_button::kX},
      {pad_button::kY, game_button::kY},
      {pad_button::kRightShoulder, game_button::kRightShoulder},
      {pad_button::kLeftShoulder, game_button::kLeftShoulder},
      {pad_button::kRightThumb, game_button::kRightThumb},
      {pad_button::kLeftThumb, game_button::kLeftThumb},
  };
  // This polls the controllers again and overwrites the combined record, so a call has side
  // effects on the scaled table's edges.
  const ScaledPadState& r = *GuestRef<ScaledPadState>(ReadControllerStates(0));
  uint16_t b = r.buttons;
  uint32_t mask = 0;
  for (auto [pad, game] : kMap) {
    if (b & pad) mask |= game;
  }
  // Any nonzero trigger value counts here, while the held words of ReadPadRecord need more than
  // kTriggerThreshold.
  if (r.rightTrigger != 0) mask |= game_button::kRightTrigger;
  if (r.leftTrigger != 0) mask |= game_button::kLeftTrigger;
  return mask;
}

uint32_t SetPadRumble(uint32_t ignored, uint32_t n, float left, float right) {
  GuestRef<console::XInputVibration> vibration(kPadVibrationRecord);
  // Only the low 16 bits of the converted word are kept; the levels SetVibrationLevel stores are
  // already clamped.
  vibration->left_motor_speed = uint16_t(TruncateToInt32(left * kMotorScale));
  vibration->right_motor_speed = uint16_t(TruncateToInt32(right * kMotorScale));
  return console::XInputSetState(n, kPadVibrationRecord);
}

uint32_t LookupPlayerOrder(int32_t n) {
  static constexpr uint32_t kOrder[] = {0, 1, 4, 2, 5, 3, 6, 7};
  // n counts from 1: 4 gives 2, and anything outside 1..8 gives 0.
  return n >= 1 && n <= 8 ? kOrder[n - 1] : 0;
}

}  // namespace game
