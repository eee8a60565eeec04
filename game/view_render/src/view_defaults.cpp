/*
 * Fills the view's default environment record and its table of grey colour entries, both in guest
 * memory allocated once on first use. The address functions only hand out storage; the contents
 * are valid after RunViewDefaultsInitialiser and InitViewColourEntries have run.
 */
#include "game/view_render/view_defaults.h"

#include <bit>
#include <cstring>

#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Words of a sub-record and their defaults; the other words are 0.
struct SubRecordDefault {
  // Each row fills count words starting at first: 8 and 3 cover words 8, 9 and 10, and word 11
  // keeps its zero.
  uint32_t first, count;
  float value;
};
constexpr SubRecordDefault kSubRecordDefaults[] = {
    {1, 1, kViewDefaultK2},  {2, 2, kViewDefaultK3},  {4, 3, kViewDefaultK1},  {8, 3, kViewDefaultK4},
    {12, 3, kViewDefaultK4}, {32, 3, kViewDefaultK2}, {40, 3, kViewDefaultK1}, {44, 3, kViewDefaultK1},
    {48, 3, kViewDefaultK1},
};

}  // namespace

void InitViewDefaults(uint32_t record) {
  std::memset(GuestToHost(record), 0, sizeof(ViewEnvironmentDefaults));
  auto d = GuestRef<ViewEnvironmentDefaults>(record);
  d->first = 0;
  d->second = 1;
  d->third = 1;
  for (auto& v : d->unitValues) v = kViewDefaultK1;
  for (auto& v : d->halfValues) v = kViewDefaultK2;
  // This points into the record itself, so a byte copy would still refer to the original's
  // sub-records.
  d->firstSubRecord = record + uint32_t(offsetof(ViewEnvironmentDefaults, subRecords));
  for (auto& sub : d->subRecords) {
    for (const SubRecordDefault& w : kSubRecordDefaults) {
      for (uint32_t i = 0; i < w.count; ++i) sub[w.first + i] = std::bit_cast<uint32_t>(w.value);
    }
  }
}

uint32_t ViewEnvironmentDefaultsAddress() {
  static const uint32_t record = rex::memory::AllocateGuestData(sizeof(ViewEnvironmentDefaults));
  return record;
}

void RunViewDefaultsInitialiser() { InitViewDefaults(ViewEnvironmentDefaultsAddress()); }

uint32_t ViewColourEntries() {
  static const uint32_t entries = rex::memory::AllocateGuestData(sizeof(ViewColourEntry) * kViewColourEntryCount);
  return entries;
}

// Replaces a float with an opaque grey in the same word: 0.5 becomes 128 and is stored as
// 0xFF808080. Don't call it twice on one word, since the packed result reads back as negative or
// NaN and turns black.
void PackFloatColor(uint32_t address) {
  const float level = std::bit_cast<float>(Load<uint32_t>(address));
  const float clamped = level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;  // NaN fails both tests: 0
  const uint32_t v = uint32_t(clamped * 255.0f + 0.5f);
  Store<uint32_t>(address, 0xFF000000u | v << 16 | v << 8 | v);
}

uint32_t InitViewColourEntries() {
  const uint32_t entries = ViewColourEntries();
  for (uint32_t i = 0; i < kViewColourEntryCount; ++i) {
    const uint32_t entry = entries + uint32_t(sizeof(ViewColourEntry)) * i;
    const ViewColourConstant& c = kViewColourConstants[i];
    // Entry 0 therefore packs to opaque black, and does so again if this runs a second time.
    if (i != 0) Store<float>(entry, c.level);  // entry 0's word is still zero here
    PackFloatColor(entry);
    Store<float>(entry + 4, c.valueA);
    Store<float>(entry + 8, c.valueB);
  }
  return 0;
}

}  // namespace game
