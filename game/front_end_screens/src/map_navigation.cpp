// The map menu's input of the overview and the detail map, the overview's
// confirm and zoom-in, the detail map's back and zoom-out.
#include "game/front_end_screens/map_navigation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/map_menu.h"
#include "game/online_screens/menu_axes.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"
#include "outside_calls.h"

namespace game {

namespace {

// Turns one frame of first-controller input into a cursor step, a map drift or a change of screen
// state. RunMapNavigation thins a held direction to its repeat frames, then handles a button or
// moves, and finishes by state: 11 is the overview, 21 the detail map. A world position is cursor
// plus scroll; zooming in moves it into the scroll and centres the cursor, zooming out puts it
// back into the cursor. The steps talk through moveResult (0 nothing, 1 a cursor step, 2 a drift),
// settleCount and moveBurst, so their order within the frame matters.
constexpr uint32_t kBackButton = 0x2000;
constexpr uint32_t kConfirmButton = 0x4000;
// The repeat: a held direction acts on frames 1, 21, 31, 41 ...
constexpr int32_t kRepeatPeriod = 10;
// Count 11 also leaves remainder 1, so it is excluded by name: the first wait is 20 frames, later
// ones 10.
constexpr int32_t kRepeatSkipped = 11;
// The detail map's grid and the overview's bounds.
constexpr int32_t kDetailColumn = 95;
constexpr int32_t kDetailHalfRow = 55;
// Detail units per overview unit: overview x 190 is detail x 950.
constexpr int32_t kDetailScale = 5;
// Both limits are whole rows of 110 (10 and -13), and the x limits are whole columns of 95 (-30
// and 28).
constexpr int32_t kDetailFoldMaxY = 1100, kDetailFoldMinY = -1430;
constexpr int32_t kDetailFoldMinX = -2850, kDetailFoldMaxX = 2660;
constexpr int32_t kOverviewMinX = -570, kOverviewMaxY = 165;
constexpr int32_t kOverviewMaxX = 570, kOverviewMinY = -275;
constexpr int32_t kReducedOverviewMaxX = 190, kReducedOverviewMinY = -110;
// The record whose value opens the second gate.
constexpr int32_t kGateRecordArea = 6, kGateRecordIndex = 17;

void PlayOnCursor(uint32_t screen, MapMenuName label) {
  GotoAndPlayObject(screen, MenuAt(screen).cursorChildId, MapName(label));
}
bool SecondGateOpen(uint32_t screen) { return GetScreenRecordValue(screen, kGateRecordArea, kGateRecordIndex) == 1; }

// Truncation toward zero, saturating; NaN gives 0.
int32_t TruncateToWord(float v) {
  if (std::isnan(v)) return 0;
  // 2^31 is exact as a float while the largest int32 is not, hence >= here. Casting an
  // out-of-range float is undefined, so both ends are handled before the cast.
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// The column step's half-row shift, turned to the other side instead of
// leaving the band.
void HalfRowShift(MovieMenuScreen& m) {
  const int32_t row = 2 * m.halfRowStep;
  // rowParity is the direction of the half-row: 1 down, -1 up. The band may be overshot by less
  // than a full row; with scroll 0, a minimum of -275 and parity -1, y -330 gives -385, which is
  // turned to -275 with parity 1.
  int32_t y = m.cursorY + m.rowParity * m.halfRowStep;
  if (y <= m.worldMinY - m.scrollY - row) {
    y += row;
    m.rowParity = 1;
  } else if (y >= m.worldMaxY - m.scrollY + row) {
    y -= row;
    m.rowParity = -1;
  }
  m.cursorY = y;
}

void StartDrift(MovieMenuScreen& m, be<int32_t>& frames) {
  // Added rather than set, so repeated pushes in one direction lengthen the drift.
  frames = frames + m.settleDelay;
  m.moveResult = 2;
  m.driftActive = 1;
}

void MoveVertical(uint32_t screen, int32_t eh, int32_t ev) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t row = 2 * m.halfRowStep;
  if (ev <= -1) {
    // The world bound minus the scroll is the bound in cursor units; at or past it the push is
    // dropped.
    if (!(m.cursorY < m.worldMaxY - m.scrollY)) return;
    // A long enough burst of moves turns further pushes into a drift of the map instead of cursor
    // steps.
    if (m.moveBurst >= m.driftThreshold) {
      StartDrift(m, m.driftDownFrames);
    } else if (eh == 0) {
      m.cursorY = m.cursorY + row;
      PlayOnCursor(screen, MoveLabelDown);
      m.moveResult = 1;
    } else {
      // With a horizontal push as well, this call only picks the diagonal; MoveHorizontal then
      // makes the step with this parity.
      m.rowParity = 1;
    }
  } else if (ev >= 1) {
    if (!(m.cursorY > m.worldMinY - m.scrollY)) return;
    if (m.moveBurst >= m.driftThreshold) {
      StartDrift(m, m.driftUpFrames);
    } else if (eh == 0) {
      m.cursorY = m.cursorY - row;
      PlayOnCursor(screen, MoveLabelUp);
      m.moveResult = 1;
    } else {
      m.rowParity = -1;
    }
  }
}

void MoveHorizontal(uint32_t screen, int32_t eh) {
  MovieMenuScreen& m = MenuAt(screen);
  if (eh <= -1) {
    if (!(m.cursorX > m.worldMinX - m.scrollX)) return;
    m.moveDirX = -1;
    if (m.moveBurst >= m.driftThreshold) {
      StartDrift(m, m.driftLeftFrames);
      return;
    }
    m.cursorX = m.cursorX - m.columnStep;
    // Must run before the label is chosen: it may flip rowParity at the band's edge, and the
    // animation has to match the step really made.
    HalfRowShift(m);
    PlayOnCursor(screen, m.rowParity < 0 ? MoveLabelUpLeft : MoveLabelDownLeft);
    m.moveResult = 1;
  } else if (eh >= 1) {
    if (!(m.cursorX < m.worldMaxX - m.scrollX)) return;
    m.moveDirX = 1;
    if (m.moveBurst >= m.driftThreshold) {
      StartDrift(m, m.driftRightFrames);
      return;
    }
    m.cursorX = m.cursorX + m.columnStep;
    HalfRowShift(m);
    PlayOnCursor(screen, m.rowParity < 0 ? MoveLabelUpRight : MoveLabelDownRight);
    m.moveResult = 1;
  }
}

void DetailTail(uint32_t screen, int32_t drift_before) {
  StepMapDrift(screen);
  MovieMenuScreen& m = MenuAt(screen);
  if (m.moveResult <= 0) {
    // Counts still frames after a move. With a delay of 5, the sixth still frame finds 5, snaps
    // the cursor and refreshes the panel; the count is then 6, so later still frames return here
    // until a move zeroes it.
    if (m.settleCount > m.settleDelay) return;
    const int32_t before = m.settleCount;
    m.settleCount = before + 1;
    if (before != m.settleDelay) return;
    SnapMapCursor(screen);
    PlaceMapCursor(screen, 2);
    RefreshCellPanel(screen);
    MenuAt(screen).moveBurst = 0;
    return;
  }
  if (m.moveResult == 1) PlaceMapCursor(screen, 1);
  // Tested before the increment below, so the panel goes away on a burst's first move.
  if (m.moveBurst == 0) HideCellPanel(screen);
  // A move that comes before the cursor has settled extends the burst. This reads settleCount, so
  // it has to precede the reset.
  if (m.settleCount < m.settleDelay) m.moveBurst = m.moveBurst + 1;
  m.settleCount = 0;
  m.selArea = -1;
  m.selTable = -1;
  m.selIndex = -1;
  // On the frame a drift begins, the selection was just cleared, so RefreshCellPanel takes its
  // no-selection path and resets the pointer, the panel and the hint.
  if (drift_before == 0 && m.driftActive == 1) RefreshCellPanel(screen);
}

}  // namespace

void RunMapNavigation(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  // Taken before any input is handled, so DetailTail can tell a drift that starts this frame from
  // one already running.
  const int32_t drift_before = m.driftActive;
  m.moveResult = 0;
  m.moveDirX = 0;
  const uint32_t pad = ControllerRecordAddress(0);
  const uint32_t buttons = GuestRef<ControllerRecord>(pad)->channel.pressed;
  const int32_t h = PollMenuButtonsB(pad);
  const int32_t v = PollMenuButtonsA(pad);
  int32_t eh = 0, ev = 0;
  if (h == 0 && v == 0) {
    m.repeatCount = 0;
  } else if (h == m.lastAxisX || v == m.lastAxisY) {
    // One unchanged axis is enough to count as holding. From rest, a push right leaves v at 0, so
    // the count goes from 0 to 1 and acts at once; adding a second direction later keeps the
    // running count.
    m.repeatCount = m.repeatCount + 1;
    const int32_t n = m.repeatCount;
    if (n % kRepeatPeriod == 1 && n != kRepeatSkipped) {
      eh = h;
      ev = v;
    }
  } else {
    // Both axes changed, as in a diagonal from rest: a new hold starts and acts on this frame.
    m.repeatCount = 1;
    eh = h;
    ev = v;
  }
  m.lastAxisX = h;
  m.lastAxisY = v;

  // Back wins over confirm, and either one suppresses movement. The repeat count has already
  // advanced, so a step due on this frame is skipped, not postponed.
  if ((buttons & kBackButton) != 0) {
    if (m.state == 11) {
      PlayOnStatus(screen, StatusLabelExit);
      m.state = -1;
    } else if (m.state == 21) {
      BackFromDetailMap(screen);
    }
  } else if ((buttons & kConfirmButton) != 0) {
    if (m.state == 11) {
      ConfirmOverviewCell(screen);
    } else if (m.state == 21) {
      // With nothing selected selTable is -1 and confirm does nothing.
      if (m.selTable == 1) {
        ConfirmRouteCell(screen);
      } else if (m.selTable == 2) {
        ConfirmPlaceCell(screen);
      }
    }
  } else {
    // Vertical goes first because it sets the rowParity that the horizontal step uses for a
    // diagonal.
    MoveVertical(screen, eh, ev);
    MoveHorizontal(screen, eh);
  }

  // The state is read again: a handler may have changed it this frame.
  if (m.state == 11) {
    if (m.moveResult > 0) {
      PlaceMapCursor(screen, m.moveResult);
      HighlightOverviewCell(screen);
    }
  } else if (m.state == 21) {
    DetailTail(screen, drift_before);
  }
}

void ConfirmOverviewCell(uint32_t screen) {
  Outside<&PlayMenuCue>(4);
  MovieMenuScreen& m = MenuAt(screen);
  // Summed in 64 bits so that two large words cannot overflow.
  const int64_t ax = int64_t(m.cursorX) + m.scrollX, ay = int64_t(m.cursorY) + m.scrollY;
  const int64_t u = m.columnStep, v = m.halfRowStep;
  // With steps of 95 and 55 this cell is (-285, 165) and the next one (285, 55).
  // HighlightOverviewCell repeats both tests, so change them together or the pointer will not
  // match what confirm does.
  if (ay == 3 * v && ax == -3 * u) {
    m.savedState = int32_t(m.state);
    m.state = 13;
  } else if (ay == v && ax == 3 * u && SecondGateOpen(screen)) {
    m.savedState = int32_t(m.state);
    m.state = 14;
  } else {
    ZoomIntoDetailMap(screen);
  }
}

void HighlightOverviewCell(uint32_t screen) {
  const MovieMenuScreen& m = MenuAt(screen);
  const int64_t ax = int64_t(m.cursorX) + m.scrollX, ay = int64_t(m.cursorY) + m.scrollY;
  const int64_t u = m.columnStep, v = m.halfRowStep;
  MapMenuName label = PointerLabelPlain;
  if (ay == 3 * v && ax == -3 * u) {
    label = PointerLabelGate13;
  } else if (ay == v && ax == 3 * u && SecondGateOpen(screen)) {
    label = PointerLabelGate14;
  }
  ShowPointerLabel(screen, label);
}

void ZoomIntoDetailMap(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t old_x = m.cursorX, old_y = m.cursorY;
  // From here the position is carried by the cursor alone; it returns to the scroll once scaled
  // and folded.
  m.scrollX = 0;
  m.scrollY = 0;
  // Snapping to a fifth of the steps, 19 and 11 for 95 and 55, makes the position land on the full
  // grid after the multiplication by 5.
  SnapToHexCell(screen, m.columnStep / kDetailScale, m.halfRowStep / kDetailScale);
  PlaceMapCursor(screen, 2);
  m.cursorX = m.cursorX * kDetailScale;
  m.cursorY = m.cursorY * kDetailScale;
  const int32_t row = 2 * m.halfRowStep, u = m.columnStep;
  if (m.cursorY > kDetailFoldMaxY) {
    // Takes off whole rows so the place within the row is kept. The division truncates, so less
    // than one row may remain past the limit. At the lower limit, -1650 is two rows over and
    // becomes -1430.
    m.cursorY = m.cursorY - row * ((m.cursorY - kDetailFoldMaxY) / row);
  } else if (m.cursorY < kDetailFoldMinY) {
    m.cursorY = m.cursorY - row * ((m.cursorY - kDetailFoldMinY) / row);
  }
  if (m.cursorX < kDetailFoldMinX) {
    // The same by whole columns; on the other side 2850 is two columns over and becomes 2660.
    m.cursorX = m.cursorX - u * ((m.cursorX - kDetailFoldMinX) / u);
  } else if (m.cursorX > kDetailFoldMaxX) {
    m.cursorX = m.cursorX - u * ((m.cursorX - kDetailFoldMaxX) / u);
  }
  m.scrollX = m.scrollX + m.cursorX;
  m.scrollY = m.scrollY + m.cursorY;
  // A scroll on a full row (0, 110) gives 1, one on a half row (55) gives -1.
  m.rowParity = std::abs(int32_t(m.scrollY)) % row == 0 ? 1 : -1;
  m.moveDirX = 0;
  // Counts as settled but for one frame: the first still frame in state 21 snaps and fills the
  // panel without the usual wait.
  m.settleCount = int32_t(m.settleDelay);
  m.moveBurst = 0;
  SetMovieObjectPosition(m.movie, m.mapLayerId, float(m.mapBaseX) - float(int32_t(m.scrollX)),
                         float(m.mapBaseY) - float(int32_t(m.scrollY)));
  m.cursorX = 0;
  m.cursorY = 0;
  const float step = Load<float>(ZoomStepFactor);
  // The cursor's target is now 0, so the distance is minus the old position. SlideCursorToTarget
  // adds this share of it per call.
  m.zoomDeltaX = step * float(-old_x);
  m.zoomDeltaY = step * float(-old_y);
  UpdateAreaHover(screen, m.scrollX, m.scrollY);
  PlayOnStatus(screen, StatusLabelZoomIn);
  m.state = 12;
  GotoAndPlayChild(screen, MapName(ZoomChildA), MapName(ZoomChildLabel));
  if (SecondGateOpen(screen)) GotoAndPlayChild(screen, MapName(ZoomChildB), MapName(ZoomChildLabel));
  m.columnStep = kDetailColumn;
  m.halfRowStep = kDetailHalfRow;
  // Bounds reach one column and one half row past the outer areas; in mode 1 the first area alone
  // sets them.
  m.worldMinX = m.areaMinX[0] - kDetailColumn;
  m.worldMaxY = m.areaMaxY[0] + kDetailHalfRow;
  if (m.mapMode == 1) {
    m.worldMaxX = m.areaMaxX[0] + kDetailColumn;
    m.worldMinY = m.areaMinY[0] - kDetailHalfRow;
  } else {
    m.worldMaxX = m.areaMaxX[kMapAreaCount - 1] + kDetailColumn;
    m.worldMinY = m.areaMinY[kMapAreaCount - 1] - kDetailHalfRow;
  }
  m.selArea = -1;
  m.searchBand = -1;
  m.selTable = -1;
  m.selIndex = -1;
  m.driftActive = 0;
  m.driftUpFrames = 0;
  m.driftDownFrames = 0;
  m.driftRightFrames = 0;
  m.driftLeftFrames = 0;
  m.lastBandView = 0;
  m.hintMode = 0;
  m.lastHintMode = 0;
  ShowPointerLabel(screen, PointerLabelReset);
}

void BackFromDetailMap(uint32_t screen) {
  Outside<&PlayMenuCue>(5);
  MovieMenuScreen& m = MenuAt(screen);
  // Each press takes one point off the route and stays on the detail map; the zoom out needs an
  // empty route. The id stays in the table, since routeLength alone says what counts.
  if (m.routeLength > 0) {
    m.routeLength = m.routeLength - 1;
    PlayOnStatus(screen, StatusLabelPop);
    return;
  }
  ZoomOutToOverview(screen);
}

void HideCellPanel(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  // While a route is being built the status child keeps its label.
  if (m.routeLength == 0) GotoNamedObjectLabel(m.movie, MapName(StatusChild), MapName(StatusLabelIdle), 0);
  SetNamedObjectActive(m.movie, MapName(InfoPanelChild), 0);
  m.detailArea = -1;
  m.detailIndex = -1;
  m.detailRecordA = -1;
  m.detailRecordB = -1;
}

void ZoomOutToOverview(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  m.columnStep = kDetailColumn;
  m.halfRowStep = kDetailHalfRow;
  m.worldMaxY = kOverviewMaxY;
  m.worldMinX = kOverviewMinX;
  if (m.mapMode == 1) {
    m.worldMaxX = kReducedOverviewMaxX;
    m.worldMinY = kReducedOverviewMinY;
  } else {
    m.worldMaxX = kOverviewMaxX;
    m.worldMinY = kOverviewMinY;
  }
  m.moveDirX = 0;
  m.settleCount = 0;
  m.moveBurst = 0;
  ShowPointerLabel(screen, PointerLabelReset);
  HideCellPanel(screen);
  const int32_t old_x = m.cursorX, old_y = m.cursorY;
  // Back to overview units by truncation, for example (950 + 95) / 5 = 209; the limits and the
  // snap below then bring it to a cell.
  const int32_t ox = (m.scrollX + m.cursorX) / kDetailScale, oy = (m.cursorY + m.scrollY) / kDetailScale;
  m.routeLength = 0;
  m.selArea = -1;
  m.selTable = -1;
  m.selIndex = -1;
  auto limit = [](int32_t a, int32_t low, int32_t high) { return a < low ? low : (a > high ? high : a); };
  m.cursorX = limit(ox, m.worldMinX, m.worldMaxX);
  m.cursorY = limit(oy, m.worldMinY, m.worldMaxY);
  // Restored after the position was read from the old scroll, and before the snap and the parity,
  // which work with the overview's own scroll.
  m.scrollX = TruncateToWord(m.overviewScrollX);
  m.scrollY = TruncateToWord(m.overviewScrollY);
  SnapToHexCell(screen, m.columnStep, m.halfRowStep);
  const int32_t dx = m.cursorX - old_x, dy = m.cursorY - old_y;
  m.rowParity = std::abs(m.cursorY + m.scrollY) % (2 * m.halfRowStep) == 0 ? 1 : -1;
  const float step = Load<float>(ZoomStepFactor);
  m.zoomDeltaX = step * float(dx);
  m.zoomDeltaY = step * float(dy);
  PlayOnStatus(screen, StatusLabelZoomOut);
  // Areas are numbered from 1, their child ids from 0.
  for (int32_t g = 1; g <= kMapAreaCount; ++g) {
    if (IsAreaAvailable(screen, g) == 1) SetMovieObjectActive(m.movie, m.areaChildIds[g - 1], 1);
  }
  m.lastHintMode = int32_t(m.hintMode);
  m.hintMode = -1;
  ShowHintMode(screen, m.lastHintMode, -1);
  m.state = 22;
}

void PlayOnStatus(uint32_t screen, MapMenuName label) { GotoAndPlayChild(screen, MapName(StatusChild), MapName(label)); }
void ShowPointerLabel(uint32_t screen, MapMenuName label) {
  const MovieMenuScreen& m = MenuAt(screen);
  GotoObjectLabel(m.movie, m.pointerChildId, MapName(label), 0);
}

}  // namespace game
