/*
 * Makes, reads and frees two guest heap objects, a control word and a frame timer, whose addresses
 * are kept in two guest cells. CreateLoopObjects must fill the cells before the other functions
 * load them. An address of 0 stands for an object that could not be allocated or has been
 * released, and CountLoopFrame and ClearLoopObject then leave it alone.
 */
#include "game/main_loop/frame_timer.h"

#include "console/heap.h"
#include "console/timing.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

uint32_t LoopControlPointer() {
  static const uint32_t pointer = rex::memory::AllocateGuestData(4);
  return pointer;
}

uint32_t FrameTimerPointer() {
  static const uint32_t pointer = rex::memory::AllocateGuestData(4);
  return pointer;
}

void CreateLoopObjects() {
  const uint32_t word = console::OperatorNew(sizeof(LoopControlWord));
  if (word != 0) GuestRef<LoopControlWord>(word)->value = 0;
  Store<uint32_t>(LoopControlPointer(), word);

  const uint32_t memory = console::OperatorNew(sizeof(FrameTimer));
  Store<uint32_t>(FrameTimerPointer(), memory != 0 ? ConstructFrameTimer(memory) : 0);
}

uint32_t ConstructFrameTimer(uint32_t timer) {
  auto t = GuestRef<FrameTimer>(timer);
  // ReadTimerSeconds divides by this field, so it is set before the first reading is taken.
  t->counterFrequency = console::QueryPerformanceFrequency();
  const double seconds = ReadTimerSeconds(timer);
  for (auto& time : t->creationTimes) time = seconds;
  t->periodConstant = kFrameTimerPeriodConstant;
  t->reserved = 0;
  t->scaleConstant = kFrameTimerScaleConstant;
  t->frameCount = 0;
  t->creationTime5 = seconds;
  return timer;
}

double ReadTimerSeconds(uint32_t timer) {
  const int64_t counter = int64_t(console::QueryPerformanceCounter());
  // Both values become doubles before the division, which keeps the fraction: counter 75 at
  // frequency 50 gives 1.5 seconds.
  return double(counter) / double(int64_t(GuestRef<FrameTimer>(timer)->counterFrequency.get()));
}

void CountLoopFrame() {
  // The pointer is 0 only when the timer could not be made; there is then
  // nothing to count (the console would write near guest address 0).
  if (const uint32_t timer = Load<uint32_t>(FrameTimerPointer()); timer != 0) {
    GuestRef<FrameTimer>(timer)->frameCount += 1;
  }
}

uint32_t ClearLoopObject() {
  if (const uint32_t word = Load<uint32_t>(LoopControlPointer()); word != 0) GuestRef<LoopControlWord>(word)->value = 0;
  return 0;
}

void ReleaseLoopObjects() {
  if (const uint32_t timer = Load<uint32_t>(FrameTimerPointer()); timer != 0) console::OperatorDelete(timer);
  // With the cell at 0, a later CountLoopFrame or a second release skips the freed timer.
  Store<uint32_t>(FrameTimerPointer(), 0);
  if (const uint32_t word = Load<uint32_t>(LoopControlPointer()); word != 0) console::OperatorDelete(word);
  Store<uint32_t>(LoopControlPointer(), 0);
}

}  // namespace game
