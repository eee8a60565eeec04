// The 3D view's scene background and the render states of the scene draw
// that follows it.
//
// The background fills the current viewport with the scene's background
// colour at the far end of the depth range, behind everything the view has
// drawn: with the device's depth test (greater-equal against a depth
// cleared to 0) it covers exactly the pixels no geometry reached, and it
// writes no depth. It draws with the flat-colour program and the screen
// quad's declaration of the graphics manager's sets.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The two render globals that keep the background value (f1) of the last
// background draw (floats of our data block).
inline constexpr uint32_t kSceneBackgroundValues = kGraphicsDeviceDataBlock + 0x0F50;
inline constexpr uint32_t kSceneBackgroundValueCount = 2;

// The programs and the declaration the background draws with.
inline constexpr uint32_t kSceneBackgroundProgram = 0;      // flat colour from PS c0
inline constexpr uint32_t kSceneBackgroundDeclaration = 1;  // the screen quad's {x, y, z, u, v}

// `colour` is the background colour word (alpha, red, green, blue from the
// most significant byte), `value` the background value, kept in the two
// render globals. Leaves depth writes, alpha blending, alpha testing and
// culling off.
void DrawSceneBackground(uint32_t colour, float value);
// The render states of the scene draw: depth test, depth function, depth
// writes, culling, alpha blending and alpha testing as the device's
// defaults give them.
void SetSceneRenderStateA();

}  // namespace game
