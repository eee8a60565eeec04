// The online race HUD: the cars' markers, the first player's lap rows and
// their latch, the player records behind the cars, the leader board (rows,
// texts, scrolling names), the message line and its queue, the end-of-race
// fade and result table, the map page, and the class's reset, paused update,
// draw paths and release.
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "font_blocks.h"
#include "game/cameras/camera_set.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/draw2d/sprite_draw.h"
#include "game/game_flow/game_state.h"
#include "game/hud/online_race_hud.h"
#include "game/online_manager/online_manager_object.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_globals.h"
#include "race_hud_fixture.h"
#include "table_blocks.h"

namespace {

using game::OnlineRaceHud;
using game::RaceHudBase;

constexpr int kCars = 4;

class OnlineRaceHudTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    hud_ = Heap(sizeof(OnlineRaceHud));
    game::ConstructRaceHudBase(hud_);
    main_ = game::HudMainElement(hud_);
    game::InitElementSpriteList(main_, widget_entries_, kWidgetEntries, texture_table_);
    ASSERT_EQ(game::BindElementData(main_, hud_names_.address, hud_names_.size), 0);
    Claim(game::kLeaderImageDataFirst, game::kLeaderImageDataEnd - game::kLeaderImageDataFirst);
    Claim(game::kOnlineTextsFirst, game::kOnlineTextsEnd - game::kOnlineTextsFirst);
    Claim(game::kMessageX, 4);
    Claim(game::kResultScreenWidth, 8);
    Claim(game::kLeaderBoardLabels, 12);
    Claim(game::kMapTextImageDataFirst, game::kMapTextImageDataEnd - game::kMapTextImageDataFirst);
    game::WriteLeaderBoardImageData();
    game::WriteMessageX();
    game::WriteOnlineHudTexts();
    game::WriteResultScreenSize();
    game::WriteLeaderBoardLabels();
    game::WriteCourseMapTextImageData();
    Claim(game::kCountdownConstantsFirst, game::kCountdownConstantsEnd - game::kCountdownConstantsFirst);
    game::WriteCountdownConstants();
    WriteBE<float>(game::kLeaderLabelShadowX, 2.0f);
    for (const uint32_t word : {game::kViewSetupFlags, game::kViewedCarIndex, game::kOnlineLapRowsLatch,
                                game::kGameStateOnlineManagerAddress, game::kTargetSet2dPointer}) {
      Claim(word, 4);
    }
    Claim(game::kRaceModeGlobalsAddress, sizeof(game::RaceModeGlobals));
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    game::InitFontSystem(game::kFontSystem);
    game::CreateFontSystemBuffers(game::kFontSystem);
    WriteBE<uint32_t>(game::kTargetSet2dPointer, Heap(256));
    // The online manager with its 14 remote records, named "P0".."P13".
    manager_ = Heap(sizeof(game::OnlineManager));
    WriteBE<uint32_t>(game::kGameStateOnlineManagerAddress, manager_);
    remote_ = Heap(game::kRemotePlayerRecords * game::kPlayerRecordSize);
    M().players = remote_;
    SetName(manager_ + game::kOnlineLocalPlayerOffset, "LOCAL");
    for (int r = 0; r < game::kRemotePlayerRecords; ++r) SetName(Remote(r), "P" + std::to_string(r));
    // Cars 0..3 in player order, the race order the reverse.
    order_ = Heap(4 * 20);
    ranking_ = Heap(4 * 20);
    for (int i = 0; i < kCars; ++i) {
      cars_[i] = Heap(4096 + 16);
      WriteBE<int32_t>(cars_[i] + 16, 1);
    }
    for (int i = 0; i < kCars; ++i) {
      WriteBE<uint32_t>(order_ + 4 * i, cars_[i]);
      WriteBE<uint32_t>(ranking_ + 4 * i, cars_[kCars - 1 - i]);
    }
    S().managerWord780 = int32_t(order_);
    S().orderArray = ranking_;
    S().carCount = kCars;
    S().carCountB = kCars;
    S().players[0].car = cars_[0];
    for (const uint32_t routine :
         {game::kDrawTextByIdScaledAddress, game::kDrawTickerTextAddress, game::kDrawTextStringScaledAddress}) {
      fakes_.Add(routine, [this, routine](rex::PPCContext& ctx, uint8_t*) {
        TextCall t{routine, int32_t(ctx.r6.u32), ctx.r5.u32, float(ctx.f1.f64), float(ctx.f2.f64), {}, SlotText()};
        if (routine == game::kDrawTextStringScaledAddress) {
          t.id = -1;
          t.text = rex::ReadGuestString(ctx.r7.u32, 64);
        }
        texts_.push_back(t);
        ctx.r3.u64 = 0;
      });
    }
    fakes_.Add(game::kDrawHudSpriteGroupsAddress, [this](rex::PPCContext& ctx, uint8_t*) { drawn_.push_back(ctx.r3.u32); });
  }
  // A font of the ASCII glyph order, 20 pixels a glyph (two faces: the
  // names are laid out in face 1).
  void LoadFont() {
    vk8test::FontContent content;
    content.faces = {vk8test::UniformAsciiFace(20, 32), vk8test::UniformAsciiFace(20, 32)};
    const auto bytes = vk8test::BuildFontBlock(content);
    font_ = HeapCopy(bytes);
    ASSERT_EQ(game::LoadFontData(game::kFontSystem, font_.address, uint32_t(bytes.size())), 0);
  }
  void TearDown() override {
    game::ReleaseFontSystemBuffers(game::kFontSystem);
    RaceHudTest::TearDown();
  }

  struct TextCall {
    uint32_t routine;
    int32_t id;
    uint32_t flags;
    float x, y;
    std::string text;  // the drawn string (-1 id) or
    std::string slot;  // text slot 0 at the time of the draw
  };

  rex::GuestRef<OnlineRaceHud> O() const { return rex::GuestRef<OnlineRaceHud>(hud_); }
  game::OnlineManagerBase& M() const { return game::OnlineManagerAt(manager_).base; }
  uint32_t Remote(int r) const { return remote_ + uint32_t(r) * game::kPlayerRecordSize; }
  void SetName(uint32_t record, const std::string& name) {
    char* to = game::PlayerRecordAt(record).name;
    std::memset(to, 0, 16);
    std::memcpy(to, name.data(), std::min<std::size_t>(name.size(), 16));
  }
  std::string Name(uint32_t address) const { return address != 0 ? rex::ReadGuestString(address, 16) : "(none)"; }
  // Text slot 0 as ASCII (the glyph codes of SetTextSlotAscii and of a
  // string without a font).
  std::string SlotText() const {
    std::string s;
    const uint32_t slot = game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots));
    for (uint32_t at = slot + 2; at < slot + 72; at += 2) {
      const int16_t c = ReadBE<int16_t>(at);
      if (c <= 0) break;
      s.push_back(c == 1 ? ' ' : c <= 27 ? char('A' + c - 2) : c <= 53 ? char('a' + c - 28) : c <= 63 ? char('0' + c - 54) : '?');
    }
    return s;
  }
  std::vector<int32_t> Ids(uint32_t routine) const {
    std::vector<int32_t> ids;
    for (const TextCall& t : texts_) {
      if (t.routine == routine) ids.push_back(t.id);
    }
    return ids;
  }
  // A queue of `capacity` records at the online manager.
  uint32_t MakeQueue(int32_t capacity) {
    const uint32_t records = Heap(20 * uint32_t(capacity));
    M().events.entries = records;
    M().events.capacity = capacity;
    M().events.readIndex = 0;
    M().events.writeIndex = 0;
    return records;
  }
  void Push(int32_t code, const std::string& text) {
    const uint32_t event = Heap(20);
    WriteBE<int32_t>(event, code);
    WriteBytes(event + 4, text.data(), std::min<std::size_t>(text.size(), 16));
    game::PushOnlineEvent(manager_ + 4, event);
  }

  HeapBlock font_{};
  uint32_t manager_ = 0, remote_ = 0, order_ = 0, ranking_ = 0;
  uint32_t cars_[kCars] = {};
  std::vector<TextCall> texts_;
  std::vector<uint32_t> drawn_;
};

// Player order 0 is the local player (or, in role 2, the remote record its
// index names); order i the remote record i - 1; a car outside the table and
// an index outside the 14 records give no name and flag 0.
TEST_F(OnlineRaceHudTest, EachCarFindsItsPlayersRecord) {
  game::PlayerRecordAt(Remote(2)).flagA = 1;
  game::PlayerRecordAt(Remote(3)).flagA = 1;
  const uint32_t stranger = Heap(64);
  const struct {
    int32_t role, index;
    uint32_t car;
    std::string name;
    uint32_t flag;
  } cases[] = {
      {1, 3, cars_[0], "LOCAL", 0}, {2, 3, cars_[0], "P3", 1},     {2, 20, cars_[0], "(none)", 0},
      {2, -1, cars_[0], "(none)", 0}, {1, 0, cars_[3], "P2", 1},  {1, 0, stranger, "(none)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.index));
    M().localPlayer.role = c.role;
    M().localPlayer.roleIndex = c.index;
    EXPECT_EQ(Name(game::GetCarPlayerName(hud_, c.car)), c.name);
    EXPECT_EQ(game::GetCarPlayerFlag(hud_, c.car), c.flag);
  }
  // Only the race's cars are searched.
  S().carCount = 3;
  EXPECT_EQ(game::GetCarPlayerName(hud_, cars_[3]), 0u);
}

// Rows from the race order; fewer than three cars leave the last row
// cleared and undrawn; a row keeps its scroll while its name stays and
// restarts it on a new name.
TEST_F(OnlineRaceHudTest, TheLeaderBoardTakesTheFirstThreeCarsAndDrawsOnlyNamedRows) {
  // Two cars: race order car 1 (remote record 0, flagged), car 0 (local).
  game::PlayerRecordAt(Remote(0)).flagA = 1;
  S().carCount = 2;
  WriteBE<uint32_t>(ranking_, cars_[1]);
  WriteBE<uint32_t>(ranking_ + 4, cars_[0]);
  O()->leaderNames[2] = 0x1234;
  O()->leaderFlags[2] = 1;
  game::RefreshLeaderBoard(hud_);
  EXPECT_EQ(Name(O()->leaderNames[0]), "P0");
  EXPECT_EQ(Name(O()->leaderNames[1]), "LOCAL");
  EXPECT_EQ(O()->leaderNames[2], 0u);
  EXPECT_EQ(O()->leaderFlags[0], 1);
  EXPECT_EQ(O()->leaderFlags[1], 0);
  EXPECT_EQ(O()->leaderFlags[2], 0);
  game::DrawLeaderBoard(hud_);
  // The leader's flag, then each row's label twice (shadow, text).
  EXPECT_EQ(Ids(game::kDrawTextByIdScaledAddress), std::vector<int32_t>{game::kOnlineFlagText});
  EXPECT_EQ(Ids(game::kDrawTickerTextAddress), (std::vector<int32_t>{10001005, 10001005, 10001006, 10001006}));
  // Rows 48 pixels apart upward; the flag's y is one fused step.
  EXPECT_EQ(texts_[0].y, 640.0f);
  EXPECT_EQ(texts_[3].y, 662.0f - 48.0f);
  EXPECT_EQ(texts_[4].y, 660.0f - 48.0f);
  // The label's shadow lies 2 pixels right of and below its text.
  EXPECT_EQ(texts_[1].x, 2.0f);
  EXPECT_EQ(texts_[2].x, 0.0f);

  O()->leaderScroll[0] = 7.0f;
  O()->leaderScroll[1] = 5.0f;
  // The second car of the order changes: its row restarts, the first keeps.
  S().carCount = 3;
  WriteBE<uint32_t>(ranking_ + 4, cars_[2]);
  game::RefreshLeaderBoard(hud_);
  EXPECT_EQ(Name(O()->leaderNames[1]), "P1");
  EXPECT_EQ(O()->leaderScroll[0], 7.0f);
  EXPECT_EQ(O()->leaderScroll[1], 0.0f);
}

// With a font of 20-pixel glyphs a 16-letter name is drawn 320 wide: its
// scroll moves on by one every draw; a 5-letter one (100) stands.
TEST_F(OnlineRaceHudTest, NamesWiderThanTheBoardScrollEveryDraw) {
  LoadFont();
  // Remote record 2 (the leader) has an unterminated 16-byte name; the next
  // record's bytes must not lengthen it.
  SetName(Remote(2), "ABCDEFGHIJKLMNOP");
  SetName(Remote(1), "SHORT");
  game::RefreshLeaderBoard(hud_);
  for (int frame = 1; frame <= 3; ++frame) {
    game::DrawLeaderBoard(hud_);
    EXPECT_EQ(O()->leaderScroll[0], float(frame));
    EXPECT_EQ(O()->leaderScroll[1], 0.0f);
  }
  // Another car leads, with a wide name: its row's scroll restarts.
  SetName(Remote(0), "QRSTUVWXYZABCDEF");
  WriteBE<uint32_t>(ranking_, cars_[1]);
  game::RefreshLeaderBoard(hud_);
  EXPECT_EQ(Name(O()->leaderNames[0]), "QRSTUVWXYZABCDEF");
  EXPECT_EQ(O()->leaderScroll[0], 0.0f);
  game::DrawLeaderBoard(hud_);
  EXPECT_EQ(O()->leaderScroll[0], 1.0f);
}

// The markers: the viewed car in slot 1 (style 0), the others from slot 2
// (style 3 first, 4 after), an absent car's hidden marker in the next slot
// without taking it.
TEST_F(OnlineRaceHudTest, EachCarOfTheRaceOrderGetsAMarker) {
  UseMarkerSpriteSet();
  H()->viewedCar = cars_[2];
  WriteBE<int32_t>(cars_[1] + 16, 0);  // race order 2: absent
  // Race order: car 3, car 2 (viewed), car 1 (absent), car 0.
  game::LayOutOnlineRaceHud(hud_);
  EXPECT_EQ(Cell(21), Cell(game::kMarkerRows, 0));
  EXPECT_EQ(Visible(21), 1u);
  EXPECT_EQ(Cell(22), Cell(game::kMarkerRows, 3));  // car 3
  EXPECT_EQ(Cell(23), Cell(game::kMarkerRows, 4));  // car 0 after the absent car's hidden one
  EXPECT_EQ(Visible(23), 1u);
  EXPECT_EQ(RowOf(24), -1) << "no fifth marker";
  H()->spriteSet = 0;
}

// In the one-view race the first player's rows show while the view is on
// his car (laps before from the split table, the running lap, later rows
// blank; rows past the race's laps hidden) and are hidden once when it
// moves away.
TEST_F(OnlineRaceHudTest, TheLapRowsFollowTheFirstPlayerAndHideOnce) {
  game::CreateHudItemC(hud_);
  S().presetRun = 1;
  S().laps = 2;
  const uint32_t buffer = Heap(sizeof(game::RaceStateBuffer));
  S().buffer = buffer;
  auto b = Item<game::RaceStateBuffer>(buffer);
  b->splitCount = 3;
  b->splitTables[0][0][2] = Time(0, 31, 0);
  P0().laps = 1;
  P0().lapClock = Time(0, 4, 250);
  H()->viewedCar = cars_[0];
  game::UpdateOnlineLapTimeRows(hud_);
  EXPECT_EQ(Shown(kListRow0), Digits(0, 31, 0));
  EXPECT_EQ(Shown(kListRow1), Digits(0, 4, 250));
  EXPECT_EQ(Shown(kListRow2), std::vector<int32_t>(7, 13));
  EXPECT_EQ(Visible(kListRow1), 1u);
  EXPECT_EQ(Visible(kListRow2), 0u);
  EXPECT_EQ(ReadBE<uint8_t>(game::kOnlineLapRowsLatch), 1);
  // The view moves: hidden once, then left alone.
  H()->viewedCar = cars_[1];
  game::UpdateOnlineLapTimeRows(hud_);
  EXPECT_EQ(Visible(kListRow0), 0u);
  EXPECT_EQ(Shown(kListRow0), std::vector<int32_t>(7, 13));
  EXPECT_EQ(ReadBE<uint8_t>(game::kOnlineLapRowsLatch), 0);
  W(kListRow0)->visible = 1;
  game::UpdateOnlineLapTimeRows(hud_);
  EXPECT_EQ(Visible(kListRow0), 1u) << "hidden again";
  game::ReleaseHudItemC(hud_);
}

// Racing until the race is over, 120 frames' wait, the level 4 a frame,
// 255 and shown after 64 frames.
TEST_F(OnlineRaceHudTest, TheEndFadeWaitsThenRisesToFull) {
  game::ResetRaceEndFade(hud_);
  const auto step = [&](int32_t ticks) {
    H()->clock.ticks = ticks;
    return game::StepRaceEndFade(hud_);
  };
  EXPECT_EQ(step(1000), 0);
  S().raceProgress = 2;
  EXPECT_EQ(step(1050), 1);
  EXPECT_EQ(step(1050 + 119 * 50 + 49), 1);
  EXPECT_EQ(step(1050 + 120 * 50), 2);
  const int32_t rise = 1050 + 120 * 50;
  EXPECT_EQ(step(rise + 10 * 50), 2);
  EXPECT_EQ(O()->fadeLevel, 40);
  EXPECT_EQ(step(rise + 63 * 50), 2);
  EXPECT_EQ(O()->fadeLevel, 252);
  EXPECT_EQ(step(rise + 64 * 50), 3);
  EXPECT_EQ(O()->fadeLevel, 255);
  S().raceProgress = 0;
  EXPECT_EQ(step(rise + 99 * 50), 3);
}

// Two notices at once: the first shows 180 frames from its arrival, the
// second waits from the next update and cuts the first to 60, then shows
// 180; the queue wraps at its capacity; an unterminated text is drawn as its
// 16 bytes.
TEST_F(OnlineRaceHudTest, MessagesShowInTurnAndTheQueueWraps) {
  MakeQueue(3);
  M().events.readIndex = 2;
  M().events.writeIndex = 2;
  Push(1, "FIRSTNAME");
  Push(3, "ABCDEFGHIJKLMNOP");  // at record 0: the write wrapped
  EXPECT_EQ(M().events.writeIndex, 1);
  std::vector<int32_t> shown_kind;
  for (int frame = 0; frame < 260; ++frame) {
    game::UpdateOnlineMessages(hud_);
    shown_kind.push_back(O()->messageShown == 1 ? int32_t(O()->current.code) : 0);
    if (frame == 0) {
      EXPECT_EQ(O()->messageFrames, 180);
      EXPECT_EQ(O()->waitingHeld, 0);
    }
    if (frame == 1) {
      EXPECT_EQ(O()->waitingHeld, 1);
      EXPECT_EQ(O()->messageFrames, 60);
      EXPECT_EQ(M().events.readIndex, 1) << "read wrapped to record 0 and took it";
    }
  }
  // Frames 0..60 the first (60 more after the cut at frame 1), 61..240 the
  // second, then none.
  EXPECT_EQ(shown_kind[60], 1);
  EXPECT_EQ(shown_kind[61], 3);
  EXPECT_EQ(shown_kind[240], 3);
  EXPECT_EQ(shown_kind[241], 0);
  // The unterminated text, drawn while shown, ends at its 16 bytes (the
  // waiting record's letters after it are not read).
  LoadFont();
  O()->messageShown = 1;
  O()->waiting.code = 0x41424344;
  game::DrawOnlineRaceMessage(hud_);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].id, 13001038);
  EXPECT_EQ(texts_[0].slot, "ABCDEFGHIJKLMNOP");
  // Kinds outside 1 to 3 draw nothing.
  O()->current.code = 4;
  game::DrawOnlineRaceMessage(hud_);
  EXPECT_EQ(texts_.size(), 1u);
}

TEST_F(OnlineRaceHudTest, AQueueOutOfRangeReadsAsEmpty) {
  const uint32_t out = Heap(20);
  const struct {
    int32_t read, write, capacity;
  } cases[] = {{5, 1, 3}, {-1, 1, 3}, {0, 1, 0}, {1, 2, -4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    MakeQueue(3);
    M().events.readIndex = c.read;
    M().events.writeIndex = c.write;
    M().events.capacity = c.capacity;
    EXPECT_EQ(game::PopOnlineMessage(manager_ + 4, out), -1);
    EXPECT_EQ(M().events.readIndex, c.read);
  }
  MakeQueue(2);
  Push(2, "X");
  EXPECT_EQ(game::PopOnlineMessage(manager_ + 4, out), 1);
  EXPECT_EQ(ReadBE<int32_t>(out), 2);
  EXPECT_EQ(game::PopOnlineMessage(manager_ + 4, out), -1);
}

// The result table: hidden before the fade's state 2; then the title, and
// per finished player (car word +196 = 1, a time above 0) the label, the
// first's time as minutes, seconds and thousandths, the others' differences
// as seconds and thousandths, the flag and the name.
TEST_F(OnlineRaceHudTest, TheResultTableFormatsTheFirstTimeAndTheDifferences) {
  auto& times = game::Results().resultTimes;
  times[0] = 3 * 83456;          // 1:23.456
  times[1] = 3 * 83456 + 1500;   // +0.500
  times[2] = 3 * 83456 + 3 * 61000;  // +1.000: no minutes
  times[3] = 3 * 83456 - 300;    // -0.100: a negative difference stays bounded
  for (int i = 0; i < kCars; ++i) WriteBE<int32_t>(cars_[kCars - 1 - i] + 196, 1);
  game::PlayerRecordAt(Remote(1)).flagA = 1;  // car 2, race order 1
  O()->titleText = 555;
  for (const int32_t state : {0, 1}) {
    O()->fadeState = state;
    game::DrawOnlineResults(hud_);
  }
  EXPECT_TRUE(texts_.empty());
  O()->fadeState = 2;
  O()->fadeLevel = 128;
  game::DrawOnlineResults(hud_);
  std::vector<std::string> strings;
  std::vector<int32_t> ids;
  std::vector<std::string> names;
  for (const TextCall& t : texts_) {
    if (t.id == -1) {
      strings.push_back(t.text);
      EXPECT_EQ(t.flags, 3u);
    } else {
      ids.push_back(t.id);
    }
    if (t.id == game::kOnlineNameText) names.push_back(t.slot);
  }
  EXPECT_EQ(strings, (std::vector<std::string>{"1:23.456", "+0.500", "+1.000", "+0.-100"}));
  EXPECT_EQ(ids, (std::vector<int32_t>{555, 10001005, 5001002, 10001006, 3062001, 5001002, 10001007, 5001002, 10001008,
                                       5001002}));
  // Each row's name in text slot 0 when its text is drawn.
  EXPECT_EQ(names, (std::vector<std::string>{"P2", "P1", "P0", "LOCAL"}));
  // A player not finished or without a time is left out.
  texts_.clear();
  WriteBE<int32_t>(cars_[2] + 196, 0);
  times[2] = 0;
  game::DrawOnlineResults(hud_);
  EXPECT_EQ(Ids(game::kDrawTextByIdScaledAddress), (std::vector<int32_t>{555, 10001005, 5001002, 10001008, 5001002}));
}

using OnlineRaceHudClassTest = vk8test::RaceHudClassTest<OnlineRaceHudTest, game::kOnlineRaceHudClassTable>;

TEST_F(OnlineRaceHudClassTest, TheResetBuildsTheViewWordsSetAndTheReleaseFreesItWhateverTheWordSaysThen) {
  WriteBE<uint32_t>(game::kViewedCarIndex, 2);
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view);
    S().presetRun = view;
    O()->leaderNames[1] = 0x1234;
    O()->messageShown = 1;
    O()->messageFrames = 9;
    O()->fadeState = 3;
    EXPECT_EQ(game::ResetOnlineRaceHud(hud_), 0);
    EXPECT_EQ(H()->viewedIndex, 2);
    EXPECT_EQ(H()->viewedCar, cars_[2]);
    EXPECT_EQ(O()->leaderNames[1], 0u);
    EXPECT_EQ(O()->messageShown, 0);
    EXPECT_EQ(O()->messageFrames, 0);
    EXPECT_EQ(O()->fadeState, 0);
    EXPECT_EQ(H()->gaugeLayout != 0, view == 0);
    EXPECT_EQ(H()->statusElement != 0, view != 0);
    for (const uint32_t item : {uint32_t(H()->itemA), uint32_t(H()->itemB), uint32_t(H()->spriteSet),
                                uint32_t(H()->itemC), uint32_t(H()->itemD), uint32_t(H()->entrantList),
                                uint32_t(H()->lapPanel), uint32_t(H()->positionItem)}) {
      EXPECT_NE(item, 0u);
    }
    const std::vector<uint32_t> made = MadeMembers();
    S().presetRun = 1 - view;
    EXPECT_EQ(game::ReleaseOnlineRaceHud(hud_), 0);
    for (const uint32_t block : made) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << block;
    EXPECT_EQ(MadeMembers(), std::vector<uint32_t>{});
  }
}

TEST_F(OnlineRaceHudClassTest, ThePausedUpdateStepsNothingAndTheDrawStillRuns) {
  game::ResetOnlineRaceHud(hud_);
  MakeQueue(4);
  Push(2, "LEFT");
  const uint32_t game_object = Heap(64);
  WriteBE<uint32_t>(game::kGameObjectPointer, game_object);
  WriteBE<uint8_t>(game_object + 16, 1);
  const int32_t ticks = H()->clock.ticks;
  EXPECT_EQ(game::UpdateOnlineRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, ticks);
  EXPECT_EQ(O()->messageShown, 0);
  EXPECT_EQ(O()->leaderNames[0], 0u);
  game::DrawOnlineRaceHud(hud_);
  EXPECT_FALSE(drawn_.empty());
  WriteBE<uint8_t>(game_object + 16, 0);
  EXPECT_EQ(game::UpdateOnlineRaceHud(hud_), 0);
  EXPECT_EQ(H()->clock.ticks, ticks + 50);
  EXPECT_EQ(O()->messageShown, 1);
  EXPECT_EQ(O()->current.code, 2);
  EXPECT_EQ(Name(O()->leaderNames[0]), "P2");
  texts_.clear();
  game::DrawOnlineRaceHud(hud_);
  EXPECT_EQ(texts_.back().id, 13001040);
  game::ReleaseOnlineRaceHud(hud_);
}

// What the draw shows by the view word and the view flags: with normal views
// the main element, gauges and lap panel with the leader board; in the
// one-view race the map page (bit 0x20000), the main and status elements
// with the leader board (bit 0x80000) or only the message line.
TEST_F(OnlineRaceHudClassTest, TheDrawFollowsTheViewWordAndFlags) {
  S().presetRun = 1;
  game::ResetOnlineRaceHud(hud_);
  game::RefreshLeaderBoard(hud_);
  O()->messageShown = 1;
  O()->current.code = 1;
  const uint32_t main = game::HudMainElement(hud_), map = hud_ + uint32_t(offsetof(RaceHudBase, mapElement));
  const uint32_t status = H()->statusElement;
  const struct {
    int32_t view;
    uint32_t flags;
    std::vector<uint32_t> drawn;
    bool board, page;
  } cases[] = {
      {1, 0x20000, {map}, false, true},
      {1, 0x80000, {main, status}, true, false},
      {1, 0, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    S().presetRun = c.view;
    WriteBE<uint32_t>(game::kViewSetupFlags, c.flags);
    drawn_.clear();
    texts_.clear();
    game::DrawOnlineRaceHud(hud_);
    EXPECT_EQ(drawn_, c.drawn);
    const auto labels = Ids(game::kDrawTickerTextAddress);
    EXPECT_EQ(!labels.empty(), c.board);
    const auto ids = Ids(game::kDrawTextByIdScaledAddress);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 13001039) << "the message line last";
    if (c.page) {
      EXPECT_EQ(ids, (std::vector<int32_t>{11001003, 5001002, 3002009, 11003003, 3002015, 11003005, 13001039}));
      EXPECT_EQ(texts_[1].slot, "LOCAL");
    }
  }
  game::ReleaseOnlineRaceHud(hud_);
}

// A race of frames as the race controller runs the HUD, through the class
// table (2 at the start, 3 and 4 each frame): the board's labels every
// frame; the first notice at once, cut to 60 frames when the second arrives,
// the second for 180; the race over at frame 10, the result table from the
// frame the 120 frames' wait ends (130) with the finished players' rows.
TEST_F(OnlineRaceHudClassTest, ARaceOfFramesShowsTheBoardTheNoticesAndThenTheResults) {
  MakeQueue(4);
  for (int i = 0; i < kCars; ++i) WriteBE<int32_t>(cars_[i] + 196, 1);
  game::Results().resultTimes[0] = 3 * 90000;
  game::Results().resultTimes[1] = 3 * 91000;
  const uint32_t hud = hud_;
  rex::CallGuest(game::VirtualRoutine(hud, game::kRaceHudResetSlot), hud);
  Push(1, "JOINER");
  Push(2, "LEAVER");
  std::vector<int32_t> message;  // the notice drawn (its text id), 0 none
  std::vector<int> results, labels;
  for (int f = 0; f < 260; ++f) {
    if (f == 10) S().raceProgress = 2;
    S().raceClock = S().raceClock + 50;
    texts_.clear();
    rex::CallGuest(game::VirtualRoutine(hud, 3), hud);
    rex::CallGuest(game::VirtualRoutine(hud, 4), hud);
    int32_t shown = 0;
    int rows = 0;
    for (const TextCall& t : texts_) {
      if (t.id >= 13001038 && t.id <= 13001040) shown = t.id;
      if (t.routine == game::kDrawTextByIdScaledAddress && t.id >= 10001005 && t.id <= 10001020) ++rows;
    }
    message.push_back(shown);
    results.push_back(rows);
    labels.push_back(int(Ids(game::kDrawTickerTextAddress).size()));
  }
  EXPECT_EQ(message[0], 13001039);
  EXPECT_EQ(message[60], 13001039);
  EXPECT_EQ(message[61], 13001040);
  EXPECT_EQ(message[240], 13001040);
  EXPECT_EQ(message[241], 0);
  EXPECT_EQ(results[129], 0);
  EXPECT_EQ(results[130], 2) << "the two players with a time";
  EXPECT_EQ(results[259], 2);
  // Three named rows, a label and its shadow each.
  EXPECT_EQ(labels[0], 6);
  EXPECT_EQ(labels[259], 6);
  EXPECT_EQ(O()->fadeState, 3);
  rex::CallGuest(game::VirtualRoutine(hud, game::kRaceHudReleaseSlot), hud);
  EXPECT_EQ(MadeMembers(), std::vector<uint32_t>{});
}

}  // namespace
