// The game's system-language query, answered by the host: the language of
// the runtime's user_language flag (1 English to 6 Italian; anything else
// reads as English), logged once ("[language]"). Any game thread.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// In the place of the import thunk __imp__XGetLanguage: no arguments; r3 the
// language number. Nothing of the console's own query is called.
void GetLanguageOverride(rex::PPCContext& ctx, uint8_t* base);

// The first question of the next run is logged again.
void ForgetLanguageLog();

void RegisterLanguageRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8
