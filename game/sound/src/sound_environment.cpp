/*
 * Works out how a positioned sound reaches a listener and writes the result as a block of floats:
 * speaker gains, low-frequency gain, send, distance gain and a Doppler ratio among them. One
 * environment lives on the heap with its address in a global cell; it holds presets, each a table
 * of ten distance zones. InitSoundEnvironment has to run first, because UpdateSoundEnvironment
 * refuses to work without that address. For each sound, the source is moved into the listener's
 * frame, its angle drives the panning, its distance picks the zones, and the relative motion gives
 * the pitch ratio.
 */
#include "game/sound/sound_environment.h"

#include <spdlog/logger.h>

#include <array>
#include <atomic>
#include <cmath>

#include "console/heap.h"
#include "game/cameras/look_at.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr float kPi = 3.14159274f;  // the single-precision value closest to pi
constexpr float kTwoPi = 6.28318548f;

struct Vec3 {
  float x, y, z;
};

Vec3 LoadVec3(uint32_t at) { return {Load<float>(at), Load<float>(at + 4), Load<float>(at + 8)}; }
// Writes exactly 12 bytes, so a fourth word at the destination is left alone.
void StoreVec3(uint32_t at, const Vec3& v) {
  Store<float>(at, v.x);
  Store<float>(at + 4, v.y);
  Store<float>(at + 8, v.z);
}
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The brackets fix the order of the additions; floating-point sums can round differently when
// regrouped.
float Dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
// The vector must not have zero length, since the scale would be infinite and the result not a
// number. ComputeEnvironmentParams tests IsZero before it calls this.
Vec3 Unit(const Vec3& v) {
  const float scale = 1.0f / Length(v);
  return {v.x * scale, v.y * scale, v.z * scale};
}
bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

GuestRef<SoundEnvironment> Env(uint32_t environment) { return GuestRef<SoundEnvironment>(environment); }

// The listener's view matrix at `matrix` for the eye, target and top
// vectors at those addresses. Every positioned sound of a frame has the
// same listener, so each thread keeps the last matrix it made with the
// bits it was made from and copies it while they stay the same.
void MakeListenerViewMatrix(uint32_t matrix, uint32_t eye, uint32_t target, uint32_t top) {
  struct Made {
    bool valid = false;
    std::array<uint32_t, 9> from{};
    std::array<uint32_t, 16> words{};
  };
  // One copy per thread means the cache needs no lock.
  thread_local Made made;
  std::array<uint32_t, 9> from;
  for (uint32_t i = 0; i < 3; ++i) {
    from[i] = Load<uint32_t>(eye + 4 * i);
    from[3 + i] = Load<uint32_t>(target + 4 * i);
    from[6 + i] = Load<uint32_t>(top + 4 * i);
  }
  // The inputs are compared as bit patterns and not as floats, so a match means that the builder
  // would be given exactly the same input again.
  if (made.valid && made.from == from) {
    for (uint32_t i = 0; i < 16; ++i) Store<uint32_t>(matrix + 4 * i, made.words[i]);
    return;
  }
  BuildListenerViewMatrix(matrix, eye, target, top);
  for (uint32_t i = 0; i < 16; ++i) made.words[i] = Load<uint32_t>(matrix + 4 * i);
  made.from = from;
  made.valid = true;
}

// Does not check the index; callers keep it below kEnvironmentPresetCount.
uint32_t PresetAddress(uint32_t environment, uint32_t index) {
  return environment + uint32_t(offsetof(SoundEnvironment, presets)) + index * uint32_t(sizeof(EnvironmentPreset));
}

// Converts ten zone descriptions (six floats each, levels in level units)
// into the zones of the preset at `preset`.
void ConvertZones(uint32_t preset, uint32_t descriptions) {
  auto p = GuestRef<EnvironmentPreset>(preset);
  // Of the six floats, those at 4 and 12 are turned from levels into gains. The send at 8 is only
  // shifted by this offset, and the other three are copied as they are.
  const float send_offset = Load<float>(kEnvironmentSendOffset);
  for (uint32_t z = 0; z < kDistanceZoneCount; ++z) {
    const uint32_t d = descriptions + kZoneDescriptionSize * z;
    DistanceZone& zone = p->zones[z];
    zone.distance = Load<float>(d);
    zone.distanceGain = LevelToGain(Load<float>(d + 4));
    zone.send = Load<float>(d + 8) + send_offset;
    zone.lowFrequencyGain = LevelToGain(Load<float>(d + 12));
    zone.carried = Load<float>(d + 16);
    zone.audibility = Load<float>(d + 20);
  }
}

// The azimuth of a listener-space point: 0 ahead (z < 0), growing toward +x,
// +-pi behind. A point exactly abeam gets +-pi/2 by the side of x, as the
// formulas on either side tend to.
float Azimuth(float x, float z) {
  // Worked through: x = 1, z = -1 gives -atan(-1) = pi/4, ahead on the +x side. With x = 1, z = 1
  // the next line gives pi - pi/4 = 3pi/4, and x = -1, z = 1 gives pi/4 - pi = -3pi/4.
  if (z < 0.0f) return x != 0.0f ? -ArcTangent(x / z) : 0.0f;
  if (z > 0.0f) return x > 0.0f ? kPi - ArcTangent(x / z) : -ArcTangent(x / z) - kPi;
  if (x > 0.0f) return kPi * 0.5f;
  if (x < 0.0f) return -kPi * 0.5f;
  return 0.0f;
}

// The value of zone field `field` between zones A and B at distance d.
float Interpolate(float d, const DistanceZone& a, const DistanceZone& b, be<float> DistanceZone::*field) {
  // Between distances 10 and 20, with field values 1.0 and 0.5, d = 15 gives 1.0 + (5 * -0.5) / 10
  // = 0.75. The two distances must differ; the zone search guarantees that, as A is at or below d
  // and B is above it.
  const float av = a.*field, bv = b.*field;
  const float ad = a.distance, bd = b.distance;
  return av + ((d - ad) * (bv - av)) / (bd - ad);
}

}  // namespace

uint32_t ConstructSoundEnvironment(uint32_t environment) {
  auto env = Env(environment);
  env->dopplerScale = 1.0f;
  env->maxDopplerRatio = Load<float>(kDefaultMaxDopplerRatio);
  // Every preset starts with the same default zones, so a sound can use any valid preset index
  // even if no description is ever applied.
  for (uint32_t i = 0; i < kEnvironmentPresetCount; ++i) {
    const uint32_t preset = PresetAddress(environment, i);
    ConvertZones(preset, kDefaultZoneTable);
    auto p = GuestRef<EnvironmentPreset>(preset);
    p->maxDistance = Load<float>(kDefaultMaxDistance);
    for (uint32_t r = 0; r < 4; ++r) p->reserved[r] = Load<float>(kDefaultPresetReserved + 4 * r);
    p->reserved[4] = 0.0f;
  }
  SetDefaultSpeakerLayout(environment);
  return environment;
}

int32_t SetEnvironmentPreset(uint32_t environment, uint32_t index, uint32_t description) {
  if (index >= kEnvironmentPresetCount) return kSndFailure;
  const uint32_t preset = PresetAddress(environment, index);
  ConvertZones(preset, description);
  auto p = GuestRef<EnvironmentPreset>(preset);
  // After the ten zone descriptions come the maximum distance and then five reserved floats.
  const uint32_t tail = description + kDistanceZoneCount * kZoneDescriptionSize;
  p->maxDistance = Load<float>(tail);
  for (uint32_t r = 0; r < 5; ++r) p->reserved[r] = Load<float>(tail + 4 + 4 * r);
  return 0;
}

// Returns a failure code only if an environment already exists. A failed allocation and a refused
// description both return 0, and after a failed allocation the global cell stays 0.
int32_t InitSoundEnvironment(uint32_t description) {
  if (Load<uint32_t>(kSoundEnvironmentPointer) != 0) return kSndFailure;
  auto* log = CoreLogger();
  const uint32_t environment = console::OperatorNew(sizeof(SoundEnvironment));
  if (environment == 0) {
    if (log) log->error("[sound] the 3D sound environment could not be allocated");
    return 0;
  }
  ConstructSoundEnvironment(environment);
  // The address is published before the description is examined, so each early return below leaves
  // a working environment with default presets.
  Store<uint32_t>(kSoundEnvironmentPointer, environment);
  if (description == 0) {
    if (log) log->info("[sound] 3D sound environment: the default presets (no environment description)");
    return 0;
  }
  // The description is game data: its header and every preset it counts
  // must lie inside the heap block that holds it.
  console::HeapExtent block;
  const bool in_heap = console::FindHeapExtent(description, block);
  // Counts the bytes from the description to the end of its block: a block at 0x1000 of size 0x200
  // with the description at 0x1100 leaves 0x100. The sum is made in 64 bits so that it cannot
  // wrap.
  const uint64_t room = in_heap ? uint64_t(block.start) + block.size - description : 0;
  if (!in_heap) {
    if (log) log->warn("[sound] the environment description lies outside a heap block; the default presets stay");
    return 0;
  }
  if (room < 16) {
    if (log) log->warn("[sound] the environment description is shorter than its header; the default presets stay");
    return 0;
  }
  const int32_t count = Load<int32_t>(description + 8);
  const int32_t stride = Load<int32_t>(description + 12);
  if (count <= 0) {
    if (log) log->info("[sound] 3D sound environment: 0 presets from the environment description");
    return 0;
  }
  // The stride may exceed the preset size, in which case the extra bytes are skipped. It is tested
  // first, so a negative stride never reaches the unsigned multiplication. That product is 64-bit
  // because 65536 presets of 65536 bytes would wrap to 0 in 32 bits. All counted presets must fit,
  // even those past the limit of the loop below.
  if (stride < int32_t(kPresetDescriptionSize) || 16 + uint64_t(count) * uint64_t(stride) > room) {
    if (log) {
      log->warn("[sound] the environment description ({} presets of {} bytes) does not fit its block of {} bytes; "
                "the default presets stay",
                count, stride, room);
    }
    return 0;
  }
  int32_t applied = 0;
  // Descriptions beyond the 16th are refused by the preset index.
  for (int32_t i = 0; i < count && i < int32_t(kEnvironmentPresetCount); ++i) {
    if (SetEnvironmentPreset(environment, uint32_t(i), description + 16 + uint32_t(i) * uint32_t(stride)) == 0) {
      ++applied;
    }
  }
  if (log) log->info("[sound] 3D sound environment: {} presets from the environment description", applied);
  return 0;
}

int32_t ShutdownSoundEnvironment() {
  const uint32_t environment = Load<uint32_t>(kSoundEnvironmentPointer);
  if (environment == 0) return kSndFailure;
  console::OperatorDelete(environment);
  // Clearing the cell makes later updates fail cleanly and allows InitSoundEnvironment to run
  // again.
  Store<uint32_t>(kSoundEnvironmentPointer, 0);
  return 0;
}

int32_t UpdateSoundEnvironment(uint32_t listener, uint32_t source, uint32_t block) {
  const uint32_t environment = Load<uint32_t>(kSoundEnvironmentPointer);
  if (environment == 0) {
    static OnceFlag logged;
    // The warning is logged once, although the failure is returned on each call.
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[sound] a positioned sound without a 3D sound environment is refused");
    }
    return kSndFailure;
  }
  return ComputeEnvironmentParams(environment, listener, source, block);
}

// The block is complete only when 0 is returned: the last failure check comes after the gains and
// zone values have been written.
int32_t ComputeEnvironmentParams(uint32_t environment, uint32_t listener, uint32_t source, uint32_t block) {
  auto env = Env(environment);
  const uint32_t listener_position = listener + uint32_t(offsetof(ListenerBlock, position));
  const uint32_t source_position = source + uint32_t(offsetof(Cue3DSource, position));
  const Vec3 front = LoadVec3(listener + uint32_t(offsetof(ListenerBlock, front)));
  // Without a front vector the target would coincide with the eye, and there would be no viewing
  // direction.
  if (IsZero(front)) return kSndFailure;
  const int32_t p = GuestRef<Cue3DSource>(source)->preset;
  if (p < 0 || p >= int32_t(kEnvironmentPresetCount)) return kSndFailure;
  const EnvironmentPreset& preset = env->presets[p];

  // The source in the listener's frame: x to the side, y up, z backward.
  GuestStackFrame frame;
  const uint32_t matrix = frame.Allocate(64);
  const uint32_t target = frame.Allocate(16);
  const uint32_t local = frame.Allocate(16);
  const Vec3 position = LoadVec3(listener_position);
  StoreVec3(target, {position.x + front.x, position.y + front.y, position.z + front.z});
  MakeListenerViewMatrix(matrix, listener_position, target, listener + uint32_t(offsetof(ListenerBlock, top)));
  TransformPointByMatrix(local, source_position, matrix);
  const Vec3 at = LoadVec3(local);

  const float theta = Azimuth(at.x, at.z);
  const float d = std::sqrt((at.x * at.x + at.y * at.y) + at.z * at.z);
  const float pan = theta * Load<float>(kPanAngleFactor);
  // Finds the first zone that lies farther away than d. With zones at 10, 20 and so on, d = 5
  // gives k = 0 and d = 15 gives k = 1, between zones 0 and 1; beyond the last zone k is 10.
  uint32_t k = 0;
  while (k < kDistanceZoneCount && !(float(preset.zones[k].distance) > d)) ++k;
  // The spread grows with distance up to 1: with a maximum distance of 100, d = 25 gives 0.25 and
  // d = 300 gives 1.
  float spread = d / float(preset.maxDistance);
  if (spread > 1.0f) spread = 1.0f;
  // The gains are left in the environment's own speaker array, shared by all sounds, so they have
  // to be copied out before the next pan.
  PanToSpeakers(environment, pan, spread);

  for (uint32_t w = 0; w < 6; ++w) {
    const float gain = env->speakers[w].gain;
    Store<float>(block + 4 * w, gain < 0.0f ? 0.0f : gain);
  }
  // Nearer than the first zone or past the last there is no pair to blend, so the end zone's
  // values are used unchanged.
  if (k == 0 || k == kDistanceZoneCount) {
    const DistanceZone& z = preset.zones[k == 0 ? 0 : kDistanceZoneCount - 1];
    Store<float>(block + 4 * kLowFrequency, z.lowFrequencyGain);
    Store<float>(block + 4 * k3DSendWord, z.send);
    Store<float>(block + 4 * k3DCarriedWord, z.carried);
    Store<float>(block + 4 * k3DAudibilityWord, z.audibility);
    Store<float>(block + 4 * k3DDistanceGainWord, z.distanceGain);
  } else {
    const DistanceZone& a = preset.zones[k - 1];
    const DistanceZone& b = preset.zones[k];
    const float gain = Interpolate(d, a, b, &DistanceZone::distanceGain);
    Store<float>(block + 4 * kLowFrequency, Interpolate(d, a, b, &DistanceZone::lowFrequencyGain));
    Store<float>(block + 4 * k3DSendWord, Interpolate(d, a, b, &DistanceZone::send));
    // Carried and audibility are not blended; they step to the values of the farther zone.
    Store<float>(block + 4 * k3DCarriedWord, b.carried);
    Store<float>(block + 4 * k3DAudibilityWord, b.audibility);
    Store<float>(block + 4 * k3DDistanceGainWord, gain < 0.0f ? 0.0f : gain);
  }

  // Doppler: the source's speed away from the listener along the line
  // between them lowers the pitch, its speed toward the listener raises it.
  float ratio = 1.0f;
  const Vec3 rv = Minus(LoadVec3(source + uint32_t(offsetof(Cue3DSource, velocity))),
                        LoadVec3(listener + uint32_t(offsetof(ListenerBlock, velocity))));
  const Vec3 rp = Minus(LoadVec3(source_position), position);
  // With no relative motion, or with source and listener at the same point, there is no direction
  // to normalise and the ratio stays 1.
  if (!IsZero(rv) && !IsZero(rp)) {
    // This is the cosine of the angle between the relative velocity and the line from listener to
    // source: 1 when moving straight away, -1 when coming straight closer, 0 when passing
    // sideways.
    const float c = Dot(Unit(rv), Unit(rp));
    // The arc cosine below is defined just for values from -1 to 1.
    if (c < -1.0f || c > 1.0f) return kSndFailure;
    const float term = ((float(env->dopplerScale) * Load<float>(kDopplerCoefficient)) * Length(rv)) *
                       CosineOfAngle(ArcCosine(c));
    // If scale, coefficient and speed multiply to 0.03, a source moving straight away gets a ratio
    // of about 0.97 and an approaching one about 1.03.
    ratio = 1.0f - term;
  }
  const float highest = env->maxDopplerRatio;
  if (ratio > highest) ratio = highest;
  // The lower limit is the reciprocal of the upper one, so a maximum of 2 keeps the ratio between
  // 0.5 and 2.
  const float lowest = 1.0f / highest;
  if (ratio < lowest) ratio = lowest;
  Store<float>(block + 4 * k3DDopplerWord, ratio);
  return 0;
}

// Both operands are loaded before anything is stored, so the output may be one of the inputs.
void SubtractVector3(uint32_t out, uint32_t a, uint32_t b) { StoreVec3(out, Minus(LoadVec3(a), LoadVec3(b))); }
float DotVector3(uint32_t a, uint32_t b) { return Dot(LoadVec3(a), LoadVec3(b)); }
float LengthVector3(uint32_t v) { return Length(LoadVec3(v)); }
void UnitVector3(uint32_t out, uint32_t v) { StoreVec3(out, Unit(LoadVec3(v))); }

// The listener's view matrix is the cameras' right-handed look-at.
void BuildListenerViewMatrix(uint32_t out, uint32_t eye, uint32_t target, uint32_t top) {
  BuildLookAtMatrix(out, eye, target, top);
}

void TransformPointByMatrix(uint32_t out, uint32_t point, uint32_t matrix) {
  const Vec3 p = LoadVec3(point);
  // The point is treated as a row vector with the translation in the matrix's fourth row. Results
  // are collected here before the store, so the output may overlap the point or the matrix.
  float result[3];
  for (uint32_t j = 0; j < 3; ++j) {
    const auto m = [&](uint32_t i) { return Load<float>(matrix + 16 * i + 4 * j); };
    result[j] = ((p.x * m(0) + p.y * m(1)) + p.z * m(2)) + m(3);
  }
  StoreVec3(out, {result[0], result[1], result[2]});
}

float ArcCosine(float x) { return InverseTrigApprox(x); }

float CosineOfAngle(float x) {
  // Brings the angle into the range from -pi to pi by removing whole turns. For x = 7, (7 + pi) /
  // 2pi is about 1.61, one turn is removed and 0.717 remains; for x = -4 the count is -1 and the
  // result is about 2.283.
  const float shifted = x + std::copysign(kPi, x);
  const float turns = std::trunc(shifted / kTwoPi);
  return SinCosScalar(x - kTwoPi * turns);
}

}  // namespace game
