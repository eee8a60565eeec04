// Guest threads: each is a host thread with its own register context
// (installed with rex::SetCurrentContext) and its own stack in guest memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "rex/ppc/context.h"
#include "rex/system/xobject.h"

namespace rex::system {

class XThread final : public XObject {
 public:
  static constexpr uint32_t kDefaultStackSize = 256 * 1024;
  static constexpr uint32_t kHardwareThreadCount = 6;

  struct CreateParams {
    uint32_t stack_size = 0;      // 0: kDefaultStackSize
    uint32_t start_address = 0;   // guest routine, called through the function table
    uint32_t start_context = 0;   // its argument (r3)
    bool suspended = true;        // start with a suspend count of 1
  };

  // Creates the thread. The caller owns the one reference returned; the
  // running thread holds its own until it ends. Null (logged) when the
  // stack or the host thread could not be had.
  static XThread* Create(const CreateParams& params);

  // Lowers the suspend count; the previous count goes to the output. A
  // resume that finds the count at 0 is kept (at most one) and cancels the
  // thread's next suspend, so a resume that overtakes a suspend is not lost.
  uint32_t Resume(uint32_t* out_previous_suspend_count);
  // Raises the suspend count. A thread that suspends itself stops at once;
  // another thread stops at its next kernel call (a wait, a sleep, a
  // suspend). kStatusThreadIsTerminating once the thread has ended.
  uint32_t Suspend(uint32_t* out_previous_suspend_count);

  // The hardware thread the guest asked for (0 to 5); a hint only, recorded.
  uint32_t SetProcessor(uint32_t processor);
  uint32_t processor() const { return processor_.load(std::memory_order_relaxed); }
  // The scheduling priority the guest asked for; a hint only, recorded.
  void SetPriority(int32_t priority) { priority_.store(priority, std::memory_order_relaxed); }
  int32_t priority() const { return priority_.load(std::memory_order_relaxed); }

  uint32_t thread_id() const { return thread_id_; }
  uint32_t stack_base() const { return stack_base_; }
  uint32_t stack_size() const { return stack_size_; }
  PPCContext& context() { return *context_; }
  bool HasEnded() const;
  // The start routine's result, or the code given to Exit; 0 until the end.
  uint32_t exit_code() const;

  // The guest thread running on the calling host thread, or null.
  static XThread* GetCurrentThread();
  // Where a guest thread stops while another thread holds it suspended.
  static void CheckSuspend();
  // Ends the calling guest thread with an exit code (unwinding its host
  // frames). Must be called on a guest thread.
  [[noreturn]] static void Exit(uint32_t exit_code);

 private:
  XThread(uint32_t stack_base, uint32_t stack_size, uint32_t start_address, uint32_t start_context,
          bool suspended);
  ~XThread() override;

  void Run();
  void WaitWhileSuspended(std::unique_lock<std::mutex>& dispatcher_lock);
  bool IsSignaled() const override { return ended_; }

  const uint32_t thread_id_;
  const uint32_t stack_base_;
  const uint32_t stack_size_;
  const uint32_t start_address_;
  const uint32_t start_context_;
  std::unique_ptr<PPCContext> context_;
  std::atomic<uint32_t> processor_{0};
  std::atomic<int32_t> priority_{0};
  // Guarded by the dispatcher lock.
  uint32_t suspend_count_;
  bool resume_pending_ = false;
  bool ended_ = false;
  uint32_t exit_code_ = 0;
};

// An identifier of the calling thread, unique in the process and never 0:
// a guest thread's id, or one given to any other thread on first use.
uint32_t CurrentThreadId();

}  // namespace rex::system
