// The camera code's class tables (our routine addresses, written always) and
// its routines in the function table.
#pragma once

namespace rex {
class FunctionTableBuilder;
}

namespace game {

void WriteCameraClassTables();
void RegisterCameraRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
