// The console's gamepad as the runtime's input system hands it over: the
// button bits, one reading, the motor speeds and the statuses of the
// controller calls.
#pragma once

#include <cstdint>

namespace rex::input {

inline constexpr uint32_t kUserCount = 4;

// Console statuses of the controller calls.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusBadArguments = 160;
inline constexpr uint32_t kStatusDeviceNotConnected = 1167;

// Capabilities flag of the calls: gamepads only.
inline constexpr uint32_t kCapabilityFlagGamepad = 1;

// Button bits of the console's gamepad record.
namespace button {
inline constexpr uint16_t kDpadUp = 0x0001;
inline constexpr uint16_t kDpadDown = 0x0002;
inline constexpr uint16_t kDpadLeft = 0x0004;
inline constexpr uint16_t kDpadRight = 0x0008;
inline constexpr uint16_t kStart = 0x0010;
inline constexpr uint16_t kBack = 0x0020;
inline constexpr uint16_t kLeftThumb = 0x0040;
inline constexpr uint16_t kRightThumb = 0x0080;
inline constexpr uint16_t kLeftShoulder = 0x0100;
inline constexpr uint16_t kRightShoulder = 0x0200;
inline constexpr uint16_t kA = 0x1000;
inline constexpr uint16_t kB = 0x2000;
inline constexpr uint16_t kX = 0x4000;
inline constexpr uint16_t kY = 0x8000;
inline constexpr uint16_t kAll = 0xF3FF;
}  // namespace button

// One reading of a gamepad, in host order.
struct Gamepad {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;
  friend bool operator==(const Gamepad&, const Gamepad&) = default;
};

// Motor speeds: left is the low-frequency motor, right the high-frequency one.
struct Vibration {
  uint16_t left_motor_speed = 0;
  uint16_t right_motor_speed = 0;
  friend bool operator==(const Vibration&, const Vibration&) = default;
};

}  // namespace rex::input
