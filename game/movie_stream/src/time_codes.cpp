/*
 * Converts a time code of hours, minutes, seconds, frames and fields into a time in thousandths of
 * a frame, with a scale stored beside it. ConvertTimeCode picks a converter by rate code and drop
 * flag from a table in guest memory, which WriteTimeCodeConverterTable must have filled first. The
 * converters differ only in their constants and leave the arithmetic to Plain or Drop.
 */
#include "game/movie_stream/time_codes.h"

#include "console/crt.h"
#include "game/movie_stream/stream_clock.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr int32_t kErrorNoConverter = int32_t(0xFF000221);

const TimeCodeRecord& Code(uint32_t time_code) { return *GuestRef<TimeCodeRecord>(time_code); }
// 32-bit signed arithmetic that wraps as the console's does.
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// A frame counts 1000 and a field 500. At 24 frames, 0:01:02 with frame 5 and one field gives 62 *
// 24000 + 5000 + 500 = 1493500. Long times wrap in 32 bits.
int32_t Plain(int32_t frames_per_second, int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out) {
  const TimeCodeRecord& tc = Code(time_code);
  const int32_t seconds = Add(Mul(Add(Mul(tc.hours, 60), tc.minutes), 60), tc.seconds);
  int32_t time = Mul(seconds, frames_per_second * 1000);
  time = Add(time, Mul(Add(tc.frames, tc.extraFrames), 1000));
  time = Add(time, Mul(tc.fieldCount, 500));
  Store<int32_t>(time_out, time);
  Store<int32_t>(scale_out, scale);
  return 0;
}

// Two frame numbers dropped at every minute but each tenth (added back
// through minutes / 10).
int32_t Drop(int32_t h, int32_t m, int32_t s, int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out) {
  const TimeCodeRecord& tc = Code(time_code);
  const int32_t minutes = tc.minutes;
  // The factors h, m and s are half the real frame counts, because the sum is doubled below; each
  // full ten minutes thus adds two frames back. At 30 frames, ten minutes give 8990 + 1 = 8991, or
  // 17982 frames.
  const int32_t inner = Add(Add(Add(Mul(h, tc.hours), Mul(m, minutes)), minutes / 10), Mul(s, tc.seconds));
  const int32_t frame_number = Add(Add(Mul(2, inner), tc.frames), tc.extraFrames);
  Store<int32_t>(time_out, Mul(Add(Mul(2, frame_number), tc.fieldCount), 500));
  Store<int32_t>(scale_out, scale);
  return 0;
}

// Rate codes 1 and 2 (23.976, 24) count at 24 frames, 4 and 5 (29.97, 30)
// at 30, 7 and 8 (59.94, 60) at 60; code 3 (25) and 6 (50) have none.
constexpr ClassSlot kConverters[kTimeCodeConverterCount] = {
    {},
    {},
    MakeClassSlot<&TimeCode24>(),
    MakeClassSlot<&TimeCode24Drop>(),
    MakeClassSlot<&TimeCode24>(),
    {},
    {},
    {},
    MakeClassSlot<&TimeCode30>(),
    MakeClassSlot<&TimeCode30Drop>(),
    MakeClassSlot<&TimeCode30>(),
    {},
    {},
    {},
    MakeClassSlot<&TimeCode60>(),
    MakeClassSlot<&TimeCode60Drop>(),
    MakeClassSlot<&TimeCode60>(),
    {},
};

}  // namespace

void ClearTimeCode(uint32_t time_code) { console::memset(time_code, 0, sizeof(TimeCodeRecord)); }

void InitTimedEntry(uint32_t entry, int32_t value) {
  TimedEntry& e = *GuestRef<TimedEntry>(entry);
  e.present = 0;
  ClearTimeCode(rex::HostToGuest(&e.timeCode));
  e.value = value;
  e.scale = 1;
}

int32_t ConvertTimeCode(uint32_t time_code, uint32_t time_out, uint32_t scale_out) {
  const TimeCodeRecord& tc = Code(time_code);
  // Each rate code owns two entries, plain then drop, so code 4 with the drop flag gives index 9.
  // The 64-bit sum cannot wrap back into range for a wild rate code.
  const int64_t index = int64_t(tc.rateCode) * 2 + tc.dropFrame;
  uint32_t converter = 0;
  if (index >= 0 && index < int64_t(kTimeCodeConverterCount)) {
    converter = Load<uint32_t>(kTimeCodeConverterTable + 4 * uint32_t(index));
  }
  if (converter == 0) {
    RecordMovieError(0, kErrorNoConverter);
    // A failed conversion still leaves defined results, time 0 with scale 1, the same scale
    // InitTimedEntry sets.
    Store<int32_t>(time_out, 0);
    Store<int32_t>(scale_out, 1);
    return kErrorNoConverter;
  }
  return CallGuest<int32_t>(converter, uint32_t(FrameRateOfCode(tc.rateCode)), time_code, time_out, scale_out);
}

int32_t TimeCode24(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) { return Plain(24, scale, tc, t, s); }
int32_t TimeCode30(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) { return Plain(30, scale, tc, t, s); }
int32_t TimeCode60(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) { return Plain(60, scale, tc, t, s); }
// An hour at 24 frames has 86400 numbers, less two in 54 of its 60 minutes: 86292, half of which
// is 43146. A minute has 1438, giving 719. The 30 and 60 frame factors follow the same rule.
int32_t TimeCode24Drop(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) { return Drop(43146, 719, 12, scale, tc, t, s); }
int32_t TimeCode30Drop(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) { return Drop(53946, 899, 15, scale, tc, t, s); }
int32_t TimeCode60Drop(int32_t scale, uint32_t tc, uint32_t t, uint32_t s) {
  return Drop(107946, 1799, 30, scale, tc, t, s);
}

// The same list fills the guest table and registers the routines, so an entry added to it reaches
// both.
void WriteTimeCodeConverterTable() { WriteClassTable(kTimeCodeConverterTable, kConverters); }

void RegisterTimeCodeRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kConverters); }

}  // namespace game
