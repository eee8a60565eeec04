#include "game/session_transport/peer_update.h"

#include <cstring>
#include <vector>

#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_network.h"
#include "session_consoles.h"

namespace {

using namespace game;

class PeerUpdate : public vk8test::SessionConsoles {
 protected:
  static int32_t KeyOf(uint32_t t) { return Peer(t, 0).descriptor.key; }
  static bool Open(uint32_t t) { return IsLocalPeerOpen(Network(t)) != 0; }
  static uint32_t CloseReason(uint32_t t) { return T(t).peerNetwork.closeReason; }

  void RunConflict(bool lowerFirst, uint32_t reason) {
    AdmitClients();
    // Neither client could join the other to the console session.
    SessionMemberAt(MemberAt(client_, 0)).joinedRemotely = 0;
    SessionMemberAt(MemberAt(other_, 0)).joinedRemotely = 0;
    if (lowerFirst) {
      UpdatePeerNetwork(Network(client_), 1);
      EXPECT_EQ(Peer(client_, 0).descriptor.conflictKey, 2);
      UpdatePeerNetwork(Network(client_), 1);  // the changed descriptor goes out
      // The report reaches the other client as the host relays it.
      ASSERT_TRUE(Deliver(host_));
      RequestPeerListBroadcast(Network(host_));
      UpdatePeerNetwork(Network(host_), 1);
      ASSERT_TRUE(Deliver(other_));
    }
    UpdatePeerNetwork(Network(other_), 1);
    EXPECT_FALSE(Open(other_));
    EXPECT_EQ(CloseReason(other_), reason);
    EXPECT_TRUE(Open(client_));
    // The lower key forgets the conflict once the other's record is gone.
    ASSERT_TRUE(Deliver(client_));
    EXPECT_EQ(FindPeerById(Table(client_), kOtherId, 0), 0u);
    Peer(client_, 0).descriptor.conflictKey = 2;
    UpdatePeerNetwork(Network(client_), 1);
    EXPECT_EQ(Peer(client_, 0).descriptor.conflictKey, -1);
    EXPECT_TRUE(Open(client_));
  }
};

TEST_F(PeerUpdate, AdmissionGivesKeysAndTheListTeachesThemOnce) {
  AdmitClients();
  EXPECT_EQ(T(host_).peerNetwork.table.block.peerCount, 3);
  EXPECT_EQ(KeyOf(client_), 1);
  EXPECT_EQ(KeyOf(other_), 2);
  // Each client knows the host (marked, at its address) and the other
  // client, at the address of that client's member, but not itself.
  for (uint32_t c : {client_, other_}) {
    const uint32_t host = FindHostPeer(Table(c));
    ASSERT_NE(host, 0u);
    EXPECT_EQ(PeerRecordRef(host).address, kHostAddress);
    EXPECT_EQ(PeerRecordRef(host).hostMark, 1);
    EXPECT_EQ(FindPeerById(Table(c), c == client_ ? kClientId : kOtherId, 0), 0u);
    EXPECT_EQ(T(c).peerNetwork.table.block.listComplete, 1);
  }
  EXPECT_EQ(PeerRecordRef(FindPeerById(Table(client_), kOtherId, 0)).address, kOtherAddress);
  // A list without descriptors still takes the block on a client, then
  // needs the host's record.
  const uint32_t list = BuildPeerListMessage(Table(host_));
  SetMessageSize(list, 26);
  T(client_).peerNetwork.table.block.sessionState = 0;
  EXPECT_EQ(MergePeerListMessage(Table(client_), list, kHostAddress), 1u);
  EXPECT_EQ(T(client_).peerNetwork.table.block.sessionState, T(host_).peerNetwork.table.block.sessionState);
  InitPeerTableAsClient(Table(other_), kOtherId, NameOf("Other"));
  EXPECT_EQ(MergePeerListMessage(Table(other_), list, kHostAddress), 0u) << "no host record yet";
  EXPECT_EQ(T(other_).peerNetwork.table.block.sessionState, T(host_).peerNetwork.table.block.sessionState);
}

TEST_F(PeerUpdate, SilentPeersGoOnceTheirCountdownIsBelowZero) {
  AdmitClients();  // admitted, then one unit of the host's update
  UpdatePeerNetwork(Network(host_), 8999);
  EXPECT_NE(FindPeerById(Table(host_), kClientId, 0), 0u) << "9,000 units of silence: countdown 0";
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 0);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, 0);
  UpdatePeerNetwork(Network(host_), 1);
  EXPECT_EQ(FindPeerById(Table(host_), kClientId, 0), 0u);
  EXPECT_EQ(FindPeerById(Table(host_), kOtherId, 0), 0u);
  EXPECT_EQ(T(host_).peerNetwork.table.block.peerCount, 1);
  // The host's transport announces each departure: both members are marked
  // as departing.
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 1);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, 1);
  // With nobody left, an ending session is over for the host.
  T(host_).peerNetwork.table.block.sessionState = kSessionStateEnding;
  EXPECT_EQ(PollSessionOutcome(host_), 1u);
}

TEST_F(PeerUpdate, AKickEndsItsClientAndTheSessionsEndEndsEveryClient) {
  AdmitClients();
  ASSERT_EQ(KickPeer(Network(host_), KeyOf(client_)), 1u);
  SendSessionBlock(Network(host_), PeerBroadcastAddress);
  ASSERT_TRUE(Deliver(client_));
  ASSERT_TRUE(Deliver(other_));
  UpdatePeerNetwork(Network(client_), 1);
  UpdatePeerNetwork(Network(other_), 1);
  EXPECT_FALSE(Open(client_));
  EXPECT_EQ(CloseReason(client_), kCloseReasonKicked);
  EXPECT_EQ(PollSessionOutcome(client_), 2u);
  EXPECT_TRUE(Open(other_));
  // The kicked client's farewell removes it on the host; the kick is over.
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(FindPeerById(Table(host_), kClientId, 0), 0u);
  UpdatePeerNetwork(Network(host_), 1);
  EXPECT_EQ(T(host_).peerNetwork.table.block.kickKey, -1);
  // The host ends the session: it goes on; every client leaves.
  T(host_).peerNetwork.table.block.sessionState = kSessionStateEnding;
  SendSessionBlock(Network(host_), PeerBroadcastAddress);
  ASSERT_TRUE(Deliver(other_));
  UpdatePeerNetwork(Network(other_), 1);
  EXPECT_FALSE(Open(other_));
  EXPECT_EQ(CloseReason(other_), kCloseReasonHostEnded);
  UpdatePeerNetwork(Network(host_), 1);
  EXPECT_EQ(CloseReason(host_), kCloseReasonNone);
}

// Two clients whose members could not be joined to each other: the higher
// key leaves, with reason 3 when its own check sees the conflict first, with
// 5 when the lower key's report reaches it first (in the host's list).
TEST_F(PeerUpdate, OfTwoClientsThatCannotJoinEachOtherTheHigherKeyLeavesOnItsOwnCheck) {
  RunConflict(false, kCloseReasonConflictLost);
}
TEST_F(PeerUpdate, OfTwoClientsThatCannotJoinEachOtherTheHigherKeyLeavesOnTheOthersReport) {
  RunConflict(true, kCloseReasonUnreachable);
}

}  // namespace
