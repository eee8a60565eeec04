#include "game/online_manager/achievement_requests.h"

#include <cstring>

#include "console/achievement_writes.h"
#include "console/status.h"

namespace game {

namespace {

constexpr uint32_t kOverlappedOffset = offsetof(AchievementWriteBlock, overlapped);

}  // namespace

uint32_t PostUserMessageB0008(uint32_t block, int32_t user, uint32_t number) {
  AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(block);
  if (user < 0 || b.state == kWriteRunning) return 0;
  // The overlapped record and the extended error start cleared.
  std::memset(&b.overlapped, 0, offsetof(AchievementWriteBlock, state) - kOverlappedOffset);
  b.userIndex = user;
  b.achievementNumber = number;
  // The block's first two words are the one {user, number} pair written.
  if (console::XUserMessageB0008(1, block, block + kOverlappedOffset) != console::kErrorIoPending) return 0;
  b.state = kWriteRunning;
  return 1;
}

void PollOnlineRequest(uint32_t block) {
  AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(block);
  if (b.state != kWriteRunning || b.overlapped.status == console::kErrorIoPending) return;
  const uint32_t error = console::XGetOverlappedExtendedError(block + kOverlappedOffset);
  b.extendedError = error;
  b.state = int32_t(error) < 0 ? kWriteFailed : kWriteDone;
}

}  // namespace game
