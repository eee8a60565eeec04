/*
 * Holds sound banks from guest memory in a fixed set of slots, turning their entries into waves of
 * the wave table and keeping the handles. RegisterSoundBank and PopSoundBank treat the slots as a
 * stack topped by nextSlot, while RegisterBankInSlot and ReleaseBankSlot work on a chosen slot and
 * leave nextSlot alone. A slot is free when its bankData is 0. InitBankRegistry has to supply the
 * wave table before a bank is added, and a bank's memory has to stay readable until its slot is
 * released, because counts and ids are read from it afresh.
 */
#include "game/sound/sound_bank_registry.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cstddef>

#include "console/heap.h"
#include "game/sound/cue_manager.h"
#include "game/sound/cue_start.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<SoundBankRegistry> Registry(uint32_t registry) { return GuestRef<SoundBankRegistry>(registry); }

// Gives 0 while there is no cue manager; callers test for that before they touch a slot.
uint32_t ManagerRegistry() {
  const uint32_t manager = Load<uint32_t>(kCueManagerPointer);
  return manager != 0 ? uint32_t(GuestRef<CueManager>(manager)->registry) : 0;
}

// Only logs, so the caller still has to return its own failure. The entry is -1 where no single
// entry is at fault, and the count itself when the bank has too many.
void RefuseBank(int32_t bank_id, int32_t entry, std::string_view why) {
  if (auto* log = CoreLogger()) {
    log->warn("[sound] bank {} entry {}: {}; the bank is not registered", bank_id, entry, why);
  }
}

// Whether `size` bytes from `address` lie inside the heap block `block`.
bool InsideBlock(const console::HeapExtent& block, uint64_t address, uint64_t size) {
  // The 64-bit sum cannot wrap: 0xFFFFFF00 plus 0x200 gives 0x100000100 and fails, where 32 bits
  // would give 0x100 and pass.
  return address >= block.start && address + size <= uint64_t(block.start) + block.size;
}

// The bank's layout checked against its heap blocks before any wave is added:
// the entry count, the entry table, every entry record with its voice block
// and the start of its tail, every entry's sample range.
bool BankFitsItsBlocks(uint32_t data, uint32_t base) {
  const int32_t id = BankId(data);
  console::HeapExtent bank, samples;
  if (!console::FindHeapExtent(data, bank) || !InsideBlock(bank, data, 28)) {
    RefuseBank(id, -1, "its header lies outside a heap block");
    return false;
  }
  if (!console::FindHeapExtent(base, samples)) {
    RefuseBank(id, -1, "its sample data lies outside a heap block");
    return false;
  }
  const int32_t count = BankEntryCount(data);
  if (count > int32_t(kBankEntryLimit)) {
    RefuseBank(id, count, "more than 512 entries");
    return false;
  }
  // A bank without entries has no table to check; it is accepted and still takes up a slot.
  if (count <= 0) return true;
  const uint64_t table = uint64_t(data) + Load<uint32_t>(data + offsetof(SoundBankData, entryTable));
  // The table must be known to lie in the bank before the loop loads offsets from it. Those
  // offsets count from the bank's start, not from the table.
  if (!InsideBlock(bank, table, 4 * uint64_t(count))) {
    RefuseBank(id, -1, "the entry table leaves the bank");
    return false;
  }
  for (int32_t e = 0; e < count; ++e) {
    const uint64_t entry = uint64_t(data) + Load<uint32_t>(uint32_t(table) + 4 * uint32_t(e));
    // This has to come first, since the checks below read their numbers from the record itself.
    if (!InsideBlock(bank, entry, kBankEntryTail + kBankTailCheckedSize)) {
      RefuseBank(id, e, "the entry record leaves the bank");
      return false;
    }
    // A compressed entry's voice reads its tail's stream table: the count
    // at +8 and up to six 20-byte stream records from +12.
    if (Load<int32_t>(uint32_t(entry) + offsetof(SoundEntry, submitKind)) == kSubmitCompressed &&
        !InsideBlock(bank, entry + kBankEntryTail, CompressedTailSize(uint32_t(entry) + kBankEntryTail))) {
      RefuseBank(id, e, "the compressed format's stream table leaves the bank");
      return false;
    }
    // The offset at +20 counts from the sample base, not from the bank. With base 0x40000000,
    // offset 0x800 and size 0x1000, the range 0x40000800 to 0x40001800 must lie in the block that
    // holds the base.
    const uint64_t sample = uint64_t(base) + Load<uint32_t>(uint32_t(entry) + 20);
    if (!InsideBlock(samples, sample, Load<uint32_t>(uint32_t(entry) + 16))) {
      RefuseBank(id, e, "the sample range leaves the sample data");
      return false;
    }
  }
  return true;
}

}  // namespace

// The low byte of the stream count is capped at the number of streams a voice takes: two streams
// give 12 + 20 x 2 = 52 bytes, nine give 12 + 20 x 6 = 132.
uint32_t CompressedTailSize(uint32_t tail) {
  const uint32_t streams = Load<uint16_t>(tail + offsetof(XmaWaveFormat, streamCount)) & 0xFFu;
  return uint32_t(offsetof(XmaWaveFormat, streams)) +
         uint32_t(sizeof(XmaStreamFormat)) * std::min(streams, kXmaVoiceStreams);
}

// Empties the slots without releasing waves, so it suits memory that holds no registered bank.
void ConstructBankRegistry(uint32_t registry) {
  auto r = Registry(registry);
  r->bankCount = 0;
  r->nextSlot = 0;
  ClearAllBankSlots(registry);
  for (auto& used : r->slotInUse) used = 0;
  r->waveTable = 0;
}

int32_t InitBankRegistry(uint32_t registry, uint32_t wave_table) {
  auto r = Registry(registry);
  r->bankCount = 0;
  r->nextSlot = 0;
  ClearAllBankSlots(registry);
  for (auto& used : r->slotInUse) used = 0;
  // The slots are already empty here, so a refused call leaves no bank registered; waveTable keeps
  // its value.
  if (wave_table == 0) return int32_t(0x80000000u);
  r->waveTable = wave_table;
  return 0;
}

// nextSlot moves only on success, so a refused bank leaves its slot for the next try. With
// nextSlot at 3, the bank goes into slot 3, a nonzero slot_out receives 3 and nextSlot becomes 4.
int32_t RegisterSoundBank(uint32_t registry, uint32_t data, uint32_t base, uint32_t slot_out) {
  auto r = Registry(registry);
  const int32_t slot = r->nextSlot;
  if (slot >= int32_t(kBankSlotCount)) return kSndRegistryFull;
  if (const int32_t status = RegisterBankInSlot(registry, slot, data, base); status != 0) return status;
  if (slot_out != 0) Store<int32_t>(slot_out, slot);
  r->nextSlot = slot + 1;
  return 0;
}

int32_t RegisterBankInSlot(uint32_t registry, int32_t slot, uint32_t data, uint32_t base) {
  auto r = Registry(registry);
  // The cast turns a negative slot into a large number, so one comparison covers both ends of the
  // range.
  if (uint32_t(slot) >= kBankSlotCount) return kSndBadBankSlot;
  SoundBankSlot& s = r->slots[slot];
  if (s.bankData != 0) return kSndBankSlotInUse;
  // The null tests precede the version test because BankFormatMajor gives -1 for a null bank,
  // which would be reported as a bad version. All checks come before the first write, so failing
  // one leaves the slot untouched.
  if (data == 0) return kSndNullBankData;
  if (base == 0) return kSndNullSampleBase;
  if (BankFormatMajor(data) != 2 || BankFormatMinor(data) != 0) return kSndBadBankVersion;
  if (!BankFitsItsBlocks(data, base)) return kSndWaveRefused;
  s.bankData = data;
  s.sampleBase = base;
  const int32_t count = BankEntryCount(data);
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(32);
  for (int32_t e = 0; e < count; ++e) {
    const uint32_t create = uint32_t(BankEntryCreateWord(data, e));
    // Words 0 and 3 both take the record's word at +16. Word 4 is an address, the sample base plus
    // the offset at +20, and the last three are addresses inside the bank.
    const uint32_t words[8] = {create, 0, 0, create, base + uint32_t(BankEntrySampleOffset(data, e)),
                               BankEntryTail(data, e), BankEntryRecord(data, e), BankEntryVoiceBlock(data, e)};
    for (uint32_t w = 0; w < 8; ++w) Store<uint32_t>(record + 4 * w, words[w]);
    const int32_t handle = AddWave(r->waveTable, record);
    s.handles[e] = handle;
    if (handle < 0) {
      // If entry 2 is refused, handles 0 and 1 are released; the handle of entry 2 is a negative
      // status, not a wave. This must precede ClearBankSlot, which zeroes the handles. slotInUse
      // and bankCount have not changed yet and need no undoing.
      for (int32_t k = 0; k < e; ++k) ReleaseWave(r->waveTable, uint32_t(int32_t(s.handles[k])));
      ClearBankSlot(registry, slot);
      RefuseBank(BankId(data), e, "the wave table refused its wave");
      return kSndWaveRefused;
    }
  }
  r->slotInUse[slot] = 1;
  r->bankCount = r->bankCount + 1;
  if (auto* log = CoreLogger()) {
    log->info("[sound] bank {} registered in slot {}: {} entries", BankId(data), slot, count);
  }
  return 0;
}

int32_t UnregisterSoundBank() {
  const uint32_t registry = ManagerRegistry();
  if (registry == 0) return kSndNothingRegistered;
  const int32_t top = Registry(registry)->nextSlot - 1;
  // The bank's instances are stopped before PopSoundBank releases the waves.
  if (top >= 0) StopBankInstances(top);
  // Read before the pop, which zeroes bankData. The log line takes the id from the bank
  // afterwards, so the bank's memory has to outlast this call.
  const uint32_t data = top >= 0 && top < int32_t(kBankSlotCount) ? uint32_t(Registry(registry)->slots[top].bankData) : 0;
  const int32_t result = PopSoundBank(registry);
  if (auto* log = CoreLogger(); log != nullptr && result == 0 && data != 0) {
    log->info("[sound] bank {} unregistered from slot {}", BankId(data), top);
  }
  return result;
}

int32_t PopSoundBank(uint32_t registry) {
  auto r = Registry(registry);
  const int32_t next = r->nextSlot;
  if (next <= 0) return kSndNothingRegistered;
  // The status is not looked at: a top slot that was already emptied by ReleaseBankSlot is simply
  // stepped over.
  ReleaseBankSlot(registry, next - 1);
  r->nextSlot = next - 1;
  return 0;
}

// Releasing a slot below the top leaves a gap, which RegisterSoundBank fills only after pops have
// brought nextSlot down to it.
int32_t ReleaseBankSlot(uint32_t registry, int32_t slot) {
  auto r = Registry(registry);
  if (uint32_t(slot) >= kBankSlotCount) return kSndBadBankSlot;
  SoundBankSlot& s = r->slots[slot];
  if (s.bankData == 0) return kSndEmptyBankSlot;
  const int32_t count = BankEntryCount(s.bankData);
  // The count comes from the bank's memory again, so the limit keeps the loop within the handles
  // even if that number has changed.
  for (int32_t e = 0; e < count && e < int32_t(kBankEntryLimit); ++e) {
    ReleaseWave(r->waveTable, uint32_t(int32_t(s.handles[e])));
  }
  if (const int32_t status = ClearBankSlot(registry, slot); status != 0) return status;
  r->slotInUse[slot] = 0;
  r->bankCount = r->bankCount - 1;
  return 0;
}

void ReleaseAllBanks(uint32_t registry) {
  auto r = Registry(registry);
  r->bankCount = 0;
  r->nextSlot = 0;
  // Walks all slots rather than those below nextSlot, since RegisterBankInSlot can fill a higher
  // one.
  for (uint32_t slot = 0; slot < kBankSlotCount; ++slot) {
    const SoundBankSlot& s = r->slots[slot];
    if (s.bankData == 0) continue;
    const int32_t count = BankEntryCount(s.bankData);
    for (int32_t e = 0; e < count && e < int32_t(kBankEntryLimit); ++e) {
      ReleaseWave(r->waveTable, uint32_t(int32_t(s.handles[e])));
    }
  }
  ClearAllBankSlots(registry);
  for (auto& used : r->slotInUse) used = 0;
}

// The wave table is dropped last because ReleaseAllBanks still needs it to release the waves.
void ShutdownBankRegistry(uint32_t registry) {
  ReleaseAllBanks(registry);
  Registry(registry)->waveTable = 0;
}

// Forgets the handles without releasing their waves, so a caller that owns waves must release them
// first. slotInUse and bankCount are left to the caller too.
int32_t ClearBankSlot(uint32_t registry, int32_t slot) {
  if (uint32_t(slot) >= kBankSlotCount) return kSndBadBankSlot;
  SoundBankSlot& s = Registry(registry)->slots[slot];
  s.bankData = 0;
  s.sampleBase = 0;
  for (auto& handle : s.handles) handle = 0;
  return 0;
}

void ClearAllBankSlots(uint32_t registry) {
  for (int32_t slot = 0; slot < int32_t(kBankSlotCount); ++slot) ClearBankSlot(registry, slot);
}

// The search runs upwards and registration does not refuse a repeated id, so of two banks with the
// same id the one in the lower slot is found.
int32_t FindBankSlot(uint32_t registry, int32_t bank_id) {
  auto r = Registry(registry);
  for (int32_t slot = 0; slot < int32_t(kBankSlotCount); ++slot) {
    const uint32_t data = r->slots[slot].bankData;
    if (data != 0 && BankId(data) == bank_id) return slot;
  }
  return kSndNoSuchBank;
}

int32_t FindBankSlotById(int32_t bank_id) {
  const uint32_t registry = ManagerRegistry();
  return registry != 0 ? FindBankSlot(registry, bank_id) : kSndNoSuchBank;
}

// The guest address in out is written only on success.
int32_t GetBankData(uint32_t registry, int32_t slot, uint32_t out) {
  if (out == 0) return kSndNullBankData;
  if (uint32_t(slot) >= kBankSlotCount) return kSndBadBankSlot;
  const uint32_t data = Registry(registry)->slots[slot].bankData;
  if (data == 0) return kSndEmptyBankSlot;
  Store<uint32_t>(out, data);
  return 0;
}

int32_t CheckBankEntry(uint32_t registry, int32_t slot, int32_t entry) {
  if (uint32_t(slot) >= kBankSlotCount) return kSndBadBankSlot;
  const uint32_t data = Registry(registry)->slots[slot].bankData;
  if (data == 0) return kSndEmptyBankSlot;
  if (entry < 0 || entry >= BankEntryCount(data)) return kSndBadEntry;
  return 0;
}

int32_t GetEntryHandle(uint32_t registry, int32_t slot, int32_t entry) {
  if (const int32_t status = CheckBankEntry(registry, slot, entry); status != 0) return status;
  return Registry(registry)->slots[slot].handles[entry];
}

// The status codes and the word at +36 of the entry's voice block come back through the same
// return value.
int32_t GetEntrySoundValue(int32_t slot, int32_t entry) {
  const uint32_t registry = ManagerRegistry();
  if (registry == 0) return kSndEmptyBankSlot;
  if (const int32_t status = CheckBankEntry(registry, slot, entry); status != 0) return status;
  const uint32_t voice = BankEntryVoiceBlock(Registry(registry)->slots[slot].bankData, entry);
  if (voice == 0) return kSndBadEntry;
  return Load<int32_t>(voice + 36);
}

// A null bank reads as -1 here and in the next three readers. For the count, this makes
// CheckEntryIndex refuse every index of a null bank, as even 0 is not below -1.
int32_t BankFormatMajor(uint32_t data) { return data != 0 ? Load<uint8_t>(data + offsetof(SoundBankData, formatMajor)) : -1; }
int32_t BankFormatMinor(uint32_t data) { return data != 0 ? Load<uint8_t>(data + offsetof(SoundBankData, formatMinor)) : -1; }
int32_t BankId(uint32_t data) { return data != 0 ? Load<int32_t>(data + offsetof(SoundBankData, bankId)) : -1; }
int32_t BankEntryCount(uint32_t data) { return data != 0 ? Load<int32_t>(data + offsetof(SoundBankData, entryCount)) : -1; }

int32_t CheckEntryIndex(uint32_t data, int32_t entry) {
  return entry < 0 || entry >= BankEntryCount(data) ? -1 : 0;
}

// Follows two offsets, both counted from the bank's start. With the bank at 0x1000, entryTable 28
// and entry 2, the record's offset is read at 0x1000 + 28 + 8 = 0x1024; a value of 0x100 there
// gives the record 0x1100. The accessors below rely on 0 for a bad entry.
uint32_t GetBankEntry(uint32_t data, int32_t entry) {
  if (data == 0 || CheckEntryIndex(data, entry) != 0) return 0;
  return data + Load<uint32_t>(data + Load<uint32_t>(data + offsetof(SoundBankData, entryTable)) + 4 * uint32_t(entry));
}

// BankFitsItsBlocks uses this same word as the byte size of the entry's samples.
int32_t BankEntryCreateWord(uint32_t data, int32_t entry) {
  const uint32_t record = GetBankEntry(data, entry);
  return record != 0 ? Load<int32_t>(record + 16) : -1;
}

int32_t BankEntrySampleOffset(uint32_t data, int32_t entry) {
  const uint32_t record = GetBankEntry(data, entry);
  return record != 0 ? Load<int32_t>(record + 20) : -1;
}

uint32_t BankEntryRecord(uint32_t data, int32_t entry) { return GetBankEntry(data, entry); }

// The block sits at a fixed distance inside the record. Without the zero test, a bad index would
// yield that bare distance, which looks like a valid address.
uint32_t BankEntryVoiceBlock(uint32_t data, int32_t entry) {
  const uint32_t record = GetBankEntry(data, entry);
  return record != 0 ? record + kBankEntryVoiceBlock : 0;
}

uint32_t BankEntryTail(uint32_t data, int32_t entry) {
  const uint32_t record = GetBankEntry(data, entry);
  return record != 0 ? record + kBankEntryTail : 0;
}

}  // namespace game
