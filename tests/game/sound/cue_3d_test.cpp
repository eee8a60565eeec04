/*
 * Plays generated tones as positioned cues and compares the mixed sound, the instance fields and
 * the start records with values worked out here. A test writes a source to guest memory, starts a
 * cue whose play id lands at kOut, steps SoundUpdate so the settings reach the voice, and then
 * mixes or reads the instance back. The panner leaves its result in the sound environment that all
 * sources share, so expected speaker gains are read straight after a pan. Positioned plays need
 * that environment, which is why the fixture creates it first and only the last test shuts it
 * down.
 */
#include <cmath>
#include <numbers>

#include "game/sound/cue_3d.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "sound_test.h"

namespace {

using game::SoundEnvironment;

constexpr float kCue3dPi = std::numbers::pi_v<float>;
// The 0x100 bytes that SetUp claims here also cover the position, velocity and source record
// below, which end at 0x4000047C, so none of those has a claim of its own.
constexpr uint32_t kCue3dListener = 0x40000400;
constexpr uint32_t kPosition = 0x40000440;
constexpr uint32_t kVelocity = 0x40000450;
constexpr uint32_t kSourceRecord = 0x40000460;
constexpr uint32_t kFrames = 4800;  // 100 periods of the 1 kHz tone

// Turns decibels into a linear factor: -6 dB gives about 0.501 and -20 dB gives 0.1.
float Cue3dGain(double level) { return float(std::pow(10.0, level / 20.0)); }

class Cue3D : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    ASSERT_EQ(game::SndInitEnvironment(0), 0);
    // The listener at the origin faces -z, standing still.
    Claim(kCue3dListener, 0x100);
    // Four vectors of three floats: position, velocity at byte 12, facing direction at byte 24,
    // and 0, 1, 0 at byte 36.
    PutFloats(kCue3dListener, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0});
    // Cue 0 a looping 1 kHz tone of preset 0 with its low-frequency channel
    // 6 dB down and no send; cue 1 of preset 16, which no environment has.
    Register(vk8test::MakeToneBank(
        200, {{.frames = kFrames, .lowFrequencyOffset = -6.0f, .categorySend = -96.0f, .loop = true},
              {.frames = kFrames, .preset = 16}}));
  }
  // Loads the environment pointer again on each call, so it may only be used while an environment
  // exists.
  static rex::GuestRef<SoundEnvironment> E() {
    return rex::GuestRef<SoundEnvironment>(rex::Load<uint32_t>(game::kSoundEnvironmentPointer));
  }
  // Only writes guest memory. A play or update call must be handed the addresses afterwards for a
  // cue to take the new values.
  void Place(std::initializer_list<float> position, std::initializer_list<float> velocity) {
    PutFloats(kPosition, position);
    PutFloats(kVelocity, velocity);
  }
  // The default zones' distance gain and low-frequency gain between 15 m
  // (-3, -3 dB) and 30 m (-8, -6 dB).
  static float Between15And30(float d, double at15, double at30) {
    // The blend is linear in gain, not in decibels. At 20 m with -3 and -8 dB it is 0.708 + 5 *
    // (0.398 - 0.708) / 15 = 0.605, where a blend in decibels would give about 0.584.
    return Cue3dGain(at15) + ((d - 15.0f) * (Cue3dGain(at30) - Cue3dGain(at15))) / 15.0f;
  }
};

TEST_F(Cue3D, APositionedToneIsPannedAndFadedWithDistance) {
  struct Case {
    const char* what;
    std::array<float, 3> position;
    float angle;
  };
  // Angles run from the facing direction -z towards +x. Every source is 20 m away, so one pair of
  // distance gains serves all the cases.
  const Case cases[] = {
      {"ahead", {0, 0, -20}, 0.0f}, {"right", {20, 0, 0}, kCue3dPi / 2}, {"behind", {0, 0, 20}, kCue3dPi}};
  const float distance_gain = Between15And30(20.0f, -3.0, -8.0);
  const float low = Between15And30(20.0f, -3.0, -6.0);
  for (const Case& c : cases) {
    Place({c.position[0], c.position[1], c.position[2]}, {0, 0, 0});
    ASSERT_EQ(game::SndPlayCue3DById(200, 0, 1.0f, 0, kCue3dListener, kPosition, kVelocity, kOut), 0) << c.what;
    ASSERT_EQ(game::SoundUpdate(16), 0);
    const std::vector<float> frames = Mix(kFrames);
    // The panner at the source's angle, spread 20 m / 500 m.
    game::PanToSpeakers(rex::Load<uint32_t>(game::kSoundEnvironmentPointer), c.angle, 20.0f / 500.0f);
    std::array<float, 6> gains;
    for (uint32_t s = 0; s < 6; ++s) gains[s] = distance_gain * E()->speakers[s].gain;
    // The low-frequency channel: its own level, the entry's -6 dB and the
    // sound's level.
    gains[3] = distance_gain * Cue3dGain(-6.0) * distance_gain * low;
    for (uint32_t ch = 0; ch < 6; ++ch) {
      // The tone is a half-scale sine, so its root mean square is 0.5 / sqrt(2), about 0.354,
      // times the gain. The small absolute tolerance is for channels whose expected level is 0.
      const float expected = 0.5f * gains[ch] / std::sqrt(2.0f);
      EXPECT_NEAR(Rms(frames, ch), expected, 0.01f * expected + 1e-5f) << c.what << " channel " << ch;
    }
    // A 1 kHz tone has 100 periods in these frames and crosses zero twice in each. Channel 3 is
    // counted because its level does not depend on the source's angle.
    EXPECT_NEAR(ZeroCrossings(frames, 3), 200, 2) << c.what << ": no Doppler shift";
    ASSERT_EQ(game::SndStopCue(PlayId()), 0);
    // A stop needs frame updates to complete. Without them this tone would still sound in the next
    // direction's mix.
    for (int32_t ms : {17, 17}) game::SoundUpdate(ms);
  }
}

TEST_F(Cue3D, AnApproachingSourcePlaysHigher) {
  Place({0, 0, -20}, {0, 0, 0});
  ASSERT_EQ(game::SndPlayCue3DDefault(0, 0, kCue3dListener, kPosition, kVelocity, kOut), 0);
  struct Case {
    const char* what;
    float speed;  // toward the listener
    int crossings;
  };
  // The source lies on the -z side, so a positive z speed brings it closer. 34.3 m/s is a tenth of
  // the speed of sound at 343 m/s, which moves the 200 crossings to 220 or 180.
  const Case cases[] = {{"still", 0.0f, 200}, {"approaching", 34.3f, 220}, {"receding", -34.3f, 180}};
  for (const Case& c : cases) {
    Place({0, 0, -20}, {0, 0, c.speed});
    ASSERT_EQ(game::SndUpdatePlayingCue3D(PlayId(), 1.0f, 0, kCue3dListener, kPosition, kVelocity), 0) << c.what;
    // The new pitch reaches the voice with the frame update; a mix taken before it would still
    // measure the previous case.
    ASSERT_EQ(game::SoundUpdate(17), 0);
    EXPECT_NEAR(ZeroCrossings(Mix(kFrames), 1), c.crossings, 2) << c.what;
  }
}

TEST_F(Cue3D, TheBlockGoesIntoTheInstancesAndChannel3IsConvertedEveryFrame) {
  Place({0, 0, -20}, {0, 0, 0});
  ASSERT_EQ(game::PlayCue3DById(200, 0, 0.5f, 7, kCue3dListener, kPosition, kVelocity, kOut), 0);
  const uint32_t i = InstancesOf(PlayId()).at(0);
  EXPECT_EQ(I(i).positioned, 1);
  EXPECT_EQ(I(i).paramA, 0.5f);
  EXPECT_EQ(I(i).paramB, 0.0f);
  EXPECT_EQ(I(i).paramC, 7);
  // The block the instance holds is the environment's, unchanged.
  Claim(kBlock, 44);
  PutFloats(kSourceRecord, {0, 0, -20, 0, 0, 0});
  WriteBE<int32_t>(kSourceRecord + 24, 0);
  // Computes the block again from the same listener and source, so the words must match the
  // instance's exactly and no tolerance is allowed below.
  ASSERT_EQ(game::UpdateSoundEnvironment(kCue3dListener, kSourceRecord, kBlock), 0);
  const auto block = GetFloats<11>(kBlock);
  for (uint32_t w = 0; w < 11; ++w) EXPECT_EQ(I(i).params3D[w], block[w]) << w;
  // The start record's and every frame's channel 3 is the low-frequency
  // level converted; the stored word stays.
  const float level = Cue3dGain(-20.0) * block[10];  // volume 0.5 is -20 dB
  const float channel3 = Cue3dGain(-6.0) * level * block[3];
  // Record 0 must be read before another play, which would write its own first sound there.
  EXPECT_NEAR(rex::GuestRef<game::CueManager>(Manager())->startList[0].channelLevels[3], channel3, 1e-6f);
  // The second pass replaces the stored word to show that each evaluation starts from it. If the
  // converted value were written back, the factors would be applied again on every frame.
  for (float word3 : {block[3], 0.25f}) {
    I(i).params3D[3] = word3;
    int32_t status = 0;
    const auto s = Settings(i, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(s->channelLevels[3], Cue3dGain(-6.0) * level * word3, 1e-6f) << word3;
    EXPECT_EQ(s->channelLevels[1], block[1]);
    EXPECT_NEAR(s->level, level, 1e-6f);
    EXPECT_EQ(I(i).params3D[3], word3) << "the stored word is not changed";
  }
  // Volume K1, pan offset K0 and pitch offset 0 from the default play.
  ASSERT_EQ(game::PlayCue3DDefault(0, 0, kCue3dListener, kPosition, kVelocity, kOut), 0);
  const uint32_t j = InstancesOf(PlayId()).at(0);
  EXPECT_EQ(I(j).paramA, 1.0f);
  EXPECT_EQ(I(j).paramB, 0.0f);
  EXPECT_EQ(I(j).paramC, 0);
}

TEST_F(Cue3D, RefusalsStartAndChangeNothing) {
  // The panner's scratch gains show that nothing was panned.
  E()->speakers[0].gain = 9.0f;
  WriteBE<uint32_t>(kOut, 77);
  Place({0, 0, -20}, {0, 0, 0});
  struct Case {
    const char* what;
    int32_t (*play)();
    int32_t status;
  };
  // Lambdas without captures convert to plain function pointers, so no call runs until the loop,
  // after the marker values are in place. Slot 64 is out of range while slot 5 is valid but empty,
  // and entry 2 lies past the bank's two cues.
  const Case cases[] = {
      {"unregistered bank id",
       [] { return game::PlayCue3DById(999, 0, 1.0f, 0, kCue3dListener, kPosition, kVelocity, kOut); },
       game::kSndNoSuchBank},
      {"bad slot", [] { return game::PlayCue3DDefault(64, 0, kCue3dListener, kPosition, kVelocity, kOut); },
       game::kSndBadBankSlot},
      {"empty slot", [] { return game::PlayCue3DDefault(5, 0, kCue3dListener, kPosition, kVelocity, kOut); },
       game::kSndEmptyBankSlot},
      {"bad entry", [] { return game::PlayCue3DDefault(0, 2, kCue3dListener, kPosition, kVelocity, kOut); },
       game::kSndBadEntry},
      {"preset 16", [] { return game::PlayCue3DDefault(0, 1, kCue3dListener, kPosition, kVelocity, kOut); },
       game::kSndFailure},
      {"ended cue", [] { return game::UpdatePlayingCue3D(5, 1.0f, 0, kCue3dListener, kPosition, kVelocity); },
       game::kSndNoSuchPlayId},
  };
  const uint32_t last = rex::GuestRef<game::CueManager>(Manager())->lastPlayId;
  for (const Case& c : cases) {
    EXPECT_EQ(c.play(), c.status) << c.what;
    EXPECT_EQ(E()->speakers[0].gain, 9.0f) << c.what;
    EXPECT_EQ(ReadBE<uint32_t>(kOut), 77u) << c.what;
    // A refused positioned play must not use up a play id either.
    EXPECT_EQ(rex::GuestRef<game::CueManager>(Manager())->lastPlayId, last) << c.what;
  }
  for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) EXPECT_EQ(I(i).playId, 0u) << i;
  // The listener's own position as the source's: zone 0 at full gain.
  ASSERT_EQ(game::SndPlayCue3DDefault(0, 0, kCue3dListener, kCue3dListener, kCue3dListener + 12, kOut), 0);
  EXPECT_EQ(I(InstancesOf(PlayId()).at(0)).params3D[10], 1.0f);
  // Without an environment nothing positioned starts.
  ASSERT_EQ(game::SndShutdownEnvironment(), 0);
  EXPECT_EQ(game::SndPlayCue3DDefault(0, 0, kCue3dListener, kPosition, kVelocity, kOut), game::kSndFailure);
  // The cue started above still holds its id, so this failure comes from the lost environment and
  // not from an unknown play id.
  EXPECT_EQ(game::SndUpdatePlayingCue3D(PlayId(), 1.0f, 0, kCue3dListener, kPosition, kVelocity), game::kSndFailure);
}

}  // namespace
