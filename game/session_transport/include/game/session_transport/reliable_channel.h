// The reliable channel: acknowledged delivery of the handshake messages
// (types 0, 1, 2, 4, 5 and 7) with a list of messages waiting for their
// acknowledgement and a history of messages received.
//
// [stand-in] Only the channel object is built: nothing is kept for resending
// and every received message passes the filter (logged once).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct ReliableChannel {
  be<uint32_t> pendingFirst;   // messages waiting for their acknowledgement
  be<uint32_t> pendingLast;
  be<uint32_t> pendingCount;
  be<uint32_t> receivedFirst;  // the history of messages received
  be<uint32_t> receivedLast;
  be<uint32_t> receivedCount;
  be<uint32_t> nextSequence;
  be<uint32_t> owner;          // the SessionTransport
  be<uint64_t> ownerId;        // this console's 64-bit id
};
static_assert(offsetof(ReliableChannel, ownerId) == 32);
static_assert(sizeof(ReliableChannel) == 40);

inline ReliableChannel& ReliableChannelAt(uint32_t channel) { return *GuestRef<ReliableChannel>(channel); }

// Both lists empty, sequence 0, id 0; returns the channel.
uint32_t ConstructReliableChannel(uint32_t channel, uint32_t owner);
void DestroyReliableChannel(uint32_t channel);
void SetReliableChannelOwner(uint32_t channel, uint64_t ownerId);
// 1 when the channel consumed the message (an acknowledgement or a
// duplicate); `mode` 0 from the receive loop.
uint32_t FilterReliableMessage(uint32_t channel, uint32_t message, uint32_t source, uint32_t mode);

}  // namespace game
