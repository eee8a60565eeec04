// The map menu's object as the start-up initialiser leaves it, and our map
// data: every point a grid node of its area's box in band order, counts and
// links that agree with the tables, names that fit their rooms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"
#include "guest_test.h"

namespace {

// Checks the movie menu's start-up state and the map tables in emulated big-endian memory. The
// fixture claims the menu's data block and the map image data before a test runs. Each test then
// runs the initialiser or the table writer itself and reads the result back by address. The point
// test cross-checks tables against one another, so a point added or moved must agree with its
// area's count, band counts and links.
class MapMenuData : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kMovieMenuDataBlock, game::kMovieMenuDataEnd - game::kMovieMenuDataBlock);
    Claim(game::kMapMenuImageData, game::kMapMenuImageDataEnd - game::kMapMenuImageData);
  }
  int32_t Word(uint32_t table, int i) const { return ReadBE<int32_t>(table + 4 * uint32_t(i)); }
};

TEST_F(MapMenuData, InitialiserSetsThePointerAndTheOpenFields) {
  // Leftovers of an earlier use are cleared.
  WriteBE<int32_t>(game::kMovieMenuScreenAddress + offsetof(game::MovieMenuScreen, state), 11);
  // This field is a single byte, while the state above is a four-byte word, so the two writes
  // differ in type.
  WriteBE<uint8_t>(game::kMovieMenuScreenAddress + offsetof(game::MovieMenuScreen, suspended), 1);
  game::ConstructMovieMenuScreen();
  ASSERT_EQ(game::MovieMenuScreenObject(), game::kMovieMenuScreenAddress);
  const game::MovieMenuScreen& m = game::MenuAt(game::MovieMenuScreenObject());
  EXPECT_EQ(m.suspended, 0);
  EXPECT_EQ(m.state, 0);
  // The -1 fields show that the initialiser does more than zero the object.
  EXPECT_EQ(m.placePromptChildId, -1);
  EXPECT_EQ(m.lastBandView, -1);
  EXPECT_EQ(m.screenTable, 0u);
}

// The search's bands (world x in columns of 95).
int BandOf(int x) {
  // The limits are -2090, -1140, -190, 760 and 1710, and a point on a limit belongs to the higher
  // band. For x = -190 three limits are reached, giving band 4.
  const int limits[] = {-22 * 95, -12 * 95, -2 * 95, 8 * 95, 18 * 95};
  int band = 1;
  for (int limit : limits) band += x >= limit;
  return band;
}

TEST_F(MapMenuData, PointsAreGridNodesOfTheirAreaInBandOrder) {
  game::WriteMapMenuImageData();
  // Each row holds minimum x, maximum x, minimum y and maximum y, with the edges included.
  const int boxes[8][4] = {{-2850, 950, -165, 1210},  {-2850, -95, -165, 330},  {-2850, 665, -385, -110},
                           {-2850, 665, -605, -330},  {-2850, 2565, -1045, -770}, {665, 2755, -660, 605},
                           {1615, 1995, -330, -165}, {2375, 2850, -1485, -1155}};
  for (int g = 0; g < game::kMapAreas; ++g) {
    SCOPED_TRACE("area " + std::to_string(g + 1));
    const int count = Word(game::MapCountsA, g);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, game::kMapPointsPerAreaA);
    int band_sum = 0, last_band = 0;
    // Bands run from 1 to 6, so slot 0 should stay empty and the band number is the index.
    int per_band[7] = {};
    for (int k = 0; k < count; ++k) {
      auto p = rex::GuestRef<game::MapPointA>(game::MapPointsA + uint32_t(g * 111 + k) * 16);
      const int x = p->x, y = p->y;
      EXPECT_TRUE(x >= boxes[g][0] && x <= boxes[g][1] && y >= boxes[g][2] && y <= boxes[g][3]) << k;
      EXPECT_EQ(x % 95, 0);
      EXPECT_EQ(y % 55, 0);
      // The absolute values keep the remainders at 0 or 1, since -1 % 2 is -1 in C++. Point
      // (-2850, -110) is column 30, row 2: both even.
      EXPECT_EQ((std::abs(x) / 95) % 2, (std::abs(y) / 55) % 2) << "a node has equal parities";
      EXPECT_EQ(p->band, BandOf(x));
      EXPECT_GE(p->band, last_band) << "ordered by band";
      last_band = p->band;
      ++per_band[p->band];
      auto link = rex::GuestRef<game::MapPointLink>(game::MapPointLinks + uint32_t(g * 111 + k) * 24);
      for (int w = 0; w < game::kMapLinkWords; ++w) {
        const int id = link->ids[w];
        if (id == 0) continue;
        // A link packs area and index, both counted from one: 1002 is area 1, point 2. The area is
        // asserted first because it then indexes the counts table.
        const int area = id / 1000, index = id % 1000;
        ASSERT_TRUE(area >= 1 && area <= 8);
        EXPECT_TRUE(index >= 1 && index <= Word(game::MapCountsA, area - 1)) << id;
      }
    }
    for (int b = 1; b <= 6; ++b) {
      EXPECT_EQ(Word(game::MapBandCountsA, g * 6 + b - 1), per_band[b]) << "band " << b;
      band_sum += per_band[b];
    }
    EXPECT_EQ(band_sum, count);
    const int typed = Word(game::MapCountsB, g);
    ASSERT_EQ(typed, 2);
    for (int j = 0; j < typed; ++j) {
      // The second table has 35 slots per area, of which the first two are used, with types 13 and
      // 14.
      auto p = rex::GuestRef<game::MapPointB>(game::MapPointsB + uint32_t(g * 35 + j) * 16);
      EXPECT_EQ(p->type, 13 + j);
      EXPECT_EQ((std::abs(p->x) / 95) % 2, (std::abs(p->y) / 55) % 2);
    }
  }
  EXPECT_EQ(ReadBE<float>(game::ParallaxFactor), game::kParallaxFactorValue);
  EXPECT_EQ(ReadBE<float>(game::NodeSnapRadius), game::kNodeSnapRadiusValue);
}

TEST_F(MapMenuData, NamesAreDistinctAndFitTheirRooms) {
  game::WriteMapMenuImageData();
  std::set<std::string> seen;
  for (uint32_t n = 0; n < game::kMapMenuNameCount; ++n) {
    const std::string text = game::kMapMenuNameTexts[n];
    EXPECT_FALSE(text.empty());
    // Strictly less, so the terminating zero fits too.
    EXPECT_LT(text.size(), game::kMapMenuNameRoom);
    EXPECT_TRUE(seen.insert(text).second) << text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(game::MapMenuNameAddress(game::MapMenuName(n))))),
              text);
  }
  // These two pin enum values to their texts, so a name inserted on one side alone shows up.
  EXPECT_EQ(std::string(game::kMapMenuNameTexts[game::StillLabel]), "still");
  EXPECT_EQ(std::string(game::kMapMenuNameTexts[game::AreaLabelName8]), "area_label_8");
}

}  // namespace
