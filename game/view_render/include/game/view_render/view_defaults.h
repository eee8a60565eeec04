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

// The 3D view's eight colour entries (12 bytes each: a packed colour, two
// floats), our data; no routine of ours reads them yet.
struct ViewColourEntry {
  be<uint32_t> colour;  // a float level before PackFloatColor, then the packed word
  be<float> valueA;
  be<float> valueB;
};
static_assert(sizeof(ViewColourEntry) == 12);
inline constexpr uint32_t kViewColourEntryCount = 8;
uint32_t ViewColourEntries();
inline constexpr int kViewColourEntriesPosition = 138;
// Rewrites the float level at `address` (0 to 1, clamped; not a number as 0)
// as an opaque grey packed colour 0xFFvvvvvv in place.
void PackFloatColor(uint32_t address);
// The static initialiser: entry by entry, its level stored (entry 0's word
// is left at zero), packed in place, then its two floats stored. Returns 0.
uint32_t InitViewColourEntries();
// The levels and the two floats of each entry (the image's constants).
struct ViewColourConstant {
  float level, valueA, valueB;
};
inline constexpr ViewColourConstant kViewColourConstants[kViewColourEntryCount] = {
    {0.0f, 1.0f, 0.0f},   {0.125f, 1.0f, 0.125f}, {0.25f, 1.0f, 0.25f}, {0.375f, 1.0f, 0.375f},
    {0.5f, 1.0f, 0.5f},   {0.625f, 1.0f, 0.625f}, {0.75f, 1.0f, 0.75f}, {1.0f, 1.0f, 1.0f}};

}  // namespace game
