// Closing the handles that the console calls give out.
#pragma once

#include <cstdint>

namespace console {

// 1 when the handle was open (it is closed now), else 0.
uint32_t CloseHandle(uint32_t handle);

}  // namespace console
