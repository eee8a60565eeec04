/*
 * Runs the online race as flow mode 3 and keeps the online manager serviced around it. A byte
 * script drives numbered handlers, which load and start the race, wait for the peers, step the
 * race and its panel, show the result and leave the session. The leave flag and leave mode in the
 * mode object link these parts: the panel, a lost link, a sign-in change or an invitation set
 * them, and LeaveOnlineRace later reads them to decide whether the session is closed.
 * FinishOnlineRace has to run before that, because it resets the leave step and starts the
 * countdown.
 */
#include "game/game_flow/race_flow_c.h"

#include <cstring>

#include "game/controllers/controller_record.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/race_pause_menu.h"
#include "game/online/presence.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "game/online_manager/online_manager_object.h"
#include "game/race/race_controller.h"
#include "game/save_data/progress_block.h"
#include "game/screen_elements/screen_element.h"
#include "game/session_transport/messages.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/support/class_table.h"
#include "race_flow_shared.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using namespace race_flow;

// Indexes into the manager's virtual table, not offsets. The two routines bracket a frame:
// UpdateRaceFlowC calls slot 3 first and slot 16 last.
constexpr uint32_t kOnlineManagerStepInSlot = 3;
constexpr uint32_t kOnlineManagerStepOutSlot = 16;
constexpr uint32_t kOnlinePresenceWordA = 144;
constexpr uint32_t kOnlinePresenceWordB = 40;
constexpr uint32_t kProgressPresenceA = offsetof(ProgressBlock, progressionWords31);
constexpr uint32_t kProgressPresenceB = offsetof(ProgressBlock, pendingProgressCounter);
constexpr uint32_t kMenuCommandOnlinePresence = 8;
// The controller's online-lost mark and leave word, the object at its word
// +784 with its leave word +816.
constexpr uint32_t kControllerOnlineLost = 764;
constexpr uint32_t kControllerLeaveWord = 844;
constexpr uint32_t kControllerLeaveObject = 784;
constexpr uint32_t kLeaveObjectWord = 816;
// The race mode's word that keeps the panel closed.
constexpr uint32_t kRaceModePanelLock = 852;
constexpr uint32_t kPlayerRecordState = 80;
constexpr uint32_t kPanelButton = 0x0008;
constexpr uint8_t kAbsentPadState = 4;
constexpr uint8_t kNoUser = 0xFF;
constexpr int32_t kOnlineRaceChain = 3;

uint32_t HeldController(uint32_t mode) { return Load<uint32_t>(mode + kRaceFlowCControllerOffset); }
// The flag has two uses: during the race it says that the panel is open, and afterwards it tells
// LeaveOnlineRace that there is something to leave.
uint8_t LeaveFlag(uint32_t mode) { return Load<uint8_t>(mode + kRaceFlowCLeaveFlagOffset); }
void SetLeaveFlag(uint32_t mode, uint8_t flag) { Store<uint8_t>(mode + kRaceFlowCLeaveFlagOffset, flag); }
// Asks for the session to be closed: mode 2 is the one for which LeaveOnlineRace ends the session
// and waits for it. Mode 1 closes the panel and goes on, mode 3 goes on without ending the
// session.
void Leave(uint32_t mode) {
  SetLeaveFlag(mode, 1);
  Store<int32_t>(mode + kRaceFlowCLeaveModeOffset, 2);
}
int32_t LeaveMode(uint32_t mode) { return Load<int32_t>(mode + kRaceFlowCLeaveModeOffset); }
int32_t MessageContext(uint32_t mode) { return Load<int32_t>(mode + kRaceFlowCMessageContextOffset); }
// The value last stored in the mode object, which may be older than what ReadOnlineState would
// return now. CheckOnlineRaceState and LeaveOnlineRace refresh it.
int32_t OnlineState(uint32_t mode) { return Load<int32_t>(mode + kRaceFlowCOnlineStateOffset); }
bool ConnectionLost(uint32_t mode) { return Load<uint8_t>(mode + kRaceFlowCConnectionLostOffset) != 0; }
void SetScreenSetSelector(int32_t selector) { Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, selector); }
int32_t RaceType() { return Load<int32_t>(kProgressBlock + kProgressRaceTypeOffset); }
// The screen after the race by the race type: `four` for type 4, `five`
// for type 5, 2 for the others.
int32_t ScreenOfRaceType(int32_t four, int32_t five) {
  // With the arguments 7 and 9, type 4 gives 7, type 5 gives 9 and type 1 gives 2.
  const int32_t type = RaceType();
  return type == 4 ? four : type == 5 ? five : 2;
}
bool LinkLost() {
  const SystemServices& s = System();
  // Both words have to agree: no link now, and the mark that it went down. OpenOnlineLostMessage
  // clears the mark, after which this answers false.
  return s.linkState == 0 && s.linkDown == 1;
}
// The online manager's state word (0 without a manager: offline).
int32_t ReadOnlineState() {
  const uint32_t manager = OnlineManagerObject();
  return manager != 0 ? int32_t(OnlineManagerGet96(manager)) : 0;
}
// The session transport and its peer network (0 without a manager).
uint32_t Transport() {
  const uint32_t manager = OnlineManagerObject();
  return manager != 0 ? OnlineManagerGet24(manager) : 0;
}
uint32_t OnlinePeerNetwork() {
  const uint32_t transport = Transport();
  // The network lies inside the transport object, so its address is computed and not loaded. The
  // test for zero comes first, as otherwise a missing transport would give a small nonzero
  // address.
  return transport != 0 ? transport + kTransportPeerNetworkOffset : 0;
}
void MarkOnlineLost(uint32_t controller) {
  if (controller != 0) Store<uint32_t>(controller + kControllerOnlineLost, 1);
}
void CallManagerSlot(uint32_t slot) {
  // Does nothing without a manager, so callers need not test for one.
  if (const uint32_t manager = OnlineManagerObject(); manager != 0) CallGuest(VirtualRoutine(manager, slot), manager);
}
// The stop is allowed while the race mode's hold word (+776) is set, or,
// once the race has ended normally (game-state +214536), its button word
// (+848).
bool StopAllowed(uint32_t controller) {
  return GameRaceSetup().presentation != 0 ? ButtonAllowed(controller) : HoldAllowed(controller);
}
const PadChannel& FirstPad() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel; }
void StopFirstVibration() { StopVibration(ChannelOf(ControllerRecordAddress(0))); }
// The message screen's movies and handles released (variant `lost`), then
// a new run of the message activity.
void OpenMessage(uint32_t variant) {
  RestartScreenMovies(RaceMessageScreen());
  // The variant chooses the text and is set before the activity is asked to start. Callers then
  // poll MessageDone from a later handler.
  ShowMessageByMode(RaceMessageScreen(), int32_t(variant));
  GuestRef<ActivityObject>(MessageActivityObject())->request = kActivityRequestStart;
}
bool MessageDone() { return GuestRef<ActivityObject>(MessageActivityObject())->done != 0; }

constexpr ClassSlot kClassSlots[kFlowModeSlotCount] = {
    MakeClassSlot<&EnterFlowMode>(), MakeClassSlot<&UpdateRaceFlowC>(), MakeClassSlot<&ExitFlowMode>(),
    MakeClassSlot<&RunFlowCommand>(), MakeClassSlot<&DispatchFlowPhaseHandler>()};

// The position is the handler number used in the script, and setting a phase runs the handler of
// that number too. Phases 7, 11, 12 and 13 thus run their handlers on being set, so moving an
// entry changes both uses.
constexpr ClassSlot kHandlers[kRaceFlowCHandlers] = {
    MakeClassSlot<&ResetRaceFlowC>(),             // 0
    MakeClassSlot<&BeginRacePreparation>(),       // 1
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 2
    MakeClassSlot<&ShowLoadingScreen>(),          // 3
    MakeClassSlot<&StartOnlineRaceLoadTasks>(),   // 4
    MakeClassSlot<&StartRaceMessages>(),          // 5
    MakeClassSlot<&StartOnlineRace>(),            // 6
    MakeClassSlot<&WaitOnlineRaceStart>(),        // 7
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 8
    MakeClassSlot<&MarkLoadingDone>(),            // 9
    MakeClassSlot<&LetLoadingScreenFinish>(),     // 10
    MakeClassSlot<&ShowOnlineRace>(),             // 11
    MakeClassSlot<&ResumeOnlineRace>(),           // 12
    MakeClassSlot<&RunOnlineRace>(),              // 13
    MakeClassSlot<&ResetFullScreenView>(),        // 14
    MakeClassSlot<&ClearLeaveFlag>(),             // 15
    MakeClassSlot<&EndOnlineRace>(),              // 16
    MakeClassSlot<&ResetFullScreenView>(),        // 17
    MakeClassSlot<&FinishOnlineRace>(),           // 18
    MakeClassSlot<&LeaveOnlineRace>(),            // 19
    MakeClassSlot<&TearDownRaceC>(),              // 20
    MakeClassSlot<&SaveRaceModeC>(),              // 21
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 22
    MakeClassSlot<&ResetFullScreenView>(),        // 23
    MakeClassSlot<&ReleaseResultMovies>(),        // 24
    MakeClassSlot<&RunOnlineResultScreen>(),      // 25
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 26
    MakeClassSlot<&OpenOnlineLostMessage>(),      // 27
    MakeClassSlot<&WaitOnlineLostMessage>(),      // 28
    MakeClassSlot<&CloseOnlineLostMessage>(),     // 29
    MakeClassSlot<&OpenConnectionLostMessage>(),  // 30
    MakeClassSlot<&ChooseNextScreenC>(),          // 31
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 32
    MakeClassSlot<&ShowMessageC>(),               // 33
    MakeClassSlot<&RunMessageC>(),                // 34
    MakeClassSlot<&LeaveMessageC>(),              // 35
    MakeClassSlot<&OpenOnlineStateMessage>(),     // 36
    MakeClassSlot<&RunMessageC>(),                // 37
    MakeClassSlot<&RestoreResultScreenC>(),       // 38
    MakeClassSlot<&RequestFrontEndFlow>(),        // 39
};
// StartOnlineRace picks ServiceOnlineManager from this array by kServiceSlot, so it has to stay at
// index 1.
constexpr ClassSlot kOtherSlots[] = {MakeClassSlot<&ConstructRaceFlowC>(), MakeClassSlot<&ServiceOnlineManager>(),
                                     MakeClassSlot<&BindNamedEntries>()};
constexpr uint32_t kServiceSlot = 1;

// Mode 3's script: phase 0 resets the mode's words (0) and goes to the
// preparation (1); phase 3 loads chain 3 behind the loading screen (4);
// phase 8 starts the messages (5) and the online race (6) on its entry
// event; phase 7 waits for the online check and the peers (7), then marks
// the loading done (9); phase 2 lets the loading screen finish (10); 11
// switches the race display on, 12 resumes the race and 13 runs it every
// frame. A chosen leave (4), a sign-in change (5), a lost link (6) or an
// invitation (7) finish the race (18) and go to phase 14, which leaves the
// online session (19) every frame and, once it is left, tears the race down
// (20), saves the race-mode word (21) and returns to the front end (39).
// The race's end (3) finishes the race (18) and goes to phase 9, the result
// screen: entered with its movies restarted (24), run every frame (25)
// until it has its result, whose choice (31) goes to phase 14; a sign-in
// change, an invitation or a lost session there go to phase 14 at once.
// (Setting a phase also runs the handler of its number: 9 marks the loading
// done and 14 resets the view, both harmless here.)
constexpr uint8_t kPhase0[] = {C(0), kRun, 0, C(1), kSet, 1};
constexpr uint8_t kPhase1[] = {C(1), kRun, 1, C(3), kSet, 3};
constexpr uint8_t kPhase3[] = {C(1), kRun, 4, C(3), kSet, 8};
constexpr uint8_t kPhase8[] = {C(0), kRun, 5, kRun, 6, kSet, 7};
// A link lost while waiting for the peers takes the same way out as one lost in the race: finish
// (18), then leave (14).
constexpr uint8_t kPhase7[] = {C(1), kRun, 7, C(3), kRun, 9, kSet, 2, C(6), kRun, 18, kSet, 14};
constexpr uint8_t kPhase2[] = {C(1), kRun, 10, C(3), kSet, 11};
constexpr uint8_t kPhase11[] = {C(1), kSet, 12};
constexpr uint8_t kPhase12[] = {C(1), kSet, 13};
constexpr uint8_t kPhase13[] = {C(1), kRun, 13, C(3), kRun, 18, kSet, 9,  C(4), kRun, 18, kSet, 14,
                                C(5), kRun, 18, kSet, 14, C(6), kRun, 18, kSet, 14, C(7), kRun, 18, kSet, 14};
// The order matters: the race is torn down (20) before the race-mode word is saved (21), and the
// front end is requested last (39).
constexpr uint8_t kPhase14[] = {C(1), kRun, 19, C(3), kRun, 20, kRun, 21, kRun, 39};
// Event 3 runs the choice but sets no phase. ChooseNextScreenC has to post the leave event, 4,
// before this section goes to phase 14.
constexpr uint8_t kPhase9[] = {C(0), kRun, 24, C(1), kRun, 25, C(3), kRun, 31, C(4), kSet, 14,
                               C(5), kSet, 14, C(7), kSet, 14, C(8), kSet, 14};
constexpr RaceFlowScriptSection kScript[] = {
    Section(0, kPhase0),   Section(1, kPhase1),   Section(3, kPhase3),   Section(8, kPhase8),  Section(7, kPhase7),
    Section(2, kPhase2),   Section(11, kPhase11), Section(12, kPhase12), Section(13, kPhase13), Section(14, kPhase14),
    Section(9, kPhase9),
};
// The space between entry table and script is taken off the room, so a script that has grown too
// long stops the build and does not run over the next data.
static_assert(ScriptBytes(kScript) <= kFlowScriptRoom - (FlowScriptAddress(0) - FlowEntryTableAddress(0)));

}  // namespace

uint32_t RaceFlowCObject() { return FlowModeObjectAddress(3); }

uint32_t RaceFlowCClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

void ConstructRaceFlowC() {
  ConstructRaceFlowObject(RaceFlowCObject(), RaceFlowCClassTable(), FlowEntryTableAddress(3), FlowScriptAddress(3), kHandlers);
  // The online flag stays 0 until ResetRaceFlowC sets it at the start of an online race.
  Store<uint8_t>(kOnlineFlagAddress, 0);
}

uint32_t UpdateRaceFlowC(uint32_t mode) {
  // The manager is stepped in before the flow's activities and out after them, so the handlers run
  // between its two halves.
  CallManagerSlot(kOnlineManagerStepInSlot);
  StepRaceFlowActivities(mode);
  const int32_t r = RunScreenHandlerA(ScreenSetObject() + kScreenSetMenuScreen, kMenuCommandOnlinePresence);
  const uint32_t manager = OnlineManagerObject();
  // The manager's two presence words are passed as 0 when there is no manager, while the progress
  // words are passed in either case.
  SetPresenceWithProperty14(manager != 0 ? Load<uint32_t>(manager + kOnlinePresenceWordA) : 0,
                            manager != 0 ? Load<uint32_t>(manager + kOnlinePresenceWordB) : 0, r,
                            Load<uint32_t>(kProgressBlock + kProgressPresenceA),
                            Load<uint32_t>(kProgressBlock + kProgressPresenceB));
  const SystemServices& s = System();
  if (s.liveConnected == 0 && s.liveConnectionChanged == 1) {
    // Remembered in the mode, because the result's choice is made much later. ResetRaceFlowC
    // clears it for the next race. This is set again on each update for as long as the change mark
    // stays 1.
    Store<uint8_t>(mode + kRaceFlowCConnectionLostOffset, 1);
    ClearOnlineSessionByte();
  }
  CallManagerSlot(kOnlineManagerStepOutSlot);
  return 0;
}

// Refreshes the stored online state and returns 1 only for a lost link. A state in the list marks
// the controller as online-lost but does not end the race by itself: state 5 with the link up
// marks it and returns 0.
int32_t CheckOnlineRaceState(uint32_t mode) {
  const int32_t state = ReadOnlineState();
  Store<int32_t>(mode + kRaceFlowCOnlineStateOffset, state);
  const bool link_lost = LinkLost();
  switch (state) {
    case 0: case 4: case 5: case 8: case 9: case 12: case 13: case 16: case 17:
      MarkOnlineLost(HeldController(mode));
      break;
    default: break;
  }
  if (!link_lost) return 0;
  // The selector is set before the event is posted. In state 16 a race of type 5 goes to screen 9;
  // in state 5 the same race goes to screen 2.
  SetScreenSetSelector(state == 16 || state == 17 ? ScreenOfRaceType(7, 9) : 2);
  Leave(mode);
  Post(mode, kRaceCEventLinkLost);
  return 1;
}

// Works the panel through the leave flag: 0 is closed, 1 is open. Opening it returns at once, so
// its first update and drawing come in the next frame.
void UpdateOnlineRacePanel(uint32_t mode) {
  const uint32_t controller = HeldController(mode);
  const uint32_t race_mode = RaceModeOf(controller);
  // A locked panel is closed even if it was open, and this frame neither updates nor draws it.
  if (race_mode != 0 && Load<uint32_t>(race_mode + kRaceModePanelLock) != 0) {
    SetLeaveFlag(mode, 0);
    return;
  }
  if (LeaveFlag(mode) == 0) {
    // Race type 4 cannot open the panel with the button; RunOnlineRace makes the same exception
    // when the pad is lost.
    if ((FirstPad().pressed & kPanelButton) != 0 && StopAllowed(controller) && RaceType() != 4) SetLeaveFlag(mode, 1);
    return;
  }
  const int32_t answer = CallGuest<int32_t>(kUpdateRacePauseMenuAddress, kRacePauseMenu);
  // The answer becomes the leave mode as it is: 1 closes the panel, 2 and 3 leave the race. For
  // race type 5, answer 2 selects screen 9 and answer 3 selects screen 10. The flag stays 1 for
  // both, which LeaveOnlineRace needs in order to act on the mode.
  Store<int32_t>(mode + kRaceFlowCLeaveModeOffset, answer);
  if (answer == 1) {
    SetLeaveFlag(mode, 0);
    return;
  }
  if (answer == 2 || answer == 3) {
    SetScreenSetSelector(answer == 2 ? ScreenOfRaceType(7, 9) : ScreenOfRaceType(8, 10));
    Post(mode, kRaceCEventLeave);
  }
  CallGuest(kDrawRacePauseMenuAddress, kRacePauseMenu);
}

// Both halves of the manager's frame in one call, for use as the wait callback while a long step
// keeps UpdateRaceFlowC from running.
void ServiceOnlineManager() {
  CallManagerSlot(kOnlineManagerStepInSlot);
  CallManagerSlot(kOnlineManagerStepOutSlot);
}

void BindNamedEntries(uint32_t object) {
  const uint32_t element = Load<uint32_t>(object + 4);
  for (uint32_t k = 0; k < 3; ++k) {
    // The three entries go to offsets 8, 12 and 16 of the object. Their names lie at a fixed
    // spacing and are written by WriteRaceFlowCScript, which has to run before this.
    Store<uint32_t>(object + 8 + 4 * k, FindElementEntry(element, kPanelEntryNames + kPanelEntryNameRoom * k));
  }
}

uint32_t ResetRaceFlowC(uint32_t mode, int32_t) {
  // The online race runs: the session's upkeep runs from now on.
  Store<uint8_t>(kOnlineFlagAddress, 1);
  Store<uint32_t>(mode + kRaceFlowCControllerOffset, 0);
  Store<uint8_t>(mode + kRaceFlowCConnectionLostOffset, 0);
  return 0;
}

uint32_t StartOnlineRaceLoadTasks(uint32_t mode, int32_t) {
  StartRaceLoadTasksWith(mode, kOnlineRaceChain, false);
  return 0;
}

uint32_t StartRaceMessages(uint32_t, int32_t) {
  ResetCounterPair(MessageActivityObject());
  return 0;
}

// Builds the race in one handler call. For that time the display is switched off and the wait
// callback keeps the online manager serviced; both are put back once the HUD element and the
// controller exist.
uint32_t StartOnlineRace(uint32_t mode, int32_t) {
  const uint32_t display = RaceDisplaySwitchAddress();
  Store<uint8_t>(display, 0);
  Game().waitCallback = kOtherSlots[kServiceSlot].address();
  // The race data is bound before the HUD element and the controller are created.
  BindRaceDataSteps();
  CreateRaceHudElement(kRaceFlowCHudElementSize, kOnlineRaceHudClassTable);
  CreateController(mode + kRaceFlowCControllerOffset);
  Store<uint8_t>(display, 1);
  Game().waitCallback = 0;
  // The delay drawn here is the one that WaitOnlineRaceStart polls on the same network.
  if (const uint32_t network = OnlinePeerNetwork(); network != 0) DrawPeerStartDelay(network);
  return 0;
}

uint32_t WaitOnlineRaceStart(uint32_t mode, int32_t) {
  if (CheckOnlineRaceState(mode) != 0) Post(mode, kRaceEventContinue);
  // Without a peer network there are no peers to wait for.
  const uint32_t network = OnlinePeerNetwork();
  if (network == 0 || PollPeerStartDelay(network) != 0) Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t MarkLoadingDone(uint32_t, int32_t) {
  LetLoadingActivityFinish(LoadingActivityObject());
  return 0;
}

uint32_t ShowOnlineRace(uint32_t, int32_t) {
  // The callback is dropped from here on, since the frame update services the manager by itself
  // while the race runs.
  Game().waitCallback = 0;
  Store<uint8_t>(RaceDisplaySwitchAddress(), 1);
  // UpdateHudIndicator: the panel's reset.
  CallGuest(kResetRacePauseMenuAddress, kRacePauseMenu);
  return 0;
}

uint32_t ResumeOnlineRace(uint32_t mode, int32_t) {
  // With the flag cleared, the race starts with the panel closed, whatever the last race left
  // behind.
  SetLeaveFlag(mode, 0);
  Game().pauseFlagA = 0;
  return 0;
}

// One frame of the online race: link check, controller, panel, then the reasons to leave. A lost
// link returns before the controller is stepped, as CheckOnlineRaceState has already posted the
// event.
uint32_t RunOnlineRace(uint32_t mode, int32_t) {
  Store<int32_t>(mode + kRaceFlowCMessageContextOffset, 0);
  const uint32_t controller = HeldController(mode);
  TakeRaceMusicRequest(controller);
  if (CheckOnlineRaceState(mode) == 1) return 0;
  if (controller == 0) {
    // Without a controller there is no race to run: it is over.
    Post(mode, kRaceEventContinue);
    return 0;
  }
  if (UpdateController(controller) != 0) Post(mode, kRaceEventContinue);
  UpdateOnlineRacePanel(mode);
  const uint32_t leaving = LeaveFlag(mode) != 0 ? 1 : 0;
  // The open panel is mirrored into the controller and, if there is one, into the object it points
  // to. Both get 1 or 0 every frame, so closing the panel clears them again.
  Store<uint32_t>(controller + kControllerLeaveWord, leaving);
  if (const uint32_t object = Load<uint32_t>(controller + kControllerLeaveObject); object != 0) {
    Store<uint32_t>(object + kLeaveObjectWord, leaving);
  }
  const PadChannel& first = FirstPad();
  if ((uint8_t(PadClaimEntry(first.slot)) == kNoUser || first.kind == kAbsentPadState) && RaceType() != 4) {
    // A lost pad or user opens the panel and does not end the race. The mirrored words above were
    // written earlier in this frame, so they follow in the next one.
    SetLeaveFlag(mode, 1);
  }
  SystemServices& s = System();
  // While a stop is not allowed, a sign-in change or an invitation stays pending and is looked at
  // again in a later frame.
  if (!StopAllowed(controller)) return 0;
  if (s.signInChanged == 1 && s.systemUiShowing == 0) {
    // The sign-in marks are consumed here, so one change posts one event. Leave comes before the
    // post so that phase 14 finds leave mode 2 and closes the session.
    s.signInChanged = 0;
    s.signInWatch = 0;
    Leave(mode);
    Post(mode, kRaceCEventSignIn);
    return 0;
  }
  if (s.invitePending == 1 && s.systemUiShowing == 0) {
    Leave(mode);
    Post(mode, kRaceCEventInvitation);
  }
  if (s.systemUiShowing == 1) StopFirstVibration();
  return 0;
}

uint32_t ClearLeaveFlag(uint32_t mode, int32_t) {
  PollStream();
  if (LeaveFlag(mode) != 0) SetLeaveFlag(mode, 0);
  return 0;
}

// Ends the race and deletes the controller on the spot, whereas FinishOnlineRace keeps it for
// TearDownRaceC. The controller word is zeroed after the deletion so that HeldController does not
// hand out a dead address.
uint32_t EndOnlineRace(uint32_t mode, int32_t) {
  ResetFullScreenView();
  CallGuest(kReleaseRacePauseMenuAddress, kRacePauseMenu);
  const uint32_t controller = HeldController(mode);
  if (controller != 0) {
    FinishController(controller);
    SetRenderViewState();
  }
  // The HUD is told of the end before its element is released, and both steps are skipped when
  // there is no overlay.
  if (GameRaceSetup().overlay != 0) {
    NotifyHudRaceEnd();
    ReleaseRaceHudElement();
  }
  if (controller != 0) DeleteController(controller);
  Store<uint32_t>(mode + kRaceFlowCControllerOffset, 0);
  Post(mode, kRaceEventContinue);
  return 0;
}

// Prepares the way out: it closes the race but keeps the controller, which LeaveOnlineRace still
// marks and TearDownRaceC takes down.
uint32_t FinishOnlineRace(uint32_t mode, int32_t) {
  PollStream();
  ResetFullScreenView();
  CallGuest(kReleaseRacePauseMenuAddress, kRacePauseMenu);
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    FinishController(controller);
    SetRenderViewState();
  }
  NotifyHudRaceEnd();
  // LeaveOnlineRace starts the leaving at step 0 and only polls at step 1. A step left at 1 by an
  // earlier race would make it wait for a leave that was not started.
  Store<int32_t>(mode + kRaceFlowCLeaveStepOffset, 0);
  SetCountdown();
  return 0;
}

// Called every frame in phase 14 until it posts the event to go on. It waits for the countdown,
// then goes on at once if nothing is to be left, and otherwise starts the leaving in one call and
// polls for its end in later ones.
uint32_t LeaveOnlineRace(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (!CountdownDone()) return 0;
  const int32_t leave_mode = LeaveMode(mode);
  if (LeaveFlag(mode) == 0 || leave_mode == 1) {
    Post(mode, kRaceEventContinue);
    return 0;
  }
  const uint32_t manager = OnlineManagerObject();
  const uint32_t controller = HeldController(mode);
  // Mode 3 marks the controller and writes the manager's two words, but begins no leave and does
  // not clear the online session byte.
  if (leave_mode == 3) {
    MarkOnlineLost(controller);
    if (manager != 0) {
      Store<uint32_t>(OnlineManagerMember152(manager) + kPlayerRecordState, 1);
      Store<uint32_t>(OnlineManagerMember1244(manager) + 4, 0);
    }
    Post(mode, kRaceEventContinue);
    return 0;
  }
  if (leave_mode != 2) return 0;
  const uint32_t transport = Transport();
  const bool session_open = transport != 0 && SessionTransportAt(transport).hosting != 0;
  // First call after the countdown: ask for the leave, store step 1 and return. For an open
  // session the next calls wait for state 4 or 0; without one they wait for state class 2.
  if (Load<int32_t>(mode + kRaceFlowCLeaveStepOffset) == 0) {
    if (manager != 0) {
      if (session_open) {
        BeginLeaveSession(manager);
      } else {
        EndOnlineSession(manager);
      }
    }
    Store<int32_t>(mode + kRaceFlowCLeaveStepOffset, 1);
    return 0;
  }
  bool left = manager == 0;  // without a manager there is no session to leave
  if (!left && session_open) {
    const int32_t state = ReadOnlineState();
    Store<int32_t>(mode + kRaceFlowCOnlineStateOffset, state);
    left = state == 4 || state == 0;
  } else if (!left) {
    left = GetOnlineStateClass(manager) == 2;
  }
  if (!left) return 0;
  // Reached once, after the session is left. The controller is still alive here, because the event
  // posted below is what leads to the teardown.
  MarkOnlineLost(controller);
  ClearOnlineSessionByte();
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t TearDownRaceC(uint32_t mode, int32_t) {
  // Passes 0 where mode 2 passes its race menu screen, as this mode works with the panel instead.
  TearDownRace(mode + kRaceFlowCControllerOffset, 0);
  SetCountdown();
  return 0;
}

uint32_t SaveRaceModeC(uint32_t, int32_t) {
  ResetFullScreenView();
  SaveRaceModeWord();
  SetCountdown();
  return 0;
}

// The result screen's movies restarted, then the screen entered through its
// class.
uint32_t ReleaseResultMovies(uint32_t, int32_t) {
  ResetFullScreenView();
  RestartAndEnterResultScreen();
  return 0;
}

// The screen's movies and its class's per-frame steps (the state machine,
// the movie input and the unlock layer); its result posts 3.
uint32_t RunOnlineResultScreen(uint32_t mode, int32_t) {
  Store<int32_t>(mode + kRaceFlowCMessageContextOffset, 2);
  if (ScriptedPlay()) PressStandInResultContinue(ResultScreen());
  if (UpdateScreenMovies(ResultScreen()) != 0) Post(mode, kRaceEventContinue);
  // A lost link and the stored states 12 and 13 share one event, which the script answers by
  // leaving the result screen.
  if (LinkLost()) Post(mode, kRaceCEventResultLost);
  if (const int32_t state = OnlineState(mode); state == 12 || state == 13) Post(mode, kRaceCEventResultLost);
  SystemServices& s = System();
  if (s.signInChanged == 1 && s.systemUiShowing == 0) {
    s.signInChanged = 0;
    s.signInWatch = 0;
    Leave(mode);
    Post(mode, kRaceCEventSignIn);
  }
  // An invitation also waits until the result screen is not suspended; a sign-in change does not.
  if (s.invitePending == 1 && s.systemUiShowing == 0 && GuestRef<ScreenObject>(ResultScreen())->suspended == 0) {
    Leave(mode);
    Post(mode, kRaceCEventInvitation);
  }
  return 0;
}

uint32_t OpenOnlineLostMessage(uint32_t mode, int32_t) {
  // Clearing the mark makes LinkLost answer false, so the same loss is not reported again after
  // this message.
  if (LinkLost()) System().linkDown = 0;
  const int32_t state = OnlineState(mode);
  SetScreenHold(ResultScreen(), 1);
  OpenMessage(state == 12 || state == 13 ? 2 : 0);
  return 0;
}

uint32_t WaitOnlineLostMessage(uint32_t mode, int32_t) {
  UpdateScreenMovies(ResultScreen());
  if (!MessageDone()) return 0;
  RearmMessageActivity(MessageActivityObject());
  // Makes the later LeaveOnlineRace close the session, whatever leave mode the race ended with.
  Leave(mode);
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t CloseOnlineLostMessage(uint32_t, int32_t) {
  SetScreenHold(ResultScreen(), 0);
  SetScreenSetSelector(2);
  return 0;
}

uint32_t OpenConnectionLostMessage(uint32_t mode, int32_t) {
  // ChooseNextScreenC tests the same byte and waits for this message, so without a lost connection
  // neither opens nor waits for one.
  if (ConnectionLost(mode)) OpenMessage(1);
  return 0;
}

uint32_t ChooseNextScreenC(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (ConnectionLost(mode)) {
    // Returns without an event while the message is up, so the flow stays where it is and the
    // choice is tried again.
    if (!MessageDone()) return 0;
    // Clearing the change mark keeps UpdateRaceFlowC from reporting the same loss on its next
    // update.
    System().liveConnectionChanged = 0;
    RearmMessageActivity(MessageActivityObject());
    SetScreenSetSelector(2);
    Leave(mode);
    Post(mode, kRaceCEventLeave);
    return 0;
  }
  const int32_t selection = Load<int32_t>(ResultScreen() + kSmallListSelectionWord);
  const int32_t type = RaceType();
  if (selection == 0 || selection == 3) {
    // Type 5 goes to screen 9 for entry 0 and to screen 10 for entry 3; type 4 goes to 7 and 8.
    // For the other race types these two entries leave the selector as it is, while the remaining
    // entries select screen 2 for every type.
    if (type == 4 || type == 5) SetScreenSetSelector(selection == 0 ? ScreenOfRaceType(7, 9) : ScreenOfRaceType(8, 10));
  } else {
    SetScreenSetSelector(2);
  }
  Post(mode, kRaceCEventLeave);
  return 0;
}

uint32_t ShowMessageC(uint32_t mode, int32_t) {
  // The result screen is held only if the message lies over it (context 2). LeaveMessageC tests
  // the same context to release it, so the context must not change in between.
  if (MessageContext(mode) == 2) SetScreenHold(ResultScreen(), 1);
  RestartScreenMovies(RaceMessageScreen());
  ShowMessageByUserState(RaceMessageScreen(), 0, 0);
  GuestRef<ActivityObject>(MessageActivityObject())->request = kActivityRequestStart;
  return 0;
}

uint32_t RunMessageC(uint32_t mode, int32_t) {
  // Handlers 34 and 37 share this routine. The result screen behind the message is stepped before
  // the test, so it keeps moving until the message is done.
  if (MessageContext(mode) == 2) UpdateScreenMovies(ResultScreen());
  if (!MessageDone()) return 0;
  RearmMessageActivity(MessageActivityObject());
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t LeaveMessageC(uint32_t mode, int32_t) {
  if (MessageContext(mode) == 2) SetScreenHold(ResultScreen(), 0);
  SetScreenSetSelector(1);
  // The settings are reset before they are applied; both calls work on the same progress block.
  ResetGameSettings(kProgressBlock);
  ApplyOptionSettings(kProgressBlock);
  return 0;
}

uint32_t OpenOnlineStateMessage(uint32_t mode, int32_t) {
  StopFirstVibration();
  uint32_t variant = 0;
  // States 12 and 13 show variant 2, states 8 and 9 variant 4, states 16 and 17 variant 3, and
  // other states variant 0. State 8, for example, ends in OpenMessage(4).
  switch (OnlineState(mode)) {
    case 12: case 13: variant = 2; break;
    case 8: case 9: variant = 4; break;
    case 16: case 17: variant = 3; break;
    default: break;
  }
  if (MessageContext(mode) == 2) SetScreenHold(ResultScreen(), 1);
  OpenMessage(variant);
  return 0;
}

uint32_t RestoreResultScreenC(uint32_t mode, int32_t) {
  // Releases the hold that OpenOnlineStateMessage sets under the same condition.
  if (MessageContext(mode) == 2) SetScreenHold(ResultScreen(), 0);
  return 0;
}

void WriteRaceFlowCScript(uint32_t entries, uint32_t script) {
  WriteScriptSections(entries, script, kScript);
  // The panel's entry names are written along with the script, because BindNamedEntries looks them
  // up by these guest addresses.
  for (uint32_t k = 0; k < 3; ++k) rex::WriteGuestString(kPanelEntryNames + kPanelEntryNameRoom * k, kPanelEntryNameTexts[k]);
}

void WriteRaceFlowCTables() { WriteClassTable(RaceFlowCClassTable(), kClassSlots); }

void RegisterRaceFlowCRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kClassSlots);
  RegisterClassTable(builder, kHandlers);
  // Needed for the wait callback too: StartOnlineRace stores the address of a routine from this
  // array.
  RegisterClassTable(builder, kOtherSlots);
}

}  // namespace game
