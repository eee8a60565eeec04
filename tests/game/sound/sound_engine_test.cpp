/*
 * Builds a sound engine in guest memory, feeds it small generated waves and judges it by return
 * codes, record fields, the audio library's voice counts and mixed samples. A playing case runs in
 * one order: write the format and samples, fill a wave slot, bind a voice record to it, set
 * levels, start, mix, and poll to release what has ended. Levels need a bound record, hence the
 * bind before them. Mixed audio is interleaved in frames of six outputs, so frame f of output c is
 * element 6 * f + c, and a 16-bit sample counts as value / 32768.
 */
#include <cmath>
#include <cstddef>

#include "console/audio.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "sound_test.h"

namespace {

using game::EngineVoice;
using game::SoundEngineObject;

// The 512 wave slots of 32 bytes and the 192 voice records of 48 bytes take 25600 bytes, well
// short of the 65536 between here and kDescription.
constexpr uint32_t kEngine = 0x40000000;
constexpr uint32_t kDescription = 0x40010000;
// The 256 bytes up to kLevels give sixteen format records at 16-byte steps, so MonoWave must be
// given a slot below 16.
constexpr uint32_t kFormat = 0x40010100;
constexpr uint32_t kLevels = 0x40010200;
// A multiple of 2048; the XMA test relies on this for its aligned wave and for the misaligned one
// 16 bytes further on.
constexpr uint32_t kSamples = 0x40100000;

class SoundEngine : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kEngine, sizeof(SoundEngineObject));
    game::ConstructSoundEngine(kEngine);
    ASSERT_EQ(game::InitSoundEngine(kEngine), 1);
  }
  void TearDown() override {
    // The engine goes first, shutdown before destruction, while the base fixture is still set up.
    game::ShutdownSoundEngine(kEngine);
    game::DestroySoundEngine(kEngine);
    SoundTest::TearDown();
  }

  static uint32_t VoiceTable() { return kEngine + uint32_t(offsetof(SoundEngineObject, voiceTable)); }
  static uint32_t Rec(int32_t i) { return game::GetEngineVoice(VoiceTable(), i); }
  static rex::GuestRef<EngineVoice> V(int32_t i) { return rex::GuestRef<EngineVoice>(Rec(i)); }
  static uint32_t Slot(uint32_t i) {
    return kEngine + uint32_t(offsetof(SoundEngineObject, waveTable)) + 8 + 32 * i;
  }
  // Fills wave slot i with sample data and a format record.
  void FillWave(uint32_t i, uint32_t data, uint32_t size, uint32_t format) {
    const uint32_t words[6] = {0, size, data, format, 0, 0};
    for (uint32_t w = 0; w < 6; ++w) WriteBE<uint32_t>(kDescription + 4 * w, words[w]);
    ASSERT_EQ(game::FillWaveSlot(Slot(i), kDescription), 0);
  }
  // A mono 48 kHz PCM wave of `frames` frames of one value, in slot i.
  void MonoWave(uint32_t i, uint32_t frames, int16_t value, uint32_t at = kSamples) {
    // Each slot gets its own format record, but the samples go to kSamples unless `at` says
    // otherwise, so two waves made with the default share and overwrite the same data.
    WritePcmFormat(kFormat + 16 * i, 1, 48000, 16);
    FillWave(i, at, WriteConstantPcm(at, frames, {value}), kFormat + 16 * i);
  }
  // The voice must be bound already, otherwise the call returns -2. The clamped levels are written
  // back to kLevels, where a test can read them.
  void SetLevels(int32_t voice, std::initializer_list<float> levels) {
    PutFloats(kLevels, levels);
    EXPECT_EQ(game::SetEngineVoiceSpeakerLevels(Rec(voice), kLevels, int32_t(levels.size())), 0);
  }
};

TEST_F(SoundEngine, InitialisationBuildsTheTenCategoryVoicesAndTheOwnerWords) {
  auto engine = rex::GuestRef<SoundEngineObject>(kEngine);
  EXPECT_EQ(engine->owner, kEngine);
  EXPECT_EQ(engine->waveTable.owner, kEngine);
  EXPECT_EQ(engine->waveTable.slots[511].owner, kEngine);
  EXPECT_EQ(engine->voiceTable.owner, kEngine);
  EXPECT_EQ(V(191)->owner, kEngine);
  EXPECT_EQ(V(0)->category, -1);
  for (uint32_t c = 0; c < 10; ++c) EXPECT_NE(engine->categoryVoices[c], 0u) << c;
  EXPECT_EQ(console::GetAudioStatistics().submix_voices, 10u);
  // TearDown still shuts the engine down after this, so the shutdown has to cope with category
  // voices that are already gone.
  game::ReleaseCategoryVoices(kEngine);
  EXPECT_EQ(engine->categoryVoices[3], 0u);
  EXPECT_EQ(console::GetAudioStatistics().submix_voices, 0u);
}

TEST_F(SoundEngine, AVoiceSendsThroughItsCategoryVoiceAndItsEffect) {
  // An impulse heard only through category 2's send: dry for effect -5
  // (entry 0), with the echo of entry 1 (wet 0.25 after 960 frames).
  MonoWave(0, 1, 16384);
  EXPECT_EQ(game::SetCategoryEffect(kEngine, 10, 1), -1);
  EXPECT_EQ(game::SetCategoryEffect(kEngine, uint32_t(-1), 1), -1);
  struct Case {
    int32_t effect;
    float echo;
  };
  for (const Case c : {Case{-5, 0.0f}, Case{1, 0.125f}}) {
    ASSERT_EQ(game::SetCategoryEffect(kEngine, 2, c.effect), 0);
    // The category and the sends are set while the record is unbound and must still apply to the
    // voice that the next bind makes.
    ASSERT_EQ(game::SetEngineVoiceCategory(Rec(0), 2), 0);
    game::SetEngineVoiceSends(Rec(0), 1.0f, 0.0f);
    ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
    // With the direct levels at zero, anything heard came through the category voice: 16384 gives
    // 0.5, and the echo 0.5 * 0.25 = 0.125.
    SetLevels(0, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
    const auto frames = Mix(1000);
    for (uint32_t ch = 0; ch < 6; ++ch) EXPECT_FLOAT_EQ(frames[ch], 0.5f) << "the send reaches every speaker";
    EXPECT_FLOAT_EQ(frames[960 * 6], c.echo) << "effect " << c.effect;
    EXPECT_FLOAT_EQ(frames[500 * 6], 0.0f);
    // The poll unbinds the record, so the second effect starts from the same state as the first.
    game::PollEngineVoice(Rec(0));
    EXPECT_EQ(V(0)->state, 0u) << "ended and released";
  }
  // Category effects beyond the table use the first.
  EXPECT_EQ(game::SetCategoryEffect(kEngine, 2, game::kEffectDescriptorCount), 0);
}

TEST_F(SoundEngine, BindingReleasesTheVoiceBeforeAndRefusesWaveIndex512) {
  MonoWave(0, 100, 1000);
  ASSERT_EQ(game::BindPcmVoice(Rec(5), 0, 0, 0, 0), 0);
  EXPECT_EQ(V(5)->state, 1u);
  EXPECT_NE(V(5)->voice, 0u);
  EXPECT_EQ(game::RequestEngineVoiceStop(Rec(5)), 0);
  EXPECT_EQ(game::RequestEngineVoiceStop(Rec(5)), -1) << "a stop was requested already";
  // 512 is one past the last slot. The refusal comes after the old voice has been released, so a
  // failed bind silences the record instead of leaving the earlier wave on it.
  EXPECT_EQ(game::BindPcmVoice(Rec(5), 512, 0, 0, 0), -1);
  EXPECT_EQ(V(5)->state, 0u) << "released first, stays unbound";
  EXPECT_EQ(V(5)->voice, 0u);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 0u);
  EXPECT_EQ(game::SetEngineVoiceLevel(Rec(5), 1.0f), -2);
  EXPECT_EQ(game::StartEngineVoice(Rec(5)), -2);
  // A new bind clears the stop request.
  ASSERT_EQ(game::BindPcmVoice(Rec(5), 0, 0, 0, 0), 0);
  EXPECT_EQ(V(5)->stopRequested, 0u);
  EXPECT_EQ(game::RequestEngineVoiceStop(Rec(5)), 0);
}

TEST_F(SoundEngine, XmaDataOffA2048ByteBoundaryIsNotBound) {
  // One stream, whose record starts at offset 12 with the sample rate at +4 and the channel count
  // at +17.
  WriteBE<uint16_t>(kFormat + 8, 1);
  WriteBE<uint32_t>(kFormat + 12 + 4, 48000);
  WriteBE<uint8_t>(kFormat + 12 + 17, 1);
  FillWave(3, kSamples + 16, 4096, kFormat);
  EXPECT_EQ(game::CreateXmaVoice(Rec(0), 3, 0), int32_t(0x80000000u));
  EXPECT_EQ(game::BindXmaVoice(Rec(0), 3, 0), -1);
  EXPECT_EQ(V(0)->state, 0u);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 0u);
  // On the boundary it binds (libavcodec refuses the zeros: it plays silence).
  FillWave(4, kSamples, 4096, kFormat);
  Claim(kSamples, 4096);
  ASSERT_EQ(game::BindXmaVoice(Rec(0), 4, 0), 0);
  EXPECT_NE(V(0)->voice, 0u);
}

TEST_F(SoundEngine, BitsPerSampleChooseTheFormatCode) {
  // 8 bits: unsigned 8-bit samples play; 24 bits: code 0, which the library
  // refuses: the record stays bound without a voice, silent.
  WritePcmFormat(kFormat, 1, 48000, 8);
  Claim(kSamples, 8);
  // Unsigned 8-bit samples are centred on 128, so 192 plays as (192 - 128) / 128 = 0.5.
  for (uint32_t i = 0; i < 8; ++i) WriteBE<uint8_t>(kSamples + i, 192);
  FillWave(0, kSamples, 8, kFormat);
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  SetLevels(0, {1, 0, 0, 0, 0, 0});
  ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
  EXPECT_FLOAT_EQ(Mix(4)[0], 0.5f);

  WritePcmFormat(kFormat + 16, 1, 48000, 24);
  FillWave(1, kSamples, 8, kFormat + 16);
  // Unlike the misaligned XMA bind, this one reports success and moves to state 1 although no
  // library voice exists, so callers must not take state 1 as proof of a voice.
  ASSERT_EQ(game::BindPcmVoice(Rec(1), 1, 0, 0, 0), 0);
  EXPECT_EQ(V(1)->state, 1u);
  EXPECT_EQ(V(1)->voice, 0u);
  EXPECT_EQ(game::StartEngineVoice(Rec(1)), 0) << "operations skip the library";
  EXPECT_EQ(game::SetEngineVoicePitch(Rec(1), 100.0f), 0);
  game::PollEngineVoice(Rec(1));
  EXPECT_EQ(V(1)->state, 1u) << "bound until released";
}

TEST_F(SoundEngine, ALoopLengthMakesThePacketRepeatWithoutEnd) {
  // 100 frames: with loop length 0 the voice ends and the poll releases it;
  // with a loop it keeps playing.
  MonoWave(0, 100, 8192);
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  ASSERT_EQ(game::BindPcmVoice(Rec(1), 0, 0, 20, 80), 0);
  for (int32_t v : {0, 1}) {
    SetLevels(v, {1, 0, 0, 0, 0, 0});
    ASSERT_EQ(game::StartEngineVoice(Rec(v)), 0);
  }
  const auto frames = Mix(1000);
  // Each voice adds 8192 / 32768 = 0.25, so the sum is 0.5 while both sound and 0.25 once the wave
  // without a loop has run out at frame 100.
  EXPECT_FLOAT_EQ(frames[50 * 6], 0.5f) << "both play";
  EXPECT_FLOAT_EQ(frames[900 * 6], 0.25f) << "only the looping one";
  game::PollEngineVoices(kEngine);
  EXPECT_EQ(V(0)->state, 0u);
  EXPECT_EQ(V(1)->state, 1u);
  EXPECT_EQ(game::IsEngineVoiceActive(Rec(1)), 1);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u);
}

TEST_F(SoundEngine, SpeakerLevelsAreClampedAndWrittenBack) {
  MonoWave(0, 4800, 16384);
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  SetLevels(0, {2.5f, -1.0f, 0.5f, 1.0f, 0.0f, 0.25f});
  // The clamp to 0..1 happens in the caller's own array: 2.5 becomes 1 and -1 becomes 0.
  EXPECT_EQ(GetFloats<6>(kLevels), (std::array<float, 6>{1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.25f}));
  ASSERT_EQ(game::SetEngineVoiceLevel(Rec(0), 3.0f), 0);  // clamped to the full level
  ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
  const auto frames = Mix(10);
  const float expected[6] = {0.5f, 0.0f, 0.25f, 0.5f, 0.0f, 0.125f};
  for (uint32_t c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(frames[6 + c], expected[c]) << c;
}

TEST_F(SoundEngine, ATwoChannelVoicePlaysItsSecondChannelOnOutput1Only) {
  WritePcmFormat(kFormat, 2, 48000, 16);
  FillWave(0, kSamples, WriteConstantPcm(kSamples, 100, {16384, -8192}), kFormat);
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  SetLevels(0, {1, 1, 1, 1, 1, 1});
  ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
  const auto frames = Mix(10);
  // The channels are not mixed together: output 1 carries just -8192 / 32768 = -0.25, and the
  // other five carry the first channel's 0.5.
  const float expected[6] = {0.5f, -0.25f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (uint32_t c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(frames[6 + c], expected[c]) << c;
}

TEST_F(SoundEngine, PitchIsScaledToOctavesAndClamped) {
  // A 480-frame wave at pitch 1200 (one octave) ends within 240 frames; at
  // a pitch far below the bound it plays at a sixteenth.
  MonoWave(0, 480, 8192);
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  SetLevels(0, {1, 0, 0, 0, 0, 0});
  ASSERT_EQ(game::SetEngineVoicePitch(Rec(0), 1200.0f), 0);
  ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
  auto frames = Mix(300);
  EXPECT_FLOAT_EQ(frames[239 * 6], 0.25f);
  EXPECT_FLOAT_EQ(frames[241 * 6], 0.0f);
  // Binds over the ended voice without a poll between, so the bind itself has to release it.
  // Levels and pitch are then set again.
  ASSERT_EQ(game::BindPcmVoice(Rec(0), 0, 0, 0, 0), 0);
  SetLevels(0, {1, 0, 0, 0, 0, 0});
  ASSERT_EQ(game::SetEngineVoicePitch(Rec(0), -100000.0f), 0);
  ASSERT_EQ(game::StartEngineVoice(Rec(0)), 0);
  // The bound of -4 octaves stretches 480 frames to 480 * 16 = 7680, so frame 7200 still sounds
  // and frame 7730 is silent.
  frames = Mix(480 * 16 + 100);
  EXPECT_FLOAT_EQ(frames[480 * 15 * 6], 0.25f) << "-4 octaves: still playing";
  EXPECT_FLOAT_EQ(frames[(480 * 16 + 50) * 6], 0.0f);
}

TEST_F(SoundEngine, UnboundRecordsAreLeftAlone) {
  vk8test::LogCapture log;
  // A marker value: a status query on this record would overwrite it.
  V(7)->status = 0x20;
  game::ReleaseEngineVoice(Rec(7));
  game::PollEngineVoice(Rec(7));
  EXPECT_EQ(V(7)->status, 0x20) << "no library call wrote it";
  EXPECT_FALSE(log.Contains("[apu]"));
  EXPECT_EQ(game::CheckEngineVoice(Rec(7)), -2);
  EXPECT_EQ(game::StopEngineVoice(Rec(7)), -2);
  EXPECT_EQ(game::SetEngineVoiceSpeakerLevels(Rec(7), kLevels, 6), -2);
  // The result is -1 for the bad category and not the -2 of an unbound record, since a category
  // may be set before a bind.
  EXPECT_EQ(game::SetEngineVoiceCategory(Rec(7), -1), -1);
  EXPECT_EQ(V(7)->categoryVoice, 0u);
}

TEST_F(SoundEngine, PoolsFindRecordsByIndex) {
  EXPECT_EQ(game::GetEngineVoice(VoiceTable(), 192), 0u);
  EXPECT_EQ(game::GetEngineVoice(VoiceTable(), -1), 0u);
  // Records of 48 bytes follow a 4-byte head, so the last one lies 4 + 191 * 48 = 9172 bytes into
  // the table.
  EXPECT_EQ(game::GetEngineVoice(VoiceTable(), 191), VoiceTable() + 4 + 191 * 48);
  EXPECT_EQ(game::IsWaveSlotUsed(Slot(9)), 0);
  FillWave(9, kSamples, 2, kFormat);
  EXPECT_EQ(game::IsWaveSlotUsed(Slot(9)), 1);
  // The description still holds the words that were accepted just before, so the used slot alone
  // causes the refusal.
  EXPECT_EQ(game::FillWaveSlot(Slot(9), kDescription), -1) << "in use";
  EXPECT_EQ(game::FillWaveSlot(Slot(10), 0), -1) << "no description";
  // The description's words are copied to the slot from offset 8, which puts word 2, the data
  // address, at offset 16.
  EXPECT_EQ(ReadBE<uint32_t>(Slot(9) + 8 + 4 * 2), kSamples);
}

}  // namespace
