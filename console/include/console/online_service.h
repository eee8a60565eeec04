// The console's online service as this program provides it: a store of the
// online users (an online user id made once per gamer name) and of each
// user's current contexts and properties, kept in SQLite so that programs on
// one machine share it. The store is `online/service.sqlite` in the user data
// folder, or the file the setting vk8_online_service names (relative to the
// user data folder; empty: no online service). Every change is one
// transaction; a store busy with another program's change is waited for at
// most kOnlineStoreBusyMs, then the change fails.
//
// With a store, user 0 is signed in online (state 2) with its online user id
// and the multiplayer privilege, and the console posts connection-established.
// XUserSetContext and XUserSetProperty (console/xuser.h) keep the values in
// the store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace console {

inline constexpr int kOnlineStoreBusyMs = 2000;
// The store's schema version; a store of another version is not opened.
inline constexpr int kOnlineStoreSchemaVersion = 1;
// The multiplayer privilege that an online user holds.
inline constexpr uint32_t kPrivilegeMultiplayer = 254;
// The longest property value the service keeps (strings and binary values).
inline constexpr uint32_t kMaxPropertyBytes = 1024;

// One value of a leaderboard row: the property's value type and its eight
// value bytes as the property held them (a 32-bit value in the first four).
struct StatsColumnValue {
  uint8_t type = 0;
  std::array<uint8_t, 8> bytes{};
  friend bool operator==(const StatsColumnValue&, const StatsColumnValue&) = default;
};
// The most columns a leaderboard row keeps.
inline constexpr uint32_t kMaxStatsColumns = 64;

// A user's row of a leaderboard view, with its rank (1 = the best rating).
struct LeaderboardRow {
  uint64_t xuid = 0;
  uint32_t rank = 0;
  int64_t rating = 0;
  std::string name;  // the user's gamer name ("" when the store has none)
  std::vector<StatsColumnValue> columns;
};

// A hosted session as the search finds it: its id, its host's user id,
// its slots, the members its host has joined (the host too), its 60-byte
// information and its creation order.
struct StoredSession {
  uint64_t id = 0;
  uint64_t host = 0;
  uint32_t publicSlots = 0;
  uint32_t privateSlots = 0;
  uint32_t members = 0;
  std::array<uint8_t, 60> info{};
  int64_t serial = 0;
};

// One connection to a store file.
class OnlineStore {
 public:
  ~OnlineStore();
  OnlineStore(const OnlineStore&) = delete;
  OnlineStore& operator=(const OnlineStore&) = delete;

  // Opens the store at `path`, making it (and its folder) when there is no
  // file. A file that is no store of ours, or a store of another schema
  // version, is left untouched: null, with the reason in `why`.
  static std::unique_ptr<OnlineStore> Open(const std::filesystem::path& path, std::string* why);

  // The online user id of the gamer name, made (once) when the store has
  // none; nullopt when the store could not be read or written.
  std::optional<uint64_t> UserIdFor(std::string_view name);
  // The user's current value of a context or property (replacing the last
  // one); false when the change was not committed.
  bool SetContext(uint64_t xuid, uint32_t id, uint32_t value);
  bool SetProperty(uint64_t xuid, uint32_t id, std::span<const uint8_t> value);
  std::optional<uint32_t> Context(uint64_t xuid, uint32_t id);
  // The value's bytes as given (big-endian).
  std::optional<std::vector<uint8_t>> Property(uint64_t xuid, uint32_t id);
  // The user's row of the view (replacing the last one); the row ranks
  // after every row of a higher rating and of an equal rating written before.
  bool WriteStatsRow(uint32_t view, uint64_t xuid, int64_t rating, std::span<const StatsColumnValue> columns);
  // The number of rows of the view; nullopt when the store cannot be read.
  std::optional<uint32_t> LeaderboardSize(uint32_t view);
  // Rows `first` .. `first + count - 1` by rank (fewer at the end).
  std::optional<std::vector<LeaderboardRow>> LeaderboardByRank(uint32_t view, uint32_t first, uint32_t count);
  // The user's row, with an empty vector when the user has none.
  std::optional<std::vector<LeaderboardRow>> LeaderboardRowOf(uint32_t view, uint64_t xuid);
  // The online storage item of the owner at `path` (replacing the last
  // one, in one transaction); the item's bytes, nullopt when it has none.
  bool PutItem(uint64_t owner, std::string_view path, std::span<const uint8_t> bytes);
  std::optional<std::vector<uint8_t>> Item(uint64_t owner, std::string_view path);
  // Hosted sessions: made (or made again), their member count, removed
  // with their registrants; every session, the newest first.
  bool PutSession(const StoredSession& session);
  bool SetSessionMembers(uint64_t id, uint32_t members);
  bool DeleteSession(uint64_t id);
  std::optional<std::vector<StoredSession>> Sessions();
  // Registers the users for the session (those not registered yet) and
  // gives every registrant so far, in registration order; one transaction.
  std::optional<std::vector<uint64_t>> AddRegistrants(uint64_t id, std::span<const uint64_t> users);
  // Whether the last failed change failed because the store stayed busy.
  bool LastFailureWasBusy() const { return last_busy_; }

 private:
  explicit OnlineStore(sqlite3* db) : db_(db) {}
  bool Change(const char* sql, uint64_t xuid, uint32_t id, const void* value, std::size_t size, bool integer);
  sqlite3* db_;
  bool last_busy_ = false;
};

// Opens the service as the setting names it and signs user 0 in online;
// logs the outcome ("[online] online service ..."). False when the service
// is off (the setting empty, or the store could not be opened).
bool OpenOnlineService();
// Opens the service on the store at `path` (shown in the log as `shown`).
bool OpenOnlineServiceAt(const std::filesystem::path& path, const std::string& shown);
// Closes the store; user 0 keeps its sign-in.
void CloseOnlineService();
bool OnlineServiceOpen();

// The calls' access to the open store: the user's values (false, nothing
// kept, when no store is open or the change failed; `busy` tells why).
bool StoreUserContext(uint64_t xuid, uint32_t id, uint32_t value, bool* busy);
bool StoreUserProperty(uint64_t xuid, uint32_t id, std::span<const uint8_t> value, bool* busy);
std::optional<uint32_t> StoredUserContext(uint64_t xuid, uint32_t id);
std::optional<std::vector<uint8_t>> StoredUserProperty(uint64_t xuid, uint32_t id);
bool StoreStatsRow(uint32_t view, uint64_t xuid, int64_t rating, std::span<const StatsColumnValue> columns,
                   bool* busy);
std::optional<uint32_t> StoredLeaderboardSize(uint32_t view);
std::optional<std::vector<LeaderboardRow>> StoredLeaderboardByRank(uint32_t view, uint32_t first, uint32_t count);
std::optional<std::vector<LeaderboardRow>> StoredLeaderboardRowOf(uint32_t view, uint64_t xuid);
// Hosted sessions and their registrants in the open store (false or
// nullopt when none is open or the change failed).
bool StoreHostedSession(const StoredSession& session);
bool StoreSessionMembers(uint64_t id, uint32_t members);
bool RemoveHostedSession(uint64_t id);
std::optional<std::vector<StoredSession>> StoredHostedSessions();
std::optional<std::vector<uint64_t>> StoreRegistrants(uint64_t id, std::span<const uint64_t> users);
// Online storage items (console/online_storage.h), from any thread.
bool StoreOnlineItem(uint64_t owner, std::string_view path, std::span<const uint8_t> bytes, bool* busy);
std::optional<std::vector<uint8_t>> StoredOnlineItem(uint64_t owner, std::string_view path);

}  // namespace console
