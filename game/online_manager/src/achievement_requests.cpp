#include "game/online_manager/achievement_requests.h"

#include <cstring>

#include "console/achievement_writes.h"
#include "console/status.h"

namespace game {

uint32_t PostUserMessageB0008(uint32_t block, int32_t user, uint32_t number) {
  AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(block);
  if (user < 0 || b.state == kWriteRunning) return 0;
  std::memset(&b.overlapped, 0, offsetof(AchievementWriteBlock, state) - offsetof(AchievementWriteBlock, overlapped));
  b.userIndex = user;
  b.achievementNumber = number;
  const uint32_t pair = block + uint32_t(offsetof(AchievementWriteBlock, userIndex));
  const uint32_t overlapped = block + uint32_t(offsetof(AchievementWriteBlock, overlapped));
  if (console::XUserMessageB0008(1, pair, overlapped) != console::kErrorIoPending) return 0;
  b.state = kWriteRunning;
  return 1;
}

void PollOnlineRequest(uint32_t block) {
  AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(block);
  if (b.state != kWriteRunning || b.overlapped.status == console::kErrorIoPending) return;
  const uint32_t error = console::XGetOverlappedExtendedError(block + uint32_t(offsetof(AchievementWriteBlock, overlapped)));
  b.extendedError = error;
  b.state = int32_t(error) < 0 ? kWriteFailed : kWriteDone;
}

}  // namespace game
