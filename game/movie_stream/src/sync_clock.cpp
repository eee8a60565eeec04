/*
 * Keeps a smooth movie time by running the performance counter between sound times and steering it
 * back to the sound. An anchor pairs a counter reading with a time in sound units; UpdateSyncClock
 * extrapolates from it, averages the drift against the sound and moves the anchor when that drift
 * grows too large. The answer is kept from going back. Timer settings and log state are shared by
 * all clocks through Globals(), and InitPerfTimer decides whether there is a usable counter at
 * all. If a log buffer is set, each full update adds a line to it.
 */
#include "game/movie_stream/sync_clock.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/timing.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/support/once_flag.h"
#include "game/support/shared_words.h"

namespace game {

namespace {

constexpr int64_t kMicroseconds = 1'000'000;
constexpr int32_t kDefaultWindowSize = 10;
constexpr int64_t kDefaultFramePeriod = 16'683;
constexpr int64_t kDefaultResyncThreshold = 200'000;
constexpr uint32_t kClockLogReserve = 1024;  // room kept at the log's end
constexpr uint32_t kClockLogLineSize = 256;
constexpr uint32_t kClockLogValues = 25;

constexpr std::string_view kPerfTimerSetting = "MOVIE_TIMER";
constexpr std::string_view kClockLogHeaderText =
    "sync clock log: record, system s, ms, high, low, low 31 bits, highest audio, audio, output, audio - output, "
    "highest - output, held max, held min, run max, run min, paused, running, window resets, resyncs, holds, "
    "ahead, behind, pushed mean, mean, sound\n";
static_assert(kClockLogHeaderText.size() < kClockLogHeaderSize);
constexpr std::string_view kClockLogFormatText =
    "%08X %d s %d ms %08X %08X %08X audio %d %d out %d diff %d %d held %d %d run %d %d paused %d running %d "
    "resets %d resyncs %d holds %d ahead %d behind %d mean %d %d sound %d\n";
static_assert(kClockLogFormatText.size() < kClockLogFormatSize);

SyncClockRecord& Sync(uint32_t record) { return *GuestRef<SyncClockRecord>(record); }
StreamClockGlobals& Globals() { return *ClockGlobals(); }

// Signed 64-bit division truncating toward zero; a zero divisor, or the
// most negative value divided by -1, gives 0.
int64_t Div(int64_t a, int64_t b) {
  // Both cases are undefined in C++, the second because the quotient does not fit in 64 bits.
  if (b == 0 || (a == INT64_MIN && b == -1)) return 0;
  return a / b;
}
// 64-bit products and sums that wrap as the console's do.
int64_t Mul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
int64_t Add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t Sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int32_t Low(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// Negates as unsigned, so the most negative value stays as it is instead of overflowing.
int64_t Abs(int64_t v) { return v < 0 ? int64_t(0 - uint64_t(v)) : v; }

void SetTime(RationalTime& t, int64_t numerator, int64_t denominator) {
  t.numerator = numerator;
  t.denominator = denominator;
}

// The time of the counter reading s on the anchor, in the sound's units.
int64_t OnAnchor(const SyncClockRecord& c, int64_t audio_denominator, const RationalTime& s) {
  // anchorTicks of -1 means that no anchor has been set, and the time is then 0.
  if (c.anchorTicks == -1) return 0;
  // Counter ticks are scaled to sound units before they are added: 25,000,000 ticks at 50,000,000
  // per second, with 48,000 sound units per second, add 24,000. The product is formed before the
  // division to keep the precision.
  return Add(c.anchorTime, Div(Mul(audio_denominator, Sub(s.numerator, c.anchorTicks)), s.denominator));
}

void Anchor(SyncClockRecord& c, int64_t ticks, int64_t time) {
  c.anchorTicks = ticks;
  c.anchorTime = time;
}

uint32_t TimerWord(const void* field) { return rex::HostToGuest(field); }

// --- The clock log's line ---------------------------------------------------------------

// Formats the values by the format text into at most size - 1 characters
// and a terminator: %d, %i, %u, %x, %X with the flags - and 0 and a width
// (at most 32), and %%. Anything else, or a conversion beyond the values,
// is copied as it stands.
uint32_t FormatLogLine(std::string_view format, const uint32_t (&values)[kClockLogValues], char* out, uint32_t size) {
  uint32_t n = 0, next = 0;
  auto put = [&](char c) {
    // One place is kept back for the terminator. Surplus characters are dropped, while the values
    // go on being used up in order.
    if (n + 1 < size) out[n++] = c;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      put(c);
      continue;
    }
    std::size_t j = i + 1;
    bool left = false, zero = false;
    // The flags may come in either order, and - wins over 0 when the padding is written.
    for (; j < format.size() && (format[j] == '-' || format[j] == '0'); ++j) (format[j] == '-' ? left : zero) = true;
    uint32_t width = 0;
    for (; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j) width = std::min<uint32_t>(width * 10 + uint32_t(format[j] - '0'), 32);
    const char conversion = j < format.size() ? format[j] : '\0';
    if (conversion == '%' && j == i + 1) {
      put('%');
      i = j;
      continue;
    }
    const bool known = conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x' || conversion == 'X';
    if (!known || next >= kClockLogValues) {
      // Copies only the percent sign and takes no value; the characters after it then pass through
      // the loop as plain text.
      put(c);
      continue;
    }
    const uint32_t v = values[next++];
    char digits[16];
    uint32_t count = 0;
    bool negative = false;
    if (conversion == 'd' || conversion == 'i') {
      negative = int32_t(v) < 0;
      // Widened before the negation, so that -2147483648 has a positive counterpart.
      uint64_t m = negative ? uint64_t(-int64_t(int32_t(v))) : v;
      do {
        digits[count++] = char('0' + m % 10);
        m /= 10;
      } while (m != 0);
    } else {
      const uint32_t base = conversion == 'u' ? 10 : 16;
      const char* alphabet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      uint32_t m = v;
      do {
        digits[count++] = alphabet[m % base];
        m /= base;
      } while (m != 0);
    }
    const uint32_t length = count + (negative ? 1 : 0);
    const uint32_t pad = width > length ? width - length : 0;
    // Spaces go before the sign and zeros after it: -42 becomes "  -42" with %5d, "-0042" with
    // %05d and "-42  " with %-5d.
    if (!left && !zero) for (uint32_t k = 0; k < pad; ++k) put(' ');
    if (negative) put('-');
    if (!left && zero) for (uint32_t k = 0; k < pad; ++k) put('0');
    while (count > 0) put(digits[--count]);
    if (left) for (uint32_t k = 0; k < pad; ++k) put(' ');
    i = j;
  }
  out[n] = '\0';
  return n;
}

uint32_t HeaderLength() {
  uint32_t n = 0;
  while (n + 1 < kClockLogHeaderSize && Load<uint8_t>(kClockLogHeader + n) != 0) ++n;
  return n;
}

}  // namespace

// --- Clock record ---------------------------------------------------------------------------

void InitSyncClock(uint32_t record) {
  console::memset(record, 0, sizeof(SyncClockRecord));
  SyncClockRecord& c = Sync(record);
  c.enabled = 1;
  c.followAudio = 1;
  c.windowSize = kDefaultWindowSize;
  SetTime(c.lastAudioTime, 0, 1);
  SetTime(c.lastSystemTime, 0, 1);
  SetTime(c.lastOutputTime, 0, 1);
  SetTime(c.framePeriod, kDefaultFramePeriod, kMicroseconds);
  SetTime(c.resyncThreshold, kDefaultResyncThreshold, kMicroseconds);
  SetTime(c.startOffset, 0, kMicroseconds);
  SetTime(c.restartOffset, 0, kMicroseconds);
  c.anchorTicks = -1;
  ResetDriftWindow(record);
  // Walks the record as consecutive 32-bit words, so the fields from holdCount through minRunDiff
  // must stay adjacent and of this type.
  for (be<int32_t>* word = &c.holdCount; word <= &c.minRunDiff; ++word) *word = 0;
  // Starting a clock restarts the shared log as well, so SetClockLogBuffer has to come before this
  // call for the log to be used.
  BeginClockLog();
}

void SetSyncClockEnabled(uint32_t record, int32_t value) { Sync(record).enabled = value; }
void SetSyncFollowAudio(uint32_t record, int32_t value) { Sync(record).followAudio = value; }
void SetFramePeriod(uint32_t record, uint32_t time) { Sync(record).framePeriod = *GuestRef<RationalTime>(time); }
void SetResyncThreshold(uint32_t record, uint32_t time) { Sync(record).resyncThreshold = *GuestRef<RationalTime>(time); }
void SetStartOffset(uint32_t record, uint32_t time) { Sync(record).startOffset = *GuestRef<RationalTime>(time); }
void SetRestartOffset(uint32_t record, uint32_t time) { Sync(record).restartOffset = *GuestRef<RationalTime>(time); }

void SetDriftWindowSize(uint32_t record, int32_t n) {
  if (n <= 0) return;
  if (n > int32_t(kDriftSlots)) {
    static OnceFlag once;
    if (once.First()) {
      if (auto* log = CoreLogger()) log->warn("[movie] sync clock: a drift window of {} samples is limited to {}", n, kDriftSlots);
    }
    n = int32_t(kDriftSlots);
  }
  // Samples and windowIndex are kept, so a changed size takes effect over the samples already
  // stored.
  Sync(record).windowSize = n;
}

void ResetDriftWindow(uint32_t record) {
  SyncClockRecord& c = Sync(record);
  // Zero samples stay part of the mean until real ones replace them; see AverageDrift.
  for (auto& sample : c.driftSamples) sample = 0;
  c.windowIndex = 0;
  c.windowResets = int32_t(uint32_t(int32_t(c.windowResets)) + 1);
}

int32_t AverageDrift(uint32_t record) {
  const SyncClockRecord& c = Sync(record);
  const int32_t size = std::min<int32_t>(c.windowSize, int32_t(kDriftSlots));
  if (size <= 0) return 0;
  uint32_t sum = 0;
  for (int32_t i = 0; i < size; ++i) sum += uint32_t(int32_t(c.driftSamples[i]));
  // Divides by the full window even just after a reset. With a window of 10, one sample of 500
  // gives a mean of 50, so a single odd reading hardly moves the clock and only lasting drift
  // builds up to a correction.
  return int32_t(sum) / size;
}

int32_t PushDriftSample(uint32_t record, int32_t sample) {
  SyncClockRecord& c = Sync(record);
  const int32_t size = std::min<int32_t>(c.windowSize, int32_t(kDriftSlots));
  if (size > 0) {
    // windowIndex may wrap to negative values, and % keeps the sign. With a size of 10, index -3
    // gives -3, then 7, and the final % leaves 7.
    const int32_t slot = ((c.windowIndex % size) + size) % size;
    c.driftSamples[slot] = sample;
  }
  c.windowIndex = int32_t(uint32_t(int32_t(c.windowIndex)) + 1);
  const int32_t mean = AverageDrift(record);
  // ShiftDriftSamples later changes currentMean only, so the log can show the mean before and
  // after a correction.
  c.pushedMean = mean;
  c.currentMean = mean;
  return mean;
}

int32_t ShiftDriftSamples(uint32_t record, int32_t correction) {
  SyncClockRecord& c = Sync(record);
  const int32_t size = std::min<int32_t>(c.windowSize, int32_t(kDriftSlots));
  // Once the anchor has moved by the correction, each old difference is off by that much. Left as
  // they were, they would trigger the same correction again on the next update.
  for (int32_t i = 0; i < size; ++i) c.driftSamples[i] = Sub32(c.driftSamples[i], correction);
  c.currentMean = AverageDrift(record);
  return c.currentMean;
}

void AddSyncClockTime(uint32_t record, uint32_t time) {
  SyncClockRecord& c = Sync(record);
  // The time is advanced by hand only when the clock does not follow the sound. A step of 1/30 on
  // an output time with denominator 48,000 adds 1,600, and UpdateSyncClock then answers no earlier
  // than that.
  if (c.followAudio != 0) return;
  const RationalTime& t = *GuestRef<RationalTime>(time);
  c.lastOutputTime.numerator =
      Add(c.lastOutputTime.numerator, Div(Mul(t.numerator, c.lastOutputTime.denominator), t.denominator));
}

void UpdateSyncClock(uint32_t record, uint32_t audio, uint32_t system, uint32_t out) {
  SyncClockRecord& c = Sync(record);
  RationalTime& a = *GuestRef<RationalTime>(audio);
  const RationalTime s = *GuestRef<RationalTime>(system);
  RationalTime& o = *GuestRef<RationalTime>(out);
  // No performance counter, or the clock off: the sound time as it is.
  if (s.denominator == 1 || c.enabled == 0) {
    o = a;
    return;
  }
  // A sound time that falls back is raised to the highest one seen. This also changes the caller's
  // record.
  if (a.numerator < c.highestAudio) a.numerator = int64_t(c.highestAudio);
  const int64_t an = a.numerator, ad = a.denominator;
  if (c.paused == 1) {
    c.running = 0;
  } else if (c.running == 0 && c.highestAudio < an) {
    c.running = 1;
    // The first start uses startOffset; a start after a pause or hold already has an anchor and
    // uses restartOffset.
    const RationalTime& offset = c.anchorTicks == -1 ? c.startOffset : c.restartOffset;
    Anchor(c, s.numerator, Add(an, Div(Mul(ad, offset.numerator), offset.denominator)));
    ResetDriftWindow(record);
  }
  if (an > c.highestAudio) c.highestAudio = an;
  const int64_t estimate = OnAnchor(c, ad, s);
  if (c.running != 0 && c.followAudio == 1) {
    const int64_t diff = Abs(Sub(an, estimate));
    const int64_t threshold = Div(Mul(ad, c.resyncThreshold.numerator), c.resyncThreshold.denominator);
    // Too far off to steer, so the clock jumps to the sound and the drift history is dropped. The
    // default of 200,000 microseconds is 9,600 units at 48,000 per second.
    if (diff > threshold) {
      Anchor(c, s.numerator, an);
      ResetDriftWindow(record);
      c.resyncCount = int32_t(uint32_t(int32_t(c.resyncCount)) + 1);
    } else {
      // Positive when the sound is ahead of the clock, negative when it is behind.
      const int64_t mean = PushDriftSample(record, Sub32(Low(an), Low(estimate)));
      const int64_t f = Div(Mul(ad, c.framePeriod.numerator), c.framePeriod.denominator);
      if (mean > f || mean < -f) {
        int64_t steps = 0;
        if (mean > f) {
          // Corrects in half frame periods and leaves some drift, so the clock does not swing past
          // the sound. At 48,000 units per second the default period is 800 units; a mean of 1,000
          // gives 2 - 1 = 1 step, or 400, and leaves 600. A mean of 1,700 gives 3 steps, or 1,200,
          // and leaves 500.
          steps = Div(2 * mean, f) - 1;
          c.aheadSteps = int32_t(uint32_t(int32_t(c.aheadSteps)) + uint32_t(Low(steps)));
        } else {
          steps = Div(2 * mean, f) + 1;
          // steps is negative here and is subtracted, so the counter goes up.
          c.behindSteps = int32_t(uint32_t(int32_t(c.behindSteps)) - uint32_t(Low(steps)));
        }
        const int64_t correction = Div(Mul(steps, f), 2);
        Anchor(c, s.numerator, Add(estimate, correction));
        ShiftDriftSamples(record, Low(correction));
      }
    }
  } else if (c.running == 0 && estimate > c.highestAudio) {
    // Held: the clock waits at the highest sound time (or the last answer).
    Anchor(c, s.numerator, c.followAudio != 0 ? int64_t(c.highestAudio) : int64_t(c.lastOutputTime.numerator));
    c.holdCount = int32_t(uint32_t(int32_t(c.holdCount)) + 1);
  }
  // Computed afresh, since a branch above may have moved the anchor; estimate belongs to the old
  // one.
  const int64_t d = OnAnchor(c, ad, s);
  RationalTime answer;
  SetTime(answer, d, ad);
  // Keeps the movie time from running backwards after a correction. Only numerators are compared,
  // so successive sound times must share a denominator.
  if (d < c.lastOutputTime.numerator) answer = c.lastOutputTime;
  o = answer;
  c.lastAudioTime = a;
  c.lastSystemTime = s;
  c.lastOutputTime = answer;
  const int32_t held = Sub32(Low(an), Low(answer.numerator));
  if (c.running == 0) {
    // The extremes start at 0, so a maximum never drops below 0 and a minimum never rises above
    // it.
    c.maxHeldDiff = std::max<int32_t>(c.maxHeldDiff, held);
    c.minHeldDiff = std::min<int32_t>(c.minHeldDiff, held);
  } else {
    c.maxRunDiff = std::max<int32_t>(c.maxRunDiff, held);
    c.minRunDiff = std::min<int32_t>(c.minRunDiff, held);
  }
  Globals().lastSyncClock = record;
  WriteClockLogLine(record);
}

// --- Performance timer -------------------------------------------------------------------------

void InitPerfTimer(int32_t mode) {
  GuestStackFrame frame;
  const uint32_t value = frame.Allocate(4);
  // A value found under the setting's name replaces the caller's mode.
  if (FindNamedValue(kPerfTimerSettingName, value) == 0) mode = Load<int32_t>(value);
  StreamClockGlobals& g = Globals();
  const int32_t users = int32_t(AddSharedWord(TimerWord(&g.timerUsers), 1));
  // A further user with the same mode keeps the frequency already stored. A different mode is
  // applied for all users.
  if (users > 1 && int32_t(LoadSharedWord(TimerWord(&g.timerMode))) == mode) return;
  StoreSharedWord(TimerWord(&g.timerMode), uint32_t(mode));
  int64_t frequency = 1;
  // Mode -1 switches the counter off: the frequency stays 1, IsPerfTimerCoarse reports 1 and
  // ReadPerfCounter returns 0.
  if (mode != -1) {
    frequency = int64_t(console::QueryPerformanceFrequency());
    if (frequency <= 0) frequency = 1;
  }
  SetPerfFrequency(frequency);
}

void ReleasePerfTimer() {
  const uint32_t word = TimerWord(&Globals().timerUsers);
  const int32_t users = int32_t(LoadSharedWord(word)) - 1;
  // Stops at 0, so a surplus release does not leave a negative count that later users would have
  // to make up.
  StoreSharedWord(word, uint32_t(std::max(users, 0)));
}

int64_t ReadPerfCounter() {
  StreamClockGlobals& g = Globals();
  if (int32_t(LoadSharedWord(TimerWord(&g.timerUsers))) <= 0 || int32_t(LoadSharedWord(TimerWord(&g.timerMode))) == -1) {
    return 0;
  }
  return int64_t(console::QueryPerformanceCounter());
}

int64_t GetPerfFrequency() { return int64_t(LoadSharedDoubleword(TimerWord(&Globals().perfFrequency))); }
void SetPerfFrequency(int64_t value) { StoreSharedDoubleword(TimerWord(&Globals().perfFrequency), uint64_t(value)); }
int32_t IsPerfTimerCoarse() {
  const int64_t frequency = GetPerfFrequency();
  return frequency == 0 || frequency == 1 ? 1 : 0;
}

// --- Clock log -----------------------------------------------------------------------------------

void SetClockLogBuffer(uint32_t buffer, int32_t size) {
  Globals().clockLogBuffer = buffer;
  Globals().clockLogSize = size;
  // A write position of 0 keeps the log off until BeginClockLog has laid out the new buffer.
  Globals().clockLogWrite = 0;
  Globals().clockLogFirstLine = 0;
}

void SetClockLogSoundStatus(int32_t status) { Globals().soundStatusWord = status; }

void BeginClockLog() {
  StreamClockGlobals& g = Globals();
  const uint32_t buffer = g.clockLogBuffer;
  if (buffer == 0) return;
  g.clockLogWrite = 0;
  const uint32_t header = HeaderLength();
  // There must be room for the header, its terminator and the reserve: a header of 300 bytes needs
  // at least 1,325. This also puts the first line below the limit that WriteClockLogLine checks.
  if (g.clockLogSize < 0 || uint32_t(int32_t(g.clockLogSize)) < header + 1 + kClockLogReserve) {
    static OnceFlag once;
    if (once.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[movie] clock log: a buffer of {} bytes is smaller than its header and {} bytes; the log stays off",
                  int32_t(g.clockLogSize), kClockLogReserve);
      }
    }
    return;
  }
  console::memset(buffer, 0, uint32_t(int32_t(g.clockLogSize)));
  console::memcpy(buffer, kClockLogHeader, header);
  Store<uint8_t>(buffer + header, 0);
  g.clockLogWrite = buffer + header;
  // Lines start on the header's terminator, and the log returns to this place when it is full, so
  // the header is never overwritten.
  g.clockLogFirstLine = buffer + header;
}

void WriteClockLogLine(uint32_t record) {
  StreamClockGlobals& g = Globals();
  if (g.clockLogBuffer == 0 || g.clockLogWrite == 0) return;
  const SyncClockRecord& c = Sync(record);
  const int64_t sn = c.lastSystemTime.numerator, sd = c.lastSystemTime.denominator;
  const int32_t out = Low(c.lastOutputTime.numerator);
  const int32_t audio = Low(c.lastAudioTime.numerator);
  const int32_t highest = Low(c.highestAudio);
  // The order must match both the format text and the column names in the header; a new column
  // means changing all three and kClockLogValues.
  const uint32_t values[kClockLogValues] = {
      record,
      uint32_t(Low(Div(sn, sd))),
      uint32_t(MulDiv32(1000, Low(sn), Low(sd))),
      uint32_t(uint64_t(sn) >> 32),
      uint32_t(Low(sn)),
      uint32_t(uint64_t(sn) & 0x7FFFFFFFu),
      uint32_t(highest),
      uint32_t(audio),
      uint32_t(out),
      uint32_t(Sub32(audio, out)),
      uint32_t(Sub32(highest, out)),
      uint32_t(int32_t(c.maxHeldDiff)),
      uint32_t(int32_t(c.minHeldDiff)),
      uint32_t(int32_t(c.maxRunDiff)),
      uint32_t(int32_t(c.minRunDiff)),
      uint32_t(int32_t(c.paused)),
      uint32_t(int32_t(c.running)),
      uint32_t(int32_t(c.windowResets)),
      uint32_t(int32_t(c.resyncCount)),
      uint32_t(int32_t(c.holdCount)),
      uint32_t(int32_t(c.aheadSteps)),
      uint32_t(int32_t(c.behindSteps)),
      uint32_t(int32_t(c.pushedMean)),
      uint32_t(int32_t(c.currentMean)),
      uint32_t(int32_t(g.soundStatusWord)),
  };
  char format[kClockLogFormatSize];
  uint32_t format_length = 0;
  // The format is read from console memory at each line, so FormatLogLine works with whatever text
  // is there, and a missing terminator ends at the array size.
  while (format_length + 1 < kClockLogFormatSize && Load<uint8_t>(kClockLogFormat + format_length) != 0) {
    format[format_length] = char(Load<uint8_t>(kClockLogFormat + format_length));
    ++format_length;
  }
  char line[kClockLogLineSize];
  const uint32_t length = FormatLogLine(std::string_view(format, format_length), values, line, kClockLogLineSize);
  const uint32_t write = g.clockLogWrite;
  // The terminator is written too, and the next line begins on top of it, so the text always ends
  // after the newest line.
  for (uint32_t i = 0; i <= length; ++i) Store<uint8_t>(write + i, uint8_t(line[i]));
  g.clockLogWrite = write + length;
  const uint32_t limit = uint32_t(g.clockLogBuffer) + uint32_t(int32_t(g.clockLogSize)) - kClockLogReserve;
  // A line takes at most 256 bytes with its terminator and starts below the limit, so it fits in
  // the 1,024 bytes of reserve. After the return to the first line, older lines remain behind the
  // newest one until they are overwritten.
  if (uint32_t(g.clockLogWrite) >= limit) g.clockLogWrite = uint32_t(g.clockLogFirstLine);
}

void WriteSyncClockImageData() {
  Store<float>(kAverageFrameRateStart, 0.0f);
  // Clearing each area first supplies the terminators, as the loops copy only the characters.
  // InitPerfTimer, BeginClockLog and WriteClockLogLine read these texts from console memory, so
  // this has to run before them.
  console::memset(kPerfTimerSettingName, 0, 16);
  for (uint32_t i = 0; i < kPerfTimerSetting.size(); ++i) Store<uint8_t>(kPerfTimerSettingName + i, uint8_t(kPerfTimerSetting[i]));
  console::memset(kClockLogHeader, 0, kClockLogHeaderSize);
  for (uint32_t i = 0; i < kClockLogHeaderText.size(); ++i) Store<uint8_t>(kClockLogHeader + i, uint8_t(kClockLogHeaderText[i]));
  console::memset(kClockLogFormat, 0, kClockLogFormatSize);
  for (uint32_t i = 0; i < kClockLogFormatText.size(); ++i) Store<uint8_t>(kClockLogFormat + i, uint8_t(kClockLogFormatText[i]));
}

}  // namespace game
