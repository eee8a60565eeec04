/*
 * Runs the two-player race as flow mode 2, from its preparation to the return to the front end. A
 * byte script names, for each phase and event, the numbered handlers to run and the phase to set
 * next; the handlers answer by posting events back to that script. They share a few words in the
 * mode object: the race controller's address, the player who asked for the hold, the finished byte
 * and the message context. Script, class table and routine addresses are written and registered
 * apart from the object's construction.
 */
#include "game/game_flow/race_flow_b.h"

#include <cstring>

#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/selection_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_state.h"
#include "game/hud/race_hud_base.h"
#include "game/online/presence.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_state.h"
#include "game/support/class_table.h"
#include "race_flow_shared.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using namespace race_flow;

// A bit mask tested against the pad's pressed word, not a button number.
constexpr uint32_t kHoldButton = 0x0008;
constexpr uint8_t kAbsentPadState = 4;
constexpr uint8_t kNoUser = 0xFF;
// The two-player race's chain and its menu page after the race.
constexpr int32_t kTwoPlayerChain = 2;
constexpr int32_t kTwoPlayerMenuPage = 6;

// Zero means that no race controller exists. SetRaceFlowPresenceB clears the word and
// CreateRaceElements passes its address to CreateController, so a handler that works on the race
// has to test for zero first.
uint32_t HeldController(uint32_t mode) { return Load<uint32_t>(mode + kRaceFlowBControllerOffset); }
// Says what a message is laid over: 0 is the running race (RunRaceB), 1 the held race
// (RunHeldRaceB), 2 the result screen (RunResultScreenB). Each of them stores its value every time
// it runs, and the three message handlers read it back.
int32_t MessageContext(uint32_t mode) { return Load<int32_t>(mode + kRaceFlowBMessageContextOffset); }
void SetMessageContext(uint32_t mode, int32_t context) { Store<int32_t>(mode + kRaceFlowBMessageContextOffset, context); }
uint32_t MenuScreen() { return RaceMenuScreenB(); }
void SetScreenSetSelector(int32_t selector) { Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, selector); }

// A player who asks for a hold: the hold button pressed, no user behind the
// pad (the claim table is read whatever the record's follow flag says), or
// the pad gone.
bool AsksForHold(int player) {
  // The cast keeps the low byte of the claim entry, so an entry of -1 becomes 255 and matches
  // kNoUser. Compared without the cast, a signed -1 would stay -1 and not match.
  const PadChannel& c = GuestRef<ControllerRecord>(ControllerRecordAddress(player))->channel;
  return (c.pressed & kHoldButton) != 0 || uint8_t(PadClaimEntry(c.slot)) == kNoUser || c.kind == kAbsentPadState;
}

void CreateRaceElements(uint32_t mode) {
  CreateRaceHudElement(kRaceFlowBHudElementSize, kTwoPlayerRaceHudClassTable);
  CreateController(mode + kRaceFlowBControllerOffset);
}

constexpr ClassSlot kClassSlots[kFlowModeSlotCount] = {
    MakeClassSlot<&EnterFlowMode>(), MakeClassSlot<&UpdateRaceFlowB>(), MakeClassSlot<&ExitFlowMode>(),
    MakeClassSlot<&RunFlowCommand>(), MakeClassSlot<&DispatchFlowPhaseHandler>()};

// The position in this array is the handler number that the script's run entries use, and also the
// number of the phase whose setting runs the handler. Inserting or moving an entry therefore
// redirects every script byte behind it; a free number keeps its place with EmptyRaceFlowHandler.
constexpr ClassSlot kHandlers[kRaceFlowAHandlers] = {
    MakeClassSlot<&SetRaceFlowPresenceB>(),       // 0
    MakeClassSlot<&BeginRacePreparation>(),       // 1
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 2
    MakeClassSlot<&ShowLoadingScreen>(),          // 3
    MakeClassSlot<&StartRaceLoadTasksB>(),        // 4
    MakeClassSlot<&LoadRaceMenuMovieB>(),         // 5
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 6
    MakeClassSlot<&BindRaceData>(),               // 7
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 8
    MakeClassSlot<&CreateRaceB>(),                // 9
    MakeClassSlot<&LetLoadingScreenFinish>(),     // 10
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 11
    MakeClassSlot<&ResumeRace>(),                 // 12
    MakeClassSlot<&RunRaceB>(),                   // 13
    MakeClassSlot<&ResetFullScreenView>(),        // 14
    MakeClassSlot<&FinishRaceB>(),                // 15
    MakeClassSlot<&WaitCountdownForResultB>(),    // 16
    MakeClassSlot<&DeleteHudAndControllerA>(),    // 17
    MakeClassSlot<&HoldRaceForMenuB>(),           // 18
    MakeClassSlot<&RunRaceMenuB>(),               // 19
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 20
    MakeClassSlot<&QuitRaceB>(),                  // 21
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 22
    MakeClassSlot<&DeleteRaceControllerPhaseA>(), // 23
    MakeClassSlot<&EndRaceEarlyB>(),              // 24
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 25
    MakeClassSlot<&TearDownRaceB>(),              // 26
    MakeClassSlot<&DestroyRaceStateStep>(),       // 27
    MakeClassSlot<&PostContinueEvent>(),          // 28
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 29
    MakeClassSlot<&RestartRaceB>(),               // 30
    MakeClassSlot<&PostContinueEvent>(),          // 31
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 32
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 33
    MakeClassSlot<&RunHeldRaceB>(),               // 34
    MakeClassSlot<&ResetFullScreenView>(),        // 35
    MakeClassSlot<&EndRaceForResults>(),          // 36
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 37
    MakeClassSlot<&DeleteHudThenControllerA>(),   // 38
    MakeClassSlot<&CaptureFinishedRaceB>(),       // 39
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 40
    MakeClassSlot<&ResetFullScreenView>(),        // 41
    MakeClassSlot<&CloseResultScreenMovies>(),    // 42
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 43
    MakeClassSlot<&RunResultScreenB>(),           // 44
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 45
    MakeClassSlot<&OpenConnectionMessage>(),      // 46
    MakeClassSlot<&WaitConnectionMessageB>(),     // 47
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 48
    MakeClassSlot<&ChooseAfterResultB>(),         // 49
    MakeClassSlot<&FreeRaceCapture>(),            // 50
    MakeClassSlot<&ShowMessageB>(),               // 51
    MakeClassSlot<&RunMessageB>(),                // 52
    MakeClassSlot<&LeaveMessageB>(),              // 53
    MakeClassSlot<&RequestFrontEndFlow>(),        // 54
};
constexpr ClassSlot kOtherSlots[] = {MakeClassSlot<&ConstructRaceFlowB>()};

// Mode 2's script, as mode 1's: phase 0 sets the presence (0) and goes on
// to the preparation (1); phase 3 loads chain 2 behind the loading screen
// (4); phase 2 lets the loading screen finish (10); phase 8 loads the race
// menu's movie (5) and binds the race data (7) on its entry event; 9
// creates the race, 12 resumes it and 13 steps it every frame. A hold (4)
// goes to phase 18 (the race held for the menu), whose menu (19) resumes the
// race (8: phase 12) or quits it (9 or 10: phase 21, which tears it down
// once the countdown has run out). The finished race (15) waits for the
// countdown (16) and writes the capture (39); phase 20 restarts the result
// screen's movies and enters it (42, on its entry event) and goes to phase
// 14, the result screen, stepped every frame (44) until it has its answer
// (3), which is taken (49): either choice (10, 9) tears the race down (26);
// phase 11 returns to the front end (54).
constexpr uint8_t kPhase0[] = {C(0), kRun, 0, C(1), kSet, 1};
// Read this as: on event 1 run handler 1, on event 3 set phase 3. Setting a phase also runs the
// handler of the same number, so ShowLoadingScreen (3) starts here without a run entry of its own.
constexpr uint8_t kPhase1[] = {C(1), kRun, 1, C(3), kSet, 3};
constexpr uint8_t kPhase3[] = {C(1), kRun, 4, C(3), kSet, 2};
constexpr uint8_t kPhase2[] = {C(1), kRun, 10, C(3), kSet, 8};
constexpr uint8_t kPhase8[] = {C(0), kRun, 5, kRun, 7, kSet, 9};
constexpr uint8_t kPhase9[] = {C(1), kSet, 12};
constexpr uint8_t kPhase12[] = {C(1), kSet, 13};
// Setting 15 runs FinishRaceB and setting 18 runs HoldRaceForMenuB, once each, before the new
// phase gets its own events.
constexpr uint8_t kPhase13[] = {C(1), kRun, 13, C(3), kSet, 15, C(4), kSet, 18};
constexpr uint8_t kPhase18[] = {C(1), kSet, 19};
constexpr uint8_t kPhase19[] = {C(1), kRun, 19, C(8), kSet, 12, C(9), kSet, 21, C(10), kSet, 21};
constexpr uint8_t kPhase21[] = {C(1), kRun, 22, C(3), kRun, 26, kSet, 11};
constexpr uint8_t kPhase15[] = {C(1), kSet, 16};
// Both events lead to phase 20, but only event 3 passes through handler 39, which writes the
// capture.
constexpr uint8_t kPhase16[] = {C(1), kRun, 16, C(3), kRun, 39, kSet, 20, C(7), kSet, 20};
constexpr uint8_t kPhase20[] = {C(0), kRun, 42, C(3), kSet, 14};
// Handler 49 leaves the phase as it is. The event it posts comes back to this section, where 10
// and 9 both tear the race down before phase 11 asks for the front end.
constexpr uint8_t kPhase14[] = {C(1), kRun, 44, C(3), kRun, 49, C(10), kRun, 26, kSet, 11, C(9), kRun, 26, kSet, 11};
constexpr uint8_t kPhase11[] = {C(1), kRun, 54};
// Each section carries its phase number, so the order of this list need not be numeric.
constexpr RaceFlowScriptSection kScript[] = {
    Section(0, kPhase0),   Section(1, kPhase1),   Section(3, kPhase3),   Section(2, kPhase2),   Section(8, kPhase8),
    Section(9, kPhase9),   Section(12, kPhase12), Section(13, kPhase13), Section(18, kPhase18), Section(19, kPhase19),
    Section(21, kPhase21), Section(15, kPhase15), Section(16, kPhase16), Section(20, kPhase20), Section(14, kPhase14),
    Section(11, kPhase11),
};
// The room is counted from the entry table, which lies in front of the script, so the distance
// between the two is taken off before the script's size is compared. Mode 0's addresses stand for
// the layout of each mode.
static_assert(ScriptBytes(kScript) <= kFlowScriptRoom - (FlowScriptAddress(0) - FlowEntryTableAddress(0)));

}  // namespace

uint32_t RaceFlowBObject() { return FlowModeObjectAddress(2); }

// Allocated on the first call and kept for the life of the program, with four bytes for a slot.
// The slots are filled by WriteRaceFlowBTables, not here.
uint32_t RaceFlowBClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

void ConstructRaceFlowB() {
  ConstructRaceFlowObject(RaceFlowBObject(), RaceFlowBClassTable(), FlowEntryTableAddress(2), FlowScriptAddress(2), kHandlers);
}

uint32_t UpdateRaceFlowB(uint32_t mode) {
  StepRaceFlowActivities(mode);
  // Mode 2 does not service the online manager: a lost Live connection only
  // ends its session for the flows.
  const SystemServices& s = System();
  // The change mark is read but not cleared, so the session byte is cleared again on each update
  // while both conditions hold.
  if (s.liveConnected == 0 && s.liveConnectionChanged == 1) ClearOnlineSessionByte();
  return 0;
}

// Clearing the controller word first makes HeldController answer 0 until CreateRaceElements has
// run, so a stale address from an earlier race is not used. The presence is set for race kind 3
// alone.
uint32_t SetRaceFlowPresenceB(uint32_t mode, int32_t) {
  Store<uint32_t>(mode + kRaceFlowBControllerOffset, 0);
  if (RaceKind() == 3) SetPresence5WithContext2(GameRaceSetup().players[0].words[kEntryPresenceContext / 4]);
  return 0;
}

uint32_t StartRaceLoadTasksB(uint32_t mode, int32_t) {
  StartRaceLoadTasksWith(mode, kTwoPlayerChain, true);
  return 0;
}

uint32_t LoadRaceMenuMovieB(uint32_t, int32_t) {
  LoadRaceMenuMovieInto(MenuScreen());
  return 0;
}

uint32_t CreateRaceB(uint32_t mode, int32_t) {
  SetRaceEndedFlag(HeldController(mode), 0);
  CreateRaceElements(mode);
  return 0;
}

// One frame of the race: the controller is stepped first, and a nonzero result posts the end of
// the race. The requests to interrupt it are looked at afterwards, so they act on the state this
// frame has produced.
uint32_t RunRaceB(uint32_t mode, int32_t) {
  SetMessageContext(mode, 0);
  const uint32_t controller = HeldController(mode);
  if (controller == 0) {
    // Without a controller there is no race to run: it is over.
    Post(mode, kRaceEventContinue);
    return 0;
  }
  TakeRaceMusicRequest(controller);
  if (UpdateController(controller) != 0) Post(mode, kRaceEventContinue);
  const bool hold = HoldAllowed(controller);
  if (AsksForHold(0) || AsksForHold(1)) {
    if (hold) {
      // Player 0 wins when both ask in the same frame. If only the second player asks, 1 is stored
      // and HoldRaceForMenuB later passes 1 + 1 = 2 to the menu screen.
      Store<int32_t>(mode + kRaceFlowBHoldingPlayerOffset, AsksForHold(0) ? 0 : 1);
      Post(mode, kRaceBEventHold);
    }
    // Leaves even when the hold is not allowed, so the system UI, sign-in and invitation checks
    // are skipped in a frame where a player asks for one.
    return 0;
  }
  if (System().systemUiShowing == 1 && hold) Post(mode, kRaceBEventHold);
  bool stop = false;
  SignInCheck(mode, hold, stop, kRaceBEventSignIn);
  InvitationCheck(mode, hold, kRaceBEventInvitation);
  return 0;
}

// Runs once, when phase 15 is set. It closes the race but keeps the controller, which
// TearDownRaceB handles later, and starts the countdown that WaitCountdownForResultB waits for.
uint32_t FinishRaceB(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // EndRaceEarlyB reads this byte so that it does not finish the same controller a second time.
  Store<uint8_t>(mode + kRaceFlowBFinishedOffset, 1);
  const uint32_t controller = HeldController(mode);
  if (controller != 0) FinishController(controller);
  if (RaceHasNoRecord()) {
    PollStream();
  } else {
    SetRenderViewState();
  }
  if (controller != 0) {
    // Both words are copied out of the controller while it still exists. RunHeldRaceB and
    // FillTwoPlayerResultRecord take the active player from the race setup, not from the
    // controller.
    GameRaceSetup().presetLength = Load<uint32_t>(controller + 816);
    GameRaceSetup().controllingSlot = Load<uint32_t>(controller + 832);
  }
  NotifyHudRaceEnd();
  MarkRaceRecordEnded(controller);
  SetCountdown();
  return 0;
}

uint32_t WaitCountdownForResultB(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // Nothing is posted until the countdown is done, which keeps the flow in phase 16. A race
  // without a record posts its own event so that the script can go past the capture.
  if (CountdownDone()) Post(mode, RaceHasNoRecord() ? int32_t(kRaceBEventNoRecord) : int32_t(kRaceEventContinue));
  return 0;
}

// Sets the pause flag and stops the vibration of both pads, since either player may have caused
// the hold, before the menu's movies are restarted.
uint32_t HoldRaceForMenuB(uint32_t mode, int32_t) {
  Game().pauseFlagA = 1;
  StopVibration(ChannelOf(ControllerRecordAddress(0)));
  StopVibration(ChannelOf(ControllerRecordAddress(1)));
  const int32_t holding = Load<int32_t>(mode + kRaceFlowBHoldingPlayerOffset);
  SetSelectionPadMode(MenuScreen(), 0, holding + 1);
  RestartScreenMovies(MenuScreen());
  return 0;
}

uint32_t RunRaceMenuB(uint32_t mode, int32_t) {
  // The controller is still stepped while the menu is up, but its result is dropped: the end of
  // the race is not posted from here.
  if (const uint32_t controller = HeldController(mode); controller != 0) UpdateController(controller);
  if (UpdateScreenMovies(MenuScreen()) != 0) {
    // The selection is read only after the screen reports an answer. Entry 0 resumes the race,
    // while 1 and 2 both quit it; entry 2 also sets the screen-set selector to 6 first, so that
    // the page is chosen before the flow leaves.
    switch (Load<int32_t>(MenuScreen() + kSelectionScreenSelection)) {
      case 0: Post(mode, kRaceBEventMenuFirst); break;
      case 1: Post(mode, kRaceBEventMenuSecond); break;
      case 2:
        SetScreenSetSelector(kTwoPlayerMenuPage);
        Post(mode, kRaceBEventMenuPage);
        break;
      default: break;
    }
  }
  bool stop = false;
  SignInCheck(mode, true, stop, kRaceBEventSignIn);
  InvitationCheck(mode, true, kRaceBEventInvitation);
  return 0;
}

// The quit path started by setting phase 21. The closing steps need a controller and are skipped
// without one, but the countdown starts in both cases, because the script waits for it before the
// teardown.
uint32_t QuitRaceB(uint32_t mode, int32_t) {
  PollStream();
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    FinishController(controller);
    SetRenderViewState();
    SaveRaceModeWord();
    NotifyHudRaceEnd();
    MarkRaceRecordEnded(controller);
  }
  SetCountdown();
  return 0;
}

// Unlike QuitRaceB, it tells the HUD of the end even without a controller, and it finishes the
// controller only if FinishRaceB has not done so.
uint32_t EndRaceEarlyB(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    PollStream();
    if (Load<uint8_t>(mode + kRaceFlowBFinishedOffset) == 0) {
      FinishController(controller);
      SetRenderViewState();
    }
  }
  NotifyHudRaceEnd();
  SetCountdown();
  return 0;
}

uint32_t TearDownRaceB(uint32_t mode, int32_t) {
  TearDownRace(mode + kRaceFlowBControllerOffset, MenuScreen());
  return 0;
}

// Makes the race state anew before the HUD element and the controller, the same two that
// CreateRaceB makes.
uint32_t RestartRaceB(uint32_t mode, int32_t) {
  CreateRaceState();
  CreateRaceElements(mode);
  return 0;
}

uint32_t RunHeldRaceB(uint32_t mode, int32_t) {
  SetMessageContext(mode, 1);
  const uint32_t controller = HeldController(mode);
  if (controller == 0) return 0;
  if (UpdateController(controller) != 0) Post(mode, kRaceEventContinue);
  const bool allowed = ButtonAllowed(controller);
  // The record of the active controller; an index outside the four records
  // presses nothing.
  const int32_t active = GameRaceSetup().controllingSlot;
  if (active >= 0 && active < kControllerRecordCount) {
    const uint32_t record = ControllerRecordAddress(active);
    // Confirm or cancel by the active player counts only while the race mode allows the button;
    // both post the same event.
    if ((IsConfirmPressed(record) != 0 || IsCancelPressed(record) != 0) && allowed) {
      PollStream();
      Post(mode, kRaceBEventResultButton);
    }
  }
  bool stop = false;
  SignInCheck(mode, allowed, stop, kRaceBEventSignIn);
  InvitationCheck(mode, allowed, kRaceBEventInvitation);
  return 0;
}

uint32_t CaptureFinishedRaceB(uint32_t, int32_t) {
  ResetFullScreenView();
  // The record is filled only when the capture was made for a signed-in player. The mode word and
  // the countdown follow in either case.
  if (CaptureRaceOfSignedInPlayer()) FillTwoPlayerResultRecord();
  SaveRaceModeWord();
  SetCountdown();
  return 0;
}

void FillTwoPlayerResultRecord() {
  const uint32_t result = RaceResultRecord();
  Store<int32_t>(result + kResultRaceKind, RaceKind());
  Store<uint32_t>(result + kResultRecordRow, GameRaceSetup().course.courseKey);
  // The active player's entry; an index outside the players' entries reads
  // nothing.
  const int32_t active = GameRaceSetup().controllingSlot;
  const bool inside = active >= 0 && active < kControllerRecordCount;
  // Entry 0 is bound for an index outside the range merely to give the reference a target. With an
  // index of -1 the class and car keys below are stored as 0, not as player 0's keys. The key
  // constants are byte offsets, hence the division by 4.
  const CarEntryRecord& entry = GameRaceSetup().players[inside ? active : 0];
  Store<uint32_t>(result + kResultRecordColumn, inside ? entry.words[kEntryClassKey / 4] : 0u);
  Store<uint32_t>(result + kResultPlayerWord, inside ? entry.words[kEntryCarKey / 4] : 0u);
  Store<int32_t>(result + kResultTimeWord, Results().recordTotal);
  StoreActiveUserName(result + kResultUserName);
}

uint32_t RunResultScreenB(uint32_t mode, int32_t) {
  SetMessageContext(mode, 2);
  if (ScriptedPlay()) PressStandInResultContinue(ResultScreen());
  RunResultScreenChecks(mode, kRaceBEventSignIn, kRaceBEventInvitation);
  return 0;
}

uint32_t WaitConnectionMessageB(uint32_t mode, int32_t) {
  // The result screen keeps moving behind the message until the message activity is done.
  UpdateScreenMovies(ResultScreen());
  const uint32_t message = MessageActivityObject();
  if (GuestRef<ActivityObject>(message)->done == 0) return 0;
  RearmMessageActivity(message);
  SetScreenHold(ResultScreen(), 0);
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t ChooseAfterResultB(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // Entry 0 selects page 6 and posts the page event, entry 1 posts the second event and leaves the
  // selector alone. Another value posts nothing, so phase 14 goes on.
  switch (Load<int32_t>(ResultScreen() + kSmallListSelectionWord)) {
    case 0:
      SetScreenSetSelector(kTwoPlayerMenuPage);
      Post(mode, kRaceBEventMenuPage);
      break;
    case 1: Post(mode, kRaceBEventMenuSecond); break;
    default: break;
  }
  return 0;
}

uint32_t ShowMessageB(uint32_t mode, int32_t) {
  ShowMessageOver(MessageContext(mode));
  return 0;
}

uint32_t RunMessageB(uint32_t mode, int32_t) {
  // The controller is handed over as well, since a message over the race has a race behind it and
  // one over the result screen does not need it.
  RunMessageOver(mode, MessageContext(mode), HeldController(mode));
  return 0;
}

uint32_t LeaveMessageB(uint32_t mode, int32_t) {
  LeaveMessageOver(MessageContext(mode));
  return 0;
}

// Only writes the script's bytes and entry table; the handler numbers in them are resolved through
// kHandlers, given to the object by ConstructRaceFlowB.
void WriteRaceFlowBScript(uint32_t entries, uint32_t script) {
  WriteScriptSections(entries, script, kScript);
}

void WriteRaceFlowBTables() { WriteClassTable(RaceFlowBClassTable(), kClassSlots); }

void RegisterRaceFlowBRoutines(rex::FunctionTableBuilder& builder) {
  // All three arrays are registered because their routines are reached through slot addresses and
  // not by direct calls.
  RegisterClassTable(builder, kClassSlots);
  RegisterClassTable(builder, kHandlers);
  RegisterClassTable(builder, kOtherSlots);
}

}  // namespace game
