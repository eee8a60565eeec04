/*
 * Closes a handle, trying it first as a user service handle and then through the object table; an
 * injected failure is reported only once the object table has removed the handle.
 */
#include "console/handles.h"

#include "console/status.h"
#include "console/threads.h"
#include "files_internal.h"
#include "rex/system/object_table.h"
#include "user_state.h"

namespace console {

uint32_t CloseHandle(uint32_t handle) {
  if (detail::CloseUserServiceHandle(handle)) return 1;
  const uint32_t injected = detail::TakeCloseFailure(handle);
  if (!rex::system::ObjectTable::Get().RemoveHandle(handle)) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  if (injected == kErrorSuccess) return 1;
  SetLastError(injected);
  return 0;
}

}  // namespace console
