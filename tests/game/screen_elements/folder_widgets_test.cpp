// The game folder's HUD widget element: each widget class attaches to the
// element built from the folder's widget members (its binding routine finds
// its group by name), a time, a race board slot and a map marker on the
// folder's course map row are shown with the image data's tables.
#include <string>

#include "game/screen_elements/hud_widgets.h"
#include "game/support/system_imports.h"
#include "course_scene.h"
#include "hud_layouts.h"
#include "layout_test.h"

namespace {

using Flags = std::vector<uint32_t>;

class FolderWidgetsTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    PrepareLayoutSource();
    fakes_.Add(game::kXGetLanguageAddress, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; });
    const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
    const uint32_t count = uint32_t(p.widget_sprites.size() / game::kSpriteEntrySize);
    element_ = Next(sizeof(game::ScreenElement));
    game::InitElementSpriteList(element_, HeapCopy(p.widget_sprites).address, int32_t(count), texture_table_);
    const HeapBlock names = HeapCopy(p.widget_names);
    ASSERT_EQ(game::BindElementData(element_, names.address, names.size), 0);
    rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->courseMapTable = HeapCopy(p.course_maps).address;
  }
  void TearDown() override {
    game::ReleaseElementEntries(element_);
    game::ReleaseElementBuffers(element_);
    LayoutTest::TearDown();
  }
  int32_t First(const char* group) { return game::FindElementEntryByName(element_, Name(group)); }
  // A widget of `size` bytes whose class binds positions to entries of the
  // group: first + offsets[p].
  uint32_t Widget(uint32_t size, const char* group, std::vector<int32_t> offsets) {
    const int32_t first = First(group);
    const uint32_t bind = fakes_.AddAnywhere([first, offsets](rex::PPCContext& ctx, uint8_t* base) {
      for (std::size_t p = 0; p < offsets.size(); ++p) {
        rex::Store<int32_t>(base, uint32_t(ctx.r3.u64) + 8 + 4 * uint32_t(p), first + offsets[p]);
      }
      ctx.r3.u64 = 0;
    });
    const uint32_t table = Next(8);
    WriteBE<uint32_t>(table + 4, bind);
    const uint32_t w = Heap(size);
    WriteBE<uint32_t>(w, table);
    return w;
  }
  rex::GuestRef<game::SpriteEntry> E(int32_t i) const { return game::ElementEntry(element_, i); }
  // The digit an entry shows: the image data's digit rows are the atlas's
  // 16-texel digit cells.
  int32_t Digit(int32_t i) const { return int32_t(E(i)->u[0]) / 16; }

  uint32_t element_ = 0;
};

TEST_F(FolderWidgetsTest, TheWidgetGroupsAreAllInTheElement) {
  int32_t first = 0;
  for (const auto& g : gamefolder::kHudWidgetGroups) {
    EXPECT_EQ(First(g.name), first) << g.name;
    first += g.count;
  }
  EXPECT_EQ(int32_t(game::Element(element_)->entryCount), first);
}

TEST_F(FolderWidgetsTest, ATimeShowsInTheTimeDisplayAndTheLapTable) {
  const uint32_t time = Widget(sizeof(game::TimeDisplay), "time", {0, 1});
  EXPECT_EQ(game::AttachTimeDisplayA(time, element_), 0);
  const int32_t t = First("time");
  game::SetTimeDigits(time, 183 * 3000 + 456 * 3);
  std::vector<int32_t> digits;
  for (int32_t i = 1; i <= 7; ++i) digits.push_back(Digit(t + i));
  EXPECT_EQ(digits, (std::vector<int32_t>{0, 3, 0, 3, 4, 5, 6}));

  const uint32_t laps = Widget(sizeof(game::LapTimeTable), "laps", {0, 1, 10, 19});
  EXPECT_EQ(game::AttachLapTimeTable(laps, element_), 0);
  const int32_t l = First("laps");
  EXPECT_EQ(Digit(l + 1), 13);  // the no-time mark
  game::SetLapTimeValue(laps, 0, 180000);
  EXPECT_EQ(Digit(l + 2), 1);
  game::HighlightLapRow(laps, 0);
  EXPECT_EQ(float(E(l + 2)->green), 0.0f);

  const uint32_t numbers = Widget(32, "numbers", {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(game::AttachTwoNumberDisplay(numbers, element_), 0);
  game::SetTwoNumbers(numbers, 3, 12);
  const int32_t n = First("numbers");
  EXPECT_EQ(Digit(n + 5), 3);
  EXPECT_EQ(Digit(n + 3), 2);
  EXPECT_EQ(E(n + 4)->visible, 0u);

  const uint32_t icons = Widget(24, "icons", {0, 1, 2, 3});
  EXPECT_EQ(game::AttachFourIconWidget(icons, element_), 0);
  const int32_t c = First("icons");
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(E(c + i)->visible, 0u) << i;
}

TEST_F(FolderWidgetsTest, ARaceBoardSlotShowsItsTotal) {
  const uint32_t board = Widget(sizeof(game::RaceBoard) + 4, "board", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(game::AttachPlayerRaceBoard(board, element_, 0), 0);
  game::UpdateRaceBoardSlot(board, 0, 0, 0, 100, 100, 50, 0);
  game::ShowRaceBoardSlot(board, 0);
  const int32_t b = First("board");
  // A total of 250 (two full boost bars and half of the third) fills five
  // sixths of the 16-pixel bar.
  EXPECT_NEAR(float(E(b + 2)->x[1]) - float(E(b + 2)->x[0]), 16.0f * 250 / 300, 0.01f);
  // 100 and 200 passed: marks 0 and 1 flash.
  EXPECT_EQ(ReadBE<uint8_t>(board + 824), 1);
  EXPECT_EQ(ReadBE<uint8_t>(board + 825), 1);
  EXPECT_EQ(ReadBE<uint8_t>(board + 826), 0);
  EXPECT_EQ(E(b + 1)->visible, 0u);
}

TEST_F(FolderWidgetsTest, AMapMarkerLandsOnTheCoursesMap) {
  const uint32_t map = Heap(sizeof(game::MapWidget));
  game::InitMapWidget(map);
  const uint32_t table = Next(8);
  WriteBE<uint32_t>(table + 4, rex::HostRoutineAddress<&game::BindMapWidgetEntries>());
  WriteBE<uint32_t>(map, table);
  EXPECT_EQ(game::AttachMapWidget(map, element_, Name(gamefolder::kHudCourseCode), 0), 0);
  const int32_t markers = First("markers");
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(E(markers + i)->visible, 0u) << i;
  // The world's centre maps to the picture's centre, (1164, 104).
  game::PlaceMapMarker(map, 1, 2, 1, 0, 0, 0);
  const int32_t slot1 = markers + 15;
  EXPECT_EQ(float(E(slot1)->x[0]), 1160.0f);
  EXPECT_EQ(float(E(slot1)->y[0]), 100.0f);
  EXPECT_EQ(E(slot1)->visible, 1u);
  // Half the map row's span to the right (in the grid units of the cars'
  // positions): the picture's right edge.
  game::PlaceMapMarker(map, 1, 2, 1, gamefolder::kCourseMapWorldSpan * gamefolder::kFolderCourseScale / 2, 0, 0);
  EXPECT_FLOAT_EQ(float(E(slot1)->x[0]), 1224.0f);
}

}  // namespace
