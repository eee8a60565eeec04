// The sub-steps the race flows (modes 1, 2 and 3) share: game-state and
// game-object access, event posting and the countdown, the race
// controller's class slots, the race mode's gate words, the finish's view
// state, HUD notification and race-ended mark, and the system checks of the
// running race.
#pragma once

#include <cstdint>
#include <span>

#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/support/class_table.h"
#include "game/main_loop/game_run.h"
#include "game/system_services/system_services.h"
#include "rex/memory.h"

namespace game::race_flow {

// The player entry word the race flows pass to the presence calls as context.
inline constexpr uint32_t kEntryPresenceContext = 80;

GameObject& Game();
SystemServices& System();
uint32_t RenderSystem();
uint32_t OnlineManagerObject();
int32_t RaceKind();
// The screen-set's result screen, the message activity's screen.
uint32_t ResultScreen();
uint32_t RaceMessageScreen();
// The result screen's movies restarted, then the screen entered through
// its class (its result mode and first state from the finished race).
void RestartAndEnterResultScreen();

void Post(uint32_t mode, int32_t event);
// The game object's countdown (2 frames) and its end.
void SetCountdown();
bool CountdownDone();

// The online manager's byte +20 (its session is over for the flows).
void ClearOnlineSessionByte();

// The race controller's class slots: the finish (slot 3; a slot its class
// does not fill is not called, logged once), the per-frame update (non-zero
// when the race is over), the delete (flags 1) and its creation for the
// game-state race kind into `word`, set up with the game-state race set-up
// block (none: logged).
void CallControllerSlot(uint32_t controller, uint32_t slot);
void FinishController(uint32_t controller);
uint32_t UpdateController(uint32_t controller);
void DeleteController(uint32_t controller);
void CreateController(uint32_t word);

// The race mode object (controller +792) and its gate words: holds (+776)
// and the result buttons (+848) allowed.
uint32_t RaceModeOf(uint32_t controller);
bool HoldAllowed(uint32_t controller);
bool ButtonAllowed(uint32_t controller);
// Takes and clears the race mode's music word (+780); a taken word requests
// the game state's stream track.
void TakeRaceMusicRequest(uint32_t controller);

// The finish: the render system's view state, the HUD element's slot 5, the
// race record's ended word (+100 = 1, passed to SetRaceEndedFlag), the
// race-mode word saved into the game state and the progress block, the
// stream manager's slot poll.
void SetRenderViewState();
void NotifyHudRaceEnd();
void MarkRaceRecordEnded(uint32_t controller);
void SaveRaceModeWord();
void PollStream();
// Both race-mode record words -1: the race produced no record.
bool RaceHasNoRecord();

// The system checks of a running or held race (`allowed`: the race mode's
// gate): a sign-in change clears its words and the online manager's byte
// +20 and posts `event`; refused when not allowed (`stop` set: the caller's
// later checks are skipped). An accepted invitation clears the byte and
// posts `event`.
bool SignInCheck(uint32_t mode, bool allowed, bool& stop, int32_t event);
void InvitationCheck(uint32_t mode, bool allowed, int32_t event);

// Captures the finished race of a signed-in player 1 into a fresh buffer
// of the capture record (an earlier one freed first) and returns true when
// the player is signed in (whether or not the capture was written).
bool CaptureRaceOfSignedInPlayer();

// The active user's name at `at`, within the result record's 16 bytes
// (terminator included; none: all zero).
void StoreActiveUserName(uint32_t at);

// A race flow's mode object as its static initialiser builds it: its class
// table, script tables, an empty event ring and its phase handlers.
void ConstructRaceFlowObject(uint32_t object, uint32_t class_table, uint32_t entries, uint32_t script,
                             std::span<const ClassSlot> handlers);
// A script's sections written to the script bytes, each phase's start and
// end into its entry.
void WriteScriptSections(uint32_t entries, uint32_t script, std::span<const RaceFlowScriptSection> sections);
// The bytes of a script's sections.
constexpr uint32_t ScriptBytes(std::span<const RaceFlowScriptSection> sections) {
  uint32_t size = 0;
  for (const RaceFlowScriptSection& section : sections) size += section.size;
  return size;
}
template <std::size_t N> constexpr RaceFlowScriptSection Section(int32_t phase, const uint8_t (&bytes)[N]) {
  return {phase, bytes, uint32_t(N)};
}
// Script bytes: the label of an event, a phase change and a command.
constexpr uint8_t C(int32_t event) { return uint8_t(kFlowLabelFirst + event); }
constexpr uint8_t kSet = kFlowOpSetPhase;
constexpr uint8_t kRun = kFlowOpCommand;

// The frame's common step of a race flow: its script's events, the loading
// activity in phases 1 to 3 (else the screen set) and the message activity.
void StepRaceFlowActivities(uint32_t mode);

// Race flow routines the other flows share (race_flow_a.cpp).
// The load of the race's packages: on the phase's first frame the screen
// tasks of chain `selector` start; later calls poll them and post 3 when
// they are done (the loading screen's done byte set first when asked).
void StartRaceLoadTasksWith(uint32_t mode, int32_t selector, bool mark_loading_done);
// Race flow A's six race-data binding steps in their order.
void BindRaceDataSteps();
// The race menu screen's movie from the race package's two members, then a
// start of the message activity.
void LoadRaceMenuMovieInto(uint32_t screen);
// The HUD element of `size` bytes with the class (game-state +220704; 0
// when the allocation fails).
void CreateRaceHudElement(uint32_t size, uint32_t class_table);
// The tear-down: the controller in `controller_word` deleted, the HUD
// element released, the five clean-up steps, the message activity's words
// cleared and its screen looked up again, the race menu's movie unloaded
// (none: 0) and the game state's pending release routine run.
void TearDownRace(uint32_t controller_word, uint32_t menu_screen);
// A system message over the background `context` names (0 the running
// race, 1 the held race, 2 the result screen): shown, stepped (the held
// race's controller stepped; done posts 3) and left.
void ShowMessageOver(int32_t context);
void RunMessageOver(uint32_t mode, int32_t context, uint32_t controller);
void LeaveMessageOver(int32_t context);
// The result screen's step and its system checks: its end posts 3, a lost
// link or Live connection 13 (each), a sign-in change and an invitation
// their events.
void RunResultScreenChecks(uint32_t mode, int32_t sign_in_event, int32_t invitation_event);

}  // namespace game::race_flow
