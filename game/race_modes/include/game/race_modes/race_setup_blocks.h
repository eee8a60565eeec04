// The race set-up block's preparation for the next run of a kind-2 race:
// the players' HUD slot objects change places (the first bound to the first
// controller record, the second unbound) and player 1's car entry and
// per-player words are copied into player 2's fields.
#pragma once

#include <cstdint>

namespace game {

void CopyRaceSetupBlocks(uint32_t block);

}  // namespace game
