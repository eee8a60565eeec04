// The race HUD's instruments: the gauge layout fed from the first player's
// record and car, the meter item from the viewed car, the warning blink both
// share, and the course map sprite set.
#include <bit>
#include <cmath>
#include <limits>

#include "game/screen_elements/screen_layout.h"
#include "race_hud_fixture.h"
#include "table_blocks.h"

namespace {

class HudGaugesTest : public vk8test::RaceHudTest {
 protected:
  static constexpr int32_t kMeterFirst = 20, kMeter2First = 8, kFlagEntry = 3, kNumberFirst = 30;
  void SetUp() override {
    RaceHudTest::SetUp();
    WriteBE<float>(game::kSpeedFactor, 1.0f);
    WriteBE<float>(game::kSpeedFactorAlternative, 2.0f);
    Claim(game::kGaugeBlinkFlag, 2);
    car_ = Heap(4096 + 16);
    P0().car = car_;
    // A layout over the widget entries with a flag entry and both value
    // routines recorded.
    layout_ = Next(sizeof(game::ScreenLayout));
    game::InitScreenLayout(layout_);
    game::InitElementSpriteList(layout_, widget_entries_, kWidgetEntries, texture_table_);
    layout_names_ = HeapCopy(vk8test::NamedEntryBlock({{"flag", kFlagEntry, 1}, {"digits", kNumberFirst, 3}}));
    ASSERT_EQ(game::BindElementData(layout_, layout_names_.address, layout_names_.size), 0);
    game::Layout(layout_)->groupG = game::FindElementEntry(layout_, Name("flag"));
    game::Layout(layout_)->groupA = game::FindElementEntry(layout_, Name("digits"));
    game::Layout(layout_)->valueHandler = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      values_.push_back(float(ctx.f1.f64));
    });
    game::Layout(layout_)->stateHandler = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      states_.push_back({int32_t(ctx.r4.u32), int32_t(ctx.r5.u32)});
    });
    H()->gaugeLayout = layout_;
  }
  void TearDown() override {
    H()->gaugeLayout = 0;
    game::ReleaseElementEntries(layout_);
    game::ReleaseElementBuffers(layout_);
    RaceHudTest::TearDown();
  }
  // The frame count f: ticks 50 f.
  void Frame(int32_t f) { H()->clock.ticks = 50 * f; }

  uint32_t car_ = 0, layout_ = 0;
  HeapBlock layout_names_{};
  std::vector<float> values_;
  std::vector<std::pair<int32_t, int32_t>> states_;
};

TEST_F(HudGaugesTest, TheLayoutsValueRoutinesGetTheFirstPlayersNeedleAndWords) {
  P0().engineMultiple = 0.375f;
  WriteBE<int32_t>(state_ + 824 + 120, 17);
  WriteBE<int32_t>(car_ + 960, -4);
  game::UpdateGaugeLayout(hud_);
  EXPECT_EQ(values_, std::vector<float>{0.375f});
  EXPECT_EQ(states_, (std::vector<std::pair<int32_t, int32_t>>{{17, -4}}));
}

// The layout's second needle set (entry 5 here) turns by the first player's
// load level through the layout's second map: a full level is half a turn
// about the needle's corner 0, none leaves it as its base quad lies.
TEST_F(HudGaugesTest, TheSecondNeedleFollowsTheFirstPlayersLoadLevel) {
  auto l = game::Layout(layout_);
  const uint32_t map = Next(16);
  PutFloats(map, {0, 1, 0, 180});
  l->secondMap = map;
  l->secondMapCount = 1;
  l->secondNeedle = 1;
  const uint32_t needle = Next(16);
  WriteBE<int32_t>(needle, 5);
  WriteBE<uint8_t>(needle + 4, 1);  // the second set
  PutFloats(needle + 8, {0, 0});
  l->needles = needle;
  l->needleCount = 1;
  const auto base = game::ElementBaseQuad(layout_, 5);
  const auto entry = game::ElementEntry(layout_, 5);
  for (const float level : {0.0f, 1.0f}) {
    SCOPED_TRACE(level);
    P0().loadLevel = level;
    game::UpdateGaugeLayout(hud_);
    for (int k = 0; k < 4; ++k) {
      const float x = base->x[0], y = base->y[0];
      const float want_x = level == 0 ? float(base->x[k]) : 2 * x - float(base->x[k]);
      const float want_y = level == 0 ? float(base->y[k]) : 2 * y - float(base->y[k]);
      EXPECT_NEAR(float(entry->x[k]), want_x, 1e-3) << "corner " << k;
      EXPECT_NEAR(float(entry->y[k]), want_y, 1e-3) << "corner " << k;
    }
  }
}

TEST_F(HudGaugesTest, TheSpeedShowsTruncatedOnTheLayoutsNumberAndNaNShowsZeros) {
  // The layout's digit slots: digit d shows our row 200 + d.
  for (int32_t d = 0; d < 10; ++d) Row(game::LayoutSlot(layout_, 7 + d), 200 + d, kOwnTop);
  const struct {
    float speed;
    std::vector<int32_t> rows;
  } cases[] = {
      {123.9f, {201, 202, 203}},                                 // truncated
      {1234.5f, {202, 203, 204}},                                // the last three digits
      {7.0f, {200, 200, 207}},
      {std::numeric_limits<float>::quiet_NaN(), {200, 200, 200}},  // -2^31: no digit below 0
      {-5.5f, {200, 200, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    P0().speed = c.speed;
    game::UpdateGaugeLayout(hud_);
    EXPECT_EQ(RowsFrom(kNumberFirst, 3), c.rows);
  }
}

TEST_F(HudGaugesTest, AWarningShowsAtOnceThenBlinksEightFramesOffEightOn) {
  WriteBE<uint32_t>(car_ + 704, 1);
  // Starting at frame 8 (tick 400): shown although bit 3 is set.
  std::vector<uint32_t> shown;
  for (int32_t f = 8; f < 24; ++f) {
    Frame(f);
    game::UpdateGaugeLayout(hud_);
    shown.push_back(W(kFlagEntry)->visible);
  }
  std::vector<uint32_t> expected(16, 1);
  for (int32_t f = 9; f < 16; ++f) expected[std::size_t(f - 8)] = 0;
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ReadBE<uint8_t>(game::kGaugeBlinkFlag), 1);
  // Cleared: hidden at once, the flag byte 0; a new warning at frame 9
  // starts shown.
  WriteBE<uint32_t>(car_ + 704, 0);
  game::UpdateGaugeLayout(hud_);
  EXPECT_EQ(W(kFlagEntry)->visible, 0u);
  EXPECT_EQ(ReadBE<uint8_t>(game::kGaugeBlinkFlag), 0);
  WriteBE<uint32_t>(car_ + 704, 1);
  Frame(9);
  game::UpdateGaugeLayout(hud_);
  EXPECT_EQ(W(kFlagEntry)->visible, 1u);
  game::UpdateGaugeLayout(hud_);
  EXPECT_EQ(W(kFlagEntry)->visible, 0u);
  // The meter's blink has its own byte.
  EXPECT_EQ(ReadBE<uint8_t>(game::kMeterBlinkFlag), 0);
}

class MeterItemTest : public HudGaugesTest {
 protected:
  void SetUp() override {
    HudGaugesTest::SetUp();
    meter_names_ = HeapCopy(vk8test::NamedEntryBlock({{"METER", kMeterFirst, 12}, {"METER2", kMeter2First, 12}}));
    meter_element_ = Next(sizeof(game::ScreenElement));
    game::InitElementSpriteList(meter_element_, widget_entries_, kWidgetEntries, texture_table_);
    ASSERT_EQ(game::BindElementData(meter_element_, meter_names_.address, meter_names_.size), 0);
  }
  void TearDown() override {
    game::ReleaseElementEntries(meter_element_);
    game::ReleaseElementBuffers(meter_element_);
    HudGaugesTest::TearDown();
  }
  uint32_t NewMeter(int32_t side) {
    const uint32_t meter = Heap(sizeof(game::MeterItem));
    WriteBE<uint32_t>(meter, game::kMeterItemClassTable);
    game::AttachNumberBarWidget(meter, meter_element_, uint32_t(side));
    return meter;
  }
  HeapBlock meter_names_{};
  uint32_t meter_element_ = 0;
};

TEST_F(MeterItemTest, TheSideWordPicksTheNameTheEightEntriesHangFrom) {
  for (const auto& [side, e] : {std::pair{0, kMeterFirst}, std::pair{1, kMeter2First}}) {
    SCOPED_TRACE(side);
    auto m = Item<game::MeterItem>(NewMeter(side));
    EXPECT_EQ(m->side, side);
    EXPECT_EQ(m->colourEntry, e);
    EXPECT_EQ((std::vector<int32_t>{m->numberEntries[0], m->numberEntries[1], m->numberEntries[2], m->digitEntry,
                                    m->pictureEntries[0], m->pictureEntries[1], m->warningEntry}),
              (std::vector<int32_t>{e + 3, e + 4, e + 5, e + 8, e + 10, e + 11, e + 9}));
  }
}

TEST_F(MeterItemTest, TheViewedCarsSpeedDigitAndWarningShowOnTheMeter) {
  H()->meterItem = NewMeter(0);
  H()->viewedCar = car_;
  const struct {
    float speed;
    int32_t unit;
    std::vector<int32_t> digits;
  } cases[] = {
      {123.9f, 0, {1, 2, 3}},                                     // truncated
      {123.9f, 1, {2, 4, 7}},                                     // 247.8 at the second factor
      {std::numeric_limits<float>::quiet_NaN(), 0, {0, 0, 0}},  // -2^31: no digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    WriteBE<float>(car_ + 240, c.speed);
    P0().setupWord884 = c.unit;
    WriteBE<int32_t>(car_ + 664, 4);
    game::UpdateMeterItem(hud_);
    EXPECT_EQ(RowsFrom(kMeterFirst + 5, 3), c.digits);
    EXPECT_EQ(RowOf(kMeterFirst + 8), 4);
  }
  // No car record table: the needle entries keep their quads.
  const auto before = WidgetEntryBytes();
  game::UpdateMeterItem(hud_);
  EXPECT_EQ(WidgetEntryBytes(), before);
  // The warning blinks on the meter's own byte.
  WriteBE<uint32_t>(car_ + 704, 1);
  Frame(8);
  game::UpdateMeterItem(hud_);
  EXPECT_EQ(ReadBE<uint8_t>(game::kMeterBlinkFlag), 1);
  EXPECT_EQ(ReadBE<uint8_t>(game::kGaugeBlinkFlag), 0);
}

// The viewed car's record in the car table, found by the car's name text in
// the table's key column (column 0; the table's "key" column holds numbers),
// gives the needle's range: a mark of 6500 on a full scale of 8000. The
// needle is the meter's two-sprite bar (entries e + 3 and e + 4, 16 wide):
// below the mark one sprite stretched to value / full, past it the second
// sprite from the first's end, past the full scale held full. A car the
// table has no record for keeps its needle.
TEST_F(MeterItemTest, TheNeedleRunsOverTheRangeOfTheViewedCarsRecord) {
  PrepareDataRegistry();
  vk8test::TableBlockBuilder cars(game::kCarTableType, 0, 160);
  cars.Column("name", game::kColumnText, 0)
      .Column("key", game::kColumnInt32, 116)
      .Column("mark", game::kColumnInt32, 144)
      .Column("full", game::kColumnInt32, 152);
  cars.Record({"car0", 100, 3000, 4000}).Record({"car1", 101, 6500, 8000});
  const HeapBlock table = HeapCopy(cars.Build());
  ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, table.address, table.size), 1u);
  H()->meterItem = NewMeter(0);
  H()->viewedCar = car_;
  const int32_t lower = kMeterFirst + 3, upper = kMeterFirst + 4;
  const float left = 20.0f * float(lower), upper_left = 20.0f * float(upper);
  WriteBE<uint32_t>(car_ + 32, Name("car1"));
  const struct {
    float value;
    uint32_t upper_shown;
    float lower_right, upper_right;
  } cases[] = {
      {4000.0f, 0, left + 8.0f, 0},                         // half the scale, one sprite
      {6500.0f, 0, left + 13.0f, 0},                        // at the mark: still one
      {7200.0f, 1, left + 13.0f, upper_left + 14.4f},       // past it: the second from the first's end
      {9000.0f, 1, left + 13.0f, upper_left + 16.0f},       // held at the full scale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteBE<float>(car_ + 668, c.value);
    game::UpdateMeterItem(hud_);
    EXPECT_EQ(W(upper)->visible, c.upper_shown);
    EXPECT_FLOAT_EQ(W(lower)->x[1], c.lower_right);
    if (c.upper_shown != 0) {
      EXPECT_FLOAT_EQ(W(upper)->x[0], c.lower_right);
      EXPECT_FLOAT_EQ(W(upper)->x[1], c.upper_right);
    }
  }
  // A car without a record: the needle stays where the last one left it.
  WriteBE<uint32_t>(car_ + 32, Name("car9"));
  WriteBE<float>(car_ + 668, 1000.0f);
  game::UpdateMeterItem(hud_);
  EXPECT_EQ(W(upper)->visible, 1u);
  EXPECT_FLOAT_EQ(W(lower)->x[1], left + 13.0f);
}

// The sprite set takes the map transform of the course whose name the race
// state's word +64 points to (the row of its first two characters).
TEST_F(HudGaugesTest, TheSpriteSetIsAttachedToTheMainElementWithItsCoursesMapAndTheLatchCleared) {
  PrepareRaceHudClass();
  PrepareDataRegistry();
  H()->markerLatch = 1;
  WriteBE<uint32_t>(state_ + 1920, 1);
  WriteBE<uint32_t>(state_ + 64, Name("cr_bay"));
  vk8test::TableBlockBuilder maps(6, 0, 32);
  maps.Column("code", 5, 0).Column("w1", 3, 4).Column("w2", 3, 8).Column("m1", 3, 12).Column("m2", 3, 16);
  maps.Column("o1", 3, 20).Column("o2", 3, 24).Column("rotation", 3, 28);
  const auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
  maps.Record({"xy", bits(1), bits(1), bits(1), bits(1), bits(0), bits(0), bits(0)});
  maps.Record({"cr", bits(80), bits(40), bits(128), bits(64), bits(64), bits(32), bits(0)});
  rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->courseMapTable = HeapCopy(maps.Build()).address;
  game::CreateHudSpriteSet(hud_);
  auto set = Item<game::MapWidget>(H()->spriteSet);
  ASSERT_NE(H()->spriteSet, 0u);
  EXPECT_EQ(set->classTable, game::kMapWidgetClassTable);
  EXPECT_EQ(set->element, main_);
  EXPECT_EQ(set->mirror, 1);
  EXPECT_EQ(H()->markerLatch, 0);
  EXPECT_FLOAT_EQ(set->scaleDivisor1, 80.0f / 128.0f);
  EXPECT_FLOAT_EQ(set->scaleDivisor2, 40.0f / 64.0f);
  EXPECT_FLOAT_EQ(set->mapOrigin2, 32.0f);
  game::ReleaseHudSpriteSet(hud_);
  EXPECT_EQ(H()->spriteSet, 0u);
  game::ReleaseResourceMap();
}

}  // namespace
