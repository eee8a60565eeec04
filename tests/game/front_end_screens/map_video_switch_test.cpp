// The map menu's video interlude (on a recording movie layer), the cursor
// slide and the two switch dialogs, on the real movie player.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/system_services/system_services.h"
#include "map_menu_fixture.h"

namespace {

using game::MapMenuName;
using maptest::MapMenuTest;
using maptest::Text;
using Calls = std::vector<std::string>;

class MapVideoSwitch : public MapMenuTest {
 protected:
  static constexpr uint32_t kLayer = 0x40600000;
  static constexpr uint32_t kLayerClass = 0x40601000;

  void SetUp() override {
    MapMenuTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(kLayer, 64);
    Claim(kLayerClass, 4 * 8);
    // The layer's first word points to its function table. The three queries are called through
    // that table, so each fake's guest address is stored in its slot, and the slot numbers must
    // stay below the 8 claimed.
    WriteBE<uint32_t>(kLayer, kLayerClass);
    auto query = [this](uint32_t slot, const char* name, bool* answer) {
      // Captures a pointer to the flag, not its value, so a test can change the answer after
      // SetUp.
      const uint32_t at = fakes_.AddAnywhere([this, name, answer](rex::PPCContext& c, uint8_t*) {
        calls_.push_back(name);
        c.r3.u64 = *answer ? 1 : 0;
      });
      WriteBE<uint32_t>(kLayerClass + 4 * slot, at);
    };
    query(game::kMapVideoEndQueryA, "LayerEndQueryA", &end_a_);
    query(game::kMapVideoEndQueryB, "LayerEndQueryB", &end_b_);
    query(game::kMapVideoSkipQuery, "LayerSkipQuery", &skip_);
    auto record = [this](uint32_t address, std::function<std::string(rex::PPCContext&)> describe) {
      fakes_.Add(address, [this, describe](rex::PPCContext& c, uint8_t*) { calls_.push_back(describe(c)); });
    };
    // Besides recording, this one sets the result; open_result_ = 0 plays the case of no free
    // layer.
    record(rex::HostRoutineAddress<&game::OpenMovieLayer>(), [this](rex::PPCContext& c) {
      c.r3.u64 = open_result_;
      return fmt::format("OpenMovieLayer({})", c.r4.u32);
    });
    record(rex::HostRoutineAddress<&game::PlayMovieLayer>(), [](rex::PPCContext&) { return std::string("PlayMovieLayer"); });
    record(rex::HostRoutineAddress<&game::StopMovieLayer>(), [](rex::PPCContext&) { return std::string("StopMovieLayer"); });
    record(rex::HostRoutineAddress<&game::ReleaseMovieLayer>(), [](rex::PPCContext& c) {
      return fmt::format("ReleaseMovieLayer({:#x})", c.r4.u32);
    });
    record(rex::HostRoutineAddress<&game::StopGameCues>(), [](rex::PPCContext&) { return std::string("StopSoundObjectCues"); });
    record(rex::HostRoutineAddress<&game::PlayGameCue>(), [](rex::PPCContext& c) {
      return fmt::format("PlayGameCue({}, {})", c.r4.s32, c.r5.s32);
    });
    record(rex::HostRoutineAddress<&game::PlayMenuCue>(),
           [](rex::PPCContext& c) { return fmt::format("PlayMenuCue({})", c.r3.s32); });
  }
  // Overwrites both button words of controller 0, so nothing pressed in an earlier step carries
  // over.
  static void Pad(uint32_t pressed, uint32_t directions = 0) {
    auto& channel = rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
    channel.pressed = pressed;
    channel.pulses = directions;
  }
  static game::SystemServices& Services() { return *rex::GuestRef<game::SystemServices>(game::kSystemServices); }
  // Empties the list as it returns it; each expectation covers just the calls since the last one.
  Calls TakeCalls() {
    Calls all = calls_;
    calls_.clear();
    return all;
  }

  Calls calls_;
  bool end_a_ = false, end_b_ = false, skip_ = false;
  uint32_t open_result_ = kLayer;
};

// The video number comes from the caller and the start does not derive it from the state. Either
// way the menu goes to state 15, where RunVideoInterlude takes over.
TEST_F(MapVideoSwitch, StatesThirteenAndFourteenStartVideosOneAndFive) {
  for (int32_t video : {1, 5}) {
    M().state = video == 1 ? 13 : 14;
    M().videoPlaying = 0;
    Place(game::StatusChild, 0, 0);
    // Starts the status child first, as the check that it was stopped would otherwise prove
    // nothing.
    game::PlayNamedObject(kHandle, game::MapMenuNameAddress(game::StatusChild), 0);
    game::StartMapVideo(kMenu, video);
    EXPECT_EQ(TakeCalls(), (Calls{"StopSoundObjectCues", fmt::format("OpenMovieLayer({})", video), "PlayMovieLayer"}));
    EXPECT_EQ(M().videoPlaying, 1);
    EXPECT_EQ(M().videoLayer, kLayer);
    EXPECT_EQ(M().state, 15);
    EXPECT_FALSE(Playing(game::StatusChild)) << "the status child stops where it is";
  }
}

// The cues are already stopped when the open fails, so the start plays game cue (2, 0) itself and
// goes back to savedState without entering state 15.
TEST_F(MapVideoSwitch, WithoutAFreeLayerTheMapReturnsAtOnce) {
  open_result_ = 0;
  M().savedState = 11;
  game::StartMapVideo(kMenu, 1);
  EXPECT_EQ(TakeCalls(), (Calls{"StopSoundObjectCues", "OpenMovieLayer(1)", "PlayGameCue(2, 0)"}));
  EXPECT_EQ(M().videoPlaying, 0);
  EXPECT_EQ(M().state, 11);
}

// Query B is asked only after A says no, and the stop conditions only after both. A skip calls
// StopMovieLayer but keeps state 15 and videoPlaying at 1; the release, the cue and the return to
// savedState wait for a later frame in which an end query answers yes.
TEST_F(MapVideoSwitch, TheInterludeEndsOnlyByTheEndQueriesAndStopsOnASkip) {
  struct Case {
    const char* what;
    bool end_a, end_b, skip;
    uint8_t owner;
    uint32_t pressed, services204, ui;
    int32_t saved;
    Calls calls;
    int32_t state;
    bool status_plays;
  };
  const std::string release = fmt::format("ReleaseMovieLayer({:#x})", kLayer);
  // The skip query needs the owner's flag, while the buttons and the services' word also work
  // after it has said no, or without it. The services' word is ignored while a system screen is
  // up.
  const Case cases[] = {
      {"end A: back to the first visit's state 0", true, false, false, 0, 0, 0, 0, 0,
       {"LayerEndQueryA", release, "PlayGameCue(2, 0)"}, 0, true},
      {"end B: back to the overview, the status stays stopped", false, true, false, 0, 0, 0, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB", release, "PlayGameCue(2, 0)"}, 11, false},
      {"playing on", false, false, false, 0, 0, 0, 0, 11, {"LayerEndQueryA", "LayerEndQueryB"}, 15, false},
      {"confirm stops it", false, false, false, 0, 0x4000, 0, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB", "StopMovieLayer"}, 15, false},
      {"0x0008 stops it", false, false, false, 0, 0x0008, 0, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB", "StopMovieLayer"}, 15, false},
      {"back does not", false, false, false, 0, 0x2000, 0, 0, 11, {"LayerEndQueryA", "LayerEndQueryB"}, 15, false},
      {"the skip query unasked without the owner's flag", false, false, true, 0, 0, 0, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB"}, 15, false},
      {"the skip query with the owner's flag", false, false, true, 1, 0, 0, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB", "LayerSkipQuery", "StopMovieLayer"}, 15, false},
      {"the services' word without a system screen", false, false, false, 1, 0, 1, 0, 11,
       {"LayerEndQueryA", "LayerEndQueryB", "LayerSkipQuery", "StopMovieLayer"}, 15, false},
      {"the services' word under a system screen", false, false, false, 0, 0, 1, 1, 11,
       {"LayerEndQueryA", "LayerEndQueryB"}, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    M().state = 15;
    M().videoPlaying = 1;
    M().videoLayer = kLayer;
    M().savedState = c.saved;
    M().ownerFlag = c.owner;
    end_a_ = c.end_a;
    end_b_ = c.end_b;
    skip_ = c.skip;
    Services().invitePending = c.services204;
    Services().systemUiShowing = c.ui;
    Pad(c.pressed);
    // The loop reuses one movie, so the child is stopped first; if it plays afterwards, this call
    // of the interlude started it.
    game::StopNamedObject(kHandle, game::MapMenuNameAddress(game::StatusChild), 0);
    game::RunVideoInterlude(kMenu);
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(M().state, c.state);
    EXPECT_EQ(M().videoPlaying, c.state == 15 ? 1 : 0);
    EXPECT_EQ(Playing(game::StatusChild), c.status_plays);
  }
}

TEST_F(MapVideoSwitch, AFinishedVideoLeavesNoLayerToAskAndStateFifteenWithoutOneReturns) {
  M().state = 15;
  M().videoLayer = kLayer;
  M().savedState = 11;
  end_a_ = true;
  game::RunVideoInterlude(kMenu);
  // Clearing the handle on release is what keeps the second run below from querying a layer that
  // is gone.
  EXPECT_EQ(M().videoLayer, 0u);
  TakeCalls();
  // State 15 again (a message may set it): no layer is asked.
  M().state = 15;
  // end_a_ is still true here, but the empty call list apart from the cue shows the return does
  // not come from a query.
  M().videoPlaying = 1;
  M().savedState = 2;
  game::RunVideoInterlude(kMenu);
  EXPECT_EQ(TakeCalls(), Calls{"PlayGameCue(2, 0)"});
  EXPECT_EQ(M().state, 2);
  EXPECT_EQ(M().videoPlaying, 0);
}

// Each axis moves on its own. From 95 towards 100 with step 10 the rest of 5 is smaller than the
// step, so x lands on 100 and does not overshoot to 105. The step's sign is not adjusted to the
// target: y at 0 with target 100 and step -4 goes to -4. The values are exact in binary, so
// comparing floats for equality is sound.
TEST_F(MapVideoSwitch, TheCursorSlidesByItsStepAndLandsOnTheTarget) {
  struct Case {
    float x, y;
    int32_t tx, ty;
    float dx, dy;
    float x_after, y_after;
  };
  const Case cases[] = {
      {0, 55, 100, -45, 12.5f, -12.5f, 12.5f, 42.5f},   // one step each way
      {90, -40, 100, -45, 10.0f, -5.0f, 100, -45},      // a rest of exactly one step lands
      {95, -44, 100, -45, 10.0f, -5.0f, 100, -45},      // less than a step lands
      {0, 0, 100, 0, 0.0f, 0.0f, 0, 0},                 // a zero step never moves
      {0, 0, 0, 100, 3.0f, -4.0f, 0.0f, -4.0f},         // x on target stays; y steps by its own sign
  };
  for (const Case& c : cases) {
    Place(game::CursorChild, c.x, c.y);
    M().cursorX = c.tx;
    M().cursorY = c.ty;
    M().zoomDeltaX = c.dx;
    M().zoomDeltaY = c.dy;
    game::SlideCursorToTarget(kMenu);
    EXPECT_EQ(Position(game::CursorChild), (std::pair<float, float>{c.x_after, c.y_after}))
        << c.x << "," << c.y << " to " << c.tx << "," << c.ty;
  }
}

// Both dialogs share one switch with two positions. Its home is read from the movie on the first
// frame, while switchHomeX and switchHomeY are still 0, and later frames tell home from away by
// that captured point.
class MapSwitch : public MapVideoSwitch {
 protected:
  void SetUp() override {
    MapVideoSwitch::SetUp();
    Place(game::SwitchChild, 200.0f, 300.0f);
    M().switchHomeX = 0.0f;  // the marker (ExactHitDistance)
    M().switchHomeY = 0.0f;
  }
  void Capture() {
    // Confirm and a move are both held during the capture frame, so the unchanged position shows
    // that this frame ignores input.
    Pad(0x4000, 0x20);
    Run();
    ASSERT_EQ(float(M().switchHomeX), 200.0f);
    ASSERT_EQ(float(M().switchHomeY), 300.0f);
    ASSERT_EQ(Position(game::SwitchChild), (std::pair<float, float>{200.0f, 300.0f})) << "the capture frame reads nothing";
    TakeCalls();
  }
  void Run() {
    // Picks the dialog by state, so a test has to set state 4 or 45 before its first frame and
    // again for each case, since a confirm can change it.
    if (M().state == 4) {
      game::RunSettingSwitch(kMenu);
    } else {
      game::RunRouteConfirm(kMenu);
    }
  }
};

// Confirming at home writes 2 to soundMode; away from home the preset 7 must survive. Both answers
// play the same cue and go to state 1.
TEST_F(MapSwitch, TheSettingSwitchStoresTheChoiceOnlyAtHome) {
  struct Case {
    bool away;
    int32_t choice_after;
  };
  for (const Case c : {Case{false, 2}, Case{true, 7}}) {
    M().state = 4;
    M().switchHomeX = 0.0f;
    M().switchHomeY = 0.0f;
    // The case before may have left the switch at 320. Without this reset the capture would take
    // that as home.
    Place(game::SwitchChild, 200.0f, 300.0f);
    Capture();
    if (c.away) {
      Pad(0, 0x20000);
      Run();
      ASSERT_EQ(Position(game::SwitchChild), (std::pair<float, float>{200.0f + 120.0f, 300.0f}));
      EXPECT_EQ(LabelOf(game::SwitchChild), Text(game::SwitchLabelAway));
    }
    P().soundMode = 7;
    ResetLabels();
    Pad(0x4000);
    Run();
    EXPECT_EQ(TakeCalls(), Calls{"PlayMenuCue(4)"});
    EXPECT_EQ(P().soundMode, c.choice_after);
    EXPECT_EQ(LabelOf(game::ExitChild), Text(game::ExitLabel));
    EXPECT_EQ(M().state, 1);
  }
}

TEST_F(MapSwitch, TheRouteConfirmAnswersByTheSwitchAndScrollsItsList) {
  struct Case {
    const char* what;
    bool away;
    uint32_t pressed, directions;
    int32_t route;
    Calls cues;
    MapMenuName answer;  // StillLabel: none
    MapMenuName list;    // StillLabel: none
    int32_t state;
  };
  // 0x6000 holds confirm and cancel together, and cancel wins with cue 5. The list needs more than
  // seven points to scroll: 8 does, 7 does not. Asking for home while at home ends the frame
  // early, so the scroll bit 0x10 sent along with it has no effect.
  const Case cases[] = {
      {"yes at home", false, 0x4000, 0, 3, {"PlayMenuCue(4)"}, game::RouteConfirmLabelYes, game::StillLabel, -1},
      {"no when away", true, 0x4000, 0, 3, {"PlayMenuCue(4)"}, game::RouteConfirmLabelNo, game::StillLabel, 45},
      {"cancel before confirm", false, 0x6000, 0, 3, {"PlayMenuCue(5)"}, game::RouteConfirmLabelNo,
       game::StillLabel, 45},
      {"the list scrolls past seven points", false, 0, 0x10, 8, {}, game::StillLabel, game::RouteListLabelA, 45},
      {"and down", false, 0, 0x80000, 8, {}, game::StillLabel, game::RouteListLabelB, 45},
      {"not with seven", false, 0, 0x10 | 0x40, 7, {}, game::StillLabel, game::StillLabel, 45},
      {"home asked at home ends the frame", false, 0, 0x80 | 0x10, 8, {}, game::StillLabel, game::StillLabel, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    M().state = 45;
    M().switchHomeX = 0.0f;
    M().switchHomeY = 0.0f;
    Place(game::SwitchChild, 200.0f, 300.0f);
    Capture();
    if (c.away) {
      Pad(0, 0x20);
      Run();
    }
    // Set after the capture, and the labels and calls are cleared next, so the checks see only the
    // frame that follows and not the move away.
    M().routeLength = c.route;
    ResetLabels();
    TakeCalls();
    Pad(c.pressed, c.directions);
    Run();
    EXPECT_EQ(TakeCalls(), c.cues);
    EXPECT_EQ(LabelOf(game::RouteConfirmChild), c.answer == game::StillLabel ? "" : Text(c.answer));
    EXPECT_EQ(LabelOf(game::RouteListChild), c.list == game::StillLabel ? "" : Text(c.list));
    EXPECT_EQ(M().state, c.state);
  }
}

// Two bits ask for each direction: 0x80 and 0x10000 for home, 0x20 and 0x20000 for away. Away is
// 120 to the right of home, 200 to 320, and a request for the side the switch is already on
// changes neither position nor label.
TEST_F(MapSwitch, TheSwitchMovesHomeAndAwayOnlyFromTheOtherSide) {
  M().state = 45;
  Capture();
  Pad(0, 0x80);  // home while home: nothing
  Run();
  EXPECT_EQ(LabelOf(game::SwitchChild), "");
  Pad(0, 0x20);
  Run();
  EXPECT_EQ(Position(game::SwitchChild), (std::pair<float, float>{320.0f, 300.0f}));
  EXPECT_EQ(LabelOf(game::SwitchChild), Text(game::SwitchLabelAway));
  ResetLabels();
  Pad(0, 0x20000);  // away while away: nothing
  Run();
  EXPECT_EQ(Position(game::SwitchChild), (std::pair<float, float>{320.0f, 300.0f}));
  EXPECT_EQ(LabelOf(game::SwitchChild), "");
  Pad(0, 0x10000);
  Run();
  EXPECT_EQ(Position(game::SwitchChild), (std::pair<float, float>{200.0f, 300.0f}));
  EXPECT_EQ(LabelOf(game::SwitchChild), Text(game::SwitchLabelHome));
  // Without the child the capture repeats and no button is read.
  M().switchHomeX = 0.0f;
  M().switchHomeY = 0.0f;
  // Points the menu at a bare block in place of the real movie, so the switch child cannot be
  // found. Home stays at the 0 marker, and the confirm held below must neither play a cue nor
  // leave state 45.
  M().movie = 0x40700000;
  Claim(0x40700000, 64);
  Pad(0x4000);
  Run();
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(M().state, 45);
}

}  // namespace
