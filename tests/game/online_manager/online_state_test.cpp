#include <cstring>
#include <string>
#include <vector>

#include "console/status.h"
#include "online_manager_fixture.h"

namespace {

using namespace game;

// The session block codes the host publishes for its sub-states.
uint8_t StatusCodeOf(int32_t sub_state) {
  switch (sub_state) {
    case 5: return 5;
    case 6: return 12;
    case 7: return 13;
    default: return uint8_t(sub_state);
  }
}

class OnlineState : public vk8test::OnlineManagerTest {
 protected:
  void SetUp() override {
    OnlineManagerTest::SetUp();
    Build();
  }
  // This console hosts (its local peer carries the host mark).
  void Host(int32_t game_type) {
    T().hosting = 1;
    Peer(0).hostMark = 1;
    B().gameType = game_type;
  }
  // Keeps the session close pending, so that an ending waits.
  void CloseStaysPending() {
    T().deleteState = kDeletePending;
    T().request.status = console::kErrorIoPending;
  }
  // One frame as the game flow runs it; on the host the status is then
  // published as the status publication of the frame's end would.
  int32_t Frame() {
    const int32_t state = UpdateOnlineState(manager_);
    if (T().hosting == 1) Peers().block.sessionState = StatusCodeOf(B().subState);
    return state;
  }
  std::vector<OnlineEvent> Events() {
    std::vector<OnlineEvent> events;
    for (int32_t i = B().events.readIndex; i != B().events.writeIndex; i = (i + 1) % B().events.capacity) {
      events.push_back(*GuestRef<OnlineEvent>(B().events.entries + 20 * uint32_t(i)));
    }
    return events;
  }
};

TEST_F(OnlineState, TheTransportsWordsChooseHowASessionEnds) {
  // The outcome of the transport's end check: 1 the hosted session ends
  // with nobody left, 2 the local peer left with the close reason.
  struct Case {
    int32_t state;
    uint32_t stop_word;
    int outcome;
    uint32_t reason;
    int32_t after;  // with the close pending: each kind's wait state
  } const cases[] = {
      {1, 0, 0, 0, 1},  {1, 1, 0, 0, 11}, {1, 0, 1, 0, 3},  {1, 1, 1, 0, 3},  {1, 0, 2, 4, 7},
      {1, 1, 2, 4, 11}, {1, 0, 2, 2, 15}, {1, 1, 2, 2, 15}, {1, 0, 2, 1, 19}, {1, 0, 2, 5, 19},
      {3, 1, 0, 0, 3},  {7, 0, 0, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.stop_word << " " << c.outcome << " " << c.reason);
    B().state = c.state;
    Local().state = 5;
    T().stopWord = c.stop_word;
    T().hosting = c.outcome == 1 ? 1 : 0;
    Peer(0).hostMark = c.outcome == 1 ? 1 : 0;
    Peers().block.sessionState = c.outcome == 1 ? kSessionStateEnding : 1;
    Peers().block.peerCount = 1;
    Peer(0).descriptor.state = c.outcome == 2 ? kPeerStateLeft : 2;
    T().peerNetwork.closeReason = c.reason;
    CloseStaysPending();
    EXPECT_EQ(UpdateOnlineState(manager_), c.after);
    EXPECT_EQ(B().state, c.after);
    if (c.outcome == 2) {
      EXPECT_EQ(Local().state, kPlayerStateEnding);
    }
  }
}

TEST_F(OnlineState, AResultStateIsSeenForOneUpdateAndTheStateClassesTellThemApart) {
  const int32_t classes[20] = {2, 1, 1, 1, 2, 4, 1, 1, 2, 4, 1, 1, 1, 1, 1, 1, 2, 4, 1, 1};
  for (int32_t state = 0; state < 20; ++state) {
    B().state = state;
    EXPECT_EQ(GetOnlineStateClass(manager_), classes[state]) << state;
  }
  for (int32_t state : {4, 5, 8, 9, 12, 13, 16, 17}) {
    SCOPED_TRACE(state);
    B().state = state;
    B().subState = 2;
    Peers().block.sessionState = 3;
    EXPECT_EQ(UpdateOnlineState(manager_), 0);
    EXPECT_EQ(B().state, 0);
    EXPECT_EQ(B().subState, 2) << "returned before the session status was read";
  }
}

TEST_F(OnlineState, TheRemoteRecordsFollowTheirPeers) {
  struct Case {
    uint8_t code;
    int32_t state;
  } const codes[] = {{12, 7}, {16, 8}, {17, 9}, {0, 0}, {19, 0}, {3, 3}, {18, 7}};
  B().state = 1;
  for (int32_t i = 0; i < int32_t(std::size(codes)); ++i) {
    Peer(i + 1).descriptor.state = codes[i].code;
    Peer(i + 1).descriptor.flags = 0;
  }
  Peer(1).descriptor.flags = 0xC5;
  Peer(1).descriptor.regionResult = 0x17123456;
  Peer(2).descriptor.flags = 0x3F;  // links to remote slot 62, which does not exist
  Peers().block.peerCount = 4;
  Peers().block.sessionProperty2F = 9;
  vk8test::LogCapture log;
  Frame();
  for (int32_t i = 0; i < int32_t(std::size(codes)); ++i) EXPECT_EQ(Remote(i).state, codes[i].state) << i;
  EXPECT_EQ(Remote(0).flagA, 1);
  EXPECT_EQ(Remote(0).flagB, 1);
  EXPECT_EQ(Remote(0).role, kPlayerRoleWithoutCar);
  EXPECT_EQ(Remote(0).roleIndex, 4);
  EXPECT_EQ(Remote(0).profileByte, 0x17u);
  EXPECT_EQ(Remote(1).role, kPlayerRoleDriver);
  EXPECT_EQ(Remote(1).roleIndex, 0);
  EXPECT_TRUE(log.Contains("[online] peer slot 2 links its player to remote slot 62, which does not exist: role 1"));
  EXPECT_EQ(B().sessionPlayerCount, 4);
  EXPECT_EQ(B().sessionProperty2F, 9) << "a client takes the host's";
  Host(1);
  Peers().block.sessionProperty2F = 3;
  Frame();
  EXPECT_EQ(B().sessionProperty2F, 9) << "the host keeps its own";
}

TEST_F(OnlineState, ARacingPlayerWhoseEntryGoesBackToTheLobbyDropsOutOnce) {
  B().state = 1;
  Peers().block.sessionState = 7;  // racing: sub-state 5
  Join(2, kPlayerStateRacing);
  Peer(3).descriptor.state = 12;
  std::memset(Peer(3).name, 'n', sizeof(Peer(3).name));  // sixteen bytes, no terminator
  Local().state = kPlayerStateRacing;
  Frame();
  EXPECT_TRUE(Events().empty());
  Peer(3).descriptor.state = 1;
  Frame();
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].code, kOnlineEventDroppedOut);
  EXPECT_EQ(std::string(Events()[0].name, 16), std::string(15, 'n') + '\0') << "cut within its 16 bytes";
  EXPECT_EQ(Remote(2).slot, kStampGone);
  EXPECT_EQ(Remote(2).state, 1);
  Frame();
  EXPECT_EQ(Events().size(), 1u) << "the player is no longer racing";

  // A local player linked to the racing player takes the mark instead.
  B().events.readIndex = B().events.writeIndex;
  Remote(2).state = kPlayerStateRacing;
  Remote(2).slot = -1;
  Peer(3).descriptor.state = 12;
  Frame();
  Local().role = kPlayerRoleWithoutCar;
  Local().roleIndex = 2;
  Peer(3).descriptor.state = 1;
  Frame();
  EXPECT_EQ(Events().size(), 1u);
  EXPECT_EQ(Local().slot, kStampGone);
  EXPECT_EQ(Remote(2).slot, -1);
}

TEST_F(OnlineState, ARankedHostRunsTheWholeSessionCycle) {
  Host(0);
  B().state = 1;
  T().sessionHandle = 0x5E55;
  Peers().block.peerCount = 2;
  Join(0, 0);
  const auto peer_code = [&](uint8_t code) { Peer(1).descriptor.state = code; };
  // The restart put the host in sub-state 2, step 0; everybody is ready.
  B().subState = 2;
  Peers().block.sessionState = 2;
  Local().state = kPlayerStateReady;
  peer_code(5);
  Frame();
  EXPECT_EQ(B().subState, 3);
  // The preparation exchange: requested, then done.
  Frame();
  EXPECT_EQ(T().startPhase, 2u);
  EXPECT_EQ(B().subStateStep, 1);
  Frame();
  EXPECT_EQ(B().subState, 3) << "status not done yet";
  T().startStatus = 2;
  Frame();
  EXPECT_EQ(B().subState, 4);
  EXPECT_EQ(B().subStateStep, 3);
  // The console session start: pending, then done.
  console::HoldSessionRequests(true);
  Frame();
  EXPECT_EQ(B().subStateStep, 4);
  Frame();
  EXPECT_EQ(B().subStateStep, 5);
  EXPECT_EQ(console::SessionCalls(), (std::vector<console::SessionCallRecord>{{console::SessionCall::kStart, 0x5E55, 0}}));
  Frame();
  Frame();
  EXPECT_EQ(B().subStateStep, 5) << "still pending";
  console::CompleteHeldSessionRequests();
  Frame();
  EXPECT_EQ(Local().state, kPlayerStateStarted);
  EXPECT_EQ(B().subStateStep, 7);
  peer_code(6);
  Frame();
  EXPECT_EQ(B().subState, 5);
  // The race begins: the records are reset and the host races.
  Local().slot = 4;
  Remote(0).slot = 5;
  std::memset(Remote(0).raceData, 1, sizeof(Remote(0).raceData));
  Frame();
  EXPECT_EQ(Local().state, kPlayerStateRacing);
  EXPECT_EQ(B().raceStarted, 1);
  EXPECT_EQ(Local().slot, -1);
  EXPECT_EQ(Remote(0).slot, -1);
  EXPECT_EQ(Remote(0).raceData[0], 0);
  peer_code(12);
  Frame();
  EXPECT_EQ(B().subState, 5) << "the peer still races";
  Local().state = kPlayerStateFinished;
  peer_code(16);
  Frame();
  EXPECT_EQ(B().subState, 6);
  // The console session end: pending (held), then done.
  Frame();
  EXPECT_EQ(B().subStateStep, 8);
  Frame();
  EXPECT_EQ(B().subStateStep, 9);
  console::CompleteHeldSessionRequests();
  B().waitFrames = 77;
  Frame();
  EXPECT_EQ(B().subStateStep, 11);
  EXPECT_EQ(Local().state, 4);
  EXPECT_EQ(B().waitFrames, 0) << "a ranked host counts its wait from the end";
  peer_code(4);
  for (int i = 0; i < 179; ++i) Frame();
  EXPECT_EQ(B().subState, 6);
  EXPECT_EQ(B().waitFrames, 179);
  Frame();
  EXPECT_EQ(B().subState, 7) << "180 frames after everybody ended the host leaves";
  EXPECT_EQ(B().subStateStep, 12);
  EXPECT_EQ(B().state, 1);
}

TEST_F(OnlineState, AFailedStartOrEndParksTheStepAndAFailedPreparationGoesBackToTheLobby) {
  Host(1);
  B().state = 1;
  T().sessionHandle = 0x5E55;
  Peers().block.peerCount = 1;
  struct Case {
    console::SessionCall call;
    uint32_t answer, status;
    int32_t sub_state, step;
    int32_t parked;
    int frames;
  } const cases[] = {
      {console::SessionCall::kStart, 0x8000000Au, 0, 4, 4, 6, 1},
      {console::SessionCall::kStart, console::kErrorIoPending, 0x80070005u, 4, 4, 6, 2},
      {console::SessionCall::kEnd, 0x8000000Au, 0, 6, 8, 10, 1},
      {console::SessionCall::kEnd, console::kErrorIoPending, 0x80070005u, 6, 8, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sub_state << " " << c.answer);
    console::SetSessionCallResult(c.call, c.answer, c.status);
    B().subState = c.sub_state;
    Peers().block.sessionState = StatusCodeOf(c.sub_state);
    B().subStateStep = c.step;
    Local().state = c.sub_state == 4 ? kPlayerStateReady : kPlayerStateFinished;
    for (int f = 0; f < c.frames; ++f) Frame();
    EXPECT_EQ(B().subStateStep, c.parked);
    EXPECT_EQ(B().requestResult, c.status != 0 ? c.status : c.answer);
    Frame();
    EXPECT_EQ(B().subStateStep, c.parked) << "nothing retries";
    console::ResetOnlineServices();
  }
  for (uint32_t status : {3u, 8u}) {
    B().subState = 3;
    Peers().block.sessionState = 3;
    B().subStateStep = 1;
    T().startStatus = status;
    vk8test::LogCapture log;
    Frame();
    EXPECT_EQ(B().subStateStep, 2);
    EXPECT_EQ(B().requestResult, status);
    Frame();
    EXPECT_EQ(B().subState, 1) << status;
    // The failed start says so, once.
    const std::string line =
        "[online] the session's start failed (start status " + std::to_string(status) + "); the host waits for a new start";
    int said = 0;
    for (const std::string& l : log.Lines()) said += l.find(line) != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1) << status;
  }
}

TEST_F(OnlineState, AClientThatIsNotReadyEndsTheSession) {
  B().state = 1;
  Peers().block.peerCount = 2;
  struct Case {
    int32_t game_type;
    uint8_t code;  // the host's sub-state in the status
    int32_t local;
    bool ends;
  } const cases[] = {{1, 2, 4, true},  {1, 2, 5, false}, {1, 3, 4, false}, {0, 3, 4, true},
                     {0, 4, 3, true},  {0, 5, 5, false}, {0, 12, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.game_type << " " << int(c.code) << " " << c.local);
    B().state = 1;
    B().gameType = c.game_type;
    B().subStateStep = 1;
    Peers().block.sessionState = c.code;
    Local().state = c.local;
    Frame();
    EXPECT_EQ(B().state, c.ends ? 6 : 1);
  }
}

// A ranked client follows the host's sub-states a frame or more later: its
// start handshake's outcome (the transport's start status, set in the
// frame's transport step once the host's start message came and the
// registration ran) may come in its last frame of sub-state 3, which only
// asks for it (step 1), and the host's sub-state 4 in the next. The outcome
// that came is taken in sub-state 4, not lost: the client starts its
// console session (or, after a failed registration, parks with the
// status). Each case: the frames' host sub-state and start status, whether
// the console session is started.
TEST_F(OnlineState, AClientWhoseHostWentOnBeforeItTookItsStartOutcomeStillTakesIt) {
  T().sessionHandle = 0x5E55;
  Peers().block.peerCount = 2;
  Join(0, 0);
  struct Seen {
    uint8_t host_sub_state;
    uint32_t start_status;
  };
  struct Case {
    const char* what;
    std::vector<Seen> frames;
    bool started;
    int32_t step;  // the step at the end
  } const cases[] = {
      {"two frames of sub-state 3 after the outcome", {{3, 0}, {3, 2}, {3, 2}, {4, 2}, {4, 2}, {4, 2}}, true, 7},
      {"the outcome in the last frame of sub-state 3", {{3, 0}, {3, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}}, true, 7},
      {"the registration still running as sub-state 4 comes",
       {{3, 1}, {4, 1}, {4, 1}, {4, 2}, {4, 2}, {4, 2}, {4, 2}},
       true,
       7},
      {"the registration failed", {{3, 5}, {4, 5}, {4, 5}, {4, 5}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::ResetOnlineServices();
    B().state = 1;
    B().gameType = 0;
    B().subStateStep = 0;
    B().requestResult = 0;
    Local().state = kPlayerStateReady;
    Peer(1).descriptor.state = 5;
    for (const Seen& f : c.frames) {
      Peers().block.sessionState = f.host_sub_state;
      T().startStatus = f.start_status;
      Frame();
      ASSERT_EQ(B().state, 1) << "still in the session";
    }
    EXPECT_EQ(Local().state, c.started ? kPlayerStateStarted : kPlayerStateReady);
    std::vector<console::SessionCallRecord> calls;
    if (c.started) calls.push_back({console::SessionCall::kStart, 0x5E55, 0});
    EXPECT_EQ(console::SessionCalls(), calls) << "the console session start, once";
    EXPECT_EQ(B().subStateStep, c.step);
    EXPECT_EQ(B().requestResult, c.started ? 0u : 5u);
  }
}

TEST_F(OnlineState, EndingTheSessionClosesTheTransportAndTimesOutAfter900Polls) {
  B().state = 1;
  B().subState = 3;
  CloseStaysPending();
  EXPECT_EQ(EndOnlineSession(manager_), 1);
  EXPECT_EQ(B().state, 3);
  EXPECT_EQ(Local().state, kPlayerStateEnding);
  int updates = 0;
  while (B().state == 3 && updates < 2000) {
    UpdateOnlineState(manager_);
    ++updates;
  }
  EXPECT_EQ(updates, 899) << "with the end's own poll, 900 polls";
  EXPECT_EQ(B().state, 5);
  EXPECT_EQ(B().waitFrames, 900);
  EXPECT_EQ(UpdateOnlineState(manager_), 0);

  // In state 2 the ending keeps its state; a close that ends resets the
  // sub-state and the local player.
  T().deleteState = kDeleteNone;
  B().state = 2;
  B().subState = 3;
  EXPECT_EQ(EndOnlineSession(manager_), 2);
  EXPECT_EQ(B().state, 2);
  EXPECT_EQ(B().subState, 0);
  EXPECT_EQ(Local().state, 0);
  EXPECT_EQ(T().deleteState, kDeleteDone);
}

TEST_F(OnlineState, OnlyTheHostLeavesAndAJoinByInformationMarksTheLocalPlayer) {
  B().subState = 5;
  EXPECT_EQ(BeginLeaveSession(manager_), -1);
  EXPECT_EQ(B().subState, 5);
  Host(1);
  EXPECT_EQ(BeginLeaveSession(manager_), 0);
  EXPECT_EQ(B().subState, 7);

  Claim(0x40000000, 60);
  for (uint32_t i = 0; i < 60; ++i) Store<uint8_t>(0x40000000 + i, uint8_t(i + 1));
  B().waitFrames = 12;
  Local().state = 7;
  EXPECT_EQ(SetLocalPlayerState(manager_, 0x40000000, 1), 0u) << "the join poll: pending";
  EXPECT_EQ(std::memcmp(T().sessionInformation, GuestToHost(0x40000000), 60), 0);
  EXPECT_EQ(T().hosting, 0u);
  EXPECT_EQ(Local().state, 2);
  EXPECT_EQ(Local().flagB, 1);
  EXPECT_EQ(B().joinedByInfo, 1);
  EXPECT_EQ(B().waitFrames, 1) << "cleared, then the pending poll counted";
}

TEST_F(OnlineState, AllPlayersInStatesAcceptsTheGivenStatesOfThePresentPlayers) {
  Local().state = 3;
  Join(4, 2);
  Remote(6).state = 9;  // not present: ignored
  struct Case {
    int32_t a, b, c, d;
    uint32_t all;
  } const cases[] = {{3, 2, 0, 0, 1}, {2, 3, 0, 0, 1}, {3, 0, 0, 0, 0}, {0, 3, 2, 0, 1}, {3, 0, 0, 2, 1},
                     {2, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(AllPlayersInStates(manager_, c.a, c.b, c.c, c.d), c.all) << c.a << c.b << c.c << c.d;
  }
  Remote(4).state = 0;
  EXPECT_EQ(AllPlayersInStates(manager_, 3, 0, 0, 0), 0u) << "a b of 0 does not accept state 0";
}

}  // namespace
