// The console's user services as this program provides them: four user
// slots, of which slot 0 holds the one local player (signed in locally, no
// online privileges), system screens that answer at once or stay open until
// answered, and per-listener notification queues. The console calls
// (xuser.h, xui.h, xnotify.h) work on this state; the host and the tests
// set it up and answer it through the functions below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr uint32_t kUserCount = 4;

// Sign-in states.
inline constexpr uint32_t kNotSignedIn = 0;
inline constexpr uint32_t kSignedInLocally = 1;
inline constexpr uint32_t kSignedInOnline = 2;

// A gamer name buffer: at most 15 bytes and the terminating zero.
inline constexpr std::size_t kUserNameSize = 16;
// The local player's identifier.
inline constexpr uint64_t kLocalPlayerXuid = 0xE000'0000'0000'0001ull;
// The storage device that the device selector offers: the host's content store.
inline constexpr uint32_t kHostStorageDevice = 1;
// The record of an accepted game invitation.
inline constexpr std::size_t kInviteRecordSize = 84;

// One achievement of a profile, in the order the enumerator lists them.
struct ProfileAchievement {
  uint32_t id = 0;
  uint64_t unlock_time = 0;  // 0: not unlocked
};

// Who is signed in on a user slot and what the profile holds.
struct UserProfile {
  uint32_t signin_state = kNotSignedIn;
  uint64_t xuid = 0;
  std::string name;                              // given out as at most 15 bytes
  std::vector<uint32_t> privileges;              // privileges granted
  std::map<uint32_t, uint32_t> settings;         // profile setting id -> value; others read 0
  std::vector<ProfileAchievement> achievements;
};

// A gamer name from a login name: control characters dropped, cut to at most
// 15 bytes without splitting a UTF-8 character, "Player" when nothing is left.
std::string GamerNameFromLogin(std::string_view login);
// The local player's gamer name: the user_profile_name setting, or else the
// login name of the user running the program.
std::string LocalPlayerName();

// Back to the start state: slot 0 the local player (LocalPlayerName,
// kLocalPlayerXuid, signed in locally, no privileges, no settings or
// achievements), slots 1-3 empty; screens answer at once and accept;
// requests complete at once; no listeners, enumerators, invitations or open
// screen.
void ResetUserServices();

// Slot `user` (0-3) as it is now; an empty profile for any other index.
UserProfile GetUserProfile(uint32_t user);
// Replaces slot `user` (0-3); other indices are ignored. No notification is
// posted (PostNotification tells the listeners when a test wants them told).
void SetUserProfile(uint32_t user, const UserProfile& profile);

// System screens.
enum class ScreenKind { kNone, kSignin, kGamerCard, kPlayerReview, kGameInvite, kDeviceSelector };
enum class ScreenAnswer {
  kAccept,   // the user goes through with the screen
  kCancel,   // the user backs out
  kPending,  // the screen stays open until AnswerScreen
};

// What the game asked a screen for.
struct ScreenRequest {
  ScreenKind kind = ScreenKind::kNone;
  uint32_t user = 0;
  uint64_t xuid = 0;              // gamer card and player review
  uint32_t panes = 0;             // sign-in
  uint32_t flags = 0;             // sign-in
  uint32_t content_type = 0;      // device selector
  uint32_t content_flags = 0;     // device selector
  uint64_t bytes_requested = 0;   // device selector
  uint32_t recipient_count = 0;   // game invite
};

// How the screens opened from now on answer. Every screen posts the
// system-UI notification with 1 when it opens and 0 when it closes. An
// accepted sign-in screen signs the local player in on slot 0 when nobody is
// signed in there (and posts the sign-in notification); an accepted device
// selector writes kHostStorageDevice and completes its request with 0, a
// cancelled one completes it with kErrorCancelled.
void SetScreenAnswer(ScreenAnswer answer);
// The screen that is open (kind kNone when none) and the last one asked for.
ScreenRequest OpenScreen();
ScreenRequest LastScreen();
// Answers the open screen with kAccept or kCancel; false when no screen is
// open or the answer is kPending.
bool AnswerScreen(ScreenAnswer answer);

// Overlapped requests of the user calls (profile reads, enumerations)
// complete at once, or, while held, when CompleteHeldRequests runs.
void HoldRequests(bool hold);
// Completes every held request in the order started; returns how many.
std::size_t CompleteHeldRequests();

// Queues a notification for every listener whose areas take it. A listener
// keeps at most kNotificationQueueLimit unread notifications; the oldest
// gives way.
inline constexpr std::size_t kNotificationQueueLimit = 64;
void PostNotification(uint32_t id, uint32_t parameter);
// The last position the game chose for the console's pop-ups.
uint32_t NotificationPosition();

// Records the invitation that `user` accepted and posts the
// invitation-accepted notification for that user.
void AcceptInvitation(uint32_t user, const std::array<uint8_t, kInviteRecordSize>& record);

}  // namespace console
