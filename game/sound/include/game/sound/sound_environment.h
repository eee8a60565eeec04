// The 3D sound environment: 16 presets of distance zones, the Doppler
// settings and the speaker layout, turning a listener and a source into the
// 11-word 3D parameter block of a positioned cue; and the panner that
// spreads a direction over the four surround speakers.
//
// The environment description block (game data, big-endian):
//   0   8 bytes, not read
//   8   int32 number of preset descriptions
//   12  int32 bytes from one preset description to the next (at least 264)
//   16  the preset descriptions: ten zones of six floats (distance, distance
//       level, send level, low-frequency level, carried value, audibility),
//       then the maximum distance and five reserved floats
// Its presets are applied only when all of them lie inside the heap block
// that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kEnvironmentPresetCount = 16;
inline constexpr uint32_t kDistanceZoneCount = 10;
inline constexpr uint32_t kPresetDescriptionSize = 264;
inline constexpr uint32_t kParams3DWords = 11;

// Words of the 3D parameter block.
inline constexpr uint32_t k3DSendWord = 6;
inline constexpr uint32_t k3DCarriedWord = 7;
inline constexpr uint32_t k3DAudibilityWord = 8;
inline constexpr uint32_t k3DDopplerWord = 9;
inline constexpr uint32_t k3DDistanceGainWord = 10;

struct DistanceZone {
  be<float> distance;
  be<float> distanceGain;
  be<float> send;
  be<float> lowFrequencyGain;
  be<float> carried;
  be<float> audibility;
};
static_assert(sizeof(DistanceZone) == 24);

struct EnvironmentPreset {
  DistanceZone zones[kDistanceZoneCount];
  be<float> maxDistance;
  be<float> reserved[5];
};
static_assert(sizeof(EnvironmentPreset) == 264);
static_assert(offsetof(EnvironmentPreset, maxDistance) == 240);

struct SpeakerEntry {
  be<float> gain;
  be<float> angle;
};
static_assert(sizeof(SpeakerEntry) == 8);

struct SpeakerSector {
  be<float> width;
  be<float> referenceAngle;
  be<float> reserved;  // kept with the sector; never read
};
static_assert(sizeof(SpeakerSector) == 12);

struct SoundEnvironment {
  be<float> dopplerScale;
  be<float> maxDopplerRatio;
  EnvironmentPreset presets[kEnvironmentPresetCount];
  SpeakerEntry speakers[6];
  SpeakerSector sectors[4];
};
static_assert(sizeof(SoundEnvironment) == 4328);
static_assert(offsetof(SoundEnvironment, presets) == 8);
static_assert(offsetof(SoundEnvironment, speakers) == 4232);
static_assert(offsetof(SoundEnvironment, sectors) == 4280);

// The listener of the positioned-cue calls.
struct ListenerBlock {
  be<float> position[3];
  be<float> velocity[3];
  be<float> front[3];  // the direction the listener faces
  be<float> top[3];    // the listener's up direction
};
static_assert(sizeof(ListenerBlock) == 48);

// A positioned source, built on the caller's stack for each call.
struct Cue3DSource {
  be<float> position[3];
  be<float> velocity[3];
  be<int32_t> preset;
};
static_assert(sizeof(Cue3DSource) == 28);

// Speakers in output channel order; sectors front, right, rear, left.
inline constexpr uint32_t kFrontLeft = 0, kFrontRight = 1, kCentre = 2, kLowFrequency = 3, kSurroundLeft = 4,
                          kSurroundRight = 5;

// Environment lifecycle and update.
int32_t InitSoundEnvironment(uint32_t description);
int32_t ShutdownSoundEnvironment();
int32_t UpdateSoundEnvironment(uint32_t listener, uint32_t source, uint32_t block);
int32_t ComputeEnvironmentParams(uint32_t environment, uint32_t listener, uint32_t source, uint32_t block);
int32_t SetEnvironmentPreset(uint32_t environment, uint32_t index, uint32_t description);
uint32_t ConstructSoundEnvironment(uint32_t environment);

// Vector routines (three floats each).
void SubtractVector3(uint32_t out, uint32_t a, uint32_t b);
float DotVector3(uint32_t a, uint32_t b);
float LengthVector3(uint32_t v);
void UnitVector3(uint32_t out, uint32_t v);
void BuildListenerViewMatrix(uint32_t out, uint32_t eye, uint32_t target, uint32_t top);
void TransformPointByMatrix(uint32_t out, uint32_t point, uint32_t matrix);
// The arctangent is the render side's ArcTangent.
float ArcCosine(float x);
float CosineOfAngle(float x);

// Speaker layout and panning.
void SetDefaultSpeakerLayout(uint32_t environment);
void ComputeSpeakerSectors(uint32_t environment);
float WrapSoundAngle(float angle);
int32_t FindSpeakerSector(uint32_t environment, float angle);
float SignedAngleToSpeaker(uint32_t environment, float angle, uint32_t speaker);
void PanToSpeakers(uint32_t environment, float angle, float spread);
// The six speaker gains of a flat sound, into `levels` (six floats).
int32_t ComputeFlatPanLevels(float pan, float spread, uint32_t levels);

}  // namespace game
