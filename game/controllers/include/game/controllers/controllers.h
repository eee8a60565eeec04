// The controller layer's hooks into the program: its routines reached
// through the guest function table and its data of the console image.
#pragma once

#include "rex/ppc/function_table.h"

namespace game {

// The system library's controller state read at its guest address (so that
// the host can replace it), the routines with given addresses and the
// record's deleting destructor.
void RegisterControllerRoutines(rex::FunctionTableBuilder& builder);

// Writes the ControllerRecord class table (our routine addresses).
void WriteControllerClassTable();
// Writes the image data: the ButtonMaskTable and the ActionBindingTable with
// its bindings and input descriptors.
void WriteControllerTables();

}  // namespace game
