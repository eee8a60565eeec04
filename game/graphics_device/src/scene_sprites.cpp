// Ground sprites under scene objects and the views' overlay quad.
#include "game/graphics_device/scene_sprites.h"

#include <bit>
#include <cmath>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_vertices.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_transforms.h"
#include "graphics_internal.h"

namespace game {

namespace gi = graphics_internal;

// Keeps the stored bias scale out of the 64 bytes that start at kScratchTileLayout, so that use of
// that scratch space cannot overwrite it during a pass.
static_assert(kSpriteDepthBiasScaleAddress >= gi::kScratchTileLayout + 64);

namespace {

constexpr uint32_t kSpriteDeclaration = 1;
constexpr uint32_t kSpriteProgram = 10;
constexpr uint32_t kOverlayDeclaration = 1;
constexpr uint32_t kOverlayProgram = 2;
constexpr uint32_t kQuadVertices = 4;
// Stencil function values of the pass and of the default state.
constexpr uint32_t kStencilFunctionSprites = 2;
constexpr uint32_t kStencilFunctionDefault = 7;

// Render states are 32-bit words, so a float state travels as its bit pattern: 1.0f becomes
// 0x3F800000, not the integer 1.
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

void SetIdentity(uint32_t matrix, float one, float zero) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) Store<float>(matrix + 16 * i + 4 * j, i == j ? one : zero);
  }
}

// Four SpriteVertexPT in the reserved space, when there is any, then the
// draw.
struct QuadVertex {
  float x, y, z, u, v;
};
// Submits even when the reservation gives 0, so each reserve is matched by a submit; in that case
// only the vertex writes are skipped.
void DrawQuad(uint32_t device, const QuadVertex (&vertices)[kQuadVertices]) {
  const uint32_t space = gi::ReserveVertices(device, console::kPrimitiveQuadList, kQuadVertices,
                                             sizeof(SpriteVertexPT));
  if (space != 0) {
    for (uint32_t i = 0; i < kQuadVertices; ++i) {
      const QuadVertex& q = vertices[i];
      gi::WriteSpriteVertexPT(space + uint32_t(sizeof(SpriteVertexPT)) * i, q.x, q.y, q.z, q.u, q.v);
    }
  }
  gi::SubmitVertices(device);
}

}  // namespace

// Opens the sprite pass: stores the bias scale, then sets the states, program and tint shared by
// its sprites. DrawSceneObjectSprites relies on all of these, and EndSceneSpritePass closes the
// pass.
void BeginSceneSpritePass(uint32_t colour, float bias_scale) {
  const uint32_t device = gi::CurrentDevice();
  *SpriteDepthBiasScale() = bias_scale;
  // Sprites leave the depth buffer unwritten, so one sprite does not hide a later one through its
  // depth.
  SetDeviceRenderState(device, kDepthWriteState, 0);
  SetDeviceRenderState(device, kSlopeScaledDepthBiasState, FloatBits(bias_scale));
  BindDeclarationAndProgram(device, kSpriteDeclaration, kSpriteProgram);
  const float kc = Load<float>(kByteToColourScale);
  // The colour word holds alpha, red, green and blue from the top byte down, while the constant
  // takes red, green, blue, alpha. 0x80FF4000 supplies the bytes 255, 64, 0 and 128, each
  // multiplied by the scale.
  SetPixelConstant(device, kSpriteTintRegister, float((colour >> 16) & 0xFF) * kc, float((colour >> 8) & 0xFF) * kc,
                   float(colour & 0xFF) * kc, float(colour >> 24) * kc);
  SetDeviceRenderState(device, kStencilEnableState, 1);
  SetDeviceRenderState(device, kStencilFunctionState, kStencilFunctionSprites);
}

// Draws one textured square on the ground plane, placed by its own world matrix and given a depth
// bias that follows its distance. It must run between BeginSceneSpritePass and EndSceneSpritePass,
// because it reads the stored bias scale and binds neither program nor tint itself.
void DrawSceneObjectSprites(uint32_t texture, uint32_t position, uint32_t, uint32_t angles, uint32_t size,
                            uint32_t offset, float size_value) {
  if (texture == 0) return;
  const uint32_t device = gi::CurrentDevice();
  SetTextureForDraw(texture, 0);

  const float k0 = Load<float>(kImageZero), k1 = Load<float>(kImageOne);
  GuestStackFrame frame;
  // One allocation holds two matrices back to back, with the rotation directly after the world
  // matrix.
  const uint32_t world = frame.Allocate(2 * sizeof(Matrix4x4)), rotation = world + sizeof(Matrix4x4);
  SetIdentity(world, k1, k0);
  // Size and offset are pairs for x and z, read at +0 and +4; y keeps scale 1 and offset 0. The
  // order of the steps matters: the offset goes in before the rotation and the position after it,
  // so swapping them would place the sprite elsewhere.
  ApplyScaleXYZ(world, world, Load<float>(size), k1, Load<float>(size + 4));
  TranslateMatrix(world, world, Load<float>(offset), k0, Load<float>(offset + 4));
  BuildNodeRotation(rotation, Load<float>(angles), Load<float>(angles + 4), Load<float>(angles + 8));
  MultiplyMatrix4x4(world, world, rotation);
  TranslateMatrix(world, world, Load<float>(position), Load<float>(position + 4), Load<float>(position + 8));

  const uint32_t draw_state = CurrentDrawTransform();
  // The draw state has to receive this world matrix before the constants are uploaded and the quad
  // is drawn.
  TransformDrawVertices(draw_state, world);
  UploadViewConstants();

  // The sprite's depth in view space: row 3 of the world matrix through the
  // view matrix's third column. The depth range a to b is that of the
  // projection parameters P2 and P3.
  auto w = GuestRef<Matrix4x4>(world);
  auto state = GuestRef<DrawState>(draw_state);
  const be<float>* v = state->view;
  const float px = w->m[3][0], py = w->m[3][1], pz = w->m[3][2];
  const float z = ((px * float(v[2]) + py * float(v[6])) + pz * float(v[10])) + float(v[14]);
  const float a = state->P2, b = state->P3;
  const float scale = *SpriteDepthBiasScale();
  // Turns the pass's scale into a bias for this depth. With scale 2, a = 1, b = 101 and z = -50
  // the numerator is 2 * 51 * 1 = 102, the denominator 100 * -50 = -5000, and the bias 0.0204. A
  // finite result needs z other than 0 and P2 different from P3.
  const float bias = -((scale * (z + b)) * a) / ((b - a) * z);
  // Replaces the bias left by the previous sprite. The scale comes from memory, not from this
  // state, so biases do not build up from sprite to sprite.
  SetDeviceRenderState(device, kSlopeScaledDepthBiasState, FloatBits(bias));

  // Passes the size with the reciprocal of its square: a size of 4 gives 4 and 0.0625. The size
  // must not be 0.
  SetPixelConstant(device, kSpriteSizeRegister, size_value, k1 / (size_value * size_value), k0, k0);

  const float lo = Load<float>(kGroundSquareLow), hi = Load<float>(kGroundSquareHigh);
  // The square lies flat, with y constant; u follows x and v follows z.
  DrawQuad(device, {{lo, k0, lo, k0, k0}, {hi, k0, lo, k1, k0}, {hi, k0, hi, k1, k1}, {lo, k0, hi, k0, k1}});
}

// Writes fixed closing values instead of restoring saved ones, so a caller that had other
// depth-write or stencil settings must set them again. The bias word 0 is also the bit pattern of
// 0.0f.
void EndSceneSpritePass() {
  const uint32_t device = gi::CurrentDevice();
  SetDeviceRenderState(device, kStencilEnableState, 0);
  SetDeviceRenderState(device, kStencilFunctionState, kStencilFunctionDefault);
  SetDeviceRenderState(device, kSlopeScaledDepthBiasState, 0);
  SetDeviceRenderState(device, kDepthWriteState, 1);
}

// Draws a textured rectangle given in pixels of the current viewport, with (ua, va) at its top
// left and (ub, vb) at its bottom right. Blending and the alpha test are off for the draw and are
// on afterwards, whatever they were before.
void DrawViewOverlay(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, float ua, float va,
                     float ub, float vb) {
  const uint32_t device = gi::CurrentDevice();
  // The viewport is fetched into shared scratch memory, so both dimensions are copied to locals
  // before other calls are made.
  console::GetViewport(device, gi::kScratchViewport);
  auto viewport = GuestRef<console::GuestViewport>(gi::kScratchViewport);
  const uint32_t viewport_width = viewport->Width, viewport_height = viewport->Height;
  console::SetTexture(device, 0, LoadWordIfSet(texture));
  SetDeviceRenderState(device, kAlphaTestState, 0);
  SetDeviceRenderState(device, kAlphaBlendState, 0);
  BindDeclarationAndProgram(device, kOverlayDeclaration, kOverlayProgram);
  const float k1 = Load<float>(kImageOne);
  SetPixelConstant(device, 0, k1, k1, k1, k1);
  // Clip units per pixel. With sx = 0.0015625, pixel 640 lands at 640 * 0.0015625 - 1 = 0, the
  // middle of the viewport.
  const float sx = Load<float>(kOverlayScaleX) / float(viewport_width);
  const float sy = Load<float>(kOverlayScaleY) / float(viewport_height);
  const float shift = Load<float>(kGroundSquareHigh), depth = Load<float>(kOverlayDepth);
  const float fx = float(x), fy = float(y);
  const float shift_x = shift * sx;
  // The fused form rounds once, so a separate multiply and add could move an edge by a last-place
  // difference. In x the shift is taken off after scaling, in y it is added to the pixel position
  // before scaling; left and right share one shift, as do top and bottom, so the size is kept.
  const float left = std::fmaf(fx, sx, -k1) - shift_x;
  const float right = std::fmaf(fx + float(width), sx, -k1) - shift_x;
  const float top = std::fmaf(fy + shift, sy, k1);
  const float bottom = std::fmaf((fy + float(height)) + shift, sy, k1);
  DrawQuad(device, {{left, top, depth, ua, va}, {right, top, depth, ub, va}, {right, bottom, depth, ub, vb},
                    {left, bottom, depth, ua, vb}});
  SetDeviceRenderState(device, kAlphaBlendState, 1);
  SetDeviceRenderState(device, kAlphaTestState, 1);
}

}  // namespace game
