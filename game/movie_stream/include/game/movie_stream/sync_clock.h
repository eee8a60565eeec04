// The sound-synchronised presentation clock of a stream handle: it runs on
// the performance counter from an anchor, follows the sound position
// (drift averaged over a window and corrected in half-frame steps, a large
// jump re-anchors), holds while paused and never goes back; with it the
// library's performance timer (a use count and a mode word) and the clock
// log that keeps a line per update in a configured buffer.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"

namespace game {

struct RationalTime {
  be<int64_t> numerator;
  be<int64_t> denominator;
};
static_assert(sizeof(RationalTime) == 16);

inline constexpr uint32_t kDriftSlots = 60;

struct SyncClockRecord {
  be<int32_t> enabled;                  // 0
  be<int32_t> paused;                   // 4
  be<int32_t> running;                  // 8
  be<int32_t> followAudio;              // 12
  be<int32_t> windowSize;               // 16: 1-60
  be<int32_t> windowIndex;              // 20
  be<int32_t> driftSamples[kDriftSlots];  // 24
  RationalTime lastAudioTime;           // 264
  RationalTime lastSystemTime;          // 280
  RationalTime lastOutputTime;          // 296
  RationalTime framePeriod;             // 312
  RationalTime resyncThreshold;         // 328
  RationalTime startOffset;             // 344
  RationalTime restartOffset;           // 360
  be<int64_t> anchorTicks;              // 376: -1 = never anchored
  be<int64_t> anchorTime;               // 384
  be<int64_t> highestAudio;             // 392
  be<int32_t> holdCount;                // 400
  be<int32_t> aheadSteps;               // 404
  be<int32_t> behindSteps;              // 408
  be<int32_t> windowResets;             // 412
  be<int32_t> resyncCount;              // 416
  be<int32_t> pushedMean;               // 420
  be<int32_t> currentMean;              // 424
  be<int32_t> maxHeldDiff;              // 428
  be<int32_t> minHeldDiff;              // 432
  be<int32_t> maxRunDiff;               // 436
  be<int32_t> minRunDiff;               // 440
};
static_assert(offsetof(SyncClockRecord, lastAudioTime) == 264);
static_assert(offsetof(SyncClockRecord, anchorTicks) == 376);
static_assert(offsetof(SyncClockRecord, holdCount) == 400);
static_assert(sizeof(SyncClockRecord) == kSyncClockRecordSize);

void InitSyncClock(uint32_t record);
void SetSyncClockEnabled(uint32_t record, int32_t value);
void SetSyncFollowAudio(uint32_t record, int32_t value);
void SetFramePeriod(uint32_t record, uint32_t time);
void SetResyncThreshold(uint32_t record, uint32_t time);
void SetStartOffset(uint32_t record, uint32_t time);
void SetRestartOffset(uint32_t record, uint32_t time);
// n above the window's 60 slots is limited to 60 (logged once); 0 or less
// is not stored.
void SetDriftWindowSize(uint32_t record, int32_t n);
void ResetDriftWindow(uint32_t record);
int32_t PushDriftSample(uint32_t record, int32_t sample);
int32_t ShiftDriftSamples(uint32_t record, int32_t correction);
int32_t AverageDrift(uint32_t record);
void AddSyncClockTime(uint32_t record, uint32_t time);
// audio is raised in place to the highest sound time seen.
void UpdateSyncClock(uint32_t record, uint32_t audio, uint32_t system, uint32_t out);

void InitPerfTimer(int32_t mode);
void ReleasePerfTimer();
int64_t ReadPerfCounter();
int64_t GetPerfFrequency();
void SetPerfFrequency(int64_t value);
int32_t IsPerfTimerCoarse();

// The clock log: the buffer is a build-time setting (0 = none); tests
// configure one. A buffer smaller than the header and 1,024 bytes keeps the
// log off (logged).
void SetClockLogBuffer(uint32_t buffer, int32_t size);
void BeginClockLog();
void WriteClockLogLine(uint32_t record);
void SetClockLogSoundStatus(int32_t status);

void WriteSyncClockImageData();

}  // namespace game
