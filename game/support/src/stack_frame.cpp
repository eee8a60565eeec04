/*
 * Makes room for locals by moving r1 of the thread's context down, and puts it back when the frame
 * ends. Frames must end in the reverse order of their making.
 */
#include "game/support/stack_frame.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "rex/logging.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Stack of a thread that is not a guest thread; returned when the thread ends.
constexpr uint32_t kHostThreadStackSize = 64 * 1024;

struct HostThreadStack {
  uint32_t base = 0;
  ~HostThreadStack() {
    if (base != 0) rex::memory::StackHeap().Free(base);
  }
};

uint32_t HostThreadStackTop() {
  thread_local HostThreadStack stack;
  if (stack.base == 0) {
    stack.base = rex::memory::StackHeap().Allocate(kHostThreadStackSize, 4096);
    if (stack.base == 0) {
      if (auto* log = rex::GetLogger("kernel")) log->critical("No guest stack for a host thread's locals");
      std::abort();
    }
  }
  return stack.base + kHostThreadStackSize;
}

}  // namespace

GuestStackFrame::GuestStackFrame() : ctx_(rex::CurrentContext()) {
  // This happens before the save, so r1 later returns to the stack's top and not to zero.
  if (ctx_.r1.u32 == 0) ctx_.r1.u64 = HostThreadStackTop();
  saved_sp_ = ctx_.r1.u64;
}

GuestStackFrame::~GuestStackFrame() { ctx_.r1.u64 = saved_sp_; }

uint32_t GuestStackFrame::Allocate(uint32_t size) {
  // From 0x1000, 20 bytes give 0xFEC, rounded down to 0xFE0.
  ctx_.r1.u64 = (ctx_.r1.u32 - size) & ~uint32_t{15};
  return ctx_.r1.u32;
}

}  // namespace game
