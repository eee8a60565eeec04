#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "console/audio.h"
#include "game/sound/cue_instances.h"
#include "game/sound/cue_manager.h"
#include "game/sound/cue_start.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "sound_test.h"

namespace {

using game::CueStartRecord;
using vk8test::ToneBank;
using vk8test::ToneEntry;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kEntry = 0x40000400;  // a SoundEntry of our own

// Decibels to a linear gain, apart from the game's arithmetic.
float Gain(double level) { return float(std::pow(10.0, level / 20.0)); }

class CueStart : public vk8test::SoundCueTest {
 protected:
  static rex::GuestRef<game::CueManager> M() { return rex::GuestRef<game::CueManager>(Manager()); }
  static uint32_t Registry() { return M()->registry; }
  static uint32_t BankData(int32_t slot) {
    return rex::GuestRef<game::SoundBankRegistry>(Registry())->slots[slot].bankData;
  }
  static uint32_t VoiceBlock(int32_t slot, int32_t entry) { return game::BankEntryVoiceBlock(BankData(slot), entry); }
  static uint32_t Voice(uint32_t i) {
    const uint32_t engine = rex::Load<uint32_t>(game::kSoundEnginePointer);
    return game::GetEngineVoice(engine + uint32_t(offsetof(game::SoundEngineObject, voiceTable)), int32_t(i));
  }
  // The entries (by index) whose sounds the play id's instances hold.
  std::vector<int32_t> EntriesOf(int32_t slot, uint32_t play_id) {
    std::vector<int32_t> entries;
    for (uint32_t i : InstancesOf(play_id)) {
      for (int32_t e = 0; e < game::BankEntryCount(BankData(slot)); ++e) {
        if (I(i).sound == VoiceBlock(slot, e)) entries.push_back(e);
      }
    }
    return entries;
  }
  void WriteEntry(uint32_t flags, float level, float level_range, int32_t pitch, int32_t pitch_range, float spread,
                  float spread_range) {
    Claim(kEntry, sizeof(game::SoundEntry));
    auto e = rex::GuestRef<game::SoundEntry>(kEntry);
    e->signFlags = flags;
    e->level = level;
    e->levelRange = level_range;
    e->pitch = pitch;
    e->pitchRange = pitch_range;
    e->spread = spread;
    e->spreadRange = spread_range;
  }
  static uint32_t Seed() { return rex::Load<uint32_t>(game::kSoundRandomSeed); }
  // The seed after `draws` draws from `seed`.
  static uint32_t After(uint32_t seed, int draws) {
    for (int i = 0; i < draws; ++i) seed = seed * 110515245u + 12345u;
    return seed;
  }
  static void SetSeed(uint32_t seed) { rex::Store<uint32_t>(game::kSoundRandomSeed, seed); }
};

TEST_F(CueStart, FadeGainsAreLinearEnvelopes) {
  struct Case {
    int32_t fade, elapsed;
    float in, out;
  };
  const Case cases[] = {{100, 0, 0.0f, 1.0f},   {100, 25, 0.25f, 0.75f}, {100, 50, 0.5f, 0.5f},
                        {100, 101, 1.0f, 0.0f}, {100, 150, 1.0f, 0.0f},  {0, 0, 1.0f, 0.0f},
                        {0, 40, 1.0f, 0.0f},    {-5, 10, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(game::FadeInGain(c.fade, c.elapsed), c.in) << c.fade << " " << c.elapsed;
    EXPECT_FLOAT_EQ(game::FadeOutGain(c.fade, c.elapsed), c.out) << c.fade << " " << c.elapsed;
  }
  EXPECT_EQ(game::FadeInGain(100, 100), 1.0f);
  // The reciprocal of 100 is rounded to single precision before the fused
  // multiply: the fade-out ends just above 0.0.
  EXPECT_GT(game::FadeOutGain(100, 100), 0.0f);
  EXPECT_NEAR(game::FadeOutGain(100, 100), 2.2e-8f, 0.1e-8f);
}

TEST_F(CueStart, RandomOffsetsDrawWithinTheirRangeAndSign) {
  // A zero range draws nothing; a float range draws once, twice with a
  // random sign.
  SetSeed(77);
  EXPECT_EQ(game::RandomFloatOffset(0.0f, 1), 0.0f);
  EXPECT_EQ(game::RandomIntOffset(0, 1), 0);
  EXPECT_EQ(Seed(), 77u);
  struct FloatCase {
    float range;
    int32_t bipolar;
    int draws;
  };
  for (const FloatCase c : {FloatCase{2.0f, 0, 1}, FloatCase{-2.0f, 0, 1}, FloatCase{2.0f, 1, 2}, FloatCase{-2.0f, 1, 2}}) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      SetSeed(seed);
      const std::vector<int32_t> d = Draws(seed, 2);
      float expected = std::fabs(c.range) * (float(d[0]) / 32767.0f);
      if (c.bipolar == 1 ? (d[1] & 1) != 0 : c.range < 0.0f) expected = -expected;
      EXPECT_EQ(game::RandomFloatOffset(c.range, c.bipolar), expected) << c.range << " " << c.bipolar << " " << seed;
      EXPECT_EQ(Seed(), After(seed, c.draws)) << c.range << " " << c.bipolar;
    }
  }
  // An integer range of -4 gives -1..-4, never 0; with a random sign +-1..4.
  struct IntCase {
    int32_t range, bipolar;
    std::set<int32_t> values;
  };
  const IntCase cases[] = {{-4, 0, {-4, -3, -2, -1}}, {-4, 1, {-4, -3, -2, -1, 1, 2, 3, 4}}, {3, 0, {1, 2, 3}}};
  for (const IntCase& c : cases) {
    SetSeed(5);
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) seen.insert(game::RandomIntOffset(c.range, c.bipolar));
    EXPECT_EQ(seen, c.values) << c.range << " " << c.bipolar;
  }
  SetSeed(9);
  const std::vector<int32_t> d = Draws(9, 2);
  EXPECT_EQ(game::RandomIntOffset(-4, 1), (d[1] & 1) != 0 ? -(d[0] % 4 + 1) : d[0] % 4 + 1);
}

TEST_F(CueStart, StartValuesAddTheDrawToTheEntrysBase) {
  // Sign flags: bit 0 pitch, 1 level, 3 spread. The spread stays in -1..1.
  WriteEntry(0b1011, -3.0f, 2.0f, 100, 5, 0.8f, 0.9f);
  SetSeed(11);
  const std::vector<int32_t> d = Draws(11, 4);
  const float level_offset = 2.0f * (float(d[0]) / 32767.0f) * ((d[1] & 1) != 0 ? -1.0f : 1.0f);
  EXPECT_EQ(game::EvalStartLevel(kEntry), -3.0f + level_offset);
  const int32_t pitch_offset = (d[2] % 5 + 1) * ((d[3] & 1) != 0 ? -1 : 1);
  EXPECT_EQ(game::EvalStartPitch(kEntry), 100 + pitch_offset);
  float highest = -1.0f;
  for (int i = 0; i < 300; ++i) {
    const float spread = game::EvalStartSpread(kEntry);
    EXPECT_GE(spread, -1.0f);
    highest = std::max(highest, spread);
  }
  EXPECT_EQ(highest, 1.0f) << "0.8 + up to 0.9 is held at the upper bound";
  WriteEntry(0, 0.0f, 0.0f, 0, 0, -0.5f, -0.9f);
  float lowest = 0.0f;
  for (int i = 0; i < 300; ++i) lowest = std::min(lowest, game::EvalStartSpread(kEntry));
  EXPECT_EQ(lowest, -1.0f) << "a negative range without the sign flag only lowers it";
}

TEST_F(CueStart, OnlyTheFirstEntrysFurtherCountSaysWhatTheCuePlays) {
  const int32_t slot = Register(vk8test::MakeToneBank(
      40, {{.furtherEntries = 2}, {.furtherEntries = 5}, {}, {.furtherEntries = 9}, {}}));
  ASSERT_EQ(game::PlayCue(40, 0, 1.0f, 0.0f, 0, kOut), 0);
  EXPECT_EQ(EntriesOf(slot, PlayId()), (std::vector<int32_t>{0, 1, 2}));
  for (uint32_t i : InstancesOf(PlayId())) EXPECT_EQ(I(i).state, game::kCueInstanceStarting);
  // Entry 1's own count runs past the bank: the play fails, its id is used
  // up and no instance it claimed stays behind.
  ASSERT_EQ(game::PlayCue(40, 1, 1.0f, 0.0f, 0, kOut), game::kSndBadEntry);
  EXPECT_EQ(PlayId(), 2u);
  EXPECT_EQ(M()->lastPlayId, 2u);
  EXPECT_TRUE(InstancesOf(2).empty());
  EXPECT_EQ(game::IsCueFinished(2), 1);
  EXPECT_EQ(game::PlayCue(40, 5, 1.0f, 0.0f, 0, kOut), game::kSndBadEntry);
  EXPECT_EQ(game::PlayCue(40, 0, 1.0f, 0.0f, 0, 0), game::kSndNoPlayIdOut);
  EXPECT_EQ(M()->lastPlayId, 4u) << "every call uses up an id";
}

TEST_F(CueStart, PlayIdsSkip0WhenTheyWrap) {
  Register(vk8test::MakeToneBank(42, {{}}));
  M()->lastPlayId = 0xFFFFFFFEu;
  for (uint32_t expected : {0xFFFFFFFFu, 1u, 2u}) {
    ASSERT_EQ(game::PlayCue(42, 0, 1.0f, 0.0f, 0, kOut), 0);
    EXPECT_EQ(PlayId(), expected);
    EXPECT_EQ(InstancesOf(expected).size(), 1u);
  }
}

TEST_F(CueStart, APositionedSoundTakesTheCallersBlockAsItIs) {
  const int32_t slot = Register(vk8test::MakeToneBank(43, {{.lowFrequencyOffset = -6.0f}}));
  // Six speaker levels, send offset, carried word, audibility, Doppler
  // ratio, distance gain.
  const std::array<float, 11> block = {0.1f, 0.2f, 0.3f, 0.5f, 0.6f, 0.7f, -3.0f, 9.0f, 0.5f, 1.5f, 0.25f};
  Claim(kBlock, 44);
  for (uint32_t w = 0; w < 11; ++w) WriteBE<float>(kBlock + 4 * w, block[w]);
  ASSERT_EQ(game::PrepareCueStart(Manager(), slot, 0, -1, kBlock, 1.0f, 0.0f, 0, kOut, kOut + 4), 0);
  EXPECT_EQ(GetFloats<11>(kBlock), block) << "the caller's block comes back unchanged";
  const CueStartRecord& r = M()->startList[0];
  const uint32_t i = uint32_t(int32_t(r.instanceIndex));
  for (uint32_t w = 0; w < 11; ++w) EXPECT_EQ(I(i).params3D[w], block[w]) << w;
  EXPECT_EQ(I(i).positioned, 1);
  // The level takes the distance gain (-12 dB), the pitch the Doppler ratio
  // in cents, channel 3 the low-frequency offset and the level.
  EXPECT_NEAR(r.level, 0.25f, 1e-6f);
  EXPECT_NEAR(r.pitch, 1200.0f * std::log2(1.5f), 1e-3f);
  for (uint32_t c : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(r.channelLevels[c], block[c]) << c;
  EXPECT_NEAR(r.channelLevels[3], Gain(-6.0) * 0.25f * 0.5f, 1e-6f);
  // Send: offset 0 + category chain 0 - 3 dB; send 2 with the -12 dB level.
  EXPECT_NEAR(r.send1, Gain(-3.0), 1e-6f);
  EXPECT_NEAR(r.send2, 0.25f * Gain(-3.0), 1e-6f);
}

TEST_F(CueStart, SequencingModesPickAlternativesAndStopLayers) {
  // Mode 1: three alternatives of probability 30, 50 and 100; the first
  // that passes its draw is the only sound.
  const int32_t alternatives = Register(vk8test::MakeToneBank(
      41, {{.probability = 30, .furtherEntries = 2, .sequenceMode = 1},
           {.probability = 50, .sequenceMode = 1},
           {.probability = 100, .sequenceMode = 1}}));
  struct Case {
    int32_t entry;
    uint32_t seed;
  };
  std::vector<Case> cases;
  for (int32_t want : {0, 1, 2}) {
    for (uint32_t seed = 1;; ++seed) {
      const std::vector<int32_t> d = Draws(seed, 2);
      const int32_t got = d[0] % 100 < 30 ? 0 : d[1] % 100 < 50 ? 1 : 2;
      if (got == want) {
        cases.push_back({want, seed});
        break;
      }
    }
  }
  for (const Case& c : cases) {
    SetSeed(c.seed);
    ASSERT_EQ(game::PlayCue(41, 0, 1.0f, 0.0f, 0, kOut), 0) << c.seed;
    EXPECT_EQ(EntriesOf(alternatives, PlayId()), std::vector<int32_t>{c.entry}) << c.seed;
    EXPECT_EQ(Seed(), After(c.seed, c.entry == 0 ? 1 : 2)) << "probability 100 draws nothing";
  }
  // Mode 2: the first layer that fails ends the cue; layers before it play.
  // Other modes go on past it.
  struct LayerCase {
    int32_t mode;
    std::vector<int32_t> entries;
  };
  for (const LayerCase& c : {LayerCase{2, {0}}, LayerCase{0, {0, 2}}}) {
    const int32_t slot = Register(vk8test::MakeToneBank(
        50 + c.mode, {{.furtherEntries = 2, .sequenceMode = c.mode}, {.probability = 0, .sequenceMode = c.mode},
                      {.sequenceMode = c.mode}}));
    ASSERT_EQ(game::PlayCue(50 + c.mode, 0, 1.0f, 0.0f, 0, kOut), 0);
    EXPECT_EQ(EntriesOf(slot, PlayId()), c.entries) << "mode " << c.mode;
  }
  // A cue whose only sound is skipped fails with the skip.
  Register(vk8test::MakeToneBank(60, {{.probability = 0}}));
  EXPECT_EQ(game::PlayCue(60, 0, 1.0f, 0.0f, 0, kOut), game::kSndProbabilitySkip);
}

TEST_F(CueStart, ACueStartsAtMost31Sounds) {
  for (int32_t sounds : {31, 32}) {
    std::vector<ToneEntry> tones(std::size_t(sounds), ToneEntry{.frames = 48});
    tones[0].furtherEntries = sounds - 1;
    Register(vk8test::MakeToneBank(70 + sounds, tones));
    const int32_t status = game::PlayCue(70 + sounds, 0, 1.0f, 0.0f, 0, kOut);
    EXPECT_EQ(status, sounds == 31 ? 0 : int32_t(0x80000000u)) << sounds;
    EXPECT_EQ(InstancesOf(PlayId()).size(), sounds == 31 ? 31u : 0u) << "the 32nd frees every claimed instance";
  }
  uint32_t busy = 0;
  for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) busy += game::IsInstanceActive(Table(), i);
  EXPECT_EQ(busy, 31u);
}

TEST_F(CueStart, AStartThatFailsFreesTheInstancesWhoseVoiceNeverStarted) {
  // Two-sound cues whose second sound cannot start: a wave index the engine
  // refuses, a submission kind other than 0 and 1.
  struct Case {
    const char* what;
    int32_t status;
  };
  const Case cases[] = {{"refused bind", int32_t(0x80000000u)}, {"kind 2", game::kSndBadStartKind}};
  for (const Case& c : cases) {
    const int32_t slot = Register(vk8test::MakeToneBank(80, {{.furtherEntries = 1, .loop = true}, {}}));
    if (c.status == game::kSndBadStartKind) {
      WriteBE<int32_t>(game::BankEntryRecord(BankData(slot), 1) + 8, 2);
    } else {
      rex::GuestRef<game::SoundBankRegistry>(Registry())->slots[slot].handles[1] = 600;
    }
    ASSERT_EQ(game::PlayCue(80, 0, 1.0f, 0.0f, 0, kOut), c.status) << c.what;
    const std::vector<uint32_t> left = InstancesOf(PlayId());
    ASSERT_EQ(left.size(), 1u) << c.what;
    EXPECT_EQ(I(left[0]).sound, VoiceBlock(slot, 0)) << c.what;
    EXPECT_EQ(game::CheckEngineVoice(Voice(left[0])), 0) << "the first sound plays: " << c.what;
    ASSERT_EQ(game::SoundUpdate(16), 0);
    EXPECT_EQ(I(left[0]).state, game::kCueInstancePlaying) << c.what;
    ASSERT_EQ(game::SoundUpdate(17), 0);
    uint32_t starting = 0;
    for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) starting += I(i).state == game::kCueInstanceStarting;
    EXPECT_EQ(starting, 0u) << "nothing is left starting: " << c.what;
    game::StopAllCues();
    game::SoundUpdate(17);
    game::SoundUpdate(16);
    game::UnregisterSoundBank();
  }
}

TEST_F(CueStart, StartRecordsCarryTheSummedLevelsAndSends) {
  // Category 3's group gets +6: the sends stay at the neutral level.
  ASSERT_EQ(game::SetCategoryLevel(3, 6.0f), 0);
  const int32_t slot = Register(vk8test::MakeToneBank(
      90, {{.category = 3, .level = 6.0f}, {.level = -6.0f, .fadeInMs = 50}, {.category = 3, .level = -10.0f}}));
  struct Case {
    int32_t cue;
    float a, level, send1, send2;
  };
  const Case cases[] = {
      // paramA 1.0 adds nothing; 0.0 adds the silence level (-96), lifted by
      // the entry's +6 to -90.
      {0, 1.0f, Gain(6.0), 1.0f, 1.0f},
      {0, 0.0f, Gain(-90.0), 1.0f, Gain(-90.0)},
      {0, 0.5f, Gain(-14.0), 1.0f, Gain(-14.0)},
      // A fade-in starts silent; its sends do not fade.
      {1, 1.0f, 0.0f, 1.0f, Gain(-6.0)},
      // A negative sum leaves send 2 at the sum, send 1 at the offset.
      {2, 1.0f, Gain(-10.0), 1.0f, Gain(-10.0)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(game::PrepareCueStart(Manager(), slot, c.cue, -1, 0, c.a, 0.0f, 0, kOut, kOut + 4), 0);
    EXPECT_EQ(ReadBE<int32_t>(kOut + 4), 1);
    const CueStartRecord& r = M()->startList[0];
    EXPECT_NEAR(r.level, c.level, 1e-6f * std::max(1.0f, c.level)) << c.cue << " " << c.a;
    EXPECT_NEAR(r.send1, c.send1, 1e-6f) << c.cue << " " << c.a;
    EXPECT_NEAR(r.send2, c.send2, 1e-6f) << c.cue << " " << c.a;
    EXPECT_EQ(r.entryIndex, c.cue);
    EXPECT_EQ(r.submitKind, 1);
    const uint32_t i = uint32_t(int32_t(r.instanceIndex));
    EXPECT_EQ(I(i).paramA, c.a);
    EXPECT_EQ(I(i).bankSlot, slot);
    EXPECT_EQ(I(i).positioned, 0);
  }
}

TEST_F(CueStart, StartValuesAreDrawnInTheirOrderAfterTheProbability) {
  // Probability 50 draws first, then level, pitch, pan and spread, each
  // with a random sign (two draws apiece).
  const int32_t slot = Register(vk8test::MakeToneBank(
      91, {{.probability = 50, .level = -2.0f, .pitch = 30, .pan = 1.0f, .spread = 0.25f, .signFlags = 0b1111,
            .pitchRange = 10, .levelRange = 4.0f, .panRange = 0.5f, .spreadRange = 0.5f}}));
  uint32_t seed = 1;
  while (Draws(seed, 1)[0] % 100 >= 50) ++seed;
  SetSeed(seed);
  ASSERT_EQ(game::PrepareCueStart(Manager(), slot, 0, -1, 0, 1.0f, 0.25f, 0, kOut, kOut + 4), 0);
  const std::vector<int32_t> d = Draws(seed, 9);
  const auto offset = [&](float range, int first) {
    const float v = range * (float(d[first]) / 32767.0f);
    return (d[first + 1] & 1) != 0 ? -v : v;
  };
  const uint32_t i = uint32_t(int32_t(M()->startList[0].instanceIndex));
  EXPECT_EQ(I(i).startLevel, -2.0f + offset(4.0f, 1));
  EXPECT_EQ(I(i).startPitch, 30 + ((d[4] & 1) != 0 ? -1 : 1) * (d[3] % 10 + 1));
  EXPECT_EQ(I(i).startPan, 1.0f + offset(0.5f, 5));
  EXPECT_EQ(I(i).startSpread, 0.25f + offset(0.5f, 7));
  EXPECT_EQ(I(i).paramB, 0.25f);
  EXPECT_EQ(Seed(), After(seed, 9));
}

// A tone cue of a 1 kHz, half-scale sine, through the voice it starts, into
// the mixed output.
class ToneCue : public CueStart {
 protected:
  static constexpr uint32_t kFrames = 4800;  // 100 periods
  // Group 1 (the tone's group) lies 4 dB down and 200 cents up.
  void SetUp() override {
    CueStart::SetUp();
    std::string config = vk8test::StandardSoundConfig();
    config.replace(config.find("grp1 = grp0 0 0 0"), 17, "grp1 = grp0 -4 0 200");
    Restart(config);
  }
  // Every channel's root mean square over the next 100 ms.
  std::array<float, 6> ChannelRms(std::vector<float>* frames = nullptr) {
    const std::vector<float> mixed = Mix(kFrames);
    if (frames != nullptr) *frames = mixed;
    std::array<float, 6> rms{};
    for (uint32_t c = 0; c < 6; ++c) rms[c] = Rms(mixed, c);
    return rms;
  }
};

TEST_F(ToneCue, MixesAtItsLevelPanSendsAndPitch) {
  // Cue 0: entry -6 dB, group -4 dB, caller volume 0.75 (-10 dB): -20 dB;
  // pan pi/4 from the entry and pi/4 from the caller (to the right), spread
  // 0.5; 500 cents from the entry, 500 from the caller, 200 from the group:
  // one octave up. No send.
  // Cue 1: full level, straight ahead with spread 1, a -6 dB send through
  // category 0 (dry), no pitch.
  Register(vk8test::MakeToneBank(
      100, {{.frames = kFrames, .level = -6.0f, .pitch = 500, .pan = kPi / 4, .spread = 0.5f, .soundGroup = 1,
             .categorySend = -96.0f, .loop = true},
            {.frames = kFrames, .spread = 1.0f, .categorySend = -6.0f, .loop = true}}));
  struct Case {
    int32_t cue;
    float a, b;
    int32_t c;
    std::array<float, 6> gains;  // per channel, of the tone's 0.5 amplitude
    int crossings;               // over 100 ms
  };
  // Right sector (30 to 110 degrees): spread 0.5 moves 90 degrees halfway to
  // the sector's middle (70): 80 degrees, 50 past front-right and 30 before
  // surround-right of the 80-degree sector; pair share sin(3 pi / 8).
  const float pair = std::sin(kPi / 4 * 1.5f), opposite = std::sqrt(1.0f - pair * pair);
  const float g_fr = std::sin(kPi / 2 * 30.0f / 80.0f), g_sr = std::sin(kPi / 2 * 50.0f / 80.0f);
  const float quiet = Gain(-20.0);
  const float ahead = std::sin(kPi / 4), send = Gain(-6.0);
  const Case cases[] = {
      {0, 0.75f, kPi / 4, 500,
       {quiet * g_fr * opposite, quiet * g_fr * pair, 0.0f, 0.0f, quiet * g_sr * opposite, quiet * g_sr * pair},
       400},
      {1, 1.0f, 0.0f, 0, {ahead + send, ahead + send, send, send, send, send}, 200},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(game::PlayCue(100, c.cue, c.a, c.b, c.c, kOut), 0);
    ASSERT_EQ(game::SoundUpdate(16), 0);
    std::vector<float> frames;
    const std::array<float, 6> rms = ChannelRms(&frames);
    for (uint32_t ch = 0; ch < 6; ++ch) {
      const float expected = 0.5f * c.gains[ch] / std::sqrt(2.0f);
      EXPECT_NEAR(rms[ch], expected, 0.01f * expected + 1e-5f) << "cue " << c.cue << " channel " << ch;
    }
    const uint32_t loudest = c.cue == 0 ? 5 : 0;
    EXPECT_NEAR(ZeroCrossings(frames, loudest), c.crossings, 2) << "cue " << c.cue;
    game::StopAllCues();
    for (int32_t ms : {16, 17, 17}) game::SoundUpdate(ms);
    EXPECT_EQ(Rms(Mix(480), 0), 0.0f) << "stopped";
  }
}

TEST_F(ToneCue, CallerVolumeAndGroupLevelsAreHeardOnTheNextFrame) {
  // The start level is drawn once (a 3 dB range) and kept.
  Register(vk8test::MakeToneBank(
      101, {{.frames = kFrames, .spread = 1.0f, .levelRange = 3.0f, .soundGroup = 1, .categorySend = -96.0f,
             .loop = true}}));
  ASSERT_EQ(game::PlayCue(101, 0, 1.0f, 0.0f, 0, kOut), 0);
  const uint32_t i = InstancesOf(PlayId()).at(0);
  const float drawn = I(i).startLevel;
  EXPECT_GE(drawn, 0.0f);
  EXPECT_LE(drawn, 3.0f);
  ASSERT_EQ(game::SoundUpdate(16), 0);
  const float full = ChannelRms()[0];
  EXPECT_NEAR(full, 0.5f * Gain(drawn - 4.0) * std::sin(kPi / 4) / std::sqrt(2.0f), 0.01f * full);
  struct Step {
    const char* what;
    void (*change)(uint32_t play_id);
    float ratio;  // to the full level
  };
  const Step steps[] = {
      {"volume 0.5", [](uint32_t id) { game::SetCueParamA(id, 0.5f); }, Gain(-20.0)},
      {"group 1 at -10", [](uint32_t) { game::SndSetGroupLevelA(1, -10.0f); }, Gain(-26.0)},
      {"master at -6", [](uint32_t) { game::SndSetGroupLevelA(0, -6.0f); }, Gain(-32.0)},
  };
  float before = full;
  for (const Step& s : steps) {
    s.change(PlayId());
    EXPECT_NEAR(ChannelRms()[0], before, 0.01f * before) << s.what << ": the voice keeps its level until the frame";
    ASSERT_EQ(game::SoundUpdate(17), 0);
    before = ChannelRms()[0];
    EXPECT_NEAR(before, full * s.ratio, 0.01f * full * s.ratio) << s.what;
  }
  EXPECT_EQ(I(i).startLevel, drawn);
}

TEST_F(ToneCue, FadesFollowTheInstanceClocks) {
  // 100 ms in and out over the frame update's 16 and 17 ms frames; a -6 dB
  // send shows that send 1 is not enveloped and send 2 is.
  Register(vk8test::MakeToneBank(
      102, {{.frames = kFrames, .spread = 1.0f, .categorySend = -6.0f, .fadeInMs = 100, .fadeOutMs = 100,
             .loop = true}}));
  ASSERT_EQ(game::PlayCue(102, 0, 1.0f, 0.0f, 0, kOut), 0);
  const uint32_t i = InstancesOf(PlayId()).at(0);
  const int32_t frame_ms[] = {16, 17, 17};
  const int32_t kPlayMs[] = {0, 17, 34, 50, 67, 84, 100, 117, 134};
  int32_t status = 0;
  const float send = Gain(-6.0);
  for (int frame = 0; frame < 9; ++frame) {
    ASSERT_EQ(game::SoundUpdate(frame_ms[frame % 3]), 0);
    const auto s = Settings(i, &status);
    ASSERT_EQ(status, 0);
    // The clocks run from the frame after the voice starts.
    const int32_t play_ms = I(i).playMs;
    EXPECT_EQ(play_ms, kPlayMs[frame]);
    const float expected = std::min(1.0f, float(play_ms) / 100.0f);
    EXPECT_NEAR(s->level, expected, 1e-6f) << "frame " << frame << " at " << play_ms << " ms";
    EXPECT_NEAR(s->send2, send * expected, 1e-6f) << "frame " << frame;
    EXPECT_NEAR(s->send1, send, 1e-6f) << "frame " << frame;
    EXPECT_EQ(s->action, 0);
  }
  ASSERT_EQ(game::StopCueByPlayId(PlayId()), 0);
  int32_t stopped_at = 0;
  for (int frame = 0; frame < 12 && stopped_at == 0; ++frame) {
    ASSERT_EQ(game::SoundUpdate(frame_ms[frame % 3]), 0);
    if (I(i).state == game::kCueInstanceFree) break;
    const auto s = Settings(i, &status);
    ASSERT_EQ(status, 0);
    const int32_t stop_ms = I(i).stopMs;
    const float expected = std::max(0.0f, 1.0f - float(stop_ms) / 100.0f);
    EXPECT_NEAR(s->level, expected, 1e-6f) << stop_ms;
    EXPECT_NEAR(s->send2, send * expected, 1e-6f) << stop_ms;
    EXPECT_NEAR(s->send1, send, 1e-6f) << "send 1 is kept until the voice stops: " << stop_ms;
    EXPECT_EQ(s->action, stop_ms > 100 ? 1 : 0) << stop_ms;
    if (s->action == 1) stopped_at = stop_ms;
  }
  EXPECT_EQ(stopped_at, 116) << "at 100 ms the gain is 2.2e-8: the voice stops on the next frame";
  EXPECT_EQ(game::CheckEngineVoice(Voice(i)), -2) << "stopped and released by the frame";
  ASSERT_EQ(game::SoundUpdate(17), 0);
  EXPECT_EQ(I(i).state, game::kCueInstanceFree);
  EXPECT_EQ(game::IsCueFinished(PlayId()), 1);
}

TEST_F(ToneCue, AnUndefinedGroupLeavesTheVoiceAsItWas) {
  const int32_t slot = Register(
      vk8test::MakeToneBank(103, {{.frames = kFrames, .spread = 1.0f, .categorySend = -96.0f, .loop = true}}));
  ASSERT_EQ(game::PlayCue(103, 0, 1.0f, 0.0f, 0, kOut), 0);
  const uint32_t i = InstancesOf(PlayId()).at(0);
  ASSERT_EQ(game::SoundUpdate(16), 0);
  const float full = ChannelRms()[0];
  WriteBE<int32_t>(game::BankEntryRecord(BankData(slot), 0) + 84, 50);
  ASSERT_EQ(game::SetCueParamA(PlayId(), 0.5f), 0);
  for (int32_t ms : {17, 17}) {
    ASSERT_EQ(game::SoundUpdate(ms), 0);
    int32_t status = 0;
    Settings(i, &status);
    EXPECT_EQ(status, int32_t(game::kSndGroupInactive));
    EXPECT_NEAR(ChannelRms()[0], full, 0.01f * full);
  }
  // A sound whose group chain fails at the start frees its instance.
  WriteBE<int32_t>(game::BankEntryRecord(BankData(slot), 0) + 84, 96);
  EXPECT_EQ(game::PlayCue(103, 0, 1.0f, 0.0f, 0, kOut), int32_t(game::kSndGroupInactive));
  EXPECT_TRUE(InstancesOf(PlayId()).empty());
  int32_t status = 0;
  Settings(192, &status);
  EXPECT_EQ(status, int32_t(0x80000013u));
  Settings(191, &status);
  EXPECT_EQ(status, int32_t(0x80000000u)) << "no sound";
}

}  // namespace
