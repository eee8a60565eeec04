// GPU emulation plug-ins, by name. The plug-ins are built into the program;
// nothing is loaded from disk, so a name cannot bring in outside code.
#pragma once

#include <memory>
#include <string_view>

#include "rex/graphics/graphics_system.h"

namespace rex::system {

// Plug-ins: "xenos", which draws the frame records with OpenGL (black
// frames when there is no OpenGL 3.3 context, logged), and "null", which
// keeps them and presents an empty picture; both put the overlays on top.
// `backend`: "any" or "sdl".
// Null (logged) for an unknown name or backend.
std::unique_ptr<graphics::GraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

}  // namespace rex::system
