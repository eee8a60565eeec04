// The map menu's routines on its MovieMenuScreen: the staggered grid snap,
// the screen record lookup, the area availability, the nearest point
// search, the cursor placement with the edge scroll, the drift and the snap
// after it, the parallax and the area hover, and the movie helpers they
// share. Positions of movie children are floats; cursor, scroll and world
// positions are signed words (world = screen + scroll). Game thread only.
#pragma once

#include <cstdint>

#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"

namespace game {

// Movie helpers: a named child jumps to a label's frame and plays on; the
// same for a child given by id.
void GotoAndPlayChild(uint32_t screen, uint32_t child_name, uint32_t label);
void GotoAndPlayObject(uint32_t screen, int32_t child_id, uint32_t label);

// The cursor's world position brought to the nearest node of the grid of
// the given steps (a remainder of half a step toward zero; the half row
// moved one step toward larger y where the parities differ), stored back
// relative to the scroll. Both steps non-zero.
void SnapToHexCell(uint32_t screen, int32_t column_step, int32_t half_row_step);
// The value word of the first screen-table record keyed (area, index); 0
// without such a record or without a table.
int32_t GetScreenRecordValue(uint32_t screen, int32_t area, int32_t index);

// 1 when the area (1 to 8) is available: without a screen table only area
// 1; otherwise a present record of kind 14 with index 1 of the area.
int32_t IsAreaAvailable(uint32_t screen, int32_t area);
// 1 when the point's record has a status in the progress block, 0 when not
// (or without a screen table), -1 when no record is keyed (area, index).
int32_t IsMapPointVisited(uint32_t screen, int32_t area, int32_t index);
// Each area's level: its first point's band, raised to the band of every
// point that a visited point (2 and later) links to; unavailable areas 0.
// mapMode 1 when exactly seven areas are unavailable.
void ComputeAreaLevels(uint32_t screen);

// The nearest map point of the available areas to a screen position,
// within the distance the caller preset in bestDistance (bestX, bestY
// preset as well); the selection set when one was nearer. bestX, bestY
// come back relative to the scroll.
void FindNearestMapPoint(uint32_t screen, int32_t x, int32_t y);
void GetMapBand(uint32_t screen, int32_t world_x);
void SearchMapArea(uint32_t screen, int32_t world_x, int32_t world_y, int32_t area);
int32_t IsInMapArea(uint32_t screen, int32_t world_x, int32_t world_y, int32_t area);

// The cursor child shown at the cursor (mode 1 a step, 2 a snap or jump, 3
// a drift frame; in the detail map modes 1 and 2 scroll at the margins
// first), the row parity recomputed and the move's direction cleared.
void PlaceMapCursor(uint32_t screen, int32_t mode);
void ScrollMapAtEdge(uint32_t screen, int32_t mode);
// One frame of a running drift (driftActive 1): each direction's counter
// moves the cursor or, past its margin, the scroll, until the world edge.
void StepMapDrift(uint32_t screen);
// The end of a drift: the scroll rounded to whole steps (layers and cursor
// moved alike), then the cursor on the nearest point or grid node.
void SnapMapCursor(uint32_t screen);

// Binds the map menu to a movie handle slot and a record-table set: its
// steps, area boxes, child ids and snap radius; state -1; the movie
// advanced three frames.
void InitMovieMenuScreen(uint32_t screen, uint32_t movie, uint32_t table);
// The hint children shown for a change of the hint mode (nothing when it
// stays).
void ShowHintMode(uint32_t screen, int32_t previous, int32_t current);
// The prompt states: 2 and 3 leave on confirm or back to state 1; 31 plays
// the typed point's prompt and leaves to state 21.
void RunContinuePromptA(uint32_t screen);
void RunContinuePromptB(uint32_t screen);
void DismissPlacePrompt(uint32_t screen);
// The entry action of the state just stored by message 399.
void EnterMovieMenuState(uint32_t screen);

// The overview's damped map follow and the hover of its areas.
void UpdateMapParallax(uint32_t screen);
void FollowCursorWithMap(uint32_t screen, float x, float y, float rate);
void UpdateAreaHover(uint32_t screen, int32_t px, int32_t py);
int32_t GetBandView(uint32_t screen, int32_t px);
void ShowBandChildren(uint32_t screen, int32_t code);
void PlayAreaLabel(uint32_t screen, int32_t code, int32_t area);

}  // namespace game
