/*
 * Holds the numbered step handlers of the front-end flow: title, main menu, showcase, the races
 * started from the menu, and the messages shown over them. A handler does a small piece of work
 * and returns 0; progress is signalled by posting an event to the mode. Slow work is spread over
 * frames, with a load chain or a countdown started first and later calls returning early until it
 * has finished. The handlers share the settle countdown, the screen-set selector, the selection
 * record, the capture buffer and the race set-up in the game state. Race objects are prepared,
 * bound and started in that order, then finished some frames before they are deleted.
 */
#include "game/game_flow/front_end_handlers.h"

#include <cstddef>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/achievements/achievement_table.h"
#include "game/audio_control/cue_records.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/stream_manager.h"
#include "game/controllers/controller_record.h"
#include "game/course/path_object.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/data_tables/language.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/race_setup_builder.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_hud_elements.h"
#include "game/game_flow/screen_tasks.h"
#include "game/game_flow/showcase_scene.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online/presence.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "game/online_screens/flow_record.h"
#include "game/online_screens/screen_records.h"
#include "game/packages/package_objects.h"
#include "game/race/race_controller.h"
#include "game/race/race_menu.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "rex/memory.h"

namespace game {

namespace {

// Both are starting values for settleFrames. The longer one follows RegisterScreenTableEntries,
// which hands several records to the menu at once.
constexpr uint32_t kCountdownFrames = 2;
constexpr uint32_t kRegisterCountdownFrames = 6;
// The screen-set runner's state once its screens are loaded.
constexpr int32_t kScreenSetLoaded = 3;
// Activity words: the front-end activity's screen finish byte, the loading
// activity's loading-done byte and its screen's result word.
constexpr uint32_t kFrontEndScreenFinish = offsetof(FrontEndActivity, screen.panelFlag);
constexpr uint32_t kLoadingScreenResult = offsetof(LoadingActivity, screen.onlineReady);
// The selection record's words.
constexpr uint32_t kSelectionFirstWord = 0;
constexpr uint32_t kSelectionKindWord = 4;
constexpr uint32_t kSelectionKind = 5;
constexpr uint32_t kSelectionWordA = 56;
constexpr uint32_t kSelectionWordB = 60;
// Two arrays of four-byte words, indexed by screen-table name. From 8 to 32 and from 32 to 56
// there is room for 24 / 4 = 6 words each, so an index above 5 would run into the next field.
constexpr uint32_t kSelectionNameWordsF3 = 32;
constexpr uint32_t kSelectionNameWordsF4 = 8;
// The screen-set object's byte that an invitation tests (its menu screen's
// interface byte).
constexpr uint32_t kScreenSetInterfaceByte = 204;
// The online manager's presence words and session byte.
constexpr uint32_t kOnlinePresenceWordA = 144;
constexpr uint32_t kOnlinePresenceWordB = 40;
constexpr uint32_t kOnlineSessionByte = 20;
// Progress block words the front end reads and writes.
constexpr uint32_t kProgressInvitePage = offsetof(ProgressBlock, arcadeAvailable);
constexpr uint32_t kProgressRegionFlag = offsetof(ProgressBlock, regionFlag);
constexpr uint32_t kProgressCourseVariant = offsetof(ProgressBlock, courseVariantWord);
constexpr uint32_t kProgressMenuSetting = offsetof(ProgressBlock, menuSetting);
constexpr uint32_t kProgressCaptureChoice = offsetof(ProgressBlock, rivalMode);
constexpr uint32_t kProgressPresenceA = offsetof(ProgressBlock, progressionWords31);
constexpr uint32_t kProgressPresenceB = offsetof(ProgressBlock, pendingProgressCounter);
// Game-state words of the front end's race.
// The race record's ended word.
constexpr uint32_t kRaceRecordEnded = 100;
// The race controller's finish slot and the in-race menu's music player.
constexpr uint32_t kControllerFinishSlot = 3;
constexpr uint32_t kMenuMusicPlayer = 28;
// The showcase record's words: the stream key, the course package's name.
constexpr uint32_t kShowcaseRecordStreamKey = 116;
constexpr uint32_t kShowcaseCourseLine = offsetof(ShowcaseScene, courseLine);
constexpr uint32_t kShowcaseLanguageWords = offsetof(ShowcaseScene, screenData);
constexpr uint32_t kShowcaseCourseWord = 688;
constexpr uint32_t kShowcaseCarWord = offsetof(ShowcaseScene, carData);
constexpr uint32_t kShowcaseTextureWord = offsetof(ShowcaseScene, carTextureList);
constexpr uint32_t kShowcaseLanguageMembers = 17;
// Hold bits of the first controller record's flag word.
constexpr uint32_t kHoldAttract = 0x4000 | 0x8;
constexpr uint32_t kHoldPlayMode4 = 0x2000;
constexpr uint32_t kHoldOther = 0x4000 | 0x2000;
// The saved set-up's pieces copied back for race kind 2 (`RaceSetup`
// offsets): the first player's entry, driver index, car value, start style
// and style block become the second player's, and the first result word
// comes back.
struct SavedPiece {
  uint32_t from, to, bytes;
};
// `from` is an offset in the saved set-up and `to` one in the live set-up. The last row has the
// same offset twice because it restores a word in place instead of moving it to the second player.
constexpr SavedPiece kSavedPieces[] = {
    {offsetof(RaceSetup, players[0]), offsetof(RaceSetup, players[1]), sizeof(CarEntryRecord)},
    {offsetof(RaceSetup, playerDriverIndex[0]), offsetof(RaceSetup, playerDriverIndex[1]), 4},
    {offsetof(RaceSetup, playerValues[0]), offsetof(RaceSetup, playerValues[1]), 4},
    {offsetof(RaceSetup, playerStartStyles[0]), offsetof(RaceSetup, playerStartStyles[1]), 4},
    {offsetof(RaceSetup, playerStyles[0]), offsetof(RaceSetup, playerStyles[1]), kStyleBlockSize},
    {offsetof(RaceSetup, resultWords[0]), offsetof(RaceSetup, resultWords[0]), 4}};

// The game object is reached through a pointer that is loaded on each call, so it must have been
// set before a handler runs. The services and the game state below sit at fixed addresses.
GameObject& Game() { return *GuestRef<GameObject>(Load<uint32_t>(kGameObjectPointer)); }
SystemServices& System() { return *GuestRef<SystemServices>(kSystemServices); }
GameStateObject& State() { return *GuestRef<GameStateObject>(kGameStateObjectAddress); }
FrontEndFlowObject& Mode(uint32_t mode) { return *GuestRef<FrontEndFlowObject>(mode); }
ActivityObject& Activity(uint32_t activity) { return *GuestRef<ActivityObject>(activity); }
FrontEndSelectionRecord& Selection() { return *GuestRef<FrontEndSelectionRecord>(FrontEndSelectionRecordAddress()); }
CaptureRecordFields& Capture() { return *GuestRef<CaptureRecordFields>(CaptureRecord()); }
uint32_t MenuScreen() { return ScreenSetObject() + kScreenSetMenuScreen; }
uint32_t Name(FrontEndName name) { return FrontEndNameAddress(name); }

void Post(uint32_t mode, int32_t event) { PostFlowEvent(mode, event); }
bool CountdownDone() { return Game().settleFrames == 0; }
void SetCountdown(uint32_t frames) { Game().settleFrames = frames; }
int32_t Selector() { return Load<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset); }
// Stores the word and nothing else. Handlers that change the page of a menu already on screen
// follow it with SelectMenuPage.
void SetSelector(int32_t value) { Store<int32_t>(ScreenSetObject() + kScreenSetSelectorOffset, value); }
// Stays true until TakeInvitation clears the flag, so several phases in a row can react to the
// same invitation.
bool InviteAccepted() { return System().invitePending == 1; }

// Menu query n; -1 and 0 report nothing.
int32_t Query(uint32_t n) { return RunScreenHandlerA(MenuScreen(), n); }
bool Reports(int32_t value) { return value != -1 && value != 0; }

// Takes both the current state and the recorded drop. OpenConnectionMessageFE clears the second,
// which keeps one drop from opening the message again and again.
bool LinkLost() { return System().linkState == 0 && System().linkDown == 1; }
bool LiveLost() {
  // A sign-in change rules this out, so losing the connection through a changed sign-in goes to
  // the sign-in branch of MainMenuPoll instead of the connection message.
  return System().liveConnected == 0 && System().liveConnectionChanged == 1 && System().signInChanged == 0;
}
bool OnlineStateLost(int32_t state) { return state == 12 || state == 13; }

uint32_t OnlineManagerObject() { return GameStateRecord().onlineManager; }

// Can be called at any time, also twice: the address is zeroed after the free, and that zero is
// also what makes OpenMainMenu allocate a new buffer.
void FreeCaptureBuffer() {
  CaptureRecordFields& capture = Capture();
  if (const uint32_t buffer = capture.buffer; buffer != 0) {
    console::OperatorDeleteArray(buffer);
    capture.buffer = 0;
  }
}

void DropSoundBank(uint32_t mode) {
  QueryCueRecord(kMenuCueRecord);
  UnloadLanguageSoundBank(mode + offsetof(FrontEndFlowObject, menuSoundBank));
}

// The shared wait on a load chain: the chain starts on the phase's first
// frame; once the runner is idle the loading screen may finish (unless
// `loading_done` is false) and the handler is done. True when done.
bool ScreenTaskWait(uint32_t mode, int32_t selector, bool loading_done) {
  // The selector is stored first because StartScreenTasks is given no chain number of its own.
  // Returning here leaves the first look at the runner to a later frame.
  if (GuestRef<FlowModeObject>(mode)->framesInPhase == 1) {
    State().chainSelector = selector;
    StartScreenTasks(kGameStateObjectAddress, 1);
    return false;
  }
  // Nothing is posted while the runner is busy, so the phase stays and the handler is called
  // again.
  if (ScreenTasksBusy(kGameStateObjectAddress) != 0) return false;
  if (loading_done) LetLoadingActivityFinish(LoadingActivityObject());
  Post(mode, kFrontEndDone);
  return true;
}

// The loading activity finishes once idle (entries 10, 13, 32, 41, 56, 68).
bool FinishLoadingIfIdle(uint32_t mode) {
  const uint32_t loading = LoadingActivityObject();
  // Returning without an event keeps the phase waiting. The finish request and the event go out
  // together, so the flow does not move on while the loading activity is still at work.
  if (Activity(loading).state != kActivityIdle) return false;
  RequestActivityFinish(loading);
  Post(mode, kFrontEndDone);
  return true;
}

// The message screen's handles released and the message activity asked to
// start (entries 20, 73, 76).
void StartMessageScreen() {
  Activity(MessageActivityObject()).request = kActivityRequestStart;
}

uint32_t HeldController(uint32_t mode) { return Mode(mode).raceController; }
// Gives 0 for a missing controller, which MayHold accepts and answers with false.
uint32_t RaceModeOf(uint32_t controller) { return controller != 0 ? uint32_t(ControllerAt(controller).raceMode) : 0; }
// Decides whether a race may be left early: not until the race mode's clock word is non-zero. A
// sign-in change, an invitation and a button press all go through this test.
bool MayHold(uint32_t race_mode) {
  return race_mode != 0 && Load<int32_t>(race_mode + offsetof(RaceMode, presetClockPassed)) != 0;
}
// Stops the managed stream, whatever the name suggests. RunFrontEndRace calls it before posting
// that the race is over.
void PollStream() { StopManagedStream(StreamManager()); }

void SetRenderViewState() {
  if (const uint32_t renderer = Game().renderer; renderer != 0) ViewCallSetState2(renderer);
}
void FinishController(uint32_t mode) {
  const uint32_t controller = HeldController(mode);
  // With no controller the render view is left alone too. The controller itself stays held, and
  // DeleteController frees it in a later phase.
  if (controller == 0) return;
  if (const uint32_t routine = VirtualRoutine(controller, kControllerFinishSlot); routine != 0) {
    CallGuest(routine, controller);
  }
  SetRenderViewState();
}
void NotifyHudRaceEnd() {
  if (const uint32_t hud = GameRaceSetup().overlay; hud != 0) {
    CallGuest(VirtualRoutine(hud, kHudElementRaceEndSlot), hud);
  }
}
// The argument 1 asks the virtual delete routine to free the memory as well as destroy the object.
// Clearing the held address makes a second call do nothing.
void DeleteController(uint32_t mode) {
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    CallGuest(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
    Mode(mode).raceController = 0;
  }
}
// The race HUD element (ReleaseHudElement is DestroyRaceHudElements).
void FreeHudElement() {
  // The element's parts are destroyed while its memory still exists, and the shared address is
  // zeroed last, so NotifyHudRaceEnd finds either a whole element or none.
  if (const uint32_t hud = GameRaceSetup().overlay; hud != 0) {
    DestroyRaceHudElements(hud);
    console::OperatorDelete(hud);
    GameRaceSetup().overlay = 0;
  }
}

// The active user's name; without one the two user words are cleared.
void ReadActiveUser() {
  if (GetActiveUserName(kSystemServices) == 0) {
    // Two eight-byte stores clear bytes 8 to 23 of the services, so no earlier user's words
    // remain.
    Store<uint64_t>(kSystemServices + 8, 0);
    Store<uint64_t>(kSystemServices + 16, 0);
  }
}
void ResetAndApplySettings() {
  // Resetting comes first so that the options applied are the fresh ones, not the last user's.
  ResetGameSettings(kProgressBlock);
  ApplyOptionSettings(kProgressBlock);
}

// A member of the loaded package named `package` (a host text); 0 when the
// package is not loaded, its name is empty (a name that did not fit) or it
// has no such member.
uint32_t MemberOf(const std::string& package, uint32_t member) {
  if (package.empty()) return 0;
  GuestStackFrame frame;
  // The lookup needs a guest address, so the text is copied to the guest stack with one byte more
  // for its terminator. The copy lasts only as long as the frame in this function.
  const uint32_t name = frame.Allocate(uint32_t(package.size()) + 1);
  rex::WriteGuestString(name, package);
  const uint32_t object = FindLoadedPackage(kGameStateObjectAddress, name);
  return object != 0 ? GetPackageMember(object, member) : 0;
}
uint32_t MemberOfPackageAt(uint32_t package_name, uint32_t member) {
  // The same lookup for a name that is already in guest memory; a zero address counts as no
  // package.
  if (package_name == 0) return 0;
  const uint32_t object = FindLoadedPackage(kGameStateObjectAddress, package_name);
  return object != 0 ? GetPackageMember(object, member) : 0;
}

// A fresh selection record on the guest stack: the menu entry's name, kind
// 5, words +8 to +63 cleared.
uint32_t NewSelectionRecord(GuestStackFrame& frame) {
  const uint32_t record = frame.Allocate(kSelectionRecordSize);
  // Clearing comes before the stores, or it would wipe the name and kind. The returned address
  // belongs to the caller's frame and must not be kept after that frame ends.
  std::memset(GuestToHost(record), 0, kSelectionRecordSize);
  Store<uint32_t>(record + kSelectionFirstWord, Name(kMenuEntryName));
  InitScreenSelectionRecord(record);
  Store<uint32_t>(record + kSelectionKindWord, kSelectionKind);
  return record;
}

// Each flag limits its warning to the first time, as the same race kind or key can come up again
// on later visits.
OnceFlag g_no_hud_class;
OnceFlag g_no_showcase_record;

}  // namespace

// --- Shared routines -----------------------------------------------------------------

uint32_t ShowSelectionEntry(uint32_t) {
  // Returns 0 and shows nothing while the countdown runs, 1 once the record has been given to the
  // menu. Because a successful call has that side effect, MainMenuPoll puts it last in its
  // conditions, where && skips it if another test has failed.
  if (!CountdownDone()) return 0;
  GuestStackFrame frame;
  RunScreenHandlerB(MenuScreen(), NewSelectionRecord(frame), 0);
  return 1;
}

void RegisterScreenTableEntries(uint32_t) {
  GameStateObject& s = State();
  const int32_t count = s.screenTableNameCount;
  // Looked up once, since the two shared members are the same for all records. If the package is
  // not loaded, the records still go to the menu with zeros there.
  const uint32_t fixed = FindLoadedPackage(kGameStateObjectAddress, LoadNameAddress(kLoadN22));
  // The second bound protects the fixed name array if the stored count is larger than it.
  for (int32_t i = 0; i < count && i < kGameScreenTableNames; ++i) {
    // Declared inside the loop so that each pass gives its guest stack space back.
    GuestStackFrame frame;
    const uint32_t record = NewSelectionRecord(frame);
    Store<uint32_t>(record + kSelectionWordA, fixed != 0 ? GetPackageMember(fixed, Name(kScreenTableMemberA)) : 0);
    Store<uint32_t>(record + kSelectionWordB, fixed != 0 ? GetPackageMember(fixed, Name(kScreenTableMemberB)) : 0);
    // A name may fill its array with no terminator, so its length is capped at the array size.
    const std::string name(s.screenTableNames[i], strnlen(s.screenTableNames[i], kGameScreenTableNameSize));
    // Record i fills only column i and leaves the other name words zero. For i = 2 the F3 member
    // goes to 32 + 8 = 40 and the F4 member to 8 + 8 = 16.
    Store<uint32_t>(record + kSelectionNameWordsF3 + 4 * uint32_t(i),
                    MemberOf(FormatLoadName(kLoadF3, name), Name(kScreenTableMemberF3)));
    Store<uint32_t>(record + kSelectionNameWordsF4 + 4 * uint32_t(i),
                    MemberOf(FormatLoadName(kLoadF4, name), Name(kScreenTableMemberF4)));
    RunScreenHandlerB(MenuScreen(), record, 0);
  }
  // Until this has run out ShowSelectionEntry returns 0, which holds back the load and leave steps
  // of MainMenuPoll that depend on it.
  SetCountdown(kRegisterCountdownFrames);
}

void LeaveOnline() {
  const uint32_t manager = OnlineManagerObject();
  // A manager whose word 96 is zero has nothing to leave, and its session byte is then not
  // touched.
  if (manager == 0 || OnlineManagerGet96(manager) == 0) return;
  const uint32_t transport = OnlineManagerGet24(manager);
  // The host ends the session for everyone, while a guest, or a manager without a transport, just
  // leaves it.
  if (transport != 0 && SessionTransportAt(transport).hosting != 0) {
    EndOnlineSession(manager);
  } else {
    BeginLeaveSession(manager);
  }
  Store<uint8_t>(manager + kOnlineSessionByte, 0);
}

void BuildShowcaseScene(uint32_t mode) {
  FrontEndFlowObject& m = Mode(mode);
  // Cleared before the allocation, so an early exit cannot leave the address of an earlier scene
  // behind.
  m.showcaseScene = 0;
  const uint32_t scene = console::OperatorNew(sizeof(ShowcaseScene));
  if (scene != 0) {
    // The whole block is zeroed before its members are set up, as OperatorNew gives raw memory and
    // later code tests these words for zero.
    std::memset(GuestToHost(scene), 0, sizeof(ShowcaseScene));
    ClearPathLines(scene + kShowcaseCourseLine);
    InitWheelLayout(scene + offsetof(ShowcaseScene, wheels));
  }
  m.showcaseScene = scene;
  if (scene == 0) return;
  // The showcase record: the screen table's record of the screen key.
  const uint32_t table = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kScreenTableType));
  const uint32_t record = table != 0 ? FindTableRecord(table, State().screenKey, LoadNameAddress(kLoadC1), 0,
                                                       kScreenTableMatchMode)
                                     : 0;
  if (record == 0) {
    // Without its record the showcase has nothing to show: the scene is
    // freed and the showcase entries do nothing.
    if (g_no_showcase_record.First()) {
      if (auto* log = CoreLogger()) log->warn("[flow] no screen-table record for the showcase's key: no showcase");
    }
    // Freeing the scene and zeroing the mode's address go together: the showcase handlers take 0
    // as no showcase, and RunShowcaseEntry then ends its phase at once.
    console::OperatorDelete(scene);
    m.showcaseScene = 0;
    return;
  }
  Store<uint32_t>(scene + offsetof(ShowcaseScene, streamKey), Load<uint32_t>(record + kShowcaseRecordStreamKey));
  const uint32_t language = FindLoadedPackage(kGameStateObjectAddress, FormatLanguagePath(LoadNameAddress(kLoadN23)));
  // Relies on the 17 names having consecutive numbers. In kFrontEndNameTexts they run from
  // sc_screen_a to sc_loader_1, 7 + 8 + 2 = 17, and the last one lands at word 16, which is byte
  // 64 of the block.
  for (uint32_t i = 0; i < kShowcaseLanguageMembers; ++i) {
    const uint32_t member = Name(FrontEndName(kShowcaseLanguageMember0 + i));
    Store<uint32_t>(scene + kShowcaseLanguageWords + 4 * i, language != 0 ? GetPackageMember(language, member) : 0);
  }
  Store<uint32_t>(scene + kShowcaseCourseWord,
                  MemberOfPackageAt(Load<uint32_t>(record + kScreenRecordCourseText), Name(kShowcaseCourseMember)));
  // The record's first word is the address of its name; a zero is not read as a string. The limit
  // bounds the read if no terminator is found.
  const std::string name = Load<uint32_t>(record) != 0 ? rex::ReadGuestString(Load<uint32_t>(record), kLoadNameBufferSize)
                                                       : std::string();
  Store<uint32_t>(scene + kShowcaseCarWord, MemberOf(FormatLoadName(kLoadF3, name), Name(kShowcaseCarMember)));
  Store<uint32_t>(scene + kShowcaseTextureWord, MemberOf(FormatLoadName(kLoadF4, name), Name(kShowcaseTextureMember)));
}

// --- Handlers ------------------------------------------------------------------------

uint32_t StartFrontEndActivities(uint32_t mode, int32_t) {
  if (!CountdownDone()) return 0;
  // A non-zero selector means a menu page has already been chosen, so the flow goes straight to
  // loading and the screen set. With zero the front-end activity comes first.
  if (Selector() != 0) {
    if (InviteAccepted()) SetSelector(10);
    ResetCounterPair(LoadingActivityObject());
    ResetCounterPair(ScreenSetObject());
    Post(mode, kFrontEndReturn);
  } else {
    ResetCounterPair(FrontEndActivityObject());
    Post(mode, kFrontEndFirstStart);
  }
  return 0;
}

uint32_t StartFrontEndScreenSet(uint32_t, int32_t) {
  int32_t selector = 1;
  if (InviteAccepted()) {
    // An invitation replaces the normal first page 1 with page 10 and clears this progress word
    // before the screen set is started.
    Store<uint32_t>(kProgressBlock + kProgressInvitePage, 0);
    selector = 10;
  }
  SetSelector(selector);
  ResetCounterPair(ScreenSetObject());
  return 0;
}

uint32_t WaitFrontEndTitle(uint32_t mode, int32_t) {
  // The finish byte may be written on several frames, as the loaded state lasts. The event waits
  // for the activity's own done flag, so the title ends only after the screen set is ready and the
  // activity has closed.
  if (Activity(ScreenSetObject()).state == kScreenSetLoaded) Store<uint8_t>(FrontEndActivityObject() + kFrontEndScreenFinish, 1);
  if (Activity(FrontEndActivityObject()).done != 0) Post(mode, kFrontEndDone);
  return 0;
}

uint32_t SetFrontEndCountdown(uint32_t, int32_t) {
  SetCountdown(kCountdownFrames);
  return 0;
}

uint32_t StartFrontEndLoading(uint32_t mode, int32_t) {
  if (!CountdownDone()) return 0;
  const uint32_t loading = LoadingActivityObject();
  // An invitation starts the loading activity even if the screens are already loaded. Without one,
  // loaded screens need no loading activity, yet the event is still posted so that the flow moves
  // on.
  if (InviteAccepted()) {
    AcceptGameInvitation(loading);
    ResetCounterPair(loading);
  } else if (Activity(ScreenSetObject()).state != kScreenSetLoaded) {
    ResetCounterPair(loading);
  }
  Post(mode, kFrontEndDone);
  return 0;
}

uint32_t FinishFrontEndLoading(uint32_t mode, int32_t) {
  // Two steps that normally fall on different frames: the loading activity is allowed to finish
  // once the screens are loaded, and the event follows when it has become idle.
  if (Activity(ScreenSetObject()).state == kScreenSetLoaded) LetLoadingActivityFinish(LoadingActivityObject());
  FinishLoadingIfIdle(mode);
  return 0;
}

uint32_t SelectInvitationPage(uint32_t, int32_t) {
  // Chooses by the loading screen's result word: 1 leads to page 10 and any other value to page 2.
  // Without an invitation the selector keeps its value.
  if (InviteAccepted()) SetSelector(Load<int32_t>(LoadingActivityObject() + kLoadingScreenResult) == 1 ? 10 : 2);
  return 0;
}

uint32_t StartFrontEndMessages(uint32_t mode, int32_t) {
  // The buffer is freed before its address is dropped: nothing else holds
  // it once the address is gone.
  FreeCaptureBuffer();
  ResetCounterPair(MessageActivityObject());
  // Lets FinishLoadingAfterSignIn clear the achievement marks once more for this pass.
  Mode(mode).entryFlagsCleared = 0;
  return 0;
}

uint32_t FinishLoadingAfterSignIn(uint32_t mode, int32_t phase) {
  if (!CountdownDone()) return 0;
  FinishFrontEndLoading(mode, phase);
  const int32_t selector = Selector();
  // This handler runs again each frame of its phase, so the flag keeps the marks from being
  // cleared repeatedly. Only pages 7 and 9 with a changed sign-in qualify.
  if (Mode(mode).entryFlagsCleared == 0 && System().signInChanged == 1 && (selector == 7 || selector == 9)) {
    // ClearEntryFlags36 of the data layer's table is the achievements'.
    ClearAchievementMarks(kAchievementTable);
    Mode(mode).entryFlagsCleared = 1;
  }
  return 0;
}

uint32_t TakeInvitation(uint32_t, int32_t) {
  if (InviteAccepted()) {
    // From here InviteAccepted is false, so the handlers that choose a page for the invitation
    // have to run earlier.
    System().invitePending = 0;
    System().signInWatch = 1;
  }
  return 0;
}

uint32_t ClearMenuFlagPair(uint32_t, int32_t) {
  SetScreenHold(MenuScreen(), 0);
  return 0;
}

uint32_t OpenMainMenu(uint32_t mode, int32_t) {
  FrontEndSelectionRecord& selection = Selection();
  // All four words are cleared together: a key left over from an earlier visit would look to
  // MainMenuPoll like a load still wanted or under way.
  selection.busy = 0;
  selection.wantedScreenKey = 0;
  selection.loadedScreenKey = 0;
  selection.playModeChosen = 0;
  CaptureRecordFields& capture = Capture();
  // A buffer that is still held is kept, which avoids losing its address. Size and address are set
  // together because readers of the capture pass both on.
  if (capture.buffer == 0) {
    capture.size = kCaptureBufferBytes;
    capture.buffer = console::OperatorNewArray(kCaptureBufferBytes);
  }
  Activity(ScreenSetObject()).request = kActivityRequestStart;
  GameCueFlowStub();
  LoadLanguageSoundBank(mode + offsetof(FrontEndFlowObject, menuSoundBank));
  PlayGameCueFromRecord(kMenuCueRecord);
  SetCountdown(kCountdownFrames);
  Post(mode, kFrontEndDone);
  return 0;
}

uint32_t ResetMenuPresence(uint32_t mode, int32_t) {
  Game().pauseFlagA = 0;
  // With both flags zero the next MainMenuPoll reports presence afresh.
  Mode(mode).presenceA = 0;
  Mode(mode).presenceB = 0;
  return 0;
}

uint32_t MainMenuPoll(uint32_t mode, int32_t) {
  FrontEndFlowObject& m = Mode(mode);
  FrontEndSelectionRecord& selection = Selection();
  SystemServices& system = System();
  const uint32_t manager = OnlineManagerObject();
  // 1-3: the status and the online presence.
  const int32_t status = Query(kMenuQueryStatus);
  // Kept because OpenStatusMessage picks its text from it in a later phase.
  m.menuStatus = status;
  // presenceA marks the offline presence as reported, so it is not sent on each frame. The online
  // branch below clears it, so that going back offline sends it again.
  if (status == 0 && m.presenceA == 0) {
    if (Query(kMenuQueryOnline) != 1) {
      SetPresence10();
      // A negative result means no usable index, and the presence set just before then stands.
      if (const int32_t signin = RefreshAchievementList(kSystemServices); signin >= 0) SetPresence7WithContext6(signin);
    }
    m.presenceA = 1;
    m.presenceB = 0;
  }
  if (status == 0 && Query(kMenuQueryOnline) == 1 && manager != 0 && OnlineManagerGet100(manager) == 1) {
    SetPresenceWithProperty14(Load<uint32_t>(manager + kOnlinePresenceWordA), Load<uint32_t>(manager + kOnlinePresenceWordB),
                              Query(kMenuQueryPresence), Load<uint32_t>(kProgressBlock + kProgressPresenceA),
                              Load<uint32_t>(kProgressBlock + kProgressPresenceB));
    m.presenceA = 0;
    m.presenceB = 1;
  }
  // 4-5: the menu's screen key and the reload of its screen set.
  const int32_t t = Query(kMenuQueryScreenKey);
  // Say key 7 is reported with nothing loaded: wanted becomes 7, a load starts, loaded becomes 7
  // and busy 1. If the menu then reports 9, wanted changes to 9 while the load of 7 goes on.
  if (Reports(t) && t != selection.loadedScreenKey) selection.wantedScreenKey = t;
  int32_t candidate = t == -1 ? 0 : t;
  if (selection.busy == 0 && selection.wantedScreenKey != 0) candidate = selection.wantedScreenKey;
  // Busy allows one load chain at a time. The key and the selector are stored before the start
  // because the chain works from the game state.
  if (candidate != 0 && selection.busy == 0 && ShowSelectionEntry(mode) == 1) {
    State().screenKey = uint32_t(candidate);
    State().chainSelector = 4;
    StartScreenTasks(kGameStateObjectAddress, 1);
    selection.loadedScreenKey = candidate;
    selection.busy = 1;
  }
  if (selection.busy == 1 && ScreenTasksBusy(kGameStateObjectAddress) == 0 && ShowSelectionEntry(mode) == 1) {
    selection.busy = 0;
    // Entries are registered only if the menu still wants what was loaded. With 7 loaded and 9
    // wanted this is skipped, wanted stays 9, and a later poll starts that load once busy is
    // clear.
    if (selection.loadedScreenKey == selection.wantedScreenKey) {
      RegisterScreenTableEntries(mode);
      selection.wantedScreenKey = 0;
    }
    selection.loadedScreenKey = 0;
  }
  // 6: keys the menu reports.
  for (const uint32_t q : {kMenuQueryKeyA, kMenuQueryKeyB, kMenuQueryKeyC}) {
    // The queries run in the order A, B, C. If more than one reports a key, the last one stays in
    // screenKey, though an event is posted for each.
    if (const int32_t key = Query(q); Reports(key)) {
      State().screenKey = uint32_t(key);
      Post(mode, kFrontEndScreenKey);
    }
  }
  // 7: the play mode.
  const int32_t play = Query(kMenuQueryPlayMode);
  // Stored for the later race handlers, which still ask for the play mode after the menu has gone.
  m.playMode = play;
  // Cleared on every poll and set again only for modes 1 and 3, so a choice that was not carried
  // out leaves nothing behind.
  State().useCourseOrder = 0;
  if ((play == 1 || play == 3) && selection.busy == 0 && ShowSelectionEntry(mode) == 1) {
    State().useCourseOrder = 1;
    Post(mode, kFrontEndPlaySingle);
  }
  // Modes 2 and 4 take this route and leave the course order off. Like the others they wait for a
  // running load to end, since the race will need the task runner.
  if ((play == 2 || play == 4) && selection.busy == 0 && ShowSelectionEntry(mode) == 1) {
    selection.playModeChosen = 1;
    Post(mode, kFrontEndPlayOther);
  }
  // 8: the connection.
  if (status == 0) {
    // Returning here keeps a lost connection from also posting a sign-in, invitation or done event
    // in the same frame.
    if (LinkLost() || LiveLost()) {
      Post(mode, kFrontEndConnection);
      return 0;
    }
    // Saved for DropMenuSoundBank and OpenConnectionMessageFE, which have to tell this cause from
    // the other two.
    m.onlineState = manager != 0 ? int32_t(OnlineManagerGet96(manager)) : 0;
    if (OnlineStateLost(m.onlineState)) {
      Post(mode, kFrontEndConnection);
      return 0;
    }
  }
  // 9: the first check that applies.
  if (system.signInChanged == 1 && system.systemUiShowing == 0 && selection.busy == 0 && ShowSelectionEntry(mode) == 1) {
    // The change is used up here, so it leads to a single sign-in event. It is taken only when no
    // system screen is showing and no load is running.
    system.signInChanged = 0;
    system.signInWatch = 0;
    LeaveOnline();
    Post(mode, kFrontEndSignIn);
  } else if (system.invitePending == 1 && system.systemUiShowing == 0 &&
             Load<uint8_t>(ScreenSetObject() + kScreenSetInterfaceByte) == 0 && selection.busy == 0 &&
             ShowSelectionEntry(mode) == 1) {
    // The session is left before the invitation is followed. The pending flag stays set, as later
    // phases choose their page by it and TakeInvitation clears it.
    LeaveOnline();
    Post(mode, kFrontEndInvitation);
  } else if (Activity(ScreenSetObject()).done != 0 && selection.busy == 0 && ShowSelectionEntry(mode) == 1) {
    Post(mode, kFrontEndDone);
  }
  return 0;
}

uint32_t DropMenuSoundBank(uint32_t mode, int32_t) {
  // These are the tests by which MainMenuPoll leaves for the connection message, and in that case
  // the bank stays loaded. OpenConnectionMessageFE clears the flags, so this must run before it.
  if (LinkLost() || LiveLost() || OnlineStateLost(Mode(mode).onlineState)) return 0;
  UnloadLanguageSoundBank(mode + offsetof(FrontEndFlowObject, menuSoundBank));
  return 0;
}

uint32_t OpenConnectionMessageFE(uint32_t mode, int32_t) {
  SystemServices& system = System();
  // A later test overrides an earlier one: a lost link gives 0, a lost live connection 1, and
  // online state 12 or 13 gives 2. With both connections lost and state 12 the message is 2.
  uint32_t reason = 0;
  if (system.linkState == 0 && system.linkDown == 1) system.linkDown = 0;
  if (system.liveConnected == 0 && system.liveConnectionChanged == 1) {
    system.liveConnectionChanged = 0;
    reason = 1;
  }
  if (OnlineStateLost(Mode(mode).onlineState)) reason = 2;
  // The menu is held while the message is up; WaitConnectionMessageFE lets it go again.
  SetScreenHold(MenuScreen(), 1);
  if (Query(kMenuQueryOnline) == 1) CallScreenSetOnlineScreen(ScreenSetObject());
  RestartScreenMovies(MessageScreenObject());
  ShowMessageByMode(MessageScreenObject(), int32_t(reason));
  StartMessageScreen();
  return 0;
}

uint32_t WaitConnectionMessageFE(uint32_t mode, int32_t) {
  const uint32_t message = MessageActivityObject();
  if (Activity(message).done == 0) return 0;
  // Puts the activity back in order for its next message before the page is chosen.
  RearmMessageActivity(message);
  bool finished = false;
  // Page 1 goes to selector 5. An online menu goes to selector 2, but only once the network word
  // is 1; in other cases the menu stays where it was.
  if (Query(kMenuQueryPage) == 1) {
    SetSelector(5);
    SelectMenuPage(ScreenSetObject());
    finished = true;
  } else if (Query(kMenuQueryOnline) == 1) {
    if (GetScreenSetNetworkWord(ScreenSetObject()) == 1) {
      SetSelector(2);
      SelectMenuPage(ScreenSetObject());
      finished = true;
    }
  } else {
    finished = true;
  }
  if (finished) {
    SetScreenHold(MenuScreen(), 0);
    Post(mode, kFrontEndDone);
  }
  return 0;
}

uint32_t CloseMainMenu(uint32_t mode, int32_t) {
  // Gives back the two things OpenMainMenu took, the capture buffer and the menu's sound bank.
  FreeCaptureBuffer();
  DropSoundBank(mode);
  return 0;
}

uint32_t PostFrontEndDone(uint32_t mode, int32_t) {
  Post(mode, kFrontEndDone);
  return 0;
}

uint32_t StartLoadingActivityFE(uint32_t, int32_t) {
  ResetCounterPair(LoadingActivityObject());
  return 0;
}

uint32_t LoadShowcaseChain(uint32_t mode, int32_t) {
  // The return value is not needed, as ScreenTaskWait has already posted the event when the chain
  // is done. The other chain handlers differ only in the selector they pass.
  ScreenTaskWait(mode, 5, true);
  return 0;
}

uint32_t StartLoadingAndRelease(uint32_t, int32_t) {
  ResetCounterPair(LoadingActivityObject());
  RunScreenReleaseRoutine(kGameStateObjectAddress);
  return 0;
}

uint32_t LoadShowcaseDataChain(uint32_t mode, int32_t) {
  ScreenTaskWait(mode, 6, true);
  return 0;
}

uint32_t BuildShowcaseEntry(uint32_t mode, int32_t) {
  BuildShowcaseScene(mode);
  return 0;
}

uint32_t FinishLoadingWhenIdle(uint32_t mode, int32_t) {
  FinishLoadingIfIdle(mode);
  return 0;
}

uint32_t StartShowcaseEntry(uint32_t mode, int32_t) {
  // A showcase that could not be built is passed over here, and RunShowcaseEntry ends it.
  if (const uint32_t scene = Mode(mode).showcaseScene; scene != 0) {
    StartShowcaseScene(scene);
    if (auto* log = CoreLogger()) {
      log->info("[flow] showcase started: its camera ends at frame {}", float(GuestRef<ShowcaseScene>(scene)->endTime));
    }
  }
  return 0;
}

uint32_t RunShowcaseEntry(uint32_t mode, int32_t) {
  const uint32_t scene = Mode(mode).showcaseScene;
  // Without a scene there is nothing to show: the showcase is over.
  if (scene != 0 && UpdateShowcaseScene(scene) == 0) return 0;
  // Key A takes precedence and B is asked only if A reports nothing. A reported key goes straight
  // to the next showcase; without one the flow goes back by way of the done event.
  int32_t key = Query(kMenuQueryKeyA);
  if (!Reports(key)) key = Query(kMenuQueryKeyB);
  if (Reports(key)) {
    State().screenKey = uint32_t(key);
    Post(mode, kFrontEndShowcaseKey);
  } else {
    Post(mode, kFrontEndDone);
  }
  return 0;
}

uint32_t EndShowcaseEntry(uint32_t mode, int32_t) {
  const uint32_t scene = Mode(mode).showcaseScene;
  if (scene == 0) return 0;
  if (auto* log = CoreLogger()) log->info("[flow] showcase over after {} frames", float(GuestRef<ShowcaseScene>(scene)->clock));
  // The scene is ended while its memory is still valid. Zeroing the mode's address afterwards
  // keeps later handlers from using it.
  EndShowcaseScene(scene);
  // The course-line member's lines point into package data: its destructor
  // has nothing of its own to free.
  console::OperatorDelete(scene);
  Mode(mode).showcaseScene = 0;
  return 0;
}

uint32_t ReloadMenuChain(uint32_t mode, int32_t) {
  ScreenTaskWait(mode, 7, true);
  return 0;
}

uint32_t SetMenuTextsAndEntries(uint32_t mode, int32_t) {
  SetMenuTextsAndPage(ScreenSetObject());
  RegisterScreenTableEntries(mode);
  return 0;
}

namespace {
// Entries 43 and 46: the menu's sound bank dropped, the message activity's
// words cleared (ClearWords4to12), the loading screen's movie and start.
void LeaveMenu(uint32_t mode) {
  DropSoundBank(mode);
  ClearFlowRecordWords(MessageActivityObject());
  SetLoadingMovieFlags(LoadingActivityObject(), 1);
  ResetCounterPair(LoadingActivityObject());
}
}  // namespace

uint32_t LeaveMenuForRace(uint32_t mode, int32_t) {
  // The capture is dropped unread here, unlike in ReadCaptureAndLeaveMenu, which first turns it
  // into a race set-up.
  FreeCaptureBuffer();
  LeaveMenu(mode);
  return 0;
}

uint32_t WaitFrontEndCountdown(uint32_t mode, int32_t) {
  if (CountdownDone()) Post(mode, kFrontEndDone);
  return 0;
}

uint32_t ReadCaptureAndLeaveMenu(uint32_t mode, int32_t) {
  const CaptureRecordFields& capture = Capture();
  if (capture.buffer != 0) {
    // The second player is assumed absent until the capture has been read. The set-up values are
    // looked at only after ReadRaceCapture has filled them, and the buffer is freed only after
    // that.
    State().twoPlayer = 0;
    ReadRaceCapture(capture.buffer, capture.size);
    // In play mode 4 the player's own region flag replaces the one that came with the capture.
    if (Mode(mode).playMode == 4) GameRaceSetup().regionFlag = Load<uint32_t>(kProgressBlock + kProgressRegionFlag);
    if (GameRaceSetup().secondPlayer == 1) State().twoPlayer = 1;
    FreeCaptureBuffer();
  }
  LeaveMenu(mode);
  return 0;
}

uint32_t LoadAttractRace(uint32_t mode, int32_t) {
  // Starts and waits for chain 8 like ScreenTaskWait, but is written out because the capture must
  // be read between the end of the chain and the event.
  if (GuestRef<FlowModeObject>(mode)->framesInPhase == 1) {
    State().chainSelector = 8;
    StartScreenTasks(kGameStateObjectAddress, 1);
    return 0;
  }
  if (ScreenTasksBusy(kGameStateObjectAddress) != 0) return 0;
  GameStateObject& s = State();
  int32_t n = Load<int32_t>(kProgressBlock + kProgressCourseVariant);
  if (Mode(mode).playMode == 1) {
    // Play mode 1 takes its course from the shuffled or listed order instead of the progress
    // block. A position outside the array gives 0 rather than a read past its ends.
    const int32_t position = s.courseOrderPosition;
    n = position >= 0 && position < kGameCourseOrderLength ? int32_t(s.courseOrder[position]) : 0;
  }
  s.twoPlayer = 0;
  // The number is counted from 1 and the package name from 0, so course 3 formats with 2.
  const std::string package = FormatLoadName(kLoadF2, n - 1);
  GuestStackFrame frame;
  uint32_t object = 0;
  if (!package.empty()) {
    const uint32_t name = frame.Allocate(uint32_t(package.size()) + 1);
    rex::WriteGuestString(name, package);
    object = FindLoadedPackage(kGameStateObjectAddress, name);
  }
  const uint32_t member = Name(kCourseVariantCaptureMember);
  // Without the package, size and address are both 0; the capture reader is still called and the
  // event still posted, so the flow cannot stall here.
  const uint32_t size = object != 0 ? GetPackageMemberSize(object, member) : 0;
  const uint32_t data = object != 0 ? GetPackageMember(object, member) : 0;
  ReadRaceCapture(data, size);
  Post(mode, kFrontEndDone);
  return 0;
}

uint32_t PrepareFrontEndRace(uint32_t mode, int32_t) {
  // Cleared before any race work, since RunFrontEndRace takes 0 as no race and the delete step
  // would otherwise see an old address.
  Mode(mode).raceController = 0;
  PrepareRaceEntries(mode);
  ResetCounterPair(MessageActivityObject());
  return 0;
}

uint32_t LoadFrontEndRaceChain(uint32_t mode, int32_t) {
  ScreenTaskWait(mode, 9, true);
  return 0;
}

uint32_t BindFrontEndRace(uint32_t, int32_t) {
  BindRaceEffectAssets();
  ResolveRaceCars(kGameStateObjectAddress);
  FillRaceSceneRecord(kGameStateObjectAddress);
  FillRaceAssetTable();
  // A failed allocation is stored as 0 in the race set-up, and ReleaseFrontEndRace then has no
  // menu to delete.
  const uint32_t menu = console::OperatorNew(kRaceMenuSize);
  if (menu != 0) CreateRaceMenu(menu, Load<int32_t>(kProgressBlock + kProgressMenuSetting));
  GameRaceSetup().menu = menu;
  return 0;
}

uint32_t StartFrontEndRace(uint32_t mode, int32_t) {
  CreateRaceState();
  // The race HUD element of the race kind (BuildScreenElements is the HUD
  // base's constructor); race kind 3's two-player class is not built, so
  // that race has no element.
  const uint32_t kind = uint32_t(GameRaceSetup().event.raceKind);
  uint32_t table = 0;
  // Kinds 0, 1 and 10 share the position HUD and kind 2 has the lap HUD. Other kinds leave the
  // table 0 and get no element.
  if (kind == 0 || kind == 1 || kind == 10) table = kPositionRaceHudClassTable;
  if (kind == 2) table = kLapRaceHudClassTable;
  uint32_t element = 0;
  if (table != 0) {
    element = console::OperatorNew(kFrontEndHudElementSize);
    if (element != 0) {
      std::memset(GuestToHost(element), 0, kFrontEndHudElementSize);
      ConstructRaceHudBase(element);
      // Written after the base construction, so that the table of the race kind is the one that
      // stays.
      Store<uint32_t>(element, table);
    }
  } else if (g_no_hud_class.First()) {
    if (auto* log = CoreLogger()) log->warn("[flow] no front-end HUD class for race kind {}: the race has no HUD element", kind);
  }
  // May be 0; the routines here that use the element test for that. It is set before the
  // controller's set-up routine, which is handed this same race set-up.
  GameRaceSetup().overlay = element;
  GameRaceSetup().presentation = 1;
  GameRaceSetup().menuSwitch = Mode(mode).playMode == 4 ? 0 : 1;
  const uint32_t controller = CreateRaceController(kind);
  Mode(mode).raceController = controller;
  // The zero stays in the mode, so RunFrontEndRace ends the race on its first call.
  if (controller == 0) {
    if (auto* log = CoreLogger()) log->error("[flow] no race controller for race kind {}", kind);
    return 0;
  }
  CallGuest(VirtualRoutine(controller, kRaceControllerSetupSlot), controller, kGameStateRaceSetupAddress);
  return 0;
}

uint32_t RunFrontEndRace(uint32_t mode, int32_t) {
  const uint32_t controller = HeldController(mode);
  // Without a controller the race is over.
  if (controller == 0) {
    Post(mode, kFrontEndDone);
    return 0;
  }
  const int32_t play = Mode(mode).playMode;
  const uint32_t race_mode = RaceModeOf(controller);
  if (race_mode != 0) {
    const uint32_t music = race_mode + offsetof(RaceMode, musicWord);
    // Read and cleared before the request, so one setting of the word starts the track once and
    // not on each frame.
    const uint32_t taken = Load<uint32_t>(music);
    Store<uint32_t>(music, 0);
    if (taken != 0) RequestStreamTrack(StreamManager(), GameRaceSetup().musicTrack);
  }
  // A non-zero update result means the race has ended by itself. Play mode 1 stops the stream and
  // posts the race-over event; the other modes post the ordinary done event.
  if (CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller) != 0) {
    if (play == 1) {
      PollStream();
      Post(mode, kFrontEndRaceOver);
    } else {
      Post(mode, kFrontEndDone);
    }
  }
  const uint32_t pressed = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed;
  const uint32_t hold_bits = play == 1 ? kHoldAttract : play == 4 ? kHoldPlayMode4 : kHoldOther;
  // A press counts only after the race mode allows leaving, and it takes the race-over route in
  // every play mode.
  if ((pressed & hold_bits) != 0 && MayHold(race_mode)) {
    PollStream();
    Post(mode, kFrontEndRaceOver);
  }
  SystemServices& system = System();
  if (system.signInChanged == 1 && system.systemUiShowing == 0) {
    // Returning before the flags are cleared keeps the sign-in change pending, so it is handled on
    // the first frame on which the race may be left.
    if (!MayHold(race_mode)) return 0;
    if (play != 1) {
      const uint32_t menu = ControllerAt(controller).menu;
      if (menu != 0) {
        // The menu's music stops as the race is left for the sign-in.
        if (const uint32_t player = Load<uint32_t>(menu + kMenuMusicPlayer); player != 0) StreamCommandG(player);
      }
    }
    system.signInChanged = 0;
    system.signInWatch = 0;
    // In play mode 1 the change is cleared but no event is posted from here; the other modes end
    // their online session and go to the sign-in phase.
    if (play != 1) {
      if (const uint32_t manager = OnlineManagerObject(); manager != 0) Store<uint8_t>(manager + kOnlineSessionByte, 0);
      Post(mode, kFrontEndSignIn);
    }
  }
  // The invitation stays pending so that the menu phases after the race can act on it.
  if (system.invitePending == 1 && system.systemUiShowing == 0 && MayHold(race_mode)) {
    PollStream();
    Post(mode, kFrontEndRaceOver);
  }
  return 0;
}

uint32_t ReturnToMenuLoading(uint32_t, int32_t) {
  ResetFullScreenView();
  const uint32_t message = MessageActivityObject();
  // The words are cleared before the message screen is looked up, so the lookup's result is not
  // wiped.
  ClearFlowRecordWords(message);
  LookUpMessageScreen(message);
  ResetCounterPair(LoadingActivityObject());
  return 0;
}

uint32_t ReloadMenuAfterRace(uint32_t mode, int32_t) {
  ScreenTaskWait(mode, 10, true);
  return 0;
}

uint32_t FinishFrontEndRace(uint32_t mode, int32_t) {
  ResetFullScreenView();
  // Finishing does not free anything. The controller and the HUD hear that the race is over, the
  // countdown lets a few frames pass, and DeleteFrontEndRace then removes them.
  FinishController(mode);
  NotifyHudRaceEnd();
  SetCountdown(kCountdownFrames);
  return 0;
}

uint32_t WaitViewportCountdown(uint32_t mode, int32_t) {
  // Repeated on each waiting frame, so the view stays at full screen until the countdown ends.
  ResetFullScreenView();
  if (CountdownDone()) Post(mode, kFrontEndDone);
  return 0;
}

uint32_t DeleteFrontEndRace(uint32_t mode, int32_t) {
  // The HUD goes first and then the controller; both helpers accept objects that are already gone.
  FreeHudElement();
  DeleteController(mode);
  if (const uint32_t record = GameRaceSetup().courseData; record != 0) Store<uint32_t>(record + kRaceRecordEnded, 1);
  ResetFullScreenView();
  return 0;
}

uint32_t RestoreMenuScreen(uint32_t, int32_t) {
  SetBlendStateForScreenA(MenuScreen());
  SetMenuTextsAndPage(ScreenSetObject());
  return 0;
}

uint32_t StartMessageActivityFE(uint32_t, int32_t) {
  ResetCounterPair(MessageActivityObject());
  return 0;
}

uint32_t CleanUpFrontEndRace(uint32_t mode, int32_t) {
  // The controller and the HUD are told of the end before the race state, the scene and the
  // textures are taken down. The objects themselves stay until ReleaseFrontEndRace, after the
  // countdown.
  FinishController(mode);
  NotifyHudRaceEnd();
  DestroyRaceState();
  ReleaseRaceScene();
  UnloadRaceTextureGroup();
  UnbindRaceEffectAssets();
  SetCountdown(kCountdownFrames);
  return 0;
}

uint32_t ReleaseFrontEndRace(uint32_t mode, int32_t) {
  ResetFullScreenView();
  DeleteController(mode);
  if (const uint32_t menu = GameRaceSetup().menu; menu != 0) {
    // Slot 0 is called with 1 to destroy the menu and free its memory, and the address is then
    // zeroed so that a second release skips it.
    CallGuest(VirtualRoutine(menu, 0), menu, 1u);
    GameRaceSetup().menu = 0;
  }
  FreeHudElement();
  RunScreenReleaseRoutine(kGameStateObjectAddress);
  return 0;
}

uint32_t OpenStatusMessage(uint32_t mode, int32_t) {
  SetScreenHold(MenuScreen(), 1);
  RestartScreenMovies(MessageScreenObject());
  // Uses the status that the last MainMenuPoll stored, not a new query.
  ShowMessageByUserState(MessageScreenObject(), 0, int32_t(Mode(mode).menuStatus));
  CallScreenSetOnlineScreen(ScreenSetObject());
  StartMessageScreen();
  return 0;
}

uint32_t WaitOnlineMessage(uint32_t mode, int32_t) {
  const uint32_t message = MessageActivityObject();
  // Both conditions have to hold on the same frame. The activity is not rearmed before that, so
  // its done flag is still there if the network word comes later.
  if (Activity(message).done != 0 && GetScreenSetNetworkWord(ScreenSetObject()) == 1) {
    RearmMessageActivity(message);
    Post(mode, kFrontEndDone);
  }
  return 0;
}

uint32_t ResetUserAndMenu(uint32_t, int32_t) {
  ReadActiveUser();
  // Back to page 1 for the new user. The selector is written before SelectMenuPage, which is
  // passed no page number, and the settings are reset before the screen set starts over.
  SetSelector(1);
  SelectMenuPage(ScreenSetObject());
  ResetAndApplySettings();
  ResetCounterPair(ScreenSetObject());
  return 0;
}

uint32_t HoldForOnlineMessage(uint32_t, int32_t) {
  // Stays set while the message is up over the race; ResetUserAfterRace and ResetMenuPresence
  // clear it.
  Game().pauseFlagA = 1;
  RestartScreenMovies(MessageScreenObject());
  ShowMessageByUserState(MessageScreenObject(), 0, 0);
  CallScreenSetOnlineScreen(ScreenSetObject());
  StartMessageScreen();
  return 0;
}

uint32_t RunRaceUnderMessage(uint32_t mode, int32_t phase) {
  if (const uint32_t controller = HeldController(mode); controller != 0) {
    // The race keeps being updated behind the message, but its result is ignored: only the message
    // and the network word can end this phase.
    CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller);
  }
  return WaitOnlineMessage(mode, phase);
}

uint32_t ResetUserAfterRace(uint32_t, int32_t) {
  Game().pauseFlagA = 0;
  ReadActiveUser();
  SetSelector(1);
  SelectMenuPage(ScreenSetObject());
  const uint32_t message = MessageActivityObject();
  ClearFlowRecordWords(message);
  LookUpMessageScreen(message);
  ResetAndApplySettings();
  return 0;
}

uint32_t CloseFrontEndScreens(uint32_t mode, int32_t) {
  // Waits for the countdown that an earlier phase set, so the screens are not taken down while
  // recent frames may still use them.
  if (!CountdownDone()) return 0;
  ClearFlowRecordWords(ScreenSetObject());
  const uint32_t message = MessageActivityObject();
  ClearFlowRecordWords(message);
  FinishScreenSet(ScreenSetObject());
  LookUpMessageScreen(message);
  Post(mode, kFrontEndDone);
  return 0;
}

uint32_t EndFrontEndPhaseStartRace(uint32_t, int32_t) {
  GameStateObject& s = State();
  const uint32_t race_type = Load<uint32_t>(kProgressBlock + kProgressRaceTypeOffset);
  // A zero choice word means the opponent comes from the saved set-up; any other value leaves the
  // built set-up as it is.
  const bool keep_saved = Load<uint32_t>(kProgressBlock + kProgressCaptureChoice) == 0;
  CaptureRecordFields& capture = Capture();
  if (capture.buffer != 0) {
    // The capture is read only for race type 2 with that choice. In all other cases the buffer is
    // freed unread.
    if (race_type == 2 && keep_saved) {
      s.twoPlayer = 1;
      ReadRaceCapture(capture.buffer, capture.size);
      // The copy has to be made now, because BuildRaceSetup below fills the same race set-up
      // again.
      std::memcpy(&s.savedRaceSetup, &s.raceSetup, kGameRaceSetupSize);
    }
    FreeCaptureBuffer();
  }
  FillStandInEventList();
  BuildRaceSetup(kGameStateRaceSetupAddress);
  // Tests the kind in the set-up just built, not the type word read above. If it matches, the
  // saved first player becomes the second player of the new race; otherwise the race has one
  // player.
  if (GameRaceSetup().event.raceKind == 2 && keep_saved) {
    for (const SavedPiece& piece : kSavedPieces) {
      std::memmove(reinterpret_cast<uint8_t*>(&s.raceSetup) + piece.to,
                   reinterpret_cast<const uint8_t*>(&s.savedRaceSetup) + piece.from, piece.bytes);
    }
  } else {
    s.twoPlayer = 0;
  }
  // Comes last so that it works on the set-up with the saved pieces already in it.
  FinishStandInRaceSetup();
  // Race types 0 to 2 race flow A, 3 race flow B, 4 and 5 race flow C; 6
  // and above request nothing.
  if (race_type <= 2) SetObjectWord8(FlowManagerObject(), 1);
  // The word set in the flow manager selects the next flow: type 3 gives 2, types 4 and 5 give 3,
  // and the low types above give 1.
  if (race_type == 3) SetObjectWord8(FlowManagerObject(), 2);
  if (race_type == 4 || race_type == 5) SetObjectWord8(FlowManagerObject(), 3);
  SetCountdown(kCountdownFrames);
  return 0;
}

uint32_t CallOnlineScreenFE(uint32_t, int32_t) {
  CallScreenSetOnlineScreen(ScreenSetObject());
  return 0;
}

uint32_t WaitNetworkWord(uint32_t mode, int32_t) {
  if (GetScreenSetNetworkWord(ScreenSetObject()) == 1) {
    // Set before the event, so a following handler that tests the countdown waits at least until
    // it has run out.
    SetCountdown(kCountdownFrames);
    Post(mode, kFrontEndDone);
  }
  return 0;
}

uint32_t SelectInvitationScreen(uint32_t, int32_t) {
  SetSelector(10);
  return 0;
}

// --- The table ------------------------------------------------------------------------

namespace {

// Shared by the unused numbers, so a script step can name them and simply have no work done.
constexpr ClassSlot kEmpty = MakeClassSlot<&EmptyFrontEndRoutine>();
// The position is the handler number used by the flow, so an entry inserted in the middle would
// shift all that follow. A routine may stand at several numbers, as FinishLoadingWhenIdle does at
// 32, 41, 56 and 68.
constexpr ClassSlot kHandlers[kFrontEndFlowHandlers] = {
    kEmpty,                                          // 0
    MakeClassSlot<&StartFrontEndActivities>(),       // 1
    kEmpty,                                          // 2
    MakeClassSlot<&StartFrontEndScreenSet>(),        // 3
    MakeClassSlot<&WaitFrontEndTitle>(),             // 4
    MakeClassSlot<&SetFrontEndCountdown>(),          // 5
    kEmpty,                                          // 6
    MakeClassSlot<&StartFrontEndLoading>(),          // 7
    kEmpty,                                          // 8
    kEmpty,                                          // 9
    MakeClassSlot<&FinishFrontEndLoading>(),         // 10
    MakeClassSlot<&SelectInvitationPage>(),          // 11
    MakeClassSlot<&StartFrontEndMessages>(),         // 12
    MakeClassSlot<&FinishLoadingAfterSignIn>(),      // 13
    MakeClassSlot<&TakeInvitation>(),                // 14
    MakeClassSlot<&ClearMenuFlagPair>(),             // 15
    MakeClassSlot<&OpenMainMenu>(),                  // 16
    MakeClassSlot<&ResetMenuPresence>(),             // 17
    MakeClassSlot<&MainMenuPoll>(),                  // 18
    MakeClassSlot<&DropMenuSoundBank>(),             // 19
    MakeClassSlot<&OpenConnectionMessageFE>(),       // 20
    MakeClassSlot<&WaitConnectionMessageFE>(),       // 21
    MakeClassSlot<&CloseMainMenu>(),                 // 22
    MakeClassSlot<&PostFrontEndDone>(),              // 23
    kEmpty,                                          // 24
    MakeClassSlot<&StartLoadingActivityFE>(),        // 25
    MakeClassSlot<&LoadShowcaseChain>(),             // 26
    kEmpty,                                          // 27
    MakeClassSlot<&StartLoadingAndRelease>(),        // 28
    MakeClassSlot<&LoadShowcaseDataChain>(),         // 29
    kEmpty,                                          // 30
    MakeClassSlot<&BuildShowcaseEntry>(),            // 31
    MakeClassSlot<&FinishLoadingWhenIdle>(),         // 32
    kEmpty,                                          // 33
    MakeClassSlot<&StartShowcaseEntry>(),            // 34
    MakeClassSlot<&RunShowcaseEntry>(),              // 35
    MakeClassSlot<&EndShowcaseEntry>(),              // 36
    MakeClassSlot<&StartLoadingAndRelease>(),        // 37
    MakeClassSlot<&ReloadMenuChain>(),               // 38
    kEmpty,                                          // 39
    MakeClassSlot<&SetMenuTextsAndEntries>(),        // 40
    MakeClassSlot<&FinishLoadingWhenIdle>(),         // 41
    kEmpty,                                          // 42
    MakeClassSlot<&LeaveMenuForRace>(),              // 43
    MakeClassSlot<&WaitFrontEndCountdown>(),         // 44
    kEmpty,                                          // 45
    MakeClassSlot<&ReadCaptureAndLeaveMenu>(),       // 46
    MakeClassSlot<&WaitFrontEndCountdown>(),         // 47
    kEmpty,                                          // 48
    kEmpty,                                          // 49
    MakeClassSlot<&LoadAttractRace>(),               // 50
    kEmpty,                                          // 51
    MakeClassSlot<&PrepareFrontEndRace>(),           // 52
    MakeClassSlot<&LoadFrontEndRaceChain>(),         // 53
    MakeClassSlot<&BindFrontEndRace>(),              // 54
    MakeClassSlot<&StartFrontEndRace>(),             // 55
    MakeClassSlot<&FinishLoadingWhenIdle>(),         // 56
    kEmpty,                                          // 57
    kEmpty,                                          // 58
    MakeClassSlot<&RunFrontEndRace>(),               // 59
    kEmpty,                                          // 60
    MakeClassSlot<&ReturnToMenuLoading>(),           // 61
    MakeClassSlot<&ReloadMenuAfterRace>(),           // 62
    kEmpty,                                          // 63
    MakeClassSlot<&FinishFrontEndRace>(),            // 64
    MakeClassSlot<&WaitViewportCountdown>(),         // 65
    MakeClassSlot<&DeleteFrontEndRace>(),            // 66
    MakeClassSlot<&RestoreMenuScreen>(),             // 67
    MakeClassSlot<&FinishLoadingWhenIdle>(),         // 68
    MakeClassSlot<&StartMessageActivityFE>(),        // 69
    MakeClassSlot<&CleanUpFrontEndRace>(),           // 70
    MakeClassSlot<&WaitViewportCountdown>(),         // 71
    MakeClassSlot<&ReleaseFrontEndRace>(),           // 72
    MakeClassSlot<&OpenStatusMessage>(),             // 73
    MakeClassSlot<&WaitOnlineMessage>(),             // 74
    MakeClassSlot<&ResetUserAndMenu>(),              // 75
    MakeClassSlot<&HoldForOnlineMessage>(),          // 76
    MakeClassSlot<&RunRaceUnderMessage>(),           // 77
    MakeClassSlot<&ResetUserAfterRace>(),            // 78
    MakeClassSlot<&CloseFrontEndScreens>(),          // 79
    MakeClassSlot<&EndFrontEndPhaseStartRace>(),     // 80
    MakeClassSlot<&CallOnlineScreenFE>(),            // 81
    MakeClassSlot<&WaitNetworkWord>(),               // 82
    MakeClassSlot<&SelectInvitationScreen>(),        // 83
};

}  // namespace

uint32_t FrontEndHandlerRoutine(int32_t n) {
  // Numbers outside the table, such as -1, give the empty routine, so the caller gets a callable
  // address for any n.
  return n >= 0 && n < kFrontEndFlowHandlers ? kHandlers[n].address() : kEmpty.address();
}

// Indexed by FrontEndName, so the order here must match that enum. The showcase's language names
// must also stay together, as BuildShowcaseScene steps through them by number.
const char* const kFrontEndNameTexts[kFrontEndNameCount] = {
    "menu_entry",
    "table_frame", "table_title", "table_icon", "table_art",
    "sc_screen_a", "sc_screen_b", "sc_camera", "sc_body", "sc_switch_a", "sc_switch_b", "sc_drive",
    "sc_scene_0", "sc_scene_1", "sc_scene_2", "sc_scene_3", "sc_scene_4", "sc_scene_5", "sc_scene_6", "sc_scene_7",
    "sc_loader_0", "sc_loader_1",
    "sc_course",
    "sc_car", "sc_textures",
    "capture",
};

void WriteFrontEndImageData() {
  // The area is cleared before the names are written into it. This has to happen before a handler
  // looks up a package member, because those lookups pass the guest addresses of these names.
  std::memset(GuestToHost(kFrontEndImageData), 0, kFrontEndImageDataEnd - kFrontEndImageData);
  for (uint32_t n = 0; n < kFrontEndNameCount; ++n) {
    rex::WriteGuestString(FrontEndNameAddress(FrontEndName(n)), kFrontEndNameTexts[n]);
  }
}

// Registering the whole table covers the empty routine and the repeated entries as well.
void RegisterFrontEndHandlerRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kHandlers); }

}  // namespace game
