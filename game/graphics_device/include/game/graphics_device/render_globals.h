// The graphics manager's render globals that other subsystems read.
#pragma once

#include <cstdint>

namespace game {

// Guest address of the GraphicsDevice pointer: the Direct3D device, written
// by the graphics manager's start-up on the render thread. This build creates
// no device yet, so the word stays 0.
uint32_t GraphicsDevicePointer();

}  // namespace game
