/*
 * Runs each guest thread on a detached host thread with its own guest stack and register context.
 * Create allocates the stack and starts Run, which calls the guest's start address and publishes
 * the exit code once that returns or Exit unwinds it. Suspension is cooperative: Suspend raises a
 * count, and the thread stops when it next reaches CheckSuspend, as it does around its waits. The
 * dispatcher's mutex guards the suspend and exit state.
 */
#include "rex/system/xthread.h"

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "dispatcher.h"
#include "rex/logging.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"

namespace rex::system {

namespace {

constexpr uint32_t kStackAlignment = 4096;
// Room above the initial stack pointer: the back-chain word and the linkage
// area of the first frame.
constexpr uint32_t kStackTopReserve = 0x80;

std::atomic<uint32_t> g_next_thread_id{1};
thread_local XThread* t_current_thread = nullptr;
thread_local uint32_t t_host_thread_id = 0;

uint32_t NewThreadId() { return g_next_thread_id.fetch_add(1, std::memory_order_relaxed); }

// Thrown by Exit and caught where the thread began.
struct ThreadExitUnwind {
  uint32_t exit_code;
};

spdlog::logger* KernelLog() { return GetLogger("kernel"); }

}  // namespace

uint32_t CurrentThreadId() {
  if (t_current_thread) return t_current_thread->thread_id();
  // Host threads draw from the same counter as guest threads, on first use, and keep the id
  // afterwards.
  if (t_host_thread_id == 0) t_host_thread_id = NewThreadId();
  return t_host_thread_id;
}

XThread::XThread(uint32_t stack_base, uint32_t stack_size, uint32_t start_address, uint32_t start_context,
                 bool suspended)
    : XObject(Type::kThread),
      thread_id_(NewThreadId()),
      stack_base_(stack_base),
      stack_size_(stack_size),
      start_address_(start_address),
      start_context_(start_context),
      context_(std::make_unique<PPCContext>()),
      suspend_count_(suspended ? 1 : 0) {}

XThread::~XThread() { memory::StackHeap().Free(stack_base_); }

XThread* XThread::Create(const CreateParams& params) {
  uint32_t stack_size = params.stack_size == 0 ? kDefaultStackSize : params.stack_size;
  // Rounds up to whole 4096-byte units: 5000 becomes 8192. Sizes above 0xFFFFF000 round to 2^32,
  // which the cast turns into 0, and the next line treats that as a failed allocation.
  stack_size = uint32_t((uint64_t{stack_size} + kStackAlignment - 1) & ~uint64_t{kStackAlignment - 1});
  uint32_t stack = stack_size == 0 ? 0 : memory::StackHeap().Allocate(stack_size, kStackAlignment);
  if (stack == 0) {
    if (auto* log = KernelLog()) log->error("Cannot create a guest thread: no guest stack of {} bytes", stack_size);
    return nullptr;
  }
  auto* thread = new XThread(stack, stack_size, params.start_address, params.start_context, params.suspended);
  thread->Retain();  // the running thread's own reference
  try {
    std::thread([thread] { thread->Run(); }).detach();
  } catch (const std::system_error& e) {
    if (auto* log = KernelLog()) log->error("Cannot create a guest thread: {}", e.what());
    // One release for the thread that never started, one for the caller, who gets null instead.
    thread->Release();
    thread->Release();
    return nullptr;
  }
  return thread;
}

void XThread::Run() {
  t_current_thread = this;
  SetCurrentContext(context_.get());
  uint8_t* base = InitializeGuestMemory();
  PPCContext& ctx = *context_;
  ctx.fpscr.InitHost();
  // A stack at 0x70000000 of 0x10000 bytes starts at 0x7000FF80.
  const uint32_t stack_top = stack_base_ + stack_size_ - kStackTopReserve;
  Store<uint32_t>(base, stack_top, 0);  // the back chain ends here
  ctx.r1.u64 = stack_top;

  // A thread created suspended stops here, before any guest code runs.
  CheckSuspend();
  uint32_t exit_code;
  try {
    ctx.r3.u64 = start_context_;
    CallIndirect(ctx, base, start_address_);
    exit_code = ctx.r3.u32;
  } catch (const ThreadExitUnwind& exit) {
    exit_code = exit.exit_code;
  }

  // Exit code and end flag change together, so a waiter that sees the thread ended also finds its
  // code.
  Signal([&] {
    exit_code_ = exit_code;
    ended_ = true;
  });
  SetCurrentContext(nullptr);
  t_current_thread = nullptr;
  // Must come last: it may delete this object, along with the context and the guest stack.
  Release();
}

uint32_t XThread::Resume(uint32_t* out_previous_suspend_count) {
  uint32_t previous;
  Signal([&] {
    previous = suspend_count_;
    if (suspend_count_ > 0) {
      --suspend_count_;
    } else {
      // A resume that finds nothing to undo is remembered, and the next Suspend uses it up instead
      // of stopping the thread. Several such resumes count as one.
      resume_pending_ = true;
    }
  });
  if (out_previous_suspend_count) *out_previous_suspend_count = previous;
  return kStatusSuccess;
}

uint32_t XThread::Suspend(uint32_t* out_previous_suspend_count) {
  auto& dispatcher = detail::GetDispatcher();
  std::unique_lock lock(dispatcher.mutex);
  if (ended_) return kStatusThreadIsTerminating;
  uint32_t previous = suspend_count_;
  if (resume_pending_) {
    resume_pending_ = false;
  } else {
    ++suspend_count_;
  }
  if (out_previous_suspend_count) *out_previous_suspend_count = previous;
  // Only a thread suspending itself blocks here; the wait lets go of the mutex, so another thread
  // can resume it.
  if (t_current_thread == this) WaitWhileSuspended(lock);
  return kStatusSuccess;
}

void XThread::WaitWhileSuspended(std::unique_lock<std::mutex>& lock) {
  // The condition variable is shared with all kernel waits, so most wake-ups may be for others and
  // the count is tested each time.
  detail::GetDispatcher().wake.wait(lock, [this] { return suspend_count_ == 0; });
}

void XThread::CheckSuspend() {
  XThread* self = t_current_thread;
  if (!self) return;
  std::unique_lock lock(detail::GetDispatcher().mutex);
  self->WaitWhileSuspended(lock);
}

uint32_t XThread::SetProcessor(uint32_t processor) {
  // Only records the number and returns the one before it.
  return processor_.exchange(processor, std::memory_order_relaxed);
}

bool XThread::HasEnded() const {
  std::lock_guard lock(detail::GetDispatcher().mutex);
  return ended_;
}

uint32_t XThread::exit_code() const {
  std::lock_guard lock(detail::GetDispatcher().mutex);
  return exit_code_;
}

XThread* XThread::GetCurrentThread() { return t_current_thread; }

void XThread::Exit(uint32_t exit_code) {
  // Without Run on the call stack, nothing would catch the exception.
  if (!t_current_thread) {
    if (auto* log = KernelLog()) {
      log->critical("A thread that is not a guest thread asked to end as one");
      log->flush();
    }
    std::abort();
  }
  // Unwinding runs the destructors of the host frames between here and Run.
  throw ThreadExitUnwind{exit_code};
}

}  // namespace rex::system
