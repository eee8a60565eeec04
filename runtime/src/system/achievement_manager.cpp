#include "rex/system/achievement_manager.h"

#include <algorithm>

namespace rex::system {

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  callbacks_.push_back({id, std::make_shared<const NotificationCallback>(std::move(callback))});
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(callbacks_, [id](const Callback& callback) { return callback.id == id; });
}

bool AchievementManager::UnlockAchievement(const AchievementEvent& achievement) {
  std::vector<std::shared_ptr<const NotificationCallback>> to_call;
  {
    std::lock_guard lock(mutex_);
    bool known = std::any_of(unlocked_.begin(), unlocked_.end(), [&](const AchievementEvent& a) {
      return a.achievement_id == achievement.achievement_id;
    });
    if (known) return false;
    unlocked_.push_back(achievement);
    for (auto& callback : callbacks_) to_call.push_back(callback.function);
  }
  for (auto& function : to_call) {
    if (*function) (*function)(achievement);
  }
  return true;
}

std::vector<AchievementEvent> AchievementManager::UnlockedAchievements() const {
  std::lock_guard lock(mutex_);
  return unlocked_;
}

}  // namespace rex::system
