// Hosted sessions in the online service's store: another program (a child
// process with its own connection) finds what this one hosts, its joins and
// its registrants; a host killed amid its changes leaves every row whole.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "console/online_service.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/xuser.h"
#include "host_test.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
namespace fs = std::filesystem;
using vk8test::TempDir;

// Guest addresses for the call arguments, packed into the 0x100 bytes SetUp claims.
// kOnlineSessionsIds has 16 bytes before kOnlineSessionsSize begins: a local user index at +0, the
// slot argument at +4 and a remote user's 64-bit id at +8.
constexpr uint32_t kNonce = 0x40003000, kInfo = 0x40003010, kHandle = 0x40003050, kOnlineSessionsIds = 0x40003060;
constexpr uint32_t kResults = 0x40010000, kOnlineSessionsSize = 0x40003070, kOnlineSessionsBuffer = 0x40020000;

// Hosts sessions as user 0 on a store in a temporary directory, and lets a test ask a second
// process what it sees in that store.
class StoredSessions : public vk8test::UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    Claim(0x40003000, 0x100);
    Claim(kResults, 0x8000);
    Claim(kOnlineSessionsBuffer, 0x1000);
    ResetOnlineServices();
    path_ = dir_.path() / "service.sqlite";
    SignInPlayer(0, kSignedInLocally, "Host", kLocalPlayerXuid);
    ASSERT_TRUE(OpenOnlineServiceAt(path_, "service.sqlite"));
    // Read only after the service has opened, since opening it replaces the local id with the
    // online one kept in the store.
    host_ = GetUserProfile(0).xuid;
  }
  void TearDown() override {
    CloseOnlineService();
    ResetOnlineServices();
    UserServicesTest::TearDown();
  }
  // Runs `check` in a child process with a store connection of its own;
  // true when it passed.
  template <typename Check> bool InAnotherProgram(Check check) {
    // The child opens its own connection, as an SQLite connection must not be carried across a
    // fork. It leaves by _exit, which skips the cleanup inherited from the parent, and its verdict
    // travels as the exit status. That is why `check` returns a bool: failed expectations would be
    // recorded in the child and lost.
    const pid_t child = fork();
    if (child == 0) {
      std::string why;
      auto store = OnlineStore::Open(path_, &why);
      _exit(store && check(*store) ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a store that would not open all count as false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  TempDir dir_;
  fs::path path_;
  uint64_t host_ = 0;
};

TEST_F(StoredSessions, AnotherProgramSeesTheHostedSessionItsMembersAndItsEnd) {
  std::memset(rex::GuestToHost(kInfo), 0, kSessionInfoSize);
  ASSERT_EQ(XSessionCreate(kSessionHostFlag | 0x2E, 0, 3, 2, kNonce, kInfo, 0, kHandle), kErrorSuccess);
  const uint32_t handle = rex::Load<uint32_t>(kHandle);
  const uint64_t id = rex::Load<uint64_t>(kInfo);
  rex::Store<uint32_t>(kOnlineSessionsIds, 0);
  ASSERT_EQ(XSessionJoinLocal(handle, 1, kOnlineSessionsIds, kOnlineSessionsIds + 4, 0), kErrorSuccess);
  rex::Store<uint64_t>(kOnlineSessionsIds + 8, 0x0009000000000077ull);
  ASSERT_EQ(XSessionJoinRemote(handle, 1, kOnlineSessionsIds + 8, kOnlineSessionsIds + 4, 0), kErrorSuccess);
  std::array<uint8_t, kSessionInfoSize> info{};
  std::memcpy(info.data(), rex::GuestToHost(kInfo), kSessionInfoSize);
  const uint64_t host = host_;
  EXPECT_TRUE(InAnotherProgram([&](OnlineStore& store) {
    const auto sessions = store.Sessions();
    return sessions && sessions->size() == 1 && (*sessions)[0].id == id && (*sessions)[0].host == host &&
           (*sessions)[0].members == 2 && (*sessions)[0].publicSlots == 3 && (*sessions)[0].info == info;
  }));
  // Registration: this program's player, then another program's.
  rex::Store<uint32_t>(kOnlineSessionsSize, 0x1000);
  ASSERT_EQ(SessionRequest1A(handle, 0, 0, kOnlineSessionsSize, kOnlineSessionsBuffer, 0), kErrorSuccess);
  EXPECT_TRUE(InAnotherProgram([&](OnlineStore& store) {
    const uint64_t other = 0x0009000000000077ull;
    const auto all = store.AddRegistrants(id, std::span<const uint64_t>(&other, 1));
    return all && *all == std::vector<uint64_t>{host, other};
  }));
  // The repeated request does not add the host a second time, yet returns what the child
  // registered in between.
  ASSERT_EQ(SessionRequest1A(handle, 0, 0, kOnlineSessionsSize, kOnlineSessionsBuffer, 0), kErrorSuccess);
  EXPECT_EQ(rex::Load<uint32_t>(kOnlineSessionsBuffer), 2u) << "both programs' registrants";
  // The reply has the count at +0 and a pointer to 24-byte entries at +4; +24 reaches the second
  // entry and +16 its pointer to the user id.
  const uint32_t second = rex::Load<uint32_t>(rex::Load<uint32_t>(kOnlineSessionsBuffer + 4) + 24 + 16);
  EXPECT_EQ(rex::Load<uint64_t>(second), 0x0009000000000077ull);
  // Deleted: gone for every program, its registrants too.
  ASSERT_EQ(XSessionDelete(handle, 0), kErrorSuccess);
  EXPECT_TRUE(InAnotherProgram([&](OnlineStore& store) {
    const auto sessions = store.Sessions();
    // An empty span adds nobody and so serves as a plain read. The result still has to hold a
    // value, which tells an empty list from a failed call.
    const auto registrants = store.AddRegistrants(id, {});
    return sessions && sessions->empty() && registrants && registrants->empty();
  }));
}

TEST_F(StoredSessions, AHostKilledAmidItsChangesLeavesEveryRowWhole) {
  CloseOnlineService();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    std::string why;
    auto store = OnlineStore::Open(path_, &why);
    if (!store) _exit(2);
    // Each field follows from k, so the parent can check a row from its id alone. k is reported
    // only after all three changes succeeded, so a reported row must have k + 1 members and its
    // registrant.
    for (uint32_t k = 1;; ++k) {
      StoredSession row;
      row.id = k;
      row.host = 0x0009000000000100ull + k;
      row.members = k;
      row.info.fill(uint8_t(k));
      const uint64_t user = k;
      if (!store->PutSession(row) || !store->SetSessionMembers(k, k + 1) ||
          !store->AddRegistrants(k, std::span<const uint64_t>(&user, 1))) {
        _exit(3);
      }
      if (write(pipe_fds[1], &k, sizeof(k)) != sizeof(k)) _exit(4);
    }
  }
  // The parent gives up its copy of the write end; otherwise the second read loop would wait
  // forever instead of meeting the end of the pipe once the child is dead.
  close(pipe_fds[1]);
  uint32_t committed = 0, k = 0;
  while (committed < 100 && read(pipe_fds[0], &k, sizeof(k)) == sizeof(k)) committed = k;
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  while (read(pipe_fds[0], &k, sizeof(k)) == sizeof(k)) committed = k;
  close(pipe_fds[0]);
  ASSERT_GE(committed, 100u);
  std::string why;
  auto store = OnlineStore::Open(path_, &why);
  ASSERT_TRUE(store) << why;
  const auto sessions = store->Sessions();
  ASSERT_TRUE(sessions);
  // There may be more rows than reports, as the kill can land between a row's first change and its
  // report.
  ASSERT_GE(sessions->size(), committed);
  for (const StoredSession& row : *sessions) {
    // Each row as one change left it: its info of one byte, its members
    // the first change's or the second's.
    EXPECT_EQ(row.host, 0x0009000000000100ull + row.id);
    // The byte is the id cut to 8 bits, as when it was written: row 300 holds 44.
    for (uint8_t b : row.info) EXPECT_EQ(b, uint8_t(row.id));
    if (row.id <= committed) {
      EXPECT_EQ(row.members, row.id + 1);
      const uint64_t none = 0;
      const auto registrants = store->AddRegistrants(row.id, std::span<const uint64_t>(&none, 0));
      ASSERT_TRUE(registrants);
      EXPECT_EQ(*registrants, std::vector<uint64_t>{row.id});
    }
  }
  store.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

}  // namespace
