/*
 * Plays animated sprite puffs that follow their emitters, using one particle pool and one emitter
 * array per set. Starting an emitter writes its address to the caller's handle slot, through which
 * later updates and stops reach it. PrepareModule1Set does the work in two passes: emitters first
 * release particles or free themselves, then particles move, pick their sheet cell and expire. An
 * emitter's live count ties the passes together, as it keeps the emitter from being freed while a
 * particle still refers to it. WriteModule1ImageData must run before these steps, since the cell
 * table, angles and lifetime come from its values.
 */
#include "game/particle_effects/module1_sprites.h"

#include "console/heap.h"
#include "game/particle_effects/effect_random.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kModule1PoolBytes = uint32_t(kModule1ParticleCount) * uint32_t(sizeof(Module1Particle));
constexpr uint32_t kModule1EmitterArrayBytes =
    kModule1EmitterHeaderBytes + uint32_t(kModule1EmitterCount) * kModule1EmitterBytes;
// These sums pin the guest layout: a changed count, stride or struct size stops the build here.
static_assert(kModule1PoolBytes == 7'168);
static_assert(kModule1EmitterArrayBytes == 6'160);

auto M1Set(uint32_t set) { return GuestRef<Module1ParticleSet>(set); }
uint32_t M1ParticleAt(uint32_t pool, int32_t i) { return pool + uint32_t(i) * uint32_t(sizeof(Module1Particle)); }
// The stride is the constant kModule1EmitterBytes, not the size of the C++ struct, and must match
// the one FindFreeModule1Emitter passes on.
uint32_t M1EmitterAt(uint32_t array, int32_t i) { return array + uint32_t(i) * kModule1EmitterBytes; }

float M1C0() { return Load<float>(kEffectC0); }
float M1C1() { return Load<float>(kEffectC1); }

// Advances one seed shared by every set, so the draws of one set depend on how many the others
// have made.
uint32_t NextModule1Random() {
  const uint32_t x = Load<uint32_t>(Module1SeedAddress()) * 1'664'525u + 1'013'904'223u;
  Store<uint32_t>(Module1SeedAddress(), x);
  return x;
}

void M1ClearAll(uint32_t set) {
  auto s = M1Set(set);
  if (const uint32_t pool = s->particles; pool != 0) {
    for (int32_t i = 0; i < kModule1ParticleCount; ++i) ClearModule1Particle(M1ParticleAt(pool, i));
  }
  if (const uint32_t array = s->emitters; array != 0) {
    for (int32_t i = 0; i < kModule1EmitterCount; ++i) ClearModule1Emitter(M1EmitterAt(array, i));
  }
}

void M1LoadVector(be<float> (&out)[4], uint32_t from) {
  for (uint32_t i = 0; i < 4; ++i) out[i] = Load<float>(from + 4 * i);
}

}  // namespace

uint32_t Module1CellTableAddress() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(Module1CellTable));
  return table;
}

uint32_t Module1SeedAddress() {
  static const uint32_t seed = rex::memory::AllocateGuestData(4);
  return seed;
}

void WriteModule1ImageData() {
  // Four cells across and down the sheet; any angle; puffs of 15 frames (a
  // quarter second), within the 16 frames the sheet holds.
  Store<float>(module1::CellStep, 0.25f);
  // Maps a 24-bit draw to an angle from 0 up to just under a full turn in radians.
  Store<float>(module1::AngleScale, 6.2831855f / 16'777'216.0f);
  Store<int32_t>(module1::LifeTable, 15);
}

// Zeroes both pointers so that the release at the start of InitModule1Set has nothing to free on a
// new set.
uint32_t ConstructModule1Set(uint32_t set) {
  auto s = M1Set(set);
  s->particles = 0;
  s->particleCursor = 0;
  s->emitters = 0;
  s->emitterCursor = 0;
  return set;
}

void ClearModule1Particle(uint32_t particle) {
  auto p = GuestRef<Module1Particle>(particle);
  const float c0 = M1C0(), c1 = M1C1();
  for (int i = 0; i < 4; ++i) {
    p->position[i] = i < 3 ? c0 : c1;
    p->offset[i] = i < 3 ? c0 : c1;
    p->velocity[i] = i < 3 ? c0 : c1;
    p->colour[i] = c1;
  }
  p->reserved = c1;
  p->size = c1;
  p->angle = c1;
  p->column = 0;
  p->row = 0;
  p->age = 0;
  p->active = 0;
  p->kind = 0;
  p->visibility = 0;
  p->emitter = 0;
  // All ones marks a particle without an owner; an emitted particle gets its emitter's owner
  // instead.
  p->owner = 0xFFFFFFFFu;
}

// Zeroing the counters matters beyond tidiness: StartModule1Emitter does not set emitted or
// liveCount and relies on finding them at 0.
void ClearModule1Emitter(uint32_t emitter) {
  auto e = GuestRef<Module1Emitter>(emitter);
  const float c0 = M1C0(), c1 = M1C1();
  for (int i = 0; i < 4; ++i) {
    e->position[i] = i < 3 ? c0 : c1;
    e->velocity[i] = i < 3 ? c0 : c1;
  }
  e->toEmit = 0;
  e->emitted = 0;
  e->state = kModule1EmitterFree;
  e->visibility = 0;
  e->liveCount = 0;
  e->owner = 0xFFFFFFFFu;
}

void BuildModule1CellTable() {
  auto table = GuestRef<Module1CellTable>(Module1CellTableAddress());
  const float s = Load<float>(module1::CellStep);
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t j = 0; j < 4; ++j) {
      // The entry index is 4 * j + i, with j scaled into the first coordinate and i into the
      // second. With a step of 0.25, entry 6 (j = 1, i = 2) holds (0.25, 0.5).
      table->cells[4 * j + i][0] = float(j) * s;
      table->cells[4 * j + i][1] = float(i) * s;
    }
  }
}

void InitModule1Set(uint32_t set) {
  ReleaseModule1Set(set);
  auto s = M1Set(set);
  const uint32_t pool = console::malloc(kModule1PoolBytes);
  const uint32_t block = console::malloc(kModule1EmitterArrayBytes);
  // A failure of either allocation is reported but does not stop the setup. The block that was
  // obtained is still used, and the other pointer stays 0 and is skipped by the loops.
  if (pool == 0 || block == 0) ReportMissingParticlePool(1);
  s->particles = pool;
  if (block != 0) {
    // The block begins with a header holding the emitter count, and the set stores the address
    // just past it. ReleaseModule1Set must subtract the same header size to free the real start of
    // the block.
    Store<uint32_t>(block, uint32_t(kModule1EmitterCount));
    s->emitters = block + kModule1EmitterHeaderBytes;
  }
  M1ClearAll(set);
  ResetModule1Set(set);
}

void ResetModule1Set(uint32_t set) {
  M1Set(set)->particleCursor = 0;
  M1ClearAll(set);
  BuildModule1CellTable();
}

// Zeroes the pointers after freeing, so a second release, or an init after a destroy, frees
// nothing twice.
void ReleaseModule1Set(uint32_t set) {
  auto s = M1Set(set);
  if (const uint32_t pool = s->particles; pool != 0) console::OperatorDelete(pool);
  if (const uint32_t array = s->emitters; array != 0) console::OperatorDelete(array - kModule1EmitterHeaderBytes);
  s->particles = 0;
  s->emitters = 0;
}

void DestroyModule1Set(uint32_t set) { ReleaseModule1Set(set); }

uint32_t FindFreeModule1Particle(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module1ParticleSet, particleCursor)), M1Set(set)->particles,
                          kModule1ParticleCount, sizeof(Module1Particle), offsetof(Module1Particle, active));
}

uint32_t FindFreeModule1Emitter(uint32_t set) {
  return FindFreePoolSlot(set + uint32_t(offsetof(Module1ParticleSet, emitterCursor)), M1Set(set)->emitters,
                          kModule1EmitterCount, kModule1EmitterBytes, offsetof(Module1Emitter, state));
}

void EmitModule1Particle(uint32_t set, uint32_t emitter) {
  if (emitter == 0) return;
  const uint32_t slot = FindFreeModule1Particle(set);
  // With no free slot the emitter is left untouched, and its live count does not rise.
  if (slot == 0) return;
  auto p = GuestRef<Module1Particle>(slot);
  auto e = GuestRef<Module1Emitter>(emitter);
  const float c0 = M1C0(), c1 = M1C1();
  for (int i = 0; i < 4; ++i) {
    p->position[i] = float(e->position[i]);
    p->velocity[i] = float(e->velocity[i]);
    p->offset[i] = i < 3 ? c0 : c1;
    p->colour[i] = c1;
  }
  p->reserved = c1;
  p->column = 0;
  p->row = 0;
  p->size = c1;
  // Dropping the low 8 bits leaves 24, which a float holds exactly.
  p->angle = float(NextModule1Random() >> 8) * Load<float>(module1::AngleScale);
  // 0 to 4 frames; 4 only for the top four values of the draw.
  const int32_t delay = int32_t(NextModule1Random() / 1'073'741'823u);
  p->kind = 0;
  p->active = 1;
  // A negative age is a waiting time: a delay of 2 starts at -2, so two prepare calls pass before
  // the call that plays frame 0.
  p->age = -delay;
  p->owner = uint32_t(e->owner);
  p->emitter = emitter;
  // Pairs with the decrement where PrepareModule1Set removes the particle; the two must stay
  // balanced or the emitter is freed too early or never.
  e->liveCount = e->liveCount + 1;
}

void PrepareModule1Set(uint32_t set) {
  auto s = M1Set(set);
  if (const uint32_t array = s->emitters; array != 0) {
    for (int32_t i = 0; i < kModule1EmitterCount; ++i) {
      const uint32_t emitter = M1EmitterAt(array, i);
      auto e = GuestRef<Module1Emitter>(emitter);
      if (e->state == kModule1EmitterFree) continue;
      if (e->emitted < e->toEmit) {
        EmitModule1Particle(set, emitter);
        // Counts the attempt even if the pool was full, so an emitter never retries a lost
        // particle. Once its attempts are used up and no particle lives, it is freed on a later
        // call.
        e->emitted = e->emitted + 1;
      } else if (e->liveCount == 0) {
        ClearModule1Emitter(emitter);
      }
    }
  }
  const uint32_t pool = s->particles;
  if (pool == 0) return;
  const int32_t life = Load<int32_t>(module1::LifeTable);
  for (int32_t i = 0; i < kModule1ParticleCount; ++i) {
    const uint32_t slot = M1ParticleAt(pool, i);
    auto p = GuestRef<Module1Particle>(slot);
    if (p->active == 0) continue;
    auto e = GuestRef<Module1Emitter>(p->emitter);
    const int32_t age = p->age;
    // Only kind 0 exists: the one entry of the life table.
    if (e->state == kModule1EmitterStopping || age >= life) {
      // The emitter must be updated before the particle is cleared, because clearing wipes the
      // particle's link to it. After a stop, the particles go in this pass, and the emitter
      // follows in the next call's emitter pass.
      e->liveCount = e->liveCount - 1;
      ClearModule1Particle(slot);
      continue;
    }
    if (age >= 0) {
      // Movement builds up in the offset only, and not during the wait.
      for (int k = 0; k < 4; ++k) p->offset[k] = p->offset[k] + p->velocity[k];
    }
    // Adding the emitter's current position makes live puffs follow every UpdateModule1Emitter
    // call.
    for (int k = 0; k < 4; ++k) p->position[k] = e->position[k] + p->offset[k];
    if (age < 0) {
      // A waiting particle shows the last cell of the sheet, which a life of 15 frames, ages 0 to
      // 14, never reaches while playing.
      p->column = 3;
      p->row = 3;
    } else {
      // A life above 16 frames would walk past the sheet: the row stays at 3.
      const int32_t row = age / 4 < 3 ? age / 4 : 3;
      p->row = row;
      // Age 6 gives row 1, column 2. Age 17 would give row 3, column 1.
      p->column = age - 4 * (age / 4);
    }
    p->visibility = uint32_t(e->visibility);
    p->age = age + 1;
  }
}

void StartModule1Emitter(uint32_t set, uint32_t handle_slot, uint32_t position, uint32_t velocity, int32_t, int32_t,
                         float, float, uint32_t visibility, uint32_t owner) {
  const uint32_t emitter = FindFreeModule1Emitter(set);
  // The slot is written even when no emitter is free; the 0 turns later updates and stops through
  // it into no-ops.
  Store<uint32_t>(handle_slot, emitter);
  if (emitter == 0) return;
  auto e = GuestRef<Module1Emitter>(emitter);
  // Leaving the free state claims the slot, since the search looks at this field.
  e->state = kModule1EmitterRunning;
  M1LoadVector(e->position, position);
  M1LoadVector(e->velocity, velocity);
  e->toEmit = 1;
  e->visibility = visibility;
  e->owner = owner;
}

void UpdateModule1Emitter(uint32_t, uint32_t handle_slot, uint32_t position, uint32_t velocity, uint32_t visibility) {
  const uint32_t emitter = Load<uint32_t>(handle_slot);
  if (emitter == 0) return;
  auto e = GuestRef<Module1Emitter>(emitter);
  M1LoadVector(e->position, position);
  M1LoadVector(e->velocity, velocity);
  e->visibility = visibility;
}

// Only marks the emitter: its particles are removed by the next PrepareModule1Set, and the handle
// slot keeps its value.
void StopModule1Emitter(uint32_t, uint32_t handle_slot) {
  const uint32_t emitter = Load<uint32_t>(handle_slot);
  if (emitter == 0) return;
  GuestRef<Module1Emitter>(emitter)->state = kModule1EmitterStopping;
}

}  // namespace game
