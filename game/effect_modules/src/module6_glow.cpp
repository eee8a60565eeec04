/*
 * Draws a glow from a measurement of how much of a small window around a point the scene leaves
 * visible. FxModule6Draw marks the visible pixels in the render target's alpha, copies them to a
 * ring texture, sums 64 samples of that copy back into alpha and copies the sum to a second ring
 * texture. FxModule6DrawB takes that texture and its coordinates and draws the glow quad.
 * CreateEffect6Buffers has to run before the measurement and FxModule6Update before the glow quad.
 */
#include "game/effect_modules/module6_glow.h"

#include <algorithm>
#include <cstring>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/effect_modules/effect_constants.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/render_queue_data.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/graphics/device_states.h"
#include "rex/memory/guest_heap.h"

#include <spdlog/spdlog.h>

namespace game {

// Names of its own: the build joins this file with the other draws.
namespace {

constexpr uint32_t kGlowDepthTest = 10, kGlowDepthWrite = 12, kGlowBlendSource = 18, kGlowBlendDestination = 19;
// The alpha test and the coarse depth test: off during the measure, on afterwards.
constexpr uint32_t kGlowMeasureStateA = rex::graphics::kAlphaTestState,
                   kGlowMeasureStateB = rex::graphics::kCoarseDepthTestState;
// Mask 8 lets only alpha through, so the measurement uses alpha as scratch space and leaves the
// scene's colour as it was.
constexpr uint32_t kGlowColourWriteMask = 53, kGlowAlphaOnly = 8, kGlowAllChannels = 15;
constexpr uint32_t kGlowQuadList = 13, kGlowPointList = 1;
constexpr uint32_t kMeasureQuadStride = sizeof(PositionVertex), kGlowGridStride = sizeof(TexturedVertex),
                   kGlowVertexStride = sizeof(TexturedVertex);
constexpr uint32_t kGlowClearDeclaration = 2, kGlowMeasureProgram = 119;
constexpr uint32_t kGlowSampleDeclaration = 1, kGlowSampleProgram = 120, kGlowDrawProgram = 121;
// The copy rectangle's caps.
constexpr int32_t kGlowRectLeftCap = 1408, kGlowRectTopCap = 768, kGlowRectSide = 32;
constexpr uint32_t kGlowBufferUsage = 8, kGlowBufferPool = 1;

uint32_t GlowDevice() { return GraphicsGlobals()->Device; }
float GlowZ() { return Load<float>(kEffectDrawZ); }

rex::GuestRef<Effect6GlowQuad> GlowQuad() { return GuestRef<Effect6GlowQuad>(Effect6GlowQuadAddress()); }
uint32_t GlowBufferWord() { return rex::HostToGuest(&GlowQuad()->buffer); }

// A vertex buffer (usage 8, pool 1) of `bytes`, locked whole and filled by
// `fill` with the locked address; 0 when none is made.
template <typename Fill> uint32_t FilledBuffer(uint32_t bytes, Fill&& fill) {
  const uint32_t buffer = console::CreateVertexBuffer(GlowDevice(), bytes, kGlowBufferUsage, kGlowBufferPool);
  if (buffer == 0) return 0;
  if (const uint32_t data = console::LockBuffer(buffer, 0, 0, 0); data != 0) fill(data);
  console::UnlockBuffer(buffer);
  return buffer;
}
uint32_t CopiedBuffer(uint32_t bytes, uint32_t source) {
  return FilledBuffer(bytes, [&](uint32_t data) { std::memmove(GuestToHost(data), GuestToHost(source), bytes); });
}

void ReleaseWord(rex::be<uint32_t>& word) {
  if (const uint32_t resource = word; resource != 0) console::ReleaseResource(resource);
  word = 0;
}

void SetVector(uint32_t device, bool pixel, uint32_t reg, float x, float y, float z, float w) {
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(16);
  Store<float>(v, x);
  Store<float>(v + 4, y);
  Store<float>(v + 8, z);
  Store<float>(v + 12, w);
  if (pixel) {
    console::SetPixelShaderConstantF(device, reg, v, 1);
  } else {
    console::SetVertexShaderConstantF(device, reg, v, 1);
  }
}

// Rounded toward zero to a multiple of 8.
int32_t TowardZeroEight(int32_t v) { return v / 8 * 8; }

uint32_t RingTexture(uint32_t resources, uint32_t index) {
  return Load<uint32_t>(GuestRef<Effect6Resources>(resources)->ring + 4 * index);
}
// Hands out the current index and stores the next, wrapping to 0 after the last. A texture comes
// round again after kEffect6RingSize takes and each measured point takes two, so a measurement
// must be drawn before the ring returns to its texture.
uint32_t TakeRingIndex(uint32_t resources) {
  auto r = GuestRef<Effect6Resources>(resources);
  const uint32_t index = uint32_t(r->ringIndex) % kEffect6RingSize;
  r->ringIndex = (index + 1) % kEffect6RingSize;
  return index;
}

}  // namespace

uint32_t Effect6ResourcesObject() { return Load<uint32_t>(kEffect6Resources); }
uint32_t Effect6GlowBufferAddress() { return GlowBufferWord(); }
uint32_t Effect6GlowQuadAddress() {
  static const uint32_t quad = rex::memory::AllocateGuestData(sizeof(Effect6GlowQuad));
  return quad;
}

// Returns `resources` even when parts could not be made, leaving 0 in their words. The words are
// overwritten without a release, so an object that already holds buffers must go through
// ReleaseEffect6Buffers first.
uint32_t CreateEffect6Buffers(uint32_t resources) {
  auto r = GuestRef<Effect6Resources>(resources);
  const uint32_t device = GlowDevice();
  r->ringIndex = 0;
  r->ring = console::OperatorNew(4 * kEffect6RingSize);
  uint32_t made = 0;
  for (uint32_t i = 0; i < kEffect6RingSize; ++i) {
    const uint32_t texture =
        device != 0 ? console::CreateTexture(device, kEffect6RingTextureSide, kEffect6RingTextureSide, 1, 1, 0,
                                             kEffect6RingFormat, 0, 3)
                    : 0;
    // A failed texture is stored as 0 too, so ReleaseEffect6Buffers can walk the whole array
    // without meeting an unset word.
    Store<uint32_t>(r->ring + 4 * i, texture);
    made += texture != 0;
  }
  r->quadBuffer = device != 0 ? CopiedBuffer(4 * kMeasureQuadStride, kMeasureQuadVertices) : 0;
  // The grid: x = y from the image, z = c0; u and v the odd multiples 1, 3,
  // ..., 15 of T, v varying slowest.
  r->gridBuffer = device != 0 ? FilledBuffer(kEffect6SampleCount * kGlowGridStride, [](uint32_t data) {
    const float xy = Load<float>(kSampleGridXY), z = Load<float>(kEffectC0), t = Load<float>(kMeasureTexelStep);
    uint32_t at = data;
    // Eight values of j times eight of i give 64 points: the first has (u, v) = (1t, 1t), the
    // second (3t, 1t), the ninth (1t, 3t), the last (15t, 15t). The buffer's size comes from
    // kEffect6SampleCount, so the loop bounds and that constant must change together.
    for (uint32_t j = 1; j <= 15; j += 2) {
      for (uint32_t i = 1; i <= 15; i += 2) {
        auto point = GuestRef<TexturedVertex>(at);
        point->x = point->y = xy;
        point->z = z;
        point->u = float(i) * t;
        point->v = float(j) * t;
        at += kGlowGridStride;
      }
    }
  })
                              : 0;
  if (made != kEffect6RingSize || r->quadBuffer == 0 || r->gridBuffer == 0) {
    CoreLogger()->warn("[effects] module 6: {} of {} ring textures, quad {}, grid {}; glows are not measured", made,
                       kEffect6RingSize, r->quadBuffer != 0 ? "made" : "missing",
                       r->gridBuffer != 0 ? "made" : "missing");
  }
  return resources;
}

void ReleaseEffect6Buffers(uint32_t resources) {
  auto r = GuestRef<Effect6Resources>(resources);
  if (const uint32_t ring = r->ring; ring != 0) {
    for (uint32_t i = 0; i < kEffect6RingSize; ++i) {
      if (const uint32_t texture = Load<uint32_t>(ring + 4 * i); texture != 0) console::ReleaseResource(texture);
    }
    console::OperatorDelete(ring);
    r->ring = 0;
  }
  ReleaseWord(r->quadBuffer);
  ReleaseWord(r->gridBuffer);
}

// Makes the glow quad's vertex buffer if there is none. The vertices are kept apart from the
// buffer, so after a failed creation or an ExecReleaseEffect6Command the next call only has to
// copy them again.
void FxModule6Update() {
  auto quad = GlowQuad();
  if (quad->buffer != 0 || GlowDevice() == 0) return;
  // Built once, from the first packet that finds no quad, and kept.
  if ((quad->templateFlag & 1u) == 0) {
    quad->templateFlag = quad->templateFlag + 1;
    const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1), ka = Load<float>(kGlowQuadCorner);
    // The corners run round the edge, (ka, c1), (c1, c1), (c1, ka), (ka, ka), because a quad list
    // joins each four vertices in that order; u changes with x and v with y.
    const float vertices[4][5] = {{ka, c1, c0, c0, c0}, {c1, c1, c0, c1, c0}, {c1, ka, c0, c1, c1}, {ka, ka, c0, c0, c1}};
    for (int k = 0; k < 4; ++k) {
      TexturedVertex& v = quad->vertices[k];
      v.x = vertices[k][0], v.y = vertices[k][1], v.z = vertices[k][2], v.u = vertices[k][3], v.v = vertices[k][4];
    }
  }
  quad->buffer = CopiedBuffer(4 * kGlowVertexStride, rex::HostToGuest(&quad->vertices[0]));
}

// Zeroing the word makes FxModule6DrawB skip its draw until FxModule6Update has made a new buffer.
void ExecReleaseEffect6Command() {
  if (const uint32_t buffer = Load<uint32_t>(GlowBufferWord()); buffer != 0) {
    console::ReleaseResource(buffer);
    Store<uint32_t>(GlowBufferWord(), 0);
  }
}

// The top left corner of the 32 x 32 area to copy. Position (100, 50) gives 92 and 42, rounded to
// (88, 40); a coordinate of 3 gives -5, which rounds up to 0. For corners from 0 up to the caps,
// rounding moves back by at most 7, so samples up to 15 pixels past ix - 8 still fall inside the
// 32.
Effect6Corner Effect6CopyRectangle(int32_t ix, int32_t iy) {
  return {TowardZeroEight(std::min(ix - 8, kGlowRectLeftCap)), TowardZeroEight(std::min(iy - 8, kGlowRectTopCap))};
}

// Returns 1 with the measurement in `out_texture` and `out_coordinates`, or 0 with both untouched.
// The returns of 0 all come before the first state change and the first ring texture taken, so
// they have nothing to undo.
uint32_t FxModule6Draw(uint32_t point, uint32_t, uint32_t out_texture, uint32_t out_coordinates) {
  const float z = GlowZ();
  const float px_in = Load<float>(point), py_in = Load<float>(point + 4), pz = Load<float>(point + 8);
  // Written as a negated test so that a NaN depth is rejected along with one not greater than z.
  if (!(pz > z)) return 0;
  const uint32_t resources = Effect6ResourcesObject();
  // Without the ring or the two buffers nothing can be measured.
  if (resources == 0) return 0;
  auto r = GuestRef<Effect6Resources>(resources);
  if (r->ring == 0 || r->quadBuffer == 0 || r->gridBuffer == 0 || RingTexture(resources, 0) == 0) return 0;
  const uint32_t device = GlowDevice();
  float x0, y0, width, height;
  {
    GuestStackFrame frame;
    const uint32_t viewport = frame.Allocate(sizeof(console::GuestViewport));
    console::GetViewport(device, viewport);
    auto v = GuestRef<console::GuestViewport>(viewport);
    x0 = float(uint32_t(v->X));
    y0 = float(uint32_t(v->Y));
    width = float(uint32_t(v->Width));
    height = float(uint32_t(v->Height));
  }
  const float s = Load<float>(kMeasureViewportX), vf = Load<float>(kMeasureViewportY), u = Load<float>(kEffectDrawU);
  const float e = Load<float>(kMeasureMargin), t = Load<float>(kMeasureTexelStep), k = Load<float>(kMeasureVisibleAlpha);
  const float sx = width * s, sy = height * vf;
  const float ax = px_in + u, ay = py_in - u;
  const float mx = sx * ax, my = sy * ay;
  const float fx = float(int32_t(x0 + mx)), fy = float(int32_t(y0 + my));
  // A point up to the margin e outside the viewport is still measured. The window is cleared and
  // summed at (cx, cy), pulled inside by e, while the visibility quad keeps the true place (fx,
  // fy). Were e 8 and the viewport 1280 wide from 0, fx = -5 would pass and cx become 8.
  if (fx < x0 - e || fx >= x0 + width + e || fy < y0 - e || fy >= y0 + height + e) return 0;
  float cx = std::max(fx, x0 + e), cy = std::max(fy, y0 + e);
  if (cx >= x0 + width - e) cx = x0 + width - e;
  if (cy >= y0 + height - e) cy = y0 + height - e;
  const int32_t ix = int32_t(cx), iy = int32_t(cy);
  const auto [left, top] = Effect6CopyRectangle(ix, iy);
  // The texel where pixel (ix - 8, iy - 8) lands in the ring texture. `dest` keeps the copied
  // area's position modulo 32: for ix = 100 the area starts at 88 and is written from texel 24, so
  // pixel 92, 4 further on, lands at 28, which is 92 & 31.
  const uint32_t ox = uint32_t(ix - 8) & 31, oy = uint32_t(iy - 8) & 31;

  GuestStackFrame frame;
  const uint32_t rect = frame.Allocate(16), dest = frame.Allocate(8);
  Store<int32_t>(rect, left);
  Store<int32_t>(rect + 4, top);
  Store<int32_t>(rect + 8, left + kGlowRectSide);
  Store<int32_t>(rect + 12, top + kGlowRectSide);
  Store<int32_t>(dest, int32_t(uint32_t(left) & 31));
  Store<int32_t>(dest + 4, int32_t(uint32_t(top) & 31));

  BindDeclarationAndProgram(device, kGlowClearDeclaration, kGlowMeasureProgram);
  SetDeviceRenderState(device, kGlowMeasureStateB, 0);
  SetDeviceRenderState(device, kGlowDepthTest, 0);
  SetDeviceRenderState(device, kGlowDepthWrite, 0);
  SetDeviceRenderState(device, kGlowColourWriteMask, kGlowAlphaOnly);
  SetDeviceRenderState(device, kGlowMeasureStateA, 0);
  SetDeviceRenderState(device, kGlowBlendSource, 1);
  SetDeviceRenderState(device, kGlowBlendDestination, 0);
  // The window cleared to Z, then written K where the scene lies behind
  // the point's depth.
  SetVector(device, true, 0, z, z, z, z);
  SetVector(device, false, 0, cx, cy, pz, z);
  console::SetStreamSource(device, 0, r->quadBuffer, 0, kMeasureQuadStride);
  console::DrawStreamVertices(device, kGlowQuadList, 0, 4);
  // Depth writes stay off, so this quad is compared with the scene's depth without altering it.
  // The clear before it ran without the test so that its whole quad took z, whatever the depth
  // there.
  SetDeviceRenderState(device, kGlowDepthTest, 1);
  SetVector(device, true, 0, k, k, k, k);
  SetVector(device, false, 0, fx, fy, pz, z);
  console::DrawStreamVertices(device, kGlowQuadList, 0, 4);
  const uint32_t first = RingTexture(resources, TakeRingIndex(resources));
  console::Resolve(device, 0, rect, first, dest, 0, 0, 0, 0.0f, 0, 0);
  console::SetTexture(device, 0, first);
  // The 64 samples of the first copy add up in alpha at the window's corner.
  BindDeclarationAndProgram(device, kGlowSampleDeclaration, kGlowSampleProgram);
  SetDeviceRenderState(device, kGlowDepthTest, 0);
  // Destination factor 1 keeps what alpha already holds, which the sum needs; with 0 each sample
  // would replace the one before.
  SetDeviceRenderState(device, kGlowBlendDestination, 1);
  SetVector(device, false, 0, cx, cy, pz, z);
  SetVector(device, true, 0, float(ox) * t, float(oy) * t, 0.0f, 0.0f);
  console::SetStreamSource(device, 0, r->gridBuffer, 0, kGlowGridStride);
  console::DrawStreamVertices(device, kGlowPointList, 0, kEffect6SampleCount);
  const uint32_t second = RingTexture(resources, TakeRingIndex(resources));
  console::Resolve(device, 0, rect, second, dest, 0, 0, 0, 0.0f, 0, 0);
  // These are fixed values, not the ones found on entry. FxModule6DrawB sets neither the source
  // factor nor the colour mask, so it works with what is left here.
  SetDeviceRenderState(device, kGlowDepthTest, 1);
  SetDeviceRenderState(device, kGlowDepthWrite, 1);
  SetDeviceRenderState(device, kGlowColourWriteMask, kGlowAllChannels);
  SetDeviceRenderState(device, kGlowMeasureStateA, 1);
  SetDeviceRenderState(device, kGlowBlendSource, 6);
  SetDeviceRenderState(device, kGlowBlendDestination, 7);
  SetDeviceRenderState(device, kGlowMeasureStateB, 1);
  Store<uint32_t>(out_texture, second);
  // The viewport scale s serves here as the offset inside the texel: ox = 28 gives (28 + s) * t.
  Store<float>(out_coordinates, (float(ox) + s) * t);
  Store<float>(out_coordinates + 4, (float(oy) + s) * t);
  return 1;
}

// Draws the glow quad at the point, with the measurement on sampler 0. `coordinates` and
// `parameters` are each read as one constant of four floats, so both need 16 readable bytes,
// though FxModule6Draw fills only the first two floats of the coordinates.
void FxModule6DrawB(uint32_t point, uint32_t parameters, uint32_t measure_texture, uint32_t coordinates,
                    uint32_t glow_texture, float size_x, float size_y) {
  const uint32_t buffer = Load<uint32_t>(GlowBufferWord());
  if (buffer == 0) return;
  const uint32_t device = GlowDevice();
  console::SetTexture(device, 0, measure_texture);
  // No glow texture bound: sampler 1 is left as it is.
  if (glow_texture != 0) SetTextureForDraw(glow_texture, 1);
  BindDeclarationAndProgram(device, kGlowSampleDeclaration, kGlowDrawProgram);
  console::SetPixelShaderConstantF(device, 0, coordinates, 1);
  console::SetPixelShaderConstantF(device, 1, parameters, 1);
  SetDeviceRenderState(device, kGlowDepthTest, 0);
  SetDeviceRenderState(device, kGlowDepthWrite, 0);
  SetDeviceRenderState(device, kGlowBlendDestination, 1);
  SetVector(device, false, 0, Load<float>(point), Load<float>(point + 4), size_x, size_y);
  console::SetStreamSource(device, 0, buffer, 0, kGlowVertexStride);
  console::DrawStreamVertices(device, kGlowQuadList, 0, 4);
  SetDeviceRenderState(device, kGlowDepthTest, 1);
  SetDeviceRenderState(device, kGlowDepthWrite, 1);
  SetDeviceRenderState(device, kGlowBlendDestination, 7);
}

}  // namespace game
