// The first range's block list: each block at its entry under its given
// guest address, and the shared lone RET at the return points without a
// block of their own.
#include "arcade_blocks.h"
#include "game/arcade_program/arcade_program.h"

namespace game {
namespace {

#define VK8_ARCADE_BLOCK_ENTRY(entry, address) ArcadeBlockAt<&ArcadeBlock##entry, address>(0x##entry),
constexpr ArcadeBlockEntry kBlocks[] = {
    VK8_ARCADE_BLOCKS_0000(VK8_ARCADE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_0153(VK8_ARCADE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_0286(VK8_ARCADE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_04F5(VK8_ARCADE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_073A(VK8_ARCADE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_0A8C(VK8_ARCADE_BLOCK_ENTRY)
    VK8_ARCADE_BLOCKS_0CAA(VK8_ARCADE_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_0EE7(VK8_ARCADE_BLOCK_ENTRY)
    // Return points without a block: the RST 28h of the timer handler at
    // 0x0263 returns past its two bytes to 0x0266.
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0266),
    // The calls of 0x0325-0x05A1 (and the RST 28h at 0x0617) whose routines
    // return to the byte after them, where the calling routine ends.
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0343),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0368),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0470),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x047E),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0484),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x048A),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0498),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x049E),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04A4),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04B2),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04B8),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04BE),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04CC),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x04D2),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x057F),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x05A4),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x061A),
    // The continuations of 0x073A-0x1234 where our image holds a lone RET:
    // after the call of 0x2BEA that ends every restart 08h (0x0795), after
    // RST 28h, RST 30h and their bytes (0x08DD, 0x093D, 0x0EFC, 0x1016) and
    // after calls (0x090C, 0x09F9, 0x1038).
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0795),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x08DD),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x090C),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x093D),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x09F9),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x0EFC),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x1016),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x1038),
    // The longer continuations, code of our image: 0x09C4 (the end of a
    // round's commands), 0x095C and 0x0A27 advance 0x4E04 and return, as the
    // state steps around them.
    ArcadeBlockAt<&ArcadeAdvancePlayState>(0x09C4),
    ArcadeBlockAt<&ArcadeAdvancePlayState>(0x095C),
    ArcadeBlockAt<&ArcadeAdvancePlayState>(0x0A27),
};
#undef VK8_ARCADE_BLOCK_ENTRY

}  // namespace

std::span<const ArcadeBlockEntry> ArcadeProgramBlocks() { return kBlocks; }

}  // namespace game
