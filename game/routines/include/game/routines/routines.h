// Every routine of the game that is reached through the guest function table,
// at its guest address.
#pragma once

#include <vector>

#include "rex/ppc/function_table.h"

namespace game {

// Adds each subsystem's routines to the builder.
void RegisterGameRoutines(rex::FunctionTableBuilder& builder);

// The static guest function table handed over with the image-info record:
// sorted, ended by a zero entry. Built once.
const std::vector<rex::PPCFuncMapping>& GameFunctionTable();

}  // namespace game
