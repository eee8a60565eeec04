/*
 * Checks how the online manager turns its own session and player state into shared records, and
 * how it turns remote peers' records back into player data. Publishing runs outward: a host fills
 * the status record and its own peer descriptor, a client its descriptor alone, and an offline
 * manager nothing. Peer events run inward, from a peer's descriptor to a remote player slot, a
 * race order and an entry in the event list. The tests write the fields directly, make one call
 * and compare the outcome, so all inputs must be in place before the call. The last test sends the
 * race order over loopback sockets.
 */
#include <cstring>
#include <functional>
#include <string>

#include "console/network.h"
#include "game/online/online_socket.h"
#include "game/session_transport/messages.h"
#include "net_test.h"
#include "online_session_fixture.h"

namespace {

using namespace game;

// Adds helpers for a table of cases that share one test body. Fresh rebuilds the manager so that
// fields set by one case can't reach the next, and InSession supplies the state without which a
// publish leaves both records alone.
class StatusExchange : public vk8test::OnlineSessionTest {
 protected:
  // A new manager for each case of a table.
  void Fresh() {
    DeleteOnlineManager(manager_, 1);
    Build();
  }
  // Writes the two fields and runs no transition, so a case may start from a chosen mix, such as
  // sub-state 5 while the status record still holds code 8.
  void InSession(int32_t sub_state) {
    B().state = 1;
    B().subState = sub_state;
  }
  // The records the exchange may touch, as bytes.
  std::string StatusBytes() { return std::string(reinterpret_cast<const char*>(&Status()), 20); }
  // Comparing a whole copy shows that nothing changed, including bytes no check names. The length
  // is passed explicitly, so a zero byte doesn't end the copy.
  std::string LocalPeerBytes() { return std::string(reinterpret_cast<const char*>(&Mine()), 32); }
};

TEST_F(StatusExchange, TheRecordsFollowTheManagerAsItsEdgeCasesSay) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void()> check;
  };
  // Declared outside the table because a case's set fills them and its check reads them, both by
  // reference; they have to outlive the two lambdas.
  std::string status_before, peer_before;
  const Case cases[] = {
      {"offline: nothing is touched",
       [&] {
         Host(1);
         Status().byte6 = 0xC5;
         M().context12 = 3;
         // In a session, local state 7 would be published as a code (the last case shows 18), so
         // an unchanged descriptor is due to the manager being offline and not to an idle player.
         Local().state = 7;
         status_before = StatusBytes();
         peer_before = LocalPeerBytes();
       },
       [&] {
         EXPECT_EQ(StatusBytes(), status_before);
         EXPECT_EQ(LocalPeerBytes(), peer_before);
         EXPECT_EQ(Peer(0).countdown, 900) << "not marked";
       }},
      {"host leaving (sub-state 7): code 13, no settings",
       [&] {
         Host(1);
         InSession(7);
         Status().byte6 = 0xC5;
         // A host that writes its settings would put this 3 into the top four bits of byte 6. The
         // byte staying 0xC5 shows that sub-state 7 skips the settings and still sets the code.
         M().context12 = 3;
       },
       [&] {
         EXPECT_EQ(Status().sessionState, 13);
         EXPECT_EQ(Status().byte6, 0xC5);
       }},
      {"host racing at code 9: sub-state 5, race step 4 decoded, code kept",
       [&] {
         Host(1);
         InSession(5);
         // In these race cases the status code is the race step plus 5, so code 9 decodes to step
         // 4. The manager's step is 4 as well, and the code stays.
         Status().sessionState = 9;
         M().raceStep = 4;
       },
       [&] {
         EXPECT_EQ(B().statusSubState, 5);
         EXPECT_EQ(Status().sessionState, 9);
         EXPECT_EQ(M().publishedRaceStep, 4);
       }},
      {"host race step 0 at code 8: decoded 3, code kept (0 is no step)",
       [&] {
         Host(1);
         InSession(5);
         Status().sessionState = 8;
         // Step 0 isn't written as 0 + 5. Code 8 still decodes to 3, and a host that has no step
         // yet doesn't set the code back to 5.
         M().raceStep = 0;
       },
       [&] {
         EXPECT_EQ(M().publishedRaceStep, 3);
         EXPECT_EQ(Status().sessionState, 8);
       }},
      {"host race step 2 at code 5: code 7",
       [&] {
         Host(1);
         InSession(5);
         Status().sessionState = 5;
         // Here the manager's step differs from the one in the code, so the code is rewritten: 2 +
         // 5 is 7.
         M().raceStep = 2;
       },
       [&] { EXPECT_EQ(Status().sessionState, 7); }},
      {"host context 12 3 over byte 6 0xC5: 0x35",
       [&] {
         Host(1);
         InSession(1);
         // 0xC5 is 1100 0101 in binary. Context 12 replaces the top 1100 by 0011, while contexts
         // 13 and 14 repeat what the low four bits already hold, which gives 0011 0101, or 0x35.
         Status().byte6 = 0xC5;
         M().context12 = 3;
         M().context13 = 1;  // bits 2-3 of 0xC5
         M().context14 = 1;  // bits 0-1 of 0xC5
       },
       [&] { EXPECT_EQ(Status().byte6, 0x35); }},
      {"host settings into bytes 7 and 8",
       [&] {
         Host(1);
         InSession(1);
         M().context9 = 21;
         M().context10 = 5;
         M().context2 = 0x1234;
       },
       [&] {
         // Context 10 takes the low three bits and context 9 the five above, 168 + 5 = 173. Byte 8
         // has room for just the low byte of context 2, so 0x1234 becomes 0x34.
         EXPECT_EQ(Status().byte7, 21 << 3 | 5);
         EXPECT_EQ(Status().byte8, 0x34);
       }},
      {"client: the status record is the host's",
       [&] {
         InSession(5);
         Status().sessionState = 5;
         Status().byte6 = 0xC5;
         // A host would write this context and the race step below into the record, so the equal
         // bytes afterwards show that a client leaves it alone even when its own values differ.
         M().context12 = 3;
         M().raceStep = 3;
         Local().state = 4;
         status_before = StatusBytes();
       },
       [&] {
         EXPECT_EQ(StatusBytes(), status_before);
         EXPECT_EQ(Mine().state, 4);
         EXPECT_EQ(Peer(0).countdown, 0) << "marked for resending";
       }},
      {"client told it left: state 9, code 17",
       [&] {
         InSession(1);
         Local().state = 4;
         // The mark in the descriptor wins over local state 4: publishing moves the local state to
         // 9 and must not overwrite the mark with the code for 4.
         Mine().state = kPeerStateLeft;
       },
       [&] {
         EXPECT_EQ(Local().state, 9);
         EXPECT_EQ(Mine().state, kPeerStateLeft);
       }},
      {"ranked race word B 12: the top four bits hold 10",
       [&] {
         InSession(1);
         B().gameType = 0;
         // Word B gets four bits and is held to 10, so 12 appears as the hex digit A. Word A gives
         // the low 28 bits: 0x1ABCDEF5 loses its leading 1, leaving 0xABCDEF5.
         M().localNetState.raceWordB = 12;
         M().localNetState.raceWordA = 0x1ABCDEF5;
       },
       [&] { EXPECT_EQ(uint32_t(int32_t(Mine().raceWord24)), 0xAABCDEF5u); }},
      {"standard race words: C over B",
       [&] {
         InSession(1);
         B().gameType = 1;
         // With game type 1 the same 32-bit field has another layout, word C in the upper 16 bits
         // and word B in the lower 16.
         M().localNetState.raceWordC = 0x1234;
         M().localNetState.raceWordB = 0x5678;
       },
       [&] { EXPECT_EQ(uint32_t(int32_t(Mine().raceWord24)), 0x12345678u); }},
      {"order echo -1: byte 15 not written",
       [&] {
         InSession(1);
         // -1 stands for no order. Written into the seven order bits it would read 127, so the old
         // 0x85 has to survive.
         M().localNetState.orderEcho = -1;
         Mine().orderByte = 0x85;
       },
       [&] { EXPECT_EQ(Mine().orderByte, 0x85); }},
      {"order echo 3: bits 0-6, the voice bit kept",
       [&] {
         InSession(1);
         M().localNetState.orderEcho = 3;
         Mine().orderByte = 0xFF;
       },
       [&] { EXPECT_EQ(Mine().orderByte, 0x83); }},
      {"racing in phase 9: code 18; flags, region, words 16 and 20",
       [&] {
         InSession(5);
         Local().state = 7;
         Local().flagA = 1;
         Local().role = 2;
         Local().roleIndex = 4;
         Local().profileByte = 0x1B;
         M().localNetState.phase = 9;
         // The result takes the low 24 bits of its word and the profile byte 0x1B the top eight,
         // which gives 0x1B123456.
         M().localNetState.resultValue = 0x123456;
         M().localNetState.raceWordD = 0x7ABCDEF;
         // Word E is cut to eight bits, -2 to 0xFE, and sits above the low 24 bits of word D,
         // 0x7ABCDEF to 0xABCDEF. The race byte loses its bit 8 in the same way, 0x1C3 to 0xC3.
         M().localNetState.raceWordE = -2;
         M().localNetState.raceByte = 0x1C3;
       },
       [&] {
         EXPECT_EQ(Mine().state, 18);
         EXPECT_EQ(Mine().flags, 0x80 | 5);
         EXPECT_EQ(uint32_t(Mine().regionResult), 0x1B123456u);
         EXPECT_EQ(uint32_t(int32_t(Mine().raceWord16)), 0xFEABCDEFu);
         EXPECT_EQ(Mine().raceByte, 0xC3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.set();
    // Set after the case's own setup as a value no publish writes: marking the peer for resending
    // brings the countdown to 0, and the offline case must still find 900.
    Peer(0).countdown = 900;
    // Goes through the manager's virtual slot, where the later tests call the publish routine
    // directly, so the slot's entry is covered too.
    EXPECT_EQ(CallGuest<int32_t>(VirtualRoutine(manager_, kOnlineManagerPublishSlot), manager_), 0);
    c.check();
  }
}

TEST_F(StatusExchange, TheHostPublishesWhatChangedForTheSignedInPlayerOnly) {
  Host(0);
  InSession(1);
  M().sessionProperty12 = 2;
  M().context13 = 2;
  M().context17 = 1;
  // Too wide for the record's single byte, which keeps 0x05. The property published after sign-in
  // carries the full 0x105.
  B().sessionProperty2F = 0x105;
  // Nobody signed in online: the records change all the same.
  PublishLocalStatus(manager_);
  EXPECT_EQ(Status().sessionProperty2F, 0x05);
  EXPECT_EQ(Status().byte6 >> 2 & 3, 2);
  EXPECT_EQ(Status().startMark, kNoStartMark);
  EXPECT_EQ(Status().sessionState, 1);
  EXPECT_EQ(Status().listCountdown, 0) << "marked for resending";
  SignInOnline();
  EXPECT_EQ(Context(13), std::nullopt);
  // The settings already in the record are not published again; the shadow
  // words, until the frame's update copies them, are.
  Status().sessionProperty2F = 0;
  // With its byte zeroed, the record differs from the manager's value again, so property
  // 0x1000002F goes out. Context 13 still matches bits 2-3 of byte 6 and stays unpublished.
  PublishLocalStatus(manager_);
  EXPECT_EQ(Context(13), std::nullopt);
  EXPECT_EQ(Context(17), 1u);
  EXPECT_EQ(Property(0x10000012), Word(2));
  EXPECT_EQ(Property(0x1000002F), Word(0x105));
  // The time property goes out once it is more than 60 s old.
  EXPECT_EQ(Property(0x2000002E), Long(rex::clock::SystemFileTime()));
  const uint64_t first = B().timeStamp;
  // The clock runs at 50,000,000 ticks a second and the stamp counts units of 100 ns, so 60 s is
  // 600,000,000 units. At exactly that age the old stamp stays.
  clock_.Advance(50'000'000ull * 60);
  PublishLocalStatus(manager_);
  EXPECT_EQ(uint64_t(B().timeStamp), first) << "exactly 60 s";
  clock_.Advance(5);  // 100 ns: one unit more
  PublishLocalStatus(manager_);
  EXPECT_EQ(uint64_t(B().timeStamp), first + 600'000'001u);
  EXPECT_EQ(Property(0x2000002E), Long(first + 600'000'001u));
}

TEST_F(StatusExchange, PeerEventsFillAndClearThePlayersAndGiveTheRaceOrder) {
  Host(1);
  InSession(1);
  Local().xuid = 0x10;
  M().raceOrder[0] = 0;
  Status().peerCount = 3;
  // The event names the peer by its key, 7, not by its slot. Peer slot 3 fills remote index 2, one
  // less, while the race order is indexed by the peer slot itself.
  AddPeer(3, 7, 0x70, "Seventh").descriptor.regionResult = 0x0B00002Au;
  Peer(3).descriptor.flags = 0x40;
  // The reverse of the standard packing on publish: the upper half, 3, becomes word C and the
  // lower half, 4, word B.
  Peer(3).descriptor.raceWord24 = int32_t(0x00030004);
  Peer(3).descriptor.raceByte = 9;
  CallGuest(VirtualRoutine(manager_, kOnlineManagerPeerEventSlot), manager_, PeerEvent(0, 7));
  EXPECT_EQ(Remote(2).xuid, 0x70u);
  EXPECT_EQ(Remote(2).peerId, 7u);
  EXPECT_STREQ(Remote(2).name, "Seventh");
  EXPECT_EQ(Remote(2).profileByte, 0x0Bu);
  EXPECT_EQ(Remote(2).flagA, 0);
  EXPECT_EQ(Remote(2).flagB, 1);
  EXPECT_EQ(Net(2).resultValue, 0x2A);
  EXPECT_EQ(Net(2).raceWordC, 3u);
  EXPECT_EQ(Net(2).raceWordB, 4u);
  EXPECT_EQ(Net(2).raceByte, 9u);
  EXPECT_EQ(B().sessionPlayerCount, 3);
  // The first to join a host of order 0 gets 1.
  EXPECT_EQ(M().raceOrder[3], 1);
  // The second gets the next.
  AddPeer(5, 8, 0x80, "A name of sixteen!");
  HandlePeerEvent(manager_, PeerEvent(0, 8));
  EXPECT_EQ(M().raceOrder[5], 2);
  EXPECT_STREQ(Remote(4).name, "A name of sixte") << "cut within 16 bytes, terminated";
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, kOnlineEventJoined);
  EXPECT_STREQ(events[0].name, "Seventh");
  // A leaving player the local player watches: both slots -4.
  Local().role = kPlayerRoleWithoutCar;
  // Points the local player at Remote(2), the one about to leave; that link is why the local slot
  // changes along with the remote one.
  Local().roleIndex = 2;
  Net(2).phase = 5;
  Net(2).orderEcho = 1;
  HandlePeerEvent(manager_, PeerEvent(1, 7));
  EXPECT_EQ(Remote(2).xuid, 0u);
  EXPECT_EQ(Remote(2).name[0], 0);
  EXPECT_EQ(Remote(2).slot, kSlotLeft);
  EXPECT_EQ(Local().slot, kSlotLeft);
  // 127 is -1 in the seven order bits, in step with the order echo of -1 below.
  EXPECT_EQ(Peer(3).descriptor.orderByte, 127);
  EXPECT_EQ(Net(2).phase, 0u);
  EXPECT_EQ(Net(2).orderEcho, -1);
  EXPECT_EQ(M().raceOrder[3], kNoRaceOrder);
  events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].code, kOnlineEventLeft);
  // The event has the name although the remote slot's copy is already empty, so the name must be
  // taken before the slot is cleared.
  EXPECT_STREQ(events[2].name, "Seventh");
}

TEST_F(StatusExchange, WithNoOrderedPlayerTheNewcomerTakesThePlayerCountLessOne) {
  Host(1);
  InSession(1);
  Local().xuid = 0x10;  // present, without an order (0xFF)
  Status().peerCount = 4;
  AddPeer(1, 1, 0x20, "First");
  HandlePeerEvent(manager_, PeerEvent(0, 1));
  // No present player has an order to count on from, so the count of 4 gives 3. When the host had
  // order 0 and the count was 3, the newcomer got 1 and not 2: an existing order takes precedence.
  EXPECT_EQ(M().raceOrder[1], 3);
  // A client gives no order.
  T().hosting = 0;
  AddPeer(2, 2, 0x30, "Second");
  HandlePeerEvent(manager_, PeerEvent(0, 2));
  EXPECT_EQ(M().raceOrder[2], kNoRaceOrder);
}

TEST_F(StatusExchange, AnEventForNoRemotePeerIsDroppedCountedAndLoggedOnce) {
  InSession(1);
  Status().peerCount = 2;
  // Differs from the record's peer count of 2 on purpose. Dropped events leave the 9, and the
  // session state event at the end replaces it by 2.
  B().sessionPlayerCount = 9;
  Mine().key = 5;
  AddPeer(2, 6, 0x60, "Six");
  const uint64_t before = Remote(1).xuid;
  // The local console's own key and a key nobody holds.
  HandlePeerEvent(manager_, PeerEvent(1, 5));
  HandlePeerEvent(manager_, PeerEvent(0, 44));
  EXPECT_EQ(DroppedPeerEvents(), 2u);
  EXPECT_EQ(Remote(1).xuid, before);
  EXPECT_EQ(B().sessionPlayerCount, 9);
  EXPECT_TRUE(Events().empty());
  std::size_t lines = 0;
  for (const std::string& line : log_.Lines()) lines += line.find("which is in no remote slot") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  // The session state's event needs no peer: the lobby's code 1 makes the
  // local player state 4.
  Status().sessionState = 1;
  HandlePeerEvent(manager_, PeerEvent(2, 5));
  EXPECT_EQ(Local().state, 4);
  EXPECT_EQ(Mine().state, 4);
  EXPECT_EQ(B().sessionPlayerCount, 2);
  EXPECT_EQ(DroppedPeerEvents(), 2u);
}

// The race order message on real sockets: the host on 127.0.0.2, peers in
// slots 3 and 14 on .3 and .4; each copy carries its receiver's own order in
// byte 9 and the same order block.
TEST_F(StatusExchange, TheRaceOrderGoesToEachPeerWithItsOwnOrder) {
  vk8test::LoopbackConsoles consoles;
  uint32_t receivers[2] = {};
  for (int k = 0; k < 2; ++k) {
    vk8test::LoopbackConsoles::Become(k == 0 ? "127.0.0.3" : "127.0.0.4");
    receivers[k] = console::malloc(sizeof(SocketRecord));
    ClearSocketRecord(receivers[k]);
    ASSERT_EQ(OpenOnlineSocket(receivers[k]), 1u);
  }
  // The address is switched back before the reset opens the host's transport. Both receivers are
  // open by then, so what is sent can wait in their sockets until it is read.
  vk8test::LoopbackConsoles::Become("127.0.0.2");
  ResetForNewSession(manager_);  // opens the transport
  Host(1);
  InSession(5);
  AddPeer(3, 3, 0x30, "Three", vk8test::LoopbackConsoles::Address("127.0.0.3"));
  AddPeer(14, 14, 0xE0, "Fourteen", vk8test::LoopbackConsoles::Address("127.0.0.4"));
  // A distinct value per slot exposes a wrong offset or a wrong receiver: slot 3 must find 0x43 as
  // its own order and slot 14 must find 0x4E.
  for (int p = 0; p < kOnlineParticipants; ++p) M().raceOrder[p] = uint8_t(0x40 + p);
  M().orderEnd = 0x99;
  EXPECT_EQ(SendMessageToPeers(manager_), 1);
  for (int k = 0; k < 2; ++k) {
    const uint32_t socket = uint32_t(int32_t(SocketRecordAt(receivers[k]).handle));
    // Delivery takes time on real sockets, so the read waits up to 2000 ms. The assertion stops
    // the test before it would check a buffer that nothing filled.
    ASSERT_TRUE(console::WaitForDatagram(socket, 2000));
    constexpr uint32_t kBuffer = 0x40020000, kSource = 0x40020400;
    Claim(kBuffer, 1024);
    Claim(kSource, 16);
    ASSERT_EQ(ReceivePacket(receivers[k], kBuffer, 508, kSource), 2u);
    EXPECT_EQ(ReadBE<uint16_t>(kBuffer), 24);
    EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 2), kMessageTypeSharedBlock);
    EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 8), 5) << "the sub-state";
    EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 9), k == 0 ? 0x43 : 0x4E) << "the receiver's own order";
    for (int p = 0; p < kOnlineParticipants; ++p) EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 10 + uint32_t(p)), 0x40 + p);
    EXPECT_EQ(ReadBE<uint8_t>(kBuffer + 25), 0x99);
    CloseOnlineSocket(receivers[k]);
    console::free(receivers[k]);
  }
}

}  // namespace
