// Module 7's prepare on the effect worker: the live debris pieces into quads
// of the game half of module 7's double buffer.
#include <cstddef>

#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module7_debris.h"
#include "game/support/stack_frame.h"

namespace game {

void FxModule7Prepare(uint32_t object, uint32_t game_side) {
  auto buffers = GuestRef<EffectModuleBuffers>(object);
  const uint32_t half = buffers->index != 0 ? 1 : 0;
  buffers->count[half] = 0;
  const uint32_t vertices = buffers->buffer[half];
  const uint32_t debris = game_side != 0 ? uint32_t(GuestRef<Module7ParticleSet>(game_side)->debris) : 0;
  if (vertices == 0 || debris == 0) return;

  const float c0 = Load<float>(kEffectC0);
  const float x0 = Load<float>(kModule7QuadX0), x1 = Load<float>(kModule7QuadX1);
  const float h = Load<float>(kModule7QuadHeight);
  const float ca = Load<float>(kModule7CellStepA), cb = Load<float>(kModule7CellStepB);
  struct Corner {
    float x, y, a, b;
  };
  const Corner corners[4] = {{x0, c0, c0, c0}, {x0, h, ca, c0}, {x1, h, ca, cb}, {x1, c0, c0, cb}};

  GuestStackFrame frame;
  const uint32_t matrix = frame.Allocate(64);
  const uint32_t corner_points = frame.Allocate(64);
  const uint32_t points = frame.Allocate(64);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t c = corner_points + 16 * i;
    Store<float>(c, corners[i].x);
    Store<float>(c + 4, corners[i].y);
    Store<float>(c + 8, c0);
    Store<float>(c + 12, 0.0f);
  }

  uint32_t count = 0;
  for (int32_t i = 0; i < kModule7DebrisCount; ++i) {
    auto p = GuestRef<Module7Particle>(debris + uint32_t(i) * uint32_t(sizeof(Module7Particle)));
    if (p->inUse == 0) continue;
    BuildRotationFromAngles(matrix, p->firstAngle, c0, p->secondAngle);
    // The piece's position composed into the matrix (`ComposeMatrixWithConstant`).
    TranslateMatrix(matrix, matrix, p->position[0], p->position[1], p->position[2]);
    const int32_t f = p->frame;
    const int32_t q = f / 4;
    const int32_t r = f - 4 * q;
    const float s_offset = float(r) * ca, t_offset = float(q) * cb;
    TransformPointsPerspective(points, corner_points, 4, matrix);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t point = points + 16 * k;
      auto v = GuestRef<Module7Vertex>(vertices + count * uint32_t(sizeof(Module7Vertex)));
      v->x = Load<float>(point);
      v->y = Load<float>(point + 4);
      v->z = Load<float>(point + 8);
      v->unused[0] = 0;
      v->unused[1] = 0;
      v->unused[2] = 0;
      v->s = corners[k].a + s_offset;
      v->t = corners[k].b + t_offset;
      ++count;
    }
  }
  buffers->count[half] = count;
}

}  // namespace game
