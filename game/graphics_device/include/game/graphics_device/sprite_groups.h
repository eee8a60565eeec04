// The 2D sprite groups of render-command packets 14 to 17 and 21 to 23:
// their payloads, the vertices their handlers write and the handlers. Each
// packet is one immediate draw (BeginVertices, the vertices, EndVertices,
// both through the function table).
//
// The strip handlers (21 to 23) bind their own declaration and program and
// let the vertex shader carry their positions to clip space with the
// current draw context's matrices. The quad handlers (14 to 17) rely on the
// group state the packet group's begin hook bound, place every corner about
// a pivot on the processor and map screen pixels to clip space with
// SpriteTexelScale; they are reached through the function table, so that
// the host's sprite-group scopes can take their place.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// --- Vertices -----------------------------------------------------------------

struct SpriteVertexP {
  be<float> x, y, z, w;
};
static_assert(sizeof(SpriteVertexP) == 16);

struct SpriteVertexPC {
  be<float> x, y, z;
  be<uint32_t> colour;  // ARGB
};
static_assert(sizeof(SpriteVertexPC) == 16);

struct SpriteVertexPT {
  be<float> x, y, z, u, v;
};
static_assert(sizeof(SpriteVertexPT) == 20);

struct SpriteVertexPTC {
  be<float> x, y, z, u, v;
  be<uint32_t> colour;  // ARGB
};
static_assert(sizeof(SpriteVertexPTC) == 24);

// --- Payloads -----------------------------------------------------------------

// A screen position in pixels.
struct SpritePoint {
  be<float> x, y;
};
// A point of types 15 and 17: only the first 8 bytes count.
struct SpritePointSlot {
  SpritePoint point;
  uint8_t unused[8];
};
static_assert(sizeof(SpritePointSlot) == 16);
// Texels of the packet's (first) texture.
struct TexelPair {
  be<int16_t> u, v;
};
static_assert(sizeof(TexelPair) == 4);

// Type 14: n quads in one colour; 4n points (offset 12), then 4n texel
// pairs (offset 12 + 32n).
struct QuadGroupPacket {
  be<uint32_t> quadCount;
  be<uint32_t> colour;
  be<uint32_t> texture;
};
static_assert(sizeof(QuadGroupPacket) == 12);
inline constexpr uint32_t QuadGroupPacketBytes(uint32_t quads) { return 12 + 48 * quads; }

// Type 15: one quad with a colour per corner.
struct ColourQuadPacket {
  be<uint32_t> texture;
  be<uint32_t> cornerColours[4];
  uint8_t unused[12];
  SpritePointSlot points[4];
  TexelPair texels[4];
};
static_assert(sizeof(ColourQuadPacket) == 112);
static_assert(offsetof(ColourQuadPacket, points) == 32 && offsetof(ColourQuadPacket, texels) == 96);

// Type 16: one quad in one colour, turned about its pivot.
struct SpriteQuadPacket {
  be<uint32_t> colour;
  SpritePoint points[4];
  be<uint32_t> texture;
  TexelPair texels[4];
  SpritePoint pivot;
};
static_assert(sizeof(SpriteQuadPacket) == 64);
static_assert(offsetof(SpriteQuadPacket, texture) == 36 && offsetof(SpriteQuadPacket, pivot) == 56);

// Type 17: one quad in one colour over three textures.
struct TripleTextureQuadPacket {
  be<uint32_t> colour;
  uint8_t unused[12];
  SpritePointSlot points[4];
  be<uint32_t> textures[3];
  TexelPair texels[4];
  uint8_t unused2[4];
};
static_assert(sizeof(TripleTextureQuadPacket) == 112);
static_assert(offsetof(TripleTextureQuadPacket, textures) == 80 && offsetof(TripleTextureQuadPacket, texels) == 92);

// A position of types 21 and 23 (the fourth word is not read).
struct StripPosition {
  be<float> x, y, z;
  uint8_t unused[4];
};
static_assert(sizeof(StripPosition) == 16);

// Type 21: n positions (offset 16) in one colour.
struct FlatStripPacket {
  be<uint32_t> colour;
  be<uint32_t> vertexCount;
  uint8_t unused[8];
};
static_assert(sizeof(FlatStripPacket) == 16);

// Type 22: n vertices (offset 4) with float colours.
struct ColourStripVertex {
  be<float> x, y, z;
  be<float> red, green, blue, alpha;
};
static_assert(sizeof(ColourStripVertex) == 28);
struct ColourStripPacket {
  be<uint32_t> vertexCount;
};

// Type 23: n positions (offset 16), then n texture coordinates (offset
// 16 + 16n).
struct StripTexCoord {
  be<float> u, v;
  uint8_t unused[8];
};
static_assert(sizeof(StripTexCoord) == 16);
struct TexturedStripPacket {
  be<uint32_t> colour;
  be<uint32_t> vertexCount;
  be<uint32_t> texture;
  uint8_t unused[4];
};
static_assert(sizeof(TexturedStripPacket) == 16);

// --- Draw context -------------------------------------------------------------

// The DrawState of the current draw context (SetCurrentDrawContext), whose
// model matrix and view x projection matrix the strip handlers combine and
// whose model matrix the quad handlers apply. Row vectors.
uint32_t CurrentDrawTransform();

// --- Handlers -----------------------------------------------------------------

// Type 21: n positions in one colour, a triangle strip.
void DrawSpriteGroupA(uint32_t positions, uint32_t count, uint32_t colour);
// Type 22: n vertices with float colours, a triangle strip.
void DrawSpriteGroupB(uint32_t vertices, uint32_t count);
// Type 23: n positions with texture coordinates in one colour, a triangle
// strip over the texture.
void DrawSpriteGroupC(uint32_t positions, uint32_t tex_coords, uint32_t count, uint32_t colour, uint32_t texture);
// Types 14 and 16: n textured quads in one colour about the pivot (two
// floats; 0: the first point).
void DrawSpriteGroupD(uint32_t quad_count, uint32_t points, uint32_t texels, uint32_t colour, uint32_t texture,
                      uint32_t pivot);
// Type 15: one textured quad with corner colours.
void DrawSpriteGroupE(uint32_t point_slots, uint32_t texels, uint32_t corner_colours, uint32_t texture);
// Type 17: one quad in one colour over three textures.
void DrawSpriteGroupF(uint32_t point_slots, uint32_t texels, uint32_t colour, uint32_t texture0, uint32_t texture1,
                      uint32_t texture2);

// Where the game's code holds DrawSpriteGroupD, E and F; every caller calls
// them through the function table there.
inline constexpr uint32_t kDrawSpriteGroupDAddress = 0x8221FAE8;
inline constexpr uint32_t kDrawSpriteGroupEAddress = 0x8221FEF0;
inline constexpr uint32_t kDrawSpriteGroupFAddress = 0x822201E0;

// ColourConstant: pixel-shader register 0 = the colour's red, green, blue
// and alpha bytes times `scale`, written into the device's constant copy and
// marked changed (as SetPixelShaderConstantF would).
void SetColourConstant(uint32_t device, uint32_t colour, float scale);

void RegisterSpriteGroupRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
