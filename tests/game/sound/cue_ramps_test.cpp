/*
 * Checks volume ramps and fades on playing cues one frame at a time. A ramp call fills the table
 * entry with the same index as the cue's instance, and each SoundUpdate then moves the caller
 * volume by the entry's rate times the elapsed milliseconds. A fade-out also marks its entry so
 * that the cue stops when the time is used up. Volumes therefore change only with updates, and the
 * expected values follow from the exact step lengths. The last test covers the plain play, stop,
 * query and stream entries.
 */
#include "game/sound/cue_ramps.h"

#include <cstring>

#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "sound_test.h"

namespace {

using game::CueRamp;

class CueRamps : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    // Cue 0 a looping tone, cue 1 a tone of 10 ms, cue 2 a looping tone of
    // voice-limit class 1.
    slot_ = Register(vk8test::MakeToneBank(
        300, {{.frames = 480, .loop = true}, {.frames = 480}, {.frames = 480, .limitClass = 1, .loop = true}}));
  }
  // Takes an instance index, not a play id. The result refers to live guest memory, so a value to
  // be compared later must be copied.
  static CueRamp& Ramp(uint32_t i) { return rex::GuestRef<game::CueRampTable>(game::kCueRampTableAddress)->ramps[i]; }
  uint32_t Play(int32_t cue, float volume = 1.0f) {
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(game::SndPlayCue(300, cue, volume, 0.0f, 0, kOut), 0);
    return PlayId();
  }
  // Reads through kOut + 8 so that the play id at kOut survives. The result is the caller volume,
  // which can be negative after a ramp.
  static float Volume(uint32_t play_id) {
    EXPECT_EQ(game::GetCueParamA(play_id, kOut + 8), 0);
    return rex::Load<float>(kOut + 8);
  }
  int32_t slot_ = 0;
};

TEST_F(CueRamps, ARampOf1000MsEndsOneStepPastItsTarget) {
  // This cue occupies instance 0, so the ramped one gets instance 1 and a ramp written to the
  // wrong entry would show.
  Play(0);
  const uint32_t id = Play(0);  // the ramp goes to the id's first instance
  ASSERT_EQ(game::SndRampCueVolume(id, 0.0f, 1000), 0);
  const uint32_t entry = InstancesOf(id).at(0);
  EXPECT_EQ(entry, 1u);
  // The rate is the change per millisecond: (0 - 1) / 1000.
  EXPECT_FLOAT_EQ(Ramp(entry).rate, -0.001f);
  // 31 steps are 496 ms and leave 0.504; 62 steps are 992 ms and leave 0.008 with 8 ms to go. That
  // entry still runs, so step 63 takes a full 16 ms and ends at -0.008 with -8 ms.
  for (int step = 1; step <= 63; ++step) {
    ASSERT_EQ(game::SoundUpdate(16), 0);
    if (step == 31) {
      EXPECT_NEAR(Volume(id), 0.504f, 1e-5f);
    } else if (step == 62) {
      EXPECT_NEAR(Volume(id), 0.008f, 1e-5f);
      EXPECT_EQ(Ramp(entry).remainingMs, 8);
    }
  }
  EXPECT_NEAR(Volume(id), -0.008f, 1e-5f) << "not clamped";
  EXPECT_EQ(Ramp(entry).remainingMs, -8);
  EXPECT_EQ(Ramp(entry).playId, id) << "a plain ramp keeps its id";
  // With no time remaining the entry is skipped, so the overshoot stays and does not grow.
  ASSERT_EQ(game::SoundUpdate(16), 0);
  EXPECT_NEAR(Volume(id), -0.008f, 1e-5f) << "ended";
  EXPECT_EQ(I(entry).state, game::kCueInstancePlaying) << "still playing";
  EXPECT_EQ(Volume(id - 1), 1.0f) << "the other cue is untouched";
}

TEST_F(CueRamps, FadesInAndOutThroughTheEntries) {
  ASSERT_EQ(game::SndPlayCueFadeIn(300, 0, 0.8f, 100, kOut), 0);
  const uint32_t id = PlayId();
  EXPECT_EQ(Volume(id), 0.0f) << "plays silent first";
  const float expected[] = {0.128f, 0.264f, 0.4f, 0.528f, 0.664f, 0.8f};
  // The steps add up to exactly 100 ms, so this ramp does not overshoot. At 0.8 / 100 = 0.008 per
  // ms, the running times 16, 33 and 50 ms give 0.128, 0.264 and 0.4.
  const int32_t steps[] = {16, 17, 17, 16, 17, 17};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(game::SoundUpdate(steps[i]), 0);
    EXPECT_NEAR(Volume(id), expected[i], 1e-5f) << i;
  }
  const uint32_t instance = InstancesOf(id).at(0);
  // The fade starts from the current volume: 0.8 over 50 ms is 0.016 per ms. After 16 + 17 ms 17
  // ms remain, so the cue plays on until the third update.
  ASSERT_EQ(game::SndFadeOutCue(id, 50), 0);
  EXPECT_EQ(Ramp(instance).stopAtEnd, 1);
  for (int32_t ms : {16, 17}) {
    ASSERT_EQ(game::SoundUpdate(ms), 0);
    EXPECT_EQ(I(instance).state, game::kCueInstancePlaying);
  }
  ASSERT_EQ(game::SoundUpdate(17), 0);
  EXPECT_EQ(I(instance).state, game::kCueInstanceStopping) << "stopped at the end of the fade";
  // Unlike a plain ramp, a fade that has stopped its cue gives up the entry's play id.
  EXPECT_EQ(Ramp(instance).playId, 0u);
  EXPECT_NEAR(Volume(id), 0.0f, 1e-5f);
}

TEST_F(CueRamps, EdgeCasesOfTheRampOperations) {
  // A time of 0 or less writes an entry that never runs.
  for (int32_t time : {0, -5}) {
    const uint32_t id = Play(0, 0.5f);
    ASSERT_EQ(game::SndRampCueVolume(id, 1.0f, time), 0);
    // Such a fade-in leaves its cue silent, since the volume starts at 0 and no step ever raises
    // it.
    ASSERT_EQ(game::SndPlayCueFadeIn(300, 0, 1.0f, time, kOut), 0);
    const uint32_t faded = PlayId();
    ASSERT_EQ(game::SoundUpdate(16), 0);
    EXPECT_EQ(Volume(id), 0.5f) << time;
    EXPECT_EQ(Volume(faded), 0.0f) << time;
  }
  // A fade-out of a silent cue, or without time, stops it at once.
  struct Stop {
    float volume;
    int32_t time;
  };
  // Negative volumes are included because a ramp can overshoot below 0. All four cases stop the
  // cue without starting a ramp.
  for (const Stop c : {Stop{0.0f, 100}, Stop{-0.1f, 100}, Stop{0.7f, 0}, Stop{0.7f, -1}}) {
    const uint32_t id = Play(0, c.volume);
    ASSERT_EQ(game::FadeOutCue(id, c.time), 0);
    EXPECT_EQ(I(InstancesOf(id).at(0)).state, game::kCueInstanceStopping) << c.volume << " " << c.time;
    EXPECT_EQ(Ramp(InstancesOf(id).at(0)).stopAtEnd, 0) << "the entry's rest is left";
  }
  // A cue that ends before its fade: the next update clears the entry.
  const uint32_t short_id = Play(1);
  const uint32_t instance = InstancesOf(short_id).at(0);
  ASSERT_EQ(game::StartCueFadeOut(game::kCueRampTableAddress, short_id, 1000), 0);
  ASSERT_EQ(game::SoundUpdate(16), 0);
  // 960 frames are 20 ms, twice the length of the tone, so the voice runs out while most of the
  // 1000 ms fade is still ahead.
  Mix(960);  // the tone ends
  ASSERT_EQ(game::SoundUpdate(17), 0);
  ASSERT_EQ(game::SoundUpdate(17), 0);
  EXPECT_EQ(I(instance).playId, 0u) << "freed";
  EXPECT_EQ(Ramp(instance).playId, 0u);
  // Only 50 ms of updates have passed, so a remaining time of 0 means that the entry was cleared
  // and not that the fade ran out.
  EXPECT_EQ(Ramp(instance).remainingMs, 0);
  // Unknown play ids and bad indices change nothing.
  const CueRamp before = Ramp(0);
  EXPECT_EQ(game::SndFadeOutCue(999, 100), game::kSndNoSuchPlayId);
  EXPECT_EQ(game::SndRampCueVolume(999, 1.0f, 100), game::kSndNoSuchPlayId);
  EXPECT_EQ(game::FindInstanceByPlayId(999), game::kSndNoSuchPlayId);
  // Valid indices are 0 to 191, so 192 and -1 are the nearest ones outside.
  EXPECT_EQ(game::SetCueRamp(game::kCueRampTableAddress, 192, 1, 100, 1.0f), int32_t(0x80000013u));
  EXPECT_EQ(game::SetCueRamp(game::kCueRampTableAddress, -1, 1, 100, 1.0f), int32_t(0x80000013u));
  EXPECT_EQ(std::memcmp(&before, &Ramp(0), sizeof(CueRamp)), 0);
  EXPECT_EQ(game::SndPlayCueFadeIn(301, 0, 1.0f, 100, kOut), game::kSndNoSuchBank);
}

TEST_F(CueRamps, EntriesSupplyTheirObjectsAndArguments) {
  // SndPlayCueEx plays by slot with the sound's own class and no 3D block.
  ASSERT_EQ(game::SndPlayCueEx(slot_, 2, 0.25f, 0.5f, 3, kOut), 0);
  const uint32_t i = InstancesOf(PlayId()).at(0);
  EXPECT_EQ(I(i).limitClass, 1);
  EXPECT_EQ(I(i).positioned, 0);
  EXPECT_EQ(I(i).paramA, 0.25f);
  EXPECT_EQ(I(i).paramB, 0.5f);
  EXPECT_EQ(I(i).paramC, 3);
  // Finished: 0 while playing, 1 once every instance has ended, 0 for id 0.
  const uint32_t id = PlayId();
  EXPECT_EQ(game::SndIsCueFinished(id), 0);
  EXPECT_EQ(game::SndIsCuePlaying(id), 1);
  ASSERT_EQ(game::SndStopCue(id), 0);
  // The stop is only complete after frame updates; until then the instances still carry the play
  // id.
  for (int32_t ms : {16, 17}) ASSERT_EQ(game::SoundUpdate(ms), 0);
  EXPECT_EQ(game::SndIsCueFinished(id), 1);
  EXPECT_EQ(game::SndIsCuePlaying(id), 0);
  // Finished is not simply the opposite of playing: id 0 names no cue and still answers 0.
  EXPECT_EQ(game::SndIsCueFinished(0), 0);
  EXPECT_EQ(game::SndStopCue(id), game::kSndNoSuchPlayId);
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), game::GetMasterVolume());
  // Stream entries: a failing status reaches the caller unchanged and
  // nothing is written; the volume entry always answers 0.
  WriteBE<int32_t>(kOut + 16, -5);
  WriteBE<int32_t>(kOut + 20, -5);
  const int32_t bad = game::kSndBadStreamChannel;
  EXPECT_EQ(game::SndGetStreamStateA(9, kOut + 16, kOut + 20), bad);
  EXPECT_EQ(game::SndGetStreamStateB(9, kOut + 16), bad);
  EXPECT_EQ(game::SndGetStreamStateC(9, kOut + 16), bad);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 16), -5);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 20), -5);
  EXPECT_EQ(game::SndSetStreamVolume(9, 0.5f), 0);
  EXPECT_EQ(game::SndSetSampleStreamParams(9, 0.5f), 0);
  // The capture has to exist before the engine starts, or the start message would be missed.
  vk8test::LogCapture log;
  EXPECT_EQ(game::SndStartStreamEngine(), 0);
  EXPECT_TRUE(log.Contains("[sound] Stream engine started: 4 channels, 3 worker threads"));
  EXPECT_EQ(game::StreamChannelRecord(0).slotCount, 64u) << "channel 0: 64 PCM slots";
  EXPECT_EQ(game::StreamChannelRecord(3).slotSize, 0x2000u) << "channel 3: four compressed slots";
}

}  // namespace
