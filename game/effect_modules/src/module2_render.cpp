// Module 2's ribbon strips: the prepare's vertices and counts, the copy of
// the working set into the pending set, and the draw of the drawn set.
#include "game/effect_modules/module2_render.h"

#include <algorithm>
#include <cstring>

#include "console/d3d.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/module2_trails.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/texture_queries.h"

namespace game {

namespace {

constexpr uint32_t kStripPrimitive = 6;  // a triangle strip
constexpr uint32_t kStripVertexBytes = sizeof(Module2StripVertex);
constexpr uint32_t kStripCountBytes = 4 * uint32_t(kModule2StripCount);

// One strip edge vertex of point `point`: centre + sign x half width x side.
void WriteEdge(uint32_t at, uint32_t point, float half_width, float sign, float across, float along) {
  auto p = GuestRef<Module2TrailPoint>(point);
  auto out = GuestRef<Module2StripVertex>(at);
  for (int k = 0; k < 3; ++k) {
    const float offset = half_width * float(p->side[k]);
    out->position[k] = sign > 0.0f ? float(p->centre[k]) + offset : float(p->centre[k]) - offset;
    out->data[k] = Load<uint32_t>(point + uint32_t(offsetof(Module2TrailPoint, second)) + 4 * uint32_t(k));
  }
  out->word = Load<uint32_t>(point + uint32_t(offsetof(Module2TrailPoint, pointWord)));
  out->across = across;
  out->along = along;
}

}  // namespace

void WriteModule2StripImageData() {
  // Across the ribbon the texture runs 0 to 1; along it one texture length
  // covers four points.
  Store<float>(module2_strip::AcrossFar, 1.0f);
  Store<float>(module2_strip::AlongStep, 0.25f);
}

void FxModule2Prepare(uint32_t object, uint32_t game_side) {
  if (object == 0) return;
  auto o = GuestRef<Module2Buffers>(object);
  const uint32_t vertices = o->gameBuffer, counts = o->gameSideBlock;
  if (vertices == 0 || counts == 0) return;
  const uint32_t list = game_side != 0 ? uint32_t(GuestRef<Module2TrailSet>(game_side)->list) : 0;
  const uint32_t trails = list != 0 ? uint32_t(GuestRef<Module2TrailList>(list)->trails) : 0;
  const float z = Load<float>(kEffectDrawZ), f = Load<float>(module2_strip::AcrossFar);
  const float step = Load<float>(module2_strip::AlongStep);
  uint32_t v = 0;
  for (int32_t k = 0; k < kModule2StripCount; ++k) {
    const uint32_t count_word = counts + 4 * uint32_t(k);
    Store<int32_t>(count_word, 0);
    if (trails == 0) continue;
    auto chain = GuestRef<Module2Trail>(trails + uint32_t(k) * uint32_t(sizeof(Module2Trail)));
    const int32_t points = chain->pointCount;
    const uint32_t first = chain->points;
    if (chain->nearFlag == 0 || points < 2 || first == 0) continue;
    // A trail holds at most 128 points, and all strips together fit the
    // buffer's 16,384 vertices; a count past either stops there.
    const int32_t n = std::min(points, kModule2PointCount);
    const float half_width = chain->width;
    float t = z;
    int32_t written = 0;
    for (int32_t j = 0; j < n && v + 2 <= kModule2StripVertices; ++j) {
      const uint32_t point = first + uint32_t(j) * uint32_t(sizeof(Module2TrailPoint));
      const float along = t;
      WriteEdge(vertices + v * kStripVertexBytes, point, half_width, 1.0f, z, along);
      t = t + step;
      Store<int32_t>(count_word, ++written);
      WriteEdge(vertices + (v + 1) * kStripVertexBytes, point, half_width, -1.0f, f, along);
      Store<int32_t>(count_word, ++written);
      v += 2;
    }
  }
}

void FxModule2PrepareB() {
  auto& s = EffectModules()->module2;
  // The working set is the game thread's own (Create sets it): without it
  // there is nothing to copy and no lock to take.
  if (s.gameSideBlock == 0 || s.gameBuffer == 0) return;
  const uint32_t copy_lock = ModuleLockAt(kModule2CopyLockPosition);
  EnterLock(copy_lock);
  const uint32_t counts = s.gameSideBlock, vertices = s.gameBuffer;
  const uint32_t pending_counts = s.stagedSideBlock, pending_vertices = s.stagedRenderBuffer;
  if (counts != 0 && vertices != 0 && pending_counts != 0 && pending_vertices != 0) {
    const uint32_t data_lock = ModuleLockAt(kModule2ExchangeLockPosition);
    EnterLock(data_lock);
    std::memcpy(GuestToHost(pending_vertices), GuestToHost(vertices), kModule2BufferBytes);
    std::memcpy(GuestToHost(pending_counts), GuestToHost(counts), kStripCountBytes);
    LeaveLock(data_lock);
  }
  LeaveLock(copy_lock);
}

void FxModule2Draw() {
  auto& s = EffectModules()->module2;
  // Before Create (or after Release) the module has no drawn set: nothing to
  // draw, no lock taken. The swap only exchanges the set's pointers, so a
  // created module's are never 0.
  if (s.currentRenderBuffer == 0 || s.currentRenderSideBlock == 0) return;
  const uint32_t lock = ModuleLockAt(kModule2ExchangeLockPosition);
  EnterLock(lock);
  const uint32_t vertices = s.currentRenderBuffer, counts = s.currentRenderSideBlock;
  bool any = false;
  for (int32_t k = 0; counts != 0 && vertices != 0 && k < kModule2StripCount && !any; ++k) {
    any = Load<int32_t>(counts + 4 * uint32_t(k)) != 0;
  }
  const uint32_t texture = any ? LoadEffectTextureRecord(2) : 0;
  if (texture == 0) {
    LeaveLock(lock);
    return;
  }
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceRenderState(device, kDepthTestState, 1);
  SetDeviceRenderState(device, kDepthWriteState, 0);
  SetDeviceRenderState(device, kSourceBlendState, kBlendSourceAlpha);
  SetDeviceRenderState(device, kDestinationBlendState, kBlendInverseSourceAlpha);
  SetTextureForDraw(texture, 0);
  const uint32_t state = GuestRef<DrawContext>(Load<uint32_t>(kCurrentDrawContext))->drawState;
  console::SetVertexShaderConstantF(device, 0, state + uint32_t(offsetof(DrawState, viewProjection)), 4);
  const float f = Load<float>(module2_strip::AcrossFar);
  SetVertexConstant(device, kModule2AcrossRegister, f, f, f, f);
  BindDeclarationAndProgram(device, kModule2Declaration, kModule2Program);
  uint32_t place = 0;  // vertices drawn before this strip
  for (int32_t k = 0; k < kModule2StripCount; ++k) {
    const int32_t n = Load<int32_t>(counts + 4 * uint32_t(k));
    if (n == 0) continue;
    // The counts are the prepare's, inside the buffer; a count that would
    // read past it ends the strips.
    if (n < 0 || uint64_t(place) + uint64_t(n) > kModule2StripVertices) break;
    const uint32_t space = CallGuest<uint32_t>(console::BeginVerticesAddress(), device, kStripPrimitive, uint32_t(n),
                                               kStripVertexBytes);
    if (space == 0) break;
    std::memcpy(GuestToHost(space), GuestToHost(vertices + place * kStripVertexBytes), std::size_t(n) * kStripVertexBytes);
    CallGuest(console::EndVerticesAddress(), device);
    place += uint32_t(n);
  }
  SetDeviceRenderState(device, kDepthTestState, 1);
  SetDeviceRenderState(device, kDepthWriteState, 1);
  SetDeviceRenderState(device, kSourceBlendState, kBlendSourceAlpha);
  SetDeviceRenderState(device, kDestinationBlendState, kBlendInverseSourceAlpha);
  LeaveLock(lock);
}

}  // namespace game
