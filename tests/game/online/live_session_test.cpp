/*
 * Runs the live session's state machine against a simulated console service whose answers each
 * test sets in advance. A session passes through create, join and start, then reads the stored
 * rating and writes a result if it is good enough, and at the end runs through end, leave and
 * delete. Each step either completes inside the call or leaves a pending state that
 * UpdateLiveSession advances, so tests issue a request, poll, and compare the states seen.
 * Session, write parameters and stats view live at fixed guest addresses that all tests share, so
 * the fixture constructs them before each test and closes them after it.
 */
#include "game/online/live_session.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/status.h"
#include "console/user_services.h"
#include "online_user_fixture.h"

namespace {

using namespace game;
using console::SessionCall;

constexpr uint32_t kSession = kGlobalLiveSession;
constexpr uint32_t kParams = kGlobalStatsWriteParams;
constexpr uint32_t kLiveSessionRecords = 0x40400000;
constexpr uint32_t kLiveSessionSummary = 0x40410000;
constexpr uint32_t kLiveSessionIds = 0x40420000;
// Clock ticks per millisecond, used to move the test clock past the stats view's waiting time.
constexpr uint64_t kLiveSessionMsTicks = 50'000;

class LiveSessionTest : public vk8test::OnlineUserTest {
 protected:
  // The memory is claimed before anything is constructed in it. The view's handle is set to its
  // no-handle value ahead of CreateStatsView, since claimed memory holds no meaningful handle yet.
  void SetUp() override {
    OnlineUserTest::SetUp();
    Claim(kSession, sizeof(LiveSession));
    Claim(kParams, sizeof(StatsWriteParams));
    Claim(kGlobalStatsView, sizeof(StatsView));
    Claim(kLiveSessionRecords, 10 * kStatsRecordBytes);
    Claim(kLiveSessionSummary, 8);
    Claim(kLiveSessionIds, 64);
    ConstructLiveSession(kSession);
    StatsViewAt(kGlobalStatsView).handle = kNoStatsHandle;
    CreateStatsView(kGlobalStatsView);
    ResetStatsWriteParams(kParams);
  }
  // Held requests are released first, so that the hold does not carry over into the next test.
  // Session and view are closed while their guest memory still exists, that is before the base
  // class tears down.
  void TearDown() override {
    console::HoldSessionRequests(false);
    CloseLiveSession(kSession);
    DestroyStatsView(kGlobalStatsView);
    OnlineUserTest::TearDown();
  }
  LiveSession& S() { return LiveSessionAt(kSession); }
  StatsWriteParams& P() { return *GuestRef<StatsWriteParams>(kParams); }
  // Polls until the state stops moving; the states passed through.
  std::vector<int32_t> Poll() {
    // The list starts with the state on entry and gains an entry only when the state changes, so a
    // state that lasts several updates appears once. Twelve updates are more than any chain here
    // needs; a stuck chain ends the loop with its pending state last.
    std::vector<int32_t> seen{S().state};
    for (int i = 0; i < 12; ++i) {
      UpdateLiveSession(kSession);
      if (S().state != seen.back()) seen.push_back(S().state);
    }
    return seen;
  }
  void CreateAtOnce() {
    // An answer of 0 means the call completed at once, so the whole chain runs inside
    // BeginCreateSession and no update is needed. A failed ASSERT leaves only this helper, not the
    // test that called it.
    console::SetSessionCallResult(SessionCall::kCreate, 0, 0);
    console::SetSessionCallResult(SessionCall::kJoinLocal, 0, 0);
    console::SetSessionCallResult(SessionCall::kStart, 0, 0);
    ASSERT_EQ(BeginCreateSession(kSession), 1u);
    ASSERT_EQ(S().state, kSessionStarted);
  }
  void Times(int32_t t1, int32_t t2, int32_t t3) {
    // The reset comes first because it clears every field, including the ones set below. The three
    // details, the region and the second context all differ, so a column written in the wrong
    // place is noticed.
    ResetStatsWriteParams(kParams);
    P().viewId = 7;
    P().region = 11;
    P().context2 = 22;
    P().time1 = t1;
    P().time2 = t2;
    P().time3 = t3;
    P().detail1 = 0x51;
    P().detail2 = 0x52;
    P().detail3 = 0x53;
  }
  std::optional<console::LeaderboardRow> OwnRow(uint32_t view = 7) {
    auto rows = console::StoredLeaderboardRowOf(view, own_);
    // No stored answer and an answer without rows both count as no row.
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
  }
  // Columns are counted from 1 here and stored from 0, with their value in big-endian byte order.
  // A missing column makes at() throw instead of reading past the end.
  static uint32_t Column(const console::LeaderboardRow& r, std::size_t n) {
    const auto& b = r.columns.at(n - 1).bytes;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
  std::vector<SessionCall> Calls() {
    std::vector<SessionCall> calls;
    for (const auto& c : console::SessionCalls()) calls.push_back(c.call);
    return calls;
  }
  vk8test::TestClock clock_{50'000'000};
};

TEST_F(LiveSessionTest, TheCreateChainRunsThroughItsPendingStatesOrAtOnceToStarted) {
  ASSERT_EQ(BeginCreateSession(kSession), 1u);
  // The chain marker is 1 while the create steps follow one another and returns to 0 when the
  // chain ends, in success or failure.
  EXPECT_EQ(S().chain, 1);
  EXPECT_EQ(Poll(), (std::vector<int32_t>{kSessionCreatePending, kSessionJoinPending, kSessionStartPending,
                                          kSessionStarted}));
  EXPECT_EQ(S().chain, 0);
  EXPECT_NE(S().handle, kNoSessionHandle);
  EXPECT_EQ(S().userIndex, 0);
  EXPECT_EQ(S().userId, own_);
  EXPECT_EQ(console::StoredUserContext(own_, kGameTypeContext), 1u);
  // Join and start may only be issued once the step before has completed, so the order of the
  // recorded calls matters as much as their number.
  EXPECT_EQ(Calls(), (std::vector<SessionCall>{SessionCall::kCreate, SessionCall::kJoinLocal, SessionCall::kStart}));
  EXPECT_EQ(console::SessionCalls().front().flags, console::kSessionUsesStats);

  // All three completing at once: started inside the one call.
  ClearLiveSession(kSession);
  EXPECT_EQ(S().handle, kNoSessionHandle);
  CreateAtOnce();
  EXPECT_EQ(S().chain, 0);
  EXPECT_EQ(S().pending, 0);
}

TEST_F(LiveSessionTest, CreateFailuresEndTheChainInTheirFailedState) {
  struct Case {
    const char* name;
    SessionCall call;
    uint32_t answer, status;
    int32_t state;
    uint32_t last;
  } cases[] = {
      {"create refused", SessionCall::kCreate, 1627, 0, kSessionCreateFailed, 1627},
      {"join ends failed", SessionCall::kJoinLocal, 997, 1627, kSessionJoinFailed, 0x8007065B},
      {"start refused", SessionCall::kStart, 87, 0, kSessionStartFailed, 87},
  };
  for (const Case& c : cases) {
    console::ResetOnlineServices();
    ClearLiveSession(kSession);
    // The answer is set after the services are reset, since the reset drops answers set earlier.
    // Steps without an answer of their own go through their pending state and succeed.
    console::SetSessionCallResult(c.call, c.answer, c.status);
    BeginCreateSession(kSession);
    Poll();
    EXPECT_EQ(S().state, c.state) << c.name;
    EXPECT_EQ(S().lastResult, c.last) << c.name;
    EXPECT_EQ(S().chain, 0) << c.name;
    EXPECT_EQ(IsLiveSessionFailed(kSession), 1u) << c.name;
  }
  // Nobody signed in online: no call at all.
  console::ResetOnlineServices();
  ClearLiveSession(kSession);
  SignOut();
  EXPECT_EQ(BeginCreateSession(kSession), 0u);
  EXPECT_EQ(S().state, kSessionCreateFailed);
  EXPECT_EQ(S().lastResult, kSessionGeneralFailure);
  EXPECT_TRUE(console::SessionCalls().empty());
}

// Each write the console completes says so once with its view; a result
// not written (the stored rating better) says nothing.
TEST_F(LiveSessionTest, AResultIsWrittenUnlessTheStoredRatingIsBetterAndReadsBackThroughTheStatsView) {
  vk8test::LogCapture capture;
  // Counts the matching lines and then empties the capture, so each call reports only the writes
  // since the previous one.
  const auto written = [&] {
    const auto lines = capture.Lines();
    const int n = int(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l == "core|info|[online] statistics written: view 7";
    }));
    capture.Clear();
    return n;
  };
  CreateAtOnce();
  // No stored rating: written, with the ten properties in order.
  Times(1000, 2000, 3000);
  // The two flags take the top bits of the third detail. With all of its bits set going in, flag31
  // = 1 keeps bit 31 and flag30 = 0 clears bit 30, which gives 0xBFFFFFFF in column 7.
  P().flag31 = 1;
  P().flag30 = 0;
  P().detail3 = 0xFFFFFFFF;
  ASSERT_EQ(SubmitLiveSessionStats(kSession, kParams), 1u);
  // The stored rating is read before anything is written, because the decision to write depends on
  // it.
  EXPECT_EQ(Poll(), (std::vector<int32_t>{kSessionReadPending, kSessionWritePending, kSessionWritten}));
  EXPECT_EQ(IsStatsWriteIssued(kSession), 1u);
  EXPECT_EQ(written(), 1);
  auto row = OwnRow();
  ASSERT_TRUE(row);
  // The rating is the negated sum of the three times, -(1000 + 2000 + 3000), so a faster run has
  // the higher rating.
  EXPECT_EQ(row->rating, -6000);
  const std::vector<uint32_t> expected = {6000, 1000, 2000, 3000, 0x51, 0x52, 0xBFFFFFFF, 11, 22};
  ASSERT_EQ(row->columns.size(), expected.size());
  for (std::size_t n = 1; n <= expected.size(); ++n) EXPECT_EQ(Column(*row, n), expected[n - 1]) << n;
  EXPECT_EQ(row->columns[7].type, 0);  // contexts
  EXPECT_EQ(row->columns[0].type, 1);

  struct Case {
    const char* name;
    int32_t t1, t2, t3;
    int64_t stored_after;
    uint8_t issued;
  } cases[] = {
      {"a slower time is not written", 2000, 2000, 3000, -6000, 0},
      {"an equal rating is written", 3000, 2000, 1000, -6000, 1},
      {"a faster time is written", 1000, 1000, 1000, -3000, 1},
  };
  for (const Case& c : cases) {
    Times(c.t1, c.t2, c.t3);
    ASSERT_EQ(SubmitLiveSessionStats(kSession, kParams), 1u) << c.name;
    Poll();
    // The state ends as written even when the result was dropped. Only the issued flag and the log
    // line tell the two outcomes apart.
    EXPECT_EQ(S().state, kSessionWritten) << c.name;
    EXPECT_EQ(IsStatsWriteIssued(kSession), c.issued) << c.name;
    EXPECT_EQ(written(), c.issued) << c.name;
    row = OwnRow();
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->rating, c.stored_after) << c.name;
  }
  // The equal write carried its own times.
  Times(3000, 2000, 999);
  console::StoreStatsRow(7, own_, 0, {}, nullptr);  // a stored rating of 0: always written
  ASSERT_EQ(SubmitLiveSessionStats(kSession, kParams), 1u);
  Poll();
  // 0 is higher than any negated time, so a plain comparison would have dropped this result. A
  // stored 0 counts as no rating.
  EXPECT_EQ(OwnRow()->rating, -5999);
  EXPECT_EQ(written(), 1);

  // The stats view reads the row back: by rank, around the user, for users.
  console::StoreStatsRow(7, 0x0009000000000001, -1000, {}, nullptr);
  const uint32_t view = kGlobalStatsView;
  auto run = [&] {
    for (int i = 0; i < 3; ++i) {
      // Each round moves the clock just over a second, 1001 ms, and updates the view twice, since
      // a request needs both elapsed time and several updates to finish.
      clock_.Advance(1001 * kLiveSessionMsTicks);
      UpdateStatsView(view);
      UpdateStatsView(view);
    }
    return GetStatsViewState(view);
  };
  ASSERT_EQ(StatsRequestB(view, 7, 1, 10, kLiveSessionRecords, kLiveSessionSummary), 1u);
  ASSERT_EQ(run(), kStatsViewDone);
  EXPECT_EQ(ReadBE<uint32_t>(kLiveSessionSummary + 4), 2u);
  // Records lie back to back, so the second row starts one record size in. Its column 2 is the
  // first time and column 4 the third.
  const StatsRecord& second = *GuestRef<StatsRecord>(kLiveSessionRecords + kStatsRecordBytes);
  EXPECT_EQ(second.userId, own_);
  EXPECT_EQ(second.rank, 2);
  EXPECT_EQ(second.column2, 3000);
  EXPECT_EQ(second.column4, 999);
  ASSERT_EQ(StatsRequestA(view, 7, own_, 1, kLiveSessionRecords, kLiveSessionSummary), 1u);
  ASSERT_EQ(run(), kStatsViewDone);
  EXPECT_EQ(GuestRef<StatsRecord>(kLiveSessionRecords)->userId, own_);
  // The list of users is read from guest memory, so the id is stored big-endian as 64 bits.
  WriteBE<uint64_t>(kLiveSessionIds, own_);
  ASSERT_EQ(StatsRequestForUsers(view, 7, kLiveSessionIds, 1, kLiveSessionRecords, kLiveSessionSummary), 1u);
  ASSERT_EQ(run(), kStatsViewDone);
  EXPECT_EQ(GuestRef<StatsRecord>(kLiveSessionRecords)->rank, 2);
}

TEST_F(LiveSessionTest, ReadAndWriteFailuresEndInTheirStatesAndTheReadStampsTheStatsView) {
  CreateAtOnce();
  Times(1, 2, 3);
  // The write refused.
  console::SetSessionCallResult(SessionCall::kWriteStats, 1627, 0);
  // Submitting returns 1 because the read could be started. The refusal of the write only shows
  // once polling gets that far.
  EXPECT_EQ(SubmitLiveSessionStats(kSession, kParams), 1u);  // the read started
  Poll();
  EXPECT_EQ(S().state, kSessionWriteFailed);
  EXPECT_EQ(IsStatsWriteIssued(kSession), 0u);
  // The write accepted, then failed: issued, then cleared.
  console::SetSessionCallResult(SessionCall::kWriteStats, 997, 1627);
  SubmitLiveSessionStats(kSession, kParams);
  // Single updates replace Poll here, because the issued flag is set only while the write is
  // pending: the first update finishes the read and issues the write, the second sees it fail and
  // clears the flag.
  UpdateLiveSession(kSession);
  EXPECT_EQ(S().state, kSessionWritePending);
  EXPECT_EQ(IsStatsWriteIssued(kSession), 1u);
  UpdateLiveSession(kSession);
  EXPECT_EQ(S().state, kSessionWriteFailed);
  EXPECT_EQ(IsStatsWriteIssued(kSession), 0u);
  EXPECT_EQ(S().lastResult, 0x8007065Bu);
  // No service: the size query fails; the stats view's clock is stamped.
  StatsViewAt(kGlobalStatsView).startTick = 0;
  console::CloseOnlineService();
  EXPECT_EQ(SubmitLiveSessionStats(kSession, kParams), 0u);
  EXPECT_EQ(S().state, kSessionReadFailed);
  EXPECT_EQ(S().lastResult, console::kErrorFunctionFailed);
  EXPECT_NE(StatsViewAt(kGlobalStatsView).startTick, 0u);
}

TEST_F(LiveSessionTest, TheEndChainEndsLeavesDeletesAndClosesEvenAfterAFailedEnd) {
  CreateAtOnce();
  // Drops the calls recorded while creating, so the list compared below holds only those of the
  // end chain, and also drops the immediate answers, so each step goes through its pending state.
  console::ResetOnlineServices();
  ASSERT_EQ(BeginEndSession(kSession), 1u);
  EXPECT_EQ(Poll(), (std::vector<int32_t>{kSessionEndPending, kSessionLeavePending, kSessionDeletePending,
                                          kSessionDeleted}));
  EXPECT_EQ(S().handle, kNoSessionHandle);
  EXPECT_EQ(S().lastResult, 0u);
  EXPECT_EQ(Calls(), (std::vector<SessionCall>{SessionCall::kEnd, SessionCall::kLeaveLocal, SessionCall::kDelete}));
  // Without a session: nothing, 1.
  EXPECT_EQ(BeginEndSession(kSession), 1u);
  EXPECT_EQ(S().state, kSessionDeleted);

  // A failed end still leaves and deletes.
  ClearLiveSession(kSession);
  CreateAtOnce();
  console::ResetOnlineServices();
  // The end call is accepted and then fails. The chain must go on regardless, otherwise the
  // session handle would never be given up.
  console::SetSessionCallResult(SessionCall::kEnd, 997, 1627);
  BeginEndSession(kSession);
  EXPECT_EQ(Poll(), (std::vector<int32_t>{kSessionEndPending, kSessionLeavePending, kSessionDeletePending,
                                          kSessionDeleted}));
  EXPECT_EQ(Calls(), (std::vector<SessionCall>{SessionCall::kEnd, SessionCall::kLeaveLocal, SessionCall::kDelete}));
  EXPECT_EQ(S().handle, kNoSessionHandle);

  // Nobody online at the end: end and leave are skipped.
  ClearLiveSession(kSession);
  CreateAtOnce();
  console::ResetOnlineServices();
  // Delete is the one call left when nobody is online. Completing it at once lets BeginEndSession
  // reach the final state without polling.
  console::SetSessionCallResult(SessionCall::kDelete, 0, 0);
  SignOut();
  EXPECT_EQ(BeginEndSession(kSession), 1u);
  EXPECT_EQ(S().state, kSessionDeleted);
  EXPECT_EQ(Calls(), (std::vector<SessionCall>{SessionCall::kDelete}));
  EXPECT_EQ(S().handle, kNoSessionHandle);
}

TEST_F(LiveSessionTest, ClosingWithARequestInFlightCancelsIt) {
  console::HoldSessionRequests(true);
  ASSERT_EQ(BeginCreateSession(kSession), 1u);
  ASSERT_EQ(S().state, kSessionCreatePending);
  CloseLiveSession(kSession);
  // Nothing is left for the service to complete, so no late completion can write into the
  // session's overlapped record after the close.
  EXPECT_EQ(console::CompleteHeldSessionRequests(), 0u);
  EXPECT_EQ(S().state, 0);
  EXPECT_EQ(S().pending, 0);
  EXPECT_EQ(S().overlapped.status, 0u);
  // The write parameters reset as the race mode resets them.
  std::memset(base() + kParams, 0xAB, sizeof(StatsWriteParams));
  ResetStatsWriteParams(kParams);
  EXPECT_EQ(P().viewId, -1);
  for (uint32_t i = 4; i < sizeof(StatsWriteParams); ++i) EXPECT_EQ(base()[kParams + i], 0) << i;
}

}  // namespace
