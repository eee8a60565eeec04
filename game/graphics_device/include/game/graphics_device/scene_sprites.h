// The 3D views' scene sprites and overlay quad.
//
// Ground sprites: for each scene object of a node list, one flat textured
// square in the object's local x-z plane (from Klo to Khi, at y 0), scaled
// by the object's size, moved by its offset, turned by its three angles and
// placed at its position, with a slope-scaled depth bias worked out for each
// square from its depth in view space. A pass opens with
// BeginSceneSpritePass, draws any number of sprites with
// DrawSceneObjectSprites and closes with EndSceneSpritePass.
//
// The overlay: one textured, untinted rectangle in pixels of the current
// viewport, drawn straight into clip space with alpha test and alpha
// blending off.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// SpriteDepthBiasScale: the bias scale of the current pass (a float of our
// data block).
inline constexpr uint32_t kSpriteDepthBiasScaleAddress = kGraphicsDeviceDataBlock + 0x0F40;
inline rex::GuestRef<be<float>> SpriteDepthBiasScale() { return GuestRef<be<float>>(kSpriteDepthBiasScaleAddress); }

// Pixel-shader registers of the pass: the tint, and the size pair (s,
// 1 / s^2, 0, 0).
inline constexpr uint32_t kSpriteTintRegister = 30;
inline constexpr uint32_t kSpriteSizeRegister = 31;

// Depth writes off, depth bias `bias_scale`, declaration 1 and program 10,
// the tint from the ARGB colour, stencil on with function 2.
void BeginSceneSpritePass(uint32_t colour, float bias_scale);
// One sprite of the texture entry `texture` (0: nothing is drawn and no
// state changes). `position` is the address of the object's position (three
// floats), `angles` of its three angles, `size` and `offset` of its size and
// offset pairs (two floats each, x and z); `unused` is not read. The world
// matrix is identity x diag(size x, 1, size z) x T(offset x, 0, offset z) x
// R(angles) x T(position), handed to the current draw context's DrawState;
// `size_value` is the sprite size of the size pair.
void DrawSceneObjectSprites(uint32_t texture, uint32_t position, uint32_t unused, uint32_t angles, uint32_t size,
                            uint32_t offset, float size_value);
// Stencil off (function 7), depth bias 0, depth writes on.
void EndSceneSpritePass();

// The rectangle (x, y, width, height) in pixels from the viewport's top-left,
// with u from ua (left) to ub (right) and v from va (top) to vb (bottom), of
// the texture in the first word of `texture` (none when it is 0). Only the
// viewport's size enters; alpha test and alpha blending are on afterwards.
void DrawViewOverlay(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, float ua, float va,
                     float ub, float vb);

}  // namespace game
