// The status screen's sign-in sequence for an accepted invitation, run on a
// real online manager, session transport and stats view: the user's rating
// row read in step 9, the invitation's session joined by the done actions,
// and step 6 finishing on the join's answer, the host's silence and the
// peers the session block counts. Only the movie's panel calls and the
// unlock evaluation (which needs the data tables) are recorded instead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/user_services.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/status_screen.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/game_flow/game_state.h"
#include "game/online/stats_view.h"
#include "game/save_data/progress_block.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/peer_table.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "online_manager_fixture.h"
#include "online_user_fixture.h"

namespace {

using game::StatusScreen;

constexpr uint32_t kStatusSignInScreen = 0x4E700000;
constexpr uint64_t kMsTicks = 50'000;  // the test clock's ticks per millisecond
constexpr uint64_t kRival = 0x0009000000000A0A;

class StatusSignIn : public vk8test::OnlineManagerTestOn<vk8test::OnlineUserTest> {
 protected:
  void SetUp() override {
    OnlineManagerTest::SetUp();
    Claim(kStatusSignInScreen, sizeof(StatusScreen));
    Claim(game::kStatusPanelNames, game::kStatusScreenDataEnd - game::kStatusPanelNames);
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(game::kControllerDataBase, game::kControllerDataEnd - game::kControllerDataBase);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::GetFontSystem(), sizeof(game::FontSystem));
    Claim(game::StatusWaitFramesAddress(), 4);
    Claim(game::kProgressBlock, sizeof(game::ProgressBlock));
    Claim(game::kGlobalStatsView, sizeof(game::StatsView));
    Claim(game::kGameStateOnlineManagerAddress, 4);
    vk8test::InstallRoutines(&game::RegisterStatusScreenRoutines);
    game::WriteStatusScreenImageData();
    game::InitControllerRecord(game::ControllerRecordAddress(0), 0, 30, 7);
    game::PadClaimEntry(0) = 0;
    game::StatsViewAt(game::kGlobalStatsView).handle = game::kNoStatsHandle;
    S().handle.player = 0x4E720000;  // the movie is loaded
    auto text = [](uint32_t at) { return std::string(rex::GuestStringView(at, 32)); };
    fakes_.Add(rex::HostRoutineAddress<&game::GotoNamedObjectLabel>(), [this, text](rex::PPCContext& c, uint8_t*) {
      labels_.push_back(text(c.r5.u32));
    });
    fakes_.Add(rex::HostRoutineAddress<&game::PlayNamedObject>(), [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(rex::HostRoutineAddress<&game::EvaluateUnlocks>(), [](rex::PPCContext&, uint8_t*) {});
    clock_.Advance(2000 * kMsTicks);
    // The profile is read already: the sequence starts at the user's row.
    Services().profileValue1 = 1;
    // The invitation: the inviting session's information, a private slot.
    for (uint32_t i = 0; i < 60; ++i) Services().inviteInfo.localPlayerBlock[i] = uint8_t(0xA0 + i);
    Services().inviteInfo.localPlayerOption = 1;
    Rebuild();
  }
  void TearDown() override {
    game::DestroyStatsView(game::kGlobalStatsView);
    OnlineManagerTest::TearDown();
  }
  static StatusScreen& S() { return *rex::GuestRef<StatusScreen>(kStatusSignInScreen); }
  static game::SystemServices& Services() { return *rex::GuestRef<game::SystemServices>(game::kSystemServices); }
  void Rebuild() {
    if (manager_ != 0) game::DeleteOnlineManager(manager_, 1);
    manager_ = 0;
    Build();
    WriteBE<uint32_t>(game::kGameStateOnlineManagerAddress, manager_);
  }
  // A ranked row of the rating view: rating, then columns 1 to 3.
  static void RatingRow(uint64_t xuid, int64_t rating, std::vector<uint32_t> columns) {
    Row(game::kRatingViewId, xuid, rating, std::move(columns));
  }
  void Frame() { EXPECT_EQ(game::UpdateStatusScreen(kStatusSignInScreen), 0u); }
  // From the start through step 9 (the row read, a second after the view's
  // last start) to the join of step 6.
  void RunToTheJoin() {
    S().onlineReady = 0;  // as the screen's load leaves it
    game::BeginStatusSequence(kStatusSignInScreen, 1);
    ASSERT_EQ(S().sequenceStep, 9);
    clock_.Advance(1001 * kMsTicks);
    for (int frame = 0; frame < 3 && S().sequenceStep == 9; ++frame) Frame();
    ASSERT_EQ(S().sequenceStep, 6);
  }
  // The host accepts the join: the transport's join answered, the peer
  // table set up for the session as a client, the session's game type.
  void HostAccepts(int32_t gameType) {
    T().joinState = 1;
    T().gameType = gameType;
    game::InitPeerTableAsClient(game::PeerTableOf(B().transport), own_, 0);
  }
  std::vector<std::string> labels_;
  vk8test::TestClock clock_{50'000'000};
};

TEST_F(StatusSignIn, TheStartRegistersTheManagerAndAsksForTheUsersRatingRow) {
  // The manager out of its transport's peer listeners; the start puts it back.
  game::UnregisterPeerListener(game::PeerTableOf(B().transport), manager_);
  const int32_t listeners = Peers().listeners.count;
  game::BeginStatusSequence(kStatusSignInScreen, 1);
  EXPECT_EQ(S().statusKind, game::kStatusKindSignIn);
  EXPECT_EQ(S().onlineManager, manager_);
  EXPECT_EQ(Peers().listeners.count, listeners + 1) << "the manager listens to its transport's peers";
  const game::StatsView& v = game::StatsViewAt(game::kGlobalStatsView);
  EXPECT_EQ(v.state, game::kStatsViewQueued);
  EXPECT_EQ(v.request.viewId, game::kRatingViewId);
  EXPECT_EQ(v.request.pivot, own_);
  EXPECT_EQ(v.request.row, kStatusSignInScreen + offsetof(StatusScreen, statsRow));
  EXPECT_EQ(v.request.summary, kStatusSignInScreen + offsetof(StatusScreen, statsExtra));
}

// The row read, then the done actions join the invitation's session: its
// information goes to the transport, and the private-slot word sets the
// local player's flag A and joins on a private slot.
TEST_F(StatusSignIn, TheRowReadLeadsToTheJoinOfTheInvitationsSession) {
  RatingRow(kRival, 0x300000000, {1, 2, 3});
  RatingRow(own_, 4000, {5, 0x80000006, 7});
  RunToTheJoin();
  EXPECT_EQ(S().statsRow.presence, 1u);
  EXPECT_EQ(S().statsRow.values[0], 4000);
  EXPECT_EQ(S().statsRow.values[1], 6);
  EXPECT_EQ(S().statsRow.values[2], 7);
  EXPECT_EQ(ReadBE<uint32_t>(kStatusSignInScreen + offsetof(StatusScreen, statsExtra) + 4), 1u) << "one row copied";
  EXPECT_EQ(0, std::memcmp(T().sessionInformation, Services().inviteInfo.localPlayerBlock, 60));
  EXPECT_EQ(B().joinedByInfo, 1);
  EXPECT_EQ(Local().flagA, 1);
  EXPECT_EQ(Local().flagB, 1) << "the join's flag";
  EXPECT_EQ(Local().state, 2);

  // Without the private slot: flag A stays clear, the join's flag is 0.
  Rebuild();
  Services().inviteInfo.localPlayerOption = 0;
  RunToTheJoin();
  EXPECT_EQ(0, std::memcmp(T().sessionInformation, Services().inviteInfo.localPlayerBlock, 60));
  EXPECT_EQ(Local().flagA, 0);
  EXPECT_EQ(Local().flagB, 0);
}

// Step 6 once the host has accepted: the net-state words by the joined
// session's game type and the row; a silent host fails the sign-in; with
// no peers counted the sequence waits.
TEST_F(StatusSignIn, TheJoinFinishesByTheHostsAnswerAndTheSessionsPeers) {
  struct Case {
    const char* name;
    bool rated;         // the user has a rating row
    int32_t gameType;   // of the joined session: 0 ranked, 1 standard
    bool silentHost;
    bool noPeers;
    int32_t step;       // after the frame
    int32_t words[3];   // rating, net words 2 and 3 of the local net state
  };
  // The user has no row until the first rated case stores it.
  const Case cases[] = {
      {"ranked, no row", false, 0, false, false, 0, {1000, 0, 0}},
      {"ranked, rated", true, 0, false, false, 0, {4000, 7, 6}},
      {"standard", true, 1, false, false, 0, {0, 31, 32}},
      {"silent host", true, 0, true, false, 8, {0, 0, 0}},
      {"no peers yet", true, 0, false, true, 6, {0, 0, 0}},
  };
  game::Progress().pendingProgressCounter = 31;
  game::Progress().progressionWords31[0] = 32;
  bool stored = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rated && !stored) {
      RatingRow(own_, 4000, {5, 6, 7});
      stored = true;
    }
    Rebuild();
    RunToTheJoin();
    EXPECT_EQ(S().statsRow.presence, c.rated ? 1u : 0u);
    HostAccepts(c.gameType);
    if (c.silentHost) T().peerNetwork.hostSilence = -1;
    if (c.noPeers) game::ResetSessionBlock(game::SessionBlockOf(game::PeerTableOf(B().transport)));
    labels_.clear();
    Frame();
    EXPECT_EQ(S().sequenceStep, c.step);
    EXPECT_EQ(S().onlineReady, c.step == 0 ? 1 : 0);
    EXPECT_EQ(B().state, c.step == 8 ? 3 : 1) << "joined; a failure ends the session";
    const game::PlayerNetState& n = M().localNetState;
    EXPECT_EQ(n.resultValue, c.words[0]);
    EXPECT_EQ(int32_t(n.raceWordA), c.words[1]);
    EXPECT_EQ(int32_t(n.raceWordB), c.words[2]);
    EXPECT_EQ(n.raceWordC, 0u);
    if (c.step == 8) {
      EXPECT_EQ(S().statusText, 6045003);
      EXPECT_EQ(labels_, std::vector<std::string>{"message"});
    }
  }
}

}  // namespace
