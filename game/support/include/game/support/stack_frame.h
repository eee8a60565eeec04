// Locals in guest memory: room on the calling thread's guest stack for the
// buffers and records a routine hands to calls that take guest addresses.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace game {

// Claims stack space below the thread's stack pointer and gives it back when
// the frame goes, as a routine's own frame would. A thread that is not a
// guest thread (the UI thread, a test) gets a guest stack of its own on first
// use.
class GuestStackFrame {
 public:
  GuestStackFrame();
  ~GuestStackFrame();
  GuestStackFrame(const GuestStackFrame&) = delete;
  GuestStackFrame& operator=(const GuestStackFrame&) = delete;

  // `size` bytes at a 16-byte boundary; their contents are undefined.
  uint32_t Allocate(uint32_t size);

 private:
  rex::PPCContext& ctx_;
  uint64_t saved_sp_;
};

}  // namespace game
