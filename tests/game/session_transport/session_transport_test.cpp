/*
 * Checks the parts of a session transport that need no network: building and destroying it,
 * finding members and peers, telling listeners, kicks, the end of a session and the start delay.
 * Each test builds a transport whose socket stays closed and writes members, peers and countdowns
 * directly into guest memory before calling the routine under test. The table's init routines turn
 * it into a host's or a client's, and many answers depend on which ran last. Names and
 * notifications share one claimed guest block.
 */
#include "game/session_transport/session_transport.h"

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/online/online_socket.h"
#include "game/session_transport/peer_network.h"
#include "guest_test.h"
#include "session_transport_fixture.h"

namespace {

using namespace game;

constexpr uint32_t kName = 0x40000000;
// Lies 0x100 into the block claimed at kName. The listener test also puts a listener at +0x180 and
// its table at +0x1C0, so new data must keep clear of these.
constexpr uint32_t kNotification = 0x40000100;

// Adds member lists and guest strings to the transport fixture, which deletes in TearDown the
// transports that Build made.
class Transport : public vk8test::SessionTransportTest {
 protected:
  void SetUp() override {
    vk8test::SessionTransportTest::SetUp();
    Claim(kName, 0x200);
  }
  // Gives the transport a member list of `count` members with user ids
  // 0x100 + i.
  static void AddMembers(uint32_t t, uint32_t count) {
    // Taken from the guest heap because the transport owns its list and frees it when destroyed.
    const uint32_t list = console::malloc(count * sizeof(SessionMember));
    std::memset(GuestToHost(list), 0, count * sizeof(SessionMember));
    for (uint32_t i = 0; i < count; ++i) SessionMemberAt(list + i * sizeof(SessionMember)).userId = 0x100 + i;
    T(t).membersBegin = list;
    // End and capacity end are equal: the list is exactly full, with no spare room.
    T(t).membersEnd = list + count * sizeof(SessionMember);
    T(t).membersCapacityEnd = list + count * sizeof(SessionMember);
  }
  // Puts the text in guest memory for routines that take a guest address. Each call overwrites the
  // one before, so the result must be used before the next call. With 32 bytes cleared, shorter
  // texts leave no remains of a longer one.
  static uint32_t Name(const char* text) {
    std::memset(GuestToHost(kName), 0, 32);
    std::strcpy(reinterpret_cast<char*>(GuestToHost(kName)), text);
    return kName;
  }
};

TEST_F(Transport, ConstructionLeavesItClosedAndRegistersItsListener) {
  const uint32_t t = Build();
  SessionTransport& s = T(t);
  EXPECT_EQ(s.sessionHandle, -1);
  EXPECT_EQ(s.classTable, SessionTransportClassTable());
  EXPECT_NE(s.socketRecord, 0u);
  // The socket record exists from construction on, but its socket isn't open until the transport
  // is.
  EXPECT_EQ(IsSocketOpen(s.socketRecord), 0u);
  EXPECT_NE(s.reliableChannel, 0u);
  EXPECT_NE(OnlineEventLogPointer(), 0u);
  EXPECT_EQ(s.peerNetwork.hostSilence, kHostSilenceCountdown);
  // -1 is the resting value here: no clock synchronisation is running, and below, no kick is
  // pending.
  EXPECT_EQ(s.peerNetwork.clock.countdown, -1);
  EXPECT_EQ(s.peerNetwork.table.block.kickKey, -1);
  EXPECT_EQ(Peer(t, 3).descriptor.orderByte, 127);
  // The network and then the transport's listener part hear the peers.
  const PeerListenerList& listeners = s.peerNetwork.table.listeners;
  ASSERT_EQ(listeners.count, 2);
  EXPECT_EQ(GuestRef<PeerListenerNode>(listeners.first)->value, Network(t));
  // The listener part lies 4 bytes into the transport, and listeners are called with that address,
  // not with the transport's own. OnMemberNotification therefore takes t + 4 in the tests below.
  EXPECT_EQ(GuestRef<PeerListenerNode>(listeners.last)->value, t + 4);
}

TEST_F(Transport, DestructionReleasesWhatItOwns) {
  const uint32_t t = Build();
  AddMembers(t, 2);
  SessionTransport& s = T(t);
  s.searchResults = console::malloc(64);
  // The addresses are copied first, since the fields that hold them can't be read once the
  // transport is freed.
  const std::vector<uint32_t> owned = {s.membersBegin, s.searchResults, s.socketRecord, s.reliableChannel,
                                       s.onlineGlobals, OnlineEventLogPointer()};
  for (uint32_t block : owned) ASSERT_NE(console::HeapBytesFrom(block), 0u);
  // Takes the transport out of the fixture's list, as TearDown would otherwise delete it a second
  // time.
  transports_.clear();
  // The flag 1 asks for the transport's own memory to be freed as well, which is checked after its
  // parts.
  DeleteSessionTransport(t, 1);
  for (uint32_t block : owned) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << std::hex << block;
  EXPECT_EQ(console::HeapBytesFrom(t), 0u);
  EXPECT_EQ(OnlineEventLogPointer(), 0u);
  // A transport with nothing to release is destroyed as well.
  const uint32_t bare = console::OperatorNew(kSessionTransportSize);
  std::memset(GuestToHost(bare), 0, kSessionTransportSize);
  // Zeroing gives a handle of 0, but "no session" is -1, so it has to be set separately.
  SessionTransportAt(bare).sessionHandle = -1;
  DeleteSessionTransport(bare, 1);
  EXPECT_EQ(console::HeapBytesFrom(bare), 0u);
}

TEST_F(Transport, MembersAreFoundByIdLocalFirstAndByExactName) {
  const uint32_t t = Build();
  AddMembers(t, 3);
  SessionTransport& s = T(t);
  // The same id as list member 1, to show that the local record is looked at first.
  s.localMember.userId = 0x101;
  s.secondMember.userId = 0x77;
  const uint32_t local = t + offsetof(SessionTransport, localMember);
  const uint32_t second = t + offsetof(SessionTransport, secondMember);
  EXPECT_EQ(FindMemberByXuid(t, 0x101), local) << "before the list member with the same id";
  EXPECT_EQ(FindMemberByXuid(t, 0x77), second);
  EXPECT_EQ(FindMemberByXuid(t, 0x102), MemberAt(t, 2));
  EXPECT_EQ(FindMemberByXuid(t, 0x555), 0u);
  // Now a record does hold id 0, and the lookup must still find nobody.
  s.secondMember.userId = 0;
  EXPECT_EQ(FindMemberByXuid(t, 0), 0u) << "0 is an empty record's id, no member's";
  s.secondMember.userId = 0x77;
  SetName(SessionMemberAt(MemberAt(t, 1)), "Racer");
  SetName(s.localMember, "Me");
  SetName(s.secondMember, "Host");
  EXPECT_EQ(FindMemberByName(t, Name("Racer")), MemberAt(t, 1));
  EXPECT_EQ(FindMemberByName(t, Name("racer")), 0u) << "letter case counts";
  EXPECT_EQ(FindMemberByName(t, Name("Me")), local);
  // A full 16-unit name without a terminator still compares within 16.
  SetName(SessionMemberAt(MemberAt(t, 2)), "ABCDEFGHIJKLMNOP");
  // The text has 16 characters, so it fills the member's name completely and only the limit of 16
  // ends the comparison.
  EXPECT_EQ(FindMemberByName(t, Name("ABCDEFGHIJKLMNOP")), MemberAt(t, 2));
}

// The same notification goes to a client and then to a host. Only the host acts: it marks the
// member as departed and writes a yellow line with the peer's name.
TEST_F(Transport, OnlyTheHostAnnouncesAPeerThatLeft) {
  const uint32_t t = Build();
  PeerRecord& p = AddPeer(t, 2, 4, 0xABC);
  std::strcpy(p.name, "Gone");
  MakePeerNotification(kNotification, kPeerNotificationLeft, 4, PeerRecordAt(Table(t), 2));
  OnMemberNotification(t + 4, kNotification);
  EXPECT_EQ(T(t).stopWord, 0u) << "a client does nothing";
  T(t).hosting = 1;
  // One member, whom the departure marks.
  const uint32_t list = console::malloc(sizeof(SessionMember));
  std::memset(GuestToHost(list), 0, sizeof(SessionMember));
  // The departing peer has the same user id, which is what links the peer to its member record.
  SessionMemberAt(list).userId = 0xABC;
  T(t).membersBegin = list;
  T(t).membersEnd = list + sizeof(SessionMember);
  T(t).membersCapacityEnd = list + sizeof(SessionMember);
  // The next write position is also the index of the line the departure will write, so `before` is
  // used directly as an index below.
  const uint32_t before = GuestRef<OnlineEventLog>(OnlineEventLogPointer())->nextIndex;
  MakePeerNotification(kNotification, kPeerNotificationAdded, 4, PeerRecordAt(Table(t), 2));
  OnMemberNotification(t + 4, kNotification);
  EXPECT_EQ(SessionMemberAt(list).departed, 0) << "kind 0 is not a departure";
  MakePeerNotification(kNotification, kPeerNotificationLeft, 4, PeerRecordAt(Table(t), 2));
  // Sent through the table this time and not straight to the transport, so the registration made
  // at construction is tested too.
  NotifyPeerListeners(Table(t), kNotification);
  EXPECT_EQ(SessionMemberAt(list).departed, 1);
  const OnlineEventLog& log = *GuestRef<OnlineEventLog>(OnlineEventLogPointer());
  EXPECT_NE(std::string(log.lines[before]).find("Gone"), std::string::npos);
  EXPECT_EQ(log.colours[before], event_colour::kYellow);
}

TEST_F(Transport, PeerLookupsSkipInactiveRecordsAndTheLocalOneUnlessAsked) {
  const uint32_t t = Build();
  const uint32_t table = Table(t);
  // A client's local record, slot 0, has key -1 until it is given one.
  InitPeerTableAsClient(table, 0x42, Name("Me"));
  EXPECT_EQ(Peer(t, 0).descriptor.key, -1);
  EXPECT_STREQ(Peer(t, 0).name, "Me");
  // Shares its user id with the local record, so the last argument of FindPeerById decides which
  // is found: 0 skips the local record, 1 admits it.
  AddPeer(t, 3, 7, 0x42, 0x7F000003);
  EXPECT_EQ(FindPeerById(table, 0x42, 0), PeerRecordAt(table, 3));
  EXPECT_EQ(FindPeerById(table, 0x42, 1), PeerRecordAt(table, 0));
  EXPECT_EQ(FindPeerByAddress(table, 0x7F000003), PeerRecordAt(table, 3));
  Peer(t, 3).active = 0;
  EXPECT_EQ(FindPeerById(table, 0x42, 0), 0u);
  EXPECT_EQ(FindPeerByKey(table, 7, 1), 0u);
  // No remote record holds the host key: every remote host mark goes.
  AddPeer(t, 5, 9, 0x99).hostMark = 1;
  EXPECT_EQ(MarkHostPeer(table, 0x7F000002), 0u);
  EXPECT_EQ(Peer(t, 5).hostMark, 0);
  // Key 0 is the host's. With such a record present the marking succeeds, and it also writes the
  // given address into the record.
  AddPeer(t, 6, 0, 0x98);
  EXPECT_EQ(MarkHostPeer(table, 0x7F000002), 1u);
  EXPECT_EQ(Peer(t, 6).hostMark, 1);
  EXPECT_EQ(Peer(t, 6).address, 0x7F000002u);
  EXPECT_EQ(FindHostPeer(table), PeerRecordAt(table, 6));
  // Clearing keeps the conflict key; the session resets set it to -1.
  Peer(t, 6).descriptor.conflictKey = 3;
  ClearPeerRecord(PeerRecordAt(table, 6));
  EXPECT_EQ(Peer(t, 6).descriptor.conflictKey, 3);
  EXPECT_EQ(Peer(t, 6).active, 0);
  // A leftover value, so that the -1 below can only come from the init.
  Peer(t, 0).descriptor.conflictKey = 5;
  InitPeerTableAsHost(table, 0x42, Name("Me"));
  EXPECT_EQ(Peer(t, 0).descriptor.conflictKey, -1);
  EXPECT_EQ(Peer(t, 0).descriptor.key, 0);
  EXPECT_EQ(Peer(t, 0).hostMark, 1);
  EXPECT_EQ(T(t).peerNetwork.table.block.listComplete, 1);
  EXPECT_EQ(T(t).peerNetwork.table.block.sessionState, 1);
  // The host counts itself, so a fresh session has one peer.
  EXPECT_EQ(T(t).peerNetwork.table.block.peerCount, 1);
}

// Registration doesn't look for duplicates, while one removal takes out all entries of the
// listener.
TEST_F(Transport, AListenerRegisteredTwiceHearsTwiceAndLeavesAtOnce) {
  const uint32_t t = Build();
  const uint32_t table = Table(t);
  std::vector<uint32_t> heard;
  vk8test::FakeRoutines fakes;
  // The routine notes the listener address it was called with, so the test sees who was told and
  // how often.
  const uint32_t routine = fakes.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { heard.push_back(ctx.r3.u32); });
  const uint32_t listener = kName + 0x180;
  const uint32_t listenerTable = kName + 0x1C0;
  // Laid out like a class instance: the first word points to a table whose first entry is the
  // routine to call.
  Store<uint32_t>(listener, listenerTable);
  Store<uint32_t>(listenerTable, routine);
  RegisterPeerListener(table, listener);
  RegisterPeerListener(table, listener);
  // Removes the network's entry, leaving the transport's own and the two just added.
  UnregisterPeerListener(table, Network(t));
  MakePeerNotification(kNotification, kPeerNotificationListComplete, 0, PeerRecordAt(table, 0));
  NotifyPeerListeners(table, kNotification);
  EXPECT_EQ(heard, (std::vector<uint32_t>{listener, listener}));
  UnregisterPeerListener(table, listener);
  // From three entries to one in a single call.
  EXPECT_EQ(T(t).peerNetwork.table.listeners.count, 1) << "the transport's own stays";
  heard.clear();
  NotifyPeerListeners(table, kNotification);
  EXPECT_TRUE(heard.empty());
}

// Only one kick can be pending. A refused one changes nothing, so kickKey stays at -1 or at the
// earlier key.
TEST_F(Transport, KicksAreRefusedUnlessTheHostNamesAPresentPeer) {
  const uint32_t t = Build();
  const uint32_t n = Network(t);
  AddPeer(t, 1, 2, 0x20);
  AddPeer(t, 2, 3, 0x30);
  EXPECT_EQ(KickPeer(n, 2), 0u) << "a client";
  InitPeerTableAsHost(Table(t), 0x10, Name("Host"));
  // The peers are set up again after the init, so the test doesn't depend on what the init does to
  // remote records.
  AddPeer(t, 1, 2, 0x20);
  AddPeer(t, 2, 3, 0x30);
  // Key 0 is the host itself, and -1 is the value that stands for no kick.
  EXPECT_EQ(KickPeer(n, 0), 0u);
  EXPECT_EQ(KickPeer(n, -1), 0u);
  EXPECT_EQ(KickPeer(n, 9), 0u) << "nobody holds key 9";
  EXPECT_EQ(T(t).peerNetwork.table.block.kickKey, -1);
  EXPECT_EQ(KickPeer(n, 2), 1u);
  EXPECT_EQ(KickPeer(n, 3), 0u) << "a kick is pending";
  EXPECT_EQ(T(t).peerNetwork.table.block.kickKey, 2);
}

// The host waits in the ending state until it alone is counted; a client sees the end at once,
// whatever the count.
TEST_F(Transport, TheSessionEndsForTheHostOnlyWhenEverybodyHasGone) {
  const uint32_t t = Build();
  const uint32_t n = Network(t);
  SessionBlock& b = T(t).peerNetwork.table.block;
  InitPeerTableAsHost(Table(t), 0x10, Name("Host"));
  b.sessionState = kSessionStateEnding;
  // The host and one other, so somebody is still there.
  b.peerCount = 2;
  EXPECT_EQ(IsPeerSessionEnding(n), 0u);
  b.peerCount = 1;
  EXPECT_EQ(IsPeerSessionEnding(n), 1u);
  // Outcome 1 is a session that ended, 0 one that goes on, and 2, at the end of the test, a client
  // that left.
  EXPECT_EQ(PollSessionOutcome(t), 1u);
  InitPeerTableAsClient(Table(t), 0x11, Name("Client"));
  b.peerCount = 5;
  b.sessionState = kSessionStateEnding;
  EXPECT_EQ(IsPeerSessionEnding(n), 1u);
  b.sessionState = 3;
  EXPECT_EQ(IsPeerSessionEnding(n), 0u);
  // A client that left is told so once; the second leave does nothing.
  EXPECT_EQ(PollSessionOutcome(t), 0u);
  LeavePeerSession(n, kCloseReasonKicked);
  LeavePeerSession(n, kCloseReasonHostEnded);
  // The first reason is kept; the second leave doesn't replace it.
  EXPECT_EQ(T(t).peerNetwork.closeReason, kCloseReasonKicked);
  EXPECT_EQ(IsLocalPeerOpen(n), 0u);
  EXPECT_EQ(PollSessionOutcome(t), 2u);
}

// A client must finish its delay and then a clock synchronisation before the poll answers 1; a
// host needs neither.
TEST_F(Transport, AStartDelayOfOneRestartsTheClockOnTheFirstPoll) {
  const uint32_t t = Build();
  const uint32_t n = Network(t);
  PeerNetwork& net = T(t).peerNetwork;
  InitPeerTableAsClient(Table(t), 0x11, Name("Client"));
  net.startDelay = 1;
  // An old measurement, to show that the restart throws it away.
  net.clock.bestDelay = 30;
  EXPECT_EQ(PollPeerStartDelay(n), 0u);
  EXPECT_EQ(net.clock.countdown, kClockSyncSteps);
  EXPECT_EQ(net.clock.bestDelay, kNoClockDelay);
  EXPECT_EQ(PollPeerStartDelay(n), 0u) << "synchronising";
  // Stands in for the synchronisation steps, which the poll alone doesn't run; -1 means they are
  // done.
  net.clock.countdown = -1;
  EXPECT_EQ(PollPeerStartDelay(n), 1u);
  InitPeerTableAsHost(Table(t), 0x10, Name("Host"));
  EXPECT_EQ(PollPeerStartDelay(n), 1u) << "the host at once";
  // The drawn delay grows with the peer count and is at least 1.
  net.seed = 12345;
  net.table.block.peerCount = 1;
  DrawPeerStartDelay(n);
  const int32_t one = net.startDelay;
  // The same seed is set again, so the peer count is the only difference between the two draws.
  net.seed = 12345;
  net.table.block.peerCount = 8;
  DrawPeerStartDelay(n);
  EXPECT_GE(one, 1);
  EXPECT_GT(net.startDelay, one);
}

// A countdown of exactly 0 isn't silence yet. The rest of the test covers the small requests:
// setting a countdown to 0 makes the peer list or the descriptor due at once.
TEST_F(Transport, TheHostIsSilentOnlyOnceItsCountdownPassesZero) {
  const uint32_t t = Build();
  PeerNetwork& net = T(t).peerNetwork;
  net.hostSilence = 0;
  EXPECT_EQ(IsHostSilent(Network(t)), 0u);
  net.hostSilence = -1;
  EXPECT_EQ(IsHostSilent(Network(t)), 1u);
  RequestPeerListBroadcast(Network(t));
  EXPECT_EQ(net.table.block.listCountdown, 0);
  // Well above 0, so the request has a wait to cut short.
  Peer(t, 0).countdown = 500;
  EXPECT_EQ(RequestDescriptorBroadcast(Network(t)), 1u);
  EXPECT_EQ(Peer(t, 0).countdown, 0);
  Peer(t, 0).descriptor.userId = 0x10;
  Peer(t, 0).active = 1;
  Peer(t, 0).descriptor.orderByte = 0x85;
  EXPECT_EQ(HasPeerVoice(Network(t), 0x10), 1u);
  // No record holds id 0x11, and an unknown player counts as having no voice.
  EXPECT_EQ(HasPeerVoice(Network(t), 0x11), 0u);
}

}  // namespace
