// The race pause menu (one static object at guest 0x82346F8C): the small
// menu the online race shows over its HUD while a player asks to leave
// (race flow C calls it its online race panel). The flow resets it, runs
// its update and draw every frame while it is open and releases it with
// the race screen.
//
// [stand-in] The menu is not built: the reset, draw and release keep nothing
// (logged once) and the update answers from a record tests set (1, "resume",
// at first; 2 and 3 are the confirmed options).
//
// Race flow C's names: UpdateHudIndicator is ResetRacePauseMenu,
// UpdateHudPanel UpdateRacePauseMenu, DrawHudPanel DrawRacePauseMenu,
// ReleaseScreenLayout ReleaseRacePauseMenu.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kRacePauseMenu = 0x82346F8C;

void ResetRacePauseMenu(uint32_t menu);
int32_t UpdateRacePauseMenu(uint32_t menu);
void DrawRacePauseMenu(uint32_t menu);
void ReleaseRacePauseMenu(uint32_t menu);

struct RacePauseMenuStandIn {
  int32_t answer = 1;
  int resets = 0;
  int updates = 0;
  int draws = 0;
  int releases = 0;
};
RacePauseMenuStandIn& RacePauseMenuCalls();

}  // namespace game
