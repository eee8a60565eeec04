#include "game/sound/sound_data.h"

#include <cstring>
#include <numbers>

#include "game/support/guest.h"

namespace game {

namespace {

static_assert(kSoundImageDataEnd <= kSoundImageData + kImageDataBlockSize);

// Levels are linear gains of the audio library; pitches are cents.
constexpr float kFullLevelValue = 1.0f;
constexpr float kFloorLevelValue = 0.0f;
constexpr float kPitchScaleValue = 1.0f / 1200.0f;
constexpr float kPitchLowestValue = -4.0f;
constexpr float kPitchHighestValue = 2.0f;
// Decibels: half volume is 20 dB down; silence is 96 dB down.
constexpr float kCueLevelScaleValue = -40.0f;
constexpr float kDefaultSilenceLevelValue = -96.0f;
// The audio library's configuration: a version word and the voice count
// the engine uses.
constexpr double kLevelToGainBaseValue = 10.0;
constexpr float kLevelToGainScaleValue = 0.05f;
constexpr float kGainToLevelScaleValue = 20.0f;
constexpr float kPitchRatioScaleAValue = 1.44269504f;  // 1 / ln 2: octaves
constexpr float kPitchRatioScaleBValue = 1200.0f;      // cents per octave
constexpr uint32_t kAudioConfigurationVersion = 1;
constexpr uint32_t kAudioConfigurationVoices = 192;

// Effect descriptors: kind (0 dry, 1 reverb), wet level, feedback, delay in
// frames at 48 kHz. Index 0 is dry; then rooms of growing size.
struct EffectValues {
  uint32_t kind;
  float wet;
  float feedback;
  uint32_t delay;
};
constexpr EffectValues kEffects[kEffectDescriptorCount] = {
    {0, 0.0f, 0.0f, 0},      {1, 0.25f, 0.35f, 960},  {1, 0.30f, 0.45f, 1680}, {1, 0.35f, 0.55f, 2400},
    {1, 0.40f, 0.60f, 3360}, {1, 0.30f, 0.30f, 480},  {1, 0.45f, 0.65f, 4320}, {1, 0.20f, 0.25f, 720},
};

// Positioned sounds: world units are metres; sound travels 343 m/s, so a car
// closing at 34 m/s plays a tenth higher. The ratio stays within an octave.
constexpr float kMaxDopplerRatioValue = 2.0f;
constexpr float kDopplerCoefficientValue = 1.0f / 343.0f;
constexpr float kEnvironmentSendOffsetValue = -6.0f;
// The listener frame's side axis points to the listener's right, the way the
// panner's angles grow.
constexpr float kPanAngleFactorValue = 1.0f;
constexpr float kDefaultMaxDistanceValue = 500.0f;
constexpr float kDefaultPresetReservedValues[4] = {1.0f, 1.0f, 0.5f, 0.25f};
// Distance (m), distance level, send level, low-frequency level (dB),
// carried value, audibility: a source fades to silence at 500 m.
constexpr float kDefaultZones[10][6] = {
    {5.0f, 0.0f, -12.0f, 0.0f, 1.0f, 1.0f},       {15.0f, -3.0f, -10.0f, -3.0f, 1.0f, 0.9f},
    {30.0f, -8.0f, -8.0f, -6.0f, 1.0f, 0.8f},      {50.0f, -14.0f, -6.0f, -10.0f, 1.0f, 0.6f},
    {80.0f, -20.0f, -5.0f, -16.0f, 1.0f, 0.5f},    {120.0f, -28.0f, -4.0f, -24.0f, 1.0f, 0.35f},
    {180.0f, -38.0f, -4.0f, -34.0f, 1.0f, 0.25f},  {250.0f, -50.0f, -4.0f, -48.0f, 1.0f, 0.15f},
    {350.0f, -70.0f, -4.0f, -70.0f, 1.0f, 0.05f},  {500.0f, -96.0f, -4.0f, -96.0f, 1.0f, 0.0f},
};
// Front speakers at -30 and +30 degrees, surround speakers at -110 and +110.
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr float kDefaultSpeakerAngleValues[4] = {float(-30.0 * kDegree), float(30.0 * kDegree),
                                                 float(-110.0 * kDegree), float(110.0 * kDegree)};
constexpr float kSectorReferenceFractionValue = 0.5f;
// sin(spread angle x 2) = 1: a spread of 1 keeps the whole share in the pair.
constexpr float kSpreadAngleValue = float(std::numbers::pi / 4.0);
constexpr float kAngleGuardValue = 1000.0f;
}  // namespace

void WriteSoundImageData() {
  std::memset(GuestToHost(kSoundImageData), 0, kSoundImageDataEnd - kSoundImageData);
  Store<float>(kSoundFullLevel, kFullLevelValue);
  Store<float>(kSoundFloorLevel, kFloorLevelValue);
  Store<float>(kSoundPitchScale, kPitchScaleValue);
  Store<float>(kSoundPitchLowest, kPitchLowestValue);
  Store<float>(kSoundPitchHighest, kPitchHighestValue);
  Store<float>(kCueLevelScale, kCueLevelScaleValue);
  Store<float>(kDefaultSilenceLevel, kDefaultSilenceLevelValue);
  Store<uint32_t>(kAudioConfigurationBlock, kAudioConfigurationVersion);
  Store<uint32_t>(kAudioConfigurationBlock + 4, kAudioConfigurationVoices);
  Store<double>(kLevelToGainBase, kLevelToGainBaseValue);
  Store<float>(kLevelToGainScale, kLevelToGainScaleValue);
  Store<float>(kGainToLevelScale, kGainToLevelScaleValue);
  Store<float>(kPitchRatioScaleA, kPitchRatioScaleAValue);
  Store<float>(kPitchRatioScaleB, kPitchRatioScaleBValue);
  Store<float>(kSoundZero, 0.0f);
  Store<float>(kSoundOne, 1.0f);
  Store<float>(kSoundMinusOne, -1.0f);
  Store<float>(kDefaultMaxDopplerRatio, kMaxDopplerRatioValue);
  Store<float>(kDopplerCoefficient, kDopplerCoefficientValue);
  Store<float>(kEnvironmentSendOffset, kEnvironmentSendOffsetValue);
  Store<float>(kPanAngleFactor, kPanAngleFactorValue);
  Store<float>(kDefaultMaxDistance, kDefaultMaxDistanceValue);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kDefaultPresetReserved + 4 * i, kDefaultPresetReservedValues[i]);
  for (uint32_t z = 0; z < 10; ++z) {
    for (uint32_t f = 0; f < 6; ++f) Store<float>(kDefaultZoneTable + kZoneDescriptionSize * z + 4 * f, kDefaultZones[z][f]);
  }
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kDefaultSpeakerAngles + 4 * i, kDefaultSpeakerAngleValues[i]);
  Store<float>(kSectorReferenceFraction, kSectorReferenceFractionValue);
  Store<float>(kSpreadAngle, kSpreadAngleValue);
  Store<float>(kAngleUpperGuard, kAngleGuardValue);
  Store<float>(kAngleLowerGuard, -kAngleGuardValue);
  for (int32_t i = 0; i < kEffectDescriptorCount; ++i) {
    const uint32_t entry = kEffectDescriptorTable + kEffectDescriptorSize * uint32_t(i);
    Store<uint32_t>(entry, kEffects[i].kind);
    Store<float>(entry + 4, kEffects[i].wet);
    Store<float>(entry + 8, kEffects[i].feedback);
    Store<uint32_t>(entry + 12, kEffects[i].delay);
  }
}

}  // namespace game
