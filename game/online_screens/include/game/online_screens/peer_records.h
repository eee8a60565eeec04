// The global online player list that the race modes refresh from the
// session's peers and players, and the front end's screen copies its own
// list into.
#pragma once

#include <cstdint>

namespace game {

// The global OnlinePlayerList (cleared on first use, as the static
// initialiser leaves it).
uint32_t PeerRecordObject();
// Rebuild the global list from the game-state object's online manager
// with the front end's option tables, the friends list read again; without
// a manager nothing changes. A keeps `object` as the list it builds.
void ReadPeerRecordsA(uint32_t object, int32_t flag);
void ReadPeerRecordsB(uint32_t screen);
// Calls of ReadPeerRecordsB since the start.
int ReadPeerRecordsBCalls();

}  // namespace game
