/*
 * Runs a host and one client in one process over loopback sockets and checks admission, clock
 * synchronisation and the refusal of messages from the wrong sender. The fixture opens both
 * consoles and fills in their member records; a test then starts the peer sessions or sets up the
 * peer tables directly. Nothing moves by itself: a message takes effect when the receiving
 * console's ReceiveSessionMessages runs or a test calls its handler, so the order of update and
 * receive calls is part of each test.
 */
#include "game/session_transport/peer_messages.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_socket.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_update.h"
#include "net_test.h"
#include "session_transport_fixture.h"

namespace {

using namespace game;
using vk8test::LoopbackConsoles;

constexpr uint32_t kHostAddress = 0x7F000002;
constexpr uint32_t kClientAddress = 0x7F000003;
constexpr uint64_t kHostId = 0x10;
constexpr uint64_t kClientId = 0x20;
// One claimed block serves all scratch data: the host's name at 0, the client's at 32, the
// listener at 0x200 and its routine table at 0x240, messages from 0x400.
constexpr uint32_t kNames = 0x40000000;
constexpr uint32_t kPeerSessionMessage = 0x40000400;

class PeerSession : public vk8test::SessionTransportTest {
 protected:
  void SetUp() override {
    vk8test::SessionTransportTest::SetUp();
    Claim(kNames, 0x1000);
    Claim(kGameStateObjectAddress + offsetof(GameStateObject, onlineManager), 4);
    // The refusal counts belong to no single console, so they are reset before and after each
    // test; the exact counts expected below depend on it.
    ResetRefusedPeerMessages();
    std::strcpy(reinterpret_cast<char*>(GuestToHost(kNames)), "Host");
    std::strcpy(reinterpret_cast<char*>(GuestToHost(kNames + 32)), "Client");
    host_ = Open("127.0.0.2");
    client_ = Open("127.0.0.3");
    // The members as the join left them: the host knows the client, the
    // client the host.
    T(host_).hosting = 1;
    T(host_).localMember.userId = kHostId;
    // The host's member list lives in guest heap memory as a begin, end and capacity triple. End
    // equals capacity here, so the list is exactly full with its one member.
    const uint32_t list = console::malloc(sizeof(SessionMember));
    std::memset(GuestToHost(list), 0, sizeof(SessionMember));
    SessionMember& member = SessionMemberAt(list);
    member.userId = kClientId;
    // A type-12 message is matched against the member's user id and this address together, so it
    // must equal the address the client opens with.
    member.sendAddress = kClientAddress;
    SetName(member, "Client");
    T(host_).membersBegin = list;
    T(host_).membersEnd = list + sizeof(SessionMember);
    T(host_).membersCapacityEnd = list + sizeof(SessionMember);
    T(client_).localMember.userId = kClientId;
    T(client_).secondMember.userId = kHostId;
    T(client_).secondMember.sendAddress = kHostAddress;
    SetName(T(client_).secondMember, "Host");
  }
  void TearDown() override {
    ResetRefusedPeerMessages();
    vk8test::SessionTransportTest::TearDown();
  }
  // Builds a console and returns the handle that T, Network and Table take. Become has to come
  // before the socket is opened, since it selects the loopback address the new socket belongs to;
  // the peer network is then reset onto that socket.
  uint32_t Open(const char* address) {
    const uint32_t t = Build();
    LoopbackConsoles::Become(address);
    EXPECT_EQ(OpenOnlineSocket(T(t).socketRecord), 1u);
    ResetPeerNetwork(Network(t), T(t).socketRecord, t);
    return t;
  }
  // The host goes first so that its session exists when the client's join sends its descriptor.
  // That descriptor then waits in the host's socket until the host receives.
  void StartSession() {
    HostPeerSession(Network(host_), kHostId, kNames);
    JoinPeerSession(Network(client_), kClientId, kNames + 32, kHostAddress);
  }
  // Counts lines, not occurrences: a line that holds the fragment twice adds 1.
  std::size_t LogLines(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : log_.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  LoopbackConsoles consoles_;
  vk8test::TestClock clock_;
  vk8test::LogCapture log_;
  uint32_t host_ = 0;
  uint32_t client_ = 0;
};

TEST_F(PeerSession, AClientIsAdmittedLearnsItsKeyAndTakesTheHostsTime) {
  std::vector<int32_t> kinds;
  vk8test::FakeRoutines fakes;
  // The listener routine gets the guest address of the notification in r4; only its kind is
  // recorded.
  const uint32_t routine = fakes.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    kinds.push_back(GuestRef<PeerNotification>(ctx.r4.u32)->kind);
  });
  // A listener is an object whose first word points to a table, and the table's first word is the
  // routine to call.
  Store<uint32_t>(kNames + 0x200, kNames + 0x240);
  Store<uint32_t>(kNames + 0x240, routine);
  StartSession();
  // Registered before the client receives the list, so both notifications that the list causes are
  // seen.
  RegisterPeerListener(Table(client_), kNames + 0x200);
  // The host admits the descriptor with key -1 as key 1.
  ReceiveSessionMessages(host_);
  EXPECT_EQ(Peer(host_, 1).descriptor.key, 1);
  EXPECT_EQ(Peer(host_, 1).descriptor.userId, kClientId);
  EXPECT_EQ(Peer(host_, 1).address, kClientAddress);
  EXPECT_STREQ(Peer(host_, 1).name, "Client");
  // The count includes the host itself, so one client makes 2. Key 0 is the host's and key 1 has
  // just been given out, which leaves 2 as the next.
  EXPECT_EQ(T(host_).peerNetwork.table.block.peerCount, 2);
  EXPECT_EQ(T(host_).peerNetwork.table.block.nextKey, 2);
  // Its next update sends the list; the client learns its key and is
  // listed complete once.
  UpdatePeerNetwork(Network(host_), 1);
  ReceiveSessionMessages(client_);
  EXPECT_EQ(Peer(client_, 0).descriptor.key, 1);
  // Slot 0 is the console's own record on either side; remote peers start at slot 1.
  EXPECT_EQ(Peer(client_, 1).descriptor.key, 0);
  EXPECT_EQ(Peer(client_, 1).hostMark, 1);
  EXPECT_EQ(Peer(client_, 1).address, kHostAddress);
  EXPECT_STREQ(Peer(client_, 1).name, "Host");
  EXPECT_EQ(Peer(client_, 2).active, 0) << "its own entry is not a remote peer";
  EXPECT_EQ(T(client_).peerNetwork.table.block.listComplete, 1);
  EXPECT_EQ(kinds, (std::vector<int32_t>{kPeerNotificationAdded, kPeerNotificationListComplete}));
  EXPECT_EQ(T(client_).peerNetwork.clock.countdown, kClockSyncSteps);
  // Eight probes later the client holds the host's shared time.
  clock_.Advance(50'000 * 700);
  int probes = 0;
  // Each frame lets the client send a probe, the host answer it and the client read the answer.
  // The test clock moves 50,000 ticks for each unit of update time and stands still between probe
  // and answer.
  for (int frame = 0; frame < 40; ++frame) {
    clock_.Advance(50'000 * 16);
    UpdatePeerNetwork(Network(client_), 16);
    ReceiveSessionMessages(host_);
    // Read after the client's update and just before its receive, so that only a change made by a
    // reply is counted.
    const uint32_t before = T(client_).peerNetwork.clock.bestDelay;
    ReceiveSessionMessages(client_);
    probes += T(client_).peerNetwork.clock.bestDelay != int32_t(before) ? 1 : 0;
  }
  EXPECT_EQ(probes, 1) << "the first reply is the best: no time passes between probe and reply";
  EXPECT_EQ(T(client_).peerNetwork.clock.countdown, -1);
  // Both clocks are ticked with no time passing in between, so their shared times can be compared
  // for equality.
  TickSessionClock(ClockOfNetwork(Network(host_)));
  TickSessionClock(ClockOfNetwork(Network(client_)));
  EXPECT_EQ(T(client_).peerNetwork.clock.sharedTime, T(host_).peerNetwork.clock.sharedTime);
}

TEST_F(PeerSession, TheHostAdmitsUpToFourteenAndClientsTakeNoRequests) {
  const uint32_t table = Table(host_);
  InitPeerTableAsHost(table, kHostId, kNames);
  PeerDescriptor d{};
  d.userId = 0x99;
  d.key = -1;
  std::memcpy(GuestToHost(kPeerSessionMessage), &d, sizeof(d));
  // The count is set directly instead of admitting peers one by one: at 14 a request (key -1) is
  // turned down, at 13 it is taken and the count becomes 14.
  T(host_).peerNetwork.table.block.peerCount = 14;
  EXPECT_EQ(MergePeerDescriptors(table, kPeerSessionMessage, 1, kClientAddress), 0u);
  EXPECT_EQ(FindPeerById(table, 0x99, 0), 0u);
  T(host_).peerNetwork.table.block.peerCount = 13;
  EXPECT_EQ(MergePeerDescriptors(table, kPeerSessionMessage, 1, kClientAddress), 1u);
  EXPECT_EQ(T(host_).peerNetwork.table.block.peerCount, 14);
  // An unknown peer with a key of its own: the host skips it, a client
  // takes it.
  d.userId = 0x98;
  d.key = 5;
  std::memcpy(GuestToHost(kPeerSessionMessage), &d, sizeof(d));
  // The result is 1 even though the entry is skipped, so the lookup that follows is what shows
  // that no record was made.
  EXPECT_EQ(MergePeerDescriptors(table, kPeerSessionMessage, 1, 0), 1u);
  EXPECT_EQ(FindPeerById(table, 0x98, 0), 0u);
  const uint32_t clientTable = Table(client_);
  InitPeerTableAsClient(clientTable, kClientId, kNames + 32);
  EXPECT_EQ(MergePeerDescriptors(clientTable, kPeerSessionMessage, 1, 0), 1u);
  EXPECT_NE(FindPeerById(clientTable, 0x98, 0), 0u);
  d.key = -1;
  std::memcpy(GuestToHost(kPeerSessionMessage), &d, sizeof(d));
  EXPECT_EQ(MergePeerDescriptors(clientTable, kPeerSessionMessage, 1, 0), 0u) << "a client admits nobody";
  // This console leaving keeps its slot, state 17.
  EXPECT_EQ(RemovePeer(Network(client_), kClientId), 1u);
  EXPECT_EQ(Peer(client_, 0).active, 1);
  EXPECT_EQ(Peer(client_, 0).descriptor.state, kPeerStateLeft);
}

TEST_F(PeerSession, MessagesFromWhomTheyMayNotComeChangeNothing) {
  // A full admission comes first, so that the client has a host record and the host an admitted
  // client to protect.
  StartSession();
  ReceiveSessionMessages(host_);
  UpdatePeerNetwork(Network(host_), 1);
  ReceiveSessionMessages(client_);
  // Copies, not references: they are compared with the live tables after all the refused messages.
  const PeerTable hostBefore = T(host_).peerNetwork.table;
  const PeerTable clientBefore = T(client_).peerNetwork.table;
  const SessionClock clockBefore = T(client_).peerNetwork.clock;
  // Each from another stranger, so that each is logged.
  constexpr uint32_t kStranger = 0x7F000009;
  // The host's own list and block, as a client forged them.
  BuildPeerListMessage(Table(host_));
  // 508 is the wire length of a list of 15 descriptors: 26 + 15 * 32 + 2.
  std::memcpy(GuestToHost(kPeerSessionMessage), T(host_).peerNetwork.table.messageBuffer, 508);
  // The handlers are called directly with the source address as an argument, so no socket has to
  // be opened for the strangers.
  EXPECT_EQ(HandleMessageType13(Network(client_), kPeerSessionMessage, kStranger), 0u);
  BuildSessionBlockMessage(Table(host_), kPeerSessionMessage);
  EXPECT_EQ(HandleMessageType11(Network(client_), kPeerSessionMessage, kStranger + 1), 0u);
  // A descriptor of the client's user id from an address that is not its.
  BuildDescriptorMessage(PeerRecordAt(Table(client_), 0), kPeerSessionMessage);
  EXPECT_EQ(HandleMessageType12(Network(host_), kPeerSessionMessage, kStranger + 2), 0u);
  // A clock reply from someone other than the host, a request on the host
  // from someone not admitted.
  Store<uint8_t>(kPeerSessionMessage + 2, kMessageTypeClockSync);
  Store<uint32_t>(kPeerSessionMessage + 24, 123456);
  EXPECT_EQ(HandleMessageType10(Network(client_), kPeerSessionMessage, kStranger + 3), 0u);
  EXPECT_EQ(HandleMessageType10(Network(host_), kPeerSessionMessage, kStranger + 4), 0u);
  // User id 0 is an empty record's (the host's unused second member, whose
  // send address is 0): it names no member, whatever the source.
  PeerDescriptor nobody{};
  nobody.key = -1;
  std::memcpy(GuestToHost(kPeerSessionMessage + 8), &nobody, sizeof(nobody));
  // The buffer still carries the clock type from the step above, so the type byte is set again.
  Store<uint8_t>(kPeerSessionMessage + 2, kMessageTypePeerDescriptor);
  EXPECT_EQ(HandleMessageType12(Network(host_), kPeerSessionMessage, 0), 0u);
  // The comparison stops at the listeners field; what lies from there on is not checked.
  EXPECT_EQ(std::memcmp(&T(host_).peerNetwork.table, &hostBefore, offsetof(PeerTable, listeners)), 0);
  EXPECT_EQ(std::memcmp(&T(client_).peerNetwork.table, &clientBefore, offsetof(PeerTable, listeners)), 0);
  EXPECT_EQ(std::memcmp(&T(client_).peerNetwork.clock, &clockBefore, sizeof(SessionClock)), 0);
  const RefusedPeerMessages refused = RefusedPeerMessageCounts();
  // The client refused types 13, 11 and 10 as not from its host. The host refused two type-12
  // messages as not from a member and one type-10 as not from an admitted peer. That makes 3 + 2 +
  // 1 = 6, one log line each.
  EXPECT_EQ(refused.notFromHost, 3u);
  EXPECT_EQ(refused.notAMember, 2u);
  EXPECT_EQ(refused.notAdmitted, 1u);
  EXPECT_EQ(LogLines("[session] refused a type-"), 6u);
  // The same again is counted, not logged.
  Store<uint8_t>(kPeerSessionMessage + 2, kMessageTypeSessionBlock);
  // Same type, sender and reason as the earlier type-11 refusal: the count goes from 3 to 4 while
  // the log stays at 6 lines.
  EXPECT_EQ(HandleMessageType11(Network(client_), kPeerSessionMessage, kStranger + 1), 0u);
  EXPECT_EQ(LogLines("[session] refused a type-"), 6u);
  EXPECT_EQ(RefusedPeerMessageCounts().notFromHost, 4u);
}

}  // namespace
