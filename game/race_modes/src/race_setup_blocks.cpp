#include "game/race_modes/race_setup_blocks.h"

#include <cstddef>

#include <spdlog/spdlog.h>

#include "game/game_flow/game_flow.h"
#include "game/hud/input_recorder.h"
#include "game/race/race_records.h"
#include "game/support/log.h"

namespace game {

// The fields the copy moves, player 1's and player 2's.
static_assert(offsetof(RaceSetupBlock, players[1]) == 168);
static_assert(offsetof(RaceSetupBlock, playerValues[1]) == 624);
static_assert(offsetof(RaceSetupBlock, playerStartStyles[1]) == 640);
static_assert(offsetof(RaceSetupBlock, carSpecs[1]) == 3200);
static_assert(offsetof(RaceSetupBlock, carCourses[1]) == 3280);
static_assert(offsetof(RaceSetupBlock, carModels[0].modelData) == 3376);
static_assert(offsetof(RaceSetupBlock, playerStyles[1]) == 3904);
static_assert(offsetof(RaceSetupBlock, playerModelSlots[0].text) == 5688);
static_assert(offsetof(RaceSetupBlock, playerModelSlots[1].modelData) == 5704);
static_assert(offsetof(RaceSetupBlock, playerModelSlots[1].text) == 5712);
static_assert(offsetof(RaceSetupBlock, slotStoreBlocks[0]) == 5592);
static_assert(offsetof(RaceSetupBlock, slotStoreBlocks[4]) == 5608);

void CopyRaceSetupBlocks(uint32_t block) {
  RaceSetupBlock& s = *GuestRef<RaceSetupBlock>(block);
  // Player 1's and player 2's HUD slot objects (+5592, +5608) change places.
  const uint32_t first = s.slotStoreBlocks[4];
  s.slotStoreBlocks[4] = uint32_t(s.slotStoreBlocks[0]);
  s.slotStoreBlocks[0] = first;
  // A missing object (0) is left alone rather than written at address 8.
  if (s.slotStoreBlocks[0] != 0) BindPlayerRecord(s.slotStoreBlocks[0], 0);
  if (s.slotStoreBlocks[4] != 0) ClearObjectWord8(s.slotStoreBlocks[4]);
  s.players[1] = s.players[0];
  s.playerValues[1] = uint32_t(s.playerValues[0]);
  for (uint32_t i = 0; i < kStyleBlockSize; ++i) s.playerStyles[1][i] = s.playerStyles[0][i];
  s.carSpecs[1] = uint32_t(s.carSpecs[0]);
  s.carCourses[1] = uint32_t(s.carCourses[0]);
  s.playerStartStyles[1] = int32_t(s.playerStartStyles[0]);
  // Player 2's model slot takes player 1's loaded car model (+3376), its
  // text player 1's model slot text.
  s.playerModelSlots[1].modelData = uint32_t(s.carModels[0].modelData);
  for (uint32_t i = 0; i < kModelSlotTextBytes; ++i) s.playerModelSlots[1].text[i] = s.playerModelSlots[0].text[i];
  if (auto* log = CoreLogger()) {
    log->info("[race] the next run's set-up: the players' HUD slot objects exchanged, player 1's car entry copied "
              "for player 2");
  }
}

}  // namespace game
