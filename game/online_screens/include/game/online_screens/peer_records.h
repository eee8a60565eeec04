// The global online player list that the race modes refresh from the
// session's peers and players, and the front end's screen copies its own
// list into.
#pragma once

#include <cstdint>

namespace game {

// The global OnlinePlayerList, the online screens' state record.
uint32_t PeerRecordObject();
// Its static initialiser: ClearOnlineScreenRecord (ClearOnlinePlayerList)
// on the record, before main.
void OnlineScreenRecordInitialiser();
inline constexpr int kOnlineScreenRecordPosition = 172;
// Rebuild the global list from the game-state object's online manager
// with the front end's option tables, the friends list read again; without
// a manager nothing changes. A keeps `object` as the list it builds.
void ReadPeerRecordsA(uint32_t object, int32_t flag);
void ReadPeerRecordsB(uint32_t screen);
// Calls of ReadPeerRecordsB since the start.
int ReadPeerRecordsBCalls();

}  // namespace game
