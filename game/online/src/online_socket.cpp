/*
 * Runs one non-blocking datagram socket on the game port and keeps its traffic figures. The state
 * lives in a socket record in guest memory, where a handle of -1 means closed. ClearSocketRecord
 * must come before the first OpenOnlineSocket, because opening closes whatever other handle the
 * record holds. Sending and receiving add to running totals, and UpdateSocketRates, called
 * regularly, turns those totals into figures per interval. Dropped datagrams are counted apart
 * from the records, for all sockets together.
 */
#include "game/online/online_socket.h"

#include <atomic>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/network.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/session_transport/messages.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kRatesInterval = 1000;
constexpr uint32_t kLoopback = 0x7F000001;

// These two counts only grow and are not reset when a socket is reopened; the flags below limit
// the log to the first drop of each kind.
std::atomic<uint32_t> g_wrong_port{0};
std::atomic<uint32_t> g_too_long{0};
OnceFlag g_wrong_port_logged;
OnceFlag g_too_long_logged;

// The record is allocated in the caller's frame, so the returned address is good only while that
// frame lives.
uint32_t WriteAddressRecord(GuestStackFrame& frame, uint32_t address, uint16_t port) {
  const uint32_t at = frame.Allocate(sizeof(console::SocketAddressIn));
  console::SocketAddressIn& a = *GuestRef<console::SocketAddressIn>(at);
  std::memset(&a, 0, sizeof(a));
  a.family = uint16_t(console::kAddressFamilyInet);
  a.port = port;
  a.address = address;
  return at;
}

void DropTooLong(uint32_t sender, int32_t capacity) {
  ++g_too_long;
  if (!g_too_long_logged.First()) return;
  if (auto* log = CoreLogger()) {
    log->warn("[online] dropped a datagram from {}: longer than {} bytes (further ones counted)",
              console::FormatNetAddress(sender), capacity);
  }
}

void CloseHandleOf(SocketRecord& r) {
  console::closesocket(uint32_t(int32_t(r.handle)));
  // The -1 keeps a later close or reopen from closing the same handle twice.
  r.handle = -1;
}

}  // namespace

void ClearSocketRecord(uint32_t record) { SocketRecordAt(record).handle = -1; }

uint32_t IsSocketOpen(uint32_t record) { return SocketRecordAt(record).handle != -1 ? 1 : 0; }

uint32_t OpenOnlineSocket(uint32_t record) {
  SocketRecord& r = SocketRecordAt(record);
  if (r.handle != -1) console::closesocket(uint32_t(int32_t(r.handle)));
  r.handle = int32_t(console::socket(console::kAddressFamilyInet, console::kSocketTypeDatagram,
                                     console::kProtocolGameDatagrams));
  if (r.handle == -1) return 0;
  GuestStackFrame frame;
  const uint32_t any = WriteAddressRecord(frame, 0, console::kGamePort);
  if (console::bind(uint32_t(int32_t(r.handle)), any, int32_t(sizeof(console::SocketAddressIn))) != 0) {
    // A failed step leaves the record closed, so IsSocketOpen answers 0 and the open can be tried
    // again.
    CloseHandleOf(r);
    return 0;
  }
  // Without non-blocking mode ReceivePacket would wait in recvfrom when no datagram has arrived.
  const uint32_t on = frame.Allocate(4);
  Store<uint32_t>(on, 1);
  if (console::ioctlsocket(uint32_t(int32_t(r.handle)), console::kIoctlNonBlocking, on) != 0) {
    CloseHandleOf(r);
    return 0;
  }
  // The figures are cleared only once every step has succeeded; a failed open leaves the old ones
  // standing.
  for (auto* word : {&r.bytesSent, &r.bytesReceived, &r.packetsSent, &r.packetsReceived, &r.bytesSentPerInterval,
                     &r.bytesReceivedPerInterval, &r.packetsSentPerInterval, &r.packetsReceivedPerInterval}) {
    *word = 0;
  }
  // The boundary totals restart with the counters, otherwise the first subtraction in
  // UpdateSocketRates would wrap below zero.
  for (int i = 0; i < 4; ++i) {
    r.totalsAtBoundary[i] = 0;
    r.intervalCopy[i] = 0;
  }
  r.intervalStart = console::GetTickCount();
  return 1;
}

void CloseOnlineSocket(uint32_t record) {
  SocketRecord& r = SocketRecordAt(record);
  if (r.handle != -1) CloseHandleOf(r);
}

uint32_t SendPacket(uint32_t record, uint32_t message, uint32_t address) {
  SocketRecord& r = SocketRecordAt(record);
  GuestStackFrame frame;
  bool own = true;
  // Compares from the highest byte down: i = 0 shifts by 24, i = 3 by 0. One differing byte is
  // enough to treat the target as another console.
  for (uint32_t i = 0; i < 4; ++i) {
    if (uint8_t(address >> (24 - 8 * i)) != Load<uint8_t>(kOwnConsoleAddress + i)) own = false;
  }
  const uint32_t to = WriteAddressRecord(frame, own ? kLoopback : address, console::kGamePort);
  // Car state messages skip the byte order step both here and in ReceivePacket, so the two places
  // must keep the same exception.
  if (GuestRef<NetworkMessage>(message)->type != kMessageTypeCarState) NormalizeMessageByteOrder(message);
  const uint32_t length = GetMessageWireLength(message);
  const int32_t sent = console::sendto(uint32_t(int32_t(r.handle)), message, int32_t(length), 0, to,
                                       int32_t(sizeof(console::SocketAddressIn)));
  // A failed or partial send counts as not sent and leaves the totals unchanged.
  if (sent != int32_t(length)) return 0;
  r.bytesSent = r.bytesSent + length + kPacketOverheadBytes;
  r.packetsSent = r.packetsSent + 1;
  return 1;
}

uint32_t ReceivePacket(uint32_t record, uint32_t buffer, int32_t capacity, uint32_t from, uint32_t length_out) {
  SocketRecord& r = SocketRecordAt(record);
  GuestStackFrame frame;
  // The datagram lands in a buffer of its own first, so the caller's buffer stays untouched unless
  // port and length are both accepted.
  const uint32_t read = frame.Allocate(kSocketReadBufferSize);
  const uint32_t from_length = frame.Allocate(4);
  // recvfrom reads this length as the room for the sender's address, so it must be set before the
  // call.
  Store<uint32_t>(from_length, sizeof(console::SocketAddressIn));
  const int32_t got = console::recvfrom(uint32_t(int32_t(r.handle)), read, int32_t(kSocketReadBufferSize), 0, from,
                                        from_length);
  const console::SocketAddressIn sender = *GuestRef<console::SocketAddressIn>(from);
  if (got == console::kSocketError) {
    const uint32_t error = console::WSAGetLastError();
    // An empty queue is reported apart from a dropped datagram, so the caller can tell the two
    // cases.
    if (error == console::kWsaWouldBlock) return kReceiveNothing;
    if (error == console::kWsaMessageSize) DropTooLong(sender.address, capacity);
    return kReceiveDropped;
  }
  if (sender.port != console::kGamePort) {
    ++g_wrong_port;
    if (g_wrong_port_logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[online] dropped a datagram from {} port {}: not the game port (further ones counted)",
                  console::FormatNetAddress(sender.address), uint16_t(sender.port));
      }
    }
    return kReceiveDropped;
  }
  // A datagram that fits exactly is taken: with a capacity of 100, 100 bytes pass and 101 are
  // dropped.
  if (capacity < got) {
    DropTooLong(sender.address, capacity);
    return kReceiveDropped;
  }
  std::memcpy(GuestToHost(buffer), GuestToHost(read), std::size_t(got));
  if (length_out != 0) Store<uint32_t>(length_out, uint32_t(got));
  r.bytesReceived = r.bytesReceived + uint32_t(got) + kPacketOverheadBytes;
  r.packetsReceived = r.packetsReceived + 1;
  // The type is looked at only from 3 bytes up; a shorter datagram is handed over as it came.
  if (got > 2 && GuestRef<NetworkMessage>(buffer)->type != kMessageTypeCarState) NormalizeMessageByteOrder(buffer);
  return kReceiveTaken;
}

void UpdateSocketRates(uint32_t record) {
  SocketRecord& r = SocketRecordAt(record);
  if (console::GetTickCount() < uint32_t(r.intervalStart + kRatesInterval)) return;
  // The next interval starts at this call, not at the old start plus 1000. A call after 1300 ms
  // therefore yields figures for 1300 ms, and they are not scaled down.
  r.intervalStart = console::GetTickCount();
  // With 5000 bytes sent in all and 4200 at the last boundary, the interval gets 800. The boundary
  // totals may move only after these subtractions.
  r.bytesSentPerInterval = r.bytesSent - r.totalsAtBoundary[0];
  r.bytesReceivedPerInterval = r.bytesReceived - r.totalsAtBoundary[1];
  r.packetsSentPerInterval = r.packetsSent - r.totalsAtBoundary[2];
  r.packetsReceivedPerInterval = r.packetsReceived - r.totalsAtBoundary[3];
  r.totalsAtBoundary[0] = r.bytesSent;
  r.totalsAtBoundary[1] = r.bytesReceived;
  r.totalsAtBoundary[2] = r.packetsSent;
  r.totalsAtBoundary[3] = r.packetsReceived;
  r.intervalCopy[0] = r.bytesSentPerInterval;
  r.intervalCopy[1] = r.bytesReceivedPerInterval;
  r.intervalCopy[2] = r.packetsSentPerInterval;
  r.intervalCopy[3] = r.packetsReceivedPerInterval;
}

DroppedDatagrams DroppedDatagramCounts() { return {g_wrong_port.load(), g_too_long.load()}; }

}  // namespace game
