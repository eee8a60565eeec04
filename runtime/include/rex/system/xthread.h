// The guest main thread as the module launch needs it: created suspended at
// a guest routine, resumed, waited for. A host thread with its own register
// context runs the routine through the function table.
// (Launch-only stand-in; the kernel's guest threads replace this header.)
#pragma once

#include <cstdint>
#include <memory>

#include "rex/ppc/context.h"
#include "rex/system/xobject.h"

namespace rex::system {

class XThread final : public XObject {
 public:
  struct CreateParams {
    uint32_t stack_size = 0;
    uint32_t start_address = 0;  // guest routine, called through the function table
    uint32_t start_context = 0;  // its argument (r3)
    bool suspended = true;       // start with a suspend count of 1
  };

  // Creates the thread. The caller owns the one reference returned; the
  // running thread holds its own until it ends. Null (logged) when the host
  // thread could not be had.
  static XThread* Create(const CreateParams& params);

  // Lowers the suspend count; at 0 the thread runs. The previous count goes
  // to the output.
  uint32_t Resume(uint32_t* out_previous_suspend_count);

  bool HasEnded() const { return ended_.load(std::memory_order_acquire); }
  // The start routine's result; 0 until the end.
  uint32_t exit_code() const { return exit_code_.load(std::memory_order_acquire); }

 private:
  XThread(const CreateParams& params);
  ~XThread() override = default;
  void Run();

  const uint32_t start_address_;
  const uint32_t start_context_;
  std::unique_ptr<PPCContext> context_;
  std::mutex suspend_mutex_;
  std::condition_variable resumed_;
  uint32_t suspend_count_;
  std::atomic<bool> ended_{false};
  std::atomic<uint32_t> exit_code_{0};
};

}  // namespace rex::system
