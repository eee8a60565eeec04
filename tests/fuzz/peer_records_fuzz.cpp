// Peer records are what the other consoles say: the online manager mirrors
// the transport's peer table into its remote player records every frame.
// Whatever the records hold, every remote record ends with role 1, or role
// 2 linked to an existing remote slot, the event queue stays within its
// storage with terminated names, and nothing is read or written outside the
// records.
// Input: the manager's state word, the session block's status code, a flag
// byte (bit 0 hosting, bit 1 standard game, bit 2 the local player watches
// a remote one), the local role index and the peer count; the 14 remote peer
// records (60 bytes each); then pairs (peer slot, state code), one a frame.
#include <cstddef>
#include <cstring>

#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "online_manager_fuzz.h"

namespace {

constexpr int kMaxFrames = 64;
uint32_t g_manager = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_manager = vk8fuzz::MakeOnlineManager();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x10000) return 0;
  vk8fuzz::InputReader in(data, size);
  OnlineManager& m = OnlineManagerAt(g_manager);
  SessionTransport& t = SessionTransportAt(m.base.transport);
  PeerTable& table = t.peerNetwork.table;
  m.base.state = int32_t(in.U32() % 20);
  m.base.subStateStep = 0;
  table.block.sessionState = in.U8();
  const uint8_t flags = in.U8();
  t.hosting = flags & 1;
  table.records[0].hostMark = flags & 1;
  m.base.gameType = (flags >> 1) & 1;
  m.base.localPlayer.role = (flags & 4) != 0 ? kPlayerRoleWithoutCar : kPlayerRoleDriver;
  m.base.localPlayer.roleIndex = in.U8() % kRemotePlayerRecords;
  table.block.peerCount = in.U8();
  for (int32_t slot = 1; slot < kPeerSlots; ++slot) {
    const std::string_view bytes = in.Bytes(sizeof(PeerRecord));
    std::memset(&table.records[slot], 0, sizeof(PeerRecord));
    std::memcpy(&table.records[slot], bytes.data(), bytes.size());
    PlayerRecordAt(RemotePlayerRecord(g_manager, slot - 1)).xuid = table.records[slot].descriptor.userId;
  }
  for (int frame = 0; frame < kMaxFrames && !in.empty(); ++frame) {
    const uint8_t slot = uint8_t(1 + in.U8() % 14);
    table.records[slot].descriptor.state = in.U8();
    UpdateOnlineState(g_manager);
    VK8_FUZZ_CHECK(m.base.state >= 0 && m.base.state < 20);
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      const PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(g_manager, i));
      VK8_FUZZ_CHECK(r.role == kPlayerRoleDriver || r.role == kPlayerRoleWithoutCar);
      VK8_FUZZ_CHECK(r.role == kPlayerRoleDriver || (r.roleIndex >= 0 && r.roleIndex < kRemotePlayerRecords));
      VK8_FUZZ_CHECK(r.state >= 0 && r.state <= kPlayerStateEnding);
    }
    const OnlineEventQueue& q = m.base.events;
    VK8_FUZZ_CHECK(q.readIndex >= 0 && q.readIndex < q.capacity && q.writeIndex >= 0 && q.writeIndex < q.capacity);
    for (int32_t e = 0; e < q.capacity; ++e) {
      VK8_FUZZ_CHECK(GuestRef<OnlineEvent>(q.entries + 20 * uint32_t(e))->name[15] == 0);
    }
  }
  // The next input starts from a closed transport.
  t.deleteState = kDeleteNone;
  return 0;
}
