// The race flows' HUD element: a race HUD base object (RaceHudBase, 396
// bytes, built by ConstructRaceHudBase) that the race flows make for each
// race, give one of their HUD classes and tell through class slot 5 when
// the race ends. It holds three screen elements (+4, +104, +288) whose
// entries and buffers its release frees. Race flow A's two HUD classes are
// not built: their routines keep nothing (logged once).
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

// Race flow A's HUD classes (race kind 2, every other kind).
inline constexpr uint32_t kRaceHudClassKind2 = 0x82005440;
inline constexpr uint32_t kRaceHudClassOther = 0x82005534;
inline constexpr uint32_t kRaceHudClassSlots = 6;
// The screen elements the HUD element holds, in the order its release
// frees them.
inline constexpr uint32_t kRaceHudElementParts[3] = {288, 104, 4};

inline constexpr uint32_t RaceHudClassKind2() { return kRaceHudClassKind2; }
inline constexpr uint32_t RaceHudClassOther() { return kRaceHudClassOther; }

// Releases the three screen elements' named entries and sprite buffers;
// the element itself is not freed.
void DestroyRaceHudElements(uint32_t element);

void WriteRaceHudElementClassTables();
void RegisterRaceHudElementRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
