// The guest kernel's state for the running title.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "rex/system/achievement_manager.h"
#include "rex/system/content_manager.h"

namespace rex {
class Runtime;
}

namespace rex::system {

class KernelState {
 public:
  explicit KernelState(Runtime* runtime) : runtime_(runtime) {}

  Runtime* runtime() const { return runtime_; }
  // The title id from the loaded image's headers; 0 before an image is
  // loaded or when the image names none.
  uint32_t title_id() const { return title_id_.load(std::memory_order_acquire); }
  void set_title_id(uint32_t title_id) { title_id_.store(title_id, std::memory_order_release); }
  AchievementManager* achievement_manager() { return &achievement_manager_; }
  // The content store the host modules use; null until one is set (the
  // kernel's set-up does that).
  xam::ContentManager* content_manager() const { return content_manager_.get(); }
  void set_content_manager(std::unique_ptr<xam::ContentManager> manager) { content_manager_ = std::move(manager); }

  // Marks the title as ended (the program is about to go) and runs the
  // title termination handlers. Guest code that asks sees it; nothing runs
  // the title again.
  void TerminateTitle();
  bool title_terminated() const { return title_terminated_.load(std::memory_order_acquire); }

 private:
  Runtime* runtime_;
  std::atomic<uint32_t> title_id_{0};
  std::atomic<bool> title_terminated_{false};
  AchievementManager achievement_manager_;
  std::unique_ptr<xam::ContentManager> content_manager_;
};

// Adds a routine that runs once when a title is ended (TerminateTitle), on
// the thread that ends it, after those added before it: the title's services
// that hold host resources (sockets) close there, since the game thread is
// not stopped before the process ends.
void AddTitleTerminationHandler(void (*handler)());

}  // namespace rex::system
