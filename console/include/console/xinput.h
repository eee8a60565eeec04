// The console's controller calls, on guest addresses, answered by the
// runtime's input system. Statuses are the console's: 0 success, 1167 device
// not connected, 160 bad arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"
#include "rex/input/gamepad.h"

namespace console {

inline constexpr uint32_t kXInputSuccess = rex::input::kStatusSuccess;
inline constexpr uint32_t kXInputBadArguments = rex::input::kStatusBadArguments;
inline constexpr uint32_t kXInputDeviceNotConnected = rex::input::kStatusDeviceNotConnected;

// Capabilities flag: gamepads only.
inline constexpr uint32_t kXInputFlagGamepad = rex::input::kCapabilityFlagGamepad;

// The gamepad record (12 bytes, big-endian).
struct XInputGamepad {
  rex::be<uint16_t> buttons;
  uint8_t left_trigger;
  uint8_t right_trigger;
  rex::be<int16_t> thumb_lx;
  rex::be<int16_t> thumb_ly;
  rex::be<int16_t> thumb_rx;
  rex::be<int16_t> thumb_ry;
};
static_assert(sizeof(XInputGamepad) == 12);
static_assert(offsetof(XInputGamepad, left_trigger) == 2);
static_assert(offsetof(XInputGamepad, thumb_lx) == 4);
static_assert(offsetof(XInputGamepad, thumb_ry) == 10);

// The controller state record: a packet number, then the gamepad.
struct XInputState {
  rex::be<uint32_t> packet_number;
  XInputGamepad gamepad;
};
static_assert(sizeof(XInputState) == 16);
static_assert(offsetof(XInputState, gamepad) == 4);

// The capabilities record (20 bytes).
struct XInputCapabilities {
  uint8_t type;
  uint8_t subtype;
  rex::be<uint16_t> flags;
  XInputGamepad gamepad;
  rex::be<uint16_t> left_motor_speed;
  rex::be<uint16_t> right_motor_speed;
};
static_assert(sizeof(XInputCapabilities) == 20);
static_assert(offsetof(XInputCapabilities, gamepad) == 4);
static_assert(offsetof(XInputCapabilities, left_motor_speed) == 16);

// The vibration record: left (low-frequency) and right motor speeds.
struct XInputVibration {
  rex::be<uint16_t> left_motor_speed;
  rex::be<uint16_t> right_motor_speed;
};
static_assert(sizeof(XInputVibration) == 4);

// Fills the state record at `state` for controller 0..3. A controller that
// is not there answers 1167 and leaves the record as it was.
uint32_t XInputGetState(uint32_t user_index, uint32_t state);
// Fills the capabilities record at `capabilities` (flags 0 or gamepads only).
uint32_t XInputGetCapabilities(uint32_t user_index, uint32_t flags, uint32_t capabilities);
// Sends the vibration record at `vibration` to controller 0..3.
uint32_t XInputSetState(uint32_t user_index, uint32_t vibration);

}  // namespace console
