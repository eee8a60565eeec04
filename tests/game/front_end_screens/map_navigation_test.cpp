// The map menu's navigation on the real movie player: the input repeat,
// the grid steps inside the world bounds, the drift after quick steps and
// the settle, back and confirm by state, the overview's gates and zoom-in,
// the detail map's route pop and zoom-out.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/map_navigation.h"
#include "map_menu_fixture.h"

namespace {

using game::MapMenuName;
using maptest::MapMenuTest;

// The tests put these bits into controller record 0, run the navigation one frame at a time and
// compare the menu block, the children's labels and the recorded cues. Each direction has a button
// bit and a stick bit; either moves the cursor, and both together still make one step.
constexpr uint32_t kRight = 0x20, kLeft = 0x80, kUp = 0x10, kDown = 0x40;
constexpr uint32_t kStickRight = 0x20000, kStickLeft = 0x10000, kStickUp = 0x40000, kStickDown = 0x80000;
// Back and confirm go into the pressed field, the directions into the held field, because only the
// directions repeat while they stay down.
constexpr uint32_t kBack = 0x2000, kConfirm = 0x4000;

// SetUp fills the values that hold for both maps; Overview and Detail then choose the state with
// its world bounds, scroll and cursor. A test calls one of them first and overwrites single fields
// afterwards, since both helpers write the scroll, the parity and the move counters.
class MapNavigation : public MapMenuTest {
 protected:
  void SetUp() override {
    MapMenuTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    // The cue routine is replaced by a recorder that takes the cue number from r3, so a test can
    // compare exactly which cues a press played and in what order.
    fakes_.Add(rex::HostRoutineAddress<&game::PlayMenuCue>(),
               [this](rex::PPCContext& c, uint8_t*) { cues_.push_back(c.r3.s32); });
    game::MovieMenuScreen& m = M();
    // The delay is passed, not just reached, before a settle runs: with 15 it comes on the
    // sixteenth frame without a step.
    m.settleDelay = 15;
    m.driftThreshold = 2;
    m.driftSpeedX = 6;
    m.driftSpeedY = 7;
    m.snapRadius = 36100.0f;
    m.panelOffsetX = 360;
    m.panelY = 100;
    m.marginMinX = -475;
    m.marginMaxX = 475;
    m.marginMinY = -220;
    m.marginMaxY = 220;
    m.hintMode = -1;
    m.lastHintMode = -1;
    m.selArea = -1;
    m.selTable = -1;
    m.selIndex = -1;
    // The base is where the map layer stands at zero scroll. A scroll of 950 therefore puts it at
    // 40 - 950.
    m.mapBaseX = 40.0f;
    m.mapBaseY = 30.0f;
    m.overviewScrollX = 0.0f;
    m.overviewScrollY = -55.0f;
  }
  // The overview (state 11) after the map reset, with the cursor at a
  // position relative to the scroll (0, -55).
  void Overview(int32_t x, int32_t y) {
    game::MovieMenuScreen& m = M();
    m.state = 11;
    m.worldMinX = -570;
    m.worldMaxX = 570;
    m.worldMinY = -275;
    m.worldMaxY = 165;
    m.scrollX = 0;
    m.scrollY = -55;
    m.cursorX = x;
    m.cursorY = y;
    // The parity follows the world row, cursor y plus the scroll of -55. A cursor y of 165 is
    // world 110, a whole row, so 1; 110 is world 55, half a row, so -1.
    m.rowParity = (y - 55) % 110 == 0 ? 1 : -1;
    m.moveBurst = 0;
    m.settleCount = 0;
  }
  // The detail map (state 21), settled, with its bounds.
  void Detail(int32_t x, int32_t y, int32_t sx = 0, int32_t sy = 0) {
    game::MovieMenuScreen& m = M();
    m.state = 21;
    // These are the bounds a zoom-in leaves: 2850 + 95 across, and -1485 - 55 to 1210 + 55 down.
    m.worldMinX = -2945;
    m.worldMaxX = 2945;
    m.worldMinY = -1540;
    m.worldMaxY = 1265;
    m.scrollX = sx;
    m.scrollY = sy;
    m.cursorX = x;
    m.cursorY = y;
    m.rowParity = (y + sy) % 110 == 0 ? 1 : -1;
    m.moveBurst = 0;
    // One more than the delay means the settle has already run. A still map then does nothing
    // until a step restarts the count.
    m.settleCount = 16;
  }
  // Both fields are written on every call, so a press lasts one frame unless the test repeats it.
  static void Pad(uint32_t held, uint32_t pressed = 0) {
    auto& channel = rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
    channel.held = held;
    channel.pressed = pressed;
  }
  static void Frame() { game::RunMapNavigation(kMenu); }
  // No map points at all (a settle then selects nothing).
  static void NoPoints() { std::memset(rex::GuestToHost(game::MapPointsA), 0, game::kMapMenuFloats - game::MapPointsA); }
  // Putting the child back to frame 0 makes its label read as empty, so the next label found there
  // must come from a new refresh.
  void ClearLabel(MapMenuName child) { game::ObjectAt(Object(child))->currentFrame = 0; }

  std::vector<int32_t> cues_;
};

TEST_F(MapNavigation, AHeldDirectionStepsAtOnceThenAfterTwentyFramesThenEveryTen) {
  for (uint32_t held : {kRight, kStickRight, kRight | kStickRight}) {
    SCOPED_TRACE(held);
    // The left end leaves room for the four steps to the right, which end at -190.
    Overview(-570, 55);
    // A count of zero with no last direction makes the first held frame act at once. Leftovers
    // from the previous pass would delay it.
    M().repeatCount = 0;
    M().lastAxisX = 0;
    M().lastAxisY = 0;
    std::vector<int> steps;
    for (int frame = 1; frame <= 45; ++frame) {
      const int32_t before = M().cursorX;
      Pad(held);
      Frame();
      if (M().cursorX != before) steps.push_back(frame);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 21, 31, 41}));
    EXPECT_EQ(M().cursorX, -570 + 4 * 95);
    // Turning to the left with the vertical value unchanged counts as held:
    // the count runs on (46 ...) and acts on 51.
    steps.clear();
    for (int frame = 46; frame <= 55; ++frame) {
      const int32_t before = M().cursorX;
      Pad(held == kRight ? kLeft : kStickLeft);
      Frame();
      if (M().cursorX != before) steps.push_back(frame);
    }
    EXPECT_EQ(steps, (std::vector<int>{51}));
    // Released: the count restarts and the next press acts at once.
    Pad(0);
    Frame();
    EXPECT_EQ(M().repeatCount, 0);
    const int32_t before = M().cursorX;
    Pad(kRight);
    Frame();
    EXPECT_EQ(M().cursorX, before + 95);
  }
}

// A column step moves x by 95 and y by half a row, 55; a straight vertical step moves a whole row,
// 110. The parity gives the direction of the half row unless a vertical direction is held too or
// the edge turns it. For a cursor at 275 the world y is 220, beyond the bound of 165, so parity 1
// still moves up to 220.
TEST_F(MapNavigation, ColumnStepsShiftHalfARowByTheParityAndTurnAtTheBand) {
  struct Case {
    const char* what;
    uint32_t held;
    int32_t y, parity;
    int32_t x_after, y_after;
    MapMenuName label;
  };
  // Overview, scroll (0, -55): the band is -275 .. 165 less the scroll.
  const Case cases[] = {
      {"right, parity down", kRight, 0, 1, 95, 55, game::MoveLabelDownRight},
      {"right, parity up", kRight, 0, -1, 95, -55, game::MoveLabelUpRight},
      {"left, parity up", kLeft, 0, -1, -95, -55, game::MoveLabelUpLeft},
      {"left, parity down", kLeft, 0, 1, -95, 55, game::MoveLabelDownLeft},
      {"down-right diagonal: the shift goes down", kRight | kDown, 0, -1, 95, 55, game::MoveLabelDownRight},
      {"up-left diagonal: the shift goes up", kLeft | kUp, 0, 1, -95, -55, game::MoveLabelUpLeft},
      {"at the lower edge the shift turns up", kRight, 275, 1, 95, 220, game::MoveLabelUpRight},
      {"at the upper edge the shift turns down", kRight, -275, -1, 95, -220, game::MoveLabelDownRight},
      {"straight down", kDown, 0, 1, 0, 110, game::MoveLabelDown},
      {"straight up (stick)", kStickUp, 0, 1, 0, -110, game::MoveLabelUp},
      {"straight down (stick)", kStickDown, 0, 1, 0, 110, game::MoveLabelDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Overview(0, c.y);
    // Overview derives the parity from y. It is overwritten here so that a case can try either
    // parity on the same row.
    M().rowParity = c.parity;
    M().lastAxisX = 0;
    M().lastAxisY = 0;
    M().repeatCount = 0;
    ResetLabels();
    Pad(c.held);
    Frame();
    EXPECT_EQ(M().cursorX, c.x_after);
    EXPECT_EQ(M().cursorY, c.y_after);
    EXPECT_EQ(LabelOf(game::CursorChild), maptest::Text(c.label));
    EXPECT_EQ(Position(game::CursorChild), (std::pair<float, float>{float(c.x_after), float(c.y_after)}));
  }
}

// A step is refused when cursor plus scroll already stands on the bound: 470 + 100 = 570 stays,
// while 375 + 100 = 475 still has one column to go.
TEST_F(MapNavigation, TheWorldBoundsAreAbsoluteSoTheScrollIsSubtracted) {
  struct Case {
    uint32_t held;
    int32_t x, y, sx, sy;
    bool moves;
  };
  // Overview bounds x -570 .. 570, y -275 .. 165.
  const Case cases[] = {
      {kRight, 470, 0, 100, -55, false}, {kRight, 375, 0, 100, -55, true},
      {kLeft, -470, 0, -100, -55, false}, {kLeft, -375, 0, -100, -55, true},
      {kDown, 0, 165, 0, 0, false},       {kDown, 0, 110, 0, -55, true},
      {kUp, 0, -275, 0, 0, false},        {kUp, 0, -220, 0, 55, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.held << " at " << c.x << "," << c.y << " scroll " << c.sx << "," << c.sy);
    Overview(c.x, c.y);
    // Set after Overview, which writes its own scroll of (0, -55).
    M().scrollX = c.sx;
    M().scrollY = c.sy;
    M().lastAxisX = 0;
    M().lastAxisY = 0;
    M().repeatCount = 0;
    Pad(c.held);
    Frame();
    EXPECT_EQ(M().cursorX != c.x || M().cursorY != c.y, c.moves);
    // The result is 1 for a step and 0 for a refused one; a drift's start reports 2.
    EXPECT_EQ(M().moveResult, c.moves ? 1 : 0);
  }
}

// The step on frame 1 is followed by sixteen still frames, so the settle falls on 17 and the step
// on 21 begins a new burst at 0. From then on steps come every ten frames, too close for a settle,
// and the burst grows to 2 by frame 41. That reaches the threshold, so the next step, on 51,
// starts a drift.
TEST_F(MapNavigation, HoldingRightInTheDetailMapStepsSettlesAndThenDrifts) {
  NoPoints();
  Detail(0, 0);
  std::vector<int> steps, settles, bursts;
  for (int frame = 1; frame <= 51; ++frame) {
    const int32_t before = M().cursorX;
    Pad(kRight);
    Frame();
    if (M().cursorX != before) steps.push_back(frame);
    // Frame 51 moves the cursor but reports a drift, not a step, which is why there are five steps
    // and only four bursts.
    if (M().moveResult == 1) bursts.push_back(M().moveBurst);
    // A settle (or a drift's start) refreshes the panel: nothing selected,
    // the pointer shows the empty label.
    if (LabelOf(game::PointerChild) == maptest::Text(game::PointerLabelNone)) {
      settles.push_back(frame);
      // The label would otherwise stay and count as a refresh on every later frame.
      ClearLabel(game::PointerChild);
    }
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 21, 31, 41, 51}));
  EXPECT_EQ(bursts, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(settles, (std::vector<int>{17, 51}));
  // Frame 51 started a drift: 15 frames added, one already run (6 pixels).
  EXPECT_EQ(M().moveResult, 2);
  EXPECT_EQ(M().driftActive, 1);
  EXPECT_EQ(M().driftRightFrames, 14);
  // Four whole columns and then one drift frame of 6: the step that starts the drift does not add
  // its own 95.
  EXPECT_EQ(M().cursorX, 4 * 95 + 6);
  EXPECT_EQ(M().selTable, -1);
}

// The step before the loop restarts the still count, so frame 1 here is the first still frame. The
// count then stops at 16, one past the delay, and that keeps the settle from running again in the
// other 24 frames.
TEST_F(MapNavigation, TheSettleRunsOnceOnTheSixteenthStillFrame) {
  NoPoints();
  Detail(0, 0);
  Pad(kRight);
  Frame();
  std::vector<int> settles;
  for (int frame = 1; frame <= 40; ++frame) {
    Pad(0);
    Frame();
    if (LabelOf(game::PointerChild) == maptest::Text(game::PointerLabelNone)) {
      settles.push_back(frame);
      ClearLabel(game::PointerChild);
    }
  }
  EXPECT_EQ(settles, (std::vector<int>{16}));
  EXPECT_EQ(M().settleCount, 16);
}

TEST_F(MapNavigation, BackAndConfirmAreRoutedByTheState) {
  // A typed place of type 13 at area 1, index 1 (available: value 1).
  WriteBE<int32_t>(game::MapPointsB, 13);
  Table({{1, 1, 14, 1}});
  struct Case {
    const char* what;
    int32_t state;
    uint32_t pressed;
    int32_t sel_table, sel_status, route;
    int32_t state_after, route_after;
    std::vector<int32_t> cues;
    MapMenuName status_label;  // StillLabel: untouched
  };
  const Case cases[] = {
      {"overview back", 11, kBack, -1, 0, 0, -1, 0, {}, game::StatusLabelExit},
      {"back and confirm: only back", 11, kBack | kConfirm, -1, 0, 0, -1, 0, {}, game::StatusLabelExit},
      {"overview confirm zooms in", 11, kConfirm, -1, 0, 0, 12, 0, {4}, game::StatusLabelZoomIn},
      {"detail back pops", 21, kBack, -1, 0, 2, 21, 1, {5}, game::StatusLabelPop},
      {"detail confirm, nothing selected", 21, kConfirm, -1, 1, 0, 21, 0, {}, game::StillLabel},
      {"detail confirm, a refused point", 21, kConfirm, 1, 0, 0, 21, 0, {12}, game::StillLabel},
      {"detail confirm, a point added", 21, kConfirm, 1, 1, 0, 21, 1, {4}, game::StatusLabelAdd},
      {"detail confirm, an exit place", 21, kConfirm, 2, 1, 0, 31, 0, {4}, game::StatusLabelLeave13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.state == 11) {
      // The cursor y of 165 is world 110 under the scroll of -55, away from both gates, so confirm
      // zooms in instead of opening a video.
      Overview(190, 165);
    } else {
      Detail(0, 0, 950, 550);
    }
    M().selArea = 1;
    M().selIndex = 1;
    // The table decides what confirm does: -1 does nothing and plays no cue, even with a status of
    // 1. With table 1 the status decides, 0 being refused with cue 12 and 1 adding to the route.
    // The typed place in table 2 opens state 31 and leaves the route alone.
    M().selTable = c.sel_table;
    M().selStatus = c.sel_status;
    M().routeLength = c.route;
    M().routeIds[0] = 1005;
    M().routeIds[1] = 1006;
    // The last direction already matches the one held below, so the frame counts as a repeat and
    // takes the count from 4 to 5.
    M().lastAxisX = 1;
    M().lastAxisY = 0;
    M().repeatCount = 4;
    ResetLabels();
    cues_.clear();
    const int32_t x = M().cursorX;
    Pad(kRight, c.pressed);
    Frame();
    EXPECT_EQ(M().state, c.state_after);
    EXPECT_EQ(M().routeLength, c.route_after);
    EXPECT_EQ(cues_, c.cues);
    EXPECT_EQ(LabelOf(game::StatusChild), c.status_label == game::StillLabel ? "" : maptest::Text(c.status_label));
    // A direction held in a button frame moves nothing; its count runs on.
    if (c.state_after != 12) {
      EXPECT_EQ(M().cursorX, x);
    }
    EXPECT_EQ(M().repeatCount, 5);
  }
}

// --- The overview's gates and the zoom ----------------------------------------

TEST_F(MapNavigation, TheGatesLeadToTheVideosTheSecondOnlyWhileItsRecordIsOne) {
  struct Case {
    int32_t ax, ay, value;
    int32_t state;
    MapMenuName pointer;
  };
  const Case cases[] = {
      {-285, 165, 0, 13, game::PointerLabelGate13}, {-285, 165, 1, 13, game::PointerLabelGate13},
      {285, 55, 1, 14, game::PointerLabelGate14},   {285, 55, 0, 12, game::PointerLabelPlain},
      {285, 55, 2, 12, game::PointerLabelPlain},    {190, 110, 1, 12, game::PointerLabelPlain},
  };
  Table({{6, 17, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ax << "," << c.ay << " value " << c.value);
    WriteBE<int32_t>(S().achievement, c.value);
    // The table gives world positions, so 55 is added to cancel the overview's scroll.
    Overview(c.ax, c.ay + 55);
    ResetLabels();
    game::HighlightOverviewCell(kMenu);
    EXPECT_EQ(LabelOf(game::PointerChild), maptest::Text(c.pointer));
    // A value no path writes: a gate replaces it with 11, the state to come back to, while a zoom
    // leaves the 99.
    M().savedState = 99;
    cues_.clear();
    game::ConfirmOverviewCell(kMenu);
    EXPECT_EQ(cues_, std::vector<int32_t>{4});
    EXPECT_EQ(M().state, c.state);
    EXPECT_EQ(M().savedState, c.state == 12 ? 99 : 11);
    // The second zoom child plays only when the map really zooms and the record is 1. An open gate
    // with value 1 does not start it.
    EXPECT_EQ(LabelOf(game::ZoomChildB), c.state == 12 && c.value == 1 ? maptest::Text(game::ZoomChildLabel) : "");
  }
}

TEST_F(MapNavigation, ZoomingInTakesFiveTimesTheOverviewPositionAndZoomingOutComesBack) {
  // The cursor's position relative to the scroll counts as absolute: at the
  // fifth steps (19, 11) y 165 moves to 176 (parities 10 and 15 differ),
  // then times 5.
  Overview(190, 165);
  // These fields get stale values on purpose, so that the -1 and 0 checked after the zoom prove it
  // cleared them.
  M().hintMode = 2;
  M().driftActive = 1;
  M().driftLeftFrames = 5;
  M().selArea = 3;
  game::ZoomIntoDetailMap(kMenu);
  EXPECT_EQ(M().state, 12);
  EXPECT_EQ(M().scrollX, 950);
  EXPECT_EQ(M().scrollY, 880);
  // The whole position now lies in the scroll, so the cursor starts in the middle of the detail
  // map.
  EXPECT_EQ(M().cursorX, 0);
  EXPECT_EQ(M().cursorY, 0);
  EXPECT_EQ(M().rowParity, 1);
  // The count stands at the delay, one short of a settle, so the first still frame of the detail
  // map can settle without the usual wait.
  EXPECT_EQ(M().settleCount, M().settleDelay);
  // The delta is an eighth of the cursor's way from its old place to the new one: from 190 to 0
  // gives -23.75 and from 165 to 0 gives -20.625.
  EXPECT_EQ(float(M().zoomDeltaX), 0.125f * -190.0f);
  EXPECT_EQ(float(M().zoomDeltaY), 0.125f * -165.0f);
  EXPECT_EQ(Position(game::MapLayer), (std::pair<float, float>{40.0f - 950.0f, 30.0f - 880.0f}));
  EXPECT_EQ((std::vector<int32_t>{M().worldMinX, M().worldMaxX, M().worldMinY, M().worldMaxY}),
            (std::vector<int32_t>{-2850 - 95, 2850 + 95, -1485 - 55, 1210 + 55}));
  EXPECT_EQ((std::vector<int32_t>{M().selArea, M().searchBand, M().selTable, M().selIndex, M().driftActive,
                                  M().driftLeftFrames, M().hintMode, M().lastHintMode, M().lastBandView}),
            (std::vector<int32_t>{-1, -1, -1, -1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LabelOf(game::StatusChild), maptest::Text(game::StatusLabelZoomIn));
  EXPECT_EQ(LabelOf(game::ZoomChildA), maptest::Text(game::ZoomChildLabel));
  EXPECT_EQ(LabelOf(game::PointerChild), maptest::Text(game::PointerLabelReset));
  // Back with an empty route: the overview position the zoom came from (y
  // 176 lowered to the bound 165, then snapped at the scroll (0, -55)).
  M().state = 21;
  M().hintMode = 3;
  ResetLabels();
  cues_.clear();
  game::BackFromDetailMap(kMenu);
  EXPECT_EQ(cues_, std::vector<int32_t>{5});
  EXPECT_EQ(M().state, 22);
  EXPECT_EQ(M().scrollX, 0);
  EXPECT_EQ(M().scrollY, -55);
  EXPECT_EQ(M().cursorX, 190);
  EXPECT_EQ(M().cursorY, 165);
  // The same eighth with the sign turned, since the cursor now goes from 0 back out to (190, 165).
  EXPECT_EQ(float(M().zoomDeltaX), 0.125f * 190.0f);
  EXPECT_EQ(float(M().zoomDeltaY), 0.125f * 165.0f);
  EXPECT_EQ((std::vector<int32_t>{M().worldMinX, M().worldMaxX, M().worldMinY, M().worldMaxY}),
            (std::vector<int32_t>{-570, 570, -275, 165}));
  EXPECT_EQ(M().hintMode, -1);
  // The old mode is kept as the last one, which lets the previous-hint child show the label of
  // mode 3 while the current one shows none.
  EXPECT_EQ(M().lastHintMode, 3);
  EXPECT_EQ(LabelOf(game::StatusChild), maptest::Text(game::StatusLabelZoomOut));
  EXPECT_EQ(LabelOf(game::HintChildPrev), maptest::Text(game::MapMenuName(game::HintPrevLabel0 + 3)));
  EXPECT_EQ(LabelOf(game::HintChildCur), maptest::Text(game::HintCurLabelNone));
  EXPECT_EQ(LabelOf(game::PointerChild), maptest::Text(game::PointerLabelReset));
}

// Folding takes off whole steps until the position fits, so it stays on the grid: 5 * 570 = 2850
// loses two columns of 95, and 5 * 330 = 1650 loses five rows of 110. On the way out positions are
// clamped to the overview bounds and then snapped, so a y of 0 ends at cursor 55, which is world 0
// under the scroll of -55.
TEST_F(MapNavigation, PositionsOutsideTheMapFoldIntoItByWholeSteps) {
  struct Case {
    const char* what;
    bool zoom_in;
    int32_t x, y, sx, sy;
    int32_t x_after, y_after;  // zoom-in: the scroll; zoom-out: the cursor
  };
  const Case cases[] = {
      {"190 needs no fold", true, 190, 110, 0, -55, 950, 550},
      {"570 folds two columns to 2660", true, 570, 110, 0, -55, 2660, 550},
      {"y 330 folds five rows to 1100", true, 0, 330, 0, -55, 0, 1100},
      {"x -3000 is raised to -570", false, -3000, 0, 0, 0, -570, 55},
      {"y 2000 is lowered to 165 and snapped", false, 0, 2000, 0, 0, 0, 165},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.zoom_in) {
      Overview(c.x, c.y);
      game::ZoomIntoDetailMap(kMenu);
      EXPECT_EQ(M().scrollX, c.x_after);
      EXPECT_EQ(M().scrollY, c.y_after);
    } else {
      Detail(c.x, c.y, c.sx, c.sy);
      M().routeLength = 0;
      game::ZoomOutToOverview(kMenu);
      EXPECT_EQ(M().cursorX, c.x_after);
      EXPECT_EQ(M().cursorY, c.y_after);
    }
  }
}

// Three points need three presses. The press that empties the route still stays in state 21, and
// only a press that finds it empty zooms out to state 22.
TEST_F(MapNavigation, BackPopsTheRouteBeforeItZoomsOut) {
  Detail(0, 0, 950, 550);
  M().routeLength = 3;
  for (int k = 0; k < 3; ++k) P().selectedEvents[k] = 10 + k;
  for (int32_t left : {2, 1, 0}) {
    ResetLabels();
    cues_.clear();
    // The press is written again for every frame, and each frame takes one point off, never more.
    Pad(0, kBack);
    Frame();
    EXPECT_EQ(M().routeLength, left);
    EXPECT_EQ(M().state, 21);
    EXPECT_EQ(cues_, std::vector<int32_t>{5});
    EXPECT_EQ(LabelOf(game::StatusChild), maptest::Text(game::StatusLabelPop));
  }
  EXPECT_EQ(P().selectedEvents[2], 12) << "the progress block keeps the popped point";
  Pad(0, kBack);
  Frame();
  EXPECT_EQ(M().state, 22);
}

}  // namespace
