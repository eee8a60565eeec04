// The program's guest function table: the game's routines followed by the
// host modules' overrides, which take the place of the routines at their
// addresses.
#pragma once

#include <vector>

#include "rex/ppc/function_table.h"

namespace vk8 {

// Adds every host module's overrides (after the game's routines).
void RegisterHostOverrides(rex::FunctionTableBuilder& builder);

// The table handed over with the image-info record; built once.
const std::vector<rex::PPCFuncMapping>& GuestFunctionTable();

// The overrides' once-a-run log lines are logged again (a run's start: the
// table outlives a run).
void ForgetHostOverrideLogs();

}  // namespace vk8
