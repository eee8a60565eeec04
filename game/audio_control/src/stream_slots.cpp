/*
 * Binds a stream file, a channel and an entry together in a slot record and passes play, pause and
 * volume calls to the sound system's channel. Before a play, PrepareStreamSlot looks up the
 * entry's start offset in the directory block loaded for that file. The file tables must be
 * written before a slot is named, and the directory must exist and be active before a slot can
 * play. The last functions reach the same operations through a holder, which owns a slot on the
 * heap.
 */
#include "game/audio_control/stream_slots.h"

#include <array>
#include <cstring>

#include "console/crt.h"
#include "console/heap.h"
#include "game/common/common.h"
#include "game/audio_control/game_audio.h"
#include "game/sound/sound_system.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

GuestRef<StreamSlot> Slot(uint32_t slot) { return GuestRef<StreamSlot>(slot); }
// Positive results are folded into 0, so callers can test only for success or failure.
int32_t Reduce(int32_t status) { return status < 0 ? -1 : 0; }

// The bytes each file's block may be read in; unlimited until the start-up
// gives the member's size.
std::array<uint32_t, kStreamFileCount>& BlockSizes() {
  // Each element is listed because one left out would be 0, and GetStreamEntryOffset refuses a
  // block with so small a size.
  static std::array<uint32_t, kStreamFileCount> sizes = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
  return sizes;
}

// The reduced phase of the slot's channel; a refused query reads idle.
int32_t ReducedPhase(uint32_t slot) {
  GuestStackFrame frame;
  const uint32_t phase = frame.Allocate(4);
  // The zero written beforehand is what a refused query leaves behind.
  Store<int32_t>(phase, 0);
  SndGetStreamStateA(Slot(slot)->channel, phase, 0);
  return Load<int32_t>(phase);
}

int32_t PlayWith(uint32_t slot, int32_t entry, bool wait) {
  const uint32_t directory = Load<uint32_t>(StreamDirectoryPointer());
  // An active directory is required even for a file without a block, which would play from offset
  // 0.
  if (directory == 0 || GuestRef<StreamDirectory>(directory)->active != 1) return -1;
  if (PrepareStreamSlot(slot, entry) < 0) return -1;
  auto s = Slot(slot);
  const uint32_t name = slot + uint32_t(offsetof(StreamSlot, fileName));
  // The waiting form is the one to follow with StartPrimedStreamSlot once the slot reports primed;
  // the other needs no such call.
  const int32_t status = wait ? SndStreamPlayAndWait(s->channel, name, uint32_t(int32_t(s->startOffset)))
                              : SndStreamPlay(s->channel, name, uint32_t(int32_t(s->startOffset)));
  return Reduce(status);
}

uint32_t HeldSlot(uint32_t holder) { return GuestRef<StreamSlotHolder>(holder)->slot; }

}  // namespace

void WriteStreamFileTables() {
  uint32_t text = kStreamFileNames;
  for (uint32_t i = 0; i < kStreamFileCount; ++i) {
    Store<uint32_t>(kStreamFileNameTable + 4 * i, text);
    const std::size_t length = std::strlen(kStreamFileNameTexts[i]);
    std::memcpy(GuestToHost(text), kStreamFileNameTexts[i], length + 1);
    // The names are packed end to end with their terminating zeros: after a name of 9 characters
    // the next starts 10 bytes on.
    text += uint32_t(length + 1);
    Store<int32_t>(kStreamFileChannelTable + 4 * i, kStreamFileChannels[i]);
  }
}

// The -1 marks matter to later calls: a negative homeChannel lets the first channel set become the
// home, and fileIndex -1 makes the next valid file selection copy its name. The fileName bytes are
// not touched.
void ResetStreamSlotRecord(uint32_t slot) {
  auto s = Slot(slot);
  s->homeChannel = -1;
  s->channel = -1;
  s->entryIndex = -1;
  s->fileIndex = -1;
  s->spare = -1;
  s->startOffset = 0;
}

int32_t SetStreamSlotChannel(uint32_t slot, int32_t channel) {
  // The unsigned cast refuses negative channels together with those above 3.
  if (uint32_t(channel) > 3) return -1;
  auto s = Slot(slot);
  s->channel = channel;
  // Only the first channel is remembered as home; later changes affect channel alone.
  if (s->homeChannel < 0) s->homeChannel = channel;
  return 0;
}

int32_t SetStreamSlotName(uint32_t slot, int32_t channel, int32_t file_index) {
  if (SetStreamSlotChannel(slot, channel) < 0) return -1;
  // The result is ignored, since it is also -1 when the slot already has this file, which is no
  // failure here.
  SelectNameByIndex(slot, file_index);
  return 0;
}

int32_t SelectNameByIndex(uint32_t slot, int32_t file_index) {
  auto s = Slot(slot);
  if (uint32_t(file_index) >= kStreamFileCount || file_index == s->fileIndex) return -1;
  const uint32_t name = Load<uint32_t>(kStreamFileNameTable + 4 * uint32_t(file_index));
  const char* text = reinterpret_cast<const char*>(GuestToHost(name));
  // A longer name is cut to leave room for the terminating zero.
  const std::size_t length = strnlen(text, kStreamSlotNameSize - 1);
  std::memcpy(s->fileName, text, length);
  s->fileName[length] = '\0';
  s->fileIndex = file_index;
  return 0;
}

int32_t PrepareStreamSlot(uint32_t slot, int32_t entry) {
  auto s = Slot(slot);
  const int32_t offset = GetStreamEntryOffset(StreamDirectoryTable(), uint32_t(int32_t(s->fileIndex)), entry);
  // The offset is stored even when negative, while entryIndex keeps the last entry that was found.
  s->startOffset = offset;
  if (offset < 0) return -1;
  s->entryIndex = entry;
  return 0;
}

int32_t PlayStreamSlot(uint32_t slot, int32_t entry) { return PlayWith(slot, entry, false); }
int32_t PlayStreamSlotAlt(uint32_t slot, int32_t entry) { return PlayWith(slot, entry, true); }
int32_t StopStreamSlot(uint32_t slot) { return Reduce(SndStreamStop(Slot(slot)->channel)); }
int32_t PauseStreamSlotStream(uint32_t slot) { return Reduce(SndPauseStream(Slot(slot)->channel)); }
int32_t ResumeStreamSlotStream(uint32_t slot) { return Reduce(SndResumeStream(Slot(slot)->channel)); }
int32_t SetStreamSlotVolume(uint32_t slot, float level) {
  return Reduce(SndSetStreamVolume(Slot(slot)->channel, level));
}

int32_t StartPrimedStreamSlot(uint32_t slot) {
  // Phase 2 is the primed phase; in any other the start is refused without touching the channel.
  if (ReducedPhase(slot) != 2) return -1;
  return Reduce(SndStreamGo(Slot(slot)->channel));
}

int32_t IsStreamSlotIdle(uint32_t slot) { return ReducedPhase(slot) == 0 ? 1 : 0; }
int32_t IsStreamSlotPrimed(uint32_t slot) { return ReducedPhase(slot) == 2 ? 1 : 0; }

int32_t GetStreamSlotLength(uint32_t slot) {
  GuestStackFrame frame;
  const uint32_t length = frame.Allocate(4);
  Store<int32_t>(length, 0);
  SndGetStreamStateC(Slot(slot)->channel, length);
  return Load<int32_t>(length);
}

int32_t GetStreamSlotRemaining(uint32_t slot) {
  const int32_t channel = Slot(slot)->channel;
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8);
  Store<int32_t>(words, 0);
  Store<int32_t>(words + 4, 0);
  SndGetStreamStateC(channel, words);
  SndGetStreamStateB(channel, words + 4);
  const int32_t position = SndGetStreamPosition(channel, Load<int32_t>(words + 4));
  // The unsigned subtraction wraps where a signed one could overflow. A length of 5000 at position
  // 1200 leaves 3800.
  return int32_t(uint32_t(Load<int32_t>(words)) - uint32_t(position));
}

// If the slot cannot be allocated the holder keeps 0. The held functions below do not test for
// that, so their callers must.
uint32_t CreateStreamSlotHolder(uint32_t holder) {
  const uint32_t slot = console::OperatorNew(sizeof(StreamSlot));
  if (slot != 0) ResetStreamSlotRecord(slot);
  GuestRef<StreamSlotHolder>(holder)->slot = slot;
  return holder;
}

// Frees the slot but not the holder, which belongs to the caller.
void ReleaseStreamSlotObject(uint32_t holder) {
  auto h = GuestRef<StreamSlotHolder>(holder);
  if (const uint32_t slot = h->slot; slot != 0) console::OperatorDelete(slot);
  h->slot = 0;
}

int32_t StopHeldStreamSlot(uint32_t holder) { return StopStreamSlot(HeldSlot(holder)); }
int32_t PlayHeldStreamSlot(uint32_t holder, uint32_t, int32_t entry) { return PlayStreamSlot(HeldSlot(holder), entry); }
int32_t PlayHeldStreamSlotAlt(uint32_t holder, uint32_t, int32_t entry) {
  return PlayStreamSlotAlt(HeldSlot(holder), entry);
}
int32_t StartHeldPrimedStreamSlot(uint32_t holder) { return StartPrimedStreamSlot(HeldSlot(holder)); }
int32_t SetHeldStreamSlotName(uint32_t holder, int32_t channel, int32_t file_index) {
  return SetStreamSlotName(HeldSlot(holder), channel, file_index);
}
int32_t SetHeldStreamSlotChannel(uint32_t holder, int32_t channel) {
  return SetStreamSlotChannel(HeldSlot(holder), channel);
}
int32_t IsHeldStreamSlotIdle(uint32_t holder) { return IsStreamSlotIdle(HeldSlot(holder)); }
int32_t IsHeldStreamSlotPrimed(uint32_t holder) { return IsStreamSlotPrimed(HeldSlot(holder)); }

uint32_t CreateStreamDirectory(uint32_t directory) {
  const uint32_t table = console::OperatorNew(4 * kStreamFileCount);
  if (table != 0) ClearStreamDirectoryTable(table);
  auto d = GuestRef<StreamDirectory>(directory);
  d->blocks = table;
  d->active = 1;
  // Sizes from an earlier directory would not fit the new blocks, so SetStreamDataBlockSize has to
  // come after this call.
  BlockSizes().fill(UINT32_MAX);
  return directory;
}

int32_t ActivateStreamDirectory(uint32_t directory) {
  if (directory != 0) GuestRef<StreamDirectory>(directory)->active = 1;
  return 0;
}

void ClearStreamDirectoryTable(uint32_t table) {
  for (uint32_t i = 0; i < kStreamFileCount; ++i) Store<uint32_t>(table + 4 * i, 0);
}

// The table stores only the address; the block's memory stays with whoever loaded it.
int32_t SetStreamDataBlock(uint32_t table, uint32_t file_index, uint32_t block) {
  if (file_index > 3 || table == 0) return -1;
  Store<uint32_t>(table + 4 * file_index, block);
  return 0;
}

void SetStreamDataBlockSize(uint32_t file_index, uint32_t bytes) {
  if (file_index < kStreamFileCount) BlockSizes()[file_index] = bytes;
}

int32_t HasStreamDataBlock(uint32_t table, uint32_t file_index) {
  return table != 0 && file_index < kStreamFileCount && Load<uint32_t>(table + 4 * file_index) != 0 ? 1 : 0;
}

// Returns 0, the start of the file, when no block is loaded, and -1 when the file or entry is out
// of range.
int32_t GetStreamEntryOffset(uint32_t table, uint32_t file_index, int32_t entry) {
  if (file_index >= kStreamFileCount) return -1;
  const uint32_t block = table != 0 ? Load<uint32_t>(table + 4 * file_index) : 0;
  if (block == 0) return 0;
  // The block is read only inside the bytes it was loaded in: its head and
  // the start sectors that follow it there.
  const uint64_t size = BlockSizes()[file_index];
  // This test comes before entryCount is read, because that field lies in the block's head.
  if (size < kStreamDirectoryHeadSize) return -1;
  // Start sectors take four bytes each. With 40 bytes after the head there is room for 10, so
  // entry 9 passes and entry 10 is refused.
  if (entry >= 0 && uint64_t(entry) >= (size - kStreamDirectoryHeadSize) / 4) return -1;
  if (entry >= 0 && uint32_t(entry) >= uint32_t(GuestRef<StreamDirectoryBlock>(block)->entryCount)) return -1;
  return SndGetStreamOffset(block, entry);
}

// Releases the table of addresses, not the blocks it points to.
void ReleaseStreamGlobals(uint32_t directory) {
  auto d = GuestRef<StreamDirectory>(directory);
  console::OperatorDelete(d->blocks);
  d->blocks = 0;
}

int32_t GetStreamFileChannel(int32_t mode, int32_t file_index) {
  // Only the low byte counts, read as signed: 258 selects file 2, while 255 becomes -1 and is
  // refused.
  const int8_t index = int8_t(uint8_t(uint32_t(file_index)));
  // Any mode other than 0 has no channels, whatever the file.
  if (index < 0 || index >= int8_t(kStreamFileCount) || mode != 0) return -1;
  return Load<int32_t>(kStreamFileChannelTable + 4 * uint32_t(index));
}

uint32_t StreamDirectoryTable() {
  const uint32_t directory = Load<uint32_t>(StreamDirectoryPointer());
  // A missing directory gives table 0, which GetStreamEntryOffset treats as having no blocks.
  return directory != 0 ? uint32_t(GuestRef<StreamDirectory>(directory)->blocks) : 0;
}

uint32_t GlobalStreamSlotRecord() {
  // Allocated on the first call and kept, so each call returns the same address.
  static const uint32_t slot = rex::memory::AllocateGuestData(sizeof(StreamSlot));
  return slot;
}

void GlobalStreamSlotInitialiser() {
  ResetStreamSlotRecord(GlobalStreamSlotRecord());
  console::atexit(rex::HostRoutineAddress<&GlobalStreamSlotExitRoutine>());
}

void GlobalStreamSlotExitRoutine() { NoOp(); }

}  // namespace game
