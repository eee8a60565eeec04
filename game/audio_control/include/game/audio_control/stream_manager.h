// The stream manager: one streamed track at a time on its own stream slot,
// with fade-out, pause, resume, stop, a pending track, and tracks that live
// in content packages (opened, searched for their first file and closed
// again with overlapped requests that the per-frame update polls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/overlapped.h"
#include "game/audio_control/stream_slots.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Track numbers: 0-15 entries of the slot's stream file, 16-79 content
// tracks, 80 and above refused.
inline constexpr int32_t kFirstContentTrack = 16;
inline constexpr int32_t kTrackLimit = 80;
inline constexpr uint32_t kContentTrackCount = 64;
// The content states.
inline constexpr int32_t kContentIdle = 0;
inline constexpr int32_t kContentOpening = 1;
inline constexpr int32_t kContentCloseRequested = 2;
inline constexpr int32_t kContentClosing = 3;
// The milliseconds one update takes off a fade.
inline constexpr int32_t kFadeStepMs = 16;
// The full stream level (K1) and the lowest level of a fade (K0).
inline constexpr float kStreamFullLevel = 1.0f;
inline constexpr float kStreamFadeFloor = 0.0f;
inline constexpr uint32_t kContentUserNone = 254;
inline constexpr uint32_t kContentOpenExistingFlags = 3;
inline constexpr uint32_t kRequestPending = 997;

struct StreamManagerRecord {
  be<uint32_t> classTable;
  StreamSlot slot;
  be<int32_t> track;
  be<int32_t> pendingTrack;
  uint8_t paused;
  uint8_t stopWhileOpening;
  uint8_t reserved[70];
  be<int32_t> contentState;
  be<int32_t> fadeTotal;
  be<int32_t> fadeRemaining;
  be<float> level;
  char fileName[256];
  be<uint32_t> contentRecord;
  console::XOverlapped overlapped;
};
static_assert(offsetof(StreamManagerRecord, slot) == 4);
static_assert(offsetof(StreamManagerRecord, track) == 284);
static_assert(offsetof(StreamManagerRecord, pendingTrack) == 288);
static_assert(offsetof(StreamManagerRecord, paused) == 292);
static_assert(offsetof(StreamManagerRecord, stopWhileOpening) == 293);
static_assert(offsetof(StreamManagerRecord, contentState) == 364);
static_assert(offsetof(StreamManagerRecord, fadeTotal) == 368);
static_assert(offsetof(StreamManagerRecord, fadeRemaining) == 372);
static_assert(offsetof(StreamManagerRecord, level) == 376);
static_assert(offsetof(StreamManagerRecord, fileName) == 380);
static_assert(offsetof(StreamManagerRecord, contentRecord) == 636);
static_assert(offsetof(StreamManagerRecord, overlapped) == 640);
static_assert(sizeof(StreamManagerRecord) == 668);

// The content track table: 64 content-data records (308 bytes) for tracks
// 16 to 79; an empty file name marks an entry without content.
inline constexpr uint32_t kContentTrackTable = kAudioControlDataBlock + 0x1000;
inline constexpr uint32_t kContentDataSize = 308;
inline constexpr uint32_t kContentFileNameOffset = 264;

// The class of the stream manager (its one slot, 0, the deleting
// destructor), a table of our own.
inline constexpr uint32_t kStreamManagerClass = kAudioControlDataBlock + 0x260;
// The static initialiser's position (the manager is built before main).
inline constexpr int kStreamManagerPosition = 4;

// The record's construction: cleared, its slot reset, its class, no track.
void ConstructStreamManager(uint32_t manager);
// The destructor: its class stored back, then the slot's (empty)
// destructor. The deleting form (class slot 0) then frees the manager when
// bit 0 of `flags` is set; it returns the manager.
void DestroyStreamManager(uint32_t manager);
uint32_t DeleteStreamManager(uint32_t manager, uint32_t flags);
// The static initialiser: the slot reset, the class, InitStreamManager on
// the game's manager, and its exit routine (the destructor) registered.
void StreamManagerInitialiser();
void StreamManagerExitRoutine();
void RegisterStreamManagerRoutines(rex::FunctionTableBuilder& builder);
void InitStreamManager(uint32_t manager);
void UpdateStreamManager(uint32_t manager);
void StopManagedStream(uint32_t manager);  // StopStreamTrack, PollStreamSlot elsewhere
int32_t StartStreamFadeOut(uint32_t manager, int32_t duration_ms);  // SetStreamTimeout elsewhere
int32_t ResumeManagedStream(uint32_t manager);  // ResumeStreamSlot elsewhere
int32_t RequestStreamTrack(uint32_t manager, uint32_t track);
int32_t OpenStreamContent(uint32_t manager, int32_t track);
// Writes root name + ":\" + the name of the package's first regular file
// (at most 255 characters and the terminator) into `file_name`; unchanged
// when the package has none.
void EnumerateContentFiles(uint32_t manager, uint32_t root_name, uint32_t file_name);
void PauseStreamSlot(uint32_t manager);
uint8_t IsManagedStreamStopped(uint32_t manager);  // IsStreamTrackIdle elsewhere


}  // namespace game
