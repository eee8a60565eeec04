// Shared parts of the graphics manager's sources.
#pragma once

#include <cstdint>

#include "game/graphics_device/render_globals.h"
#include "game/support/data_area.h"

namespace game::graphics_internal {

// Our data block: the default and saved state tables (default_state.h) and
// scratch words of the device calls.
inline constexpr uint32_t kSurfaceParameters = kGraphicsDeviceDataBlock + 0x0E00;
// Where device creation leaves the device.
inline constexpr uint32_t kCreatedDevice = kGraphicsDeviceDataBlock + 0x0E10;

inline uint32_t CurrentDevice() { return GraphicsGlobals()->Device; }

// CreateSurface on the device with the parameters {tile base, 0, 0}.
uint32_t CreateSurfaceAtTile(uint32_t device, uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multisample, uint32_t tile_base);
// ReleaseResource of the word's resource when it is set; clears the word.
void ReleaseResourceWord(be<uint32_t>& word);

}  // namespace game::graphics_internal
