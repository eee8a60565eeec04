// The voice-line player: entries chosen by kind, speech variant and the
// game's random generator (whose draws the test computes apart from the
// game's), played on the player's own slot.
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/voice_lines.h"
#include "game/sound/stream_engine.h"
#include "rex/memory/guest_heap.h"
#include "sound_fixtures.h"
#include "sound_test.h"
#include "stream_directory.h"

namespace {

constexpr uint32_t kVoiceLinesPlayer = 0x40000000;
constexpr uint32_t kVoiceLinesBlock = 0x40010000;
constexpr uint32_t kSeed = 12345;

// The game's generator: seed x 1664525 + 1013904223, the draw the new seed
// shifted right by one.
uint32_t Draw(uint32_t& seed) {
  // The product wraps modulo 2^32 and the caller's seed is advanced in place, so a test must call
  // this once for each draw the game makes or the two sequences drift apart.
  seed = seed * 1664525u + 1013904223u;
  return seed >> 1;
}

// Each test gets a constructed player, the sound globals it reads the variant from, and a stream
// directory whose start offsets show which entry was played.
class VoiceLines : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterVoiceLineRoutines);
    Claim(kVoiceLinesPlayer, 0x100);
    game::InitSoundFacadeGlobals(game::SoundFacade());
    // File 2: entry e starts at sector 3e.
    std::vector<uint32_t> sectors(1141);
    // The last entry, 1140, is the highest one expected below: base 1139 with r mod 2 = 1.
    for (uint32_t e = 0; e < sectors.size(); ++e) sectors[e] = 3 * e;
    Claim(kVoiceLinesBlock, uint32_t(16 + 4 * sectors.size()));
    directory_ = audiotest::StartStreamDirectory({{2, kVoiceLinesBlock}}, sectors);
    game::ConstructVoiceLinePlayer(kVoiceLinesPlayer, 2, 2);
  }
  void TearDown() override {
    // Flag 0 destroys the player without freeing it, because it lies in claimed memory and not in
    // a heap block.
    game::DestroyVoiceLinePlayer(kVoiceLinesPlayer, 0);
    audiotest::StopStreamDirectory(directory_);
    game::ReleaseSoundFacadeGlobals(game::SoundFacade());
    SoundTest::TearDown();
  }
  // Writes the setting's word directly, which needs the globals set up by InitSoundFacadeGlobals.
  static void SetVariant(int32_t variant) {
    const uint32_t settings = rex::GuestRef<game::SoundFacadeState>(game::SoundFacade())->outputSettings;
    rex::GuestRef<game::SoundSettingsBlock>(settings)->voiceSet = variant;
  }
  static rex::GuestRef<game::VoiceLinePlayer> P() { return rex::GuestRef<game::VoiceLinePlayer>(kVoiceLinesPlayer); }
  uint32_t directory_ = 0;
};

TEST_F(VoiceLines, KindsMapToTheirEntries) {
  struct Case {
    int32_t variant, kind;
    int32_t base;  // the entry for r mod n = 0
    uint32_t n;    // 0: no draw decides
  };
  // Kind 16 in variant 0 shows a drawn row: seed 12361 gives r = 57130634, r mod 4 is 2, and the
  // entry is 7 + 2 = 9. Kinds 8 and 60 repeat their row in another variant, while 16, 17, 57 and
  // 59 change theirs.
  const Case cases[] = {
      {0, 1, 746, 3},   {0, 2, 751, 0},   {0, 7, 756, 0},   {0, 8, 758, 0},  {0, 15, 765, 0},  {0, 16, 7, 4},
      {0, 17, 12, 4},   {0, 18, 766, 0},  {0, 45, 793, 0},  {0, 46, 795, 0}, {0, 55, 804, 0},  {0, 56, 807, 0},
      {0, 57, 808, 0},  {0, 59, 810, 0},  {0, 60, 805, 2},  {1, 16, 946, 0}, {2, 16, 816, 0},  {1, 17, 947, 0},
      {2, 17, 817, 2},  {1, 57, 1135, 2}, {1, 59, 1139, 2}, {2, 58, 927, 0}, {1, 8, 758, 0},   {2, 60, 805, 2},
  };
  for (const Case& k : cases) {
    SetVariant(k.variant);
    uint32_t seed = kSeed + uint32_t(k.kind);
    game::SetRandomSeed(seed);
    // Works on the local copy of the seed, so the game's generator still has this draw ahead of
    // it.
    const uint32_t r = Draw(seed);
    const int32_t want = k.base + int32_t(k.n != 0 ? r % k.n : 0);
    EXPECT_EQ(game::ChooseVoiceLine(kVoiceLinesPlayer, k.kind), want) << "variant " << k.variant << " kind " << k.kind;
  }
}

TEST_F(VoiceLines, KindsOutOfRangeDrawOnceAndChooseNothing) {
  for (int32_t kind : {61, -1}) {
    uint32_t seed = kSeed;
    game::SetRandomSeed(seed);
    EXPECT_EQ(game::PlayVoiceLine(kVoiceLinesPlayer, kind), -1) << kind;
    // Skips the draw PlayVoiceLine made; with none or two made, the next values would not match.
    Draw(seed);
    EXPECT_EQ(game::GetRandom(), Draw(seed)) << "one draw was made for kind " << kind;
  }
}

// Kind 0: the first line of a fresh player is 749 or 750, later ones 0..6,
// 749 or 750; variant 1 picks 937..945 and keeps the first-line flag.
TEST_F(VoiceLines, KindZeroLines) {
  SetVariant(1);
  uint32_t seed = kSeed;
  game::SetRandomSeed(seed);
  // Kind 0 draws twice for a line and the second draw picks the entry, so the first is dropped
  // here.
  Draw(seed);
  EXPECT_EQ(game::ChooseVoiceLine(kVoiceLinesPlayer, 0), int32_t(937 + Draw(seed) % 9));
  EXPECT_EQ(P()->firstLinePending, 1);
  SetVariant(0);
  Draw(seed);
  EXPECT_EQ(game::ChooseVoiceLine(kVoiceLinesPlayer, 0), int32_t(749 + Draw(seed) % 2));
  EXPECT_EQ(P()->firstLinePending, 0);
  for (int line = 0; line < 20; ++line) {
    Draw(seed);
    const uint32_t m = Draw(seed) % 9;
    // Remainders 0 to 6 are the entries themselves; 7 gives 749 and 8 gives 750.
    const int32_t want = m <= 6 ? int32_t(m) : int32_t(749 + m - 7);
    EXPECT_EQ(game::ChooseVoiceLine(kVoiceLinesPlayer, 0), want) << line;
  }
}

TEST_F(VoiceLines, LinesPlayOnThePlayersSlot) {
  SetVariant(0);
  EXPECT_EQ(game::IsVoiceLineIdle(kVoiceLinesPlayer), 1);
  // Kind 8 has one entry, 758, so no seed is needed; its sector 3 x 758 = 2274 starts at byte
  // 4657152.
  EXPECT_EQ(game::PlayVoiceLine(kVoiceLinesPlayer, 8), 0);
  game::StreamChannel& c = game::StreamChannelRecord(2);
  EXPECT_EQ(c.startOffset, 3u * 758 * 2048);
  EXPECT_STREQ(c.fileName, game::kStreamFileNameTexts[2]);
  EXPECT_EQ(game::IsVoiceLineIdle(kVoiceLinesPlayer), 0);
  EXPECT_EQ(game::StopVoiceLine(kVoiceLinesPlayer), 0);
  EXPECT_EQ(c.request, game::kStopRequest);
  // The test sets the phase itself once it has seen the stop request.
  c.phase = game::kStreamIdle;
  EXPECT_EQ(game::GetVoiceSetSetting(game::SoundFacade(), 1), -1);
  SetVariant(2);
  EXPECT_EQ(game::GetVoiceSetSetting(game::SoundFacade(), 0), 2);
}

TEST_F(VoiceLines, TheDestructorReleasesTheSlotAndFreesOnRequest) {
  // This player comes from the heap because the free flag hands its block back.
  const uint32_t player = console::OperatorNew(sizeof(game::VoiceLinePlayer));
  ASSERT_NE(player, 0u);
  game::ConstructVoiceLinePlayer(player, 1, 1);
  EXPECT_EQ(rex::Load<uint32_t>(player), game::kVoiceLinePlayerClass);
  // The slot's address is read now, since the player's memory is gone after the destructor.
  const uint32_t slot = rex::Load<uint32_t>(player + 8);
  ASSERT_NE(slot, 0u);
  // The destructor through the class table, with the free flag.
  rex::CallGuest(rex::Load<uint32_t>(game::kVoiceLinePlayerClass), player, 1u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(slot), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(player), 0u);
}

}  // namespace
