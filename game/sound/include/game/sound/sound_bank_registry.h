// The sound bank registry: 64 bank slots used as a stack. Registering a bank
// checks its format version and its layout against its heap blocks, adds one
// wave per entry to the engine's wave table and keeps the bank in the next
// slot; unregistering always removes the bank registered last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kBankSlotCount = 64;
inline constexpr uint32_t kBankEntryLimit = 512;
// Entry layout: creation word (the sample data's size) at 16, sample offset
// at 20, further entries of a cue at 36, the voice block at 40, the tail
// (the wave format record) at 172.
inline constexpr uint32_t kBankEntryVoiceBlock = 40;
inline constexpr uint32_t kBankVoiceBlockSize = 132;
inline constexpr uint32_t kBankEntryTail = 172;
inline constexpr uint32_t kBankTailCheckedSize = 16;
// An entry's submit kind: 0 the compressed format, 1 PCM.
inline constexpr int32_t kSubmitCompressed = 0;
// The streams a compressed voice takes from its format's stream table.
inline constexpr uint32_t kXmaVoiceStreams = 6;

inline constexpr int32_t kSndBadEntry = int32_t(0x8000000Cu);
inline constexpr int32_t kSndRegistryFull = int32_t(0x80000015u);
inline constexpr int32_t kSndNothingRegistered = int32_t(0x80000016u);
inline constexpr int32_t kSndBadBankVersion = int32_t(0x80000017u);
inline constexpr int32_t kSndBadBankSlot = int32_t(0x80000018u);
inline constexpr int32_t kSndNoSuchBank = int32_t(0x80000019u);
inline constexpr int32_t kSndEmptyBankSlot = int32_t(0x8000001Au);
inline constexpr int32_t kSndBankSlotInUse = int32_t(0x8000001Bu);
inline constexpr int32_t kSndNullBankData = int32_t(0x8000001Eu);
inline constexpr int32_t kSndNullSampleBase = int32_t(0x8000001Fu);
inline constexpr int32_t kSndWaveRefused = int32_t(0x80000020u);

// The head of a bank data block (game data, big-endian); the entry offset
// table lies at `entryTable` from the block's start, one word per entry.
struct SoundBankData {
  uint8_t unread0;
  uint8_t formatMajor;  // must be 2
  uint8_t formatMinor;  // must be 0
  uint8_t unread3[5];
  be<int32_t> bankId;
  be<int32_t> entryCount;
  uint8_t unread16[8];
  be<uint32_t> entryTable;
};
static_assert(offsetof(SoundBankData, formatMajor) == 1);
static_assert(offsetof(SoundBankData, bankId) == 8);
static_assert(offsetof(SoundBankData, entryCount) == 12);
static_assert(offsetof(SoundBankData, entryTable) == 24);
static_assert(sizeof(SoundBankData) == 28);

struct SoundBankSlot {
  be<uint32_t> bankData;
  be<uint32_t> sampleBase;
  be<int32_t> handles[kBankEntryLimit];
};
static_assert(sizeof(SoundBankSlot) == 2056);

struct SoundBankRegistry {
  be<int32_t> bankCount;
  be<int32_t> nextSlot;
  be<int32_t> slotInUse[kBankSlotCount];
  SoundBankSlot slots[kBankSlotCount];
  be<uint32_t> waveTable;
  be<uint32_t> reader;
};
static_assert(sizeof(SoundBankRegistry) == 131856);
static_assert(offsetof(SoundBankRegistry, slots) == 264);
static_assert(offsetof(SoundBankRegistry, waveTable) == 131848);

void ConstructBankRegistry(uint32_t registry);
int32_t InitBankRegistry(uint32_t registry, uint32_t wave_table);
int32_t RegisterSoundBank(uint32_t registry, uint32_t bank_data, uint32_t sample_base, uint32_t slot_out);
int32_t RegisterBankInSlot(uint32_t registry, int32_t slot, uint32_t bank_data, uint32_t sample_base);
int32_t UnregisterSoundBank();
int32_t PopSoundBank(uint32_t registry);
int32_t ReleaseBankSlot(uint32_t registry, int32_t slot);
void ReleaseAllBanks(uint32_t registry);
void ShutdownBankRegistry(uint32_t registry);
int32_t ClearBankSlot(uint32_t registry, int32_t slot);
void ClearAllBankSlots(uint32_t registry);
int32_t FindBankSlot(uint32_t registry, int32_t bank_id);
int32_t FindBankSlotById(int32_t bank_id);
int32_t GetBankData(uint32_t registry, int32_t slot, uint32_t out);
int32_t CheckBankEntry(uint32_t registry, int32_t slot, int32_t entry);
int32_t GetEntryHandle(uint32_t registry, int32_t slot, int32_t entry);
int32_t GetEntrySoundValue(int32_t slot, int32_t entry);

// Bank data accessors.
int32_t BankFormatMajor(uint32_t data);
int32_t BankFormatMinor(uint32_t data);
int32_t BankId(uint32_t data);
int32_t BankEntryCount(uint32_t data);
int32_t CheckEntryIndex(uint32_t data, int32_t entry);
uint32_t GetBankEntry(uint32_t data, int32_t entry);
int32_t BankEntryCreateWord(uint32_t data, int32_t entry);
int32_t BankEntrySampleOffset(uint32_t data, int32_t entry);
uint32_t BankEntryRecord(uint32_t data, int32_t entry);
uint32_t BankEntryVoiceBlock(uint32_t data, int32_t entry);
uint32_t BankEntryTail(uint32_t data, int32_t entry);
// The bytes of a compressed entry's format record at `tail` that its voice
// reads: the 12-byte head and the stream records it takes.
uint32_t CompressedTailSize(uint32_t tail);

}  // namespace game
