#include "game/game_flow/flow_stand_ins.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/model_preview.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online/stats_record.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/leaderboard_screen.h"
#include "game/online_screens/result_panel.h"
#include "game/online_screens/result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/online_screens/screen_data_records.h"
#include "game/save_data/progress_record.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/game_flow/race_hud_elements.h"
#include "game/game_flow/screen_tasks.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/flow_screens.h"
#include "rex/graphics/graphics_system.h"
#include "rex/cvar.h"
#include "rex/input/input_system.h"
#include "rex/input/scripted_input_driver.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/race/race_controller.h"
#include "game/race/race_menu.h"
#include "game/race/entry_record.h"
#include "game/race/race_data.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_state.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_host.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr int32_t kFrontEndEventCount = int32_t(std::size(kFrontEndEvents));
constexpr uint32_t kRaceTypeTwoPlayers = 3;
constexpr int32_t kRaceTypeEvent = 0;
constexpr int32_t kRaceTypeTimeTrial = 2;
// The time trial's race kind, the result screen's second choice and the
// rival setting that races the next run against the last.
constexpr uint32_t kRaceKindTimeTrial = 2;
constexpr int32_t kResultSecondChoice = 1;
constexpr int32_t kRivalOfTheLastRun = 1;
// The screen-set runner's states the front end watches and writes.
constexpr int32_t kScreenSetRunning = 4;
constexpr int32_t kScreenSetShown = 5;

ActivityObject& ScreenSetActivity() { return *GuestRef<ActivityObject>(ScreenSetObject()); }

// Scripts: per phase a section of labels (0xC0 + event) and commands.
struct ScriptSection {
  int32_t phase;
  std::vector<uint8_t> bytes;
};
const std::vector<ScriptSection>& ScriptOf(int32_t mode) {
  // Mode 0: phase 0 waits for the countdown (44); phase 6 (front end,
  // screen set and messages stepped) runs entry 1 on entering. A first start
  // (3) starts the screen set (3, its init loads chain 0) and polls the title
  // (4) until it has ended. A return (4) passes phase 27 (loading and
  // messages: the loading activity has its first step before anything polls
  // it) to phase 2 (loading and screen set), which lets the loading screen
  // finish once the set is in (10). Phase 12 then opens the menu (12 on
  // entering, 16 on the entered event, whose 5 runs 17) and phase 30 polls
  // it (18) every frame; the menu's end (5) drops the menu's sound bank
  // (19) and goes to phase 24, which closes the screens once the countdown
  // is 0 (79) and requests the race (80).
  // The showcase: a screen key from the menu (6) goes to phase 25, whose
  // entry starts the loading screen, which waits for chain 5 (26: the
  // showcase's packages); phase 15 waits for the loading screen's end (32),
  // builds the showcase (31) and starts it (34); phase 17 runs it (35) until
  // it ends (5, or 12 with a screen key chosen), ends it (36) and goes to
  // phase 28, whose entry starts the loading screen and releases the
  // showcase's packages and which waits for chain 7 (38: the menu's
  // packages); phase 8 waits for the loading screen's end (41) and goes
  // back to the menu.
  // The attract race: play mode 1 from the menu (7) goes to phase 19, whose
  // entry drops the menu's sound bank (the race's banks come on top of it),
  // which waits for chain 8 (50: the next course variant, whose capture sets
  // the race up) and prepares the race (52); phase 11 waits for chain 9 (53:
  // the race's packages over the front end's resident sets), binds the
  // race's data (54) and starts the race (55); phase 14 runs it (59) until it
  // ends (13; 5 without a controller) and finishes it (64). Phase 13
  // (entered during the countdown, which its entry waits for) waits for the
  // countdown (65), deletes the race's HUD element and controller (66),
  // sets the screen-set selector to the main page (3: the race sets none,
  // and the one an online race left would open the lobby's page) and
  // restores the menu screen on that page (67); in phase 1, whose entry asks the loading
  // screen and the running screen set to start (its event 4 falls into
  // phase 13, which has no label for it), the loading screen, not stepped
  // there, finishes at once (68); the message activity starts (69) and the
  // race is cleaned up (70); phase 7 (entered during the countdown) waits
  // for it (71) and releases the race (72: its release routine); phase 3,
  // whose entry sets the main page's selector again and asks the running
  // screen set to start, waits for chain 10 (62: the front end's screen records again)
  // and the menu opens again (12).
  // The menu's messages: a lost connection (11) goes to phase 20, whose
  // entry opens the connection message and which waits on it (21) before
  // the menu goes on; a sign-in change (9) to phase 9, which opens the
  // online status message (73, which holds the menu screen: its flag pair
  // set), waits on it (74), then resets the user's settings and the menu's
  // page (75) and lets the menu screen go (15: phase 30 polls the menu again
  // without building its screen, so a pair left set would hold the screen's
  // logic, its save dialog and its lobby, for good); an accepted
  // invitation (10) to phase 22, whose entry closes the menu, which calls
  // the online screen (81) and waits for its network (82), selects the
  // invitation's page (83) and
  // goes through phase 5 (a countdown), where the screens close (79), to
  // phase 6: the front end starts again on the invitation's page.
  static const std::vector<ScriptSection> front_end = {
      {0, {0xC1, 0xF7, 44, 0xC5, 0xF0, 6}},
      {6, {0xC0, 0xF7, 1, 0xC3, 0xF7, 3, 0xC4, 0xF0, 27, 0xC1, 0xF7, 4, 0xC5, 0xF0, 12}},
      {27, {0xC1, 0xF7, 47, 0xC5, 0xF0, 2}},
      {2, {0xC1, 0xF7, 10, 0xC5, 0xF0, 12}},
      {12, {0xC0, 0xF7, 16, 0xC5, 0xF7, 17, 0xF0, 30}},
      {30, {0xC1, 0xF7, 18, 0xC5, 0xF7, 19, 0xF0, 24, 0xC6, 0xF0, 25, 0xC7, 0xF0, 19, 0xCB, 0xF0, 20, 0xC9, 0xF0, 9, 0xCA,
            0xF0, 22}},
      {25, {0xC1, 0xF7, 26, 0xC5, 0xF0, 15}},
      {15, {0xC1, 0xF7, 32, 0xC5, 0xF7, 31, 0xF7, 34, 0xF0, 17}},
      {17, {0xC1, 0xF7, 35, 0xC5, 0xF7, 36, 0xF0, 28, 0xCC, 0xF7, 36, 0xF0, 28}},
      {28, {0xC1, 0xF7, 38, 0xC5, 0xF0, 8}},
      {8, {0xC1, 0xF7, 41, 0xC5, 0xF0, 30}},
      {19, {0xC1, 0xF7, 50, 0xC5, 0xF7, 52, 0xF0, 11}},
      {11, {0xC1, 0xF7, 53, 0xC5, 0xF7, 54, 0xF7, 55, 0xF0, 14}},
      {14, {0xC1, 0xF7, 59, 0xCD, 0xF7, 64, 0xF0, 13, 0xC5, 0xF7, 64, 0xF0, 13}},
      {13, {0xC1, 0xF7, 65, 0xC5, 0xF7, 66, 0xF7, 3, 0xF7, 67, 0xF0, 1}},
      {1, {0xC1, 0xF7, 68, 0xC5, 0xF7, 69, 0xF7, 70, 0xF0, 7}},
      {7, {0xC1, 0xF7, 71, 0xC5, 0xF7, 72, 0xF0, 3}},
      {3, {0xC1, 0xF7, 62, 0xC5, 0xF0, 12}},
      {24, {0xC1, 0xF7, 79, 0xC5, 0xF7, 80}},
      {20, {0xC1, 0xF7, 21, 0xC5, 0xF0, 30}},
      {9, {0xC0, 0xF7, 73, 0xC1, 0xF7, 74, 0xC5, 0xF7, 75, 0xF7, 15, 0xF0, 30}},
      {22, {0xC0, 0xF7, 81, 0xC1, 0xF7, 82, 0xC5, 0xF7, 83, 0xF0, 5}},
      {5, {0xC1, 0xF7, 79, 0xC5, 0xF0, 6}},
  };
  static const std::vector<ScriptSection> none;
  return mode == 0 ? front_end : none;
}

constexpr ClassSlot kHandlerSlots[] = {MakeClassSlot<&RunStandInMenuPlayer>()};

template <auto Fn> uint32_t Routine() { return rex::HostRoutineAddress<Fn>(); }

// The in-race menu the front end keeps for the race it hands over (in the
// race set-up, which the race controller's set-up reads): deleted through
// its slot 0 (flags 1) when the front end is back.
void DeleteFrontEndRaceMenu() {
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  if (const uint32_t menu = setup.menu; menu != 0) {
    CallGuest<uint32_t>(VirtualRoutine(menu, 0), menu, 1u);
    setup.menu = 0;
  }
}

// A new menu with the progress block's stream setting (none when the
// allocation fails).
void CreateFrontEndRaceMenu() {
  DeleteFrontEndRaceMenu();
  const uint32_t menu = console::OperatorNew(kRaceMenuSize);
  if (menu != 0) CreateRaceMenu(menu, Load<int32_t>(kProgressBlock + kProgressStreamSettingOffset));
  GuestRef<RaceSetup>(kGameStateRaceSetupAddress)->menu = menu;
}

// The stand-in player's own words: its position in its event list, its
// next choice, 1 once it has pressed in the menu's current visit, its pad
// step, the frame of its last step, the frame of its last A press, 1 while
// it holds player slot 0's pad; then slot 0's claim, remembered pad and
// explicit byte before it took it; its down and up presses in the visit,
// its steps on the chosen button before the press; on the map (and the
// records) its place in the map script (the records' steps), the frame its
// current action began, the route's length before its last back; its right
// presses in the visit and the race it is on its way to (its event index +
// 1, 0 none); 1 once it has taken a time trial's second result choice; 1
// while a save is due (back after a race of its list); the save dialog's
// state it last saw and the frame it saw it from; the frame its wait for
// the profile step began; 1 while the race slots' visit is due (back after
// the first race), 1 once it was pressed; the last frame the save dialog ran
// a flow; its left presses in the visit; 1 while the records' visit after
// the time trial is due.
constexpr uint32_t kStandInWordBytes = 112;
uint32_t StandInWords() {
  static const uint32_t words = rex::memory::AllocateGuestData(kStandInWordBytes);
  return words;
}
uint32_t ChoiceWord() { return StandInWords() + 4; }
uint32_t PressedWord() { return StandInWords() + 8; }
uint32_t StepWord() { return StandInWords() + 12; }
uint32_t LastStepWord() { return StandInWords() + 16; }
uint32_t PressFrameWord() { return StandInWords() + 20; }
uint32_t PadTakenWord() { return StandInWords() + 24; }
uint32_t PressSavedWord(uint32_t n) { return StandInWords() + 28 + 4 * n; }
uint32_t DownsWord() { return StandInWords() + 40; }
uint32_t UpsWord() { return StandInWords() + 44; }
uint32_t ShownWord() { return StandInWords() + 48; }
uint32_t MapStepWord() { return StandInWords() + 52; }
uint32_t MapSinceWord() { return StandInWords() + 56; }
uint32_t MapRouteWord() { return StandInWords() + 60; }
uint32_t RightsWord() { return StandInWords() + 64; }
uint32_t VisitEventWord() { return StandInWords() + 68; }
uint32_t ResultChoiceWord() { return StandInWords() + 72; }
uint32_t SaveDueWord() { return StandInWords() + 76; }
uint32_t DialogStateWord() { return StandInWords() + 80; }
uint32_t DialogSinceWord() { return StandInWords() + 84; }
uint32_t ProfileWaitWord() { return StandInWords() + 88; }
uint32_t RaceSlotsDueWord() { return StandInWords() + 92; }
uint32_t RaceSlotsDoneWord() { return StandInWords() + 96; }
uint32_t DialogBusyFrameWord() { return StandInWords() + 100; }
uint32_t LeftsWord() { return StandInWords() + 104; }
uint32_t RecordsDueWord() { return StandInWords() + 108; }

// The presses of the visit, as the log says them: "down, down, A".
std::string PressPath() {
  std::string path;
  for (uint32_t i = 0; i < Load<uint32_t>(DownsWord()); ++i) path += "down, ";
  for (uint32_t i = 0; i < Load<uint32_t>(UpsWord()); ++i) path += "up, ";
  for (uint32_t i = 0; i < Load<uint32_t>(RightsWord()); ++i) path += "right, ";
  for (uint32_t i = 0; i < Load<uint32_t>(LeftsWord()); ++i) path += "left, ";
  return path + "A";
}

// The player's choices, one a visit of the running menu: the showcase, the
// attract race, the map, the records, the garage and the arcade corner (in
// the visit of the first race: the player goes round the map and back to
// the menu, then opens the records, watches the garage's turning car and
// plays the arcade corner, going back from each), then the races of its
// event list in turn. Each is
// a button of the folder's main menu (its focus group's item), pressed from
// the button that has the focus: up or down a frame at a time to its row,
// then right or left to it, then A.
struct MenuChoice {
  uint32_t button;
  const char* label;
};
constexpr MenuChoice kShowcaseChoice = {3, "Showcase"};
constexpr MenuChoice kAttractChoice = {2, "Attract race"};
constexpr MenuChoice kMapChoice = {4, "Map"};
constexpr MenuChoice kRecordsChoice = {5, "Records"};
constexpr MenuChoice kGarageChoice = {10, "Garage"};
constexpr MenuChoice kArcadeChoice = {9, "Arcade"};
// The race buttons of the events (race type 1 from Race, 2 from Time trial,
// 3 from Two players, 0 from Event race).
constexpr MenuChoice kEventChoices[] = {{0, "Race"}, {7, "Time trial"}, {1, "Two players"}, {6, "Event race"}};
static_assert(std::size(kEventChoices) == std::size(kFrontEndEvents));
constexpr MenuChoice kSaveChoice = {8, "Save"};
constexpr MenuChoice kOnlineChoice = {11, "Online"};
// The folder's menu: its buttons in two columns, row by row (Race, Save;
// Two players, Online; Attract race, Garage; Showcase, Arcade; Map,
// Records; Event race, Time trial).
constexpr uint32_t kMenuRows = 6;
constexpr int32_t kMenuButtonGrid[kMenuRows][2] = {{0, 8}, {1, 11}, {2, 10}, {3, 9}, {4, 5}, {6, 7}};
struct MenuPlace {
  int32_t row = -1, column = -1;
};
constexpr MenuPlace MenuPlaceOf(int32_t button) {
  for (int32_t row = 0; row < int32_t(kMenuRows); ++row) {
    for (int32_t column = 0; column < 2; ++column) {
      if (kMenuButtonGrid[row][column] == button) return {row, column};
    }
  }
  return {};
}
constexpr uint32_t kOnlineChoiceStep = 6;
constexpr uint32_t kMapChoiceStep = 2;
constexpr uint32_t kRecordsChoiceStep = 3;
constexpr uint32_t kGarageChoiceStep = 4;
constexpr uint32_t kArcadeChoiceStep = 5;
// A scripted pad of the program's input system, asked before the host's
// devices, stands in for the player's hands as the keyboard's pad; player
// slot 0 takes it while the player presses and is given back what it had
// once the menu has shown the pressed button a moment.
constexpr uint32_t kScriptedMenuPad = kKeyboardPad;
constexpr uint32_t kPressShownFrames = 15;
// The pressed steps (every other frame) the chosen button shows focused
// before its A.
constexpr uint32_t kFocusShownSteps = 4;
// The pressed word: a choice pressed, a race pressed, the map pressed.
constexpr uint32_t kPressedChoice = 1;
constexpr uint32_t kPressedRace = 2;
constexpr uint32_t kPressedMap = 3;
constexpr uint32_t kPressedRecords = 4;
constexpr uint32_t kPressedSave = 5;
constexpr uint32_t kPressedArcade = 6;
constexpr uint32_t kPressedGarage = 7;
constexpr uint32_t kPressedOnline = 8;
constexpr uint32_t kPressedRaceSlots = 9;
// The frames a save dialog's view shows before the player's answer, and
// those the player waits for the dialog after the Save press.
constexpr uint32_t kDialogShownFrames = 45;
constexpr uint32_t kDialogStartLimit = 120;
// The longest wait for the profile step (frames): then the player goes on.
constexpr uint32_t kProfileWaitLimit = 1200;
// The frames the records screen shows before the player's B.
constexpr uint32_t kRecordsShownFrames = 60;
// The race slots' visit: the frames the records screen shows before the
// player's Y (Load race), and those the save dialog stays at rest before
// the player takes a pair of steps as done (the movie's second step of a
// pair comes within a few frames of the first one's rest).
constexpr uint32_t kRaceSlotsShownFrames = 30;
constexpr uint32_t kRaceSlotsRestFrames = 60;
// The frames the garage's preview shows the turning car (once it is drawn
// opaque) before the player's B.
constexpr uint32_t kGarageShownFrames = 90;
// The arcade corner's play: from the frame the machine runs, START held
// for kArcadeCoinFrames (the machine's first control), a START press a
// moment later (its second: the game starts), then the four directions in
// turn, each held kArcadeMoveFrames, then B.
constexpr uint32_t kArcadeCoinFrames = 20;
constexpr uint32_t kArcadeStartAt = 40;
constexpr uint32_t kArcadeMoveFrames = 45;
constexpr uint16_t kArcadeMoves[] = {rex::input::button::kDpadLeft, rex::input::button::kDpadUp,
                                     rex::input::button::kDpadRight, rex::input::button::kDpadDown};
constexpr uint32_t kArcadeBackAt = kArcadeStartAt + 10 + kArcadeMoveFrames * uint32_t(std::size(kArcadeMoves));
// The online visit: once the lobby waits at its idle hub the player creates
// a session (standard: Y; host: a ranked one, LB) or quick-matches a ranked
// one (join: RB); once it is in the session, a moment later ready (A), a
// moment later the race start (BACK). With vk8_menu_player_online set it is
// the first visit (a two-console run meets at once); without it the player
// makes a standard visit after the races of the first two events (the
// visits before, and the races they lead to, keep their order and frames).
// The lobby's states: the idle hub, in a session.
constexpr int32_t kLobbyIdleState = 3, kLobbySessionState = 22;
constexpr uint32_t kLobbyShownFrames = 30;
// The frames the result screen shows at rest before the player's START on
// its Continue.
constexpr uint32_t kResultShownFrames = 45;
// The notice of a failed leaderboard or rating read on the result screen.
constexpr int32_t kResultReadFailedText = 20053002;
// The result flow's steps that wait for the answer to its questions (leave
// the results?; save the run to the leaderboard?), and
// the first result mode of an online session's race (9 standard, 10
// ranked).
constexpr int32_t kResultQuestionStep = 2, kResultSaveQuestionStep = 7;
// The result screen's state while its front-end menu runs (after Continue),
// and the menu's state while an entry of its message list waits.
constexpr int32_t kResultMenuState = 16;
constexpr int32_t kMenuListState = 32;
constexpr int32_t kFirstOnlineResultMode = 9;
// Back from an online session's race the front end shows the lobby's page:
// the player waits for the lobby at its idle hub (after the close-down of
// the session it left), looks at it a moment, then presses B (the back
// step), which gives the main menu back.
constexpr uint32_t kOnlineReturnStep = 8;
constexpr uint32_t kOnlineBackStep = 10;
enum class OnlineVisit : uint8_t { None, Standard, Host, Join };
rex::cvar::Flag<std::string> g_online_visit("");
rex::cvar::FlagRegistrar g_online_visit_flag =
    rex::cvar::RegisterFlag(g_online_visit.Entry(
        "vk8_menu_player_online", "VK8",
        "Diagnostic: the stand-in menu player's online visit, its first: standard (it creates a standard "
        "session), host (a ranked one) or join (it quick-matches a ranked one); empty: a standard visit "
        "after the first two events' races"))
        ? rex::cvar::FlagRegistrar("vk8_menu_player_online")
        : rex::cvar::FlagRegistrar();
OnlineVisit OnlineVisitKind() {
  const std::string kind = g_online_visit.Get();
  if (kind.empty() || kind == "standard") return OnlineVisit::Standard;
  if (kind == "host") return OnlineVisit::Host;
  if (kind == "join") return OnlineVisit::Join;
  static StandInOnce said;
  said.Log("Front end", "vk8_menu_player_online \"{}\" is none of standard, host and join: no online visit", kind);
  return OnlineVisit::None;
}
// The online visit is the first (the flag given) or comes after the races
// of the first two events.
bool OnlineVisitFirst() { return !g_online_visit.Get().empty(); }
constexpr uint32_t kRacesBeforeOnlineVisit = 2;
uint32_t ChoicesBeforeRaces() {
  return kOnlineChoiceStep + (OnlineVisitFirst() && OnlineVisitKind() != OnlineVisit::None ? 1 : 0);
}
// The choice step that is the online visit; none (all ones) without one.
uint32_t OnlineVisitStep() {
  if (OnlineVisitKind() == OnlineVisit::None) return ~0u;
  return OnlineVisitFirst() ? 0 : kOnlineChoiceStep + kRacesBeforeOnlineVisit;
}
// The visit of a choice step: the online visit first, the other visits
// after it in their order.
uint32_t VisitOfStep(uint32_t step) {
  if (step == OnlineVisitStep()) return kOnlineChoiceStep;
  if (!OnlineVisitFirst() || OnlineVisitKind() == OnlineVisit::None || step > kOnlineChoiceStep) return step;
  return step - 1;
}
// The phase whose frames poll the running menu.
constexpr int32_t kMenuPollPhase = 30;

PadChannel& SlotZeroChannel() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel; }

void TakeScriptedPad() {
  PadChannel& c = SlotZeroChannel();
  Store<int32_t>(PressSavedWord(0), PadClaimEntry(0));
  Store<int32_t>(PressSavedWord(1), c.rememberedPad);
  Store<int32_t>(PressSavedWord(2), c.explicitPad);
  AssignControllerPad(ChannelOf(ControllerRecordAddress(0)), kScriptedMenuPad);
  Store<uint32_t>(PadTakenWord(), 1);
}

// After a race's press player 1 keeps the keyboard pad, as a START press
// on the title would, so that the race is not held for a missing player
// (`race_follows`: the front end left its menu for the online visit's
// race, which is held while player 1 has no pad).
void GiveBackScriptedPad(bool race_follows = false) {
  if (Load<uint32_t>(PadTakenWord()) == 0) return;
  Store<uint32_t>(PadTakenWord(), 0);
  PadChannel& c = SlotZeroChannel();
  PadClaimEntry(0) = int8_t(Load<int32_t>(PressSavedWord(0)));
  c.rememberedPad = Load<int32_t>(PressSavedWord(1));
  c.explicitPad = uint8_t(Load<int32_t>(PressSavedWord(2)));
  if (auto* pad = ScriptedMenuPad()) pad->Disconnect(kScriptedMenuPad);
  if (race_follows || Load<uint32_t>(PressedWord()) == kPressedRace) {
    AssignControllerPad(ChannelOf(ControllerRecordAddress(0)), kKeyboardPad);
    LogStandInCall("Front end", "player 1 takes pad {} (the title's START press)", kKeyboardPad);
  }
}

// The menu screen's main menu: its movie reference 1 (the main menu binds
// itself there), 0 while none runs.
uint32_t MainMenuHandle() {
  return Load<uint32_t>(ScreenSetObject() + kScreenSetMenuScreen + kLargeListMovieReferences + 4);
}

// The main menu's focused button (its first focus group's item), -1 without one.
int32_t FocusedButton(uint32_t handle) {
  const uint32_t player = UiHandleAt(handle)->player;
  if (player == 0) return -1;
  const uint32_t group = GetHostRecord(PlayerAt(player)->host, 0);
  return group != 0 ? int32_t(GuestRef<FocusGroup>(group)->currentItem) : -1;
}

// The main menu has been drawn: its screen draws it from its second update
// in its slot, so the player presses from the frame after the one that
// first finds it placed.
bool MenuOnScreen(uint32_t frame) {
  static const uint32_t placed_frame = rex::memory::AllocateGuestData(4);
  const auto& menu = *GuestRef<ScreenObject>(ScreenSetObject() + kScreenSetMenuScreen);
  constexpr uint32_t kMainMenuSlot = (kLargeListMovieReferences - offsetof(ScreenObject, movieSlots)) / 4 + 1;
  const uint32_t handle = menu.movieSlots[kMainMenuSlot];
  if (handle == 0 || menu.drawnSlots[kMainMenuSlot] != handle) {
    Store<uint32_t>(placed_frame, 0);
    return false;
  }
  if (Load<uint32_t>(placed_frame) == 0) Store<uint32_t>(placed_frame, frame);
  return frame > Load<uint32_t>(placed_frame);
}

// The records screen is drawn: the movie of the menu screen's reference 3
// (where the Records button binds it) was drawn in its slot.
bool RecordsOnScreen() {
  const auto& menu = *GuestRef<ScreenObject>(ScreenSetObject() + kScreenSetMenuScreen);
  constexpr uint32_t kRecordsSlot = (kLargeListMovieReferences - offsetof(ScreenObject, movieSlots)) / 4 + 3;
  const uint32_t handle = menu.movieSlots[kRecordsSlot];
  return handle != 0 && menu.drawnSlots[kRecordsSlot] == handle;
}

MenuChoice ChoiceOf(uint32_t step) {
  if (step == 0) return kShowcaseChoice;
  if (step == 1) return kAttractChoice;
  if (step == kMapChoiceStep) return kMapChoice;
  if (step == kRecordsChoiceStep) return kRecordsChoice;
  if (step == kGarageChoiceStep) return kGarageChoice;
  if (step == kArcadeChoiceStep) return kArcadeChoice;
  // The race on whose way the player is, else the next of the list.
  const int32_t taken = Load<int32_t>(VisitEventWord());
  const int32_t index = taken > 0 ? taken - 1 : Load<int32_t>(FrontEndEventIndexAddress());
  return kEventChoices[index >= 0 && index < kFrontEndEventCount ? index : 0];
}

void SetPad(rex::input::ScriptedInputDriver& pad, uint16_t buttons) {
  rex::input::Gamepad state;
  state.buttons = buttons;
  pad.SetPad(kScriptedMenuPad, state);
}

}  // namespace

namespace {
std::atomic<bool> g_scripted_play{false};
}  // namespace

rex::input::ScriptedInputDriver* ScriptedMenuPad() {
  static rex::input::InputSystem* system = nullptr;
  static rex::input::ScriptedInputDriver* pad = nullptr;
  rex::input::InputSystem* current = rex::input::CurrentInputSystem();
  if (current == nullptr) return nullptr;
  if (current != system) {
    auto driver = std::make_unique<rex::input::ScriptedInputDriver>();
    pad = driver.get();
    current->AddFirstDriver(std::move(driver));
    system = current;
  }
  return pad;
}

void SetScriptedPlay(bool on) { g_scripted_play.store(on); }
bool ScriptedPlay() { return g_scripted_play.load(); }

uint32_t FrontEndEventIndexAddress() { return StandInWords(); }

void InstallStandInMenuPlayer() {
  Store<uint32_t>(FrontEndMenuPlayerHook(), Routine<&RunStandInMenuPlayer>());
  for (uint32_t w = 0; w < kStandInWordBytes; w += 4) Store<uint32_t>(StandInWords() + w, 0);
}

void SkipStandInMenuChoices() { Store<uint32_t>(ChoiceWord(), ChoicesBeforeRaces()); }

void ConstructStandInFlowMode(int32_t mode) {
  if (mode == 0) {
    ConstructFrontEndFlow();
    return;
  }
  if (mode == 1) ConstructRaceFlowA();
  if (mode == 2) ConstructRaceFlowB();
  if (mode == 3) ConstructRaceFlowC();
}

void ConfirmStandInRace() {
  const int32_t index = Load<int32_t>(FrontEndEventIndexAddress());
  const FrontEndEvent event = kFrontEndEvents[index >= 0 && index < kFrontEndEventCount ? index : 0];
  Store<int32_t>(FrontEndEventIndexAddress(), (index + 1) % kFrontEndEventCount);
  LogStandInCall("Front end", "race {}: the button of race type {}", event.key, event.raceType);
  // A headless run has one pad: player 2 of the two-player race takes it
  // too, else race flow B holds the race for the missing player.
  if (event.raceType == kRaceTypeTwoPlayers) {
    AssignControllerPad(ChannelOf(ControllerRecordAddress(1)), kKeyboardPad);
    LogStandInCall("Front end", "player 2 takes pad {} (a headless run has one pad)", kKeyboardPad);
  }
}

void FillStandInEventList() {
  ProgressBlock& p = *GuestRef<ProgressBlock>(kProgressBlock);
  if (p.raceType != kRaceTypeEvent) return;
  // A route the map keeps: its list (a route's points popped again leave
  // their events in the list).
  const int32_t cursor = p.eventCursor;
  const bool listed = cursor >= 0 && cursor < kSelectedEventCount && p.selectedEvents[cursor] >= 0;
  if (listed && MenuAt(MovieMenuScreenObject()).routeLength > 0) return;
  const int32_t e = FindEventIndex(kFrontEndEventCategory, kFrontEndEventNumber);
  p.eventCursor = 0;
  p.selectedEvents[0] = e;
  for (int32_t k = 1; k < kSelectedEventCount; ++k) p.selectedEvents[k] = -1;
  LogStandInCall("Front end", "the event race has no map route: the event list a route to event {}.{} would leave (event {})",
                 kFrontEndEventCategory, kFrontEndEventNumber, e);
}

void TakeStandInResultChoice(uint32_t selection_word) {
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  if (setup.event.raceKind != kRaceKindTimeTrial) return;
  // Once: the next result goes back to the menu (the first choice).
  if (Load<uint32_t>(ResultChoiceWord()) != 0) {
    Store<int32_t>(selection_word, 0);
    return;
  }
  Store<uint32_t>(ResultChoiceWord(), 1);
  Store<int32_t>(selection_word, kResultSecondChoice);
  // A rival, as the set-up's build leaves one: the second player present.
  GuestRef<ProgressBlock>(kProgressBlock)->rivalMode = kRivalOfTheLastRun;
  setup.secondPlayer = 1;
  LogStandInCall("Race flow", "the time trial's result: the second choice, the next run against this run");
}

void PressStandInResultContinue(uint32_t screen) {
  // The press's words: the frames the screen has waited at rest, the
  // press's step (1: its button held this frame, 2: released, the pad given
  // back the frame after) and the screen's next press (0 Leaderboard, 1 My
  // rating, 2 Continue).
  static const uint32_t words = rex::memory::AllocateGuestData(12);
  const uint32_t rest = words, step = words + 4, next = words + 8;
  rex::input::ScriptedInputDriver* pad = ScriptedMenuPad();
  if (pad == nullptr) return;
  if (Load<uint32_t>(step) == 1) {
    SetPad(*pad, 0);
    Store<uint32_t>(step, 2);
    return;
  }
  if (Load<uint32_t>(step) == 2) {
    pad->Disconnect(kScriptedMenuPad);
    Store<uint32_t>(step, 0);
    return;
  }
  const OnlineResultScreen& r = ResultScreenAt(screen);
  // At rest: no dialog running, in the state where the player looks at the
  // results (5), or where an online session's result waits for the session
  // (17, 18); the leaderboard panel and the personal statistics at rest, or
  // a failed read's notice of theirs up (it waits for START).
  const int32_t state = r.screenState;
  const bool notice = (r.panel.state == 2 || r.personalStatsStep == 2) && r.dialogShown != 0 &&
                      r.dialogMessageId == kResultReadFailedText;
  const bool at_rest = (r.flowStep == 0 && r.panel.state == 0 && r.personalStatsStep == 0) ||
                       ((r.flowStep == 0 || r.flowStep == 5) && notice);
  // A question of the result flow, waiting for its answer (START: yes);
  // after Continue the front-end menu's message list (the achievements the
  // race unlocked), an entry up and waiting for START.
  const bool question = (r.flowStep == kResultQuestionStep || r.flowStep == kResultSaveQuestionStep) &&
                        r.dialogShown != 0 && r.answer == -1;
  const bool menu = state == kResultMenuState && r.finished == 0 && r.menu.finished == 0 && r.dialogOpen != 0 &&
                    r.menu.state == kMenuListState;
  if (((state != 5 && state != 17 && state != 18) || r.finished != 0 || !at_rest) && !question && !menu) {
    Store<uint32_t>(rest, 0);
    return;
  }
  Store<uint32_t>(rest, Load<uint32_t>(rest) + 1);
  if (Load<uint32_t>(rest) < kResultShownFrames) return;
  Store<uint32_t>(rest, 0);
  Store<uint32_t>(step, 1);
  if (notice || question || menu) {
    SetPad(*pad, rex::input::button::kStart);
    LogStandInCall("Front end", "START on the result screen's {} (message {})",
                   notice ? "notice" : question ? "question" : "message list",
                   notice ? kResultReadFailedText : int32_t(r.dialogMessageId));
    return;
  }
  // A race of this console alone: Continue at once.
  if (r.resultMode < kFirstOnlineResultMode) Store<uint32_t>(next, 2);
  const uint32_t press = Load<uint32_t>(next);
  if (press == 0) {
    // The course's leaderboard from its first page.
    SetPad(*pad, rex::input::button::kX);
    Store<uint32_t>(next, 1);
    LogStandInCall("Front end", "X on Leaderboard of the result screen");
    return;
  }
  if (press == 1) {
    // The player's own rating; the leaderboard's read shown before it (the
    // frame of this step still shows its page: captured where a plug-in
    // draws).
    SetPad(*pad, rex::input::button::kY);
    Store<uint32_t>(next, 2);
    rex::graphics::RequestFrameCapture();
    LogStandInCall("Front end", "Y on My rating of the result screen (the leaderboard showed {} rows, the player's rank {})",
                   int32_t(r.panel.shownCount), int32_t(r.panel.ownRow.rank));
    return;
  }
  SetPad(*pad, rex::input::button::kStart);
  Store<uint32_t>(next, 0);
  // The frame of this step still shows the results (online: the rating
  // read): captured where a plug-in draws (the program tests look at it).
  rex::graphics::RequestFrameCapture();
  if (r.resultMode >= kFirstOnlineResultMode) {
    LogStandInCall("Front end", "the result screen's My rating read: rank {} of {}", int32_t(r.requestRow.rank),
                   int32_t(uint32_t(r.requestTotal.totalRows)));
  }
  LogStandInCall("Front end", "START on Continue of the result screen (place {} of {})", int32_t(Results().localPlace) + 1,
                 int32_t(Results().resultCount));
}

void FinishStandInRaceSetup() {
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  // An ordinary race, not the replay that the last race's flow left set up.
  setup.presentation = 0;
  // The player's view option: the chase camera after the race's opening.
  setup.cameraView = 1;
  CreateFrontEndRaceMenu();
}

namespace {

// The visit's words for its next press.
void ClearVisitPresses() {
  for (uint32_t word :
       {PressedWord(), StepWord(), DownsWord(), UpsWord(), RightsWord(), LeftsWord(), ShownWord(), MapStepWord(),
        MapSinceWord(), DialogStateWord(), DialogSinceWord()}) {
    Store<uint32_t>(word, 0);
  }
}

// The map visit's script: pad steps (a direction pressed for a frame,
// then released), confirms and backs, each after a released frame, and
// waits for what the map shows: a state of the map menu, a point of area 1
// selected (the cursor's rest settles on it), or a number of frames.
enum class MapDo : uint8_t { Wait, Step, Confirm, Back, AwaitState, AwaitPoint, LogRoute };
struct MapAction {
  MapDo what;
  int32_t value;
};
constexpr int32_t kLeft = rex::input::button::kDpadLeft, kUp = rex::input::button::kDpadUp,
                  kDown = rex::input::button::kDpadDown;
constexpr MapAction kMapScript[] = {
    // The overview shows a second.
    {MapDo::AwaitState, 11},
    {MapDo::Wait, 60},
    // Three columns left and a row down is the overview's gate point:
    // its confirm plays video 1 (state 15) until it ends and the overview
    // is back.
    {MapDo::Step, kLeft},
    {MapDo::Step, kLeft},
    {MapDo::Step, kLeft},
    {MapDo::Step, kDown},
    {MapDo::Confirm, 0},
    {MapDo::AwaitState, 15},
    {MapDo::AwaitState, 11},
    // Three columns further left and two rows up, then the confirm zooms
    // into the detail map (state 21 once the zoom has run).
    {MapDo::Step, kLeft},
    {MapDo::Step, kLeft},
    {MapDo::Step, kLeft},
    {MapDo::Step, kUp},
    {MapDo::Step, kUp},
    {MapDo::Confirm, 0},
    {MapDo::AwaitState, 21},
    // A row down is area 1's first point, the route's start; two rows
    // further its second, which the first links to. The player reads each
    // point's panel half a second before its confirm.
    {MapDo::Step, kDown},
    {MapDo::AwaitPoint, 1},
    {MapDo::Wait, 30},
    {MapDo::Confirm, 0},
    {MapDo::Step, kDown},
    {MapDo::Step, kDown},
    {MapDo::AwaitPoint, 2},
    {MapDo::Wait, 30},
    {MapDo::Confirm, 0},
    // Back pops the second point; then the first, back zooms out to the
    // overview and back leaves the map.
    {MapDo::Back, 0},
    {MapDo::LogRoute, 0},
    {MapDo::Back, 0},
    {MapDo::Back, 0},
    {MapDo::AwaitState, 11},
    {MapDo::Back, 0},
    {MapDo::AwaitState, -1},
};
constexpr uint32_t kMapScriptLength = uint32_t(std::size(kMapScript));
// A wait longer than this (frames) gives up: the player backs out of the map.
constexpr uint32_t kMapWaitLimit = 1800;
// The frames between the backs of a give-up.
constexpr uint32_t kBackOutFrames = 20;

std::string RouteIds(const MovieMenuScreen& m, int32_t count) {
  std::string ids;
  for (int32_t k = 0; k < count && k < kMapRouteIdWords; ++k) ids += (k == 0 ? "" : ", ") + std::to_string(m.routeIds[k]);
  return ids;
}

// True once the action is done (the next runs on the next frame).
bool RunMapAction(rex::input::ScriptedInputDriver& pad, const MapAction& a, uint32_t frame, uint32_t since) {
  const MovieMenuScreen& m = MenuAt(MovieMenuScreenObject());
  switch (a.what) {
    case MapDo::Wait: return frame - since >= uint32_t(a.value);
    case MapDo::AwaitState: return int32_t(m.state) == a.value;
    case MapDo::AwaitPoint: return int32_t(m.selTable) == 1 && int32_t(m.selArea) == 1 && int32_t(m.selIndex) == a.value;
    case MapDo::LogRoute: {
      const int32_t before = Load<int32_t>(MapRouteWord());
      if (m.routeLength == before) return false;
      LogStandInCall("Front end", "map route {}, popped to {}", RouteIds(m, before), RouteIds(m, m.routeLength));
      return true;
    }
    case MapDo::Step:
    case MapDo::Confirm:
    case MapDo::Back:
      // A released frame, then the press.
      if (frame == since) return false;
      if (a.what == MapDo::Back) Store<int32_t>(MapRouteWord(), m.routeLength);
      SetPad(pad, a.what == MapDo::Step ? uint16_t(a.value)
                                        : (a.what == MapDo::Confirm ? rex::input::button::kA : rex::input::button::kB));
      return true;
  }
  return true;
}

// The map pressed: the player runs the map script, a step a frame; once
// the map has given the main menu back, the visit goes on to the next
// press. A wait that does not end turns into backs (or skips of a video)
// until the map is left.
void RunMapVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  if (pad == nullptr) return;
  if (Load<uint32_t>(LastStepWord()) == frame) return;  // one step a frame
  Store<uint32_t>(LastStepWord(), frame);
  SetPad(*pad, 0);
  const uint32_t step = Load<uint32_t>(MapStepWord());
  if (Load<uint32_t>(MapSinceWord()) == 0) Store<uint32_t>(MapSinceWord(), frame);
  const uint32_t since = Load<uint32_t>(MapSinceWord());
  if (step < kMapScriptLength) {
    if (RunMapAction(*pad, kMapScript[step], frame, since)) {
      Store<uint32_t>(MapStepWord(), step + 1);
      Store<uint32_t>(MapSinceWord(), 0);
    } else if (frame - since > kMapWaitLimit) {
      LogStandInCall("Front end", "the map did not come to step {} of its script: the player backs out", step);
      Store<uint32_t>(MapStepWord(), kMapScriptLength + 1);
      Store<uint32_t>(MapSinceWord(), 0);
    }
    return;
  }
  if (const int32_t state = MenuAt(MovieMenuScreenObject()).state; step > kMapScriptLength && state != -1) {
    // A video that does not end (its movie refused) is skipped by A.
    const bool video = state >= 13 && state <= 15;
    if ((frame - since) % kBackOutFrames == kBackOutFrames - 1) SetPad(*pad, video ? rex::input::button::kA : rex::input::button::kB);
    return;
  }
  if (MainMenuHandle() == 0 || !MenuOnScreen(frame)) return;
  GiveBackScriptedPad();
  ClearVisitPresses();
}

// A step of a screen's visit, one a frame with the pad released first:
// the frame the step began and the step (false: no step this frame).
bool TakeVisitStep(rex::input::ScriptedInputDriver* pad, uint32_t frame, uint32_t& since, uint32_t& step) {
  if (pad == nullptr || Load<uint32_t>(LastStepWord()) == frame) return false;
  Store<uint32_t>(LastStepWord(), frame);
  SetPad(*pad, 0);
  if (Load<uint32_t>(MapSinceWord()) == 0) Store<uint32_t>(MapSinceWord(), frame);
  since = Load<uint32_t>(MapSinceWord());
  step = Load<uint32_t>(MapStepWord());
  return true;
}

// The visit ends once the main menu is back on the screen.
void EndVisitOnMenu(uint32_t frame) {
  if (MainMenuHandle() == 0 || !MenuOnScreen(frame)) return;
  GiveBackScriptedPad();
  ClearVisitPresses();
}

// A screen's visit: once the screen shows (logged when `shown_text` is
// given) and has shown `frames`, the player presses B (logged); once the
// main menu is back the visit goes on. A screen that does not show is given
// the B after the wait limit and the frames.
struct ShownVisit {
  const char* shownText;   // nullptr: not logged
  const char* lateText;
  const char* backText;
  uint32_t frames;
  uint32_t waitLimit = kMapWaitLimit;  // the frames the screen is waited for
};
void RunShownVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame, bool shown, const ShownVisit& v) {
  uint32_t since = 0, step = 0;
  if (!TakeVisitStep(pad, frame, since, step)) return;
  if (step == 0) {
    const bool late = frame - since > v.waitLimit;
    if (!shown && !late) return;
    if (late) {
      LogStandInCall("Front end", "{}", v.lateText);
    } else if (v.shownText != nullptr) {
      LogStandInCall("Front end", "{}", v.shownText);
    }
    Store<uint32_t>(MapStepWord(), 1);
    Store<uint32_t>(MapSinceWord(), frame);
    return;
  }
  if (step == 1) {
    if (frame - since < v.frames) return;
    SetPad(*pad, rex::input::button::kB);
    LogStandInCall("Front end", "{}", v.backText);
    Store<uint32_t>(MapStepWord(), 2);
    return;
  }
  EndVisitOnMenu(frame);
}

FrontEndScreen& MenuScreenRecord() { return FrontEndAt(ScreenSetObject() + kScreenSetMenuScreen); }

// The frames the records' leaderboard is waited for: its two reads are a
// second apart (the statistics view spaces its requests), which a run whose
// frames come faster than the display's takes many more frames for.
constexpr uint32_t kRecordsReadLimit = 4 * kMapWaitLimit;

// The notice of a leaderboard read that failed is up (it waits for START).
constexpr int32_t kBoardFailedNotice = 6045016;
bool BoardNoticeUp(const FrontEndScreen& s) {
  return s.boardState == kBoardScreenClosing && s.exchangeValue == 1 && s.exchangeA == kBoardFailedNotice;
}

// Before the records screen's visit goes on (its step 0): the notice of a
// failed read of its leaderboard, shown a moment, is answered with START.
// True when the frame's step was taken so.
bool AnswerRecordsNotice(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  static const uint32_t notice_since = rex::memory::AllocateGuestData(4);
  if (pad == nullptr || Load<uint32_t>(MapStepWord()) != 0 || !BoardNoticeUp(MenuScreenRecord()) ||
      Load<uint32_t>(LastStepWord()) == frame) {
    return false;
  }
  Store<uint32_t>(LastStepWord(), frame);
  SetPad(*pad, 0);
  if (Load<uint32_t>(notice_since) == 0) {
    Store<uint32_t>(notice_since, frame);
    return true;
  }
  if (frame - Load<uint32_t>(notice_since) < kDialogShownFrames) return true;
  SetPad(*pad, rex::input::button::kStart);
  Store<uint32_t>(notice_since, 0);
  LogStandInCall("Front end", "START on the records screen's notice (message {})", kBoardFailedNotice);
  return true;
}

// The records screen shows with its leaderboard read: its read has started
// since the screen came on (the movie starts it a moment after) and has
// come to rest. Looked at once a frame of the visit.
bool RecordsRead() {
  static const uint32_t started = rex::memory::AllocateGuestData(4);
  if (!RecordsOnScreen()) {
    Store<uint32_t>(started, 0);
    return false;
  }
  const bool idle = MenuScreenRecord().boardState == kBoardScreenIdle;
  if (!idle) Store<uint32_t>(started, 1);
  return idle && Load<uint32_t>(started) != 0;
}

// What the records screen's board shows once read: its rows' ranks and
// names, as the leaderboard screen read them from the store.
std::string RecordsBoardText() {
  const uint32_t screen = ScreenSetObject() + kScreenSetMenuScreen;
  const int32_t shown = std::clamp(int32_t(FrontEndAt(screen).listShown), 0, kBoardPageRows);
  std::string text = fmt::format("the records screen shows {} row{}", shown, shown == 1 ? "" : "s");
  for (int32_t i = 0; i < shown; ++i) {
    const StatsRecord& row = *GuestRef<StatsRecord>(screen + kFrontEndBoardPageRows + uint32_t(i) * kStatsRecordBytes);
    text += fmt::format("{} {} {}", i == 0 ? ":" : ",", int32_t(row.rank),
                        std::string(row.gamerName, strnlen(row.gamerName, sizeof(row.gamerName))));
  }
  return text;
}

// The records pressed: once the records' leaderboard has been read, the
// records screen drawn a second, then B.
void RunRecordsVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  const bool read = RecordsRead();
  if (AnswerRecordsNotice(pad, frame)) return;
  const std::string shown = read ? RecordsBoardText() : std::string();
  RunShownVisit(pad, frame, read,
                {read ? shown.c_str() : nullptr, "the records screen did not show: the player presses B",
                 "B on the records screen", kRecordsShownFrames, kRecordsReadLimit});
}

// A time in 1/3000 s as minutes, seconds and thousandths.
std::string SlotTimeText(uint32_t t) {
  return fmt::format("{}:{:02}.{:03}", t / 3000 / 60, t / 3000 % 60, t / 3 % 1000);
}

// The race the next slot save stores: the save driver's slot inputs after
// the race.
void SayRaceToSave() {
  const SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  LogStandInCall("Front end", "the race to save: course key {}, time {}, player {}", uint32_t(d.slotInputs[1]),
                 SlotTimeText(d.slotTime), std::string(d.playerName, strnlen(d.playerName, sizeof(d.playerName))));
}

// What the records screen's slot row shows after a load's list: the first
// listed slot's summary, and the race the load put in the capture (its
// bytes, and whether the capture reader takes it).
void SayListedSlot() {
  const SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  if (d.slotSummaryCount <= 0) {
    LogStandInCall("Front end", "the records screen lists no race slot");
    return;
  }
  const SaveSlotSummary& s = d.slotSummaries[0];
  LogStandInCall("Front end", "the records screen lists slot {} of set 1: course key {}, time {}, player {}, {}-{:02}-{:02}",
                 uint32_t(s.slotNumber), uint32_t(s.inputs[1]), SlotTimeText(s.time),
                 std::string(s.playerName, strnlen(s.playerName, sizeof(s.playerName))), uint32_t(s.year),
                 uint32_t(s.month), uint32_t(s.day));
  const auto& capture = *GuestRef<CaptureRecordFields>(CaptureRecord());
  const uint32_t size = capture.size;
  const bool accepted = capture.buffer != 0 && size <= kCaptureBufferSize &&
                        CheckRaceCapture(capture.buffer, size) == kCaptureAccepted;
  LogStandInCall("Front end", "the capture holds {} bytes, {} by the capture reader", size,
                 accepted ? "accepted" : "refused");
}

// The save dialog ran a flow after `since` and has rested since for the
// rest frames.
bool DialogDoneSince(uint32_t frame, uint32_t since) {
  const uint32_t busy = Load<uint32_t>(DialogBusyFrameWord());
  return busy >= since && frame - busy >= kRaceSlotsRestFrames;
}

// The race slots pressed (Records, back after the first race): once the
// screen shows, Y (Load race: the list, and a listed slot loaded), then X
// (Save race: the list, and the race saved into a new slot), each once the
// dialog has finished the last; then B and, once the main menu is back,
// left and up to Race, where the visit goes on. A step the dialog never
// takes up is given up after the wait limit.
void RunRaceSlotsVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  const bool read = RecordsRead();
  if (AnswerRecordsNotice(pad, frame)) return;
  uint32_t since = 0, step = 0;
  if (!TakeVisitStep(pad, frame, since, step)) return;
  const bool late = frame - since > (step == 0 ? kRecordsReadLimit : kMapWaitLimit);
  const auto next = [&](uint32_t to) {
    Store<uint32_t>(MapStepWord(), to);
    Store<uint32_t>(MapSinceWord(), frame);
  };
  switch (step) {
    case 0:
      if (late) {
        LogStandInCall("Front end", "the records screen did not show: the player presses B");
        next(5);
      } else if (read) {
        next(1);
      }
      return;
    case 1:
      if (frame - since < kRaceSlotsShownFrames) return;
      SetPad(*pad, rex::input::button::kY);
      LogStandInCall("Front end", "Y (Load race) on the records screen");
      next(2);
      return;
    case 2:
    case 4:
      if (!DialogDoneSince(frame, since) && !late) return;
      if (late) LogStandInCall("Front end", "the race slots' dialog did not come to rest: the player goes on");
      if (step == 2) {
        SayListedSlot();
        SayRaceToSave();
        SetPad(*pad, rex::input::button::kX);
        LogStandInCall("Front end", "X (Save race) on the records screen");
        next(4);
      } else {
        next(5);
      }
      return;
    case 5:
      SetPad(*pad, rex::input::button::kB);
      LogStandInCall("Front end", "B on the records screen");
      next(6);
      return;
    default:
      break;
  }
  if (const uint32_t handle = MainMenuHandle(); handle != 0 && MenuOnScreen(frame)) {
    const int32_t focused = FocusedButton(handle);
    if (focused == int32_t(kRecordsChoice.button)) {
      SetPad(*pad, rex::input::button::kDpadLeft);
      return;
    }
    if (focused > int32_t(kEventChoices[0].button)) {
      SetPad(*pad, rex::input::button::kDpadUp);
      return;
    }
    EndVisitOnMenu(frame);
  }
}

// The arcade pressed: once the corner's machine runs the player starts a
// game, moves a few seconds and presses B (logged); once the main menu is
// back the visit goes on. A machine that does not start is given the B
// after the wait limit.
void RunArcadeVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  uint32_t since = 0, step = 0;
  if (!TakeVisitStep(pad, frame, since, step)) return;
  if (step == 0) {
    const bool late = frame - since > kMapWaitLimit;
    if (MenuScreenRecord().arcadeRunning == 0 && !late) return;
    if (late) LogStandInCall("Front end", "the arcade corner did not start: the player presses B");
    Store<uint32_t>(MapStepWord(), late ? 2 : 1);
    Store<uint32_t>(MapSinceWord(), late ? frame - kArcadeBackAt : frame);
    return;
  }
  const uint32_t t = frame - since;
  if (step == 1) {
    if (t == 1) LogStandInCall("Front end", "START held on the arcade corner: a coin");
    if (t == kArcadeStartAt) LogStandInCall("Front end", "START pressed on the arcade corner, then left, up, right, down");
    if (t < kArcadeCoinFrames || t == kArcadeStartAt) {
      SetPad(*pad, rex::input::button::kStart);
    } else if (t >= kArcadeStartAt + 10 && t < kArcadeBackAt) {
      SetPad(*pad, kArcadeMoves[(t - kArcadeStartAt - 10) / kArcadeMoveFrames]);
    } else if (t >= kArcadeBackAt) {
      Store<uint32_t>(MapStepWord(), 2);
    }
    return;
  }
  if (step == 2) {
    SetPad(*pad, rex::input::button::kB);
    LogStandInCall("Front end", "B on the arcade corner");
    Store<uint32_t>(MapStepWord(), 3);
    return;
  }
  EndVisitOnMenu(frame);
}

// The garage pressed: once its preview draws the car opaque (the start-up
// count done, the view node made) the player watches it turn a moment, then
// B.
void RunGarageVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  const bool shown = ThePreviewState().frameCount >= kPreviewOpaqueCount &&
                     PreviewFieldsOf(ScreenSetObject() + kScreenSetMenuScreen).previewNodeLive != 0;
  RunShownVisit(pad, frame, shown,
                {"the garage's preview shows the car", "the garage's preview did not start: the player presses B",
                 "B on the garage", kGarageShownFrames});
}

// The host's ranked race starts with another player: the lobby's list
// holds two players or more, every one of them ready.
bool SessionPlayersReady() {
  const OnlinePlayerList& l = MenuScreenRecord().playerList;
  const int32_t n = std::min(int32_t(l.playerCount), kLobbyListPlayers);
  if (n < 2) return false;
  for (int32_t j = 0; j < n; ++j) {
    if (l.playerState[j] != uint32_t(kPlayerStateReady) || l.marked[j] == 0) return false;
  }
  return true;
}

// The player's online options for the standard session it creates (the
// folder has no menu of them; the lobby reads them at the create): the
// course (choice word 2: a course record's word S) of the progress's stage,
// the time trial's, whose board the result screen's Leaderboard then pages,
// and the player's own class (choice word 3: 6), whose car the session's
// race then gives the player, the time trial's car.
constexpr int32_t kOwnClassChoice = 6;
void ChooseOnlineOptions() {
  ProgressBlock& p = Progress();
  const uint32_t tables = ScreenSetObject() + kScreenSetMenuScreen + kFrontEndRecordTables;
  const int32_t stages = TableSet(tables).stageCount;
  int32_t course = -1;
  for (int32_t i = 0; i < stages && course < 0; ++i) {
    if (GetStageField52(tables, i) == p.stageKey) course = i;
  }
  if (course >= 0) p.onlineOptions[2] = GetStageField8(tables, course);
  p.onlineOptions[3] = kOwnClassChoice;
  LogStandInCall("Front end", "the online options: course {} (stage key {}), the player's own class", course,
                 int32_t(p.stageKey));
}

// The online pressed: see kLobbyShownFrames. A lobby that does not come to
// the state the player waits for is given the B after the wait limit (the
// lobby closes, the menu comes back).
void RunOnlineVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  uint32_t since = 0, step = 0;
  if (!TakeVisitStep(pad, frame, since, step)) return;
  const int32_t state = MenuScreenRecord().lobbyState;
  const bool late = frame - since > kMapWaitLimit;
  const auto next = [&](uint32_t n) {
    Store<uint32_t>(MapStepWord(), n);
    Store<uint32_t>(MapSinceWord(), frame);
  };
  const OnlineVisit kind = OnlineVisitKind();
  switch (step) {
    case 0:
    case 1:
      if (state != (step == 0 ? kLobbyIdleState : kLobbySessionState) && !late) return;
      if (late) {
        LogStandInCall("Front end", "the online lobby did not come to state {} (it is in {}): the player presses B",
                       step == 0 ? kLobbyIdleState : kLobbySessionState, state);
        next(kOnlineBackStep);
        return;
      }
      if (step == 1) {
        next(2);
        return;
      }
      if (kind == OnlineVisit::Standard) ChooseOnlineOptions();
      SetPad(*pad, kind == OnlineVisit::Standard ? rex::input::button::kY
                   : kind == OnlineVisit::Host   ? rex::input::button::kLeftShoulder
                                                 : rex::input::button::kRightShoulder);
      LogStandInCall("Front end", "{} on the online lobby: {}",
                     kind == OnlineVisit::Standard ? "Y" : kind == OnlineVisit::Host ? "LB" : "RB",
                     kind == OnlineVisit::Join ? "quick match, ranked" : kind == OnlineVisit::Host ? "create, ranked"
                                                                                             : "create, standard");
      next(1);
      return;
    case 2:
    case 3: {
      if (frame - since < kLobbyShownFrames) return;
      if (step == 3 && kind == OnlineVisit::Join) {
        // The guest leaves the start to the host.
        LogStandInCall("Front end", "the guest waits on the online lobby for the host's start");
        next(4);
        return;
      }
      if (step == 3 && kind == OnlineVisit::Host && !SessionPlayersReady() && !late) return;
      SetPad(*pad, step == 2 ? rex::input::button::kA : rex::input::button::kBack);
      LogStandInCall("Front end", "{}", step == 2 ? "A on the online lobby: ready" : "BACK on the online lobby: start the race");
      next(step + 1);
      return;
    }
    case 4:
      // The host's start is taken once the other players' marks have
      // reached its list: BACK again a moment later while the lobby waits in
      // the session (the race, once started, leaves the menu).
      if (kind != OnlineVisit::Host || state != kLobbySessionState || late || frame - since < kLobbyShownFrames) return;
      SetPad(*pad, rex::input::button::kBack);
      Store<uint32_t>(MapSinceWord(), frame);
      return;
    case kOnlineReturnStep:
      if (state != kLobbyIdleState && !late) return;
      if (late) {
        LogStandInCall("Front end", "the online lobby did not come back to state {} (it is in {}): the player presses B",
                       kLobbyIdleState, state);
        next(kOnlineBackStep);
        return;
      }
      LogStandInCall("Front end", "the online lobby's page is back at its idle hub after the session's race");
      next(kOnlineReturnStep + 1);
      return;
    case kOnlineReturnStep + 1:
      if (frame - since >= kLobbyShownFrames) next(kOnlineBackStep);
      return;
    case kOnlineBackStep:
      SetPad(*pad, rex::input::button::kB);
      LogStandInCall("Front end", "B on the online lobby");
      next(kOnlineBackStep + 1);
      return;
    default:
      if (step > kOnlineBackStep) EndVisitOnMenu(frame);
      return;
  }
}

// The key that answers the save dialog in `state` (0: the state takes no
// answer): B is "no" to a new save on the chosen device and to the sign-in
// question, and "continue" on a removed device; START is yes, or OK.
uint16_t DialogAnswerKey(int32_t state) {
  switch (state) {
    case 8:
    case 23:
    case 25: return rex::input::button::kB;
    case 4:
    case 6:
    case 11:
    case 13:
    case 17:
    case 22:
    case 32: return rex::input::button::kStart;
    default: return 0;
  }
}

// The save dialog up: a step a frame, each view shown a moment before its
// answer (one pressed frame); nothing while an answer waits to be taken.
void AnswerDialog(rex::input::ScriptedInputDriver& pad, uint32_t frame) {
  if (Load<uint32_t>(LastStepWord()) == frame) return;
  Store<uint32_t>(LastStepWord(), frame);
  SetPad(pad, 0);
  const FrontEndScreen& s = MenuScreenRecord();
  const int32_t state = s.menuRecord.state;
  if (state != Load<int32_t>(DialogStateWord()) || Load<uint32_t>(DialogSinceWord()) == 0) {
    Store<int32_t>(DialogStateWord(), state);
    Store<uint32_t>(DialogSinceWord(), frame);
    return;
  }
  // The Save press's dialog has opened.
  if (Load<uint32_t>(PressedWord()) == kPressedSave) Store<uint32_t>(MapStepWord(), 1);
  const uint16_t key = DialogAnswerKey(state);
  if (key == 0 || s.exchangeB != 0 || frame - Load<uint32_t>(DialogSinceWord()) < kDialogShownFrames) return;
  SetPad(pad, key);
  Store<uint32_t>(DialogSinceWord(), frame);
  LogStandInCall("Front end", "{} on the save dialog (message {})", key == rex::input::button::kB ? "B" : "START",
                 int32_t(s.exchangeA));
}

// Player 1 is signed in and the main movie's sign-in and profile step has
// not run yet (it does once player 1 has a pad): a wait of at most
// kProfileWaitLimit frames.
bool ProfileStepDue(uint32_t frame) {
  const SystemServices& services = *GuestRef<SystemServices>(kSystemServices);
  if (services.signInWatch != 0 || GetPlayerSigninState(kSystemServices, int32_t(SlotController(0))) == 0) return false;
  if (Load<uint32_t>(ProfileWaitWord()) == 0) Store<uint32_t>(ProfileWaitWord(), frame);
  if (frame - Load<uint32_t>(ProfileWaitWord()) <= kProfileWaitLimit) return true;
  static StandInOnce said;
  said.Log("Front end", "the sign-in and profile step did not run: the player goes on");
  return false;
}

// Save pressed: the dialog opens (the answers are the dialog's steps),
// then, once it is closed, the player goes back left to Race and the visit
// goes on to the next press.
void RunSaveVisit(rex::input::ScriptedInputDriver* pad, uint32_t frame) {
  if (pad == nullptr) return;
  if (Load<uint32_t>(LastStepWord()) == frame) return;  // one step a frame
  Store<uint32_t>(LastStepWord(), frame);
  SetPad(*pad, 0);
  if (Load<uint32_t>(MapSinceWord()) == 0) Store<uint32_t>(MapSinceWord(), frame);
  const uint32_t step = Load<uint32_t>(MapStepWord());
  if (step == 0) {
    if (!FrontEndDialogAtRest()) {
      Store<uint32_t>(MapStepWord(), 1);
    } else if (frame - Load<uint32_t>(MapSinceWord()) > kDialogStartLimit) {
      LogStandInCall("Front end", "the save dialog did not open");
      Store<uint32_t>(MapStepWord(), 2);
    }
    return;
  }
  if (step == 1) {
    if (FrontEndDialogAtRest()) Store<uint32_t>(MapStepWord(), 2);
    return;
  }
  if (const uint32_t handle = MainMenuHandle(); handle != 0 && FocusedButton(handle) == int32_t(kSaveChoice.button)) {
    SetPad(*pad, rex::input::button::kDpadLeft);
    return;
  }
  GiveBackScriptedPad();
  ClearVisitPresses();
}

}  // namespace

bool FrontEndDialogAtRest() {
  const SaveDialogRecord& r = MenuScreenRecord().menuRecord;
  return r.finished != 0 && r.state == 0;
}

void RunStandInMenuPlayer() {
  // A key pressed in the focused window: the player takes over. Player 1
  // keeps the pad the scripted one stood for (the keyboard's), the menu
  // player leaves and the next races are the player's.
  if (rex::input::ScriptedInputDriver* pad = ScriptedMenuPad(); pad != nullptr && pad->yielded()) {
    Store<uint32_t>(PadTakenWord(), 0);
    Store<uint32_t>(FrontEndMenuPlayerHook(), 0);
    SetScriptedPlay(false);
    if (auto* log = CoreLogger()) log->info("[demo] a key was pressed in the window: the player takes the pad");
    return;
  }
  const GameObject& game = *GuestRef<GameObject>(Load<uint32_t>(kGameObjectPointer));
  const uint32_t frame = game.frameNumber;
  const int32_t phase = GuestRef<FlowModeObject>(FrontEndFlowObjectAddress())->phase;
  // The save dialog runs over the main menu, over the records screen in the
  // race slots' visit, or over the lobby's page the front end comes back on
  // after an online session's race (the lobby's close-down runs the
  // front-end menu's message list) before the player's visit of it.
  const bool dialog_shows = MainMenuHandle() != 0 || Load<uint32_t>(PressedWord()) == kPressedRaceSlots ||
                            (MenuScreenRecord().lobbyState != 0 && Load<uint32_t>(PressedWord()) == 0);
  if (dialog_shows && !FrontEndDialogAtRest()) Store<uint32_t>(DialogBusyFrameWord(), frame);
  // A visit of the menu is a run of its poll's frames: one press a visit.
  if (phase != kMenuPollPhase) {
    // Back after a race of its list, the player saves first; after the
    // first, it also visits the race slots; after the time trial, it opens
    // the records screen, whose board now holds the trial's runs.
    if (Load<uint32_t>(PressedWord()) == kPressedRace) {
      Store<uint32_t>(SaveDueWord(), 1);
      if (Load<uint32_t>(RaceSlotsDoneWord()) == 0) Store<uint32_t>(RaceSlotsDueWord(), 1);
      // (The race pressed is the event before the list's next.)
      const int32_t next = Load<int32_t>(FrontEndEventIndexAddress());
      const int32_t raced = next > 0 && next <= kFrontEndEventCount ? next - 1 : kFrontEndEventCount - 1;
      if (kFrontEndEvents[raced].raceType == kRaceTypeTimeTrial) Store<uint32_t>(RecordsDueWord(), 1);
    }
    GiveBackScriptedPad(Load<uint32_t>(PressedWord()) == kPressedOnline);
    ClearVisitPresses();
    return;
  }
  rex::input::ScriptedInputDriver* pad = ScriptedMenuPad();
  if (pad != nullptr && dialog_shows && !FrontEndDialogAtRest()) {
    AnswerDialog(*pad, frame);
    return;
  }
  // Back from an online session's race the screen's entry opens the lobby's
  // page in the main menu's place: the player's visit of the lobby goes on
  // there, to its B.
  if (pad != nullptr && Load<uint32_t>(PressedWord()) == 0 && MainMenuHandle() == 0 &&
      MenuScreenRecord().lobbyState != 0 && ScreenSetActivity().state == kScreenSetRunning) {
    TakeScriptedPad();
    Store<uint32_t>(PressedWord(), kPressedOnline);
    Store<uint32_t>(MapStepWord(), kOnlineReturnStep);
    LogStandInCall("Front end", "the front end is back on the online lobby's page (lobby state {})",
                   int32_t(MenuScreenRecord().lobbyState));
  }
  if (Load<uint32_t>(PressedWord()) == kPressedSave) {
    RunSaveVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedMap) {
    RunMapVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedRecords) {
    RunRecordsVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedRaceSlots) {
    RunRaceSlotsVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedArcade) {
    RunArcadeVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedGarage) {
    RunGarageVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) == kPressedOnline) {
    RunOnlineVisit(pad, frame);
    return;
  }
  if (Load<uint32_t>(PressedWord()) != 0) {
    if (pad != nullptr && Load<uint32_t>(PadTakenWord()) != 0) {
      SetPad(*pad, 0);
      if (frame - Load<uint32_t>(PressFrameWord()) >= kPressShownFrames) GiveBackScriptedPad();
    }
    return;
  }
  const uint32_t handle = MainMenuHandle();
  if (pad == nullptr) {
    static StandInOnce said;
    said.Log("Front end", "the program has no input system: the player presses nothing");
    return;
  }
  if (handle == 0) return;
  if (ScreenSetActivity().state != kScreenSetRunning || game.settleFrames != 0 || !MenuOnScreen(frame)) return;
  const uint32_t choice_step = Load<uint32_t>(ChoiceWord());
  const bool save = Load<uint32_t>(SaveDueWord()) != 0;
  const bool slots = !save && Load<uint32_t>(RaceSlotsDueWord()) != 0;
  const bool records = !save && !slots && Load<uint32_t>(RecordsDueWord()) != 0;
  const uint32_t visit = VisitOfStep(choice_step);
  const bool online = !save && !slots && !records && choice_step == OnlineVisitStep();
  const MenuChoice choice = save ? kSaveChoice : slots || records ? kRecordsChoice : online ? kOnlineChoice : ChoiceOf(visit);
  const bool race = !save && !slots && !records && !online && choice_step >= ChoicesBeforeRaces();
  // Player 1's pad taken, the profile step (the device choice and the
  // progress load) runs first.
  if (Load<uint32_t>(StepWord()) > 0 && ProfileStepDue(frame)) return;
  if (Load<uint32_t>(LastStepWord()) == frame) return;  // one step a frame
  Store<uint32_t>(LastStepWord(), frame);
  const uint32_t step = Load<uint32_t>(StepWord());
  Store<uint32_t>(StepWord(), step + 1);
  if (step == 0) TakeScriptedPad();
  // A race's set-up that the race menus would leave, as its way to the
  // button begins (player 2's pad makes Two players available); once until
  // its press, should the visit be cut short.
  if (race && Load<int32_t>(VisitEventWord()) == 0) {
    Store<int32_t>(VisitEventWord(), Load<int32_t>(FrontEndEventIndexAddress()) + 1);
    ConfirmStandInRace();
  }
  // A pressed frame after each idle one.
  if (step % 2 == 0) {
    SetPad(*pad, 0);
    return;
  }
  const int32_t focused = FocusedButton(handle);
  const MenuPlace from = MenuPlaceOf(focused), to = MenuPlaceOf(int32_t(choice.button));
  if (focused != int32_t(choice.button) && from.row >= 0) {
    uint16_t press = 0;
    uint32_t count = 0;
    if (from.row != to.row) {
      const bool down = from.row < to.row;
      press = down ? rex::input::button::kDpadDown : rex::input::button::kDpadUp;
      count = down ? DownsWord() : UpsWord();
    } else {
      const bool right = from.column < to.column;
      press = right ? rex::input::button::kDpadRight : rex::input::button::kDpadLeft;
      count = right ? RightsWord() : LeftsWord();
    }
    SetPad(*pad, press);
    Store<uint32_t>(count, Load<uint32_t>(count) + 1);
    return;
  }
  // The menu shows the focused button a moment before the press.
  const uint32_t shown = Load<uint32_t>(ShownWord());
  Store<uint32_t>(ShownWord(), shown + 1);
  if (shown < kFocusShownSteps) return;
  SetPad(*pad, rex::input::button::kA);
  LogStandInCall("Front end", "{} on \"{}\"", PressPath(), choice.label);
  const uint32_t pressed = save                                ? kPressedSave
                           : slots                             ? kPressedRaceSlots
                           : records                           ? kPressedRecords
                           : race                              ? kPressedRace
                           : visit == kMapChoiceStep           ? kPressedMap
                           : visit == kRecordsChoiceStep       ? kPressedRecords
                           : visit == kArcadeChoiceStep        ? kPressedArcade
                           : visit == kGarageChoiceStep        ? kPressedGarage
                           : online                            ? kPressedOnline
                                                               : kPressedChoice;
  Store<uint32_t>(PressedWord(), pressed);
  Store<int32_t>(VisitEventWord(), 0);
  Store<uint32_t>(PressFrameWord(), frame);
  if (save) {
    Store<uint32_t>(SaveDueWord(), 0);
  } else if (slots) {
    Store<uint32_t>(RaceSlotsDueWord(), 0);
    Store<uint32_t>(RaceSlotsDoneWord(), 1);
  } else if (records) {
    Store<uint32_t>(RecordsDueWord(), 0);
  } else {
    Store<uint32_t>(ChoiceWord(), choice_step + 1);
  }
}

void WriteFlowScriptImageData() {
  for (int32_t mode = 0; mode < kFlowModeCount; ++mode) std::memset(GuestToHost(FlowEntryTableAddress(mode)), 0, kFlowScriptRoom);
  for (int32_t mode = 0; mode < kFlowModeCount; ++mode) {
    const uint32_t entries = FlowEntryTableAddress(mode);
    const uint32_t script = FlowScriptAddress(mode);
    if (mode == 2) WriteRaceFlowBScript(entries, script);
    if (mode == 3) WriteRaceFlowCScript(entries, script);
    // Mode 0's script runs on into mode 1's room (race flow A has its own).
    const uint32_t room = mode == 0 ? kFrontEndScriptRoom : kFlowScriptRoom - (script - entries);
    uint32_t size = 0;
    for (const ScriptSection& section : ScriptOf(mode)) size += uint32_t(section.bytes.size());
    if (size > room) {
      if (auto* log = CoreLogger()) log->critical("[flow] mode {}'s script ({} bytes) does not fit its {} bytes", mode, size, room);
      continue;
    }
    uint32_t offset = 0;
    for (const ScriptSection& section : ScriptOf(mode)) {
      std::memcpy(GuestToHost(script + offset), section.bytes.data(), section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase), uint16_t(offset));
      offset += uint32_t(section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase) + 2, uint16_t(offset));
    }
  }
}

void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDestroyRaceHudElementsAddress, &rex::GuestAdapter<&DestroyRaceHudElements>);
  RegisterClassTable(builder, kHandlerSlots);
}

}  // namespace game
