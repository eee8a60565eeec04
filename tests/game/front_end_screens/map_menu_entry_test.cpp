// The map menu's set-up and each state entry of message 399, on the real
// movie player with the progress block's route tables and record tables
// written by the test.
#include <gtest/gtest.h>

#include <cstring>

#include "game/front_end_screens/front_end_screen.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;
using Pos = std::pair<float, float>;

// Drives the map menu's set-up and its state entries by direct calls, without running frames, and
// checks what each leaves in the menu, the movie and the progress block. Most tests first fill the
// fields with values the entry must change, then enter the state and compare. Tests that loop over
// cases restore those values on each pass, because the menu, the movie and the progress block are
// shared between passes. Expected positions are on the grid of 95 by 55 units.
class MapEntry : public MapMenuTest {
 protected:
  void Enter(int32_t state) { game::HandleMovieMenuMessage(kMenu, 399, state); }
  float Clock() { return ReadBE<float>(Player() + offsetof(game::MoviePlayer, timeValue)); }
  // Writes the world position of point (area, index) of the first table.
  void SetPointA(int32_t area, int32_t index, int32_t x, int32_t y) {
    // Area and index count from one, while the table is flat with 111 slots of 16 bytes per area.
    // Point (3, 2) is slot 2 * 111 + 1 = 223, at byte 3568. Only the two coordinates at bytes 8
    // and 12 change; the rest of the record stays as the map data wrote it.
    const uint32_t at = game::MapPointsA + uint32_t((area - 1) * game::kMapPointsPerAreaA + index - 1) * 16;
    WriteBE<int32_t>(at + 8, x);
    WriteBE<int32_t>(at + 12, y);
  }
  // A child that reached the right label but still runs yields "playing", so one comparison checks
  // both the label and the stop.
  std::string LabelIfStopped(game::MapMenuName child) { return Playing(child) ? "playing" : LabelOf(child); }
};

TEST_F(MapEntry, TheSetUpBindsTheMovieAndSetsItsConstantsBoxesAndIds) {
  Table({{1, 1, 14, 1}, {2, 1, 14, 1}});
  // This also wipes what the fixture and the table helper stored in the menu, so the handle and
  // the table can only come from the call's arguments. Four equal bytes read the same in either
  // byte order, which makes the marker easy to compare.
  std::memset(rex::GuestToHost(kMenu), 0x5A, game::kMovieMenuScreenSize);
  const int32_t marker = int32_t(0x5A5A5A5A);
  // The set-up has to take the map's base position from the layer as it stands, so the layer is
  // moved off the origin before the call.
  Place(game::MapLayer, 12, -34);
  const float clock = Clock();
  game::InitMovieMenuScreen(kMenu, kHandle, kSet);
  const game::MovieMenuScreen& m = M();
  EXPECT_EQ(uint32_t(m.movie), kHandle);
  EXPECT_EQ(uint32_t(m.screenTable), kSet);
  const std::pair<const char*, int32_t> words[] = {
      {"settleDelay", m.settleDelay},       {"lastAxisX", m.lastAxisX},         {"lastAxisY", m.lastAxisY},
      {"repeatCount", m.repeatCount},       {"state", m.state},                 {"detailRecordA", m.detailRecordA},
      {"detailRecordB", m.detailRecordB},   {"halfRowStep", m.halfRowStep},     {"driftSpeedX", m.driftSpeedX},
      {"driftSpeedY", m.driftSpeedY},       {"driftThreshold", m.driftThreshold}, {"columnStep", m.columnStep},
      {"panelOffsetX", m.panelOffsetX},     {"panelY", m.panelY},
      {"pointerChildId", m.pointerChildId}, {"cursorChildId", m.cursorChildId}, {"mapLayerId", m.mapLayerId},
      {"repeatLayerId", m.repeatLayerId},   {"areaChildIds[0]", m.areaChildIds[0]},
      {"areaChildIds[1] (untouched)", m.areaChildIds[1]}, {"routeLength (untouched)", m.routeLength},
      {"cursorX (untouched)", m.cursorX},   {"scrollY (untouched)", m.scrollY},
      {"lastBandView (untouched)", m.lastBandView},
  };
  // Values pair with the names above by position only. The size check catches an entry added to
  // one list, but not two entries swapped, so change both lists together.
  const int32_t expected[] = {15, 0, 0, 0, -1, -1, -1, 55, 6, 7, 2, 95, 360, 100,
                              Id(game::PointerChild), Id(game::CursorChild), Id(game::MapLayer), Id(game::RepeatLayer),
                              -1, marker, marker, marker, marker, marker};
  static_assert(std::size(words) == std::size(expected));
  for (std::size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(words[i].second, expected[i]) << words[i].first;
  EXPECT_EQ(float(m.mapBaseX), 12.0f);
  EXPECT_EQ(float(m.mapBaseY), -34.0f);
  EXPECT_EQ(float(m.snapRadius), 36100.0f) << "(2 x 95) squared";
  // The boxes; areas 6 and 8 start 3 and 2 columns left of 950 and 2565.
  const int32_t boxes[8][4] = {{-2850, 950, -165, 1210},   {-2850, -95, -165, 330},    {-2850, 665, -385, -110},
                               {-2850, 665, -605, -330},   {-2850, 2565, -1045, -770}, {665, 2755, -660, 605},
                               {1615, 1995, -330, -165},   {2375, 2850, -1485, -1155}};
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(int32_t(m.areaMinX[g]), boxes[g][0]) << "area " << g + 1;
    EXPECT_EQ(int32_t(m.areaMaxX[g]), boxes[g][1]) << "area " << g + 1;
    EXPECT_EQ(int32_t(m.areaMinY[g]), boxes[g][2]) << "area " << g + 1;
    EXPECT_EQ(int32_t(m.areaMaxY[g]), boxes[g][3]) << "area " << g + 1;
  }
  // The levels were computed on the bound table: areas 1 and 2 available.
  EXPECT_GT(int32_t(m.areaLevel[0]), 0);
  EXPECT_GT(int32_t(m.areaLevel[1]), 0);
  EXPECT_EQ(int32_t(m.areaLevel[2]), 0);
  // Two available areas give mode 0; the map reset below gives mode 1 when area 1 is alone.
  EXPECT_EQ(int32_t(m.mapMode), 0);
  EXPECT_EQ(Clock(), clock + 3 * game::MatrixConstantK()) << "the movie advanced three steps";
}

TEST_F(MapEntry, TheMapResetSetsTheBoundsByTheMapModeAndStartsTheIntroOnTheFirstVisit) {
  struct Case {
    const char* what;
    // Decides the map mode and the bounds, while the intro value decides the state entered. The
    // lowest x is -570 in all cases and so has no column here.
    bool twoAreas;
    int32_t intro;
    int32_t minY, maxY, maxX;
    int32_t state, saved;
  };
  const Case cases[] = {
      {"one area, seen before", false, 1, -110, 165, 190, 0, 99},
      {"two areas, seen before", true, 1, -275, 165, 570, 0, 99},
      {"two areas, first visit", true, 0, -275, 165, 570, 13, 0},
  };
  Table({{1, 1, 14, 1}, {2, 1, 14, 1}});
  for (const Case& c : cases) {
    // An earlier pass leaves the intro child on "intro_skip", and the first-visit case expects no
    // label at all.
    ResetLabels();
    M().screenTable = c.twoAreas ? kSet : 0;  // without a table area 1 alone
    // From here to the placements each field gets a value the reset must replace. They are set on
    // every pass, since the previous entry has already cleared them.
    M().ownerFlag = 1;
    M().videoPlaying = 1;
    M().notifyFlag = 1;
    M().savedState = 99;
    M().mapBaseX = 7;
    M().mapBaseY = 8;
    M().pointerChildId = Id(game::PointerChild);
    for (game::be<int32_t>* w : {&M().moveDirX, &M().settleCount, &M().moveBurst, &M().driftActive, &M().driftUpFrames,
                           &M().driftDownFrames, &M().driftRightFrames, &M().driftLeftFrames, &M().routeLength}) {
      *w = 3;
    }
    M().cursorX = 400;
    M().scrollX = 400;
    M().rowParity = -1;
    // Zero means the intro has not been seen: the entry goes on to state 13 and the saved state
    // becomes 0. With 1 the state stays 0 and the saved 99 survives.
    P().eventState = c.intro;
    Place(game::CursorChild, 1, 2);
    // Neither child starts where it is expected: the layer must go from (3, 4) to the base (7, 8),
    // and the cursor from (1, 2) to (0, 55).
    Place(game::MapLayer, 3, 4);
    Enter(0);
    const game::MovieMenuScreen& m = M();
    EXPECT_EQ(int32_t(m.mapMode), c.twoAreas ? 0 : 1) << c.what;
    EXPECT_EQ(int32_t(m.worldMinX), -570) << c.what;
    EXPECT_EQ(int32_t(m.worldMaxX), c.maxX) << c.what;
    EXPECT_EQ(int32_t(m.worldMinY), c.minY) << c.what;
    EXPECT_EQ(int32_t(m.worldMaxY), c.maxY) << c.what;
    EXPECT_EQ(m.ownerFlag + m.videoPlaying + m.notifyFlag, 0) << c.what;
    EXPECT_EQ(float(m.overviewScrollX), game::kExactHitDistanceValue) << c.what;
    EXPECT_EQ(float(m.overviewScrollY), game::kOverviewScrollYStartValue) << c.what;
    for (int32_t w : {m.moveDirX, m.settleCount, m.moveBurst, m.driftActive, m.driftUpFrames, m.driftDownFrames,
                      m.driftRightFrames, m.driftLeftFrames, m.routeLength, m.scrollX, m.cursorX}) {
      EXPECT_EQ(w, 0) << c.what;
    }
    // Scroll and cursor cancel out, -55 + 55 = 0, so the absolute position starts at the origin
    // although the cursor is drawn one half row down.
    EXPECT_EQ(int32_t(m.scrollY), -55) << c.what;
    EXPECT_EQ(int32_t(m.cursorY), 55) << c.what;
    EXPECT_EQ(int32_t(m.rowParity), 1) << c.what;
    EXPECT_EQ(int32_t(m.marginMinX), -475) << c.what;
    EXPECT_EQ(int32_t(m.marginMaxX), 475) << c.what;
    EXPECT_EQ(int32_t(m.marginMinY), -220) << c.what;
    EXPECT_EQ(int32_t(m.marginMaxY), 220) << c.what;
    EXPECT_EQ(Position(game::MapLayer), (Pos{7, 8})) << c.what;
    EXPECT_EQ(Position(game::CursorChild), (Pos{0, 55})) << c.what;
    EXPECT_EQ(LabelIfStopped(game::PointerChild), "pointer_reset") << c.what;
    EXPECT_EQ(int32_t(m.state), c.state) << c.what;
    EXPECT_EQ(int32_t(m.savedState), c.saved) << c.what;
    EXPECT_EQ(LabelIfStopped(game::IntroChild), c.intro == 0 ? "" : "intro_skip") << c.what;
  }
}

TEST_F(MapEntry, StateOneHidesTheMapAndLooksUpTheAreaChildrenOnce) {
  for (int g = 0; g < 8; ++g) {
    // The fixture has already filled both id lists, so they are emptied with -1 to make the entry
    // look the names up.
    M().areaChildIds[g] = -1;
    M().areaLabelIds[g] = -1;
  }
  game::ObjectAt(Object(game::MapLayer))->active = 1;
  Enter(1);
  EXPECT_FALSE(Visible(game::MapLayer));
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(int32_t(M().areaChildIds[g]), Id(game::MapMenuName(game::AreaChildName1 + g))) << g;
    EXPECT_EQ(int32_t(M().areaLabelIds[g]), Id(game::MapMenuName(game::AreaLabelName1 + g))) << g;
  }
  // Filled: a second entry only hides the map layer.
  M().areaChildIds[3] = 777;
  M().areaLabelIds[5] = 888;
  // The first entry hid the layer, so it is shown again to prove that the second entry hides it
  // too. The ids 777 and 888 would be overwritten by a new look-up.
  game::ObjectAt(Object(game::MapLayer))->active = 1;
  Enter(1);
  EXPECT_FALSE(Visible(game::MapLayer));
  EXPECT_EQ(int32_t(M().areaChildIds[3]), 777);
  EXPECT_EQ(int32_t(M().areaLabelIds[5]), 888);
}

TEST_F(MapEntry, TheSwitchStatesCaptureTheSwitchHomeAndStateFiveSuspends) {
  for (const int32_t state : {4, 45}) {
    // Reset for each state, so that state 45 cannot pass on the position captured by state 4.
    M().switchHomeX = 1;
    M().switchHomeY = 2;
    Place(game::SwitchChild, 40, -50);
    Enter(state);
    EXPECT_EQ(float(M().switchHomeX), 40.0f) << state;
    EXPECT_EQ(float(M().switchHomeY), -50.0f) << state;
  }
  // Neither switch state suspends the menu, so the flag seen next comes from state 5.
  EXPECT_EQ(M().suspended, 0);
  Enter(5);
  EXPECT_EQ(M().suspended, 1);
  EXPECT_EQ(int32_t(M().state), 5);
}

TEST_F(MapEntry, StateFortyFiveScrollsTheRouteListOnlyForMoreThanSevenPoints) {
  // The two lengths sit on either side of the limit: seven points leave the list alone, the eighth
  // sends it to its label.
  for (const int32_t length : {7, 8}) {
    ResetLabels();
    M().routeLength = length;
    Enter(45);
    EXPECT_EQ(LabelIfStopped(game::RouteListChild), length > 7 ? "route_list_a" : "") << length;
  }
}

TEST_F(MapEntry, StateSixTargetsTheRoutePointAFifthOfItsPositionOnTheStaggeredGrid) {
  // Events 0 to 2 name the map points (area, index) (1, 1), (3, 2) and
  // (0, 4); event 2's area 0 names no point.
  Register(fetest::EventBlock(1, {{1, 1}, {3, 2}, {0, 4}}));
  Table({{1, 1, 14, 1}});
  struct Case {
    const char* what;
    int32_t x, y;  // the point's detail position (event 0's)
    int32_t cursor, record;
    int32_t cursorX, cursorY;
  };
  // The target is a fifth of the point's position, rounded to the nearest column and half row, and
  // its column and row must differ in parity. For (475, 240) that is (95, 48), which rounds to
  // column 1, row 1; both are odd and 48 lies above 55, so the row drops to 0. For (-1425, 1100)
  // it is (-285, 220), a refused place, so y becomes 220 - 110 = 110.
  const Case cases[] = {
      {"142 rounds down to 95; parities differ", 710, 0, 0, 0, 95, 0},
      {"143 rounds up to 190; equal parities move toward the true y", 715, 0, 0, 0, 190, 55},
      {"-143 rounds to -190", -715, 0, 0, 0, -190, 55},
      {"equal parities above the true y move up", 475, 240, 0, 0, 95, 0},
      {"world (-3u, 3v) is refused: two half rows up", -1425, 1100, 0, 0, -285, 110},
      {"world (3u, v) is refused: two half rows up", 1425, 550, 0, 0, 285, 0},
      {"another point of the route", 0, 0, 3, 1, -190, -55},
      {"no route record: the default target", 710, 0, 0, -1, -570, 275},
      {"a record without an area: the default", 710, 0, 0, 2, -570, 275},
      {"a record past the table: the default", 710, 0, 0, 9, -570, 275},
      {"a route cursor past the route: the default", 710, 0, 20, 0, -570, 275},
      {"a negative route cursor: the default", 710, 0, -1, 0, -570, 275},
  };
  // Set once outside the loop, which rewrites point (1, 1) alone.
  SetPointA(3, 2, -950, -300);  // event 1: (-190, -60) rounds to (-190, -55)
  for (const Case& c : cases) {
    SetPointA(1, 1, c.x, c.y);
    P().eventCursor = c.cursor;
    for (int k = 0; k < 20; ++k) P().selectedEvents[k] = -1;
    // The route has 20 words, so for cursors 20 and -1 nothing is stored and the entry must cope
    // with the cursor itself.
    if (c.cursor >= 0 && c.cursor < 20) P().selectedEvents[c.cursor] = c.record;
    M().scrollX = 0;
    M().scrollY = -55;
    game::ObjectAt(Object(game::MapLayer))->active = 0;
    Enter(6);
    EXPECT_TRUE(Visible(game::MapLayer)) << c.what;
    EXPECT_EQ(int32_t(M().cursorX), c.cursorX) << c.what;
    EXPECT_EQ(int32_t(M().cursorY), c.cursorY) << c.what;
    // The deltas are an eighth of the way to the target, with y measured from 55. Target (190, 55)
    // gives 23.75 and 0; the default (-570, 275) gives -71.25 and 27.5.
    EXPECT_EQ(float(M().zoomDeltaX), 0.125f * float(c.cursorX)) << c.what;
    EXPECT_EQ(float(M().zoomDeltaY), 0.125f * float(c.cursorY - 55)) << c.what;
  }
}

TEST_F(MapEntry, TheOverviewEntryShowsTheIntroOnceAndPlacesTheCursor) {
  struct Case {
    int32_t intro, introAfter;
    bool introPlays;
    int32_t recordValue;
    bool zoomB;
  };
  // Only 0 plays the intro. Both 0 and 2 become 1, while 1 and 5 are kept. The second zoom child
  // follows the record's value and moves for exactly 1, not for 2.
  const Case cases[] = {
      {0, 1, true, 1, true}, {2, 1, false, 0, false}, {1, 1, false, 1, true}, {5, 5, false, 2, false},
  };
  Table({{6, 17, 3, 0}});
  for (const Case& c : cases) {
    ResetLabels();
    // Record (6, 17) is the table's only one, so its value is the first word of the array.
    WriteBE<int32_t>(S().achievement, c.recordValue);  // record (6, 17)'s value
    P().eventState = c.intro;
    M().cursorX = -190;
    M().cursorY = 165;
    Place(game::CursorChild, 0, 0);
    Enter(11);
    EXPECT_EQ(int32_t(P().eventState), c.introAfter) << c.intro;
    EXPECT_EQ(LabelOf(game::IntroChild), c.introPlays ? "intro_show" : "") << c.intro;
    EXPECT_EQ(Playing(game::IntroChild), c.introPlays) << c.intro;
    EXPECT_EQ(Position(game::CursorChild), (Pos{-190, 165})) << c.intro;
    EXPECT_EQ(LabelOf(game::ZoomChildA), "overview_in") << c.intro;
    EXPECT_TRUE(Playing(game::ZoomChildA)) << c.intro;
    EXPECT_EQ(LabelOf(game::ZoomChildB), c.zoomB ? "overview_in" : "") << c.recordValue;
    EXPECT_EQ(int32_t(M().state), 11);
  }
}

TEST_F(MapEntry, TheRouteResetClearsPastTheRouteAndMarksEachRoutePoint) {
  // Event 0 names reward r0, which it would grant (mark 1); event 1 names
  // nothing (mark 0).
  Register(fetest::EventBlock(1, {{1, 1, "", {"r0"}}, {1, 2}}));
  // The helper names its first record "r0", the name event 0 uses, and that match lets the event
  // find its reward. Renaming either side would turn the expected mark 1 into something else.
  Table({{1, 1, 14, 0}});
  struct Case {
    int32_t length;
    int32_t kept;  // route words kept (and marked)
  };
  // 20 fills the route exactly and keeps every word. 21 and -1 are out of range and count as no
  // route, so all 20 words are cleared instead of being kept up to the nearest limit.
  const Case cases[] = {{0, 0}, {2, 2}, {19, 19}, {20, 20}, {21, 0}, {-1, 0}};
  for (const Case& c : cases) {
    for (int k = 0; k < 20; ++k) {
      P().selectedEvents[k] = k % 2;
      // 77 is neither a mark nor the cleared value, so a word the entry skips is noticed.
      P().rewardMarks[k] = 77;
    }
    M().routeLength = c.length;
    Enter(43);
    for (int k = 0; k < 20; ++k) {
      const bool kept = k < c.kept;
      EXPECT_EQ(int32_t(P().selectedEvents[k]), kept ? k % 2 : -1) << c.length << " word " << k;
      // With length 2, words 0 and 1 keep events 0 and 1 and get marks 1 and 0; from word 2 on
      // both arrays hold -1.
      EXPECT_EQ(int32_t(P().rewardMarks[k]), kept ? (k % 2 == 0 ? 1 : 0) : -1) << c.length << " word " << k;
    }
    EXPECT_EQ(int32_t(M().routeLength), c.length) << "the length itself stays";
  }
}

}  // namespace
