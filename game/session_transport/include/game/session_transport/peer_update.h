// The peer network's frame: clock probes, silent peers expired, the
// periodic broadcasts, the host's end and kicks seen by a client, conflicts
// between clients that cannot join each other, and local voice sent.
#pragma once

#include <cstdint>

namespace game {

void UpdatePeerNetwork(uint32_t network, int32_t elapsed);
void SendTimeProbeIfDue(uint32_t network);
void UpdatePeerTimeouts(uint32_t network, int32_t elapsed);
void ResolvePeerConflicts(uint32_t network);
void SendVoiceToPeers(uint32_t network);

}  // namespace game
