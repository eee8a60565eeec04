// The online services' routines reached through the function table: the
// static initialisers and exit routines of the global stats view and of the
// global Live session with its write parameters.
#pragma once

#include "rex/ppc/function_table.h"

namespace game {

void RegisterOnlineServicesRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
