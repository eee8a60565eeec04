// Read-only floats of the game image that the draw transforms, the shading
// records, the draw parameters and the device reset read at run time. Those
// with a given guest address are the math subsystem's; the others lie in our
// block of the image's data and have values that fit their roles.
#pragma once

#include <cstdint>

#include "game/math/math_data.h"
#include "game/support/data_area.h"

namespace game {

// The floats the render code uses as 1 and 0.
inline constexpr uint32_t UnitConstant = kImageOne;
inline constexpr uint32_t ZeroConstant = kImageZero;

inline constexpr uint32_t kDrawParamConstants = kRenderHandlersImageData + 0xC00;
// A colour byte to a shader component (1/255).
inline constexpr uint32_t ColourScale = kDrawParamConstants + 0x00;
// Packet 36's factor scale: inputs 0..1 become factors -1..1 (2).
inline constexpr uint32_t kMeshFactorScale = kDrawParamConstants + 0x04;
// A shading channel to a colour byte (255).
inline constexpr uint32_t kShadeColourScale = kDrawParamConstants + 0x08;
// The field of view to the half angle of the perspective (0.5).
inline constexpr uint32_t kPerspectiveHalfAngle = kDrawParamConstants + 0x0C;
// The two entries of the perspective's depth remap: near at depth 1, far at
// depth 0 (1 and -1); the second also gives the vertical planes' z.
inline constexpr uint32_t kDepthRemapScale = kDrawParamConstants + 0x10;
inline constexpr uint32_t kDepthRemapFlip = kDrawParamConstants + 0x14;
// ShadeRecord defaults: the light colour, the ambient level and the two
// floats of paramD.
inline constexpr uint32_t kShadeLightDefault = kDrawParamConstants + 0x18;
inline constexpr uint32_t kShadeAmbientDefault = kDrawParamConstants + 0x1C;
inline constexpr uint32_t kShadeParamDDefault = kDrawParamConstants + 0x20;
// The sprites' texture LOD bias.
inline constexpr uint32_t kSpriteLodBias = kDrawParamConstants + 0x24;
// MeshDepth: the depth of radial-mesh vertices, the value of a fresh image
// slot's two floats, and the half that rounds the draw-slot selector.
inline constexpr uint32_t MeshDepth = kDrawParamConstants + 0x28;
// A unit colour channel to its byte (255), for the coloured line strip.
inline constexpr uint32_t ColourFloatScale = kDrawParamConstants + 0x2C;
inline constexpr uint32_t kDrawParamConstantsEnd = kDrawParamConstants + 0x30;

// Stands in for the data above: writes it at its guest addresses.
void WriteDrawParamConstants();

}  // namespace game
