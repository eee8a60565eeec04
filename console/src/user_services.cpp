/*
 * Keeps the signed-in users, system screens, notifications and asynchronous requests in one state
 * behind one mutex. Public calls take the lock and then use the detail functions, which mostly
 * expect the state already locked. Opening a screen posts a notification and either closes at once
 * with the preset answer or waits for AnswerScreen. Requests with a record likewise end at once or
 * queue until CompleteHeldRequests.
 */
#include "console/user_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "console/overlapped.h"
#include "console/status.h"
#include "console/xnotify.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/runtime_flags.h"
#include "user_state.h"

namespace console {
namespace detail {
namespace {

// Listener and enumerator handles: a range of their own, multiples of 4.
constexpr uint32_t kFirstHandle = 0xF4000004;
constexpr uint32_t kLastHandle = 0xF7FFFFFC;

// Only slot 0 starts signed in; the other slots keep their default profiles.
UserServicesState StartState() {
  UserServicesState s;
  UserProfile& local = s.users[0];
  local.signin_state = kSignedInLocally;
  local.xuid = kLocalPlayerXuid;
  local.name = LocalPlayerName();
  s.next_handle = kFirstHandle;
  return s;
}

UserServicesState& TheState() {
  static UserServicesState state = StartState();
  return state;
}

// Lives outside the state so that ResetUserServices can replace the whole state while holding it.
std::mutex& TheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Needs an open screen and the lock. Works on a copy, because reset destroys the stored one.
void CloseScreen(UserServicesState& s, ScreenAnswer answer) {
  ScreenInProgress screen = *s.open_screen;
  s.open_screen.reset();
  bool accepted = answer == ScreenAnswer::kAccept;
  // Accepting a sign-in screen changes and announces something only if slot 0 was signed out.
  if (accepted && screen.request.kind == ScreenKind::kSignin && s.users[0].signin_state == kNotSignedIn) {
    s.users[0].signin_state = kSignedInLocally;
    Post(s, kNotifySigninChanged, 1);
  }
  if (screen.request.kind == ScreenKind::kDeviceSelector) {
    // The device is stored before the record completes, so a poller that sees success finds it in
    // place.
    if (accepted) rex::Store<uint32_t>(screen.device, kHostStorageDevice);
    CompleteOverlapped(screen.overlapped, accepted ? kErrorSuccess : kErrorCancelled, 0);
  }
  // Posted last, so listeners hear of a sign-in before they hear that the screen has closed.
  Post(s, kNotifySystemUi, 0);
}

}  // namespace

// The mutex is taken before the state is first touched. It is not recursive: code that holds a
// LockedState must not call a function that locks again, so it uses detail::Post and not
// PostNotification.
LockedState Lock() { return {std::unique_lock(TheMutex()), TheState()}; }

bool CloseUserServiceHandle(uint32_t handle) {
  LockedState l = Lock();
  // The sum tries every table, whatever kind of handle it is. The caller must not hold the lock.
  return l.state.listeners.erase(handle) + l.state.enumerators.erase(handle) +
             l.state.content_enumerators.erase(handle) + l.state.stats_enumerators.erase(handle) +
             l.state.friend_enumerators.erase(handle) + l.state.sessions.erase(handle) !=
         0;
}

uint32_t CheckSignedIn(const UserServicesState& s, uint32_t user) {
  if (user >= kUserCount) return kErrorInvalidParameter;
  return s.users[user].signin_state == kNotSignedIn ? kErrorNotLoggedOn : kErrorSuccess;
}

int FindSignedIn(const UserServicesState& s, uint64_t xuid) {
  for (uint32_t i = 0; i < kUserCount; ++i) {
    // Signed-out slots are skipped even if their profile still carries the identifier.
    if (s.users[i].signin_state != kNotSignedIn && s.users[i].xuid == xuid) return int(i);
  }
  return -1;
}

uint32_t NewHandle(UserServicesState& s) {
  // Numbers are not reused after closing. The last step ends at 0xF8000000, so the counter cannot
  // wrap to 0.
  if (s.next_handle > kLastHandle) return 0;
  uint32_t handle = s.next_handle;
  s.next_handle += 4;
  return handle;
}

uint32_t FinishRequest(UserServicesState& s, uint32_t overlapped, uint32_t status, uint32_t result) {
  if (overlapped == 0) return status;
  // The record has to read pending before it is held or completed, as completing writes the final
  // status.
  BeginOverlapped(overlapped);
  if (s.hold_requests) {
    s.held.push_back({overlapped, status, result});
  } else {
    CompleteOverlapped(overlapped, status, result);
  }
  return kErrorIoPending;
}

void Post(UserServicesState& s, uint32_t id, uint32_t parameter) {
  // Remembered even when nobody listens.
  if (id == kNotifyConnectionChanged) s.connection_status = parameter;
  for (auto& [handle, listener] : s.listeners) {
    if ((listener.areas & NotificationArea(id)) == 0) continue;
    if (listener.queue.size() == kNotificationQueueLimit) {
      // A reference into the queue, so the warning has to be written before pop_front. The oldest
      // entry makes way for the new one.
      const Notification& dropped = listener.queue.front();
      if (auto* log = rex::GetLogger("core")) {
        log->warn("Notification listener {:08X} is full; dropped notification {:08X} ({})", handle, dropped.id,
                  dropped.parameter);
      }
      listener.queue.pop_front();
    }
    listener.queue.push_back({id, parameter});
  }
}

uint32_t ShowScreen(UserServicesState& s, const ScreenRequest& request, uint32_t device, uint32_t overlapped) {
  // Refuses before anything changes, so LastScreen still gives the earlier request.
  if (s.open_screen) return kErrorBusy;
  s.last_screen = request;
  s.open_screen = ScreenInProgress{request, device, overlapped};
  Post(s, kNotifySystemUi, 1);
  if (overlapped != 0) BeginOverlapped(overlapped);
  // Has to follow BeginOverlapped, since closing may complete the record. Listeners get 1 and then
  // 0, and the caller is still told pending although the record may already be final.
  if (s.screen_answer != ScreenAnswer::kPending) CloseScreen(s, s.screen_answer);
  return overlapped != 0 ? kErrorIoPending : kErrorSuccess;
}

}  // namespace detail

std::string GamerNameFromLogin(std::string_view login) {
  std::string name;
  for (char c : login) {
    // Drops control characters; bytes from 0x80 up stay, as they belong to UTF-8 sequences.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  if (name.size() >= kUserNameSize) {
    // `end` is the first byte to cut. If it is a UTF-8 continuation byte, the loop steps back to
    // the character's lead byte and drops it whole. With a size of 16 and a two-byte character at
    // 14 and 15, end goes from 15 to 14.
    std::size_t end = kUserNameSize - 1;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
  }
  return name.empty() ? "Player" : name;
}

std::string LocalPlayerName() {
  // A nonempty setting wins over the account name, even if filtering leaves nothing of it and the
  // result is "Player".
  if (std::string name = rex::flags::user_profile_name(); !name.empty()) return GamerNameFromLogin(name);
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && entry->pw_name[0]) {
    return GamerNameFromLogin(entry->pw_name);
  }
  const char* user = std::getenv("USER");
  return GamerNameFromLogin(user ? user : "");
}

void ResetUserServices() {
  detail::LockedState l = detail::Lock();
  // Handle numbering starts over, and held requests and an open screen are dropped without being
  // completed.
  l.state = detail::StartState();
}

UserProfile GetUserProfile(uint32_t user) {
  detail::LockedState l = detail::Lock();
  return user < kUserCount ? l.state.users[user] : UserProfile{};
}

void SetUserProfile(uint32_t user, const UserProfile& profile) {
  detail::LockedState l = detail::Lock();
  if (user < kUserCount) l.state.users[user] = profile;
}

void SetScreenAnswer(ScreenAnswer answer) {
  detail::LockedState l = detail::Lock();
  // Read when a screen opens; one already open still waits for AnswerScreen.
  l.state.screen_answer = answer;
}

ScreenRequest OpenScreen() {
  detail::LockedState l = detail::Lock();
  return l.state.open_screen ? l.state.open_screen->request : ScreenRequest{};
}

ScreenRequest LastScreen() {
  detail::LockedState l = detail::Lock();
  return l.state.last_screen;
}

bool AnswerScreen(ScreenAnswer answer) {
  detail::LockedState l = detail::Lock();
  // kPending is no answer, so it leaves the screen open.
  if (!l.state.open_screen || answer == ScreenAnswer::kPending) return false;
  detail::CloseScreen(l.state, answer);
  return true;
}

void HoldRequests(bool hold) {
  detail::LockedState l = detail::Lock();
  l.state.hold_requests = hold;
}

std::size_t CompleteHeldRequests() {
  detail::LockedState l = detail::Lock();
  // Takes the whole list and ends the requests in the order they were held. Holding itself stays
  // switched on or off as it was.
  std::vector<detail::HeldRequest> held = std::move(l.state.held);
  l.state.held.clear();
  for (const detail::HeldRequest& r : held) CompleteOverlapped(r.overlapped, r.status, r.result);
  return held.size();
}

void PostNotification(uint32_t id, uint32_t parameter) {
  detail::LockedState l = detail::Lock();
  detail::Post(l.state, id, parameter);
}

uint32_t NotificationPosition() {
  detail::LockedState l = detail::Lock();
  return l.state.notification_position;
}

void AcceptInvitation(uint32_t user, const std::array<uint8_t, kInviteRecordSize>& record) {
  detail::LockedState l = detail::Lock();
  if (user >= kUserCount) return;
  // A later invitation for the same user replaces this one; the notification carries only the user
  // index.
  l.state.invites[user] = record;
  detail::Post(l.state, kNotifyInviteAccepted, user);
}

}  // namespace console
