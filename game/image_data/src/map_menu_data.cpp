/*
 * Builds the map menu's tables in guest memory from a few constants. For each area, AreaNodes
 * turns a world box into grid points tagged with a band, and WriteMapMenuImageData stores them
 * with their counts, links and typed points. Floats and name texts follow once the areas are done.
 * Points sit at area times a fixed stride, so an area's unused slots stay between its last point
 * and the next area.
 */
#include "game/image_data/map_menu_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rex/memory.h"

namespace game {

// The order matters: entry n is written at the address of MapMenuName(n), so a text moved here
// ends up under another name.
const char* const kMapMenuNameTexts[kMapMenuNameCount] = {
    "status", "exit", "cursor", "pointer", "map_layer", "repeat_layer", "switch", "intro",
    "zoom_a", "zoom_b", "route_list", "route_confirm", "hint_prev", "hint_cur",
    "place_prompt_13", "place_prompt_14",
    "band_1", "band_2", "band_3", "band_4", "band_5",
    "area_1", "area_2", "area_3", "area_4", "area_5", "area_6", "area_7", "area_8",
    "area_label_1", "area_label_2", "area_label_3", "area_label_4", "area_label_5", "area_label_6",
    "area_label_7", "area_label_8",
    "exit_out", "status_exit", "intro_show", "intro_skip", "pointer_reset", "overview_in",
    "route_list_a", "route_list_b", "switch_home", "switch_away", "route_yes",
    "route_no", "place_prompt_show",
    "hint_prev_0", "hint_prev_1", "hint_prev_2", "hint_prev_3",
    "hint_cur_none", "hint_cur_0", "hint_cur_1", "hint_cur_2", "hint_cur_3",
    "band_view_1", "band_view_12", "band_view_123", "band_view_23", "band_view_234", "band_view_45",
    "band_view_456", "band_view_56", "band_view_6", "band_view_low", "band_view_high", "band_view_middle",
    "move_up", "move_down", "move_left", "move_right", "move_up_left", "move_up_right",
    "move_down_left", "move_down_right", "move_half_up", "move_half_down", "still",
    "info_panel", "completed_mark",
    "status_zoom_in", "status_zoom_out", "status_idle", "status_pop", "status_add",
    "status_finish", "status_leave_13", "status_leave_14", "status_place", "zoom_in",
    "pointer_gate_13", "pointer_gate_14", "pointer_plain", "pointer_none", "pointer_route_on",
    "pointer_start", "pointer_end", "pointer_blocked", "pointer_locked",
    "pointer_type_1", "pointer_type_2", "pointer_type_3", "pointer_type_4", "pointer_type_5",
    "pointer_type_6", "pointer_type_7", "pointer_type_11", "pointer_type_12", "pointer_type_13",
    "pointer_type_14",
    "panel_route", "panel_no_record", "panel_type_13", "panel_type_14", "panel_typed",
};

namespace {

constexpr int kColumn = 95;   // the map's column step
constexpr int kHalfRow = 55;  // half its row step

// The areas' world boxes (min x, max x, min y, max y), as the map set-up
// gives them.
constexpr int kAreaBoxes[kMapAreas][4] = {
    {-2850, 950, -165, 1210},  {-2850, -95, -165, 330},   {-2850, 665, -385, -110}, {-2850, 665, -605, -330},
    {-2850, 2565, -1045, -770}, {665, 2755, -660, 605},   {1615, 1995, -330, -165}, {2375, 2850, -1485, -1155},
};

// The band of a world x, by the same limits as the point search.
int BandOf(int x) {
  // Each limit belongs to the band above it: -2 * 95 = -190, so x = -191 is band 3 and x = -190 is
  // band 4.
  const int s = kColumn;
  if (x < -22 * s) return 1;
  if (x < -12 * s) return 2;
  if (x < -2 * s) return 3;
  if (x < 8 * s) return 4;
  if (x < 18 * s) return 5;
  return 6;
}
// C++ division truncates toward zero, so each sign needs its own form; b must be positive.
// CeilDiv(-100, 95) is -1, while FloorDiv(-100, 95) is -2.
int CeilDiv(int a, int b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Node {
  int band, x, y;
};

// Grid nodes of an area's box, every third column and every fourth half
// row (moved one half row where the parities differ), ordered by band.
std::vector<Node> AreaNodes(int area) {
  const int* box = kAreaBoxes[area];
  std::vector<Node> nodes;
  // Rounding the low edge up and the high edge down keeps columns inside the box. The first area,
  // -2850 to 950, gives columns -30, -27 and so on to 9.
  for (int c = CeilDiv(box[0], kColumn); c <= FloorDiv(box[1], kColumn); c += 3) {
    for (int r = CeilDiv(box[2], kHalfRow); r <= FloorDiv(box[3], kHalfRow); r += 4) {
      // Points lie only where column and half row are both even or both odd; column -30 with half
      // row -3 moves to -2. abs is needed because -3 % 2 is -1, not 1.
      const int row = (std::abs(c) % 2 == std::abs(r) % 2) ? r : r + 1;
      // The shift can push a row past the top edge, hence this second test. The size limit keeps
      // an area within its slots; it applies before the sort, so the columns with the largest x
      // are dropped first.
      if (row * kHalfRow > box[3] || nodes.size() == std::size_t(kMapPointsPerAreaA)) continue;
      nodes.push_back({BandOf(c * kColumn), c * kColumn, row * kHalfRow});
    }
  }
  // Groups each band into one run; being stable, it keeps column and then row order within a band.
  std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.band < b.band; });
  return nodes;
}

}  // namespace

void WriteMapMenuImageData() {
  // Clearing comes before filling because the band counts are raised by load, add and store, and
  // need to start from zero.
  std::memset(GuestToHost(kMapMenuImageData), 0, kMapMenuImageDataEnd - kMapMenuImageData);
  for (int g = 0; g < kMapAreas; ++g) {
    const std::vector<Node> nodes = AreaNodes(g);
    const int count = int(nodes.size());
    for (int k = 0; k < count; ++k) {
      auto p = GuestRef<MapPointA>(MapPointsA + uint32_t(g * kMapPointsPerAreaA + k) * sizeof(MapPointA));
      p->band = nodes[k].band;
      p->x = nodes[k].x;
      p->y = nodes[k].y;
      // Bands start at 1, hence the -1; kMapBands must be at least 6 or band 6 would count towards
      // the next area.
      Store<int32_t>(MapBandCountsA + 4 * uint32_t(g * kMapBands + nodes[k].band - 1),
                     Load<int32_t>(MapBandCountsA + 4 * uint32_t(g * kMapBands + nodes[k].band - 1)) + 1);
      // Each point leads to the next of its area; the last to the next area's first.
      auto link = GuestRef<MapPointLink>(MapPointLinks + uint32_t(g * kMapPointsPerAreaA + k) * sizeof(MapPointLink));
      // An id is the area from 1 times 1000 plus the point from 1. With g = 6 and two points, 7001
      // leads to 7002 and that to 8001; the modulo sends the last area back to 1001, closing the
      // ring.
      link->ids[0] = k + 1 < count ? (g + 1) * 1000 + k + 2 : ((g + 1) % kMapAreas + 1) * 1000 + 1;
    }
    Store<int32_t>(MapCountsA + 4 * uint32_t(g), count);
    // Two typed points (13, 14) one column and one half row beside the
    // first and the middle point of the first table.
    int typed = 0;
    // An empty area skips both passes and stores a count of 0; with a single point both typed
    // points share one position.
    for (const int k : {0, count / 2}) {
      if (k >= count) continue;
      auto p = GuestRef<MapPointB>(MapPointsB + uint32_t(g * kMapPointsPerAreaB + typed) * sizeof(MapPointB));
      p->type = 13 + typed;
      // Moving one column and one half row flips both parities, so the typed point still falls on
      // the grid.
      p->x = nodes[k].x + kColumn;
      p->y = nodes[k].y + kHalfRow;
      ++typed;
    }
    Store<int32_t>(MapCountsB + 4 * uint32_t(g), typed);
  }
  const std::pair<uint32_t, float> floats[] = {
      {FollowRate, kFollowRateValue},         {ParallaxFactor, kParallaxFactorValue},
      {ExactHitDistance, kExactHitDistanceValue}, {NodeSnapRadius, kNodeSnapRadiusValue},
      {RepeatWrapFactor, kRepeatWrapFactorValue}, {RepeatWrapLow, kRepeatWrapLowValue},
      {OverviewScrollYStart, kOverviewScrollYStartValue}, {ZoomStepFactor, kZoomStepFactorValue},
      {SwitchShift, kSwitchShiftValue},
  };
  for (const auto& [at, value] : floats) Store<float>(at, value);
  for (uint32_t n = 0; n < kMapMenuNameCount; ++n) rex::WriteGuestString(MapMenuNameAddress(MapMenuName(n)), kMapMenuNameTexts[n]);
}

}  // namespace game
