/*
 * Computes the values a sound entry starts with, each a base plus a random offset, and the gains
 * of linear fades. One bit of the entry's signFlags per value decides whether the offset takes a
 * random sign or the sign of its range.
 */
#include <cmath>
#include <cstdlib>

#include "game/sound/cue_start.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_levels.h"

namespace game {

namespace {

float K0() { return Load<float>(kSoundZero); }
float K1() { return Load<float>(kSoundOne); }
float KNeg() { return Load<float>(kSoundMinusOne); }

GuestRef<SoundEntry> StartEntry(uint32_t entry) { return GuestRef<SoundEntry>(entry); }

int32_t SignBit(uint32_t entry, uint32_t bit) { return int32_t((uint32_t(StartEntry(entry)->signFlags) >> bit) & 1u); }

}  // namespace

float FadeInGain(int32_t fade_ms, int32_t elapsed_ms) {
  // No fade time, or one that has passed, gives full gain at once. Otherwise 50 of 200 ms gives
  // 0.25.
  if (fade_ms <= 0 || fade_ms < elapsed_ms) return K1();
  const float g = float(elapsed_ms) * (K1() / float(fade_ms));
  return g >= K1() ? K1() : g;
}

float FadeOutGain(int32_t fade_ms, int32_t elapsed_ms) {
  if (fade_ms <= 0 || fade_ms < elapsed_ms) return K0();
  // One minus the elapsed share, in a single rounding: 50 of 200 ms leaves 0.75.
  const float g = -std::fma(K1() / float(fade_ms), float(elapsed_ms), -K1());
  return g < K0() ? K0() : g;
}

float RandomFloatOffset(float range, int32_t bipolar) {
  // A zero range draws no random number. Otherwise one is drawn for the size and a second only for
  // a random sign, so the flags affect the shared random sequence.
  if (range == K0()) return range;
  float v = std::fabs(range) * (float(Rand15()) / float(Rand15Max()));
  if (bipolar == 1) {
    if ((Rand15() & 1) != 0) v = v * KNeg();
  } else if (range < K0()) {
    v = v * KNeg();
  }
  return v;
}

int32_t RandomIntOffset(int32_t range, int32_t bipolar) {
  if (range == 0) return 0;
  // |INT32_MIN| as an unsigned magnitude.
  const uint32_t magnitude = range < 0 ? 0u - uint32_t(range) : uint32_t(range);
  // The size runs from 1 to the magnitude and is never 0: a range of 3 gives 1, 2 or 3.
  int32_t v = int32_t(uint32_t(Rand15()) % magnitude + 1u);
  if (bipolar == 1) {
    if ((Rand15() & 1) != 0) v = -v;
  } else if (range < 0) {
    v = -v;
  }
  return v;
}

float EvalStartLevel(uint32_t entry) {
  // The sign bits are 0 for pitch, 1 for level, 2 for pan and 3 for spread.
  return StartEntry(entry)->level + RandomFloatOffset(StartEntry(entry)->levelRange, SignBit(entry, 1));
}

int32_t EvalStartPitch(uint32_t entry) {
  return int32_t(uint32_t(int32_t(StartEntry(entry)->pitch)) +
                 uint32_t(RandomIntOffset(StartEntry(entry)->pitchRange, SignBit(entry, 0))));
}

float EvalStartPan(uint32_t entry) {
  return StartEntry(entry)->pan + RandomFloatOffset(StartEntry(entry)->panRange, SignBit(entry, 2));
}

float EvalStartSpread(uint32_t entry) {
  const float spread = StartEntry(entry)->spread + RandomFloatOffset(StartEntry(entry)->spreadRange, SignBit(entry, 3));
  // Only the spread is clamped, to -1..1; the other start values may leave their base by the full
  // range.
  if (spread < KNeg()) return KNeg();
  if (spread > K1()) return K1();
  return spread;
}

}  // namespace game
