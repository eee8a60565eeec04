// Closing the handles that the console calls give out.
#pragma once

#include <cstdint>

namespace console {

// Any handle the console calls give out: kernel objects (threads, events,
// semaphores), files and directory searches, and the user services'
// listeners and enumerators. 1 when the handle was open (it is closed now),
// else 0 with error 6. A kernel object lives on while a thread runs or waits
// on it, a file while a transfer on it runs.
uint32_t CloseHandle(uint32_t handle);

}  // namespace console
