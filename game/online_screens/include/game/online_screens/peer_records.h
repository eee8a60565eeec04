// The online race's peer records, which the online screens read from the
// session's peers and players.
#pragma once

#include <cstdint>

namespace game {

// The address of the global peer-record object.
uint32_t PeerRecordObject();
// Re-reads the peer records of the online race. The online screens are not
// built yet: it reads nothing (and says so in the log the first time).
void ReadPeerRecordsA(uint32_t object, int32_t flag);
// Refreshes the online screen object's table of the session's peers. The
// online screens are not built yet: it only counts its calls (logged once).
void ReadPeerRecordsB(uint32_t screen);
int ReadPeerRecordsBCalls();

}  // namespace game
