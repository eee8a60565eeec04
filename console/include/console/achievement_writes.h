// The console's achievement write call: the game hands over a list of
// {user index, achievement id} pairs and an overlapped record; the profile
// service writes them in the background. This stand-in records every pair
// written and ends each request with the status the host or a test chose;
// while requests are held (HoldRequests in console/user_services.h) they stay
// pending until CompleteHeldRequests. ResetUserServices forgets the writes
// and chooses success again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "rex/byte_order.h"

namespace console {

// One pair of a write list.
struct XUserAchievement {
  rex::be<uint32_t> userIndex;
  rex::be<uint32_t> achievementId;
};
static_assert(sizeof(XUserAchievement) == 8);
static_assert(offsetof(XUserAchievement, achievementId) == 4);

// Writes `count` pairs from guest `achievements`. With an overlapped record
// the answer is 997 and the record ends with the chosen status; without one
// the chosen status is the answer. Nothing is written and the answer is 87
// for an empty list, or the sign-in error (87, 1245) of the first pair whose
// user is not signed in.
uint32_t XUserMessageB0008(uint32_t count, uint32_t achievements, uint32_t overlapped);

// A pair as the stand-in recorded it.
struct AchievementWrite {
  uint32_t user = 0;
  uint32_t id = 0;
  friend bool operator==(const AchievementWrite&, const AchievementWrite&) = default;
};
// Every pair accepted since the last reset, in the order written.
std::vector<AchievementWrite> AchievementWrites();
// Where achievements written with success are unlocked (the runtime's
// achievement manager); empty: nowhere.
void SetAchievementUnlockSink(std::function<void(uint32_t id)> sink);
// The final status of the writes started from now on (0: done).
void SetAchievementWriteStatus(uint32_t status);

}  // namespace console
