// Achievement write requests of the online manager: one block per
// achievement, each holding the {user index, achievement number} pair it
// writes, the system's overlapped record and the request's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/overlapped.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kAchievementWriteBlockCount = 36;

// States of a write block.
inline constexpr uint32_t kWriteIdle = 0;
inline constexpr uint32_t kWriteRunning = 1;
inline constexpr uint32_t kWriteFailed = 2;
inline constexpr uint32_t kWriteDone = 3;

struct AchievementWriteBlock {
  be<int32_t> userIndex;
  be<uint32_t> achievementNumber;
  console::XOverlapped overlapped;
  be<uint32_t> extendedError;  // the request's extended error once it has ended
  be<uint32_t> state;
};
static_assert(sizeof(AchievementWriteBlock) == 44);
static_assert(offsetof(AchievementWriteBlock, overlapped) == 8);
static_assert(offsetof(AchievementWriteBlock, extendedError) == 36);
static_assert(offsetof(AchievementWriteBlock, state) == 40);
// The name the online manager's request routines give the block.
using AchievementRequest = AchievementWriteBlock;

// The 36 blocks, in the online manager's own data area.
inline constexpr uint32_t kOnlineManagerDataBase = kOnlineManagerDataBlock;
inline constexpr uint32_t kAchievementWriteBlocks = kOnlineManagerDataBase;
inline constexpr uint32_t AchievementWriteBlockAddress(int k) {
  return kAchievementWriteBlocks + uint32_t(k) * uint32_t(sizeof(AchievementWriteBlock));
}

// Starts the write of achievement `number` for `user` unless the user index
// is negative or the block's write is running: 1 when the system took the
// request (the block's state becomes running), else 0 (state unchanged).
uint32_t PostUserMessageB0008(uint32_t block, int32_t user, uint32_t number);
// A running write whose request has ended becomes failed (negative extended
// error) or done; any other state stays.
void PollOnlineRequest(uint32_t block);

}  // namespace game
