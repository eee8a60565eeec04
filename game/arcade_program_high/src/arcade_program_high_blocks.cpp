// The last range's block list: each block at its entry, answering at an
// address of the host routine range.
#include "arcade_high_blocks.h"
#include "game/arcade_program_high/arcade_program_high.h"

namespace game {
namespace {

#define VK8_ARCADE_HIGH_BLOCK_ENTRY(entry) ArcadeBlockAt<&ArcadeBlock##entry>(0x##entry),
constexpr ArcadeBlockEntry kBlocks[] = {
    VK8_ARCADE_BLOCKS_230B(VK8_ARCADE_HIGH_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_291E(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_29EA(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2C44(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_STAND_INS(VK8_ARCADE_HIGH_BLOCK_ENTRY)};
#undef VK8_ARCADE_HIGH_BLOCK_ENTRY

}  // namespace

std::span<const ArcadeBlockEntry> ArcadeProgramHighBlocks() { return kBlocks; }

}  // namespace game
