#include "game/sound/sound_data.h"

#include <cstring>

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
  for (int32_t i = 0; i < kEffectDescriptorCount; ++i) {
    const uint32_t entry = kEffectDescriptorTable + kEffectDescriptorSize * uint32_t(i);
    Store<uint32_t>(entry, kEffects[i].kind);
    Store<float>(entry + 4, kEffects[i].wet);
    Store<float>(entry + 8, kEffects[i].feedback);
    Store<uint32_t>(entry + 12, kEffects[i].delay);
  }
}

}  // namespace game
