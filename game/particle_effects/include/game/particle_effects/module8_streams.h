// Effect module 8's game side: 72 emitters, started in pairs by view nodes
// (the direct entries), each releasing one particle a frame for its
// duration, and 1,024 particles whose colour, opacity and size follow one
// of six curves over their life, which turn through an 8 x 8 grid of
// texture cells and drift with their emitter. Stepped by group A's
// prepare; module 8's prepare copies the live particles into render
// records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule8ParticleCount = 1'024;
inline constexpr int32_t kModule8EmitterCount = 72;
inline constexpr int32_t kModule8CurveCount = 6;
inline constexpr int32_t kModule8FrameCount = 64;
inline constexpr int32_t kModule8FadeFrames = 15;  // the last frames of emission, fading

struct Module8ParticleSystem {
  be<uint32_t> seed;            // the system's own generator (velocity spread)
  be<uint32_t> particles;       // 1,024 Module8Particle, owned; 0 when none
  be<int32_t> particleCursor;
  be<uint32_t> emitters;        // 72 Module8Emitter, owned; 0 when none
  be<int32_t> emitterCursor;
};
static_assert(sizeof(Module8ParticleSystem) == 20);

struct Module8Particle {
  be<float> position[4];
  be<float> offset[4];    // from the owner's position
  be<float> velocity[4];  // its own, added to the owner's direction
  be<float> colour[4];
  be<float> opacityScale;
  be<int32_t> column;     // 0 to 7
  be<int32_t> row;        // 0 to 7
  be<float> size;
  be<float> rotation;
  be<int32_t> age;
  be<int32_t> active;     // 0 free, 1 live
  be<int32_t> curve;      // 0 to 5
  be<uint32_t> visible;
  be<uint32_t> excludedView;
  be<uint32_t> owner;     // the Module8Emitter that released it
  be<uint32_t> unused;
};
static_assert(offsetof(Module8Particle, colour) == 48);
static_assert(offsetof(Module8Particle, opacityScale) == 64);
static_assert(offsetof(Module8Particle, column) == 68);
static_assert(offsetof(Module8Particle, row) == 72);
static_assert(offsetof(Module8Particle, size) == 76);
static_assert(offsetof(Module8Particle, rotation) == 80);
static_assert(offsetof(Module8Particle, age) == 84);
static_assert(offsetof(Module8Particle, active) == 88);
static_assert(offsetof(Module8Particle, curve) == 92);
static_assert(offsetof(Module8Particle, visible) == 96);
static_assert(offsetof(Module8Particle, excludedView) == 100);
static_assert(offsetof(Module8Particle, owner) == 104);
static_assert(sizeof(Module8Particle) == 112);

inline constexpr int32_t kModule8EmitterFree = 0, kModule8EmitterEmitting = 1, kModule8EmitterStopped = 2,
                         kModule8EmitterClearing = 3;

struct Module8Emitter {
  be<float> position[4];
  be<float> direction[4];  // the particles' base velocity and each frame's drift
  be<int32_t> curve;
  be<float> spread;
  be<float> opacityScale;
  be<float> sizeScale;
  be<int32_t> duration;    // frames of emission
  be<int32_t> age;         // frames emitted
  be<int32_t> state;       // 0 free, 1 emitting, 2 stopped, 3 stopped and clearing
  be<int32_t> liveCount;
  be<uint32_t> visible;
  be<uint32_t> excludedView;
};
static_assert(offsetof(Module8Emitter, curve) == 32);
static_assert(offsetof(Module8Emitter, state) == 56);
static_assert(sizeof(Module8Emitter) == 72);

// Record 8 x column + row: the cell's left and top texture coordinates.
struct Module8FrameRecord {
  be<float> u, v;
  uint8_t unused[8];
};
static_assert(sizeof(Module8FrameRecord) == 16);
struct Module8FrameTable {
  Module8FrameRecord records[kModule8FrameCount];
};

// One live particle as module 8's prepare writes it and its update reads it.
struct Module8RenderRecord {
  be<float> position[4];
  be<float> colour[4];
  be<float> size;
  be<float> rotation;
  uint8_t unused40[8];
  Module8FrameRecord frame;  // record 8 x column + row
  be<uint32_t> excludedView;
  be<uint32_t> visible;
  uint8_t unused72[8];
};
static_assert(offsetof(Module8RenderRecord, size) == 32);
static_assert(offsetof(Module8RenderRecord, rotation) == 36);
static_assert(offsetof(Module8RenderRecord, frame) == 48);
static_assert(offsetof(Module8RenderRecord, excludedView) == 64);
static_assert(offsetof(Module8RenderRecord, visible) == 68);
static_assert(sizeof(Module8RenderRecord) == 80);

// A curve key or sample: colour, size, 12 bytes not used.
struct Module8CurvePoint {
  be<float> colour[4];
  be<float> size;
  uint8_t unused[12];
};
static_assert(sizeof(Module8CurvePoint) == 32);
using Module8CurveSample = Module8CurvePoint;

// Module-wide words, one copy for the whole module (our own guest data):
// the curves' keys (start, first control, end, second control), the six
// sample arrays (count x 32 bytes each, 0 when none), the frame table and
// the generator word of frame cells and rotations.
struct Module8Shared {
  Module8CurvePoint keys[kModule8CurveCount][4];
  be<uint32_t> samples[kModule8CurveCount];
  be<int32_t> sampleRoom[kModule8CurveCount];  // samples each array holds
  be<uint32_t> seed;
  uint8_t pad[4];
  Module8FrameTable frames;
};
uint32_t Module8SharedAddress();
inline rex::GuestRef<Module8Shared> Module8Data() { return GuestRef<Module8Shared>(Module8SharedAddress()); }

// Image constants by role. Key values c1 to c17 of the curves (c2 also the
// particles' motion factor, c8 the second emitter's direction factor); the
// spawn's draw scale c18, offset factor c19 and rotation scale c20; the
// fade factor c21 of an emitter's last frames; the alpha threshold c22; the
// size floor (a double) and the six sample counts (signed, frames). The
// cell size of the frame table is module 3's cell size.
namespace module8 {
inline constexpr uint32_t kBase = kEffectConstants + 0x620;
inline constexpr uint32_t Key(int n) { return kBase + 4 * uint32_t(n - 1); }  // c1 .. c22
inline constexpr uint32_t SizeFloor = kBase + 0x58;                       // double
inline constexpr uint32_t SampleCounts = kBase + 0x60;                    // six int32
inline constexpr uint32_t kEnd = kBase + 0x78;
static_assert(Key(22) + 4 <= SizeFloor);
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module8
void WriteModule8ImageData();

uint32_t ClearModule8System(uint32_t system);
// Frees what the system holds, allocates the pools and the sample arrays
// (a failed one is left 0 and logged once), writes the keys and resets.
void InitModule8System(uint32_t system);
// Particle cursor 0, every particle and emitter to its defaults, the
// curves sampled again; the emitter cursor and the generators stay.
void ResetModule8System(uint32_t system);
void ReleaseModule8System(uint32_t system);
void DestroyModule8System(uint32_t system);
void ResetModule8Particle(uint32_t particle);
void ResetModule8Emitter(uint32_t emitter);
uint32_t FindFreeModule8Particle(uint32_t system);
uint32_t FindFreeModule8Emitter(uint32_t system);
void SpawnModule8Particle(uint32_t system, uint32_t emitter);
void StepModule8System(uint32_t system);
void StartModule8EmitterPair(uint32_t system, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                             int32_t curve, float size_scale, float spread, float opacity_scale, int32_t duration,
                             uint32_t visible, uint32_t excluded_view);
void UpdateModule8EmitterPair(uint32_t system, uint32_t handles, uint32_t position, uint32_t spare,
                              uint32_t direction, uint32_t visible);
void StopModule8EmitterPair(uint32_t system, uint32_t handles);

// The curves: the keys from the image constants, then the samples of each
// curve (sample k at t = k / count) and the frame table.
void SetModule8CurveKeys();
void SampleModule8Curves();
// The curve's sample count, 0 for a curve outside 0 to 5 or without an
// array (never more than its array holds).
int32_t Module8SampleCount(int32_t curve);

}  // namespace game
