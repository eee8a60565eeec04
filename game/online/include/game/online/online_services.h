// Start-up and shut-down of the online services: the console's network
// stack, its online library and the voice chat engine (started once, during
// the game's start-up list), and the mapping of the console's region code to
// the game's region index.
#pragma once

#include <cstdint>

namespace game {

// The voice engine's talker limits.
inline constexpr uint32_t kVoiceRemoteTalkers = 14;
inline constexpr uint32_t kVoiceLocalTalkers = 1;

// 1 when the online services run (already or now); 0 when the voice engine
// could not be created (the next call tries again).
uint32_t StartOnlineServices();
// Shuts the online library down when it was started.
void StopOnlineServices();
// 1 once the services were started (and not stopped since).
uint32_t OnlineServicesStarted();
// The region index (0 .. 27) of a console region code; 27 for any code not
// in the table.
int32_t RegionCodeToIndex(int32_t code);

}  // namespace game
