/*
 * Draws sprites as immediate vertices in two families that share one pattern: set up, reserve
 * vertex space, write it if there is any, submit. Groups A to C draw triangle strips through
 * BeginStrip and EndStrip, which transform by the current draw state on the GPU and bind their own
 * program. Groups D to F draw quads whose corners MapCorner places on the CPU; they bind textures
 * but no declaration or program, so the caller must have bound those. The current DrawState must
 * be valid before either family runs.
 */
#include "game/graphics_device/sprite_groups.h"

#include <array>
#include <cstdint>
#include <limits>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_handlers/texture_queries.h"
#include "graphics_internal.h"
#include "rex/ppc/guest_call.h"

namespace game {

using graphics_internal::CurrentDevice;
using graphics_internal::ReserveVertices;
using graphics_internal::SubmitVertices;
using graphics_internal::kCullCounterClockwise;
using graphics_internal::kCullModeState;
using graphics_internal::kCullNone;
using graphics_internal::SetDeviceRenderState;

namespace {

float Unit() { return Load<float>(kImageOne); }

// --- Strip handlers -------------------------------------------------------------

// What sets a strip handler apart: its vertex stride, declaration and
// program, and whether it has a colour constant and a texture.
struct StripKind {
  uint32_t stride, declaration, program;
  bool coloured, textured;
};
// The colour strip has neither constant nor texture, because each of its vertices carries a
// colour. A stride must agree with the vertex type its handler writes, or the vertices would be
// misread.
constexpr StripKind kFlatStrip{sizeof(SpriteVertexP), 0, 8, true, false};
constexpr StripKind kColourStrip{sizeof(SpriteVertexPC), 55, 9, false, false};
constexpr StripKind kTexturedStrip{sizeof(SpriteVertexPT), 1, 5, true, true};

// M = model x viewProjection of the current DrawState into vertex-shader
// constants 0-3, culling off, the texture on sampler 0, declaration and
// program, the colour constant, then the reservation of `count` vertices.
uint32_t BeginStrip(uint32_t device, const StripKind& kind, uint32_t count, uint32_t colour, uint32_t texture) {
  auto t = GuestRef<DrawState>(CurrentDrawTransform());
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) {
      // Row i of the model times column j of viewProjection. For i = 1 and j = 2 this adds
      // model[4] * vp[2], model[5] * vp[6], model[6] * vp[10] and model[7] * vp[14]. The additions
      // run in a fixed order, and changing it could alter the rounding.
      float sum = float(t->model[4 * i]) * float(t->viewProjection[j]);
      for (uint32_t k = 1; k < 4; ++k) sum += float(t->model[4 * i + k]) * float(t->viewProjection[4 * k + j]);
      Store<float>(graphics_internal::kScratchMatrix + 16 * i + 4 * j, sum);
    }
  }
  console::SetVertexShaderConstantF(device, 0, graphics_internal::kScratchMatrix, 4);
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  if (kind.textured) SetTextureForDraw(texture, 0);
  BindDeclarationAndProgram(device, kind.declaration, kind.program);
  if (kind.coloured) SetColourConstant(device, colour, Load<float>(kByteToColourScale));
  // May return 0 when no space is available. The caller then skips its writes but must still call
  // EndStrip.
  return ReserveVertices(device, console::kPrimitiveTriangleStrip, count, kind.stride);
}

// Submits the strip and turns counter-clockwise culling on again. It has to run on the failure
// path too, or culling would stay off for later draws.
void EndStrip(uint32_t device) {
  SubmitVertices(device);
  SetDeviceRenderState(device, kCullModeState, kCullCounterClockwise);
}

// A float colour component as a byte: truncated toward zero (NaN 0, the
// 64-bit limits beyond them), low 8 bits.
uint32_t ComponentByte(float component, float scale) {
  const float scaled = component * scale;
  int64_t whole = 0;
  // NaN and out-of-range values are caught first, because converting them to an integer is
  // undefined in C++.
  if (scaled != scaled) {
    whole = 0;
  } else if (scaled >= 9223372036854775807.0f) {
    whole = std::numeric_limits<int64_t>::max();
  } else if (scaled <= -9223372036854775808.0f) {
    whole = std::numeric_limits<int64_t>::min();
  } else {
    whole = int64_t(scaled);
  }
  return uint32_t(uint64_t(whole) & 0xFF);
}

// --- Quad handlers --------------------------------------------------------------

// Corner placement and mapping: the texel scales of the (first) texture,
// the pivot, the primary matrix and SpriteTexelScale.
struct QuadMapping {
  float tu, tv;
  float px, py;
  float depth, unit;
  float m[4][4];
  float ox, oy, sx, sy;
};

// Gathers once what each corner of a batch needs, so that MapCorner reads only the point and texel
// from guest memory. Both texture dimensions must be nonzero.
QuadMapping MakeQuadMapping(uint32_t texture, float px, float py) {
  QuadMapping q{};
  q.unit = Unit();
  q.depth = Load<float>(kSpriteDepth);
  // One texel in texture coordinates: in a texture 128 wide, texel 32 becomes 32 / 128 = 0.25.
  q.tu = q.unit / float(GetTextureWidth(texture, 0));
  q.tv = q.unit / float(GetTextureHeight(texture, 0));
  q.px = px;
  q.py = py;
  auto t = GuestRef<DrawState>(CurrentDrawTransform());
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) q.m[i][j] = t->model[4 * i + j];
  }
  auto s = GuestRef<SpriteTexelScale>(SpriteTexelScaleAddress());
  q.ox = s->xOffset;
  q.oy = s->yOffset;
  q.sx = s->xScale;
  q.sy = s->yScale;
  return q;
}

struct MappedCorner {
  float x, y, u, v;
};

// The corner at pixel (x, y) with texels (u, v): placed about the pivot by
// the primary matrix (no perspective division), mapped to clip space, its
// texels scaled to texture coordinates.
MappedCorner MapCorner(const QuadMapping& q, uint32_t point, uint32_t texel) {
  const float dx = Load<float>(point) - q.px, dy = Load<float>(point + 4) - q.py;
  float placed[2];
  // The point is taken relative to the pivot, with the sprite depth as its z and row 3 as the
  // translation. With pivot (100, 50), point (110, 50) and a matrix that only doubles x, the
  // offset (10, 0) becomes (20, 0) and the corner lands at (120, 50).
  for (uint32_t c = 0; c < 2; ++c) placed[c] = dx * q.m[0][c] + dy * q.m[1][c] + q.depth * q.m[2][c] + q.m[3][c];
  const float x = placed[0] + q.px, y = placed[1] + q.py;
  MappedCorner corner;
  corner.x = (x * q.sx - q.unit) - q.ox;
  // y is not negated here, so the sign of sy decides whether larger y goes up or down on screen.
  corner.y = (y * q.sy + q.unit) - q.oy;
  // Texels are signed 16-bit pairs, four bytes per corner, so negative coordinates keep their
  // sign.
  corner.u = float(Load<int16_t>(texel)) * q.tu;
  corner.v = float(Load<int16_t>(texel + 2)) * q.tv;
  return corner;
}

void WriteQuadVertex(uint32_t at, const MappedCorner& c, float depth) {
  graphics_internal::WriteSpriteVertexPT(at, c.x, c.y, depth, c.u, c.v);
}

// One quad of point slots (16 bytes apart) turned about its first corner.
std::array<MappedCorner, 4> MapSlotQuad(uint32_t texture, uint32_t point_slots, uint32_t texels) {
  const QuadMapping q = MakeQuadMapping(texture, Load<float>(point_slots), Load<float>(point_slots + 4));
  std::array<MappedCorner, 4> corners;
  for (uint32_t i = 0; i < 4; ++i) {
    // Points advance by a whole slot but texels by four bytes; only the first two floats of each
    // slot are read.
    corners[i] = MapCorner(q, point_slots + uint32_t(sizeof(SpritePointSlot)) * i, texels + 4 * i);
  }
  return corners;
}

}  // namespace

// Follows the current context pointer afresh on each call, so the result changes with the context
// and should not be kept across a switch.
uint32_t CurrentDrawTransform() {
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  return GuestRef<DrawContext>(context)->drawState;
}

// Unpacks a colour with alpha in its top byte into pixel constant 0 as red, green, blue, alpha.
// The scale is applied to each byte alike.
void SetColourConstant(uint32_t device, uint32_t colour, float scale) {
  SetPixelConstant(device, 0, float((colour >> 16) & 0xFF) * scale, float((colour >> 8) & 0xFF) * scale,
                   float(colour & 0xFF) * scale, float(colour >> 24) * scale);
}

// Draws a strip in a single colour. The count is of vertices, so 4 positions make two triangles.
void DrawSpriteGroupA(uint32_t positions, uint32_t count, uint32_t colour) {
  const uint32_t device = CurrentDevice();
  const uint32_t space = BeginStrip(device, kFlatStrip, count, colour, 0);
  if (space != 0) {
    const float unit = Unit();
    for (uint32_t i = 0; i < count; ++i) {
      auto p = GuestRef<StripPosition>(positions + uint32_t(sizeof(StripPosition)) * i);
      auto v = GuestRef<SpriteVertexP>(space + uint32_t(sizeof(SpriteVertexP)) * i);
      v->x = p->x;
      v->y = p->y;
      v->z = p->z;
      // Positions carry no w, so it is filled in with the unit value.
      v->w = unit;
    }
  }
  EndStrip(device);
}

void DrawSpriteGroupB(uint32_t vertices, uint32_t count) {
  const uint32_t device = CurrentDevice();
  // The zeros stand in for colour and texture, which BeginStrip ignores for this kind.
  const uint32_t space = BeginStrip(device, kColourStrip, count, 0, 0);
  if (space != 0) {
    const float scale = Load<float>(kColourToByteScale);
    for (uint32_t i = 0; i < count; ++i) {
      auto p = GuestRef<ColourStripVertex>(vertices + uint32_t(sizeof(ColourStripVertex)) * i);
      auto v = GuestRef<SpriteVertexPC>(space + uint32_t(sizeof(SpriteVertexPC)) * i);
      v->x = p->x;
      v->y = p->y;
      v->z = p->z;
      // Packs four float components into one word, alpha in the top byte, then red, green and
      // blue.
      v->colour = ComponentByte(p->alpha, scale) << 24 | ComponentByte(p->red, scale) << 16 |
                  ComponentByte(p->green, scale) << 8 | ComponentByte(p->blue, scale);
    }
  }
  EndStrip(device);
}

// Positions and texture coordinates come from two parallel arrays that must each hold count
// entries.
void DrawSpriteGroupC(uint32_t positions, uint32_t tex_coords, uint32_t count, uint32_t colour, uint32_t texture) {
  const uint32_t device = CurrentDevice();
  const uint32_t space = BeginStrip(device, kTexturedStrip, count, colour, texture);
  if (space != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      auto p = GuestRef<StripPosition>(positions + uint32_t(sizeof(StripPosition)) * i);
      auto c = GuestRef<StripTexCoord>(tex_coords + uint32_t(sizeof(StripTexCoord)) * i);
      auto v = GuestRef<SpriteVertexPT>(space + uint32_t(sizeof(SpriteVertexPT)) * i);
      v->x = p->x;
      v->y = p->y;
      v->z = p->z;
      v->u = c->u;
      v->v = c->v;
    }
  }
  EndStrip(device);
}

// Draws any number of quads with one texture, one colour and one pivot. All corners are mapped
// into temporary arrays first and copied to the vertex space once it is reserved.
void DrawSpriteGroupD(uint32_t quad_count, uint32_t points, uint32_t texels, uint32_t colour, uint32_t texture,
                      uint32_t pivot) {
  const uint32_t device = CurrentDevice();
  SetTextureForDraw(texture, 0);
  SetColourConstant(device, colour, Load<float>(kByteToColourScale));
  // Computed in 64 bits because four times the count can wrap: 0x40000001 quads would come out as
  // 4 corners in 32 bits and pass the size test.
  const uint64_t corners = uint64_t{quad_count} * 4;
  // Corners whose vertices cannot fit the immediate vertex space are not
  // computed: the device refuses the reservation and nothing is written.
  const bool fits = corners * sizeof(SpriteVertexPT) <= console::kImmediateVertexBytes;
  // An oversized count is capped, not wrapped, so the reservation still sees a huge request.
  const uint32_t count = corners <= UINT32_MAX ? uint32_t(corners) : UINT32_MAX;
  uint32_t positions = 0, coords = 0;
  if (fits) {
    positions = console::OperatorNew(16 * count);
    coords = console::OperatorNew(8 * count);
    // Without a pivot of its own, the whole batch turns about the first corner of the first quad,
    // not each quad about its own.
    const uint32_t pivot_point = pivot != 0 ? pivot : points;
    const QuadMapping q = MakeQuadMapping(texture, Load<float>(pivot_point), Load<float>(pivot_point + 4));
    for (uint32_t i = 0; i < count; ++i) {
      // Points here are packed 8 bytes apart, unlike the 16-byte slots that groups E and F take.
      const MappedCorner c = MapCorner(q, points + 8 * i, texels + 4 * i);
      Store<float>(positions + 16 * i, c.x);
      Store<float>(positions + 16 * i + 4, c.y);
      Store<float>(positions + 16 * i + 8, q.depth);
      Store<float>(positions + 16 * i + 12, q.unit);
      Store<float>(coords + 8 * i, c.u);
      Store<float>(coords + 8 * i + 4, c.v);
    }
  }
  const uint32_t space = ReserveVertices(device, console::kPrimitiveQuadList, count, sizeof(SpriteVertexPT));
  // Without fits the temporary arrays were not allocated and their addresses are 0, so they must
  // not be read.
  if (space != 0 && fits) {
    for (uint32_t i = 0; i < count; ++i) {
      const MappedCorner c{Load<float>(positions + 16 * i), Load<float>(positions + 16 * i + 4),
                           Load<float>(coords + 8 * i), Load<float>(coords + 8 * i + 4)};
      WriteQuadVertex(space + uint32_t(sizeof(SpriteVertexPT)) * i, c, Load<float>(positions + 16 * i + 8));
    }
  }
  SubmitVertices(device);
  if (fits) {
    console::OperatorDelete(coords);
    console::OperatorDelete(positions);
  }
}

// Draws one quad with a separate colour word for each corner, copied unchanged into the vertices.
// It sets no colour constant.
void DrawSpriteGroupE(uint32_t point_slots, uint32_t texels, uint32_t corner_colours, uint32_t texture) {
  const uint32_t device = CurrentDevice();
  SetTextureForDraw(texture, 0);
  const std::array<MappedCorner, 4> corners = MapSlotQuad(texture, point_slots, texels);
  const float depth = Load<float>(kSpriteDepth);
  const uint32_t space = ReserveVertices(device, console::kPrimitiveQuadList, 4, sizeof(SpriteVertexPTC));
  if (space != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t at = space + uint32_t(sizeof(SpriteVertexPTC)) * i;
      // Writes the position and texture part first and adds the colour after it; this relies on
      // SpriteVertexPTC beginning with the layout of SpriteVertexPT.
      WriteQuadVertex(at, corners[i], depth);
      GuestRef<SpriteVertexPTC>(at)->colour = Load<uint32_t>(corner_colours + 4 * i);
    }
  }
  SubmitVertices(device);
}

// Draws one quad with textures on samplers 0, 1 and 2. There is a single set of texture
// coordinates, scaled by the size of texture0, so the other two are sampled at the same relative
// positions whatever their own sizes.
void DrawSpriteGroupF(uint32_t point_slots, uint32_t texels, uint32_t colour, uint32_t texture0, uint32_t texture1,
                      uint32_t texture2) {
  const uint32_t device = CurrentDevice();
  SetTextureForDraw(texture0, 0);
  SetTextureForDraw(texture1, 1);
  SetTextureForDraw(texture2, 2);
  SetColourConstant(device, colour, Load<float>(kByteToColourScale));
  const std::array<MappedCorner, 4> corners = MapSlotQuad(texture0, point_slots, texels);
  const float depth = Load<float>(kSpriteDepth);
  const uint32_t space = ReserveVertices(device, console::kPrimitiveQuadList, 4, sizeof(SpriteVertexPT));
  if (space != 0) {
    for (uint32_t i = 0; i < 4; ++i) WriteQuadVertex(space + uint32_t(sizeof(SpriteVertexPT)) * i, corners[i], depth);
  }
  SubmitVertices(device);
}

// Puts the quad handlers D, E and F into the function table at their guest addresses, through
// adapters that let guest code call them; the strip handlers are not added here.
void RegisterSpriteGroupRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDrawSpriteGroupDAddress, &rex::GuestAdapter<&DrawSpriteGroupD>);
  builder.Add(kDrawSpriteGroupEAddress, &rex::GuestAdapter<&DrawSpriteGroupE>);
  builder.Add(kDrawSpriteGroupFAddress, &rex::GuestAdapter<&DrawSpriteGroupF>);
}

}  // namespace game
