// The save layer's set-up: its class tables and image data, its routines in
// the function table and the static initialiser of its storage state.
#pragma once

#include "rex/ppc/function_table.h"

namespace game {

// Writes the class tables of the save records (always).
void WriteSaveDataTables();
// Writes the save layer's texts: the name text table, the path format and
// the device-data name (where no image provides them).
void WriteSaveDataImageData();
void RegisterSaveDataRoutines(rex::FunctionTableBuilder& builder);

// The static initialiser of the storage state (position
// kStorageStatePosition): every user's device counts as reattached, all
// else 0.
void StorageStateInitialiser();
inline constexpr int kStorageStatePosition = 228;

}  // namespace game
