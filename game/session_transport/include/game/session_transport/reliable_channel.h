// The reliable channel: acknowledged delivery of the handshake messages
// (types 0, 1, 2, 4, 5 and 7). Every outgoing message of these types gets a
// sequence number and the sender's 64-bit id and waits in the pending list
// until its destination acknowledges it (type 6); it is sent again every
// half second and given up after four. A received one is acknowledged each
// time it comes but dispatched once: a ten-second history of accepted
// messages filters the repeats.
//
// Peers are outside input: an acknowledgement cancels a pending message only
// when it comes from that message's destination, and the history tells
// messages apart by sequence, sender id and source address. The pending list
// holds at most kMaxPendingRecords and the history kMaxReceivedRecords: when
// full, the oldest goes first (logged).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// One kept message: an owned 508-byte copy, its destination (pending) or
// source (received) and two GetTickCount times.
struct ReliableRecord {
  be<uint32_t> message;
  be<uint32_t> address;
  be<uint32_t> firstTime;
  be<uint32_t> lastSendTime;
};
static_assert(sizeof(ReliableRecord) == 16);

// The two lists are growable arrays of record pointers (begin, end,
// capacity end), oldest first.
struct ReliableChannel {
  be<uint32_t> pendingBegin;
  be<uint32_t> pendingEnd;
  be<uint32_t> pendingCapacityEnd;
  be<uint32_t> receivedBegin;
  be<uint32_t> receivedEnd;
  be<uint32_t> receivedCapacityEnd;
  be<uint32_t> nextSequence;
  be<uint32_t> unused1C;
  be<uint64_t> ownerId;    // this console's user id, the sender id of its messages
  be<uint32_t> transport;  // the owning SessionTransport
  be<uint32_t> unused2C;
};
static_assert(offsetof(ReliableChannel, nextSequence) == 24);
static_assert(offsetof(ReliableChannel, ownerId) == 32);
static_assert(offsetof(ReliableChannel, transport) == 40);
static_assert(sizeof(ReliableChannel) == 48);

inline ReliableChannel& ReliableChannelAt(uint32_t channel) { return *GuestRef<ReliableChannel>(channel); }
inline ReliableRecord& ReliableRecordAt(uint32_t record) { return *GuestRef<ReliableRecord>(record); }

inline constexpr uint32_t kMaxPendingRecords = 64;
inline constexpr uint32_t kMaxReceivedRecords = 256;
// Resend after more than this many ms since the last send; give up after
// more than kReliableGiveUpMs since the first; forget a received one after
// more than kReliableHistoryMs.
inline constexpr int32_t kReliableResendMs = 500;
inline constexpr int32_t kReliableGiveUpMs = 4000;
inline constexpr int32_t kReliableHistoryMs = 10000;
// FilterReliableMessage's modes: the receive loop's, and the join's (which
// acknowledges only join replies).
inline constexpr uint32_t kFilterReceiveLoop = 0;
inline constexpr uint32_t kFilterJoining = 1;

// Both lists empty, sequence 0, id 0; returns the channel.
uint32_t ConstructReliableChannel(uint32_t channel, uint32_t transport);
// Frees every record and copy and both lists' storage; both empty.
void DestroyReliableChannel(uint32_t channel);
void SetReliableChannelOwner(uint32_t channel, uint64_t ownerId);
// For the acknowledged types: stamps the sequence and the owner id into the
// message and keeps a copy for `address`; other types: nothing.
void RegisterReliableMessage(uint32_t channel, uint32_t message, uint32_t address);
// 1 when the channel consumed the message (an acknowledgement, or a repeat
// of one already dispatched); an acknowledged type is acknowledged to
// `source` first.
uint32_t FilterReliableMessage(uint32_t channel, uint32_t message, uint32_t source, uint32_t mode);
// Gives up, forgets and resends by the tick count.
void UpdateReliableChannel(uint32_t channel);

uint32_t PendingReliableCount(uint32_t channel);
uint32_t ReceivedReliableCount(uint32_t channel);
uint32_t PendingReliableRecord(uint32_t channel, uint32_t index);
uint32_t ReceivedReliableRecord(uint32_t channel, uint32_t index);

// The trailer of the acknowledged types (and of type 6); 0 for the others,
// whose writes change nothing.
uint32_t GetMessageSequence(uint32_t message);
void SetMessageSequence(uint32_t sequence, uint32_t message);
uint64_t GetMessageSenderId(uint32_t message);
void SetMessageSenderId(uint64_t id, uint32_t message);
const char* GetReliableTypeName(uint32_t message);
// A record with a 508-byte copy of the message, the address and both times
// now.
void InitReliableRecord(uint32_t record, uint32_t message, uint32_t address);

}  // namespace game
