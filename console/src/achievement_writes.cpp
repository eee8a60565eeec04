#include "console/achievement_writes.h"

#include "console/status.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {

uint32_t XUserMessageB0008(uint32_t count, uint32_t achievements, uint32_t overlapped) {
  if (count == 0 || achievements == 0) return kErrorInvalidParameter;
  detail::LockedState l = detail::Lock();
  const rex::GuestRef<XUserAchievement> pairs(achievements);
  for (uint32_t i = 0; i < count; ++i) {
    if (uint32_t status = detail::CheckSignedIn(l.state, pairs[i].userIndex); status != kErrorSuccess) return status;
  }
  for (uint32_t i = 0; i < count; ++i) {
    l.state.achievement_writes.push_back({pairs[i].userIndex, pairs[i].achievementId});
  }
  return detail::FinishRequest(l.state, overlapped, l.state.achievement_write_status, 0);
}

std::vector<AchievementWrite> AchievementWrites() {
  detail::LockedState l = detail::Lock();
  return l.state.achievement_writes;
}

void SetAchievementWriteStatus(uint32_t status) {
  detail::LockedState l = detail::Lock();
  l.state.achievement_write_status = status;
}

}  // namespace console
