// The UI runtime's routines in the guest function table and its stand-ins
// for the image's data.
#pragma once

namespace rex {
class FunctionTableBuilder;
}

namespace game {

void RegisterUiRuntimeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
