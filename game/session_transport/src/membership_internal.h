// What the session's membership, join, start and search routines share: the
// transport's member records, the member list's storage and a message buffer
// of the routine's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/session_transport/session_transport.h"

namespace game::membership {

inline constexpr uint32_t kNetworkAddressSize = 36;
inline constexpr uint32_t kNameBytes = 32;  // 16 wide units
// The loopback placeholder: the send address that stands for this console.
inline constexpr uint32_t kOwnConsoleSendAddress = 0x00000001;

inline SessionTransport& T(uint32_t transport) { return SessionTransportAt(transport); }
inline uint32_t LocalMemberOf(uint32_t transport) { return transport + offsetof(SessionTransport, localMember); }
inline uint32_t SecondMemberOf(uint32_t transport) { return transport + offsetof(SessionTransport, secondMember); }
inline uint32_t RequestOf(uint32_t transport) { return transport + offsetof(SessionTransport, request); }
inline uint32_t SessionIdOf(uint32_t transport) { return transport + offsetof(SessionTransport, sessionInformation); }
inline uint32_t HostAddressOf(uint32_t transport) { return SessionIdOf(transport) + 8; }
inline uint32_t HandleOf(uint32_t transport) { return uint32_t(int32_t(T(transport).sessionHandle)); }

// The member list holds the remote consoles of a session: the peer table's
// remote slots.
inline constexpr uint32_t kMaxListedMembers = 14;
// Appends a zeroed record; its address, or 0 when the list is full or no
// room could be had.
uint32_t AppendMember(uint32_t transport);
// Erases the record at `member` (later records move down).
void EraseMember(uint32_t transport, uint32_t member);

// The narrow name of the member (code page 0, terminated).
const char* NameOf(uint32_t member, char (&buffer)[17]);
// A cleared message buffer of the calling thread's own (508 bytes).
uint32_t FreshMessage(uint8_t type);
// This console's own IPv4 address (its network address's first word).
uint32_t OwnAddress(uint32_t transport);

}  // namespace game::membership
