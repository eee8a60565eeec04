// Peer admission, list merging and departures: keeps the peer table in step
// with the descriptors the consoles send (type 12 from a peer itself, type 13
// the host's list) and tells the listeners when peers come and go.
#pragma once

#include <cstdint>

namespace game {

// Merges n consecutive descriptors; `sourceAddress` is the sender's when
// they came from that peer itself, 0 in the host's list. 1, or 0 where it
// stopped (what was merged stays).
uint32_t MergePeerDescriptors(uint32_t table, uint32_t descriptors, int32_t n, uint32_t sourceAddress);
// A type-12 message of size 38; else 0 and nothing changes.
uint32_t MergeDescriptorMessage(uint32_t table, uint32_t message, uint32_t sourceAddress);
// A type-13 message: the block (on a client), the descriptors, the host's
// address; the local console listed complete is told once.
uint32_t MergePeerListMessage(uint32_t table, uint32_t message, uint32_t sourceAddress);
// A type-11 message of size 26: a client takes the host's block.
uint32_t ApplySessionBlockMessage(uint32_t table, uint32_t message);
// The peer with the user id leaves (state 17, told, its slot freed unless
// it is this console's).
uint32_t RemovePeer(uint32_t network, uint64_t userId);

}  // namespace game
