/*
 * Keeps a local and a shared time running from the performance counter and aligns the shared one
 * with the host's. The asking side sends BuildClockRequest with its local time, the host answers
 * with BuildClockReply, and ApplyClockReply estimates the delay and adopts the host's shared time
 * if this exchange was the quickest so far. StepSyncCountdown tells the caller when the next
 * request is due. The functions that stamp or read a message tick the clock first, so their times
 * are current.
 */
#include "game/session_transport/session_clock.h"

#include <cmath>

#include "console/timing.h"
#include "game/session_transport/messages.h"

namespace game {

namespace {

constexpr uint32_t kUnusedStamp = 0xFFFFFFFF;

// Type-10 payload words (message offsets).
constexpr uint32_t kStamp1 = 8;
constexpr uint32_t kStamp2 = 12;
constexpr uint32_t kStamp3 = 16;
constexpr uint32_t kStamp4 = 20;
constexpr uint32_t kStampShared = 24;

}  // namespace

int32_t TruncateToInt32(float value) {
  // Converting NaN or an out-of-range float to int32_t is undefined in C++, so these cases are
  // settled before the cast. NaN comes first because it fails both comparisons.
  if (std::isnan(value)) return int32_t(0x80000000u);
  if (value >= 2147483648.0f) return 0x7FFFFFFF;
  if (value <= -2147483648.0f) return int32_t(0x80000000u);
  return int32_t(value);
}

// Turns a counter difference into whole units and carries the fraction over, so that short ticks
// lose no time. With 16.75 units and a remainder of 0.5, n starts at 16, rest is 1.25, and the
// result is 17 with 0.25 carried. A frequency of 0 adds nothing.
int32_t ClockUnitsOf(uint64_t difference, uint64_t frequency, float& remainder) {
  const double units = frequency != 0 ? kClockUnitsPerSecond * double(difference) / double(frequency) : 0.0;
  const float single = float(units);
  int32_t n = TruncateToInt32(single);
  float rest = float(single - float(n)) + remainder;
  while (rest > 1.0f) {
    ++n;
    rest -= 1.0f;
  }
  remainder = rest;
  return n;
}

void InitSessionClock(uint32_t clock) {
  SessionClock& c = SessionClockAt(clock);
  c.localTime = 0;
  c.sharedTime = 0;
  // Taken now, so the first tick measures from here and not from counter zero.
  c.lastCounter = console::QueryPerformanceCounter();
  c.frequency = console::QueryPerformanceFrequency();
  c.countdown = -1;
  c.bestDelay = kNoClockDelay;
  c.remainder = 0.0f;
}

uint32_t ConstructSessionClock(uint32_t clock) {
  InitSessionClock(clock);
  return clock;
}

void RestartClockSync(uint32_t clock) {
  InitSessionClock(clock);
  // Must follow InitSessionClock, which sets the countdown to -1, meaning not running.
  SessionClockAt(clock).countdown = kClockSyncSteps;
}

// Stops the countdown and forgets the best delay but, unlike InitSessionClock, leaves both times
// running.
void ResetClockSync(uint32_t clock) {
  SessionClock& c = SessionClockAt(clock);
  c.bestDelay = kNoClockDelay;
  c.remainder = 0.0f;
  c.countdown = -1;
}

void TickSessionClock(uint32_t clock) {
  SessionClock& c = SessionClockAt(clock);
  const uint64_t now = console::QueryPerformanceCounter();
  const uint64_t difference = now - uint64_t(c.lastCounter);
  c.lastCounter = now;
  float remainder = c.remainder;
  const uint32_t n = uint32_t(ClockUnitsOf(difference, c.frequency, remainder));
  c.remainder = remainder;
  c.localTime = uint32_t(c.localTime) + n;
  // Both times grow by the same n, so a tick never changes the offset between them.
  c.sharedTime = uint32_t(c.sharedTime) + n;
}

uint32_t StepSyncCountdown(uint32_t clock) {
  SessionClock& c = SessionClockAt(clock);
  if (c.countdown < 0) {
    c.countdown = -1;
    return 0;
  }
  const int32_t next = c.countdown - 1;
  c.countdown = next;
  // Returns 1 at each multiple of 4, including 0: from 9 the steps give 8 (1), 7 (0), and later 4
  // and 0 (1 each). The step after 0 reaches -1 and the countdown rests there.
  return next >= 0 && next % 4 == 0 ? 1 : 0;
}

void BuildClockRequest(uint32_t clock, uint32_t message) {
  TickSessionClock(clock);
  InitMessageHeader(message, kMessageTypeClockSync);
  Store<uint32_t>(message + kStamp1, kUnusedStamp);
  Store<uint32_t>(message + kStamp2, kUnusedStamp);
  // The sender's local time, t1, travels in the third stamp; the reply returns it in the first.
  Store<uint32_t>(message + kStamp3, SessionClockAt(clock).localTime);
  Store<uint32_t>(message + kStamp4, kUnusedStamp);
  Store<uint32_t>(message + kStampShared, kUnusedStamp);
}

void BuildClockReply(uint32_t clock, uint32_t request, uint32_t message) {
  TickSessionClock(clock);
  InitMessageHeader(message, kMessageTypeClockSync);
  const SessionClock& c = SessionClockAt(clock);
  // `request` is the request's offset 8: its t1 lies 8 bytes further.
  Store<uint32_t>(message + kStamp1, Load<uint32_t>(request + (kStamp3 - kStamp1)));
  Store<uint32_t>(message + kStamp2, c.localTime);
  // Equal to t2, so the host's own handling time counts as zero in the round trip.
  Store<uint32_t>(message + kStamp3, c.localTime);
  Store<uint32_t>(message + kStamp4, kUnusedStamp);
  Store<uint32_t>(message + kStampShared, c.sharedTime);
}

uint32_t ApplyClockReply(uint32_t clock, uint32_t reply) {
  TickSessionClock(clock);
  SessionClock& c = SessionClockAt(clock);
  const uint32_t t1 = Load<uint32_t>(reply + (kStamp1 - kStamp1));
  const uint32_t t2 = Load<uint32_t>(reply + (kStamp2 - kStamp1));
  const uint32_t t3 = Load<uint32_t>(reply + (kStamp3 - kStamp1));
  const uint32_t hostShared = Load<uint32_t>(reply + (kStampShared - kStamp1));
  // This is (now - t1) - (t3 - t2). Sent at 1000, answered with 5000 and 5000, received at 1040:
  // the round trip is 40. The two clocks need not agree, since each difference uses one clock
  // only, and unsigned arithmetic survives a wrap.
  const int32_t roundTrip = int32_t(uint32_t(c.localTime) + t2 - t3 - t1);
  const int32_t delay = TruncateToInt32(float(roundTrip) * kOneWayFactor);
  // Only a strictly shorter delay is adopted, as a quick exchange leaves less room for error in
  // the estimate.
  if (delay >= c.bestDelay) return 0;
  c.bestDelay = delay;
  // The host's time was read one delay ago. localTime stays untouched, so the t1 of a request
  // still under way remains comparable.
  c.sharedTime = hostShared + uint32_t(delay);
  return 1;
}

}  // namespace game
