#include <cstring>

#include "online_session_fixture.h"

namespace {

using namespace game;

class RacePart : public vk8test::OnlineSessionTest {
 protected:
  int32_t Update() { return CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerUpdateSlot), manager_); }
  // In a session; the status record's code gives the sub-state.
  void InSession(uint8_t code) {
    B().state = 1;
    Status().sessionState = code;
  }
  // A racing remote player in slot i (peer slot i + 1) with a state code.
  void Racer(int32_t i, uint8_t code) {
    Join(i, kPlayerStateRacing);
    AddPeer(i + 1, i + 1, 0x900 + uint64_t(i), "Racer").descriptor.state = code;
  }
};

TEST_F(RacePart, AClientDecodesTheHostsSettingsRaceStepAndOrder) {
  B().gameType = 1;
  Local().state = kPlayerStateRacing;
  InSession(8);
  Status().byte6 = 0xE6;  // 11 10 01 10: bits 6-7 not read
  Status().byte7 = 0xAD;  // 10101 101
  Status().byte8 = 0x42;
  M().ownOrder = 3;
  for (int p = 0; p < kOnlineParticipants; ++p) M().raceOrder[p] = uint8_t(p == 13 ? 0xFF : 20 + p);
  EXPECT_EQ(Update(), 1);
  EXPECT_EQ(M().context12, 2);
  EXPECT_EQ(M().context13, 1);
  EXPECT_EQ(M().context14, 2);
  EXPECT_EQ(M().context9, 21);
  EXPECT_EQ(M().context10, 5);
  EXPECT_EQ(M().context2, 0x42);
  EXPECT_EQ(M().raceStep, 3);
  EXPECT_EQ(M().localNetState.orderEcho, 3);
  // All 14 remote echoes from bytes +258 .. +271, sign-extended.
  for (int i = 0; i < kRemotePlayerRecords; ++i) EXPECT_EQ(Net(i).orderEcho, i == 13 ? -1 : 20 + i) << i;
  struct Case {
    uint8_t code;
    int32_t step;
  } const cases[] = {{5, 0}, {6, 1}, {11, 6}, {12, 0}, {7, 2}, {1, 0}};
  for (const Case& c : cases) {
    InSession(c.code);
    Update();
    EXPECT_EQ(M().raceStep, c.step) << int(c.code);
  }
}

TEST_F(RacePart, TheHostEchoesItsOrderButLeavesSlot13) {
  Host(1);
  InSession(1);
  Local().state = 4;
  for (int p = 0; p < kOnlineParticipants; ++p) M().raceOrder[p] = uint8_t(p);
  Net(13).orderEcho = 77;
  Update();
  EXPECT_EQ(M().localNetState.orderEcho, 0);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Net(i).orderEcho, i + 1) << i;
  EXPECT_EQ(Net(13).orderEcho, 77);
}

TEST_F(RacePart, ThePeersValuesReachTheNetStatesByTheGameType) {
  Local().state = kPlayerStateRacing;
  InSession(5);
  for (const int32_t game_type : {0, 1}) {
    SCOPED_TRACE(game_type);
    B().gameType = game_type;
    PeerDescriptor& d = AddPeer(2, 2, 0x22, "Two").descriptor;
    d.raceWord24 = int32_t(0xA1234567);
    d.regionResult = 0x05ABCDEFu;
    d.raceByte = 0x9C;
    d.raceWord16 = int32_t(0xF0123456);
    d.state = 12;
    Update();
    const PlayerNetState& n = Net(1);
    if (game_type == 0) {
      EXPECT_EQ(n.raceWordB, 10u);
      EXPECT_EQ(n.raceWordA, 0x01234567u);
    } else {
      EXPECT_EQ(n.raceWordC, 0xA123u);
      EXPECT_EQ(n.raceWordB, 0x4567u);
    }
    EXPECT_EQ(n.resultValue, 0xABCDEF);
    EXPECT_EQ(n.raceByte, 0x9Cu);
    EXPECT_EQ(n.raceWordD, 0x123456u);
    EXPECT_EQ(n.raceWordE, -16);
    EXPECT_EQ(n.phase, 5u);
  }
  // Codes 16 and 17 are phase 0 (states 8 and 9 for the state machine).
  struct Case {
    uint8_t code;
    uint32_t phase;
  } const cases[] = {{7, 0}, {8, 1}, {15, 8}, {16, 0}, {17, 0}, {18, 9}};
  for (const Case& c : cases) {
    Peer(2).descriptor.state = c.code;
    Update();
    EXPECT_EQ(Net(1).phase, c.phase) << int(c.code);
  }
}

TEST_F(RacePart, TheHostResendsTheStatusWhenAPeerReachesPhase3Or5) {
  Host(1);
  InSession(5);
  Local().state = 6;
  Racer(0, 10);  // phase 3
  Status().listCountdown = 500;
  Update();
  EXPECT_EQ(Status().listCountdown, 0);
  Status().listCountdown = 500;
  Update();
  EXPECT_EQ(Status().listCountdown, 500) << "already in phase 3";
}

TEST_F(RacePart, TheHostStepsTheRaceFromStep0To2InOneUpdateAndOnThroughThePhases) {
  Host(1);
  InSession(5);
  Local().state = kPlayerStateRacing;
  M().localNetState.phase = 7;
  Racer(0, 8);   // phase 1
  Racer(4, 14);  // phase 7
  Update();
  EXPECT_EQ(M().raceStep, 2);
  struct Step {
    uint8_t a, b;    // the two racers' codes
    uint32_t local;  // the local phase
    int32_t step;
  } const steps[] = {
      {8, 9, 1, 2},    // not all in phase 2 or 8
      {9, 15, 8, 3},   // 2, 8 and 8: step 3
      {9, 15, 8, 3},   // nobody in 3 or 4, not all in 6 or 9
      {13, 18, 6, 6},  // all in 6 or 9: the short way to step 6
  };
  for (const Step& s : steps) {
    Peer(1).descriptor.state = s.a;
    Peer(5).descriptor.state = s.b;
    M().localNetState.phase = s.local;
    Update();
    EXPECT_EQ(M().raceStep, s.step) << int(s.a) << " " << int(s.b) << " " << s.local;
  }
  // Step 6 lasts while the session races; then 0.
  InSession(12);
  Update();
  EXPECT_EQ(M().raceStep, 0);
  // Steps 3 -> 4 -> 5.
  InSession(5);
  M().raceStep = 3;
  Peer(1).descriptor.state = 11;  // phase 4
  Update();
  EXPECT_EQ(M().raceStep, 4);
  Peer(1).descriptor.state = 13;  // 6
  Peer(5).descriptor.state = 18;  // 9
  M().localNetState.phase = 4;
  Update();
  EXPECT_EQ(M().raceStep, 5);
  // A client's race step is the host's, decoded.
  T().hosting = 0;
  Status().sessionState = 7;
  Update();
  EXPECT_EQ(M().raceStep, 2);
}

// A slow console starts racing after the host has finished: the race still
// moves on from step 2 once nobody is before racing any more, and then on
// to the finish steps.
TEST_F(RacePart, StepTwoAlsoPassesWhenADriverIsAlreadyPastRacing) {
  Host(1);
  InSession(5);
  Local().state = kPlayerStateRacing;
  M().raceStep = 2;
  Racer(0, 8);  // phase 1: not racing yet
  M().localNetState.phase = 3;
  Update();
  EXPECT_EQ(M().raceStep, 2) << "a driver before racing holds the step";
  struct Case {
    uint8_t code;    // the racer's
    uint32_t local;  // the local phase
  } const cases[] = {{9, 3}, {9, 5}, {10, 4}, {15, 6}, {15, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " " << c.local);
    M().raceStep = 2;
    Peer(1).descriptor.state = c.code;
    M().localNetState.phase = c.local;
    Update();
    EXPECT_EQ(M().raceStep, 3);
  }
  // The finished host then takes the race to step 4.
  M().raceStep = 2;
  Peer(1).descriptor.state = 9;  // racing
  M().localNetState.phase = 3;
  Update();
  Update();
  EXPECT_EQ(M().raceStep, 4);
}

TEST_F(RacePart, TheLocalPhaseAdvancesWhenEveryRacerIsPastItsBarrier) {
  InSession(5);
  Local().state = kPlayerStateRacing;
  Racer(0, 11);  // phase 4
  struct Case {
    uint32_t from, to;
  } const cases[] = {{3, 4}, {5, 6}, {8, 9}, {4, 4}, {6, 6}, {7, 7}};
  for (const Case& c : cases) {
    M().localNetState.phase = c.from;
    Update();
    EXPECT_EQ(M().localNetState.phase, c.to) << c.from;
  }
  Peer(1).descriptor.state = 14;  // phase 7: not past the barrier
  M().localNetState.phase = 3;
  Update();
  EXPECT_EQ(M().localNetState.phase, 3u);
}

TEST_F(RacePart, AClientFollowsTheHostIntoTheRaceAndTheLobbyResetsTheRaceValues) {
  InSession(5);
  Local().state = kPlayerStateStarted;
  M().hostSubState = 5;
  Update();
  EXPECT_EQ(Local().state, kPlayerStateRacing);
  // Back in the lobby (sub-state 1, no race step) with the player in 4.
  InSession(1);
  Local().state = 4;
  M().localNetState.raceWordD = 9;
  M().localNetState.sendCredit = 3.0f;
  Net(7).raceWordE = 4;
  Net(7).raceFloatA = 2.0f;
  M().distances.entries[3][4] = 5.0f;
  M().sessionProperty12 = 2;
  M().context18 = 1;
  M().context17 = 3;
  Update();
  EXPECT_EQ(M().localNetState.raceWordD, 0u);
  EXPECT_EQ(float(M().localNetState.sendCredit), 0.0f);
  EXPECT_EQ(Net(7).raceWordE, 0);
  EXPECT_EQ(float(Net(7).raceFloatA), 0.0f);
  EXPECT_EQ(float(M().distances.entries[3][4]), 0.0f);
  EXPECT_EQ(M().publishedProperty12, 2);
  EXPECT_EQ(M().publishedContext18, 1);
  EXPECT_EQ(M().publishedContext17, 3);
}

TEST_F(RacePart, TheHostThatEnteredTheRaceRebuildsAndSendsTheOrder) {
  Host(0);
  InSession(4);
  B().subState = 4;
  B().subStateStep = 7;
  Local().state = kPlayerStateStarted;
  Local().xuid = 0x10;
  // The host moves from sub-state 4 to 5 in this update.
  Status().sessionState = 4;
  const int sends = SendMessageToPeersCalls();
  Update();
  ASSERT_EQ(B().subState, 5);
  EXPECT_EQ(SendMessageToPeersCalls(), sends + 1);
  PublishLocalStatus(manager_);  // the frame's end: the status record says 5
  ASSERT_EQ(Status().sessionState, 5);
  Update();
  EXPECT_EQ(SendMessageToPeersCalls(), sends + 1) << "only in the update that entered the race";
}

}  // namespace
