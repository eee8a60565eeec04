// The game's one UDP socket: a 72-byte record with the socket handle and the
// traffic counters, and the routines that open, close, send, receive and
// turn the counters into per-second figures. Every datagram goes to port
// 1000 of its destination and is taken only from port 1000. The byte
// counters count 66 bytes more per packet than the datagrams carry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct SocketRecord {
  be<int32_t> handle;  // -1 while no socket is open
  be<uint32_t> bytesSent;
  be<uint32_t> bytesReceived;
  be<uint32_t> packetsSent;
  be<uint32_t> packetsReceived;
  be<uint32_t> bytesSentPerInterval;
  be<uint32_t> bytesReceivedPerInterval;
  be<uint32_t> packetsSentPerInterval;
  be<uint32_t> packetsReceivedPerInterval;
  be<uint32_t> intervalStart;        // tick of the last interval boundary
  be<uint32_t> totalsAtBoundary[4];  // +4 .. +16 at the boundary
  be<uint32_t> intervalCopy[4];      // +20 .. +32 at the boundary
};
static_assert(offsetof(SocketRecord, bytesSentPerInterval) == 20);
static_assert(offsetof(SocketRecord, intervalStart) == 36);
static_assert(offsetof(SocketRecord, totalsAtBoundary) == 40);
static_assert(offsetof(SocketRecord, intervalCopy) == 56);
static_assert(sizeof(SocketRecord) == 72);

inline SocketRecord& SocketRecordAt(uint32_t record) { return *GuestRef<SocketRecord>(record); }

// Bytes the socket counts per packet beyond the datagram.
inline constexpr uint32_t kPacketOverheadBytes = 66;
// The size of ReceivePacket's own read buffer.
inline constexpr uint32_t kSocketReadBufferSize = 1024;

// Results of ReceivePacket.
inline constexpr uint32_t kReceiveDropped = 0;  // a datagram was dropped, or the read failed
inline constexpr uint32_t kReceiveNothing = 1;  // no datagram waiting
inline constexpr uint32_t kReceiveTaken = 2;

void ClearSocketRecord(uint32_t record);
uint32_t IsSocketOpen(uint32_t record);
// Opens, binds (port 1000, any address) and makes non-blocking a new socket,
// closing the record's old one first; 1 on success. A socket whose binding
// or mode change failed is closed again (the handle reads -1).
uint32_t OpenOnlineSocket(uint32_t record);
void CloseOnlineSocket(uint32_t record);
// Sends the message's wire length to port 1000 of the address (a.b.c.d is
// 0xaabbccdd); the own-console address goes to 127.0.0.1. 1 when all of it
// went out.
uint32_t SendPacket(uint32_t record, uint32_t message, uint32_t address);
// Reads one datagram into `buffer` (`capacity` bytes) and its sender into the
// 16-byte socket address at `from`; its length goes to the word at
// `length_out` when that is not 0. A datagram from another port or longer
// than the capacity is dropped (logged once per reason, then counted).
uint32_t ReceivePacket(uint32_t record, uint32_t buffer, int32_t capacity, uint32_t from, uint32_t length_out = 0);
// Refreshes the per-interval figures once a second has passed.
void UpdateSocketRates(uint32_t record);

// Datagrams ReceivePacket dropped, by reason.
struct DroppedDatagrams {
  uint32_t wrongPort = 0;
  uint32_t tooLong = 0;
};
DroppedDatagrams DroppedDatagramCounts();

}  // namespace game
