/*
 * Draws the glows: module 6's single glow, placed far out along a direction, and the glow models
 * of module 5's nodes. Both project a point, ask FxModule6Draw for a measure texture and its
 * coordinates, and draw nothing when that returns 0. For module 6, PrepareEffectModule6 fills a
 * shared parameter block that DrawEffectModule6 reads later, so it has to run first. A node
 * instead brings its matrix, position, colour and size in its own request.
 */
#include "game/particle_effects/effect_glows.h"

#include <cmath>
#include <cstddef>

#include <spdlog/spdlog.h>

#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module6_glow.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/particle_effects/effect_resources.h"
#include "game/render_handlers/device_reset.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_vertices.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_objects.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/shared_words.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The number of the device render state that SetEffect5StateA and SetEffect5StateB switch between
// 0 and 1.
constexpr uint32_t kSpriteDepthTest = 10;

// Allocated on the first call and kept from then on, so that preparing and drawing work on the
// same block.
uint32_t ParametersBlock() {
  static const uint32_t block = rex::memory::AllocateGuestData(sizeof(Effect6Parameters));
  return block;
}

float GlowZ() { return Load<float>(kEffectDrawZ); }

// Gives 0 while there is no game object; the callers pass that 0 on to the queue functions.
uint32_t GameRenderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}

// The draw colour of the model drawing (ExecDrawModelCommand, as other code
// names ExecSetGlobalColourCommand).
void DrawColour(float r, float g, float b, float a) {
  GuestStackFrame frame;
  const uint32_t colour = frame.Allocate(16);
  Store<float>(colour, r);
  Store<float>(colour + 4, g);
  Store<float>(colour + 8, b);
  Store<float>(colour + 12, a);
  ExecSetGlobalColourCommand(colour);
}

// Every part of a held model (DrawSpriteList, as other code names
// DrawObjectPartAt, per part).
void DrawParts(uint32_t object) {
  const uint32_t parts = LoadIndirectWord(object);
  for (uint32_t i = 0; i < parts; ++i) DrawObjectPartAt(object, i);
}

// p x M for a point (x, y, z, 1) into four floats.
void PointTimes(float (&out)[4], const float (&p)[3], uint32_t m) {
  // Row-vector order: the rows lie 16 bytes apart and the fourth, at 48, is the translation, added
  // unscaled because the point's w is taken as 1.
  for (uint32_t j = 0; j < 4; ++j) {
    out[j] = p[0] * Load<float>(m + 4 * j) + p[1] * Load<float>(m + 16 + 4 * j) + p[2] * Load<float>(m + 32 + 4 * j) +
             Load<float>(m + 48 + 4 * j);
  }
}

}  // namespace

uint32_t Effect6ParametersAddress() { return ParametersBlock(); }

void PrepareEffectModule6(uint32_t direction, uint32_t parameters, float size_x, float size_y) {
  auto b = GuestRef<Effect6Parameters>(ParametersBlock());
  float v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = Load<float>(direction + 4 * i);
  NormaliseThree(v);
  // After normalising, the direction's length no longer matters: (0, 0, 2) and (0, 0, 9) both put
  // the glow 5000 units out along z.
  const float r = Load<float>(kGlowDistance);
  for (uint32_t i = 0; i < 4; ++i) b->direction[i] = v[i] * r;
  for (uint32_t i = 0; i < 4; ++i) b->parameters[i] = Load<float>(parameters + 4 * i);
  b->sizeX = size_x;
  b->sizeY = size_y;
}

void DrawEffectModule6(uint32_t block) {
  auto b = GuestRef<Effect6Parameters>(ParametersBlock());
  const float z = GlowZ();
  // Written as "not greater" so that a NaN is refused as well as a value at or below the limit.
  // The fourth parameter and both sizes have to pass.
  if (!(float(b->parameters[3]) > z) || !(float(b->sizeX) > z) || !(float(b->sizeY) > z)) return;
  GuestStackFrame frame;
  const uint32_t p = frame.Allocate(64), point = frame.Allocate(16), texture = frame.Allocate(4);
  const uint32_t coordinates = frame.Allocate(16);
  // Model x view-projection in one matrix, so that the stored glow point goes to projected
  // coordinates in a single step.
  MultiplyMatrix4x4(p, block + uint32_t(offsetof(DrawState, model)), block + uint32_t(offsetof(DrawState, viewProjection)));
  TransformPointPerspective(point, ParametersBlock() + uint32_t(offsetof(Effect6Parameters, direction)), p);
  if (FxModule6Draw(point, block, texture, coordinates) == 0) return;
  auto s = GuestRef<DrawState>(block);
  // The sizes are in pixels and are passed on as fractions of the viewport: a sizeX of 64 on a
  // viewport 1280 wide gives 0.05.
  const float width = float(uint32_t(s->viewport.Width)), height = float(uint32_t(s->viewport.Height));
  // The glow texture object: the first word of the glow texture entry.
  FxModule6DrawB(point, ParametersBlock() + uint32_t(offsetof(Effect6Parameters, parameters)), Load<uint32_t>(texture),
                 coordinates, LoadEffectTextureRecord(6), float(b->sizeX) / width, float(b->sizeY) / height);
}

void BindEffectModule6Assets(uint32_t key) {
  BindEffectModuleTexture(6, key, kEffectScreenTextureGroup);
  QueueEffect6Update(GameRenderer());
}

void UnbindEffectModule6Assets() {
  // Both of module 6's texture words are zeroed before the release is queued.
  Store<uint32_t>(EffectTextureDataAddress(6), 0);
  StoreSharedWord(EffectTextureEntryAddress(6), 0);
  QueueEffect6Release(GameRenderer());
}

void SetEffect5StateA() { SetDeviceRenderState(GraphicsGlobals()->Device, kSpriteDepthTest, 0); }
void SetEffect5StateB() { SetDeviceRenderState(GraphicsGlobals()->Device, kSpriteDepthTest, 1); }

void BindEffect5Texture(uint32_t sampler) {
  // The texture object: the first word of module 5's texture entry. No
  // texture bound: the sampler is left as it is.
  const uint32_t texture = LoadEffectTextureRecord(5);
  if (texture == 0) return;
  SetTextureForDraw(texture, sampler);
}

void EmitModule5Effect() {
  const float u = Load<float>(kEffectDrawU);
  // All four channels get the same value, 1 with the constant that WriteTrailGlowImageData stores.
  // Together with state 1 this replaces the colour and the state 0 that DrawEffectSprites sets for
  // its models.
  DrawColour(u, u, u, u);
  SetEffect5StateB();
}

void DrawEffectSprites(uint32_t request) {
  // Both models are required, even for a request whose flag leaves the second pass out.
  const uint32_t a = EffectDrawObjectA(), b = EffectDrawObjectB();
  if (a == 0 || b == 0) {
    static OnceFlag once;
    if (once.First()) CoreLogger()->warn("[effects] the glow models are not made; glow nodes are not drawn");
    return;
  }
  auto r = GuestRef<EffectSpriteRequest>(request);
  const uint32_t view = Load<uint32_t>(kEffectViewMatrixPointer);
  const uint32_t block = Load<uint32_t>(kEffectViewTransformBlock);
  if (view == 0 || block == 0) return;
  GuestStackFrame frame;
  const uint32_t k = frame.Allocate(64);
  // K takes the node's local space straight to view space, where the eye is the origin; the
  // position p is then also the ray from the eye to the node.
  MultiplyMatrix4x4(k, request + uint32_t(offsetof(EffectSpriteRequest, matrix)), view);
  const float local[3] = {r->position[0], r->position[1], r->position[2]};
  float p[4];
  PointTimes(p, local, k);
  float n[4] = {p[0], p[1], p[2], p[3]};
  NormaliseThree(n);
  // The ray times the third row of K, the node's z axis in view space: the cosine of the angle
  // between them when that row has unit length. It is positive when the axis points away from the
  // eye, and fades the glow as the node turns.
  const float f = n[0] * Load<float>(k + 32) + n[1] * Load<float>(k + 36) + n[2] * Load<float>(k + 40);
  const float z = GlowZ();
  if (!(f > z)) return;
  const float d = Load<float>(kGlowPullBack);
  const uint32_t q = frame.Allocate(16), s = frame.Allocate(16);
  // The measured point is p moved towards the eye along the ray: with d = 0.5, a node 6 units away
  // is measured at 5.5. Only the measure uses it; the model is placed at the unmoved position.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(q + 4 * i, -(n[i] * d - p[i]));
  Store<float>(q + 12, p[3]);
  TransformPointPerspective(s, q, Load<uint32_t>(kEffectProjectionPointer));
  const uint32_t texture = frame.Allocate(4), coordinates = frame.Allocate(8);
  if (FxModule6Draw(s, block, texture, coordinates) == 0) return;
  // The measure for the model drawing (SetSpriteTableWord and
  // SetSpriteTableRange, as other code names these two).
  SetEffectTexture(Load<uint32_t>(texture));
  SetEffectParams(Load<float>(coordinates), Load<float>(coordinates + 4));
  // W scales by the size and moves to the node's world position, without
  // the node's rotation.
  const uint32_t w = frame.Allocate(64), world = frame.Allocate(16);
  // Indices 0, 5, 10 and 15 are the diagonal, so W starts as the identity.
  for (uint32_t i = 0; i < 16; ++i) Store<float>(w + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  const float size = r->size;
  // The scale has to come before the translation: each step multiplies on the right, and a later
  // scale would scale the world position too.
  ApplyScaleXYZ(w, w, size, size, size);
  float placed[4];
  PointTimes(placed, local, request + uint32_t(offsetof(EffectSpriteRequest, matrix)));
  for (uint32_t i = 0; i < 4; ++i) Store<float>(world + 4 * i, placed[i]);
  ApplyTranslationVector(w, w, world);
  TransformDrawVertices(block, w);
  ForwardSpriteListOp();
  SetEffect5StateA();
  const float red = r->colour[0], green = r->colour[1], blue = r->colour[2], alpha = r->colour[3];
  DrawColour(red, green, blue, alpha * f);
  DrawParts(b);
  if (r->flag == 1) {
    // The second pass uses the eighth power of f, which leaves a narrow highlight: f = 0.9 gives
    // about 0.43, f = 0.5 only about 0.004.
    const float f2 = f * f, f4 = f2 * f2;
    const float e = f4 * f4;
    if (e > z) {
      DrawColour(red, green, blue, alpha * e);
      DrawParts(a);
    }
  }
  // The model drawing ends (BindShadowSurface, as other code names it).
  ResetDeviceDrawState();
}

}  // namespace game
