// Stream slots and the stream directory: a slot binds one stream-engine
// channel to one of the four stream files and an entry inside it; the
// directory keeps each file's directory block, which maps entries to start
// offsets. The slot operations reduce the stream entries' status codes to 0
// or -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kStreamFileCount = 4;
inline constexpr uint32_t kStreamSlotNameSize = 256;

struct StreamSlot {
  be<int32_t> homeChannel;  // the first channel given; -1 until then
  be<int32_t> channel;      // the stream channel (0..3) every operation acts on; -1 none
  be<int32_t> startOffset;  // byte offset of the prepared entry; negative after a failed lookup
  char fileName[kStreamSlotNameSize];
  be<int32_t> entryIndex;  // the entry last prepared; -1 none
  be<int32_t> fileIndex;   // the selected stream file 0..3; -1 none
  be<int32_t> spare;
};
static_assert(sizeof(StreamSlot) == 280);
static_assert(offsetof(StreamSlot, channel) == 4);
static_assert(offsetof(StreamSlot, fileName) == 12);
static_assert(offsetof(StreamSlot, entryIndex) == 268);

// An owning pointer to a heap StreamSlot (0 when none).
struct StreamSlotHolder {
  be<uint32_t> slot;
};

struct StreamDirectory {
  uint8_t active;  // 1: streams may start
  uint8_t pad[3];
  be<uint32_t> blocks;  // owning pointer to four StreamDirectoryBlock pointers
};
static_assert(sizeof(StreamDirectory) == 8);

// A stream file's directory block (game data, big-endian): the entry count
// at 4, the start sectors (2048 bytes each) from 16.
struct StreamDirectoryBlock {
  be<uint32_t> word0;
  be<uint32_t> entryCount;
  be<uint32_t> reserved[2];
};
inline constexpr uint32_t kStreamDirectoryHeadSize = 16;

// The stream file tables: four names (guest strings) and the channel each
// file plays on.
inline constexpr uint32_t kStreamFileNameTable = kAudioControlDataBlock + 0x100;
inline constexpr uint32_t kStreamFileChannelTable = kAudioControlDataBlock + 0x110;
inline constexpr uint32_t kStreamFileNames = kAudioControlDataBlock + 0x120;
inline constexpr const char* kStreamFileNameTexts[kStreamFileCount] = {
    "game:\\audio\\streams0.str", "game:\\audio\\streams1.str", "game:\\audio\\streams2.str",
    "game:\\audio\\streams3.str"};
// File i plays on channel i: file 0 on the PCM channel, the others on the
// compressed ones.
inline constexpr int32_t kStreamFileChannels[kStreamFileCount] = {0, 1, 2, 3};
void WriteStreamFileTables();

// Slot operations.
void ResetStreamSlotRecord(uint32_t slot);
// The global stream slot record of the game audio (a data area of our own),
// its static initialiser (ResetStreamSlotRecord) and its exit routine (the
// slot's empty destructor).
uint32_t GlobalStreamSlotRecord();
void GlobalStreamSlotInitialiser();
void GlobalStreamSlotExitRoutine();
inline constexpr int kGlobalStreamSlotPosition = 10;
int32_t SetStreamSlotChannel(uint32_t slot, int32_t channel);
int32_t SetStreamSlotName(uint32_t slot, int32_t channel, int32_t file_index);
int32_t SelectNameByIndex(uint32_t slot, int32_t file_index);
int32_t PrepareStreamSlot(uint32_t slot, int32_t entry);
int32_t PlayStreamSlot(uint32_t slot, int32_t entry);
int32_t PlayStreamSlotAlt(uint32_t slot, int32_t entry);  // through SndStreamPlayAndWait (SndStreamPlayAlt)
int32_t StopStreamSlot(uint32_t slot);
int32_t PauseStreamSlotStream(uint32_t slot);
int32_t ResumeStreamSlotStream(uint32_t slot);
int32_t SetStreamSlotVolume(uint32_t slot, float level);
// The go request to a primed stream (RequestStreamSlotPause to the clip
// players, whose SndStreamPauseRequest is our SndStreamGo).
int32_t StartPrimedStreamSlot(uint32_t slot);
int32_t IsStreamSlotIdle(uint32_t slot);  // GetStreamSlotState, GetBankChannel elsewhere
int32_t IsStreamSlotPrimed(uint32_t slot);
int32_t GetStreamSlotLength(uint32_t slot);  // GetStreamSlotEndPosition elsewhere
int32_t GetStreamSlotRemaining(uint32_t slot);

// Holder operations: the holder's slot, the other arguments and the result
// passed on unchanged.
uint32_t CreateStreamSlotHolder(uint32_t holder);
void ReleaseStreamSlotObject(uint32_t holder);
int32_t StopHeldStreamSlot(uint32_t holder);
int32_t PlayHeldStreamSlot(uint32_t holder, uint32_t ignored, int32_t entry);
int32_t PlayHeldStreamSlotAlt(uint32_t holder, uint32_t ignored, int32_t entry);
int32_t StartHeldPrimedStreamSlot(uint32_t holder);
int32_t SetHeldStreamSlotName(uint32_t holder, int32_t channel, int32_t file_index);
int32_t SetHeldStreamSlotChannel(uint32_t holder, int32_t channel);
int32_t IsHeldStreamSlotIdle(uint32_t holder);
int32_t IsHeldStreamSlotPrimed(uint32_t holder);

// Directory operations.
uint32_t CreateStreamDirectory(uint32_t directory);
int32_t ActivateStreamDirectory(uint32_t directory);
void ClearStreamDirectoryTable(uint32_t table);  // ClearStreamBankTable elsewhere
int32_t SetStreamDataBlock(uint32_t table, uint32_t file_index, uint32_t block);
// The bytes the block of a file may be read in (its package member's
// size): entries whose start sector lies beyond them are refused.
void SetStreamDataBlockSize(uint32_t file_index, uint32_t bytes);
int32_t HasStreamDataBlock(uint32_t table, uint32_t file_index);  // HasStreamBank elsewhere
// GetStreamBankClipOffset elsewhere; the block lookup is SndGetStreamOffset
// (SndQueryStreamEngine).
int32_t GetStreamEntryOffset(uint32_t table, uint32_t file_index, int32_t entry);
void ReleaseStreamGlobals(uint32_t directory);
int32_t GetStreamFileChannel(int32_t mode, int32_t file_index);
// The directory's table of the started game (0 before the start or without
// a directory).
uint32_t StreamDirectoryTable();

}  // namespace game
