// What the race frame calls of the race's cameras. The camera sets and their
// cameras are not built yet: each routine here does only what is stated.
#pragma once

#include <cstdint>

namespace game {

// Offsets within a CameraSet (20,784 bytes) that the race frame reads and
// writes.
inline constexpr uint32_t kCameraSetFlagByteOffset = 20597;   // the controller's camera flag, per frame
inline constexpr uint32_t kCameraSetModeSwitchOffset = 20556;  // non-zero: the mode word is +20608
inline constexpr uint32_t kCameraSetModeWordAOffset = 20608;
inline constexpr uint32_t kCameraSetModeWordBOffset = 20648;

// The view-target part of a view (the first 272 bytes of a RaceView, two of
// them in the race scene).
inline constexpr uint32_t kViewTargetSize = 272;
// Constructs the view target. Not built yet: clears its 272 bytes.
void InitViewTarget(uint32_t target, uint32_t flags);
// Restores the view target's class word. Not built yet: does nothing.
void DestroyViewTarget(uint32_t target);

// Constructs a camera set. Not built yet: clears its 20,784 bytes (no class
// words, no cameras).
void CreateCameraSet(uint32_t set);
// The camera class's destructor body on one camera of a set (a 1,028-byte
// member or the member at +260); frees nothing. Not built yet: does nothing.
void DestroyCameraKind1(uint32_t camera);
// Runs slot 2 of each of the set's ten cameras. Not built yet (the sets have
// no cameras): does nothing.
void ShutdownCameraSet(uint32_t set);
// The address of the base camera class table, stored into a set's embedded
// members and the set itself when it is destroyed. Not built yet: a table of
// our data whose one slot is 0.
uint32_t BaseCameraClassTable();

// Resets the camera global to its start value (1000). Not built yet: there
// is no camera global.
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
