// The map menu's grid snap, record lookup, availability, point search,
// cursor placement, edge scroll, drift and snap after a drift.
#include <cstdint>
#include <cstdlib>

#include "game/front_end/record_tables.h"
#include "game/front_end_screens/map_menu.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"

namespace game {

namespace {

const MapPointA& PointA(int32_t area, int32_t k) {
  return *GuestRef<MapPointA>(MapPointsA + uint32_t((area - 1) * kMapPointsPerAreaA + k) * sizeof(MapPointA));
}
const MapPointB& PointB(int32_t area, int32_t k) {
  return *GuestRef<MapPointB>(MapPointsB + uint32_t((area - 1) * kMapPointsPerAreaB + k) * sizeof(MapPointB));
}
int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// One candidate of the search: taken when strictly nearer; true on an
// exact hit.
bool TakeCandidate(MovieMenuScreen& m, int32_t wx, int32_t wy, int32_t x, int32_t y, int32_t area, int32_t table,
                   int32_t index) {
  // Subtracting as unsigned makes far-apart coordinates wrap instead of overflowing a signed
  // integer, which would be undefined.
  const float dx = float(int32_t(uint32_t(wx) - uint32_t(x)));
  const float dy = float(int32_t(uint32_t(wy) - uint32_t(y)));
  const float d = dx * dx + dy * dy;
  // Distances are squared, so bestDistance is a squared radius too. The negated test drops ties,
  // so the first of two equal candidates stays, and it drops a NaN as well.
  if (!(d < float(m.bestDistance))) return false;
  m.bestDistance = d;
  m.bestX = x;
  m.bestY = y;
  m.selArea = area;
  m.selTable = table;
  m.selIndex = index;
  return d == Load<float>(ExactHitDistance);
}

void HoldCursorStill(const MovieMenuScreen& m) { GotoObjectLabel(m.movie, m.cursorChildId, MapName(StillLabel), 0); }
void PlayOnLayers(uint32_t screen, MapMenuName label) {
  const MovieMenuScreen& m = MenuAt(screen);
  GotoAndPlayObject(screen, m.mapLayerId, MapName(label));
  GotoAndPlayObject(screen, m.repeatLayerId, MapName(label));
}

}  // namespace

// Snaps in world coordinates (cursor plus scroll), then subtracts the scroll again. A cell needs
// matching column and half-row parity: with steps 95 and 55, world (95, 0) is column 1 and half
// row 0, so y moves on to 55.
void SnapToHexCell(uint32_t screen, int32_t column_step, int32_t half_row_step) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t ax = RoundToStep(m.cursorX + m.scrollX, column_step);
  int32_t ay = RoundToStep(m.cursorY + m.scrollY, half_row_step);
  if (Parity(ax, column_step) != Parity(ay, half_row_step)) ay += half_row_step;
  m.cursorX = ax - m.scrollX;
  m.cursorY = ay - m.scrollY;
}

// Scans for the first record with this area and index and returns its achievement word. A result
// of 0 can mean a stored 0, no matching record or no table.
int32_t GetScreenRecordValue(uint32_t screen, int32_t area, int32_t index) {
  const uint32_t table = MenuAt(screen).screenTable;
  if (table == 0) return 0;
  const RecordTableSet& t = *GuestRef<RecordTableSet>(table);
  const int32_t count = t.rewardCount;
  for (int32_t i = 0; i < count; ++i) {
    if (GetRewardField4(table, i) == area && GetRewardField8(table, i) == index) {
      return SetArrayWord(t.achievement, count, i);
    }
  }
  return 0;
}

// An area opens through a type 14 record that names its point 1 and has a nonzero achievement
// word. Without a table only area 1 is open.
int32_t IsAreaAvailable(uint32_t screen, int32_t area) {
  const uint32_t table = MenuAt(screen).screenTable;
  if (table == 0) return area == 1 ? 1 : 0;
  const RecordTableSet& t = *GuestRef<RecordTableSet>(table);
  const int32_t count = t.rewardCount;
  for (int32_t i = 0; i < count; ++i) {
    if (SetArrayWord(t.achievement, count, i) == 0) continue;
    if (GetRewardType(table, i) == 14 && GetRewardField8(table, i) == 1 && GetRewardField4(table, i) == area) return 1;
  }
  return 0;
}

// Between the open-ended first and last bands, each band is ten columns wide. At a step of 95 the
// borders are -2090, -1140, -190, 760 and 1710, and a border value belongs to the higher band:
// -190 gives band 4. SearchMapArea reads the result from searchBand, so this must run first.
void GetMapBand(uint32_t screen, int32_t world_x) {
  MovieMenuScreen& m = MenuAt(screen);
  const int64_t s = m.columnStep, x = world_x;
  int32_t band = 6;
  if (x < -22 * s) band = 1;
  else if (x < -12 * s) band = 2;
  else if (x < -2 * s) band = 3;
  else if (x < 8 * s) band = 4;
  else if (x < 18 * s) band = 5;
  m.searchBand = band;
}

int32_t IsInMapArea(uint32_t screen, int32_t world_x, int32_t world_y, int32_t area) {
  const MovieMenuScreen& m = MenuAt(screen);
  const int g = area - 1;
  return (m.areaMinX[g] <= world_x && world_x <= m.areaMaxX[g] && m.areaMinY[g] <= world_y && world_y <= m.areaMaxY[g])
             ? 1
             : 0;
}

void SearchMapArea(uint32_t screen, int32_t world_x, int32_t world_y, int32_t area) {
  if (IsInMapArea(screen, world_x, world_y, area) == 0) return;
  MovieMenuScreen& m = MenuAt(screen);
  const uint32_t bands = MapBandCountsA + 4 * uint32_t((area - 1) * kMapBands);
  const int32_t band = m.searchBand;
  // The band slice stays inside the area's records whatever the counts say.
  int32_t first = 0;
  // The search takes an area's records to lie in band order, so the counts of the lower bands add
  // up to the slice start. Counts of 10, 20 and 5 put band 3 at records 30 to 34.
  for (int32_t b = 1; b < band && b <= kMapBands; ++b) first += Load<int32_t>(bands + 4 * uint32_t(b - 1));
  first = Clamp(first, 0, kMapPointsPerAreaA);
  const int32_t in_band = band >= 1 && band <= kMapBands ? Load<int32_t>(bands + 4 * uint32_t(band - 1)) : 0;
  const int32_t end = Clamp(first + in_band, first, kMapPointsPerAreaA);
  for (int32_t k = first; k < end; ++k) {
    const MapPointA& p = PointA(area, k);
    if (TakeCandidate(m, world_x, world_y, p.x, p.y, area, 1, k + 1)) return;
  }
  const int32_t typed = Clamp(Load<int32_t>(MapCountsB + 4 * uint32_t(area - 1)), 0, kMapPointsPerAreaB);
  for (int32_t j = 0; j < typed; ++j) {
    const MapPointB& p = PointB(area, j);
    if (TakeCandidate(m, world_x, world_y, p.x, p.y, area, 2, j + 1)) return;
  }
}

// The caller must seed bestDistance with the squared search radius first; a point is taken only
// when it beats that value. x and y are screen coordinates.
void FindNearestMapPoint(uint32_t screen, int32_t x, int32_t y) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t wx = m.scrollX + x, wy = m.scrollY + y;
  GetMapBand(screen, wx);
  for (int32_t g = 1; g <= kMapAreas; ++g) {
    if (IsAreaAvailable(screen, g) == 1) SearchMapArea(screen, wx, wy, g);
    if (m.bestDistance == Load<float>(ExactHitDistance)) break;
  }
  m.bestX = m.bestX - m.scrollX;
  m.bestY = m.bestY - m.scrollY;
}

void PlaceMapCursor(uint32_t screen, int32_t mode) {
  MovieMenuScreen& m = MenuAt(screen);
  // Edge scrolling can change the cursor, so it comes before the position is sent to the movie.
  // Mode 3 skips it because StepMapDrift has already scrolled.
  if (m.state == 21 && mode < 3) ScrollMapAtEdge(screen, mode);
  SetMovieObjectPosition(m.movie, m.cursorChildId, float(int32_t(m.cursorX)), float(int32_t(m.cursorY)));
  // Parity is 1 when the world y is a multiple of a full row: with a half row of 55, world 110
  // gives 1 and world 55 gives -1. ScrollMapAtEdge uses it to choose the cursor's half-up or
  // half-down label.
  m.rowParity = (m.cursorY + m.scrollY) % (2 * m.halfRowStep) == 0 ? 1 : -1;
  // Cleared only now, since ScrollMapAtEdge reads the direction above.
  m.moveDirX = 0;
}

void ScrollMapAtEdge(uint32_t screen, int32_t mode) {
  MovieMenuScreen& m = MenuAt(screen);
  float ax = 0, ay = 0, bx = 0, by = 0;
  ReadChildPosition(m.movie, MapLayer, ax, ay);
  ReadChildPosition(m.movie, RepeatLayer, bx, by);
  const int32_t c = m.columnStep;
  const auto cursor_label = [&] {
    if (mode == 1) {
      GotoAndPlayObject(screen, m.cursorChildId, MapName(m.rowParity == -1 ? MoveLabelHalfUp : MoveLabelHalfDown));
    } else {
      HoldCursorStill(m);
    }
  };
  int h_dir = 0;
  // The cursor is held at the margin while the scroll takes the step, so a one-column overshoot
  // keeps its world position: cursor 570 with margin 475 becomes 475, and scrollX grows by 95. The
  // map layer moves the opposite way.
  if (m.cursorX > m.marginMaxX) {
    h_dir = 1;
    cursor_label();
    m.cursorX = int32_t(m.marginMaxX);
    m.scrollX = m.scrollX + c;
    PlayOnLayers(screen, MoveLabelLeft);
    ax = ax - float(c);
  } else if (m.cursorX < m.marginMinX) {
    h_dir = -1;
    cursor_label();
    m.cursorX = int32_t(m.marginMinX);
    m.scrollX = m.scrollX - c;
    PlayOnLayers(screen, MoveLabelRight);
    ax = ax + float(c);
  }
  if (h_dir != 0) {
    bx = bx + float(c);
    if (bx > float(2 * c)) bx = bx - Load<float>(RepeatWrapFactor) * float(c);
  }
  const int32_t row = 2 * m.halfRowStep;
  const auto vertical = [&](MapMenuName right, MapMenuName left, MapMenuName straight) {
    MapMenuName layer = straight;
    // After a sideways scroll the layers play one diagonal label for both axes and the cursor
    // holds still. Without one, the layers move straight and the cursor itself plays the sideways
    // move from moveDirX.
    if (h_dir != 0) {
      HoldCursorStill(m);
      layer = h_dir == 1 ? left : right;
    } else if (m.moveDirX == 1) {
      GotoAndPlayObject(screen, m.cursorChildId, MapName(right));
    } else if (m.moveDirX == -1) {
      GotoAndPlayObject(screen, m.cursorChildId, MapName(left));
    } else {
      HoldCursorStill(m);
    }
    PlayOnLayers(screen, layer);
  };
  if (m.cursorY > m.marginMaxY) {
    m.cursorY = m.cursorY - row;
    m.scrollY = m.scrollY + row;
    vertical(MoveLabelUpRight, MoveLabelUpLeft, MoveLabelUp);
    ay = ay - float(row);
  } else if (m.cursorY < m.marginMinY) {
    m.cursorY = m.cursorY + row;
    m.scrollY = m.scrollY - row;
    vertical(MoveLabelDownRight, MoveLabelDownLeft, MoveLabelDown);
    ay = ay + float(row);
  }
  UpdateAreaHover(screen, m.scrollX, m.scrollY);
  SetMovieObjectPosition(m.movie, m.mapLayerId, ax, ay);
  SetMovieObjectPosition(m.movie, m.repeatLayerId, bx, by);
}

// Each direction has a frame counter, zeroed once the cursor reaches the world limit. While frames
// remain, the cursor moves until it meets the margin, and from there the map scrolls under it. The
// speeds do not divide the grid steps, so a drift can end between cells; SnapMapCursor puts the
// result back on the grid.
void StepMapDrift(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  if (m.driftActive != 1) return;
  float ax = 0, ay = 0, bx = 0, by = 0;
  ReadChildPosition(m.movie, MapLayer, ax, ay);
  ReadChildPosition(m.movie, RepeatLayer, bx, by);
  const float wrap = Load<float>(RepeatWrapFactor), low = Load<float>(RepeatWrapLow);
  const float wrap_y = wrap * float(int32_t(m.halfRowStep)), low_y = low * float(int32_t(m.halfRowStep));
  const float wrap_x = wrap * float(int32_t(m.columnStep)), low_x = low * float(int32_t(m.columnStep));
  const int32_t sx = m.driftSpeedX, sy = m.driftSpeedY;
  // Up.
  if (m.cursorY <= m.worldMinY - m.scrollY) m.driftUpFrames = 0;
  if (m.driftUpFrames > 0) {
    if (m.cursorY > m.marginMinY) {
      m.cursorY = m.cursorY - sy;
    } else {
      m.scrollY = m.scrollY - sy;
      HoldCursorStill(m);
      ay = ay + float(sy);
      by = by + float(sy);
      if (by > wrap_y) by = by - wrap_y;
    }
    m.driftUpFrames = m.driftUpFrames - 1;
  }
  // Down.
  if (m.cursorY >= m.worldMaxY - m.scrollY) m.driftDownFrames = 0;
  if (m.driftDownFrames > 0) {
    if (m.cursorY < m.marginMaxY) {
      m.cursorY = m.cursorY + sy;
    } else {
      m.scrollY = m.scrollY + sy;
      HoldCursorStill(m);
      ay = ay - float(sy);
      by = by - float(sy);
      if (by < low_y) by = by + wrap_y;
    }
    m.driftDownFrames = m.driftDownFrames - 1;
  }
  // Right.
  if (m.cursorX >= m.worldMaxX - m.scrollX) m.driftRightFrames = 0;
  if (m.driftRightFrames > 0) {
    m.moveDirX = 1;
    if (m.cursorX < m.marginMaxX) {
      m.cursorX = m.cursorX + sx;
    } else {
      m.scrollX = m.scrollX + sx;
      HoldCursorStill(m);
      ax = ax - float(sx);
      bx = bx - float(sx);
      if (bx < low_x) bx = bx + wrap_x;
    }
    m.driftRightFrames = m.driftRightFrames - 1;
  }
  // Left.
  if (m.cursorX <= m.worldMinX - m.scrollX) m.driftLeftFrames = 0;
  if (m.driftLeftFrames > 0) {
    m.moveDirX = -1;
    if (m.cursorX > m.marginMinX) {
      m.cursorX = m.cursorX - sx;
    } else {
      m.scrollX = m.scrollX - sx;
      HoldCursorStill(m);
      ax = ax + float(sx);
      bx = bx + float(sx);
      if (bx > wrap_x) bx = bx - wrap_x;
    }
    m.driftLeftFrames = m.driftLeftFrames - 1;
  }
  UpdateAreaHover(screen, m.scrollX, m.scrollY);
  SetMovieObjectPosition(m.movie, m.mapLayerId, ax, ay);
  SetMovieObjectPosition(m.movie, m.repeatLayerId, bx, by);
  // Mode 3 updates the cursor object and row parity without a second edge scroll.
  PlaceMapCursor(screen, 3);
}

namespace {

// The signed distance from the nearest multiple of step to scroll (half a
// step toward zero); 0 when on the grid.
int32_t ScrollRemainder(int32_t scroll, int32_t step) {
  // With step 95, scroll 150 leaves 55, more than 47, so the result is -40 and subtracting it
  // gives 190; -150 mirrors this to -190. The 64-bit absolute value also covers the lowest 32-bit
  // scroll.
  int32_t r = int32_t(std::llabs(int64_t(scroll)) % step);
  if (r == 0) return 0;
  if (r > step / 2) r -= step;
  return scroll < 0 ? -r : r;
}

// The repeat layer moved by r and wrapped back inside two steps.
float WrapRepeat(float b, int32_t r, int32_t step) {
  b = b + float(r);
  const float span = Load<float>(RepeatWrapFactor) * float(step);
  if (b > float(2 * step)) {
    b = b - span;
  } else if (b < float(-2 * step)) {
    b = b + span;
  }
  return b;
}

}  // namespace

void SnapMapCursor(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  m.driftActive = 0;
  m.driftUpFrames = 0;
  m.driftDownFrames = 0;
  m.driftRightFrames = 0;
  m.driftLeftFrames = 0;
  float ax = 0, ay = 0, bx = 0, by = 0;
  ReadChildPosition(m.movie, MapLayer, ax, ay);
  ReadChildPosition(m.movie, RepeatLayer, bx, by);
  // The scroll must be on the grid before SnapToHexCell, or a snapped world point would give an
  // off-grid screen cursor. Adding the remainder to the cursor keeps cursor plus scroll, and so
  // the world point, unchanged.
  if (const int32_t rx = ScrollRemainder(m.scrollX, m.columnStep); rx != 0) {
    ax = ax + float(rx);
    bx = WrapRepeat(bx, rx, m.columnStep);
    m.scrollX = m.scrollX - rx;
    m.cursorX = m.cursorX + rx;
  }
  if (const int32_t ry = ScrollRemainder(m.scrollY, m.halfRowStep); ry != 0) {
    ay = ay + float(ry);
    by = WrapRepeat(by, ry, m.halfRowStep);
    m.scrollY = m.scrollY - ry;
    m.cursorY = m.cursorY + ry;
  }
  SetNamedObjectPosition(m.movie, MapName(MapLayer), ax, ay);
  SetNamedObjectPosition(m.movie, MapName(RepeatLayer), bx, by);
  m.bestDistance = float(m.snapRadius);
  m.bestX = int32_t(m.cursorX);
  m.bestY = int32_t(m.cursorY);
  FindNearestMapPoint(screen, m.cursorX, m.cursorY);
  // A catch within the wide radius counts only when moveBurst has reached driftThreshold;
  // otherwise this pass accepts nothing but an exact hit. Both exits keep the selection that the
  // search stored.
  if (m.bestDistance < m.snapRadius && m.moveBurst >= m.driftThreshold) {
    m.cursorX = int32_t(m.bestX);
    m.cursorY = int32_t(m.bestY);
    return;
  }
  if (m.bestDistance == Load<float>(ExactHitDistance)) {
    m.cursorX = int32_t(m.bestX);
    m.cursorY = int32_t(m.bestY);
    return;
  }
  // The first pass may have stored a point that was then turned down, so the selection is cleared;
  // otherwise it would survive if the second search, with NodeSnapRadius, finds nothing.
  m.selArea = -1;
  m.selTable = -1;
  m.selIndex = -1;
  SnapToHexCell(screen, m.columnStep, m.halfRowStep);
  m.bestX = int32_t(m.cursorX);
  m.bestDistance = Load<float>(NodeSnapRadius);
  m.bestY = int32_t(m.cursorY);
  FindNearestMapPoint(screen, m.cursorX, m.cursorY);
  PlaceMapCursor(screen, 2);
}

}  // namespace game
