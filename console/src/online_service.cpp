/*
 * Keeps an online service in one SQLite file that several programs can share: user ids, contexts,
 * properties, leaderboards, stored items and hosted sessions. OpenOnlineServiceAt opens and checks
 * the file, gets an online id for user 0, puts the store into the single Service and then signs
 * the user in online. The free functions lock the Service mutex and pass the call to OnlineStore,
 * whose methods run a single statement or a BEGIN IMMEDIATE transaction. Some writes leave a busy
 * flag in the store, which must be read under that same lock. With no store open, the storing
 * functions return false and the reading ones nullopt.
 */
#include "console/online_service.h"

#include "console/online_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <system_error>

#include <spdlog/spdlog.h>

#include "console/status.h"
#include "console/user_services.h"
#include "console/xnotify.h"
#include "console/xuser.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {
namespace {

namespace fs = std::filesystem;

// The store's mark in the database header ("VK8S"), beside its schema version.
constexpr int32_t kStoreApplicationId = 0x564B3853;
// Online user ids: the online id prefix and 48 random bits.
constexpr uint64_t kOnlineIdPrefix = 0x0009'0000'0000'0000ull;
constexpr uint64_t kOnlineIdRandomBits = 0x0000'FFFF'FFFF'FFFFull;
// Bounds the draws in UserIdFor, so repeated collisions end in failure and not in an endless loop.
constexpr int kIdAttempts = 16;
// Property value types (the top four bits of a property id).
constexpr uint32_t kTypeInt32 = 1;
constexpr uint32_t kTypeInt64 = 2;
constexpr uint32_t kTypeDouble = 3;
constexpr uint32_t kTypeText = 4;
constexpr uint32_t kTypeFloat = 5;
constexpr uint32_t kTypeBinary = 6;
constexpr uint32_t kTypeDateTime = 7;

// The UNIQUE on users.xuid is what lets UserIdFor notice an id already taken. The property value
// column has no declared type, so it keeps integers as integers and blobs as blobs, and Property
// tells them apart when reading.
constexpr const char* kSchema =
    "CREATE TABLE users (name TEXT PRIMARY KEY, xuid INTEGER NOT NULL UNIQUE);"
    "CREATE TABLE user_contexts (xuid INTEGER NOT NULL, id INTEGER NOT NULL, value INTEGER NOT NULL,"
    " PRIMARY KEY (xuid, id));"
    "CREATE TABLE user_properties (xuid INTEGER NOT NULL, id INTEGER NOT NULL, value NOT NULL,"
    " PRIMARY KEY (xuid, id));";
// The leaderboards: one row per user and view, ranked by rating (higher
// first), ties by the earlier write (seq). Stores made before the
// leaderboards existed get the table when they are next opened.
constexpr const char* kLeaderboardSchema =
    "CREATE TABLE IF NOT EXISTS stats_rows (view INTEGER NOT NULL, xuid INTEGER NOT NULL, rating INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, columns BLOB NOT NULL, PRIMARY KEY (view, xuid));"
    "CREATE INDEX IF NOT EXISTS stats_rank ON stats_rows (view, rating DESC, seq);";
// The online storage items: the bytes each owner stored under a path. Stores
// made before them get the table when they are next opened.
constexpr const char* kStorageSchema =
    "CREATE TABLE IF NOT EXISTS storage_items (owner INTEGER NOT NULL, path TEXT NOT NULL, bytes BLOB NOT NULL,"
    " PRIMARY KEY (owner, path));";

// The hosted sessions and who registered for each. Stores made before them
// get the tables when they are next opened.
constexpr const char* kSessionSchema =
    "CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY, host INTEGER NOT NULL,"
    " public_slots INTEGER NOT NULL, private_slots INTEGER NOT NULL, members INTEGER NOT NULL,"
    " info BLOB NOT NULL, seq INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS session_registrants (id INTEGER NOT NULL, xuid INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, PRIMARY KEY (id, xuid));";

rex::cvar::Flag<std::string> g_service("online/service.sqlite");
// The registrar carries the name only if the registration succeeded; g_service must be defined
// above it, as both are set up in order of definition.
rex::cvar::FlagRegistrar g_service_flag =
    rex::cvar::RegisterFlag(g_service.Entry("vk8_online_service", "Network",
                                            "The online service's store (relative to the user data folder; programs "
                                            "on one machine that name one file meet there); empty: no online service"))
        ? rex::cvar::FlagRegistrar("vk8_online_service")
        : rex::cvar::FlagRegistrar();

// The mutex guards both the pointer and the use of the store behind it, including its busy flag.
// Hold it for the whole store call, so that CloseOnlineService cannot destroy the store midway.
struct Service {
  std::mutex mutex;
  std::unique_ptr<OnlineStore> store;
};
Service& TheService() {
  static Service service;
  return service;
}

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  // Finalising a null statement does nothing, so a failed prepare needs no special case. Copying
  // is disabled because two owners would finalise the same statement twice.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  // Keeps the result code, so that after a loop rc() tells a normal end (SQLITE_DONE) from an
  // error.
  int Step() { return rc_ = sqlite3_step(stmt_); }
  int rc() const { return rc_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// SQLite integers are signed 64-bit. The cast keeps the bit pattern, and casting back on reading
// restores the id, even with its top bit set.
int64_t Signed(uint64_t v) { return int64_t(v); }

// The first column of a one-row query as an integer; nullopt on failure.
std::optional<int64_t> QueryInteger(sqlite3* db, const char* sql, int* rc = nullptr) {
  Statement s(db, sql);
  std::optional<int64_t> value;
  // If the prepare or the step fails, the value stays empty and rc carries that code, which Open
  // uses to recognise a file that is no database.
  if (s.ok() && s.Step() == SQLITE_ROW) value = sqlite3_column_int64(s.get(), 0);
  if (rc != nullptr) *rc = s.rc();
  return value;
}

// Runs all the statements in the text, which the schema strings need; a prepared Statement would
// compile just the first of them.
bool Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// For example, 0x20000005 gives 2, a 64-bit integer.
uint32_t PropertyType(uint32_t id) { return id >> 28; }

// Whether the value's size fits the property's type.
bool PropertySizeFits(uint32_t id, std::size_t size) {
  switch (PropertyType(id)) {
    case kTypeInt32: case kTypeFloat: return size == 4;
    case kTypeInt64: case kTypeDouble: case kTypeDateTime: return size == 8;
    case kTypeText: case kTypeBinary: return size <= kMaxPropertyBytes;
    default: return false;
  }
}
bool IntegerProperty(uint32_t id) {
  const uint32_t type = PropertyType(id);
  return type == kTypeInt32 || type == kTypeInt64 || type == kTypeDateTime;
}

spdlog::logger* Log() { return rex::GetLogger("core"); }

}  // namespace

OnlineStore::~OnlineStore() { sqlite3_close(db_); }

// Opens in three stages: a read-only look at an existing file, a read-write open, and a
// transaction that creates or confirms the tables. On failure it returns null and, if why is
// given, puts the reason there.
std::unique_ptr<OnlineStore> OnlineStore::Open(const fs::path& path, std::string* why) {
  std::string reason;
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  sqlite3* db = nullptr;
  // Captures db by reference, so it closes whichever connection is current; closing null is
  // harmless. The callers build the message before the close, since sqlite3_errmsg needs the
  // connection.
  auto fail = [&](std::string text) -> std::unique_ptr<OnlineStore> {
    if (why != nullptr) *why = std::move(text);
    sqlite3_close(db);
    return nullptr;
  };
  if (exists) {
    // Looked at read-only first: a file that is not ours stays as it is.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      return fail(std::string("cannot be read: ") + sqlite3_errmsg(db));
    }
    int rc = SQLITE_OK;
    const auto app = QueryInteger(db, "PRAGMA application_id", &rc);
    if (!app) return fail(rc == SQLITE_NOTADB ? "not an online service store (not a database)"
                                              : std::string("cannot be read: ") + sqlite3_errmsg(db));
    const auto version = QueryInteger(db, "PRAGMA user_version");
    const auto tables = QueryInteger(db, "SELECT count(*) FROM sqlite_master");
    if (!version || !tables) return fail(std::string("cannot be read: ") + sqlite3_errmsg(db));
    // A database with no mark and no tables counts as empty and may become a store. One without
    // the mark that already has tables belongs to something else and is refused.
    const bool empty = *app == 0 && *tables == 0;
    if (!empty && *app != kStoreApplicationId) return fail("not an online service store");
    if (!empty && *version != kOnlineStoreSchemaVersion) {
      return fail(fmt::format("schema version {}, this program keeps version {}", *version,
                              kOnlineStoreSchemaVersion));
    }
    sqlite3_close(db);
    db = nullptr;
  } else if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail("its folder cannot be made: " + ec.message());
  }
  // The create flag is given only if the file was absent at the first look.
  const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    return fail(std::string("cannot be opened: ") + sqlite3_errmsg(db));
  }
  // Set before the first write, so that a lock held by another program is waited for up to this
  // time and does not fail the open at once.
  sqlite3_busy_timeout(db, kOnlineStoreBusyMs);
  // Write-ahead logging: readers in other programs do not block a change,
  // and a killed program leaves every committed change whole.
  if (!Execute(db, "PRAGMA journal_mode=WAL") || !Execute(db, "PRAGMA synchronous=NORMAL")) {
    return fail(std::string("cannot be opened: ") + sqlite3_errmsg(db));
  }
  // A new (or empty) store gets its tables in one transaction; another
  // program making them at the same time is waited for.
  if (!Execute(db, "BEGIN IMMEDIATE")) return fail(std::string("cannot be written: ") + sqlite3_errmsg(db));
  // Asked again inside the transaction, because another program may have created the tables since
  // the first look. The write lock now keeps the answer true until COMMIT.
  const auto tables = QueryInteger(db, "SELECT count(*) FROM sqlite_master");
  const auto app = QueryInteger(db, "PRAGMA application_id");
  bool made = true;
  if (tables && *tables == 0) {
    made = Execute(db, kSchema) &&
           Execute(db, fmt::format("PRAGMA application_id={}", kStoreApplicationId).c_str()) &&
           Execute(db, fmt::format("PRAGMA user_version={}", kOnlineStoreSchemaVersion).c_str());
  } else if (!app || *app != kStoreApplicationId) {
    made = false;
  }
  // Runs for old and new stores alike; IF NOT EXISTS makes it a no-op where the tables are
  // present, so the schema version need not change.
  made = made && Execute(db, kLeaderboardSchema) && Execute(db, kStorageSchema) && Execute(db, kSessionSchema);
  if (!made || !Execute(db, "COMMIT")) {
    // The message is copied before ROLLBACK, which would replace it with its own result.
    const std::string text = sqlite3_errmsg(db);
    Execute(db, "ROLLBACK");
    return fail(made ? "cannot be written: " + text : "not an online service store");
  }
  return std::unique_ptr<OnlineStore>(new OnlineStore(db));
}

// Returns the id kept for the name, or draws and stores a new one. The immediate transaction spans
// both the lookup and the insert, so two programs asking for the same new name cannot both insert
// it; the second waits and finds the first one's id.
std::optional<uint64_t> OnlineStore::UserIdFor(std::string_view name) {
  if (!Execute(db_, "BEGIN IMMEDIATE")) return std::nullopt;
  std::optional<uint64_t> id;
  {
    Statement find(db_, "SELECT xuid FROM users WHERE name = ?");
    if (find.ok()) {
      sqlite3_bind_text(find.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
      if (find.Step() == SQLITE_ROW) id = uint64_t(sqlite3_column_int64(find.get(), 0));
    }
  }
  std::random_device seed;
  std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
  // Skipped entirely when the name was found. As the write lock rules out a clash on the name, a
  // constraint failure here means the drawn id is in use.
  for (int attempt = 0; !id && attempt < kIdAttempts; ++attempt) {
    // A draw whose low 48 bits are 0x123456789ABC gives the id 0x0009123456789ABC.
    const uint64_t candidate = kOnlineIdPrefix | (random() & kOnlineIdRandomBits);
    Statement add(db_, "INSERT INTO users (name, xuid) VALUES (?, ?)");
    if (!add.ok()) break;
    sqlite3_bind_text(add.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(add.get(), 2, Signed(candidate));
    if (add.Step() == SQLITE_DONE) id = candidate;
    else if (add.rc() != SQLITE_CONSTRAINT) break;  // an id taken: another draw
  }
  // An id counts only once it is committed; if that fails, the insert is undone and the caller
  // gets none.
  if (!id || !Execute(db_, "COMMIT")) {
    Execute(db_, "ROLLBACK");
    return std::nullopt;
  }
  return id;
}

// Shared by SetContext and SetProperty. The SQL must take user, id and value in that order. With
// integer set, value must point to an int64_t and size is ignored; otherwise it is a blob of size
// bytes.
bool OnlineStore::Change(const char* sql, uint64_t xuid, uint32_t id, const void* value, std::size_t size,
                         bool integer) {
  Statement s(db_, sql);
  last_busy_ = false;
  if (!s.ok()) {
    last_busy_ = s.rc() == SQLITE_BUSY;
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, Signed(xuid));
  sqlite3_bind_int64(s.get(), 2, int64_t(id));
  if (integer) {
    sqlite3_bind_int64(s.get(), 3, *static_cast<const int64_t*>(value));
  } else {
    // A null pointer would bind SQL NULL, which the NOT NULL column refuses, so an empty value
    // passes a non-null pointer with length 0.
    sqlite3_bind_blob(s.get(), 3, size == 0 ? "" : value, int(size), SQLITE_TRANSIENT);
  }
  const bool done = s.Step() == SQLITE_DONE;
  // Separates a store that another program holds, where trying again may help, from other
  // failures. Callers read it through LastFailureWasBusy.
  last_busy_ = !done && (s.rc() == SQLITE_BUSY || s.rc() == SQLITE_LOCKED);
  return done;
}

bool OnlineStore::SetContext(uint64_t xuid, uint32_t id, uint32_t value) {
  // Widened to 64 bits without sign, so 0xFFFFFFFF is kept as 4294967295 and Context narrows it
  // back unchanged.
  const int64_t v = int64_t(value);
  return Change("INSERT INTO user_contexts (xuid, id, value) VALUES (?, ?, ?)"
                " ON CONFLICT (xuid, id) DO UPDATE SET value = excluded.value",
                xuid, id, &v, 0, true);
}

// Expects big-endian bytes whose size already fits the type. Non-integer types, floats and doubles
// among them, are kept as the raw bytes given.
bool OnlineStore::SetProperty(uint64_t xuid, uint32_t id, std::span<const uint8_t> value) {
  constexpr const char* kSql =
      "INSERT INTO user_properties (xuid, id, value) VALUES (?, ?, ?)"
      " ON CONFLICT (xuid, id) DO UPDATE SET value = excluded.value";
  if (!IntegerProperty(id)) return Change(kSql, xuid, id, value.data(), value.size(), false);
  // Integers as numbers (a 32-bit value signed), so that searches compare them.
  uint64_t raw = 0;
  for (uint8_t b : value) raw = raw << 8 | b;
  // The bytes FF FF FF FE give raw 0xFFFFFFFE and are kept as -2. Without the step through int32_t
  // they would be stored as 4294967294 and compare as larger than 1.
  const int64_t v = value.size() == 4 ? int64_t(int32_t(uint32_t(raw))) : int64_t(raw);
  return Change(kSql, xuid, id, &v, 0, true);
}

std::optional<uint32_t> OnlineStore::Context(uint64_t xuid, uint32_t id) {
  Statement s(db_, "SELECT value FROM user_contexts WHERE xuid = ? AND id = ?");
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, Signed(xuid));
  sqlite3_bind_int64(s.get(), 2, int64_t(id));
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return uint32_t(sqlite3_column_int64(s.get(), 0));
}

// Gives the value back in the big-endian form SetProperty took. Nullopt stands both for a value
// never set and for a failed read.
std::optional<std::vector<uint8_t>> OnlineStore::Property(uint64_t xuid, uint32_t id) {
  Statement s(db_, "SELECT value FROM user_properties WHERE xuid = ? AND id = ?");
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, Signed(xuid));
  sqlite3_bind_int64(s.get(), 2, int64_t(id));
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER) {
    const uint64_t v = uint64_t(sqlite3_column_int64(s.get(), 0));
    // The stored number does not tell its width, so the id's type decides. For -2 the four low
    // bytes come out as FF FF FF FE; a 64-bit integer or a date gives eight.
    const int size = PropertyType(id) == kTypeInt32 ? 4 : 8;
    for (int i = size - 1; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i)));
  } else {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 0));
    bytes.assign(data, data + sqlite3_column_bytes(s.get(), 0));
  }
  return bytes;
}

namespace {

// Columns as kept: per column its type byte and its eight value bytes.
constexpr std::size_t kColumnBytes = 9;

// Two columns take 18 bytes. The blob holds no count; UnpackColumns works it out from the length,
// so both must use the same column size.
std::vector<uint8_t> PackColumns(std::span<const StatsColumnValue> columns) {
  std::vector<uint8_t> packed;
  packed.reserve(columns.size() * kColumnBytes);
  for (const StatsColumnValue& c : columns) {
    packed.push_back(c.type);
    packed.insert(packed.end(), c.bytes.begin(), c.bytes.end());
  }
  return packed;
}

// A blob of another program's making gives the whole columns it holds, at
// most kMaxStatsColumns.
std::vector<StatsColumnValue> UnpackColumns(const uint8_t* data, std::size_t size) {
  std::vector<StatsColumnValue> columns;
  // The bound tests for a whole column before reading it: of 20 bytes, two columns are read and
  // the last two bytes are ignored.
  for (std::size_t at = 0; data != nullptr && at + kColumnBytes <= size && columns.size() < kMaxStatsColumns;
       at += kColumnBytes) {
    StatsColumnValue c;
    c.type = data[at];
    std::copy_n(data + at + 1, 8, c.bytes.begin());
    columns.push_back(c);
  }
  return columns;
}

// The view's rows numbered by rank; the caller adds its WHERE on r.
constexpr const char* kRankedRows =
    "WITH ranked AS (SELECT xuid, rating, columns, ROW_NUMBER() OVER (ORDER BY rating DESC, seq ASC) AS rank"
    " FROM stats_rows WHERE view = ?1)"
    " SELECT r.xuid, r.rank, r.rating, r.columns, coalesce(u.name, '') FROM ranked r"
    " LEFT JOIN users u ON u.xuid = r.xuid ";

// The caller binds the parameters first. Column numbers follow the SELECT list of kRankedRows, so
// the two must change together.
std::optional<std::vector<LeaderboardRow>> ReadRows(Statement& s) {
  if (!s.ok()) return std::nullopt;
  std::vector<LeaderboardRow> rows;
  while (s.Step() == SQLITE_ROW) {
    LeaderboardRow row;
    row.xuid = uint64_t(sqlite3_column_int64(s.get(), 0));
    row.rank = uint32_t(sqlite3_column_int64(s.get(), 1));
    row.rating = sqlite3_column_int64(s.get(), 2);
    row.columns = UnpackColumns(static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 3)),
                                std::size_t(sqlite3_column_bytes(s.get(), 3)));
    const auto* name = sqlite3_column_text(s.get(), 4);
    if (name != nullptr) row.name = reinterpret_cast<const char*>(name);
    rows.push_back(std::move(row));
  }
  // The loop also stops on an error. A list cut short that way is dropped, so the caller never
  // takes part of a result for the whole.
  if (s.rc() != SQLITE_DONE) return std::nullopt;
  return rows;
}

}  // namespace

// Replaces the user's row in this view, or adds it. A row with too many columns is refused before
// the store is touched and is not reported as busy.
bool OnlineStore::WriteStatsRow(uint32_t view, uint64_t xuid, int64_t rating,
                                std::span<const StatsColumnValue> columns) {
  last_busy_ = false;
  if (columns.size() > kMaxStatsColumns) return false;
  // The sequence number is one above the highest in the whole table, worked out within the same
  // statement. Rewriting a row gives it a new number, so it falls behind other rows of equal
  // rating even if its own rating is unchanged.
  Statement s(db_,
              "INSERT INTO stats_rows (view, xuid, rating, seq, columns) VALUES"
              " (?1, ?2, ?3, (SELECT coalesce(max(seq), 0) + 1 FROM stats_rows), ?4)"
              " ON CONFLICT (view, xuid) DO UPDATE SET rating = excluded.rating, seq = excluded.seq,"
              " columns = excluded.columns");
  if (!s.ok()) {
    last_busy_ = s.rc() == SQLITE_BUSY;
    return false;
  }
  const std::vector<uint8_t> packed = PackColumns(columns);
  sqlite3_bind_int64(s.get(), 1, int64_t(view));
  sqlite3_bind_int64(s.get(), 2, Signed(xuid));
  sqlite3_bind_int64(s.get(), 3, rating);
  sqlite3_bind_blob(s.get(), 4, packed.empty() ? "" : static_cast<const void*>(packed.data()), int(packed.size()),
                    SQLITE_TRANSIENT);
  const bool done = s.Step() == SQLITE_DONE;
  last_busy_ = !done && (s.rc() == SQLITE_BUSY || s.rc() == SQLITE_LOCKED);
  return done;
}

// Replaces the whole item if the owner already has one under this path. Paths are compared exactly
// as given.
bool OnlineStore::PutItem(uint64_t owner, std::string_view path, std::span<const uint8_t> bytes) {
  last_busy_ = false;
  Statement s(db_,
              "INSERT INTO storage_items (owner, path, bytes) VALUES (?1, ?2, ?3)"
              " ON CONFLICT (owner, path) DO UPDATE SET bytes = excluded.bytes");
  if (!s.ok()) {
    last_busy_ = s.rc() == SQLITE_BUSY;
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, Signed(owner));
  sqlite3_bind_text(s.get(), 2, path.data(), int(path.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(s.get(), 3, bytes.empty() ? "" : static_cast<const void*>(bytes.data()), int(bytes.size()),
                    SQLITE_TRANSIENT);
  const bool done = s.Step() == SQLITE_DONE;
  last_busy_ = !done && (s.rc() == SQLITE_BUSY || s.rc() == SQLITE_LOCKED);
  return done;
}

// A missing item gives nullopt, while an item stored with no bytes gives an empty vector.
std::optional<std::vector<uint8_t>> OnlineStore::Item(uint64_t owner, std::string_view path) {
  Statement s(db_, "SELECT bytes FROM storage_items WHERE owner = ?1 AND path = ?2");
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, Signed(owner));
  sqlite3_bind_text(s.get(), 2, path.data(), int(path.size()), SQLITE_TRANSIENT);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 0));
  const int size = sqlite3_column_bytes(s.get(), 0);
  // SQLite returns a null pointer for a zero-length blob, so the end is then formed from null plus
  // 0.
  return std::vector<uint8_t>(data, data + (data != nullptr ? size : 0));
}

// Adds the session or overwrites the one with the same id. Both cases give it a fresh sequence
// number, which moves it to the front of what Sessions lists.
bool OnlineStore::PutSession(const StoredSession& session) {
  last_busy_ = false;
  Statement s(db_,
              "INSERT INTO sessions (id, host, public_slots, private_slots, members, info, seq) VALUES"
              " (?1, ?2, ?3, ?4, ?5, ?6, (SELECT coalesce(max(seq), 0) + 1 FROM sessions))"
              " ON CONFLICT (id) DO UPDATE SET host = excluded.host, public_slots = excluded.public_slots,"
              " private_slots = excluded.private_slots, members = excluded.members, info = excluded.info,"
              " seq = excluded.seq");
  if (!s.ok()) {
    last_busy_ = s.rc() == SQLITE_BUSY;
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, Signed(session.id));
  sqlite3_bind_int64(s.get(), 2, Signed(session.host));
  sqlite3_bind_int64(s.get(), 3, session.publicSlots);
  sqlite3_bind_int64(s.get(), 4, session.privateSlots);
  sqlite3_bind_int64(s.get(), 5, session.members);
  sqlite3_bind_blob(s.get(), 6, session.info.data(), int(session.info.size()), SQLITE_TRANSIENT);
  const bool done = s.Step() == SQLITE_DONE;
  last_busy_ = !done && (s.rc() == SQLITE_BUSY || s.rc() == SQLITE_LOCKED);
  return done;
}

// Changes only the member count, so the session keeps its place in the list. An unknown id updates
// no row and still counts as done.
bool OnlineStore::SetSessionMembers(uint64_t id, uint32_t members) {
  last_busy_ = false;
  Statement s(db_, "UPDATE sessions SET members = ?2 WHERE id = ?1");
  if (!s.ok()) {
    last_busy_ = s.rc() == SQLITE_BUSY;
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, Signed(id));
  sqlite3_bind_int64(s.get(), 2, members);
  const bool done = s.Step() == SQLITE_DONE;
  last_busy_ = !done && (s.rc() == SQLITE_BUSY || s.rc() == SQLITE_LOCKED);
  return done;
}

// Removes the session and its registrants in one transaction, so other programs never see one
// without the other. Deleting an id that does not exist succeeds.
bool OnlineStore::DeleteSession(uint64_t id) {
  last_busy_ = false;
  if (!Execute(db_, "BEGIN IMMEDIATE")) {
    last_busy_ = true;
    return false;
  }
  bool done = true;
  for (const char* sql : {"DELETE FROM sessions WHERE id = ?1", "DELETE FROM session_registrants WHERE id = ?1"}) {
    Statement s(db_, sql);
    if (!s.ok()) {
      done = false;
      break;
    }
    sqlite3_bind_int64(s.get(), 1, Signed(id));
    done = done && s.Step() == SQLITE_DONE;
  }
  if (!done || !Execute(db_, "COMMIT")) {
    Execute(db_, "ROLLBACK");
    return false;
  }
  return true;
}

// Lists the sessions newest write first. An empty list means there are none; nullopt means the
// read failed.
std::optional<std::vector<StoredSession>> OnlineStore::Sessions() {
  Statement s(db_, "SELECT id, host, public_slots, private_slots, members, info, seq FROM sessions ORDER BY seq DESC");
  if (!s.ok()) return std::nullopt;
  std::vector<StoredSession> sessions;
  while (s.Step() == SQLITE_ROW) {
    StoredSession row;
    row.id = uint64_t(sqlite3_column_int64(s.get(), 0));
    row.host = uint64_t(sqlite3_column_int64(s.get(), 1));
    row.publicSlots = uint32_t(sqlite3_column_int64(s.get(), 2));
    row.privateSlots = uint32_t(sqlite3_column_int64(s.get(), 3));
    row.members = uint32_t(sqlite3_column_int64(s.get(), 4));
    const auto* info = static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 5));
    const int size = sqlite3_column_bytes(s.get(), 5);
    // A row is whole or it is not listed.
    if (info == nullptr || size != int(row.info.size())) continue;
    std::copy(info, info + size, row.info.begin());
    row.serial = sqlite3_column_int64(s.get(), 6);
    sessions.push_back(row);
  }
  if (s.rc() != SQLITE_DONE) return std::nullopt;
  return sessions;
}

// Registers the users and returns everyone registered for the session, in order of registration.
// If A is already there, adding A and B returns A, B. An empty span just reads the list. A failure
// undoes the whole batch.
std::optional<std::vector<uint64_t>> OnlineStore::AddRegistrants(uint64_t id, std::span<const uint64_t> users) {
  last_busy_ = false;
  if (!Execute(db_, "BEGIN IMMEDIATE")) {
    last_busy_ = true;
    return std::nullopt;
  }
  bool done = true;
  for (uint64_t user : users) {
    // OR IGNORE passes over a user already registered, who keeps the earlier sequence number and
    // so the earlier place.
    Statement s(db_,
                "INSERT OR IGNORE INTO session_registrants (id, xuid, seq) VALUES"
                " (?1, ?2, (SELECT coalesce(max(seq), 0) + 1 FROM session_registrants))");
    if (!s.ok()) {
      done = false;
      break;
    }
    sqlite3_bind_int64(s.get(), 1, Signed(id));
    sqlite3_bind_int64(s.get(), 2, Signed(user));
    done = done && s.Step() == SQLITE_DONE;
  }
  std::vector<uint64_t> registrants;
  // Read inside the same transaction, so the list contains this call's users and nothing that
  // another program added afterwards.
  if (done) {
    Statement s(db_, "SELECT xuid FROM session_registrants WHERE id = ?1 ORDER BY seq");
    done = s.ok();
    if (done) {
      sqlite3_bind_int64(s.get(), 1, Signed(id));
      while (s.Step() == SQLITE_ROW) registrants.push_back(uint64_t(sqlite3_column_int64(s.get(), 0)));
      done = s.rc() == SQLITE_DONE;
    }
  }
  if (!done || !Execute(db_, "COMMIT")) {
    Execute(db_, "ROLLBACK");
    return std::nullopt;
  }
  return registrants;
}

// A view nobody has written to has size 0; nullopt is kept for a failed read.
std::optional<uint32_t> OnlineStore::LeaderboardSize(uint32_t view) {
  Statement s(db_, "SELECT count(*) FROM stats_rows WHERE view = ?");
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, int64_t(view));
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return uint32_t(sqlite3_column_int64(s.get(), 0));
}

std::optional<std::vector<LeaderboardRow>> OnlineStore::LeaderboardByRank(uint32_t view, uint32_t first,
                                                                           uint32_t count) {
  Statement s(db_, (std::string(kRankedRows) + "WHERE r.rank >= ?2 AND r.rank < ?3 ORDER BY r.rank").c_str());
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, int64_t(view));
  sqlite3_bind_int64(s.get(), 2, int64_t(first));
  // The end is excluded and computed in 64 bits, so a large first plus count cannot wrap. First 11
  // with count 10 covers ranks 11 to 20.
  sqlite3_bind_int64(s.get(), 3, int64_t(first) + int64_t(count));
  return ReadRows(s);
}

// Gives at most one row, as view and user form the key. An empty vector means that the user has no
// row in this view, unlike nullopt for a failed read.
std::optional<std::vector<LeaderboardRow>> OnlineStore::LeaderboardRowOf(uint32_t view, uint64_t xuid) {
  Statement s(db_, (std::string(kRankedRows) + "WHERE r.xuid = ?2").c_str());
  if (!s.ok()) return std::nullopt;
  sqlite3_bind_int64(s.get(), 1, int64_t(view));
  sqlite3_bind_int64(s.get(), 2, Signed(xuid));
  return ReadRows(s);
}

// Reads the setting and resolves a relative path against the user data folder. The unresolved
// setting is passed along for the log lines.
bool OpenOnlineService() {
  const std::string setting = g_service.Get();
  if (setting.empty()) {
    if (auto* log = Log()) log->info("[online] no online service (vk8_online_service is empty)");
    return false;
  }
  fs::path path(setting);
  if (path.is_relative()) path = rex::filesystem::CurrentDataRoots().user / path;
  return OpenOnlineServiceAt(path, setting);
}

// The store becomes visible to the other functions only after user 0 has an id in it. If either
// step fails, the local store is closed on return, the profile stays as it was and no notification
// is posted.
bool OpenOnlineServiceAt(const fs::path& path, const std::string& shown) {
  // Runs before the new store is tried, so a failed open leaves no service, even if one was open
  // earlier.
  CloseOnlineService();
  std::string why;
  std::unique_ptr<OnlineStore> store = OnlineStore::Open(path, &why);
  const std::string name = GetUserProfile(0).name;
  std::optional<uint64_t> id;
  if (store) {
    id = store->UserIdFor(name);
    if (!id) why = "the user's online id cannot be kept";
  }
  if (!id) {
    if (auto* log = Log()) log->error("[online] online service {}: {}; no online service", shown, why);
    return false;
  }
  {
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    s.store = std::move(store);
  }
  UserProfile profile = GetUserProfile(0);
  profile.signin_state = kSignedInOnline;
  profile.xuid = *id;
  // Looked for first, so opening the service again does not add the privilege twice.
  if (std::find(profile.privileges.begin(), profile.privileges.end(), kPrivilegeMultiplayer) ==
      profile.privileges.end()) {
    profile.privileges.push_back(kPrivilegeMultiplayer);
  }
  SetUserProfile(0, profile);
  PostNotification(kNotifyConnectionChanged, kConnectionEstablished);
  if (auto* log = Log()) {
    log->info("[online] online service {}: \"{}\" signed in online (user 0x{:016X})", shown, name, *id);
  }
  return true;
}

void CloseOnlineService() {
  // Waits before taking the mutex: storage work that goes through StoreOnlineItem or
  // StoredOnlineItem needs this same mutex, and holding it here would keep that work from
  // finishing.
  AwaitOnlineStorage();
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  s.store.reset();
}

// Describes the moment of the call only; the service may close right after the lock is released.
// Must not be called with the mutex held.
bool OnlineServiceOpen() {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store != nullptr;
}

// With no store open it returns false and leaves busy unwritten, so callers must initialise busy
// themselves. The other storing functions that take busy do the same.
bool StoreUserContext(uint64_t xuid, uint32_t id, uint32_t value, bool* busy) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  if (!s.store) return false;
  const bool done = s.store->SetContext(xuid, id, value);
  // Read under the lock of the write itself; after unlocking, another thread's write could already
  // have replaced the flag.
  if (busy != nullptr) *busy = !done && s.store->LastFailureWasBusy();
  return done;
}

bool StoreUserProperty(uint64_t xuid, uint32_t id, std::span<const uint8_t> value, bool* busy) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  if (!s.store) return false;
  const bool done = s.store->SetProperty(xuid, id, value);
  if (busy != nullptr) *busy = !done && s.store->LastFailureWasBusy();
  return done;
}

std::optional<uint32_t> StoredUserContext(uint64_t xuid, uint32_t id) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->Context(xuid, id) : std::nullopt;
}

std::optional<std::vector<uint8_t>> StoredUserProperty(uint64_t xuid, uint32_t id) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->Property(xuid, id) : std::nullopt;
}

bool StoreStatsRow(uint32_t view, uint64_t xuid, int64_t rating, std::span<const StatsColumnValue> columns,
                   bool* busy) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  if (!s.store) return false;
  const bool done = s.store->WriteStatsRow(view, xuid, rating, columns);
  if (busy != nullptr) *busy = !done && s.store->LastFailureWasBusy();
  return done;
}

// Gives one false for a closed service, a busy store and a failed write; the session functions do
// not tell these apart.
bool StoreHostedSession(const StoredSession& session) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store && s.store->PutSession(session);
}

bool StoreSessionMembers(uint64_t id, uint32_t members) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store && s.store->SetSessionMembers(id, members);
}

bool RemoveHostedSession(uint64_t id) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store && s.store->DeleteSession(id);
}

std::optional<std::vector<StoredSession>> StoredHostedSessions() {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->Sessions() : std::nullopt;
}

// Nullopt covers both a closed service and a failed transaction; in neither case has a user been
// added.
std::optional<std::vector<uint64_t>> StoreRegistrants(uint64_t id, std::span<const uint64_t> users) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->AddRegistrants(id, users) : std::nullopt;
}

std::optional<uint32_t> StoredLeaderboardSize(uint32_t view) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->LeaderboardSize(view) : std::nullopt;
}

std::optional<std::vector<LeaderboardRow>> StoredLeaderboardByRank(uint32_t view, uint32_t first, uint32_t count) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->LeaderboardByRank(view, first, count) : std::nullopt;
}

std::optional<std::vector<LeaderboardRow>> StoredLeaderboardRowOf(uint32_t view, uint64_t xuid) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  return s.store ? s.store->LeaderboardRowOf(view, xuid) : std::nullopt;
}

namespace {

// The user's identifier when signed in, else the call's error.
uint32_t SignedInUser(uint32_t user, uint64_t* xuid) {
  detail::LockedState l = detail::Lock();
  if (const uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  *xuid = l.state.users[user].xuid;
  return kErrorSuccess;
}

// Turns the outcome of a write into the call's status. Without an online service there is nowhere
// to keep the value, and the call still succeeds. It takes the Service mutex through
// OnlineServiceOpen, so call it after the write has released that lock.
uint32_t Kept(bool done, bool busy) {
  if (done || !OnlineServiceOpen()) return kErrorSuccess;
  return busy ? kErrorBusy : kErrorFunctionFailed;
}

}  // namespace

uint32_t XUserSetContext(uint32_t user, uint32_t id, uint32_t value) {
  uint64_t xuid = 0;
  if (const uint32_t status = SignedInUser(user, &xuid)) return status;
  bool busy = false;
  const bool done = StoreUserContext(xuid, id, value, &busy);  // before `busy` is read
  return Kept(done, busy);
}

uint32_t XUserSetProperty(uint32_t user, uint32_t id, uint32_t size, uint32_t value) {
  uint64_t xuid = 0;
  if (const uint32_t status = SignedInUser(user, &xuid)) return status;
  // The size is checked before the buffer is made, so the allocation is bounded by the type's
  // limit. A null value passes only with size 0, which text and binary types accept.
  if ((value == 0 && size != 0) || !PropertySizeFits(id, size)) return kErrorInvalidParameter;
  std::vector<uint8_t> bytes(size);
  // Copies in guest memory order, which leaves integers big-endian as SetProperty expects.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = rex::Load<uint8_t>(value + i);
  bool busy = false;
  const bool done = StoreUserProperty(xuid, id, bytes, &busy);  // before `busy` is read
  return Kept(done, busy);
}

// Takes the Service mutex itself, so it can be called from another thread while this one uses the
// store; the two calls run one after the other.
bool StoreOnlineItem(uint64_t owner, std::string_view path, std::span<const uint8_t> bytes, bool* busy) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  if (!s.store) return false;
  const bool done = s.store->PutItem(owner, path, bytes);
  if (busy != nullptr) *busy = !done && s.store->LastFailureWasBusy();
  return done;
}

// Nullopt stands for a closed service, a missing item or a failed read alike.
std::optional<std::vector<uint8_t>> StoredOnlineItem(uint64_t owner, std::string_view path) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  if (!s.store) return std::nullopt;
  return s.store->Item(owner, path);
}

}  // namespace console
