// The session transport's frame: the frame timer, the receive loop with its
// checks and dispatch, the per-type log lines of received messages and the
// socket drain run before a session is created or joined.
#pragma once

#include <cstdint>

namespace game {

// Whole clock units since the previous call (5 on the first after opening).
int32_t MeasureFrameTime(uint32_t transport);
// Reads and dispatches the datagrams that arrived, at most
// kMaxDatagramsPerFrame a frame (those the socket layer drops count too).
void ReceiveSessionMessages(uint32_t transport);
inline constexpr uint32_t kMaxDatagramsPerFrame = 256;
// Checks one received datagram of `length` bytes in the transport's receive
// buffer `message` from `source` (a.b.c.d as 0xaabbccdd) and, when it is
// sound, hands it to the reliable channel and its handler. 1 when it was
// dispatched or consumed, 0 when dropped.
uint32_t DispatchReceivedMessage(uint32_t transport, uint32_t message, uint32_t length, uint32_t source);
void LogReceivedMessage(uint32_t transport, uint32_t message);
void DrainSessionSocket(uint32_t transport);

// Why a datagram was dropped before dispatch.
enum class DatagramFault : uint8_t { kNone, kLengthMismatch, kUnknownType, kWrongSize };
// The fault of a datagram of `length` bytes at `message`.
DatagramFault CheckSessionDatagram(uint32_t message, uint32_t length);
// Datagrams dropped so far, by fault.
struct DroppedSessionDatagrams {
  uint32_t lengthMismatch = 0;
  uint32_t unknownType = 0;
  uint32_t wrongSize = 0;
};
DroppedSessionDatagrams DroppedSessionDatagramCounts();
// Also clears the dispatched counts.
void ResetDroppedSessionDatagrams();
// Messages handed to their handlers so far, by type (the traffic figures of
// the receive loop).
struct DispatchedSessionMessages {
  uint32_t byType[16] = {};
  uint32_t Total() const {
    uint32_t n = 0;
    for (uint32_t c : byType) n += c;
    return n;
  }
};
DispatchedSessionMessages DispatchedSessionMessageCounts();

}  // namespace game
