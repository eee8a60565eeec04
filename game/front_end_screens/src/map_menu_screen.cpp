// The map menu's per-frame dispatch, its message handler, the small prompt
// states (2, 3, 31), the hint children, and the set-up and state entries.
#include <cstddef>
#include <cstdint>
#include <limits>

#include <spdlog/spdlog.h>

#include "game/controllers/controller_record.h"
#include "game/front_end/event_progress.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"
#include "outside_calls.h"

namespace game {

namespace {

constexpr int32_t kPromptCue = 4;
constexpr int32_t kPlaceCue = 5;
constexpr int32_t kRouteWords = kSelectedEventCount;  // the progress block's route tables
// The cursor's rest after the map reset, and the state-6 entry's target
// when the route record names no map point.
constexpr int32_t kResetCursorY = 55;
constexpr int32_t kResetScrollY = -55;
constexpr int32_t kDefaultTargetX = -570;
constexpr int32_t kDefaultTargetY = 220;

OnceFlag g_route_length_note;
OnceFlag g_route_cursor_note;
OnceFlag g_empty_route_note;

// Each flag lets its message through once, so a condition met again and again does not flood the
// log.
void NoteOutsideInput(OnceFlag& once, const char* what) {
  if (once.First()) {
    if (auto* log = CoreLogger()) log->warn("Front-end screens: {}", what);
  }
}

uint32_t PressedButtons() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed; }
bool ButtonPressed() { return (PressedButtons() & (kMapConfirmButton | kMapBackButton)) != 0; }

// Gives the movie calls an address inside the screen record, so they write the field directly.
uint32_t FieldAddress(uint32_t screen, std::size_t offset) { return screen + uint32_t(offset); }

// Plays the leaving label of the current hint, then the one for no hint. On the next frame both
// modes are -1 and ShowHintMode returns at once, so states 31 and 43 may call this every frame.
void ResetHintMode(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  m.lastHintMode = int32_t(m.hintMode);
  m.hintMode = -1;
  ShowHintMode(screen, m.lastHintMode, -1);
}

// State 6 each frame: the slide, then the status child started while the
// cursor child rests on the cursor.
void SlideToRouteTarget(uint32_t screen) {
  SlideCursorToTarget(screen);
  const MovieMenuScreen& m = MenuAt(screen);
  // NaN equals nothing, so a movie without the cursor child fails the test below and the status
  // child is not started.
  float x = std::numeric_limits<float>::quiet_NaN(), y = x;
  ReadChildPosition(m.movie, CursorChild, x, y);
  if (x == float(int32_t(m.cursorX)) && y == float(int32_t(m.cursorY))) PlayNamedObject(m.movie, MapName(StatusChild), 0);
}

// The switch home set to the unset marker, then read from the movie (kept
// at the marker when the movie lacks the switch).
void CaptureSwitchHome(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const float marker = Load<float>(ExactHitDistance);
  m.switchHomeX = marker;
  m.switchHomeY = marker;
  GetNamedObjectPosition(m.movie, MapName(SwitchChild), FieldAddress(screen, offsetof(MovieMenuScreen, switchHomeX)),
                         FieldAddress(screen, offsetof(MovieMenuScreen, switchHomeY)));
}

void ResetMap(uint32_t screen) {
  // Must come first: it sets mapMode, which picks the world limits below. With steps 95 and 55 the
  // narrow map spans x -570 to 190 and y -110 to 165, the full one -570 to 570 and -275 to 165.
  ComputeAreaLevels(screen);
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t u = m.columnStep, v = m.halfRowStep;
  m.ownerFlag = 0;
  m.videoPlaying = 0;
  m.notifyFlag = 0;
  m.worldMinX = -6 * u;
  if (m.mapMode == 1) {
    m.worldMaxY = 3 * v;
    m.worldMinY = -2 * v;
    m.worldMaxX = 2 * u;
  } else {
    m.worldMinY = -5 * v;
    m.worldMaxY = 3 * v;
    m.worldMaxX = 6 * u;
  }
  m.overviewScrollX = Load<float>(ExactHitDistance);
  m.scrollX = 0;
  m.scrollY = kResetScrollY;
  m.moveDirX = 0;
  m.settleCount = 0;
  m.overviewScrollY = Load<float>(OverviewScrollYStart);
  m.moveBurst = 0;
  m.driftActive = 0;
  m.driftUpFrames = 0;
  m.driftDownFrames = 0;
  m.driftRightFrames = 0;
  m.driftLeftFrames = 0;
  m.marginMinX = -5 * u;
  m.marginMaxX = 5 * u;
  m.marginMinY = -4 * v;
  m.marginMaxY = 4 * v;
  m.routeLength = 0;
  m.cursorX = 0;
  // Cursor 55 and scroll -55 add up to world 0, which matches a row parity of 1.
  m.cursorY = kResetCursorY;
  m.rowParity = 1;
  SetMovieObjectPosition(m.movie, m.mapLayerId, m.mapBaseX, m.mapBaseY);
  SetMovieObjectPosition(m.movie, m.cursorChildId, float(int32_t(m.cursorX)), float(int32_t(m.cursorY)));
  GotoObjectLabel(m.movie, m.pointerChildId, MapName(PointerLabelReset), 0);
  // While eventState is still 0 the menu goes to state 13, where the next dispatch starts a video.
  // EnterOverview later raises the value to 1, after which a reset only skips the intro.
  if (Progress().eventState == 0) {
    m.savedState = 0;
    m.state = 13;
  } else {
    GotoNamedObjectLabel(m.movie, MapName(IntroChild), MapName(IntroLabelSkip), 0);
  }
}

void FillAreaChildIds(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  SetNamedObjectActive(m.movie, MapName(MapLayer), 0);
  // InitMovieMenuScreen writes -1 here, so the lookups are skipped on later entries once the first
  // id is filled.
  if (m.areaChildIds[0] != -1) return;
  for (int k = 0; k < kMapAreaCount; ++k) {
    m.areaChildIds[k] = FindChildIdByName(m.movie, m.mapLayerId, MapName(MapMenuNameAt(AreaChildName1, k)));
    m.areaLabelIds[k] = FindChildIdByName(m.movie, m.mapLayerId, MapName(MapMenuNameAt(AreaLabelName1, k)));
  }
}

// The route point under the progress block's route cursor, as a screen
// position a fifth of its detail position; false when the route names none.
bool RouteTarget(const MovieMenuScreen& m, int32_t& x, int32_t& y) {
  const ProgressBlock& p = Progress();
  const int32_t cursor = p.eventCursor;
  if (cursor < 0 || cursor >= kRouteWords) {
    NoteOutsideInput(g_route_cursor_note, "a route cursor outside the route gives the map cursor no route target");
    return false;
  }
  const int32_t r = p.selectedEvents[cursor];
  if (r < 0) return false;
  // Record areas and points are one-based; a field of 0 becomes -1 and is rejected by the range
  // test.
  const int32_t a = GetEventField4(m.screenTable, r) - 1, b = GetEventField8(m.screenTable, r) - 1;
  if (a < 0 || b < 0 || a >= kMapAreas || b >= kMapPointsPerAreaA) return false;
  const MapPointA& point = *GuestRef<MapPointA>(MapPointsA + uint32_t(a * kMapPointsPerAreaA + b) * sizeof(MapPointA));
  // A detail x of -2850 becomes -570, which is six columns of 95 to the left.
  x = point.x / 5;
  y = point.y / 5;
  return true;
}

void TargetRoutePoint(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  SetNamedObjectActive(m.movie, MapName(MapLayer), 1);
  const int32_t u = m.columnStep, v = m.halfRowStep;
  int32_t x = kDefaultTargetX, y = kDefaultTargetY;
  if (!RouteTarget(m, x, y)) {
    x = kDefaultTargetX;
    y = kDefaultTargetY;
  }
  // With scrollY at the -55 set by ResetMap, one half row, differing screen parities give the
  // matching world parities that SnapToHexCell keeps. The default target (-570, 220) is column -6
  // and half row 4, both even, so y moves to 275.
  const int32_t sx = RoundToStep(x, u);
  int32_t sy = RoundToStep(y, v);
  // Column and half-row parities of the screen position always differ.
  if (Parity(sx, u) == Parity(sy, v)) sy = sy <= y ? sy + v : sy - v;
  m.cursorX = sx;
  m.cursorY = sy;
  const int32_t wx = sx + m.scrollX, wy = sy + m.scrollY;
  // Two cells, world (-285, 165) and (285, 55), are replaced by the cell whose y is a full row of
  // 110 less, which keeps the parity.
  if ((wx == -3 * u && wy == 3 * v) || (wx == 3 * u && wy == v)) m.cursorY = sy - 2 * v;
  const float factor = Load<float>(ZoomStepFactor);
  // The deltas are a fixed share of the way from the reset cursor (0, 55): the default target,
  // moved to y 275, gives -570 and 220 times the factor.
  m.zoomDeltaX = factor * float(int32_t(m.cursorX));
  m.zoomDeltaY = factor * float(int32_t(m.cursorY) - kResetCursorY);
}

void EnterOverview(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  ProgressBlock& p = Progress();
  // The intro plays only when the value is 0; a 2 goes back to 1 without it.
  if (p.eventState == 0) {
    GotoAndPlayChild(screen, MapName(IntroChild), MapName(IntroLabelShow));
    p.eventState = 1;
  } else if (p.eventState == 2) {
    p.eventState = 1;
  }
  SetMovieObjectPosition(m.movie, m.cursorChildId, float(int32_t(m.cursorX)), float(int32_t(m.cursorY)));
  GotoAndPlayChild(screen, MapName(ZoomChildA), MapName(OverviewEntryLabel));
  if (GetScreenRecordValue(screen, 6, 17) == 1) GotoAndPlayChild(screen, MapName(ZoomChildB), MapName(OverviewEntryLabel));
  HighlightOverviewCell(screen);
}

void ResetRoute(uint32_t screen) {
  const MovieMenuScreen& m = MenuAt(screen);
  ProgressBlock& p = Progress();
  int32_t n = m.routeLength;
  if (n < 0 || n > kRouteWords) {
    NoteOutsideInput(g_route_length_note, "a route length outside the route tables is taken as an empty route");
    n = 0;
  }
  // Entries past the length become -1 in both tables, which RouteTarget reads as no point; the
  // kept ones get fresh reward marks. This also clears what a pop by message 398 left behind,
  // since that only shortens the length.
  for (int32_t k = n; k < kRouteWords; ++k) {
    p.selectedEvents[k] = -1;
    p.rewardMarks[k] = -1;
  }
  for (int32_t k = 0; k < n; ++k) p.rewardMarks[k] = CheckEventGrantsReward(m.screenTable, p.selectedEvents[k]);
}

void EnterRouteConfirm(uint32_t screen) {
  const MovieMenuScreen& m = MenuAt(screen);
  if (m.routeLength > 7) GotoNamedObjectLabel(m.movie, MapName(RouteListChild), MapName(RouteListLabelA), 0);
  CaptureSwitchHome(screen);
}

// The area boxes in world coordinates; two entries follow the column step.
void SetAreaBoxes(MovieMenuScreen& m) {
  // columnStep must be set before this runs. At 95, area 6 starts at x 665 and area 8 at 2375.
  const int32_t u = m.columnStep;
  const int32_t boxes[kMapAreaCount][4] = {
      {-2850, 950, -165, 1210},   {-2850, -95, -165, 330},    {-2850, 665, -385, -110},
      {-2850, 665, -605, -330},   {-2850, 2565, -1045, -770}, {950 - 3 * u, 2755, -660, 605},
      {1615, 1995, -330, -165},   {2565 - 2 * u, 2850, -1485, -1155},
  };
  for (int g = 0; g < kMapAreaCount; ++g) {
    m.areaMinX[g] = boxes[g][0];
    m.areaMaxX[g] = boxes[g][1];
    m.areaMinY[g] = boxes[g][2];
    m.areaMaxY[g] = boxes[g][3];
  }
}

}  // namespace

// Hints run from 0 to 3 and -1 means no hint. The current label index is shifted by one so that -1
// picks HintCurLabelNone, while a previous -1 plays nothing.
void ShowHintMode(uint32_t screen, int32_t previous, int32_t current) {
  if (previous == current) return;
  if (previous >= 0 && previous <= 3) {
    GotoAndPlayChild(screen, MapName(HintChildPrev), MapName(MapMenuNameAt(HintPrevLabel0, previous)));
  }
  if (current >= -1 && current <= 3) {
    GotoAndPlayChild(screen, MapName(HintChildCur), MapName(MapMenuNameAt(HintCurLabelNone, current + 1)));
  }
}

void RunContinuePromptA(uint32_t screen) {
  if (!ButtonPressed()) return;
  MovieMenuScreen& m = MenuAt(screen);
  Outside<&PlayMenuCue>(kPromptCue);
  GotoNamedObjectLabel(m.movie, MapName(ExitChild), MapName(ExitLabel), 0);
  // The direct write does not run EnterMovieMenuState; message 399 sets a state together with its
  // entry work.
  m.state = 1;
}

void RunContinuePromptB(uint32_t screen) {
  if (!ButtonPressed()) return;
  MovieMenuScreen& m = MenuAt(screen);
  Outside<&PlayMenuCue>(kPromptCue);
  // Unlike prompt A, the exit child plays on from where it stands instead of jumping to a label.
  PlayNamedObject(m.movie, MapName(ExitChild), 0);
  m.state = 1;
}

void DismissPlacePrompt(uint32_t screen) {
  if (!ButtonPressed()) return;
  MovieMenuScreen& m = MenuAt(screen);
  Outside<&PlayMenuCue>(kPlaceCue);
  const int32_t area = m.selArea, index = m.selIndex;
  // The selection may be -1 after SnapMapCursor, and the range test keeps it from indexing outside
  // the table. Types other than 13 and 14 keep the earlier placePromptChildId.
  if (area >= 1 && area <= kMapAreas && index >= 1 && index <= kMapPointsPerAreaB) {
    const MapPointB& point =
        *GuestRef<MapPointB>(MapPointsB + uint32_t((area - 1) * kMapPointsPerAreaB + (index - 1)) * sizeof(MapPointB));
    if (point.type == 13) m.placePromptChildId = GetMovieObjectId(m.movie, MapName(PlacePromptChild13));
    if (point.type == 14) m.placePromptChildId = GetMovieObjectId(m.movie, MapName(PlacePromptChild14));
  }
  GotoAndPlayObject(screen, m.placePromptChildId, MapName(PlacePromptLabel));
  m.state = 21;
}

void RunMovieMenuScreen(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  // The state is copied, so a handler that changes it does not start a second one in the same
  // frame. When DismissPlacePrompt sets 21, navigation begins with the next call.
  const int32_t state = m.state;
  if (state == 31) {
    DismissPlacePrompt(screen);
    ResetHintMode(screen);
  } else if (state < 31) {
    switch (state) {
      case 2: RunContinuePromptA(screen); break;
      case 3: RunContinuePromptB(screen); break;
      case 4: RunSettingSwitch(screen); break;
      case 6: SlideToRouteTarget(screen); break;
      case 11:
        UpdateMapParallax(screen);
        RunMapNavigation(screen);
        break;
      case 12:
      case 22: SlideCursorToTarget(screen); break;
      case 13: StartMapVideo(screen, 1); break;
      case 14: StartMapVideo(screen, 5); break;
      case 15: RunVideoInterlude(screen); break;
      case 21: RunMapNavigation(screen); break;
      default: break;  // 0, 1, 5, 7 to 10, 16 to 20 and negative states
    }
  } else if (state == 43) {
    ResetHintMode(screen);
  } else if (state == 45) {
    RunRouteConfirm(screen);
  }
}

void HandleMovieMenuMessage(uint32_t screen, int32_t code, int32_t value) {
  MovieMenuScreen& m = MenuAt(screen);
  switch (code) {
    case 324: m.notifyFlag = 1; break;
    case 398:
      if (m.routeLength <= 0) {
        NoteOutsideInput(g_empty_route_note, "a route pop on an empty route keeps it empty");
        break;
      }
      m.routeLength = m.routeLength - 1;
      break;
    case 399:
      // Stored before the entry call because EnterMovieMenuState reads the state from the screen.
      m.state = value;
      EnterMovieMenuState(screen);
      break;
    default: break;
  }
}

void InitMovieMenuScreen(uint32_t screen, uint32_t movie, uint32_t table) {
  MovieMenuScreen& m = MenuAt(screen);
  m.movie = movie;
  // The table must be in place before ComputeAreaLevels, which looks up availability and visits
  // through it.
  m.screenTable = table;
  ComputeAreaLevels(screen);
  m.settleDelay = 15;
  m.lastAxisX = 0;
  m.lastAxisY = 0;
  m.repeatCount = 0;
  // RunMovieMenuScreen does nothing for -1, so the screen idles until a state is set.
  m.state = -1;
  m.detailRecordA = -1;
  m.detailRecordB = -1;
  m.halfRowStep = 55;
  m.driftSpeedX = 6;
  m.driftSpeedY = 7;
  m.driftThreshold = 2;
  m.columnStep = 95;
  m.pointerChildId = GetMovieObjectId(movie, MapName(PointerChild));
  m.cursorChildId = GetMovieObjectId(movie, MapName(CursorChild));
  m.mapLayerId = GetMovieObjectId(movie, MapName(MapLayer));
  m.repeatLayerId = GetMovieObjectId(movie, MapName(RepeatLayer));
  m.areaChildIds[0] = -1;
  // Remembers the layer's starting position, which ResetMap puts back.
  GetNamedObjectPosition(movie, MapName(MapLayer), FieldAddress(screen, offsetof(MovieMenuScreen, mapBaseX)),
                         FieldAddress(screen, offsetof(MovieMenuScreen, mapBaseY)));
  SetAreaBoxes(m);
  const int32_t u = m.columnStep;
  // A squared distance to compare with bestDistance: 4 * 95 * 95 is 36100, a radius of two columns
  // or 190.
  m.snapRadius = float(4 * u * u);
  m.panelOffsetX = 360;
  m.panelY = 100;
  for (int i = 0; i < 3; ++i) AdvanceMovie(movie);
}

// One-time work on entering a state, run from message 399; RunMovieMenuScreen does the per-frame
// part. States not listed get no set-up here.
void EnterMovieMenuState(uint32_t screen) {
  switch (int32_t(MenuAt(screen).state)) {
    case 0: ResetMap(screen); break;
    case 1: FillAreaChildIds(screen); break;
    case 4: CaptureSwitchHome(screen); break;
    case 5: MenuAt(screen).suspended = 1; break;
    case 6: TargetRoutePoint(screen); break;
    case 11: EnterOverview(screen); break;
    case 21: RefreshCellPanel(screen); break;
    case 43: ResetRoute(screen); break;
    case 45: EnterRouteConfirm(screen); break;
    default: break;
  }
}

}  // namespace game
