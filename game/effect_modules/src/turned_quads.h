// The quads of modules 1 and 8: each visible record of a render half (80
// bytes: position, colour, size, angle, cell, owner, visible word) not owned
// by the drawn view becomes four vertices whose corner offsets are the
// corner points turned about z by the record's angle and scaled by its
// size, with the cell's texture offsets plus the corner's. Internal to the
// effect modules.
#pragma once

#include <cstdint>

#include "game/effect_modules/effect_draws.h"
#include "game/math/math.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module8_streams.h"
#include "game/support/guest.h"

namespace game {

// The fields the quads read, by record type.
inline float QuadAngle(const Module1RenderRecord& r) { return r.angle; }
inline float QuadAngle(const Module8RenderRecord& r) { return r.rotation; }
inline float QuadCellU(const Module1RenderRecord& r) { return r.cell[0]; }
inline float QuadCellU(const Module8RenderRecord& r) { return r.frame.u; }
inline float QuadCellV(const Module1RenderRecord& r) { return r.cell[1]; }
inline float QuadCellV(const Module8RenderRecord& r) { return r.frame.v; }
inline int32_t QuadOwner(const Module1RenderRecord& r) { return r.owner; }
inline int32_t QuadOwner(const Module8RenderRecord& r) { return int32_t(uint32_t(r.excludedView)); }
inline bool QuadShown(const Module1RenderRecord& r) { return r.visibility != 0; }
inline bool QuadShown(const Module8RenderRecord& r) { return r.visible != 0; }

// Corner k: the point (x, y, z) and its texture offsets.
struct TurnedQuadCorner {
  float x, y, z, du, dv;
};

// Writes the quads into `vertices` (at most `max_vertices`), the count into
// `vertex_count` as each vertex is written; the record count is read again
// before each record. The corner point goes through the turn as a point
// (w 1) and is divided by the w it gives.
template <typename Record>
void BuildTurnedQuads(uint32_t records, uint32_t count_word, int32_t viewer, const TurnedQuadCorner (&corners)[4],
                      float colour_scale, uint32_t vertices, uint32_t max_vertices, be<uint32_t>& vertex_count) {
  static_assert(sizeof(Record) == 80);
  vertex_count = 0;
  uint32_t written = 0;
  for (int32_t i = 0; records != 0 && count_word != 0 && i < Load<int32_t>(count_word) && written + 4 <= max_vertices;
       ++i) {
    auto r = GuestRef<Record>(records + uint32_t(i) * uint32_t(sizeof(Record)));
    if (QuadOwner(*r) == viewer || !QuadShown(*r)) continue;
    // The turn about z with its 3 x 3 block scaled by the size.
    Matrix4x4 m;
    BuildRotationZ(m, QuadAngle(*r));
    const float size = r->size;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) m.m[row][col] = size * float(m.m[row][col]);
    }
    const uint32_t colour = PackEffectQuadColour(r->colour[0], r->colour[1], r->colour[2], r->colour[3], colour_scale);
    const float u = QuadCellU(*r), v = QuadCellV(*r);
    for (const TurnedQuadCorner& c : corners) {
      auto out = GuestRef<EffectQuadVertex>(vertices + written * uint32_t(sizeof(EffectQuadVertex)));
      float q[4];
      for (int k = 0; k < 4; ++k) {
        q[k] = c.x * float(m.m[0][k]) + c.y * float(m.m[1][k]) + c.z * float(m.m[2][k]) + float(m.m[3][k]);
      }
      for (int k = 0; k < 3; ++k) {
        out->centre[k] = float(r->position[k]);
        out->corner[k] = q[k] / q[3];
      }
      out->colour = colour;
      out->u = u + c.du;
      out->v = v + c.dv;
      vertex_count = ++written;
    }
  }
}

}  // namespace game
