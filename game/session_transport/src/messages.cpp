#include "game/session_transport/messages.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

void InitMessageHeaderFill(uint32_t message) { *GuestRef<NetworkMessage>(message) = NetworkMessage{}; }

void InitMessageHeader(uint32_t message, uint32_t type) {
  GuestRef<NetworkMessage>(message)->type = uint8_t(type);
  SetMessageSize(message, GetMessageSize(message));
}

uint32_t GetMessageSize(uint32_t message) {
  switch (GuestRef<NetworkMessage>(message)->type) {
    case kMessageTypeCarState:
      return kCarStateMessageSize;
    default:
      return 0;
  }
}

void SetMessageSize(uint32_t message, uint32_t size) { GuestRef<NetworkMessage>(message)->size = uint16_t(size); }

int32_t SendPlayerStates(uint32_t peerNetwork, uint32_t message) {
  (void)peerNetwork;
  (void)message;
  return 1;
}

namespace {
StandInOnce g_peer_note;
}  // namespace

uint32_t RaceDisplaySwitchAddress() {
  static const uint32_t address = rex::memory::AllocateGuestData(4);
  return address;
}

PeerNetworkStandIn& PeerNetworkCalls() {
  static PeerNetworkStandIn calls;
  return calls;
}

int32_t ResetPeerTables(uint32_t) {
  g_peer_note.Log("Session transport", "the peer network is not built: its race calls answer from a record");
  return PeerNetworkCalls().readyAnswer;
}

void ComputePeerTimingValue(uint32_t) {
  g_peer_note.Log("Session transport", "the peer network is not built: its race calls answer from a record");
  ++PeerNetworkCalls().timingResets;
}

}  // namespace game
