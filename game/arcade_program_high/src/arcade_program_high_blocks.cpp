// The last range's block list: each block at its entry, answering at an
// address of the host routine range.
#include "arcade_high_blocks.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_high/arcade_program_high.h"

namespace game {
namespace {

#define VK8_ARCADE_HIGH_BLOCK_ENTRY(entry) ArcadeBlockAt<&ArcadeBlock##entry>(0x##entry),
constexpr ArcadeBlockEntry kBlocks[] = {
    VK8_ARCADE_BLOCKS_220C(VK8_ARCADE_HIGH_BLOCK_ENTRY) VK8_ARCADE_BLOCKS_2297(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_230B(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2419(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2730(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_291E(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_29EA(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2A5A(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2C44(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_2D0C(VK8_ARCADE_HIGH_BLOCK_ENTRY)
        VK8_ARCADE_BLOCKS_3000(VK8_ARCADE_HIGH_BLOCK_ENTRY)
    // Return points without a block of their own: the lone returns after the
    // tail's last call (0x2243), after the requests of 0x2264, 0x227F,
    // 0x2286, 0x22D7 and 0x2302, and the end of the pattern reset (0x24D6).
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2243),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2267),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2282),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2289),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x22DA),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x2305),
    ArcadeBlockAt<&ArcadeBlock1065, kArcadeSharedRetAddress>(0x24D6),
    // The target routines' return points: each is an entry of its set's
    // tail (the vector word and the direction written, then return), whose
    // seven bytes our image holds there too.
    ArcadeBlockAt<&ArcadeBlock284E>(0x2751), ArcadeBlockAt<&ArcadeBlock284E>(0x2765),
    ArcadeBlockAt<&ArcadeBlock2888>(0x2787), ArcadeBlockAt<&ArcadeBlock2888>(0x27A2),
    ArcadeBlockAt<&ArcadeBlock27EA>(0x27C4), ArcadeBlockAt<&ArcadeBlock280C>(0x2834),
    ArcadeBlockAt<&ArcadeBlock284E>(0x285E), ArcadeBlockAt<&ArcadeBlock2888>(0x2878),
    ArcadeBlockAt<&ArcadeBlock27EA>(0x28A2), ArcadeBlockAt<&ArcadeBlock27EA>(0x28B2),
    ArcadeBlockAt<&ArcadeBlock280C>(0x28CC), ArcadeBlockAt<&ArcadeBlock280C>(0x28DC),
    ArcadeBlockAt<&ArcadeBlock28F7>(0x2917)};
#undef VK8_ARCADE_HIGH_BLOCK_ENTRY

}  // namespace

std::span<const ArcadeBlockEntry> ArcadeProgramHighBlocks() { return kBlocks; }

}  // namespace game
