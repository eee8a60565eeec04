// The position race HUD's methods: the reset's members, the markers of the
// player's car and the race's second car with the latch, the paused update,
// and reset, release, reset freeing each member once.
#include "console/heap.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "guest_test.h"
#include "race_hud_fixture.h"

namespace {

using game::RaceHudBase;

// The base fixture supplies a constructed HUD object and a zeroed race state. This class adds two
// car blocks: the player's car is hung on player record 0 from the start, while the second car
// stays unlinked until a test writes its address into the race state.
class PositionRaceHudTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    // This has to come first: it makes hud_ and state_, which P0() and H() below look through.
    RaceHudTest::SetUp();
    PrepareRaceHudClass();
    car_ = Heap(4096 + 16);
    second_ = Heap(2048);
    P0().car = car_;
    H()->classTable = game::kPositionRaceHudClassTable;
  }
  void TearDown() override {
    // Pairs with the resource map that PrepareRaceHudClass set up, and runs before the base
    // fixture takes down the main element.
    game::ReleaseResourceMap();
    RaceHudTest::TearDown();
  }
  // Reads a member as a plain big-endian word, so that a test can walk the object by offset
  // instead of naming each member.
  uint32_t Member(uint32_t offset) const { return ReadBE<uint32_t>(hud_ + offset); }
  uint32_t car_ = 0, second_ = 0;
};

TEST_F(PositionRaceHudTest, TheResetMakesTheClassesMembersAndACourseMapOnlyInTheOneViewRace) {
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view);
    S().presetRun = view;
    EXPECT_EQ(game::ResetPositionRaceHud(hud_), 0);
    EXPECT_EQ(H()->viewedCar, car_);
    EXPECT_EQ(H()->viewedIndex, 0);
    for (const uint32_t member : {offsetof(RaceHudBase, itemA), offsetof(RaceHudBase, itemB),
                                  offsetof(RaceHudBase, gaugeLayout), offsetof(RaceHudBase, spriteSet),
                                  offsetof(RaceHudBase, itemC), offsetof(RaceHudBase, itemD),
                                  offsetof(RaceHudBase, entrantList), offsetof(RaceHudBase, positionItem)}) {
      EXPECT_NE(Member(member), 0u) << member;
    }
    EXPECT_EQ(H()->lapTotalItem, 0u);
    // The marker follows presetRun: pass 0 must leave it zero, pass 1 must make it.
    EXPECT_EQ(H()->mapMarkerA != 0, view != 0);
    EXPECT_EQ(game::ReleasePositionRaceHud(hud_), 0);
    for (uint32_t offset = offsetof(RaceHudBase, itemA); offset <= offsetof(RaceHudBase, mapTextures); offset += 4) {
      // The map element is embedded in the object, so its words are not member addresses and are
      // left out of the walk.
      if (offset >= offsetof(RaceHudBase, mapElement) && offset < offsetof(RaceHudBase, mapMarkerA)) continue;
      EXPECT_EQ(Member(offset), 0u) << offset;
    }
    EXPECT_EQ(H()->viewedCar, 0u);
  }
}

TEST_F(PositionRaceHudTest, ThePausedUpdateChangesNothing) {
  game::ResetPositionRaceHud(hud_);
  const uint32_t game_object = Heap(64);
  WriteBE<uint32_t>(game::kGameObjectPointer, game_object);
  // Byte 16 of the game object is the pause switch here: 1 holds the update back, and 0 further
  // down lets it run.
  WriteBE<uint8_t>(game_object + 16, 1);
  const int32_t ticks = H()->clock.ticks;
  S().timeLeft = 3000;
  // A copy of the sprite entries would reveal any drawing change that the clock does not show.
  const auto before = WidgetEntryBytes();
  EXPECT_EQ(game::UpdatePositionRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, ticks);
  EXPECT_EQ(WidgetEntryBytes(), before);
  WriteBE<uint8_t>(game_object + 16, 0);
  game::UpdatePositionRaceHud(hud_);
  // The race clock in the zeroed state is 0, so the HUD clock steps by one frame of its own, 50
  // ticks.
  EXPECT_EQ(H()->clock.ticks, ticks + 50);
  game::ReleasePositionRaceHud(hud_);
}

TEST_F(PositionRaceHudTest, TheSecondMarkerIsLatchedOnByThePlayersLapCounterUntilTheNextReset) {
  game::ResetPositionRaceHud(hud_);
  const struct {
    int32_t lap;
    uint32_t second;
    uint8_t latch;
  } frames[] = {
      {-1, 1, 0},  // negative: the latch stays off even with a second car
      {0, 1, 1},   // 0: latched
      {-1, 1, 1},  // negative again: still latched
      {-1, 0, 1},  // no second car: hidden, the latch kept
  };
  // The rows run in order on one HUD without a reset between them, so each expected latch depends
  // on the rows before it.
  for (const auto& f : frames) {
    SCOPED_TRACE(f.lap);
    // Word 1036 of the car is the lap counter, and word 1916 of the race state holds the second
    // car's address, 0 for none.
    WriteBE<int32_t>(car_ + 1036, f.lap);
    WriteBE<uint32_t>(state_ + 1916, f.second != 0 ? second_ : 0);
    EXPECT_EQ(game::LayOutPositionRaceHud(hud_), 0);
    EXPECT_EQ(H()->markerLatch, f.latch);
  }
  game::ReleasePositionRaceHud(hud_);
  // The last frame left the latch at 1, so a 0 after this can only come from the reset.
  game::ResetPositionRaceHud(hud_);
  EXPECT_EQ(H()->markerLatch, 0);
  game::ReleasePositionRaceHud(hud_);
}

TEST_F(PositionRaceHudTest, ResetReleaseResetFreesEachMemberOnce) {
  vk8test::LogCapture log;
  game::ResetPositionRaceHud(hud_);
  // The addresses are kept now because the release zeroes the members that hold them.
  const uint32_t item_c = H()->itemC, layout = H()->gaugeLayout;
  game::ReleasePositionRaceHud(hud_);
  EXPECT_EQ(console::HeapBytesFrom(item_c), 0u);
  EXPECT_EQ(console::HeapBytesFrom(layout), 0u);
  // A second release with no reset between must find cleared members and free nothing.
  game::ReleasePositionRaceHud(hud_);
  game::ResetPositionRaceHud(hud_);
  EXPECT_NE(H()->itemC, 0u);
  game::ReleasePositionRaceHud(hud_);
  // Any captured log line with the word free in it counts as a complaint about a wrong free.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.find("free"), std::string::npos) << line;
}

TEST_F(PositionRaceHudTest, TheLapRaceHudShowsLapTotalAndCountAndABlinkingReferenceMarker) {
  // The same object becomes a lap HUD by swapping its class table before the reset that makes its
  // members.
  H()->classTable = game::kLapRaceHudClassTable;
  EXPECT_EQ(game::ResetLapRaceHud(hud_), 0);
  EXPECT_NE(H()->lapTotalItem, 0u);
  EXPECT_NE(H()->lapCountItem, 0u);
  EXPECT_EQ(H()->positionItem, 0u);
  WriteBE<int32_t>(car_ + 1036, 0);
  WriteBE<uint32_t>(state_ + 1916, second_);
  // The reference car is shown while its word +200 is 0; the latch holds.
  for (const uint32_t running : {0u, 1u}) {
    WriteBE<uint32_t>(second_ + 200, running);
    // Pass one latches, since the lap counter is 0 and a second car is present. Pass two must keep
    // the latch although word 200 is now 1.
    EXPECT_EQ(game::LayOutLapRaceHud(hud_), 0);
    EXPECT_EQ(H()->markerLatch, 1);
  }
  S().laps = 3;
  EXPECT_EQ(game::UpdateLapRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, 50);
  EXPECT_NO_FATAL_FAILURE(game::DrawLapRaceHud(hud_));
  EXPECT_EQ(game::ReleaseLapRaceHud(hud_), 0);
  EXPECT_EQ(H()->lapTotalItem, 0u);
  EXPECT_EQ(H()->lapCountItem, 0u);
  EXPECT_EQ(H()->itemC, 0u);
}

}  // namespace
