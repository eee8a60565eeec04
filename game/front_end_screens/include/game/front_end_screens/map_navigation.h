// The map menu's per-state routines beyond its dispatch: the map input of
// the overview and detail states, the video start and the interlude, the
// cursor slide, the two switch dialogs, and the overview highlight and
// info panel that the state entries refresh. Game thread only.
#pragma once

#include <cstdint>

namespace game {

// One frame of map input in state 11 or 21.
void RunMapNavigation(uint32_t screen);
// The one frame of states 13 and 14: video 1 or 5 started, state 15.
void StartMapVideo(uint32_t screen, int32_t video);
// State 15: waits for the video's end, then back to savedState.
void RunVideoInterlude(uint32_t screen);
// States 6, 12 and 22: the cursor child one step toward the cursor.
void SlideCursorToTarget(uint32_t screen);
// State 4's yes/no switch and state 45's route confirm.
void RunSettingSwitch(uint32_t screen);
void RunRouteConfirm(uint32_t screen);
// The overview's highlight of the cell under the cursor, and the detail
// map's info panel with its pointer label and hint mode.
void HighlightOverviewCell(uint32_t screen);
void RefreshCellPanel(uint32_t screen);

}  // namespace game
