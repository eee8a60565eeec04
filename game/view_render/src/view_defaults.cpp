#include "game/view_render/view_defaults.h"

#include <bit>
#include <cstring>

#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Words of a sub-record and their defaults; the other words are 0.
struct SubRecordDefault {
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

}  // namespace game
