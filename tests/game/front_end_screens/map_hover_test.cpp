// The overview's damped map follow and the area hover on the real movie
// player: band views, band children, highlight children and area labels.
#include <gtest/gtest.h>

#include <cmath>

#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;

class MapHover : public MapMenuTest {
 protected:
  void SetVisible(game::MapMenuName child, int flag) { game::ObjectAt(Object(child))->active = uint8_t(flag); }
  game::MapMenuName Area(int g) { return game::MapMenuName(game::AreaChildName1 + g - 1); }
  game::MapMenuName Label(int g) { return game::MapMenuName(game::AreaLabelName1 + g - 1); }
  game::MapMenuName Band(int b) { return game::MapMenuName(game::BandChild1 + b - 1); }
};

TEST_F(MapHover, BandViewsChangeAtTheirColumns) {
  const int32_t u = 95;
  const std::pair<int32_t, int32_t> cases[] = {
      {-28 * u - 1, 1}, {-28 * u, 12}, {-17 * u - 1, 12}, {-17 * u, 123}, {-16 * u, 23}, {-7 * u, 234},
      {-6 * u, 34},     {3 * u, 34},   {3 * u + 1, 345},  {5 * u, 45},    {13 * u, 456}, {14 * u, 56},
      {25 * u - 1, 56}, {25 * u, 6},
  };
  for (const auto& [px, code] : cases) EXPECT_EQ(game::GetBandView(kMenu, px), code) << px;
}

TEST_F(MapHover, TheMapFollowsTheCursorByAShareOfTheRemainingDistance) {
  M().settleDelay = 15;
  Place(game::CursorChild, 10, 20);
  Place(game::MapLayer, 0, 0);
  // Target -(5 x cursor) = (-50, -100); rate 3 / 15 = 0.2 of the distance.
  game::UpdateMapParallax(kMenu);
  EXPECT_EQ(Position(game::MapLayer), std::make_pair(std::fma(0.2f, -50.0f, 0.0f), std::fma(0.2f, -100.0f, 0.0f)));
  game::UpdateMapParallax(kMenu);
  const float x1 = std::fma(0.2f, -50.0f, 0.0f), y1 = std::fma(0.2f, -100.0f, 0.0f);
  EXPECT_EQ(Position(game::MapLayer), std::make_pair(std::fma(0.2f, -50.0f - x1, x1), std::fma(0.2f, -100.0f - y1, y1)));
  // The hover took the negated map position: x 18 is in band view 34.
  EXPECT_EQ(int32_t(M().lastBandView), 34);
}

TEST_F(MapHover, TheParallaxMovesTheMapByTheSettleShareAndHoversAtItsNegatedPosition) {
  // FollowRate 3 over the settle delay; the target is -5 x the cursor.
  struct Case {
    const char* what;
    int32_t settle;
    float cursorX, cursorY, mapX, mapY;
    float x, y;    // the map layer after one frame
    int32_t view;  // the band view at the truncated negated position
    bool bands[5];
    bool area1;  // area 1 (the only one without a table) lit
  };
  const Case cases[] = {
      {"a third of the distance at delay 9", 9, 30, 12, 0, 0, std::fma(1.0f / 3.0f, -150.0f, 0.0f),
       std::fma(1.0f / 3.0f, -60.0f, 0.0f), 34, {false, true, true, true, false}, true},
      {"the whole distance at delay 3: band 6 only", 3, 600, 0, 0, 0, -3000, 0, 6, {false, false, false, false, true},
       false},
      {"a tenth at delay 30, toward the left end", 30, -600, 0, 0, 0, 300, 0, 34, {false, true, true, true, false},
       true},
      {"from a moved map toward a resting cursor", 15, 0, 0, -100, 50, -80, 40, 34, {false, true, true, true, false},
       true},
      {"285.94 truncates to 285 = 3u: still view 34", 3, 57.1875f, 0, 0, 0, -285.9375f, 0, 34,
       {false, true, true, true, false}, true},
      {"far left: band 1 only; area 1 unlit above its lowered top", 3, -700, -80, 0, 0, 3500, 400, 1,
       {true, false, false, false, false}, false},
  };
  for (const Case& c : cases) {
    M().settleDelay = c.settle;
    M().lastBandView = -1;
    Place(game::CursorChild, c.cursorX, c.cursorY);
    Place(game::MapLayer, c.mapX, c.mapY);
    for (int b = 1; b <= 5; ++b) SetVisible(Band(b), 2);
    SetVisible(Area(1), 2);
    game::UpdateMapParallax(kMenu);
    EXPECT_EQ(Position(game::MapLayer), std::make_pair(c.x, c.y)) << c.what;
    EXPECT_EQ(int32_t(M().lastBandView), c.view) << c.what;
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(Visible(Band(b)), c.bands[b - 1]) << c.what << ": band child " << b;
    EXPECT_EQ(Visible(Area(1)), c.area1) << c.what;
  }
}

TEST_F(MapHover, HoveredAreasLightAndPlayTheirLabelWhenTheBandViewChanges) {
  Table({{1, 1, 14, 1}, {2, 1, 14, 1}});
  SetVisible(Area(3), 0);
  game::UpdateAreaHover(kMenu, 0, 0);
  EXPECT_EQ(int32_t(M().lastBandView), 34);
  const bool bands34[5] = {false, true, true, true, false};
  for (int b = 1; b <= 5; ++b) EXPECT_EQ(Visible(Band(b)), bands34[b - 1]) << "band child " << b;
  for (int g : {1, 2}) {
    EXPECT_TRUE(Visible(Area(g))) << g;
    EXPECT_EQ(LabelOf(Label(g)), "band_view_middle") << g;
    EXPECT_TRUE(Playing(Label(g)));
  }
  EXPECT_FALSE(Visible(Area(3))) << "an unavailable area keeps its highlight's visibility, inside its box as well";
  EXPECT_EQ(LabelOf(Label(3)), "");

  // The same band view: band children and labels stay; only the highlights
  // follow the hover (y 2000 is below both boxes).
  ResetLabels();
  SetVisible(Band(1), 1);
  game::UpdateAreaHover(kMenu, 0, 2000);
  EXPECT_TRUE(Visible(Band(1)));
  EXPECT_FALSE(Visible(Area(1)));
  EXPECT_FALSE(Visible(Area(2)));
  EXPECT_EQ(LabelOf(Label(1)), "");
  // A new band view (45) plays the labels of the hovered areas.
  game::UpdateAreaHover(kMenu, 6 * 95, 0);
  EXPECT_EQ(LabelOf(Label(1)), "band_view_45");
  EXPECT_EQ(LabelOf(Label(2)), "band_view_45");
  const bool bands45[5] = {false, false, true, true, true};
  for (int b = 1; b <= 5; ++b) EXPECT_EQ(Visible(Band(b)), bands45[b - 1]) << "band child " << b;
}

TEST_F(MapHover, AreaOnesLabelFollowsTheScrollInTheMiddleBands) {
  Table({{1, 1, 14, 1}, {2, 1, 14, 1}});
  const std::tuple<int32_t, const char*, const char*> cases[] = {
      {-55, "band_view_low", "band_view_middle"},
      {-54, "band_view_middle", "band_view_middle"},
      {714, "band_view_middle", "band_view_middle"},
      {715, "band_view_high", "band_view_middle"},
  };
  for (const auto& [scroll, one, two] : cases) {
    M().scrollY = scroll;
    M().lastBandView = -1;
    ResetLabels();
    game::UpdateAreaHover(kMenu, 3 * 95 + 1, 0);  // band view 345
    EXPECT_EQ(LabelOf(Label(1)), one) << scroll;
    EXPECT_EQ(LabelOf(Label(2)), two) << scroll;
  }
}

TEST_F(MapHover, AreaOnesBoxShrinksFromTheTopWhileTheViewOverlapsBandOne) {
  Table({{1, 1, 14, 1}, {2, 1, 14, 1}});
  // Area 1's top is -165 - 7 x 55 = -550, plus 12 half rows (660) in band
  // view 1, 7 (385) in view 12, 3 (165) in views 123, 23 and 234.
  const std::tuple<int32_t, int32_t, bool> cases[] = {
      {-2700, 109, false}, {-2700, 110, true}, {-2000, -166, false}, {-2000, -165, true},
      {-1550, -386, false}, {-1550, -385, true}, {0, -550, true},     {0, -551, false},
  };
  for (const auto& [px, py, hovered] : cases) {
    game::UpdateAreaHover(kMenu, px, py);
    EXPECT_EQ(Visible(Area(1)), hovered) << px << ", " << py;
    if (py >= -550) {
      EXPECT_TRUE(Visible(Area(2))) << "area 2's box grows by nothing: " << px << ", " << py;
    }
  }
}

}  // namespace
