// Datagrams are what any console on the network sends: a host and a client
// transport, in a session where the host (127.0.0.2) has admitted the
// client (127.0.0.3) and another client (127.0.0.4) as peers and members,
// take each through the receive loop's checks, the reliable channel and the
// handlers. The message lies in a 508-byte receive buffer with guard bands
// around it, so a handler that reads past the buffer fails; every
// dispatched message has the size of its type, the channel's lists stay
// within their bounds, and one user id holds at most one peer record.
// Input: datagrams, each a 16-bit length, a 4-byte source address and that
// many bytes (at most the 508 the loop reads; longer ones the socket drops).
#include <cstddef>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_data.h"
#include "game/online/online_socket.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_car_step.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kBuffer = 0x40010000;
constexpr uint32_t kName = 0x40000000;
constexpr int kMaxDatagrams = 256;
constexpr uint32_t kHostAddress = 0x7F000002;
constexpr uint32_t kClientAddress = 0x7F000003;
constexpr uint32_t kOtherAddress = 0x7F000004;
constexpr uint64_t kHostId = 0x1000;
constexpr uint64_t kClientId = 0x2000;
constexpr uint64_t kOtherId = 0x3000;
uint32_t g_host = 0;
uint32_t g_client = 0;
uint32_t g_manager = 0;
uint32_t g_players = 0;
uint32_t g_states = 0;
uint32_t g_race = 0;

uint32_t Zeroed(uint32_t size) {
  const uint32_t block = console::OperatorNew(size);
  std::memset(GuestToHost(block), 0, size);
  return block;
}

struct Member {
  uint64_t id;
  uint32_t address;
};
void SetMember(uint32_t member, const Member& m) {
  std::memset(GuestToHost(member), 0, sizeof(SessionMember));
  SessionMemberAt(member).userId = m.id;
  SessionMemberAt(member).sendAddress = m.address;
  SessionMemberAt(member).joinedRemotely = 1;
}
// The member list of one or two members, its storage kept between inputs.
void SetMembers(uint32_t transport, const Member& a, const Member* b) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.membersBegin == 0) {
    t.membersBegin = Zeroed(2 * sizeof(SessionMember));
    t.membersCapacityEnd = t.membersBegin + 2 * sizeof(SessionMember);
  }
  SetMember(t.membersBegin, a);
  t.membersEnd = t.membersBegin + sizeof(SessionMember);
  if (b != nullptr) {
    SetMember(t.membersEnd, *b);
    t.membersEnd = t.membersEnd + sizeof(SessionMember);
  }
}
void AddPeer(uint32_t transport, int slot, int32_t key, uint64_t id, uint32_t address, uint8_t hostMark) {
  PeerRecord& r = SessionTransportAt(transport).peerNetwork.table.records[slot];
  r.active = 1;
  r.descriptor.key = key;
  r.descriptor.userId = id;
  r.descriptor.state = 5;
  r.address = address;
  r.countdown = kRemotePeerCountdown;
  r.hostMark = hostMark;
}

// Both consoles as an admitted session leaves them, the channels empty.
void StartSession() {
  InitPeerTableAsHost(PeerTableOf(g_host), kHostId, kName);
  SessionTransport& h = SessionTransportAt(g_host);
  h.hosting = 1;
  h.stopWord = 0;
  h.localMember.userId = kHostId;
  h.localMember.sendAddress = Load<uint32_t>(kOwnConsoleAddress);
  const Member other{kOtherId, kOtherAddress};
  SetMembers(g_host, {kClientId, kClientAddress}, &other);
  AddPeer(g_host, 1, 1, kClientId, kClientAddress, 0);
  AddPeer(g_host, 2, 2, kOtherId, kOtherAddress, 0);
  h.peerNetwork.table.block.peerCount = 3;
  h.peerNetwork.table.block.nextKey = 3;
  InitPeerTableAsClient(PeerTableOf(g_client), kClientId, kName);
  SessionTransport& c = SessionTransportAt(g_client);
  c.hosting = 0;
  c.stopWord = 0;
  c.localMember.userId = kClientId;
  c.secondMember.userId = kHostId;
  c.secondMember.sendAddress = kHostAddress;
  SetMembers(g_client, other, nullptr);
  c.peerNetwork.table.records[0].descriptor.key = 1;
  AddPeer(g_client, 1, 0, kHostId, kHostAddress, 1);
  AddPeer(g_client, 2, 2, kOtherId, kOtherAddress, 0);
  for (uint32_t t : {g_host, g_client}) DestroyReliableChannel(SessionTransportAt(t).reliableChannel);
  std::memset(GuestToHost(g_manager), 0, kOnlineManagerSize);
  std::memset(GuestToHost(g_players), 0, kRemotePlayerRecords * kPlayerRecordSize);
  std::memset(GuestToHost(g_states), 0, kRemotePlayerRecords * kPlayerNetStateSize);
  OnlineManagerAt(g_manager).base.players = g_players;
  OnlineManagerAt(g_manager).netStates = g_states;
  OnlineManagerAt(g_manager).base.localPlayer.state = kPlayerStateRacing;
  PlayerRecordAt(g_players).role = kPlayerRoleDriver;
}

// One record per user id: no two active remote records share one, and none
// holds this console's own.
bool OneRecordPerUser(uint32_t transport) {
  const PeerTable& t = SessionTransportAt(transport).peerNetwork.table;
  for (int a = 1; a < kPeerSlots; ++a) {
    if (t.records[a].active == 0) continue;
    const uint64_t id = t.records[a].descriptor.userId;
    if (id == t.records[0].descriptor.userId) return false;
    for (int b = a + 1; b < kPeerSlots; ++b) {
      if (t.records[b].active != 0 && t.records[b].descriptor.userId == id) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&RegisterSessionTransportRoutines);
  WriteSessionTransportClassTables();
  WriteOnlineImageData();
  g_host = ConstructSessionTransport(console::OperatorNew(kSessionTransportSize));
  g_client = ConstructSessionTransport(console::OperatorNew(kSessionTransportSize));
  std::strcpy(reinterpret_cast<char*>(GuestToHost(kName)), "peer");
  g_manager = Zeroed(kOnlineManagerSize);
  g_players = Zeroed(kRemotePlayerRecords * kPlayerRecordSize);
  g_states = Zeroed(kRemotePlayerRecords * kPlayerNetStateSize);
  g_race = Zeroed(sizeof(RaceState));
  Store<int32_t>(g_race + kRaceStateFrameOffset, 100);
  Store<uint32_t>(kGameStateOnlineManagerAddress, g_manager);
  Store<uint32_t>(RaceStatePointer(), g_race);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0x20000) return 0;
  StartSession();
  vk8fuzz::InputReader in(data, size);
  for (int n = 0; n < kMaxDatagrams && !in.empty(); ++n) {
    const uint32_t length = in.U16() % (kMaxMessageWireLength + 1);
    const uint32_t source = in.U32();
    const std::string_view bytes = in.Bytes(length);
    for (uint32_t transport : {g_host, g_client}) {
      vk8fuzz::GuardedRange message(kBuffer, bytes, kMaxMessageWireLength);
      const uint32_t before = DispatchedSessionMessageCounts().Total();
      const uint32_t taken = DispatchReceivedMessage(transport, kBuffer, uint32_t(bytes.size()), source);
      if (DispatchedSessionMessageCounts().Total() != before) {
        VK8_FUZZ_CHECK(taken == 1);
        VK8_FUZZ_CHECK(bytes.size() >= kMessageHeaderSize);
        VK8_FUZZ_CHECK((uint32_t(uint8_t(bytes[0])) << 8 | uint8_t(bytes[1])) + 2 == bytes.size());
      }
      // The member list keeps its bound and no member of user id 0 joins it.
      const SessionTransport& t = SessionTransportAt(transport);
      VK8_FUZZ_CHECK(MemberCount(transport) <= 14);
      VK8_FUZZ_CHECK(uint32_t(t.membersEnd) >= uint32_t(t.membersBegin));
      VK8_FUZZ_CHECK(uint32_t(t.membersEnd) <= uint32_t(t.membersCapacityEnd));
      for (uint32_t i = 0; i < MemberCount(transport); ++i) {
        VK8_FUZZ_CHECK(SessionMemberAt(MemberAt(transport, i)).userId != 0);
      }
      const uint32_t channel = SessionTransportAt(transport).reliableChannel;
      VK8_FUZZ_CHECK(PendingReliableCount(channel) <= kMaxPendingRecords);
      VK8_FUZZ_CHECK(ReceivedReliableCount(channel) <= kMaxReceivedRecords);
      VK8_FUZZ_CHECK(SessionTransportAt(transport).peerNetwork.table.block.peerCount <= kPeerSlots);
      VK8_FUZZ_CHECK(OneRecordPerUser(transport));
    }
  }
  return 0;
}
