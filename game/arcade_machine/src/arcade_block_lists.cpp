// The arcade program's block lists, one per range folder. A range folder
// adds its list (a span of ArcadeBlockAt entries) here; the function table
// and ArcadeBlockTable are made from these lists.
#include <vector>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_high/arcade_program_high.h"
#include "game/arcade_program_middle/arcade_program_middle.h"

namespace game {

ArcadeBlockListSet ArcadeBlockLists() {
  static const std::vector<std::span<const ArcadeBlockEntry>> lists = {
      ArcadeProgramBlocks(), ArcadeProgramMiddleBlocks(), ArcadeProgramHighBlocks()};
  return lists;
}

}  // namespace game
