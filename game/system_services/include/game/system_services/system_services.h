// The user, profile and system-screen services and the system notification
// pump. Every routine takes the SystemServices object first (those that need
// no object ignore it) and acts for the active user: the user on player 1's
// controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/overlapped.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/support/system_imports.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int kSignInSlots = 4;
inline constexpr uint32_t kGamerNameSize = 16;
inline constexpr uint32_t kInviteInfoSize = 84;

// The accepted invitation as the system gives it: the invited and the
// inviting user, the title, the inviting session's information (the block
// the status sequence joins) and whether the invitation holds a private slot
// for the player (non-zero: the player joins on it).
struct InviteInfo {
  be<uint64_t> inviteeId;
  be<uint64_t> inviterId;
  be<uint32_t> titleId;
  uint8_t localPlayerBlock[60];
  be<uint32_t> localPlayerOption;
};
static_assert(offsetof(InviteInfo, localPlayerBlock) == 20);
static_assert(offsetof(InviteInfo, localPlayerOption) == 80);
static_assert(sizeof(InviteInfo) == kInviteInfoSize);

struct SystemServices {
  be<uint32_t> listener;
  be<uint32_t> systemUiShowing;   // 1 while a system screen shows
  char rememberedName[kGamerNameSize];  // active user's name when a system screen opened
  be<uint32_t> settingsSize;
  be<uint32_t> requestDone;       // 1 once the device selector or profile read has ended
  be<uint32_t> settingsBuffer;
  be<uint32_t> selectorDevice;
  be<uint32_t> achievementBuffer;
  be<uint32_t> signInState[kSignInSlots];
  be<uint32_t> knownSignInState[kSignInSlots];
  be<uint32_t> storageDevice;     // 0 none
  console::XOverlapped selectorRequest;
  console::XOverlapped settingsRequest;
  be<uint32_t> profileValue1;
  be<uint32_t> profileValue2;
  be<uint32_t> profileValue3;
  be<uint32_t> profileValue4;
  be<uint32_t> signInChanged;
  be<uint32_t> signInWatch;
  be<uint32_t> clearedWords[10];
  be<uint32_t> language;                    // systemLanguage
  be<uint32_t> invitePending;
  be<int32_t> inviteUser;         // -1 none
  uint8_t unusedArea[144];
  be<uint32_t> liveConnected;
  be<uint32_t> liveConnectionChanged;
  be<uint32_t> linkState;
  be<uint32_t> linkDown;
  be<uint32_t> unusedWord;
  be<uint64_t> settingsXuid;
  InviteInfo inviteInfo;
  be<uint32_t> voiceChatAway;
  char userName[kGamerNameSize];
};
static_assert(sizeof(SystemServices) == 488);
static_assert(offsetof(SystemServices, systemUiShowing) == 4);
static_assert(offsetof(SystemServices, rememberedName) == 8);
static_assert(offsetof(SystemServices, settingsSize) == 24);
static_assert(offsetof(SystemServices, signInState) == 44);
static_assert(offsetof(SystemServices, knownSignInState) == 60);
static_assert(offsetof(SystemServices, storageDevice) == 76);
static_assert(offsetof(SystemServices, selectorRequest) == 80);
static_assert(offsetof(SystemServices, settingsRequest) == 108);
static_assert(offsetof(SystemServices, profileValue1) == 136);
static_assert(offsetof(SystemServices, signInChanged) == 152);
static_assert(offsetof(SystemServices, signInWatch) == 156);
static_assert(offsetof(SystemServices, language) == 200);
static_assert(offsetof(SystemServices, invitePending) == 204);
static_assert(offsetof(SystemServices, inviteUser) == 208);
static_assert(offsetof(SystemServices, liveConnected) == 356);
static_assert(offsetof(SystemServices, linkDown) == 368);
static_assert(offsetof(SystemServices, settingsXuid) == 376);
static_assert(offsetof(SystemServices, inviteInfo) == 384);
static_assert(offsetof(SystemServices, voiceChatAway) == 468);
static_assert(offsetof(SystemServices, userName) == 472);

// Privilege asked for by CheckActiveUserPrivilege: multiplayer sessions.
inline constexpr uint32_t kMultiplayerPrivilege = 254;
// Device selector arguments: content type and flags.
inline constexpr uint32_t kSelectorContentType = 1;
inline constexpr uint32_t kSelectorContentFlags = 512;
// Notification areas the listener takes: system, online service, friends,
// custom and media player.
inline constexpr uint32_t kListenerAreas = 0x2F;
// Pop-ups at the bottom left.
inline constexpr uint32_t kNotificationPosition = 6;
// Profile settings read, and the achievement list buffer.
inline constexpr uint32_t kProfileSettingCount = 4;
inline constexpr uint32_t kAchievementListBytes = 18000;

// The own data area of these services.
inline constexpr uint32_t kSystemServicesDataBase = kSystemServicesDataBlock;
inline constexpr uint32_t kSystemServices = kSystemServicesDataBase + 0x000;  // 488 bytes
// Output words of the platform calls (the console routines' stack locals).
inline constexpr uint32_t kServiceLocals = kSystemServicesDataBase + 0x200;
inline constexpr uint32_t kSystemServicesDataEnd = kSystemServicesDataBase + 0x400;
// Image data: the four profile setting identifiers the game reads.
inline constexpr uint32_t kProfileSettingIds = kSystemServicesImageData + 0x000;  // 16 bytes
inline constexpr uint32_t kSystemServicesImageDataEnd = kProfileSettingIds + 4 * kProfileSettingCount;

// The profile setting identifiers (game data).
inline constexpr uint32_t kProfileSettingIdList[kProfileSettingCount] = {1, 2, 3, 4};

// Sign-in, identity, privilege.
uint32_t GetPlayerSigninState(uint32_t services, int32_t user);
int32_t QueryActiveUserSignin(uint32_t services);
uint64_t GetActiveUserXuid(uint32_t services);
uint32_t GetActiveUserName(uint32_t services);
uint32_t CheckActiveUserPrivilege(uint32_t services);

// System screens: 0 when opened, else 1.
uint32_t OpenSigninUi(uint32_t services, uint32_t mode);
uint32_t OpenGamerCardUi(uint32_t services, uint64_t xuid);
uint32_t OpenPlayerReviewUi(uint32_t services, uint64_t xuid);
uint32_t OpenGameInviteUi(uint32_t services);
// Device selection: 0 while the request runs, 1 when it ended at once; the
// poll answers 1 once it has ended (storageDevice then holds the choice).
uint32_t OpenDeviceSelectorUi(uint32_t services, uint32_t sizeWord);
uint32_t PollDeviceSelectorRequest(uint32_t services);

// Profile read: reset, size query and buffer (0 when a buffer was made),
// the read, its poll (1 once ended), and the values taken out.
void ResetProfileSettingsRequest(uint32_t services);
uint32_t ReadActiveUserProfileSettings(uint32_t services);
void ReadProfileSettingsForUser(uint32_t services);
uint32_t PollProfileSettingsRequest(uint32_t services);
void ReleaseProfileSettings(uint32_t services);

// Achievements: the table's unlocked bytes from the profile, and the
// presence index of the first unlocked achievement listed (-1 none).
void EnumerateAchievements(uint32_t services);
int32_t RefreshAchievementList(uint32_t services);

// Notification listener set-up and the per-frame pump.
void InitSystemNotifications(uint32_t services);
void PumpSystemNotifications(uint32_t services);

// The system library's language query, at its import address.
void RegisterSystemServicesRoutines(rex::FunctionTableBuilder& builder);
// Writes the profile setting identifiers.
void WriteSystemServicesData();

}  // namespace game
