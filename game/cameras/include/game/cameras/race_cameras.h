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

// Looks up the set's two named camera data entries (+20536, +20540); the
// result goes to the RaceDescription. Not built yet: stores nothing, 0.
uint32_t BindCameraData(uint32_t set);
// Sets the camera set up for one player (set, main view, second view,
// player car, start-order car table, car count, special-presentation flag,
// set-up word, then six words). Not built yet: does nothing.
void SetupCameraSet(uint32_t set, uint32_t main_view, uint32_t second_view, uint32_t car, uint32_t cars,
                    int32_t car_count, int32_t special, uint32_t setup_word, uint32_t word9, uint32_t word10,
                    uint32_t word11, uint32_t word12, uint32_t word13, uint32_t word14);

// Stores 1000 into CameraTimer1000 (camera_set.h).
void ResetCameraGlobalTo1000();
// One intro camera step of the set; non-zero once the intro has finished.
// Not built yet: there is no intro, so it reports the end at once.
int32_t StepCameraSetB(uint32_t set);
// One step of the player view of the set. Not built yet: does nothing.
void UpdatePlayerView(uint32_t set);
// The step of two button pairs of the controller record's pressed word
// (+20): +1 for 0x10, else -1 for 0x40; plus +1 for 0x40000, else -1 for
// 0x80000. From -2 to 2.
int32_t ReadHeldButtonAxis(uint32_t record);

}  // namespace game
