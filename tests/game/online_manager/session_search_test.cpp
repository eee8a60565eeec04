#include <cstring>
#include <utility>
#include <vector>

#include "online_session_fixture.h"

namespace {

using namespace game;
using Lists = vk8test::SearchLists;
using vk8test::SearchResultSpec;

constexpr uint64_t kCutOff = 1'200'000'000;  // 120 s in FILETIME units

class SessionSearch : public vk8test::OnlineSessionTest {
 protected:
  static constexpr uint32_t kBuffer = 0x40100000;
  void SetUp() override {
    OnlineSessionTest::SetUp();
    AllocSearchResults(manager_, 50);
    // The service's requests stay pending until a test ends them.
    console::HoldSessionRequests(true);
  }
  // The transport's result buffer (at kBuffer) and its search status.
  uint32_t SetResults(const std::vector<SearchResultSpec>& results, uint32_t status = 1) {
    return SetSearchResults(kBuffer, results, status);
  }
  // The list as the manager holds it: the result indices, in order.
  std::vector<int32_t> Listed() {
    std::vector<int32_t> indices;
    for (int32_t k = 0; k < B().searchResultCount; ++k) {
      indices.push_back(ReadBE<int32_t>(B().searchResults + 8 * uint32_t(k)));
    }
    return indices;
  }
  // The search as the console's session service was asked it.
  static console::SessionSearchQuery LastSearch() {
    const std::optional<console::SessionSearchQuery> q = console::LastSessionSearch();
    EXPECT_TRUE(q.has_value());
    return q.value_or(console::SessionSearchQuery{});
  }
  static std::size_t Searches() {
    std::size_t n = 0;
    for (const console::SessionCallRecord& r : console::SessionCalls()) n += r.call == console::SessionCall::kSearch;
    return n;
  }
  static Lists Contexts(const console::SessionSearchQuery& s) { return s.contexts; }
  // Each property's first word: only that travels to the service (a 64-bit
  // value keeps its high word).
  static std::vector<std::pair<uint32_t, uint32_t>> Properties(const console::SessionSearchQuery& s) {
    std::vector<std::pair<uint32_t, uint32_t>> p;
    for (const auto& q : s.properties) {
      p.emplace_back(q.id, uint32_t(q.value[0]) << 24 | uint32_t(q.value[1]) << 16 | uint32_t(q.value[2]) << 8 |
                               q.value[3]);
    }
    return p;
  }
  static uint32_t HighWord(uint64_t v) { return uint32_t(v >> 32); }
  static std::array<uint8_t, 8> ValueBytes(const console::SessionSearchQuery& s, std::size_t i) {
    return s.properties.at(i).value;
  }
  // Every setting as a search sends it unless -1.
  void Settings(int32_t game_type, int32_t value) {
    B().gameType = game_type;
    B().gameMode = 4;
    B().totalSlots = value;
    B().sessionProperty2F = value;
    B().context11 = value;
    B().context16 = value;
    M().context12 = value;
    M().context13 = value;
    M().context9 = value;
    M().context10 = value;
    M().context2 = value;
    M().context14 = value;
  }
  uint64_t Now() const { return rex::clock::SystemFileTime(); }
  static std::vector<console::SessionCallRecord> JoinCreates() {
    std::vector<console::SessionCallRecord> creates;
    for (const console::SessionCallRecord& r : console::SessionCalls()) {
      if (r.call == console::SessionCall::kCreate && (r.flags & console::kSessionHostFlag) == 0) creates.push_back(r);
    }
    return creates;
  }
  static std::vector<console::SessionCallRecord> HostCreates() {
    std::vector<console::SessionCallRecord> creates;
    for (const console::SessionCallRecord& r : console::SessionCalls()) {
      if (r.call == console::SessionCall::kCreate && (r.flags & console::kSessionHostFlag) != 0) creates.push_back(r);
    }
    return creates;
  }
};

TEST_F(SessionSearch, SearchAsListsAreExactAndItsResultsArePolledAtOnce) {
  T().searchStatus = 0;
  T().request.status = 997;  // the search still running
  Settings(0, -1);
  B().waitFrames = 30;
  ScheduleSessionRequestA(manager_, 50);
  const console::SessionSearchQuery ranked = LastSearch();
  EXPECT_EQ(ranked.procedure, 0u);
  EXPECT_EQ(ranked.count, 50u);
  EXPECT_EQ(Contexts(ranked), (Lists{{0x800A, 0}, {0x800B, 4}}));
  // Only the cut-off, 120 s before now.
  EXPECT_EQ(Properties(ranked), (std::vector<std::pair<uint32_t, uint32_t>>{{0x2000002E, HighWord(Now() - kCutOff)}}));
  EXPECT_EQ(uint64_t(B().timeStamp), Now() - kCutOff);
  EXPECT_EQ(ranked.properties[0].type, 2);
  EXPECT_EQ(ValueBytes(ranked, 0)[4] | ValueBytes(ranked, 0)[5] | ValueBytes(ranked, 0)[6] | ValueBytes(ranked, 0)[7], 0)
      << "the value's second word does not travel";
  // Polled at once (slot 10): pending, one poll counted from 0.
  EXPECT_EQ(B().waitFrames, 1);

  // Ranked with every setting: no contexts 12, 13 and 14.
  Settings(0, 5);
  ScheduleSessionRequestA(manager_, 50);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 0}, {0x800B, 4}, {11, 5}, {16, 5}, {9, 5}, {10, 5}, {2, 5}}));
  EXPECT_EQ(Properties(LastSearch()), (std::vector<std::pair<uint32_t, uint32_t>>{
                                          {0x1000001A, 5}, {0x1000002F, 5}, {0x2000002E, HighWord(Now() - kCutOff)}}));
  EXPECT_EQ(LastSearch().properties[0].type, 1);
  // Standard: they are sent, in their places.
  Settings(1, 5);
  ScheduleSessionRequestA(manager_, 50);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 1}, {0x800B, 4}, {11, 5}, {16, 5}, {12, 5}, {13, 5}, {9, 5},
                                          {10, 5}, {2, 5}, {14, 5}}));
}

TEST_F(SessionSearch, SearchBAndTheQuickMatchSendTheirOwnLists) {
  Settings(1, -1);
  EXPECT_EQ(ScheduleSessionRequestB(manager_, 50), 1);
  EXPECT_EQ(M().searchStateB, 1);
  EXPECT_EQ(LastSearch().procedure, 1u);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 1}, {0x800B, 4}}));
  EXPECT_EQ(Properties(LastSearch()), (std::vector<std::pair<uint32_t, uint32_t>>{{0x2000002E, HighWord(Now() - kCutOff)}}));
  // The quick match always sends context 11, -1 too.
  EXPECT_EQ(ScheduleSessionRequestC(manager_, 50), 1);
  EXPECT_EQ(M().quickMatchState, 1);
  EXPECT_EQ(B().searchResultCount, 50);
  EXPECT_EQ(LastSearch().procedure, 0u);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 1}, {0x800B, 4}, {11, 0xFFFFFFFF}}));
  Settings(1, 3);
  ScheduleSessionRequestB(manager_, 50);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 1}, {0x800B, 4}, {16, 3}}));
}

TEST_F(SessionSearch, PublishingSetsTheSettingsAndCreatesTheSessionWithTheHostsPrivatePlace) {
  // Nobody online: no console call, 2; the order and the flags are set.
  B().gameType = 0;
  M().raceOrder[4] = 2;
  EXPECT_EQ(PublishUserPresenceA(manager_), 2);
  EXPECT_EQ(B().sessionFlags, 0x3Eu);
  EXPECT_EQ(M().raceOrder[0], 0);
  EXPECT_EQ(M().ownOrder, 0);
  EXPECT_EQ(M().raceOrder[4], kNoRaceOrder);
  EXPECT_TRUE(HostCreates().empty());

  SignInOnline();
  B().totalSlots = 8;
  B().privateSlots = 0;
  B().sessionProperty2F = 3;
  B().gameMode = 6;
  B().context11 = 2;
  M().sessionProperty12 = 1;
  M().context9 = 12;
  T().createState = 0;
  EXPECT_EQ(PublishUserPresenceA(manager_), 0) << "the first poll: pending";
  ASSERT_EQ(HostCreates().size(), 1u);
  // The host flag beside the manager's flags; 7 public slots, 1 private
  // (the host's own, filled).
  EXPECT_EQ(HostCreates()[0].flags, 0x3Fu);
  EXPECT_EQ(T().publicSlotsOpen, 7u);
  EXPECT_EQ(T().privateSlotsOpen, 0u);
  EXPECT_EQ(T().privateSlotsFilled, 1u);
  EXPECT_EQ(T().gameType, 0);
  EXPECT_EQ(T().gameMode, 6);
  EXPECT_EQ(T().hosting, 1u);
  EXPECT_EQ(Property(0x10000012), Word(1)) << "ranked";
  EXPECT_EQ(Property(0x1000001A), Word(8));
  EXPECT_EQ(Property(0x1000002F), Word(3));
  EXPECT_EQ(Context(0x800A), 0u);
  EXPECT_EQ(Context(0x800B), 6u);
  EXPECT_EQ(Context(11), 2u);
  EXPECT_EQ(Context(9), 12u);
  EXPECT_EQ(Property(0x2000002D), Long(Now()));
  EXPECT_EQ(Property(0x2000002E), Long(Now()));
  EXPECT_EQ(uint64_t(B().publishTime), Now());
  EXPECT_EQ(B().waitFrames, 1);

  // A standard game: flags 0x2E, no property 0x10000012 published.
  console::CloseOnlineService();
  SignInOnline();
  B().gameType = 1;
  M().sessionProperty12 = 2;
  PublishUserPresenceA(manager_);
  EXPECT_EQ(B().sessionFlags, 0x2Eu);
  EXPECT_EQ(HostCreates().back().flags, 0x2Fu);
  EXPECT_EQ(Property(0x10000012), Word(1)) << "the ranked game's value stays";
}

// Settings that leave no public place (total slots 0 or 1, or a negative
// private count) create the places they leave, never a count wrapped round
// to 2^32 - 1 that the service would take as full.
TEST_F(SessionSearch, SettingsThatLeaveNoPublicPlaceCreateNoneRatherThanAWrappedCount) {
  SignInOnline();
  struct Case {
    int32_t total, privateSlots;
    uint32_t publicOpen, privateOpen;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{3, -1, 2, 0}, Case{2, 4, 0, 4}, Case{8, 0, 7, 0}}) {
    SCOPED_TRACE(testing::Message() << c.total << " " << c.privateSlots);
    console::CloseOnlineService();
    SignInOnline();
    B().totalSlots = c.total;
    B().privateSlots = c.privateSlots;
    T().createState = 0;
    PublishUserPresenceA(manager_);
    EXPECT_EQ(T().publicSlotsOpen, c.publicOpen);
    EXPECT_EQ(T().privateSlotsOpen, c.privateOpen);
    EXPECT_EQ(T().privateSlotsFilled, 1u) << "the host's own place";
  }
}

TEST_F(SessionSearch, JoiningAResultTakesItsSlotsAndAnIndexOutsideTheListJoinsNothing) {
  SignInOnline();
  SetResults({SearchResultSpec{}, SearchResultSpec{3, 1, 4, 0, {}, {}}});
  T().searchSize = 8 + 894 * 2;  // as a search for two results leaves it
  EXPECT_EQ(PollTransportSearch(manager_), 1);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1}));
  T().joinState = 0;
  Local().state = 4;
  B().gameType = 1;
  M().raceOrder[2] = 1;
  EXPECT_EQ(OnlineRequestForward(manager_, 1), 0);
  EXPECT_EQ(B().totalSlots, 8);
  EXPECT_EQ(B().privateSlots, 0);
  EXPECT_EQ(Local().state, 2);
  EXPECT_EQ(M().raceOrder[2], kNoRaceOrder);
  // The transport joins result 1's session as a standard game (flags 46).
  EXPECT_EQ(ReadBE<uint64_t>(B().transport + uint32_t(offsetof(SessionTransport, sessionInformation))),
            0x5E55'0000'0000'0001ull);
  ASSERT_EQ(JoinCreates().size(), 1u);
  EXPECT_EQ(JoinCreates()[0].flags, 46u);
  EXPECT_EQ(T().hosting, 0u);
  for (int32_t i : {-1, 2, 50}) {
    EXPECT_EQ(JoinSearchResult(manager_, i), 3) << i;
  }
  EXPECT_EQ(JoinCreates().size(), 1u);
}

TEST_F(SessionSearch, TheRankedFilterKeepsResultsNearTheResultByItsMode) {
  const std::vector<SearchResultSpec> results = {
      {3, 1, 1, 1, {{0x10000012, 3999}}, {}}, {3, 1, 1, 1, {{0x10000012, 4000}}, {}},
      {3, 1, 1, 1, {{0x10000012, 6000}}, {}}, {3, 1, 1, 1, {{0x10000012, 6001}}, {}},
      {3, 1, 1, 1, {{0x1000001A, 8}}, {}},  // without the property
  };
  struct Case {
    int32_t mode;
    int32_t game_type;
    int32_t status;
    std::vector<int32_t> kept;
  } const cases[] = {
      {0, 0, 1, {1, 2, 4}}, {1, 0, 1, {2, 3, 4}}, {2, 0, 1, {0, 1, 4}}, {3, 0, 1, {4}},
      {-1, 0, 1, {0, 1, 2, 3, 4}}, {0, 1, 1, {0, 1, 2, 3, 4}},
  };
  M().localNetState.resultValue = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", game type " << c.game_type);
    SetResults(results);
    B().gameType = c.game_type;
    M().sessionProperty12 = c.mode;
    EXPECT_EQ(CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerSearchPollSlot), manager_), c.status);
    EXPECT_EQ(Listed(), c.kept);
  }
  // Nothing kept: 5, an empty list.
  SetResults({{3, 1, 1, 1, {{0x10000012, 9000}}, {}}});
  M().sessionProperty12 = 0;
  B().gameType = 0;
  EXPECT_EQ(FormatSessionDetails(manager_), 5);
  EXPECT_EQ(B().searchResultCount, 0);
}

TEST_F(SessionSearch, TheQuickMatchNarrowsByItsPassesButNeverToNothing) {
  // Pass 0 keeps 8 or more slots, pass 1 context 12 = 0 (none here, so the
  // passes stop with pass 0's list).
  SetResults({{3, 1, 1, 1, {}, {{12, 1}}}, {4, 2, 1, 1, {}, {{13, 2}}}, {1, 1, 1, 1, {}, {}},
              {6, 0, 2, 0, {}, {{17, 1}}}});
  M().quickMatchState = 1;
  EXPECT_EQ(RunSessionScheduleA(manager_), 6);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 3}));
  // Every pass keeping some: 8+ slots, then 12 = 0, 13 = 2, 17 or 18 = 1,
  // then both.
  SetResults({{9, 0, 0, 0, {}, {{12, 0}, {13, 2}, {17, 1}, {18, 1}}},
              {9, 0, 0, 0, {}, {{12, 0}, {13, 2}, {18, 1}}},
              {9, 0, 0, 0, {}, {{12, 0}, {13, 2}}},
              {9, 0, 0, 0, {}, {{12, 0}}},
              {9, 0, 0, 0, {}, {}},
              {2, 0, 0, 0, {}, {{12, 0}, {13, 2}, {17, 1}, {18, 1}}}});
  M().quickMatchState = 1;
  EXPECT_EQ(RunSessionScheduleA(manager_), 6);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{0}));
  // One result: no pass runs.
  SetResults({{1, 0, 0, 0, {}, {}}});
  M().quickMatchState = 1;
  EXPECT_EQ(RunSessionScheduleA(manager_), 6);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{0}));
}

TEST_F(SessionSearch, TheQuickMatchWidensOnceAndEndsWithNothingOrAFailure) {
  Settings(1, -1);
  B().context16 = 4;
  ScheduleSessionRequestC(manager_, 50);
  const std::size_t searches = Searches();
  T().searchStatus = 5;  // the first finds nothing
  EXPECT_EQ(RunSessionScheduleA(manager_), 2);
  ASSERT_EQ(Searches(), searches + 1);
  EXPECT_EQ(Contexts(LastSearch()), (Lists{{0x800A, 1}, {0x800B, 4}, {16, 4}})) << "no context 11";
  EXPECT_EQ(LastSearch().count, 50u);
  EXPECT_EQ(RunSessionScheduleA(manager_), 2) << "the wider search runs";
  T().searchStatus = 5;
  EXPECT_EQ(RunSessionScheduleA(manager_), 3);
  EXPECT_EQ(RunSessionScheduleA(manager_), 3) << "a final state stays";
  for (uint32_t failure : {2u, 3u, 4u, 6u}) {
    M().quickMatchState = 1;
    T().searchStatus = failure;
    EXPECT_EQ(RunSessionScheduleA(manager_), 7) << failure;
    M().quickMatchState = 2;
    EXPECT_EQ(RunSessionScheduleA(manager_), 7) << failure;
  }
}

TEST_F(SessionSearch, SearchBSettlesFromTheStatus) {
  struct Case {
    uint32_t status;
    int32_t state;
  } const cases[] = {{0, 1}, {5, 2}, {6, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 4}};
  for (const Case& c : cases) {
    if (c.status == 1) SetResults({SearchResultSpec{}});
    T().searchStatus = c.status;
    T().request.status = 997;
    M().searchStateB = 1;
    EXPECT_EQ(RunSessionScheduleB(manager_), c.state) << c.status;
  }
  M().searchStateB = 4;
  T().searchStatus = 6;
  EXPECT_EQ(RunSessionScheduleB(manager_), 4) << "a final state stays";
}

TEST_F(SessionSearch, TheNine901stPollWithoutAnEndIsATimeOut) {
  T().searchStatus = 0;
  T().request.status = 997;  // the search still running
  B().waitFrames = 899;
  EXPECT_EQ(PollTransportSearch(manager_), 0);
  EXPECT_EQ(PollTransportSearch(manager_), 4);
  M().searchStateB = 1;
  EXPECT_EQ(RunSessionScheduleB(manager_), 5);
  // An ended search is not counted.
  T().searchStatus = 5;
  B().waitFrames = 3;
  EXPECT_EQ(PollTransportSearch(manager_), 5);
  EXPECT_EQ(B().waitFrames, 3);
}

TEST_F(SessionSearch, ResultsAreReadOnlyInsideTheBufferAndTheListsCapacity) {
  // 60 results reported, 55 made: 50 listed.
  std::vector<SearchResultSpec> many(55);
  SetResults(many);
  WriteBE<uint32_t>(kBuffer, 60);
  EXPECT_EQ(PollTransportSearch(manager_), 1);
  EXPECT_EQ(B().searchResultCount, 50);
  // A count beyond the buffer: only the results it holds.
  const uint32_t size = SetResults({SearchResultSpec{}, SearchResultSpec{}, SearchResultSpec{}});
  T().searchSize = size - 92;  // the last result no longer inside
  WriteBE<uint32_t>(kBuffer, 1000);
  EXPECT_EQ(PollTransportSearch(manager_), 1);
  EXPECT_EQ(B().searchResultCount, 2);
  // A result whose lists leave the buffer is dropped and counted.
  SetResults({{3, 1, 1, 1, {{0x10000012, 1}}, {}}, SearchResultSpec{}, {3, 1, 1, 1, {}, {{12, 0}}}});
  WriteBE<uint32_t>(kBuffer + 8 + 84, 0xFFFFFFF0);           // result 0's properties
  WriteBE<uint32_t>(kBuffer + 8 + 2 * 92 + 80, 0x20000000);  // result 2's context count
  EXPECT_EQ(PollTransportSearch(manager_), 1);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{1}));
  EXPECT_EQ(DroppedSearchResults(), 2u);
  EXPECT_TRUE(log_.Contains("search result 0 has lists outside the result buffer: dropped"));
  // No buffer: nothing listed.
  T().searchResults = 0;
  EXPECT_EQ(PollTransportSearch(manager_), 1);
  EXPECT_EQ(B().searchResultCount, 0);
}

}  // namespace
