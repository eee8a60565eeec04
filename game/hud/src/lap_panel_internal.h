// What the lap panel's sources share.
#pragma once

#include <cstdint>

#include "game/hud/lap_panel.h"
#include "game/race_modes/race_state.h"

namespace game {

inline GuestRef<LapPanelRecord> Panel(uint32_t record) { return GuestRef<LapPanelRecord>(record); }

inline constexpr int32_t kLapPanelRows = 5;
// Race state values: the race mode of the two-player race, the online race's
// and the race phase after the finish.
inline constexpr int32_t kSplitViewRaceMode = 3;
inline constexpr int32_t kReferenceRaceMode = 2;
inline constexpr int32_t kOnlinePanelRaceMode = 4;
inline constexpr int32_t kPanelRaceOverPhase = 2;

namespace lap_panel {

// The race with normal views (race state +748 = 0).
bool PlayersView(uint32_t state);
// Race mode 3 with normal views: the two-player race's split panel.
bool SplitView(uint32_t state);
// The race state and its timing buffer; false while either is missing.
bool RaceTiming(uint32_t& state, uint32_t& buffer);
// Bit 0 of the change flags once slot `first` has left the shown timing
// point, bit 1 once slot `second` has.
void MarkLeftSlots(uint32_t record, uint32_t buffer, int32_t first, int32_t second);
// The sound 33 on a fresh handle record.
void PlaySplitSound();
// Slot k's time at (lap, split) of the timing buffer; false (logged once)
// for a lap outside 0..98 or a split outside 0..2: nothing is read.
bool SlotTime(uint32_t buffer, int32_t slot, int32_t lap, int32_t split, int32_t& time);

}  // namespace lap_panel

}  // namespace game
