// The small operations other audio code builds on: the sound curve, the
// voice slots of a car sound source, the language bank's load and unload,
// and the race stream chosen from the race-stream table.
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "sound_fixtures.h"
#include "sound_test.h"
#include "stream_directory.h"
#include "table_blocks.h"

namespace {

constexpr uint32_t kCurve = 0x40101000;
constexpr uint32_t kSource = 0x40102000;
constexpr uint32_t kHandle = 0x40103000;
constexpr uint32_t kAudioOperationsTableSource = 0x40104000;
constexpr uint32_t kDirectoryBlock = 0x40106000;

class VoiceSlots : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    Claim(kSource, sizeof(game::CarSoundSource));
    std::memset(rex::GuestToHost(kSource), 0, sizeof(game::CarSoundSource));
    bank_ = Register(vk8test::MakeToneBank(300, {{.frames = 48000, .loop = true}}));
  }
  static rex::GuestRef<game::VoiceSlot> Slot(int32_t set, int32_t slot) {
    return rex::GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(kSource, set, slot));
  }
  int32_t bank_ = 0;
};

// Slot k of set s is voice s * 32 + k of the source: a flat cue starts only
// in a free slot, takes the slot's instance word, and stops again.
TEST_F(VoiceSlots, FlatCuesStartInFreeSlotsAndStop) {
  EXPECT_EQ(game::VoiceSlotAddress(kSource, 1, 3), kSource + 268 + 32 * 35);
  EXPECT_EQ(game::StopSourceVoice(kSource, 1, 3), 0) << "a free slot";
  ASSERT_EQ(game::StartSourceVoice2D(kSource, 300, 0, 1.0f, 0.0f, 0, 1, 3), 1);
  EXPECT_EQ(Slot(1, 3)->state, game::kVoiceSlotFlat);
  const uint32_t instance = Slot(1, 3)->instance;
  EXPECT_NE(instance, 0u);
  EXPECT_EQ(game::SndIsCuePlaying(instance), 1);
  for (int32_t other : {2, 4}) EXPECT_EQ(Slot(1, other)->state, game::kVoiceSlotFree) << other;
  EXPECT_EQ(Slot(0, 3)->state, game::kVoiceSlotFree);
  // A busy slot plays nothing more.
  EXPECT_EQ(game::StartSourceVoice2D(kSource, 300, 0, 1.0f, 0.0f, 0, 1, 3), 0);
  EXPECT_EQ(InstancesOf(instance).size(), 1u);
  EXPECT_EQ(Slot(1, 3)->instance, instance);
  // A play that fails leaves the slot free and gives its status.
  const int32_t refused = game::StartSourceVoice2D(kSource, 999, 0, 1.0f, 0.0f, 0, 0, 0);
  EXPECT_LT(refused, 0);
  EXPECT_EQ(Slot(0, 0)->state, game::kVoiceSlotFree);
  EXPECT_EQ(game::StopSourceVoice(kSource, 1, 3), 1);
  EXPECT_EQ(Slot(1, 3)->state, game::kVoiceSlotFree);
  for (int32_t ms : {16, 17}) ASSERT_EQ(game::SoundUpdate(ms), 0);
  EXPECT_EQ(game::SndIsCuePlaying(instance), 0);
  // A positioned slot's cue stops the same way.
  ASSERT_EQ(game::StartSourceVoice2D(kSource, 300, 0, 1.0f, 0.0f, 0, 0, 31), 1);
  Slot(0, 31)->state = game::kVoiceSlotPositioned;
  const uint32_t positioned = Slot(0, 31)->instance;
  EXPECT_EQ(game::StopSourceVoice(kSource, 0, 31), 1);
  for (int32_t ms : {16, 17}) ASSERT_EQ(game::SoundUpdate(ms), 0);
  EXPECT_EQ(game::SndIsCuePlaying(positioned), 0);
  EXPECT_EQ(game::StopSourceVoice(kSource, 0, 31), 0);
}

// The handle goes to -1 and only the first unload reaches the sound
// system, which removes the last registered bank.
TEST_F(VoiceSlots, TheLanguageBankUnloadsOnce) {
  Claim(kHandle, 0x100);
  rex::Store<int32_t>(kHandle, -1);
  EXPECT_EQ(game::UnloadLanguageSoundBank(kHandle), -1);
  rex::Store<int32_t>(kHandle, bank_);
  EXPECT_EQ(game::UnloadLanguageSoundBank(kHandle), 0);
  EXPECT_EQ(rex::Load<int32_t>(kHandle), -1);
  EXPECT_LT(game::StartSourceVoice2D(kSource, 300, 0, 1.0f, 0.0f, 0, 0, 0), 0) << "the bank is gone";
  EXPECT_EQ(game::UnloadLanguageSoundBank(kHandle), -1) << "the second unload does nothing";
}

// The race-wide cue list: entries 0 to 73 are stopped, entry 74 (the zone
// cue) keeps playing.
TEST_F(VoiceSlots, TheRaceCueListStopsItsFirst74Cues) {
  const uint32_t list = 0x40105000;
  Claim(list, 4 * 75);
  std::memset(rex::GuestToHost(list), 0, 4 * 75);
  std::vector<uint32_t> ids;
  for (uint32_t entry : {0u, 73u, 74u}) {
    ASSERT_EQ(game::SndPlayCue(300, 0, 1.0f, 0.0f, 0, list + 4 * entry), 0);
    ids.push_back(rex::Load<uint32_t>(list + 4 * entry));
  }
  game::StopRaceCueList(list);
  for (int32_t ms : {16, 17}) ASSERT_EQ(game::SoundUpdate(ms), 0);
  EXPECT_EQ(game::SndIsCuePlaying(ids[0]), 0);
  EXPECT_EQ(game::SndIsCuePlaying(ids[1]), 0);
  EXPECT_EQ(game::SndIsCuePlaying(ids[2]), 1) << "the zone cue";
}

class AudioOperations : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kCurve, 0x1000);
    Claim(kHandle, 0x100);
    Claim(kAudioOperationsTableSource, 0x2000);
    Claim(kDirectoryBlock, 0x1000);
  }
};

// Point i stands for input 10 i: inputs between points interpolate, inputs
// below 0 give point 0 and inputs from 1270 on point 127.
TEST_F(AudioOperations, TheSoundCurveInterpolatesBetweenItsPoints) {
  for (int32_t i = 0; i < game::kSoundCurvePoints; ++i) rex::Store<float>(kCurve + 4 * uint32_t(i), float(i * i));
  struct Case {
    int32_t x;
    float want;
  };
  const Case cases[] = {{0, 0.0f},         {5, 0.5f},        {10, 1.0f},         {13, 1.9f},
                        {1269, 16103.7f},  {1270, 16129.0f}, {5000, 16129.0f},   {-1, 0.0f},
                        {-100000, 0.0f},   {1260, 15876.0f}, {635, 63.5f * 63.5f + 0.25f}};
  for (const Case& k : cases) EXPECT_NEAR(game::EvaluateSoundCurve(k.x, kCurve), k.want, 1e-2f) << k.x;
}

// Without its package the bank is not registered from missing members.
TEST_F(AudioOperations, TheLanguageBankNeedsItsPackage) {
  Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  std::memset(rex::GuestToHost(game::kGameStateObjectAddress), 0, sizeof(game::GameStateObject));
  rex::GuestRef<game::GameStateObject> state(game::kGameStateObjectAddress);
  for (int32_t i = 0; i < game::kGamePackageObjects; ++i) state->packageObjects[i].slot = -1;
  rex::Store<int32_t>(kHandle, -1);
  EXPECT_EQ(game::LoadLanguageSoundBank(kHandle), -1);
  EXPECT_EQ(rex::Load<int32_t>(kHandle), -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(rex::GuestToHost(game::LanguagePackageName())), game::kLoadNameTexts[game::kLoadN1]);
}

class RaceStream : public AudioOperations {
 protected:
  void SetUp() override {
    AudioOperations::SetUp();
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::WriteDataTableClassTables();
    game::ConstructDataRegistry(game::kDataRegistry);
    // File 0: entry e starts at sector e.
    std::vector<uint32_t> sectors(20);
    for (uint32_t e = 0; e < sectors.size(); ++e) sectors[e] = e;
    directory_ = audiotest::StartStreamDirectory({{0, kDirectoryBlock}}, sectors);
    game::ConstructStreamManager(game::StreamManager());
    game::InitStreamManager(game::StreamManager());
  }
  void TearDown() override {
    audiotest::StopStreamDirectory(directory_);
    AudioOperations::TearDown();
  }
  // The race-stream table: races 1 to 5 with selector bytes 0 to 4 (or,
  // in records too short for it, no selector).
  void RegisterTable(uint32_t stride) {
    const bool selector = stride > game::kRaceStreamSelectorOffset;
    vk8test::TableBlockBuilder table(uint8_t(game::kRaceStreamTableType), 1, stride);
    table.Column("race", game::kColumnInt32, 0);
    if (selector) table.Column("stream", game::kColumnInt8, game::kRaceStreamSelectorOffset);
    for (int32_t race = 1; race <= 5; ++race) {
      table.Record(selector ? std::vector<vk8test::TableValue>{race, race - 1} : std::vector<vk8test::TableValue>{race});
    }
    const std::vector<uint8_t> bytes = table.Build();
    std::memcpy(rex::GuestToHost(kAudioOperationsTableSource), bytes.data(), bytes.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kAudioOperationsTableSource, uint32_t(bytes.size())), 1u);
  }
  static game::StreamChannel& C0() { return game::StreamChannelRecord(0); }
  uint32_t directory_ = 0;
};

// Bytes 1, 2 and 3 select entries 17, 18 and 19; 0, 4 and a missing record
// entry 16; the manager's own track stays as it was.
TEST_F(RaceStream, TheRecordsByteSelectsTheStream) {
  RegisterTable(184);
  struct Case {
    int32_t key, entry;
  };
  for (const Case& k : {Case{1, 16}, Case{2, 17}, Case{3, 18}, Case{4, 19}, Case{5, 16}, Case{77, 16}}) {
    C0().phase = game::kStreamIdle;
    EXPECT_EQ(game::StartRaceStream(game::StreamManager(), k.key), 0) << k.key;
    EXPECT_EQ(C0().startOffset, uint32_t(k.entry) * 2048) << k.key;
    EXPECT_EQ(C0().phase, game::kStreamStartRequested) << k.key;
    EXPECT_EQ(rex::GuestRef<game::StreamManagerRecord>(game::StreamManager())->track, -1) << k.key;
  }
}

// A table whose records end before the selector byte is not read.
TEST_F(RaceStream, ShortRecordsPlayTheFirstRaceStream) {
  RegisterTable(96);
  C0().phase = game::kStreamIdle;
  EXPECT_EQ(game::StartRaceStream(game::StreamManager(), 3), 0);
  EXPECT_EQ(C0().startOffset, 16u * 2048);
}

}  // namespace
