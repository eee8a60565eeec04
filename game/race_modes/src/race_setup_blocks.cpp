#include "game/race_modes/race_setup_blocks.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_copy_note;
}  // namespace

void CopyRaceSetupBlocks(uint32_t) {
  g_copy_note.Log("Race modes", "CopyRaceSetupBlocks: the second player's set-up blocks are not defined yet");
}

}  // namespace game
