// Module 1's prepare on the game thread (each live sprite particle into a
// render record of the game half, in pool order) and its update on the
// render thread: each visible record of the render half (not the drawn
// view's own) into a camera-facing quad of four vertices, its corners turned
// by the particle's angle and scaled by its size, on its cell of the sprite
// sheet. The draw is the quad family's (effect_draws.cpp).
#include <algorithm>
#include <cstring>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module1_render.h"
#include "game/effect_modules/module_lock.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module1_sprites.h"
#include "turned_quads.h"

namespace game {

void WriteModule1QuadImageData() {
  // A quad of one size unit across, centred on the particle (the cell step
  // is a quarter, so the corners lie a quarter out each way), and colour
  // components of 0 to 1.
  Store<float>(module1_quad::NegativeExtent, -0.25f);
  Store<float>(module1_quad::ColourScale, 255.0f);
}

void FxModule1Prepare(uint32_t, uint32_t game_side) {
  auto& s = EffectModules()->module1;
  const uint32_t count_word = s.gameCountRef, buffer = s.gameBuffer;
  // Before Create (or after Release) there is no game half to fill.
  if (count_word == 0) return;
  Store<uint32_t>(count_word, 0);
  const uint32_t pool = game_side != 0 ? uint32_t(GuestRef<Module1ParticleSet>(game_side)->particles) : 0;
  if (pool == 0 || buffer == 0) return;
  auto cells = GuestRef<Module1CellTable>(Module1CellTableAddress());
  for (int32_t i = 0; i < kModule1ParticleCount; ++i) {
    auto p = GuestRef<Module1Particle>(pool + uint32_t(i) * uint32_t(sizeof(Module1Particle)));
    if (p->active == 0) continue;
    const uint32_t n = Load<uint32_t>(count_word);
    auto r = GuestRef<Module1RenderRecord>(buffer + n * uint32_t(sizeof(Module1RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) {
      r->position[lane] = float(p->position[lane]);
      r->colour[lane] = float(p->colour[lane]);
    }
    r->size = float(p->size);
    r->angle = float(p->angle);
    // Entry row + 4 x column; the step keeps both inside the sheet, an index
    // outside it shows the nearest end of the table.
    const auto cell = std::clamp<int64_t>(int64_t(p->row) + 4 * int64_t(p->column), 0, kModule1CellCount - 1);
    std::memcpy(r->cell, cells->cells[cell], sizeof(r->cell));
    r->owner = int32_t(uint32_t(p->owner));
    r->visibility = int32_t(uint32_t(p->visibility));
    Store<uint32_t>(count_word, n + 1);
  }
}

void FxModule1Draw() {
  auto& s = EffectModules()->module1;
  DrawEffectQuads(kModule1QuadDraw, s.vertexArray, int32_t(uint32_t(s.vertexCount)));
}

void FxModule1Update(int32_t view) {
  auto& s = EffectModules()->module1;
  const uint32_t vertices = s.vertexArray;
  if (vertices == 0) return;
  const float c0 = Load<float>(kEffectC0), step = Load<float>(module1::CellStep);
  const float n = Load<float>(module1_quad::NegativeExtent);
  const TurnedQuadCorner corners[4] = {
      {n, n, c0, c0, step}, {n, step, c0, c0, c0}, {step, step, c0, step, c0}, {step, n, c0, step, step}};
  const uint32_t lock = ModuleLockAt(kModule1LockPosition);
  EnterLock(lock);
  BuildTurnedQuads<Module1RenderRecord>(s.renderBuffer, s.renderCountRef, view, corners,
                                        Load<float>(module1_quad::ColourScale), vertices, kModule1MaxVertices,
                                        s.vertexCount);
  LeaveLock(lock);
}

}  // namespace game
