// The map menu's movie helpers, the overview's damped map follow and the
// hover of its areas.
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/front_end_screens/map_menu.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"

namespace game {

namespace {

// Two floats of our data block that a position read writes.
constexpr uint32_t kPositionScratch = kMovieMenuDataBlock + 0x500;

// Truncation toward zero, saturating at the ends of the range; NaN gives
// the lowest value.
int32_t SaturatingTruncate(float v) {
  // NaN goes first because it fails both range tests below and would reach the cast, where the
  // result is undefined. The upper test uses 2 to the 31st, since the largest int32 has no exact
  // float.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

}  // namespace

// The incoming x and y are stored first, so they act as defaults when the lookup writes nothing.
// The scratch pair is shared by all calls, so it is read back at once.
void ReadChildPosition(uint32_t movie, MapMenuName child, float& x, float& y) {
  Store<float>(kPositionScratch, x);
  Store<float>(kPositionScratch + 4, y);
  GetNamedObjectPosition(movie, MapName(child), kPositionScratch, kPositionScratch + 4);
  x = Load<float>(kPositionScratch);
  y = Load<float>(kPositionScratch + 4);
}

void GotoAndPlayChild(uint32_t screen, uint32_t child_name, uint32_t label) {
  const uint32_t movie = MenuAt(screen).movie;
  GotoNamedObjectLabel(movie, child_name, label, 0);
  PlayNamedObject(movie, child_name, 0);
}

void GotoAndPlayObject(uint32_t screen, int32_t child_id, uint32_t label) {
  const uint32_t movie = MenuAt(screen).movie;
  GotoObjectLabel(movie, child_id, label, 0);
  PlayMovieObject(movie, child_id, 0);
}

void UpdateMapParallax(uint32_t screen) {
  const MovieMenuScreen& m = MenuAt(screen);
  float x = 0, y = 0;
  ReadChildPosition(m.movie, CursorChild, x, y);
  // settleDelay is a divisor here and must not be zero; InitMovieMenuScreen sets it to 15.
  const float rate = Load<float>(FollowRate) / float(int32_t(m.settleDelay));
  FollowCursorWithMap(screen, x, y, rate);
}

void FollowCursorWithMap(uint32_t screen, float x, float y, float rate) {
  const MovieMenuScreen& m = MenuAt(screen);
  float mx = 0, my = 0;
  ReadChildPosition(m.movie, MapLayer, mx, my);
  const float factor = Load<float>(ParallaxFactor);
  const float product_x = factor * x, product_y = factor * y;
  // The map aims at the given position scaled by the parallax factor and negated, and covers the
  // share rate of the remaining way per call. At a rate of 0.25 a target of 80 is approached from
  // 0 as 20, then 35.
  const float tx = -product_x, ty = -product_y;
  const float dx = tx - mx, dy = ty - my;
  const float nx = std::fma(rate, dx, mx), ny = std::fma(rate, dy, my);
  SetMovieObjectPosition(m.movie, m.mapLayerId, nx, ny);
  // Scroll is the negated layer position, so the hover gets the same kind of value that
  // ScrollMapAtEdge passes.
  UpdateAreaHover(screen, SaturatingTruncate(-nx), SaturatingTruncate(-ny));
}

// The digits of the code list neighbouring bands; three-digit codes cover the narrow strips
// between two views. At a step of 95, x = 285 gives 34, 286 gives 345 and 475 gives 45.
int32_t GetBandView(uint32_t screen, int32_t px) {
  const int64_t u = MenuAt(screen).columnStep, x = px;
  if (x < -28 * u) return 1;
  if (x < -17 * u) return 12;
  if (x < -16 * u) return 123;
  if (x < -7 * u) return 23;
  if (x < -6 * u) return 234;
  if (x <= 3 * u) return 34;
  if (x < 5 * u) return 345;
  if (x < 13 * u) return 45;
  if (x < 14 * u) return 456;
  if (x < 25 * u) return 56;
  return 6;
}

namespace {

struct BandView {
  int32_t code;
  uint8_t visible[5];  // the band children 1 to 5
};
constexpr BandView kBandViews[] = {
    {1, {1, 0, 0, 0, 0}},   {12, {1, 1, 0, 0, 0}},  {123, {1, 1, 0, 0, 0}}, {23, {1, 1, 1, 0, 0}},
    {234, {0, 1, 1, 0, 0}}, {34, {0, 1, 1, 1, 0}},  {345, {0, 0, 1, 1, 0}}, {45, {0, 0, 1, 1, 1}},
    {456, {0, 0, 0, 1, 1}}, {56, {0, 0, 0, 1, 1}},  {6, {0, 0, 0, 0, 1}},
};

}  // namespace

void ShowBandChildren(uint32_t screen, int32_t code) {
  const MovieMenuScreen& m = MenuAt(screen);
  if (code == m.lastBandView) return;
  for (const BandView& view : kBandViews) {
    if (view.code != code) continue;
    for (int b = 0; b < 5; ++b) SetNamedObjectActive(m.movie, MapName(MapMenuNameAt(BandChild1, b)), view.visible[b]);
    return;
  }
}

void PlayAreaLabel(uint32_t screen, int32_t code, int32_t area) {
  const MovieMenuScreen& m = MenuAt(screen);
  if (code == m.lastBandView) return;
  MapMenuName label;
  switch (code) {
    case 1: label = BandLabel1; break;
    case 12: label = BandLabel12; break;
    case 123: label = BandLabel123; break;
    case 23: label = BandLabel23; break;
    case 234: label = BandLabel234; break;
    case 45: label = BandLabel45; break;
    case 456: label = BandLabel456; break;
    case 56: label = BandLabel56; break;
    case 6: label = BandLabel6; break;
    case 34:
    case 345:
      label = BandLabelMiddle;
      // With the scroll on a grid of 55, area 1 keeps the middle label from 0 to 660; -55 takes
      // the low label and 715 the high one.
      if (area == 1 && m.scrollY < -54) label = BandLabelLowScroll;
      if (area == 1 && m.scrollY > 714) label = BandLabelHighScroll;
      break;
    default: return;
  }
  GotoAndPlayObject(screen, m.areaLabelIds[area - 1], MapName(label));
}

void UpdateAreaHover(uint32_t screen, int32_t px, int32_t py) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t code = GetBandView(screen, px);
  ShowBandChildren(screen, code);
  const int64_t u = m.columnStep, v = m.halfRowStep;
  for (int32_t g = 1; g <= 7; ++g) {
    if (IsAreaAvailable(screen, g) == 0) continue;
    int64_t extra = 0;
    // The extra raises area 1's smallest accepted y by view. From -165 with a margin of 7 half
    // rows of 55 it starts at -550; code 1 adds 660 and gives 110, code 12 gives -165, and the
    // next three give -385.
    if (g == 1) {
      if (code == 1) extra = 12 * v;
      else if (code == 12) extra = 7 * v;
      else if (code == 123 || code == 23 || code == 234) extra = 3 * v;
    }
    const int i = g - 1;
    const bool hovered = int64_t(m.areaMinX[i]) - 7 * u <= px && px <= int64_t(m.areaMaxX[i]) + 7 * u &&
                         int64_t(m.areaMinY[i]) - 7 * v + extra <= py && py <= int64_t(m.areaMaxY[i]) + 7 * v;
    SetMovieObjectActive(m.movie, m.areaChildIds[i], hovered ? 1 : 0);
    if (hovered) PlayAreaLabel(screen, code, g);
  }
  // Stored last, because ShowBandChildren and PlayAreaLabel compare against the previous code and
  // would do nothing if it were already updated.
  m.lastBandView = code;
}

}  // namespace game
