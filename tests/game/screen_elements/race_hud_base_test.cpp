// The race HUD base object: construction and release, the HUD clock with
// its pulses and the fade-in of the HUD's sprites.
#include <bit>
#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/math/math.h"
#include "game/game_flow/race_hud_elements.h"
#include "game/hud/layout_tables.h"
#include "game/scene/texture_registry.h"
#include "guest_test.h"
#include "race_hud_fixture.h"

namespace {

using game::RaceHudBase;

class RaceHudBaseTest : public vk8test::RaceHudTest {};

TEST_F(RaceHudBaseTest, ConstructionClearsTheMembersButThePanelStateAndTheWordsAfterTheBase) {
  // The image's 0 read at run time: a value of our own shows where it goes.
  WriteBE<float>(game::kImageZero, 0.75f);
  const uint32_t hud = Heap(sizeof(RaceHudBase));
  std::memset(rex::GuestToHost(hud), 0xAB, sizeof(RaceHudBase));
  EXPECT_EQ(game::ConstructRaceHudBase(hud), hud);
  EXPECT_EQ(ReadBE<uint32_t>(hud), game::kRaceHudBaseClassTable);
  for (uint32_t at = 4; at < 384; at += 4) {
    SCOPED_TRACE(at);
    if (at == 168) {
      EXPECT_EQ(ReadBE<float>(hud + at), 0.75f);
    } else if (at == 172 || at == 360) {
      EXPECT_EQ(ReadBE<uint32_t>(hud + at), 0xABABABABu);
    } else if (at == 368) {
      EXPECT_EQ(ReadBE<uint32_t>(hud + at), 0x00ABABABu);  // the flag byte only
    } else {
      EXPECT_EQ(ReadBE<uint32_t>(hud + at), 0u);
    }
  }
  // The main texture list, which the release frees, starts empty; the
  // fade-in words are the reset's.
  EXPECT_EQ(ReadBE<uint32_t>(hud + 384), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(hud + 388), 0xABABABABu);
  EXPECT_EQ(ReadBE<uint32_t>(hud + 392), 0xABABABABu);
}

TEST_F(RaceHudBaseTest, ReleaseFreesTheMainElementsBuffersSpritesAndTexturesOnce) {
  const uint32_t sprites = console::OperatorNewArray(96);
  const uint32_t textures = console::OperatorNewArray(16);
  H()->mainSprites = sprites;
  H()->mainTextures = textures;
  ASSERT_NE(game::Element(main_)->baseQuads, 0u);
  vk8test::LogCapture log;
  game::ReleaseRaceHudBase(hud_);
  EXPECT_EQ(H()->mainSprites, 0u);
  EXPECT_EQ(H()->mainTextures, 0u);
  EXPECT_EQ(console::HeapBytesFrom(sprites), 0u);
  EXPECT_EQ(console::HeapBytesFrom(textures), 0u);
  EXPECT_EQ(game::Element(main_)->baseQuads, 0u);
  EXPECT_EQ(game::Element(main_)->namedEntries, 0u);
  // The second finds everything cleared: no block is freed twice.
  game::ReleaseRaceHudBase(hud_);
  EXPECT_TRUE(log.Lines().empty());
}

// The clock on test constants: 90-frame step 0.1, 60-frame step 0.2,
// amplitude 0.5, offset 0.25; the turn and its inverse are the image's.
class HudClockTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    WriteBE<float>(game::kPulse90Step, 0.1f);
    WriteBE<float>(game::kPulse60Step, 0.2f);
    WriteBE<float>(game::kHudPulseAmplitude, 0.5f);
    WriteBE<float>(game::kHudPulseOffset, 0.25f);
    clock_ = hud_ + uint32_t(offsetof(RaceHudBase, clock));
  }
  rex::GuestRef<game::HudClock> C() const { return rex::GuestRef<game::HudClock>(clock_); }
  // The pulse of an angle already within half a turn of 0 after taking n
  // turns off: sin(x - n turns) x 0.5 + 0.25, each step as the clock rounds.
  float Expected(float x, int32_t n) const {
    const float wrapped = std::fmaf(-float(n), ReadBE<float>(game::kAnglePeriod), x);
    return std::fmaf(game::SinSeries(wrapped), 0.5f, 0.25f);
  }
  void SetTicks(int32_t ticks) {
    C()->ticks = ticks;
    C()->pulseTicks = ticks;
  }
  uint32_t clock_ = 0;
};

TEST_F(HudClockTest, ResetTakesAPositiveRaceClockOnly) {
  for (const int32_t race_clock : {0, -50, 1234}) {
    SCOPED_TRACE(race_clock);
    SetTicks(777);
    C()->pulse90 = 3.0f;
    S().raceClock = race_clock;
    game::ResetHudClock(clock_);
    EXPECT_EQ(C()->ticks, 0);
    EXPECT_EQ(C()->pulseTicks, 0);
    EXPECT_EQ(C()->lastRaceClock, race_clock > 0 ? race_clock : 0);
    EXPECT_EQ(C()->pulse90, 0.0f);
    EXPECT_EQ(C()->pulse60, 0.0f);
  }
}

TEST_F(HudClockTest, TicksFollowTheRaceClockOrAdvanceByAFrameWithoutIt) {
  const struct {
    bool state;
    int32_t at_reset, at_update, ticks;
  } cases[] = {
      {true, 0, 50, 50},        // first frame after a reset before the start
      {true, 100, 250, 150},    // three frames since the reset
      {true, 1000, 400, -600},  // a race clock that went back
      {true, 500, 0, 50},       // no running race clock: a frame of our own
      {false, 0, 0, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    WriteBE<uint32_t>(game::kRaceStateHudPointerAddress, c.state ? state_ : 0);
    S().raceClock = c.at_reset;
    game::ResetHudClock(clock_);
    S().raceClock = c.at_update;
    game::UpdateHudClock(clock_);
    EXPECT_EQ(C()->ticks, c.ticks);
    EXPECT_EQ(C()->pulseTicks, c.ticks);
    EXPECT_EQ(C()->lastRaceClock, c.at_update > 0 && c.state ? c.at_update : (c.state ? c.at_reset : 0));
  }
  // Without a race state ten updates make ten frames.
  WriteBE<uint32_t>(game::kRaceStateHudPointerAddress, 0);
  game::ResetHudClock(clock_);
  for (int i = 0; i < 10; ++i) game::UpdateHudClock(clock_);
  EXPECT_EQ(C()->ticks, 500);
  EXPECT_EQ(C()->pulseTicks, 500);
}

TEST_F(HudClockTest, PulsesFollowFramesModuloTheirPeriodsBitForBit) {
  WriteBE<uint32_t>(game::kRaceStateHudPointerAddress, 0);
  // The update adds a frame first: ticks 50 (f - 1) give frame f.
  const struct {
    int32_t frame;
    float pulse90, pulse60;
  } cases[] = {
      // 89: 89 x 0.1 is past half a turn ((8.9 + pi) / turn is 1.9): one
      // turn off; the 60-frame pulse takes 29 x 0.2 = 5.8, likewise.
      {89, Expected(89 * 0.1f, 1), Expected(29 * 0.2f, 1)},
      // 90: the 90-frame angle is 0 again (sin 0 = 0); 30 x 0.2 = 6.
      {90, 0.25f, Expected(30 * 0.2f, 1)},
      {29, Expected(29 * 0.1f, 0), Expected(29 * 0.2f, 1)},
      {30, Expected(30 * 0.1f, 0), Expected(30 * 0.2f, 1)},
      {60, Expected(60 * 0.1f, 1), 0.25f},
      // A negative frame count keeps its sign: -10 x 0.1 = -1, no turn.
      {-10, Expected(-10 * 0.1f, 0), Expected(-10 * 0.2f, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    SetTicks(50 * (c.frame - 1));
    game::UpdateHudClock(clock_);
    EXPECT_EQ(C()->pulseTicks, 50 * c.frame);
    EXPECT_EQ(std::bit_cast<uint32_t>(float(C()->pulse90)), std::bit_cast<uint32_t>(c.pulse90));
    EXPECT_EQ(std::bit_cast<uint32_t>(float(C()->pulse60)), std::bit_cast<uint32_t>(c.pulse60));
  }
  // The pulses read only their own tick count.
  SetTicks(0);
  C()->ticks = 50 * 1000;
  game::UpdateHudClock(clock_);
  EXPECT_EQ(std::bit_cast<uint32_t>(float(C()->pulse60)), std::bit_cast<uint32_t>(Expected(0.2f, 0)));
}

class HudFadeInTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    // A step of our own: 1/128 per frame.
    WriteBE<float>(game::kHudFadeInStep, 1.0f / 128.0f);
    status_ = Next(sizeof(game::ScreenElement));
    status_entries_ = Heap(game::kSpriteEntrySize * 2);
    game::InitElementSpriteList(status_, status_entries_, 2, texture_table_);
  }
  void TearDown() override {
    game::ReleaseElementBuffers(status_);
    RaceHudTest::TearDown();
  }
  void SetAllAlpha(float alpha) {
    for (int32_t i = 0; i < kWidgetEntries; ++i) W(i)->alpha = alpha;
    for (int32_t i = 0; i < 2; ++i) game::ElementEntry(status_, i)->alpha = alpha;
  }
  float Alpha(int32_t i) const { return W(i)->alpha; }
  float StatusAlpha(int32_t i) const { return game::ElementEntry(status_, i)->alpha; }
  uint32_t status_ = 0, status_entries_ = 0;
};

TEST_F(HudFadeInTest, AlphaRisesWithTheFramesSinceTheStartAndEndsAt120) {
  H()->statusElement = status_;
  H()->clock.ticks = 1000;
  game::StartHudFadeIn(hud_);
  EXPECT_EQ(H()->fadeStart, 1000);
  EXPECT_EQ(H()->fadeDone, 0);
  const struct {
    int32_t frames;
    float alpha;
    int32_t done;
  } cases[] = {{0, 0.0f, 0}, {119, 119.0f / 128.0f, 0}, {120, 1.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    SetAllAlpha(-1.0f);
    // 49 units more do not make another frame.
    H()->clock.ticks = 1000 + 50 * c.frames + 49;
    game::UpdateHudFadeIn(hud_);
    EXPECT_EQ(Alpha(0), c.alpha);
    EXPECT_EQ(Alpha(kWidgetEntries - 1), c.alpha);
    EXPECT_EQ(StatusAlpha(1), c.alpha);
    EXPECT_EQ(H()->fadeDone, c.done);
  }
  // Once finished nothing more is written until the next start.
  SetAllAlpha(-1.0f);
  H()->clock.ticks = 1000 + 50 * 121;
  game::UpdateHudFadeIn(hud_);
  EXPECT_EQ(Alpha(0), -1.0f);
  game::StartHudFadeIn(hud_);
  game::UpdateHudFadeIn(hud_);
  EXPECT_EQ(Alpha(0), 0.0f);
}

TEST_F(HudFadeInTest, AHudWithoutGaugeLayoutOrStatusElementFadesWhatItHas) {
  SetAllAlpha(-1.0f);
  H()->clock.ticks = 50 * 64;
  H()->fadeStart = 0;
  game::UpdateHudFadeIn(hud_);
  EXPECT_EQ(Alpha(3), 0.5f);
  EXPECT_EQ(StatusAlpha(0), -1.0f);
  // A gauge layout is faded as an element (its head is one).
  H()->gaugeLayout = status_;
  H()->clock.ticks = 50 * 32;
  game::UpdateHudFadeIn(hud_);
  EXPECT_EQ(Alpha(3), 0.25f);
  EXPECT_EQ(StatusAlpha(0), 0.25f);
}

}  // namespace

namespace {

class RaceHudClassTest : public vk8test::RaceHudTest {};

TEST_F(RaceHudClassTest, TheRaceKindChoosesTheClassAndKindsWithoutOneGetNoObject) {
  const struct {
    uint32_t kind, table;
  } cases[] = {{0, game::kPositionRaceHudClassTable}, {1, game::kPositionRaceHudClassTable},
               {10, game::kPositionRaceHudClassTable}, {2, game::kLapRaceHudClassTable}, {3, 0}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const uint32_t hud = game::CreateRaceHudObject(c.kind);
    EXPECT_EQ(hud != 0, c.table != 0);
    if (hud == 0) continue;
    EXPECT_EQ(ReadBE<uint32_t>(hud), c.table);
    EXPECT_EQ(ReadBE<uint32_t>(hud + 4), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(hud + 384), 0u);
    console::OperatorDelete(hud);
  }
}

TEST_F(RaceHudClassTest, TheClassSlotsResetUpdateAndReleaseTheHudAndTheTearDownFreesTheElements) {
  const uint32_t hud = game::CreateRaceHudObject(0);
  ASSERT_NE(hud, 0u);
  auto h = game::Hud(hud);
  S().raceClock = 500;
  rex::CallGuest(game::VirtualRoutine(hud, game::kRaceHudResetSlot), hud);
  EXPECT_EQ(h->clock.lastRaceClock, 500);
  EXPECT_EQ(h->fadeDone, 0);
  EXPECT_EQ(h->fade.baseColour, 0xFF000000u);
  S().raceClock = 550;
  rex::CallGuest(game::VirtualRoutine(hud, 3), hud, 1u);
  EXPECT_EQ(h->clock.ticks, 50);
  // The tear-down: the class's release, then the three elements.
  const uint32_t main = game::HudMainElement(hud);
  game::InitElementSpriteList(main, widget_entries_, 4, texture_table_);
  game::InitElementSpriteList(hud + uint32_t(offsetof(RaceHudBase, mapElement)), widget_entries_, 4, texture_table_);
  h->mainTextures = console::OperatorNew(16);
  rex::CallGuest(game::VirtualRoutine(hud, game::kRaceHudReleaseSlot), hud);
  EXPECT_EQ(h->mainTextures, 0u);
  EXPECT_EQ(game::Element(main)->baseQuads, 0u);
  game::DestroyRaceHudElements(hud);
  EXPECT_EQ(game::Element(hud + uint32_t(offsetof(RaceHudBase, mapElement)))->baseQuads, 0u);
  console::OperatorDelete(hud);
}

TEST_F(RaceHudClassTest, SetUpsCopyTheWholeBlockAndTakeItsWholeRecordsFromTheirLayoutRecord) {
  Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
  Claim(game::kHudTextureIdsFirst, game::kHudTextureIdsEnd - game::kHudTextureIdsFirst);
  ASSERT_EQ(game::InitResourceMap(16), 1u);
  auto table = rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
  const auto bytes = WidgetEntryBytes();
  // One view: 2 records and 50 bytes; two players: 3 records.
  const HeapBlock one = HeapCopy(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 96 * 2 + 50));
  const HeapBlock two = HeapCopy(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 96 * 3));
  table->oneView.sprites = one.address;
  table->oneView.spriteBytes = one.size;
  table->twoPlayer.sprites = two.address;
  table->twoPlayer.spriteBytes = two.size;
  const struct {
    void (*set_up)(uint32_t);
    int32_t view;
    int32_t records;
    uint32_t copied;
  } cases[] = {{&game::SetUpPositionRaceHud, 0, 2, one.size}, {&game::SetUpLapRaceHud, 0, 2, one.size},
               {&game::SetUpOnlineRaceHud, 1, 2, one.size},   {&game::SetUpTwoPlayerRaceHud, 1, 2, one.size},
               {&game::SetUpTwoPlayerRaceHud, 0, 3, two.size}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    S().presetRun = c.view;
    const uint32_t hud = Heap(sizeof(RaceHudBase));
    game::ConstructRaceHudBase(hud);
    c.set_up(hud);
    auto h = game::Hud(hud);
    EXPECT_EQ(h->mainElement.entryCount, c.records);
    ASSERT_NE(h->mainSprites, 0u);
    EXPECT_GE(console::HeapBytesFrom(h->mainSprites), c.copied);
    EXPECT_EQ(std::memcmp(rex::GuestToHost(h->mainSprites), rex::GuestToHost(c.records == 3 ? two.address : one.address),
                          c.copied),
              0);
    EXPECT_NE(h->mainTextures, 0u);
    game::ReleaseRaceHudBase(hud);
  }
  game::ReleaseResourceMap();
}

}  // namespace
