// Packets 18 (a textured, single-colour 2D triangle fan), 19 (a
// single-colour line strip of 3D points) and 20 (a line strip of 3D points
// with a colour each). Each writes its vertices between
// one BeginVertices and its EndVertices, reached through the function table
// so that the host's vertex capture sees them; every fan vertex starts with
// its clip-space x.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/math/math.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/stack_frame.h"
#include "handler_internal.h"

namespace game {

namespace {

// Five 4-byte floats: clip x and y, a constant third component, then two texture coordinates.
constexpr uint32_t kFanStride = 20;
// Three position words and a fourth word, which holds the unit constant in packet 19 and a packed
// colour in packet 20.
constexpr uint32_t kStripStride = 16;
// The 2D shader table entry and the declaration of the line strip.
constexpr uint32_t kLineStripProgram = 8;
constexpr uint32_t kLineStripDeclaration = 0;
// The same for the coloured line strip: position and colour.
constexpr uint32_t kColouredStripProgram = 9;
constexpr uint32_t kColouredStripDeclaration = 55;
// Source size of a coloured point: three position floats and four colour floats, 12 + 16 bytes.
// The output is smaller because the colour is packed into one word.
constexpr uint32_t kColouredPointSize = 28;
using handler_internal::kMatrixBytes;

// A colour channel's byte: the scaled value truncated toward zero into a
// 64-bit integer (NaN 0, saturating at the limits), its low 8 bits.
uint32_t ChannelByte(float channel, float scale) {
  // The range tests come before the cast because converting NaN or an out-of-range float to
  // int64_t is undefined in C++. The byte wraps and is not clamped: 300.7 truncates to 300 and
  // gives 44, while -1 gives 255.
  const float v = channel * scale;
  int64_t n = 0;
  if (std::isnan(v)) {
    n = 0;
  } else if (v >= 9223372036854775808.0f) {
    n = INT64_MAX;
  } else if (v < -9223372036854775808.0f) {
    n = INT64_MIN;
  } else {
    n = int64_t(v);
  }
  return uint32_t(uint64_t(n) & 0xFF);
}

// Yields the guest address to write vertices to; the callers treat 0 as no space, skip writing and
// still call EndVertices.
uint32_t BeginVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride) {
  return CallGuest<uint32_t>(console::BeginVerticesAddress(), device, primitive, count, stride);
}
void EndVertices(uint32_t device) { CallGuest(console::EndVerticesAddress(), device); }

// K / size, or 0 for a texture without a size (no infinities in the
// vertices).
float TexelStep(float unit, uint32_t size) { return size == 0 ? 0.0f : unit / float(size); }

}  // namespace

void DrawSpriteGroup8(uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour, uint32_t texture) {
  const uint32_t device = GraphicsGlobals()->Device;
  auto transform = GuestRef<DrawState>(CurrentDrawTransform());
  float w[16];
  for (uint32_t i = 0; i < 16; ++i) w[i] = transform->model[i];
  SetTextureForDraw(texture, 0);
  SetColourConstant(device, colour, Load<float>(ColourScale));
  const float unit = Load<float>(UnitConstant), zero = Load<float>(ZeroConstant);
  // Texel positions are stored in texels, so one step is the unit divided by the texture size.
  // With a unit of 1 and a width of 256, texel 128 lands at 0.5.
  const float su = TexelStep(unit, GetTextureWidth(texture, 0));
  const float sv = TexelStep(unit, GetTextureHeight(texture, 0));
  auto clip = GuestRef<SpriteTexelScale>(SpriteTexelScaleAddress());
  const float t0 = clip->xOffset, t1 = clip->yOffset, t2 = clip->xScale, t3 = clip->yScale;
  // A fan of n triangles needs n + 2 vertices, so count is the number of triangles: 2 gives the
  // four corners of a quad. Both input arrays must hold count + 2 entries.
  const uint32_t vertices = count + 2;
  const uint32_t space = BeginVertices(device, console::kPrimitiveTriangleFan, vertices, kFanStride);
  if (space != 0) {
    // The first position is the pivot. The model matrix acts on offsets from it and the pivot is
    // added back, so rotation and scale turn about vertex 0, which itself moves only by the
    // translation in w[12] and w[13] when the zero constant is 0.
    const float x0 = Load<float>(positions), y0 = Load<float>(positions + 4);
    for (uint32_t i = 0; i < vertices; ++i) {
      const float dx = Load<float>(positions + 8 * i) - x0, dy = Load<float>(positions + 8 * i + 4) - y0;
      const float px = dx * w[0] + dy * w[4] + zero * w[8] + w[12];
      const float py = dx * w[1] + dy * w[5] + zero * w[9] + w[13];
      const float x = x0 + px, y = y0 + py;
      const uint32_t at = space + kFanStride * i;
      // fmaf rounds once, after both the multiply and the add; splitting it could change the last
      // bits. The unit is subtracted for x but added for y.
      Store<float>(at, std::fmaf(x, t2, -unit) - t0);
      Store<float>(at + 4, std::fmaf(y, t3, unit) - t1);
      Store<float>(at + 8, zero);
      // Each vertex has a pair of signed 16-bit texel values, 4 bytes in all, so negative
      // coordinates are possible.
      Store<float>(at + 12, float(Load<int16_t>(texels + 4 * i)) * su);
      Store<float>(at + 16, float(Load<int16_t>(texels + 4 * i + 2)) * sv);
    }
  }
  EndVertices(device);
}

void DrawLineStripCommand(uint32_t points, uint32_t count, uint32_t colour) {
  const uint32_t device = GraphicsGlobals()->Device;
  const uint32_t transform = CurrentDrawTransform();
  GuestStackFrame frame;
  // The product lives on the guest stack because the multiply and the constant upload both take
  // guest addresses. Its space belongs to the frame object, which lasts until the function
  // returns.
  const uint32_t combined = frame.Allocate(64);
  MultiplyMatrix4x4(combined, transform + offsetof(DrawState, model), transform + offsetof(DrawState, viewProjection));
  console::SetVertexShaderConstantF(device, 0, combined, 4);
  BindDeclarationAndProgram(device, kLineStripDeclaration, kLineStripProgram);
  SetColourConstant(device, colour, Load<float>(ColourScale));
  const float unit = Load<float>(UnitConstant);
  const uint32_t space = BeginVertices(device, console::kPrimitiveLineStrip, count, kStripStride);
  if (space != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      // Source points are also 16 bytes apart, but their fourth word is not read; the unit
      // constant takes its place in the output.
      const uint32_t from = points + 16 * i, at = space + kStripStride * i;
      Store<float>(at, Load<float>(from));
      Store<float>(at + 4, Load<float>(from + 4));
      Store<uint32_t>(at + 8, Load<uint32_t>(from + 8));
      Store<float>(at + 12, unit);
    }
  }
  EndVertices(device);
}

void DrawSpriteCommand20(uint32_t points, uint32_t count) {
  const uint32_t device = GraphicsGlobals()->Device;
  const uint32_t transform = CurrentDrawTransform();
  GuestStackFrame frame;
  const uint32_t second = frame.Allocate(kMatrixBytes), first = frame.Allocate(kMatrixBytes);
  const uint32_t combined = frame.Allocate(kMatrixBytes);
  // This strip uses previousViewProjection, the product SetDrawTransform saved before its latest
  // update, where DrawLineStripCommand uses the current one.
  std::memmove(GuestToHost(second), GuestToHost(transform + offsetof(DrawState, previousViewProjection)), kMatrixBytes);
  std::memmove(GuestToHost(first), GuestToHost(transform + offsetof(DrawState, model)), kMatrixBytes);
  MultiplyMatrix4x4(combined, first, second);
  console::SetVertexShaderConstantF(device, 0, combined, 4);
  // Culling is off for this strip. The end of the function sets counter-clockwise culling, not
  // whatever mode was active on entry.
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  BindDeclarationAndProgram(device, kColouredStripDeclaration, kColouredStripProgram);
  const float scale = Load<float>(ColourFloatScale);
  const uint32_t space = BeginVertices(device, console::kPrimitiveLineStrip, count, kStripStride);
  if (space != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t from = points + kColouredPointSize * i, at = space + kStripStride * i;
      // The position is moved as raw words, so no float conversion can alter its bits.
      for (uint32_t k = 0; k < 3; ++k) Store<uint32_t>(at + 4 * k, Load<uint32_t>(from + 4 * k));
      const uint32_t red = ChannelByte(Load<float>(from + 12), scale);
      const uint32_t green = ChannelByte(Load<float>(from + 16), scale);
      const uint32_t blue = ChannelByte(Load<float>(from + 20), scale);
      const uint32_t alpha = ChannelByte(Load<float>(from + 24), scale);
      // The source order is red, green, blue, alpha, but alpha goes in the top byte: red 16, green
      // 32, blue 48 and alpha 255 pack to 0xFF102030.
      Store<uint32_t>(at + 12, alpha << 24 | red << 16 | green << 8 | blue);
    }
  }
  EndVertices(device);
  SetDeviceRenderState(device, kCullModeState, kCullCounterClockwise);
}

}  // namespace game
