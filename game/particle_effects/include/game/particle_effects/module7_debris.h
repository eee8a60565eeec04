// Effect module 7's game side: tumbling debris pieces thrown in batches
// (request kind 5), swirls that whirl and lift the pieces near them
// (kind 6) and push fields (never filled). The set lives on the effect
// worker, in group B; its per-frame step moves everything, then module 7's
// prepare turns the live pieces into quads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule7DebrisCount = 512;
inline constexpr int32_t kModule7SwirlCount = 20;
inline constexpr int32_t kModule7PushFieldCount = 10;

struct Module7ParticleSet {
  be<uint32_t> debris;       // 512 Module7Particle, owned; 0 when none
  be<int32_t> debrisCursor;  // the slot handed out last
  be<uint32_t> swirls;       // 20 Module7Swirl, owned
  be<int32_t> swirlCursor;
  be<uint32_t> pushFields;   // 10 Module7PushField, owned
};
static_assert(sizeof(Module7ParticleSet) == 20);

struct Module7Particle {
  be<float> position[4];
  be<float> velocity[4];  // per frame
  be<float> firstAngle;   // radians; tumble, drives the flutter
  be<float> secondAngle;
  be<float> firstSpin;    // added to the angles in each airborne frame
  be<float> secondSpin;
  be<float> gust[4];      // the last gust impulse
  be<float> plane[4];     // ground (nx, ny, nz, d): under it when n . p + d < c0
  be<int32_t> age;        // frames
  be<int32_t> gustTimer;  // frames
  be<int32_t> life;       // frames
  be<int32_t> inUse;      // 0 free, 1 live
  be<int32_t> frame;      // the texture cell shown
  uint8_t reserved[12];
};
static_assert(sizeof(Module7Particle) == 112);
static_assert(offsetof(Module7Particle, firstAngle) == 32);
static_assert(offsetof(Module7Particle, gust) == 48);
static_assert(offsetof(Module7Particle, plane) == 64);
static_assert(offsetof(Module7Particle, age) == 80);
static_assert(offsetof(Module7Particle, inUse) == 92);
static_assert(offsetof(Module7Particle, frame) == 96);

struct Module7Swirl {
  be<float> centre[4];
  be<float> velocity[4];  // per frame
  be<float> radius;
  be<float> strength;     // horizontal whirl
  be<float> lift;         // vertical push
  be<int32_t> inUse;
  uint8_t pad[16];
};
static_assert(sizeof(Module7Swirl) == 64);

struct Module7PushField {
  be<float> centre[4];
  be<float> radius;
  be<int32_t> inUse;
  uint8_t pad[8];
};
static_assert(sizeof(Module7PushField) == 32);

inline constexpr uint32_t kModule7DebrisBytes = kModule7DebrisCount * sizeof(Module7Particle);
inline constexpr uint32_t kModule7SwirlBytes = kModule7SwirlCount * sizeof(Module7Swirl);
inline constexpr uint32_t kModule7PushFieldBytes = kModule7PushFieldCount * sizeof(Module7PushField);
static_assert(kModule7DebrisBytes == 57'344 && kModule7SwirlBytes == 1'280 && kModule7PushFieldBytes == 320);

// Clears the set's words, then InitModule7Set. Returns the set.
uint32_t ConstructModule7Set(uint32_t set);
// Frees the tables, then allocates them: every debris slot and push field
// free, every swirl cleared (a failed allocation leaves that table 0). The
// cursors are not touched. Returns the bytes of the set and its tables,
// 58,964.
uint32_t InitModule7Set(uint32_t set);
void ReleaseModule7Set(uint32_t set);
// Both cursors 0; every piece and swirl cleared.
void ResetModule7Set(uint32_t set);
// Request kind 5: `count` pieces at the position with the velocity (each the
// address of four floats), random angles, spins and a stored gust, resting
// on the plane, showing `frame`, living `life` frames. A full table ends the
// batch.
void SpawnModule7Particles(uint32_t set, uint32_t position, uint32_t velocity, int32_t count, float plane_x,
                           float plane_y, float plane_z, float plane_w, int32_t frame, int32_t life);
// Request kind 6: one swirl (dropped when all are live).
void SpawnModule7Swirl(uint32_t set, uint32_t centre, uint32_t velocity, float radius, float strength, float lift);
// The per-frame step: every live piece, then every live swirl.
void PrepareModule7Set(uint32_t set);

// Free-slot searches (the slot after the cursor first, the cursor's last);
// each returns the slot's address and makes it the cursor, or 0.
uint32_t FindFreeModule7Particle(uint32_t set);
uint32_t FindFreeModule7Swirl(uint32_t set);
void ClearModule7Particle(uint32_t particle);
void ClearModule7Swirl(uint32_t swirl);

}  // namespace game
