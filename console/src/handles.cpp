#include "console/handles.h"

#include "user_state.h"

namespace console {

// The handles given out so far are the user services' listeners and
// enumerators.
uint32_t CloseHandle(uint32_t handle) { return detail::CloseUserServiceHandle(handle) ? 1 : 0; }

}  // namespace console
