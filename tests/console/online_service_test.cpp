#include "console/online_service.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console/handles.h"
#include "console/status.h"
#include "console/timing.h"
#include "console/xuser.h"
#include "host_test.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
namespace fs = std::filesystem;
using vk8test::TempDir;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database of another program, or of another schema version of ours.
void MakeDatabase(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(OnlineStore, MakesOneOnlineIdPerGamerNameThatEveryConnectionAndReopeningKeeps) {
  TempDir dir;
  const fs::path path = dir.path() / "online" / "service.sqlite";
  std::string why;
  auto a = OnlineStore::Open(path, &why);
  ASSERT_TRUE(a) << why;
  ASSERT_TRUE(fs::exists(path));
  const auto alpha = a->UserIdFor("Alpha");
  const auto beta = a->UserIdFor("Beta");
  ASSERT_TRUE(alpha && beta);
  EXPECT_NE(*alpha, *beta);
  // Online ids: the online prefix and 48 bits of their own.
  EXPECT_EQ(*alpha >> 48, 0x0009u);
  EXPECT_EQ(*beta >> 48, 0x0009u);
  EXPECT_EQ(a->UserIdFor("Alpha"), alpha);
  auto b = OnlineStore::Open(path, &why);
  ASSERT_TRUE(b) << why;
  EXPECT_EQ(b->UserIdFor("Alpha"), alpha);
  a.reset();
  b.reset();
  auto again = OnlineStore::Open(path, &why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->UserIdFor("Beta"), beta);
}

TEST(OnlineStore, TwoConnectionsSeeOneUsersContextsAndProperties) {
  TempDir dir;
  const fs::path path = dir.path() / "service.sqlite";
  std::string why;
  auto writer = OnlineStore::Open(path, &why);
  auto reader = OnlineStore::Open(path, &why);
  ASSERT_TRUE(writer && reader) << why;
  constexpr uint64_t kUser = 0x0009000000000042;
  EXPECT_EQ(reader->Context(kUser, 0x800A), std::nullopt);
  ASSERT_TRUE(writer->SetContext(kUser, 0x800A, 1));
  ASSERT_TRUE(writer->SetContext(kUser, 12, 0xFFFFFFFF));
  EXPECT_EQ(reader->Context(kUser, 0x800A), 1u);
  EXPECT_EQ(reader->Context(kUser, 12), 0xFFFFFFFFu);
  // A context holds its last value; another user's are its own.
  ASSERT_TRUE(writer->SetContext(kUser, 0x800A, 0));
  EXPECT_EQ(reader->Context(kUser, 0x800A), 0u);
  EXPECT_EQ(reader->Context(kUser + 1, 0x800A), std::nullopt);
  // Properties keep their bytes: a 32-bit value (negative too), a 64-bit
  // time and a binary value.
  const std::vector<uint8_t> slots = {0xFF, 0xFF, 0xFF, 0xFE};
  const std::vector<uint8_t> time = {0x01, 0xDA, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81};
  const std::vector<uint8_t> blob = {1, 2, 0, 3};
  ASSERT_TRUE(writer->SetProperty(kUser, 0x1000001A, slots));
  ASSERT_TRUE(writer->SetProperty(kUser, 0x2000002E, time));
  ASSERT_TRUE(writer->SetProperty(kUser, 0x60000001, blob));
  EXPECT_EQ(reader->Property(kUser, 0x1000001A), slots);
  EXPECT_EQ(reader->Property(kUser, 0x2000002E), time);
  EXPECT_EQ(reader->Property(kUser, 0x60000001), blob);
}

TEST(OnlineStore, AFileThatIsNoStoreOfThisVersionIsRefusedAndLeftUntouched) {
  struct Case {
    const char* name;
    const char* sql;       // a database made with this, else a text file
    const char* reason;
  } cases[] = {
      {"text", nullptr, "not an online service store (not a database)"},
      {"other program", "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');",
       "not an online service store"},
      {"version 2", "PRAGMA application_id=1447770195; PRAGMA user_version=2; CREATE TABLE users (name TEXT);",
       "schema version 2, this program keeps version 1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path path = dir.path() / "service.sqlite";
    if (c.sql != nullptr) {
      MakeDatabase(path, c.sql);
    } else {
      std::ofstream(path) << "a text file that happens to have the store's name\n";
    }
    const std::string before = Bytes(path);
    std::string why;
    EXPECT_FALSE(OnlineStore::Open(path, &why)) << c.name;
    EXPECT_EQ(why, c.reason) << c.name;
    EXPECT_EQ(Bytes(path), before) << c.name;
    EXPECT_FALSE(fs::exists(path.string() + "-wal")) << c.name;
  }
  // An empty file is an empty database: it becomes the store.
  TempDir dir;
  const fs::path empty = dir.path() / "service.sqlite";
  std::ofstream(empty).close();
  std::string why;
  auto store = OnlineStore::Open(empty, &why);
  ASSERT_TRUE(store) << why;
  EXPECT_TRUE(store->UserIdFor("Alpha"));
}

// A child opens the store at `path` and commits rows as fast as it can with
// `write` (row k), telling the parent each one it committed, until the parent
// kills it once `wanted` are committed; the rows it reported (at least
// `wanted`). The store's integrity is checked afterwards.
template <typename Write>
uint32_t KillWriterAmidCommits(const fs::path& path, uint32_t wanted, Write write) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    close(pipe_fds[0]);
    std::string why;
    auto store = OnlineStore::Open(path, &why);
    if (!store) _exit(2);
    for (uint32_t k = 0;; ++k) {
      if (!write(*store, k)) _exit(3);
      if (::write(pipe_fds[1], &k, sizeof(k)) != sizeof(k)) _exit(4);
    }
  }
  close(pipe_fds[1]);
  uint32_t committed = 0, k = 0;
  while (committed < wanted && read(pipe_fds[0], &k, sizeof(k)) == sizeof(k)) committed = k + 1;
  EXPECT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
  // Whatever the pipe still held was committed too.
  while (read(pipe_fds[0], &k, sizeof(k)) == sizeof(k)) committed = k + 1;
  close(pipe_fds[0]);
  return committed;
}

void ExpectSoundStore(const fs::path& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

// A child writes contexts as fast as it can until the parent kills it; every
// committed row is then there whole, and the store is sound.
TEST(OnlineStore, AChildKilledAmidWritesLeavesEveryCommittedRowWhole) {
  TempDir dir;
  const fs::path path = dir.path() / "service.sqlite";
  {
    std::string why;
    ASSERT_TRUE(OnlineStore::Open(path, &why)) << why;
  }
  constexpr uint64_t kUser = 0x0009000000000007;
  auto value_of = [](uint32_t k) { return k * 7919u + 13u; };
  const uint32_t committed = KillWriterAmidCommits(
      path, 300, [&](OnlineStore& store, uint32_t k) { return store.SetContext(kUser, k, value_of(k)); });
  ASSERT_GE(committed, 300u);

  std::string why;
  auto store = OnlineStore::Open(path, &why);
  ASSERT_TRUE(store) << why;
  for (uint32_t i = 0; i < committed; ++i) ASSERT_EQ(store->Context(kUser, i), value_of(i)) << i;
  // A row after the last one reported is whole or absent.
  if (auto last = store->Context(kUser, committed)) {
    EXPECT_EQ(*last, value_of(committed));
  }
  store.reset();
  ExpectSoundStore(path);
}

// A child uploads online storage items (64 KiB each, so that the kill
// mostly lands inside an item's transaction) until the parent kills it:
// every item it committed reads back whole, the one after is whole or
// absent, and the store is sound.
TEST(OnlineStore, AChildKilledAmidUploadsLeavesTheCommittedItemsReadable) {
  TempDir dir;
  const fs::path path = dir.path() / "service.sqlite";
  {
    std::string why;
    ASSERT_TRUE(OnlineStore::Open(path, &why)) << why;
  }
  constexpr uint64_t kOwner = 0x0009000000000011;
  auto item_path = [](uint32_t k) { return "1/00000007/race" + std::to_string(k); };
  auto item_of = [](uint32_t k) {
    std::vector<uint8_t> bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(k * 31 + i * 7 + (i >> 9));
    return bytes;
  };
  const uint32_t committed = KillWriterAmidCommits(
      path, 40, [&](OnlineStore& store, uint32_t k) { return store.PutItem(kOwner, item_path(k), item_of(k)); });
  ASSERT_GE(committed, 40u);

  std::string why;
  auto store = OnlineStore::Open(path, &why);
  ASSERT_TRUE(store) << why;
  for (uint32_t i = 0; i < committed; ++i) {
    const auto item = store->Item(kOwner, item_path(i));
    ASSERT_TRUE(item.has_value()) << i;
    ASSERT_EQ(*item, item_of(i)) << i;
  }
  if (auto last = store->Item(kOwner, item_path(committed))) {
    EXPECT_EQ(*last, item_of(committed));
  }
  EXPECT_FALSE(store->Item(kOwner, item_path(committed + 1)).has_value()) << "the child never got that far";
  store.reset();
  ExpectSoundStore(path);
}

class OnlineService : public vk8test::UserServicesTest {
 protected:
  void TearDown() override {
    CloseOnlineService();
    UserServicesTest::TearDown();
  }
  TempDir dir_;
  vk8test::LogCapture log_;
};

TEST_F(OnlineService, SignsUser0InOnlineWithItsIdAndTheMultiplayerPrivilege) {
  SignInPlayer(0, kSignedInLocally, "Alpha", kLocalPlayerXuid);
  const uint32_t listener = XNotifyCreateListener(kNotifyAreaOnline);
  ASSERT_NE(listener, 0u);
  const fs::path path = dir_.path() / "online" / "service.sqlite";
  ASSERT_TRUE(OpenOnlineServiceAt(path, "online/service.sqlite"));
  EXPECT_TRUE(OnlineServiceOpen());
  const UserProfile p = GetUserProfile(0);
  EXPECT_EQ(p.signin_state, kSignedInOnline);
  EXPECT_EQ(p.xuid >> 48, 0x0009u);
  EXPECT_NE(std::find(p.privileges.begin(), p.privileges.end(), kPrivilegeMultiplayer), p.privileges.end());
  EXPECT_EQ(Drain(listener), (vk8test::Notices{{kNotifyConnectionChanged, kConnectionEstablished}}));
  EXPECT_TRUE(log_.Contains(fmt::format(
      "[online] online service online/service.sqlite: \"Alpha\" signed in online (user 0x{:016X})", p.xuid)));
  // A rerun (the program started again on the same store) keeps the id.
  CloseOnlineService();
  SignInPlayer(0, kSignedInLocally, "Alpha", kLocalPlayerXuid);
  ASSERT_TRUE(OpenOnlineServiceAt(path, "online/service.sqlite"));
  EXPECT_EQ(GetUserProfile(0).xuid, p.xuid);
  console::CloseHandle(listener);
}

TEST_F(OnlineService, AStoreThatCannotBeOpenedLeavesTheServiceOffAndUser0Local) {
  const fs::path path = dir_.path() / "service.sqlite";
  std::ofstream(path) << "not a database";
  EXPECT_FALSE(OpenOnlineServiceAt(path, "service.sqlite"));
  EXPECT_FALSE(OnlineServiceOpen());
  EXPECT_EQ(GetUserProfile(0).signin_state, kSignedInLocally);
  EXPECT_TRUE(log_.Contains(
      "[online] online service service.sqlite: not an online service store (not a database); no online service"));
}

constexpr uint32_t kValue = 0x40002000;

TEST_F(OnlineService, ContextsAndPropertiesOfASignedInUserGoToTheStore) {
  const fs::path path = dir_.path() / "service.sqlite";
  // Without a service a signed-in user's call succeeds and keeps nothing.
  EXPECT_EQ(XUserSetContext(0, 0x800A, 1), kErrorSuccess);
  ASSERT_TRUE(OpenOnlineServiceAt(path, "service.sqlite"));
  const uint64_t me = GetUserProfile(0).xuid;
  std::string why;
  auto other = OnlineStore::Open(path, &why);  // another program's connection
  ASSERT_TRUE(other) << why;
  EXPECT_EQ(other->Context(me, 0x800A), std::nullopt);
  EXPECT_EQ(XUserSetContext(0, 0x800A, 1), kErrorSuccess);
  EXPECT_EQ(XUserSetContext(0, 9, 17), kErrorSuccess);
  EXPECT_EQ(other->Context(me, 0x800A), 1u);
  EXPECT_EQ(other->Context(me, 9), 17u);
  Claim(kValue, 8);
  WriteBE<uint32_t>(kValue, 8);
  EXPECT_EQ(XUserSetProperty(0, 0x1000001A, 4, kValue), kErrorSuccess);
  EXPECT_EQ(other->Property(me, 0x1000001A), (std::vector<uint8_t>{0, 0, 0, 8}));
  WriteBE<uint64_t>(kValue, 0x01DA000000000001ull);
  EXPECT_EQ(XUserSetProperty(0, 0x2000002E, 8, kValue), kErrorSuccess);
  EXPECT_EQ(other->Property(me, 0x2000002E), (std::vector<uint8_t>{0x01, 0xDA, 0, 0, 0, 0, 0, 1}));
  // Refused: a user not signed in (nothing kept for anyone), an index
  // outside 0-3, sizes that do not fit the type.
  EXPECT_EQ(XUserSetContext(1, 0x800A, 5), kErrorNotLoggedOn);
  EXPECT_EQ(XUserSetContext(4, 0x800A, 5), kErrorInvalidParameter);
  EXPECT_EQ(XUserSetProperty(1, 0x1000001A, 4, kValue), kErrorNotLoggedOn);
  EXPECT_EQ(XUserSetProperty(0, 0x1000001A, 8, kValue), kErrorInvalidParameter);
  EXPECT_EQ(XUserSetProperty(0, 0x2000002E, 4, kValue), kErrorInvalidParameter);
  EXPECT_EQ(XUserSetProperty(0, 0x60000001, kMaxPropertyBytes + 1, kValue), kErrorInvalidParameter);
  EXPECT_EQ(XUserSetProperty(0, 0x1000001A, 4, 0), kErrorInvalidParameter);
  EXPECT_EQ(other->Context(me, 0x800A), 1u);
  EXPECT_EQ(other->Property(me, 0x1000001A), (std::vector<uint8_t>{0, 0, 0, 8}));
}

// Another program holding the store's write lock: the change waits for it
// (at most kOnlineStoreBusyMs), then fails as busy and keeps nothing; once
// the lock is given up the same change is kept.
TEST_F(OnlineService, AChangeWhileAnotherProgramHoldsTheStoreFailsAsBusyAndKeepsNothing) {
  const fs::path path = dir_.path() / "service.sqlite";
  ASSERT_TRUE(OpenOnlineServiceAt(path, "service.sqlite"));
  const uint64_t me = GetUserProfile(0).xuid;
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
  Claim(kValue, 4);
  WriteBE<uint32_t>(kValue, 8);
  EXPECT_EQ(XUserSetContext(0, 0x800A, 3), kErrorBusy);
  EXPECT_EQ(XUserSetProperty(0, 0x1000001A, 4, kValue), kErrorBusy);
  ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  EXPECT_EQ(StoredUserContext(me, 0x800A), std::nullopt);
  EXPECT_EQ(StoredUserProperty(me, 0x1000001A), std::nullopt);
  EXPECT_EQ(XUserSetContext(0, 0x800A, 3), kErrorSuccess);
  EXPECT_EQ(XUserSetProperty(0, 0x1000001A, 4, kValue), kErrorSuccess);
  EXPECT_EQ(StoredUserContext(me, 0x800A), 3u);
  EXPECT_EQ(StoredUserProperty(me, 0x1000001A), (std::vector<uint8_t>{0, 0, 0, 8}));
}

using SystemTime = vk8test::GuestMemoryTest;

TEST_F(SystemTime, IsTheTestClocksDayPlusItsCounterInHundredsOfNanoseconds) {
  vk8test::TestClock clock(50'000'000, 0);
  Claim(kValue, 8);
  clock.Set(50'000'000 * 3);  // 3 s
  GetSystemTimeAsFileTime(kValue);
  EXPECT_EQ(ReadBE<uint64_t>(kValue), rex::clock::kTestClockFileTime + 30'000'000u);
  clock.Advance(5);  // 100 ns
  GetSystemTimeAsFileTime(kValue);
  EXPECT_EQ(ReadBE<uint64_t>(kValue), rex::clock::kTestClockFileTime + 30'000'001u);
}

}  // namespace
