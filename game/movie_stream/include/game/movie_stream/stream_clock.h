// The stream handle's clocks: the clock record's set-up, its seven clock
// sources (indexed by option 15) and the external clock, the per-frame
// advance of the display and play counters, the clock reading and its
// refresh (in the display-tick step or when the game polls, by option 71),
// the clock-stall check, the interval statistics and the conversions; with
// them the library's tick clock, running time statistics and the rational
// helpers (multiply-divide, ratio comparison), and the frame pacing decision
// that says when a decoded picture is due.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

// --- Constants and data -----------------------------------------------------------

inline constexpr int32_t kClockSourceOption = 15;
inline constexpr int32_t kPacingToleranceOption = 46;
inline constexpr int32_t kClockStallLimitOption = 51;
inline constexpr int32_t kRefreshOnTickOption = 71;
inline constexpr int32_t kNoClockSourceIndex = 0;
inline constexpr int32_t kDisplayCounterSourceIndex = 1;
inline constexpr int32_t kStateOnlySourceIndex = 3;
inline constexpr int32_t kUserClockSourceIndex = 4;
inline constexpr int32_t kExternalClockSourceIndex = 5;
inline constexpr int32_t kExtraClockSourceIndex = 6;
inline constexpr int32_t kDefaultStepIncrement = 1000;
inline constexpr int32_t kNoTimeYet = -1;   // a reading (-1, 1)
inline constexpr int32_t kNoClock = -2;     // a reading (-2, 1)
inline constexpr int32_t kNoSample = -5;    // no sample, no picture yet
inline constexpr int32_t kStatStalled = 8;  // statistics words
inline constexpr int32_t kStatStallCount = 9;
inline constexpr uint32_t kFrameRateCodeCount = 16;
// The frame rates of the MPEG frame-rate codes 1 to 8, in thousandths of a
// frame per second (24000/1001, 30000/1001 and 60000/1001 as 23976, 29970
// and 59940); the other codes have none.
inline constexpr int32_t kFrameRatesOfCodes[kFrameRateCodeCount] = {0,     23976, 24000, 25000, 29970, 30000,
                                                                    50000, 59940, 60000, 0,     0,     0,
                                                                    0,     0,     0,     0};

// The clock layer's library-wide words, in the stream layer's data block.
struct StreamClockGlobals {
  be<int64_t> ticksPerSecond;   // 0: the rate of the last tick clock read, 0 = none yet
  be<int64_t> perfFrequency;    // 8: performance counter ticks per second; 1 = no counter
  be<int32_t> timerUsers;       // 16
  be<int32_t> timerMode;        // 20: -1 = no performance counter
  be<uint32_t> lastSyncClock;   // 24: the SyncClockRecord updated last
  be<uint32_t> clockLogBuffer;  // 28: 0 = no log
  be<int32_t> clockLogSize;     // 32
  be<uint32_t> clockLogWrite;   // 36: where the next line goes; 0 = the log is off
  be<uint32_t> clockLogFirstLine;  // 40
  be<int32_t> soundStatusWord;     // 44
};
static_assert(offsetof(StreamClockGlobals, timerUsers) == 16);
static_assert(offsetof(StreamClockGlobals, soundStatusWord) == 44);
inline constexpr uint32_t kStreamClockGlobalsAddress = kMovieStreamDataBlock + 0xC000;
inline GuestRef<StreamClockGlobals> ClockGlobals() { return GuestRef<StreamClockGlobals>(kStreamClockGlobalsAddress); }

// The clock layer's constants (ours by role), beside the decoder glue's in the
// stream layer's block: the frame-rate table (thousandths of a frame per
// second by the sequence header's frame-rate code), the time-code converter
// table (by rate code x 2 + drop flag), the average frame rate's start value,
// the performance timer's setting name and the clock log's header and line
// format texts.
inline constexpr uint32_t kStreamClockImageData = kMovieStreamDataBlock + 0xD000;
inline constexpr uint32_t kFrameRateTable = kStreamClockImageData;
inline constexpr uint32_t kTimeCodeConverterTable = kStreamClockImageData + 0x40;
inline constexpr uint32_t kTimeCodeConverterCount = 2 * kFrameRateCodeCount;
inline constexpr uint32_t kAverageFrameRateStart = kStreamClockImageData + 0xC0;
inline constexpr uint32_t kPerfTimerSettingName = kStreamClockImageData + 0xD0;
inline constexpr uint32_t kClockLogHeader = kStreamClockImageData + 0xE0;
inline constexpr uint32_t kClockLogHeaderSize = 274;
inline constexpr uint32_t kClockLogFormat = kStreamClockImageData + 0x200;
inline constexpr uint32_t kClockLogFormatSize = 256;
inline constexpr uint32_t kStreamClockImageDataEnd = kClockLogFormat + kClockLogFormatSize;
static_assert(kClockLogHeader + kClockLogHeaderSize <= kClockLogFormat);

// Frame rate of a frame-rate code, 0 for a code without one.
int32_t FrameRateOfCode(int32_t code);
// The handle's frame-rate code of its video sequence header (its current
// time code's rate code).
int32_t GetStreamFrameRateCode(uint32_t stream);

// --- Clock record -----------------------------------------------------------------

void InitClockRecord(uint32_t stream, uint32_t record);
void SetClockSource(uint32_t stream, uint32_t function, int32_t index);
int32_t SetUserClockSource(uint32_t stream, uint32_t function);
int32_t SetExtraClockSource(uint32_t stream, uint32_t function);
int32_t SetExternalClock(uint32_t stream, uint32_t function, int32_t wrap, uint32_t argument);

// Clock sources: (stream, time address, scale address) -> status.
int32_t NoClockSource(uint32_t stream, uint32_t time, uint32_t scale);
int32_t DisplayCounterClockSource(uint32_t stream, uint32_t time, uint32_t scale);
int32_t StateOnlyClockSource(uint32_t stream, uint32_t time, uint32_t scale);
int32_t ExternalClockSource(uint32_t stream, uint32_t time, uint32_t scale);
int32_t CheckClockState(uint32_t stream, uint32_t time, uint32_t scale);

void GetClockReading(uint32_t stream, uint32_t time, uint32_t scale);
int32_t IsDisplayCounterRunning(uint32_t stream);
int32_t IsPlayCounterRunning(uint32_t stream, uint32_t record);

void AdvanceClocksPerDisplayFrame(uint32_t stream);
void AdvanceDisplayCounters(uint32_t stream, int32_t scale, int32_t rate);
void AdvanceExternalTotal(uint32_t stream, int32_t scale, int32_t rate);
void GetFrameRateParts(uint32_t stream, uint32_t scale_out, uint32_t rate_out);
int32_t GetMovieFrameRate(uint32_t stream, uint32_t rate_out);

void ResetElapsedBase(uint32_t stream, uint32_t record);
void GetElapsedSinceBase(uint32_t stream, uint32_t record, uint32_t time, uint32_t scale);
int32_t IsClockStalledTooLong(uint32_t stream);
int32_t CheckClockStall(uint32_t stream);

void UpdateEventInterval(uint32_t record, int32_t time);
int32_t PredictNextEventTime(uint32_t record, int32_t time);

int32_t PtsToRate(uint32_t record, int32_t rate);
int32_t TimedEntryToRate(uint32_t record, int32_t rate, uint32_t present_out);
void SetSoundTimePair(uint32_t record, int32_t a, int32_t b);

// --- Refresh, display-tick step and polling ------------------------------------------

void RunStreamIdleStep();
void TickAllStreamHandles();
void TickStreamHandle(uint32_t stream);
// The game's poll: one handle, or every live one with 0 (the last non-zero
// result).
int32_t PollStreamClocks(uint32_t stream);
int32_t PollStreamHandleClock(uint32_t stream);
void RefreshClockReading(uint32_t stream);
int32_t ReadClockSource(uint32_t stream, uint32_t time, uint32_t scale);
// a x b / c in 64 bits, truncated to 32; c = 0 gives 0x7FFFFFFF when a and b
// have the same sign, else -0x80000000.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c);

// --- Tick clock, time statistics and rational helpers ---------------------------------

int64_t ReadClockTicks();
int64_t GetClockTicksPerSecond();
// {sum, minimum, maximum, count}: 28 bytes, kept with a stride of 32.
struct TimeStats {
  be<int64_t> sum;
  be<int64_t> minimum;
  be<int64_t> maximum;
  be<int32_t> count;
};
static_assert(sizeof(TimeStats) == 28);
void InitTimeStats(uint32_t stats);
void AddTimeSample(uint32_t stats, int64_t value);
// a x b / c rounded half away from zero (the product in 128 bits); c = 0
// saturates by the sign of a x b.
int64_t MulDivRound64(int64_t a, int64_t b, int64_t c);
// 1 when a x d <= b x c (64-bit products): a/b not later than c/d.
int32_t RatioAtMost(int32_t a, int32_t b, int32_t c, int32_t d);

// --- Frame pacing -------------------------------------------------------------------

void IsFrameTimeDue(uint32_t stream, int32_t time, int32_t scale, uint32_t due_out, int32_t look_ahead);
void IsFrameDueOnPlayCounter(uint32_t stream, int32_t time, int32_t scale, uint32_t due_out);
void DecideFrameInWindow(uint32_t stream, int32_t time, int32_t scale, int32_t now, int32_t clock_scale,
                         uint32_t due_out);
int32_t IsNextFrameDue(uint32_t stream);

void WriteStreamClockImageData();
void WriteStreamClockTables();
void RegisterStreamClockRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
