/*
 * Runs a race as flow mode 1, from preparation and loading through the run, its finish and the
 * result screen to a rerun or the return to the front end. UpdateRaceFlowA steps the mode each
 * frame; the byte script maps a phase and an event to handler numbers and a next phase, and the
 * handlers report back by posting events. Handlers share state through words of the mode object
 * (controller, record cell, finished and count flags, message context) and through the race
 * set-up, which holds the HUD element, the scene and the times. BindRaceData has to come before
 * CreateRaceFromRecords, and TearDownRaceA takes down what both have made. The script, the names
 * and the class table are written by the two Write routines at the end.
 */
#include "game/game_flow/race_flow_a.h"

#include "race_flow_shared.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/race_setup_builder.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/selection_screen.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_scene.h"
#include "game/game_flow/screen_tasks.h"
#include "game/hud/input_recorder.h"
#include "game/hud/race_hud_base.h"
#include "game/game_flow/race_hud_elements.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online/live_session.h"
#include "game/online/presence.h"
#include "game/controllers/pad_reading.h"
#include "game/race_modes/race_setup_blocks.h"
#include "game/online_screens/flow_record.h"
#include "game/online_screens/screen_records.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/save_data/save_driver.h"
#include "game/race/race_controller.h"
#include "game/race/race_frames.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/particle_effects/effect_assets.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using namespace race_flow;

constexpr uint32_t kFullScreenWidth = 1280;
constexpr uint32_t kFullScreenHeight = 720;
constexpr uint32_t kFullScreenColour = 0xFF000000;
// The depth of the full-screen view's clear (image data of the race flows).
constexpr float kFullScreenDepth = 1.0f;
constexpr uint32_t kRaceTextureGroup = 1;
constexpr uint32_t kOnlineManagerStepInSlot = 3;
constexpr uint32_t kOnlineManagerStepOutSlot = 16;
constexpr uint32_t kHoldButton = 0x0008;
// A mask of two buttons, 0x6000 in all; RunHeldRaceA tests it for non-zero, so either button alone
// is enough.
constexpr uint32_t kResultButtons = 0x4000 | 0x2000;
constexpr uint8_t kAbsentPadState = 4;
constexpr uint8_t kNoUser = 0xFF;
// Byte offsets within the progress block; users add them to kProgressBlock to get the address of
// the word.
constexpr uint32_t kProgressResultChoice = offsetof(ProgressBlock, rivalMode);
constexpr uint32_t kProgressCountedRaces = offsetof(ProgressBlock, eventCursor);
constexpr uint32_t kResultScreenSelection = kSmallListSelectionWord;
constexpr uint32_t kResultScreenFlagByte = 3645;
constexpr uint32_t kRaceMenuSelection = kSelectionScreenSelection;
// Game-state words the presence calls take, and the menu screen's command
// for the lap race's presence.
constexpr uint32_t kMenuCommandRacePresence = 7;

// The race controller the mode holds, or 0 for none. Handlers that delete the controller store 0
// here again, and most of the others test for 0 before they use it.
uint32_t HeldController(uint32_t mode) { return Load<uint32_t>(mode + kRaceFlowControllerOffset); }

// RunRaceA is polled every frame, so its warning about a missing controller goes through this flag
// and is logged once instead of on each frame.
OnceFlag g_no_hold_controller;

// The race record tables' cell (row, column); false (logged) outside 30 x 5.
bool RecordCell(uint32_t mode, int32_t& q) {
  const int32_t row = Load<int32_t>(mode + kRecordRowOffset);
  const int32_t column = Load<int32_t>(mode + kRecordColumnOffset);
  if (row < 0 || row >= kRecordRows || column < 0 || column >= kRecordColumns) {
    if (auto* log = CoreLogger()) {
      log->warn("[flow] race record row {} column {} is outside the {} x {} tables; nothing is read or stored", row,
                column, kRecordRows, kRecordColumns);
    }
    // q is left as it was here. Callers start it at 0, which is also a valid cell, so the return
    // value and not q tells whether the cell may be used.
    return false;
  }
  // Row-major index into the flat tables of 30 rows by 5 columns: row 2, column 3 gives 2 * 5 + 3
  // = 13, and the last cell, row 29, column 4, gives 149.
  q = row * kRecordColumns + column;
  return true;
}
// Returned by reference, so that FinishRaceWithRecords writes straight into the best-times block
// that CreateRaceFromRecords reads before the next run.
RecordTimesBlock& Records() { return BestTimes().times; }

// The menu page of the selection kind: 0 and 10 page 3, 1 page 4, 2 page 5.
void SelectPageOfSelectionKind() {
  const int32_t kind = GameStateRecord().courseSelection.listMode;
  // -1 stands for no page. A kind other than 0, 1, 2 and 10 keeps it, and the screen set's
  // selector then stays as it was.
  int32_t page = -1;
  if (kind == 0 || kind == 10) page = 3;
  if (kind == 1) page = 4;
  if (kind == 2) page = 5;
  if (page >= 0) Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, page);
}

uint32_t RaceMenuScreen() { return RaceMenuScreenA(); }

constexpr ClassSlot kClassSlots[kFlowModeSlotCount] = {
    MakeClassSlot<&EnterRaceFlowA>(), MakeClassSlot<&UpdateRaceFlowA>(), MakeClassSlot<&ExitFlowMode>(),
    MakeClassSlot<&RunFlowCommand>(), MakeClassSlot<&DispatchFlowPhaseHandler>()};

// A handler's position is its number: kRun 13 in the script means entry 13, and a phase's own
// handler sits at the phase's number, which is how phase 12 resumes the race with no kRun in its
// section. Inserting or moving an entry would renumber those after it, so unused numbers keep an
// empty handler.
constexpr ClassSlot kHandlers[kRaceFlowAHandlers] = {
    MakeClassSlot<&SetRaceFlowPresence>(),        // 0
    MakeClassSlot<&BeginRacePreparation>(),       // 1
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 2
    MakeClassSlot<&ShowLoadingScreen>(),          // 3
    MakeClassSlot<&StartRaceLoadTasks>(),         // 4
    MakeClassSlot<&LoadRaceMenuMovie>(),          // 5
    MakeClassSlot<&ClearRaceCountFlag>(),         // 6
    MakeClassSlot<&BindRaceData>(),               // 7
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 8
    MakeClassSlot<&CreateRaceFromRecords>(),      // 9
    MakeClassSlot<&LetLoadingScreenFinish>(),     // 10
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 11
    MakeClassSlot<&ResumeRace>(),                 // 12
    MakeClassSlot<&RunRaceA>(),                   // 13
    MakeClassSlot<&ResetFullScreenView>(),        // 14
    MakeClassSlot<&FinishRaceWithRecords>(),      // 15
    MakeClassSlot<&WaitCountdownForResultA>(),    // 16
    MakeClassSlot<&DeleteHudAndControllerA>(),    // 17
    MakeClassSlot<&HoldRaceForMenuA>(),           // 18
    MakeClassSlot<&RunRaceMenuA>(),               // 19
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 20
    MakeClassSlot<&QuitRaceA>(),                  // 21
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 22
    MakeClassSlot<&DeleteRaceControllerPhaseA>(), // 23
    MakeClassSlot<&EndRaceEarlyA>(),              // 24
    MakeClassSlot<&CloseRaceSessionA>(),          // 25
    MakeClassSlot<&TearDownRaceA>(),              // 26
    MakeClassSlot<&DestroyRaceStateStep>(),       // 27
    MakeClassSlot<&PostContinueEvent>(),          // 28
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 29
    MakeClassSlot<&RestartRaceA>(),               // 30
    MakeClassSlot<&PostContinueEvent>(),          // 31
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 32
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 33
    MakeClassSlot<&RunHeldRaceA>(),               // 34
    MakeClassSlot<&ResetFullScreenView>(),        // 35
    MakeClassSlot<&EndRaceForResults>(),          // 36
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 37
    MakeClassSlot<&DeleteHudThenControllerA>(),   // 38
    MakeClassSlot<&CaptureFinishedRace>(),        // 39
    MakeClassSlot<&WaitCountdownThenContinue>(),  // 40
    MakeClassSlot<&ResetFullScreenView>(),        // 41
    MakeClassSlot<&CloseResultScreenMovies>(),    // 42
    MakeClassSlot<&ResetFullScreenView>(),        // 43
    MakeClassSlot<&RunResultScreenA>(),           // 44
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 45
    MakeClassSlot<&OpenConnectionMessage>(),      // 46
    MakeClassSlot<&WaitConnectionMessageA>(),     // 47
    MakeClassSlot<&EmptyRaceFlowHandler>(),       // 48
    MakeClassSlot<&ChooseAfterResultA>(),         // 49
    MakeClassSlot<&FreeRaceCapture>(),            // 50
    MakeClassSlot<&ShowMessageA>(),               // 51
    MakeClassSlot<&RunMessageA>(),                // 52
    MakeClassSlot<&LeaveMessageA>(),              // 53
    MakeClassSlot<&RequestFrontEndFlow>(),        // 54
};
// The constructor is neither a mode slot nor a numbered handler, so it has a table of its own
// through which RegisterRaceFlowRoutines registers it.
constexpr ClassSlot kRaceFlowOtherSlots[] = {MakeClassSlot<&ConstructRaceFlowA>()};

// Mode 1's script. Phase 0 sets the presence (entry 0, on its entry
// event) and goes on to phase 1. Phase 1 polls the preparation (entry 1) until the
// countdown has run out; phase 3 shows the loading screen and starts and
// polls chain 1 (entry 4, a command: the loading activity is stepped in
// phases 1 to 3); phase 2 lets the loading screen finish (10); phase 8 loads
// the race menu movie, clears the count flag and binds the race data (5, 6,
// 7, on its entry event, so that the binding's continue event falls into
// phase 9). Phase 9 creates the race, 12 resumes it and 13 steps it every
// frame until it ends; 15 finishes it, 16 waits for the countdown and writes
// the capture (39); phase 20 restarts the result screen's movies and
// enters it (42, on its entry event) and goes to phase 14, the result
// screen, stepped every frame (44) until it has its answer (3), which is
// taken (49): its event 5 (the first choice, and 14, the third, which counts
// the race) tears the race down (26); its event 10 (the second choice)
// goes to phase 17, whose handler deletes the HUD element and the
// controller; its entry deletes the race state (27) and binds the race data
// again (6, 7; the packages, the race menu and the course's scene stay) for
// phase 9 to create the next run from the race set-up; phase 11 returns to
// the front end (54). A hold (4, START in the running race) goes to phase
// 18, which holds the race for the race menu, and on to phase 19, the race
// menu, stepped every frame with the held race: its first answer (9) resumes
// the race (12), its second (10) quits it (21), waits for the countdown (22)
// and tears it down (26) before the return. A handler's continue event is
// never read by a label that runs that handler again.
constexpr uint8_t kPhase0[] = {C(0), kRun, 0, C(1), kSet, 1};
constexpr uint8_t kPhase1[] = {C(1), kRun, 1, C(3), kSet, 3};
// Phase numbers are not the running order: the start goes 0, 1, 3, 2, 8, 9, 12, 13.
// StepRaceFlowActivities relies on the loading phases being exactly 1 to 3, so renumbering them
// would stop the loading activity from being stepped.
constexpr uint8_t kPhase3[] = {C(1), kRun, 4, C(3), kSet, 2};
constexpr uint8_t kPhase2[] = {C(1), kRun, 10, C(3), kSet, 8};
constexpr uint8_t kPhase8[] = {C(0), kRun, 5, kRun, 6, kRun, 7, kSet, 9};
constexpr uint8_t kPhase9[] = {C(1), kSet, 12};
constexpr uint8_t kPhase12[] = {C(1), kSet, 13};
constexpr uint8_t kPhase13[] = {C(1), kRun, 13, C(3), kSet, 15, C(4), kSet, 18};
constexpr uint8_t kPhase18[] = {C(1), kSet, 19};
constexpr uint8_t kPhase19[] = {C(1), kRun, 19, C(9), kSet, 12, C(10), kSet, 21};
// Event 1 polls the wait that QuitRaceA started with SetCountdown. The tear-down hangs on the
// continue event, so it runs after the countdown is over and not while it is still counting.
constexpr uint8_t kPhase21[] = {C(1), kRun, 22, C(3), kRun, 26, kSet, 11};
constexpr uint8_t kPhase15[] = {C(1), kSet, 16};
// Event 8 comes from WaitCountdownForResultA when there is no record total. It goes to the result
// screen like event 3, but leaves out the capture by handler 39.
constexpr uint8_t kPhase16[] = {C(1), kRun, 16, C(3), kRun, 39, kSet, 20, C(8), kSet, 20};
constexpr uint8_t kPhase20[] = {C(0), kRun, 42, C(3), kSet, 14};
constexpr uint8_t kPhase14[] = {C(1), kRun, 44, C(3), kRun, 49, C(5), kRun, 26, kSet, 11,
                                C(14), kRun, 26, kSet, 11, C(10), kSet, 17};
// The order counts: handler 27 destroys the old race state before handler 7 binds a new one. The
// controller and the HUD element belong to handler 17, the phase's own.
constexpr uint8_t kPhase17[] = {C(0), kRun, 27, kRun, 6, kRun, 7, kSet, 9};
// This section sets no further phase; the request to the flow manager is where the script ends.
constexpr uint8_t kPhase11[] = {C(1), kRun, 54};
// Each section carries its phase number, so the list need not be in numeric order.
constexpr RaceFlowScriptSection kScript[] = {
    Section(0, kPhase0),   Section(1, kPhase1),   Section(3, kPhase3),   Section(2, kPhase2),
    Section(8, kPhase8),   Section(9, kPhase9),   Section(12, kPhase12), Section(13, kPhase13), Section(15, kPhase15),
    Section(16, kPhase16), Section(20, kPhase20), Section(14, kPhase14), Section(11, kPhase11), Section(18, kPhase18),
    Section(19, kPhase19), Section(21, kPhase21), Section(17, kPhase17),
};
// A script that has outgrown its reserved room fails to build here, instead of running over the
// data behind it when WriteRaceFlowImageData copies it.
static_assert(ScriptBytes(kScript) <= kRaceFlowScriptRoom);

}  // namespace

// The record is allocated on the first call and keeps its address from then on. FreeRaceCapture
// frees the buffer whose address lies at +12, but not the record itself.
uint32_t CaptureRecord() {
  static const uint32_t record = rex::memory::AllocateGuestData(32);
  return record;
}

uint32_t RaceFlowAObject() { return FlowModeObjectAddress(1); }

uint32_t RaceFlowAClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

// Names lie in slots of equal size, so the name of word n starts n times the slot size after the
// base. A name has to fit its slot or it would reach into the next one.
uint32_t AssetMemberName(uint32_t word) { return kAssetMemberNames + kAssetMemberNameRoom * word; }

void ConstructRaceFlowA() {
  ConstructRaceFlowObject(RaceFlowAObject(), RaceFlowAClassTable(), kRaceFlowEntryTable, kRaceFlowScript, kHandlers);
}

uint32_t EnterRaceFlowA(uint32_t mode) {
  FlowModeObject& m = *GuestRef<FlowModeObject>(mode);
  m.phase = 0;
  // Marks phase 0 as newly entered, so that its entry label runs the presence handler even when
  // the mode was in phase 0 before.
  m.phaseChanged = 1;
  m.framesInPhase = 0;
  m.stackCount = 0;
  return 0;
}

void race_flow::StepRaceFlowActivities(uint32_t mode) {
  RunFlowEventStep(mode);
  // Read after the event step, which may have changed the phase, so the activity stepped below is
  // the one that belongs to the new phase.
  const int32_t phase = GuestRef<FlowModeObject>(mode)->phase;
  // One unsigned compare for phases 1 to 3: phase 3 gives 2 and passes, phase 4 gives 3 and fails,
  // and phase 0 wraps round to 0xFFFFFFFF and fails as well.
  if (uint32_t(phase - 1) < 3) {
    RunActivityLifecycle(LoadingActivityObject());
  } else {
    RunScreenSetActivity(ScreenSetObject());
  }
  RunMessageActivity(MessageActivityObject());
}

uint32_t UpdateRaceFlowA(uint32_t mode) {
  // Online manager pre-step (the manager is made at start-up; without one
  // its steps and its byte +20 are skipped).
  uint32_t manager = OnlineManagerObject();
  if (manager != 0 && Load<uint32_t>(manager + kOnlineManagerStateOffset) != 0) {
    CallGuest(VirtualRoutine(manager, kOnlineManagerStepInSlot), manager);
  }
  StepRaceFlowActivities(mode);
  const SystemServices& s = System();
  // Drops the online session byte once the live connection is gone. The changed flag is left set,
  // because the result screen's check and OpenConnectionMessage still have to see it.
  if (s.liveConnected == 0 && s.liveConnectionChanged == 1) ClearOnlineSessionByte();
  // Fetched and tested again instead of reusing the result from above, since the flow step in
  // between runs handlers, and the manager's state may no longer be the same.
  manager = OnlineManagerObject();
  if (manager != 0 && Load<uint32_t>(manager + kOnlineManagerStateOffset) != 0) {
    CallGuest(VirtualRoutine(manager, kOnlineManagerStepOutSlot), manager);
  }
  return 0;
}

// --- Shared routines ---------------------------------------------------------------

void ResetFullScreenView() {
  const uint32_t renderer = RenderSystem();
  // Without a render system there is nothing to queue to. Handlers call this routine without
  // testing for it themselves.
  if (renderer == 0) return;
  QueueSetViewport(renderer, 0, kFullScreenWidth, 0, kFullScreenHeight);
  QueueFloatStateCommand(renderer, kFullScreenColour, kFullScreenDepth);
}

// The first argument is not used. A non-zero flag marks the race as ended, and
// CreateRaceFromRecords passes 0 to undo that before a new run.
void SetRaceEndedFlag(uint32_t, uint32_t flag) {
  const uint32_t second_store = GameSlotStoreAddress(kGameStateObjectAddress, 1);
  GameRaceSetup().presentation = flag != 0 ? 1 : 0;
  GameRaceSetup().menuSwitch = 0;
  // Race kind 3 is the one that uses the second slot store: starting a race binds it to controller
  // 1 and enters it in the set-up, and ending one clears its word 8. Other kinds leave the store
  // alone.
  if (RaceKind() != 3) return;
  if (flag != 0) {
    ClearObjectWord8(second_store);
  } else {
    BindRecorderController(second_store, 1);
    GameRaceSetup().slotStoreBlocks[1] = second_store;
  }
}

// Meant to be polled: until the countdown is over it posts nothing, which keeps the flow in its
// phase. An earlier handler has to have called SetCountdown.
uint32_t WaitCountdownThenContinue(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (CountdownDone()) Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t PostContinueEvent(uint32_t mode, int32_t) {
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t DestroyRaceStateStep(uint32_t, int32_t) {
  DestroyRaceState();
  return 0;
}

void ReleaseRaceScene() {
  // The views are reset before the course data and the resource context are freed. Both words are
  // set to 0 after the release, so a second call finds nothing left to free.
  ResetRaceViews(0);
  if (const uint32_t record = GameRaceSetup().courseData; record != 0) {
    console::OperatorDelete(record);
    GameRaceSetup().courseData = 0;
  }
  if (const uint32_t context = GameRaceSetup().resourceContext; context != 0) {
    // The context is destroyed first, while its memory is still valid, and its memory is freed
    // afterwards.
    DestroyResourceContext(context);
    console::OperatorDelete(context);
    GameRaceSetup().resourceContext = 0;
  }
}

void UnloadRaceTextureGroup() { UnloadTextureGroup(kRaceTextureGroup); }
void UnbindRaceEffectAssets() { UnbindEffectAssets(); }
// The result screen's release, through its class.
void ReleaseResultScreenTask() { CallGuest<uint32_t>(VirtualRoutine(ResultScreen(), kScreenFinishSlot), ResultScreen()); }

void RunRaceCleanUpSteps() {
  DestroyRaceState();
  ReleaseRaceScene();
  UnloadRaceTextureGroup();
  UnbindRaceEffectAssets();
  ReleaseResultScreenTask();
}

// Stores the new element in the set-up without looking at the old one, so an earlier element must
// have gone through ReleaseRaceHudElement first. If the allocation fails, the overlay word becomes
// 0, which the release routine takes as no element.
void race_flow::CreateRaceHudElement(uint32_t size, uint32_t class_table) {
  const uint32_t element = console::OperatorNew(size);
  if (element != 0) {
    std::memset(GuestToHost(element), 0, size);
    ConstructRaceHudBase(element);
    // Stored after the base constructor has run, so that the class table of the wanted HUD is the
    // one that stays in the object's first word.
    Store<uint32_t>(element, class_table);
  }
  GameRaceSetup().overlay = element;
}

void CreateRaceHudElementA() {
  // Kind 2 gets the lap race's HUD and the other kinds the position race's; both use the same
  // object size.
  CreateRaceHudElement(kRaceFlowHudElementSize, RaceKind() == 2 ? kLapRaceHudClassTable : kPositionRaceHudClassTable);
}

void ReleaseRaceHudElement() {
  const uint32_t element = GameRaceSetup().overlay;
  if (element == 0) return;
  DestroyRaceHudElements(element);
  console::OperatorDelete(element);
  GameRaceSetup().overlay = 0;
}

// --- Handlers ----------------------------------------------------------------------

uint32_t SetRaceFlowPresence(uint32_t mode, int32_t) {
  // No controller exists yet. The word has to be 0 from the start, because the handlers take any
  // other value as the address of a live controller.
  Store<uint32_t>(mode + kRaceFlowControllerOffset, 0);
  // The race kind is read afresh after each call.
  if (const int32_t kind = RaceKind(); kind == 0 || kind == 10) {
    SetPresence1WithContext5(int32_t(LookupPlayerOrder(GameRaceSetup().event.word28)), GameRaceSetup().event.word24);
  }
  // The constant is a byte offset while words counts 32-bit words, hence the division by 4.
  if (RaceKind() == 1) SetPresence4WithContext2(GameRaceSetup().players[0].words[kEntryPresenceContext / 4]);
  if (RaceKind() == 2) {
    SetPresence3WithProperty19(RunScreenHandlerA(ScreenSetObject() + kScreenSetMenuScreen, kMenuCommandRacePresence));
  }
  return 0;
}

uint32_t BeginRacePreparation(uint32_t mode, int32_t) {
  // Phase 1 polls this handler. While the countdown runs it does nothing; once it is over, the
  // race is prepared and the continue event takes the flow on to phase 3.
  if (!CountdownDone()) return 0;
  PrepareRaceA(mode);
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t ShowLoadingScreen(uint32_t, int32_t) {
  const uint32_t loading = LoadingActivityObject();
  SetLoadingMovieFlags(loading, 1);
  ResetCounterPair(loading);
  return 0;
}

void race_flow::StartRaceLoadTasksWith(uint32_t mode, int32_t selector, bool mark_loading_done) {
  // The first frame of the phase only picks and starts the chain, and later frames poll it.
  // Returning here keeps the busy test out of the starting frame. A caller therefore has to run
  // this on frame 1 of its phase, or the chain is not started.
  if (GuestRef<FlowModeObject>(mode)->framesInPhase == 1) {
    GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector = selector;
    StartScreenTasks(kGameStateObjectAddress, 1);
    return;
  }
  if (ScreenTasksBusy(kGameStateObjectAddress) == 0) {
    // Finishing is allowed before the continue event is posted; phase 2 then waits in
    // LetLoadingScreenFinish for the activity to become idle.
    if (mark_loading_done) LetLoadingActivityFinish(LoadingActivityObject());
    Post(mode, kRaceEventContinue);
  }
}

uint32_t StartRaceLoadTasks(uint32_t mode, int32_t) {
  StartRaceLoadTasksWith(mode, kRaceChain, true);
  return 0;
}

// The texture list and the movie come out of the same loaded package, so the load chain has to be
// done before this runs. In the script that holds because phase 8 follows phases 3 and 2.
void race_flow::LoadRaceMenuMovieInto(uint32_t screen) {
  const uint32_t package = LoadNameAddress(kLoadN11);
  const uint32_t textures = LoadedMember(kGameStateObjectAddress, package, RaceFlowMemberName(kMenuTextureListMember));
  const uint32_t movie = LoadedMember(kGameStateObjectAddress, package, RaceFlowMemberName(kMenuMovieMember));
  LoadSelectionScreen(screen, movie, textures);
  ResetCounterPair(MessageActivityObject());
}

uint32_t LoadRaceMenuMovie(uint32_t, int32_t) {
  LoadRaceMenuMovieInto(RaceMenuScreen());
  return 0;
}

uint32_t ClearRaceCountFlag(uint32_t mode, int32_t) {
  // Quitting from the race menu reaches TearDownRaceA without passing ChooseAfterResultA. Clearing
  // the flag at each binding keeps such a race from being counted because of an answer given after
  // an earlier one.
  Store<uint8_t>(mode + kCountRaceOffset, 0);
  return 0;
}

// Runs after loading and again before a rerun, when the race state has been destroyed but the
// packages and the scene are still there. A step added here must therefore bear being repeated
// without a reload.
void race_flow::BindRaceDataSteps() {
  InitRaceStateA();
  BindRaceEffectAssets();
  ResolveRaceCars(kGameStateObjectAddress);
  FillRaceSceneRecord(kGameStateObjectAddress);
  FillRaceAssetTable();
  SetUpResultScreen();
}

uint32_t BindRaceData(uint32_t mode, int32_t) {
  BindRaceDataSteps();
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t CreateRaceFromRecords(uint32_t mode, int32_t) {
  SetRaceEndedFlag(HeldController(mode), 0);
  const int32_t row = GameRaceSetup().course.courseKey;
  // Row and column are kept in the mode object, so that FinishRaceWithRecords writes its times to
  // the same cell that was read here.
  Store<int32_t>(mode + kRecordRowOffset, row);
  // The record class counts from 1 and the column from 0: class 3 is column 2. Class 0 would give
  // -1, which RecordCell turns down.
  Store<int32_t>(mode + kRecordColumnOffset, GameRaceSetup().event.recordClass - 1);
  // With a cell outside the tables the times already in the set-up stay as they are, and the race
  // is created all the same.
  if (int32_t q = 0; RecordCell(mode, q)) {
    const RecordTimesBlock& r = Records();
    GameRaceSetup().bestTimeA = r.bestA[q];
    GameRaceSetup().bestTimeB = r.bestB[q];
    for (int32_t k = 0; k < kTargetTimes; ++k) GameRaceSetup().targetTimes[k] = r.targets[q][k];
  }
  CreateRaceHudElementA();
  // The address of the mode's word is passed, not its value. The times are in the set-up by now,
  // so they are there while the controller is being created.
  CreateController(mode + kRaceFlowControllerOffset);
  return 0;
}

uint32_t LetLoadingScreenFinish(uint32_t mode, int32_t) {
  ActivityObject& loading = *GuestRef<ActivityObject>(LoadingActivityObject());
  // While the activity is still in another state nothing is posted, so phase 2 polls again on the
  // next frame. The stop is requested in the same frame in which the flow moves on.
  if (loading.state == kActivityIdle) {
    loading.request = kActivityRequestStop;
    Post(mode, kRaceEventContinue);
  }
  return 0;
}

uint32_t ResumeRace(uint32_t mode, int32_t) {
  Game().pauseFlagA = 0;
  // Marks the run as not finished. EndRaceEarlyA reads this to decide whether the controller still
  // has to be finished.
  Store<uint8_t>(mode + kRaceFinishedOffset, 0);
  return 0;
}

uint32_t RunRaceA(uint32_t mode, int32_t) {
  // Tells the message handlers what a message would cover: 0 for the running race, 1 for the held
  // race of RunHeldRaceA, 2 for the result screen.
  Store<int32_t>(mode + kMessageContextOffset, 0);
  const uint32_t controller = HeldController(mode);
  if (controller == 0) {
    // Without a controller there is no race to run: it is over.
    if (g_no_hold_controller.First()) {
      if (auto* log = CoreLogger()) log->warn("[flow] the running race has no race controller; the race ends");
    }
    Post(mode, kRaceEventContinue);
    return 0;
  }
  TakeRaceMusicRequest(controller);
  if (UpdateController(controller) != 0) Post(mode, kRaceEventContinue);
  // Asked after the controller's update, so it reflects this frame. When a hold is not allowed, a
  // reason for one ends the handler early, and the sign-in and invitation checks below are left
  // for a later frame.
  const bool hold = HoldAllowed(controller);
  const ControllerRecord& first = *GuestRef<ControllerRecord>(ControllerRecordAddress(0));
  if ((first.channel.pressed & kHoldButton) != 0) {
    if (!hold) return 0;
    Post(mode, kRaceEventHold);
  }
  const uint8_t pad = first.channel.slot;
  // A pad that no user claims or that is absent holds the race just as the button does. The cast
  // compares one byte, so a claim entry of -1 matches 0xFF.
  if (uint8_t(PadClaimEntry(pad)) == kNoUser || first.channel.kind == kAbsentPadState) {
    if (!hold) return 0;
    Post(mode, kRaceEventHold);
  }
  if (System().systemUiShowing == 1) {
    if (!hold) return 0;
    Post(mode, kRaceEventHold);
  }
  bool stop = false;
  SignInCheck(mode, hold, stop, kRaceEventSignIn);
  // A sign-in change that asks to stop comes before an invitation, which is then not looked at in
  // this frame.
  if (stop) return 0;
  InvitationCheck(mode, hold, kRaceEventInvitation);
  return 0;
}

uint32_t RunHeldRaceA(uint32_t mode, int32_t) {
  Store<int32_t>(mode + kMessageContextOffset, 1);
  const uint32_t controller = HeldController(mode);
  if (controller == 0) return 0;
  if (UpdateController(controller) != 0) Post(mode, kRaceEventContinue);
  const bool allowed = ButtonAllowed(controller);
  const ControllerRecord& first = *GuestRef<ControllerRecord>(ControllerRecordAddress(0));
  if ((first.channel.pressed & kResultButtons) != 0) {
    // A press that comes too early is dropped, and the checks below are skipped with it for this
    // frame.
    if (!allowed) return 0;
    PollStream();
    Post(mode, kRaceEventResultButton);
  }
  bool stop = false;
  SignInCheck(mode, allowed, stop, kRaceEventSignIn);
  if (stop) return 0;
  InvitationCheck(mode, allowed, kRaceEventInvitation);
  return 0;
}

uint32_t FinishRaceWithRecords(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // From here on EndRaceEarlyA leaves the controller alone, so FinishController is not called a
  // second time for this race.
  Store<uint8_t>(mode + kRaceFinishedOffset, 1);
  const uint32_t controller = HeldController(mode);
  if (controller != 0) {
    FinishController(controller);
    // A copy in the mode object does not depend on the controller; ChooseAfterResultA reads it
    // when it decides whether to copy the race set-up blocks.
    Store<uint32_t>(mode + kRaceResultCopyOffset, Load<uint32_t>(controller + 828));
  }
  const RaceModeGlobals& results = Results();
  if (results.recordTotal == -1) {
    PollStream();
  } else {
    SetRenderViewState();
  }
  // Read after FinishController, so the set-up takes the controller's final values. The offsets
  // are not in sequence: +812, +824 and +828 become result words 0, 1 and 2.
  if (controller != 0) {
    GameRaceSetup().presetLength = Load<uint32_t>(controller + 816);
    GameRaceSetup().controllingSlot = Load<uint32_t>(controller + 832);
    GameRaceSetup().resultWords[0] = Load<int32_t>(controller + 812);
    GameRaceSetup().resultWords[1] = Load<int32_t>(controller + 824);
    GameRaceSetup().resultWords[2] = Load<int32_t>(controller + 828);
  }
  // Writes to the cell chosen when the race was created, so that a rerun loads these times as its
  // best and target times.
  if (int32_t q = 0; RecordCell(mode, q)) {
    RecordTimesBlock& r = Records();
    r.bestA[q] = uint32_t(results.recordTotal);
    r.bestB[q] = uint32_t(results.recordBestLap);
    for (int32_t k = 0; k < kTargetTimes; ++k) r.targets[q][k] = uint32_t(results.recordSplits[k]);
  }
  NotifyHudRaceEnd();
  MarkRaceRecordEnded(controller);
  // Starts the wait that phase 16 polls through WaitCountdownForResultA.
  SetCountdown();
  return 0;
}

// Ends a race that was given up from the race menu. Unlike FinishRaceWithRecords it does not write
// to the best-time tables.
uint32_t QuitRaceA(uint32_t mode, int32_t) {
  PollStream();
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    FinishController(controller);
    Store<uint32_t>(mode + kRaceResultCopyOffset, Load<uint32_t>(controller + 828));
    SetRenderViewState();
    SaveRaceModeWord();
    NotifyHudRaceEnd();
    MarkRaceRecordEnded(controller);
  }
  // Outside the controller test on purpose of order: phase 21 waits for this countdown whether or
  // not there was a controller to finish.
  SetCountdown();
  return 0;
}

uint32_t EndRaceEarlyA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    PollStream();
    // A race that FinishRaceWithRecords has already finished is not finished again here.
    if (Load<uint8_t>(mode + kRaceFinishedOffset) == 0) {
      FinishController(controller);
      SetRenderViewState();
    }
  }
  NotifyHudRaceEnd();
  // Only starts the end of the live session; CloseRaceSessionA steps it until it is over.
  if (RaceKind() == 2 && System().liveConnected != 0) BeginEndSession(LiveSessionObject());
  SetCountdown();
  return 0;
}

uint32_t CloseRaceSessionA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (!CountdownDone()) return 0;
  if (RaceKind() == 2) {
    const uint32_t session = LiveSessionObject();
    if (System().liveConnected != 0) {
      UpdateLiveSession(session);
      if (IsLiveSessionFailed(session) == 0) {
        const int32_t state = LiveSessionAt(session).state;
        // The session is still on its way: returning without an event makes the next poll update
        // it again. State 0, the deleted state, a failed session or a lost connection ends the
        // wait and leads to the close below.
        if (state != kSessionDeleted && state != 0) return 0;
      }
    }
    CloseLiveSession(session);
  }
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t WaitCountdownForResultA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // A total of -1 means that there is no record, and the event chosen here then leaves out the
  // capture.
  if (CountdownDone()) Post(mode, Results().recordTotal == -1 ? kRaceEventNoRecord : kRaceEventContinue);
  return 0;
}

uint32_t DeleteHudAndControllerA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  ReleaseRaceHudElement();
  if (const uint32_t controller = HeldController(mode); controller != 0) DeleteController(controller);
  Store<uint32_t>(mode + kRaceFlowControllerOffset, 0);
  return 0;
}

// Here the HUD element goes together with a controller; without one it stays, and TearDownRace
// releases what is left.
uint32_t DeleteRaceControllerPhaseA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    ReleaseRaceHudElement();
    DeleteController(controller);
  }
  Store<uint32_t>(mode + kRaceFlowControllerOffset, 0);
  return 0;
}

uint32_t DeleteHudThenControllerA(uint32_t mode, int32_t) {
  ReleaseRaceHudElement();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    DeleteController(controller);
    Store<uint32_t>(mode + kRaceFlowControllerOffset, 0);
  }
  ResetFullScreenView();
  return 0;
}

// Takes the address of the word that holds the controller, so that it can set the word to 0 after
// the deletion. A menu screen of 0 means that there is none to unload. HUD or controller may
// already be gone, since both releases test for 0.
void race_flow::TearDownRace(uint32_t controller_word, uint32_t menu_screen) {
  if (const uint32_t controller = Load<uint32_t>(controller_word); controller != 0) {
    DeleteController(controller);
    Store<uint32_t>(controller_word, 0);
  }
  ReleaseRaceHudElement();
  RunRaceCleanUpSteps();
  const uint32_t message = MessageActivityObject();
  ClearFlowRecordWords(message);
  LookUpMessageScreen(message);
  if (menu_screen != 0) UnloadSelectionScreen(menu_screen);
  RunScreenReleaseRoutine(kGameStateObjectAddress);
}

uint32_t TearDownRaceA(uint32_t mode, int32_t) {
  TearDownRace(mode + kRaceFlowControllerOffset, RaceMenuScreen());
  // Set by the third choice of the result screen alone. The count goes up before the set-up is
  // built, so a block that held 2 already holds 3 when BuildRaceSetup runs.
  if (Load<uint8_t>(mode + kCountRaceOffset) != 0) {
    const uint32_t counted = kProgressBlock + kProgressCountedRaces;
    Store<uint32_t>(counted, Load<uint32_t>(counted) + 1);
    BuildRaceSetup(kGameStateRaceSetupAddress);
  }
  SetCountdown();
  return 0;
}

// Makes a new state, HUD element and controller without binding data or reading records again, so
// the earlier three must have been released and the times in the set-up still apply.
uint32_t RestartRaceA(uint32_t mode, int32_t) {
  CreateRaceState();
  CreateRaceHudElementA();
  CreateController(mode + kRaceFlowControllerOffset);
  return 0;
}

uint32_t EndRaceForResults(uint32_t mode, int32_t) {
  ResetFullScreenView();
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    FinishController(controller);
    SetRenderViewState();
  }
  NotifyHudRaceEnd();
  SetCountdown();
  return 0;
}

uint32_t CaptureFinishedRace(uint32_t, int32_t) {
  ResetFullScreenView();
  // The result record is filled only if the capture reports success; otherwise it keeps its former
  // contents, while the mode word is saved in both cases.
  if (CaptureRaceOfSignedInPlayer()) FillRaceResultRecord();
  SaveRaceModeWord();
  SetCountdown();
  return 0;
}

void FillRaceResultRecord() {
  const uint32_t result = RaceResultRecord();
  Store<int32_t>(result + kResultRaceKind, RaceKind());
  Store<uint32_t>(result + kResultRecordRow, GameRaceSetup().course.courseKey);
  // The class goes in as it stands, counted from 1, whereas the mode's record column is one less:
  // class 3 is 3 here and column 2 there.
  Store<uint32_t>(result + kResultRecordColumn, GameRaceSetup().event.recordClass);
  Store<uint32_t>(result + kResultPlayerWord, GameRaceSetup().players[0].words[kEntryCarKey / 4]);
  // The race mode's word table is its result times, its index word the
  // local player's place.
  const RaceModeGlobals& globals = Results();
  const int32_t place = globals.localPlace;
  // A place outside the result table, such as a negative one, gives -1 as the time instead of
  // reading past the table.
  Store<int32_t>(result + kResultTimeWord, place >= 0 && place < kMaxResults ? int32_t(globals.resultTimes[place]) : -1);
  StoreActiveUserName(result + kResultUserName);
}

// The result record is the save driver's: its words +176 to +215 are the
// slot inputs that a slot save stores with the race (race kind, course key,
// the two entry words, the time, the player's name).
static_assert(kResultRaceKind == offsetof(SaveDriver, slotInputs));
// These checks tie the record's offsets to the save driver's fields. Moving a field there breaks
// the build here, where it would otherwise send the results into the wrong words.
static_assert(kResultRecordRow == offsetof(SaveDriver, slotInputs) + 4);
static_assert(kResultRecordColumn == offsetof(SaveDriver, slotInputs) + 8);
static_assert(kResultPlayerWord == offsetof(SaveDriver, slotInputs) + 12);
static_assert(kResultTimeWord == offsetof(SaveDriver, slotTime));
static_assert(kResultUserName == offsetof(SaveDriver, playerName));
static_assert(kResultUserNameSize == sizeof(SaveDriver::playerName));
uint32_t RaceResultRecord() { return SaveDriverObject(); }

uint32_t FreeRaceCapture(uint32_t, int32_t) {
  const uint32_t record = CaptureRecord();
  if (const uint32_t buffer = Load<uint32_t>(record + 12); buffer != 0) {
    console::OperatorDeleteArray(buffer);
    // Set to 0 so that a repeated call does not free the same buffer twice.
    Store<uint32_t>(record + 12, 0);
  }
  return 0;
}

uint32_t HoldRaceForMenuA(uint32_t, int32_t) {
  if (auto* log = CoreLogger()) log->info("[flow] the race is held for the race menu");
  // ResumeRace clears this flag when the menu's first answer lets the race go on.
  Game().pauseFlagA = 1;
  StopVibration(ChannelOf(ControllerRecordAddress(0)));
  RestartScreenMovies(RaceMenuScreen());
  return 0;
}

uint32_t RunRaceMenuA(uint32_t mode, int32_t) {
  // The held race is still stepped behind the menu, but its result is ignored, so the race cannot
  // end from here.
  if (const uint32_t controller = HeldController(mode); controller != 0) UpdateController(controller);
  // Non-zero means that the menu has an answer; before that the selection is not read.
  if (UpdateScreenMovies(RaceMenuScreen()) != 0) {
    const int32_t selection = Load<int32_t>(RaceMenuScreen() + kRaceMenuSelection);
    if (selection == 0) Post(mode, kRaceEventMenuFirst);
    if (selection == 1) Post(mode, kRaceEventMenuSecond);
    if (selection == 2) {
      SelectPageOfSelectionKind();
      Post(mode, kRaceEventMenuPage);
    }
  }
  // Filled in because SignInCheck asks for it, but not read: the invitation check runs in either
  // case.
  bool stop = false;
  SignInCheck(mode, true, stop, kRaceEventSignIn);
  InvitationCheck(mode, true, kRaceEventInvitation);
  return 0;
}

// The screen is entered here too: its result mode and first state come from
// the race just finished, which phase 44 then shows.
uint32_t CloseResultScreenMovies(uint32_t mode, int32_t) {
  ResetFullScreenView();
  RestartAndEnterResultScreen();
  Post(mode, kRaceEventContinue);
  return 0;
}

uint32_t RunResultScreenA(uint32_t mode, int32_t) {
  Store<int32_t>(mode + kMessageContextOffset, 2);
  // The press is made before the checks below update the screen, so the screen can take it in the
  // same frame.
  if (ScriptedPlay()) PressStandInResultContinue(ResultScreen());
  RunResultScreenChecks(mode, kRaceEventSignIn, kRaceEventInvitation);
  return 0;
}

uint32_t OpenConnectionMessage(uint32_t, int32_t) {
  SystemServices& s = System();
  uint32_t lost = 0;
  // Uses up the flag that made RunResultScreenChecks report the lost link. Left set, it would
  // report it again as soon as the result screen is polled once more.
  if (s.linkState == 0 && s.linkDown == 1) s.linkDown = 0;
  // Just a lost live connection sets lost, which picks the message; a link that went down shows
  // the other one. With a sign-in change pending the flag is kept, as that has an event of its
  // own.
  if (s.liveConnected == 0 && s.liveConnectionChanged == 1 && s.signInChanged == 0) {
    s.liveConnectionChanged = 0;
    lost = 1;
  }
  // The hold keeps the result screen waiting under the message until WaitConnectionMessageA lifts
  // it.
  SetScreenHold(ResultScreen(), 1);
  RestartScreenMovies(RaceMessageScreen());
  ShowMessageByMode(RaceMessageScreen(), int32_t(lost));
  GuestRef<ActivityObject>(MessageActivityObject())->request = kActivityRequestStart;
  return 0;
}

uint32_t WaitConnectionMessageA(uint32_t mode, int32_t) {
  UpdateScreenMovies(ResultScreen());
  const uint32_t message = MessageActivityObject();
  if (GuestRef<ActivityObject>(message)->done == 0) return 0;
  // The activity is rearmed as soon as it is done, so that its done mark does not close the next
  // message at once.
  RearmMessageActivity(message);
  SetScreenHold(ResultScreen(), 0);
  if (Load<uint8_t>(ResultScreen() + kResultScreenFlagByte) != 0) {
    Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, 5);
    Post(mode, kRaceEventMenuPage);
  } else {
    Post(mode, kRaceEventContinue);
  }
  return 0;
}

uint32_t ChooseAfterResultA(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // Cleared first, so that of the three choices only the third leaves the flag set for
  // TearDownRaceA.
  Store<uint8_t>(mode + kCountRaceOffset, 0);
  if (ScriptedPlay()) TakeStandInResultChoice(ResultScreen() + kResultScreenSelection);
  switch (Load<int32_t>(ResultScreen() + kResultScreenSelection)) {
    case 0:
      SelectPageOfSelectionKind();
      Post(mode, kRaceEventMenuPage);
      break;
    case 1:
      // The set-up blocks are copied only when three things hold: race kind 2, a 1 in the progress
      // block's word and a result copy of 1. In other cases the rerun starts from the set-up as it
      // is.
      if (RaceKind() == 2 && Load<int32_t>(kProgressBlock + kProgressResultChoice) == 1 &&
          Load<int32_t>(mode + kRaceResultCopyOffset) == 1) {
        CopyRaceSetupBlocks(kGameStateRaceSetupAddress);
      }
      Post(mode, kRaceEventMenuSecond);
      break;
    case 2:
      Store<uint8_t>(mode + kCountRaceOffset, 1);
      Post(mode, kRaceEventCountRace);
      break;
    // Another selection posts no event, so the script gets no choice to act on.
    default: break;
  }
  return 0;
}

// Stops what lies under the message: context 1 pauses the race, context 2 holds the result screen,
// and context 0 does neither. LeaveMessageOver undoes it and must be given the same context.
void race_flow::ShowMessageOver(int32_t context) {
  if (context == 1) Game().pauseFlagA = 1;
  if (context == 2) SetScreenHold(ResultScreen(), 1);
  RestartScreenMovies(RaceMessageScreen());
  ShowMessageByUserState(RaceMessageScreen(), 0, 0);
  GuestRef<ActivityObject>(MessageActivityObject())->request = kActivityRequestStart;
}

void race_flow::RunMessageOver(uint32_t mode, int32_t context, uint32_t controller) {
  // What lies under the message is still stepped, with its return value dropped, so neither the
  // race nor the result screen can post its own end while the message is open.
  if (context == 1 && controller != 0) UpdateController(controller);
  if (context == 2) UpdateScreenMovies(ResultScreen());
  const uint32_t message = MessageActivityObject();
  if (GuestRef<ActivityObject>(message)->done != 0) {
    RearmMessageActivity(message);
    Post(mode, kRaceEventContinue);
  }
}

void race_flow::LeaveMessageOver(int32_t context) {
  if (context == 1) Game().pauseFlagA = 0;
  if (context == 2) SetScreenHold(ResultScreen(), 0);
  if (GetActiveUserName(kSystemServices) == 0) {
    // Without an active user name the 16 bytes from +8 to +23 of the system services are cleared.
    Store<uint64_t>(kSystemServices + 8, 0);
    Store<uint64_t>(kSystemServices + 16, 0);
  }
  Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, 1);
  // The settings are reset before they are applied, so that what takes effect is the reset block
  // and not the former settings.
  ResetGameSettings(kProgressBlock);
  ApplyOptionSettings(kProgressBlock);
}

void race_flow::RunResultScreenChecks(uint32_t mode, int32_t sign_in_event, int32_t invitation_event) {
  if (UpdateScreenMovies(ResultScreen()) != 0) Post(mode, kRaceEventContinue);
  SystemServices& s = System();
  // The connection flags are only read here; OpenConnectionMessage clears them. Both tests may
  // post the same event in one frame.
  if (s.linkState == 0 && s.linkDown == 1) Post(mode, kRaceEventConnectionLost);
  if (s.liveConnected == 0 && s.liveConnectionChanged == 1 && s.signInChanged == 0) {
    Post(mode, kRaceEventConnectionLost);
  }
  // While the system's own screen is showing, the change stays pending and is taken up once that
  // has closed. Clearing the flags here makes the event go out once per change.
  if (s.signInChanged == 1 && s.systemUiShowing == 0) {
    s.signInChanged = 0;
    s.signInWatch = 0;
    ClearOnlineSessionByte();
    Post(mode, sign_in_event);
  }
  // The invitation also waits while the result screen is suspended. The pending flag is not
  // cleared here, so whoever takes the event has to deal with it.
  if (s.invitePending == 1 && s.systemUiShowing == 0 && GuestRef<ScreenObject>(ResultScreen())->suspended == 0) {
    ClearOnlineSessionByte();
    Post(mode, invitation_event);
  }
}

uint32_t ShowMessageA(uint32_t mode, int32_t) {
  ShowMessageOver(Load<int32_t>(mode + kMessageContextOffset));
  return 0;
}

uint32_t RunMessageA(uint32_t mode, int32_t) {
  RunMessageOver(mode, Load<int32_t>(mode + kMessageContextOffset), HeldController(mode));
  return 0;
}

uint32_t LeaveMessageA(uint32_t mode, int32_t) {
  LeaveMessageOver(Load<int32_t>(mode + kMessageContextOffset));
  return 0;
}

uint32_t RequestFrontEndFlow(uint32_t, int32_t) {
  SetObjectWord8(FlowManagerObject(), 0);
  SetCountdown();
  return 0;
}

uint32_t EmptyRaceFlowHandler(uint32_t, int32_t) { return 0; }

void WriteRaceFlowImageData() {
  // The whole area is zeroed first, so this has to come before the script and the names are
  // written.
  std::memset(GuestToHost(kRaceFlowImageData), 0, kRaceFlowImageDataSize);
  WriteScriptSections(kRaceFlowEntryTable, kRaceFlowScript, kScript);
  for (uint32_t n = 0; n < kRaceFlowNameCount; ++n) {
    rex::WriteGuestString(RaceFlowMemberName(static_cast<RaceFlowName>(n)), kRaceFlowNameTexts[n]);
  }
  for (uint32_t word = 0; word < kAssetTableWords; ++word) {
    // Names are made from the byte offset of the word, not its index: word 3 becomes asset_12.
    rex::WriteGuestString(AssetMemberName(word), fmt::format("asset_{}", 4 * word));
  }
  // Written after the loop, so that the two lap names stand whatever the loop has put in the same
  // slots.
  rex::WriteGuestString(AssetMemberName(kLapAssetName0), "asset_lap_0");
  rex::WriteGuestString(AssetMemberName(kLapAssetName8), "asset_lap_8");
}

void WriteRaceFlowTables() { WriteClassTable(RaceFlowAClassTable(), kClassSlots); }

void RegisterRaceFlowRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kClassSlots);
  // The whole handler table is registered, so a handler added to kHandlers needs no further line
  // here.
  RegisterClassTable(builder, kHandlers);
  RegisterClassTable(builder, kRaceFlowOtherSlots);
}

}  // namespace game
