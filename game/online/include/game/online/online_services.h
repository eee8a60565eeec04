// Start-up and clean-up of the online services (network, the system's online
// layer, the voice engine).
//
// This build has no online layer yet: both calls are logged and do nothing.
#pragma once

namespace game {

void StartOnlineServices();
void StopOnlineServices();

}  // namespace game
