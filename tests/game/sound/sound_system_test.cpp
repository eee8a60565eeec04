/*
 * Drives the sound system through its public entries: start, frame update, output mode, volume
 * conversion and shut-down. The tests read the engine and cue manager back through two guest
 * pointers, which are zero while the system is stopped. State is often written straight into the
 * guest records, so that one update can be checked without playing a cue. Where sound itself
 * matters, constant PCM goes to engine voices and the mixed frames are compared. Nearly all
 * entries need SoundInit first and answer kSndNotStarted without a cue manager.
 */
#include <cmath>

#include "console/audio.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_system.h"
#include "sound_test.h"

namespace {

using game::CueManager;
using game::SoundEngineObject;

// The accessors load the guest pointers anew at each call, so after a shut-down they give 0
// instead of the old address. A test that must compare across a call keeps its own copy.
class SoundSystem : public vk8test::SoundTest {
 protected:
  static uint32_t Engine() { return rex::Load<uint32_t>(game::kSoundEnginePointer); }
  static uint32_t Manager() { return rex::Load<uint32_t>(game::kCueManagerPointer); }
  static rex::GuestRef<CueManager> M() { return rex::GuestRef<CueManager>(Manager()); }
  static uint32_t Voice(int32_t i) {
    return game::GetEngineVoice(Engine() + uint32_t(offsetof(SoundEngineObject, voiceTable)), i);
  }
};

TEST_F(SoundSystem, StartUpBuildsTheEngineTheCueManagerAndTenCategoryVoices) {
  vk8test::LogCapture log;
  ASSERT_EQ(game::SoundInit(0), 0);
  ASSERT_NE(Engine(), 0u);
  ASSERT_NE(Manager(), 0u);
  EXPECT_EQ(M()->outputMode, 1);
  EXPECT_EQ(M()->lastElapsedMs, 16);
  EXPECT_FLOAT_EQ(M()->levelScale, -40.0f);
  EXPECT_FLOAT_EQ(M()->silenceLevel, -96.0f);
  EXPECT_NE(M()->instances, 0u);
  EXPECT_NE(M()->registry, 0u);
  EXPECT_EQ(console::GetAudioStatistics().submix_voices, 10u);
  EXPECT_TRUE(log.Contains("[sound] sound system started: 10 category voices"));

  // A second start changes nothing.
  const uint32_t engine = Engine(), manager = Manager();
  // The refusal comes before anything is built: the pointers stay the same and the submix count
  // stays 10 instead of growing to 20.
  EXPECT_EQ(game::SoundInit(0), game::kSndAlreadyStarted);
  EXPECT_EQ(Engine(), engine);
  EXPECT_EQ(Manager(), manager);
  EXPECT_EQ(console::GetAudioStatistics().submix_voices, 10u);

  EXPECT_EQ(game::SoundShutdown(), 0);
  EXPECT_EQ(Engine(), 0u);
  EXPECT_EQ(Manager(), 0u);
  EXPECT_FALSE(console::GetAudioStatistics().started) << "the library is stopped";
  EXPECT_EQ(game::SoundShutdown(), game::kSndNotStarted);
  EXPECT_EQ(game::SoundUpdate(17), game::kSndNotStarted);
}

TEST_F(SoundSystem, TheUpdateStoresTheElapsedTimeAndStepsTheInstances) {
  EXPECT_EQ(game::SoundUpdate(17), game::kSndNotStarted) << "before the start";
  ASSERT_EQ(game::SoundInit(0), 0);
  const uint32_t table = M()->instances;
  auto instances = rex::GuestRef<game::CueInstanceTable>(table);
  // The states are set by hand, with no voice behind the records. That lets the clocks be checked
  // first and the freeing of voiceless records later.
  instances->records[3].state = game::kCueInstancePlaying;
  instances->records[4].state = game::kCueInstanceStopping;
  // The clocks: playing records count playMs, stopping ones stopMs.
  game::AdvanceInstanceClocks(table, 16);
  // Two steps add up: 16 + 17 = 33 ms, in playMs for the playing record and in stopMs for the
  // stopping one.
  game::AdvanceInstanceClocks(table, 17);
  EXPECT_EQ(instances->records[3].playMs, 33);
  EXPECT_EQ(instances->records[3].stopMs, 0);
  EXPECT_EQ(instances->records[4].stopMs, 33);
  instances->records[5].state = game::kCueInstanceStarting;
  instances->records[5].playId = 9;
  for (int32_t ms : {16, 17}) {
    ASSERT_EQ(game::SoundUpdate(ms), 0);
    EXPECT_EQ(M()->lastElapsedMs, ms);
  }
  // No voice plays: the playing and stopping records are freed, the
  // starting one waits for its voice.
  EXPECT_EQ(instances->records[3].state, game::kCueInstanceFree);
  EXPECT_EQ(instances->records[3].playMs, 0);
  EXPECT_EQ(instances->records[4].state, game::kCueInstanceFree);
  EXPECT_EQ(instances->records[5].state, game::kCueInstanceStarting);
  EXPECT_EQ(instances->records[5].playMs, 0);
}

TEST_F(SoundSystem, TheUpdatePollReleasesEndedVoicesAndKeepsPlayingOnes) {
  ASSERT_EQ(game::SoundInit(0), 0);
  const uint32_t format = 0x40010000, description = 0x40010100, samples = 0x40100000;
  WritePcmFormat(format, 1, 48000, 16);
  // The second word is the byte size, 480 mono frames of 2 bytes = 960; the call that returns it
  // also writes the samples.
  const uint32_t words[6] = {0, WriteConstantPcm(samples, 480, {8192}), samples, format, 0, 0};
  for (uint32_t w = 0; w < 6; ++w) WriteBE<uint32_t>(description + 4 * w, words[w]);
  const uint32_t slot = Engine() + 4 + 8;
  ASSERT_EQ(game::FillWaveSlot(slot, description), 0);
  ASSERT_EQ(game::BindPcmVoice(Voice(0), 0, 0, 0, 0), 0);
  // The two voices differ in the last argument alone: with 0 the voice ends after its 480 frames,
  // with 100 it loops and outlasts the mix below.
  ASSERT_EQ(game::BindPcmVoice(Voice(1), 0, 0, 0, 100), 0);
  const uint32_t levels = 0x40010200;
  for (int32_t v : {0, 1}) {
    PutFloats(levels, {1, 0, 0, 0, 0, 0});
    game::SetEngineVoiceSpeakerLevels(Voice(v), levels, 6);
    ASSERT_EQ(game::StartEngineVoice(Voice(v)), 0);
  }
  ASSERT_EQ(game::SoundUpdate(16), 0);
  EXPECT_EQ(game::IsEngineVoiceActive(Voice(0)), 1);
  // Each voice adds 8192 / 32768 = 0.25, so frame 100 on output 0 holds 0.5. Mixing 960 frames
  // also carries the first voice past its end, which the next update needs to find.
  EXPECT_FLOAT_EQ(Mix(960)[100 * 6], 0.5f) << "both play at the level they were given";
  ASSERT_EQ(game::SoundUpdate(17), 0);
  EXPECT_EQ(rex::GuestRef<game::EngineVoice>(Voice(0))->state, 0u) << "ended, released by the poll";
  EXPECT_EQ(rex::GuestRef<game::EngineVoice>(Voice(1))->state, 1u);
  EXPECT_FLOAT_EQ(Mix(10)[0], 0.25f) << "the frame computation left the looping voice alone";
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u);
}

TEST_F(SoundSystem, OutputModesOutside0To2AreRefused) {
  ASSERT_EQ(game::SoundInit(0), 0);
  for (int32_t mode : {3, -1}) {
    EXPECT_EQ(game::SetSoundOutputConfig(Manager(), mode), game::kSndBadOutputMode);
    EXPECT_EQ(game::SndSetOutputConfig(mode), game::kSndBadOutputMode);
    EXPECT_EQ(game::GetSoundOutputMode(), 1) << "unchanged";
  }
  for (int32_t mode : {0, 1, 2}) {
    EXPECT_EQ(game::SndSetOutputConfig(mode), 0);
    EXPECT_EQ(game::GetSoundOutputMode(), mode);
    EXPECT_EQ(game::SndGetOutputMode(), mode);
  }
  // Writing the field directly passes by the setter's check, to show that the getter checks the
  // range too.
  M()->outputMode = 7;
  EXPECT_EQ(game::SndGetOutputMode(), -1);
}

TEST_F(SoundSystem, VolumesBecomeLevels) {
  ASSERT_EQ(game::SoundInit(0), 0);
  struct Case {
    float volume, level;
  };
  // Above zero the level is levelScale x (1 - volume): 0.5 gives -40 x 0.5 = -20, and 1.5 gives
  // +20 because nothing clamps the top. Zero and below jump to the silence level, -96.
  const Case cases[] = {{0.0f, -96.0f}, {-0.5f, -96.0f}, {1.0f, 0.0f}, {0.5f, -20.0f}, {0.25f, -30.0f}, {1.5f, 20.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(game::ComputeSoundLevel(Manager(), c.volume), c.level) << c.volume;
    EXPECT_FLOAT_EQ(game::SndComputeLevel(c.volume), c.level) << c.volume;
  }
  // A not-a-number volume takes the second branch.
  EXPECT_TRUE(std::isnan(game::ComputeSoundLevel(Manager(), std::nanf(""))));
}

TEST_F(SoundSystem, AFailedLibraryStartLeavesTheEngineWithoutCueManager) {
  vk8test::LogCapture log;
  console::FailAudioStartForTesting(true);
  EXPECT_EQ(game::SoundInit(0), game::kSndFailure);
  // An engine without a cue manager is a state of its own: SoundInit answers already started while
  // the update answers not started. A new start therefore needs SoundShutdown first, even with the
  // failure switched off.
  EXPECT_NE(Engine(), 0u) << "the engine stays allocated";
  EXPECT_EQ(Manager(), 0u);
  EXPECT_EQ(rex::GuestRef<SoundEngineObject>(Engine())->categoryVoices[0], 0u) << "no voices were created";
  EXPECT_TRUE(log.Contains("[sound] the audio engine could not be started"));
  console::FailAudioStartForTesting(false);
  EXPECT_EQ(game::SoundInit(0), game::kSndAlreadyStarted);
  // The system counts as not started; the entries that need the cue manager
  // refuse.
  EXPECT_EQ(game::SoundUpdate(16), game::kSndNotStarted);
  EXPECT_EQ(game::SndSetOutputConfig(1), game::kSndNotStarted);
  // With no status to return, the level query falls back to the silence level and the mode query
  // to -1.
  EXPECT_FLOAT_EQ(game::SndComputeLevel(0.5f), -96.0f);
  EXPECT_EQ(game::SndGetOutputMode(), -1);
  EXPECT_EQ(game::SoundShutdown(), 0) << "the engine is released";
  EXPECT_EQ(Engine(), 0u);
  EXPECT_EQ(game::SoundInit(0), 0) << "a start after the shut-down works";
}

}  // namespace
