// What the file calls share with CloseHandle (internal).
#pragma once

#include <cstdint>

namespace console::detail {

// The error injected for the next close of a file or search handle, taken
// now, or 0 when none is injected or the handle is neither.
uint32_t TakeCloseFailure(uint32_t handle);

}  // namespace console::detail
