/*
 * Steps the activities of the game flow (front end, loading, message and screen set) as small
 * state machines held in guest memory. The outside world drives an activity by posting a request
 * and reading its done word, while a Run routine called repeatedly moves the state and calls init,
 * start, update and finish through the object's class table. Those slot routines mostly forward to
 * a screen embedded in the activity, feeding it members of text packages. So the names and class
 * tables have to be written first, then the objects constructed, then the packages opened, and
 * just then can an activity be started. The exit and release routines undo these steps.
 */
#include "game/game_flow/flow_activities.h"

#include <array>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "console/xconfig.h"
#include "game/common/common.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/language.h"
#include "game/front_end/message_screen.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/support/once_flag.h"
#include "game/front_end/screen_text.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/status_screen.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/screen_tasks.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/packages/package_objects.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/screen_records.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The region code that selects the first region package path.
constexpr uint32_t kFirstPathRegion = 0xFF;
// The progress block's word that an invitation for another user clears.
constexpr uint32_t kProgressInviteClearedOffset = offsetof(ProgressBlock, arcadeAvailable);
constexpr uint32_t kControllerCount = 4;

// The flow's global activity objects and packages, each in a room of its own.
enum ActivityRoom : uint32_t {
  // The values are multipliers for ActivityRoomAddress, so kActivityRoomCount has to stay last: it
  // sizes the allocation.
  kFrontEndRoom,
  kLoadingRoom,
  kMessageRoom,
  kMessageScreenRoom,
  kScreenActivityRoom,
  kClassTablesRoom,
  kActivityRoomCount,
};
// Six rooms of 0x200 bytes make a block of 0xC00. A type that outgrows its room would run into the
// next one, which the asserts below catch for three of the object types.
constexpr uint32_t kActivityRoomSize = 0x200;
static_assert(sizeof(FrontEndActivity) <= kActivityRoomSize);
static_assert(sizeof(LoadingActivity) <= kActivityRoomSize);
static_assert(sizeof(ScreenActivity) <= kActivityRoomSize);

// The block is allocated on the first call and kept from then on, so a room's address is stable
// and can be stored in guest memory. For example, kMessageRoom is 2 and lies at block + 0x400.
uint32_t ActivityRoomAddress(ActivityRoom room) {
  static const uint32_t block = rex::memory::AllocateGuestData(kActivityRoomSize * kActivityRoomCount);
  return block + kActivityRoomSize * room;
}

// Package objects lie side by side in one allocation of four, so index has to be 0 to 3; a fifth
// package needs the count raised here.
uint32_t PackageRoom(uint32_t index) {
  static const uint32_t block = rex::memory::AllocateGuestData(4 * sizeof(PackageObject));
  return block + uint32_t(sizeof(PackageObject)) * index;
}

ActivityObject& ActivityAt(uint32_t activity) { return *GuestRef<ActivityObject>(activity); }

uint32_t Name(FlowName name) { return FlowNameAddress(name); }

// Looks the routine up in the object's class table and passes the object as its one argument. The
// object's class table must already be set, and slots that take more, such as delete with its
// flags, can't be called this way.
uint32_t CallSlot(uint32_t object, uint32_t slot) { return CallGuest<uint32_t>(VirtualRoutine(object, slot), object); }

void ClearActivityWords(uint32_t activity) {
  ActivityAt(activity).state = 0;
  ActivityAt(activity).request = 0;
  ActivityAt(activity).done = 0;
}

// Opens a text package without an arena and reads its members at once; a
// package that is not there is named by the package layer and leaves its
// members unresolved (0).
void OpenTextPackage(uint32_t package, uint32_t name) {
  OpenPackage(package, name, 0, 0);
  ReadPackageMembers(package, 0);
}

// A package object that holds no package (before its start-up step).
void MarkPackageFree(uint32_t package) { GuestRef<PackageObject>(package)->slot = -1; }

// The class tables (ours, written always): slots 0 to 4 of each class.
constexpr ClassSlot kEmptySlot = MakeClassSlot<&EmptyActivityRoutine>();
// The position in each array is the contract: delete, init, start, update, finish. Here init also
// starts the screen tasks, which is why RunScreenSetActivity waits for them before it allows the
// start slot.
constexpr std::array<ClassSlot, 5> kScreenSetSlots = {
    MakeClassSlot<&DeleteScreenSetGlobal>(), MakeClassSlot<&AcceptGameInvitationAndLoad>(), MakeClassSlot<&SetMenuTextsAndPage>(),
    MakeClassSlot<&UpdateScreenSet>(),
    MakeClassSlot<&FinishScreenSet>()};
// Here the texts are set at init and the invitation is taken at start, the reverse of the screen
// set, since the front end has no screen tasks to wait for in between.
constexpr std::array<ClassSlot, 5> kFrontEndSlots = {
    MakeClassSlot<&DeleteFrontEndActivity>(), MakeClassSlot<&SetFrontEndTexts>(), MakeClassSlot<&AcceptGameInvitation>(),
    MakeClassSlot<&UpdateFrontEndActivity>(), MakeClassSlot<&FinishFrontEndActivity>()};
// The update is shared with the screen set and addresses the screen through kScreenSetMenuScreen,
// so the loading activity's screen has to lie at that same offset.
constexpr std::array<ClassSlot, 5> kLoadingSlots = {MakeClassSlot<&DeleteLoadingActivity>(), MakeClassSlot<&SetLoadingTexts>(), kEmptySlot,
                                                    MakeClassSlot<&UpdateScreenSet>(),
                                                    MakeClassSlot<&FinishLoadingActivity>()};
// RunMessageActivity calls just init and update, so the other three slots are empty.
constexpr std::array<ClassSlot, 5> kMessageSlots = {kEmptySlot, MakeClassSlot<&InitMessageActivity>(), kEmptySlot,
                                                    MakeClassSlot<&UpdateMessageActivity>(), kEmptySlot};
// A destroyed activity is left with this table. A late init, start, update or finish call on it
// then lands in the empty routine and returns 0.
constexpr std::array<ClassSlot, 5> kActivityBaseSlots = {MakeClassSlot<&DeleteActivityBase>(), kEmptySlot, kEmptySlot,
                                                         kEmptySlot, kEmptySlot};
// Not a class: these routines are grouped for registration, and their positions carry no meaning.
constexpr ClassSlot kOtherSlots[] = {
    MakeClassSlot<&SetLoadingMovieFlags>(), MakeClassSlot<&LookUpMessageScreen>(),
    MakeClassSlot<&SetScreenSetFlagPair>(), MakeClassSlot<&CallScreenSetOnlineScreen>(),
    MakeClassSlot<&GetScreenSetNetworkWord>(), MakeClassSlot<&ConstructFrontEndActivity>(),
    MakeClassSlot<&ConstructLoadingActivity>(), MakeClassSlot<&ConstructMessageActivity>(),
    MakeClassSlot<&DestroyScreenObjectA>(), MakeClassSlot<&DestroyScreenObjectB>(),
    MakeClassSlot<&ConstructScreenActivity>()};

// The order fixes where each table lies in the class tables' room. A table is 5 slots of 4 bytes,
// so kMessageClass, value 3, starts at byte 60.
enum FlowClass : uint32_t { kScreenSetClass, kFrontEndClass, kLoadingClass, kMessageClass, kActivityBaseClass };
uint32_t ClassTableAddress(FlowClass which) { return ActivityRoomAddress(kClassTablesRoom) + 4 * 5 * which; }
// The fifth activity's listener class follows the five activity classes.
constexpr uint32_t kScreenActivityListenerOffset = 4 * 5 * (kActivityBaseClass + 1);
static_assert(kScreenActivityListenerOffset + 4 * kListenerSlotCount <= kActivityRoomSize);

void ExitFrontEndActivity() { DestroyScreenObjectA(FrontEndActivityObject()); }
void ExitLoadingActivity() { DestroyScreenObjectB(LoadingActivityObject()); }
void ExitMessageActivity() { GuestRef<ActivityObject>(MessageActivityObject())->classTable = ClassTableAddress(kActivityBaseClass); }
void ExitScreenActivity() { DestroyScreenActivity(ScreenActivityObject()); }
// The constructors pick their exit routine by position, 0 to 3, so the order here must match
// theirs.
constexpr ClassSlot kExitSlots[] = {MakeClassSlot<&ExitFrontEndActivity>(), MakeClassSlot<&ExitLoadingActivity>(),
                                    MakeClassSlot<&ExitMessageActivity>(), MakeClassSlot<&ExitScreenActivity>()};

// The invitation's shared steps: the invited user on the first controller
// (a different user clears the sign-in companion word), then the loading
// screen starts its sign-in sequence for the user (the flow's
// ApplyStateByteToScreen: the status screen's BeginStatusSequence).
bool TakeInvitedUser(bool reset_records) {
  SystemServices& system = *GuestRef<SystemServices>(kSystemServices);
  if (system.invitePending != 1) return false;
  const int32_t invited = system.inviteUser;
  // This refers to the live record, so the comparison has to come before the loop below, which
  // reassigns that channel. For example, with controller 0 on the first record and user 2 invited,
  // signInWatch is cleared; with user 0 invited it keeps its value.
  const PadChannel& first = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  if (ChannelController(first) != invited) system.signInWatch = 0;
  // Every record is detached first, so the invited user can't remain on a second record once the
  // first one is given to them.
  for (uint32_t record = 0; record < kControllerCount; ++record) {
    AssignControllerPad(ChannelOf(ControllerRecordAddress(int(record))), uint32_t(-1));
  }
  AssignControllerPad(ChannelOf(ControllerRecordAddress(0)), uint32_t(invited));
  // A user who is still watched as signed in keeps the storage device, add-on list and settings;
  // otherwise those belong to a previous session and are reset for the invited user.
  if (reset_records && system.signInWatch == 0) {
    system.storageDevice = 0;
    ResetSaveRecordA(kAddOnContentList, invited);
    ResetGameSettings(kProgressBlock);
    // The settings have just been reset in the progress block, so they are applied after that and
    // not before.
    ApplyOptionSettings(kProgressBlock);
    Store<uint32_t>(kProgressBlock + kProgressInviteClearedOffset, 0);
  }
  // The sequence runs on the loading activity's screen whichever activity took the invitation.
  BeginStatusSequence(LoadingActivityObject() + offsetof(LoadingActivity, screen), 1);
  return true;
}

}  // namespace

uint32_t FrontEndActivityObject() { return ActivityRoomAddress(kFrontEndRoom); }
uint32_t LoadingActivityObject() { return ActivityRoomAddress(kLoadingRoom); }
uint32_t MessageActivityObject() { return ActivityRoomAddress(kMessageRoom); }
uint32_t MessageScreenObject() { return ActivityRoomAddress(kMessageScreenRoom); }
uint32_t ScreenActivityObject() { return ActivityRoomAddress(kScreenActivityRoom); }
uint32_t ScreenActivityListenerClass() { return ActivityRoomAddress(kClassTablesRoom) + kScreenActivityListenerOffset; }
// The screen set has an allocation of its own, sized by kScreenSetObjectSize, and is not one of
// the fixed rooms.
uint32_t ScreenSetObject() {
  static const uint32_t object = rex::memory::AllocateGuestData(kScreenSetObjectSize);
  return object;
}
uint32_t FrontEndTextPackage() { return PackageRoom(0); }
uint32_t RegionPackage() { return PackageRoom(1); }
uint32_t LoadingTextPackage() { return PackageRoom(2); }
uint32_t MessageTextPackage() { return PackageRoom(3); }

// Posts a start request and clears done without touching state, so the effect depends on where the
// activity stands. In state 0 it begins the run, a message activity in state 4 resumes its
// updates, and a screen set parked in state 5 goes back to 4.
void ResetCounterPair(uint32_t activity) {
  ActivityAt(activity).request = kActivityRequestStart;
  ActivityAt(activity).done = 0;
}

// The request is acted on later by the runner. Front end and screen set get one more update and
// then done = 1; the message activity merely stops updating and keeps its done word.
void RequestActivityFinish(uint32_t activity) { ActivityAt(activity).request = kActivityRequestStop; }

// Sets the state directly, so init is not run again; with the stop request in place no update runs
// until a new start request is posted.
void RearmMessageActivity(uint32_t activity) {
  ActivityAt(activity).state = kActivityRunning;
  ActivityAt(activity).request = kActivityRequestStop;
  ActivityAt(activity).done = 0;
}

// Besides the three activity words this resets the selector, to -1 and not 0.
void ClearFlowRecord(uint32_t screen_set) {
  ClearActivityWords(screen_set);
  Store<int32_t>(screen_set + kScreenSetSelectorOffset, -1);
}

namespace {

// The steps the screen-set and front-end runners share: a start request
// leaves state 0 for init; init leads on to `next`; the update stores done,
// a stop request ending it with done = 1.
bool StepStartAndInit(uint32_t activity, ActivityObject& a, int32_t next) {
  if (a.state == 0) {
    if (a.request == kActivityRequestStart) {
      a.request = 0;
      a.state = 1;
    }
    return true;
  }
  if (a.state == 1) {
    CallSlot(activity, kActivityInitSlot);
    a.state = next;
    return true;
  }
  return false;
}

// The update still runs on the call that sees the stop request, and its result is then replaced by
// 1. Without a stop request done is simply the latest update result, so 0 means keep going.
void StepUpdate(uint32_t activity, ActivityObject& a) {
  a.done = int32_t(CallSlot(activity, kActivityUpdateSlot));
  if (a.request == kActivityRequestStop) {
    a.request = 0;
    a.done = 1;
  }
}

}  // namespace

// Goes 0, 1, 2, 3, 4, with 4 and 5 alternating on the done word. State 6 is not entered from
// within this routine; once it is set, the next call runs finish and returns the activity to 0.
void RunScreenSetActivity(uint32_t activity) {
  ActivityObject& a = ActivityAt(activity);
  if (StepStartAndInit(activity, a, 2)) return;
  switch (int32_t(a.state)) {
    case 2:
      // The init slot started these tasks on the same game state object, so the start slot is held
      // back until they have ended.
      if (ScreenTasksBusy(kGameStateObjectAddress) == 0) {
        // Overwrites a start request that came in while the tasks were running, so state 3 waits
        // for one posted after this point.
        a.request = kActivityRequestStop;
        a.state = 3;
      }
      break;
    case 3:
      if (a.request == kActivityRequestStart) {
        CallSlot(activity, kActivityStartSlot);
        a.state = 4;
      }
      break;
    case 4:
      StepUpdate(activity, a);
      if (a.done != 0) a.state = 5;
      break;
    case 5:
      // Done being cleared from outside resumes the updates directly; init and start are not
      // repeated.
      if (a.done == 0) a.state = 4;
      break;
    case 6:
      CallSlot(activity, kActivityFinishSlot);
      a.state = 0;
      break;
    default:
      break;
  }
}

// Needs no second request: after init it starts by itself on the next call. State 3 is unused, and
// the wait in state 5 delays the finish.
void RunFrontEndActivity(uint32_t activity) {
  ActivityObject& a = ActivityAt(activity);
  if (StepStartAndInit(activity, a, 2)) return;
  // Read after the shared steps, so the game object pointer is not followed while the activity is
  // in state 0 or 1.
  GameObject& game = *GuestRef<GameObject>(Load<uint32_t>(kGameObjectPointer));
  switch (int32_t(a.state)) {
    case 2:
      CallSlot(activity, kActivityStartSlot);
      a.state = 4;
      break;
    case 4:
      StepUpdate(activity, a);
      if (a.done != 0) {
        // The finish comes two frames after the update's end.
        game.settleFrames = 2;
        // Hides the end of the update from readers of done until the finish slot has run; state 6
        // sets it to 1 again.
        a.done = 0;
        a.state = 5;
      }
      break;
    case 5:
      // The count is just read here; the activity stays in this state for as long as it is not 0.
      if (game.settleFrames == 0) a.state = 6;
      break;
    case 6:
      CallSlot(activity, kActivityFinishSlot);
      a.done = 1;
      a.state = 0;
      break;
    default:  // 3 and others: nothing
      break;
  }
}

// Has its own steps because it stays loaded between messages: init runs once, and after that the
// request word switches updating on and off within state 4.
void RunMessageActivity(uint32_t activity) {
  ActivityObject& a = ActivityAt(activity);
  switch (int32_t(a.state)) {
    case 0:
      if (a.request == kActivityRequestStart) a.state = 1;
      break;
    case 1:
      CallSlot(activity, kActivityInitSlot);
      // The start request that led to init is still set at this point. Replacing it means that a
      // second start request is needed before the first update runs.
      a.request = kActivityRequestStop;
      a.state = 4;
      break;
    case 4:
      if (a.request == kActivityRequestStart) {
        a.done = int32_t(CallSlot(activity, kActivityUpdateSlot));
        // A finished message stops its own updates and leaves done set, and the activity remains
        // in state 4 ready for the next start request.
        if (a.done != 0) a.request = kActivityRequestStop;
      }
      break;
    default:
      break;
  }
}

// Reads from the region package, which InitRegionSettings has to have opened by then. The two
// members go to the embedded screen through its own class table, not the activity's.
uint32_t SetFrontEndTexts(uint32_t activity) {
  const uint32_t title = GetPackageMember(RegionPackage(), Name(kRegionTitleMemberName));
  const uint32_t menu = GetPackageMember(RegionPackage(), Name(kRegionMenuMemberName));
  const uint32_t screen = activity + offsetof(FrontEndActivity, screen);
  CallGuest<uint32_t>(VirtualRoutine(screen, kScreenTextsSlot), screen, title, menu);
  return 0;
}

uint32_t UpdateFrontEndActivity(uint32_t activity) {
  return UpdateScreenMovies(activity + offsetof(FrontEndActivity, screen));
}

uint32_t FinishFrontEndActivity(uint32_t activity) {
  return CallSlot(activity + offsetof(FrontEndActivity, screen), kScreenFinishSlot);
}

uint32_t SetLoadingTexts(uint32_t activity) {
  // A new loading screen has loaded nothing yet: the done byte of an
  // earlier one would end it at once.
  GuestRef<LoadingActivity>(activity)->screen.panelFlag = 0;
  const uint32_t movie = GetPackageMember(LoadingTextPackage(), Name(kLoadingMovieMemberName));
  const uint32_t texts = GetPackageMember(LoadingTextPackage(), Name(kLoadingTextsMemberName));
  const uint32_t screen = activity + offsetof(LoadingActivity, screen);
  CallGuest<uint32_t>(VirtualRoutine(screen, kScreenTextsSlot), screen, movie, texts);
  return 0;
}

// The flow's refresh of the screen's movie flags (UpdateScreenMovieFlags) is
// the status screen's ShowRandomTip: the screen, not loaded yet, takes the
// tip kind and shows a tip when it loads.
uint32_t SetLoadingMovieFlags(uint32_t activity, uint32_t flags) {
  if (flags != 0) ShowRandomTip(activity + offsetof(LoadingActivity, screen));
  return 0;
}

uint32_t EmptyActivityRoutine(uint32_t) { return 0; }

uint32_t FinishLoadingActivity(uint32_t activity) {
  return CallSlot(activity + offsetof(LoadingActivity, screen), kScreenFinishSlot);
}

// Returns 0 with or without a movie, so the runner goes on to state 4 either way. The texts member
// is looked up just when the movie is accepted.
uint32_t InitMessageActivity(uint32_t) {
  const uint32_t movie = GetPackageMember(MessageTextPackage(), Name(kMessageMovieMemberName));
  // A package without a message movie (its member does not carry a movie
  // resource's format stamp) leaves the screen without its movie and
  // texture list.
  if (movie == 0 || GuestRef<MovieResource>(movie)->stamp != kMovieFormatStamp) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) log->warn("[ui] the message package holds no message movie: no message is shown");
    }
    return 0;
  }
  LoadMessageScreen(MessageScreenObject(), movie, GetPackageMember(MessageTextPackage(), Name(kMessageTextsMemberName)));
  return 0;
}

uint32_t UpdateMessageActivity(uint32_t) {
  // The menu screen showing the system interface holds the message back.
  const uint32_t menu = ScreenSetObject() + kScreenSetMenuScreen;
  // Returning 0 keeps done at 0 and leaves the start request standing, so the message is tried
  // again on the next run and appears once the menu screen is no longer suspended.
  if (GuestRef<ScreenObject>(menu)->suspended != 0) return 0;
  return UpdateScreenMovies(MessageScreenObject());
}

// Despite its name this looks nothing up: it unloads the message screen and returns 0.
uint32_t LookUpMessageScreen(uint32_t) {
  UnloadMessageScreen(MessageScreenObject());
  return 0;
}

uint32_t UpdateScreenSet(uint32_t activity) { return UpdateScreenMovies(activity + kScreenSetMenuScreen); }

// The menu screen finishes before the game state object's release routine runs, and the screen's
// own result is dropped.
uint32_t FinishScreenSet(uint32_t activity) {
  CallSlot(activity + kScreenSetMenuScreen, kScreenFinishSlot);
  RunScreenReleaseRoutine(kGameStateObjectAddress);
  return 0;
}

// Reduces value to 0 or 1 before passing it on, so 5 holds the screen just as 1 does.
uint32_t SetScreenSetFlagPair(uint32_t activity, uint32_t value) {
  SetScreenHold(activity + kScreenSetMenuScreen, value != 0 ? 1 : 0);
  return 0;
}

uint32_t CallScreenSetOnlineScreen(uint32_t activity) {
  CloseOnlineLobby(activity + kScreenSetMenuScreen, 1);
  return 0;
}

// Without an online manager the answer is 0, which a caller can't tell from a word that is itself
// 0.
uint32_t GetScreenSetNetworkWord(uint32_t activity) {
  const uint32_t manager = FrontEndAt(activity + kScreenSetMenuScreen).onlineManager;
  return manager != 0 ? OnlineManagerGet96(manager) : 0;
}

uint32_t AcceptGameInvitation(uint32_t) {
  TakeInvitedUser(false);
  return 0;
}

// The result of taking the invitation is not used: the selector, the key and the tasks are set up
// even when none is pending. The selector and key are written before StartScreenTasks so that they
// are in place when the tasks begin.
uint32_t AcceptGameInvitationAndLoad(uint32_t) {
  TakeInvitedUser(true);
  GameStateObject& state = *GuestRef<GameStateObject>(kGameStateObjectAddress);
  state.chainSelector = 0;
  state.screenKey = Name(kInvitationKeyName);
  StartScreenTasks(kGameStateObjectAddress, 1);
  return 0;
}

// Region 0xFF selects the first path; any other code, including 0, gets the second.
uint32_t RegionPackagePath(uint32_t region) {
  return Name(region == kFirstPathRegion ? kRegionPathFirst : kRegionPathSecond);
}

// Opens both packages the front end needs, the text package by language and the region package by
// console region. It also resets the activity to state 0, so it belongs before a start request,
// not after one.
void InitRegionSettings(uint32_t front_end) {
  ClearActivityWords(front_end);
  OpenTextPackage(FrontEndTextPackage(), FormatLanguagePath(Name(kFrontEndTextName)));
  const uint32_t textures = GetPackageMember(FrontEndTextPackage(), Name(kFontTexturesMemberName));
  const uint32_t font = GetPackageMember(FrontEndTextPackage(), Name(kFontMemberName));
  // An unresolved member is 0, so a missing package ends up in the warning branch. The region
  // package below is opened in either case.
  if (font != 0 && textures != 0) {
    InitScreenText(front_end + offsetof(FrontEndActivity, screen), font, textures);
  } else if (auto* log = CoreLogger()) {
    // The font system keeps what it had: no font.
    log->warn("[flow] the front-end text package lacks its font or texture list: no font");
  }
  const uint32_t region = console::XGetGameRegion();
  const uint32_t path = RegionPackagePath(region);
  if (auto* log = CoreLogger()) {
    log->info("[flow] game region {:#x}: region package \"{}\"", region, rex::ReadGuestString(path, kFlowNameRoom));
  }
  OpenTextPackage(RegionPackage(), path);
}

void LoadLoadingTextPackage(uint32_t loading) {
  ClearActivityWords(loading);
  OpenTextPackage(LoadingTextPackage(), FormatLanguagePath(Name(kLoadingTextName)));
}

// The name is used as it stands, without FormatLanguagePath, so unlike the loading texts this path
// does not vary by language.
void LoadMessageTextPackage(uint32_t message) {
  ClearActivityWords(message);
  OpenTextPackage(MessageTextPackage(), Name(kMessageTextName));
}

// The finish slot is called while the package is still open, so a finish routine could still use
// its members.
void ReleaseMessageTextPackage(uint32_t message) {
  ClearActivityWords(message);
  CallSlot(message, kActivityFinishSlot);
  ReleasePackage(MessageTextPackage());
}

void ReleaseLoadingTextPackage(uint32_t loading) {
  ClearActivityWords(loading);
  ReleasePackage(LoadingTextPackage());
}

// Releases in the reverse order of opening in InitRegionSettings.
void ReleaseFrontEndTextPackages(uint32_t front_end) {
  ClearActivityWords(front_end);
  ReleasePackage(RegionPackage());
  ReleasePackage(FrontEndTextPackage());
}

// Leaves the state, request and done words alone; InitRegionSettings clears them. Both packages
// are marked as holding nothing until they are opened.
void ConstructFrontEndActivity() {
  const uint32_t object = FrontEndActivityObject();
  FrontEndActivity& a = *GuestRef<FrontEndActivity>(object);
  a.head.classTable = ClassTableAddress(kFrontEndClass);
  ConstructStatusScreen(object + offsetof(FrontEndActivity, screen));
  MarkPackageFree(FrontEndTextPackage());
  MarkPackageFree(RegionPackage());
  console::atexit(kExitSlots[0].address());
}

void ConstructLoadingActivity() {
  const uint32_t object = LoadingActivityObject();
  LoadingActivity& a = *GuestRef<LoadingActivity>(object);
  a.head.classTable = ClassTableAddress(kLoadingClass);
  ConstructStatusScreen(object + offsetof(LoadingActivity, screen));
  a.head.state = 0;
  a.head.request = 0;
  a.head.done = 0;
  MarkPackageFree(LoadingTextPackage());
  console::atexit(kExitSlots[1].address());
}

// The message activity is constant data of the image: its class table; its
// screen starts as a plain screen object.
void ConstructMessageActivity() {
  GuestRef<ActivityObject>(MessageActivityObject())->classTable = ClassTableAddress(kMessageClass);
  ConstructMessageScreen(MessageScreenObject());
  MarkPackageFree(MessageTextPackage());
  console::atexit(kExitSlots[2].address());
}

// This object is itself a screen object and has no activity head in front of it, so the init works
// on its own address. The listener's class table is set last, after the movie handle is
// initialised.
void ConstructScreenActivity() {
  const uint32_t object = ScreenActivityObject();
  InitScreenObject(object);
  InitUiMovieHandle(object + offsetof(ScreenActivity, handle));
  GuestRef<ScreenActivity>(object)->listener.classTable = ScreenActivityListenerClass();
  console::atexit(kExitSlots[3].address());
}

// Takes the object apart from the outside in: the listener falls back to its base class before the
// screen object does.
void DestroyScreenActivity(uint32_t activity) {
  GuestRef<ScreenActivity>(activity)->listener.classTable = ElementBaseClassTable();
  NoOp();
  RestoreScreenObjectBase(activity);
}

// The embedded screen is taken down first, listener before screen, and the activity's own table
// falls back to the base class last. Nothing is freed here.
void DestroyScreenObjectA(uint32_t activity) {
  FrontEndActivity& a = *GuestRef<FrontEndActivity>(activity);
  a.screen.listener.classTable = ElementBaseClassTable();
  RestoreScreenObjectBase(activity + offsetof(FrontEndActivity, screen));
  a.head.classTable = ClassTableAddress(kActivityBaseClass);
}

void DestroyScreenObjectB(uint32_t activity) {
  LoadingActivity& a = *GuestRef<LoadingActivity>(activity);
  a.screen.listener.classTable = ElementBaseClassTable();
  RestoreScreenObjectBase(activity + offsetof(LoadingActivity, screen));
  a.head.classTable = ClassTableAddress(kActivityBaseClass);
}

// Bit 0 of flags asks for the memory to be freed, so 1 and 3 free it and 0 and 2 do not. The
// address is returned in both cases and must not be followed after a free. The exit routines call
// the destroy routines directly, since their objects lie inside a shared block.
uint32_t DestroyAndFreeWhenAsked(uint32_t object, uint32_t flags, void (*destroy)(uint32_t)) {
  destroy(object);
  if ((flags & 1) != 0) console::OperatorDelete(object);
  return object;
}

uint32_t DeleteFrontEndActivity(uint32_t activity, uint32_t flags) {
  return DestroyAndFreeWhenAsked(activity, flags, &DestroyScreenObjectA);
}
uint32_t DeleteLoadingActivity(uint32_t activity, uint32_t flags) {
  return DestroyAndFreeWhenAsked(activity, flags, &DestroyScreenObjectB);
}
uint32_t DeleteActivityBase(uint32_t activity, uint32_t flags) {
  return DestroyAndFreeWhenAsked(activity, flags, [](uint32_t object) {
    GuestRef<ActivityObject>(object)->classTable = ClassTableAddress(kActivityBaseClass);
  });
}

// Has to run before a name is read from guest memory, such as a package path or member name. The
// texts are taken by enum value, so their order must match FlowName.
void WriteFlowNames() {
  for (uint32_t name = 0; name < kFlowNameCount; ++name) {
    rex::WriteGuestString(FlowNameAddress(FlowName(name)), kFlowNameTexts[name]);
  }
}

// Constructors store just a table's address, so these contents have to be written before the first
// call through a slot. The same arrays are registered below, which keeps tables and registration
// in step.
void WriteFlowActivityClassTables() {
  WriteClassTable(ClassTableAddress(kScreenSetClass), kScreenSetSlots);
  WriteClassTable(ClassTableAddress(kFrontEndClass), kFrontEndSlots);
  WriteClassTable(ClassTableAddress(kLoadingClass), kLoadingSlots);
  WriteClassTable(ClassTableAddress(kMessageClass), kMessageSlots);
  WriteClassTable(ClassTableAddress(kActivityBaseClass), kActivityBaseSlots);
  WriteClassTable(ScreenActivityListenerClass(), ScreenListenerBaseSlots());
}

uint32_t ScreenSetClassTable() { return ClassTableAddress(kScreenSetClass); }
uint32_t ActivityBaseClassTable() { return ClassTableAddress(kActivityBaseClass); }

void RegisterFlowActivityRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kScreenSetSlots);
  RegisterClassTable(builder, kFrontEndSlots);
  RegisterClassTable(builder, kLoadingSlots);
  RegisterClassTable(builder, kMessageSlots);
  RegisterClassTable(builder, kActivityBaseSlots);
  RegisterClassTable(builder, kOtherSlots);
  RegisterClassTable(builder, kExitSlots);
}

namespace {

// The position is the index used by the templates and the two lookup routines below. The assert
// compares just the length with kFlowPackagePositions, so the order has to be kept by hand.
constexpr uint32_t (*kFlowPackages[])() = {&FrontEndTextPackage, &RegionPackage, &LoadingTextPackage,
                                          &MessageTextPackage};
// An exit routine takes no argument, so each package gets an instance of its own with the index
// built in.
template <int Index> void FlowPackageExitRoutine() { ReleasePackage(kFlowPackages[Index]()); }
// Opens nothing: it just registers the release of its package for exit.
template <int Index> void FlowPackageInitialiserOf() {
  console::atexit(rex::HostRoutineAddress<&FlowPackageExitRoutine<Index>>());
}
constexpr ClassSlot kFlowPackageInitialisers[] = {
    MakeClassSlot<&FlowPackageInitialiserOf<0>>(), MakeClassSlot<&FlowPackageInitialiserOf<1>>(),
    MakeClassSlot<&FlowPackageInitialiserOf<2>>(), MakeClassSlot<&FlowPackageInitialiserOf<3>>()};
constexpr ClassSlot kFlowPackageExitRoutines[] = {
    MakeClassSlot<&FlowPackageExitRoutine<0>>(), MakeClassSlot<&FlowPackageExitRoutine<1>>(),
    MakeClassSlot<&FlowPackageExitRoutine<2>>(), MakeClassSlot<&FlowPackageExitRoutine<3>>()};
static_assert(std::size(kFlowPackages) == std::size(kFlowPackagePositions));

}  // namespace

// The index is not checked here or in the next routine, so it has to be 0 to 3.
uint32_t FlowPackageInitialiserAt(int index) { return kFlowPackageInitialisers[index].address(); }
uint32_t FlowPackageExitRoutineAt(int index) { return kFlowPackageExitRoutines[index].address(); }

void RegisterFlowPackageRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kFlowPackageInitialisers);
  RegisterClassTable(builder, kFlowPackageExitRoutines);
}

}  // namespace game
