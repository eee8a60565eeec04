// The console session's membership over real sockets: a host on 127.0.0.2
// creates and registers its session, clients on .3 and .4 find it with the
// search and join it, the host keeps its members with heartbeats and
// departures and starts the session with every member registered.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/timing.h"
#include "game/game_flow/game_state.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_send.h"
#include "game/support/stack_frame.h"
#include "session_consoles.h"

namespace {

using namespace game;
using vk8test::LoopbackConsoles;

constexpr uint32_t kSessionMembershipMessage = 0x40200000;

class Membership : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    Claim(kSessionMembershipMessage, 0x1000);
    ResetDroppedSessionDatagrams();
  }
  void TearDown() override {
    ResetDroppedSessionDatagrams();
    vk8test::SessionConsoles::TearDown();
  }
  struct Console {
    uint32_t transport;
    const char* address;
    uint64_t id;
    const char* name;
  };
  Console Of(uint32_t t) const {
    if (t == host_) return {host_, "127.0.0.2", kHostId, "Host"};
    if (t == client_) return {client_, "127.0.0.3", kClientId, "Client"};
    return {other_, "127.0.0.4", kOtherId, "Other"};
  }
  // The console `t` acts: its player is player 1 and its address the
  // console address (one process plays all three).
  void As(uint32_t t) const {
    const Console c = Of(t);
    console::UserProfile p;
    p.signin_state = console::kSignedInOnline;
    p.xuid = c.id;
    p.name = c.name;
    console::SetUserProfile(0, p);
    LoopbackConsoles::Become(c.address);
  }
  // Every console as an opened transport leaves it: no members, no host.
  void Fresh() {
    for (uint32_t t : {host_, client_, other_}) {
      T(t).membersEnd = uint32_t(T(t).membersBegin);
      std::memset(&T(t).secondMember, 0, sizeof(SessionMember));
      T(t).hosting = 0;
      ResetSessionPhase(t);
    }
  }
  // The join state once the reply came (polling at most 2 s).
  uint32_t AwaitJoin(uint32_t t) {
    As(t);
    for (int i = 0; i < 20; ++i) {
      const uint32_t state = PollJoinRequest(t);
      if (state != 0) return state;
      console::WaitForDatagram(SocketOf(t), 100);
    }
    return PollJoinRequest(t);
  }
  // Creates the host's session (3 public, 2 private slots) and lets `joiners`
  // find and join it.
  void Host(std::initializer_list<uint32_t> joiners) {
    As(host_);
    CreateHostSession(host_, 3, 2, 0x2E, 1, 7);
    ASSERT_EQ(PollHostSessionCreate(host_), 1u);
    for (uint32_t c : joiners) {
      As(c);
      RunSessionRequest(c, 0, 0, 0, 0, 4, 0);
      ASSERT_EQ(PollSearchRequest(c), 1u);
      JoinSessionFromSearch(c, 0, 1, 0);
      ASSERT_EQ(T(c).joinState, 0u);
      As(host_);
      ASSERT_TRUE(Deliver(host_));
      ASSERT_EQ(AwaitJoin(c), 1u);
    }
  }
  std::vector<uint64_t> Listed(uint32_t t) const {
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < MemberCount(t); ++i) ids.push_back(SessionMemberAt(MemberAt(t, i)).userId);
    return ids;
  }
  static uint32_t Message(uint8_t type) {
    std::memset(GuestToHost(kSessionMembershipMessage), 0, kMaxMessageWireLength);
    PrepareMessageOfType(kSessionMembershipMessage, type);
    return kSessionMembershipMessage;
  }
  static std::vector<uint32_t> Slots(uint32_t t) {
    return {T(t).publicSlotsFilled, T(t).publicSlotsOpen, T(t).privateSlotsFilled, T(t).privateSlotsOpen};
  }
};

TEST_F(Membership, AHostCreatesAndClientsFindJoinAndHearOfEachOther) {
  Fresh();
  As(host_);
  CreateHostSession(host_, 3, 2, 0x2E, 1, 7);
  EXPECT_EQ(T(host_).createState, 0u);
  EXPECT_EQ(T(host_).hosting, 1u);
  EXPECT_EQ(PollHostSessionCreate(host_), 1u);
  EXPECT_EQ(T(host_).localJoined, 1);
  EXPECT_EQ(Peer(host_, 0).hostMark, 1) << "the peer network hosts";
  EXPECT_EQ(console::SessionHandleMembers(uint32_t(int32_t(T(host_).sessionHandle))), (std::vector<uint64_t>{kHostId}));
  // The host alone: its private slot filled, three public and one private
  // open.
  EXPECT_EQ(Slots(host_), (std::vector<uint32_t>{0, 3, 1, 1}));
  const uint64_t session = Load<uint64_t>(host_ + offsetof(SessionTransport, sessionInformation));
  EXPECT_NE(session, 0u);

  // The client's search finds it (not the host's own search).
  As(host_);
  RunSessionRequest(host_, 0, 0, 0, 0, 4, 0);
  EXPECT_EQ(PollSearchRequest(host_), 5u) << "the host does not find its own session";
  As(client_);
  RunSessionRequest(client_, 0, 0, 0, 0, 4, 0);
  ASSERT_EQ(PollSearchRequest(client_), 1u);
  const uint32_t result = Load<uint32_t>(T(client_).searchResults + 4);
  EXPECT_EQ(Load<uint64_t>(result), session);
  EXPECT_EQ(Load<uint32_t>(result + 60), 3u) << "open public";
  JoinSessionFromSearch(client_, 0, 1, 0);
  EXPECT_EQ(T(client_).secondMember.sendAddress, kHostAddress) << "the host's address from the session";
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(Listed(host_), (std::vector<uint64_t>{kClientId}));
  EXPECT_EQ(AwaitJoin(client_), 1u);
  EXPECT_EQ(T(client_).secondMember.userId, kHostId);
  EXPECT_EQ(T(client_).sessionNonce, T(host_).sessionNonce);
  EXPECT_EQ(T(client_).gameType, 1);
  EXPECT_EQ(T(client_).gameMode, 7);
  EXPECT_EQ(T(client_).localJoined, 1);
  EXPECT_EQ(T(client_).secondMember.joinedRemotely, 1);
  EXPECT_EQ(console::SessionHandleMembers(uint32_t(int32_t(T(host_).sessionHandle))),
            (std::vector<uint64_t>{kHostId, kClientId}));
  // The client counts itself and the host: 1 public and 1 private filled.
  EXPECT_EQ(Slots(client_), (std::vector<uint32_t>{1, 2, 1, 1}));
  EXPECT_EQ(Slots(host_), (std::vector<uint32_t>{1, 2, 1, 1}));

  // A third joins: the host introduces the two to each other.
  As(other_);
  RunSessionRequest(other_, 0, 0, 0, 0, 4, 0);
  ASSERT_EQ(PollSearchRequest(other_), 1u);
  JoinSessionFromSearch(other_, 0, 1, 0);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(AwaitJoin(other_), 1u);
  EXPECT_EQ(Listed(host_), (std::vector<uint64_t>{kClientId, kOtherId}));
  As(client_);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(Listed(client_), (std::vector<uint64_t>{kOtherId}));
  As(other_);
  ASSERT_TRUE(Deliver(other_));
  EXPECT_EQ(Listed(other_), (std::vector<uint64_t>{kClientId}));
  EXPECT_EQ(SessionMemberAt(MemberAt(other_, 0)).joinedRemotely, 1);
  EXPECT_EQ(Slots(host_), (std::vector<uint32_t>{2, 1, 1, 1}));
  EXPECT_EQ(Slots(other_), (std::vector<uint32_t>{2, 1, 1, 1}));
}

TEST_F(Membership, TheStartEndsWithEveryRegisteredMemberAndDepartsTheOneThatDidNot) {
  Fresh();
  Host({client_, other_});
  As(client_);
  ASSERT_TRUE(Deliver(client_));  // the announcement of the other
  As(other_);
  ASSERT_TRUE(Deliver(other_));
  As(host_);
  RequestSessionStart(host_);
  EXPECT_EQ(T(host_).startPhase, 2u);
  StepSessionTransport(host_);
  EXPECT_EQ(T(host_).startPhase, 3u);
  EXPECT_EQ(GetSessionStartStatus(host_), 1u);
  RequestSessionStart(host_);
  EXPECT_EQ(T(host_).startPhase, 3u) << "a second request while starting changes nothing";
  // The client registers and confirms; the other console never answers.
  As(client_);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(T(client_).startPhase, 4u);
  StepSessionTransport(client_);
  EXPECT_EQ(GetSessionStartStatus(client_), 2u);
  EXPECT_EQ(T(client_).startPhase, 6u);
  As(host_);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).startConfirmed, 1);
  EXPECT_EQ(T(host_).startPhase, 3u) << "one member has not confirmed";
  // Ten seconds on (the phase routines alone: a frame of ten silent
  // seconds would drop every peer).
  AdvanceMs(10000);
  CheckStartTimeout(host_);
  EXPECT_EQ(T(host_).startPhase, 3u) << "10,000 ms: still waiting";
  AdvanceMs(1);
  CheckStartTimeout(host_);
  EXPECT_EQ(T(host_).startPhase, 4u);
  BeginStartRegistration(host_);  // registers and checks the registrants at once
  EXPECT_EQ(GetSessionStartStatus(host_), 2u);
  EXPECT_EQ(T(host_).startPhase, 6u);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 0) << "the client registered";
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, 1) << "the other did not";
  // The host's departure reaches itself and the client: both drop the other.
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(Listed(host_), (std::vector<uint64_t>{kClientId}));
  As(client_);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(Listed(client_), std::vector<uint64_t>{});
}

TEST_F(Membership, RecountsCountTheHostAndThePrivateMembers) {
  Fresh();
  As(host_);
  CreateHostSession(host_, 4, 4, 0, 0, 0);
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  EXPECT_EQ(Slots(host_), (std::vector<uint32_t>{0, 4, 1, 3}));
  // A client whose private flag is 1, two listed members (one private), 3
  // private slots in all and 5 public: 4 members, 3 of them private.
  SetMembers(client_, {{kOtherId, kOtherAddress, "Other"}, {0x40, 0x7F000005, "Fifth"}});
  SessionMemberAt(MemberAt(client_, 1)).privateFlag = 1;
  T(client_).localMember.privateFlag = 1;
  T(client_).privateSlotsOpen = 3;
  T(client_).privateSlotsFilled = 0;
  T(client_).publicSlotsOpen = 5;
  T(client_).publicSlotsFilled = 0;
  RecountSessionSlots(client_);
  EXPECT_EQ(Slots(client_), (std::vector<uint32_t>{1, 4, 3, 0}));
  // More private members than private slots: the private count stops there.
  T(client_).privateSlotsOpen = 2;
  T(client_).privateSlotsFilled = 0;
  T(client_).publicSlotsOpen = 5;
  T(client_).publicSlotsFilled = 0;
  RecountSessionSlots(client_);
  EXPECT_EQ(Slots(client_), (std::vector<uint32_t>{2, 3, 2, 0}));
}

TEST_F(Membership, TheCreatePollWaitsForItsRequestAndReportsEachFailure) {
  Fresh();
  As(host_);
  console::HoldSessionRequests(true);
  CreateHostSession(host_, 3, 2, 0, 0, 0);
  EXPECT_EQ(PollHostSessionCreate(host_), 0u);
  EXPECT_EQ(T(host_).localJoined, 0) << "nothing joined while pending";
  console::CompleteHeldSessionRequests();
  console::HoldSessionRequests(false);
  EXPECT_EQ(PollHostSessionCreate(host_), 1u);
  EXPECT_EQ(PollHostSessionCreate(host_), 1u) << "final";
  // Refused at once: 2, the result kept.
  console::SetSessionCallResult(console::SessionCall::kCreate, 1627, 0);
  CreateHostSession(host_, 3, 2, 0, 0, 0);
  EXPECT_EQ(PollHostSessionCreate(host_), 2u);
  EXPECT_EQ(T(host_).createError, 1627u);
  // Ending with an error: 3.
  console::SetSessionCallResult(console::SessionCall::kCreate, 997, 1627);
  CreateHostSession(host_, 3, 2, 0, 0, 0);
  EXPECT_EQ(PollHostSessionCreate(host_), 3u);
  EXPECT_EQ(T(host_).createError, 0x8007065Bu);
  // The local player not joined: 4.
  console::SetSessionCallResult(console::SessionCall::kCreate, 997, 0);
  console::SetSessionCallResult(console::SessionCall::kJoinLocal, 1627, 0);
  CreateHostSession(host_, 3, 2, 0, 0, 0);
  EXPECT_EQ(PollHostSessionCreate(host_), 4u);
  EXPECT_EQ(T(host_).createError, 0x80004005u);
  EXPECT_EQ(T(host_).localJoined, 0);
}

TEST_F(Membership, LeavesCallOnlyForWhatWasJoined) {
  Fresh();
  As(host_);
  CreateHostSession(host_, 3, 2, 0, 0, 0);
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  const std::size_t calls = console::SessionCalls().size();
  LeaveLocalPlayer(host_, host_ + offsetof(SessionTransport, localMember), -1);
  EXPECT_EQ(console::SessionCalls().size(), calls) << "a negative user index";
  EXPECT_EQ(T(host_).localJoined, 1);
  LeaveRemoteMember(host_, host_ + offsetof(SessionTransport, secondMember));
  EXPECT_EQ(console::SessionCalls().size(), calls) << "a member never joined";
  LeaveLocalPlayer(host_, host_ + offsetof(SessionTransport, localMember), 0);
  EXPECT_EQ(T(host_).localJoined, 0);
  EXPECT_EQ(console::SessionCalls().size(), calls + 1);
  LeaveLocalPlayer(host_, host_ + offsetof(SessionTransport, localMember), 0);
  EXPECT_EQ(console::SessionCalls().size(), calls + 1) << "left already";
  EXPECT_TRUE(console::SessionHandleMembers(uint32_t(int32_t(T(host_).sessionHandle))).empty());
}

// The host's members as the fixture lists them, with a third at .5, each
// heard just now.
class Heartbeats : public Membership {
 protected:
  void SetUp() override {
    Membership::SetUp();
    SetMembers(host_, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"},
                       {0x40, 0x7F000005, "Fifth"}});
    for (uint32_t i = 0; i < MemberCount(host_); ++i) SessionMemberAt(MemberAt(host_, i)).lastHeard = console::GetTickCount();
    ResetSessionPhase(host_);
  }
};

TEST_F(Heartbeats, ARoundRunsOnceASecond) {
  const uint32_t sent = PacketsSent(host_);
  AdvanceMs(999);
  RunHeartbeatRound(host_);
  EXPECT_EQ(PacketsSent(host_), sent) << "999 ms";
  AdvanceMs(1);
  RunHeartbeatRound(host_);
  EXPECT_EQ(PacketsSent(host_), sent + 3) << "1,000 ms: one to each member";
  EXPECT_EQ(T(host_).localMember.heartbeatSequence, 1u);
  // A client sends its own to the host only.
  As(client_);
  ResetSessionPhase(client_);
  T(client_).secondMember.lastHeard = console::GetTickCount();
  const uint32_t client = PacketsSent(client_);
  AdvanceMs(1000);
  RunHeartbeatRound(client_);
  EXPECT_EQ(PacketsSent(client_), client + 1);
  As(host_);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).heartbeatSequence, 1u);
}

TEST_F(Heartbeats, SilenceOfMoreThanTenSecondsDrops) {
  SessionMember& client = SessionMemberAt(MemberAt(host_, 0));
  client.lastHeard = console::GetTickCount() - 10000;
  EXPECT_EQ(SendHeartbeat(host_, MemberAt(host_, 0)), 0u);
  EXPECT_EQ(client.departed, 0);
  client.lastHeard = console::GetTickCount() - 10001;
  EXPECT_EQ(SendHeartbeat(host_, MemberAt(host_, 0)), 0x80004005u);
  EXPECT_EQ(client.departed, 1);
  // A client whose host falls silent stops.
  T(client_).secondMember.lastHeard = console::GetTickCount() - 10001;
  SendHeartbeat(client_, client_ + offsetof(SessionTransport, secondMember));
  EXPECT_EQ(T(client_).stopWord, 1u);
}

TEST_F(Heartbeats, TheSecondOfThreeDroppedEndsTheRoundAndIsAnnouncedToTheOthersAndTheHost) {
  SessionMemberAt(MemberAt(host_, 1)).lastHeard = console::GetTickCount() - 9000;  // 10,001 ms at the round
  const uint32_t sent = PacketsSent(host_);
  AdvanceMs(1001);
  RunHeartbeatRound(host_);
  // Heartbeats to the client and the other, then the other's departure to
  // the client, the fifth and the host itself; the fifth got no heartbeat.
  EXPECT_EQ(PacketsSent(host_), sent + 5);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, 1);
  As(client_);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(Listed(client_), std::vector<uint64_t>{}) << "the client dropped the other";
  As(other_);
  ASSERT_TRUE(Deliver(other_));
  EXPECT_EQ(T(other_).secondMember.heartbeatSequence, 1u) << "its heartbeat came";
  EXPECT_EQ(Listed(other_), (std::vector<uint64_t>{kClientId})) << "no departure of its own";
  As(host_);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(Listed(host_), (std::vector<uint64_t>{kClientId, 0x40}));
  // Announced again, the departed member gets nothing and one red line.
  SetMembers(host_, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"}});
  SessionMemberAt(MemberAt(host_, 1)).departed = 1;
  const uint32_t before = PacketsSent(host_);
  const uint32_t log = GuestRef<OnlineEventLog>(OnlineEventLogPointer())->nextIndex;
  BroadcastDeparture(host_, 0x99);
  EXPECT_EQ(PacketsSent(host_), before + 2) << "the client and the host";
  uint32_t red = 0;
  const OnlineEventLog& l = *GuestRef<OnlineEventLog>(OnlineEventLogPointer());
  for (uint32_t i = log; i != uint32_t(l.nextIndex); i = (i + 1) % kEventLogLines) red += l.colours[i] == event_colour::kRed;
  EXPECT_EQ(red, 1u);
}

// Messages from who may not send them change nothing and are logged once
// per sender and reason.
TEST_F(Membership, RefusedMessagesChangeNothingAndAreLoggedOnce) {
  const uint32_t stranger = 0x7F000009;
  auto announcement = [&](uint64_t id) {
    const uint32_t m = Message(kMessageTypeMemberAnnouncement);
    Store<uint64_t>(m + 76, id);
    return m;
  };
  auto departure = [&](uint64_t id) {
    const uint32_t m = Message(kMessageTypeMemberDeparture);
    Store<uint64_t>(m + 40, id);
    return m;
  };
  auto request = [&](uint64_t id) {
    const uint32_t m = Message(kMessageTypeJoinRequest);
    Store<uint64_t>(m + 76, id);
    return m;
  };
  struct Case {
    const char* what;
    std::function<void()> send;
    std::function<uint32_t()> count;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"an announcement on a client from a stranger", [&] { HandleMemberAnnouncement(client_, announcement(0x77), stranger); },
       [] { return RefusedPeerMessageCounts().notFromHost; }, "type-2 message from 127.0.0.9"},
      {"an announcement of user id 0 from the host", [&] { HandleMemberAnnouncement(client_, announcement(0), kHostAddress); },
       [] { return RefusedPeerMessageCounts().noUserId; }, "type-2 message from 127.0.0.2"},
      {"a departure on a client from a member", [&] { HandleMemberDeparture(client_, departure(kOtherId), kOtherAddress); },
       [] { return RefusedPeerMessageCounts().notFromHost; }, "type-7 message from 127.0.0.4"},
      {"a departure on the host from a member", [&] { HandleMemberDeparture(host_, departure(kOtherId), kClientAddress); },
       [] { return RefusedPeerMessageCounts().notFromOwnConsole; }, "type-7 message from 127.0.0.3"},
      {"a start on a client from another console", [&] { HandleStartMessage(client_, Message(kMessageTypeSessionStart), 0x7F00000A); },
       [] { return RefusedPeerMessageCounts().notFromHost; }, "type-4 message from 127.0.0.10"},
      {"a start on the host", [&] { HandleStartMessage(host_, Message(kMessageTypeSessionStart), kClientAddress); },
       [] { return RefusedPeerMessageCounts().startToHost; }, "type-4 message from 127.0.0.3"},
      {"a join request of user id 0", [&] { HandleJoinRequest(host_, request(0), stranger); },
       [] { return RefusedPeerMessageCounts().noUserId; }, "type-0 message from 127.0.0.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint64_t> host = Listed(host_), client = Listed(client_);
    const uint32_t phases[2] = {T(host_).startPhase, T(client_).startPhase};
    const uint32_t sent = PacketsSent(host_);
    const uint32_t before = c.count();
    c.send();
    c.send();
    EXPECT_EQ(c.count(), before + 2) << "both counted";
    EXPECT_EQ(LogLines(c.line), 1u) << "one line";
    EXPECT_EQ(Listed(host_), host);
    EXPECT_EQ(Listed(client_), client);
    EXPECT_EQ(T(host_).startPhase, phases[0]);
    EXPECT_EQ(T(client_).startPhase, phases[1]);
    EXPECT_EQ(PacketsSent(host_), sent) << "no reply";
  }
  // A fifteenth member: the join request's reply says no slot; the
  // announcement is refused.
  std::vector<Member> fourteen;
  static const char* const kNames[14] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12", "m13", "m14"};
  for (uint32_t i = 0; i < 14; ++i) fourteen.push_back({0x100 + i, 0x7F000100 + i, kNames[i]});
  auto set = [&](uint32_t t) {
    SetMembers(t, {fourteen[0], fourteen[1], fourteen[2], fourteen[3], fourteen[4], fourteen[5], fourteen[6],
                   fourteen[7], fourteen[8], fourteen[9], fourteen[10], fourteen[11], fourteen[12], fourteen[13]});
  };
  set(host_);
  set(client_);
  T(host_).publicSlotsOpen = 5;
  T(host_).gameType = 1;
  const uint32_t full = RefusedPeerMessageCounts().memberListFull;
  HandleJoinRequest(host_, request(0x999), kOtherAddress);
  EXPECT_EQ(MemberCount(host_), 14u);
  // The reply reaches the other console as a refusal: no free slot.
  As(other_);
  T(other_).joinState = 0;
  T(other_).joinTick = console::GetTickCount();
  EXPECT_EQ(AwaitJoin(other_), 5u);
  HandleMemberAnnouncement(client_, announcement(0x998), kHostAddress);
  EXPECT_EQ(MemberCount(client_), 14u);
  EXPECT_EQ(RefusedPeerMessageCounts().memberListFull, full + 2);
  EXPECT_EQ(LogLines("the member list is full"), 2u) << "one per sender";
}

// A join reply counts only from the console the request went to.
TEST_F(Membership, AJoinReplyFromAnotherConsoleIsRefused) {
  As(client_);
  T(client_).joinState = 0;
  T(client_).joinTick = console::GetTickCount();
  // The other console, which hosts nothing, answers the client's request.
  const uint32_t request = Message(kMessageTypeJoinRequest);
  Store<uint64_t>(request + 76, kClientId);
  HandleJoinRequest(other_, request, kClientAddress);
  ASSERT_TRUE(console::WaitForDatagram(SocketOf(client_), 2000));
  EXPECT_EQ(PollJoinRequest(client_), 0u) << "still waiting for the host";
  EXPECT_EQ(RefusedPeerMessageCounts().notFromJoinTarget, 1u);
  EXPECT_EQ(LogLines("type-1 message from 127.0.0.4"), 1u);
  // The host's own answer is taken: its ranked session has not begun
  // hosting, so it takes no players (3).
  HandleJoinRequest(host_, request, kClientAddress);
  EXPECT_EQ(AwaitJoin(client_), 3u);
}

}  // namespace
