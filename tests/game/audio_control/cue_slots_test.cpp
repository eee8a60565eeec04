// Cue slots and the game sound object: the starts that record their bank
// only when the sound system takes the cue, the interface sounds of bank
// 520, the playing tests over the 22 slots, and the mix table cleared,
// loaded from the registry's chain of 40 records and read back.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/audio_control/cue_slots.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_system.h"
#include "rex/ppc/guest_call.h"
#include "sound_test.h"
#include "race_voice_data.h"
#include "table_blocks.h"

namespace {

using namespace game;

constexpr uint32_t kPair = 0x40101000;
constexpr uint32_t kPlayer = 0x40110000;
constexpr uint32_t kTableSource = 0x40120000;
constexpr uint32_t kMixes = kPlayer + offsetof(GameCuePlayer, mixes);

// Mix record r of the fixture chain: layer k on when (k + r) % 3 == 0, fade
// 10r + k, volume r + k / 64; lead r % 22 for even r, -1 for odd r; cycle
// count r; last float r / 2.
bool FixtureOn(int32_t r, int32_t k) { return (k + r) % 3 == 0; }
int16_t FixtureFade(int32_t r, int32_t k) { return int16_t(10 * r + k); }
float FixtureVolume(int32_t r, int32_t k) { return float(r) + float(k) / 64.0f; }
int16_t FixtureLead(int32_t r) { return r % 2 == 0 ? int16_t(r % 22) : int16_t(-1); }

class CueSlots : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    vk8test::InstallRoutines(&RegisterCueSlotRoutines);
    vk8test::InstallRoutines(&RegisterDataTableRoutines);
    Claim(kPair, 0x100);
    Claim(kPlayer, sizeof(GameCuePlayer));
    Claim(kTableSource, 0x4000);
    Claim(kDataRegistry, sizeof(DataRegistry));
    WriteDataTableClassTables();
    ConstructDataRegistry(kDataRegistry);
    // Bank 520: the 36 interface sounds, long enough to play through a test.
    std::vector<vk8test::ToneEntry> sounds(kUiSoundCount, {.frames = 48000});
    ui_slot_ = Register(vk8test::MakeToneBank(kUiSoundBank, sounds));
    std::vector<vk8test::ToneEntry> layers(kCueSlotCount, {.frames = 48000, .loop = true});
    Register(vk8test::MakeToneBank(kGameCueBank, layers));
  }
  static rex::GuestRef<IdPair> P(uint32_t at = kPair) { return rex::GuestRef<IdPair>(at); }
  static rex::GuestRef<GameCuePlayer> G() { return rex::GuestRef<GameCuePlayer>(kPlayer); }
  static uint32_t PairOf(int32_t k) { return kPlayer + offsetof(GameCuePlayer, pairs) + 8 * uint32_t(k); }
  // Registers a chain of `count` mix records of stride `stride` (the
  // fixture's values) as the registry's mix table.
  static void RegisterMixes(int32_t count, uint32_t stride = kCueMixSourceBytes) {
    vk8test::TableBlockBuilder table(uint8_t(kGameCueMixTableType), 1, stride);
    table.Column("id", kColumnInt32, 0);
    for (int32_t r = 0; r < count; ++r) table.Record({r});
    std::vector<uint8_t> bytes = table.Build();
    const uint32_t first = table.FirstRecordOffset();
    ASSERT_LE(bytes.size(), 0x4000u);
    std::memcpy(rex::GuestToHost(kTableSource), bytes.data(), bytes.size());
    for (int32_t r = 0; r < count && stride >= kCueMixSourceBytes; ++r) {
      const uint32_t rec = kTableSource + first + uint32_t(r) * stride;
      for (int32_t k = 0; k < kCueMixLayers; ++k) {
        rex::Store<uint8_t>(rec + 4 + 8 * k, FixtureOn(r, k) ? 1 : 0);
        rex::Store<int16_t>(rec + 6 + 8 * k, FixtureFade(r, k));
        rex::Store<float>(rec + 8 + 8 * k, FixtureVolume(r, k));
      }
      rex::Store<int16_t>(rec + 260, FixtureLead(r));
      rex::Store<uint16_t>(rec + 262, uint16_t(r));
      rex::Store<float>(rec + 264, float(r) / 2.0f);
    }
    ASSERT_EQ(RegisterDataBlock(kDataRegistry, kTableSource, uint32_t(bytes.size())), 1u);
  }
  // The cue instances in use.
  static int32_t InUse() {
    int32_t n = 0;
    for (uint32_t i = 0; i < kCueInstanceCount; ++i) n += I(i).state != kCueInstanceFree;
    return n;
  }
  int32_t ui_slot_ = 0;
};

TEST_F(CueSlots, InterfaceSoundsPlayTheirCueOfBank520) {
  for (int32_t sound : {0, 6, 35}) {
    InitIdPair(kPair);
    ASSERT_EQ(rex::CallGuest<int32_t>(kPlayUiSoundAddress, kPair, sound), 0) << sound;
    EXPECT_EQ(P()->bankId, kUiSoundBank) << sound;
    EXPECT_EQ(EntriesOf(ui_slot_, P()->playId), std::vector<int32_t>{sound}) << sound;
  }
  // Any other number is cue -1, which the sound system refuses: the slot
  // keeps the cue it last started and nothing more plays.
  InitIdPair(kPair);
  P()->bankId = 17;
  const int32_t before = InUse();
  for (int32_t sound : {36, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(GetUiSoundCue(sound), -1) << sound;
    EXPECT_EQ(PlayUiSound(kPair, sound), -1) << sound;
    EXPECT_EQ(P()->bankId, 17) << sound;
  }
  EXPECT_EQ(InUse(), before);
}

TEST_F(CueSlots, StartsRecordTheBankOnlyWhenTheCueStarts) {
  struct Case {
    const char* what;
    int32_t (*start)(uint32_t, int32_t);
    float paramA;
  };
  const Case cases[] = {
      {"default parameters", [](uint32_t p, int32_t bank) { return PlayCueForObject(p, bank, 1); }, -1.0f},
      {"with a volume", [](uint32_t p, int32_t bank) { return PlayIdPairCue(p, bank, 1, 0.75f); }, 0.75f},
      {"faded in", [](uint32_t p, int32_t bank) { return FadeInIdPairCue(p, bank, 1, 500, 0.5f); }, -1.0f},
  };
  for (const Case& c : cases) {
    rex::CallGuest<void>(kInitIdPairAddress, kPair);
    EXPECT_EQ(P()->playId, 0u) << c.what;
    EXPECT_EQ(P()->bankId, -1) << c.what;
    EXPECT_EQ(c.start(kPair, 999), -1) << c.what << ": no bank 999";
    EXPECT_EQ(P()->bankId, -1) << c.what;
    ASSERT_EQ(c.start(kPair, 522), 0) << c.what;
    EXPECT_EQ(P()->bankId, 522) << c.what;
    const auto instances = InstancesOf(P()->playId);
    ASSERT_EQ(instances.size(), 1u) << c.what;
    if (c.paramA >= 0) {
      EXPECT_EQ(float(I(instances[0]).paramA), c.paramA) << c.what;
      EXPECT_EQ(float(I(instances[0]).paramB), kCueLowLevel) << c.what;
      EXPECT_EQ(int32_t(I(instances[0]).paramC), 0) << c.what;
    }
    EXPECT_EQ(IsIdPairPlaying(kPair), 1) << c.what;
    EXPECT_EQ(RampIdPairCue(kPair, 0.25f, 100), 0) << c.what;
    SndStopCue(P()->playId);
    for (int32_t ms : {16, 17}) ASSERT_EQ(SoundUpdate(ms), 0);
    EXPECT_EQ(IsIdPairPlaying(kPair), 0) << c.what;
  }
  P()->playId = 0x12345;
  EXPECT_EQ(RampIdPairCue(kPair, 0.25f, 100), -1) << "a play id nothing carries";
}

// The object's pairs: a fresh object has none playing (1); one playing pair
// anywhere among the 22 makes it 0.
TEST_F(CueSlots, NoPairPlayingUntilOneOfTheTwentyTwoPlays) {
  InitCueTables(kPlayer);
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(G()->pairs[k].playId, 0u) << k;
    EXPECT_EQ(G()->pairs[k].bankId, -1) << k;
    EXPECT_EQ(IsIdPairPlaying(PairOf(k)), 0) << k;
  }
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 1);
  for (int32_t k : {0, 21}) {
    ASSERT_EQ(PlayIdPairCue(PairOf(k), 522, 0, 1.0f), 0) << k;
    EXPECT_EQ(NoIdPairPlaying(kPlayer), 0) << k;
    SndStopCue(G()->pairs[k].playId);
    for (int32_t ms : {16, 17}) ASSERT_EQ(SoundUpdate(ms), 0);
    EXPECT_EQ(NoIdPairPlaying(kPlayer), 1) << k;
  }
}

TEST_F(CueSlots, MixTableClearedLoadedAndRead) {
  InitCueTables(kPlayer);
  for (int32_t g : {0, 9}) {
    for (int32_t v : {0, 3}) {
      EXPECT_EQ(GetMixLeadLayer(kMixes, g, v), -1) << g << v;
      EXPECT_EQ(GetMixLayerLevel(kMixes, g, v, 31), kCueLowLevel) << g << v;
    }
  }
  RegisterMixes(40);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  for (int32_t r : {0, 1, 6, 39}) {
    const int32_t g = r / 4, v = r % 4;
    EXPECT_EQ(GetMixLeadLayer(kMixes, g, v), FixtureLead(r)) << r;
    for (int32_t k : {0, 2, 31}) EXPECT_EQ(GetMixLayerLevel(kMixes, g, v, k), FixtureVolume(r, k)) << r << " " << k;
    const auto& mix = G()->mixes.records[r];
    for (int32_t k = 0; k < kCueMixLayers; ++k) {
      EXPECT_EQ(mix.layers[k].on != 0, FixtureOn(r, k)) << r << " " << k;
      EXPECT_EQ(int16_t(mix.layers[k].fadeMs), FixtureFade(r, k)) << r << " " << k;
    }
    EXPECT_EQ(uint16_t(mix.cycleCount), uint16_t(r));
    EXPECT_EQ(float(mix.last), float(r) / 2.0f);
  }
}

// A chain of any other count, or of records too short for a mix, leaves
// every record as it was.
TEST_F(CueSlots, MixChainsOfTheWrongShapeChangeNothing) {
  struct Case {
    const char* what;
    int32_t count;
    uint32_t stride;
  };
  const Case cases[] = {{"39 records", 39, kCueMixSourceBytes},
                        {"41 records", 41, kCueMixSourceBytes},
                        {"records of 264 bytes", 40, 264}};
  for (const Case& c : cases) {
    ConstructDataRegistry(kDataRegistry);
    InitCueTables(kPlayer);
    G()->mixes.records[5].lead = 7;
    RegisterMixes(c.count, c.stride);
    std::vector<uint8_t> before(sizeof(CueMixTable));
    std::memcpy(before.data(), rex::GuestToHost(kMixes), before.size());
    EXPECT_EQ(LoadGameCueMixes(kMixes), -1) << c.what;
    EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(kMixes), before.size()), 0) << c.what;
    EXPECT_EQ(GetMixLeadLayer(kMixes, 1, 1), 7) << c.what;
  }
  ConstructDataRegistry(kDataRegistry);
  EXPECT_EQ(LoadGameCueMixes(kMixes), -1) << "no chain";
}

TEST_F(CueSlots, ResetSetsTheStateAndLoadsTheMixesButKeepsThePairs) {
  InitCueTables(kPlayer);
  ASSERT_EQ(PlayIdPairCue(PairOf(3), 522, 0, 1.0f), 0);
  const uint32_t playing = G()->pairs[3].playId;
  G()->group = 4;
  G()->pendingVariant = 2;
  G()->active = 1;
  G()->lead = 5;
  G()->phase = 2.0f;
  G()->step = 0.5f;
  G()->layerOn[3] = 1;
  RegisterMixes(40);
  EXPECT_EQ(ResetGameSoundObject(kPlayer), 0);
  for (int32_t word : {G()->previousGroup, G()->group, G()->previousVariant, G()->variant, G()->pendingGroup,
                       G()->pendingVariant, G()->lead}) {
    EXPECT_EQ(word, -1);
  }
  EXPECT_EQ(G()->active, 0);
  EXPECT_EQ(float(G()->phase), kCueLowLevel);
  EXPECT_EQ(float(G()->step), kCueLowLevel);
  EXPECT_EQ(G()->layerOn[3], 0);
  EXPECT_EQ(G()->pairs[3].playId, playing);
  EXPECT_EQ(G()->pairs[3].bankId, 522);
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 0) << "the pair's cue plays on";
  EXPECT_EQ(GetMixLeadLayer(kMixes, 9, 2), FixtureLead(38)) << "the mixes were loaded";
}

// The layered set: a mix starts all 22 layers (the audible ones at their
// volume), another mix switches layers by ramps without restarting them, a
// silent mix fades the set out, and a mix chosen while it still fades waits
// for the first update in which no pair plays.
TEST_F(CueSlots, TheLayeredSetStartsSwitchesFadesAndWaits) {
  InitCueTables(kPlayer);
  RegisterMixes(40);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  EXPECT_EQ(PlayGameCue(kPlayer, -1, 2), -1);
  EXPECT_EQ(G()->group, -1) << "nothing changes";
  EXPECT_EQ(G()->active, 0);

  ASSERT_EQ(PlayGameCue(kPlayer, 1, -3), 0);  // mix 4: layers 2, 5, 8, ... on; lead 4 turning in 4 steps
  EXPECT_EQ(G()->variant, 0) << "a negative variant is 0";
  EXPECT_EQ(G()->active, 1);
  std::vector<uint32_t> ids;
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(G()->layerOn[k] != 0, FixtureOn(4, k)) << k;
    ASSERT_EQ(IsIdPairPlaying(PairOf(k)), 1) << "every layer runs, audible or not: " << k;
    EXPECT_EQ(G()->pairs[k].bankId, kGameCueBank);
    ids.push_back(G()->pairs[k].playId);
  }
  EXPECT_NEAR(float(I(InstancesOf(ids[5])[0]).paramA), FixtureVolume(4, 5), 1e-6f);
  EXPECT_EQ(G()->lead, 4);
  EXPECT_FLOAT_EQ(float(G()->step), kCueTurn / 4.0f);
  UpdateGameCues(kPlayer);
  EXPECT_FLOAT_EQ(float(G()->phase), kCueTurn / 4.0f);
  EXPECT_FLOAT_EQ(float(I(InstancesOf(ids[4])[0]).paramB), kCueTurn / 4.0f) << "the lead's pan";

  // The same mix again and then mix 5 (layers 1, 4, 7, ...): no layer restarts.
  ASSERT_EQ(PlayGameCue(kPlayer, 1, 0), 0);
  ASSERT_EQ(PlayGameCue(kPlayer, 1, 1), 0);
  EXPECT_EQ(G()->previousVariant, 0);
  EXPECT_EQ(float(I(InstancesOf(ids[1])[0]).paramA), kCueLowLevel) << "layer 1 is still silent before the ramp runs";
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(G()->pairs[k].playId, ids[std::size_t(k)]) << k;
    EXPECT_EQ(G()->layerOn[k] != 0, FixtureOn(5, k)) << k;
  }
  for (int32_t f = 0; f < 4; ++f) {
    UpdateGameCues(kPlayer);
    ASSERT_EQ(SoundUpdate(16), 0);
  }
  // Past +pi the phase comes round by a whole turn.
  EXPECT_LE(float(G()->phase), kCuePhaseHigh);
  EXPECT_GT(float(I(InstancesOf(ids[1])[0]).paramA), kCueLowLevel) << "layer 1 was started silent and ramped up";

  // Mix 39 made silent: every layer fades out over its fade time.
  for (auto& layer : G()->mixes.records[39].layers) layer.on = 0;
  ASSERT_EQ(PlayGameCue(kPlayer, 9, 3), 0);
  EXPECT_EQ(G()->active, 0);
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 0) << "still fading";
  ASSERT_EQ(PlayGameCue(kPlayer, 0, 0), 0);
  EXPECT_EQ(G()->pendingGroup, 0);
  EXPECT_EQ(G()->pendingVariant, 0);
  EXPECT_EQ(G()->active, 0) << "waits for the previous set";
  int32_t frames = 0;
  while (G()->pendingGroup >= 0 && frames < 200) {
    UpdateGameCues(kPlayer);
    ASSERT_EQ(SoundUpdate(16), 0);
    ++frames;
  }
  EXPECT_GT(frames, 20) << "the fades take 390 ms and more";
  EXPECT_EQ(G()->active, 1);
  EXPECT_EQ(G()->pendingVariant, -1);
  for (int32_t k = 0; k < kCueSlotCount; ++k) EXPECT_NE(G()->pairs[k].playId, ids[std::size_t(k)]) << "restarted";
  // Mix 0 has cycle count 0: the lead (layer 0) stops turning.
  EXPECT_EQ(G()->lead, -1) << "mix 0 was not selected through its step 5 while waiting";

  EXPECT_EQ(StopGameCues(kPlayer), 0);
  for (int32_t f = 0; f < 2; ++f) ASSERT_EQ(SoundUpdate(16), 0);
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 1);
  EXPECT_EQ(G()->group, 0) << "the mix stays selected";
  ResetGameCues(kPlayer);
  EXPECT_EQ(G()->group, -1);
  ASSERT_EQ(PlayGameCue(kPlayer, 0, 0), 0);
  EXPECT_EQ(G()->lead, 0);
  EXPECT_EQ(float(G()->step), kCueLowLevel) << "cycle count 0";
  const float phase = G()->phase;
  UpdateGameCues(kPlayer);
  EXPECT_EQ(float(G()->phase), phase);
}

// A silent mix selected while the set runs: the layers that were audible
// fade out over the new mix's fade times (390 ms and more for mix 39), the
// silent ones (at the silent volume already) stop at once. Selecting the
// running mix again changes nothing: no layer is ramped, the lead's pan
// keeps turning.
TEST_F(CueSlots, ASilentMixStopsTheSilentLayersAtOnceAndFadesTheOthers) {
  InitCueTables(kPlayer);
  RegisterMixes(40);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  ASSERT_EQ(PlayGameCue(kPlayer, 1, 0), 0);  // mix 4, lead 4 turning in 4 steps
  UpdateGameCues(kPlayer);
  ASSERT_EQ(SoundUpdate(16), 0);
  std::vector<float> levels;
  for (int32_t k = 0; k < kCueSlotCount; ++k) levels.push_back(I(InstancesOf(G()->pairs[k].playId)[0]).paramA);
  const float phase = G()->phase;
  ASSERT_EQ(PlayGameCue(kPlayer, 1, 0), 0);
  EXPECT_EQ(float(G()->phase), phase) << "the selection keeps the phase";
  UpdateGameCues(kPlayer);
  EXPECT_FLOAT_EQ(float(G()->phase), phase + kCueTurn / 4.0f) << "and the pan keeps turning";
  ASSERT_EQ(SoundUpdate(16), 0);
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(float(I(InstancesOf(G()->pairs[k].playId)[0]).paramA), levels[std::size_t(k)]) << "layer " << k;
  }

  for (auto& layer : G()->mixes.records[39].layers) layer.on = 0;
  ASSERT_EQ(PlayGameCue(kPlayer, 9, 3), 0);
  ASSERT_EQ(SoundUpdate(16), 0);
  ASSERT_EQ(SoundUpdate(16), 0);
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(IsIdPairPlaying(PairOf(k)), FixtureOn(4, k) ? 1 : 0) << "layer " << k;
    EXPECT_EQ(G()->layerOn[k], 0) << k;
  }
  for (int32_t f = 0; f < 40; ++f) ASSERT_EQ(SoundUpdate(16), 0);
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 1) << "faded out and stopped";
}

// The menu's steps: it stops the set before its bank goes and, on opening
// again, re-applies the mix that stayed selected; with no mix selected the
// re-apply plays nothing.
TEST_F(CueSlots, TheMenuStopsTheSetAndReappliesItsMix) {
  InitCueTables(kPlayer);
  RegisterMixes(40);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  EXPECT_EQ(PlayGameCueFromRecord(kPlayer), -1) << "no mix selected yet";
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 1);

  ASSERT_EQ(PlayGameCue(kPlayer, 2, 1), 0);  // mix 9
  std::vector<uint32_t> ids;
  for (int32_t k = 0; k < kCueSlotCount; ++k) ids.push_back(G()->pairs[k].playId);
  EXPECT_EQ(QueryCueRecord(kPlayer), 0);
  EXPECT_EQ(G()->active, 0);
  for (int32_t f = 0; f < 2; ++f) ASSERT_EQ(SoundUpdate(16), 0);
  EXPECT_EQ(NoIdPairPlaying(kPlayer), 1) << "every layer of the bank stopped";

  ASSERT_EQ(PlayGameCueFromRecord(kPlayer), 0);
  EXPECT_EQ(G()->group, 2);
  EXPECT_EQ(G()->variant, 1);
  EXPECT_EQ(G()->previousGroup, 2) << "the same mix selected again";
  EXPECT_EQ(G()->active, 1);
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(G()->layerOn[k] != 0, FixtureOn(9, k)) << k;
    EXPECT_EQ(IsIdPairPlaying(PairOf(k)), 1) << k;
    EXPECT_NE(G()->pairs[k].playId, ids[std::size_t(k)]) << "started afresh: " << k;
  }
  EXPECT_EQ(G()->lead, FixtureLead(9));
}

// A set that runs while its cues end under it (its bank's instances
// stopped: the menu's bank dropped for a race without the set stopped)
// starts its layers again when a mix is selected, rather than taking the
// dead layers as running: the menu's re-apply of its mix is heard.
TEST_F(CueSlots, ASetWhoseCuesEndedUnderItStartsAgainWhenAMixIsSelected) {
  InitCueTables(kPlayer);
  RegisterMixes(40);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  ASSERT_EQ(PlayGameCue(kPlayer, 2, 1), 0);  // mix 9
  std::vector<uint32_t> ids;
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    ids.push_back(G()->pairs[k].playId);
    ASSERT_EQ(StopIdPairCue(PairOf(k)), 0) << k;
  }
  for (int32_t f = 0; f < 2; ++f) ASSERT_EQ(SoundUpdate(16), 0);
  ASSERT_EQ(NoIdPairPlaying(kPlayer), 1);
  ASSERT_EQ(G()->active, 1) << "the set does not know";

  ASSERT_EQ(PlayGameCueFromRecord(kPlayer), 0);
  EXPECT_EQ(G()->active, 1);
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    EXPECT_EQ(IsIdPairPlaying(PairOf(k)), 1) << k;
    EXPECT_NE(G()->pairs[k].playId, ids[std::size_t(k)]) << "started afresh: " << k;
    EXPECT_EQ(G()->layerOn[k] != 0, FixtureOn(9, k)) << k;
  }
}

// The game folder's mixes switch cleanly: with the menu's mix (group 0)
// running, the map's (group 1) selected, after the fades every layer the
// map's mix leaves off is at the silent volume and every layer it turns on
// at its level (an off layer with no fade time would keep the level the
// menu's mix gave it).
TEST_F(CueSlots, TheFoldersMixesFadeOutTheLayersTheNewMixLeavesOff) {
  InitCueTables(kPlayer);
  const std::string table = gamefolder::GameCueMixTable();
  ASSERT_LE(table.size(), 0x4000u);
  std::memcpy(rex::GuestToHost(kTableSource), table.data(), table.size());
  ASSERT_EQ(RegisterDataBlock(kDataRegistry, kTableSource, uint32_t(table.size())), 1u);
  ASSERT_EQ(LoadGameCueMixes(kMixes), 0);
  ASSERT_EQ(PlayGameCue(kPlayer, 0, 0), 0);
  for (int32_t f = 0; f < 4; ++f) {
    UpdateGameCues(kPlayer);
    ASSERT_EQ(SoundUpdate(16), 0);
  }
  ASSERT_EQ(PlayGameCue(kPlayer, 1, 0), 0);
  for (int32_t f = 0; f < 30; ++f) {
    UpdateGameCues(kPlayer);
    ASSERT_EQ(SoundUpdate(16), 0);
  }
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(IsIdPairPlaying(PairOf(k)), 1);
    const float volume = I(InstancesOf(G()->pairs[k].playId)[0]).paramA;
    if (gamefolder::MenuMixLayerOn(1, 0, k)) {
      EXPECT_NEAR(volume, float(G()->mixes.records[4].layers[k].volume), 0.02f);
    } else {
      EXPECT_LE(volume, kCueLowLevel + 0.02f);
    }
  }
}

// The game folder's layers (bank 522) loop a whole number of cycles of
// their notes: a loop that ended part way through a cycle would jump at its
// joint (a click a second; a note half a cycle off flips its phase there and
// cancels itself in any stretch that holds the joint), and each layer's
// note is its pentatonic step within half a hertz, rising with k.
TEST_F(CueSlots, TheFoldersLayersLoopWholeCyclesOfTheirNotes) {
  constexpr int kFolderSteps[5] = {0, 2, 4, 7, 9};
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    SCOPED_TRACE(k);
    const double hz = gamefolder::MenuLayerTone(k);
    const double cycles = hz * double(gamefolder::kMenuLayerFrames) / double(gamefolder::kMenuLayerRate);
    EXPECT_EQ(cycles, std::round(cycles)) << hz << " Hz";
    EXPECT_NEAR(hz, 110.0 * std::pow(2.0, (12 * (k / 5) + kFolderSteps[k % 5]) / 12.0), 0.5);
    if (k > 0) {
      EXPECT_GT(hz, gamefolder::MenuLayerTone(k - 1));
    }
  }
}

}  // namespace
