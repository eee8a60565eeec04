// The map menu's grid snap, record lookup, availability and nearest point
// search on small point tables written by the tests.
#include <gtest/gtest.h>

#include <cstring>

#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;

class MapGeometry : public MapMenuTest {
 protected:
  // Empties our point tables.
  void ClearPoints() {
    std::memset(rex::GuestToHost(game::MapPointsA), 0, game::kMapMenuFloats - game::MapPointsA);
  }
  // A point of the first table at the end of its area's band.
  void PointA(int area, int x, int y, int band) {
    const int count = Word(game::MapCountsA, area - 1);
    // Points are kept in band order: callers add them band by band.
    const uint32_t at = game::MapPointsA + uint32_t((area - 1) * 111 + count) * 16;
    WriteBE<int32_t>(at, band);
    WriteBE<int32_t>(at + 8, x);
    WriteBE<int32_t>(at + 12, y);
    WriteBE<int32_t>(game::MapCountsA + 4 * uint32_t(area - 1), count + 1);
    const uint32_t bands = game::MapBandCountsA + 4 * uint32_t((area - 1) * 6 + band - 1);
    WriteBE<int32_t>(bands, ReadBE<int32_t>(bands) + 1);
  }
  void PointB(int area, int x, int y, int type = 13) {
    const int count = Word(game::MapCountsB, area - 1);
    const uint32_t at = game::MapPointsB + uint32_t((area - 1) * 35 + count) * 16;
    WriteBE<int32_t>(at, type);
    WriteBE<int32_t>(at + 4, x);
    WriteBE<int32_t>(at + 8, y);
    WriteBE<int32_t>(game::MapCountsB + 4 * uint32_t(area - 1), count + 1);
  }
  // Areas made available by present kind-14 records of index 1.
  void Available(std::initializer_list<int> areas) {
    std::vector<Record> records;
    for (int g : areas) records.push_back({g, 1, 14, 1});
    Table(records);
  }
  struct Found {
    float distance;
    int32_t x, y, area, table, index;
  };
  Found Search(int32_t x, int32_t y, float radius) {
    game::MovieMenuScreen& m = M();
    m.bestDistance = radius;
    m.bestX = 1000;
    m.bestY = 2000;
    m.selArea = -1;
    m.selTable = -1;
    m.selIndex = -1;
    game::FindNearestMapPoint(kMenu, x, y);
    return {m.bestDistance, m.bestX, m.bestY, m.selArea, m.selTable, m.selIndex};
  }
};

TEST_F(MapGeometry, SnapToHexCellRoundsToNodesOfEqualParity) {
  struct Case {
    const char* what;
    int32_t column, half_row, x, y, scroll_x, scroll_y, want_x, want_y;
  };
  const Case cases[] = {
      {"remainder 47 is half of 95: toward zero", 95, 55, 47, 0, 0, 0, 0, 0},
      {"48 goes up to column 1, whose half row must be odd", 95, 55, 48, 0, 0, 0, 95, 55},
      {"-48 goes down to column -1: half row +1", 95, 55, -48, 0, 0, 0, -95, 55},
      {"(95, 0): column 1, half row 0, so y becomes 55", 95, 55, 95, 0, 0, 0, 95, 55},
      {"(-95, -55) is a node already", 95, 55, -95, -55, 0, 0, -95, -55},
      {"the parity step goes to larger y for negative y too", 95, 55, -95, -10, 0, 0, -95, 55},
      {"y rounds up past half (28 > 27) to half row 1, column 0: one more", 95, 55, 0, 28, 0, 0, 0, 110},
      {"the scroll is added, kept, and taken off again", 95, 55, 40, 60, 10, -55, 85, 110},
      {"fifth steps: 28 has remainder 9 of 19 (half 9): column 1, y 6 rounds to 11", 19, 11, 28, 6, 0, 0, 19, 11},
      {"fifth steps: 29 goes to column 2, y 0 stays", 19, 11, 29, 0, 0, 0, 38, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::MovieMenuScreen& m = M();
    m.cursorX = c.x;
    m.cursorY = c.y;
    m.scrollX = c.scroll_x;
    m.scrollY = c.scroll_y;
    game::SnapToHexCell(kMenu, c.column, c.half_row);
    EXPECT_EQ(int32_t(m.cursorX), c.want_x);
    EXPECT_EQ(int32_t(m.cursorY), c.want_y);
    EXPECT_EQ(int32_t(m.scrollX), c.scroll_x);
    EXPECT_EQ(int32_t(m.scrollY), c.scroll_y);
  }
}

TEST_F(MapGeometry, ScreenRecordValueIsTheFirstRecordsAndZeroWhenMissing) {
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 2, 3), 0) << "no table";
  Table({{2, 3, 1, 7}, {2, 3, 1, 9}, {4, 1, 14, 5}, {3, 2, 1, 0}});
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 2, 3), 7) << "the first of two with the same keys";
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 4, 1), 5);
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 3, 2), 0) << "a value of 0: not available";
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 3, 4), 0) << "no such record";
  EXPECT_EQ(game::GetScreenRecordValue(kMenu, 4, 2), 0) << "both keys must match";
}

TEST_F(MapGeometry, AreasAreAvailableByPresentKind14RecordsOfIndex1) {
  for (int g = 1; g <= 8; ++g) EXPECT_EQ(game::IsAreaAvailable(kMenu, g), g == 1 ? 1 : 0) << "no table: area " << g;
  Table({{3, 1, 14, 1}, {4, 1, 14, 0}, {5, 2, 14, 1}, {6, 1, 13, 1}, {7, 1, 14, 2}});
  const int want[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int g = 1; g <= 8; ++g) {
    EXPECT_EQ(game::IsAreaAvailable(kMenu, g), want[g])
        << "area " << g << " (4: not present, 5: index 2, 6: kind 13, 7: any non-zero presence)";
  }
}

TEST_F(MapGeometry, BandsSplitTheWorldAtTenColumnSteps) {
  const std::pair<int32_t, int32_t> cases[] = {
      {-22 * 95 - 1, 1}, {-22 * 95, 2}, {-12 * 95 - 1, 2}, {-12 * 95, 3}, {-2 * 95 - 1, 3},
      {-2 * 95, 4},      {8 * 95 - 1, 4}, {8 * 95, 5},       {18 * 95 - 1, 5}, {18 * 95, 6},
  };
  for (const auto& [x, band] : cases) {
    game::GetMapBand(kMenu, x);
    EXPECT_EQ(int32_t(M().searchBand), band) << x;
  }
}

TEST_F(MapGeometry, TheNearestPointOfTheCursorsBandIsFoundInAvailableAreas) {
  ClearPoints();
  Available({1, 2, 6});
  // Area 1 (band 4 around x 0): two points 10 and 20 pixels from (0, 110).
  PointA(1, -1000, 110, 3);  // band 3: never looked at from band 4
  PointA(1, 10, 110, 4);
  PointA(1, 0, 130, 4);
  PointB(1, 0, 100, 14);  // 10 away as well: the earlier point (table 1) wins the tie
  M().scrollX = 0;
  M().scrollY = 0;
  Found f = Search(0, 110, 10000.0f);
  EXPECT_EQ(f.distance, 100.0f);
  EXPECT_EQ(f.x, 10);
  EXPECT_EQ(f.y, 110);
  EXPECT_EQ(f.area, 1);
  EXPECT_EQ(f.table, 1);
  EXPECT_EQ(f.index, 2) << "the second record of area 1";

  // The scroll: the search is in world coordinates, the result on screen.
  M().scrollX = 5;
  M().scrollY = -20;
  f = Search(-5, 130, 10000.0f);
  EXPECT_EQ(f.distance, 100.0f);
  EXPECT_EQ(f.x, 10 - 5);
  EXPECT_EQ(f.y, 110 + 20);

  // A point exactly at the radius is not taken.
  M().scrollX = 0;
  M().scrollY = 0;
  f = Search(0, 110, 100.0f);
  EXPECT_EQ(f.distance, 100.0f);
  EXPECT_EQ(f.area, -1);
  EXPECT_EQ(f.x, 1000) << "the preset position";

  // A band-3 cursor finds the band-3 point of the first table (its only
  // point of that band), and the second table's point from any band.
  f = Search(-1000, 100, 1.0e9f);
  EXPECT_EQ(f.table, 1);
  EXPECT_EQ(f.index, 1);
  ClearPoints();
  PointA(1, -1000, 100, 3);
  PointB(1, 200, 100);
  f = Search(190, 100, 1.0e9f);
  EXPECT_EQ(f.table, 2) << "the band-4 cursor skips the band-3 point";
  EXPECT_EQ(f.distance, 100.0f);
}

TEST_F(MapGeometry, OutsideEveryBoxNothingIsFound) {
  Available({1, 2, 3, 4, 5, 6, 7, 8});
  M().scrollX = 100;
  M().scrollY = 200;
  // World (3000, 2000): beyond every area's box.
  const Found f = Search(2900, 1800, 5.0e9f);
  EXPECT_EQ(f.distance, 5.0e9f);
  EXPECT_EQ(f.area, -1);
  EXPECT_EQ(f.x, 1000 - 100) << "the preset less the scroll";
  EXPECT_EQ(f.y, 2000 - 200);
}

TEST_F(MapGeometry, AnExactHitEndsTheSearch) {
  ClearPoints();
  Available({2, 3});
  // The cursor (-500, -130) lies in the boxes of areas 2 and 3. With an
  // exact-hit distance of 100, area 2's point 10 away ends the search: its
  // second table (4 away) and area 3 (1 away) are never seen.
  WriteBE<float>(game::ExactHitDistance, 100.0f);
  PointA(2, -500, -120, 3);
  PointB(2, -500, -128);
  PointA(3, -500, -131, 3);
  Found f = Search(-500, -130, 1.0e9f);
  EXPECT_EQ(f.area, 2);
  EXPECT_EQ(f.table, 1);
  EXPECT_EQ(f.distance, 100.0f);
  // Without the hit the search goes on to the nearer points.
  WriteBE<float>(game::ExactHitDistance, 0.0f);
  f = Search(-500, -130, 1.0e9f);
  EXPECT_EQ(f.area, 3);
  EXPECT_EQ(f.distance, 1.0f);
}

TEST_F(MapGeometry, UnavailableAreasAreSkippedWithTheCursorInTheirBox) {
  ClearPoints();
  PointA(3, 0, -200, 4);
  Table({{1, 1, 14, 1}, {3, 1, 14, 0}});
  EXPECT_EQ(Search(0, -200, 1.0e9f).area, -1) << "area 3 holds the cursor and an exact point";
  WriteBE<int32_t>(S().achievement + 4, 1);  // area 3's record present
  EXPECT_EQ(Search(0, -200, 1.0e9f).area, 3);
}

}  // namespace
