// The map menu's point visits (records of the registry's event table with
// their progress status) and area levels (bands reached through the links
// of visited points).
#include <gtest/gtest.h>

#include <cstring>

#include "game/data_tables/data_registry.h"
#include "game/front_end/unlock_evaluation.h"
#include "game_folder.h"
#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;

class MapAreas : public MapMenuTest {
 protected:
  static constexpr uint32_t kEvents = kSource + 0x8000;

  void SetUp() override {
    MapMenuTest::SetUp();
    std::memset(rex::GuestToHost(game::MapPointsA), 0, game::kMapMenuFloats - game::MapPointsA);
    // Area 1: point 1 band 2 (linking 1-2, never followed), point 2 band 3
    // linking 4-2, 9-1 and 1-200 (the last two name nothing). Area 2: point
    // 1 band 1, point 2 band 5. Area 3: point 1 band 4, point 2 band 2
    // linking 1-2 and -(2-2). Area 4: point 1 band 3, point 2 band 6.
    Points(1, {2, 3});
    Points(2, {1, 5});
    Points(3, {4, 2});
    Points(4, {3, 6});
    Links(1, 1, {1002});
    Links(1, 2, {4002, 9001, 1200});
    Links(3, 2, {1002, -2002});
    // The registry's event records: (1, 1), (1, 2), (3, 2).
    std::vector<fetest::Event> events = {{.major = 1, .minor = 1}, {.major = 1, .minor = 2}, {.major = 3, .minor = 2}};
    const std::vector<uint8_t> block = fetest::EventBlock(2, events).Build();
    std::memcpy(rex::GuestToHost(kEvents), block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kEvents, uint32_t(block.size())), 1u);
  }
  void Points(int area, std::initializer_list<int> bands) {
    int k = 0;
    for (int band : bands) {
      WriteBE<int32_t>(game::MapPointsA + uint32_t((area - 1) * 111 + k) * 16, band);
      ++k;
    }
    WriteBE<int32_t>(game::MapCountsA + 4 * uint32_t(area - 1), k);
  }
  void Links(int area, int index, std::initializer_list<int32_t> ids) {
    uint32_t at = game::MapPointLinks + uint32_t((area - 1) * 111 + index - 1) * 24;
    for (int32_t id : ids) {
      WriteBE<int32_t>(at, id);
      at += 4;
    }
  }
  void Status(int event, int32_t status) { P().eventStatus[event] = status; }
  std::vector<int32_t> Levels() {
    std::vector<int32_t> levels;
    for (int g = 0; g < 8; ++g) levels.push_back(M().areaLevel[g]);
    return levels;
  }
};

TEST_F(MapAreas, WithoutATableOnlyAreaOneIsThereAndNothingIsVisited) {
  Status(0, 3);
  EXPECT_EQ(game::IsMapPointVisited(kMenu, 1, 1), 0);
  M().mapMode = 0;
  game::ComputeAreaLevels(kMenu);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(int32_t(M().mapMode), 1) << "seven areas unavailable";
}

TEST_F(MapAreas, VisitsAreTheStatusOfTheKeyedRecord) {
  Table({{1, 1, 14, 1}, {3, 1, 14, 1}});
  Status(0, 3);
  EXPECT_EQ(game::IsMapPointVisited(kMenu, 1, 1), 1);
  EXPECT_EQ(game::IsMapPointVisited(kMenu, 1, 2), 0) << "status 0";
  EXPECT_EQ(game::IsMapPointVisited(kMenu, 3, 1), -1) << "no record";
  Status(2, 5);
  EXPECT_EQ(game::IsMapPointVisited(kMenu, 3, 2), 1);
}

TEST_F(MapAreas, LevelsRiseThroughTheLinksOfVisitedPoints) {
  Table({{1, 1, 14, 1}, {3, 1, 14, 1}});
  // Every point with a record visited; area 3's point 1 has none, but
  // areas 3 and 6 collect links anyway.
  Status(0, 3);
  Status(1, 3);
  Status(2, 3);
  game::ComputeAreaLevels(kMenu);
  // Area 1: band 2 raised to 3 by area 3's link to 1-2. Area 2: made 0 as
  // unavailable, then 5 again from area 3's negative link to 2-2. Area 3:
  // its own first band. Area 4: raised to 6 by area 1's link, then found
  // unavailable: 0. The bad links change nothing.
  EXPECT_EQ(Levels(), (std::vector<int32_t>{3, 5, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(int32_t(M().mapMode), 0) << "six areas unavailable";
}

TEST_F(MapAreas, OnlyVisitedPointsFromTheSecondOnAreFollowed) {
  Table({{1, 1, 14, 1}, {3, 1, 14, 1}});
  // Area 1's point 1 is visited, its link to 1-2 (band 3) is not followed;
  // area 3's point 2 is not visited.
  Status(0, 3);
  game::ComputeAreaLevels(kMenu);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{2, 0, 4, 0, 0, 0, 0, 0}));
  // Area 1's point 2 visited: its link raises area 4, which is unavailable.
  Status(1, 3);
  game::ComputeAreaLevels(kMenu);
  EXPECT_EQ(Levels(), (std::vector<int32_t>{2, 0, 4, 0, 0, 0, 0, 0}));
}

}  // namespace

namespace {

// The generated game folder's record tables: its type-14 reward, given from
// the start, makes area 1 of the map available, and no other area.
class FolderMapAreas : public maptest::MapMenuTest {};

TEST_F(FolderMapAreas, TheFoldersTablesMakeAreaOneAvailable) {
  for (const std::string& block : gamefolder::DataTableBlocks()) {
    std::memcpy(rex::GuestToHost(kSource), block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kSource, uint32_t(block.size())), 1u);
  }
  Load();
  game::EvaluateUnlocks(kSet);
  M().screenTable = kSet;
  for (int32_t g = 1; g <= 8; ++g) EXPECT_EQ(game::IsAreaAvailable(kMenu, g), g == 1 ? 1 : 0) << "area " << g;
  game::ComputeAreaLevels(kMenu);
  EXPECT_EQ(int32_t(M().mapMode), 1) << "one area: the reduced map";
}

}  // namespace
