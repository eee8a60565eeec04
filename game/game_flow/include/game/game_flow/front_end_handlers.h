// The front-end flow's 84 phase handlers: they start and stop the front
// end's activities, run load chains, build, run and free the car showcase,
// play a race inside the front end (the attract race), poll the main menu,
// keep the online presence and the system's notification words in step with
// the menus, and finally settle the race set-up and request the race flow
// of the race type. Each takes the mode-0 object and its number; mode 0's
// script decides which runs when.
#pragma once

#include <cstdint>

#include "game/audio_control/cue_slots.h"
#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

// Events the front-end handlers post (besides 0 and 1 of the event step).
enum FrontEndFlowEvent : int32_t {
  kFrontEndFirstStart = 3,    // the front-end activity has been started
  kFrontEndReturn = 4,        // the loading activity and the screen set have been started
  kFrontEndDone = 5,          // the handler's work is done
  kFrontEndScreenKey = 6,     // a menu query produced a screen key
  kFrontEndPlaySingle = 7,    // play mode 1 or 3 chosen
  kFrontEndPlayOther = 8,     // play mode 2 or 4 chosen
  kFrontEndSignIn = 9,        // the signed-in user changed
  kFrontEndInvitation = 10,   // a game invitation was accepted
  kFrontEndConnection = 11,   // the link or the Live connection was lost
  kFrontEndShowcaseKey = 12,  // the showcase ended with a screen key chosen
  kFrontEndRaceOver = 13,     // the front-end race ended in play mode 1, or was held
};

// Menu queries (RunScreenHandlerA on the menu screen).
enum MenuQuery : uint32_t {
  kMenuQueryPlayMode = 1,
  kMenuQueryOnline = 2,
  kMenuQueryScreenKey = 3,
  kMenuQueryKeyB = 4,
  kMenuQueryKeyA = 5,
  kMenuQueryKeyC = 6,
  kMenuQueryPresence = 8,
  kMenuQueryStatus = 9,
  kMenuQueryPage = 10,
};

// The front end's own race HUD element sizes (race kind 3 takes the larger).
inline constexpr uint32_t kFrontEndHudElementSize = 396;
inline constexpr uint32_t kFrontEndTwoPlayerHudSize = 404;

// Shared routines of the front-end file.
// 1 (after passing the menu's selection record to the menu screen) when the
// game object's countdown is 0, else 0.
uint32_t ShowSelectionEntry(uint32_t mode);
// One selection record per screen-table name passed to the menu screen;
// then the countdown is 6.
void RegisterScreenTableEntries(uint32_t mode);
// The online session left: the session ended when the transport has one
// open, else leaving begun; the manager's session byte cleared.
void LeaveOnline();
// Builds the 704-byte showcase scene into mode +484 (0 when the allocation
// fails) and fills its data words from the showcase record of the screen key.
void BuildShowcaseScene(uint32_t mode);

// Handlers (the table's entries; unlisted ones are the empty routine).
uint32_t StartFrontEndActivities(uint32_t mode, int32_t phase);   // 1
uint32_t StartFrontEndScreenSet(uint32_t mode, int32_t phase);    // 3
uint32_t WaitFrontEndTitle(uint32_t mode, int32_t phase);         // 4
uint32_t SetFrontEndCountdown(uint32_t mode, int32_t phase);      // 5
uint32_t StartFrontEndLoading(uint32_t mode, int32_t phase);      // 7
uint32_t FinishFrontEndLoading(uint32_t mode, int32_t phase);     // 10
uint32_t SelectInvitationPage(uint32_t mode, int32_t phase);      // 11
uint32_t StartFrontEndMessages(uint32_t mode, int32_t phase);     // 12
uint32_t FinishLoadingAfterSignIn(uint32_t mode, int32_t phase);  // 13
uint32_t TakeInvitation(uint32_t mode, int32_t phase);            // 14
uint32_t ClearMenuFlagPair(uint32_t mode, int32_t phase);         // 15
uint32_t OpenMainMenu(uint32_t mode, int32_t phase);              // 16
uint32_t ResetMenuPresence(uint32_t mode, int32_t phase);         // 17
uint32_t MainMenuPoll(uint32_t mode, int32_t phase);              // 18
uint32_t DropMenuSoundBank(uint32_t mode, int32_t phase);         // 19
uint32_t OpenConnectionMessageFE(uint32_t mode, int32_t phase);   // 20
uint32_t WaitConnectionMessageFE(uint32_t mode, int32_t phase);   // 21
uint32_t CloseMainMenu(uint32_t mode, int32_t phase);             // 22
uint32_t PostFrontEndDone(uint32_t mode, int32_t phase);          // 23
uint32_t StartLoadingActivityFE(uint32_t mode, int32_t phase);    // 25
uint32_t LoadShowcaseChain(uint32_t mode, int32_t phase);         // 26
uint32_t StartLoadingAndRelease(uint32_t mode, int32_t phase);    // 28, 37
uint32_t LoadShowcaseDataChain(uint32_t mode, int32_t phase);     // 29
uint32_t BuildShowcaseEntry(uint32_t mode, int32_t phase);        // 31
uint32_t FinishLoadingWhenIdle(uint32_t mode, int32_t phase);     // 32, 41, 56, 68
uint32_t StartShowcaseEntry(uint32_t mode, int32_t phase);        // 34
uint32_t RunShowcaseEntry(uint32_t mode, int32_t phase);          // 35
uint32_t EndShowcaseEntry(uint32_t mode, int32_t phase);          // 36
uint32_t ReloadMenuChain(uint32_t mode, int32_t phase);           // 38
uint32_t SetMenuTextsAndEntries(uint32_t mode, int32_t phase);    // 40
uint32_t LeaveMenuForRace(uint32_t mode, int32_t phase);          // 43
uint32_t WaitFrontEndCountdown(uint32_t mode, int32_t phase);     // 44, 47
uint32_t ReadCaptureAndLeaveMenu(uint32_t mode, int32_t phase);   // 46
uint32_t LoadAttractRace(uint32_t mode, int32_t phase);           // 50
uint32_t PrepareFrontEndRace(uint32_t mode, int32_t phase);       // 52
uint32_t LoadFrontEndRaceChain(uint32_t mode, int32_t phase);     // 53
uint32_t BindFrontEndRace(uint32_t mode, int32_t phase);          // 54
uint32_t StartFrontEndRace(uint32_t mode, int32_t phase);         // 55
uint32_t RunFrontEndRace(uint32_t mode, int32_t phase);           // 59
uint32_t ReturnToMenuLoading(uint32_t mode, int32_t phase);       // 61
uint32_t ReloadMenuAfterRace(uint32_t mode, int32_t phase);       // 62
uint32_t FinishFrontEndRace(uint32_t mode, int32_t phase);        // 64
uint32_t WaitViewportCountdown(uint32_t mode, int32_t phase);     // 65, 71
uint32_t DeleteFrontEndRace(uint32_t mode, int32_t phase);        // 66
uint32_t RestoreMenuScreen(uint32_t mode, int32_t phase);         // 67
uint32_t StartMessageActivityFE(uint32_t mode, int32_t phase);    // 69
uint32_t CleanUpFrontEndRace(uint32_t mode, int32_t phase);       // 70
uint32_t ReleaseFrontEndRace(uint32_t mode, int32_t phase);       // 72
uint32_t OpenStatusMessage(uint32_t mode, int32_t phase);         // 73
uint32_t WaitOnlineMessage(uint32_t mode, int32_t phase);         // 74
uint32_t ResetUserAndMenu(uint32_t mode, int32_t phase);          // 75
uint32_t HoldForOnlineMessage(uint32_t mode, int32_t phase);      // 76
uint32_t RunRaceUnderMessage(uint32_t mode, int32_t phase);       // 77
uint32_t ResetUserAfterRace(uint32_t mode, int32_t phase);        // 78
uint32_t CloseFrontEndScreens(uint32_t mode, int32_t phase);      // 79
uint32_t EndFrontEndPhaseStartRace(uint32_t mode, int32_t phase); // 80
uint32_t CallOnlineScreenFE(uint32_t mode, int32_t phase);        // 81
uint32_t WaitNetworkWord(uint32_t mode, int32_t phase);           // 82
uint32_t SelectInvitationScreen(uint32_t mode, int32_t phase);    // 83

// The handler routine of table entry n (0 to 83).
uint32_t FrontEndHandlerRoutine(int32_t n);

// Image data (game data of the front end): the names and patterns the
// handlers look up, in the upper part of the cameras' block 21.
inline constexpr uint32_t kFrontEndImageData = ImageDataBlock(21) + 0xC00;
inline constexpr uint32_t kFrontEndNameRoom = 24;
enum FrontEndName : uint32_t {
  kMenuEntryName,             // the menu's selection entry
  kScreenTableMemberA,        // the two members of the fixed package (N22) for +56, +60
  kScreenTableMemberB,
  kScreenTableMemberF3,       // the member of name i's F3 package, for word +32 + 4i
  kScreenTableMemberF4,       // ... of its F4 package, for word +8 + 4i
  kShowcaseLanguageMember0,   // 17 members of the language package (N23): +620 to +684
  kShowcaseLanguageMember16 = kShowcaseLanguageMember0 + 16,
  kShowcaseCourseMember,      // the member of the record's +108 package (+688)
  kShowcaseCarMember,         // the member of the record name's F3 package (+692)
  kShowcaseTextureMember,     // the member of its F4 package (+696)
  kCourseVariantCaptureMember,  // entry 50's course variant (F2) package: its HUD-list member
  kFrontEndNameCount,
};
inline constexpr uint32_t FrontEndNameAddress(FrontEndName name) {
  return kFrontEndImageData + kFrontEndNameRoom * uint32_t(name);
}
// The menu cue record the menu's cue steps pass: the game sound object,
// whose two words (group and variant) name the menu's layered cue mix.
inline constexpr uint32_t kMenuCueRecord = kGameCuePlayer;
inline constexpr uint32_t kFrontEndImageDataEnd = FrontEndNameAddress(kFrontEndNameCount);
static_assert(kFrontEndImageDataEnd <= ImageDataBlock(22));
extern const char* const kFrontEndNameTexts[kFrontEndNameCount];
void WriteFrontEndImageData();

void RegisterFrontEndHandlerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
