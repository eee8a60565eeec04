// Network messages: an 8-byte header (16-bit big-endian size at +0, type byte
// at +2, zero bytes +3..+7) and the body of its type. The size counts the
// bytes after the size word, so a message is size + 2 bytes long.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The header every message starts with; the body of its type follows it.
struct NetworkMessage {
  be<uint16_t> size;  // the bytes after this word
  uint8_t type;
  uint8_t zero[5];
};
static_assert(offsetof(NetworkMessage, type) == 2);
static_assert(sizeof(NetworkMessage) == 8);

inline constexpr uint32_t kMessageHeaderSize = sizeof(NetworkMessage);
// The car state of one car (a 34-byte CarNetState after the header).
inline constexpr uint8_t kMessageTypeCarState = 8;
inline constexpr uint32_t kCarNetStateSize = 34;
inline constexpr uint16_t kCarStateMessageSize = 40;
// The member of the session transport object that holds the peers.
inline constexpr uint32_t kTransportPeerNetworkOffset = 480;

// Clears the header: type 0, size 0, bytes +3..+7 zero.
void InitMessageHeaderFill(uint32_t message);
// Stores the type byte and the size of that type.
void InitMessageHeader(uint32_t message, uint32_t type);
// The size of the message's type (byte +2); 0 for a type without a size.
uint32_t GetMessageSize(uint32_t message);
void SetMessageSize(uint32_t message, uint32_t size);
// Sends the message to the peers whose send credit allows it; returns 1
// unless a send failed. The race step's caller knows it as SendplayerStates. The peer network is not built yet: nothing is sent.
int32_t SendPlayerStates(uint32_t peerNetwork, uint32_t message);

// [stand-in] The session layer's race display and the peer network's race
// calls: the peer network is not built. The race-display switch byte (when
// non-zero the session layer draws its race-time peer display) is a byte
// of our own data; the race-start poll answers what tests set (1, the
// peers ready, at first); the peer timing reset only counts itself.
uint32_t RaceDisplaySwitchAddress();
// The race-start poll of the peer network: non-zero when the peers are ready.
int32_t ResetPeerTables(uint32_t peerNetwork);
// Resets the peer timing for a new race.
void ComputePeerTimingValue(uint32_t peerNetwork);
struct PeerNetworkStandIn {
  int32_t readyAnswer = 1;
  int timingResets = 0;
};
PeerNetworkStandIn& PeerNetworkCalls();

}  // namespace game
