// The title's achievements as the runtime knows them: which are unlocked,
// and who is told when one is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rex::system {

struct AchievementEvent {
  uint32_t achievement_id = 0;
  std::string name;
  std::string description;
};

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent& event)>;

  // Returns the callback's id (never 0). Callbacks run on the thread that
  // unlocks, outside the manager's lock.
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  // Nothing happens for an unknown id.
  void UnregisterCallback(uint64_t id);

  // Records an unlock. The first unlock of an id is told to every callback;
  // returns whether it was the first.
  bool UnlockAchievement(const AchievementEvent& achievement);
  // Unlocked achievements, in unlock order.
  std::vector<AchievementEvent> UnlockedAchievements() const;

 private:
  struct Callback {
    uint64_t id;
    std::shared_ptr<const NotificationCallback> function;
  };
  mutable std::mutex mutex_;
  std::vector<Callback> callbacks_;
  std::vector<AchievementEvent> unlocked_;
  uint64_t next_id_ = 1;
};

}  // namespace rex::system
