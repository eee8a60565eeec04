// Where the data tables live in guest memory, and their image data and
// routines.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

// The RecordBlock class table in the image's read-only data (9 slots).
inline constexpr uint32_t kRecordBlockClassTable = 0x82001AB4;
// The one DataRegistry, in the image's data.
inline constexpr uint32_t kDataRegistry = 0x82494580;

// The own data area of the data tables.
inline constexpr uint32_t kDataTablesDataBase = kDataTablesDataBlock;
inline constexpr uint32_t kDataRegistryClassTable = kDataTablesDataBase + 0x000;  // 1 slot
inline constexpr uint32_t kLanguagePathBuffer = kDataTablesDataBase + 0x100;
inline constexpr uint32_t kLanguagePathCapacity = 256;
inline constexpr uint32_t kDataTablesDataEnd = kLanguagePathBuffer + kLanguagePathCapacity;

// Image data: the language path format and the language texts.
inline constexpr uint32_t kLanguagePathFormat = kDataTablesImageData + 0x000;  // text
inline constexpr uint32_t kLanguageTextTable = kDataTablesImageData + 0x010;   // 6 text addresses
inline constexpr uint32_t kLanguageTexts = kDataTablesImageData + 0x030;       // 6 x 8 bytes
inline constexpr uint32_t kDataTablesImageDataEnd = kLanguageTexts + 6 * 8;

// Registers the RecordBlock and DataRegistry class routines.
void RegisterDataTableRoutines(rex::FunctionTableBuilder& builder);
// Writes the RecordBlock and DataRegistry class tables (our routines).
void WriteDataTableClassTables();
// Writes the image data: the language texts and the path format.
void WriteLanguageData();

}  // namespace game
