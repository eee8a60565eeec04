// Module 11's prisms: the worker's prepare into the game half of the double
// buffer and the render thread's one-strip draw of the published half.
#include "game/effect_modules/module11_prisms.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/d3d.h"
#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/texture_queries.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/support/stack_frame.h"
#include "rex/graphics/device_states.h"
#include "rex/graphics/gpu_formats.h"

namespace game {

namespace {

constexpr uint32_t kPrismStride = sizeof(PrismVertex);

// The (anchor, corner) pairs of one prism in strip order: the start cap,
// the three sides, the end cap; the doubled first and last vertices join
// consecutive prisms with degenerate triangles only.
struct PrismStripCorner {
  bool end;    // the end point, else the start point
  int corner;  // O1, O2, O3 as 0, 1, 2
};
constexpr PrismStripCorner kPrismStrip[kModule11VerticesPerPrism] = {
    {false, 0}, {false, 0}, {false, 1}, {false, 2}, {true, 2}, {false, 0},
    {true, 0},  {false, 1}, {true, 1},  {true, 2},  {true, 0}, {true, 0}};

}  // namespace

void WriteModule11PrismImageData() {
  // A thin streak: a cross-section 6 cm wide and 5 cm high, its apex on the
  // line from the particle's previous position to its position; colour
  // components of 0 to 1.
  Store<float>(prism::CornerA, -0.03f);
  Store<float>(prism::CornerB, 0.05f);
  Store<float>(prism::CornerC, 0.03f);
  Store<float>(prism::ColourScale, 255.0f);
}

void FxModule11Prepare(uint32_t object, uint32_t game_side) {
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  const float ka = Load<float>(prism::CornerA), kb = Load<float>(prism::CornerB), kc = Load<float>(prism::CornerC);
  const float scale = Load<float>(prism::ColourScale);
  const std::array<float, 4> corners[3] = {{c0, c0, c0, c1}, {ka, kb, c0, c1}, {kc, kb, c0, c1}};

  auto buffers = GuestRef<EffectModuleBuffers>(object);
  const uint32_t half = buffers->index != 0 ? 1 : 0;
  const uint32_t vertices = buffers->buffer[half];
  buffers->count[half] = 0;
  const uint32_t particles = GuestRef<Module11ParticleSet>(game_side)->particles;

  Matrix4x4 identity, matrix, rotation;
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) identity.m[r][c] = r == c ? 1.0f : 0.0f;
  }
  // 256 prisms of 12 vertices fill the buffer exactly: no bound to test.
  uint32_t count = 0;
  std::array<float, 4> offsets[3];
  for (int32_t i = 0; i < kModule11ParticleCount; ++i) {
    auto p = GuestRef<Fx11SimParticle>(particles + uint32_t(i) * uint32_t(sizeof(Fx11SimParticle)));
    if (p->inUse == 0) continue;
    // M = I x Rz(first angle) x Ry(second angle) (ApplyAxisRotationC, then
    // ApplyAxisRotationB), each product rounded as MultiplyMatrix4x4 rounds.
    BuildRotationZ(rotation, p->secondAngle);
    MultiplyMatrix4x4(matrix, identity, rotation);
    BuildRotationY(rotation, p->heading);
    MultiplyMatrix4x4(matrix, matrix, rotation);
    TransformPointsPerspective(offsets, corners, 3, matrix);
    const uint32_t colour = PackEffectQuadColour(p->colour[0], p->colour[1], p->colour[2], p->colour[3], scale);
    for (const PrismStripCorner& k : kPrismStrip) {
      auto v = GuestRef<PrismVertex>(vertices + count * kPrismStride);
      for (int a = 0; a < 3; ++a) v->anchor[a] = float(k.end ? p->previousPosition[a] : p->position[a]);
      v->colour = colour;
      for (int a = 0; a < 3; ++a) v->offset[a] = offsets[k.corner][a];
      ++count;
    }
  }
  buffers->count[half] = count;
}

void FxModule11Draw() {
  // The worker's swap replaces the published half under this lock: held
  // from the first read of it until the copy is done.
  const uint32_t lock = ModuleLockAt(kModule11LockPosition);
  EnterLock(lock);
  auto& s = EffectModules()->module11;
  // The prepare writes at most the buffer's 3,072 vertices; a larger count
  // word is held to them so that the copy stays inside the buffer.
  const uint32_t count = std::min<uint32_t>(s.renderCount, kModule11BufferBytes / kPrismStride);
  const uint32_t vertices = s.renderBuffer;
  const uint32_t texture = LoadEffectTextureRecord(11);
  if (count == 0 || vertices == 0 || texture == 0) {
    LeaveLock(lock);
    return;
  }
  using namespace rex::graphics::device_state_names;
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceRenderState(device, kDepthWriteState, 0);
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  SetDeviceRenderState(device, kSourceBlendState, kBlendSourceAlpha);
  SetDeviceRenderState(device, kDestinationBlendState, kBlendOne);
  SetDeviceSamplerState(device, 0, kMipFilterState, 1);
  SetDeviceSamplerState(device, 0, kMipLodBiasState, Load<uint32_t>(kEffectC0));
  SetTextureForDraw(texture, 0);
  const uint32_t state = GuestRef<DrawContext>(Load<uint32_t>(kCurrentDrawContext))->drawState;
  console::SetVertexShaderConstantF(device, 0, state + uint32_t(offsetof(DrawState, viewProjection)), 4);
  {
    GuestStackFrame frame;
    const uint32_t rotation = frame.Allocate(64);
    BuildRotationOnlyMatrix(rotation, state + uint32_t(offsetof(DrawState, view)));
    console::SetVertexShaderConstantF(device, 4, rotation, 4);
  }
  BindDeclarationAndProgram(device, kModule11PrismDeclaration, kModule11PrismProgram);
  // Through the function table: the host's fixes wrap both. A refused
  // reservation draws nothing; the states are put back all the same, as the
  // other effect draws do, so that the rest of the frame does not draw
  // additively without culling or depth writes.
  if (const uint32_t space =
          CallGuest<uint32_t>(console::BeginVerticesAddress(), device, rex::graphics::kPrimitiveTriangleStrip, count, kPrismStride);
      space != 0) {
    std::memcpy(GuestToHost(space), GuestToHost(vertices), std::size_t(count) * kPrismStride);
    CallGuest(console::EndVerticesAddress(), device);
  }
  SetDeviceRenderState(device, kDepthWriteState, 1);
  SetDeviceRenderState(device, kCullModeState, kCullCounterClockwise);
  SetDeviceRenderState(device, kSourceBlendState, kBlendSourceAlpha);
  SetDeviceRenderState(device, kDestinationBlendState, kBlendInverseSourceAlpha);
  LeaveLock(lock);
}

}  // namespace game
