// The map menu's point visits and area levels.
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/front_end_screens/map_menu.h"
#include "game/save_data/progress_block.h"

namespace game {

namespace {

int32_t BandOfPoint(int32_t area, int32_t index) {
  return Load<int32_t>(MapPointsA + uint32_t((area - 1) * kMapPointsPerAreaA + (index - 1)) * sizeof(MapPointA));
}

}  // namespace

// Answers 1 for a nonzero status word, 0 for a zero one or when the screen has no record table,
// and -1 when no event record matches the pair. ComputeAreaLevels treats -1 like 0.
int32_t IsMapPointVisited(uint32_t screen, int32_t area, int32_t index) {
  if (MenuAt(screen).screenTable == 0) return 0;
  const int32_t k = FindEventIndex(area, index);
  if (k < 0) return -1;
  // A record beyond the progress block's status words has no status.
  if (k >= kEventStatusCount) return 0;
  return Progress().eventStatus[k] != 0 ? 1 : 0;
}

void ComputeAreaLevels(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  for (int32_t g = 1; g <= kMapAreas; ++g) m.areaLevel[g - 1] = BandOfPoint(g, 1);
  int unavailable = 0;
  for (int32_t g = 1; g <= kMapAreas; ++g) {
    if (IsAreaAvailable(screen, g) == 0) {
      m.areaLevel[g - 1] = 0;
      ++unavailable;
      continue;
    }
    // An area's links count once its first point is visited; areas 3 and 6 are exempt and go on to
    // their other visited points regardless.
    if (IsMapPointVisited(screen, g, 1) < 1 && g != 3 && g != 6) continue;
    int32_t count = Load<int32_t>(MapCountsA + 4 * uint32_t(g - 1));
    if (count > kMapPointsPerAreaA) count = kMapPointsPerAreaA;
    for (int32_t j = 2; j <= count; ++j) {
      if (IsMapPointVisited(screen, g, j) <= 0) continue;
      auto link = GuestRef<MapPointLink>(MapPointLinks + uint32_t((g - 1) * kMapPointsPerAreaA + (j - 1)) * sizeof(MapPointLink));
      for (int w = 0; w < kMapLinkWords; ++w) {
        const int64_t word = int32_t(link->ids[w]);
        if (word == 0) continue;
        // The sign is dropped, so -3012 and 3012 both mean area 3, point 12. The 64-bit word lets
        // the lowest 32-bit value be negated without overflow.
        const int64_t id = word < 0 ? -word : word;
        const int32_t q = int32_t(id / 1000), r = int32_t(id % 1000);
        // A link outside areas 1 to 8 or points 1 to 111 links nothing.
        if (q < 1 || q > kMapAreas || r < 1 || r > kMapPointsPerAreaA) continue;
        const int32_t band = BandOfPoint(q, r);
        if (m.areaLevel[q - 1] < band) m.areaLevel[q - 1] = band;
      }
    }
  }
  // The test is for exactly seven, so one of the eight areas is left open; ResetMap then picks the
  // narrower world limits.
  m.mapMode = unavailable == 7 ? 1 : 0;
}

}  // namespace game
