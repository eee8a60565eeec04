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

// The static initialiser of the storage layer's byte-flag record (position
// kStorageFlagsPosition): DevicePresent 0, DeviceReattached 1 and
// DeviceChanged 0 for storage users 0 to 2; no exit routine.
void StorageFlagsInitialiser();
inline constexpr int kStorageFlagsPosition = 228;
// The position of the storage layer's two content request blocks'
// initialiser (OnlineTransferInitialiser).
inline constexpr int kContentRequestBlocksPosition = 229;

}  // namespace game
