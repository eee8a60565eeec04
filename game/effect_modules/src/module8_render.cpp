// Module 8's prepare on the game thread (each live stream particle into a
// render record of the game half, in pool order) and its update on the
// render thread: each visible record of the render half (not the drawn
// view's own) into a quad of four vertices whose corners are already turned
// by the particle's angle and scaled by its size. The draw is the quad
// family's (effect_draws.cpp).
#include "game/effect_modules/module8_render.h"

#include <algorithm>
#include <cstring>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module8_streams.h"
#include "turned_quads.h"

namespace game {

void WriteModule8QuadImageData() {
  // A quad of one size unit across centred on the particle; colour
  // components of 0 to 1.
  Store<float>(module8_quad::CornerLow, -0.5f);
  Store<float>(module8_quad::CornerHigh, 0.5f);
  Store<float>(module8_quad::ColourScale, 255.0f);
}

void FxModule8Prepare(uint32_t, uint32_t game_side) {
  auto& s = EffectModules()->module8;
  const uint32_t count_word = s.gameCountRef, buffer = s.gameBuffer;
  if (count_word == 0) return;
  Store<uint32_t>(count_word, 0);
  const uint32_t pool = game_side != 0 ? uint32_t(GuestRef<Module8ParticleSystem>(game_side)->particles) : 0;
  if (pool == 0 || buffer == 0) return;
  auto shared = Module8Data();
  for (int32_t i = 0; i < kModule8ParticleCount; ++i) {
    auto p = GuestRef<Module8Particle>(pool + uint32_t(i) * uint32_t(sizeof(Module8Particle)));
    if (p->active == 0) continue;
    const uint32_t n = Load<uint32_t>(count_word);
    auto r = GuestRef<Module8RenderRecord>(buffer + n * uint32_t(sizeof(Module8RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) {
      r->position[lane] = float(p->position[lane]);
      r->colour[lane] = float(p->colour[lane]);
    }
    r->size = float(p->size);
    r->rotation = float(p->rotation);
    // Record 8 x column + row; the step keeps both inside the grid, an
    // index outside it shows the nearest end of the table.
    const auto frame = std::clamp<int64_t>(8 * int64_t(p->column) + int64_t(p->row), 0, kModule8FrameCount - 1);
    std::memcpy(&r->frame, &shared->frames.records[frame], sizeof(r->frame));
    r->excludedView = uint32_t(p->excludedView);
    r->visible = uint32_t(p->visible);
    Store<uint32_t>(count_word, n + 1);
  }
}

void FxModule8Update(int32_t viewer) {
  auto& s = EffectModules()->module8;
  const uint32_t vertices = s.vertexArray;
  if (vertices == 0) return;
  const uint32_t lock = ModuleLockAt(kModule8LockPosition);
  EnterLock(lock);
  const float z = Load<float>(kEffectDrawZ), cell = Load<float>(module3::CellSize);
  const float lo = Load<float>(module8_quad::CornerLow), hi = Load<float>(module8_quad::CornerHigh);
  const TurnedQuadCorner corners[4] = {
      {lo, lo, z, z, cell}, {lo, hi, z, z, z}, {hi, hi, z, cell, z}, {hi, lo, z, cell, cell}};
  BuildTurnedQuads<Module8RenderRecord>(s.renderBuffer, s.renderCountRef, viewer, corners,
                                        Load<float>(module8_quad::ColourScale), vertices, kModule8MaxVertices,
                                        s.vertexCount);
  LeaveLock(lock);
}

}  // namespace game
