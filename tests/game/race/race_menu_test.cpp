// The in-race menu over a music player record of the test's own (its
// update and deletion recorded; its state 0, so requests only set its
// request word): creation, the update's states and suspension, the pad's
// commands and the panel toggle, the axis readers, the panel's texts by the
// race clock and the stream setting, and the destructor's player deletion
// and two render frames.

#include "game/race/race_menu.h"

#include <atomic>
#include <thread>
#include <vector>

#include "game/audio_control/race_music.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/progress_block.h"
#include "race_test.h"

namespace {

using namespace game;

class RaceMenuTest : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kMenu = kWork;
  static constexpr uint32_t kPlayer = kWork + 0x100;
  static constexpr uint32_t kPlayerTable = kWork + 0x200;
  static constexpr uint32_t kGame = kWork + 0x300;
  static constexpr uint32_t kRenderer = kWork + 0x400;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x1000);
    Claim(kControllerRecords, 4 * kControllerRecordSize);
    Claim(kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder), 4);
    Claim(kProgressBlock + kProgressStreamSettingOffset, 4);
    Claim(RaceStatePointer(), 4);
    Claim(RaceStateHudPointer(), 4);
    Claim(kGameObjectPointer, 4);
    Claim(kRendererPointer, 4);
    Claim(kHandOverWord, 4);
    Claim(GetFontSystem(), sizeof(FontSystem));
    WriteBE<uint32_t>(kGameObjectPointer, kGame);
    WriteBE<uint32_t>(kGame + offsetof(GameObject, renderer), kRenderer);
    // The player: a record in state 0 whose update and deletion are
    // recorded.
    WriteBE<uint32_t>(kPlayer, kPlayerTable);
    WriteBE<uint32_t>(kPlayerTable + 0, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      deletions_.push_back(ctx.r4.u32);
    }));
    WriteBE<uint32_t>(kPlayerTable + 4, fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) { ++updates_; }));
    GuestRef<RaceMusicPlayer>(kPlayer)->currentGroup = -1;
    GuestRef<RaceMenu>(kMenu)->player = kPlayer;
    GuestRef<RaceMenu>(kMenu)->classTable = kRaceMenuClassTable;
    fakes_.Add(DrawTextByIdScaledAddress(), [this](rex::PPCContext& ctx, uint8_t*) {
      drawn_.push_back({int32_t(ctx.r6.u32), float(ctx.fpr(1).f64), float(ctx.fpr(2).f64), ctx.r5.u32});
      ctx.r3.u64 = 0;
    });
  }
  RaceMenu& M() { return *GuestRef<RaceMenu>(kMenu); }
  RaceMusicPlayer& P() { return *GuestRef<RaceMusicPlayer>(kPlayer); }
  void Press(uint32_t pressed, uint32_t axis_word) {
    WriteBE<uint32_t>(ControllerRecordAddress(0) + 20, pressed);
    WriteBE<uint32_t>(ControllerRecordAddress(0) + 24, axis_word);
  }
  struct Drawn {
    int32_t id;
    float x, y;
    uint32_t flags;
  };
  std::vector<uint32_t> deletions_;
  int updates_ = 0;
  std::vector<Drawn> drawn_;
};

TEST_F(RaceMenuTest, TheUpdateStartsTheMenuThenReadsThePadAndIsFrozenWhileSuspended) {
  M().state = 0;
  P().state = 1;  // not idle: the start leaves the player as it is
  EXPECT_EQ(UpdateRaceMenu(kMenu), 0);
  EXPECT_EQ(M().state, 1);
  EXPECT_EQ(M().visible, 1);
  EXPECT_EQ(M().updates, 1);
  EXPECT_EQ(updates_, 0) << "no input in the start frame";
  P().state = 0;
  UpdateRaceMenu(kMenu);
  EXPECT_EQ(updates_, 1) << "the player's own update runs with the input";
  // State 2 only returns to 1; the pad is read from the next update on.
  M().state = 2;
  Press(0, 16);
  UpdateRaceMenu(kMenu);
  EXPECT_EQ(M().state, 1);
  EXPECT_EQ(P().request, 0);
  EXPECT_EQ(updates_, 1);
  // Suspended: no counter, no input, no start.
  WriteBE<uint8_t>(kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder), 1);
  M().state = 0;
  UpdateRaceMenu(kMenu);
  EXPECT_EQ(M().state, 0);
  EXPECT_EQ(M().updates, 3);
}

TEST_F(RaceMenuTest, ThePadStepsGroupsAndTracksTogglesAndShowsOrHidesThePanel) {
  struct Case {
    uint32_t pressed, axis;
    int32_t request;
    uint8_t repeat;
  } const cases[] = {
      {0, 16, kMusicPreviousGroup, 0},        // A: axis +1
      {0, 0x80000, kMusicNextGroup, 0},       // E: axis -1
      {0, 32 | 0x20000, kMusicNextTrack, 0},  // B: axis B +2
      {0x4000, 0, 0, 1},                      // D: repeat on
  };
  for (const Case& k : cases) {
    P().request = 0;
    P().repeat = 0;
    M().state = 1;
    Press(k.pressed, k.axis);
    UpdateRaceMenu(kMenu);
    EXPECT_EQ(P().request, k.request) << k.axis;
    EXPECT_EQ(P().repeat, k.repeat) << k.pressed;
  }
  // Button 0x0008 inverts the visible flag at every update that sees it.
  M().visible = 1;
  Press(0x0008, 0);
  UpdateRaceMenu(kMenu);
  EXPECT_EQ(M().visible, 0);
  UpdateRaceMenu(kMenu);
  EXPECT_EQ(M().visible, 1);
}

TEST_F(RaceMenuTest, TheAxisReadersSumTheirTwoPairsAndAPositiveButtonWinsItsPair) {
  struct Case {
    uint32_t word;
    int32_t a, b;
  } const cases[] = {{0, 0, 0},          {16, 1, 0},          {64, -1, 0},       {16 | 64, 1, 0},
                     {16 | 0x40000, 2, 0}, {64 | 0x80000, -2, 0}, {32, 0, 1},       {128 | 0x10000, 0, -2},
                     {0x20000 | 0x10000, 0, 1}};
  for (const Case& k : cases) {
    Press(0, k.word);
    EXPECT_EQ(ReadPressedButtonAxis(ControllerRecordAddress(0)), k.a) << k.word;
    EXPECT_EQ(ReadPressedButtonAxisB(ControllerRecordAddress(0)), k.b) << k.word;
  }
}

TEST_F(RaceMenuTest, ThePanelDrawsItsRowsByTheRaceClockAndTheStreamSetting) {
  CreateRaceState();
  RaceState& s = RaceStateAt(CurrentRaceState());
  struct Case {
    int32_t clock, setting;
    std::vector<int32_t> ids;
  };
  const int32_t group = kMusicNoText;  // a player without tracks has no group name
  const std::vector<Case> cases = {
      {100, 1, {group, 4051002, 3002015, 4050001, 3002003, 4008012, 3002009, 4008011, 3002008, 4051004, 3002001, 4051005}},
      {99, 1, {group, 4051002, 3002015, 4050001, 3002009, 4008011, 3002008, 4051004, 3002001, 4051005}},
      {100, 5, {group, 4051002, 3002015, 4050001, 3002003, 4008012, 3002009, 4008011, 3002001, 4051005}},
  };
  for (const Case& k : cases) {
    drawn_.clear();
    s.raceClock = k.clock;
    s.countdownStart = 100;
    WriteBE<int32_t>(kProgressBlock + kProgressStreamSettingOffset, k.setting);
    P().repeat = 1;
    DrawRaceMenuText(kMenu);
    std::vector<int32_t> ids;
    for (const Drawn& d : drawn_) ids.push_back(d.id);
    EXPECT_EQ(ids, k.ids) << k.clock << " " << k.setting;
    for (const Drawn& d : drawn_) EXPECT_EQ(d.flags, 32u);
  }
  // The last row shows text slot 0 with the repeat state; its position is
  // layout entries 1 and 6.
  const FontSystem& font = *GuestRef<FontSystem>(GetFontSystem());
  EXPECT_EQ(int32_t(font.slots[0].face), -1);
  EXPECT_EQ(ReadBE<int32_t>(GetFontSystem() + offsetof(FontSystem, slots) + 4), 4008013);
  EXPECT_EQ(drawn_.back().x, Load<float>(kRaceMenuLayout + 4));
  EXPECT_EQ(drawn_.back().y, Load<float>(kRaceMenuLayout + 24));
  DestroyRaceState();
}

TEST_F(RaceMenuTest, TheDestructorDeletesThePlayerAndHandsTwoFramesToTheRenderThread) {
  WriteBE<uint32_t>(kRendererPointer, kRenderer);
  WriteBE<int32_t>(kHandOverWord, kHandOverReady);
  // The render thread's part: take each handed-over frame and wait for the
  // next one.
  std::atomic<int> taken = 0;
  auto word = [this] { return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base() + kHandOverWord)); };
  std::thread render([&] {
    for (int frame = 0; frame < 2; ++frame) {
      vk8test::AwaitTrue([&] { return word().load() == __builtin_bswap32(uint32_t(kHandOverFrameGiven)); });
      ++taken;
      if (frame == 0) word().store(__builtin_bswap32(uint32_t(kHandOverReady)));
    }
  });
  EXPECT_EQ(DeleteRaceMenu(kMenu, 0), kMenu);
  render.join();
  EXPECT_EQ(taken.load(), 2);
  EXPECT_EQ(deletions_, std::vector<uint32_t>{1u}) << "the player deleted with flags 1";
  EXPECT_EQ(M().classTable, kRaceMenuClassTable);
}

}  // namespace
