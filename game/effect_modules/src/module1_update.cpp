// Module 1's update on the render thread: each visible record of the
// render half (not the drawn view's own) into a camera-facing quad of four
// vertices, its corners turned by the particle's angle and scaled by its
// size, on its cell of the sprite sheet.
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module1_render.h"
#include "game/effect_modules/module_lock.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module1_sprites.h"

namespace game {

void WriteModule1QuadImageData() {
  // A quad of one size unit across, centred on the particle (the cell step
  // is a quarter, so the corners lie a quarter out each way), and colour
  // components of 0 to 1.
  Store<float>(module1_quad::NegativeExtent, -0.25f);
  Store<float>(module1_quad::ColourScale, 255.0f);
}

void FxModule1Update(int32_t view) {
  auto& s = EffectModules()->module1;
  const uint32_t vertices = s.vertexArray;
  if (vertices == 0) return;
  const float c0 = Load<float>(kEffectC0), step = Load<float>(module1::CellStep);
  const float n = Load<float>(module1_quad::NegativeExtent), scale = Load<float>(module1_quad::ColourScale);
  struct Corner {
    float x, y, du, dv;
  };
  const Corner corners[4] = {{n, n, c0, step}, {n, step, c0, c0}, {step, step, step, c0}, {step, n, step, step}};
  const uint32_t lock = ModuleLockAt(kModule1LockPosition);
  EnterLock(lock);
  s.vertexCount = 0;
  const uint32_t records = s.renderBuffer, count_word = s.renderCountRef;
  const uint32_t count = records != 0 && count_word != 0 ? Load<uint32_t>(count_word) : 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < count && written + 4 <= kModule1MaxVertices; ++i) {
    auto r = GuestRef<Module1RenderRecord>(records + i * uint32_t(sizeof(Module1RenderRecord)));
    if (r->owner == view || r->visibility == 0) continue;
    Matrix4x4 m;
    BuildRotationZ(m, r->angle);
    // The uniform scale by the size, then the turn: rows 0 to 2 times size.
    const float size = r->size;
    float rows[3][3];
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) rows[row][col] = size * m.m[row][col];
    }
    const uint32_t colour = PackEffectQuadColour(r->colour[0], r->colour[1], r->colour[2], r->colour[3], scale);
    const float u = r->cell[0], v = r->cell[1];
    for (const Corner& c : corners) {
      auto out = GuestRef<EffectQuadVertex>(vertices + written * uint32_t(sizeof(EffectQuadVertex)));
      for (int k = 0; k < 3; ++k) {
        out->centre[k] = float(r->position[k]);
        out->corner[k] = c.x * rows[0][k] + c.y * rows[1][k] + c0 * rows[2][k] + float(m.m[3][k]);
      }
      out->colour = colour;
      out->u = u + c.du;
      out->v = v + c.dv;
      s.vertexCount = ++written;
    }
  }
  LeaveLock(lock);
}

}  // namespace game
