// Registration of the host's flags (the shell's and the game's own, prefix
// vk8_) with the runtime's flag registry.
#pragma once

#include <string>

#include "rex/cvar.h"

namespace rex {

// Registers the flag; the registrar is empty when the registry refused it.
cvar::FlagRegistrar RegisterHostFlag(cvar::FlagEntry&& entry);
// Unregisters a flag registered with RegisterHostFlag and empties the
// registrar; does nothing for an empty one.
void UnregisterHostFlag(cvar::FlagRegistrar& registrar);

// The GPU emulation plug-in to load at start-up; empty: none.
std::string GpuPlugin();

}  // namespace rex
