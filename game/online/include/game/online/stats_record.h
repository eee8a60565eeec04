// The online services' 64-byte statistics record.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kStatsRecordBytes = 64;

// A fresh statistics record: all 64 bytes 0 (the statistics views that fill
// it are not in this build).
void InitStatsRecord(uint32_t record);

}  // namespace game
