/*
 * Pans sounds by angle over four surround speakers. The speaker angles and the sectors between
 * them are kept in a SoundEnvironment in guest memory, and ComputeSpeakerSectors has to run after
 * the angles change, because panning reads the stored widths and reference angles. PanToSpeakers
 * finds the sector of a direction, moves the direction toward the sector's reference angle and
 * shares the gain between the sector's two speakers and their partners. ComputeFlatPanLevels uses
 * it for flat sounds and copies the six gains out.
 */
#include <spdlog/logger.h>

#include <atomic>
#include <cmath>

#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr float kPanPi = 3.14159274f;
constexpr float kPanTwoPi = 6.28318548f;

GuestRef<SoundEnvironment> Layout(uint32_t environment) { return GuestRef<SoundEnvironment>(environment); }

float SpeakerAngle(uint32_t environment, uint32_t speaker) { return Layout(environment)->speakers[speaker].angle; }

// The sectors clockwise and counter-clockwise of each surround speaker.
struct SpeakerSides {
  uint32_t clockwise, counterClockwise;
};
SpeakerSides SidesOf(uint32_t speaker) {
  switch (speaker) {
    // Sectors count clockwise from the front: 0 lies between the front speakers, 1 on the right, 2
    // behind and 3 on the left.
    case kFrontLeft: return {0, 3};
    case kFrontRight: return {1, 0};
    case kSurroundRight: return {2, 1};
    default: return {3, 2};  // surround-left
  }
}

// The sine-law gain of `speaker` for a direction: 1 at its own angle,
// falling to 0 at the neighbouring speaker on that side.
float SpeakerGain(uint32_t environment, float angle, uint32_t speaker) {
  const float r = SignedAngleToSpeaker(environment, angle, speaker);
  const SpeakerSides sides = SidesOf(speaker);
  const float width = Layout(environment)->sectors[r >= 0.0f ? sides.clockwise : sides.counterClockwise].width;
  const float distance = std::fabs(r);
  // A sector of width 0 gives gain 0 instead of dividing by it. With width 1 and distance 0.25, t
  // is 0.75 and the gain about 0.92.
  const float t = width != 0.0f && distance < width ? (width - distance) / width : 0.0f;
  return std::sin(kPanPi * 0.5f * t);
}

// Each sector's two speakers and their partners across the listener.
struct SectorSpeakers {
  uint32_t a, partnerA, b, partnerB;
};
// The row number is the sector number that FindSpeakerSector returns. Each row names all four
// surround speakers.
constexpr SectorSpeakers kSectorSpeakers[4] = {
    {kFrontLeft, kSurroundLeft, kFrontRight, kSurroundRight},
    {kFrontRight, kFrontLeft, kSurroundRight, kSurroundLeft},
    {kSurroundLeft, kFrontLeft, kSurroundRight, kFrontRight},
    {kFrontLeft, kFrontRight, kSurroundLeft, kSurroundRight},
};

}  // namespace

void SetDefaultSpeakerLayout(uint32_t environment) {
  auto env = Layout(environment);
  constexpr uint32_t kSurround[4] = {kFrontLeft, kFrontRight, kSurroundLeft, kSurroundRight};
  for (uint32_t i = 0; i < 4; ++i) {
    env->speakers[kSurround[i]].angle = WrapSoundAngle(Load<float>(kDefaultSpeakerAngles + 4 * i));
  }
  env->speakers[kCentre].angle = 0.0f;
  env->speakers[kLowFrequency].angle = 0.0f;
  for (SpeakerEntry& speaker : env->speakers) speaker.gain = 0.0f;
  // The sectors are derived from the angles, so this comes after all of them are set.
  ComputeSpeakerSectors(environment);
}

void ComputeSpeakerSectors(uint32_t environment) {
  auto env = Layout(environment);
  const float fl = SpeakerAngle(environment, kFrontLeft), fr = SpeakerAngle(environment, kFrontRight);
  const float sl = SpeakerAngle(environment, kSurroundLeft), sr = SpeakerAngle(environment, kSurroundRight);
  const float c = Load<float>(kSectorReferenceFraction);
  const float starts[4] = {fl, fr, sr, sl};
  // The angles must rise in the order front-right, surround-right, surround-left, front-left. Only
  // the front sector crosses angle 0, hence the added turn: 0.5 + 6.28 - 5.78 gives a width of 1.
  const float widths[4] = {(fr + kPanTwoPi) - fl, sr - fr, sl - sr, fl - sl};
  for (uint32_t s = 0; s < 4; ++s) {
    env->sectors[s].width = widths[s];
    env->sectors[s].referenceAngle = WrapSoundAngle(starts[s] + widths[s] * c);
    env->sectors[s].reserved = 0.0f;
  }
}

float WrapSoundAngle(float x) {
  const float upper = Load<float>(kAngleUpperGuard), lower = Load<float>(kAngleLowerGuard);
  // The negated comparisons also catch not-a-number, which comes out as 0.
  if (!(x < upper)) return 0.0f;
  // Every pass moves x by a turn toward 0..2pi; the guards bound the passes.
  for (;;) {
    if (!(x > lower)) return 0.0f;
    if (x < 0.0f) {
      x = x + kPanTwoPi;
    } else if (x < kPanTwoPi) {
      // The result is at least 0 and less than a full turn: -1 becomes about 5.28, and 7 becomes
      // about 0.72.
      return x;
    } else {
      x = x - kPanTwoPi;
    }
    if (!(x < upper)) return 0.0f;
  }
}

int32_t FindSpeakerSector(uint32_t environment, float angle) {
  const float a = WrapSoundAngle(angle);
  if (a < SpeakerAngle(environment, kFrontRight)) return 0;
  if (a < SpeakerAngle(environment, kSurroundRight)) return 1;
  if (a < SpeakerAngle(environment, kSurroundLeft)) return 2;
  if (a < SpeakerAngle(environment, kFrontLeft)) return 3;
  // From the front-left speaker up to a full turn the direction is in the front sector again.
  return 0;
}

float SignedAngleToSpeaker(uint32_t environment, float angle, uint32_t speaker) {
  float r = WrapSoundAngle(WrapSoundAngle(angle) - SpeakerAngle(environment, speaker));
  // The result lies between minus and plus half a turn, positive clockwise of the speaker: angle
  // 0.1 against a speaker at 6.0 gives about 0.38.
  if (r > kPanPi) r = r - kPanTwoPi;
  return r;
}

void PanToSpeakers(uint32_t environment, float angle, float spread) {
  auto env = Layout(environment);
  const float pair = std::sin(Load<float>(kSpreadAngle) * (1.0f + spread));
  // The squares of the two factors add up to 1, so widening the sound moves power to the partner
  // speakers without changing the total.
  const float opposite = std::sqrt(1.0f - pair * pair);
  const int32_t sector = FindSpeakerSector(environment, angle);
  const float reference = env->sectors[sector].referenceAngle;
  float turn = WrapSoundAngle(reference - WrapSoundAngle(angle));
  if (turn > kPanPi) turn = turn - kPanTwoPi;
  // Spread 1 keeps the direction as given; spread 0 moves it all the way to the sector's reference
  // angle.
  const float moved = WrapSoundAngle(angle + (1.0f - spread) * turn);
  const SectorSpeakers& s = kSectorSpeakers[sector];
  const float ga = SpeakerGain(environment, moved, s.a);
  const float gb = SpeakerGain(environment, moved, s.b);
  // These four writes replace all surround gains of the previous call. Centre and low-frequency
  // gains are not touched here.
  env->speakers[s.a].gain = ga * pair;
  env->speakers[s.partnerA].gain = ga * opposite;
  env->speakers[s.b].gain = gb * pair;
  env->speakers[s.partnerB].gain = gb * opposite;
}

int32_t ComputeFlatPanLevels(float pan, float spread, uint32_t levels) {
  uint32_t environment = Load<uint32_t>(kSoundEnvironmentPointer);
  if (environment == 0) {
    // Without an environment the default layout pans the flat sounds.
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[sound] flat sounds pan with the default speakers: no 3D sound environment");
    }
    environment = kFallbackSpeakerEnvironment;
    // The fallback layout is rebuilt on every such call, so it needs no setup beforehand.
    SetDefaultSpeakerLayout(environment);
  }
  PanToSpeakers(environment, pan, spread);
  for (uint32_t i = 0; i < 6; ++i) Store<float>(levels + 4 * i, Layout(environment)->speakers[i].gain);
  return 0;
}

}  // namespace game
