// The main loop's two small objects: the loop-control word, which the quit
// test of every update clears, and the frame timer, which keeps its creation
// time, the performance-counter frequency and a count of main-loop steps.
// Both live in guest memory and are reached through two global pointers.
// Only the guest main thread touches them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"

namespace game {

// The loop-control word: only ever set to 0.
struct LoopControlWord {
  rex::be<uint32_t> value;
};
static_assert(sizeof(LoopControlWord) == 4);

struct FrameTimer {
  rex::be<double> creationTimes[4];      // 0: seconds (ReadTimerSeconds) at creation
  rex::be<double> periodConstant;        // 32
  rex::be<uint32_t> reserved;            // 40: 0
  rex::be<float> scaleConstant;          // 44
  rex::be<uint32_t> frameCount;          // 48: main-loop steps since creation
  uint8_t pad[4];                        // 52
  rex::be<double> creationTime5;         // 56: the same seconds
  rex::be<uint64_t> counterFrequency;    // 64: performance-counter ticks per second
};
static_assert(sizeof(FrameTimer) == 72);
static_assert(offsetof(FrameTimer, periodConstant) == 32);
static_assert(offsetof(FrameTimer, reserved) == 40);
static_assert(offsetof(FrameTimer, scaleConstant) == 44);
static_assert(offsetof(FrameTimer, frameCount) == 48);
static_assert(offsetof(FrameTimer, creationTime5) == 56);
static_assert(offsetof(FrameTimer, counterFrequency) == 64);

// The two stored constants of the frame timer: the nominal frame period in
// seconds and a time scale. Nothing reads them.
inline constexpr double kFrameTimerPeriodConstant = 1.0 / 60.0;
inline constexpr float kFrameTimerScaleConstant = 1.0f;

// Guest addresses of the global pointers to the loop-control word and to the
// frame timer (guest data of our own).
uint32_t LoopControlPointer();
uint32_t FrameTimerPointer();

// Allocates the loop-control word (set to 0) and the frame timer (built by
// ConstructFrameTimer) and stores their addresses in the two pointers.
void CreateLoopObjects();
// Reads the counter frequency and the time in seconds into a new timer;
// returns the timer.
uint32_t ConstructFrameTimer(uint32_t timer);
// The performance counter in seconds: counter / the timer's frequency.
double ReadTimerSeconds(uint32_t timer);
// Counts one main-loop step on the frame timer.
void CountLoopFrame();
// Clears the loop-control word; returns 0 (bit 0 would ask the loop to quit).
uint32_t ClearLoopObject();
// Frees both objects and sets both pointers to 0.
void ReleaseLoopObjects();

}  // namespace game
