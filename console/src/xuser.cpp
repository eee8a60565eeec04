/*
 * Answers calls about sign-in, names, privileges, profile settings and achievements from the
 * shared user state. Each call takes the state lock first and holds it to its end, so pointers
 * into the user slots stay good while results are written. Settings reads can be made twice, once
 * to learn the size and once with a buffer of that size. Achievement lists also take two steps:
 * one call copies the items into an enumerator under a new handle, and XEnumerate later gives them
 * out once.
 */
#include "console/xuser.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/status.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {
namespace {

using detail::UserServicesState;

// Bounds of one read: settings per player and players per read.
constexpr uint32_t kMaxSettingsPerRead = 32;
constexpr uint32_t kMaxPlayersPerRead = 16;
// Items one achievement enumerator may give.
constexpr uint32_t kMaxEnumerationCount = 256;

// The name as the calls give it out: at most 15 bytes.
std::string_view GivenName(const UserProfile& p) {
  // The last byte of kUserNameSize is left for the terminator, so a 20-byte name is cut to 15. The
  // view points into the profile and copies nothing, so it must be used while the lock is held.
  return std::string_view(p.name).substr(0, kUserNameSize - 1);
}

// One player of a read. The profile pointer refers into the locked state and must not outlive the
// lock.
struct ReadPlayer {
  uint32_t user;  // the slot the values come from
  const UserProfile* profile;
};

// Answers the size a read needs when the caller's buffer is missing or too
// small (true), whoever the read is for.
bool AnswerSize(uint32_t entries, uint32_t size, uint32_t results) {
  uint32_t needed = ProfileSettingsResultSize(entries);
  // Without a buffer the size word is not read, only written. A buffer that is large enough leaves
  // the size word as the caller set it.
  if (results != 0 && rex::Load<uint32_t>(size) >= needed) return false;
  rex::Store<uint32_t>(size, needed);
  return true;
}

// Writes the settings of the players into the caller's buffer.
uint32_t ReadSettings(UserServicesState& s, const std::vector<ReadPlayer>& players, uint32_t count, uint32_t ids,
                      uint32_t results, uint32_t overlapped) {
  rex::GuestRef<XUserProfileSettingsResult> header(results);
  // The records follow the header directly in the caller's buffer, and the header carries the
  // guest address of the first one.
  rex::GuestRef<XUserProfileSetting> records(results + sizeof(XUserProfileSettingsResult));
  header->settingCount = uint32_t(players.size()) * count;
  header->settings = records.address();
  uint32_t n = 0;
  for (const ReadPlayer& player : players) {
    // n runs on across players, so records are grouped by player: with 2 players and 3 ids, the
    // second player's first setting is record 3.
    for (uint32_t k = 0; k < count; ++k, ++n) {
      uint32_t id = rex::Load<uint32_t>(ids + 4 * k);
      auto found = player.profile->settings.find(id);
      XUserProfileSetting& r = records[n];
      // Clears the fields not set below, so they do not keep what the buffer held before.
      r = {};
      r.userIndex = player.user;
      r.xuid = player.profile->xuid;
      r.settingId = id;
      // A setting the profile lacks is no error: its record is still written, with value 0, so the
      // count in the header stays right.
      r.value = found == player.profile->settings.end() ? 0 : found->second;
    }
  }
  return detail::FinishRequest(s, overlapped, kErrorSuccess, 0);
}

// The size address is required even from a caller without a buffer, because the needed size is
// stored there.
bool BadSettingsList(uint32_t count, uint32_t ids, uint32_t size) {
  return count == 0 || count > kMaxSettingsPerRead || ids == 0 || size == 0;
}

}  // namespace

uint32_t XUserGetSigninState(uint32_t user) {
  detail::LockedState l = detail::Lock();
  // A slot out of range reads as not signed in, and the array is not indexed with it.
  return user < kUserCount ? l.state.users[user].signin_state : kNotSignedIn;
}

uint32_t XUserGetXUID(uint32_t user, uint32_t xuid) {
  detail::LockedState l = detail::Lock();
  if (xuid == 0) return kErrorInvalidParameter;
  // There is no range check on the slot in this function, so this call must come before users is
  // indexed.
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  rex::Store<uint64_t>(xuid, l.state.users[user].xuid);
  return kErrorSuccess;
}

uint32_t XUserGetName(uint32_t user, uint32_t buffer, uint32_t size) {
  detail::LockedState l = detail::Lock();
  if (buffer == 0) return kErrorInvalidParameter;
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  std::string_view name = GivenName(l.state.users[user]);
  // The terminator counts: a 5-byte name needs a size of 6 or more.
  if (size < name.size() + 1) return kErrorInsufficientBuffer;
  rex::WriteGuestString(buffer, name);
  return kErrorSuccess;
}

uint32_t XUserCheckPrivilege(uint32_t user, uint32_t privilege, uint32_t result) {
  detail::LockedState l = detail::Lock();
  if (result == 0) return kErrorInvalidParameter;
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  const std::vector<uint32_t>& granted = l.state.users[user].privileges;
  // A privilege the user lacks is an answer, not an error: the word becomes 0 and the call still
  // succeeds.
  rex::Store<uint32_t>(result, std::find(granted.begin(), granted.end(), privilege) != granted.end() ? 1 : 0);
  return kErrorSuccess;
}

uint32_t XUserReadProfileSettings(uint32_t title, uint32_t user, uint32_t count, uint32_t ids, uint32_t size,
                                  uint32_t results, uint32_t overlapped) {
  detail::LockedState l = detail::Lock();
  if (BadSettingsList(count, ids, size)) return kErrorInvalidParameter;
  // Comes before the sign-in check; the other order would give a sign-in error to a caller that
  // only wants the size.
  if (AnswerSize(count, size, results)) return kErrorInsufficientBuffer;
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  return ReadSettings(l.state, {{user, &l.state.users[user]}}, count, ids, results, overlapped);
}

uint32_t XUserReadProfileSettingsByXuid(uint32_t title, uint32_t requester, uint32_t xuid_count, uint32_t xuids,
                                        uint32_t count, uint32_t ids, uint32_t size, uint32_t results,
                                        uint32_t overlapped) {
  detail::LockedState l = detail::Lock();
  if (BadSettingsList(count, ids, size) || requester >= kUserCount || xuid_count == 0 ||
      xuid_count > kMaxPlayersPerRead || xuids == 0) {
    return kErrorInvalidParameter;
  }
  // Both factors are bounded by the check above, so the product is at most 16 * 32 = 512 and
  // cannot overflow.
  if (AnswerSize(xuid_count * count, size, results)) return kErrorInsufficientBuffer;
  std::vector<ReadPlayer> players;
  for (uint32_t i = 0; i < xuid_count; ++i) {
    int slot = detail::FindSignedIn(l.state, rex::Load<uint64_t>(xuids + 8 * i));
    // One unknown player fails the whole read. All players are looked up before ReadSettings runs,
    // so no record has been written by then.
    if (slot < 0) return kErrorNoSuchUser;
    players.push_back({uint32_t(slot), &l.state.users[slot]});
  }
  return ReadSettings(l.state, players, count, ids, results, overlapped);
}

uint32_t XUserCreateAchievementEnumerator(uint32_t title, uint32_t user, uint64_t xuid, uint32_t details,
                                          uint32_t first, uint32_t count, uint32_t size, uint32_t handle) {
  detail::LockedState l = detail::Lock();
  UserServicesState& s = l.state;
  if (handle == 0 || count == 0 || count > kMaxEnumerationCount) return kErrorInvalidParameter;
  if (uint32_t status = detail::CheckSignedIn(s, user)) return status;
  // An xuid of 0 selects the calling user's own achievements.
  int slot = xuid == 0 ? int(user) : detail::FindSignedIn(s, xuid);
  if (slot < 0) return kErrorNoSuchUser;
  uint32_t h = detail::NewHandle(s);
  if (h == 0) return kErrorInvalidParameter;

  const std::vector<ProfileAchievement>& all = s.users[slot].achievements;
  detail::Enumerator e;
  // A start past the end is no error: the enumerator is stored empty and its first XEnumerate
  // gives kErrorNoMoreFiles.
  if (first < all.size()) {
    auto begin = all.begin() + first;
    // Clamped to what is left: with 50 achievements, first 40 and count 20, the last 10 are
    // copied.
    e.items.assign(begin, begin + std::min<std::size_t>(count, all.end() - begin));
  }
  s.enumerators.emplace(h, std::move(e));
  // The size is for the count asked for, not for the items found: with 10 found of 20 asked, it is
  // the size for 20.
  if (size != 0) rex::Store<uint32_t>(size, uint32_t(AchievementListSize(count)));
  rex::Store<uint32_t>(handle, h);
  return kErrorSuccess;
}

uint32_t XEnumerate(uint32_t handle, uint32_t buffer, uint32_t size, uint32_t items, uint32_t overlapped) {
  detail::LockedState l = detail::Lock();
  // Each kind of enumerator has its own map, so the handle is tried in each in turn. Only
  // achievement enumerators are handled in this function.
  if (auto content = l.state.content_enumerators.find(handle); content != l.state.content_enumerators.end()) {
    return detail::EnumerateContent(content->second, buffer, size, items, overlapped);
  }
  if (auto stats = l.state.stats_enumerators.find(handle); stats != l.state.stats_enumerators.end()) {
    return detail::EnumerateStats(l.state, stats->second, buffer, size, items, overlapped);
  }
  if (auto friends = l.state.friend_enumerators.find(handle); friends != l.state.friend_enumerators.end()) {
    return detail::EnumerateFriends(l.state, friends->second, buffer, size, items, overlapped);
  }
  auto found = l.state.enumerators.find(handle);
  if (found == l.state.enumerators.end()) return kErrorInvalidHandle;
  if (buffer == 0) return kErrorInvalidParameter;
  detail::Enumerator& e = found->second;
  // The list is given out whole by one successful call, so the next call ends the enumeration.
  if (e.given || e.items.empty()) {
    e.given = true;
    if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, 0);
    return kErrorNoMoreFiles;
  }
  uint32_t n = uint32_t(e.items.size());
  // The enumerator is not yet marked as given, so the caller can try again with a larger buffer.
  if (size < AchievementListSize(n)) return kErrorInsufficientBuffer;

  // One zero word right behind the n records serves as the empty text that all three text fields
  // of each record point to.
  uint32_t empty_text = buffer + n * uint32_t(sizeof(XAchievementDetails));
  rex::Store<uint32_t>(empty_text, 0);
  rex::GuestRef<XAchievementDetails> out(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    XAchievementDetails& d = out[i];
    d = {};
    d.id = e.items[i].id;
    d.label = empty_text;
    d.description = empty_text;
    d.unachieved = empty_text;
    // The 64-bit time is split into two words, high word first: 0x0000000100000002 gives 1, then
    // 2.
    d.unlockTime[0] = uint32_t(e.items[i].unlock_time >> 32);
    d.unlockTime[1] = uint32_t(e.items[i].unlock_time);
  }
  e.given = true;
  // With an overlapped block the items word is left alone, and the count is passed to
  // FinishRequest instead.
  if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, n);
  return detail::FinishRequest(l.state, overlapped, kErrorSuccess, n);
}

}  // namespace console
