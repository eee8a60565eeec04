/*
 * Checks how the manager enters a session and leaves it again: polling a create, polling a join,
 * resetting for a new session and putting the session start back. The tests write the transport's
 * state and the manager's records directly, call the routine under test, then read what it left
 * behind. An accepted poll copies the identity held by the transport into the local player,
 * restarts the race part and writes the result into this console's own peer record, so those tests
 * plant stale values first. Both polls share one wait counter but treat failures differently.
 */
#include <cstring>

#include "console/network.h"
#include "game/online/online_socket.h"
#include "net_test.h"
#include "online_session_fixture.h"

namespace {

using namespace game;

class SessionEntry : public vk8test::OnlineSessionTest {
 protected:
  int32_t PollHost() { return CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerPollHostSlot), manager_); }
  int32_t PollJoin() { return CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerPollJoinSlot), manager_); }
  // The transport's identity as its opening leaves it.
  void Identity(uint64_t id, int32_t key, const char* name) {
    T().localMember.userId = id;
    Mine().key = key;
    // strncpy adds no terminator when the name fills the field, so a test name has to be shorter
    // than it.
    std::strncpy(Peer(0).name, name, sizeof(Peer(0).name));
  }
};

TEST_F(SessionEntry, AHostPollCountsUntilItGivesUpAfter900) {
  T().createState = 0;
  T().request.status = 997;  // the create still pending
  // The counter rises before it is compared: 899 becomes 900 and the poll still waits, then 900
  // becomes 901 and it gives up with 2.
  B().waitFrames = 899;
  EXPECT_EQ(PollHost(), 0);
  EXPECT_EQ(B().waitFrames, 900);
  EXPECT_EQ(PollHost(), 2);
  EXPECT_EQ(B().waitFrames, 901);
  EXPECT_EQ(B().state, 0);
  // A failure the transport gives is counted and returned as it is.
  T().createState = 3;
  B().waitFrames = 10;
  EXPECT_EQ(PollHost(), 3);
  EXPECT_EQ(B().waitFrames, 11);
  EXPECT_EQ(B().state, 0);
}

TEST_F(SessionEntry, ACreatedSessionMakesThisConsoleTheHostWithItsSettingsInTheStatusRecord) {
  Identity(0x0009000000000011, 0, "Hostess");
  B().gameType = 0;
  // The status record has one byte for this, so 0x1FF arrives as 0xFF, just as context2's 0x144
  // arrives as 0x44.
  B().sessionProperty2F = 0x1FF;
  Local().flagB = 1;
  M().context12 = 2;
  M().context13 = 1;
  M().context14 = 3;
  M().context9 = 30;
  M().context10 = 6;
  M().context2 = 0x144;
  M().raceStep = 4;
  M().localNetState.phase = 7;
  M().localNetState.orderEcho = 5;
  M().localNetState.raceWordD = 9;
  M().localNetState.sendCredit = 40.0f;
  M().localNetState.resultValue = 0x654321;
  M().localNetState.raceWordA = 0x0ABCDEF;
  M().localNetState.raceWordB = 3;
  M().localNetState.raceByte = 0x17;
  // Bits 6-7 are set beforehand to show that the byte is rewritten whole: it ends as 0x27, not
  // 0xE7.
  Status().byte6 = 0xC0;
  Mine().regionResult = 0x0D000000;
  M().distances.entries[2][3] = 7.0f;
  M().distances.entries[0][3] = 8.0f;
  T().createState = 1;
  EXPECT_EQ(PollHost(), 1);
  EXPECT_EQ(B().state, 1);
  EXPECT_EQ(B().subState, 1);
  EXPECT_EQ(B().sessionPlayerCount, 1);
  EXPECT_EQ(Local().xuid, 0x0009000000000011u);
  EXPECT_EQ(Local().peerId, 0u);
  EXPECT_STREQ(Local().name, "Hostess");
  EXPECT_EQ(Local().state, 4);
  EXPECT_EQ(Status().sessionState, 1);
  EXPECT_EQ(Status().sessionProperty2F, 0xFF);
  EXPECT_EQ(Mine().userId, 0x0009000000000011u);
  EXPECT_EQ(Mine().state, 4);
  EXPECT_EQ(Mine().flags, 0x40);
  // The extension: the race part afresh, the settings written as they are.
  EXPECT_EQ(M().raceStep, 0);
  EXPECT_EQ(M().localNetState.phase, 0u);
  EXPECT_EQ(M().localNetState.orderEcho, 0);
  EXPECT_EQ(M().localNetState.raceWordD, 0u);
  EXPECT_EQ(float(M().localNetState.sendCredit), 0.0f);
  EXPECT_EQ(float(M().distances.entries[2][3]), 0.0f);
  EXPECT_EQ(float(M().distances.entries[0][3]), 8.0f) << "row 0 kept";
  EXPECT_EQ(Status().byte6, 2 << 4 | 1 << 2 | 3);
  // Context 9 takes the upper five bits and context 10 the lower three, so 30 and 6 give 0xF6.
  EXPECT_EQ(Status().byte7, 30 << 3 | 6);
  EXPECT_EQ(Status().byte8, 0x44);
  EXPECT_EQ(Mine().orderByte, 0);
  EXPECT_EQ(Mine().raceWord16, 0);
  // The restart clears the phase, raceWordD and the send credit but not raceByte, resultValue,
  // raceWordA or raceWordB; these go out with their old values.
  EXPECT_EQ(Mine().raceByte, 0x17);
  // Only the low 24 bits come from resultValue; the top byte 0x0D was already in the peer record
  // and has to survive.
  EXPECT_EQ(uint32_t(Mine().regionResult), 0x0D654321u);
  // In game type 0 raceWordB fills the top four bits and raceWordA the other 28: 3 and 0x0ABCDEF
  // give 0x30ABCDEF.
  EXPECT_EQ(uint32_t(int32_t(Mine().raceWord24)), 0x30ABCDEFu);
}

TEST_F(SessionEntry, AJoinPollCountsOnlyWaitingAndTakesTheSessionsSettingsWhenJoinedByInformation) {
  T().joinState = 0;
  B().waitFrames = 900;
  // A join that runs out of time gives 4, where a create gives 2.
  EXPECT_EQ(PollJoin(), 4);
  B().waitFrames = 5;
  EXPECT_EQ(PollJoin(), 0);
  EXPECT_EQ(B().waitFrames, 6);
  T().joinState = 3;
  EXPECT_EQ(PollJoin(), 3);
  EXPECT_EQ(B().waitFrames, 6) << "a failure is not counted";
  // Accepted, joined from a search result: the settings stay.
  Identity(0x22, 3, "Joiner");
  // These differ from the transport's values below, so the checks can tell kept settings from
  // copied ones.
  B().gameType = 1;
  B().gameMode = 7;
  B().totalSlots = 8;
  B().privateSlots = 0;
  T().gameType = 0;
  T().publicSlotsOpen = 1;
  T().privateSlotsOpen = 2;
  T().publicSlotsFilled = 3;
  T().privateSlotsFilled = 4;
  Local().state = 2;
  Local().flagA = 1;
  T().joinState = 1;
  EXPECT_EQ(PollJoin(), 1);
  EXPECT_EQ(B().state, 1);
  EXPECT_EQ(B().sessionPlayerCount, 2);
  EXPECT_EQ(B().gameType, 1);
  EXPECT_EQ(B().gameMode, 7);
  EXPECT_EQ(B().totalSlots, 8);
  EXPECT_EQ(B().privateSlots, 0);
  EXPECT_EQ(Local().xuid, 0x22u);
  EXPECT_EQ(Local().peerId, 3u);
  EXPECT_STREQ(Local().name, "Joiner");
  EXPECT_EQ(Local().state, 2) << "not changed by the join";
  EXPECT_EQ(Mine().state, 2);
  EXPECT_EQ(Mine().flags, 0x80);
  // The echo -1 goes out as 127, its low seven bits.
  EXPECT_EQ(Mine().orderByte, 127);
  EXPECT_EQ(M().localNetState.orderEcho, -1);

  // Joined by the session's information: its settings.
  B().state = 0;
  B().joinedByInfo = 1;
  EXPECT_EQ(PollJoin(), 1);
  EXPECT_EQ(B().gameType, 0);
  // Private places are open 2 plus filled 4, less one, which gives 5; the total counts all four
  // numbers, 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(B().privateSlots, 5);
  EXPECT_EQ(B().totalSlots, 10);
}

// With the state already 1 the planted identity 0x22 must not replace 0x77, yet the order echo,
// the distances and the outgoing order byte are still restarted.
TEST_F(SessionEntry, ARepeatedAcceptChangesNoPlayerButResetsTheRacePart) {
  T().joinState = 1;
  B().state = 1;
  Local().xuid = 0x77;
  Local().role = 2;
  Identity(0x22, 3, "Joiner");
  M().localNetState.orderEcho = 4;
  M().localNetState.raceByte = 0x31;
  M().distances.entries[5][5] = 3.0f;
  Mine().orderByte = 0x05;
  EXPECT_EQ(PollJoin(), 1);
  EXPECT_EQ(Local().xuid, 0x77u);
  EXPECT_EQ(Local().role, 2);
  EXPECT_EQ(M().localNetState.orderEcho, -1);
  EXPECT_EQ(float(M().distances.entries[5][5]), 0.0f);
  EXPECT_EQ(Mine().orderByte, 127);
  EXPECT_EQ(Mine().raceByte, 0x31);
}

TEST_F(SessionEntry, AResetStartsTheTransportOnceAndEmptiesEveryRecord) {
  vk8test::LoopbackConsoles consoles;
  vk8test::LoopbackConsoles::Become("127.0.0.2");
  B().state = 1;
  B().gameType = 1;
  B().totalSlots = 9;
  B().joinedByInfo = 1;
  Local().state = 7;
  Local().xuid = 5;
  Join(3, 6, "Three");
  M().raceOrder[2] = 1;
  M().context12 = 2;
  M().quickMatchState = 6;
  Net(4).orderEcho = 2;
  Net(4).raceWordA = 9;
  M().localNetState.sendCredit = 9.0f;
  ResetForNewSession(manager_);
  EXPECT_EQ(B().flowByte, 1);
  // Kept for comparison after the second reset: the same handle and a single open socket show that
  // nothing was opened again.
  const int32_t socket = SocketRecordAt(T().socketRecord).handle;
  EXPECT_NE(socket, -1) << "the transport was opened";
  EXPECT_EQ(B().state, 0);
  EXPECT_EQ(B().gameType, 0);
  EXPECT_EQ(B().totalSlots, 1);
  EXPECT_EQ(B().joinedByInfo, 0);
  EXPECT_EQ(Local().state, 2);
  EXPECT_EQ(Local().xuid, 0u);
  EXPECT_EQ(Local().slot, -1);
  EXPECT_EQ(Mine().state, 2);
  EXPECT_EQ(Remote(3).xuid, 0u);
  EXPECT_EQ(Remote(3).state, 0);
  // An emptied order is not 0, because 0 is a real order, the one a publishing host takes.
  for (int p = 0; p < kOnlineParticipants; ++p) EXPECT_EQ(M().raceOrder[p], kNoRaceOrder);
  EXPECT_EQ(M().context12, 0);
  EXPECT_EQ(M().quickMatchState, 0);
  EXPECT_EQ(Net(4).orderEcho, -1);
  EXPECT_EQ(Net(4).raceWordA, 0u);
  EXPECT_EQ(float(M().localNetState.sendCredit), 0.0f);
  // Equal indices mean that no event is left to read.
  EXPECT_EQ(B().events.readIndex, B().events.writeIndex);
  // The second reset finds the transport started.
  ResetForNewSession(manager_);
  EXPECT_EQ(int32_t(SocketRecordAt(T().socketRecord).handle), socket);
  EXPECT_EQ(console::OpenSocketCount(), 1u);
}

TEST_F(SessionEntry, OnlyTheHostPutsTheSessionStartBack) {
  B().subState = 5;
  B().subStateStep = 7;
  // Without hosting, the call is refused with -1 and the sub-state stays as it was.
  EXPECT_EQ(CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerStartRaceSlot), manager_), -1);
  EXPECT_EQ(B().subState, 5);
  Host(1);
  EXPECT_EQ(CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerStartRaceSlot), manager_), 0);
  EXPECT_EQ(B().subState, 4);
  EXPECT_EQ(B().subStateStep, 4);
  Host(0);
  // This direct call goes back further than the one through the slot: to sub-state 2, step 0,
  // instead of 4 and 4.
  EXPECT_EQ(RestartSessionStart(manager_), 0);
  EXPECT_EQ(B().subState, 2);
  EXPECT_EQ(B().subStateStep, 0);
}

}  // namespace
