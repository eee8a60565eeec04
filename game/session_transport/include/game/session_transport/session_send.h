// The transport's handlers of heartbeats (type 3), car states (type 8) and
// the online manager's shared block (type 9), its send path, and the member
// lookups by address the send path uses. Heartbeats, car states and shared
// blocks are taken only from known senders (a member at that address, an
// active peer); others are dropped without a line.
#pragma once

#include <cstdint>

namespace game {

void HandleMessageType3(uint32_t transport, uint32_t message, uint32_t source);
// Red lines for the heartbeats missing before `sequence` (at most
// kMaxGapLines, then one line with the rest's count); stores the sequence.
void CheckHeartbeatSequence(uint32_t transport, uint32_t member, uint32_t sequence);
void HandleMessageType8(uint32_t transport, uint32_t message, uint32_t source);
void HandleMessageType9(uint32_t transport, uint32_t message, uint32_t source);
inline constexpr uint32_t kMaxGapLines = 28;

// The session code's send: registered with the reliable channel, logged and
// sent; a failed send of any type but 7 drops the destination member.
void SendSessionMessage(uint32_t transport, uint32_t message, uint32_t destination);
// A plain send with a line on failure; 1 when sent.
uint32_t SendToPeerChecked(uint32_t transport, uint32_t message, uint32_t destination);
void SendToPeer(uint32_t transport, uint32_t message, uint32_t destination);
// 1 when the 4-byte addresses at the two guest addresses are equal.
uint32_t SameAddress(uint32_t a, uint32_t b);

// The member (local, second, then the list) whose send address is `address`;
// 0 and a red line when none.
uint32_t FindMemberByAddress(uint32_t transport, uint32_t address);
// Announces the departure of the member at the address (a red line when
// there is none).
void DropMemberAtAddress(uint32_t transport, uint32_t address);

// The car state's packed horizontal coordinate at `bytes` (three bytes,
// lowest first, biased by 0x200000).
int32_t DecodeCarCoordinate(const uint8_t* bytes);

}  // namespace game
