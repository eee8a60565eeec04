/*
 * Runs three session consoles, a host and two clients, over loopback sockets and checks how a
 * transport opens, closes, sends and handles incoming messages. Messages are built in one shared
 * guest buffer, sent from one console and handled when the receiving console is told to deliver; a
 * few go straight into a handler with an invented sender address. All consoles live in the same
 * guest memory, so the online manager bound by a test serves sender and receiver alike, and fields
 * must be cleared between sending and delivery to prove that a value travelled. The event log ring
 * and the packet counters are read as differences from a count taken beforehand.
 */
#include "game/session_transport/session_send.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/handles.h"
#include "console/status.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_car_step.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/reliable_channel.h"
#include "session_consoles.h"

namespace {

using namespace game;

// Guest address of the single message buffer; the eight-byte header comes first, so the tests
// write payloads from +8.
constexpr uint32_t kSessionSendMessage = 0x40000000;
constexpr uint32_t kStranger = 0x7F000009;
// A non-zero frame, so that a record stamped with it can be told from one still holding its
// initial 0.
constexpr int32_t kRaceFrame = 1234;

// Adds a message buffer, event log readers and an online manager to the three consoles. Tests that
// touch player records call BindManager first, because the handlers find the manager through the
// game state.
class SessionSend : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    Claim(kSessionSendMessage, 0x400);
    // BindManager stores the race state's address in this word, so it must be claimed before any
    // test runs.
    Claim(RaceStatePointer(), 4);
  }
  // Clears the buffer before preparing the header, so payload bytes of an earlier message can't
  // leak into this one. Every call returns the same address: a second call overwrites the message
  // an earlier caller still points at.
  static uint32_t Message(uint8_t type) {
    std::memset(GuestToHost(kSessionSendMessage), 0, kMaxMessageWireLength);
    PrepareMessageOfType(kSessionSendMessage, type);
    return kSessionSendMessage;
  }
  // This is the ring's next write position, not a total: it falls back to 0 after the last line,
  // which is why differences go through EventsSince.
  static uint32_t EventCount() { return GuestRef<OnlineEventLog>(OnlineEventLogPointer())->nextIndex; }
  // Lines written since the count `before` (fewer than the ring's 28).
  static uint32_t EventsSince(uint32_t before) { return (EventCount() + kEventLogLines - before) % kEventLogLines; }
  static std::string NewestEvent() {
    const OnlineEventLog& log = *GuestRef<OnlineEventLog>(OnlineEventLogPointer());
    return log.lines[(log.nextIndex + kEventLogLines - 1) % kEventLogLines];
  }
  // An online manager with its remote records, bound in the game state, and
  // a race state at frame kRaceFrame.
  uint32_t BindManager() {
    // The manager and both remote arrays are zeroed after allocation, so any field a test doesn't
    // set starts at 0.
    const uint32_t manager = console::malloc(kOnlineManagerSize);
    std::memset(GuestToHost(manager), 0, kOnlineManagerSize);
    const uint32_t players = console::malloc(kRemotePlayerRecords * kPlayerRecordSize);
    std::memset(GuestToHost(players), 0, kRemotePlayerRecords * kPlayerRecordSize);
    const uint32_t states = console::malloc(kRemotePlayerRecords * kPlayerNetStateSize);
    std::memset(GuestToHost(states), 0, kRemotePlayerRecords * kPlayerNetStateSize);
    OnlineManagerAt(manager).base.players = players;
    OnlineManagerAt(manager).netStates = states;
    // The manager belongs to the host's transport, yet the clients' handlers use the same manager
    // in the tests below.
    OnlineManagerAt(manager).base.transport = host_;
    Store<uint32_t>(kGameStateOnlineManagerAddress, manager);
    const uint32_t race = console::malloc(sizeof(RaceState));
    std::memset(GuestToHost(race), 0, sizeof(RaceState));
    Store<int32_t>(race + kRaceStateFrameOffset, kRaceFrame);
    Store<uint32_t>(RaceStatePointer(), race);
    return manager;
  }
};

// Opens the client's transport repeatedly under changing conditions; each open must overwrite what
// the one before left, so the order of the steps matters.
TEST_F(SessionSend, OpeningReadsTheIdentityAndTheAddressAndClearsTheSession) {
  const SessionTransport& h = T(host_);
  EXPECT_EQ(h.localMember.userId, kHostId);
  char name[17];
  EXPECT_STREQ(WideToNarrow(0, h.localMember.name, 16, name, sizeof(name)), "Host");
  // The address is the first word of the member record, so it is loaded at the record's own
  // offset.
  EXPECT_EQ(Load<uint32_t>(host_ + offsetof(SessionTransport, localMember)), kHostAddress) << "its network address";
  EXPECT_EQ(ReliableChannelAt(h.reliableChannel).ownerId, kHostId);
  // Both slot counts start as all ones, which is -1 in an unsigned field, rather than as 0.
  EXPECT_EQ(h.publicSlotsOpen, 0xFFFFFFFFu);
  EXPECT_EQ(h.privateSlotsFilled, 0xFFFFFFFFu);
  EXPECT_EQ(h.activeUser, 0);
  EXPECT_EQ(h.frameCounter, 0u);
  EXPECT_EQ(IsSocketOpen(h.socketRecord), 1u);
  // A 15-character name arrives whole; a session handle of an earlier
  // session is closed.
  T(client_).sessionHandle = 0x5E55;
  T(client_).hosting = 1;
  console::UserProfile p = console::GetUserProfile(0);
  // Fifteen characters are the longest name that leaves room for a terminator in the record's 16
  // units; the check on name[15] below covers that last unit.
  p.name = "ABCDEFGHIJKLMNO";
  console::SetUserProfile(0, p);
  vk8test::LoopbackConsoles::Become("127.0.0.3");
  OpenSessionTransport(client_);
  EXPECT_STREQ(WideToNarrow(0, T(client_).localMember.name, 16, name, sizeof(name)), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(uint16_t(T(client_).localMember.name[15]), 0);
  EXPECT_EQ(T(client_).sessionHandle, -1);
  EXPECT_EQ(T(client_).hosting, 0u);
  // The address pending: polled until it comes, at most 1,000 times.
  console::HoldTitleAddress(3);
  OpenSessionTransport(client_);
  // All three pending answers were used up, so the address that followed them is the one stored.
  EXPECT_EQ(console::HeldTitleAddressCalls(), 0u);
  EXPECT_EQ(Load<uint32_t>(client_ + offsetof(SessionTransport, localMember)), kClientAddress);
  console::HoldTitleAddress(2000);
  OpenSessionTransport(client_);
  // Of 2,000 pending answers 1,000 are left: the open gave up after its limit instead of waiting
  // for ever, and the address is left at 0.
  EXPECT_EQ(console::HeldTitleAddressCalls(), 1000u);
  EXPECT_EQ(Load<uint32_t>(client_ + offsetof(SessionTransport, localMember)), 0u);
  EXPECT_EQ(LogLines("stayed pending after 1000 polls"), 1u);
  // Nobody signed in: the two reads fail, each with its line.
  console::HoldTitleAddress(0);
  p.signin_state = console::kNotSignedIn;
  console::SetUserProfile(0, p);
  const uint32_t before = EventCount();
  OpenSessionTransport(client_);
  // With nobody signed in the open still runs to its end, leaving user -1 and id 0 instead of the
  // values of the previous open.
  EXPECT_EQ(T(client_).activeUser, -1);
  EXPECT_EQ(T(client_).localMember.userId, 0u);
  EXPECT_EQ(EventsSince(before), 3u) << "the id's line, the name's line and the open line";
  // The session phase starts again from now.
  T(client_).stopWord = 1;
  T(client_).startPhase = 4;
  // Moves the clock on, so that the tick compared below can only come from the reset and not from
  // the last open.
  AdvanceMs(777);
  EXPECT_EQ(ResetSessionPhase(client_), 0u);
  EXPECT_EQ(T(client_).startPhase, 0u);
  EXPECT_EQ(T(client_).heartbeatRoundTick, console::GetTickCount());
}

// Closes each transport twice per case: the first close starts the delete, the second polls it.
// Host and client are both run because they keep the other players in different places, the host
// all in its member list, the client with the host apart in secondMember.
TEST_F(SessionSend, ClosingLeavesEveryMemberAndDeletesTheConsoleSession) {
  struct Case {
    const char* name;
    int32_t handle;
    uint32_t answer;  // of XSessionDelete
    // Only matters when the delete answered pending. A status of 5 ends up in deleteError as
    // 0x80070005, the Win32 code 5 wrapped in an HRESULT.
    uint32_t status;  // the final status of a pending delete
    uint32_t afterClose, afterPoll, error;
  };
  // An answer of 0 in place of pending counts as a failure at once, since no request is left to
  // poll. The last row has no handle, so nothing is called and the state goes directly to done.
  const Case cases[] = {
      {"pending, then deleted", 0x5E55, console::kErrorIoPending, 0, kDeletePending, kDeleteDone, 0},
      {"refused at once", 0x5E55, 0, 0, kDeleteFailedAtOnce, kDeleteDone, 0},
      {"failing later", 0x5E55, console::kErrorIoPending, 5, kDeletePending, kDeleteFailed, 0x80070005},
      {"no session", -1, console::kErrorIoPending, 0, kDeleteDone, kDeleteDone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t t : {host_, client_}) {
      if (t == host_) {
        // The previous case closed this transport, so each case begins with a fresh open under the
        // console's own address.
        Reopen(t, "127.0.0.2", kHostId, "Host");
        T(t).hosting = 1;
        SetMembers(t, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"}});
      } else {
        Reopen(t, "127.0.0.3", kClientId, "Client");
        T(t).secondMember.userId = kHostId;
        SetMembers(t, {{kOtherId, kOtherAddress, "Other"}});
      }
      T(t).sessionHandle = c.handle;
      T(t).deleteError = 0;  // an open keeps the last delete's error
      T(t).localJoined = 1;
      // The client's host record must be flagged as joined, as the close is expected to make a
      // remote leave for it and clear the flag.
      if (t == client_) T(t).secondMember.joinedRemotely = 1;
      // Empties the call record, so the exact comparison below sees just the calls of this close.
      console::ResetOnlineServices();
      console::SetSessionCallResult(console::SessionCall::kDelete, c.answer, c.status);
      CloseSessionTransport(t);
      EXPECT_EQ(T(t).deleteState, c.afterClose);
      using console::SessionCall;
      if (c.handle == -1) {
        // Without a session handle not even the leave calls are made.
        EXPECT_TRUE(console::SessionCalls().empty());
      } else {
        // The two others (a client's: the listed member, then the host),
        // then the local player, then the delete.
        EXPECT_EQ(console::SessionCalls(), (std::vector<console::SessionCallRecord>{{SessionCall::kLeaveRemote, 0x5E55u, 0},
                                                                                   {SessionCall::kLeaveRemote, 0x5E55u, 0},
                                                                                   {SessionCall::kLeaveLocal, 0x5E55u, 0},
                                                                                   {SessionCall::kDelete, 0x5E55u, 0}}));
        EXPECT_EQ(T(t).localJoined, 0);
        EXPECT_EQ(T(t).secondMember.joinedRemotely, 0);
      }
      // Leaving the session also empties the member list. With no handle the leaving is skipped
      // and the list stays as set up: two on the host, one on the client, whose host isn't
      // counted.
      EXPECT_EQ(MemberCount(t), c.handle != -1 ? 0u : t == host_ ? 2u : 1u);
      // Only the client records that it closed; the host's close reason stays at none.
      EXPECT_EQ(T(t).peerNetwork.closeReason, t == host_ ? kCloseReasonNone : kCloseReasonClosed);
      // The second close polls a pending delete; after one that could not
      // start the handle is gone, so it ends as deleted.
      CloseSessionTransport(t);
      EXPECT_EQ(T(t).deleteState, c.afterPoll);
      EXPECT_EQ(T(t).deleteError, c.error);
      EXPECT_EQ(T(t).sessionHandle, -1);
      EXPECT_EQ(console::SessionCalls().size(), c.handle == -1 ? 0u : 4u) << "nothing more was called";
    }
  }
  // A delete still running keeps the state at 1 however often it is polled.
  Reopen(host_, "127.0.0.2", kHostId, "Host");
  T(host_).sessionHandle = 0x5E55;
  console::ResetOnlineServices();
  // Held requests stay pending until they are completed by hand, which lets two closes run against
  // the same unfinished delete.
  console::HoldSessionRequests(true);
  CloseSessionTransport(host_);
  CloseSessionTransport(host_);
  EXPECT_EQ(T(host_).deleteState, kDeletePending);
  // The handle is kept while the delete is running and becomes -1 only when it has ended.
  EXPECT_EQ(T(host_).sessionHandle, 0x5E55);
  // Exactly one request was waiting, so the second close polled the first delete and didn't start
  // another.
  EXPECT_EQ(console::CompleteHeldSessionRequests(), 1u);
  EXPECT_EQ(PollSessionDelete(host_), kDeleteDone);
}

// Checks the gap count by direct calls first, then that a heartbeat from the network reaches the
// record of the member who sent it.
TEST_F(SessionSend, HeartbeatGapsWriteOneLinePerMissingHeartbeat) {
  struct Case {
    uint32_t stored, received, lines;
  };
  // The number of lines is received - stored - 1 when the number moves forward: 5 then 9 misses 6,
  // 7 and 8, three lines. A stored 0 means that no heartbeat came before, so there is no gap to
  // report. Going back or repeating writes nothing, yet the received number is stored in every
  // case.
  const Case cases[] = {{5, 9, 3}, {5, 6, 0}, {0, 9, 0}, {9, 5, 0}, {5, 5, 0}};
  const uint32_t member = MemberAt(host_, 0);
  for (const Case& c : cases) {
    SessionMemberAt(member).heartbeatSequence = c.stored;
    const uint32_t before = EventCount();
    CheckHeartbeatSequence(host_, member, c.received);
    EXPECT_EQ(EventsSince(before), c.lines) << c.stored << " then " << c.received;
    EXPECT_EQ(SessionMemberAt(member).heartbeatSequence, c.received);
  }
  // The newest line is still from the first case, as the four after it write none.
  EXPECT_NE(NewestEvent().find("Client"), std::string::npos) << "the lines name the member";
  // A forged number far ahead writes a bounded number of lines.
  SessionMemberAt(member).heartbeatSequence = 1;
  const uint32_t before = EventCount();
  CheckHeartbeatSequence(host_, member, 0x7FFFFFFF);
  EXPECT_EQ(EventsSince(before), (kMaxGapLines + 1) % kEventLogLines);
  EXPECT_NE(NewestEvent().find("2147483617 more"), std::string::npos) << NewestEvent();
  // On real sockets: the client's heartbeat reaches its member on the host,
  // the host's its second member on the client; a stranger's changes
  // nothing.
  AdvanceMs(5000);
  const uint32_t heartbeat = Message(kMessageTypeHeartbeat);
  // The heartbeat number is the first word of the payload.
  Store<uint32_t>(heartbeat + 8, 42);
  SendSessionMessage(client_, heartbeat, kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(SessionMemberAt(member).heartbeatSequence, 42u);
  // The clock was moved on just before the send, so this stamp is the time of the delivery.
  EXPECT_EQ(SessionMemberAt(member).lastHeard, console::GetTickCount());
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).lastHeard, 0u) << "the other client said nothing";
  SendSessionMessage(host_, heartbeat, kClientAddress);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(T(client_).secondMember.heartbeatSequence, 42u);
  // A new number, so that a wrongly accepted heartbeat would replace the 42.
  Store<uint32_t>(heartbeat + 8, 50);
  // Calling the handler directly lets the test name any sender address without a socket bound to
  // it.
  HandleMessageType3(host_, heartbeat, kStranger);
  HandleMessageType3(client_, heartbeat, kOtherAddress);
  EXPECT_EQ(SessionMemberAt(member).heartbeatSequence, 42u);
  EXPECT_EQ(T(client_).secondMember.heartbeatSequence, 42u) << "on a client only the host is heard";
}

// A failed send makes the host treat the addressee as gone, with its peer removed and the others
// told. Departure messages are exempt, because dropping a member sends departures itself and a
// failing one could otherwise set off further drops.
TEST_F(SessionSend, AFailedSendDropsItsMemberUnlessItIsADeparture) {
  AdmitClients();
  ASSERT_NE(FindPeerById(Table(host_), kClientId, 0), 0u);
  console::FailNextSocketCall(console::SocketCall::kSendTo, console::kWsaNetworkUnreachable);
  // Taken once and used as the base to the end of the test. The failed sends themselves aren't
  // counted.
  const uint32_t sent = PacketsSent(host_);
  SendSessionMessage(host_, Message(kMessageTypeMemberDeparture), kClientAddress);
  EXPECT_EQ(PacketsSent(host_), sent) << "no departure was announced";
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 0);
  EXPECT_NE(FindPeerById(Table(host_), kClientId, 0), 0u);
  console::FailNextSocketCall(console::SocketCall::kSendTo, console::kWsaNetworkUnreachable);
  SendSessionMessage(host_, Message(kMessageTypeHeartbeat), kClientAddress);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 1);
  EXPECT_EQ(FindPeerById(Table(host_), kClientId, 0), 0u) << "its peer removed";
  // Only the addressee's peer goes; the other client keeps its own.
  EXPECT_NE(FindPeerById(Table(host_), kOtherId, 0), 0u);
  // Announced twice (the transport hears its peer leave, then the drop):
  // each time to the other member and to the host itself, the departing
  // member skipped.
  EXPECT_EQ(PacketsSent(host_), sent + 4);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, 0);
  // An address that is no member's: nobody is dropped.
  console::FailNextSocketCall(console::SocketCall::kSendTo, console::kWsaNetworkUnreachable);
  // With no member at the address there is nobody to drop, so no departure follows and the count
  // below stays where it was.
  SendSessionMessage(host_, Message(kMessageTypeHeartbeat), kStranger);
  EXPECT_EQ(PacketsSent(host_), sent + 4);
  EXPECT_EQ(FindMemberByAddress(host_, kOtherAddress), MemberAt(host_, 1));
  // On a client the lookup also covers secondMember, where the host is kept, and not just the
  // list.
  EXPECT_EQ(FindMemberByAddress(client_, kHostAddress), client_ + offsetof(SessionTransport, secondMember));
}

// The three bytes are read lowest first and 0x200000 is subtracted: 01 02 20 is 0x200201, which
// gives 0x201.
TEST_F(SessionSend, CarCoordinatesAreBiasedThreeByteNumbers) {
  struct Case {
    uint8_t bytes[3];
    int32_t value;
  };
  // The range isn't symmetric. The bias takes 2,097,152 off a plain 24-bit number, so values run
  // from -2097152 up to 14680063 and FF FF FF isn't read as -1.
  const Case cases[] = {{{0x00, 0x00, 0x20}, 0},
                        {{0xFF, 0xFF, 0x3F}, 2097151},
                        {{0x00, 0x00, 0x00}, -2097152},
                        {{0xFF, 0xFF, 0xFF}, 14680063},
                        {{0x01, 0x02, 0x20}, 0x201}};
  for (const Case& c : cases) EXPECT_EQ(DecodeCarCoordinate(c.bytes), c.value);
}

// Covers both ends of a car state: which peers the host's credits allow it to send to, then which
// record the receiver writes, depending on what the two players are doing.
TEST_F(SessionSend, CarStatesGoByCreditAndLandInTheSendersRecord) {
  AdmitClients();
  const uint32_t manager = BindManager();
  // A third peer, beside the two clients; every peer racing (state 5).
  AddPeer(host_, 3, 3, 0x40, 0x7F000005);
  for (int s = 1; s <= 3; ++s) Peer(host_, s).descriptor.state = 5;
  // Credits above, at and below the send interval K = 108.
  ASSERT_EQ(float(SendBudget().sendInterval), 108.0f);
  // The credit must exceed the interval, and being equal isn't enough. A send takes the interval
  // off: 109 - 108 leaves 1, while 108 and 50 stay untouched.
  const float credits[] = {109.0f, 108.0f, 50.0f};
  // Remote index i belongs to peer slot i + 1, because slot 0 is the local player.
  for (int i = 0; i < 3; ++i) PlayerNetStateAt(RemoteNetState(manager, i)).sendCredit = credits[i];
  const uint32_t carState = Message(kMessageTypeCarState);
  // A rising pattern from 0x40 gives a first byte that isn't 0, so a zeroed record can't pass for
  // one that took the state.
  for (uint32_t b = 0; b < kCarNetStateSize; ++b) Store<uint8_t>(carState + 8 + b, uint8_t(0x40 + b));
  // The first coordinate is 0x200010 - 0x200000 = 16, the second 0x1F0000 - 0x200000 = -65536.
  // They lie at bytes 3 and 6 of the state and are the two floats expected below.
  const uint8_t x[3] = {0x10, 0x00, 0x20};
  const uint8_t z[3] = {0x00, 0x00, 0x1F};
  std::memcpy(GuestToHost(carState + 8 + 3), x, 3);
  std::memcpy(GuestToHost(carState + 8 + 6), z, 3);
  const uint32_t sent = PacketsSent(host_);
  EXPECT_EQ(SendPlayerStates(Network(host_), carState), 1);
  EXPECT_EQ(PacketsSent(host_) - sent, 1u) << "only the peer above K";
  EXPECT_EQ(float(PlayerNetStateAt(RemoteNetState(manager, 0)).sendCredit), 1.0f);
  EXPECT_EQ(float(PlayerNetStateAt(RemoteNetState(manager, 1)).sendCredit), 108.0f);
  EXPECT_EQ(float(PlayerNetStateAt(RemoteNetState(manager, 2)).sendCredit), 50.0f);
  // The client receives the host's car state: the host is its remote index.
  const uint32_t hostSlot = (FindPeerByAddress(Table(client_), kHostAddress) - PeerRecordAt(Table(client_), 0)) /
                            uint32_t(sizeof(PeerRecord));
  ASSERT_GE(hostSlot, 1u);
  // A host in slot 1 would be remote index 0. Slot 0 would make this -1, hence the assertion
  // before it.
  const int32_t i = int32_t(hostSlot) - 1;
  PlayerRecord& local = OnlineManagerAt(manager).base.localPlayer;
  PlayerRecord& remote = PlayerRecordAt(RemotePlayerRecord(manager, i));
  PlayerNetState& net = PlayerNetStateAt(RemoteNetState(manager, i));
  // A row sets the two players' situation and says who takes the state. remoteStamp goes into the
  // peer's `slot`, where -3 marks a record that left. Afterwards the race frame there means a
  // whole state was taken, -1 that only the position was, and an unchanged value that the record
  // was left alone.
  struct Case {
    const char* name;
    int32_t localState, localMode, watched, remoteMode, remoteStamp;
    bool localTakes, remoteTakes, position;
    int32_t localStampAfter, remoteStampAfter;
  };
  const Case cases[] = {
      {"racing: mode 1 takes the whole state", 7, 1, -1, 1, 0, false, true, false, 0, kRaceFrame},
      {"racing: a record that left ignores it", 7, 1, -1, 1, -3, false, false, false, 0, -3},
      {"watching the peer: its state", 7, 2, i, 1, 0, true, false, false, kRaceFrame, 0},
      {"watching a peer that left: its stamp", 7, 2, i, 1, -3, false, false, false, -3, -3},
      {"racing, the peer without a car: its position", 7, 1, -1, 2, 0, false, false, true, 0, -1},
      {"not racing: only the position", 5, 1, -1, 1, 0, false, false, true, 0, -1},
      {"not racing, a record that left: nothing", 5, 1, -1, 1, -3, false, false, false, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&local, 0, sizeof(local));
    std::memset(&remote, 0, sizeof(remote));
    // Neither expected coordinate is -1, so a float still at -1 wasn't written.
    net.raceFloatA = -1.0f;
    net.raceFloatB = -1.0f;
    local.state = c.localState;
    local.role = c.localMode;
    local.roleIndex = c.watched;
    remote.role = c.remoteMode;
    remote.slot = c.remoteStamp;
    // Sent directly, so the credits, none of which is now above the interval, don't hold it back.
    SendMessage(Network(host_), carState, kClientAddress);
    ASSERT_TRUE(Deliver(client_));
    EXPECT_EQ(std::memcmp(local.raceData, GuestToHost(carState + 8), kCarNetStateSize) == 0, c.localTakes);
    EXPECT_EQ(std::memcmp(remote.raceData, GuestToHost(carState + 8), kCarNetStateSize) == 0, c.remoteTakes);
    EXPECT_EQ(local.slot, c.localStampAfter);
    EXPECT_EQ(remote.slot, c.remoteStampAfter);
    // The position floats are written only when the whole state isn't taken; a record that takes
    // it leaves them alone.
    EXPECT_EQ(float(net.raceFloatA), c.position ? 16.0f : -1.0f);
    EXPECT_EQ(float(net.raceFloatB), c.position ? -65536.0f : -1.0f);
  }
  // A stranger's car state is nobody's.
  remote.slot = 0;
  remote.role = 1;
  local.state = 7;
  local.role = 1;
  // The records are set as in the first row, where the state is taken, so a stamp still at 0 shows
  // that the unknown sender was the reason.
  HandleMessageType8(client_, carState, kStranger);
  EXPECT_EQ(remote.slot, 0);
}

// The host sends one block to all its peers, but each copy also names the receiver's own place.
// The same manager plays sender and receiver, so the test fills it, sends, clears it and then
// delivers.
TEST_F(SessionSend, TheSharedBlockReachesEachPeerWithItsOwnOrder) {
  AdmitClients();
  const uint32_t manager = BindManager();
  OnlineManager& m = OnlineManagerAt(manager);
  m.base.subState = 4;
  // Each slot gets a different byte, so the order a client receives tells which slot it was taken
  // from.
  for (int p = 0; p < 15; ++p) m.raceOrder[p] = uint8_t(0x60 + p);
  m.orderEnd = 0x5A;
  const int before = SendMessageToPeersCalls();
  SendMessageToPeers(manager);
  EXPECT_EQ(SendMessageToPeersCalls(), before + 1);
  // Each client's copy carries the host's sub-state and its own place: the
  // order byte of its peer slot on the host.
  const uint32_t slot = (FindPeerById(Table(host_), kOtherId, 0) - PeerRecordAt(Table(host_), 0)) /
                        uint32_t(sizeof(PeerRecord));
  // The packets already hold their copies. Clearing the fields now means that values found after
  // the delivery came from the message and not from the sender's side of this manager.
  m.base.subState = 0;
  m.hostSubState = 0;
  m.ownOrder = 0;
  std::memset(m.raceOrder, 0, sizeof(m.raceOrder));
  m.orderEnd = 0;
  ASSERT_TRUE(Deliver(other_));
  EXPECT_EQ(m.hostSubState, 4);
  // For a peer in slot 2 this would be 0x62.
  EXPECT_EQ(m.ownOrder, 0x60 + slot);
  EXPECT_EQ(m.raceOrder[14], 0x6E);
  EXPECT_EQ(m.orderEnd, 0x5A);
  // From someone who is no peer: ignored. Only the host shares its block:
  // from the other client (an admitted peer), or on the host, it is refused.
  Message(kMessageTypeSharedBlock);
  // Differs from the 4 already stored, so an accepted message would show in hostSubState.
  Store<uint8_t>(kSessionSendMessage + 8, 9);
  HandleMessageType9(other_, kSessionSendMessage, kStranger);
  EXPECT_EQ(m.hostSubState, 4);
  // The client is a known peer here, so the refusal below isn't for an unknown sender.
  ASSERT_NE(FindPeerByAddress(Table(other_), kClientAddress), 0u);
  const uint32_t refused = RefusedPeerMessageCounts().notFromHost;
  // Goes out through the client's raw socket, which lets a client send a message that is the
  // host's to send.
  ASSERT_EQ(SendPacket(T(client_).socketRecord, kSessionSendMessage, kOtherAddress), 1u);
  ASSERT_EQ(SendPacket(T(client_).socketRecord, kSessionSendMessage, kHostAddress), 1u);
  ASSERT_TRUE(Deliver(other_));
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(m.hostSubState, 4);
  // Both refusals are counted, though the log gets a single line for the two from the same
  // address.
  EXPECT_EQ(RefusedPeerMessageCounts().notFromHost, refused + 2);
  EXPECT_EQ(LogLines("[session] refused a type-9 message from 127.0.0.3: not from the session's host"), 1u);
}

}  // namespace
