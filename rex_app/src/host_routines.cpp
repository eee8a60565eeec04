/*
 * Installs host routines over guest functions and gives access to the core logger.
 */
#include "rex/host_routines.h"

#include "rex/logging.h"

namespace rex {

void AddOverride(FunctionTableBuilder& builder, uint32_t guest_address, PPCFunc* override_routine,
                 WrappedRoutine& wrapped) {
  PPCFunc* before = builder.Find(guest_address);
  if (!before) before = LookupGuestFunction(guest_address);
  // Adding the same override again must not make it wrap itself: wrapped stays as it was.
  if (before != override_routine) wrapped.set(before);
  builder.Add(guest_address, override_routine);
}

spdlog::logger* HostLog() {
  static const LogCategoryId core = RegisterLogCategory("core");
  return GetLoggerRaw(core);
}

}  // namespace rex
