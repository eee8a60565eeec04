// The in-race menu: the panel of the race's music player. The first
// controller record steps through the player's groups and tracks, toggles
// its shuffle, repeat and mute and shows or hides the panel; the HUD draws
// the panel's texts while it is visible. The game flow creates one per race
// and deletes it at the race's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "game/save_data/progress_block.h"

namespace game {

// RaceMenu (32 bytes).
struct RaceMenu {
  be<uint32_t> classTable;  // slot 0: DeleteRaceMenu
  be<int32_t> state;        // 0 not started, 1 running, 2 back to 1 at the next update, 3 or more idle
  be<int32_t> updates;      // +1 per update that is not suspended
  be<int32_t> unused[3];    // cleared at creation
  uint8_t visible;          // the HUD draws the panel while it is non-zero
  uint8_t pad25[3];
  be<uint32_t> player;      // the menu's music player (StreamPlayer, 76 bytes)
};
static_assert(offsetof(RaceMenu, visible) == 24);
static_assert(offsetof(RaceMenu, player) == 28);
static_assert(sizeof(RaceMenu) == 32);
inline constexpr uint32_t kRaceMenuSize = sizeof(RaceMenu);

// The progress block's stream setting (its +208) the flow passes at creation.
inline constexpr uint32_t kProgressStreamSettingOffset = offsetof(ProgressBlock, menuSetting);
// A stream setting that hides the panel's shuffle row.
inline constexpr int32_t kStreamSettingWithoutShuffle = 5;

// Constructs the menu in `menu` (32 bytes of the caller's) with its music
// player built and started on the group the stream setting selects
// (setting - 1); returns the menu. Without memory for the player the menu
// has none (logged): its updates start nothing and its input drives nothing.
uint32_t CreateRaceMenu(uint32_t menu, int32_t setting);
// One frame: nothing while the game-state object's suspend byte is set;
// else the update counter and by state: start the player and show the panel
// (0), the pad (1), back to 1 (2). Returns 0.
int32_t UpdateRaceMenu(uint32_t menu);
// The pad of controller record 0 to the player's commands, the player's
// own update, the panel's visibility toggle (button 0x0008).
void HandleRaceMenuInput(uint32_t menu);
// -2 .. +2: GetButtonAxisC on two button pairs (16/64 and 0x40000/0x80000;
// B: 32/128 and 0x20000/0x10000).
int32_t ReadPressedButtonAxis(uint32_t record);
int32_t ReadPressedButtonAxisB(uint32_t record);
// The panel's texts (twelve rows, two of them only while the race clock has
// reached the race state's +780, two only when the stream setting is not 5).
void DrawRaceMenuText(uint32_t menu);
// The player deleted and two render frames handed over; DeleteRaceMenu
// (slot 0) then frees the menu with flag bit 0. Both return the menu.
uint32_t DestroyRaceMenu(uint32_t menu);
uint32_t DeleteRaceMenu(uint32_t menu, uint32_t flags);


}  // namespace game
