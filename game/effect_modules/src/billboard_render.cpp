// Modules 4, 10 and 12: the billboard records' preparation on the effect
// worker and their depth-sorted build into vertices on the render thread.
#include "game/effect_modules/billboard_render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/crt.h"
#include "game/cameras/view_frustum.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/render_handlers/draw_state.h"
#include "game/support/stack_frame.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// A quad corner: its offset (x, y, z; the fourth lane 0) and its base
// texture coordinates.
struct Corner {
  float x, y, z, u, v;
};

// The view's projection for this draw: the draw context's first and second
// matrices multiplied.
void ProjectionOfCurrentView(uint32_t out) {
  const uint32_t state = GuestRef<DrawContext>(Load<uint32_t>(kCurrentDrawContext))->drawState;
  MultiplyMatrix4x4(out, state, state + uint32_t(offsetof(DrawState, view)));
}

// Steps 3 to 5 of every update: each record's centre projected into a sort
// entry, then the entries sorted. Returns the entries' address.
uint32_t SortRecordsByDepth(GuestStackFrame& frame, uint32_t records, uint32_t stride, int32_t count,
                            int32_t capacity, uint32_t comparator) {
  const uint32_t matrix = frame.Allocate(64);
  const uint32_t point = frame.Allocate(16);
  const uint32_t entries = frame.Allocate(uint32_t(capacity) * uint32_t(sizeof(BillboardSortEntry)));
  ProjectionOfCurrentView(matrix);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = records + uint32_t(i) * stride;
    for (uint32_t k = 0; k < 3; ++k) Store<float>(point + 4 * k, Load<float>(record + 4 * k));
    Store<float>(point + 12, 1.0f);
    TransformPointPerspective(point, point, matrix);
    auto e = GuestRef<BillboardSortEntry>(entries + uint32_t(i) * uint32_t(sizeof(BillboardSortEntry)));
    e->index = i;
    e->depth = Load<float>(point + 8);
  }
  console::qsort(entries, uint32_t(count), uint32_t(sizeof(BillboardSortEntry)), comparator);
  return entries;
}

int32_t ClampedCount(uint32_t count, int32_t capacity) { return int32_t(std::min<uint32_t>(count, uint32_t(capacity))); }

// Every update: nothing without a vertex array; under the module's lock
// (the swap's) `read_side` gives the render half's records and their count,
// which are sorted by depth (cut at the sort's capacity), the vertex count
// starts at 0 and `build` writes the quads from the sorted entries.
struct ReadSide {
  uint32_t records, count;
};
template <typename Record, typename Read, typename Build>
void SortedUpdate(int lock_position, uint32_t vertices, be<uint32_t>& vertex_count, int32_t capacity,
                  uint32_t comparator, Read read_side, Build build) {
  if (vertices == 0) return;
  const uint32_t lock = ModuleLockAt(lock_position);
  EnterLock(lock);
  const ReadSide side = read_side();
  const int32_t n = side.records != 0 ? ClampedCount(side.count, capacity) : 0;
  GuestStackFrame frame;
  const uint32_t entries = SortRecordsByDepth(frame, side.records, sizeof(Record), n, capacity, comparator);
  vertex_count = 0;
  build(side.records, entries, n);
  LeaveLock(lock);
}

// Modules 4 and 10: four vertices a record from the module's corner table,
// in sorted order; `colour_of` gives the record's packed colour and
// `extra_v` is added to every v.
template <typename Record, typename ColourOf>
void BuildTableQuads(uint32_t records, int32_t count, const Corner (&corners)[4], uint32_t entries,
                     uint32_t vertices, be<uint32_t>& vertex_count, float extra_v, ColourOf colour_of) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = GuestRef<BillboardSortEntry>(entries + uint32_t(i) * 8)->index;
    auto r = GuestRef<Record>(records + uint32_t(index) * uint32_t(sizeof(Record)));
    const float size = r->size;
    const uint32_t colour = colour_of(*r);
    const float u = r->cell[0], v = r->cell[1];
    for (const Corner& c : corners) {
      const uint32_t n = vertex_count;
      auto out = GuestRef<EffectQuadVertex>(vertices + n * uint32_t(sizeof(EffectQuadVertex)));
      for (int k = 0; k < 3; ++k) out->centre[k] = float(r->position[k]);
      out->corner[0] = c.x * size;
      out->corner[1] = c.y * size;
      out->corner[2] = c.z * size;
      out->colour = colour;
      out->u = c.u + u;
      out->v = c.v + v + extra_v;
      vertex_count = n + 1;
    }
  }
}

}  // namespace

void WriteBillboardQuadImageData() {
  // Quads of one size unit across centred on the particle (module 10's puff
  // stands on its centre, half a unit high), module 12's a sixtieth of its
  // size (its particles' sizes run to tens: a size of 30 is half a metre);
  // cells of the 8-column atlases (module 10's of 16 rows) and module 12's
  // 2 x 2 grid; colour components of 0 to 1.
  Store<float>(billboard_quad::Module4Low, -0.5f);
  Store<float>(billboard_quad::Module4High, 0.5f);
  Store<float>(billboard_quad::Module10Low, -0.5f);
  Store<float>(billboard_quad::Module10High, 0.5f);
  Store<float>(billboard_quad::CellAcross, 1.0f / 8.0f);
  Store<float>(billboard_quad::Module10CellDown, 1.0f / 16.0f);
  Store<float>(billboard_quad::Module10ExtraV, 0.0f);
  Store<float>(billboard_quad::Module12Low, -1.0f / 60.0f);
  Store<float>(billboard_quad::Module12High, 1.0f / 60.0f);
  Store<float>(billboard_quad::Module12Cell, 0.5f);
  Store<float>(billboard_quad::ColourScale, 255.0f);
}

int32_t SortByDepthAscending(uint32_t a, uint32_t b) {
  return GuestRef<BillboardSortEntry>(a)->depth < GuestRef<BillboardSortEntry>(b)->depth ? -1 : 1;
}

int32_t SortByDepthThreeWay(uint32_t a, uint32_t b) {
  const float da = GuestRef<BillboardSortEntry>(a)->depth, db = GuestRef<BillboardSortEntry>(b)->depth;
  if (da < db) return -1;
  if (da > db) return 1;
  return 0;
}

void RegisterEffectModuleRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&SortByDepthAscending>(), &rex::GuestAdapter<&SortByDepthAscending>);
  builder.Add(rex::HostRoutineAddress<&SortByDepthThreeWay>(), &rex::GuestAdapter<&SortByDepthThreeWay>);
}

void FxModule10Prepare(uint32_t object, uint32_t game_side) {
  auto buffers = GuestRef<EffectModuleBuffers>(object);
  const uint32_t w = buffers->index & 1u;
  buffers->count[w] = 0;
  const uint32_t puffs = game_side != 0 ? uint32_t(GuestRef<Module10ParticleSet>(game_side)->puffs) : 0;
  const uint32_t buffer = buffers->buffer[w];
  if (puffs == 0 || buffer == 0) return;
  auto cells = GuestRef<Module10CellTable>(Module10CellTableAddress());
  for (int32_t i = 0; i < kModule10PuffCount; ++i) {
    auto p = GuestRef<Module10Particle>(puffs + uint32_t(i) * uint32_t(sizeof(Module10Particle)));
    if (p->inUse == 0) continue;
    const uint32_t n = buffers->count[w];
    auto r = GuestRef<Module10RenderRecord>(buffer + n * uint32_t(sizeof(Module10RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) {
      r->position[lane] = float(p->position[lane]);
      r->colour[lane] = float(p->colour[lane]);
    }
    r->size = float(p->size);
    // The cell at 16 x (16 x word 52 + word 56); a cell outside the table
    // shows its nearest edge.
    const int32_t first = std::clamp<int32_t>(p->column, 0, kModule10CellColumns - 1);
    const int32_t second = std::clamp<int32_t>(p->row, 0, kModule10CellRows - 1);
    for (int lane = 0; lane < 4; ++lane) r->cell[lane] = float(cells->cells[first][second][lane]);
    buffers->count[w] = n + 1;
  }
}

void FxModule12Prepare(uint32_t, uint32_t game_side) {
  auto& s = EffectModules()->module12;
  const uint32_t count_word = s.gameCountRef, buffer = s.gameBuffer;
  if (count_word == 0) return;
  Store<uint32_t>(count_word, 0);
  const uint32_t pool = game_side != 0 ? uint32_t(GuestRef<Module12ParticleSet>(game_side)->particles) : 0;
  if (pool == 0 || buffer == 0) return;
  const float z = Load<float>(kEffectDrawZ), h = Load<float>(billboard_quad::Module12Cell);
  const float e = Load<float>(billboard_quad::Module12Low), f = Load<float>(billboard_quad::Module12High);
  const Corner corners[4] = {{e, e, z, z, h}, {e, f, z, z, z}, {f, f, z, h, z}, {f, e, z, h, h}};
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64), rotation = frame.Allocate(64), matrix = frame.Allocate(64);
  const uint32_t point = frame.Allocate(16);
  for (uint32_t k = 0; k < 16; ++k) Store<float>(identity + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  for (int32_t i = 0; i < kModule12ParticleCount; ++i) {
    auto p = GuestRef<Module12Particle>(pool + uint32_t(i) * uint32_t(sizeof(Module12Particle)));
    if (p->inUse == 0) continue;
    const uint32_t n = Load<uint32_t>(count_word);
    auto r = GuestRef<Module12RenderRecord>(buffer + n * uint32_t(sizeof(Module12RenderRecord)));
    for (int lane = 0; lane < 4; ++lane) r->position[lane] = float(p->position[lane]);
    // The rotation by the particle's angle about the third axis, scaled by
    // its corner scale on all three axes.
    BuildRotationZ(rotation, p->angle);
    MultiplyMatrix4x4(matrix, identity, rotation);
    const float scale = p->size;
    ApplyScaleXYZ(matrix, matrix, scale, scale, scale);
    for (int c = 0; c < 4; ++c) {
      Store<float>(point + 0, corners[c].x);
      Store<float>(point + 4, corners[c].y);
      Store<float>(point + 8, corners[c].z);
      Store<float>(point + 12, 1.0f);
      TransformPointPerspective(point, point, matrix);
      for (uint32_t lane = 0; lane < 4; ++lane) r->corner[c][lane] = Load<float>(point + 4 * lane);
    }
    r->value = float(p->first);
    const float column = p->cellColumn, row = p->cellRow;
    for (int c = 0; c < 4; ++c) {
      r->texture[c].u = std::fma(column, h, corners[c].u);
      r->texture[c].v = std::fma(row, h, corners[c].v);
    }
    Store<uint32_t>(count_word, n + 1);
  }
}

void FxModule4Update() {
  auto& s = EffectModules()->module4;
  SortedUpdate<Module4RenderRecord>(
      kModule4LockPosition, s.vertexArray, s.vertexCount, kModule4SortCapacity,
      rex::HostRoutineAddress<&SortByDepthThreeWay>(),
      [&] {
        const uint32_t count_word = s.renderCountRef;
        return ReadSide{s.renderBuffer, count_word != 0 ? Load<uint32_t>(count_word) : 0};
      },
      [&](uint32_t records, uint32_t entries, int32_t n) {
        const float p = Load<float>(billboard_quad::Module4Low), q = Load<float>(billboard_quad::Module4High);
        const float z = Load<float>(kEffectDrawZ), sc = Load<float>(billboard_quad::CellAcross);
        const Corner corners[4] = {{p, p, z, z, sc}, {p, q, z, z, z}, {q, q, z, sc, z}, {q, p, z, sc, sc}};
        const float scale = Load<float>(billboard_quad::ColourScale);
        BuildTableQuads<Module4RenderRecord>(records, n, corners, entries, s.vertexArray, s.vertexCount, 0.0f,
                                             [scale](const Module4RenderRecord& r) {
                                               return PackEffectQuadColour(r.colour[0], r.colour[1], r.colour[2],
                                                                           r.colour[3], scale);
                                             });
      });
}

void FxModule10Update(uint32_t tint) {
  auto& s = EffectModules()->module10;
  SortedUpdate<Module10RenderRecord>(
      kModule10LockPosition, s.vertexArray, s.vertexCount, kModule10SortCapacity,
      rex::HostRoutineAddress<&SortByDepthAscending>(), [&] { return ReadSide{s.renderBuffer, s.renderCount}; },
      [&](uint32_t records, uint32_t entries, int32_t n) {
        const float x = Load<float>(billboard_quad::Module10Low), y = Load<float>(billboard_quad::Module10High);
        const float z = Load<float>(kEffectDrawZ), sc = Load<float>(billboard_quad::CellAcross);
        const float v = Load<float>(billboard_quad::Module10CellDown);
        const Corner corners[4] = {{x, z, z, z, v}, {x, y, z, z, z}, {y, y, z, sc, z}, {y, z, z, sc, v}};
        std::array<float, 4> t = {1.0f, 1.0f, 1.0f, 1.0f};
        if (tint != 0) {
          for (uint32_t lane = 0; lane < 4; ++lane) t[lane] = Load<float>(tint + 4 * lane);
        }
        const float scale = Load<float>(billboard_quad::ColourScale);
        BuildTableQuads<Module10RenderRecord>(
            records, n, corners, entries, s.vertexArray, s.vertexCount, Load<float>(billboard_quad::Module10ExtraV),
            [&t, scale](const Module10RenderRecord& r) {
              return PackEffectQuadColour(r.colour[0] * t[0], r.colour[1] * t[1], r.colour[2] * t[2],
                                          r.colour[3] * t[3], scale);
            });
      });
}

void FxModule12Update() {
  auto& s = EffectModules()->module12;
  SortedUpdate<Module12RenderRecord>(
      kModule12LockPosition, s.vertexArray, s.vertexCount, kModule12SortCapacity,
      rex::HostRoutineAddress<&SortByDepthAscending>(),
      [&] {
        const uint32_t count_word = s.renderCountRef;
        return ReadSide{s.renderBuffer, count_word != 0 ? Load<uint32_t>(count_word) : 0};
      },
      [&](uint32_t records, uint32_t entries, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
          const int32_t index = GuestRef<BillboardSortEntry>(entries + uint32_t(i) * 8)->index;
          auto r = GuestRef<Module12RenderRecord>(records + uint32_t(index) * uint32_t(sizeof(Module12RenderRecord)));
          for (int c = 0; c < 4; ++c) {
            const uint32_t count = s.vertexCount;
            auto out = GuestRef<EffectQuadVertex>(s.vertexArray + count * uint32_t(sizeof(EffectQuadVertex)));
            for (int k = 0; k < 3; ++k) {
              out->centre[k] = float(r->position[k]);
              out->corner[k] = float(r->corner[c][k]);
            }
            // The particle's value as it is: its vertex shader reads a float there.
            out->colour.set_raw(r->value.raw());
            out->u = float(r->texture[c].u);
            out->v = float(r->texture[c].v);
            s.vertexCount = count + 1;
          }
        }
      });
}

}  // namespace game
