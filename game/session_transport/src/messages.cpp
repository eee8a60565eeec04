#include "game/session_transport/messages.h"

#include "game/support/guest.h"

namespace game {

void InitMessageHeaderFill(uint32_t message) {
  for (uint32_t i = 0; i < kMessageHeaderSize; ++i) Store<uint8_t>(message + i, 0);
}

void InitMessageHeader(uint32_t message, uint32_t type) {
  Store<uint8_t>(message + 2, uint8_t(type));
  SetMessageSize(message, GetMessageSize(message));
}

uint32_t GetMessageSize(uint32_t message) {
  switch (Load<uint8_t>(message + 2)) {
    case kMessageTypeCarState:
      return kCarStateMessageSize;
    default:
      return 0;
  }
}

void SetMessageSize(uint32_t message, uint32_t size) { Store<uint16_t>(message, uint16_t(size)); }

int32_t SendPlayerStates(uint32_t peerNetwork, uint32_t message) {
  (void)peerNetwork;
  (void)message;
  return 1;
}

}  // namespace game
