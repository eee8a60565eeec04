// The map menu's navigation on its MovieMenuScreen: the per-frame input of
// the overview (state 11) and the detail map (state 21) with its repeat,
// drift and settle; the overview's confirm, highlight and zoom-in; the
// detail map's back, route pop and zoom-out; the route built on confirm,
// the exits through typed places, and the panel of the selected point with
// the route rules that decide its confirm status. Game thread only.
#pragma once

#include <cstdint>

#include "game/front_end_screens/movie_menu_screen.h"
#include "game/scene/ui_movie.h"

namespace game {

// The input of one frame in state 11 or 21: repeat (first step at once,
// then after 20 frames and every 10), back before confirm, vertical then
// horizontal steps on the staggered grid inside the world bounds, drifts
// after quick steps, and the settle once the cursor has rested.
void RunMapNavigation(uint32_t screen);

// The overview: confirm (cue 4; the gate points to states 13 and 14, else
// the zoom-in), the pointer's label for the cursor cell, and the zoom into
// the detail map (state 12) at five times the overview position.
void ConfirmOverviewCell(uint32_t screen);
void HighlightOverviewCell(uint32_t screen);
void ZoomIntoDetailMap(uint32_t screen);

// The detail map: back (cue 5) pops the route's last point, or with an
// empty route zooms out to the overview (state 22); the info panel hidden.
void BackFromDetailMap(uint32_t screen);
void ZoomOutToOverview(uint32_t screen);
void HideCellPanel(uint32_t screen);

// The route on confirm: a point of the first table is added or finishes the
// route by its status; a typed place of type 13 or 14 leaves the map
// (state 31) with an empty route. The route keeps at most kMapRouteIdWords
// points.
void ConfirmRouteCell(uint32_t screen);
void ConfirmPlaceCell(uint32_t screen);
void PushRouteCell(uint32_t screen);

// The selection's panel: pointer label, confirm status, hints and the info
// panel, by the route rules for the first table and by type for places.
void RefreshCellPanel(uint32_t screen);
void ShowRouteCellPanel(uint32_t screen, int32_t area, int32_t index);
int32_t AllLinksInRoute(uint32_t screen, int32_t area, int32_t index);
// 1 for a record status of 5, 2 for 3, else 0 (also without a record).
int32_t GetRecordCompletion(uint32_t screen, int32_t area, int32_t index);
void ShowRouteCellDetails(uint32_t screen);
void ShowPlaceCellPanel(uint32_t screen, int32_t area, int32_t index);
void ShowPlaceCellDetails(uint32_t screen, int32_t value);
// The screen-table position keyed (area, index), -1 none, 0 without a table.
int32_t FindScreenRecordIndex(uint32_t screen, int32_t area, int32_t index);
// The type of a typed place, 0 for an index outside its table.
int32_t MapPlaceType(int32_t area, int32_t index);

// The video interlude: the one frame of states 13 and 14 (video 1 or 5
// opened on a movie layer and played, state 15; without a free layer back
// to savedState at once), then state 15 until one of the layer's end
// queries reports the end (a confirm, 0x0008, the layer's skip query while
// ownerFlag is set or the services' word +204 without a system screen stop
// the video first).
void StartMapVideo(uint32_t screen, int32_t video);
void RunVideoInterlude(uint32_t screen);
// The layer queries the interlude asks: the two end queries and the skip.
inline constexpr uint32_t kMapVideoEndQueryA = kMovieSlotFinished;
inline constexpr uint32_t kMapVideoEndQueryB = kMovieSlotIdle;
inline constexpr uint32_t kMapVideoSkipQuery = kMovieSlotPaused;

// States 6, 12 and 22: the cursor child one step of zoomDeltaX/Y toward the
// cursor, landing on it when the rest is no more than a step.
void SlideCursorToTarget(uint32_t screen);
// State 4's setting switch (confirm: the choice 2 at home, state 1) and
// state 45's route confirm (cancel, yes at home: state -1, no away, the
// route list scrolled past 7 points); both capture the switch's home first
// and move it home or away by the directions.
void RunSettingSwitch(uint32_t screen);
void RunRouteConfirm(uint32_t screen);

}  // namespace game
