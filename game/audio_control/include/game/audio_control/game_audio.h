// Game audio as the game run drives it: the stream directory, manager and
// tables (the engine services are sound_facade.h's).
//
// This build has no stream player yet: the stream manager is logged or does
// nothing; the stream directory and the stream tables keep the data blocks
// they are given.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kStreamDataSlots = 4;

// Guest addresses of the audio globals: the SoundFacadeState, the
// StreamManager, the stream tables object (the race voice's VoiceSystem,
// voice_system.h) and the StreamDirectory pointer.
uint32_t SoundFacade();
uint32_t StreamManager();
uint32_t StreamTables();
uint32_t StreamDirectoryPointer();

// The stream directory's operations are stream_slots.h's.

// The stream manager's operations are stream_manager.h's.

// The start-up's StartConfiguration and StopStreamTables on the stream
// tables are voice_system.h's StartVoiceSystem and StopVoiceSystem.

}  // namespace game
