// Replays of the quick match's joins through a real manager whose join poll
// (class table slot 12) answers from a script.
#include <cstring>
#include <deque>

#include "game/save_data/progress_block.h"

#include "game/front_end_screens/front_end_screen.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/online_lobby.h"
#include "game/session_transport/session_transport.h"
#include "game/system_services/system_services.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

class LobbyJoins : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40600000;
  static constexpr uint32_t kClass = 0x40700000;
  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kScreen, sizeof(FrontEndScreen));
    Claim(kClass, 4 * kOnlineManagerClassSlots);
    Claim(LobbyGlobalsBlock(), sizeof(LobbyGlobals));
    Claim(kSystemServices, sizeof(SystemServices));
    Build();
    // The manager's class table with the join poll replaced.
    const uint32_t real = ReadBE<uint32_t>(manager_);
    for (uint32_t i = 0; i < kOnlineManagerClassSlots; ++i) WriteBE<uint32_t>(kClass + 4 * i, ReadBE<uint32_t>(real + 4 * i));
    WriteBE<uint32_t>(kClass + 4 * kOnlineManagerPollJoinSlot, fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
      ++polls_;
      c.r3.u64 = answers_.empty() ? 0 : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
    }));
    WriteBE<uint32_t>(kClass + 4 * kOnlineManagerPollHostSlot, fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
      c.r3.u64 = create_answer_;
    }));
    WriteBE<uint32_t>(manager_, kClass);
    S().onlineManager = manager_;
    S().gameType = 1;
    S().lobbyState = 8;
    rex::GuestRef<SystemServices>(kSystemServices)->liveConnected = 1;
  }
  void TearDown() override {
    WriteBE<uint32_t>(manager_, OnlineManagerClassTable());
    LobbyTest::TearDown();
  }
  static FrontEndScreen& S() { return FrontEndAt(kScreen); }
  void Step() { RunOnlineLobbyScreen(kScreen); }
  std::deque<uint32_t> answers_;
  uint32_t create_answer_ = 0;
  int polls_ = 0;
};

TEST_F(LobbyJoins, EveryFailedJoinWaitsForTheStateToSettleThenTriesTheNextResultInOrder) {
  S().resultCount = 3;
  S().joinIndex = 0;
  for (int32_t k = 0; k < 3; ++k) {
    answers_ = {4};  // failed
    B().state = 1;
    Step();
    // The failed join ended the session: the state is not settled yet.
    EXPECT_EQ(S().stepFailed, 1) << k;
    EXPECT_EQ(S().joinIndex, k) << k;
    EXPECT_EQ(S().lobbyState, 8) << k;
    B().state = 4;
    Step();
    if (k < 2) {
      EXPECT_EQ(S().joinIndex, k + 1) << k;
      EXPECT_EQ(S().lobbyState, 8) << k;
      EXPECT_EQ(S().stepFailed, 0) << k;
    }
  }
  EXPECT_EQ(polls_, 3);  // a frame that waits for the state does not poll
  EXPECT_EQ(S().lobbyState, 4);
  EXPECT_EQ(S().exchangeA, 6045003);
}

TEST_F(LobbyJoins, SixtyResultsAreTriedNoFurtherThanTheFiftieth) {
  S().resultCount = 60;
  int frames = 0;
  while (S().lobbyState == 8 && frames < 500) {
    answers_ = {2};
    B().state = 4;  // every ended session settles at once
    Step();
    ++frames;
  }
  EXPECT_EQ(S().lobbyState, 4);
  EXPECT_EQ(S().joinIndex, 50);
  EXPECT_EQ(polls_, 50);
}

TEST_F(LobbyJoins, AJoinWhoseKeyIsNotGivenCountsTowardsThe840Frames) {
  S().resultCount = 1;
  game::Lobby().stepCounter = 830;
  Peers().records[0].descriptor.key = -1;
  T().peerNetwork.hostSilence = 100;
  B().state = 1;
  for (int f = 0; f < 10; ++f) {
    answers_ = {1};  // joined, but no key from the host
    Step();
    ASSERT_EQ(S().stepFailed, 0) << f;
    ASSERT_EQ(S().lobbyState, 8) << f;
  }
  EXPECT_EQ(game::Lobby().stepCounter, 840);
  answers_ = {1};
  Step();  // the 841st frame
  EXPECT_EQ(S().stepFailed, 1);
  // Once the key is given, a join succeeds at once.
  S().stepFailed = 0;
  S().lobbyState = 8;
  game::Lobby().stepCounter = 0;
  Peers().records[0].descriptor.key = 2;
  answers_ = {1};
  Step();
  EXPECT_EQ(S().lobbyState, 22);
}

// The custom search's way into a session: the search (state 9, once the
// dialog shows) waits in state 10 until the transport has its results; the
// list (state 12) holds each found session's places from its result; the
// join of the session the player picked (the second) takes that result's
// session and, once the host has given a key, the lobby is in the session.
TEST_F(LobbyJoins, ACustomSearchListsTheFoundSessionsAndJoinsThePickedOne) {
  // The service's requests stay pending: the transport's status decides.
  console::HoldSessionRequests(true);
  AllocateScreenArray(kScreen);
  ASSERT_NE(S().sessionEntries, 0u);
  S().lobbyState = 9;
  S().exchangeValue = 1;  // the dialog on the screen
  Step();
  EXPECT_EQ(S().lobbyState, 10);
  EXPECT_EQ(S().exchangeA, 6004001) << "the search's wait text";
  Step();
  EXPECT_EQ(S().lobbyState, 10) << "no results yet";
  SetSearchResults(0x40800000,
                   {vk8test::SearchResultSpec{3, 1, 1, 1, {}, {}}, vk8test::SearchResultSpec{5, 0, 2, 0, {}, {}}});
  Step();
  ASSERT_EQ(S().lobbyState, 12) << "the list";
  EXPECT_EQ(S().resultCount, 2);
  const auto entry = [&](uint32_t k) -> const SessionSearchEntry& {
    return SearchEntryAt(S().sessionEntries + k * uint32_t(sizeof(SessionSearchEntry)));
  };
  EXPECT_EQ(entry(0).filledSlots, 2);
  EXPECT_EQ(entry(0).totalSlots, 6);
  EXPECT_EQ(entry(1).filledSlots, 2);
  EXPECT_EQ(entry(1).totalSlots, 7);
  Step();
  EXPECT_EQ(S().lobbyState, 12) << "the list stays until the player picks";

  S().selectedEntry = 1;
  BeginJoinSelectedSession(kScreen);
  EXPECT_EQ(S().lobbyState, 14);
  Step();
  ASSERT_EQ(S().lobbyState, 15) << "the join asked";
  // The second result's places taken (the first's are 6, one private).
  EXPECT_EQ(B().totalSlots, 7);
  EXPECT_EQ(B().privateSlots, -1);
  Peers().records[0].descriptor.key = 2;
  answers_ = {1};
  Step();
  EXPECT_EQ(S().lobbyState, 22) << "in the session";
  EXPECT_EQ(S().stepFailed, 0);
}

TEST_F(LobbyJoins, ACreatedSessionAdvertisesItsHostAndAFailedOneWaitsForTheStateToSettle) {
  vk8test::LogCapture log;
  S().lobbyState = 18;
  S().ownRow.userId = 0xAB;
  std::strcpy(Progress().playerName, "HostPlayerWithALongName");
  std::memset(&S().advert, 0x33, sizeof(SessionAdvert));
  create_answer_ = 0;
  RunOnlineLobbyScreen(kScreen);
  EXPECT_EQ(S().lobbyState, 18);  // pending
  create_answer_ = 1;
  RunOnlineLobbyScreen(kScreen);
  EXPECT_EQ(S().lobbyState, 22);
  EXPECT_EQ(S().advert.playerCount, 1);
  EXPECT_EQ(S().advert.players[0].playerId, 0xABu);
  EXPECT_STREQ(S().advert.players[0].name, "HostPlayerWithA");  // 15 letters and the terminator
  EXPECT_EQ(S().advert.players[1].netWord1, 0x33333333);         // entries past the count are kept
  EXPECT_TRUE(log.Contains("[online] session created: 1 player"));
  // A failure ends the session and shows its notice once the state settled.
  S().lobbyState = 18;
  S().stepFailed = 0;
  create_answer_ = 3;
  B().state = 1;
  RunOnlineLobbyScreen(kScreen);
  EXPECT_EQ(S().stepFailed, 1);
  EXPECT_EQ(S().lobbyState, 18);
  B().state = 4;
  RunOnlineLobbyScreen(kScreen);
  EXPECT_EQ(S().lobbyState, 4);
  EXPECT_EQ(S().exchangeA, 6045007);
}

}  // namespace
