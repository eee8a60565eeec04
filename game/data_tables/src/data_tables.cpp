#include "game/data_tables/data_tables.h"

#include "game/data_tables/data_registry.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/support/guest.h"

namespace game {

namespace {

// One slot of a class table: the routine's address of our own and its table
// adapter.
struct ClassSlot {
  uint32_t slot;
  uint32_t (*address)();
  rex::PPCFunc* routine;
};
template <auto Fn> constexpr ClassSlot Slot(uint32_t slot) {
  return {slot, &rex::HostRoutineAddress<Fn>, &rex::GuestAdapter<Fn>};
}

constexpr ClassSlot kRecordBlockSlots[] = {
    Slot<&AttachRecordBlock>(kRecordBlockAttachSlot),
    Slot<&RelocateRecordBlock>(kRecordBlockAfterAttachSlot),
    Slot<&MarkRecordChainReady>(kRecordBlockMarkReadySlot),
    Slot<&LinkRecordBlock>(kRecordBlockLinkSlot),
    Slot<&InsertRecordBlock>(kRecordBlockInsertSlot),
    Slot<&RecordChainHasKey>(kRecordBlockKeyTestSlot),
    Slot<&PrepareRecordBlock>(kRecordBlockBeforeAttachSlot),
};
constexpr ClassSlot kDataRegistrySlots[] = {Slot<&DestroyDataRegistry>(0)};

}  // namespace

void RegisterDataTableRoutines(rex::FunctionTableBuilder& builder) {
  for (const ClassSlot& s : kRecordBlockSlots) builder.Add(s.address(), s.routine);
  for (const ClassSlot& s : kDataRegistrySlots) builder.Add(s.address(), s.routine);
}

void WriteDataTablesData() {
  for (uint32_t slot = 0; slot < kRecordBlockSlotCount; ++slot) Store<uint32_t>(kRecordBlockClassTable + 4 * slot, 0);
  for (const ClassSlot& s : kRecordBlockSlots) Store<uint32_t>(kRecordBlockClassTable + 4 * s.slot, s.address());
  for (const ClassSlot& s : kDataRegistrySlots) Store<uint32_t>(kDataRegistryClassTable + 4 * s.slot, s.address());

  rex::WriteGuestString(kLanguagePathFormat, kLanguagePathFormatText);
  for (int32_t i = 0; i < kGameLanguageCount; ++i) {
    const uint32_t text = kLanguageTexts + 8 * uint32_t(i);
    rex::WriteGuestString(text, kLanguageTextList[i]);
    Store<uint32_t>(kLanguageTextTable + 4 * uint32_t(i), text);
  }
}

}  // namespace game
