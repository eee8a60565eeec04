// The flow's four long-lived screen activities and their runners: the
// front-end activity, the loading activity, the message activity and the
// screen-set object. Phase handlers start, finish and re-arm them through
// the request and done words every activity carries; the runners step them
// once a frame through their class slots 1 (init), 2 (start), 3 (update)
// and 4 (finish). Start-up loads the activities' four text packages and
// shut-down releases them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/game_flow/flow_mode.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/ppc/function_table.h"

namespace game {

// The title (front-end activity) and the loading activity each hold a
// status screen; its panel flag lets the screen finish, and the loading
// screen's onlineReady is the word the flow reads after an invitation.
struct FrontEndActivity {
  ActivityObject head;
  be<uint32_t> unused010;
  StatusScreen screen;  // its first words hold the font's face textures
};
static_assert(offsetof(FrontEndActivity, screen) == 20);
static_assert(offsetof(FrontEndActivity, screen.handle) == 212);
static_assert(offsetof(FrontEndActivity, screen.listener) == 256);
static_assert(offsetof(FrontEndActivity, screen.panelFlag) == 268);

struct LoadingActivity {
  ActivityObject head;
  be<uint32_t> unused010[2];
  StatusScreen screen;  // its panel flag is set by the race flows once the loading screen tasks have finished
};
static_assert(offsetof(LoadingActivity, screen) == 24);
static_assert(offsetof(LoadingActivity, screen.handle) == 216);
static_assert(offsetof(LoadingActivity, screen.listener) == 260);
static_assert(offsetof(LoadingActivity, screen.panelFlag) == 272);
static_assert(offsetof(LoadingActivity, screen.onlineReady) == 284);
// The loading screen's finish byte, as the race flows set it.
inline void LetLoadingActivityFinish(uint32_t activity) { GuestRef<LoadingActivity>(activity)->screen.panelFlag = 1; }

// The flow's fifth activity object: a plain screen with an embedded movie
// handle and its listener; no flow step runs it (it only lives from start-up
// to exit).
struct ScreenActivity {
  ScreenObject screen;
  UiMovieHandle handle;          // the UI-runtime member
  ScreenMovieListener listener;  // its class table is the word after the handle
};
static_assert(offsetof(ScreenActivity, handle) == 192);
static_assert(offsetof(ScreenActivity, listener) == 236);
inline constexpr int kScreenActivityPosition = 169;
uint32_t ScreenActivityObject();
// The listener class of the activity's UI-runtime member (every slot
// answers 0 but the cue slot).
uint32_t ScreenActivityListenerClass();
// Position 169: the screen object built with the base class, the handle
// built, the listener given its class; the exit routine puts the listener
// back to the element base class, passes the handle to NoOp and puts the
// screen back to its base.
void ConstructScreenActivity();
void DestroyScreenActivity(uint32_t activity);

// The screen-set object: the activity record, the selector of the next menu
// page (-1 none), the front end's large list screen (the menu screen), a
// selection record and the small list screen (the result screen).
inline constexpr uint32_t kScreenSetSelectorOffset = 16;
inline constexpr uint32_t kScreenSetMenuScreen = 24;
inline constexpr uint32_t kScreenSetSelection = 15760;
inline constexpr uint32_t kScreenSetResultScreen = 15824;
// The result screen (OnlineResultScreen, 4,072 bytes) ends the object.
inline constexpr uint32_t kScreenSetObjectSize = 19896;

// The global activities, their message screen and the four text packages.
uint32_t FrontEndActivityObject();
uint32_t LoadingActivityObject();
uint32_t MessageActivityObject();
uint32_t ScreenSetObject();
uint32_t MessageScreenObject();
uint32_t FrontEndTextPackage();
uint32_t RegionPackage();
uint32_t LoadingTextPackage();
uint32_t MessageTextPackage();

// The four text packages are global objects that nothing opens before main:
// each position's initialiser only registers the exit routine that releases
// its package (one already released is left alone). Positions 91 to 94: the
// front end's and the region's text tables, the loading and the message
// texts.
inline constexpr int kFlowPackagePositions[] = {91, 92, 93, 94};
// The initialiser and the exit routine of the package of each position.
uint32_t FlowPackageInitialiserAt(int index);
uint32_t FlowPackageExitRoutineAt(int index);
void RegisterFlowPackageRoutines(rex::FunctionTableBuilder& builder);

// Request helpers.
void ResetCounterPair(uint32_t activity);        // request 1, done 0
void RequestActivityFinish(uint32_t activity);   // request 2
void RearmMessageActivity(uint32_t activity);    // state 4, request 2, done 0
void ClearFlowRecord(uint32_t screen_set);       // state, request, done 0; selector -1

// Runners: one step per call.
void RunScreenSetActivity(uint32_t activity);
void RunFrontEndActivity(uint32_t activity);
void RunMessageActivity(uint32_t activity);

// Class routines. Front end: set texts, update, finish.
uint32_t SetFrontEndTexts(uint32_t activity);
uint32_t UpdateFrontEndActivity(uint32_t activity);
uint32_t FinishFrontEndActivity(uint32_t activity);
// Loading: set texts, movie flags, the empty routine, finish.
uint32_t SetLoadingTexts(uint32_t activity);
uint32_t SetLoadingMovieFlags(uint32_t activity, uint32_t flags);
uint32_t EmptyActivityRoutine(uint32_t activity);
uint32_t FinishLoadingActivity(uint32_t activity);
// Message: init, update, look up.
uint32_t InitMessageActivity(uint32_t activity);
uint32_t UpdateMessageActivity(uint32_t activity);
uint32_t LookUpMessageScreen(uint32_t activity);
// Screen set: update (the screen at +24; the loading activity's update too),
// finish, flag pair, online screen call, network word.
uint32_t UpdateScreenSet(uint32_t activity);
uint32_t FinishScreenSet(uint32_t activity);
uint32_t SetScreenSetFlagPair(uint32_t activity, uint32_t value);
uint32_t CallScreenSetOnlineScreen(uint32_t activity);
uint32_t GetScreenSetNetworkWord(uint32_t activity);
// An accepted game invitation: the invited user takes the first controller.
// The second form also resets the user's records when the user changed and
// always starts the invitation's screen tasks (chain 0).
uint32_t AcceptGameInvitation(uint32_t activity);
uint32_t AcceptGameInvitationAndLoad(uint32_t activity);

// Start-up steps (in the start-up list's order) and shut-down steps; the
// loads are also named LoadRegionTextTable and LoadFlowTextTable, the
// releases UnloadFlowTextTablesB and UnloadFlowTextTablesC.
void InitRegionSettings(uint32_t front_end);
void LoadLoadingTextPackage(uint32_t loading);
void LoadMessageTextPackage(uint32_t message);
void ReleaseMessageTextPackage(uint32_t message);
void ReleaseLoadingTextPackage(uint32_t loading);
// The front end's two text packages released (UnloadFlowTextTablesA).
void ReleaseFrontEndTextPackages(uint32_t front_end);

// The region package of a game region code: the first path for 0xFF, the
// second for every other code.
uint32_t RegionPackagePath(uint32_t region);

// Static initialisers (positions 87, 89, 90) and the exit routines they
// register; the activity destructors.
void ConstructFrontEndActivity();
void ConstructLoadingActivity();
void ConstructMessageActivity();
void DestroyScreenObjectA(uint32_t activity);
void DestroyScreenObjectB(uint32_t activity);
// The deleting destructors (slot 0 of the front-end, loading and activity
// base classes): the destructor (the base class's only stores its class
// table), then the block freed when bit 0 of `flags` asks for it. They
// return the object.
uint32_t DeleteFrontEndActivity(uint32_t activity, uint32_t flags);
uint32_t DeleteLoadingActivity(uint32_t activity, uint32_t flags);
uint32_t DeleteActivityBase(uint32_t activity, uint32_t flags);
// A deleting destructor's steps: `destroy` on the object, then its block
// freed when bit 0 of `flags` is set; returns the object.
uint32_t DestroyAndFreeWhenAsked(uint32_t object, uint32_t flags, void (*destroy)(uint32_t));

// Image data: the flow's package names, member names and the invitation
// key (game data), after the flow scripts.
inline constexpr uint32_t kFlowNameRoom = 32;
enum FlowName : uint32_t {
  kFrontEndTextName,
  kFontTexturesMemberName,
  kFontMemberName,
  kRegionPathFirst,
  kRegionPathSecond,
  kRegionTitleMemberName,
  kRegionMenuMemberName,
  kLoadingTextName,
  kLoadingMovieMemberName,
  kLoadingTextsMemberName,
  kMessageTextName,
  kMessageMovieMemberName,
  kMessageTextsMemberName,
  kInvitationKeyName,
  kFlowNameCount,
};
inline constexpr const char* kFlowNameTexts[kFlowNameCount] = {
    "frontend",      "font_textures",  "font",          "region_main",  "region_other",
    "region_title",  "region_menu",    "loading",       "loading_movie", "loading_texts",
    "messages",      "message_movie",  "message_texts", "invitation",
};
inline constexpr uint32_t kFlowNames = kGameFlowImageData + 0x400;
inline constexpr uint32_t FlowNameAddress(FlowName name) { return kFlowNames + kFlowNameRoom * name; }
inline constexpr uint32_t kFlowNamesEnd = kFlowNames + kFlowNameRoom * kFlowNameCount;
static_assert(kFlowNamesEnd <= kGameFlowImageData + kImageDataBlockSize);

// The class tables of the screen-set class and of the activity base class.
uint32_t ScreenSetClassTable();
uint32_t ActivityBaseClassTable();

void WriteFlowNames();
void WriteFlowActivityClassTables();
void RegisterFlowActivityRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
