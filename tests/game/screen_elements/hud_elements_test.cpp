// The race HUD's elements built from the HUD data table: the status element
// with its meter item, the two course maps with their marker items, their
// releases, and the race HUD layer's step.
#include <cstring>

#include "console/heap.h"
#include "game/hud/layout_tables.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "race_hud_fixture.h"

namespace {

using game::RaceHudBase;

class HudElementsTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    Claim(game::kHudTextureIdsFirst, game::kHudTextureIdsEnd - game::kHudTextureIdsFirst);
    game::WriteHudTextureIdTables();
    ASSERT_EQ(game::InitResourceMap(64), 1u);
    Claim(game::kMapBMenuWord, 4);
  }
  void TearDown() override {
    game::ReleaseResourceMap();
    RaceHudTest::TearDown();
  }
  // Element data in the table: the first `bytes` of the widget entries as
  // sprite records and a layout block naming `names`.
  void SetData(game::HudElementData& data, uint32_t bytes, const std::vector<vk8test::NamedGroup>& names) {
    const auto records = WidgetEntryBytes();
    const HeapBlock sprites = HeapCopy(std::vector<uint8_t>(records.begin(), records.begin() + bytes));
    const HeapBlock layout = HeapCopy(vk8test::NamedEntryBlock(names));
    data.sprites = sprites.address;
    data.spriteBytes = bytes;
    data.layout = layout.address;
    data.layoutBytes = layout.size;
  }
  rex::GuestRef<game::HudLayoutSource> Table() const { return rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource); }
  game::SpriteEntry& Entry(uint32_t element, int32_t i) const { return *game::ElementEntry(element, i); }
  // The row of the count rows an entry shows (their top is 16 x 11).
  int32_t CountRow(uint32_t element, int32_t i) const {
    return int32_t(Entry(element, i).v[0]) == 16 * 11 ? int32_t(Entry(element, i).u[0]) / 16 : -1;
  }
};

TEST_F(HudElementsTest, TheStatusElementTakesItsRecordsLayoutTexturesAndMeter) {
  for (const uint32_t bytes : {0u, 200u, 96u * 12}) {
    SCOPED_TRACE(bytes);
    SetData(Table()->status, bytes, {{"METER", 0, 12}});
    P0().setupWord884 = 1;
    game::CreateStatusElement(hud_);
    const uint32_t element = H()->statusElement;
    ASSERT_NE(element, 0u);
    // A size that is not a multiple of the record is rounded down.
    EXPECT_EQ(game::Element(element)->entryCount, int32_t(bytes / 96));
    ASSERT_NE(H()->statusSprites, 0u);
    EXPECT_NE(H()->statusSprites, Table()->status.sprites);
    // The copy's corners are the data's (the meter's first look changes
    // texels, colours and show bytes only).
    for (uint32_t at = 0; at + 96 <= bytes; at += 96) {
      EXPECT_EQ(std::memcmp(rex::GuestToHost(H()->statusSprites + at), rex::GuestToHost(Table()->status.sprites + at), 32),
                0);
    }
    EXPECT_EQ(game::Element(element)->entries, H()->statusSprites);
    EXPECT_NE(H()->statusTextures, 0u);
    auto meter = Item<game::MeterItem>(H()->meterItem);
    EXPECT_EQ(meter->classTable, game::kMeterItemClassTable);
    EXPECT_EQ(meter->element, element);
    EXPECT_EQ(meter->colourEntry, 0);
    if (bytes == 96u * 12) {
      // The unit picture (entry 10, the first picture): indicator row 3,
      // that of a non-zero unit flag (the indicator rows' top is 16 x 9).
      EXPECT_EQ(int32_t(Entry(element, 10).v[0]), 16 * 9);
      EXPECT_EQ(int32_t(Entry(element, 10).u[0]), 16 * 3);
    }
    game::ReleaseStatusElement(hud_);
    EXPECT_EQ(H()->statusElement, 0u);
    EXPECT_EQ(H()->statusSprites, 0u);
    EXPECT_EQ(H()->statusTextures, 0u);
    console::OperatorDelete(H()->meterItem);
    H()->meterItem = 0;
  }
}

TEST_F(HudElementsTest, TheOnlineRaceHidesTheMetersSecondPicture) {
  SetData(Table()->status, 96 * 12, {{"METER", 0, 12}});
  S().header[15] = 4;
  game::CreateStatusElement(hud_);
  EXPECT_EQ(uint32_t(Entry(H()->statusElement, 11).visible), 0u);
  EXPECT_EQ(uint32_t(Entry(H()->statusElement, 10).visible), 1u);
  game::ReleaseStatusElement(hud_);
}

TEST_F(HudElementsTest, ReleasingWithoutTheElementStillFreesItsCopyAndTextures) {
  const uint32_t copy = console::OperatorNew(96), textures = console::OperatorNew(16);
  H()->statusSprites = copy;
  H()->statusTextures = textures;
  game::ReleaseStatusElement(hud_);
  EXPECT_EQ(H()->statusSprites, 0u);
  EXPECT_EQ(H()->statusTextures, 0u);
  EXPECT_EQ(console::HeapBytesFrom(copy), 0u);
  EXPECT_EQ(console::HeapBytesFrom(textures), 0u);
}

TEST_F(HudElementsTest, CourseMapATakesItsMarkerLookFromTheRaceMode) {
  const struct {
    int32_t mode;
    int32_t count_row;   // position 5's row: 10 for look 1, else 11
    uint32_t pieces;     // positions 3 and 4 shown (look 0 hides them)
  } cases[] = {{4, 10, 1}, {3, 11, 1}, {0, 11, 0}, {10, 11, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetData(Table()->courseMapA, 96 * 8, {});
    S().header[15] = c.mode;
    game::CreateCourseMapA(hud_);
    const uint32_t element = hud_ + uint32_t(offsetof(RaceHudBase, mapElement));
    EXPECT_EQ(game::Element(element)->entryCount, 8);
    EXPECT_NE(H()->mapTextures, 0u);
    auto item = H()->mapMarkerA;
    ASSERT_NE(item, 0u);
    for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * uint32_t(k)), k);
    EXPECT_EQ(CountRow(element, 5), c.count_row);
    EXPECT_EQ(uint32_t(Entry(element, 3).visible), c.pieces);
    // The marker: the viewed car's lap counter + 1 of the race's laps.
    const uint32_t car = Heap(2048);
    H()->viewedCar = car;
    S().laps = 3;
    for (const auto& [counter, row] : {std::pair{-1, 5}, std::pair{1, 6}, std::pair{2, 7}}) {
      WriteBE<int32_t>(car + 1036, counter);
      game::UpdateMapMarkerItemA(hud_);
      EXPECT_EQ(CountRow(element, 6), row) << counter;
    }
    game::ReleaseCourseMapA(hud_);
    EXPECT_EQ(H()->mapMarkerA, 0u);
    EXPECT_EQ(H()->mapTextures, 0u);
    EXPECT_EQ(H()->mapSprites, 0u);
    EXPECT_EQ(game::Element(element)->baseQuads, 0u);
  }
}

TEST_F(HudElementsTest, CourseMapBHidesItsPairWhileTheMenuWordIsFive) {
  for (const int32_t word : {5, 4}) {
    SCOPED_TRACE(word);
    SetData(Table()->courseMapB, 96 * 6, {});
    WriteBE<int32_t>(game::kMapBMenuWord, word);
    game::CreateCourseMapB(hud_);
    const uint32_t element = hud_ + uint32_t(offsetof(RaceHudBase, mapElement));
    const uint32_t item = H()->mapMarkerB;
    ASSERT_NE(item, 0u);
    EXPECT_EQ(ReadBE<uint32_t>(item + 4), element);
    const int32_t expected[6] = {0, 2, 3, 4, 5, 1};
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * uint32_t(k)), expected[k]);
    // Positions 1 and 2 are entries 2 and 3.
    EXPECT_EQ(uint32_t(Entry(element, 2).visible), word == 5 ? 0u : 1u);
    EXPECT_EQ(uint32_t(Entry(element, 3).visible), word == 5 ? 0u : 1u);
    game::ReleaseCourseMapB(hud_);
    EXPECT_EQ(H()->mapMarkerB, 0u);
  }
}

TEST_F(HudElementsTest, TheLayerStepsTheHudsFadeRecord) {
  game::InitElementColourState(hud_ + uint32_t(offsetof(RaceHudBase, fade)));
  game::StartFadeOverlay(hud_ + uint32_t(offsetof(RaceHudBase, fade)), 3000);
  const float before = H()->fade.elapsed;
  EXPECT_EQ(game::StepRaceHudLayer(hud_), 0);
  EXPECT_GT(float(H()->fade.elapsed), before);
  EXPECT_NO_FATAL_FAILURE(game::DrawRaceHudLayer(hud_));
}

}  // namespace
