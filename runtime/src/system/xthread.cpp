#include "rex/system/xthread.h"

#include <chrono>
#include <system_error>
#include <thread>

#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/ppc/function_table.h"

namespace rex::system {

void XObject::Release() {
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

uint32_t XObject::Wait(uint32_t, uint32_t, uint32_t, const int64_t* timeout) {
  std::unique_lock lock(mutex_);
  if (!timeout) {
    signaled_changed_.wait(lock, [this] { return signaled_; });
    return kStatusSuccess;
  }
  // Console limits count 100-ns units; a negative one is relative.
  auto limit = std::chrono::nanoseconds((*timeout < 0 ? -*timeout : *timeout) * 100);
  return signaled_changed_.wait_for(lock, limit, [this] { return signaled_; }) ? kStatusSuccess : kStatusTimeout;
}

void XObject::SetSignaled() {
  {
    std::lock_guard lock(mutex_);
    signaled_ = true;
  }
  signaled_changed_.notify_all();
}

XThread::XThread(const CreateParams& params)
    : start_address_(params.start_address),
      start_context_(params.start_context),
      context_(std::make_unique<PPCContext>()),
      suspend_count_(params.suspended ? 1 : 0) {}

XThread* XThread::Create(const CreateParams& params) {
  auto* thread = new XThread(params);
  thread->Retain();  // the running thread's own reference
  try {
    std::thread([thread] { thread->Run(); }).detach();
  } catch (const std::system_error& e) {
    if (auto* log = GetLogger("kernel")) log->error("Cannot create a guest thread: {}", e.what());
    thread->Release();
    thread->Release();
    return nullptr;
  }
  return thread;
}

uint32_t XThread::Resume(uint32_t* out_previous_suspend_count) {
  uint32_t previous;
  {
    std::lock_guard lock(suspend_mutex_);
    previous = suspend_count_;
    if (suspend_count_ > 0) --suspend_count_;
  }
  resumed_.notify_all();
  if (out_previous_suspend_count) *out_previous_suspend_count = previous;
  return kStatusSuccess;
}

void XThread::Run() {
  {
    std::unique_lock lock(suspend_mutex_);
    resumed_.wait(lock, [this] { return suspend_count_ == 0; });
  }
  SetCurrentContext(context_.get());
  uint8_t* base = InitializeGuestMemory();
  PPCContext& ctx = *context_;
  ctx.fpscr.InitHost();
  ctx.r3.u64 = start_context_;
  CallIndirect(ctx, base, start_address_);
  exit_code_.store(ctx.r3.u32, std::memory_order_release);
  ended_.store(true, std::memory_order_release);
  SetCurrentContext(nullptr);
  SetSignaled();
  Release();
}

}  // namespace rex::system
