// End of playback, stalls, statistics and timing of a stream handle: the
// end tests that finish a playing handle (end time, streams completed,
// clock stall, stop time, stop request), the stall that pauses the handle
// through its pause nesting when the clock has overtaken the decoded
// pictures and resumes it once enough is buffered, the presentation-time
// test of a picture, the picture counters with their notify callbacks and
// the timing block with its average frame rate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_handle.h"

namespace game {

struct StreamStatistics {
  be<int32_t> decodedPictures;   // 0
  be<int32_t> skippedPictures;   // 1
  be<int32_t> words2[2];         // 2
  be<int32_t> repeatedB;         // 4
  be<int32_t> repeatedP;         // 5
  be<int32_t> framesOut;         // 6
  be<int32_t> framesBack;        // 7
  be<int32_t> stalled;           // 8
  be<int32_t> stallCount;        // 9
  be<int32_t> videoWait;         // 10
  be<int32_t> words11[3];        // 11
  be<int64_t> records[4][3];     // 14: four records of three doublewords
  be<int32_t> words38[4];        // 38
};
static_assert(offsetof(StreamStatistics, stalled) == 4 * kStatStalled);
static_assert(offsetof(StreamStatistics, records) == 56);
static_assert(sizeof(StreamStatistics) == 4 * kStreamStatisticsWords);

struct TimingRecord {
  TimeStats stats;
  be<uint32_t> pad;
};
static_assert(sizeof(TimingRecord) == 32);

struct StreamTimingBlock {
  TimingRecord records[6];        // 0: records 0-4 of the stage handlers, 5 the state step
  be<int64_t> firstFrameTime;     // 192: clock ticks
  be<int64_t> lastTime;           // 200
  be<int64_t> clockFrequency;     // 208
  be<int32_t> frameCount;         // 216
  be<float> averageFrameRate;     // 220
};
static_assert(offsetof(StreamTimingBlock, firstFrameTime) == 192);
static_assert(offsetof(StreamTimingBlock, averageFrameRate) == 220);
static_assert(sizeof(StreamTimingBlock) == kStreamTimingBlockSize);

inline StreamStatistics& StatisticsOf(uint32_t stream) {
  return *GuestRef<StreamStatistics>(rex::HostToGuest(StreamAt(stream).statistics));
}
inline StreamTimingBlock& TimingOf(uint32_t stream) {
  return *GuestRef<StreamTimingBlock>(rex::HostToGuest(StreamAt(stream).timingBlock));
}

// The end tests in order; the first that holds finishes playback (its
// result); 0 when none holds.
int32_t CheckPlaybackEnd(uint32_t stream);
int32_t IsEndTimeReached(uint32_t stream);
int32_t AreStreamsFinished(uint32_t stream);
int32_t IsClockStallEnd(uint32_t stream);
int32_t IsStopTimeReached(uint32_t stream);
int32_t ReadClockWithOffset(uint32_t stream, uint32_t time, uint32_t scale);
int32_t GetAdjustedClockReading(uint32_t stream, uint32_t time, uint32_t scale);

// Under the stream lock: pauses on a stall's start, resumes at its end.
int32_t UpdateStall(uint32_t stream);
int32_t IsStallStarting(uint32_t stream);
int32_t IsStallOver(uint32_t stream);
int32_t AnyStreamEnded(uint32_t stream);
int32_t IsVideoInputFull(uint32_t stream);
int32_t IsSoundInputFull(uint32_t stream);

void CountDecodedPictures(uint32_t stream, int32_t n, uint32_t value);
void CountSkippedPictures(uint32_t stream, int32_t n, uint32_t value);
void UpdateAverageFrameRate(uint32_t stream);
void InitStreamTimingBlock(uint32_t stream);
void ClearStreamStatistics(uint32_t statistics);
void ClearThreeDoublewords(uint32_t address);

int32_t IsFrameTimeDueByOptions(uint32_t stream, int32_t time, int32_t scale);
int32_t IsFrameInfoDue(uint32_t stream, uint32_t payload);

}  // namespace game
