// The session's shared clock: local time counted in clock units from the
// performance counter and a shared time that a client sets from the host's
// (plus the best one-way delay it measured) with clock-synchronisation
// messages (type 10). 1,000 units make a second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct SessionClock {
  be<uint64_t> frequency;
  be<uint64_t> lastCounter;
  be<int32_t> bestDelay;   // units; 10,000,000 none
  be<int32_t> countdown;   // request countdown; -1 idle
  be<uint32_t> sharedTime;
  be<uint32_t> localTime;
  be<float> remainder;
  be<uint32_t> unused36;
};
static_assert(offsetof(SessionClock, bestDelay) == 16);
static_assert(offsetof(SessionClock, sharedTime) == 24);
static_assert(offsetof(SessionClock, remainder) == 32);
static_assert(sizeof(SessionClock) == 40);

inline SessionClock& SessionClockAt(uint32_t clock) { return *GuestRef<SessionClock>(clock); }

// Clock units per second (the frame timer's too) and the factor that turns
// a round trip into the one-way delay.
inline constexpr double kClockUnitsPerSecond = 1000.0;
inline constexpr float kOneWayFactor = 0.5f;
inline constexpr int32_t kNoClockDelay = 10'000'000;
inline constexpr int32_t kClockSyncSteps = 32;

// U x difference / frequency as whole units with the fraction carried in
// `remainder` (a remainder of exactly one unit is carried, not counted).
int32_t ClockUnitsOf(uint64_t difference, uint64_t frequency, float& remainder);
// Single-precision truncation toward zero as the console does it: NaN gives
// 0x80000000, 2^31 or more 0x7FFFFFFF.
int32_t TruncateToInt32(float value);

void InitSessionClock(uint32_t clock);
uint32_t ConstructSessionClock(uint32_t clock);
// InitSessionClock, then eight requests to come (countdown 32).
void RestartClockSync(uint32_t clock);
// Best delay none, remainder 0, countdown idle; the times stay.
void ResetClockSync(uint32_t clock);
void TickSessionClock(uint32_t clock);
// One countdown step: 1 on each fourth step down to 0.
uint32_t StepSyncCountdown(uint32_t clock);
void BuildClockRequest(uint32_t clock, uint32_t message);
// `request` is the received request's offset 8.
void BuildClockReply(uint32_t clock, uint32_t request, uint32_t message);
// `reply` is the received reply's offset 8; 1 when it improved the clock.
uint32_t ApplyClockReply(uint32_t clock, uint32_t reply);

}  // namespace game
