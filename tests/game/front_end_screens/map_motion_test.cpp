// The map menu's cursor placement with the edge scroll, the drift and the
// snap after it, on the real movie player with the map movie's children.
#include <gtest/gtest.h>

#include <cstring>

#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;

// Calls the cursor placement, the drift step and the snap directly on one shared menu block, then
// reads back the block's fields and the children's positions and labels. SetUp and Reset give a
// known start: columns of 95, the cursor held within 475 by 220 of the centre, and the map layer
// at (100, 50). The layers move by amounts added to where they stand, so a table of cases must
// call Reset again or place the layers itself, or one case's scroll leaks into the next.
class MapMotion : public MapMenuTest {
 protected:
  void SetUp() override {
    MapMenuTest::SetUp();
    Reset();
  }
  // The detail map at zero scroll, the cursor at the origin, no drift.
  void Reset() {
    game::MovieMenuScreen& m = M();
    m.columnStep = 95;
    m.cursorX = 0;
    m.cursorY = 0;
    m.scrollX = 0;
    m.scrollY = 0;
    m.moveDirX = 0;
    m.moveBurst = 0;
    m.driftActive = 0;
    m.driftUpFrames = 0;
    m.driftDownFrames = 0;
    m.driftRightFrames = 0;
    m.driftLeftFrames = 0;
    m.state = 21;
    // The margins bound the cursor alone, while the world bounds apply to cursor plus scroll. That
    // is why a cursor at -224 with a scroll of -56 counts as -280 and has passed the world edge of
    // -275.
    m.marginMinX = -475;
    m.marginMaxX = 475;
    m.marginMinY = -220;
    m.marginMaxY = 220;
    m.worldMinX = -570;
    m.worldMaxX = 570;
    m.worldMinY = -275;
    m.worldMaxY = 165;
    m.driftSpeedX = 6;
    m.driftSpeedY = 7;
    m.driftThreshold = 2;
    // 36100 is 190 squared, and the radius is held as a square: a point 790 away from the cursor
    // is refused, although 790 is far below 36100.
    m.snapRadius = 36100.0f;
    m.rowParity = 1;
    Place(game::MapLayer, 100, 50);
    Place(game::RepeatLayer, 0, 0);
    ResetLabels();
  }
  // One fill covers everything from the first point table up to the floats, so it relies on those
  // addresses standing in that order.
  void ClearPoints() { std::memset(rex::GuestToHost(game::MapPointsA), 0, game::kMapMenuFloats - game::MapPointsA); }
  // One point of area 1's first table in band `band`.
  void OnlyPoint(int x, int y, int band) {
    // Points left by an earlier case would stay candidates for the snap, so they are cleared
    // before the one point is written.
    ClearPoints();
    const uint32_t at = game::MapPointsA;
    // An entry holds its band at offset 0, x at 8 and y at 12, in the guest's big-endian order.
    WriteBE<int32_t>(at, band);
    WriteBE<int32_t>(at + 8, x);
    WriteBE<int32_t>(at + 12, y);
    WriteBE<int32_t>(game::MapCountsA, 1);
    // Bands count from 1 but their counters from 0, so band 4 is counted at offset 12.
    WriteBE<int32_t>(game::MapBandCountsA + 4 * uint32_t(band - 1), 1);
  }
};

// A scroll starts only past a margin: 475 stays, 476 scrolls. Sideways the cursor is held at the
// margin and the scroll takes one column, so the map layer goes from 100 to 5. Vertically the
// cursor goes back a full row, 221 to 111, and the scroll takes the same 110. The layers' label
// names the way the picture moves, which is opposite to the scroll.
TEST_F(MapMotion, TheEdgeScrollKeepsTheCursorInsideTheMarginsWithItsLabels) {
  struct Case {
    const char* what;
    int32_t x, y, mode, parity, dir_x;
    int32_t want_x, want_y, scroll_x, scroll_y;
    const char* cursor_label;  // "" none
    bool cursor_plays;
    const char* layer_label;
    float map_x, map_y, repeat_x;
  };
  // In mode 1 a sideways scroll picks the cursor's half-row move by the parity, -1 up and +1 down,
  // and a vertical scroll picks its label by moveDirX. With both edges passed neither choice
  // applies and the cursor shows "still", even with a direction of 1.
  const Case cases[] = {
      {"on the margins: nothing scrolls", 475, 220, 1, 1, 0, 475, 220, 0, 0, "", false, "", 100, 50, 0},
      {"on the other margins", -475, -220, 1, 1, 0, -475, -220, 0, 0, "", false, "", 100, 50, 0},
      {"right, mode 1, parity -1", 476, 0, 1, -1, 0, 475, 0, 95, 0, "move_half_up", true, "move_left", 5, 50, 95},
      {"right, mode 1, parity +1", 476, 0, 1, 1, 0, 475, 0, 95, 0, "move_half_down", true, "move_left", 5, 50, 95},
      {"left: the repeat layer moves the same way", -476, 0, 1, 1, 0, -475, 0, -95, 0, "move_half_down", true,
       "move_right", 195, 50, 95},
      {"right, mode 2: the cursor held", 476, 0, 2, -1, 0, 475, 0, 95, 0, "still", false, "move_left", 5, 50, 95},
      {"bottom, moving right", 0, 221, 1, 1, 1, 0, 111, 0, 110, "move_up_right", true, "move_up", 100, -60, 0},
      {"bottom, moving left", 0, 221, 1, 1, -1, 0, 111, 0, 110, "move_up_left", true, "move_up", 100, -60, 0},
      {"bottom, straight", 0, 221, 1, 1, 0, 0, 111, 0, 110, "still", false, "move_up", 100, -60, 0},
      {"top, moving right", 0, -221, 1, 1, 1, 0, -111, 0, -110, "move_down_right", true, "move_down", 100, 160, 0},
      {"top, straight", 0, -221, 1, 1, 0, 0, -111, 0, -110, "still", false, "move_down", 100, 160, 0},
      {"bottom and right", 476, 221, 1, 1, 1, 475, 111, 95, 110, "still", false, "move_up_left", 5, -60, 95},
      {"bottom and left", -476, 221, 1, 1, 1, -475, 111, -95, 110, "still", false, "move_up_right", 195, -60, 95},
      {"top and right", 476, -221, 1, 1, 0, 475, -111, 95, -110, "still", false, "move_down_left", 5, 160, 95},
      {"top and left", -476, -221, 1, 1, 0, -475, -111, -95, -110, "still", false, "move_down_right", 195, 160, 95},
      {"mode 3: the margins play no part", 476, 221, 3, 1, 0, 476, 221, 0, 0, "", false, "", 100, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The placement shifts the layers from their present position, so without this a case after
    // "right" would begin with the map layer at 5 instead of 100.
    Reset();
    game::MovieMenuScreen& m = M();
    m.cursorX = c.x;
    m.cursorY = c.y;
    m.rowParity = c.parity;
    m.moveDirX = c.dir_x;
    game::PlaceMapCursor(kMenu, c.mode);
    EXPECT_EQ(int32_t(m.cursorX), c.want_x);
    EXPECT_EQ(int32_t(m.cursorY), c.want_y);
    EXPECT_EQ(int32_t(m.scrollX), c.scroll_x);
    EXPECT_EQ(int32_t(m.scrollY), c.scroll_y);
    EXPECT_EQ(LabelOf(game::CursorChild), c.cursor_label);
    EXPECT_EQ(Playing(game::CursorChild), c.cursor_plays);
    EXPECT_EQ(LabelOf(game::MapLayer), c.layer_label);
    EXPECT_EQ(LabelOf(game::RepeatLayer), c.layer_label);
    EXPECT_EQ(Position(game::MapLayer), std::make_pair(c.map_x, c.map_y));
    EXPECT_EQ(Position(game::RepeatLayer), std::make_pair(c.repeat_x, 0.0f)) << "the repeat layer's y never moves";
    EXPECT_EQ(Position(game::CursorChild), std::make_pair(float(c.want_x), float(c.want_y)));
    // The direction is used up by the placement: cases that start with 1 or -1 also end with 0.
    EXPECT_EQ(int32_t(m.moveDirX), 0);
  }
}

// In state 21 the same call would hold the cursor at 475 and scroll by 95. State 11 switches the
// edge scroll off, so 600 stands and the child is drawn there.
TEST_F(MapMotion, TheOverviewIgnoresTheMargins) {
  M().state = 11;
  M().cursorX = 600;
  game::PlaceMapCursor(kMenu, 1);
  EXPECT_EQ(int32_t(M().cursorX), 600);
  EXPECT_EQ(int32_t(M().scrollX), 0);
  EXPECT_EQ(Position(game::CursorChild).first, 600.0f);
}

// The limit itself does not wrap: 95 + 95 = 190 is two steps exactly and stays, while 96 + 95 =
// 191 goes back by four steps to -189.
TEST_F(MapMotion, TheRepeatLayerWrapsOnlyPastTwoSteps) {
  for (const auto& [start, want] : {std::pair{95.0f, 190.0f}, std::pair{96.0f, 191.0f - 4 * 95.0f}}) {
    Reset();
    Place(game::RepeatLayer, start, 0);
    M().cursorX = 476;
    game::PlaceMapCursor(kMenu, 2);
    EXPECT_EQ(Position(game::RepeatLayer).first, want) << start;
  }
}

// The parity comes from cursor plus scroll counted in half rows of 55: 110 + 55 is three half
// rows, odd, so -1; 165 + 55 is four, even, so 1. Negative rows follow the same rule.
TEST_F(MapMotion, TheRowParityFollowsTheWorldRow) {
  for (const auto& [y, scroll, parity] : {std::tuple{110, 55, -1}, std::tuple{165, 55, 1}, std::tuple{-165, -55, 1},
                                          std::tuple{0, -55, -1}}) {
    M().cursorY = y;
    M().scrollY = scroll;
    M().state = 11;
    game::PlaceMapCursor(kMenu, 2);
    EXPECT_EQ(int32_t(M().rowParity), parity) << y + scroll;
  }
}

// A count of 100 outlasts the way to the edge: 32 frames move the cursor and 8 move the scroll,
// and the frames left over are dropped, not kept for later.
TEST_F(MapMotion, ADriftMovesTheCursorThenTheScrollAndStopsAtTheWorldEdge) {
  game::MovieMenuScreen& m = M();
  m.driftUpFrames = 100;
  game::StepMapDrift(kMenu);
  EXPECT_EQ(int32_t(m.driftUpFrames), 100) << "no drift runs";
  m.driftActive = 1;
  game::StepMapDrift(kMenu);
  EXPECT_EQ(int32_t(m.cursorY), -7);
  EXPECT_EQ(int32_t(m.driftUpFrames), 99);
  EXPECT_EQ(Position(game::CursorChild).second, -7.0f);
  // 31 more frames reach -224 (the frame from -217, inside the margin,
  // still moves the cursor); then the scroll moves 7 a frame until the
  // world edge -275: from scroll -56 the cursor's world y is -280.
  for (int frame = 0; frame < 99; ++frame) game::StepMapDrift(kMenu);
  EXPECT_EQ(int32_t(m.cursorY), -224);
  EXPECT_EQ(int32_t(m.scrollY), -56);
  EXPECT_EQ(int32_t(m.driftUpFrames), 0) << "zeroed at the edge";
  EXPECT_EQ(Position(game::MapLayer), std::make_pair(100.0f, 50.0f + 56.0f));
  // An edge scroll leaves the repeat layer's y alone, but a drift moves it together with the map
  // layer.
  EXPECT_EQ(Position(game::RepeatLayer).second, 56.0f);
  EXPECT_EQ(LabelOf(game::CursorChild), "still");
  EXPECT_EQ(int32_t(m.driftActive), 1) << "only the snap ends a drift";
}

TEST_F(MapMotion, DriftDirectionsRunInTurnAndTheRepeatLayerWraps) {
  game::MovieMenuScreen& m = M();
  m.driftActive = 1;
  // Up and down in one frame cancel; right and left as well.
  m.driftUpFrames = 1;
  // Each direction uses up its own counter even when the moves cancel: up takes y to -7, down
  // brings it back to 0, and all four counters end at 0.
  m.driftDownFrames = 1;
  m.driftRightFrames = 1;
  m.driftLeftFrames = 1;
  game::StepMapDrift(kMenu);
  EXPECT_EQ(int32_t(m.cursorX), 0);
  EXPECT_EQ(int32_t(m.cursorY), 0);
  EXPECT_EQ(int32_t(m.driftUpFrames) + m.driftDownFrames + m.driftRightFrames + m.driftLeftFrames, 0);
  // Down at the margin scrolls; the repeat layer wraps below -2 half rows.
  for (const auto& [start, want] : {std::pair{-103.0f, -110.0f}, std::pair{-104.0f, -111.0f + 220.0f}}) {
    // At 220 the cursor stands on the margin, so the drift moves the scroll, -100 + 7 = -93. The
    // step changes these values, so each pass sets them again. The repeat layer at -103 reaches
    // -110 and stays; at -104 it reaches -111 and wraps to 109.
    m.cursorY = 220;
    m.scrollY = -100;
    m.driftDownFrames = 1;
    Place(game::RepeatLayer, 0, start);
    game::StepMapDrift(kMenu);
    EXPECT_EQ(int32_t(m.scrollY), -93);
    EXPECT_EQ(Position(game::RepeatLayer).second, want) << start;
  }
  // Right past the margin: the scroll moves, both layers move left.
  m.cursorX = 475;
  // The world x of 475 is still below 570, so this frame may scroll. It takes the repeat layer
  // from -187 to -193, past the limit of -190.
  m.driftRightFrames = 1;
  Place(game::MapLayer, 0, 0);
  Place(game::RepeatLayer, -187, 0);
  game::StepMapDrift(kMenu);
  EXPECT_EQ(int32_t(m.scrollX), 6);
  EXPECT_EQ(Position(game::MapLayer).first, -6.0f);
  EXPECT_EQ(Position(game::RepeatLayer).first, -193.0f + 380.0f) << "below -2 steps: one span back";
  EXPECT_EQ(int32_t(m.moveDirX), 0) << "the placement clears the move's direction";
}

TEST_F(MapMotion, TheSnapRoundsTheScrollAndKeepsWhatTheScreenShows) {
  // rx is what the scroll gives up; the cursor and both layers gain the same amount, so cursor
  // plus scroll stays as it was. For 70 the scroll becomes 60 and the cursor 10.
  struct Case {
    int32_t scroll, rx;
  };
  // Column step 60: 70 -> 60, 100 -> 120, -100 -> -120, half (90) toward
  // zero, on the grid nothing.
  const Case cases[] = {{70, 10}, {100, -20}, {-100, 20}, {90, 30}, {120, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    Reset();
    game::MovieMenuScreen& m = M();
    // With a step of 60 the half is 30 and a whole scroll can land on it. Half of 95 is 47.5, so
    // the tie could not be tried with the usual step.
    m.columnStep = 60;
    m.scrollX = c.scroll;
    m.cursorX = 0;
    m.cursorY = 100;
    m.driftActive = 1;
    m.driftLeftFrames = 3;
    // A point where the cursor is: an exact hit keeps it there.
    OnlyPoint(c.scroll, 100, 4);
    game::SnapMapCursor(kMenu);
    EXPECT_EQ(int32_t(m.scrollX), c.scroll - c.rx);
    EXPECT_EQ(int32_t(m.cursorX), c.rx) << "the cursor moves with the layers";
    EXPECT_EQ(Position(game::MapLayer).first, 100.0f + float(c.rx));
    EXPECT_EQ(Position(game::RepeatLayer).first, float(c.rx));
    EXPECT_EQ(int32_t(m.driftActive), 0);
    EXPECT_EQ(int32_t(m.driftLeftFrames), 0);
    EXPECT_EQ(int32_t(m.selIndex), 1);
  }
  // Along y with the half row: 30 is past half of 55, so 55.
  Reset();
  M().scrollY = 30;
  M().cursorY = 100;
  // Points are stored in world positions, so the cursor at 100 with a scroll of 30 needs a point
  // at 130. The exact hit keeps the search from moving the cursor, and the 75 below comes from the
  // rounding alone.
  OnlyPoint(0, 130, 4);
  game::SnapMapCursor(kMenu);
  EXPECT_EQ(int32_t(M().scrollY), 55);
  EXPECT_EQ(int32_t(M().cursorY), 75);
  EXPECT_EQ(Position(game::MapLayer).second, 50.0f - 25.0f);
}

// A burst of 2 reaches the drift threshold and lets the cursor jump to a point: 90 away is 8100
// squared, below 36100. Below the threshold the cursor goes to its grid node, and a point is
// selected only if it lies near that node.
TEST_F(MapMotion, AfterADriftTheCursorRestsOnAPointOrOnTheNearestNode) {
  struct Case {
    const char* what;
    int32_t burst, point_x, point_y;
    int32_t want_x, want_y, want_index;
  };
  // The cursor at (10, 100) with no scroll: its node is (0, 110).
  const Case cases[] = {
      {"a drift jumps to the point within the radius", 2, 100, 100, 100, 100, 1},
      {"single moves go to the node; the point near it is selected", 1, 30, 110, 0, 110, 1},
      {"single moves: a point 50 from the node (not below the node radius) is not", 1, 50, 110, 0, 110, -1},
      {"nothing within the radius: the node", 2, 800, 100, 0, 110, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    game::MovieMenuScreen& m = M();
    m.cursorX = 10;
    m.cursorY = 100;
    m.moveBurst = c.burst;
    // A stale index, so that the -1 expected in two cases shows the snap clears the selection and
    // does not merely leave it.
    m.selIndex = 7;
    OnlyPoint(c.point_x, c.point_y, 4);
    game::SnapMapCursor(kMenu);
    EXPECT_EQ(int32_t(m.cursorX), c.want_x);
    EXPECT_EQ(int32_t(m.cursorY), c.want_y);
    EXPECT_EQ(int32_t(m.selIndex), c.want_index);
  }
}

}  // namespace
