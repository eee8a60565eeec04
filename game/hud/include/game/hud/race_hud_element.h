// The race flows' HUD element: a screen element object the race flows make
// for each race (396 bytes in race flow A), give one of their HUD classes
// and tell through class slot 5 when the race ends. It holds three screen
// elements (+4, +104, +288) whose entries and buffers its release frees.
// The HUD element classes are not built: the construction leaves the
// zeroed object as it is and the classes' routines keep nothing (logged
// once).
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

// Builds the screen element object in `memory` (the caller stores the HUD
// class into word +0).
void ConstructRaceHudBase(uint32_t memory);
// Releases the three screen elements' named entries and sprite buffers;
// the element itself is not freed.
void DestroyRaceHudElements(uint32_t element);

void WriteRaceHudElementClassTables();
void RegisterRaceHudElementRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
