// Module 7's prepare on the effect worker: the live debris pieces into quads
// of the game half of module 7's double buffer.
#include <array>
#include <cstddef>

#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module7_debris.h"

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

  // The corners as points (x, y, c0); their fourth float is not read.
  std::array<float, 4> corner_points[4];
  for (uint32_t i = 0; i < 4; ++i) corner_points[i] = {corners[i].x, corners[i].y, c0, 0.0f};
  // Each piece's matrix is BuildRotationFromAngles(first angle, c0, second
  // angle) with its position composed in: I . Rx . Ry . Rz(c0) . T, each
  // product rounded as the guest routines round it. Rz(c0) is the same for
  // every piece and is built once.
  Matrix4x4 identity, about_z;
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) identity.m[r][c] = r == c ? 1.0f : 0.0f;
  }
  BuildRotationZ(about_z, c0);

  uint32_t count = 0;
  Matrix4x4 matrix, rotation;
  std::array<float, 4> points[4];
  for (int32_t i = 0; i < kModule7DebrisCount; ++i) {
    auto p = GuestRef<Module7Particle>(debris + uint32_t(i) * uint32_t(sizeof(Module7Particle)));
    if (p->inUse == 0) continue;
    BuildRotationX(rotation, p->firstAngle);
    MultiplyMatrix4x4(matrix, identity, rotation);
    BuildRotationY(rotation, p->secondAngle);
    MultiplyMatrix4x4(matrix, matrix, rotation);
    MultiplyMatrix4x4(matrix, matrix, about_z);
    // The piece's position composed into the matrix (`ComposeMatrixWithConstant`).
    TranslateMatrix(matrix, matrix, p->position[0], p->position[1], p->position[2]);
    const int32_t f = p->frame;
    const int32_t q = f / 4;
    const int32_t r = f - 4 * q;
    const float s_offset = float(r) * ca, t_offset = float(q) * cb;
    TransformPointsPerspective(points, corner_points, 4, matrix);
    for (uint32_t k = 0; k < 4; ++k) {
      auto v = GuestRef<Module7Vertex>(vertices + count * uint32_t(sizeof(Module7Vertex)));
      v->x = points[k][0];
      v->y = points[k][1];
      v->z = points[k][2];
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
