// The matchmaking search (its buffer, its argument arrays, the service's
// filter), the upkeep step that runs only under the online flag, its colour
// fade and buffer releases, and the statistics write of every player.
#include <cstring>
#include <string>
#include <vector>

#include "console/online_service.h"
#include "console/online_services.h"
#include "console/timing.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_stats.h"
#include "host_test.h"
#include "session_consoles.h"

namespace {

using namespace game;

constexpr uint32_t kLists = 0x40500000;

class SearchUpkeep : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    Claim(kLists, 0x4000);
    Claim(kOnlineFlagAddress, 1);
    // With the flag clear, StepSessionUpkeep leaves the reliable channel alone until a test sets
    // it.
    Store<uint8_t>(kOnlineFlagAddress, 0);
  }
  void TearDown() override {
    // The service is closed while dir_, which holds its database file, still exists: members are
    // destroyed only after TearDown has run.
    console::CloseOnlineService();
    vk8test::SessionConsoles::TearDown();
  }
  // Turns the process into another console by replacing the profile of user 0 and the loopback
  // address together. It does not choose a transport, so the caller must pass the matching one,
  // host_ or client_, to the calls that follow.
  void As(uint64_t id, const char* name, const char* address) {
    console::UserProfile p;
    p.signin_state = console::kSignedInOnline;
    p.xuid = id;
    p.name = name;
    console::SetUserProfile(0, p);
    vk8test::LoopbackConsoles::Become(address);
  }
  // Contexts at kLists, properties (32-bit values) after them.
  static uint32_t Contexts(std::vector<std::pair<uint32_t, uint32_t>> list) {
    // Each pair takes eight bytes, id first and value second, so the second pair starts at kLists
    // + 8. Every call writes from the start again and replaces the previous list.
    for (uint32_t i = 0; i < list.size(); ++i) {
      Store<uint32_t>(kLists + 8 * i, list[i].first);
      Store<uint32_t>(kLists + 8 * i + 4, list[i].second);
    }
    return kLists;
  }
  vk8test::TempDir dir_;
};

TEST_F(SearchUpkeep, ASearchAllocatesItsOwnSizeAndFindsOnlyMatchingOpenSessions) {
  ASSERT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
  As(kHostId, "Host", "127.0.0.2");
  bool busy = false;
  // This value decides the match: a search asking for 0x800A = 1 finds the host's session, one
  // asking for 0 does not.
  ASSERT_TRUE(console::StoreUserContext(kHostId, 0x800A, 1, &busy));
  CreateHostSession(host_, 3, 2, 0, 1, 0);
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  As(kClientId, "Client", "127.0.0.3");
  // Ten results asked: 8 + 10 x 894 bytes, whatever the service said.
  RunSessionRequest(client_, 1, 0, Contexts({{0x800A, 1}}), 0, 10, 0);
  EXPECT_EQ(T(client_).searchSize, 8948u);
  EXPECT_EQ(PollSearchRequest(client_), 1u) << "complete at once: the first poll tells";
  EXPECT_EQ(Load<uint32_t>(T(client_).searchResults), 1u);
  // Another game type finds nothing.
  RunSessionRequest(client_, 1, 0, Contexts({{0x800A, 0}}), 0, 10, 0);
  // 5 is the answer of a search that ran and found no session, unlike 2 and 4 below, where the
  // request itself fails.
  EXPECT_EQ(PollSearchRequest(client_), 5u);
  // A query that is not the title's fails the size query: 2, and nothing is
  // allocated (the last search's buffer stays).
  const uint32_t buffer = T(client_).searchResults;
  RunSessionRequest(client_, 0, 0, 0, 0, 10, 7);
  EXPECT_EQ(PollSearchRequest(client_), 2u);
  // The old address alone shows that the failure came before the step that replaces the buffer.
  EXPECT_EQ(T(client_).searchResults, buffer);
  EXPECT_EQ(T(client_).searchError, 87u);
  // More contexts than the arrays hold: 4.
  RunSessionRequest(client_, 17, 0, kLists, 0, 10, 0);
  EXPECT_EQ(PollSearchRequest(client_), 4u);
  // The host's delete takes its session out of the searches.
  As(kHostId, "Host", "127.0.0.2");
  // The process must be the host again before its transport closes, and the client again before
  // the next search.
  CloseSessionTransport(host_);
  As(kClientId, "Client", "127.0.0.3");
  // No context is given this time, so the game type cannot be what hides the session; 5 then means
  // that it is really gone.
  RunSessionRequest(client_, 0, 0, 0, 0, 10, 0);
  EXPECT_EQ(PollSearchRequest(client_), 5u);
}

// A session whose public and private places add up past 2^32 is open: the
// service's full test does not wrap the sum round to a small one. The
// result gives its counts (+76 properties, +80 contexts) before its list
// addresses (+84, +88), as the lobby and the online manager read them.
TEST_F(SearchUpkeep, ASessionOfTheLargestPublicCountIsNotTakenAsFull) {
  ASSERT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
  As(kHostId, "Host", "127.0.0.2");
  bool busy = false;
  ASSERT_TRUE(console::StoreUserContext(kHostId, 0x800A, 1, &busy));
  // In 32 bits 0xFFFFFFFF + 1 wraps to 0, and a session with 0 places would look full and be left
  // out of the results.
  CreateHostSession(host_, 0xFFFFFFFFu, 1, 0, 1, 0);
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  As(kClientId, "Client", "127.0.0.3");
  RunSessionRequest(client_, 1, 0, Contexts({{0x800A, 1}}), 0, 10, 0);
  EXPECT_EQ(PollSearchRequest(client_), 1u);
  const uint32_t buffer = T(client_).searchResults;
  ASSERT_EQ(Load<uint32_t>(buffer), 1u);
  // The buffer starts with the number of results, followed at +4 by the address of the first one.
  const uint32_t result = Load<uint32_t>(buffer + 4);
  EXPECT_EQ(Load<uint32_t>(result + 76), 0u) << "no property asked";
  EXPECT_EQ(Load<uint32_t>(result + 80), 1u) << "one context";
  EXPECT_EQ(Load<uint32_t>(result + 84), 0u);
  const uint32_t context = Load<uint32_t>(result + 88);
  // The address is checked before it is read: the whole eight-byte context must lie between the
  // buffer's start and its end.
  ASSERT_GE(context, buffer);
  ASSERT_LE(context + 8, buffer + T(client_).searchSize) << "inside the buffer";
  EXPECT_EQ(Load<uint32_t>(context), 0x800Au);
  EXPECT_EQ(Load<uint32_t>(context + 4), 1u);
}

TEST_F(SearchUpkeep, TheFoundCountIsTakenAtMostTheResultsAsked) {
  As(kHostId, "Host", "127.0.0.2");
  CreateHostSession(host_, 3, 2, 0, 1, 0);
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  As(kClientId, "Client", "127.0.0.3");
  // Holding the request leaves a gap between its completion and the poll that reads it, in which
  // the test can change the count.
  console::HoldSessionRequests(true);
  RunSessionRequest(client_, 0, 0, 0, 0, 2, 0);
  EXPECT_EQ(PollSearchRequest(client_), 0u) << "pending";
  console::CompleteHeldSessionRequests();
  Store<uint32_t>(T(client_).searchResults, 40);  // the service claims 40
  EXPECT_EQ(PollSearchRequest(client_), 1u);
  // The buffer was sized for two results, so the poll writes the count back as 2. A reader
  // trusting 40 would run past its end.
  EXPECT_EQ(Load<uint32_t>(T(client_).searchResults), 2u);
  // Releasing: once, then nothing.
  FreeTransportSearchResults(client_);
  EXPECT_EQ(T(client_).searchResults, 0u);
  // The release writes to the event log when it has something to free, so an unchanged index shows
  // that the second call returned early.
  const uint32_t log = GuestRef<OnlineEventLog>(OnlineEventLogPointer())->nextIndex;
  FreeTransportSearchResults(client_);
  EXPECT_EQ(GuestRef<OnlineEventLog>(OnlineEventLogPointer())->nextIndex, log) << "a second release does nothing";
}

TEST_F(SearchUpkeep, ReliableResendsRunOnlyWhileTheOnlineFlagIsSet) {
  Claim(0x40600000, kMaxMessageWireLength);
  std::memset(GuestToHost(0x40600000), 0, kMaxMessageWireLength);
  PrepareMessageOfType(0x40600000, kMessageTypeSessionStart);
  SendSessionMessage(host_, 0x40600000, kClientAddress);
  const uint32_t sent = PacketsSent(host_);
  // Ten steps of 501 ms make 5010 ms, past both the 500 ms resend limit and the 4000 ms expiry, so
  // only the clear flag can explain that nothing happens.
  for (int i = 0; i < 10; ++i) {
    AdvanceMs(501);
    StepSessionUpkeep(host_);
  }
  EXPECT_EQ(PacketsSent(host_), sent) << "no resend";
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 1u) << "and no expiry";
  const uint32_t prints = DebugScreenPrintCount();
  Store<uint8_t>(kOnlineFlagAddress, 1);
  // The message's age kept growing while the flag was clear, so the first step with it set gives
  // the message up at once.
  StepSessionUpkeep(host_);
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 0u) << "given up: 5 s old";
  EXPECT_GT(DebugScreenPrintCount(), prints) << "the status lines";
}

TEST_F(SearchUpkeep, TheColourFadesFromGreenToBlackOverTwoSeconds) {
  // The second argument is the moment the fade began, and the age is the time since then. At 1000
  // of 2000 ms green is 255 / 2 = 127.5, cut to 127 or 0x7F; from 2000 ms on it stays at 0, and
  // alpha stays at 0xFF throughout.
  const uint32_t now = console::GetTickCount();
  EXPECT_EQ(AgeFadeColour(host_, now), 0xFF00FF00u);
  EXPECT_EQ(AgeFadeColour(host_, now - 1000), 0xFF007F00u);
  EXPECT_EQ(AgeFadeColour(host_, now - 2000), 0xFF000000u);
  EXPECT_EQ(AgeFadeColour(host_, now - 3000), 0xFF000000u);
}

// Adds what a statistics write needs: player records and a write state in guest memory, an online
// manager, and a session created by the host through an open service.
class StatsWrite : public SearchUpkeep {
 protected:
  static constexpr uint32_t kRecords = 0x40700000;
  static constexpr uint32_t kState = 0x40710000;
  void SetUp() override {
    SearchUpkeep::SetUp();
    Claim(kRecords, 0x1000);
    Claim(kState, sizeof(StatsWriteState));
    manager_ = console::OperatorNew(kOnlineManagerSize);
    std::memset(GuestToHost(manager_), 0, kOnlineManagerSize);
    // The code under test finds the manager through this global address, so it must be set before
    // any write is committed or expired.
    Store<uint32_t>(kGameStateOnlineManagerAddress, manager_);
    ASSERT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
    As(kHostId, "Host", "127.0.0.2");
    CreateHostSession(host_, 3, 2, 0, 1, 0);
    ASSERT_EQ(PollHostSessionCreate(host_), 1u);
    session_ = uint32_t(int32_t(T(host_).sessionHandle));
  }
  void TearDown() override {
    // Clears the global address so that nothing reaches this test's manager through it later.
    Store<uint32_t>(kGameStateOnlineManagerAddress, 0);
    SearchUpkeep::TearDown();
  }
  static PlayerStatsRecord& Record(uint32_t i) {
    return *GuestRef<PlayerStatsRecord>(kRecords + i * uint32_t(sizeof(PlayerStatsRecord)));
  }
  // Fills n records that are easy to tell apart: record 2 has user id 0x502, value 1 of -3 and
  // value 2 of 0x80000002. The negative value exposes a missing sign extension and the set top bit
  // exposes the effect of the flag. The records must fit in the 0x1000 bytes claimed.
  void Players(uint32_t n) {
    std::memset(GuestToHost(kRecords), 0, 0x1000);
    for (uint32_t i = 0; i < n; ++i) {
      Record(i).userId = 0x500 + i;
      Record(i).leaderboardValue1 = -int32_t(i) - 1;
      Record(i).leaderboardValue2 = 0x80000000u | i;
    }
  }
  uint32_t manager_ = 0;
  uint32_t session_ = 0;
};

TEST_F(StatsWrite, EveryPlayerGetsTheSkillViewAndTheTitlesView) {
  Claim(0x40720000, 0x2000);
  const uint32_t views = 0x40720000, properties = 0x40720400, ids = 0x40721000;
  Players(2);
  Record(0).relativeScore = -3;
  Record(0).team = 2;
  Record(0).contextValue = 9;
  Record(0).leaderboardValue3 = 77;
  Record(0).flag = 2;  // bit 0 clear: bit 31 of value 2 becomes 0
  Record(1).flag = 1;
  Record(1).leaderboardValue2 = 5;
  // Each player takes two views and six properties in a row: two properties for the skill view,
  // then four for the title's view. Player 1 therefore owns views 2 and 3 and properties 6 to 11.
  BuildStatsViews(kRecords, 2, views, properties, ids);
  const auto view = [&](uint32_t v) { return *GuestRef<console::XSessionViewProperties>(views + 12 * v); };
  // A property is 24 bytes long, with its id at +0, its type byte at +8 and its value at +16.
  const auto property = [&](uint32_t p) { return properties + 24 * p; };
  EXPECT_EQ(view(0).viewId, 0xFFFF0000u);
  EXPECT_EQ(view(0).propertyCount, 2u);
  EXPECT_EQ(view(0).properties, property(0));
  EXPECT_EQ(view(1).viewId, 155u);
  EXPECT_EQ(view(1).propertyCount, 4u);
  EXPECT_EQ(view(1).properties, property(2));
  // View 3 is player 1's title view: it skips player 0's six properties and the two of player 1's
  // skill view, 6 + 2 = 8.
  EXPECT_EQ(view(3).properties, property(8));
  // Each row gives a property's id and type byte. Type 2 marks the 64-bit value, which is why
  // value 1 is read back below as eight bytes.
  const uint32_t expected[6][2] = {{0x1000800A, 1}, {0x1000800B, 1}, {0x20000030, 2},
                                   {4, 0},          {0x10000031, 1}, {0x10000032, 1}};
  for (uint32_t p = 0; p < 6; ++p) {
    EXPECT_EQ(Load<uint32_t>(property(p)), expected[p][0]) << p;
    EXPECT_EQ(Load<uint8_t>(property(p) + 8), expected[p][1]) << p;
  }
  EXPECT_EQ(Load<int32_t>(property(0) + 16), -3);
  EXPECT_EQ(Load<int32_t>(property(1) + 16), 2);
  EXPECT_EQ(Load<int64_t>(property(2) + 16), -1) << "sign-extended";
  EXPECT_EQ(Load<uint32_t>(property(3) + 16), 9u);
  EXPECT_EQ(Load<uint32_t>(property(4) + 16), 0u) << "flag 2: bit 31 cleared";
  EXPECT_EQ(Load<uint32_t>(property(5) + 16), 77u);
  // Property 10 is player 1's value 2, 6 + 4. The record held 5 and bit 0 of its flag adds the top
  // bit.
  EXPECT_EQ(Load<uint32_t>(property(10) + 16), 0x80000005u) << "flag 1: bit 31 set";
  EXPECT_EQ(Load<uint64_t>(ids + 8), 0x501u);
}

TEST_F(StatsWrite, TheWriteTriesEveryPlayerAndKeepsTheLastFailure) {
  ClearStatsWriteState(kState);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->screenMark, -1);
  // A count of zero is a success, not an error: the state still moves on to written and the
  // manager's local player still goes to state 8.
  EXPECT_EQ(CommitSessionStats(kState, session_, 0, kRecords), 1u) << "nobody: nothing written";
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->state, kStatsStateWritten);
  EXPECT_EQ(OnlineManagerAt(manager_).base.localPlayer.state, 8);
  // Players 1 and 3 of 4 fail: player 3's code, the others still written.
  Players(4);
  // Two different codes show which failure is kept. Player 1 fails with 1627, the loop goes on,
  // and player 3's 170 replaces it.
  console::FailStatsWritesFor(0x501, 1627);
  console::FailStatsWritesFor(0x503, 170);
  ClearStatsWriteState(kState);
  EXPECT_EQ(CommitSessionStats(kState, session_, 4, kRecords), 0u);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->state, kStatsStateFailed);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->lastResult, 170u);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->written, 0);
  for (uint64_t id : {0x500ull, 0x502ull}) {
    const auto rows = console::StoredLeaderboardRowOf(155, id);
    // The lookup may return no value at all, so this must hold before the rows are read through
    // it.
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 1u) << id;
  }
  EXPECT_TRUE(console::StoredLeaderboardRowOf(155, 0x501)->empty());
  // Fifteen asked: fourteen written, logged.
  console::ResetOnlineServices();
  Players(15);
  // This call returns a result code, where 0 means that no write failed, whereas
  // CommitSessionStats returns 1 for success. The injected failures no longer apply after the
  // reset.
  EXPECT_EQ(WriteSessionStatsForPeers(session_, 15, kRecords), 0u);
  EXPECT_EQ(console::StoredLeaderboardRowOf(155, 0x500 + 13)->size(), 1u);
  // Players are counted from 0, so number 13 is the fourteenth and last one written, and number 14
  // is left out.
  EXPECT_TRUE(console::StoredLeaderboardRowOf(155, 0x500 + 14)->empty());
  EXPECT_EQ(LogLines("statistics of 15 players asked"), 1u);
}

TEST_F(StatsWrite, AWriteIsAbandonedOnceTheSessionIsGone) {
  Players(1);
  ClearStatsWriteState(kState);
  ASSERT_EQ(CommitSessionStats(kState, session_, 1, kRecords), 1u);
  OnlineManagerAt(manager_).base.state = 1;
  ExpireStatsWriteState(kState);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->state, kStatsStateWritten) << "state 1: still in session";
  // Online states 0 and 4 both count as having left the session, so a finished write is marked
  // abandoned and its written mark is cleared.
  for (int32_t online : {0, 4}) {
    OnlineManagerAt(manager_).base.state = online;
    ExpireStatsWriteState(kState);
    EXPECT_EQ(GuestRef<StatsWriteState>(kState)->state, kStatsStateAbandoned) << online;
    EXPECT_EQ(GuestRef<StatsWriteState>(kState)->written, 0);
  }
  // A failed write is not turned into an abandoned one: the screens would
  // read it as done.
  GuestRef<StatsWriteState>(kState)->state = kStatsStateFailed;
  GuestRef<StatsWriteState>(kState)->lastResult = 0x80004005;
  // The manager is still in state 4 from the loop, so the session counts as gone; only the failed
  // state keeps this call from changing anything, and the error code survives with it.
  ExpireStatsWriteState(kState);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->state, kStatsStateFailed);
  EXPECT_EQ(GuestRef<StatsWriteState>(kState)->lastResult, 0x80004005u);
}

}  // namespace
