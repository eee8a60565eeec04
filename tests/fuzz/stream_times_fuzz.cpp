// The times a movie's streams give the stream layer's clocks: time codes of
// group-of-pictures headers (any rate code, drop flag and fields), the
// presentation time stamp, pictures' times and clock readings with any
// scales handed to the frame pacing and the end tests, and a clock log line
// formatted by a format text of the image. Nothing divides by zero or
// overflows, a failed conversion gives (0, 1), a decision is 0 or 1, and a
// log line stays inside its buffer.
// Input: records of a kind byte and its big-endian words; the format text
// is the rest after a zero kind.
#include <cstring>

#include "fuzz_support.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/sync_clock.h"
#include "game/movie_stream/time_codes.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kStream = 0x40400000;
constexpr uint32_t kScratch = 0x40100000;
constexpr uint32_t kLog = 0x40200000;
constexpr int32_t kLogSize = 0x1000;
constexpr std::size_t kMaxRecords = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterStreamClockRoutines);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x4000) return 0;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kStream, kStreamHandleSize);
  vk8fuzz::ZeroGuest(kMovieStreamDataBlock, kOwnDataBlockSize);
  WriteStreamClockTables();
  WriteStreamClockImageData();
  StreamHandle& s = StreamAt(kStream);
  InitClockRecord(kStream, rex::HostToGuest(&s.clock));
  s.streamState = 4;
  for (std::size_t n = 0; n < kMaxRecords && !in.empty(); ++n) {
    const uint8_t kind = in.U8();
    if (kind == 0) break;
    switch (kind % 4) {
      case 0: {
        TimeCodeRecord& tc = *GuestRef<TimeCodeRecord>(kScratch);
        tc.rateCode = int32_t(in.U32());
        tc.dropFrame = int32_t(in.U32());
        tc.hours = int32_t(in.U32());
        tc.minutes = int32_t(in.U32());
        tc.seconds = int32_t(in.U32());
        tc.frames = int32_t(in.U32());
        tc.extraFrames = int32_t(in.U32());
        tc.fieldCount = int16_t(in.U16());
        const int32_t result = ConvertTimeCode(kScratch, kScratch + 0x40, kScratch + 0x44);
        const int32_t scale = Load<int32_t>(kScratch + 0x44);
        VK8_FUZZ_CHECK(result == 0 ? scale == FrameRateOfCode(tc.rateCode) && scale > 0
                                   : scale == 1 && Load<int32_t>(kScratch + 0x40) == 0);
        break;
      }
      case 1: {
        s.clock.ptsB = int64_t(uint64_t(in.U32()) << 32 | in.U32());
        const int32_t pts = PtsToRate(rex::HostToGuest(&s.clock), int32_t(in.U32()));
        VK8_FUZZ_CHECK(s.clock.ptsB >= 0 || pts == -1);
        break;
      }
      case 2: {
        // A clock reading, the pacing words and options, then a picture.
        s.clock.clockTime = int32_t(in.U32());
        s.clock.clockScale = int32_t(in.U32());
        s.clock.lateCount = int32_t(in.U32());
        s.clock.lastDecision = int32_t(in.U8() & 1);
        s.clock.stepIncrement = int32_t(in.U32());
        s.clock.currentTimeCode.rateCode = int32_t(in.U8());
        Streams()->tickRate = int32_t(in.U32());
        Streams()->tickRecord[2] = Streams()->tickRate;
        s.effectiveOptions[15] = int32_t(in.U8()) - 2;
        s.effectiveOptions[46] = int32_t(in.U32());
        s.effectiveOptions[44] = int32_t(in.U32());
        s.effectiveOptions[20] = int32_t(in.U32());
        s.effectiveOptions[21] = int32_t(in.U32());
        s.effectiveOptions[54] = int32_t(in.U32());
        const int32_t time = int32_t(in.U32()), scale = int32_t(in.U32());
        const int32_t due = IsFrameTimeDueByOptions(kStream, time, scale);
        VK8_FUZZ_CHECK(due == 0 || due == 1);
        VK8_FUZZ_CHECK(IsNextFrameDue(kStream) <= 1);
        VK8_FUZZ_CHECK(IsEndTimeReached(kStream) <= 1);
        VK8_FUZZ_CHECK(IsStopTimeReached(kStream) <= 1);
        s.streamState = 4;
        ApplyPauseToClocks(kStream, 2);
        AdvanceClocksPerDisplayFrame(kStream);
        break;
      }
      default: {
        const int64_t a = int64_t(uint64_t(in.U32()) << 32 | in.U32());
        const int64_t b = int64_t(uint64_t(in.U32()) << 32 | in.U32());
        const int64_t c = int64_t(uint64_t(in.U32()) << 32 | in.U32());
        MulDivRound64(a, b, c);
        MulDiv32(int32_t(a), int32_t(b), int32_t(c));
        VK8_FUZZ_CHECK(RatioAtMost(int32_t(a), int32_t(b), int32_t(c), int32_t(a >> 32)) <= 1);
        break;
      }
    }
  }
  // A log line by the image's format text, into a configured buffer.
  const std::string_view format = in.Rest().substr(0, kClockLogFormatSize - 1);
  vk8fuzz::ZeroGuest(kClockLogFormat, kClockLogFormatSize);
  for (std::size_t i = 0; i < format.size(); ++i) Store<uint8_t>(kClockLogFormat + uint32_t(i), uint8_t(format[i]));
  vk8fuzz::GuardedRange log(kLog, std::string(std::size_t(kLogSize), '\0'));
  SetClockLogBuffer(kLog, kLogSize);
  const uint32_t record = rex::HostToGuest(s.syncClock);
  InitSyncClock(record);
  for (int i = 0; i < 40; ++i) WriteClockLogLine(record);
  const uint32_t write = ClockGlobals()->clockLogWrite;
  VK8_FUZZ_CHECK(write > kLog && write < kLog + uint32_t(kLogSize) - 1024);
  SetClockLogBuffer(0, 0);
  return 0;
}
