// The game folder's HUD layout package: a layout of each of its four keys
// (kinds 0 to 3) builds from its members, shows its number, digit choice,
// flag and colours, runs a frame of its gauges and is destroyed, leaving
// the texture group empty and every block it owned freed.
#include <algorithm>
#include <set>

#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/scene/texture_registry.h"
#include "hud_layouts.h"
#include "image_files.h"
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

    // One frame as the HUD classes run it.
    game::ApplyElementColours(layout, 1);
    game::ApplyElementValue(layout, 75.0f);
    game::TransformElementSprites(layout, 75.0f);
    game::SetElementNumber(layout, 123);
    game::SelectElementDigit(layout, 2);
    game::ApplyElementState(layout, 1, 1);
    game::SetFlagEntryVisible(layout, 1);
    EXPECT_EQ(float(At(layout, 0)->green), 64.0f * ReadBE<float>(game::kLayoutColourScale))
        << "colour set 1 on the digits";
    if (kind != 3) {
      EXPECT_EQ((std::vector<int32_t>{At(layout, 0)->u[0], At(layout, 1)->u[0], At(layout, 2)->u[0]}),
                (std::vector<int32_t>{16, 32, 48}))
          << kind << ": 1, 2, 3 from the digit cells";
    } else {
      EXPECT_NE(int32_t(Record<game::SlidePanelState>(l->slideBlock)->remaining[2]), 0) << "the units roll";
    }
    EXPECT_EQ(uint32_t(At(layout, 9)->visible), 1u) << "the flag";
    // The needle layouts' anchors and curves: both anchors, curve A for
    // every mode, curve B in mode 1 only.
    EXPECT_EQ(int32_t(l->needleCount), kind == 1 ? 0 : 2) << kind;
    EXPECT_EQ(int32_t(l->mainMapCount), kind == 1 ? 0 : 1) << kind;
    EXPECT_EQ(int32_t(l->secondMapCount), 0) << kind;
    if (kind == 0) {
      // 75 of 8000 turns the digits' first sprite by 1.7 degrees.
      EXPECT_NE(float(At(layout, 0)->y[1]), 600.0f);
      EXPECT_NE(float(At(layout, 0)->x[0]), 1000.0f);
    }
    if (kind == 1) {
      // Mode 1 chooses group E (entries 6, 7) and bars in group J (12, 13):
      // 75 lights 2 full steps of 25, then (75 - 50) / 50 = 0.
      EXPECT_EQ(uint32_t(At(layout, 7)->visible), 1u);
      EXPECT_EQ(uint32_t(At(layout, 12)->visible), 1u);
      EXPECT_EQ(uint32_t(At(layout, 13)->visible), 1u);
    } else {
      EXPECT_EQ(int32_t(At(layout, 4)->u[0]), 16) << kind << ": choice cell 2 (slot 18)";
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

// The texels (R, G, B, A) of the one PNG file a texture list carries.
std::vector<uint8_t> ListAtlas(const std::vector<uint8_t>& list, uint32_t& width, uint32_t& height) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto at = std::search(list.begin(), list.end(), std::begin(kPngSignature), std::end(kPngSignature));
  return vk8test::DecodePng(std::vector<uint8_t>(at, list.end()), width, height);
}

// The atlases' digit cells carry the digits' shapes in their alpha: cell d
// of the top band (and of the choice band under it) is partly covered, partly
// clear, no two cells alike, and the 0 has a clear centre.
TEST(FolderHudAtlas, TheDigitCellsHoldTheDigitsAsAlphaCoverage) {
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  for (const std::vector<uint8_t>* list : {&p.list_all, &p.list_modes02}) {
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ListAtlas(*list, width, height);
    ASSERT_EQ(width, 256u);
    ASSERT_EQ(height, 256u);
    constexpr uint32_t kW = gamefolder::kDigitCellWidth, kH = gamefolder::kDigitCellHeight;
    auto alpha = [&](uint32_t x, uint32_t y) { return texels[(std::size_t(y) * width + x) * 4 + 3]; };
    for (uint32_t band = 0; band < 2; ++band) {
      std::set<std::vector<uint8_t>> shapes;
      for (uint32_t d = 0; d < 10; ++d) {
        std::vector<uint8_t> cell;
        for (uint32_t y = 0; y < kH; ++y) {
          for (uint32_t x = 0; x < kW; ++x) cell.push_back(alpha(kW * d + x, kH * band + y));
        }
        const auto covered = std::count_if(cell.begin(), cell.end(), [](uint8_t a) { return a >= 128; });
        const auto clear = std::count(cell.begin(), cell.end(), uint8_t{0});
        EXPECT_GT(covered, 8) << "band " << band << " digit " << d;
        EXPECT_GT(clear, std::ptrdiff_t(kW * kH / 2)) << "band " << band << " digit " << d;
        shapes.insert(cell);
      }
      EXPECT_EQ(shapes.size(), 10u) << "band " << band;
      EXPECT_EQ(alpha(kW / 2, kH * band + kH / 2), 0) << "the centre of the 0 in band " << band;
    }
  }
}

}  // namespace
