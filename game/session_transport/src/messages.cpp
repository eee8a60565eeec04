/*
 * Works out how long each type of session message is and writes the header that carries its type
 * and size. Fixed sizes come from one table; a peer list grows with its descriptor count and a
 * voice message with its byte count. The length on the wire is 2 more than the body length, so a
 * heartbeat of 10 takes 12 bytes.
 */
#include "game/session_transport/messages.h"

#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

NetworkMessage& Header(uint32_t message) { return *GuestRef<NetworkMessage>(message); }

uint32_t SizeOfType(uint32_t message, uint8_t type) {
  switch (type) {
    case kMessageTypeJoinRequest: return 98;
    case kMessageTypeJoinReply: return 122;
    case kMessageTypeMemberAnnouncement: return 95;
    case kMessageTypeHeartbeat: return 10;
    case kMessageTypeSessionStart:
    case kMessageTypeStartConfirmation:
    case kMessageTypeAcknowledgement: return 18;
    case kMessageTypeMemberDeparture: return 58;
    case kMessageTypeCarState: return kCarStateMessageSize;
    case kMessageTypeSharedBlock: return 24;
    case kMessageTypeClockSync:
    case kMessageTypeSessionBlock: return 26;
    case kMessageTypePeerDescriptor: return 38;
    // The count byte must be in the message before its size is taken. A peer list prepared in a
    // cleared buffer gets size 26 and needs SetMessageSize once the count is stored.
    case kMessageTypePeerList: return 26 + kPeerDescriptorSize * Load<uint8_t>(message + kPeerListCountOffset);
    case kMessageTypeVoice:
    case kMessageTypeUnhandled: return 6;
    default: return 0;
  }
}

}  // namespace

uint32_t GetMessageSize(uint32_t message) { return SizeOfType(message, Header(message).type); }

uint32_t GetMessageBodyLength(uint32_t message) {
  const uint8_t type = Header(message).type;
  // Voice is the one known type whose body differs from its table size of 6: a count of 20 gives a
  // body of 28 and 30 on the wire.
  if (type == kMessageTypeVoice) return uint32_t(Load<uint16_t>(message + kVoiceCountOffset)) + 8;
  if (type >= kMessageTypeCount) return 6;
  return SizeOfType(message, type);
}

uint32_t GetMessageWireLength(uint32_t message) { return GetMessageBodyLength(message) + 2; }

// Unlike PrepareMessageOfType, this leaves the header's zero bytes as they are.
uint32_t InitMessageHeader(uint32_t message, uint32_t type) {
  Header(message).type = uint8_t(type);
  return SetMessageSize(message, GetMessageSize(message));
}

uint32_t PrepareMessageOfType(uint32_t message, uint32_t type) {
  NetworkMessage& h = Header(message);
  h.type = uint8_t(type);
  for (uint8_t& b : h.zero) b = 0;
  SetMessageSize(message, GetMessageSize(message));
  return message;
}

uint32_t InitMessageHeaderFill(uint32_t message) { return PrepareMessageOfType(message, kMessageTypeJoinRequest); }

uint32_t SetMessageSize(uint32_t message, uint32_t size) {
  Header(message).size = uint16_t(size);
  return size;
}

// Any type other than a peer descriptor gets the offset of a peer list's descriptors.
uint32_t GetMessagePayload(uint32_t message) {
  return message + (Header(message).type == kMessageTypePeerDescriptor ? kMessageHeaderSize : kPeerListDescriptors);
}

uint32_t GetWordAfterHeader(uint32_t pointer) { return Load<uint32_t>(pointer + kMessageHeaderSize); }

uint32_t SkipMessageHeader(uint32_t pointer) { return pointer + kMessageHeaderSize; }

void NormalizeMessageByteOrder(uint32_t) {}

uint32_t RaceDisplaySwitchAddress() {
  static const uint32_t address = rex::memory::AllocateGuestData(4);
  return address;
}

}  // namespace game
