// The handle's SyncBlock and the AttachedPlaybackInfo it may point to: a
// record the movie glue keeps outside the handle (it survives a rebuild)
// with a copy of the movie header information, the information records of
// the system, video and sound streams, and the movie's average data rate in
// bytes per second, derived once at start and again whenever a value it
// rests on changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/header_info.h"
#include "game/support/guest.h"

namespace game {

struct SyncBlock {
  be<uint32_t> attachedInfo;     // 0: AttachedPlaybackInfo, 0 = none
  be<uint32_t> reserved;         // 4
  be<int32_t> limitNumerator;    // 8: -3 = not set
  be<int32_t> limitDenominator;  // 12
};
static_assert(sizeof(SyncBlock) == 16);

// A stream's information record; the words after the first three are the
// movie glue's.
inline constexpr uint32_t kStreamRateRecordBytes = 64;
struct StreamRateRecord {
  be<int32_t> ready;      // 0: taken flag (system) / filled flag (video, sound)
  be<int32_t> dataRate;   // 4: bytes per second
  be<int32_t> rateKnown;  // 8: 1 = a constant, known rate
  uint8_t glue[kStreamRateRecordBytes - 12];
};
static_assert(sizeof(StreamRateRecord) == kStreamRateRecordBytes);

struct AttachedPlaybackInfo {
  be<int32_t> started;             // 0
  be<int32_t> startDataRate;       // 4
  be<int32_t> startRateKnown;      // 8
  MovieHeaderInfo headerInfo;      // 12
  StreamRateRecord systemInfo;     // 2208
  StreamRateRecord videoInfo;      // 2272
  StreamRateRecord soundInfo;      // 2336
  be<int32_t> dataRate;            // 2400
  be<int32_t> autoTotalBytes;      // 2404
  be<int32_t> autoDurationValue;   // 2408
  be<int32_t> autoDurationScale;   // 2412
  be<int32_t> videoOptionCopy;     // 2416
  be<int32_t> soundOptionCopy;     // 2420
  be<int32_t> reserved;            // 2424
  be<int32_t> totalBytes;          // 2428
  be<int32_t> durationValue;       // 2432
  be<int32_t> durationScale;       // 2436
  be<int32_t> forcedDataRate;      // 2440
  be<int32_t> totalBytesOffset;    // 2444
};
static_assert(offsetof(AttachedPlaybackInfo, headerInfo) == 12);
static_assert(offsetof(AttachedPlaybackInfo, systemInfo) == 12 + kMovieHeaderInfoSize);
static_assert(offsetof(AttachedPlaybackInfo, dataRate) == 2400);
static_assert(sizeof(AttachedPlaybackInfo) == 2448);

inline SyncBlock& SyncBlockOf(uint32_t stream) { return *reinterpret_cast<SyncBlock*>(StreamAt(stream).syncBlock); }
static_assert(sizeof(StreamHandle::syncBlock) == sizeof(SyncBlock));

// Error codes of the setters with an invalid handle.
inline constexpr int32_t kErrorSetAttachedInfo = int32_t(0xFF000151);
inline constexpr int32_t kErrorSetTotalBytes = int32_t(0xFF000159);
inline constexpr int32_t kErrorSetDuration = int32_t(0xFF00015A);
inline constexpr int32_t kErrorSetForcedDataRate = int32_t(0xFF00015B);
inline constexpr int32_t kErrorSetTotalBytesOffset = int32_t(0xFF00015C);

void InitSyncBlock(uint32_t block);
int32_t SetAttachedInfo(uint32_t stream, uint32_t info);
int32_t SetTotalBytes(uint32_t stream, int32_t value);
int32_t SetDuration(uint32_t stream, int32_t value, int32_t scale);
int32_t SetForcedDataRate(uint32_t stream, int32_t value);
int32_t SetTotalBytesOffset(uint32_t stream, int32_t value);
void RecordStreamOptions(uint32_t stream, int32_t video, int32_t sound);
void SyncStep(uint32_t stream);
void UpdateDataRate(uint32_t stream);
void TakeStartRate(uint32_t stream);
void UpdateAutoRate(uint32_t stream);
int32_t HasSystemStage(uint32_t stream);
int32_t IsVideoInfoPending(uint32_t stream, uint32_t record, uint32_t flag);
int32_t IsSoundInfoPending(uint32_t stream, uint32_t record, uint32_t flag);
int32_t GetInputStageStatus(uint32_t stream);

}  // namespace game
