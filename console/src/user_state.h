// The state behind the user, screen and notification calls, shared by their
// source files. Every access holds the state's lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "console/achievement_writes.h"
#include "console/content.h"
#include "console/online_stats.h"
#include "console/user_services.h"

namespace console::detail {

struct Notification {
  uint32_t id;
  uint32_t parameter;
};

struct Listener {
  uint64_t areas = 0;
  std::deque<Notification> queue;
};

struct Enumerator {
  std::vector<ProfileAchievement> items;
  bool given = false;
};

// A content enumerator: the packages found when it was made.
struct ContentEnumerator {
  std::vector<XContentData> items;
  uint32_t next = 0;
  uint32_t per_step = 1;
};

// A statistics enumerator: what to read when XEnumerate asks.
struct StatsSpecCopy {
  uint32_t view = 0;
  std::vector<uint16_t> columns;
};
struct StatsEnumerator {
  bool by_rank = true;
  uint32_t first = 0;
  uint64_t pivot = 0;
  uint32_t count = 0;
  std::vector<StatsSpecCopy> specs;
  bool given = false;
};

// A friends enumerator: the entries found when it was made.
struct FriendEnumerator {
  std::vector<FriendEntry> items;
  bool given = false;
};

// A console session made by XSessionCreate.
struct ConsoleSession {
  uint32_t flags = 0;
  uint32_t creator = 0;
  std::vector<uint32_t> local_members;
  uint64_t id = 0;                       // the session id the handle names
  std::vector<uint64_t> local_xuids;     // the local players' user ids, as joined
  std::vector<uint64_t> remote_members;  // user ids
};

struct ScreenInProgress {
  ScreenRequest request;
  uint32_t device = 0;      // where the device selector writes the device
  uint32_t overlapped = 0;  // the device selector's request record
};

struct HeldRequest {
  uint32_t overlapped;
  uint32_t status;
  uint32_t result;
};

using InviteRecord = std::array<uint8_t, kInviteRecordSize>;

struct UserServicesState {
  std::array<UserProfile, kUserCount> users;
  ScreenAnswer screen_answer = ScreenAnswer::kAccept;
  std::optional<ScreenInProgress> open_screen;
  ScreenRequest last_screen;
  bool hold_requests = false;
  std::vector<HeldRequest> held;
  std::map<uint32_t, Listener> listeners;
  std::map<uint32_t, Enumerator> enumerators;
  std::map<uint32_t, ContentEnumerator> content_enumerators;
  std::map<uint32_t, StatsEnumerator> stats_enumerators;
  std::map<uint32_t, FriendEnumerator> friend_enumerators;
  std::map<uint32_t, ConsoleSession> sessions;
  std::array<std::vector<FriendEntry>, kUserCount> friends;
  std::array<std::vector<uint64_t>, kUserCount> muted;
  uint32_t mute_query_result = 0;
  uint32_t next_handle = 0;
  uint32_t notification_position = 0;
  // The last connection status posted: a listener made later is told it
  // first (it would otherwise never learn the connection that was made
  // before it listened).
  std::optional<uint32_t> connection_status;
  std::array<std::optional<InviteRecord>, kUserCount> invites;
  std::vector<AchievementWrite> achievement_writes;
  uint32_t achievement_write_status = 0;
};

// The state with its lock held while this object lives.
struct LockedState {
  std::unique_lock<std::mutex> lock;
  UserServicesState& state;
};
LockedState Lock();

// 0 when `user` is signed in, 87 for an index outside 0-3, 1245 when nobody
// is signed in there.
uint32_t CheckSignedIn(const UserServicesState& s, uint32_t user);
// The signed-in slot whose profile has the identifier, or -1.
int FindSignedIn(const UserServicesState& s, uint64_t xuid);

// Closes a listener or enumerator handle; false when it is not one.
bool CloseUserServiceHandle(uint32_t handle);

// A new handle for a listener or an enumerator; 0 when the range is used up.
uint32_t NewHandle(UserServicesState& s);

// Ends a request that started well: without a record the status is the
// answer; with one the record reads 997 and ends now or, while requests are
// held, later, and the answer is 997.
uint32_t FinishRequest(UserServicesState& s, uint32_t overlapped, uint32_t status, uint32_t result);

// XEnumerate of a statistics or friends enumerator.
uint32_t EnumerateStats(UserServicesState& s, StatsEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items,
                        uint32_t overlapped);
uint32_t EnumerateFriends(UserServicesState& s, FriendEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items,
                          uint32_t overlapped);

// XEnumerate of a content enumerator.
uint32_t EnumerateContent(ContentEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items, uint32_t overlapped);

// Drops a held request of the online services for the record; true when
// one was held.
bool CancelHeldOnlineRequest(uint32_t overlapped);

void Post(UserServicesState& s, uint32_t id, uint32_t parameter);

// Opens a system screen (answering as set) or answers 170 while one is open.
uint32_t ShowScreen(UserServicesState& s, const ScreenRequest& request, uint32_t device, uint32_t overlapped);

}  // namespace console::detail
