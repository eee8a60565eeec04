// The view rendering's environment defaults: one global record of flags,
// values and three identical 352-byte sub-records, filled before main by
// the static initialiser at position 136.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The four default values by role: K1 the unit value; K2, K3 and K4 ours.
inline constexpr float kViewDefaultK1 = 1.0f;
inline constexpr float kViewDefaultK2 = 0.5f;
inline constexpr float kViewDefaultK3 = 1000.0f;
inline constexpr float kViewDefaultK4 = 0.25f;

inline constexpr uint32_t kViewDefaultsSubRecordBytes = 352;
inline constexpr uint32_t kViewDefaultsSubRecordCount = 3;

struct ViewEnvironmentDefaults {
  be<uint16_t> first;      // 0
  be<uint16_t> second;     // 1
  be<uint32_t> third;      // 1
  be<float> unitValues[9]; // K1
  be<float> halfValues[2]; // K2
  uint8_t cleared[84];
  be<uint32_t> firstSubRecord;  // the address of subRecords[0]
  be<uint32_t> subRecords[kViewDefaultsSubRecordCount][kViewDefaultsSubRecordBytes / 4];
  uint8_t tail[64];
};
static_assert(offsetof(ViewEnvironmentDefaults, unitValues) == 8);
static_assert(offsetof(ViewEnvironmentDefaults, firstSubRecord) == 136);
static_assert(offsetof(ViewEnvironmentDefaults, subRecords) == 140);
static_assert(sizeof(ViewEnvironmentDefaults) == 1260);

// Clears the record's 1260 bytes, then writes its defaults.
void InitViewDefaults(uint32_t record);
// The one global record (our data).
uint32_t ViewEnvironmentDefaultsAddress();
// The static initialiser: InitViewDefaults on the global record.
void RunViewDefaultsInitialiser();

}  // namespace game
