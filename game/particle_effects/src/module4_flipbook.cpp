/*
 * Plays flipbook particles from a fixed pool: spawning stores a position, a size and a colour
 * scheme, and each prepare call looks up the cell and colour for the particle's current frame and
 * then advances it. The lookups come from one block of tables that all sets share. Those tables
 * are derived in stages, image constants first, then the control points of the colour curves, then
 * the sampled colours, so the stages have to run in that order.
 */
#include "game/particle_effects/module4_flipbook.h"

#include "console/heap.h"
#include "game/particle_effects/effect_random.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {


uint32_t Module4ParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module4Particle)); }
rex::GuestRef<Module4Tables> FlipbookTables() { return GuestRef<Module4Tables>(Module4TablesAddress()); }

void Module4ClearAll(uint32_t pool) {
  if (pool == 0) return;
  for (int32_t i = 0; i < kModule4ParticleCount; ++i) ClearModule4Particle(Module4ParticleAt(pool, i));
}

}  // namespace

uint32_t Module4TablesAddress() {
  // The block is allocated at the first call and its address kept for good, so later calls from
  // any set reach the same tables.
  static const uint32_t tables = rex::memory::AllocateGuestData(sizeof(Module4Tables));
  return tables;
}

void WriteModule4ImageData() {
  // Warm colours: white to orange and red, a dim green-gold, ember red; two
  // seconds a flipbook of 8 x 8 cells.
  const float k[9] = {1.0f, 0.6f, 0.3f, 0.8f, 0.4f, 0.5f, 0.2f, 0.1f, 0.7f};
  for (uint32_t i = 0; i < 9; ++i) Store<float>(module4::CurveValues + 4 * i, k[i]);
  Store<float>(module4::CellStep, 1.0f / 8.0f);
  // Dividing by one less than the frame count makes the steps between the first and the last frame
  // add up to about 1, so the last frame samples the far end of the curve.
  Store<float>(module4::ColourStep, 1.0f / float(kModule4Frames - 1));
}

void SetModule4ColourCurves() {
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  // Value codes: 1 to 10 are k1 to k10, 0 is c0 and 11 is c1.
  auto value = [&](int code) {
    if (code == 0) return c0;
    if (code == 11) return c1;
    if (code == 10) return Load<float>(module4::CellStep);
    return Load<float>(module4::CurveValues + 4 * uint32_t(code - 1));
  };
  // Each row is one control point in red, green, blue codes, and four consecutive rows make the
  // curve of one scheme. Row 5, {11, 4, 2}, becomes (c1, 0.8, 0.6) and is the second point of
  // scheme 1.
  constexpr int kPoints[16][3] = {{1, 1, 1}, {1, 2, 2},  {1, 3, 8},  {1, 11, 1}, {1, 1, 1}, {11, 4, 2},
                                  {8, 3, 8}, {8, 5, 1},  {8, 6, 3},  {9, 1, 3},  {3, 7, 1}, {10, 0, 1},
                                  {1, 3, 1}, {2, 0, 1},  {1, 0, 0},  {1, 0, 3}};
  auto t = FlipbookTables();
  for (int p = 0; p < 16; ++p) {
    for (int lane = 0; lane < 3; ++lane) t->curves[p][lane] = value(kPoints[p][lane]);
    t->curves[p][3] = c1;
  }
}

void BuildModule4Tables() {
  const uint32_t tables = Module4TablesAddress();
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1), step = Load<float>(module4::ColourStep);
  for (uint32_t s = 0; s < uint32_t(kModule4Schemes); ++s) {
    // A scheme's four control points take 16 bytes each, hence the stride of 64: scheme 2 starts
    // 128 bytes into the curves.
    const uint32_t p = tables + uint32_t(offsetof(Module4Tables, curves)) + 64 * s;
    float t = c0;
    for (uint32_t f = 0; f < uint32_t(kModule4Frames); ++f) {
      const uint32_t entry = tables + uint32_t(offsetof(Module4Tables, colours)) + 16 * (s * kModule4Frames + f);
      EvaluateCubicCurve(entry, p, p + 16, p + 32, p + 48, t);
      // The clamp works in place and keeps each lane between c0 and c1, whatever the curve
      // evaluation returned.
      ClampVector4(entry, entry, c0, c1);
      t = t + step;
    }
  }
  const float cell_step = Load<float>(module4::CellStep);
  auto t = FlipbookTables();
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // The index must match the lookup in PrepareModule4Set: column 2, row 1 is entry 17, holding
      // 0.25 and 0.125.
      t->cells[column * 8 + row][0] = float(column) * cell_step;
      t->cells[column * 8 + row][1] = float(row) * cell_step;
    }
  }
}

void ClearModule4Particle(uint32_t particle) {
  auto p = GuestRef<Module4Particle>(particle);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  for (int i = 0; i < 4; ++i) {
    p->position[i] = i < 3 ? c0 : c1;
    p->colour[i] = c0;
  }
  p->size = c1;
  p->column = 0;
  p->row = 0;
  p->frame = 0;
  p->state = 0;
  p->scheme = 0;
}

uint32_t ConstructModule4Set(uint32_t set) {
  // InitModule4Set frees a nonzero pool address, so this word has to be zeroed before the first
  // initialisation.
  GuestRef<Module4ParticleSet>(set)->particles = 0;
  SetModule4ColourCurves();
  return set;
}

uint32_t InitModule4Set(uint32_t set) {
  auto s = GuestRef<Module4ParticleSet>(set);
  if (const uint32_t pool = s->particles; pool != 0) console::OperatorDelete(pool);
  s->particles = 0;
  const uint32_t pool = console::OperatorNew(kModule4ParticleCount * uint32_t(sizeof(Module4Particle)));
  if (pool == 0) ReportMissingParticlePool(4);
  Module4ClearAll(pool);
  s->particles = pool;
  // The control points must be in place before the reset, which samples them into the colour
  // table.
  SetModule4ColourCurves();
  ResetModule4Set(set);
  return uint32_t(sizeof(Module4ParticleSet)) + kModule4ParticleCount * uint32_t(sizeof(Module4Particle));
}

void ResetModule4Set(uint32_t set) {
  auto s = GuestRef<Module4ParticleSet>(set);
  s->cursor = 0;
  Module4ClearAll(s->particles);
  BuildModule4Tables();
}

uint32_t FindFreeModule4Particle(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module4ParticleSet, cursor)),
                          GuestRef<Module4ParticleSet>(set)->particles, kModule4ParticleCount,
                          sizeof(Module4Particle), offsetof(Module4Particle, state));
}

void SpawnModule4Particle(uint32_t set, uint32_t position, float size, int32_t scheme) {
  const uint32_t slot = FindFreeModule4Particle(set);
  if (slot == 0) return;
  auto p = GuestRef<Module4Particle>(slot);
  for (uint32_t i = 0; i < 4; ++i) p->position[i] = Load<float>(position + 4 * i);
  p->size = size;
  // The colour table has four schemes: a word outside 0 to 3 would read
  // past it.
  p->scheme = scheme & 3;
  // Cell and colour are not set here; the next PrepareModule4Set fills them from frame 0.
  p->frame = 0;
  p->state = kModule4Live;
}

void PrepareModule4Set(uint32_t set) {
  const uint32_t pool = GuestRef<Module4ParticleSet>(set)->particles;
  if (pool == 0) return;
  auto t = FlipbookTables();
  for (int32_t i = 0; i < kModule4ParticleCount; ++i) {
    const uint32_t slot = Module4ParticleAt(pool, i);
    auto p = GuestRef<Module4Particle>(slot);
    if (p->state == 0) continue;
    const int32_t f = p->frame;
    // The last frame is shown for a full call and the slot is cleared at the call after it. The
    // test also keeps f inside the colour table.
    if (f >= kModule4Frames) {
      ClearModule4Particle(slot);
      continue;
    }
    // Each cell lasts two frames: frame 21 gives m = 10, so column 2 of row 1.
    const int32_t m = f / 2, column = m % 8, row = m / 8;
    p->column = column;
    p->row = row;
    const int32_t scheme = p->scheme;
    for (int lane = 0; lane < 4; ++lane) {
      p->cell[lane] = float(t->cells[column * 8 + row][lane]);
      p->colour[lane] = float(t->colours[scheme * kModule4Frames + f][lane]);
    }
    p->state = kModule4Live;
    p->frame = f + 1;
  }
}

}  // namespace game
