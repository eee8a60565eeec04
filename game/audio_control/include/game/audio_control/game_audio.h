// Game audio as the game run drives it: the SoundFacade's engine start, tick
// and stop, sound banks, and the stream directory, manager and tables.
//
// This build has no sound engine or stream player yet: the engine calls and
// the stream manager are logged or do nothing; the stream directory and the
// stream tables keep the data blocks they are given.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kStreamDataSlots = 4;

// Guest addresses of the audio globals: the SoundFacade, the StreamManager,
// the StreamTables object (its two configuration blocks) and the
// StreamDirectory pointer.
uint32_t SoundFacade();
uint32_t StreamManager();
uint32_t StreamTables();
uint32_t StreamDirectoryPointer();

void StartEngineServices(uint32_t facade, uint32_t engine_data, uint32_t environment_data);
void TickEngineServices(uint32_t facade);
void StopEngineServices(uint32_t facade);

// Registers a bank from its header and data; -1 when the registration
// failed, else 0. The first argument is not used.
int32_t SndLoadBank(uint32_t unused, uint32_t header, uint32_t data, uint32_t flags);

// Builds the 8-byte StreamDirectory: its second word is the record of the
// four stream data blocks. Returns the directory.
uint32_t CreateStreamDirectory(uint32_t directory);
void ActivateStreamDirectory(uint32_t directory);
// Records data block `slot` (0 to 3; others are ignored) in the
// directory's data-block record (the directory's second word).
void SetStreamDataBlock(uint32_t record, uint32_t slot, uint32_t block);
// Frees the directory's own objects; the caller frees the directory.
void ReleaseStreamGlobals(uint32_t directory);

void InitStreamManager(uint32_t manager);
void UpdateStreamManager(uint32_t manager);

// Keeps the two configuration blocks of the stream tables; the stop forgets them.
void StartConfiguration(uint32_t tables, uint32_t first_block, uint32_t second_block);
void StopStreamTables(uint32_t tables);

}  // namespace game
