/*
 * Allocates one shared settings record on first use and returns its address thereafter.
 */
#include "game/online_screens/online_race_settings.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t OnlineRaceSettingsRecord() {
  static const uint32_t record = rex::memory::AllocateGuestData(sizeof(OnlineRaceSettings));
  return record;
}

}  // namespace game
