#include "game/online/stats_view.h"

#include <cstring>
#include <vector>

#include "console/status.h"
#include "console/user_services.h"
#include "online_user_fixture.h"

namespace {

using namespace game;

constexpr uint32_t kView = kGlobalStatsView;
constexpr uint32_t kRecords = 0x40300000;  // 110 StatsRecords
constexpr uint32_t kRatings = 0x40310000;  // 110 RatingRecords
constexpr uint32_t kSummary = 0x40320000;
constexpr uint32_t kIds = 0x40321000;      // up to 110 user ids
constexpr uint32_t kCrafted = 0x40330000;  // a results buffer a test writes
constexpr uint64_t kA = 0x0009000000000A0A, kB = 0x0009000000000B0B, kC = 0x0009000000000C0C;
constexpr uint64_t kNobody = 0x0009000000000D0D;
constexpr uint64_t kMsTicks = 50'000;  // the test clock's ticks per millisecond

class StatsViewTest : public vk8test::OnlineUserTest {
 protected:
  void SetUp() override {
    OnlineUserTest::SetUp();
    Claim(kView, sizeof(StatsView));
    Claim(kRecords, 110 * kStatsRecordBytes);
    Claim(kRatings, 110 * kRatingRecordBytes);
    Claim(kSummary, 8);
    Claim(kIds, 110 * 8);
    Claim(kCrafted, 0x4000);
    StatsViewAt(kView).handle = kNoStatsHandle;
    CreateStatsView(kView);
    clock_.Advance(2000 * kMsTicks);
  }
  void TearDown() override {
    console::HoldRequests(false);
    DestroyStatsView(kView);
    OnlineUserTest::TearDown();
  }
  StatsView& V() { return StatsViewAt(kView); }
  StatsRecord& Rec(uint32_t i) { return *GuestRef<StatsRecord>(kRecords + i * kStatsRecordBytes); }
  RatingRecord& Rat(uint32_t i) { return *GuestRef<RatingRecord>(kRatings + i * kRatingRecordBytes); }
  uint32_t Copied() { return ReadBE<uint32_t>(kSummary + 4); }
  uint32_t Total() { return ReadBE<uint32_t>(kSummary); }

  // Steps the view until it is done or failed, a second apart.
  int32_t Run() {
    for (int i = 0; i < 4 && V().state != kStatsViewDone && V().state != kStatsViewFailed; ++i) {
      clock_.Advance(1001 * kMsTicks);
      UpdateStatsView(kView);
      UpdateStatsView(kView);
    }
    return V().state;
  }
  std::vector<uint64_t> RecordIds(uint32_t n) {
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(Rec(i).userId);
    return ids;
  }

  vk8test::TestClock clock_{50'000'000};
};

TEST_F(StatsViewTest, RowsAreReadByRankAroundTheUserAndForUsersInRankOrderWithFriendsMarked) {
  // Columns 1 .. 9 of each row are 10 x row + column; A has bits 31 and 30
  // of column 7 set.
  Row(7, kA, -6000, {11, 12, 13, 14, 15, 16, 0xC0000017, 18, 19});
  Row(7, kB, -5000, {21, 22, 23, 24, 25, 26, 27, 28, 29});
  Row(7, kC, -7000, {31, 32, 33, 34, 35, 36, 37, 38, 39});
  Row(7, own_, -6500, {41, 42, 43, 44, 45, 46, 47, 48, 49});
  console::SetFriends(0, {{kA, "A", 0}, {kC, "C", 0x80000000}});  // C only asked: not a friend

  ASSERT_EQ(StatsRequestB(kView, 7, 1, 10, kRecords, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 4u);
  EXPECT_EQ(Total(), 4u);
  EXPECT_EQ(RecordIds(4), (std::vector<uint64_t>{kB, kA, own_, kC}));
  const StatsRecord& a = Rec(1);
  EXPECT_EQ(a.rank, 2);
  // Each record field from its column.
  EXPECT_EQ(a.column2, 12);
  EXPECT_EQ(a.column3, 13);
  EXPECT_EQ(a.column4, 14);
  EXPECT_EQ(a.column5, 15);
  EXPECT_EQ(a.column6, 16);
  EXPECT_EQ(a.column7, 0x17);
  EXPECT_EQ(a.column7Bit31, 1);
  EXPECT_EQ(a.column7Bit30, 1);
  EXPECT_EQ(a.column8, 18);
  EXPECT_EQ(a.column9, 19);
  EXPECT_EQ(a.friendFlag, 1);
  EXPECT_EQ(Rec(0).friendFlag, 0);
  EXPECT_EQ(Rec(3).friendFlag, 0);
  EXPECT_EQ(Rec(0).column7Bit31, 0);
  EXPECT_EQ(std::string(Rec(2).gamerName, strnlen(Rec(2).gamerName, 16)), console::GetUserProfile(0).name.substr(0, 16));
  EXPECT_EQ(V().records, 0u);
  EXPECT_EQ(V().handle, kNoStatsHandle);

  // The user's own row.
  ASSERT_EQ(StatsRequestA(kView, 7, own_, 1, kRecords, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 1u);
  EXPECT_EQ(Rec(0).userId, own_);
  EXPECT_EQ(Rec(0).rank, 3);

  // For users: one without a row is left out; the rest come in rank order.
  const uint64_t users[] = {kC, kNobody, kA};
  for (int i = 0; i < 3; ++i) WriteBE<uint64_t>(kIds + 8 * i, users[i]);
  ASSERT_EQ(StatsRequestForUsers(kView, 7, kIds, 3, kRecords, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 2u);
  EXPECT_EQ(RecordIds(3), (std::vector<uint64_t>{kA, kC, 0}));

  // The rating forms read view 155.
  Row(kRatingViewId, kB, 0x100000064, {7, 0x80000008, 9});
  ASSERT_EQ(StatsRequestByRankC(kView, 1, 10, kRatings, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 1u);
  EXPECT_EQ(Rat(0).userId, kB);
  EXPECT_EQ(Rat(0).rank, 1);
  EXPECT_EQ(Rat(0).rating, 0x64);
  EXPECT_EQ(Rat(0).column1, 7);
  EXPECT_EQ(Rat(0).column2, 8);
  EXPECT_EQ(Rat(0).column2Bit31, 1);
  EXPECT_EQ(Rat(0).column3, 9);
  EXPECT_EQ(Rat(0).friendFlag, 0);
  ASSERT_EQ(StatsRequestC(kView, kNobody, 1, kRatings, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 0u);
  WriteBE<uint64_t>(kIds, kB);
  ASSERT_EQ(StatsRequestForUsersB(kView, kIds, 1, kRatings, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Rat(0).userId, kB);
}

// The user's own rating row: only the pivot's ranked row among those read
// around it goes into the 16-byte row (the rating, column 2 without its bit
// 31, column 3); the row reads absent from the start of the read on.
TEST_F(StatsViewTest, TheOwnRowFormWritesOnlyThePivotsRankedRow) {
  constexpr uint32_t kRow = kCrafted + 0x3000;
  const uint32_t after = kRow + sizeof(StatsRow);
  auto row = [&] { return *GuestRef<StatsRow>(kRow); };
  Row(kRatingViewId, kA, 0x300000000, {1, 2, 3});
  Row(kRatingViewId, own_, 0x200000FA0, {5, 0x80000006, 7});  // the rating's low word: 4000
  Row(kRatingViewId, kC, 2000, {11, 12, 13});
  std::memset(base() + after, 0x5A, 16);
  // Three rows around the user: A, the user, C.
  ASSERT_EQ(RequestStatsRow(kView, own_, 3, kRow, kSummary), 1u);
  EXPECT_EQ(V().request.viewId, kRatingViewId);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(row().presence, 1u);
  EXPECT_EQ(row().values[0], 4000);
  EXPECT_EQ(row().values[1], 6);
  EXPECT_EQ(row().values[2], 7);
  EXPECT_EQ(Copied(), 1u);
  EXPECT_EQ(Total(), 3u);
  EXPECT_EQ(V().row, 0u);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(base()[after + i], 0x5A) << "past the row " << i;
  // The request record asks for the three rating columns.
  EXPECT_EQ(V().spec.columnCount, 3u);
  EXPECT_EQ(V().spec.columnIds[0], 1u);

  // A user without a ranked row: the row left from before is cleared.
  ASSERT_EQ(RequestStatsRow(kView, kNobody, 1, kRow, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(row().presence, 0u);
  EXPECT_EQ(row().values[0], 0);
  EXPECT_EQ(row().values[2], 0);
  EXPECT_EQ(Copied(), 0u);

  // A failed read leaves it absent too.
  WriteBE<uint32_t>(kRow, 1);
  ASSERT_EQ(RequestStatsRow(kView, own_, 1, kRow, kSummary), 1u);
  SignOut();
  EXPECT_EQ(Run(), kStatsViewFailed);
  EXPECT_EQ(row().presence, 0u);
  SetSignin(0, console::kSignedInOnline);

  // A running read refuses the request; the later forms write no row.
  console::HoldRequests(true);
  ASSERT_EQ(RequestStatsRow(kView, own_, 1, kRow, kSummary), 1u);
  clock_.Advance(1001 * kMsTicks);
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewPending);
  EXPECT_EQ(V().row, kRow);
  EXPECT_EQ(RequestStatsRow(kView, kA, 1, kRow, kSummary), 0u);
  EXPECT_EQ(V().request.pivot, own_);
  console::HoldRequests(false);
  console::CompleteHeldRequests();
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewDone);
  EXPECT_EQ(row().values[0], 4000);
  WriteBE<uint32_t>(kRow, 0x77);
  ASSERT_EQ(StatsRequestC(kView, own_, 1, kRatings, kSummary), 1u);
  EXPECT_EQ(V().request.row, 0u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Rat(0).rating, 4000);
  EXPECT_EQ(ReadBE<uint32_t>(kRow), 0x77u);
}

TEST_F(StatsViewTest, StartsWaitMoreThanASecondAfterTheLastStampAndALaterRequestReplacesAQueuedOne) {
  Row(7, kA, -1, {});
  Row(8, kB, -1, {});
  StampStatsViewTime(kView);
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  ASSERT_EQ(StatsRequestB(kView, 8, 1, 1, kRecords, kSummary), 1u);
  clock_.Advance(1000 * kMsTicks);
  UpdateStatsView(kView);
  EXPECT_EQ(V().state, kStatsViewQueued);  // exactly 1,000 ms is not enough
  clock_.Advance(1 * kMsTicks + 1);
  UpdateStatsView(kView);
  EXPECT_EQ(V().state, kStatsViewPending);
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewDone);
  EXPECT_EQ(Rec(0).userId, kB);  // only the second request ran
  // The completion stamped the clock: the next start waits again.
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  clock_.Advance(999 * kMsTicks);
  UpdateStatsView(kView);
  EXPECT_EQ(V().state, kStatsViewQueued);
}

TEST_F(StatsViewTest, FailuresEndInState4WithTheirReason) {
  // Not signed in online when the read starts.
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  SignOut();
  WriteBE<uint32_t>(kSummary, 0xAAAA);
  EXPECT_EQ(Run(), kStatsViewFailed);
  EXPECT_EQ(V().lastResult, kStatsGeneralFailure);
  EXPECT_EQ(Total(), 0xAAAAu);
  SetSignin(0, console::kSignedInOnline);
  // No online service: the enumerator cannot be made.
  console::CloseOnlineService();
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  EXPECT_EQ(Run(), kStatsViewFailed);
  EXPECT_EQ(V().lastResult, console::kErrorFunctionFailed);
  EXPECT_EQ(V().results, 0u);
  WriteBE<uint64_t>(kIds, kA);
  ASSERT_EQ(StatsRequestForUsers(kView, 7, kIds, 1, kRecords, kSummary), 1u);
  EXPECT_EQ(Run(), kStatsViewFailed);
  EXPECT_EQ(V().lastResult, console::kErrorFunctionFailed);
  // A read that ends with a negative extended error.
  ASSERT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
  console::HoldRequests(true);
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  clock_.Advance(1001 * kMsTicks);
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewPending);
  ASSERT_EQ(V().busy, 1);
  UpdateStatsView(kView);
  EXPECT_EQ(V().state, kStatsViewPending);  // still 997
  // The console ends it as failed.
  V().overlapped.extendedError = 0x8007065B;
  V().overlapped.status = console::kErrorFunctionFailed;
  UpdateStatsView(kView);
  EXPECT_EQ(V().state, kStatsViewFailed);
  EXPECT_EQ(V().lastResult, 0x8007065Bu);
  EXPECT_EQ(V().busy, 0);
  EXPECT_EQ(V().handle, kNoStatsHandle);
  EXPECT_EQ(V().results, 0u);
}

TEST_F(StatsViewTest, AReleaseDuringAReadCancelsItAndTheNextRequestFailsAtOnce) {
  Row(7, kA, -1, {});
  console::HoldRequests(true);
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  clock_.Advance(1001 * kMsTicks);
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewPending);
  // A busy view refuses requests and stays as it was.
  std::vector<uint8_t> before(base() + kView, base() + kView + sizeof(StatsView));
  EXPECT_EQ(StatsRequestB(kView, 8, 5, 5, kRecords, kSummary), 0u);
  EXPECT_EQ(std::vector<uint8_t>(base() + kView, base() + kView + sizeof(StatsView)), before);
  DestroyStatsView(kView);
  EXPECT_EQ(V().busy, 0);
  EXPECT_EQ(V().state, kStatsViewPending);
  // The console request was cancelled: nothing is left to end later.
  EXPECT_EQ(console::CompleteHeldRequests(), 0u);
  EXPECT_EQ(V().overlapped.status, 0u);
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  EXPECT_EQ(V().state, kStatsViewFailed);
  EXPECT_EQ(V().lastResult, kStatsGeneralFailure);
  // A reset while pending cancels too.
  ASSERT_EQ(StatsRequestB(kView, 7, 1, 1, kRecords, kSummary), 1u);
  clock_.Advance(1001 * kMsTicks);
  UpdateStatsView(kView);
  ASSERT_EQ(V().state, kStatsViewPending);
  CreateStatsView(kView);
  EXPECT_EQ(console::CompleteHeldRequests(), 0u);
  EXPECT_EQ(V().state, kStatsViewIdle);
}

TEST_F(StatsViewTest, ListsOfUsersBeyondTheRequestsRoomGoToTheViewsListAndBeyond100AreCut) {
  // 14 ids fill the request's area; 15 go to the view's own list.
  for (uint32_t i = 0; i < 110; ++i) WriteBE<uint64_t>(kIds + 8 * i, 0x0009000000001000 + i + 1);
  ASSERT_EQ(StatsRequestForUsers(kView, 7, kIds, 14, kRecords, kSummary), 1u);
  EXPECT_EQ(V().request.userIds[13], 0x000900000000100Eu);
  EXPECT_EQ(V().request.userCount, 14u);
  CreateStatsView(kView);
  // 101 ids: the first 100 are read; nothing past the view is written.
  const uint32_t after = kView + sizeof(StatsView);
  Claim(after, 64);
  std::memset(base() + after, 0x5A, 64);
  ASSERT_EQ(StatsRequestForUsers(kView, 7, kIds, 101, kRecords, kSummary), 1u);
  EXPECT_EQ(V().request.userCount, 100u);
  EXPECT_EQ(V().users[99], 0x0009000000001064u);
  EXPECT_EQ(V().request.userIds[0], 0u);  // the request's own area is not used
  for (int i = 0; i < 64; ++i) ASSERT_EQ(base()[after + i], 0x5A) << i;
  Row(7, 0x0009000000001001, -3, {});
  Row(7, 0x0009000000001064, -1, {});
  Row(7, 0x0009000000001065, -2, {});  // the 101st: cut
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 2u);
  EXPECT_EQ(RecordIds(2), (std::vector<uint64_t>{0x0009000000001064, 0x0009000000001001}));
  EXPECT_EQ(Rec(0).rank, 1);
  EXPECT_EQ(Rec(1).rank, 3);
}

// Results buffers written by the test, copied through the completion.
class CraftedResults : public StatsViewTest {
 protected:
  // A view record at +8 with `rows` rows of 8 columns from +24.
  struct R {
    uint32_t rank;
    uint32_t column7;
  };
  void Write(const std::vector<R>& rows, uint32_t total, uint32_t rows_returned) {
    std::memset(base() + kCrafted, 0, 0x4000);
    WriteBE<uint32_t>(kCrafted, 1);
    WriteBE<uint32_t>(kCrafted + 4, kCrafted + 8);
    WriteBE<uint32_t>(kCrafted + 8 + 4, total);
    WriteBE<uint32_t>(kCrafted + 8 + 8, rows_returned);
    const uint32_t first = kCrafted + 24;
    WriteBE<uint32_t>(kCrafted + 8 + 12, first);
    uint32_t columns = first + 48 * uint32_t(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const uint32_t row = first + 48 * uint32_t(i);
      WriteBE<uint64_t>(row, 0x100 + i);
      WriteBE<uint32_t>(row + 8, rows[i].rank);
      WriteBE<uint32_t>(row + 44, columns);
      WriteBE<uint32_t>(columns + 24 * 5 + 16, rows[i].column7);
      WriteBE<uint32_t>(columns + 24 * 0 + 16, 1000 + uint32_t(i));  // column 2: the row's position
      columns += 24 * 8;
    }
    size_ = columns - kCrafted;
  }
  void Complete(uint32_t requested) {
    V().results = kCrafted;
    V().resultsSize = size_;
    V().records = kRecords;
    V().summary = kSummary;
    V().requestedCount = requested;
    CompleteStatsRead(kView);
    V().results = 0;  // the test's buffer: not the view's to free
  }
  uint32_t size_ = 0;
};

TEST_F(CraftedResults, RowsAreCopiedByTheirRulesInsideTheBuffer) {
  struct Case {
    const char* name;
    std::vector<R> rows;
    uint32_t returned;
    uint32_t requested;
    std::vector<int32_t> ranks;      // of the records, in order
    std::vector<int32_t> positions;  // the source row of each record (column 2 - 1000)
  } cases[] = {
      {"descending ranks are stored ascending", {{9, 0}, {5, 0}, {2, 0}}, 3, 3, {2, 5, 9}, {2, 1, 0}},
      {"rank 0 rows are left out and the rest move up", {{0, 0}, {4, 0}, {0, 0}, {6, 0}}, 4, 4, {4, 6}, {1, 3}},
      {"only the requested count is looked at", {{1, 0}, {2, 0}, {3, 0}}, 3, 2, {1, 2}, {0, 1}},
      {"only the rows returned are looked at", {{1, 0}, {2, 0}, {3, 0}}, 1, 3, {1}, {0}},
      {"equal ranks are all kept in their order", {{3, 0}, {1, 0}, {3, 0}, {1, 0}}, 4, 4, {1, 1, 3, 3}, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    std::memset(base() + kRecords, 0xEE, 8 * kStatsRecordBytes);
    Write(c.rows, 77, c.returned);
    Complete(c.requested);
    EXPECT_EQ(V().state, kStatsViewDone) << c.name;
    EXPECT_EQ(Copied(), c.ranks.size()) << c.name;
    EXPECT_EQ(Total(), 77u) << c.name;
    for (std::size_t i = 0; i < c.ranks.size(); ++i) {
      EXPECT_EQ(Rec(uint32_t(i)).rank, c.ranks[i]) << c.name << " " << i;
      EXPECT_EQ(Rec(uint32_t(i)).column2, 1000 + c.positions[i]) << c.name << " " << i;
    }
  }
  // Column 7: bits 31 and 30 apart from the low 30 bits.
  struct Bits {
    uint32_t column7;
    int32_t low;
    uint8_t bit31, bit30;
  } bits[] = {{0xC0000005, 5, 1, 1}, {0x80000005, 5, 1, 0}, {0x40000005, 5, 0, 1}, {0x3FFFFFFF, 0x3FFFFFFF, 0, 0}};
  for (const Bits& b : bits) {
    Write({{1, b.column7}}, 1, 1);
    Complete(1);
    EXPECT_EQ(Rec(0).column7, b.low) << std::hex << b.column7;
    EXPECT_EQ(Rec(0).column7Bit31, b.bit31) << std::hex << b.column7;
    EXPECT_EQ(Rec(0).column7Bit30, b.bit30) << std::hex << b.column7;
  }
}

TEST_F(CraftedResults, ResultsWithoutAViewOrWithRowsOutsideTheBufferCopyNothingOutside) {
  // No view record: done, nothing copied, the summary as it was.
  Write({{1, 0}}, 1, 1);
  WriteBE<uint32_t>(kCrafted + 4, 0);
  WriteBE<uint32_t>(kSummary, 0xAAAA);
  WriteBE<uint32_t>(kSummary + 4, 0xBBBB);
  Complete(1);
  EXPECT_EQ(V().state, kStatsViewDone);
  EXPECT_EQ(Total(), 0xAAAAu);
  EXPECT_EQ(Copied(), 0xBBBBu);
  EXPECT_EQ(V().records, kRecords);  // left set
  // A view record outside the buffer: the same.
  Write({{1, 0}}, 1, 1);
  WriteBE<uint32_t>(kCrafted + 4, kCrafted + size_);
  Complete(1);
  EXPECT_EQ(Copied(), 0xBBBBu);
  // A row count beyond the buffer: only the rows inside are read.
  Write({{1, 0}, {2, 0}}, 2, 2);
  WriteBE<uint32_t>(kCrafted + 8 + 8, 1000);
  Complete(1000);
  EXPECT_EQ(Copied(), 2u);
  // A row whose columns lie outside: it and the rows after it are not read.
  Write({{1, 0}, {2, 0}, {3, 0}}, 3, 3);
  WriteBE<uint32_t>(kCrafted + 24 + 48 + 44, 0xFFFFFF00);
  Complete(3);
  EXPECT_EQ(Copied(), 1u);
}

TEST(StatsViewIds, GroupAndSlotGiveTheViewId) {
  EXPECT_EQ(StatsViewIdFor(0, 0), 4u);
  EXPECT_EQ(StatsViewIdFor(3, 2), 21u);
  EXPECT_EQ(StatsViewIdFor(1, 4), 13u);
}

TEST_F(StatsViewTest, ARequestByRank0ReadsAroundThePivotAndTheSpecsNameTheirColumns) {
  ASSERT_EQ(StatsRequestB(kView, 9, 0, 3, kRecords, kSummary), 1u);
  EXPECT_EQ(V().request.kind, 0);
  EXPECT_EQ(V().request.firstRank, 0u);
  EXPECT_EQ(V().request.pivot, 0u);
  // A pivot without a row: done with nothing copied.
  Row(9, kA, 5, {});
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(Copied(), 0u);
  EXPECT_EQ(V().spec.viewId, 9u);
  EXPECT_EQ(V().spec.columnCount, 8u);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(V().spec.columnIds[i], 2 + i);
  EXPECT_EQ(V().spec.columnIds[8], 0);
  ASSERT_EQ(StatsRequestC(kView, kA, 1, kRatings, kSummary), 1u);
  ASSERT_EQ(Run(), kStatsViewDone);
  EXPECT_EQ(V().spec.viewId, kRatingViewId);
  EXPECT_EQ(V().spec.columnCount, 3u);
  EXPECT_EQ(V().spec.columnIds[0], 1);
  EXPECT_EQ(V().spec.columnIds[2], 3);
  EXPECT_EQ(V().spec.columnIds[3], 0);
}

}  // namespace
