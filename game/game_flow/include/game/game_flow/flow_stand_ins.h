// [stand-in] The menu's player, and the scripts of the four flow modes.
//
// Mode 0 (the front end) is the real mode-0 object with its real handlers;
// its script is ours (first start: the title and the screen set with chain
// 0; a return: the loading screen and the screen set; then the main menu,
// polled every frame; its end closes the screens and requests the race).
// Modes 1 to 3 are race flows A, B and C, with scripts of our image.
// The menu screens are not built: a stand-in player answers each visit of
// the running menu: it takes the next race of its list (race type 1, then
// race type 3; again from the start), stores the race type into the
// progress block (the menu's other set-up words keep their defaults), gives
// player 1 the keyboard pad (player 2 too for the two-player race) and
// finishes the menu. The race start builds the race set-up from the
// progress block; then the player sets its view option and creates the
// in-race menu (RaceSetup +6188; the next build releases it).
#pragma once

#include <cstdint>

#include "game/game_flow/race_flow_a.h"
#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

// Image data: each mode's script entry table and script.
inline constexpr uint32_t kFlowScriptRoom = 0x100;
inline constexpr uint32_t FlowEntryTableAddress(int32_t mode) { return kGameFlowImageData + kFlowScriptRoom * uint32_t(mode); }
inline constexpr uint32_t FlowScriptAddress(int32_t mode) { return FlowEntryTableAddress(mode) + 0x80; }
// The front end's script has mode 1's room too (race flow A's script is its
// own).
inline constexpr uint32_t kFrontEndScriptRoom = FlowEntryTableAddress(2) - FlowScriptAddress(0);
inline constexpr uint32_t kGameFlowImageDataEnd = kGameFlowImageData + 4 * kFlowScriptRoom;

// The stand-in player's position in its event list (a word of its own).
uint32_t FrontEndEventIndexAddress();

// The races the front end offers in turn: a number for the log and the
// race type the menu sets.
struct FrontEndEvent {
  int32_t key;
  int32_t raceType;
};
inline constexpr FrontEndEvent kFrontEndEvents[] = {{1, 1}, {2, 3}};
// The car of the players' entries (a key of the car table).
inline constexpr int32_t kFrontEndCarKey = 100;
// The pad player 1 takes for the races (the keyboard's).
inline constexpr uint32_t kKeyboardPad = 0;

// Builds mode object `mode` (0 to 3) as its initialiser does.
void ConstructStandInFlowMode(int32_t mode);
// The stand-in player of the menu screens installed (their answer record's
// player word), its own words cleared.
void InstallStandInMenuPlayer();
// The player, called before the menu answers `query`: on its first visit of
// the running menu it chooses the showcase (the showcase's screen key for
// the key query, that once), on its second the attract race (play mode 1
// for the play-mode query, that once), each once the menu's countdown has
// run out; then, once per running menu, it confirms the next event of its
// list, gives player 1 the keyboard pad and finishes the menu.
uint32_t StandInMenuPlayer(uint32_t screen, uint32_t query);
// After the race start's build of the race set-up: the player's view option
// (the chase camera), an ordinary race (not a replay) and a new in-race menu.
void FinishStandInRaceSetup();
// The player goes straight to its races.
void SkipStandInMenuChoices();
// The showcase's screen key (a text of the player's): its screen-table
// record names the showcase.
inline constexpr const char* kShowcaseScreenKey = "showcase";
inline constexpr uint32_t kShowcaseKeyRoom = 16;
uint32_t ShowcaseKeyText();

// The scripts (image data) and the class tables (routine tables).
void WriteFlowScriptImageData();
void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
