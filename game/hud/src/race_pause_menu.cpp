#include "game/hud/race_pause_menu.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_pause_menu_note;
RacePauseMenuStandIn& Note() {
  g_pause_menu_note.Log("Race pause menu", "not built yet ([hud-online-pause]): it shows nothing and answers from a record");
  return RacePauseMenuCalls();
}
}  // namespace

RacePauseMenuStandIn& RacePauseMenuCalls() {
  static RacePauseMenuStandIn calls;
  return calls;
}

void ResetRacePauseMenu(uint32_t) { ++Note().resets; }

int32_t UpdateRacePauseMenu(uint32_t) {
  RacePauseMenuStandIn& calls = Note();
  ++calls.updates;
  return calls.answer;
}

void DrawRacePauseMenu(uint32_t) { ++Note().draws; }

void ReleaseRacePauseMenu(uint32_t) { ++Note().releases; }

}  // namespace game
