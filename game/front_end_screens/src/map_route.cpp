// The map menu's route on confirm, the exits through typed places, and the
// panel of the selected point with the route rules.
#include <cstdint>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "game/front_end/menu_cues.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"
#include "outside_calls.h"

namespace game {

namespace {

// Decides what the selected point allows and builds a route from such points. Two steps share
// selStatus: the panel routines work out the verdict (0 refused, 1 usable, 2 finishes the route)
// and the confirm routines act on it without checking the rules again, so RefreshCellPanel has to
// run for a selection before it is confirmed. A route is a list of point ids, its length in
// routeLength, with event indexes mirrored into the progress block. Routes and place exits exclude
// each other: while the route has points, no exit can be taken.
constexpr int32_t kIdScale = 1000;
// The area whose first point finishes a route at once.
constexpr int32_t kFinishingArea = 7;
// The completion statuses of a point's record.
constexpr int32_t kStatusCompleted = 5, kStatusCompletedOther = 3;
// The exit types of typed places.
constexpr int32_t kExitTypeA = 13, kExitTypeB = 14;
constexpr int32_t kPanelCentreX = 640;

// Indexed by type - 1. Types 8, 9, 10 and 15 share the label of type 1; the caller keeps the index
// within 1 to 15.
constexpr MapMenuName kTypeLabels[15] = {
    PointerLabelType1,  PointerLabelType2,  PointerLabelType3,  PointerLabelType4, PointerLabelType5,
    PointerLabelType6,  PointerLabelType7,  PointerLabelType1,  PointerLabelType1, PointerLabelType1,
    PointerLabelType11, PointerLabelType12, PointerLabelType13, PointerLabelType14, PointerLabelType1,
};

OnceFlag g_route_full_note;

// A point's id, area x 1000 + index (wrapping like the console's words).
int32_t PointId(int32_t area, int32_t index) { return int32_t(uint32_t(area) * uint32_t(kIdScale) + uint32_t(index)); }

// The link record of a point of the first table; none outside the table.
const MapPointLink* LinksOf(int32_t area, int32_t index) {
  // Areas and indexes count from 1, and a decoded id can hold any pair, so the range is checked
  // before the address is formed.
  if (area < 1 || area > kMapAreas || index < 1 || index > kMapPointsPerAreaA) return nullptr;
  return reinterpret_cast<const MapPointLink*>(
      GuestToHost(MapPointLinks + uint32_t((area - 1) * kMapPointsPerAreaA + (index - 1)) * sizeof(MapPointLink)));
}
// A missing record reads as 0, the same as an unused link word, so callers need no null test.
int32_t LinkWord(const MapPointLink* links, int w) { return links == nullptr ? 0 : int32_t(links->ids[w]); }

// The route's length as the id table can hold it.
int32_t RouteCount(const MovieMenuScreen& m) {
  // Clamped because the result bounds loops and indexes over routeIds.
  const int32_t n = m.routeLength;
  return n < 0 ? 0 : (n > kMapRouteIdWords ? kMapRouteIdWords : n);
}
bool InRoute(const MovieMenuScreen& m, int32_t id, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    if (m.routeIds[k] == id) return true;
  }
  return false;
}

void SetHintMode(uint32_t screen, int32_t mode) {
  MovieMenuScreen& m = MenuAt(screen);
  // Saved before the overwrite: ShowHintMode is given both the old and the new mode.
  m.lastHintMode = int32_t(m.hintMode);
  m.hintMode = mode;
  ShowHintMode(screen, m.lastHintMode, mode);
}

// The info panel beside the cursor: right of the centre when the cursor is
// left of it.
void PlacePanel(const MovieMenuScreen& m) {
  // A cursor at exactly 0 counts as right of the centre. With an offset of 300 the panel goes to
  // 940 or 340.
  const int32_t px = m.cursorX < 0 ? kPanelCentreX + m.panelOffsetX : kPanelCentreX - m.panelOffsetX;
  SetNamedObjectPosition(m.movie, MapName(InfoPanelChild), float(px), float(int32_t(m.panelY)));
}

}  // namespace

int32_t MapPlaceType(int32_t area, int32_t index) {
  // 0 stands for no type and matches neither exit type.
  if (area < 1 || area > kMapAreas || index < 1 || index > kMapPointsPerAreaB) return 0;
  return Load<int32_t>(MapPointsB + uint32_t((area - 1) * kMapPointsPerAreaB + (index - 1)) * sizeof(MapPointB));
}

// --- Route building and place exits -----------------------------------------

void ConfirmRouteCell(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t id = PointId(m.selArea, m.selIndex);
  const int32_t status = m.selStatus;
  if (status > 2) return;
  if (status < 1) {
    Outside<&PlayMenuCue>(12);
    return;
  }
  const int32_t n = RouteCount(m);
  // A point that finishes the route may already be its last one; then it is confirmed again
  // without a second entry. Status 1 is always a new point.
  const bool append = status == 1 || n == 0 || m.routeIds[n - 1] != id;
  // Checked here so that a full table gives the refusal cue; PushRouteCell would just return and
  // the add label would still play.
  if (append && m.routeLength >= kMapRouteIdWords) {
    if (g_route_full_note.First()) {
      if (auto* log = CoreLogger()) log->info("[map] the route is full ({} points): a further point is not added", kMapRouteIdWords);
    }
    Outside<&PlayMenuCue>(12);
    return;
  }
  if (append) PushRouteCell(screen);
  PlayOnStatus(screen, status == 1 ? StatusLabelAdd : StatusLabelFinish);
  Outside<&PlayMenuCue>(4);
}

void PushRouteCell(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t n = RouteCount(m);
  if (n >= kMapRouteIdWords) return;
  m.routeIds[n] = PointId(m.selArea, m.selIndex);
  ProgressBlock& p = Progress();
  // Slot n of the progress block belongs to route point n, so both are written from the same count
  // before the length grows.
  p.selectedEvents[n] = FindEventIndex(m.selArea, m.selIndex);
  m.routeLength = n + 1;
  // Clears entries left by a longer route. After three points and two steps back, a new point goes
  // to slot 1 and slot 2 becomes -1.
  for (int32_t k = n + 1; k < kSelectedEventCount; ++k) p.selectedEvents[k] = -1;
}

void ConfirmPlaceCell(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t type = MapPlaceType(m.selArea, m.selIndex);
  if (m.routeLength > 0) {
    // Type 13 is turned down silently, other places with the refusal cue.
    if (type == kExitTypeA && m.selStatus <= 0) return;
    Outside<&PlayMenuCue>(12);
    return;
  }
  if (m.selStatus <= 0) {
    // A type 13 place with value 0 has no panel on the map, so confirming on it makes no sound
    // either.
    if (type != kExitTypeA) Outside<&PlayMenuCue>(12);
    return;
  }
  Outside<&PlayMenuCue>(4);
  if (type == kExitTypeA || type == kExitTypeB) {
    GotoNamedObjectLabel(m.movie, MapName(StatusChild),
                         MapName(type == kExitTypeA ? StatusLabelLeave13 : StatusLabelLeave14), 0);
    m.state = 31;
  }
}

// --- The selection's panel ----------------------------------------------------

void RefreshCellPanel(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  // Covers both a cleared selection (-1) and an empty cell. The pointer still shows whether a
  // route is under way.
  if (m.selIndex < 1) {
    ShowPointerLabel(screen, m.routeLength == 0 ? PointerLabelNone : PointerLabelRouteOn);
    HideCellPanel(screen);
    SetHintMode(screen, -1);
    return;
  }
  if (m.selTable == 1) {
    ShowRouteCellPanel(screen, m.selArea, m.selIndex);
  } else if (m.selTable == 2) {
    ShowPlaceCellPanel(screen, m.selArea, m.selIndex);
  }
}

int32_t GetRecordCompletion(uint32_t screen, int32_t area, int32_t index) {
  if (MenuAt(screen).screenTable == 0) return 0;
  const int32_t r = FindEventIndex(area, index);
  // A point without a record (or past the status words) is not completed.
  if (r < 0 || r >= kEventStatusCount) return 0;
  const int32_t s = Progress().eventStatus[r];
  // Statuses 5 and 3 give 1 and 2; the callers here treat both as completed.
  if (s == kStatusCompleted) return 1;
  if (s == kStatusCompletedOther) return 2;
  return 0;
}

int32_t AllLinksInRoute(uint32_t screen, int32_t area, int32_t index) {
  const MovieMenuScreen& m = MenuAt(screen);
  const MapPointLink* links = LinksOf(area, index);
  // A first word of 0 means no links and a negative one marks an end point; in both cases there is
  // nowhere further to go.
  if (LinkWord(links, 0) <= 0) return 1;
  const int32_t n = RouteCount(m);
  for (int w = 0; w < kMapLinkWords; ++w) {
    const int32_t word = LinkWord(links, w);
    // The first word that is not positive ends the list. With links 2003 and 2004, a route holding
    // just 2003 gives 0, as 2004 is still open.
    if (word <= 0) break;
    if (!InRoute(m, word, n)) return 0;
  }
  return 1;
}

void ShowRouteCellPanel(uint32_t screen, int32_t area, int32_t index) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t id = PointId(area, index);
  const int32_t n = RouteCount(m);
  const MapPointLink* links = LinksOf(area, index);
  MapMenuName label = PointerLabelBlocked;
  int32_t status = 0;
  const auto start_or_end = [&] {
    // The sign of the first link word marks an end point, where the route starts and finishes at
    // once.
    const bool end_point = LinkWord(links, 0) < 0;
    label = end_point ? PointerLabelEnd : PointerLabelStart;
    status = end_point ? 2 : 1;
  };
  // An empty route may start at a completed point, at the first point of an area, or at a point
  // linked to a completed one. Anything else stays blocked with status 0.
  if (n == 0) {
    if (GetRecordCompletion(screen, area, index) > 0) {
      start_or_end();
    } else if (index == 1) {
      label = area == kFinishingArea ? PointerLabelEnd : PointerLabelStart;
      status = area == kFinishingArea ? 2 : 1;
    } else {
      bool linked_done = false;
      for (int w = 0; w < kMapLinkWords && !linked_done; ++w) {
        const int32_t word = LinkWord(links, w);
        if (word == 0) break;
        // A negative word is read by its magnitude: -3005 is area 3, index 5. The negation is done
        // in 64 bits because the lowest int32 has no positive counterpart.
        const int64_t a = word < 0 ? -int64_t(word) : int64_t(word);
        linked_done = GetRecordCompletion(screen, int32_t(a / kIdScale), int32_t(a % kIdScale)) > 0;
      }
      if (linked_done) start_or_end();
    }
  } else {
    const int32_t last = m.routeIds[n - 1];
    // The id is split back the way PointId joined it: 4012 is area 4, index 12.
    const MapPointLink* last_links = LinksOf(last / kIdScale, last % kIdScale);
    bool linked = false;
    for (int w = 0; w < kMapLinkWords; ++w) linked = linked || LinkWord(last_links, w) == id;
    // A point passed earlier cannot be entered again, which keeps loops out of the route. The last
    // point is left out of this search.
    if (InRoute(m, id, n - 1)) linked = false;
    // Has to follow the loop test: the route's last point stays selectable so that the route can
    // be finished there.
    if (id == last) linked = true;
    if (linked) {
      const bool finishes = AllLinksInRoute(screen, area, index) == 1;
      label = finishes ? PointerLabelEnd : PointerLabelRouteOn;
      status = finishes ? 2 : 1;
      // Even with links still open the last point gets status 2, so ConfirmRouteCell finishes the
      // route instead of adding the point again.
      if (id == last) status = 2;
    }
  }
  ShowPointerLabel(screen, label);
  m.selStatus = status;
  if (area >= 1 && area <= kMapAreas) {
    const int32_t band = m.searchBand;
    // Details appear when the search band does not exceed the area's level. Area 2 at band 4 is
    // also let through when area 1 has level 4 or more. Otherwise the panel is left as it was.
    if (band <= m.areaLevel[area - 1] || (area == 2 && band == 4 && m.areaLevel[0] >= 4)) ShowRouteCellDetails(screen);
  }
  // Hint 1 is a start, 2 a further point, 3 a finish, -1 none.
  const int32_t mode = status == 1 ? (n == 0 ? 1 : 2) : (status == 2 ? 3 : -1);
  SetHintMode(screen, mode);
}

void ShowRouteCellDetails(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  m.detailArea = int32_t(m.selArea);
  m.detailIndex = int32_t(m.selIndex);
  // A route point fills detailRecordA and clears detailRecordB; ShowPlaceCellDetails does the
  // reverse, so one of the two is -1.
  m.detailRecordA = FindEventIndex(m.selArea, m.selIndex);
  m.detailRecordB = -1;
  PlacePanel(m);
  SetNamedObjectActive(m.movie, MapName(InfoPanelChild), 1);
  GotoNamedObjectLabel(m.movie, MapName(InfoPanelChild), MapName(PanelLabelRoute), 0);
  SetNamedObjectActive(m.movie, MapName(CompletedMarkChild),
                       GetRecordCompletion(screen, m.selArea, m.selIndex) != 0 ? 1 : 0);
}

void ShowPlaceCellPanel(uint32_t screen, int32_t area, int32_t index) {
  MovieMenuScreen& m = MenuAt(screen);
  const int32_t value = GetScreenRecordValue(screen, area, index);
  const int32_t type = MapPlaceType(area, index);
  if (m.routeLength > 0) {
    ShowPointerLabel(screen, PointerLabelRouteOn);
    // With a route under way the place is shown but its status is forced to 0, which blocks the
    // exit in ConfirmPlaceCell.
    m.selStatus = 0;
    ShowPlaceCellDetails(screen, value);
    SetHintMode(screen, -1);
    return;
  }
  if (value == 0) {
    m.selStatus = 0;
    // At value 0 a type 13 place looks like an empty cell, while other places show the locked
    // pointer and a panel.
    if (type == kExitTypeA) {
      ShowPointerLabel(screen, PointerLabelNone);
      HideCellPanel(screen);
      SetHintMode(screen, -1);
      return;
    }
    ShowPointerLabel(screen, PointerLabelLocked);
  } else if (type >= 1 && type <= 15) {
    ShowPointerLabel(screen, kTypeLabels[type - 1]);
    // Only the two exit types can be confirmed; other types are there to be looked at.
    m.selStatus = type == kExitTypeA || type == kExitTypeB ? 1 : 0;
  }
  ShowPlaceCellDetails(screen, value);
  SetHintMode(screen, m.selStatus == 0 ? -1 : 0);
}

void ShowPlaceCellDetails(uint32_t screen, int32_t value) {
  MovieMenuScreen& m = MenuAt(screen);
  m.detailRecordA = -1;
  m.detailArea = int32_t(m.selArea);
  m.detailIndex = int32_t(m.selIndex);
  m.detailRecordB = FindScreenRecordIndex(screen, m.selArea, m.selIndex);
  SetNamedObjectActive(m.movie, MapName(InfoPanelChild), 1);
  PlacePanel(m);
  MapMenuName label = PanelLabelNoRecord;
  if (value != 0) {
    // The status child changes only without a route, so a route's own label is not replaced.
    if (m.routeLength == 0) GotoNamedObjectLabel(m.movie, MapName(StatusChild), MapName(StatusLabelPlace), 0);
    const int32_t type = MapPlaceType(m.selArea, m.selIndex);
    label = type == kExitTypeA ? PanelLabelType13 : (type == kExitTypeB ? PanelLabelType14 : PanelLabelTyped);
  }
  GotoNamedObjectLabel(m.movie, MapName(InfoPanelChild), MapName(label), 0);
}

int32_t FindScreenRecordIndex(uint32_t screen, int32_t area, int32_t index) {
  const uint32_t table = MenuAt(screen).screenTable;
  if (table == 0) return 0;
  const int32_t count = GuestRef<RecordTableSet>(table)->rewardCount;
  for (int32_t i = 0; i < count; ++i) {
    // Both fields must match and the first hit wins; -1 means the table was searched without one.
    if (GetRewardField4(table, i) == area && GetRewardField8(table, i) == index) return i;
  }
  return -1;
}

}  // namespace game
