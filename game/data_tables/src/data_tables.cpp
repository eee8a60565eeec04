#include "game/data_tables/data_tables.h"

#include "game/data_tables/data_registry.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/support/class_table.h"

namespace game {

namespace {

// In class-table order (RecordBlockSlot); slots 0 and 3 stay empty.
constexpr ClassSlot kRecordBlockSlots[kRecordBlockSlotCount] = {
    {},
    MakeClassSlot<&AttachRecordBlock>(),
    MakeClassSlot<&RelocateRecordBlock>(),
    {},
    MakeClassSlot<&MarkRecordChainReady>(),
    MakeClassSlot<&LinkRecordBlock>(),
    MakeClassSlot<&InsertRecordBlock>(),
    MakeClassSlot<&RecordChainHasKey>(),
    MakeClassSlot<&PrepareRecordBlock>(),
};
constexpr ClassSlot kDataRegistrySlots[] = {MakeClassSlot<&DestroyDataRegistry>()};

}  // namespace

void RegisterDataTableRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRecordBlockSlots);
  RegisterClassTable(builder, kDataRegistrySlots);
}

void WriteDataTablesData() {
  WriteClassTable(kRecordBlockClassTable, kRecordBlockSlots);
  WriteClassTable(kDataRegistryClassTable, kDataRegistrySlots);
  rex::WriteGuestString(kLanguagePathFormat, kLanguagePathFormatText);
  for (int32_t i = 0; i < kGameLanguageCount; ++i) {
    const uint32_t text = kLanguageTexts + 8 * uint32_t(i);
    rex::WriteGuestString(text, kLanguageTextList[i]);
    Store<uint32_t>(kLanguageTextTable + 4 * uint32_t(i), text);
  }
}

}  // namespace game
