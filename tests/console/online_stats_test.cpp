/*
 * Writes leaderboard rows through a stats session and reads them back by rank, around one user and
 * for listed users, then covers refused requests, session calls, friends, mutes and QoS lookups.
 * Arguments and results pass through fixed guest addresses in big-endian form: WriteRow and Spec
 * lay out the requests, the calls fill the results buffer, and Results turns it into host values
 * to compare. An accepted call given an overlapped returns kErrorIoPending, and its real outcome
 * comes from XGetOverlappedResult. The fixture keeps the store in a temporary directory and makes
 * a session for each test.
 */
#include "console/online_stats.h"

#include <cstring>
#include <string>

#include "console/handles.h"
#include "console/heap.h"
#include "console/online_service.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/xuser.h"
#include "host_test.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
using vk8test::TempDir;

// Requests live in the 0x4000 bytes from kSpec and results in a range of their own. The gaps are
// the only bounds between the areas: kOnlineStatsInfo, for one, has 64 bytes before
// kOnlineStatsOverlapped begins.
constexpr uint32_t kSpec = 0x40100000;
constexpr uint32_t kOnlineStatsIds = 0x40101000;
constexpr uint32_t kWords = 0x40102000;  // size, handle, nonce, info, overlapped
constexpr uint32_t kOnlineStatsSize = kWords;
constexpr uint32_t kOnlineStatsHandle = kWords + 4;
constexpr uint32_t kOnlineStatsNonce = kWords + 8;
constexpr uint32_t kOnlineStatsInfo = kWords + 16;
constexpr uint32_t kOnlineStatsOverlapped = kWords + 80;
constexpr uint32_t kView = 0x40103000;
constexpr uint32_t kProperties = 0x40103100;
constexpr uint32_t kOnlineStatsResults = 0x40110000;
constexpr uint32_t kResultsRoom = 0x10000;

class OnlineStats : public vk8test::UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    ResetOnlineServices();
    ResetOnlineStats();
    Claim(kSpec, 0x4000);
    Claim(kOnlineStatsResults, kResultsRoom);
    ASSERT_TRUE(OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
    session_ = MakeSession();
  }
  void TearDown() override {
    CloseOnlineService();
    ResetOnlineStats();
    ResetOnlineServices();
    UserServicesTest::TearDown();
  }

  // Uses EXPECT because ASSERT needs a function returning void, so after a failure the word read
  // back is whatever the address held. With no overlapped given, the handle is ready on return.
  uint32_t MakeSession() {
    EXPECT_EQ(XSessionCreate(kSessionUsesStats, 0, 8, 8, kOnlineStatsNonce, kOnlineStatsInfo, 0, kOnlineStatsHandle), kErrorSuccess);
    return ReadBE<uint32_t>(kOnlineStatsHandle);
  }

  // Writes a race row: rating -(t1 + t2 + t3), then the total, the three
  // times and context 4 = region.
  uint32_t WriteRow(uint64_t xuid, uint32_t view, int32_t t1, int32_t t2, int32_t t3, uint32_t region,
                    uint32_t overlapped = 0) {
    struct P {
      uint32_t id;
      uint8_t type;
      uint64_t value;
    };
    const int32_t total = t1 + t2 + t3;
    // The rating is the negated total, so a shorter time rates higher: 1000 + 2000 + 3000 gives
    // 6000 and a rating of -6000, below the -5000 of a faster race. Negating as int64_t keeps the
    // sign across all 64 bits. The order of the list matters to the readers: a column number given
    // to Spec comes back as the entry at that position, counting the rating as 0.
    const P props[] = {{0x2000000E, 2, uint64_t(-int64_t(total))}, {0x1000000F, 1, uint32_t(total)},
                       {0x10000005, 1, uint32_t(t1)},             {0x10000006, 1, uint32_t(t2)},
                       {0x10000007, 1, uint32_t(t3)},             {4, 0, region}};
    // Clears six entries of 24 bytes, 144 in all, since the loop sets just the id at +0, the type
    // at +8 and the value at +16 and would leave an earlier row's bytes elsewhere.
    std::memset(base() + kProperties, 0, sizeof(props) / sizeof(P) * 24);
    for (std::size_t i = 0; i < std::size(props); ++i) {
      const uint32_t at = kProperties + uint32_t(24 * i);
      WriteBE<uint32_t>(at, props[i].id);
      WriteBE<uint8_t>(at + 8, props[i].type);
      if (props[i].type == 2) {
        WriteBE<uint64_t>(at + 16, props[i].value);
      } else {
        // A 32-bit value belongs in the first four bytes at +16. Written as 64 bits, 1000 would be
        // stored big-endian with zeros there and the 1000 at +20.
        WriteBE<uint32_t>(at + 16, uint32_t(props[i].value));
      }
    }
    WriteBE<uint32_t>(kView, view);
    WriteBE<uint32_t>(kView + 4, uint32_t(std::size(props)));
    WriteBE<uint32_t>(kView + 8, kProperties);
    return XSessionWriteStats(session_, xuid, 1, kView, overlapped);
  }

  void Spec(uint32_t view, std::initializer_list<uint16_t> columns) {
    // Clears the whole struct first so that a longer list from an earlier call leaves no columns
    // behind. {1, 2, 5} puts 16-bit numbers at +8, +10 and +12, with the count at +4.
    std::memset(base() + kSpec, 0, sizeof(XUserStatsSpec));
    WriteBE<uint32_t>(kSpec, view);
    WriteBE<uint32_t>(kSpec + 4, uint32_t(columns.size()));
    uint32_t at = kSpec + 8;
    for (uint16_t c : columns) {
      WriteBE<uint16_t>(at, c);
      at += 2;
    }
  }

  struct Row {
    uint64_t xuid;
    uint32_t rank;
    int64_t rating;
    std::string name;
    std::vector<uint32_t> columns;
    friend bool operator==(const Row&, const Row&) = default;
  };
  struct Read {
    uint32_t total;
    std::vector<Row> rows;
  };
  // The first view of a results buffer, read only through its pointers.
  Read Results(uint32_t results) {
    // Follows the pointers as a guest would: the buffer leads to the view through +4, and the view
    // holds the total at +4, the row count at +8 and the address of the rows at +12.
    Read r{};
    const uint32_t view = ReadBE<uint32_t>(results + 4);
    r.total = ReadBE<uint32_t>(view + 4);
    const uint32_t n = ReadBE<uint32_t>(view + 8);
    const uint32_t rows = ReadBE<uint32_t>(view + 12);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t row = rows + 48 * i;
      // A row takes 48 bytes. Its name field has 16, and strnlen stops there whether or not a
      // terminator was stored.
      Row out{ReadBE<uint64_t>(row), ReadBE<uint32_t>(row + 8), ReadBE<int64_t>(row + 16),
              std::string(reinterpret_cast<const char*>(base() + row + 24), strnlen(reinterpret_cast<const char*>(base() + row + 24), 16)),
              {}};
      const uint32_t columns = ReadBE<uint32_t>(row + 44);
      for (uint32_t c = 0; c < ReadBE<uint32_t>(row + 40); ++c) out.columns.push_back(ReadBE<uint32_t>(columns + 24 * c + 16));
      r.rows.push_back(out);
    }
    return r;
  }

  TempDir dir_;
  uint32_t session_ = 0;
};

constexpr uint64_t kA = 0x0009000000000A0A, kB = 0x0009000000000B0B, kC = 0x0009000000000C0C;
constexpr uint64_t kNobody = 0x0009000000000D0D;

TEST_F(OnlineStats, WrittenRowsRankByRatingTiesByTheEarlierWriteAndReadByRankAroundAUserAndForUsers) {
  ASSERT_EQ(WriteRow(kA, 7, 1000, 2000, 3000, 11), kErrorSuccess);  // rating -6000
  ASSERT_EQ(WriteRow(kB, 7, 1000, 2000, 2000, 12), kErrorSuccess);  // -5000: the best
  ASSERT_EQ(WriteRow(kC, 7, 3000, 2000, 1000, 13), kErrorSuccess);  // -6000, after A
  ASSERT_EQ(WriteRow(kA, 9, 1, 1, 1, 14), kErrorSuccess);           // another view
  Spec(7, {1, 2, 5});

  // By rank, from the top.
  ASSERT_EQ(XUserCreateStatsEnumeratorByRank(0, 1, 10, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  const uint32_t by_rank = ReadBE<uint32_t>(kOnlineStatsHandle);
  // Sized for the 10 rows asked for, not the 3 that exist.
  ASSERT_EQ(ReadBE<uint32_t>(kOnlineStatsSize), StatsResultsSize({3}, 10));
  ASSERT_EQ(XEnumerate(by_rank, kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize), 0, kOnlineStatsOverlapped), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOnlineStatsOverlapped, 0, 0), kErrorSuccess);
  Read r = Results(kOnlineStatsResults);
  EXPECT_EQ(r.total, 3u);
  ASSERT_EQ(r.rows.size(), 3u);
  // These ids have no gamer name in the store, so the name is empty.
  EXPECT_EQ(r.rows[0], (Row{kB, 1, -5000, "", {5000, 1000, 12}}));
  // A and C share -6000; A wrote first and so takes rank 2. The total of 3 leaves out A's row in
  // view 9.
  EXPECT_EQ(r.rows[1], (Row{kA, 2, -6000, "", {6000, 1000, 11}}));
  EXPECT_EQ(r.rows[2], (Row{kC, 3, -6000, "", {6000, 3000, 13}}));
  // Given once.
  EXPECT_EQ(XEnumerate(by_rank, kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize), 0, 0), kErrorNoMoreFiles);
  EXPECT_EQ(CloseHandle(by_rank), 1u);

  // Around C: its row in the middle of three.
  ASSERT_EQ(XUserCreateStatsEnumeratorByXuid(0, kC, 3, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  const uint32_t around = ReadBE<uint32_t>(kOnlineStatsHandle);
  ASSERT_EQ(XEnumerate(around, kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize), 0, 0), kErrorSuccess);
  r = Results(kOnlineStatsResults);
  // C is third, so three rows centred on it span ranks 2 to 4, and there is no rank 4.
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].xuid, kA);
  EXPECT_EQ(r.rows[1].xuid, kC);
  CloseHandle(around);
  // Around a user without a row: nothing.
  ASSERT_EQ(XUserCreateStatsEnumeratorByXuid(0, kNobody, 1, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  ASSERT_EQ(XEnumerate(ReadBE<uint32_t>(kOnlineStatsHandle), kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize), 0, 0), kErrorSuccess);
  EXPECT_TRUE(Results(kOnlineStatsResults).rows.empty());
  CloseHandle(ReadBE<uint32_t>(kOnlineStatsHandle));

  // For users: the sizing call, then the read; a user without a row has rank 0.
  WriteBE<uint64_t>(kOnlineStatsIds, kC);
  WriteBE<uint64_t>(kOnlineStatsIds + 8, kNobody);
  // A size of 0 makes the first call fail and store the size needed, which the second call then
  // passes back unchanged.
  WriteBE<uint32_t>(kOnlineStatsSize, 0);
  ASSERT_EQ(XUserReadStats(0, 2, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, 0, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsSize), StatsResultsSize({3}, 2));
  ASSERT_EQ(XUserReadStats(0, 2, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, kOnlineStatsOverlapped), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOnlineStatsOverlapped, 0, 0), kErrorSuccess);
  r = Results(kOnlineStatsResults);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (Row{kC, 3, -6000, "", {6000, 3000, 13}}));
  // Users come back in the order asked for, and one without a row still takes a place, so the
  // results line up with the ids.
  EXPECT_EQ(r.rows[1], (Row{kNobody, 0, 0, "", {0, 0, 0}}));

  // A rewrite replaces the row and counts as the later write of its rating.
  ASSERT_EQ(WriteRow(kA, 7, 1000, 2000, 3000, 15), kErrorSuccess);
  // Starts at rank 2 to skip B. A's times are unchanged, so only the new write moves it behind C.
  ASSERT_EQ(XUserCreateStatsEnumeratorByRank(0, 2, 2, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  ASSERT_EQ(XEnumerate(ReadBE<uint32_t>(kOnlineStatsHandle), kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize), 0, 0), kErrorSuccess);
  r = Results(kOnlineStatsResults);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].xuid, kC);
  EXPECT_EQ(r.rows[1], (Row{kA, 3, -6000, "", {6000, 1000, 15}}));
  CloseHandle(ReadBE<uint32_t>(kOnlineStatsHandle));
}

TEST_F(OnlineStats, RowsCarryTheGamerNameOfTheStoreAndFailuresEndTheRequest) {
  const uint64_t own = GetUserProfile(0).xuid;
  ASSERT_EQ(WriteRow(own, 7, 10, 20, 30, 1, kOnlineStatsOverlapped), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOnlineStatsOverlapped, 0, 0), kErrorSuccess);
  Spec(7, {});
  WriteBE<uint64_t>(kOnlineStatsIds, own);
  WriteBE<uint32_t>(kOnlineStatsSize, kResultsRoom);
  ASSERT_EQ(XUserReadStats(0, 1, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorSuccess);
  const Read r = Results(kOnlineStatsResults);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].name, GetUserProfile(0).name.substr(0, 16));
  EXPECT_EQ(r.rows[0].rating, -60);

  // A chosen failure of the write ends the request with it; nothing is kept
  // for a handle that names no session.
  SetSessionCallResult(SessionCall::kWriteStats, kErrorIoPending, kErrorFunctionFailed);
  // The two chosen results are what the call returns and what the overlapped finishes with, so the
  // failure shows up only in the second.
  ASSERT_EQ(WriteRow(kB, 7, 1, 1, 1, 1, kOnlineStatsOverlapped), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOnlineStatsOverlapped, 0, 0), kErrorFunctionFailed);
  // Read as signed, an error code of the HRESULT kind is negative when it stands for a failure.
  EXPECT_EQ(int32_t(XGetOverlappedExtendedError(kOnlineStatsOverlapped)) < 0, true);
  SetSessionCallResult(SessionCall::kWriteStats, kErrorIoPending, kErrorSuccess);
  CloseHandle(session_);
  EXPECT_EQ(WriteRow(kC, 7, 1, 1, 1, 1), kErrorInvalidHandle);
  // The two rows are the player's own and B's: B's write reached the store although its request
  // finished with the chosen failure, while C's was turned away by the closed handle.
  EXPECT_EQ(StoredLeaderboardSize(7), 2u);

  // Without a store there is nothing to read.
  CloseOnlineService();
  EXPECT_EQ(XUserReadStats(0, 1, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorFunctionFailed);
  EXPECT_EQ(XUserCreateStatsEnumeratorByRank(0, 1, 1, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorFunctionFailed);
}

TEST_F(OnlineStats, BadCountsAreRefusedBeforeAnythingIsWritten) {
  Spec(7, {1});
  WriteBE<uint32_t>(kOnlineStatsSize, kResultsRoom);
  // A marker in the first result word: had a refused call written there, the checks further down
  // would see it changed.
  WriteBE<uint32_t>(kOnlineStatsResults, 0xAAAAAAAA);
  EXPECT_EQ(XUserReadStats(0, 0, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorInvalidParameter);
  EXPECT_EQ(XUserReadStats(0, kMaxStatsReadUsers + 1, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorInvalidParameter);
  EXPECT_EQ(XUserReadStats(0, 1, kOnlineStatsIds, kMaxStatsSpecs + 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorInvalidParameter);
  // Overwrites only the column count, without 65 columns behind it, so the request has to be
  // refused on the count itself.
  WriteBE<uint32_t>(kSpec + 4, 65);
  EXPECT_EQ(XUserReadStats(0, 1, kOnlineStatsIds, 1, kSpec, kOnlineStatsSize, kOnlineStatsResults, 0), kErrorInvalidParameter);
  EXPECT_EQ(XUserCreateStatsEnumeratorByRank(0, 1, 1, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorInvalidParameter);
  Spec(7, {1});
  EXPECT_EQ(XUserCreateStatsEnumeratorByRank(0, 1, kMaxStatsEnumerationRows + 1, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle),
            kErrorInvalidParameter);
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsResults), 0xAAAAAAAAu);
  // A buffer smaller than the rows: 122, nothing written.
  ASSERT_EQ(XUserCreateStatsEnumeratorByRank(0, 1, 5, 1, kSpec, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  EXPECT_EQ(XEnumerate(ReadBE<uint32_t>(kOnlineStatsHandle), kOnlineStatsResults, ReadBE<uint32_t>(kOnlineStatsSize) - 1, 0, 0),
            kErrorInsufficientBuffer);
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsResults), 0xAAAAAAAAu);
  CloseHandle(ReadBE<uint32_t>(kOnlineStatsHandle));
  // A write without a 64-bit rating.
  WriteBE<uint32_t>(kView, 7);
  WriteBE<uint32_t>(kView + 4, 1);
  WriteBE<uint32_t>(kView + 8, kProperties);
  // Type 1 makes the sole property a 32-bit one, leaving nothing that could serve as the rating.
  WriteBE<uint8_t>(kProperties + 8, 1);
  EXPECT_EQ(XSessionWriteStats(session_, kA, 1, kView, 0), kErrorInvalidParameter);
  EXPECT_EQ(StoredLeaderboardSize(7), 0u);
}

TEST_F(OnlineStats, StatsSessionsAreJoinedLeftAndClosed) {
  WriteBE<uint32_t>(kOnlineStatsIds, 0);
  EXPECT_EQ(XSessionJoinLocal(session_, 1, kOnlineStatsIds, kOnlineStatsIds + 4, kOnlineStatsOverlapped), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kOnlineStatsOverlapped, 0, 0), kErrorSuccess);
  EXPECT_EQ(XSessionLeaveLocal(session_, 1, kOnlineStatsIds, 0), kErrorSuccess);
  // Failures are chosen per call.
  SetSessionCallResult(SessionCall::kJoinLocal, 1627, 0);
  // A first result other than kErrorIoPending is returned by the call at once, even with an
  // overlapped given.
  EXPECT_EQ(XSessionJoinLocal(session_, 1, kOnlineStatsIds, kOnlineStatsIds + 4, kOnlineStatsOverlapped), 1627u);
  SetSessionCallResult(SessionCall::kCreate, 1627, 0);
  WriteBE<uint32_t>(kOnlineStatsHandle, 0);
  EXPECT_EQ(XSessionCreate(kSessionUsesStats, 0, 8, 8, kOnlineStatsNonce, kOnlineStatsInfo, kOnlineStatsOverlapped, kOnlineStatsHandle), 1627u);
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsHandle), 0u);
  // A user not signed in makes no session.
  EXPECT_EQ(XSessionCreate(kSessionUsesStats, 2, 8, 8, kOnlineStatsNonce, kOnlineStatsInfo, 0, kOnlineStatsHandle), kErrorNotLoggedOn);
  EXPECT_EQ(CloseHandle(session_), 1u);
  EXPECT_EQ(XSessionLeaveLocal(session_, 1, kOnlineStatsIds, 0), kErrorInvalidHandle);
}

TEST_F(OnlineStats, FriendsAreEnumeratedOnceMutesAnsweredAndQosAnswersListenedSessions) {
  SetFriends(0, {{kA, "Alpha", 0}, {kB, "Beta", 0x80000000}});
  ASSERT_EQ(XamInProcessRequestA(0, 0, 100, kOnlineStatsSize, kOnlineStatsHandle), kErrorSuccess);
  // 196 bytes per friend for the 100 asked for, though two are set. An entry has the id at +0, the
  // name at +8 and the state at +24.
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsSize), 100u * 196u);
  const uint32_t friends = ReadBE<uint32_t>(kOnlineStatsHandle);
  // Borrows a word from the room kept for kOnlineStatsInfo, as does `truth` below; this test makes
  // no session after SetUp that would write there.
  const uint32_t count = kWords + 60;
  ASSERT_EQ(XEnumerate(friends, kOnlineStatsResults, 100 * 196, count, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(count), 2u);
  EXPECT_EQ(ReadBE<uint64_t>(kOnlineStatsResults + 196), kB);
  EXPECT_EQ(ReadBE<uint32_t>(kOnlineStatsResults + 196 + 24), 0x80000000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + kOnlineStatsResults + 8), "Alpha");
  EXPECT_EQ(XEnumerate(friends, kOnlineStatsResults, 100 * 196, count, 0), kErrorNoMoreFiles);
  EXPECT_EQ(ReadBE<uint32_t>(count), 0u);
  EXPECT_EQ(CloseHandle(friends), 1u);
  EXPECT_EQ(XamInProcessRequestA(3, 0, 100, kOnlineStatsSize, kOnlineStatsHandle), kErrorNotLoggedOn);

  SetMutedUsers(0, {kB});
  const uint32_t truth = kWords + 64;
  ASSERT_EQ(XLiveBaseRequest5800E(0, kB, truth), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(truth), 1u);
  ASSERT_EQ(XLiveBaseRequest5800E(0, kA, truth), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(truth), 0u);
  SetMuteQueryResult(1627);
  EXPECT_EQ(XLiveBaseRequest5800E(0, kA, truth), 1627u);

  // One host listens with data; the other does not.
  const uint32_t id_a = kOnlineStatsIds, id_b = kOnlineStatsIds + 8, data = kOnlineStatsIds + 16, arrays = kOnlineStatsIds + 64, slot = kOnlineStatsIds + 128;
  WriteBE<uint64_t>(id_a, 0x1111);
  WriteBE<uint64_t>(id_b, 0x2222);
  WriteString(data, "lobby");
  // The 6 bytes are the five letters of "lobby" and its terminator, which EXPECT_STREQ relies on
  // later.
  ASSERT_EQ(XNetQosListen(id_a, data, 6, 4096, kQosListenEnable | kQosListenSetData | kQosListenSetBitsPerSecond),
            kErrorSuccess);
  // Three arrays of two guest pointers each, 8 bytes apart. Only the ids count, so the other two
  // arrays repeat the same addresses.
  for (uint32_t i = 0; i < 2; ++i) {
    WriteBE<uint32_t>(arrays + 4 * i, id_a + 8 * i);       // addresses (not read)
    WriteBE<uint32_t>(arrays + 8 + 4 * i, id_a + 8 * i);   // ids
    WriteBE<uint32_t>(arrays + 16 + 4 * i, id_a + 8 * i);  // keys (not read)
  }
  ASSERT_EQ(XNetQosLookup(2, arrays, arrays + 8, arrays + 16, 0, 0, 0, 8, 0, 0, 0, slot), kErrorSuccess);
  const uint32_t result = ReadBE<uint32_t>(slot);
  EXPECT_EQ(ReadBE<uint32_t>(result), 2u);
  EXPECT_EQ(ReadBE<uint32_t>(result + 4), 1u);
  // Entries of 24 bytes follow the 8-byte header, so the silent host's begins at 8 + 24 = 32.
  // Within an entry the flags are at +0, the data length at +6, the data's address at +8 and the
  // round trip at +14.
  EXPECT_EQ(ReadBE<uint8_t>(result + 8), kQosComplete | kQosDataReceived);
  EXPECT_EQ(ReadBE<uint16_t>(result + 8 + 14), kQosRoundTripMs);
  EXPECT_EQ(ReadBE<uint16_t>(result + 8 + 6), 6u);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + ReadBE<uint32_t>(result + 8 + 8)), "lobby");
  EXPECT_EQ(ReadBE<uint8_t>(result + 32), 0u);
  XNetQosRelease(result);
  // Released: incomplete from then on.
  ASSERT_EQ(XNetQosListen(id_a, 0, 0, 0, kQosListenDisable | kQosListenRelease), kErrorSuccess);
  // Reuses the arrays with a count of 1, which leaves the host that never listened out of the
  // lookup.
  ASSERT_EQ(XNetQosLookup(1, arrays, arrays + 8, arrays + 16, 0, 0, 0, 8, 0, 0, 0, slot), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(slot) + 4), 1u);
  XNetQosRelease(ReadBE<uint32_t>(slot));
}

}  // namespace
