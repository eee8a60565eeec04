#include "rex/ui/windowed_app_context.h"

#include <condition_variable>
#include <vector>

namespace rex::ui {

struct WindowedAppContext::PendingCall {
  explicit PendingCall(std::function<void()> fn) : function(std::move(fn)) {}
  void Finish(bool did_run) {
    std::lock_guard lock(mutex);
    finished = true;
    ran = did_run;
    done.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    return ran;
  }

  std::function<void()> function;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
};

WindowedAppContext::WindowedAppContext() : ui_thread_id_(std::this_thread::get_id()) {}

WindowedAppContext::~WindowedAppContext() {
  std::deque<std::shared_ptr<PendingCall>> dropped;
  {
    std::lock_guard lock(mutex_);
    loop_ended_ = true;
    dropped.swap(pending_);
  }
  for (auto& call : dropped) call->Finish(false);
}

bool WindowedAppContext::Queue(std::shared_ptr<PendingCall> call) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return false;
    was_empty = pending_.empty();
    pending_.push_back(std::move(call));
  }
  if (was_empty) NotifyUILoopOfPendingFunctions();
  return true;
}

bool WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  return Queue(std::make_shared<PendingCall>(std::move(function)));
}

bool WindowedAppContext::CallInUIThread(std::function<void()> function) {
  if (IsInUIThread()) {
    function();
    return true;
  }
  auto call = std::make_shared<PendingCall>(std::move(function));
  if (!Queue(call)) return false;
  return call->Wait();
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread() {
  std::deque<std::shared_ptr<PendingCall>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  while (!batch.empty()) {
    auto call = std::move(batch.front());
    batch.pop_front();
    try {
      call->function();
    } catch (...) {
      call->Finish(true);
      // The rest of the batch stays queued, ahead of anything queued since.
      std::lock_guard lock(mutex_);
      pending_.insert(pending_.begin(), batch.begin(), batch.end());
      throw;
    }
    call->Finish(true);
  }
}

void WindowedAppContext::QuitFromUIThread(int exit_code) {
  quit_ = true;
  exit_code_ = exit_code;
}

void WindowedAppContext::MarkLoopEnded() {
  std::lock_guard lock(mutex_);
  loop_ended_ = true;
}

}  // namespace rex::ui
