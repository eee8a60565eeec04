// Peer events and the status record carry what the other consoles say: the
// transport reports a peer joining or leaving by its key, and the host's
// status record and every peer's record arrive from the network. The online
// manager fills and clears its player records from them (HandlePeerEvent),
// decodes the host's settings and race step and takes the peers' race values
// (UpdateOnlineManager), and writes its own records back
// (PublishLocalStatus). Whatever they hold, an event for no remote slot
// changes no player record, names stay terminated, the race step is one of
// its seven, and nothing is read or written outside the records.
// Input: a flag byte (bit 0 hosting, bit 1 standard game), the manager's
// state, sub-state and the local player's state, the status record's 20 wire
// bytes, the 14 remote peer records (60 bytes each; addresses kept on the
// loopback range), then events of 5 bytes (kind, key), one a frame.
#include <cstddef>
#include <cstring>

#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "online_manager_fuzz.h"

namespace {

using namespace game;

constexpr int kMaxEvents = 64;
constexpr uint32_t kEvent = 0x40010000;
uint32_t g_manager = 0;

// Every remote player record as the manager may leave it.
void CheckRecords(const OnlineManager& m) {
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    const PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(g_manager, i));
    VK8_FUZZ_CHECK(std::memchr(r.name, 0, sizeof(r.name)) != nullptr);
  }
  VK8_FUZZ_CHECK(m.raceStep >= 0 && m.raceStep <= 6);
  const OnlineEventQueue& q = m.base.events;
  VK8_FUZZ_CHECK(q.readIndex >= 0 && q.readIndex < q.capacity && q.writeIndex >= 0 && q.writeIndex < q.capacity);
  for (int32_t e = 0; e < q.capacity; ++e) {
    VK8_FUZZ_CHECK(GuestRef<OnlineEvent>(q.entries + 20 * uint32_t(e))->name[15] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_manager = vk8fuzz::MakeOnlineManager();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0x10000) return 0;
  vk8fuzz::InputReader in(data, size);
  OnlineManager& m = OnlineManagerAt(g_manager);
  SessionTransport& t = SessionTransportAt(m.base.transport);
  PeerTable& table = t.peerNetwork.table;
  const uint8_t flags = in.U8();
  t.hosting = flags & 1;
  table.records[0].hostMark = flags & 1;
  m.base.gameType = (flags >> 1) & 1;
  m.base.state = int32_t(in.U8() % 20);
  m.base.subState = in.U8() % 8;
  m.base.localPlayer.state = in.U8() % (kPlayerStateEnding + 1);
  const std::string_view wire = in.Bytes(kSessionBlockWireSize);
  std::memcpy(&table.block, wire.data(), wire.size());
  for (int32_t slot = 1; slot < kPeerSlots; ++slot) {
    const std::string_view bytes = in.Bytes(sizeof(PeerRecord));
    PeerRecord& p = table.records[slot];
    std::memset(&p, 0, sizeof(PeerRecord));
    std::memcpy(&p, bytes.data(), bytes.size());
    // The race order message goes to every peer with an address: only to
    // this machine's loopback range.
    if (p.address != 0) p.address = 0x7F000000u | (uint32_t(p.address) & 0xFF);
  }
  const vk8fuzz::GuardedRange event_record(kEvent, std::string(sizeof(PeerNotification), '\0'));
  for (int event = 0; event < kMaxEvents && !in.empty(); ++event) {
    const int32_t kind = in.U8() % 4;
    const int32_t key = int32_t(in.U32());
    // A key that names no remote slot leaves every player record as it was.
    bool known = false;
    for (int32_t slot = 1; slot < kPeerSlots; ++slot) {
      known = known || (table.records[slot].active != 0 && int32_t(table.records[slot].descriptor.key) == key);
    }
    uint8_t before[kRemotePlayerRecords * sizeof(PlayerRecord)];
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      std::memcpy(before + i * sizeof(PlayerRecord), &PlayerRecordAt(RemotePlayerRecord(g_manager, i)),
                  sizeof(PlayerRecord));
    }
    Store<int32_t>(kEvent, kind);
    Store<int32_t>(kEvent + 4, key);
    const uint32_t dropped = DroppedPeerEvents();
    HandlePeerEvent(g_manager, kEvent);
    VK8_FUZZ_CHECK(DroppedPeerEvents() == dropped + (!known && kind <= 1 ? 1 : 0));
    if (!known && kind <= 1) {
      for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
        VK8_FUZZ_CHECK(std::memcmp(before + i * sizeof(PlayerRecord),
                                   &PlayerRecordAt(RemotePlayerRecord(g_manager, i)), sizeof(PlayerRecord)) == 0);
      }
    }
    UpdateOnlineManager(g_manager);
    PublishLocalStatus(g_manager);
    CheckRecords(m);
  }
  // The next input starts from a closed transport and an empty session.
  t.deleteState = kDeleteNone;
  return 0;
}
