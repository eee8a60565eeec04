/*
 * Keeps the data rate of a stream in a playback record that the stream's sync block points to. The
 * total, duration and forced-rate setters derive the rate again at once, while SyncStep adds what
 * the stream itself reveals: first a start rate, then a byte total and a play time. These sources
 * meet in UpdateDataRate, which picks one by a fixed order. With no record attached, the setters
 * still report success and the update routines do nothing.
 */
#include "game/movie_stream/attached_info.h"

#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_stages.h"

namespace game {

namespace {

// Marks the limit of a SyncBlock as unset; InitSyncBlock writes it and UpdateAutoRate tests for it
// before it uses the byte offset.
constexpr int32_t kLimitNotSet = -3;
constexpr int32_t kSystemStage = 1;
constexpr int32_t kVideoStage = 2;
constexpr int32_t kSoundStage = 3;
constexpr uint32_t kPlayTimeEntry = 2;  // the third timed entry of the clock area

AttachedPlaybackInfo* Attached(uint32_t stream) {
  const uint32_t info = SyncBlockOf(stream).attachedInfo;
  return info != 0 ? &*GuestRef<AttachedPlaybackInfo>(info) : nullptr;
}

// The common pattern of the setters: a valid handle, then the value into
// the attached record (nothing without one).
template <typename Store>
int32_t SetAttachedValue(uint32_t stream, int32_t code, bool derive, Store store) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, code);
  if (AttachedPlaybackInfo* a = Attached(stream)) {
    store(*a);
    if (derive) UpdateDataRate(stream);
  }
  return 0;
}

// The flag tells that the stage is present and switched on, and is written on both paths. The
// result is 1 just while such a stage's record is not ready, so a stage that is off gives 0 in
// both and holds nothing up.
int32_t IsInfoPending(uint32_t stream, int32_t stage, int32_t option, uint32_t record, uint32_t flag) {
  if (HasStageHandler(stream, stage) != 0 && GetHandleSlotWord(stream, option) == 1) {
    Store<int32_t>(flag, 1);
    return GuestRef<StreamRateRecord>(record)->ready == 0 ? 1 : 0;
  }
  Store<int32_t>(flag, 0);
  return 0;
}

}  // namespace

void InitSyncBlock(uint32_t block) {
  SyncBlock& b = *GuestRef<SyncBlock>(block);
  b.attachedInfo = 0;
  b.reserved = 0;
  b.limitNumerator = kLimitNotSet;
  b.limitDenominator = 1;
}

int32_t SetAttachedInfo(uint32_t stream, uint32_t info) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorSetAttachedInfo);
  // The address is kept, not a copy, so the record must stay valid while attached; 0 detaches it.
  // The rate is not derived here.
  SyncBlockOf(stream).attachedInfo = info;
  return 0;
}

int32_t SetTotalBytes(uint32_t stream, int32_t value) {
  return SetAttachedValue(stream, kErrorSetTotalBytes, true, [&](AttachedPlaybackInfo& a) { a.totalBytes = value; });
}

int32_t SetDuration(uint32_t stream, int32_t value, int32_t scale) {
  return SetAttachedValue(stream, kErrorSetDuration, true, [&](AttachedPlaybackInfo& a) {
    a.durationValue = value;
    a.durationScale = scale;
  });
}

int32_t SetForcedDataRate(uint32_t stream, int32_t value) {
  return SetAttachedValue(stream, kErrorSetForcedDataRate, true,
                          [&](AttachedPlaybackInfo& a) { a.forcedDataRate = value; });
}

int32_t SetTotalBytesOffset(uint32_t stream, int32_t value) {
  // No new rate is derived, since UpdateDataRate does not read the offset. UpdateAutoRate adds it
  // when it works out the byte total, so a change made after that total is positive does not alter
  // it.
  return SetAttachedValue(stream, kErrorSetTotalBytesOffset, false,
                          [&](AttachedPlaybackInfo& a) { a.totalBytesOffset = value; });
}

void RecordStreamOptions(uint32_t stream, int32_t video, int32_t sound) {
  AttachedPlaybackInfo* a = Attached(stream);
  if (a == nullptr) return;
  // A negative copy counts as not yet recorded, so the first non-negative option stays and later
  // calls leave it alone.
  if (a->videoOptionCopy < 0) a->videoOptionCopy = video;
  if (a->soundOptionCopy < 0) a->soundOptionCopy = sound;
}

void SyncStep(uint32_t stream) {
  if (Attached(stream) == nullptr) return;
  TakeStartRate(stream);
  UpdateAutoRate(stream);
}

int32_t HasSystemStage(uint32_t stream) { return HasStageHandler(stream, kSystemStage); }

int32_t IsVideoInfoPending(uint32_t stream, uint32_t record, uint32_t flag) {
  return IsInfoPending(stream, kVideoStage, kOptionVideoOn, record, flag);
}

int32_t IsSoundInfoPending(uint32_t stream, uint32_t record, uint32_t flag) {
  return IsInfoPending(stream, kSoundStage, kOptionSoundOn, record, flag);
}

// Follows stage 0's first output track to the stage that reads it and returns that stage's value;
// a missing link or a negative value gives -1.
int32_t GetInputStageStatus(uint32_t stream) {
  const int32_t track = StageOf(stream, 0).outputTracks[0];
  if (track < 0 || track >= int32_t(kTrackCount)) return -1;
  const int32_t reader = TrackOf(stream, track).readerStage;
  if (reader < 0 || reader >= int32_t(kStageCount)) return -1;
  const int32_t value = StageOf(stream, reader).stageValue;
  return value < 0 ? -1 : value;
}

void TakeStartRate(uint32_t stream) {
  AttachedPlaybackInfo* a = Attached(stream);
  // The start rate is taken once: started is set at the end, and the returns further down leave it
  // 0 so that the next SyncStep tries again.
  if (a == nullptr || a->started != 0) return;
  GuestStackFrame frame;
  const uint32_t flags = frame.Allocate(8);
  if (IsSoundInfoPending(stream, rex::HostToGuest(&a->soundInfo), flags) == 1) return;
  if (IsVideoInfoPending(stream, rex::HostToGuest(&a->videoInfo), flags + 4) == 1) return;
  const bool sound = Load<int32_t>(flags) == 1;
  const bool video = Load<int32_t>(flags + 4) == 1;
  if (HasSystemStage(stream) != 0) {
    a->systemInfo.ready = 1;
    a->startRateKnown = a->systemInfo.rateKnown;
    const MovieHeaderInfo& h = a->headerInfo;
    if (h.valid == 0) {
      a->startDataRate = a->systemInfo.dataRate;
    } else if (h.headerWord180 <= 0) {
      // Headers before 1.08 give the mux rate in 2,018-byte units.
      const int32_t rate = a->systemInfo.dataRate;
      // For the older headers a stored rate of 2,018 becomes 2,018 * 2,048 / 2,018 = 2,048; for
      // newer ones it is taken as it is.
      a->startDataRate = GetHeaderVersion(stream) < 108 ? int32_t(uint32_t(rate) << 11) / 2018 : rate;
    } else if (a->totalBytes > 0 && h.headerWord188 > 0) {
      a->startDataRate = MulDiv32(a->totalBytes, 1000, h.headerWord188);
    } else {
      a->startDataRate = h.headerWord180;
    }
  } else if (video) {
    a->startDataRate = a->videoInfo.dataRate;
    a->startRateKnown = a->videoInfo.rateKnown;
  } else if (sound) {
    a->startDataRate = a->soundInfo.dataRate;
    a->startRateKnown = a->soundInfo.rateKnown;
  } else {
    return;
  }
  a->started = 1;
  UpdateDataRate(stream);
}

void UpdateDataRate(uint32_t stream) {
  AttachedPlaybackInfo* a = Attached(stream);
  if (a == nullptr) return;
  // A forced rate wins over everything, then come the caller's own total and duration. For
  // example, 600,000 bytes with a duration of 30,000 at scale 1,000 give 600,000 * 1,000 / 30,000
  // = 20,000.
  if (a->forcedDataRate > 0) {
    a->dataRate = a->forcedDataRate;
  } else if (a->totalBytes > 0 && a->durationValue > 0) {
    a->dataRate = MulDiv32(a->totalBytes, a->durationScale, a->durationValue);
  } else if (a->startDataRate > 0) {
    a->dataRate = a->startDataRate;
  } else {
    // Here a caller's total may be joined with the stream's own play time, or the reverse, but
    // value and scale are chosen by one test so that they come from the same pair.
    const int32_t bytes = a->totalBytes > 0 ? int32_t(a->totalBytes) : int32_t(a->autoTotalBytes);
    const bool user_time = a->durationValue > 0;
    const int32_t value = user_time ? int32_t(a->durationValue) : int32_t(a->autoDurationValue);
    const int32_t scale = user_time ? int32_t(a->durationScale) : int32_t(a->autoDurationScale);
    a->dataRate = bytes > 0 && value > 0 ? MulDiv32(bytes, scale, value) : int32_t(a->startDataRate);
  }
}

void UpdateAutoRate(uint32_t stream) {
  AttachedPlaybackInfo* a = Attached(stream);
  if (a == nullptr || GetHandleSlotFlag(stream) != 0) return;
  bool changed = false;
  // Once positive, the total is kept. A sum of 0 is worked out again on the next call.
  if (a->autoTotalBytes <= 0) {
    const int32_t offset = SyncBlockOf(stream).limitNumerator == kLimitNotSet ? 0 : int32_t(a->totalBytesOffset);
    if (offset >= 0) {
      if (const int32_t t = GetInputStageStatus(stream); t != -1) {
        a->autoTotalBytes = offset + t;
        changed = true;
      }
    }
  }
  const TimedEntry& entry = StreamAt(stream).clock.timedEntries[kPlayTimeEntry];
  if (a->autoDurationValue <= 0 && entry.value > 0) {
    a->autoDurationValue = entry.value;
    a->autoDurationScale = entry.scale;
    UpdateDataRate(stream);
  } else if (changed) {
    UpdateDataRate(stream);
  }
}

}  // namespace game
