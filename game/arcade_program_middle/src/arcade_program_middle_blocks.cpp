// The second range's block list: each block at its entry, answering at an
// address of the host routine range.
#include "arcade_middle_blocks.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_middle/arcade_program_middle.h"

namespace game {
namespace {

#define VK8_ARCADE_MIDDLE_BLOCK_ENTRY(entry) ArcadeBlockAt<&ArcadeBlock##entry>(0x##entry),
constexpr ArcadeBlockEntry kBlocks[] = {
    VK8_ARCADE_BLOCKS_1235(VK8_ARCADE_MIDDLE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_1291(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_14FE(VK8_ARCADE_MIDDLE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_171D(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_1806(VK8_ARCADE_MIDDLE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_1BA6(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_1ED0(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_2000(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_2069(VK8_ARCADE_MIDDLE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_2108(VK8_ARCADE_MIDDLE_BLOCK_ENTRY)
    // The status-byte chain ends at 0x141E, and the two sequences' RST 30h
    // resume at 0x2199 and 0x21DF, where our image holds lone RETs.
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x141E),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2199),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x21DF)};
#undef VK8_ARCADE_MIDDLE_BLOCK_ENTRY

}  // namespace

std::span<const ArcadeBlockEntry> ArcadeProgramMiddleBlocks() { return kBlocks; }

}  // namespace game
