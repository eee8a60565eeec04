// Network messages: one datagram of the session protocol is an 8-byte header
// (16-bit size at +0: the bytes after the size word; type byte at +2, 0 to
// 15; zero bytes +3..+7) and the payload of its type. Multi-byte fields are
// big-endian and a message is held in memory as it goes on the wire. The
// wire length is always worked out from the type (and for type 14 from its
// byte count), never taken from the size word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct NetworkMessage {
  be<uint16_t> size;  // the bytes after this word
  uint8_t type;
  uint8_t zero[5];
};
static_assert(offsetof(NetworkMessage, type) == 2);
static_assert(sizeof(NetworkMessage) == 8);

inline constexpr uint32_t kMessageHeaderSize = sizeof(NetworkMessage);
inline constexpr uint32_t kMessageTypeCount = 16;

// The message types.
inline constexpr uint8_t kMessageTypeJoinRequest = 0;
inline constexpr uint8_t kMessageTypeJoinReply = 1;
inline constexpr uint8_t kMessageTypeMemberAnnouncement = 2;
inline constexpr uint8_t kMessageTypeHeartbeat = 3;
inline constexpr uint8_t kMessageTypeSessionStart = 4;
inline constexpr uint8_t kMessageTypeStartConfirmation = 5;
inline constexpr uint8_t kMessageTypeAcknowledgement = 6;
inline constexpr uint8_t kMessageTypeMemberDeparture = 7;
inline constexpr uint8_t kMessageTypeCarState = 8;
inline constexpr uint8_t kMessageTypeSharedBlock = 9;
inline constexpr uint8_t kMessageTypeClockSync = 10;
inline constexpr uint8_t kMessageTypeSessionBlock = 11;
inline constexpr uint8_t kMessageTypePeerDescriptor = 12;
inline constexpr uint8_t kMessageTypePeerList = 13;
inline constexpr uint8_t kMessageTypeVoice = 14;
inline constexpr uint8_t kMessageTypeUnhandled = 15;

// A car state: a 34-byte CarNetState after the header.
inline constexpr uint32_t kCarNetStateSize = 34;
inline constexpr uint16_t kCarStateMessageSize = 40;
// The peer list: the session block image (20 bytes), then up to 15 32-byte
// descriptors; its peer-count byte lies at +17.
inline constexpr uint32_t kPeerListCountOffset = 17;
inline constexpr uint32_t kPeerListDescriptors = 28;
inline constexpr uint32_t kPeerDescriptorSize = 32;
inline constexpr uint32_t kMaxPeerListDescriptors = 15;
// Voice data: a 16-bit byte count at +8 (at most 100), the bytes from +10.
inline constexpr uint32_t kVoiceCountOffset = 8;
inline constexpr uint32_t kVoiceBytesOffset = 10;
inline constexpr uint32_t kMaxVoiceBytes = 100;
// The largest message on the wire: a peer list of 15 descriptors.
inline constexpr uint32_t kMaxMessageWireLength = 508;

// The member of the session transport object that holds the peers.
inline constexpr uint32_t kTransportPeerNetworkOffset = 480;

// The fixed size of the message's type (type 13 from its descriptor count;
// 0 for a type above 15).
uint32_t GetMessageSize(uint32_t message);
// As GetMessageSize, but type 14 gives its byte count + 8 and a type above
// 15 gives 6.
uint32_t GetMessageBodyLength(uint32_t message);
// The bytes the message occupies on the wire: the body length + 2.
uint32_t GetMessageWireLength(uint32_t message);
// Stores the type byte and the size of that type; returns the size. Header
// bytes 3 to 7 are left as they are.
uint32_t InitMessageHeader(uint32_t message, uint32_t type);
// The same with header bytes 3 to 7 zeroed; returns the message.
uint32_t PrepareMessageOfType(uint32_t message, uint32_t type);
// The header of an empty type-0 message (type 0, size 98, zero bytes);
// returns the message.
uint32_t InitMessageHeaderFill(uint32_t message);
uint32_t SetMessageSize(uint32_t message, uint32_t size);
// The first PeerDescriptor of a type-12 message (+8), else +28.
uint32_t GetMessagePayload(uint32_t message);
// The big-endian word 8 bytes after the pointer (a descriptor's key).
uint32_t GetWordAfterHeader(uint32_t pointer);
uint32_t SkipMessageHeader(uint32_t pointer);
// Between memory and network order: messages are held in network order, so
// no byte changes.
void NormalizeMessageByteOrder(uint32_t message);

// The race-display switch byte: when not 0 the session layer draws its
// race-time peer display (a byte of our own data).
uint32_t RaceDisplaySwitchAddress();

}  // namespace game
