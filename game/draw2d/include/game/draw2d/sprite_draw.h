// Screen element sprites: the sprite list of an element (entries, base
// quads, per-entry words and the three render-state indexes), the screen
// transform that rebuilds one entry's corners from its base quad, and the
// draw of a whole element in list order as quads and fans. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A fan entry's geometry: four arrays of n + 2 values and n, the number of
// triangles around vertex 0.
struct SpriteFanRecord {
  be<uint32_t> x;  // n + 2 floats
  be<uint32_t> y;  // n + 2 floats
  be<uint32_t> u;  // n + 2 words; their low 16 bits are sent
  be<uint32_t> v;  // n + 2 words
  be<int32_t> n;
};
static_assert(offsetof(SpriteFanRecord, n) == 16);
static_assert(sizeof(SpriteFanRecord) == 20);

// The race HUD's element builders call it PackDrawCommandWords.
inline constexpr uint32_t kInitElementSpriteListAddress = 0x82178418;
// Every game call of DrawHudSpriteGroups goes through the function table at
// this address, where the host's HUD draw override stands.
inline constexpr uint32_t kDrawHudSpriteGroupsAddress = 0x82178648;

// Fills the element's sprite-list words: the entries, their count and the
// texture table; new base quads (a copy of each entry's first 64 bytes) and
// per-entry words (0); the three state indexes -1. A count of 0 or less
// makes empty arrays.
void InitElementSpriteList(uint32_t element, uint32_t entries, int32_t count, uint32_t texture_table);
// out := in x diag(s0, s1, s2, 1) of the first three floats at `scale`.
void SetupScreenMatrix(uint32_t out, uint32_t in, uint32_t scale);
// Rebuilds entry `index`'s corners from its base quad: scaled about the
// pivot, turned by the angle, with the pivot placed at the position.
// Nothing for an index outside the entries or an element without base
// quads.
void BuildScreenTransform(uint32_t element, int32_t index, float angle, float pivot_x, float pivot_y, float scale_x,
                          float scale_y, float position_x, float position_y);

// Draws every visible entry of the element in list order, with the render
// states its three indexes place; draw mode 3 before, 5 after.
void DrawHudSpriteGroups(uint32_t element);
// One textured quad from four corners, their texel words and a colour.
void EmitSpriteQuads(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, int32_t u0,
                     int32_t u1, int32_t u2, int32_t u3, int32_t v0, int32_t v1, int32_t v2, int32_t v3, float red,
                     float green, float blue, float alpha, uint32_t texture);
// One fan of n triangles from four arrays of n + 2 values; nothing when
// n + 2 is 0 or less or the arrays would not fit 32-bit sizes (logged).
void DrawSpriteFan(uint32_t xs, uint32_t ys, uint32_t us, uint32_t vs, int32_t n, float red, float green, float blue,
                   float alpha, uint32_t texture);

void RegisterSpriteDrawRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
