// The online manager's record resets and helpers that its construction, the
// state machine, the session entry, the status exchange and the searches
// share.
#pragma once

#include <cstdint>

#include "game/online_manager/online_manager.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_transport.h"

namespace game {

// A player record's slot -1 and its race data area zeroed.
void ClearRaceArea(PlayerRecord& r);
// A remote record as empty as the constructor leaves it.
void ResetRemotePlayer(PlayerRecord& r);
// Every word of a net state back to the constructor's value.
void ResetNetState(PlayerNetState& n);
// The session words as a new session has them: every one 0, the total
// slots 1.
void ResetSessionWords(OnlineManagerBase& b);
// The local player as a new session has it (state 2, the console's region)
// and the transport's local peer record with its state and region.
void ResetLocalPlayer(OnlineManagerBase& b);
// The event queue emptied and its entries cleared.
void ClearOnlineEvents(uint32_t manager);
// Rows and columns 1 to 14 of the distances set to 0.
void ClearRemoteDistances(OnlineManager& m);

// Bits 0-6 of a peer's order byte while it has no race order.
inline constexpr uint8_t kNoOrderEcho = 127;

// The peer flags byte's bits 7 and 6 from a player's flags A and B.
inline uint8_t PeerFlagsOf(const PlayerRecord& r) {
  return uint8_t((r.flagA != 0 ? 0x80 : 0) | (r.flagB != 0 ? 0x40 : 0));
}

// Whether this console hosts the session (the transport's host flag).
inline bool Hosting(const OnlineManager& m) {
  const uint32_t t = m.base.transport;
  return t != 0 && SessionTransportAt(t).hosting == 1;
}
inline PeerTable& ManagerPeers(const OnlineManager& m) { return PeerTableAt(PeerTableOf(m.base.transport)); }
inline PeerRecord& LocalPeer(const OnlineManager& m) { return ManagerPeers(m).records[0]; }
inline SessionBlock& StatusRecord(const OnlineManager& m) { return ManagerPeers(m).block; }

// Peer word 24 as the local net state packs it: ranked games the 4-bit top
// (at most 10) over 28 bits, other games two 16-bit halves.
uint32_t PackRaceWord24(int32_t gameType, const PlayerNetState& n);
// A peer's word 24 into the net state, the same way.
void UnpackRaceWord24(int32_t gameType, uint32_t word, PlayerNetState& n);
// A name of the peer table (outside input): copied within 16 bytes and
// terminated.
void CopyPeerName(char (&to)[16], const char* from);

}  // namespace game
