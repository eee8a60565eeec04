// The map menu's route rules and typed places on the real movie player:
// what the selected point's panel shows (pointer label, confirm status,
// hints, info panel) and what a confirm then does to the route, the
// progress block's route records, the cues and the state.
#include <gtest/gtest.h>

#include <cstring>

#include "game/data_tables/data_registry.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/map_navigation.h"
#include "map_menu_fixture.h"

namespace {

using game::MapMenuName;
using maptest::MapMenuTest;
using maptest::Text;

// Route rules are tested as a pair of calls: RefreshCellPanel judges the selected point and leaves
// its verdict in selStatus, then the confirm acts on that verdict. SetUp lays out one small map of
// links, event records and typed places and swaps the menu cue for a recorder, so a case needs
// little more than a route and a selection.
class MapRoute : public MapMenuTest {
 protected:
  static constexpr uint32_t kEvents = kSource + 0x8000;

  void SetUp() override {
    MapMenuTest::SetUp();
    // Keeps the cue numbers in call order. The cases expect 4 for an accepted confirm and 12 for a
    // refused one.
    fakes_.Add(rex::HostRoutineAddress<&game::PlayMenuCue>(),
               [this](rex::PPCContext& c, uint8_t*) { cues_.push_back(c.r3.s32); });
    // Has to come before the table writes below: entries in this range that SetUp does not write
    // afterwards then read as zero.
    std::memset(rex::GuestToHost(game::MapPointsA), 0, game::kMapMenuFloats - game::MapPointsA);
    // Area 1: 1 -> 2; 2 -> 3, 4; 3 -> 5; 4 -> 2; 5 an end point; 6 -> 7
    // (7 has no record).
    Links(1, 1, {1002});
    // The two ways on from point 2 let the cases tell a point with one link still open from a
    // point whose links are all used.
    Links(1, 2, {1003, 1004});
    Links(1, 3, {1005});
    Links(1, 4, {1002});
    // -1 in the first slot is the end mark; a route that takes this point is finished.
    Links(1, 5, {-1});
    Links(1, 6, {1007});
    // Records of points (1, 1) .. (1, 6) and (7, 1): positions 0 .. 6.
    std::vector<fetest::Event> events;
    // The order of this list fixes the record positions: point (1, i) lands at i - 1 and (7, 1) at
    // 6. The cases index eventStatus by these positions and expect them in selectedEvents, so a
    // record inserted in the middle would shift both.
    for (int i = 1; i <= 6; ++i) events.push_back({.major = 1, .minor = i});
    events.push_back({.major = 7, .minor = 1});
    const std::vector<uint8_t> block = fetest::EventBlock(2, events).Build();
    std::memcpy(rex::GuestToHost(kEvents), block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kEvents, uint32_t(block.size())), 1u);
    // Typed places of area 1: 1 type 13, 2 type 14, 3 type 5, 4 type 20;
    // their screen-table records (the values set by each case), and one
    // record the route rules need present.
    const int32_t types[] = {13, 14, 5, 20};
    // Typed records are 16 bytes apart with the type in the first word.
    for (uint32_t k = 0; k < 4; ++k) WriteBE<int32_t>(game::MapPointsB + 16 * k, types[k]);
    Table({{1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}, {1, 4, 0, 0}});
    game::MovieMenuScreen& m = M();
    m.panelOffsetX = 360;
    m.panelY = 100;
    m.hintMode = -1;
    m.lastHintMode = -1;
    // Level 6 in all eight areas, with search band 1 below, keeps the band check from hiding the
    // info panel in tests that are not about bands.
    for (int g = 0; g < 8; ++g) m.areaLevel[g] = 6;
    m.searchBand = 1;
  }
  // Writes one point's link row. An id is area * 1000 + index, a row is 24 bytes (six ids) and an
  // area spans 111 rows, so area 1, index 4 starts 3 * 24 = 72 bytes in. A seventh id would run
  // into the next point's row.
  void Links(int area, int index, std::initializer_list<int32_t> ids) {
    uint32_t at = game::MapPointLinks + uint32_t((area - 1) * 111 + index - 1) * 24;
    for (int32_t id : ids) {
      WriteBE<int32_t>(at, id);
      at += 4;
    }
  }
  // Sets the route in both places the confirm maintains, the menu's ids and the progress block's
  // records. The presets 50 + k lie outside the real positions 0 to 6, so a record written by the
  // confirm cannot be mistaken for a preset one.
  void Route(const std::vector<int32_t>& ids) {
    M().routeLength = int32_t(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) M().routeIds[k] = ids[k];
    for (int k = 0; k < 20; ++k) P().selectedEvents[k] = k < int(ids.size()) ? 50 + k : -1;
  }
  // Reads up to routeLength and no further; ids beyond it may be left from an earlier, longer
  // route.
  std::vector<int32_t> RouteIds() {
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < M().routeLength; ++k) ids.push_back(M().routeIds[k]);
    return ids;
  }
  // Table 1 selects a route point and table 2 a typed place; -1 in all three fields means nothing
  // is selected.
  void Select(int32_t table, int32_t area, int32_t index) {
    M().selTable = table;
    M().selArea = area;
    M().selIndex = index;
  }
  // The record is a position in the list given to Table, so place 1 has record 0. The cases use 1
  // for available and 0 for not available.
  static void SetValue(int32_t record, int32_t value) {
    rex::Store<int32_t>(S().achievement + 4 * uint32_t(record), value);
  }

  std::vector<int32_t> cues_;
};

// With an empty route, a point is accepted here if it is its area's first, is completed, or links
// to a completed one; statuses 3 and 5 count as completed, 4 does not. With a route, it must be an
// unused link of the last point, or that last point itself. Status 2 in place of 1 closes the
// route: after 1001, 1002 the point 4 links only to the used 1002, so it finishes.
TEST_F(MapRoute, RoutePointsStartExtendOrFinishByTheRules) {
  struct Case {
    const char* what;
    std::vector<int32_t> route;
    int32_t area, index;
    std::vector<std::pair<int, int32_t>> statuses;  // record position, status
    MapMenuName pointer;
    int32_t status, hint;
    std::vector<int32_t> route_after;
    int32_t cue;
  };
  const Case cases[] = {
      {"an area's first point starts", {}, 1, 1, {}, game::PointerLabelStart, 1, 1, {1001}, 4},
      {"area 7's first point finishes at once", {}, 7, 1, {}, game::PointerLabelEnd, 2, 3, {7001}, 4},
      {"no completed link: refused", {}, 1, 2, {}, game::PointerLabelBlocked, 0, -1, {}, 12},
      {"a point of another status is not completed", {}, 1, 2, {{3, 4}}, game::PointerLabelBlocked, 0, -1, {}, 12},
      {"linked to a completed point (5): starts", {}, 1, 2, {{3, 5}}, game::PointerLabelStart, 1, 1, {1002}, 4},
      {"completed itself (3): starts", {}, 1, 3, {{2, 3}}, game::PointerLabelStart, 1, 1, {1003}, 4},
      {"completed end point: finishes", {}, 1, 5, {{4, 5}}, game::PointerLabelEnd, 2, 3, {1005}, 4},
      {"a link without a record is not completed", {}, 1, 6, {}, game::PointerLabelBlocked, 0, -1, {}, 12},
      {"extended by a link of the last point", {1001}, 1, 2, {}, game::PointerLabelRouteOn, 1, 2, {1001, 1002}, 4},
      {"not linked from the last point", {1001}, 1, 3, {}, game::PointerLabelBlocked, 0, -1, {1001}, 12},
      {"a link already in the route", {1001, 1002, 1004}, 1, 2, {}, game::PointerLabelBlocked, 0, -1,
       {1001, 1002, 1004}, 12},
      {"all its links used: finishes", {1001, 1002}, 1, 4, {}, game::PointerLabelEnd, 2, 3, {1001, 1002, 1004}, 4},
      {"the end mark finishes", {1001, 1002, 1003}, 1, 5, {}, game::PointerLabelEnd, 2, 3,
       {1001, 1002, 1003, 1005}, 4},
      {"back on the last point: finishes without a second copy", {1001, 1002}, 1, 2, {},
       game::PointerLabelRouteOn, 2, 3, {1001, 1002}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so a completed record left by the case before would open points
    // that should be refused.
    for (int k = 0; k < 7; ++k) P().eventStatus[k] = 0;
    for (const auto& [position, status] : c.statuses) P().eventStatus[position] = status;
    Route(c.route);
    Select(1, c.area, c.index);
    // No case expects status 9, so the check below passes only if the refresh wrote the field. The
    // 0 in hintMode must turn up in lastHintMode, since the refresh saves the old hint before it
    // picks a new one.
    M().selStatus = 9;
    M().hintMode = 0;
    ResetLabels();
    game::RefreshCellPanel(kMenu);
    EXPECT_EQ(LabelOf(game::PointerChild), Text(c.pointer));
    EXPECT_EQ(M().selStatus, c.status);
    EXPECT_EQ(M().hintMode, c.hint);
    EXPECT_EQ(M().lastHintMode, 0);
    cues_.clear();
    // Depends on the selStatus the refresh has just left, so the two calls cannot change places.
    game::ConfirmRouteCell(kMenu);
    EXPECT_EQ(RouteIds(), c.route_after);
    EXPECT_EQ(cues_, std::vector<int32_t>{c.cue});
    // The progress block's route: the records of the points in order, -1
    // after the last when a point was added.
    if (c.route_after.size() > c.route.size()) {
      // The new record goes in at the old length: 1-5 added to {1001, 1002, 1003} puts position 4
      // in slot 3 and -1 in slot 4. The case that confirms the last point again adds nothing and
      // skips this block.
      const std::size_t n = c.route.size();
      const int32_t expected = c.area == 7 ? 6 : c.index - 1;
      EXPECT_EQ(P().selectedEvents[n], expected);
      EXPECT_EQ(P().selectedEvents[n + 1], -1);
      EXPECT_EQ(P().selectedEvents[19], -1);
      EXPECT_EQ(LabelOf(game::StatusChild), Text(c.status == 1 ? game::StatusLabelAdd : game::StatusLabelFinish));
    }
  }
}

TEST_F(MapRoute, TheRouteHoldsFifteenPointsAndASixteenthConfirmAddsNothing) {
  std::vector<int32_t> route;
  // Fourteen alternating ids and the 1001 after them make fifteen. Point 2 is a link of that last
  // 1001 and still has 1003 unused, so the refresh answers 1 (add) and not 2 (finish).
  for (int k = 0; k < 14; ++k) route.push_back(1001 + (k % 2) * 3);  // 1001, 1004, ...
  route.push_back(1001);
  Route(route);
  Select(1, 1, 2);
  game::RefreshCellPanel(kMenu);
  ASSERT_EQ(M().selStatus, 1) << "1-2 is a link of the last point";
  cues_.clear();
  // The refresh accepted the point, so the length limit is applied here, in the confirm: refusal
  // cue, same selection, no sixteenth record.
  game::ConfirmRouteCell(kMenu);
  EXPECT_EQ(M().routeLength, 15);
  EXPECT_EQ(cues_, std::vector<int32_t>{12});
  EXPECT_EQ(M().selArea, 1);
  EXPECT_EQ(M().selIndex, 2);
  EXPECT_EQ(P().selectedEvents[15], -1);
  // A point after a pop overwrites the popped one and clears the rest.
  M().routeLength = 2;
  // 77 and 78 play the records of a popped tail. The confirm writes slot 2, which it finds from
  // routeLength, and has to clear slot 3, or 78 would still read as a fourth point.
  P().selectedEvents[2] = 77;
  P().selectedEvents[3] = 78;
  M().routeIds[1] = 1001;
  Select(1, 1, 2);
  // No refresh runs before this confirm, so its verdict is set by hand.
  M().selStatus = 1;
  game::ConfirmRouteCell(kMenu);
  EXPECT_EQ(RouteIds(), (std::vector<int32_t>{1001, 1001, 1002}));
  EXPECT_EQ(P().selectedEvents[2], 1);
  EXPECT_EQ(P().selectedEvents[3], -1);
}

TEST_F(MapRoute, TheInfoPanelShowsBesideTheCursorForPointsOfReachedBands) {
  struct Case {
    int32_t area, band, level_area, level_first, cursor_x;
    bool shown;
    float panel_x;
  };
  // A band counts as reached when the area's own level is at least as high. Area 2 also shows band
  // 4 with its own level at 3 once area 1 is at 4, yet not band 5 with area 1 at 6. The panel sits
  // panelOffsetX (360) to either side of 640: a negative cursor x gives 1000, zero or more gives
  // 280.
  const Case cases[] = {
      {1, 3, 3, 6, -1, true, 1000.0f},  {1, 3, 3, 6, 0, true, 280.0f},  {1, 4, 3, 6, -1, false, 0.0f},
      {2, 5, 4, 6, -1, false, 0.0f},    {2, 4, 3, 4, -1, true, 1000.0f}, {2, 4, 3, 3, -1, false, 0.0f},
  };
  P().eventStatus[0] = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "area " << c.area << " band " << c.band << " x " << c.cursor_x);
    Route({});
    Select(1, c.area, 1);
    M().searchBand = c.band;
    M().areaLevel[c.area - 1] = c.level_area;
    // Sets area 1's level for the area 2 cases; for an area 1 case it repeats the value just
    // written.
    M().areaLevel[0] = c.area == 1 ? c.level_area : c.level_first;
    M().cursorX = c.cursor_x;
    // -5 is no real area, so finding it again shows that a hidden panel leaves the detail fields
    // alone.
    M().detailArea = -5;
    Place(game::InfoPanelChild, 0.0f, 0.0f);
    game::SetNamedObjectActive(kHandle, game::MapMenuNameAddress(game::InfoPanelChild), 0);
    ResetLabels();
    game::RefreshCellPanel(kMenu);
    EXPECT_EQ(Visible(game::InfoPanelChild), c.shown);
    if (!c.shown) {
      EXPECT_EQ(M().detailArea, -5);
      continue;
    }
    EXPECT_EQ(Position(game::InfoPanelChild), (std::pair<float, float>{c.panel_x, 100.0f}));
    EXPECT_EQ(LabelOf(game::InfoPanelChild), Text(game::PanelLabelRoute));
    EXPECT_EQ(M().detailArea, c.area);
    EXPECT_EQ(M().detailIndex, 1);
    EXPECT_EQ(M().detailRecordA, c.area == 1 ? 0 : -1);
    EXPECT_EQ(M().detailRecordB, -1);
    EXPECT_EQ(Visible(game::CompletedMarkChild), c.area == 1) << "point 1-1 is completed, 2-1 has no record";
  }
}

TEST_F(MapRoute, TypedPlacesShowByTypeAndTheExitsLeaveWithAnEmptyRoute) {
  struct Case {
    const char* what;
    int32_t index, value, route;
    MapMenuName pointer;  // StillLabel: none applied
    int32_t status, hint;
    bool panel;
    MapMenuName panel_label;
    std::vector<int32_t> cues;
    int32_t state_after;
    MapMenuName status_label;  // StillLabel: untouched
  };
  // With no route, a type-13 exit that is not available shows no panel and confirms in silence,
  // while a type-14 place in the same condition shows its panel and plays the refusal cue. A route
  // of even one point takes the status of both exits to 0, so state 31 is reached only with an
  // empty route.
  const Case cases[] = {
      {"an available type-13 exit", 1, 1, 0, game::PointerLabelType13, 1, 0, true, game::PanelLabelType13, {4}, 31,
       game::StatusLabelLeave13},
      {"a type-13 exit not available", 1, 0, 0, game::PointerLabelNone, 0, -1, false, game::StillLabel, {}, 21,
       game::StatusLabelIdle},
      {"an available type-14 exit", 2, 1, 0, game::PointerLabelType14, 1, 0, true, game::PanelLabelType14, {4}, 31,
       game::StatusLabelLeave14},
      {"a locked type-14 place", 2, 0, 0, game::PointerLabelLocked, 0, -1, true, game::PanelLabelNoRecord, {12}, 21,
       game::StillLabel},
      {"an exit with a route", 2, 1, 1, game::PointerLabelRouteOn, 0, -1, true, game::PanelLabelType14, {12}, 21,
       game::StillLabel},
      {"a type-13 exit not available with a route: silent", 1, 0, 1, game::PointerLabelRouteOn, 0, -1, true,
       game::PanelLabelNoRecord, {}, 21, game::StillLabel},
      {"another type is shown but not confirmable", 3, 1, 0, game::PointerLabelType5, 0, -1, true,
       game::PanelLabelTyped, {12}, 21, game::StatusLabelPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the other three places too, so availability can come only from the selected one.
    for (int r = 0; r < 4; ++r) SetValue(r, r == c.index - 1 ? c.value : 0);
    Route(c.route == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1001});
    Select(2, 1, c.index);
    M().state = 21;
    M().selStatus = 9;
    M().hintMode = 2;
    M().cursorX = 10;
    game::SetNamedObjectActive(kHandle, game::MapMenuNameAddress(game::InfoPanelChild), 0);
    ResetLabels();
    game::RefreshCellPanel(kMenu);
    EXPECT_EQ(LabelOf(game::PointerChild), c.pointer == game::StillLabel ? "" : Text(c.pointer));
    EXPECT_EQ(M().selStatus, c.status);
    EXPECT_EQ(M().hintMode, c.hint);
    EXPECT_EQ(M().lastHintMode, 2);
    EXPECT_EQ(Visible(game::InfoPanelChild), c.panel);
    if (c.panel) {
      EXPECT_EQ(LabelOf(game::InfoPanelChild), Text(c.panel_label));
      EXPECT_EQ(Position(game::InfoPanelChild), (std::pair<float, float>{280.0f, 100.0f}));
      EXPECT_EQ(M().detailRecordB, c.index - 1);
      EXPECT_EQ(M().detailRecordA, -1);
    } else {
      EXPECT_EQ(M().detailRecordB, -1);
    }
    // Goes into the failure message to show whether a wrong label came from the refresh or from
    // the confirm.
    const std::string status_before = LabelOf(game::StatusChild);
    cues_.clear();
    game::ConfirmPlaceCell(kMenu);
    EXPECT_EQ(cues_, c.cues);
    EXPECT_EQ(M().state, c.state_after);
    EXPECT_EQ(LabelOf(game::StatusChild), c.status_label == game::StillLabel ? "" : Text(c.status_label))
        << "before the confirm: " << status_before;
  }
}

TEST_F(MapRoute, ATypeOutsideTheTableKeepsTheStatusAndAppliesNoLabel) {
  SetValue(3, 1);
  Route({});
  Select(2, 1, 4);
  // The refresh has no entry for type 20 and leaves this 1 standing; the hint is still chosen from
  // it, which gives 0 as for an available exit.
  M().selStatus = 1;
  ResetLabels();
  game::RefreshCellPanel(kMenu);
  EXPECT_EQ(LabelOf(game::PointerChild), "");
  EXPECT_EQ(M().selStatus, 1);
  EXPECT_EQ(M().hintMode, 0);
  EXPECT_EQ(LabelOf(game::InfoPanelChild), Text(game::PanelLabelTyped));
  // An index outside the typed table has no type: nothing to leave by.
  Select(2, 1, 36);
  // With status 1 the confirm still plays its accepting cue, but without a type it changes no
  // state.
  M().selStatus = 1;
  cues_.clear();
  game::ConfirmPlaceCell(kMenu);
  EXPECT_EQ(cues_, std::vector<int32_t>{4});
  EXPECT_EQ(M().state, 0);
}

TEST_F(MapRoute, NothingSelectedHidesThePanel) {
  for (int32_t route : {0, 1}) {
    Route(route == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1001});
    Select(-1, -1, -1);
    // The old hint 3 selects the label expected on the previous-hint child, HintPrevLabel0 + 3.
    M().hintMode = 3;
    M().detailRecordA = 4;
    M().detailRecordB = 4;
    game::SetNamedObjectActive(kHandle, game::MapMenuNameAddress(game::InfoPanelChild), 1);
    ResetLabels();
    game::RefreshCellPanel(kMenu);
    EXPECT_EQ(LabelOf(game::PointerChild), Text(route == 0 ? game::PointerLabelNone : game::PointerLabelRouteOn));
    EXPECT_FALSE(Visible(game::InfoPanelChild));
    // With a route the refresh does not touch the status child, so it keeps the empty label from
    // ResetLabels.
    EXPECT_EQ(LabelOf(game::StatusChild), route == 0 ? Text(game::StatusLabelIdle) : "");
    EXPECT_EQ(M().detailRecordA, -1);
    EXPECT_EQ(M().detailRecordB, -1);
    EXPECT_EQ(M().hintMode, -1);
    EXPECT_EQ(LabelOf(game::HintChildCur), Text(game::HintCurLabelNone));
    EXPECT_EQ(LabelOf(game::HintChildPrev), Text(game::MapMenuName(game::HintPrevLabel0 + 3)));
  }
}

}  // namespace
