/*
 * Drives the sound facade in guest memory through its whole life: construction, start, ticks,
 * settings, bank loading, stop and release. Each test runs on a freshly initialised facade, and
 * those that need a sound system start it themselves with StartEngineServices. Results are checked
 * both by return status and by reading back the state behind them, which is the facade's settings
 * block, the global cue manager and the global random seed. After a stop, calls that need the
 * sound system are expected to report an error status.
 */
#include <cstring>

#include "console/audio.h"
#include "console/heap.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/voice_lines.h"
#include "game/main_loop/main_loop_data.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "sound_fixtures.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "sound_test.h"

namespace {

using game::SoundFacadeState;
using game::SoundSettingsBlock;

constexpr uint32_t kFacade = 0x40000000;
constexpr uint32_t kWord = 0x40000100;
constexpr uint32_t kGame = 0x40000200;

// Initialisation and release bracket each test inside the base fixture's own set-up and tear-down.
// Starting and stopping is left to the tests, so construction can be checked alone.
class SoundFacade : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kFacade, sizeof(SoundFacadeState));
    game::InitSoundFacadeGlobals(kFacade);
  }
  void TearDown() override {
    // Runs before the base tear-down, while the facade's memory is still claimed. A test may
    // already have released the facade itself, so this relies on a repeated release doing nothing.
    game::ReleaseSoundFacadeGlobals(kFacade);
    SoundTest::TearDown();
  }
  static rex::GuestRef<SoundFacadeState> F() { return rex::GuestRef<SoundFacadeState>(kFacade); }
  // Follows the pointer stored in the facade on each call, so it is usable only between
  // initialisation and release, which sets that pointer to 0.
  static rex::GuestRef<SoundSettingsBlock> Settings() { return rex::GuestRef<SoundSettingsBlock>(F()->outputSettings); }
  // Goes through the global cue manager pointer without a null check, so call it only while a cue
  // manager exists.
  static int32_t LastElapsed() {
    return rex::GuestRef<game::CueManager>(rex::Load<uint32_t>(game::kCueManagerPointer))->lastElapsedMs;
  }
};

TEST_F(SoundFacade, ConstructionAndRelease) {
  EXPECT_EQ(F()->tickCount, 0u);
  EXPECT_EQ(F()->tickMs, 16);
  ASSERT_NE(F()->enableWord, 0u);
  EXPECT_EQ(ReadBE<int32_t>(F()->enableWord), 0);
  EXPECT_NE(F()->outputSettings, 0u);
  game::ReleaseSoundFacadeGlobals(kFacade);
  EXPECT_EQ(F()->enableWord, 0u);
  EXPECT_EQ(F()->outputSettings, 0u);
  game::ReleaseSoundFacadeGlobals(kFacade);  // pointers already cleared: nothing happens
  EXPECT_EQ(F()->enableWord, 0u);
}

TEST_F(SoundFacade, TicksPassSixteenThenSeventeenTwice) {
  game::StartEngineServices(kFacade, 0, 0);
  // Three ticks add up to 50 ms (16 + 17 + 17), which keeps whole-millisecond steps at 60 ticks a
  // second without drift. The seventh entry shows the cycle starting again at 16.
  const int32_t expected[] = {16, 17, 17, 16, 17, 17, 16};
  for (int32_t ms : expected) {
    EXPECT_EQ(game::TickEngineServices(kFacade), 0);
    EXPECT_EQ(F()->tickMs, ms);
    EXPECT_EQ(LastElapsed(), ms) << "SndUpdate got the same";
  }
  EXPECT_EQ(F()->tickCount, 7u);
  game::StopEngineServices(kFacade);
  EXPECT_EQ(game::TickEngineServices(kFacade), game::kSndNotStarted);
  // The count moves on from 7 to 8 although the tick returned an error: counting does not depend
  // on a running sound system.
  EXPECT_EQ(F()->tickCount, 8u);
}

TEST_F(SoundFacade, TheStartAppliesTheDefaultSettingsAndSeedsTheGenerator) {
  // A seed other than 0 makes the reseeding visible. Had the start left 77 in place, the first
  // draw would be 571036324 instead of 506952111.
  game::SetRandomSeed(77);
  game::StartEngineServices(kFacade, 0, 0);
  EXPECT_EQ(ReadBE<int32_t>(F()->enableWord), 1);
  EXPECT_EQ(Settings()->levels[0], 90);
  EXPECT_EQ(Settings()->levels[1], 90);
  EXPECT_EQ(Settings()->levels[2], 90);
  EXPECT_EQ(Settings()->voiceSet, 0);
  EXPECT_EQ(game::SndGetOutputMode(), 2);
  EXPECT_EQ(game::GetRandom(), 506952111u) << "seed 0";
  EXPECT_EQ(console::GetAudioStatistics().submix_voices, 10u);
  game::StopEngineServices(kFacade);
  EXPECT_EQ(rex::Load<uint32_t>(game::kSoundEnginePointer), 0u);
  EXPECT_FALSE(console::GetAudioStatistics().started);
}

TEST_F(SoundFacade, TheStartGoesOnPastAFailedSoundStart) {
  console::FailAudioStartForTesting(true);
  game::SetRandomSeed(77);
  game::StartEngineServices(kFacade, 0, 0);
  EXPECT_EQ(ReadBE<int32_t>(F()->enableWord), 1);
  EXPECT_EQ(Settings()->levels[2], 90);
  EXPECT_EQ(game::GetRandom(), 506952111u);
  // The failure shows up here, in the tick's status; the enable word, levels and seed above are
  // the same as after a good start.
  EXPECT_EQ(game::TickEngineServices(kFacade), game::kSndNotStarted);
  game::StopEngineServices(kFacade);
  EXPECT_EQ(rex::Load<uint32_t>(game::kSoundEnginePointer), 0u) << "the engine is released";
}

TEST_F(SoundFacade, LevelSettingsAreCheckedThenStored) {
  game::StartEngineServices(kFacade, 0, 0);
  const uint32_t block = F()->outputSettings;
  struct Case {
    int32_t group, level, result;
  };
  // Groups run from 0 to 2 and levels from 0 to 100, both ends included. The refused 101 and -1
  // come after valid writes to the same groups, so the 100 and 0 read back below also prove that a
  // refusal stores nothing.
  const Case cases[] = {{0, 100, 0}, {1, 0, 0}, {2, 55, 0}, {0, 101, -1}, {1, -1, -1}, {3, 50, -1}, {-1, 50, -1}};
  for (const Case& c : cases) EXPECT_EQ(game::SndApplyLevelSetting(block, c.group, c.level), c.result);
  EXPECT_EQ(Settings()->levels[0], 100);
  EXPECT_EQ(Settings()->levels[1], 0);
  EXPECT_EQ(Settings()->levels[2], 55);
  // Moves the voice set and the output mode off their defaults, so that the reset has something to
  // restore.
  Settings()->voiceSet = 2;
  EXPECT_EQ(game::SndSetOutputConfig(0), 0);
  EXPECT_EQ(game::ResetSoundSettingsEntry(block), 0);
  EXPECT_EQ(Settings()->levels[0], 90);
  EXPECT_EQ(Settings()->levels[1], 90);
  EXPECT_EQ(Settings()->voiceSet, 0);
  EXPECT_EQ(game::SndGetOutputMode(), 2);
}

// The option setters: levels through the facade's block, the voice set
// (selector 0, values 0 to 2) read back by the voice lines' getter, the
// output configuration with its status reduced to 0 or -1.
TEST_F(SoundFacade, TheOptionSettersCheckAndStore) {
  game::StartEngineServices(kFacade, 0, 0);
  EXPECT_EQ(game::SndApplyVolumeSetting(kFacade, 1, 40), 0);
  EXPECT_EQ(game::SndApplyVolumeSetting(kFacade, 2, 101), -1);
  EXPECT_EQ(game::SndApplyVolumeSetting(kFacade, 3, 40), -1);
  EXPECT_EQ(Settings()->levels[0], 90);
  EXPECT_EQ(Settings()->levels[1], 40);
  EXPECT_EQ(Settings()->levels[2], 90);
  struct Case {
    int32_t selector, value, result, stored;
  };
  // The order matters: 2 is stored first, so each refused case must still read back 2. The last
  // two cases then step down through 1 to 0, covering each accepted value.
  for (const Case& c : {Case{0, 2, 0, 2}, Case{0, 3, -1, 2}, Case{1, 0, -1, 2}, Case{0, -1, -1, 2}, Case{0, 1, 0, 1},
                        Case{0, 0, 0, 0}}) {
    EXPECT_EQ(game::SetVoiceSetSetting(kFacade, c.selector, c.value), c.result) << c.selector << " " << c.value;
    EXPECT_EQ(Settings()->voiceSet, c.stored);
    EXPECT_EQ(game::GetVoiceSetSetting(kFacade, 0), c.stored);
  }
  // Stored directly, so the -1 below can come only from the selector and not from an empty
  // setting.
  Settings()->voiceSet = 1;
  EXPECT_EQ(game::GetVoiceSetSetting(kFacade, 1), -1) << "selector 1, whatever is stored";
  EXPECT_EQ(game::SndSetOutputConfigChecked(0, 1), 0);
  EXPECT_EQ(game::SndGetOutputMode(), 1);
  EXPECT_EQ(game::SndSetOutputConfigChecked(0, 2), 0);
  EXPECT_EQ(game::SndGetOutputMode(), 2);
  game::StopEngineServices(kFacade);
  EXPECT_EQ(game::SndSetOutputConfigChecked(0, 1), -1) << "a stopped sound system refuses";
}

TEST_F(SoundFacade, TheRandomGeneratorFollowsItsRecurrence) {
  EXPECT_EQ(game::SetRandomSeed(0), 0u);
  // Each draw sets seed = seed * 1664525 + 1013904223 modulo 2^32 and returns the seed shifted
  // right by one. From 0 the seed becomes 1013904223, and half of that, rounded down, is
  // 506952111.
  EXPECT_EQ(game::GetRandom(), 506952111u);
  EXPECT_EQ(rex::Load<uint32_t>(game::kGameRandomSeed), 1013904223u);
  EXPECT_EQ(game::GetRandom(), 598217881u);
  EXPECT_EQ(rex::Load<uint32_t>(game::kGameRandomSeed), 1196435762u);
  // RestoreRandomSeed takes the game object's frame number.
  Claim(game::kGameObjectPointer, 4);
  // Two steps lead to the frame number: the global pointer gives the object, and the object's
  // first word holds 1234. The next seed is 1234 * 1664525 + 1013904223 = 3067928073.
  WriteBE<uint32_t>(game::kGameObjectPointer, kGame);
  WriteBE<uint32_t>(kGame, 1234);
  EXPECT_EQ(game::RestoreRandomSeed(), 1234u);
  EXPECT_EQ(game::GetRandom(), 1533964036u);
  EXPECT_EQ(rex::Load<uint32_t>(game::kGameRandomSeed), 3067928073u);
}

TEST_F(SoundFacade, SetNonNegativeStoresOnlyValuesOfZeroAndMore) {
  WriteBE<int32_t>(kWord, 5);
  EXPECT_EQ(game::SetNonNegative(kWord, -1), -1);
  EXPECT_EQ(ReadBE<int32_t>(kWord), 5);
  EXPECT_EQ(game::SetNonNegative(kWord, 0), 0);
  EXPECT_EQ(ReadBE<int32_t>(kWord), 0);
  // The return value is a status, not the stored number: storing 3 gives 0.
  EXPECT_EQ(game::SetNonNegative(kWord, 3), 0);
  EXPECT_EQ(ReadBE<int32_t>(kWord), 3);
}

TEST_F(SoundFacade, BanksLoadUntilTheRegistryIsFullAndUnloadLastFirst) {
  game::StartEngineServices(kFacade, 0, 0);
  const vk8test::ToneBank bank = vk8test::MakeToneBank(7, {});
  const uint32_t data = console::malloc(uint32_t(bank.data.size())), samples = console::malloc(16);
  // The loader takes guest addresses, so the bank built on the host has to be copied into guest
  // memory first.
  std::memcpy(rex::GuestToHost(data), bank.data.data(), bank.data.size());
  // The same bank data goes into every slot; loading a duplicate is accepted and takes a slot of
  // its own.
  for (uint32_t i = 0; i < game::kBankSlotCount; ++i) EXPECT_EQ(game::SndLoadBank(0xABCD, data, samples, 0), 0) << i;
  EXPECT_EQ(game::SndLoadBank(0, data, samples, 0), -1) << "a 65th bank";
  const uint32_t manager = rex::Load<uint32_t>(game::kCueManagerPointer);
  auto registry = rex::GuestRef<game::SoundBankRegistry>(rex::GuestRef<game::CueManager>(manager)->registry);
  // Takes no bank argument: the last slot filled is the one emptied, so nextSlot falls from 64 to
  // 63 and slot 63 loses its data pointer.
  EXPECT_EQ(game::SndUnloadBank(), 0);
  EXPECT_EQ(registry->nextSlot, 63);
  EXPECT_EQ(registry->slots[63].bankData, 0u);
  game::StopEngineServices(kFacade);
  EXPECT_EQ(game::SndUnloadBank(), -1) << "no sound system";
}

}  // namespace
