/*
 * Records batches of achievement writes in the shared user state and reports the stored ones to a
 * sink. A call checks the whole batch under the state's lock, appends it and ends the request with
 * the configured status; the unlocks go out after that lock is released. The status and the sink
 * are set separately and stay until replaced.
 */
#include "console/achievement_writes.h"

#include <functional>
#include <mutex>

#include "console/status.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {

namespace {

struct UnlockSink {
  std::mutex mutex;
  std::function<void(uint32_t id)> sink;
};
UnlockSink& Sink() {
  static UnlockSink sink;
  return sink;
}

}  // namespace

uint32_t XUserMessageB0008(uint32_t count, uint32_t achievements, uint32_t overlapped) {
  if (count == 0 || achievements == 0) return kErrorInvalidParameter;
  std::vector<uint32_t> unlocked;
  uint32_t result;
  {
    detail::LockedState l = detail::Lock();
    const rex::GuestRef<XUserAchievement> pairs(achievements);
    // Checks the whole batch before recording, so one user who is not signed in leaves the list
    // unchanged.
    for (uint32_t i = 0; i < count; ++i) {
      if (uint32_t status = detail::CheckSignedIn(l.state, pairs[i].userIndex); status != kErrorSuccess) return status;
    }
    for (uint32_t i = 0; i < count; ++i) {
      l.state.achievement_writes.push_back({pairs[i].userIndex, pairs[i].achievementId});
      if (l.state.achievement_write_status == kErrorSuccess) unlocked.push_back(pairs[i].achievementId);
    }
    result = detail::FinishRequest(l.state, overlapped, l.state.achievement_write_status, 0);
  }
  // Outside the profile's lock: the unlock tells the runtime's listeners.
  std::function<void(uint32_t)> sink;
  {
    // The copy lets the sink run without this mutex, so it may itself replace the sink.
    std::lock_guard lock(Sink().mutex);
    sink = Sink().sink;
  }
  if (sink)
    for (uint32_t id : unlocked) sink(id);
  return result;
}

void SetAchievementUnlockSink(std::function<void(uint32_t id)> sink) {
  std::lock_guard lock(Sink().mutex);
  Sink().sink = std::move(sink);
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
