/*
 * Runs a fixed pool of short-lived particles kept in guest memory. Initialising allocates the pool
 * and builds a table of texture offsets; adding claims a free slot; each step then moves the slots
 * in use, slows them and picks their next frame until age reaches lifetime. The inUse word alone
 * decides whether a slot is stepped. The image constants have to be written before the frame table
 * is built, because its offsets are multiples of them.
 */
#include "game/particle_effects/module3_particles.h"

#include <algorithm>

#include "console/heap.h"
#include "game/particle_effects/effect_random.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {


uint32_t Module3ParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module3Particle)); }

void Module3ResetAll(uint32_t array) {
  if (array == 0) return;
  for (int32_t i = 0; i < kModule3ParticleCount; ++i) ResetModule3Particle(Module3ParticleAt(array, i));
}

void Module3StepParticle(uint32_t slot) {
  auto p = GuestRef<Module3Particle>(slot);
  const int32_t age = p->age;
  // The comparison is signed, so a lifetime of 0 or less ends the particle at its first step,
  // before it moves.
  if (age >= kModule3MaxLifetime || age >= int32_t(p->lifetime)) {
    ResetModule3Particle(slot);
    return;
  }
  const float drag = Load<float>(module3::DragFactor);
  // Position takes the velocity from before the drag: with the factor 0.96, a speed of 1.0 moves
  // the particle by 1.0 now and by 0.96 at the next step.
  for (int i = 0; i < 4; ++i) p->position[i] = p->position[i] + p->velocity[i];
  for (int i = 0; i < 4; ++i) p->velocity[i] = p->velocity[i] * drag;
  p->colour[3] = float(p->nextAlpha);
  p->size = float(p->nextSize);
  p->stretch = float(p->nextStretch);
  // Frames advance four columns a step and start one row down: age 0 gives q = 16, column 0 of row
  // 1; age 3 gives 28, column 12 of row 1; age 4 gives 32, column 0 of row 2.
  const int32_t q = 4 * (age + 4);
  p->frameColumn = q % 16;
  p->frameRow = q / 16;
  p->age = age + 1;
}

}  // namespace

uint32_t Module3FrameTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module3FrameTable));
  return table;
}

void WriteModule3ImageData() {
  // A velocity that halves in about a third of a second; the grid's 16
  // columns and 8 rows.
  Store<float>(module3::DragFactor, 0.96f);
  Store<float>(module3::ColumnStep, 1.0f / 16.0f);
  // SampleModule8Curves reads this cell size too, so a change here also alters the grid of module
  // 8.
  Store<float>(module3::CellSize, 1.0f / 8.0f);
}

void ResetModule3Particle(uint32_t particle) {
  auto p = GuestRef<Module3Particle>(particle);
  for (int i = 0; i < 4; ++i) {
    p->position[i] = i < 3 ? 0.0f : 1.0f;
    p->velocity[i] = i < 3 ? 0.0f : 1.0f;
    p->colour[i] = 1.0f;
  }
  p->nextAlpha = 1.0f;
  p->frameColumn = 0;
  p->frameRow = 0;
  p->size = 1.0f;
  p->stretch = 1.0f;
  p->nextSize = 1.0f;
  p->nextStretch = 1.0f;
  p->age = 0;
  p->lifetime = 0;
  p->inUse = 0;
  p->reserved = 0;
}

void BuildModule3FrameTable() {
  auto table = GuestRef<Module3FrameTable>(Module3FrameTableAddress());
  const float column_step = Load<float>(module3::ColumnStep), row_step = Load<float>(module3::CellSize);
  for (int32_t j = 0; j < 8; ++j) {
    for (int32_t i = 0; i < 16; ++i) {
      // Records run column by column: column 3, row 2 is record 26, with u = 0.1875 and v = 0.25.
      Module3FrameRecord& record = table->records[8 * i + j];
      record.u = float(i) * column_step;
      record.v = float(j) * row_step;
    }
  }
}

void InitModule3Particles(uint32_t pool) {
  auto s = GuestRef<Module3ParticlePool>(pool);
  // An earlier pool is freed first, so on entry the word must hold 0 or the address of a live
  // allocation.
  if (const uint32_t array = s->particles; array != 0) console::OperatorDelete(array);
  s->particles = 0;
  const uint32_t array = console::OperatorNew(kModule3ParticleCount * uint32_t(sizeof(Module3Particle)));
  if (array == 0) ReportMissingParticlePool(3);
  Module3ResetAll(array);
  s->particles = array;
  ResetModule3Particles(pool);
}

void ResetModule3Particles(uint32_t pool) {
  auto s = GuestRef<Module3ParticlePool>(pool);
  s->cursor = 0;
  Module3ResetAll(s->particles);
  BuildModule3FrameTable();
}

uint32_t FindFreeModule3Particle(uint32_t pool) {
  return FindFreePoolSlot(pool + uint32_t(offsetof(Module3ParticlePool, cursor)),
                          GuestRef<Module3ParticlePool>(pool)->particles, kModule3ParticleCount,
                          sizeof(Module3Particle), offsetof(Module3Particle, inUse));
}

void StepModule3Particles(uint32_t pool) {
  const uint32_t array = GuestRef<Module3ParticlePool>(pool)->particles;
  if (array == 0) return;
  for (int32_t i = 0; i < kModule3ParticleCount; ++i) {
    const uint32_t slot = Module3ParticleAt(array, i);
    if (GuestRef<Module3Particle>(slot)->inUse != 0) Module3StepParticle(slot);
  }
}

void AddModule3Particle(uint32_t pool, uint32_t position, uint32_t velocity, uint32_t, uint32_t word, float alpha,
                        float size, float stretch, int32_t lifetime) {
  const uint32_t slot = FindFreeModule3Particle(pool);
  if (slot == 0) return;
  auto p = GuestRef<Module3Particle>(slot);
  for (uint32_t i = 0; i < 4; ++i) {
    p->position[i] = Load<float>(position + 4 * i);
    p->velocity[i] = Load<float>(velocity + 4 * i);
    p->colour[i] = 1.0f;
  }
  p->nextAlpha = alpha;
  p->nextSize = size;
  p->nextStretch = stretch;
  // Size and stretch stay 0 until the first step copies nextSize and nextStretch into them.
  p->size = 0.0f;
  p->stretch = 0.0f;
  p->frameColumn = 0;
  p->frameRow = 0;
  p->age = 0;
  p->lifetime = std::min(lifetime, kModule3MaxLifetime);
  p->reserved = word;
  p->inUse = 1;
}

}  // namespace game
