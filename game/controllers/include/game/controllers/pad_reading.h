// The lowest controller layer: the four controllers read through the system
// library into per-controller records of raw and derived values, the merged
// record of the selected controllers, the game's 16-bit button mask, and the
// motor levels sent to a controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/controllers/controller_globals.h"
#include "game/support/guest.h"
#include "rex/input/gamepad.h"

namespace game {

// Console button bits of the gamepad record.
namespace pad_button = rex::input::button;

inline constexpr int kPadCount = 4;
inline constexpr uint32_t kPadCapabilitiesSize = 20;
// A trigger byte above this counts as held.
inline constexpr uint8_t kTriggerThreshold = 30;
// Stick values within +-kStickDeadZone count as centred.
inline constexpr int16_t kStickDeadZone = 7864;

// Stored constants of the stick scaling and the motor scaling: both full
// deflections give magnitude 1.0, level 1.0 gives full motor speed.
inline constexpr float kStickAxisScale = 1.0f / 24903.0f;
inline constexpr float kStickAxisNegativeOffset = 1.0f;
inline constexpr float kStickAxisZero = 0.0f;
inline constexpr float kMotorScale = 65535.0f;

// One controller's record (84 bytes).
struct PadState {
  be<uint16_t> buttons;
  uint8_t leftTrigger;
  uint8_t rightTrigger;
  be<int16_t> thumbLX;
  be<int16_t> thumbLY;
  be<int16_t> thumbRX;
  be<int16_t> thumbRY;
  be<int16_t> stickLX;  // raw value >> 7
  be<int16_t> stickLY;
  be<int16_t> stickRX;
  be<int16_t> stickRY;
  be<uint16_t> leftTriggerValue;
  be<uint16_t> rightTriggerValue;
  be<uint16_t> heldButtons;
  uint8_t pad0[2];
  be<uint32_t> leftTriggerHeld;
  be<uint32_t> rightTriggerHeld;
  be<uint16_t> pressedButtons;
  uint8_t pad1[2];
  be<uint32_t> leftTriggerPressed;
  be<uint32_t> rightTriggerPressed;
  uint8_t capabilities[kPadCapabilitiesSize];
  be<uint32_t> connected;
  be<uint32_t> justConnected;
  be<uint32_t> justDisconnected;
  be<uint32_t> padIndex;
};
static_assert(sizeof(PadState) == 84);
static_assert(offsetof(PadState, thumbLX) == 4);
static_assert(offsetof(PadState, stickLX) == 12);
static_assert(offsetof(PadState, leftTriggerValue) == 20);
static_assert(offsetof(PadState, heldButtons) == 24);
static_assert(offsetof(PadState, leftTriggerHeld) == 28);
static_assert(offsetof(PadState, pressedButtons) == 36);
static_assert(offsetof(PadState, leftTriggerPressed) == 40);
static_assert(offsetof(PadState, capabilities) == 48);
static_assert(offsetof(PadState, connected) == 68);
static_assert(offsetof(PadState, padIndex) == 80);

struct PadStateTable {
  PadState pads[kPadCount];
  be<uint32_t> initialised;
};
static_assert(sizeof(PadStateTable) == 340);
static_assert(offsetof(PadStateTable, initialised) == 336);

// The same with dead-zone corrected float sticks in place of the shifted
// sticks and the widened triggers (88 bytes).
struct ScaledPadState {
  be<uint16_t> buttons;
  uint8_t leftTrigger;
  uint8_t rightTrigger;
  be<int16_t> thumbLX;
  be<int16_t> thumbLY;
  be<int16_t> thumbRX;
  be<int16_t> thumbRY;
  be<float> axisLX;
  be<float> axisLY;
  be<float> axisRX;
  be<float> axisRY;
  be<uint16_t> heldButtons;
  uint8_t pad0[2];
  be<uint32_t> leftTriggerHeld;
  be<uint32_t> rightTriggerHeld;
  be<uint16_t> pressedButtons;
  uint8_t pad1[2];
  be<uint32_t> leftTriggerPressed;
  be<uint32_t> rightTriggerPressed;
  uint8_t capabilities[kPadCapabilitiesSize];
  be<uint32_t> connected;
  be<uint32_t> justConnected;
  be<uint32_t> justDisconnected;
  be<uint32_t> padIndex;
};
static_assert(sizeof(ScaledPadState) == 88);
static_assert(offsetof(ScaledPadState, axisLX) == 12);
static_assert(offsetof(ScaledPadState, heldButtons) == 28);
static_assert(offsetof(ScaledPadState, leftTriggerHeld) == 32);
static_assert(offsetof(ScaledPadState, pressedButtons) == 40);
static_assert(offsetof(ScaledPadState, leftTriggerPressed) == 44);
static_assert(offsetof(ScaledPadState, capabilities) == 52);
static_assert(offsetof(ScaledPadState, connected) == 72);
static_assert(offsetof(ScaledPadState, padIndex) == 84);

// The default scaled table with its own initialised flag.
struct ScaledPadStateTable {
  ScaledPadState pads[kPadCount];
  be<uint32_t> initialised;
};
static_assert(sizeof(ScaledPadStateTable) == 356);

// GameButtons: the 16-bit mask of MapPadButtons.
namespace game_button {
inline constexpr uint32_t kUp = 0x0001;
inline constexpr uint32_t kDown = 0x0002;
inline constexpr uint32_t kLeft = 0x0004;
inline constexpr uint32_t kRight = 0x0008;
inline constexpr uint32_t kStart = 0x0010;
inline constexpr uint32_t kBack = 0x0020;
inline constexpr uint32_t kA = 0x0040;
inline constexpr uint32_t kB = 0x0080;
inline constexpr uint32_t kX = 0x0100;
inline constexpr uint32_t kY = 0x0200;
inline constexpr uint32_t kRightShoulder = 0x0400;
inline constexpr uint32_t kLeftShoulder = 0x0800;
inline constexpr uint32_t kRightTrigger = 0x1000;
inline constexpr uint32_t kLeftTrigger = 0x2000;
inline constexpr uint32_t kRightThumb = 0x4000;
inline constexpr uint32_t kLeftThumb = 0x8000;
}  // namespace game_button

// Reads the four controllers into a PadStateTable.
void ReadPads(uint32_t table);
// Reads the four controllers into four ScaledPadState records (0: the
// default table).
void ReadPadsScaled(uint32_t table);
float ScaleStickAxis(int16_t value);
// Merges the connected controllers selected by mask (0: all) into the
// CombinedPadState and returns its address.
uint32_t ReadControllerStates(uint32_t mask);
// The GameButtons of all controllers combined.
uint32_t MapPadButtons();
// Sends two motor levels to controller n; the first argument is not read.
uint32_t SetPadRumble(uint32_t ignored, uint32_t n, float left, float right);
uint32_t LookupPlayerOrder(int32_t n);

inline GuestRef<PadStateTable> ThePadStateTable() { return GuestRef<PadStateTable>(kPadStateTable); }

}  // namespace game
