#include "game/achievements/achievement_table.h"

#include <cstring>

namespace game {

void LoadAchievementTable(uint32_t table) {
  std::memset(GuestRef<AchievementTable>(table).get(), 0, sizeof(AchievementTable));
}

}  // namespace game
