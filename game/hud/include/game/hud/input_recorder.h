// Input recorders: the game actions of one controller frame by frame, the
// change of each value since the last frame written as coded bytes on
// streams 0 to 8 of the recorder's own stream store, and played back from
// them. The game-state object holds five; a player car reads the current
// frame's values (car +0x1E30 points at a recorder: the car's
// PlayerControlState).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/coded_streams.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kInputRecorderSize = 134232;
inline constexpr uint32_t kRecorderStreams = 9;
inline constexpr uint32_t kRecorderRecording = 0;
inline constexpr uint32_t kRecorderPlaying = 1;

struct InputRecorder {
  be<uint32_t> mode;        // 0 recording, 1 playing back, other: idle
  be<uint32_t> invert;      // non-zero: the steering value is negated when recorded
  be<uint32_t> controller;  // the bound ControllerRecord
  CodedStreamStore store;
  uint8_t unusedC1C[8];
  // The current frame's values; the car's names for those it reads.
  be<int32_t> throttle;       // A: action 2 (stream 0)
  be<int32_t> brake;          // B: action 3 (stream 1)
  be<int32_t> steering;       // S: actions 0 and 1 (streams 2 and 3)
  be<int32_t> shift;          // D: action 4 (packed in I)
  be<int32_t> firstSwitch;    // E: action 7 (packed in I)
  be<int32_t> secondSwitch;   // F: action 8 (packed in I)
  be<int32_t> copiedWord;     // G: action 6's state, not recorded
  be<int32_t> edge2;          // action 2's raw edge word (stream 4)
  be<int32_t> edge3;          // action 3's (stream 5)
  be<int32_t> edge0;          // action 0's (stream 6)
  be<int32_t> controllerByte; // H (stream 7)
  be<int32_t> packedFlags;    // I = D (3 for -1) | E << 2 | F << 3 (stream 8)
  uint8_t blocks[kMaxStreamBlocks * kStreamBlockBytes];  // the store's data area
  be<uint32_t> vibrationWord;  // the race modes' copy of a controller setting
};
static_assert(offsetof(InputRecorder, store) == 12);
static_assert(offsetof(InputRecorder, store) + offsetof(CodedStreamStore, coder) == 0xC14);
static_assert(offsetof(InputRecorder, throttle) == 0xC24);
static_assert(offsetof(InputRecorder, copiedWord) == 0xC3C);
static_assert(offsetof(InputRecorder, packedFlags) == 0xC50);
static_assert(offsetof(InputRecorder, blocks) == 0xC54);
static_assert(offsetof(InputRecorder, vibrationWord) == 0x20C54);
static_assert(sizeof(InputRecorder) == kInputRecorderSize);

// Frames recorded: stream 0's written byte count (a byte each frame).
inline constexpr uint32_t kRecorderFrameCount =
    offsetof(InputRecorder, store) + offsetof(CodedStreamStore, streams) + offsetof(CodedStream, writtenCount);
static_assert(kRecorderFrameCount == 2104);

inline constexpr uint32_t RecorderStore(uint32_t recorder) { return recorder + offsetof(InputRecorder, store); }

// The store with its 512 blocks. Returns the recorder.
uint32_t ConstructInputRecorder(uint32_t recorder);
void DestroyInputRecorder(uint32_t recorder);
// Binds controller record n (0 to 3); any other n changes nothing.
void BindRecorderController(uint32_t recorder, int32_t n);
void StartInputRecorder(uint32_t recorder, uint32_t mode, uint32_t invert);
void StepInputRecorder(uint32_t recorder);
void FinishInputRecorder(uint32_t recorder);
void ForwardFinishInputRecorder(uint32_t recorder);
// Frees streams 1 to 8 (stream 0 stays).
void FreeRecorderStreams(uint32_t recorder);

// The race modes know a recorder as the player's HUD slot object (the car's
// +0x1E30): their names for the recorder's routines.
using HudSlotObject = InputRecorder;
inline void ResetSlotsForMode(uint32_t object, uint32_t mode, uint32_t value) { StartInputRecorder(object, mode, value); }
inline void FreeSlotChainForMode(uint32_t object) { FreeRecorderStreams(object); }
inline void BuildSlotListForMode(uint32_t object) { StepInputRecorder(object); }
inline void ForwardSlotStoreUpdate(uint32_t object) { ForwardFinishInputRecorder(object); }
inline void BindPlayerRecord(uint32_t object, int32_t n) { BindRecorderController(object, n); }

}  // namespace game
