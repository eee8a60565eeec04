// What the race frame calls of the race's cameras. The set's step routines
// are not built yet: each routine here does only what is stated.
#pragma once

#include <cstdint>

namespace game {

// Offsets within a CameraSet (20,784 bytes) that the race frame reads and
// writes.
inline constexpr uint32_t kCameraSetFlagByteOffset = 20597;   // the controller's camera flag, per frame
inline constexpr uint32_t kCameraSetModeSwitchOffset = 20556;  // non-zero: the mode word is +20608
inline constexpr uint32_t kCameraSetModeWordAOffset = 20608;
inline constexpr uint32_t kCameraSetModeWordBOffset = 20648;

// Stores 1000 into CameraTimer1000 (camera_set.h).
void ResetCameraGlobalTo1000();
// One intro camera step of the set; non-zero once the intro has finished.
// Not built yet: there is no intro, so it reports the end at once.
int32_t StepCameraSetB(uint32_t set);
// One step of the player view of the set. Not built yet: does nothing.
void UpdatePlayerView(uint32_t set);
// The held left/right direction of a controller record: -1, 0 or 1. Not
// built yet: 0.
int32_t ReadHeldButtonAxis(uint32_t record);

}  // namespace game
