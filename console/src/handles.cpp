#include "console/handles.h"

#include "rex/system/object_table.h"
#include "user_state.h"

namespace console {

uint32_t CloseHandle(uint32_t handle) {
  if (detail::CloseUserServiceHandle(handle)) return 1;
  return rex::system::ObjectTable::Get().RemoveHandle(handle) ? 1 : 0;
}

}  // namespace console
