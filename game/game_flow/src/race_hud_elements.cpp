/*
 * Tears down the race HUD's map, info and main elements in that order, releasing each one's
 * entries before its buffers.
 */
#include "game/game_flow/race_hud_elements.h"

#include "game/hud/race_hud_base.h"

namespace game {

void DestroyRaceHudElements(uint32_t hud) {
  for (const uint32_t offset : {offsetof(RaceHudBase, mapElement), offsetof(RaceHudBase, infoElement),
                                offsetof(RaceHudBase, mainElement)}) {
    ReleaseElementEntries(hud + uint32_t(offset));
    ReleaseElementBuffers(hud + uint32_t(offset));
  }
}

}  // namespace game
