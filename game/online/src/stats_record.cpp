/*
 * Clears a whole statistics record in guest memory to zero.
 */
#include "game/online/stats_record.h"

#include <cstring>

#include "game/support/guest.h"

namespace game {

void InitStatsRecord(uint32_t record) { std::memset(GuestToHost(record), 0, kStatsRecordBytes); }

}  // namespace game
