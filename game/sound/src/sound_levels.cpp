/*
 * Adds up levels, pans and pitches, converts between levels and gains with factors loaded from
 * guest memory, and draws 15-bit pseudo-random numbers. The cue manager supplies the silence level
 * once it exists, and a default stands in before that.
 */
#include "game/sound/sound_levels.h"

#include <cmath>

#include "game/sound/cue_manager.h"
#include "game/sound/sound_data.h"

namespace game {

namespace {

constexpr uint32_t kRand15Multiplier = 110515245u;
constexpr uint32_t kRand15Increment = 12345u;

}  // namespace

float SumLevels(float a, float b, float c, float d, float floor) {
  float s = a + b;
  s = s + c;
  // The last term counts only above the floor: with a floor of -96, a sum of -96 stays there even
  // when d is 10.
  if (s > floor) s = s + d;
  return s;
}

float SumPitch(int32_t a, int32_t b, int32_t c, float d) {
  const int32_t sum = int32_t(uint32_t(a) + uint32_t(b) + uint32_t(c));
  return float(sum) + d;
}

float SumPan(float a, float b, float c) { return (a + b) + c; }

float GetSilenceLevel() {
  const uint32_t manager = Load<uint32_t>(kCueManagerPointer);
  return manager != 0 ? float(GuestRef<CueManager>(manager)->silenceLevel) : Load<float>(kDefaultSilenceLevel);
}

float LevelToGain(float level) {
  if (level <= GetSilenceLevel()) return 0.0f;
  const float exponent = float(double(Load<float>(kLevelToGainScale)) * double(level));
  return float(std::pow(Load<double>(kLevelToGainBase), double(exponent)));
}

float GainToLevel(float gain) {
  // Written as a negated test so that not-a-number also ends here and the logarithm sees positive
  // gains only.
  if (!(gain > 0.0f)) return GetSilenceLevel();
  const float logarithm = float(std::log10(double(gain)));
  return float(double(Load<float>(kGainToLevelScale)) * double(logarithm));
}

float RatioToPitch(float ratio) {
  const float octaves = float(double(Load<float>(kPitchRatioScaleA)) * std::log(double(ratio)));
  return float(double(Load<float>(kPitchRatioScaleB)) * double(octaves));
}

int32_t Rand15() {
  const uint32_t seed = Load<uint32_t>(kSoundRandomSeed) * kRand15Multiplier + kRand15Increment;
  Store<uint32_t>(kSoundRandomSeed, seed);
  // The whole 32-bit state is kept, but bits 16 to 30 are returned: a seed of 0 becomes 12345 and
  // gives 0.
  return int32_t((seed >> 16) & 0x7FFF);
}

int32_t Rand15Max() { return 0x7FFF; }

}  // namespace game
