// The UI script runtime's routines and image data, for the function table
// and the image data writer.
#pragma once

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The script context's operations and the object classes built so far.
void RegisterUiScriptRoutines(rex::FunctionTableBuilder& builder);
// Class tables of the context and the object classes (always written).
void WriteUiScriptClassTables();

}  // namespace game
