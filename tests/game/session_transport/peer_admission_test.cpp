// Peer descriptors as outside input, on three consoles over loopback: a
// member changes only its own record, one user id holds one record, and a
// conflict report counts only as the host relays it.
#include "game/session_transport/peer_admission.h"

#include <cstring>
#include <string>

#include "game/session_transport/messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/sender_log.h"
#include "session_consoles.h"

namespace {

using namespace game;

constexpr uint32_t kScratch = 0x40000000;

class PeerAdmission : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    Claim(kScratch, 0x800);
  }
  // A type-12 message carrying `d` from console `from` to `address`.
  static void SendDescriptor(uint32_t from, const PeerDescriptor& d, uint32_t address) {
    std::memcpy(GuestToHost(kScratch), &d, sizeof(d));
    const uint32_t message = kScratch + 0x100;
    std::memset(GuestToHost(message), 0, kMaxMessageWireLength);
    InitMessageHeaderFill(message);
    BuildDescriptorMessage(kScratch, message);
    ASSERT_EQ(SendMessage(Network(from), message, address), 1u);
  }
  // `n` descriptors merged into the table as a list of the host gives them.
  static uint32_t MergeList(uint32_t t, std::initializer_list<PeerDescriptor> list) {
    uint32_t at = kScratch;
    for (const PeerDescriptor& d : list) {
      std::memcpy(GuestToHost(at), &d, sizeof(d));
      at += sizeof(d);
    }
    return MergePeerDescriptors(Table(t), kScratch, int32_t(list.size()), 0);
  }
  static int RecordsOf(uint32_t t, uint64_t id) {
    int n = 0;
    for (int s = 1; s < kPeerSlots; ++s) n += Peer(t, s).active != 0 && Peer(t, s).descriptor.userId == id ? 1 : 0;
    return n;
  }
  static PeerDescriptor Own(uint32_t t) { return Peer(t, 0).descriptor; }
  static PeerDescriptor Claiming(uint32_t t, int32_t key) {
    PeerDescriptor d = Own(t);
    d.key = key;
    d.state = kPeerStateLeft;
    return d;
  }
  static const PeerRecord& RecordOf(uint32_t t, uint64_t id) { return PeerRecordRef(FindPeerById(Table(t), id, 0)); }
  static bool Open(uint32_t t) { return IsLocalPeerOpen(Network(t)) != 0; }
};

// The other client (key 2) sends its own user id under the first client's
// key, the host's key and, to the first client, that client's own key: a
// merge by key would hand it their records (and a farewell under them would
// evict their holders). Each is refused; its real descriptor is taken.
TEST_F(PeerAdmission, AMemberChangesOnlyItsOwnRecord) {
  AdmitClients();
  ASSERT_EQ(Own(other_).key, 2);
  const PeerTable hostBefore = T(host_).peerNetwork.table;
  const PeerTable clientBefore = T(client_).peerNetwork.table;
  SendDescriptor(other_, Claiming(other_, 1), kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  for (int32_t key : {0, 1}) SendDescriptor(other_, Claiming(other_, key), kClientAddress);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(std::memcmp(&T(host_).peerNetwork.table, &hostBefore, offsetof(PeerTable, listeners)), 0);
  EXPECT_EQ(std::memcmp(&T(client_).peerNetwork.table, &clientBefore, offsetof(PeerTable, listeners)), 0);
  EXPECT_EQ(RecordOf(host_, kClientId).descriptor.key, 1);
  EXPECT_EQ(RecordOf(client_, kHostId).hostMark, 1) << "the client keeps its host";
  EXPECT_EQ(RefusedPeerMessageCounts().notItsRecord, 3u);
  EXPECT_EQ(LogLines("[session] refused a type-12 message from 127.0.0.4: its descriptor is not that of its sender's own record"), 1u)
      << "once per sender and reason";
  // Its own record, under its own key, is its to change.
  PeerDescriptor real = Own(other_);
  real.raceByte = 7;
  SendDescriptor(other_, real, kHostAddress);
  SendDescriptor(other_, real, kClientAddress);
  ASSERT_TRUE(Deliver(host_));
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(RecordOf(host_, kOtherId).descriptor.raceByte, 7);
  EXPECT_EQ(RecordOf(client_, kOtherId).descriptor.raceByte, 7);
  EXPECT_EQ(RefusedPeerMessageCounts().notItsRecord, 3u);
}

// A join descriptor that arrives twelve times admits its console once; a
// member's descriptor of the host's own key 0 asks for nothing; a list
// that holds one user id twice leaves one record of it, and none of this
// console's own.
TEST_F(PeerAdmission, OneUserIdHoldsOneRecord) {
  StartPeerSessions();
  for (int i = 0; i < 11; ++i) SendLocalDescriptor(Network(client_), kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  const SessionBlock& block = T(host_).peerNetwork.table.block;
  EXPECT_EQ(RecordsOf(host_, kClientId), 1);
  EXPECT_EQ(RecordsOf(host_, kOtherId), 1);
  EXPECT_EQ(block.peerCount, 3);
  EXPECT_EQ(block.nextKey, 3);
  // Key 0 from a member (as sent, and as the merge meets it on the host).
  SendDescriptor(other_, Claiming(other_, 0), kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  PeerDescriptor stranger{};
  stranger.userId = 0x77;
  std::memcpy(GuestToHost(kScratch), &stranger, sizeof(stranger));
  EXPECT_EQ(MergePeerDescriptors(Table(host_), kScratch, 1, kOtherAddress), 1u);
  EXPECT_EQ(FindPeerByKey(Table(host_), 0, 0), 0u) << "no remote record of key 0";
  EXPECT_EQ(block.peerCount, 3);
  EXPECT_EQ(RecordsOf(host_, kOtherId), 1);
  // The list as a host that had admitted twice would send it.
  UpdatePeerNetwork(Network(host_), 1);
  ASSERT_TRUE(Deliver(client_));
  const PeerDescriptor self = Own(client_);
  ASSERT_EQ(self.key, 1);
  PeerDescriptor selfAgain = self, other = RecordOf(client_, kOtherId).descriptor;
  selfAgain.key = 9;
  other.key = 10;
  EXPECT_EQ(MergeList(client_, {self, selfAgain, other}), 1u);
  EXPECT_EQ(RecordsOf(client_, kClientId), 0);
  EXPECT_EQ(RecordsOf(client_, kOtherId), 1);
  EXPECT_EQ(RecordOf(client_, kOtherId).descriptor.key, 2);
  EXPECT_EQ(Own(client_).key, 1);
}

// The first client reports that it cannot reach the second (its conflict
// key the second's key). Sent straight to the second it changes nothing
// there; relayed by the host, the second leaves (reason 5).
TEST_F(PeerAdmission, AConflictReportCountsOnlyAsTheHostRelaysIt) {
  AdmitClients();
  PeerDescriptor report = Own(client_);
  report.conflictKey = Own(other_).key;
  SendDescriptor(client_, report, kOtherAddress);
  ASSERT_TRUE(Deliver(other_));
  EXPECT_EQ(RecordOf(other_, kClientId).descriptor.conflictKey, -1);
  UpdatePeerNetwork(Network(other_), 1);
  EXPECT_TRUE(Open(other_));
  SendDescriptor(client_, report, kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(RecordOf(host_, kClientId).descriptor.conflictKey, 2) << "the host keeps what its clients report";
  RequestPeerListBroadcast(Network(host_));
  UpdatePeerNetwork(Network(host_), 1);
  ASSERT_TRUE(Deliver(other_));
  EXPECT_EQ(RecordOf(other_, kClientId).descriptor.conflictKey, 2);
  UpdatePeerNetwork(Network(other_), 1);
  EXPECT_FALSE(Open(other_));
  EXPECT_EQ(T(other_).peerNetwork.closeReason, kCloseReasonUnreachable);
}

// Refused and dropped datagrams are named once per sender and reason, for
// at most kMaxLoggedSenders senders; every one is counted.
TEST_F(PeerAdmission, TheLogNamesAtMost256Senders) {
  SenderLog<int> names;
  for (uint32_t sender = 0; sender < kMaxLoggedSenders; ++sender) EXPECT_TRUE(names.First(sender, 1));
  EXPECT_FALSE(names.First(kMaxLoggedSenders, 1)) << "full";
  EXPECT_FALSE(names.First(0, 1));
  names.Clear();
  EXPECT_TRUE(names.First(kMaxLoggedSenders, 1));
  EXPECT_TRUE(names.First(kMaxLoggedSenders, 2)) << "another reason";
  // 300 strangers send a client the host's block.
  const uint32_t message = kScratch + 0x100;
  BuildSessionBlockMessage(Table(host_), message);
  for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(HandleMessageType11(Network(client_), message, 0x0A000000 + i), 0u);
  EXPECT_EQ(LogLines("[session] refused a type-11 message from 10.0."), kMaxLoggedSenders);
  EXPECT_EQ(RefusedPeerMessageCounts().notFromHost, 300u);
}

}  // namespace
