// Module 4's prepare on the effect worker (the live flipbook particles into
// the game half of its buffer pair), module 3's prepare on the game thread
// (the live particles into render records, in pool order) and module 3's
// update on the render thread (each render record into a quad of four
// vertices).
#include "game/effect_modules/module3_4_render.h"

#include <algorithm>
#include <cstring>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/support/float_words.h"

namespace game {

void WriteModule3QuadImageData() {
  // A spark of two sizes across and two up (the stretch lengthens it), one
  // cell of the 16 x 8 grid.
  Store<float>(module3_quad::CornerXLow, -1.0f);
  Store<float>(module3_quad::CornerYHigh, 2.0f);
  Store<float>(module3_quad::CornerU, 1.0f / 16.0f);
  Store<float>(module3_quad::CornerV, 1.0f / 8.0f);
  Store<float>(module3_quad::ColourScale, 255.0f);
}

void FxModule4Prepare(uint32_t, uint32_t game_side) {
  auto& s = EffectModules()->module4;
  const uint32_t count_word = s.gameCountRef, buffer = s.gameBuffer;
  if (count_word == 0) return;
  Store<uint32_t>(count_word, 0);
  const uint32_t pool = game_side != 0 ? uint32_t(GuestRef<Module4ParticleSet>(game_side)->particles) : 0;
  if (pool == 0 || buffer == 0) return;
  uint32_t count = 0;
  for (int32_t i = 0; i < kModule4ParticleCount; ++i) {
    auto p = GuestRef<Module4Particle>(pool + uint32_t(i) * uint32_t(sizeof(Module4Particle)));
    if (p->state != kModule4Live) continue;
    auto r = GuestRef<Module4RenderRecord>(buffer + count * uint32_t(sizeof(Module4RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) {
      r->position[lane] = float(p->position[lane]);
      r->colour[lane] = float(p->colour[lane]);
      r->cell[lane] = float(p->cell[lane]);
    }
    r->size = float(p->size);
    ++count;
  }
  Store<uint32_t>(count_word, count);
}

void FxModule3Prepare(uint32_t, uint32_t game_side) {
  auto& s = EffectModules()->module3;
  const uint32_t count_word = s.gameCountRef, buffer = s.gameBuffer;
  if (count_word == 0) return;
  Store<uint32_t>(count_word, 0);
  const uint32_t pool = game_side != 0 ? uint32_t(GuestRef<Module3ParticlePool>(game_side)->particles) : 0;
  if (pool == 0 || buffer == 0) return;
  auto frames = GuestRef<Module3FrameTable>(Module3FrameTableAddress());
  for (int32_t i = 0; i < kModule3ParticleCount; ++i) {
    auto p = GuestRef<Module3Particle>(pool + uint32_t(i) * uint32_t(sizeof(Module3Particle)));
    if (p->inUse == 0) continue;
    const uint32_t n = Load<uint32_t>(count_word);
    auto r = GuestRef<Module3RenderRecord>(buffer + n * uint32_t(sizeof(Module3RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) {
      r->position[lane] = float(p->position[lane]);
      r->colour[lane] = float(p->colour[lane]);
    }
    r->size = float(p->size);
    r->stretch = float(p->stretch);
    // Record 8 x column + row; past the table's end the last record shows
    // (a long life steps the row on), below its start the first.
    const auto frame = std::clamp<int64_t>(8 * int64_t(p->frameColumn) + int64_t(p->frameRow), 0, kModule3FrameCount - 1);
    std::memcpy(&r->frame, &frames->records[frame], sizeof(r->frame));
    Store<uint32_t>(count_word, n + 1);
  }
}

uint32_t PackEffectQuadColour(float r, float g, float b, float a, float scale) {
  const auto byte = [scale](float component) { return uint32_t(TruncateToWord(component * scale)) & 0xFFu; };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void FxModule3Update() {
  auto& s = EffectModules()->module3;
  const uint32_t vertices = s.vertexArray;
  if (vertices == 0) return;
  const uint32_t lock = ModuleLockAt(kModule3LockPosition);
  EnterLock(lock);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  const float xl = Load<float>(module3_quad::CornerXLow), yh = Load<float>(module3_quad::CornerYHigh);
  const float au = Load<float>(module3_quad::CornerU), bv = Load<float>(module3_quad::CornerV);
  const float scale = Load<float>(module3_quad::ColourScale);
  struct Corner {
    float x, y, z, a, b;
  };
  const Corner corners[4] = {{xl, c0, c0, c0, bv}, {xl, yh, c0, c0, c0}, {c1, yh, c0, au, c0}, {c1, c0, c0, au, bv}};
  s.vertexCount = 0;
  const uint32_t records = s.renderBuffer, count_word = s.renderCountRef;
  // The array holds 1,024 quads: a larger count stops there.
  for (uint32_t i = 0; records != 0 && count_word != 0 && i < Load<uint32_t>(count_word) &&
                       i < uint32_t(kModule3MaxRecords);
       ++i) {
    auto r = GuestRef<Module3RenderRecord>(records + i * uint32_t(sizeof(Module3RenderRecord)));
    const float size = r->size, stretch = r->stretch;
    const uint32_t colour = PackEffectQuadColour(r->colour[0], r->colour[1], r->colour[2], r->colour[3], scale);
    const float u = r->frame.u, v = r->frame.v;
    for (const Corner& c : corners) {
      const uint32_t n = s.vertexCount;
      auto out = GuestRef<EffectQuadVertex>(vertices + n * uint32_t(sizeof(EffectQuadVertex)));
      for (int k = 0; k < 3; ++k) out->centre[k] = float(r->position[k]);
      out->corner[0] = size * c.x;
      out->corner[1] = size * c.y * stretch;
      out->corner[2] = size * c.z;
      out->colour = colour;
      out->u = c.a + u;
      out->v = c.b + v;
      s.vertexCount = n + 1;
    }
  }
  LeaveLock(lock);
}

}  // namespace game
