// The online race settings record that the online screens fill (stage
// index, lap count, option B, option D and the local player's item index):
// the lobby fills it when it hands the session's race to the game flow
// (TakeStartedSessionRace).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct OnlineRaceSettings {
  be<int32_t> stageIndex;
  be<int32_t> lapCount;
  be<int32_t> optionB;
  be<int32_t> optionD;
  be<int32_t> localItemIndex;
};
static_assert(sizeof(OnlineRaceSettings) == 20);

// The one record.
uint32_t OnlineRaceSettingsRecord();
inline OnlineRaceSettings& OnlineSettings() { return *GuestRef<OnlineRaceSettings>(OnlineRaceSettingsRecord()); }

}  // namespace game
