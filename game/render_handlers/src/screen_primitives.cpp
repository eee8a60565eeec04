/*
 * Draws two-dimensional primitives: line and triangle strips, flat, textured, projective and
 * rotated rectangles, textured strips and a transformed quad. Each draw sets the colour constant
 * and shader pair, and a texture where it has one, then asks the device for vertex space, fills it
 * in guest memory and ends the batch. Points in 16-bit screen pixels go through ClipMapping, while
 * DrawQuadListCommand does its own mapping from float corners and the current target size. The
 * scale factors live in guest memory, and WriteScreenPrimitiveImageData has to store its four
 * before the draws that load them.
 */
#include "game/render_handlers/screen_primitives.h"

#include <array>
#include <bit>
#include <cmath>

#include "console/d3d.h"
#include "console/d3d_extension.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

using handler_internal::Device;

// Pixel-shader constant 0 := the colour's bytes times ColourByteScale.
void SetDrawColour(uint32_t device, uint32_t colour) {
  SetColourConstant(device, colour, Load<float>(kColourByteScale));
}

// Returns the guest address for count vertices of stride bytes each, or 0 when there is no space.
// The draws skip their writes on 0 but still call EndImmediate.
uint32_t BeginImmediate(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride) {
  return CallGuest<uint32_t>(console::BeginVerticesAddress(), device, primitive, count, stride);
}
void EndImmediate(uint32_t device) { CallGuest(console::EndVerticesAddress(), device); }

struct ClipPoint {
  float x, y, z;
};

// Screen pixels and 16-bit depths to clip space: x to the right from -1, y
// downwards from 1.
class ClipMapping {
 public:
  ClipMapping()
      : unit_(ScreenUnit()),
        to_x_(Load<float>(kPixelToClipX)),
        to_y_(Load<float>(kPixelToClipY)),
        depth_(Load<float>(kDepthUnitScale)) {}
  ClipPoint Map(uint32_t point) const {
    auto p = GuestRef<ScreenPoint>(point);
    // The fields are reinterpreted as signed, so 0xFFFF is -1 and points may lie left of or above
    // the screen.
    const float x = float(int16_t(p->x)), y = float(int16_t(p->y)), z = float(int16_t(p->z));
    // With a unit of 1, pixel (0, 0) maps to (-1, 1). Negating the whole y result turns y * to_y_
    // - 1 into 1 - y * to_y_, which flips the axis.
    return {std::fmaf(x, to_x_, -unit_), -std::fmaf(y, to_y_, -unit_), z * depth_};
  }
  float unit() const { return unit_; }

 private:
  float unit_, to_x_, to_y_, depth_;
};

// Groups 1 and 6: `count` points, W = ScreenUnit.
void DrawFlatStrip(uint32_t primitive, uint32_t points, uint32_t count, uint32_t colour) {
  const uint32_t device = Device();
  SetDrawColour(device, colour);
  BindDeclarationAndProgram(device, 0, 0);
  const uint32_t space = BeginImmediate(device, primitive, count, sizeof(SpriteVertexP));
  if (space != 0) {
    const ClipMapping map;
    for (uint32_t i = 0; i < count; ++i) {
      const ClipPoint c = map.Map(points + uint32_t(sizeof(ScreenPoint)) * i);
      auto v = GuestRef<SpriteVertexP>(space + uint32_t(sizeof(SpriteVertexP)) * i);
      v->x = c.x;
      v->y = c.y;
      v->z = c.z;
      v->w = map.unit();
    }
  }
  EndImmediate(device);
}

// The four corners of a rectangle of two points, in drawing order; each takes
// its depth from the point whose x it shares.
std::array<ClipPoint, 4> RectangleCorners(uint32_t corners) {
  // Points (10, 20) and (110, 70) give the corners (10, 20), (110, 20), (110, 70) and (10, 70), in
  // pixels before mapping. The order runs round the outline, as a quad list needs.
  const ClipMapping map;
  const ClipPoint p0 = map.Map(corners), p1 = map.Map(corners + uint32_t(sizeof(ScreenPoint)));
  return {{{p0.x, p0.y, p0.z}, {p1.x, p0.y, p1.z}, {p1.x, p1.y, p1.z}, {p0.x, p1.y, p0.z}}};
}

// What sets the textured rectangles apart.
struct TexturedRectangle {
  // The stride has to match the declaration and cover the 12 position bytes plus whatever the
  // write callback stores for a vertex.
  uint32_t stride, declaration, program;
};
constexpr TexturedRectangle kRectangleUV{sizeof(SpriteVertexPT), 1, 2};
constexpr TexturedRectangle kRectangleSTQ{sizeof(SpriteVertexPSTQ), 57, 3};
constexpr TexturedRectangle kRectangleRotated{sizeof(SpriteVertexPT), 1, 4};

// Groups 3 to 5: colour, texture, declaration and program, sampler 0's mip
// filter and LOD bias (and whatever `extra_state` adds), the four vertices
// (`write` fills vertex i at its address after x, y, z), then sampler 0's
// mip filter and bias back to none and 0.
template <typename Extra, typename Write>
void DrawTexturedRectangle(const TexturedRectangle& kind, uint32_t corners, uint32_t colour, uint32_t texture,
                           float lod_bias, Extra extra_state, Write write) {
  const uint32_t device = Device();
  SetDrawColour(device, colour);
  SetTextureForDraw(texture, 0);
  BindDeclarationAndProgram(device, kind.declaration, kind.program);
  SetDeviceSamplerState(device, 0, kMipFilterState, kFilterLinear);
  // Sampler states are 32-bit words, so the bias travels as the float's bit pattern; converting
  // -0.5 to an integer would lose it.
  SetDeviceSamplerState(device, 0, kMipLodBiasState, std::bit_cast<uint32_t>(lod_bias));
  extra_state(device);
  const uint32_t space = BeginImmediate(device, console::kPrimitiveQuadList, 4, kind.stride);
  if (space != 0) {
    const std::array<ClipPoint, 4> quad = RectangleCorners(corners);
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t at = space + kind.stride * i;
      Store<float>(at, quad[i].x);
      Store<float>(at + 4, quad[i].y);
      Store<float>(at + 8, quad[i].z);
      write(i, at + 12);
    }
  }
  EndImmediate(device);
  // Draws such as DrawSpriteGroup7 do not set these states themselves, so a linear mip filter or a
  // bias left here would carry over into them.
  SetDeviceSamplerState(device, 0, kMipFilterState, kMipFilterNone);
  SetDeviceSamplerState(device, 0, kMipLodBiasState, 0);
}

void NoExtraState(uint32_t) {}

}  // namespace

// Fills guest constants that the draws load each time: the mean factor for group 4, the pixel
// offsets for group 7 and the y span for DrawQuadListCommand.
void WriteScreenPrimitiveImageData() {
  Store<float>(kCornerMeanFactor, 0.5f);
  // Half a pixel of a 1280 x 720 screen in clip space, to the left and up.
  Store<float>(kPixelOffsetX, 1.0f / 1280);
  Store<float>(kPixelOffsetY, -1.0f / 720);
  // Negative because screen y grows downwards: on a target 720 high, y = 360 gives 360 * (-2 /
  // 720) + 1 = 0, the middle.
  Store<float>(kClipSpanY, -2.0f);
}

ScreenSize CurrentScreenSize() {
  const uint32_t extent = GraphicsGlobals()->TargetExtent;
  if (extent == 0) return {0, 0};
  auto e = GuestRef<TargetExtent>(extent);
  return {int32_t(uint32_t(e->width)), int32_t(uint32_t(e->height))};
}

void DrawSpriteGroup1(uint32_t points, uint32_t count, uint32_t colour) {
  DrawFlatStrip(console::kPrimitiveLineStrip, points, count, colour);
}

// Each point after the second adds one triangle, so 4 points in zigzag order make a rectangle.
void DrawSpriteGroup6(uint32_t points, uint32_t count, uint32_t colour) {
  DrawFlatStrip(console::kPrimitiveTriangleStrip, points, count, colour);
}

void DrawSpriteGroup2(uint32_t corners, uint32_t colour) {
  const uint32_t device = Device();
  SetDrawColour(device, colour);
  BindDeclarationAndProgram(device, 0, 0);
  const uint32_t space = BeginImmediate(device, console::kPrimitiveQuadList, 4, sizeof(SpriteVertexP));
  if (space != 0) {
    const std::array<ClipPoint, 4> quad = RectangleCorners(corners);
    const float unit = ScreenUnit();
    for (uint32_t i = 0; i < 4; ++i) {
      auto v = GuestRef<SpriteVertexP>(space + uint32_t(sizeof(SpriteVertexP)) * i);
      v->x = quad[i].x;
      v->y = quad[i].y;
      v->z = quad[i].z;
      v->w = unit;
    }
  }
  EndImmediate(device);
}

void DrawSpriteGroup3(uint32_t corners, uint32_t coordinates, uint32_t colour, uint32_t texture, float lod_bias) {
  // {uL, vT, uR, vB}: the corners take (uL, vT), (uR, vT), (uR, vB), (uL, vB).
  constexpr uint32_t kU[4] = {0, 2, 2, 0}, kV[4] = {1, 1, 3, 3};
  DrawTexturedRectangle(kRectangleUV, corners, colour, texture, lod_bias, &NoExtraState,
                        [&](uint32_t i, uint32_t at) {
                          // Copied without scaling by the texture size, unlike in
                          // DrawSpriteGroup7; corner 2 takes floats 2 and 3, uR and vB.
                          Store<float>(at, Load<float>(coordinates + 4 * kU[i]));
                          Store<float>(at + 4, Load<float>(coordinates + 4 * kV[i]));
                        });
}

void DrawSpriteGroup4(uint32_t corners, uint32_t coordinates, uint32_t colour, uint32_t texture, float lod_bias) {
  // {sL, tT, qA, sR, tB, qB}; the off-diagonal corners take the mean factor
  // times qA + qB as q.
  const float c[6] = {Load<float>(coordinates), Load<float>(coordinates + 4), Load<float>(coordinates + 8),
                      Load<float>(coordinates + 12), Load<float>(coordinates + 16), Load<float>(coordinates + 20)};
  // With the factor 0.5, qA = 1 and qB = 3 give 2 at the top right and bottom left corners.
  const float q_mean = Load<float>(kCornerMeanFactor) * (c[2] + c[5]);
  const float stq[4][3] = {{c[0], c[1], c[2]}, {c[3], c[1], q_mean}, {c[3], c[4], c[5]}, {c[0], c[4], q_mean}};
  DrawTexturedRectangle(kRectangleSTQ, corners, colour, texture, lod_bias, &NoExtraState,
                        [&](uint32_t i, uint32_t at) {
                          for (uint32_t k = 0; k < 3; ++k) Store<float>(at + 4 * k, stq[i][k]);
                        });
}

void DrawSpriteGroup5(uint32_t corners, uint32_t angles, uint32_t colour, uint32_t texture, float lod_bias) {
  const float zero = ScreenZero(), unit = ScreenUnit();
  // The coordinates cover the whole texture whatever the angles are; the angles reach only the
  // pixel constants, not the vertices.
  const float uv[4][2] = {{zero, zero}, {unit, zero}, {unit, unit}, {zero, unit}};
  const float a0 = Load<float>(angles), a1 = Load<float>(angles + 4), a2 = Load<float>(angles + 8);
  GuestStackFrame frame;
  // Four rows of 16 bytes. The frame has to stay open until DrawTexturedRectangle returns, since
  // its callback writes and uploads the rows.
  const uint32_t rows = frame.Allocate(64);
  DrawTexturedRectangle(
      kRectangleRotated, corners, colour, texture, lod_bias,
      [&](uint32_t device) {
        console::ExtensionVectorHelper(rows, a1, a0, a2);
        // Starts at constant 1, since constant 0 already holds the draw colour.
        console::SetPixelShaderConstantF(device, 1, rows, 4);
      },
      [&](uint32_t i, uint32_t at) {
        Store<float>(at, uv[i][0]);
        Store<float>(at + 4, uv[i][1]);
      });
}

// The texels are two signed 16-bit values per point, u then v, divided here by the texture's size.
// A u of 64 on a texture 256 wide becomes 0.25 when the unit is 1.
void DrawSpriteGroup7(uint32_t points, uint32_t texels, uint32_t count, uint32_t colour, uint32_t texture) {
  const uint32_t device = Device();
  SetDrawColour(device, colour);
  SetTextureForDraw(texture, 0);
  BindDeclarationAndProgram(device, 1, 2);
  const float unit = ScreenUnit();
  const float per_u = unit / float(GetTextureWidth(texture, 0)), per_v = unit / float(GetTextureHeight(texture, 0));
  const uint32_t space = BeginImmediate(device, console::kPrimitiveTriangleStrip, count, sizeof(SpriteVertexPT));
  if (space != 0) {
    const ClipMapping map;
    const float offset_x = Load<float>(kPixelOffsetX), offset_y = Load<float>(kPixelOffsetY);
    for (uint32_t i = 0; i < count; ++i) {
      const ClipPoint c = map.Map(points + uint32_t(sizeof(ScreenPoint)) * i);
      auto v = GuestRef<SpriteVertexPT>(space + uint32_t(sizeof(SpriteVertexPT)) * i);
      v->x = c.x - offset_x;
      v->y = c.y - offset_y;
      v->z = c.z;
      v->u = float(Load<int16_t>(texels + 4 * i)) * per_u;
      v->v = float(Load<int16_t>(texels + 4 * i + 2)) * per_v;
    }
  }
  EndImmediate(device);
}

void DrawQuadListCommand(uint32_t corners, uint32_t colour) {
  const uint32_t device = Device();
  SetDrawColour(device, colour);
  BindDeclarationAndProgram(device, 0, 0);
  // The first corner is the pivot: the matrix acts on offsets from it, and it is added back
  // afterwards, so a pure rotation leaves that corner where it was.
  const float x0 = Load<float>(corners), y0 = Load<float>(corners + 4);
  float m[4][4];
  auto state = GuestRef<DrawState>(CurrentDrawTransform());
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) m[r][c] = state->model[4 * r + c];
  }
  const ScreenSize size = CurrentScreenSize();
  const float sx = Load<float>(kClipSpanX) / float(size.width), sy = Load<float>(kClipSpanY) / float(size.height);
  const float unit = ScreenUnit(), zero = ScreenZero();
  float clip[4][2];
  for (uint32_t i = 0; i < 4; ++i) {
    // Corners are 16 bytes apart, but only x and y are read.
    const uint32_t corner = corners + 16 * i;
    const float d[3] = {Load<float>(corner) - x0, Load<float>(corner + 4) - y0, zero};
    float p[2];
    // Row-vector product with the translation in row 3. d[2] is zero, so row 2 adds nothing.
    for (uint32_t c = 0; c < 2; ++c) p[c] = d[0] * m[0][c] + d[1] * m[1][c] + d[2] * m[2][c] + m[3][c];
    const float px = p[0] + x0, py = p[1] + y0;
    clip[i][0] = std::fmaf(px, sx, -unit);
    clip[i][1] = std::fmaf(py, sy, unit);
  }
  const uint32_t space = BeginImmediate(device, console::kPrimitiveQuadList, 4, sizeof(SpriteVertexP));
  if (space != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      auto v = GuestRef<SpriteVertexP>(space + uint32_t(sizeof(SpriteVertexP)) * i);
      v->x = clip[i][0];
      v->y = clip[i][1];
      v->z = zero;
      v->w = unit;
    }
  }
  EndImmediate(device);
}

}  // namespace game
