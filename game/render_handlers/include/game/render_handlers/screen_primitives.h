// The screen-space primitives of packets 6 to 13: flat line and triangle
// strips and rectangles, textured rectangles and strips (DrawSpriteGroup1 to
// 7) and the flat quadrilateral turned by the draw state (DrawQuadListCommand).
// Each is one immediate draw: the colour into pixel-shader constant 0, its own
// declaration and program (and texture; declaration n and program n are
// entries of the graphics manager's VertexDeclarationTable and ShaderLibrary,
// its VertexDeclarationSet and ShaderProgramSet), BeginVertices, vertices in clip
// space, EndVertices, both through the function table. Every vertex format
// starts with the clip-space x as a float, which the host's widescreen fix
// relies on. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// Vertex formats of the rectangles of groups 3 and 4 (group 2 and the
// strips use SpriteVertexP, groups 3, 5 and 7 SpriteVertexPT).
struct SpriteVertexPSTQ {
  be<float> x, y, z, s, t, q;
};
static_assert(sizeof(SpriteVertexPSTQ) == 24);

// A screen point of packets 6 to 12: pixels (y downwards) and a depth in
// units of DepthUnitScale.
struct ScreenPoint {
  be<int16_t> x, y, z;
};
static_assert(sizeof(ScreenPoint) == 6);

// The 2D constants of the game image that the graphics manager's data does
// not hold (floats): the q factor of the off-diagonal corners of group 4
// (CornerMeanFactor), the sub-pixel shift of the textured strip
// (PixelOffsetX, PixelOffsetY) and the span of clip space over the screen
// height (ClipSpanY).
inline constexpr uint32_t kCornerMeanFactor = kRenderHandlersImageData + 0x400;
inline constexpr uint32_t kPixelOffsetX = kRenderHandlersImageData + 0x404;
inline constexpr uint32_t kPixelOffsetY = kRenderHandlersImageData + 0x408;
inline constexpr uint32_t kClipSpanY = kRenderHandlersImageData + 0x40C;
inline constexpr uint32_t kScreenPrimitiveImageDataEnd = kRenderHandlersImageData + 0x410;
// Stands in for them, with the values that fit a 1280 x 720 screen.
void WriteScreenPrimitiveImageData();

// The screen width and height in pixels: the graphics manager's screen size
// record (ScreenSizeRecord, its TargetExtent; 0 x 0 before it was made).
struct ScreenSize {
  int32_t width, height;
};
ScreenSize CurrentScreenSize();

// Packet 6: `count` points as a line strip; packet 11 the same as a triangle
// strip. Position-w vertices, declaration 0, program 0.
void DrawSpriteGroup1(uint32_t points, uint32_t count, uint32_t colour);
void DrawSpriteGroup6(uint32_t points, uint32_t count, uint32_t colour);
// Packet 7: the rectangle of two corner points, flat.
void DrawSpriteGroup2(uint32_t corners, uint32_t colour);
// Packet 8: the rectangle with texture coordinates {uL, vT, uR, vB}.
void DrawSpriteGroup3(uint32_t corners, uint32_t coordinates, uint32_t colour, uint32_t texture, float lod_bias);
// Packet 9: the rectangle with projective coordinates {sL, tT, qA, sR, tB, qB}.
void DrawSpriteGroup4(uint32_t corners, uint32_t coordinates, uint32_t colour, uint32_t texture, float lod_bias);
// Packet 10: the rectangle over the whole texture, its pixel shader given
// the rotation of three angles as constants 1 to 4.
void DrawSpriteGroup5(uint32_t corners, uint32_t angles, uint32_t colour, uint32_t texture, float lod_bias);
// Packet 12: a textured triangle strip; the texel coordinates (two s16
// each) follow the points.
void DrawSpriteGroup7(uint32_t points, uint32_t texels, uint32_t count, uint32_t colour, uint32_t texture);
// Packet 13: four corners (16 bytes apart, x and y floats in pixels) turned,
// scaled and moved about the first by the current DrawState's model matrix.
void DrawQuadListCommand(uint32_t corners, uint32_t colour);

}  // namespace game
