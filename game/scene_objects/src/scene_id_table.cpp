/*
 * Keeps up to 32 listed scene ids with an older and a newer position for each, and answers whether
 * a given position was crossed between the two. SetSceneIdFlag lists ids, UpdateSceneIdTable
 * shifts the positions, and TestSceneIdCrossing then tests the stretch between them. The first
 * entry of values doubles as the validity mark of the whole table: while it is below kImageZero,
 * crossing tests give 0.
 */
#include "game/scene_objects/scene_id_table.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include <spdlog/spdlog.h>

#include "game/math/math_data.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

auto Ids(uint32_t table) { return GuestRef<SceneIdTable>(table); }

// The game thread's update and the render thread's crossing tests read and
// write the same table; they meet under this lock.
std::mutex& IdTableLock() {
  static std::mutex lock;
  return lock;
}

float InvalidValue() { return Load<float>(kSceneIdInvalidValue); }
bool Valid(uint32_t table) { return Ids(table)->values[0] >= Load<float>(kImageZero); }

void InvalidateValues(uint32_t table) {
  const float invalid = InvalidValue();
  for (uint32_t k = 0; k < kSceneIdCount; ++k) Ids(table)->values[k] = invalid;
}

// The table's ids are 0 to 31; a listed id indexes the status entries.
bool ListedIdInRange(int32_t id) { return id >= 0 && uint32_t(id) < kSceneIdCount; }

uint32_t PositionBetween(uint32_t table, float p, float a, float b) {
  const int32_t length = Ids(table)->cycleLength;
  // Half the cycle, squared: two positions further apart than that are taken to span the cycle's
  // end. With length 100, a = 90 and b = 10 the square 6400 exceeds 2500, so p = 5 becomes 105 and
  // lies between 90 and 110.
  const float quarter_square = float(uint32_t(uint32_t(length) * uint32_t(length)) >> 2);
  const float d = a - b;
  const float squared = d * d;
  if (!(squared <= quarter_square)) {
    // Across the end of the cycle.
    const float l = float(length);
    if (p < float(uint32_t(length) >> 1)) p = p + l;
    if (a > b) return p >= a && p <= b + l ? 1 : 0;
    return p >= b && p <= a + l ? 1 : 0;
  }
  const float low = a < b ? a : b, high = a < b ? b : a;
  return p >= low && p <= high ? 1 : 0;
}

}  // namespace

void InitSceneIdTable(uint32_t table, int32_t cycle_length) {
  std::lock_guard hold(IdTableLock());
  auto t = Ids(table);
  t->cycleLength = cycle_length;
  for (uint32_t id = 0; id < kSceneIdCount; ++id) t->flags[id] = 0;
  InvalidateValues(table);
  t->listCount = 0;
}

void SetSceneIdFlag(uint32_t table, int32_t id, uint32_t flag) {
  static OnceFlag said;
  std::lock_guard hold(IdTableLock());
  auto t = Ids(table);
  // Clearing a flag works even with a full list, since only a nonzero low byte needs a new
  // listing.
  if (!ListedIdInRange(id) || (uint8_t(flag) != 0 && t->listCount >= kSceneIdCount)) {
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[scene] scene id {} is not enlisted: ids are 0 to 31, at most 32 listings between resets", id);
      }
    }
    return;
  }
  // Clearing leaves the id listed, and setting a flag twice lists the id twice; ResetSceneIdTable
  // rebuilds the list from the flags.
  t->flags[uint32_t(id)] = uint8_t(flag);
  if (uint8_t(flag) != 0) {
    t->list[t->listCount] = id;
    t->listCount = t->listCount + 1;
  }
}

void ResetSceneIdTable(uint32_t table) {
  std::lock_guard hold(IdTableLock());
  auto t = Ids(table);
  uint32_t count = 0;
  for (uint32_t id = 0; id < kSceneIdCount; ++id) {
    if (t->flags[id] != 0) t->list[count++] = int32_t(id);
  }
  t->listCount = count;
  // values runs parallel to list, so the old positions no longer match once the list is rebuilt.
  InvalidateValues(table);
}

void UpdateSceneIdTable(uint32_t table, uint32_t status_block) {
  std::lock_guard hold(IdTableLock());
  auto t = Ids(table);
  const uint32_t count = t->listCount;
  for (uint32_t k = 0; k < count && k < kSceneIdCount; ++k) {
    const int32_t id = t->list[k];
    if (!ListedIdInRange(id)) continue;
    // Value 0 is read anew for every k: at k = 0 it is replaced itself.
    t->values[k] = Valid(table) ? t->previous[id].position
                                : GuestRef<SceneIdStatus>(status_block + 12 * uint32_t(id))->position;
  }
  // This copy comes last because the loop still needs the positions of the update before. In a
  // running table, values then holds the older position and previous the newer one.
  std::memmove(&t->previous[0], GuestToHost(status_block), sizeof(t->previous));
}

uint32_t IsPositionBetween(uint32_t table, float p, float a, float b) { return PositionBetween(table, p, a, b); }

uint32_t TestSceneIdCrossing(uint32_t table, uint32_t mode, float p) {
  std::lock_guard hold(IdTableLock());
  if (!Valid(table)) return 0;
  if (mode == 0) return 1;
  if (mode > 5) return 0;
  auto t = Ids(table);
  const float threshold_a = Load<float>(kSceneCrossingThresholdA);
  const float threshold_b = Load<float>(kSceneCrossingThresholdB);
  const uint32_t count = t->listCount;
  for (uint32_t k = 0; k < count && k < kSceneIdCount; ++k) {
    const int32_t id = t->list[k];
    if (!ListedIdInRange(id)) continue;
    const SceneIdStatus& s = t->previous[id];
    if (PositionBetween(table, p, t->values[k], s.position) == 0) continue;
    bool holds = false;
    switch (mode) {
      case 1: holds = s.first != 0 && s.value >= threshold_a; break;
      case 2: holds = s.first >= 3 && s.value >= threshold_b; break;
      case 3: holds = s.fourth == 1 || (s.fourth == -1 && s.second == 0); break;
      // Modes 4 and 5 both land here.
      default: holds = s.third != 0; break;
    }
    if (holds) return 1;
  }
  return 0;
}

}  // namespace game
