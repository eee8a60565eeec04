// [stand-in] The menu's player, and the scripts of the four flow modes.
//
// Mode 0 (the front end) is the real mode-0 object with its real handlers;
// its script is ours (first start: the title and the screen set with chain
// 0; a return: the loading screen and the screen set; then the main menu,
// polled every frame; its end closes the screens and requests the race).
// Modes 1 to 3 are race flows A, B and C, with scripts of our image.
// The race menus are not built: a stand-in player presses the folder
// menu's buttons: the showcase, the attract race, then the races of its
// list in turn (Race, race type 1; Two players, race type 3; Event race,
// race type 0; Time trial, race type 2; again from the start), giving
// player 2 the keyboard pad too for the two-player race.
// The buttons' commands leave the race type (the screen's leave turns
// their selection code into it); the race start builds the race set-up
// from the progress block; then the player sets its view option and
// creates the in-race menu (RaceSetup +6188; the next build releases it).
#pragma once

#include <cstdint>

#include "game/game_flow/race_flow_a.h"
#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace rex::input {
class ScriptedInputDriver;
}

namespace game {

// Image data: each mode's script entry table and script.
inline constexpr uint32_t kFlowScriptRoom = 0x100;
inline constexpr uint32_t FlowEntryTableAddress(int32_t mode) { return kGameFlowImageData + kFlowScriptRoom * uint32_t(mode); }
inline constexpr uint32_t FlowScriptAddress(int32_t mode) { return FlowEntryTableAddress(mode) + 0x80; }
// The front end's script has mode 1's room too (race flow A's script is its
// own).
inline constexpr uint32_t kFrontEndScriptRoom = FlowEntryTableAddress(2) - FlowScriptAddress(0);
inline constexpr uint32_t kGameFlowImageDataEnd = kGameFlowImageData + 4 * kFlowScriptRoom;

// Who plays. By default the player's own pad (player 1's claim, the menus
// and the car); with scripted play (the program's demo and the tests) the
// stand-in menu player and the automatic driver press a scripted pad until
// it yields. Set before the front end starts.
void SetScriptedPlay(bool on);
bool ScriptedPlay();
// The scripted pad, asked before the host's devices: added to the
// program's input system once (null without an input system).
rex::input::ScriptedInputDriver* ScriptedMenuPad();

// The stand-in player's position in its event list (a word of its own).
uint32_t FrontEndEventIndexAddress();

// The races the front end offers in turn: a number for the log and the
// race type of the menu's button that the player presses.
struct FrontEndEvent {
  int32_t key;
  int32_t raceType;
};
// The time trial comes second, before the online visit: its runs write the
// course's leaderboard that the online race's result screen then pages.
inline constexpr FrontEndEvent kFrontEndEvents[] = {{1, 1}, {6, 2}, {2, 3}, {5, 0}};
// The event of the event race (race type 0) without a map route: the event
// table's record of category 2, event 6.
inline constexpr int32_t kFrontEndEventCategory = 2, kFrontEndEventNumber = 6;
// The car of the players' entries (a key of the car table).
inline constexpr int32_t kFrontEndCarKey = 100;
// The pad player 1 takes for the races (the keyboard's).
inline constexpr uint32_t kKeyboardPad = 0;

// Builds mode object `mode` (0 to 3) as its initialiser does.
void ConstructStandInFlowMode(int32_t mode);
// The stand-in menu player installed as the front end's menu player hook,
// its own words cleared.
void InstallStandInMenuPlayer();
// The player, once a frame: in each visit of the running menu (its poll's
// phase, the menu drawn, the countdown run out) it presses one button of
// the folder's main menu with a scripted pad as the keyboard's pad: the
// showcase, then the attract race, then the map (the player goes round it
// and backs out; once the main menu is back the visit goes on), then the
// records (right of Map; their rows filled first, shown a second, then B on
// them; once the main menu is back the visit goes on), then the arcade
// corner (right of Showcase; once its machine runs: START held, a START
// press, the four directions in turn, then B; once the main menu is back
// the visit goes on), then the races of
// its event list in turn (Race, Two players), each from the focused button
// (down or up a frame at a time, right to Records, then A); the buttons'
// commands drive the flow. Before a race's way to its button it sets the
// race up. Back after each race of its list, the visit presses Save (right
// of Race), answers the save dialog's question and result and goes back
// left to Race. Back after the first race it also opens the records for the
// race slots: once they show, Y (Load race: the slots listed, the first one
// loaded when there is one; the listed slot and the capture then held are
// said), then X (Save race: the race just run saved into a new slot), each
// once the dialog has rested after the last, then B, and left and up back
// to Race; the save dialog is answered over the records too. Once it has taken player 1's pad in its first visit (the
// main movie then asks for the sign-in and profile step, which chooses the
// storage device and loads the progress) it presses nothing until that
// step has run; while the menu screen's save dialog is up it answers the
// dialog's views after showing each a moment (START for yes and OK; B for
// "no" to a new save on the chosen device, the sign-in question and a
// removed device) and presses nothing else.
// Without a pad or a main menu it presses nothing.
void RunStandInMenuPlayer();
// The menu screen's save dialog is idle (no flow runs).
bool FrontEndDialogAtRest();
// The player's next race of its list taken (before its button's press):
// player 2's pad for the two-player race.
void ConfirmStandInRace();
// [stand-in] Before the race start's build of the race set-up: an event race
// (race type 0) without a route on the map screen (or whose event list names
// no event at its cursor) gets the list a route of one point, the folder's
// event below, would leave; logged.
void FillStandInEventList();
// [stand-in] The result screens are not built: on the first result of a
// time trial since the front end, the player takes the second choice (the
// selection word 1) with the rival of the last run, so the next run starts
// from the set-up copied for it; logged.
void TakeStandInResultChoice(uint32_t selection_word);
// The stand-in player on the online result screen: once the screen waits
// on the player (state 5, no flow step under way) it presses Continue (the
// main movie's event 1100); logged once per screen visit.
void PressStandInResultContinue(uint32_t screen);
// After the race start's build of the race set-up: the player's view option
// (the chase camera), an ordinary race (not a replay) and a new in-race menu.
void FinishStandInRaceSetup();
// The player goes straight to its races.
void SkipStandInMenuChoices();

// The scripts (image data) and the class tables (routine tables).
void WriteFlowScriptImageData();
void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
