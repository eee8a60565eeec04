/*
 * Makes the graphics system that a plug-in name selects; an unknown name or backend is logged and
 * gives null, which the caller must handle.
 */
#include "rex/system/gpu_plugin.h"

#include <spdlog/logger.h>

#include "null_graphics_system.h"
#include "rex/logging.h"
#include "xenos_graphics_system.h"

namespace rex::system {

std::unique_ptr<graphics::GraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  auto* log = GetLogger("gpu");
  if (name != "xenos" && name != "null") {
    log->error("There is no GPU plugin named '{}'; this build has 'xenos' and 'null'", name);
    return nullptr;
  }
  // Checked for 'null' as well; 'any' and 'sdl' give the same result.
  if (backend != "any" && backend != "sdl") {
    log->error("GPU plugin '{}' has no '{}' backend; it draws with 'sdl'", name, backend);
    return nullptr;
  }
  if (name == "null") return std::make_unique<graphics::NullGraphicsSystem>();
  return std::make_unique<graphics::XenosGraphicsSystem>();
}

}  // namespace rex::system
