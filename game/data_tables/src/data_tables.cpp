/*
 * Binds the record block and registry routines to their class tables and lays out the language
 * texts that path formatting reads. The same slot arrays feed both registration and table writing,
 * so a routine added to an array reaches both.
 */
#include "game/data_tables/data_tables.h"

#include "game/data_tables/data_registry.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/support/class_table.h"

namespace game {

namespace {

// In class-table order (RecordBlockSlot); slot 3 stays empty.
constexpr ClassSlot kRecordBlockSlots[kRecordBlockSlotCount] = {
    MakeClassSlot<&DeleteDataReader>(),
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
// The registry's static initialiser and exit routine (no class table).
constexpr ClassSlot kDataRegistryGlobalRoutines[] = {MakeClassSlot<&DataRegistryInitialiser>(),
                                                     MakeClassSlot<&DataRegistryExitRoutine>()};

}  // namespace

void RegisterDataTableRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRecordBlockSlots);
  RegisterClassTable(builder, kDataRegistrySlots);
  // These two sit in no class table, so they are only registered. The initialiser hands the exit
  // routine's address to atexit.
  RegisterClassTable(builder, kDataRegistryGlobalRoutines);
}

void WriteDataTableClassTables() {
  WriteClassTable(kRecordBlockClassTable, kRecordBlockSlots);
  WriteClassTable(kDataRegistryClassTable, kDataRegistrySlots);
}

void WriteLanguageData() {
  static_assert(kLanguageTexts + 8 * kGameLanguageCount <= kDataTablesImageDataEnd);
  rex::WriteGuestString(kLanguagePathFormat, kLanguagePathFormatText);
  for (int32_t i = 0; i < kGameLanguageCount; ++i) {
    // Each text has 8 bytes and each address 4: index 3 puts its text at +24 and that text's
    // address at +12 of the address table.
    const uint32_t text = kLanguageTexts + 8 * uint32_t(i);
    rex::WriteGuestString(text, kLanguageTextList[i]);
    Store<uint32_t>(kLanguageTextTable + 4 * uint32_t(i), text);
  }
}

}  // namespace game
