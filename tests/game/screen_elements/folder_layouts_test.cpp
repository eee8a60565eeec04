// The game folder's HUD layout package: a layout of each of its four keys
// (kinds 0 to 3) builds from its members, shows its number, digit choice,
// flag and colours, runs a frame of its gauges and is destroyed, leaving
// the texture group empty and every block it owned freed.
#include <algorithm>
#include <set>

#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/scene/texture_registry.h"
#include "course_scene.h"
#include "game/screen_elements/hud_atlas.h"
#include "hud_layouts.h"
#include "folder_atlas.h"
#include "layout_test.h"

namespace {

using game::Layout;

class FolderLayoutsTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    PrepareLayoutSource();
    const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
    auto s = rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
    s->spriteBlock = HeapCopy(p.sprites).address;
    s->spriteBlockSize = uint32_t(p.sprites.size());
    const HeapBlock names = HeapCopy(p.names);
    s->namedEntryBlock = names.address;
    s->namedEntryBlockSize = names.size;
    s->textureListAll = HeapCopy(p.list_all).address;
    s->textureListModes02 = HeapCopy(p.list_modes02).address;
    s->textureListMode1 = HeapCopy(p.list_mode1).address;
    s->kindTable = HeapCopy(p.kinds).address;
    s->colourTable = HeapCopy(p.colours).address;
    s->rectTable = HeapCopy(p.rects).address;
    s->barStepTable = HeapCopy(p.bars).address;
    s->gaugeMapTable = HeapCopy(p.curves).address;
    s->needleTable = HeapCopy(p.anchors).address;
  }
};

TEST_F(FolderLayoutsTest, EachKindBuildsShowsItsValuesRunsAFrameAndIsDestroyed) {
  for (int32_t kind = 0; kind < 4; ++kind) {
    const int32_t mode = kind == 1 ? 1 : 0;
    const uint32_t layout = Next(sizeof(game::ScreenLayout));
    game::InitScreenLayout(layout);
    game::CreateScreenLayoutFromData(layout, Name(gamefolder::kHudLayoutKeys[kind]), mode);
    auto l = Layout(layout);
    ASSERT_EQ(int32_t(l->head.entryCount), gamefolder::kHudSprites) << kind;
    EXPECT_EQ(uint32_t(l->kind), uint32_t(kind));
    EXPECT_NE(uint32_t(l->valueHandler), 0u) << kind;
    EXPECT_EQ(game::GetTextureGroupCount(5), 2u) << kind;
    for (int32_t t = 0; t < 2; ++t) EXPECT_NE(ReadBE<uint32_t>(l->textureTable + 4 * uint32_t(t)), 0u) << kind;
    const auto first = [&](const char* group) { return game::FindElementEntryByName(layout, Name(group)); };
    const int32_t digits = first("digits"), flag = first("flag");

    // One frame as the HUD classes run it.
    const auto needle = At(layout, first("needle"));
    const float tip_x = needle->x[0], tip_y = needle->y[0];
    game::ApplyElementColours(layout, 1);
    game::ApplyElementValue(layout, 4000.0f);
    game::TransformElementSprites(layout, 75.0f);
    game::SetElementNumber(layout, 123);
    game::SelectElementDigit(layout, 2);
    game::ApplyElementState(layout, 1, 1);
    game::SetFlagEntryVisible(layout, 1);
    EXPECT_EQ(float(At(layout, digits)->green), 64.0f * ReadBE<float>(game::kLayoutColourScale))
        << "colour set 1 on the digits";
    if (kind != 3) {
      EXPECT_EQ((std::vector<int32_t>{At(layout, digits)->u[0], At(layout, digits + 1)->u[0],
                                      At(layout, digits + 2)->u[0]}),
                (std::vector<int32_t>{16, 32, 48}))
          << kind << ": 1, 2, 3 from the glyph cells";
    } else {
      EXPECT_NE(int32_t(Record<game::SlidePanelState>(l->slideBlock)->remaining[2]), 0) << "the units roll";
    }
    EXPECT_EQ(uint32_t(At(layout, flag)->visible), 1u) << "the flag";
    // The needle layouts' anchors and curves: both anchors, curve A for
    // every mode, curve B in mode 1 only.
    EXPECT_EQ(int32_t(l->needleCount), kind == 1 ? 0 : 2) << kind;
    EXPECT_EQ(int32_t(l->mainMapCount), kind == 1 ? 0 : 1) << kind;
    EXPECT_EQ(int32_t(l->secondMapCount), 0) << kind;
    if (kind == 0) {
      // Half the dial's scale points the needle straight up: it turns about
      // its bottom middle, which stays; from 0 its tip leans left.
      EXPECT_NEAR(float(needle->x[0]), tip_x, 0.01f);
      EXPECT_NEAR(float(needle->y[0]), tip_y, 0.01f);
      game::ApplyElementValue(layout, 0.0f);
      EXPECT_LT(float(needle->x[0]), tip_x - 30.0f) << "the needle's top left corner, turned left";
      // The bottom edge's middle: the pivot, the dial's centre.
      EXPECT_NEAR((float(needle->x[2]) + float(needle->x[3])) / 2, 1184.0f, 0.01f);
      EXPECT_NEAR((float(needle->y[2]) + float(needle->y[3])) / 2, 624.0f, 0.01f);
    }
    if (kind == 1) {
      // Mode 1 chooses group E and bars in group J: 75 lights 2 full steps
      // of 25, then (75 - 50) / 50 = 0.
      EXPECT_EQ(uint32_t(At(layout, first("choice1") + 1)->visible), 1u);
      EXPECT_EQ(uint32_t(At(layout, first("rects1"))->visible), 1u);
      EXPECT_EQ(uint32_t(At(layout, first("rects1") + 1)->visible), 1u);
    } else {
      EXPECT_EQ(int32_t(At(layout, first("choice"))->u[0]), 32) << kind << ": gear 2's cell (slot 18)";
    }

    std::vector<uint32_t> owned;
    for (uint32_t offset : {4u, 16u, 32u, 48u, 56u, 60u, 464u, 468u, 476u, 484u, 492u, 500u, 508u, 512u}) {
      if (ReadBE<uint32_t>(layout + offset) != 0) owned.push_back(ReadBE<uint32_t>(layout + offset));
    }
    game::DestroyScreenLayout(layout);
    game::DestroyScreenLayoutAndData(layout);
    EXPECT_EQ(game::GetTextureGroupCount(5), 0u) << kind;
    // Every block the layout owned is freed and its word cleared.
    for (uint32_t offset : {4u, 16u, 32u, 48u, 56u, 60u, 464u, 468u, 476u, 484u, 492u, 500u, 508u, 512u}) {
      EXPECT_EQ(ReadBE<uint32_t>(layout + offset), 0u) << kind << " word " << offset;
    }
    for (uint32_t block : owned) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << kind << std::hex << " " << block;
  }
}

// The atlases are painted as the HUD atlas plan says: each glyph cell holds
// its glyph as alpha cover (partly covered, partly clear, no two alike, the
// 0 with a clear centre), each word's cell is written, the course map's
// ring is covered on the road's middle and clear at its centre and beyond
// the road, the dial's arc, the markers and the race board's marks and
// badges are drawn, and the solid and half-covered squares are as named.
TEST(FolderHudAtlas, TheAtlasHoldsTheGlyphsWordsAndPicturesWhereThePlanNamesThem) {
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  for (const std::vector<uint8_t>* list : {&p.list_all, &p.list_modes02}) {
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = vk8test::ListAtlas(*list, width, height);
    ASSERT_EQ(width, uint32_t(game::kHudAtlasWidth));
    ASSERT_EQ(height, uint32_t(game::kHudAtlasHeight));
    auto alpha = [&](int32_t x, int32_t y) { return texels[(std::size_t(y) * width + std::size_t(x)) * 4 + 3]; };
    auto cover = [&](const game::AtlasCell& c) { return vk8test::AtlasCover(texels, width, height, c); };
    auto covered = [](const std::vector<uint8_t>& cell) {
      return std::count_if(cell.begin(), cell.end(), [](uint8_t a) { return a >= 128; });
    };
    std::set<std::vector<uint8_t>> shapes;
    for (int32_t k = 0; k < 16; ++k) {
      const std::vector<uint8_t> cell = cover(game::HudGlyphCell(k));
      EXPECT_GT(covered(cell), 3) << game::kHudGlyphs[k];
      EXPECT_GT(std::count(cell.begin(), cell.end(), uint8_t{0}), std::ptrdiff_t(cell.size() / 2))
          << game::kHudGlyphs[k];
      shapes.insert(cell);
    }
    EXPECT_EQ(shapes.size(), 16u);
    EXPECT_EQ(alpha(game::kHudGlyphWidth / 2, game::kHudGlyphHeight / 2), 0) << "the centre of the 0";
    for (const game::AtlasWord& word : game::kHudWords) EXPECT_GT(covered(cover(word.cell)), 20) << word.text;
    EXPECT_GT(covered(cover(game::kHudWordLevel.cell)), 10) << game::kHudWordLevel.text;
    // The race board's pictures: each drawn, partly clear, no two alike.
    std::set<std::vector<uint8_t>> board;
    std::vector<game::AtlasCell> board_cells;
    for (int32_t k = 0; k < 4; ++k) board_cells.push_back(game::HudLevelMarkCell(k));
    for (int32_t k = 0; k < game::kHudStatusMarks; ++k) board_cells.push_back(game::HudStatusMarkCell(k));
    for (int32_t k = 0; k < game::kHudBadges; ++k) board_cells.push_back(game::HudBadgeCell(k));
    for (const game::AtlasCell& c : board_cells) {
      const std::vector<uint8_t> cell = cover(c);
      EXPECT_GT(covered(cell), 8) << c.left << "," << c.top;
      EXPECT_GT(std::count(cell.begin(), cell.end(), uint8_t{0}), 8) << c.left << "," << c.top;
      board.insert(cell);
    }
    EXPECT_EQ(board.size(), board_cells.size());
    const game::AtlasCell map = game::kHudMapPicture;
    const float scale = 128.0f / gamefolder::kCourseMapWorldSpan;
    const int32_t road = int32_t((gamefolder::kCourseRoadInner + gamefolder::kCourseRoadOuter) / 2 * scale);
    EXPECT_GT(alpha(map.left + 64 + road, map.top + 64), 128) << "the road";
    EXPECT_EQ(alpha(map.left + 64, map.top + 64), 0) << "the infield";
    EXPECT_EQ(alpha(map.left + 126, map.top + 64), 0) << "beyond the road";
    const game::AtlasCell dial = game::kHudDialPicture;
    EXPECT_EQ(alpha(dial.left + 64, dial.top + 5), 255) << "the arc at its top";
    EXPECT_EQ(alpha(dial.left + 64, dial.top + 64), 0) << "the dial's centre";
    EXPECT_EQ(alpha(dial.left + 64, dial.top + 123), 0) << "the arc is open at the bottom";
    for (int32_t look = 0; look < game::kHudMarkerLooks; ++look) {
      const game::AtlasCell m = game::HudMarkerCell(look);
      EXPECT_EQ(alpha(m.left + 8, m.top + 9), 255) << "marker " << look;
    }
    for (uint8_t a : cover(game::kHudSolidCell)) ASSERT_EQ(a, 255);
    for (uint8_t a : cover(game::kHudShadeCell)) ASSERT_EQ(a, game::kHudShadeCover);
    for (uint8_t a : cover(game::kHudClearCell)) ASSERT_EQ(a, 0);
  }
}

}  // namespace
