/*
 * Simulates a fixed pool of puffs, one step per PrepareModule10Set call. A spawn takes a free slot
 * and fills it from the caller's vectors with random scatter; a step pushes, moves and slows the
 * puff, then sets its alpha and size from a table indexed by age. The life and cell tables and the
 * seed are shared by all sets, and a reset rebuilds the tables from constants in guest memory, so
 * WriteModule10ImageData has to run before the first InitModule10Set.
 */
#include "game/particle_effects/module10_puffs.h"

#include <cstring>

#include "console/heap.h"
#include "game/particle_effects/effect_random.h"
#include "game/render_handlers/arc_tangent.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using namespace module10;

float PuffConstant(uint32_t address) { return Load<float>(address); }
uint32_t PuffAt(uint32_t puffs, int32_t i) { return puffs + uint32_t(i) * uint32_t(sizeof(Module10Particle)); }

// Steps the shared seed and stores it back; the unsigned arithmetic wraps at 32 bits, which the
// sequence relies on.
uint32_t NextModule10Seed() {
  const uint32_t seed = Load<uint32_t>(Module10SeedAddress()) * 1'664'525u + 1'013'904'223u;
  Store<uint32_t>(Module10SeedAddress(), seed);
  return seed;
}

void BuildModule10Tables() {
  auto life = GuestRef<Module10LifeTable>(Module10LifeTableAddress());
  float ends[4], inner[4];
  for (uint32_t i = 0; i < 4; ++i) {
    ends[i] = PuffConstant(LifeCurveEnds + 4 * i);
    inner[i] = PuffConstant(LifeCurveInner + 4 * i);
  }
  float t = Load<float>(kEffectC0);
  const float step = PuffConstant(LifeTableStep);
  // The scene's cubic curve (`ComputeSceneFloatA`) is EvaluateCubicBezier.
  for (int32_t k = 0; k < kModule10LifeFrames; ++k) {
    // Elements 0 and 2 of both arrays describe alpha, 1 and 3 describe size. Halfway along, a
    // cubic Bezier over the values written below gives alpha 0.675 and size 1.825.
    life->entries[k][0] = EvaluateCubicBezier(ends[0], inner[0], ends[2], inner[2], t);
    life->entries[k][1] = EvaluateCubicBezier(ends[1], inner[1], ends[3], inner[3], t);
    t = t + step;
  }
  auto cells = GuestRef<Module10CellTable>(Module10CellTableAddress());
  // The column step reads VerticalScatter, the same 0.125 that scatters spawn heights, so changing
  // that constant also moves the atlas cells. Column 3, row 5 gives 0.375 and 0.3125.
  const float column_step = PuffConstant(VerticalScatter), row_step = PuffConstant(RowStep);
  for (int32_t row = 0; row < kModule10CellRows; ++row) {
    for (int32_t column = 0; column < kModule10CellColumns; ++column) {
      cells->cells[column][row][0] = float(column) * column_step;
      cells->cells[column][row][1] = float(row) * row_step;
    }
  }
}

void StepPuff(uint32_t set, uint32_t slot) {
  auto p = GuestRef<Module10Particle>(slot);
  // An age below kModule10LifeFrames is what keeps the table lookups further down in range, so
  // this test must stay ahead of them.
  if (int32_t(p->age) >= kModule10LifeFrames || float(p->colour[3]) < PuffConstant(AlphaFloor)) {
    ClearModule10Particle(slot);
    return;
  }
  float position[4], velocity[4];
  for (int i = 0; i < 4; ++i) {
    position[i] = p->position[i];
    velocity[i] = p->velocity[i];
  }
  ApplyModulePushFields(GuestRef<Module10ParticleSet>(set)->pushFields, kModule10PushFieldCount, position, velocity);
  const float drag = PuffConstant(DragFactor);
  for (int i = 0; i < 4; ++i) {
    // The move uses the velocity before drag: 0.1 moves the puff by 0.1 and leaves 0.098 for the
    // next step.
    p->position[i] = position[i] + velocity[i];
    p->velocity[i] = velocity[i] * drag;
  }
  const int32_t age = p->age;
  auto life = GuestRef<Module10LifeTable>(Module10LifeTableAddress());
  p->colour[3] = life->entries[age][0] * p->opacity;
  p->size = life->entries[age][1] * p->baseSize;
  // The cells run through the columns of one row, then go on to the next row, and from the last
  // cell back to column 0, row 0.
  const int32_t column = p->column, row = p->row;
  p->column = column + 1;
  if (column >= kModule10CellColumns - 1) {
    p->column = 0;
    p->row = row >= kModule10CellRows - 1 ? 0 : row + 1;
  }
  p->age = age + 1;
}

}  // namespace

uint32_t Module10LifeTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module10LifeTable));
  return table;
}
uint32_t Module10CellTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module10CellTable));
  return table;
}
uint32_t Module10SeedAddress() {
  static const uint32_t seed = rex::memory::AllocateGuestData(4);
  return seed;
}

void WriteModule10ImageData() {
  // Puffs of dust and smoke: spread 30 cm about the wheel, slowing to a
  // third in a second, rising in alpha then fading out, growing to 2.5 times
  // their base size; atlas cells of 1/8 x 1/16.
  Store<float>(HorizontalScatter, 0.3f);
  Store<float>(VerticalScatter, 0.125f);
  Store<float>(DragFactor, 0.98f);
  Store<float>(AlphaFloor, 0.01f);
  Store<float>(RowStep, 0.0625f);
  Store<float>(LifeTableStep, 1.0f / 60.0f);
  const float ends[4] = {0.0f, 1.0f, 0.0f, 2.5f}, inner[4] = {1.2f, 1.5f, 0.6f, 2.2f};
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(LifeCurveEnds + 4 * i, ends[i]);
    Store<float>(LifeCurveInner + 4 * i, inner[i]);
  }
}

// Puts a slot back to free; PrepareModule10Set skips it once inUse is 0. kEffectC0 and kEffectC1
// must hold their values by then.
void ClearModule10Particle(uint32_t puff) {
  auto p = GuestRef<Module10Particle>(puff);
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  for (int i = 0; i < 4; ++i) {
    p->position[i] = i < 3 ? c0 : c1;
    p->velocity[i] = i < 3 ? c0 : c1;
    p->colour[i] = c0;
  }
  p->opacity = c0;
  p->column = 0;
  p->row = 0;
  p->size = c1;
  p->baseSize = c1;
  p->reserved = 0;
  p->age = 0;
  p->inUse = 0;
}

// Must come before InitModule10Set on raw memory, because that one first frees whatever nonzero
// addresses the set holds.
uint32_t ConstructModule10Set(uint32_t set) {
  std::memset(GuestToHost(set), 0, sizeof(Module10ParticleSet));
  return set;
}

uint32_t InitModule10Set(uint32_t set) {
  ReleaseModule10Set(set);
  auto s = GuestRef<Module10ParticleSet>(set);
  const uint32_t puffs = console::OperatorNewArray(kModule10PuffCount * sizeof(Module10Particle));
  if (puffs != 0) {
    for (int32_t i = 0; i < kModule10PuffCount; ++i) ClearModule10Particle(PuffAt(puffs, i));
  }
  s->puffs = puffs;
  const uint32_t fields = console::OperatorNewArray(kModule10PushFieldCount * sizeof(Module10PushField));
  if (fields != 0) {
    for (int32_t i = 0; i < kModule10PushFieldCount; ++i) {
      GuestRef<Module10PushField>(fields + uint32_t(i) * uint32_t(sizeof(Module10PushField)))->inUse = 0;
    }
  }
  s->pushFields = fields;
  ResetModule10Set(set);
  // This is the full size of the set and its two arrays, also when an allocation failed, so it
  // does not tell success.
  return uint32_t(sizeof(Module10ParticleSet)) + kModule10PuffCount * uint32_t(sizeof(Module10Particle)) +
         kModule10PushFieldCount * uint32_t(sizeof(Module10PushField));
}

void ReleaseModule10Set(uint32_t set) {
  auto s = GuestRef<Module10ParticleSet>(set);
  for (be<uint32_t>* word : {&s->puffs, &s->pushFields}) {
    if (const uint32_t table = *word; table != 0) console::OperatorDeleteArray(table);
    *word = 0;
  }
}

// Empties the pool but leaves the push fields as they are.
void ResetModule10Set(uint32_t set) {
  auto s = GuestRef<Module10ParticleSet>(set);
  s->cursor = 0;
  if (const uint32_t puffs = s->puffs; puffs != 0) {
    for (int32_t i = 0; i < kModule10PuffCount; ++i) ClearModule10Particle(PuffAt(puffs, i));
  }
  BuildModule10Tables();
}

uint32_t FindFreeModule10Particle(uint32_t set) {
  auto s = GuestRef<Module10ParticleSet>(set);
  // The cursor goes in by address so that the search can move it on. A result of 0 makes the spawn
  // do nothing.
  return FindFreePoolSlot(set + uint32_t(offsetof(Module10ParticleSet, cursor)), s->puffs, kModule10PuffCount,
                          sizeof(Module10Particle), offsetof(Module10Particle, inUse));
}

void SpawnModule10Particle(uint32_t set, uint32_t position, uint32_t velocity, uint32_t colour, float speed_spread,
                           float opacity, float base_size) {
  const uint32_t slot = FindFreeModule10Particle(set);
  if (slot == 0) return;
  auto p = GuestRef<Module10Particle>(slot);
  const float horizontal = PuffConstant(HorizontalScatter), vertical = PuffConstant(VerticalScatter);
  p->position[0] = Load<float>(position) + EffectRandomSpread() * horizontal;
  p->position[1] = Load<float>(position + 4) + EffectRandomSpread() * vertical;
  p->position[2] = Load<float>(position + 8) + EffectRandomSpread() * horizontal;
  const float c1 = Load<float>(kEffectC1);
  for (uint32_t i = 0; i < 3; ++i) {
    // Each axis gets its own factor, so the direction varies as well as the speed. With kEffectC1
    // at 1, a spread of 0.4 and a draw of 0.5, the factor is 0.8.
    p->velocity[i] = Load<float>(velocity + 4 * i) * (c1 - EffectRandomUnit() * speed_spread);
  }
  for (uint32_t i = 0; i < 4; ++i) p->colour[i] = Load<float>(colour + 4 * i);
  p->opacity = opacity;
  p->column = int32_t(NextModule10Seed() & 7u);
  p->row = int32_t(NextModule10Seed() & 15u);
  // The result is dropped; the call only moves the seed on, so a spawn uses three draws of it.
  NextModule10Seed();
  p->size = c1;
  p->baseSize = base_size;
  p->reserved = 60;
  p->age = 0;
  p->inUse = 1;
}

void PrepareModule10Set(uint32_t set) {
  const uint32_t puffs = GuestRef<Module10ParticleSet>(set)->puffs;
  if (puffs == 0) return;
  for (int32_t i = 0; i < kModule10PuffCount; ++i) {
    const uint32_t slot = PuffAt(puffs, i);
    // A puff that ends in its step is cleared in place, so the other slots keep their addresses
    // during the loop.
    if (GuestRef<Module10Particle>(slot)->inUse != 0) StepPuff(set, slot);
  }
}

}  // namespace game
