#include "game/effect_modules/effect_draws.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "console/d3d.h"
#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/texture_queries.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kDepthTest = 10, kDepthWrite = 12, kCullMode = 14, kBlendSource = 18, kBlendDestination = 19;
constexpr uint32_t kSamplerState6 = 6, kSamplerState7 = 7;
constexpr uint32_t kSourceAlpha = 6, kInverseSourceAlpha = 7, kCullNone = 0, kCullRestored = 6;
constexpr uint32_t kQuadList = 13, kTriangleStrip = 6;
constexpr uint32_t kDepthBias = 52;
constexpr uint32_t kModule9Declaration = 62, kModule9Program = 114, kModule9GroupCount = 40;
constexpr uint32_t kTrailVertexBytes = sizeof(TrailVertex);
constexpr uint32_t kModule7Declaration = 59, kModule7Program = 111, kModule7Stride = 32;
constexpr uint32_t kQuadStride = sizeof(EffectQuadVertex);

uint32_t Device() { return GraphicsGlobals()->Device; }
uint32_t ZBits() { return Load<uint32_t>(kEffectDrawZ); }
// The draw transform block (`DrawTransformBlock`) is the draw context's
// DrawState: view +256, camera matrix +320, view x projection +448.
uint32_t CurrentDrawState() { return GuestRef<DrawContext>(Load<uint32_t>(kCurrentDrawContext))->drawState; }
uint32_t CurrentShade() { return GuestRef<DrawContext>(Load<uint32_t>(kCurrentDrawContext))->shade; }

// Through the function table: the host's fixes wrap both.
uint32_t BeginImmediate(uint32_t device, uint32_t count, uint32_t stride, uint32_t primitive = kQuadList) {
  return CallGuest<uint32_t>(console::BeginVerticesAddress(), device, primitive, count, stride);
}
void EndImmediate(uint32_t device) { CallGuest(console::EndVerticesAddress(), device); }

void CopyVertices(uint32_t space, uint32_t vertices, uint32_t count, uint32_t stride) {
  std::memcpy(GuestToHost(space), GuestToHost(vertices), std::size_t(count) * stride);
}

// Vertex constant `reg`: one register from a 16-byte vector.
void SetOneConstant(uint32_t device, uint32_t reg, uint32_t vector) {
  console::SetVertexShaderConstantF(device, reg, vector, 1);
}

// Vertex constant `reg`: the point through `camera` with the perspective
// divide, then made a unit direction (NormaliseThree).
void SetDirectionConstant(uint32_t device, uint32_t reg, const std::array<float, 3>& p, uint32_t camera) {
  GuestStackFrame frame;
  const uint32_t point = frame.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(point + 4 * i, i < 3 ? p[i] : 0.0f);
  TransformPointPerspective(point, point, camera);
  float v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = Load<float>(point + 4 * i);
  NormaliseThree(v);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(point + 4 * i, v[i]);
  SetOneConstant(device, reg, point);
}

}  // namespace

// (x, y, z) scaled to unit length by a refined reciprocal square root, the
// fourth component scaled with them; a zero vector stays zero.
void NormaliseThree(float (&v)[4]) {
  const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (s == 0.0f) {
    for (float& c : v) c = 0.0f;
    return;
  }
  const float y0 = 1.0f / std::sqrt(s);
  const float y = y0 * (1.5f - 0.5f * s * y0 * y0);
  for (float& c : v) c *= y;
}

void DrawEffectQuads(const EffectQuadDraw& draw, uint32_t vertices, int32_t count) {
  if (vertices == 0 || count == 0) return;
  const uint32_t texture = LoadEffectTextureRecord(draw.module);
  if (texture == 0) return;
  const uint32_t device = Device();
  if (draw.depthStates) {
    SetDeviceRenderState(device, kDepthTest, 1);
    SetDeviceRenderState(device, kDepthWrite, 0);
  }
  SetDeviceRenderState(device, kBlendSource, kSourceAlpha);
  SetDeviceRenderState(device, kBlendDestination, draw.blendDestination);
  if (draw.samplerStates) {
    SetDeviceSamplerState(device, 0, kSamplerState6, 1);
    SetDeviceSamplerState(device, 0, kSamplerState7, ZBits());
  }
  SetTextureForDraw(texture, 0);
  const uint32_t state = CurrentDrawState();
  console::SetVertexShaderConstantF(device, 0, state + uint32_t(offsetof(DrawState, viewProjection)), 4);
  {
    GuestStackFrame frame;
    const uint32_t rotation = frame.Allocate(64);
    BuildRotationOnlyMatrix(rotation, state + uint32_t(offsetof(DrawState, view)));
    console::SetVertexShaderConstantF(device, 4, rotation, 4);
  }
  BindDeclarationAndProgram(device, draw.declaration, draw.program);
  // A refused reservation draws nothing; the states are put back all the
  // same, so that the rest of the frame does not draw with them.
  if (const uint32_t space = BeginImmediate(device, uint32_t(count), kQuadStride); space != 0) {
    CopyVertices(space, vertices, uint32_t(count), kQuadStride);
    EndImmediate(device);
  }
  SetDeviceRenderState(device, kDepthTest, 1);
  if (draw.depthStates) SetDeviceRenderState(device, kDepthWrite, 1);
  SetDeviceRenderState(device, kBlendSource, kSourceAlpha);
  SetDeviceRenderState(device, kBlendDestination, kInverseSourceAlpha);
  if (draw.samplerStates) {
    SetDeviceSamplerState(device, 0, kSamplerState6, 2);
    SetDeviceSamplerState(device, 0, kSamplerState7, ZBits());
  }
}

void FxModule3Draw() {
  auto& s = EffectModules()->module3;
  DrawEffectQuads(kModule3QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}
void FxModule4Draw() {
  auto& s = EffectModules()->module4;
  DrawEffectQuads(kModule4QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}
void FxModule8Draw() {
  auto& s = EffectModules()->module8;
  DrawEffectQuads(kModule8QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}
void FxModule10Draw() {
  auto& s = EffectModules()->module10;
  DrawEffectQuads(kModule10QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}
void FxModule12Draw() {
  auto& s = EffectModules()->module12;
  DrawEffectQuads(kModule12QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}

void FxModule7Draw() {
  // The worker's swap replaces the render buffer under this lock: held for
  // the whole draw.
  const uint32_t lock = ModuleLockAt(kModule7LockPosition);
  EnterLock(lock);
  auto& s = EffectModules()->module7;
  const uint32_t count = s.renderCount, vertices = s.renderBuffer;
  const uint32_t texture = LoadEffectTextureRecord(7);
  if (count == 0 || vertices == 0 || texture == 0) {
    LeaveLock(lock);
    return;
  }
  const uint32_t device = Device();
  SetDeviceRenderState(device, kCullMode, kCullNone);
  SetTextureForDraw(texture, 0);
  const uint32_t state = CurrentDrawState();
  console::SetVertexShaderConstantF(device, 0, state + uint32_t(offsetof(DrawState, viewProjection)), 4);
  // Constants 4, 5, 6: vectors 2, 1 and 6 of the shading record.
  const uint32_t shade = CurrentShade();
  SetOneConstant(device, 4, shade + 2 * 16);
  SetOneConstant(device, 5, shade + 1 * 16);
  SetOneConstant(device, 6, shade + 6 * 16);
  // Constant 7: the direction of the point (Z, Z, Z) through the camera
  // matrix.
  const float z = std::bit_cast<float>(ZBits());
  SetDirectionConstant(device, 7, {z, z, z}, state + uint32_t(offsetof(DrawState, inverseView)));
  BindDeclarationAndProgram(device, kModule7Declaration, kModule7Program);
  // A refused reservation: the cull mode is put back all the same.
  if (const uint32_t space = BeginImmediate(device, count, kModule7Stride); space != 0) {
    CopyVertices(space, vertices, count, kModule7Stride);
    EndImmediate(device);
  }
  SetDeviceRenderState(device, kCullMode, kCullRestored);
  LeaveLock(lock);
}

}  // namespace game

namespace game {

void FxModule9Draw(uint32_t) {
  auto& s = EffectModules()->module9;
  const uint32_t vertices = s.buffer, counts = s.block;
  if (vertices == 0 || counts == 0) return;
  bool any = false;
  for (uint32_t g = 0; g < kModule9GroupCount && !any; ++g) any = Load<int32_t>(counts + 4 * g) != 0;
  if (!any) return;
  const uint32_t device = Device();
  const uint32_t c0 = Load<uint32_t>(kEffectC0);
  SetDeviceRenderState(device, kDepthTest, 1);
  SetDeviceRenderState(device, kDepthWrite, 0);
  SetDeviceRenderState(device, kCullMode, kCullNone);
  SetDeviceRenderState(device, kBlendSource, kSourceAlpha);
  SetDeviceRenderState(device, kBlendDestination, 1);
  SetDeviceRenderState(device, kDepthBias, Load<uint32_t>(kTrailDepthBias));
  const uint32_t state = CurrentDrawState();
  console::SetVertexShaderConstantF(device, 0, state + uint32_t(offsetof(DrawState, projection)), 4);
  const float zero = Load<float>(kEffectC0), one = Load<float>(kEffectC1);
  SetDirectionConstant(device, 4, {one, zero, zero}, state + uint32_t(offsetof(DrawState, inverseView)));
  BindDeclarationAndProgram(device, kModule9Declaration, kModule9Program);
  uint32_t place = vertices;
  for (uint32_t g = 0; g < kModule9GroupCount; ++g) {
    const int32_t count = Load<int32_t>(counts + 4 * g);
    if (count == 0) continue;
    // Counts come from module 9's update, bounded by its array; a count that
    // would read past it ends the draw.
    const uint64_t end = uint64_t(place - vertices) + uint64_t(uint32_t(count)) * kTrailVertexBytes;
    if (count < 0 || end > kModule9VertexBytes) break;
    const uint32_t space = BeginImmediate(device, uint32_t(count), kTrailVertexBytes, kTriangleStrip);
    // A refused reservation ends the draw; the states are put back all the
    // same, as the other draws do.
    if (space == 0) break;
    CopyVertices(space, place, uint32_t(count), kTrailVertexBytes);
    EndImmediate(device);
    place += uint32_t(count) * kTrailVertexBytes;
  }
  SetDeviceRenderState(device, kDepthTest, 1);
  SetDeviceRenderState(device, kDepthWrite, 1);
  SetDeviceRenderState(device, kCullMode, kCullRestored);
  SetDeviceRenderState(device, kBlendSource, kSourceAlpha);
  SetDeviceRenderState(device, kBlendDestination, kInverseSourceAlpha);
  SetDeviceRenderState(device, kDepthBias, c0);
}

}  // namespace game
