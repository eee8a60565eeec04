/*
 * Registers host flags with the cvar system and holds the one naming the GPU plugin.
 */
#include "rex/host_flags.h"

namespace rex {

cvar::FlagRegistrar RegisterHostFlag(cvar::FlagEntry&& entry) {
  // Copied first, since the entry is moved away before the registrar needs the name.
  std::string name = entry.name;
  cvar::FlagEntry temporary = std::move(entry);
  if (!cvar::RegisterFlag(std::move(temporary))) return {};
  return cvar::FlagRegistrar(std::move(name));
}

void UnregisterHostFlag(cvar::FlagRegistrar& registrar) { registrar.Reset(); }

namespace {

// Built on first use, so gpu_plugin_registrar finds it ready during static initialisation.
cvar::Flag<std::string>& GpuPluginStorage() {
  static cvar::Flag<std::string> storage;
  return storage;
}

cvar::FlagRegistrar gpu_plugin_registrar = [] {
  auto registrar = RegisterHostFlag(GpuPluginStorage().Entry(
      "gpu_plugin", "GPU", "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation"));
  registrar.lifecycle(cvar::Lifecycle::kRequiresRestart);
  return registrar;
}();

}  // namespace

std::string GpuPlugin() { return GpuPluginStorage().Get(); }

}  // namespace rex
