// The application's UI thread: its message loop and the queue of functions
// other threads hand to it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rex::ui {

class WindowedAppContext {
 public:
  WindowedAppContext(const WindowedAppContext&) = delete;
  WindowedAppContext& operator=(const WindowedAppContext&) = delete;
  // Calls still waiting are released unrun.
  virtual ~WindowedAppContext();

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_id_; }

  // Queues a function for the UI thread's next loop turn; callable from any
  // thread, calls run in the order queued. False once the loop has ended:
  // nothing would run it.
  bool CallInUIThreadDeferred(std::function<void()> function);
  // Runs a function on the UI thread and waits for it (at once when called on
  // the UI thread). False when it did not run because the loop has ended.
  bool CallInUIThread(std::function<void()> function);
  // Runs every queued function. UI thread only.
  void ExecutePendingFunctionsFromUIThread();
  // Ends the message loop after its current turn; the loop returns the exit
  // code. UI thread only.
  void QuitFromUIThread(int exit_code = 0);
  bool HasQuitFromUIThread() const { return quit_; }

 protected:
  // The constructing thread becomes the UI thread.
  WindowedAppContext();
  // Wakes the message loop so that it runs the queued functions; called from
  // any thread when the queue stops being empty.
  virtual void NotifyUILoopOfPendingFunctions() = 0;
  // For the message loop when it returns: from then on calls from other
  // threads are refused; what is queued stays for a last
  // ExecutePendingFunctionsFromUIThread.
  void MarkLoopEnded();
  int exit_code() const { return exit_code_; }

 private:
  struct PendingCall;
  bool Queue(std::shared_ptr<PendingCall> call);

  std::thread::id ui_thread_id_;
  std::mutex mutex_;
  std::deque<std::shared_ptr<PendingCall>> pending_;
  bool loop_ended_ = false;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace rex::ui
