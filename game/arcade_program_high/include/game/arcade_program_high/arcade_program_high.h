// The arcade program's last range (0x220C-0x3FFF): its blocks, each at an
// address of the host routine range.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "game/arcade_machine/arcade_cpu.h"

namespace game {

// The blocks of the last range in address order, then the return points
// that share another entry's routine.
std::span<const ArcadeBlockEntry> ArcadeProgramHighBlocks();

// Entries the game folder's tables name: the command routines the main loop
// dispatches, the screen-clear selector's two fills and the text routine.
inline constexpr uint16_t kArcadeColdStart = 0x230B;
inline constexpr uint16_t kArcadeRunTimeSetUp = 0x234B;
inline constexpr uint16_t kArcadeMainLoop = 0x238D;
inline constexpr uint16_t kArcadeCommandTable = 0x23A8;
inline constexpr uint16_t kArcadeScreenClearSelector = 0x23ED;
inline constexpr uint16_t kArcadeScreenClearTable = 0x23EF;
inline constexpr uint16_t kArcadeFillVideoRam = 0x23F3;
inline constexpr uint16_t kArcadeFillPlayfield = 0x2400;
inline constexpr uint16_t kArcadeClearColourRam = 0x240D;
inline constexpr uint16_t kArcadeByteToBcd = 0x2C44;
inline constexpr uint16_t kArcadeTextRoutine = 0x2C5E;
inline constexpr uint16_t kArcadeStringTable = 0x36A5;

// The five sets' target routines (their tables' words name them).
inline constexpr std::array<uint16_t, 9> kArcadeTargetRoutines = {0x2730, 0x276C, 0x27A9, 0x27F1, 0x283B,
                                                                  0x2865, 0x288F, 0x28B9, 0x28E3};
// The sets' tails, LD (vector),HL; LD (direction),A; RET (seven bytes), and
// the return points of the target routines' calls, each an entry of its
// set's tail (the image holds the tail's bytes there too).
struct ArcadeTargetTail {
  uint16_t entry, vector, direction;
};
inline constexpr std::array<ArcadeTargetTail, 5> kArcadeTargetTails = {
    {{0x284E, 0x4D1E, 0x4D2C}, {0x2888, 0x4D20, 0x4D2D}, {0x27EA, 0x4D22, 0x4D2E}, {0x280C, 0x4D24, 0x4D2F},
     {0x28F7, 0x4D26, 0x4D3C}}};
inline constexpr std::array<std::pair<uint16_t, uint16_t>, 13> kArcadeTargetReturns = {
    {{0x2751, 0x284E}, {0x2765, 0x284E}, {0x2787, 0x2888}, {0x27A2, 0x2888}, {0x27C4, 0x27EA}, {0x2834, 0x280C},
     {0x285E, 0x284E}, {0x2878, 0x2888}, {0x28A2, 0x27EA}, {0x28B2, 0x27EA}, {0x28CC, 0x280C}, {0x28DC, 0x280C},
     {0x2917, 0x28F7}}};

}  // namespace game
