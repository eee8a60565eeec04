// The online manager object (1,296 bytes) that the game-state object owns.
// This build has no sessions yet: the manager is built zeroed, in the
// offline state 0, and its class table holds only the deleting destructor
// (slot 1); the other slots are empty.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kOnlineManagerSize = 1296;
inline constexpr uint32_t kOnlineManagerStateOffset = 96;  // 0 offline, up to 17
inline constexpr uint32_t kOnlineSubStateOffset = 100;
inline constexpr uint32_t kOnlineManagerDeleteSlot = 1;
inline constexpr uint32_t kOnlineManagerClassSlots = 17;

// Builds the manager in `memory`; returns `memory`.
uint32_t ConstructOnlineManager(uint32_t memory);
// Slot 1: resets the class word and, with flag bit 0, frees the memory.
// Returns the manager.
uint32_t DeleteOnlineManager(uint32_t manager, uint32_t flags);

uint32_t OnlineManagerClassTable();
void WriteOnlineManagerClassTable();
void RegisterOnlineManagerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
