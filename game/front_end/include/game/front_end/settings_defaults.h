// The progress and settings block's defaults for a fresh profile and the
// application of its options to the controllers and the sound system. Both
// take the address of the one global block (kProgressBlock) and keep nothing.
#pragma once

#include <cstdint>

namespace game {

// Fills the block with the defaults: the default player name (or the
// signed-in user's, formatted within the 32-byte field), the race set-up,
// option, layout, volume and progression words; the reward marks after the
// selected event list keep their values. With the item table registered the
// best times are reset too.
void ResetGameSettings(uint32_t block);
// The static initialiser of the ProgressBlock (position
// kProgressBlockPosition, after the ControllerRecords and the DataRegistry
// that ResetGameSettings reads): its defaults, said in the log; its exit
// routine puts the progress record's class table back.
void ProgressBlockInitialiser();
void ProgressBlockExitRoutine();
inline constexpr int kProgressBlockPosition = 166;
// Resets each pad's buttons to its layout, switches vibration on or off,
// and passes the three volume levels, the sound mode (1 and 2 exchanged)
// and the output configuration on to the sound settings.
void ApplyOptionSettings(uint32_t block);
// Stops a pad's vibration (its controller record's channel, record + 4):
// with the active layout slot below 2 and that slot's switch 1, the motors of
// a pad mapped to a user go to the lowest level; the switch becomes 0.
void StopPadVibration(uint32_t channel);

}  // namespace game
