// The map menu's frame dispatch over every state, its messages, the prompt
// states and the hint children, on the real movie player with controller
// record 0 written per frame and the menu cues recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/audio_control/cue_slots.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/scene/ui_movie.h"
#include "map_menu_fixture.h"
#include "rex/ppc/guest_call.h"

namespace {

using game::MapMenuName;
using maptest::MapMenuTest;
using Pos = std::pair<float, float>;

class MapScreen : public MapMenuTest {
 protected:
  void SetUp() override {
    MapMenuTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    fakes_.Add(rex::HostRoutineAddress<&game::PlayMenuCue>(),
               [this](rex::PPCContext& c, uint8_t*) { cues_.push_back(c.r3.s32); });
    // No free movie layer: the videos return at once.
    fakes_.Add(rex::HostRoutineAddress<&game::OpenMovieLayer>(), [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    fakes_.Add(rex::HostRoutineAddress<&game::StopGameCues>(), [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(rex::HostRoutineAddress<&game::PlayGameCue>(), [](rex::PPCContext&, uint8_t*) {});
  }
  static void Press(uint32_t buttons) {
    rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = buttons;
  }
  void Frame() { game::RunMovieMenuScreen(kMenu); }
  void SetPointType(int32_t area, int32_t index, int32_t type) {
    WriteBE<int32_t>(game::MapPointsB + uint32_t((area - 1) * game::kMapPointsPerAreaB + index - 1) * 16, type);
  }
  std::vector<int32_t> TakeCues() { return std::exchange(cues_, {}); }

  std::vector<int32_t> cues_;
};

// What one frame left: the state, the cues, the children it moved or
// started.
struct Seen {
  int32_t state;
  std::vector<int32_t> cues;
  Pos cursor, switcher;
  bool mapMoved;
  std::string exitLabel;
  bool exitPlays, statusPlays;
  std::string promptLabel, hintCur;
  int32_t hintMode;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << "state " << s.state << " cues";
  for (int32_t c : s.cues) os << " " << c;
  return os << " cursor (" << s.cursor.first << ", " << s.cursor.second << ") switch (" << s.switcher.first << ", "
            << s.switcher.second << ") map moved " << s.mapMoved << " exit '" << s.exitLabel << "' plays "
            << s.exitPlays << " status plays " << s.statusPlays << " prompt '" << s.promptLabel << "' hint '"
            << s.hintCur << "' mode " << s.hintMode;
}

TEST_F(MapScreen, EachStateRunsItsOwnActionInAFrame) {
  // One set-up for every state: confirm pressed, the cursor child away from
  // the cursor by one slide step, the switch away from its home, hint mode
  // 2, a typed point of type 13 selected, a saved state of 7, no video
  // layer (none is free).
  const Pos start_cursor{20, 10}, target{190, 110}, home{5, 6}, away{50, 60};
  const Seen idle{0, {}, start_cursor, away, false, "", false, false, "", "", 2};
  struct Case {
    int32_t state;
    std::function<void(Seen&)> change;  // what the state's frame does to the idle picture
  };
  const auto none = [](Seen&) {};
  const auto slide = [&](Seen& s) { s.cursor = target; };
  const auto prompt_to_one = [](Seen& s) {
    s.state = 1;
    s.cues = {4};
  };
  std::vector<Case> cases;
  for (int32_t state = -1; state <= 46; ++state) cases.push_back({state, none});
  auto set = [&](int32_t state, std::function<void(Seen&)> change) { cases[std::size_t(state + 1)].change = change; };
  set(2, [&](Seen& s) {
    prompt_to_one(s);
    s.exitLabel = "exit_out";  // jumped to its label, stopped
  });
  set(3, [&](Seen& s) {
    prompt_to_one(s);
    s.exitPlays = true;  // plays on from where it is
  });
  // The setting switch: confirm away from home keeps the choice, leaves.
  set(4, [&](Seen& s) {
    prompt_to_one(s);
    s.exitLabel = "exit_out";
  });
  set(6, [&](Seen& s) {
    slide(s);
    s.statusPlays = true;  // the cursor child is on the cursor
  });
  // Confirm in the overview away from the gates zooms in: the cursor child
  // placed on the cursor, the map layer placed, the zoom's status label.
  set(11, [&](Seen& s) {
    s.state = 12;
    s.cues = {4};
    s.cursor = target;
    s.mapMoved = true;
    s.statusPlays = true;
    s.hintMode = 0;
  });
  set(12, slide);
  set(22, slide);
  // Without a layer the videos return at once and the status child plays
  // again (the saved state is not the overview).
  const auto video_back = [](Seen& s) {
    s.state = 7;
    s.statusPlays = true;
  };
  set(13, video_back);
  set(14, video_back);
  set(15, video_back);
  set(31, [](Seen& s) {
    s.state = 21;
    s.cues = {5};
    s.promptLabel = "place_prompt_show";
    s.hintCur = "hint_cur_none";
    s.hintMode = -1;
  });
  set(43, [](Seen& s) {
    s.hintCur = "hint_cur_none";
    s.hintMode = -1;
  });
  // The route confirm: confirm with the switch away answers no and stays.
  set(45, [](Seen& s) { s.cues = {4}; });

  for (const Case& c : cases) {
    ResetLabels();
    TakeCues();
    M().state = c.state;
    M().savedState = 7;
    M().cursorX = int32_t(target.first);
    M().cursorY = int32_t(target.second);
    M().settleDelay = 15;
    M().settleCount = 0;
    M().scrollX = 0;
    M().scrollY = 0;
    M().zoomDeltaX = target.first - start_cursor.first;
    M().zoomDeltaY = target.second - start_cursor.second;
    M().videoLayer = 0;
    M().selTable = -1;
    M().hintMode = 2;
    M().selArea = 1;
    M().selIndex = 1;
    M().placePromptChildId = -1;
    M().switchHomeX = home.first;
    M().switchHomeY = home.second;
    SetPointType(1, 1, 13);
    Place(game::CursorChild, start_cursor.first, start_cursor.second);
    Place(game::SwitchChild, away.first, away.second);
    Place(game::MapLayer, 0, 0);
    Press(0x4000);
    Frame();
    Seen expected = idle;
    expected.state = c.state;
    c.change(expected);
    const Seen seen{M().state,
                    TakeCues(),
                    Position(game::CursorChild),
                    Position(game::SwitchChild),
                    Position(game::MapLayer) != Pos{0, 0},
                    LabelOf(game::ExitChild),
                    Playing(game::ExitChild),
                    Playing(game::StatusChild),
                    LabelOf(game::PlacePromptChild13),
                    LabelOf(game::HintChildCur),
                    M().hintMode};
    EXPECT_EQ(seen, expected) << "state " << c.state;
  }
}

TEST_F(MapScreen, BackInTheOverviewLeavesTheMapAndPlaysTheStatusExit) {
  M().settleDelay = 15;
  const struct {
    uint32_t buttons;
    int32_t state;
    const char* status;
  } cases[] = {{0u, 11, ""}, {0x4000u, 12, "status_zoom_in"}, {0x2000u, -1, "status_exit"}, {0x6000u, -1, "status_exit"}};
  for (const auto& c : cases) {
    ResetLabels();
    M().state = 11;
    M().scrollX = 0;
    M().scrollY = 0;
    M().cursorX = 190;
    M().cursorY = 110;
    Press(c.buttons);
    Frame();
    EXPECT_EQ(int32_t(M().state), c.state) << c.buttons;
    EXPECT_EQ(LabelOf(game::StatusChild), c.status) << c.buttons;
    EXPECT_EQ(Playing(game::StatusChild), c.buttons != 0) << c.buttons;
  }
  // State -1 runs nothing: the map layer stays where it is.
  Place(game::MapLayer, 3, 4);
  Place(game::CursorChild, 100, 100);
  Frame();
  EXPECT_EQ(Position(game::MapLayer), (std::pair<float, float>{3, 4}));
}

TEST_F(MapScreen, TheHintResetOfState31RunsEveryFrameAndShowsTheChangeOnlyOnce) {
  M().state = 31;
  M().hintMode = 2;
  Press(0);
  Frame();
  EXPECT_EQ(LabelOf(game::HintChildPrev), "hint_prev_2");
  EXPECT_EQ(LabelOf(game::HintChildCur), "hint_cur_none");
  EXPECT_TRUE(Playing(game::HintChildCur));
  EXPECT_EQ(int32_t(M().lastHintMode), 2);
  EXPECT_EQ(int32_t(M().state), 31) << "no button: the prompt stays";
  ResetLabels();
  Frame();
  EXPECT_EQ(LabelOf(game::HintChildPrev), "");
  EXPECT_EQ(LabelOf(game::HintChildCur), "") << "-1 to -1 shows nothing";
  EXPECT_EQ(int32_t(M().hintMode), -1);
  EXPECT_EQ(int32_t(M().lastHintMode), -1);
}

TEST_F(MapScreen, ThePromptsLeaveOnConfirmOrBackAlone) {
  const struct {
    uint32_t buttons;
    bool leaves;
  } presses[] = {{0, false}, {0x0008, false}, {0x4000, true}, {0x2000, true}, {0x6000, true}, {0x10, false}};
  for (const int32_t state : {2, 3}) {
    for (const auto& p : presses) {
      ResetLabels();
      TakeCues();
      M().state = state;
      Press(p.buttons);
      Frame();
      EXPECT_EQ(int32_t(M().state), p.leaves ? 1 : state) << state << " " << p.buttons;
      EXPECT_EQ(TakeCues(), p.leaves ? std::vector<int32_t>{4} : std::vector<int32_t>{}) << state << " " << p.buttons;
      EXPECT_EQ(LabelOf(game::ExitChild), p.leaves && state == 2 ? "exit_out" : "") << state << " " << p.buttons;
      EXPECT_EQ(Playing(game::ExitChild), p.leaves && state == 3) << state << " " << p.buttons;
    }
  }
}

TEST_F(MapScreen, ThePlacePromptIsChosenByTheSelectedPointsType) {
  const int32_t prompt13 = Id(game::PlacePromptChild13), prompt14 = Id(game::PlacePromptChild14);
  struct Case {
    const char* what;
    int32_t area, index, type, before;
    int32_t after;  // the prompt child id played
  };
  const Case cases[] = {
      {"type 13", 2, 3, 13, -1, prompt13},
      {"type 14", 2, 3, 14, prompt13, prompt14},
      {"another type keeps the prompt found before", 2, 3, 7, prompt14, prompt14},
      {"the last point of an area", 8, 35, 13, prompt14, prompt13},
      {"an area past the table keeps it", 9, 1, 13, prompt14, prompt14},
      {"an index past the table keeps it", 1, 36, 13, prompt14, prompt14},
  };
  for (const Case& c : cases) {
    ResetLabels();
    TakeCues();
    if (c.area <= 8 && c.index <= 35) SetPointType(c.area, c.index, c.type);
    M().state = 31;
    M().selArea = c.area;
    M().selIndex = c.index;
    M().placePromptChildId = c.before;
    Press(0x2000);
    Frame();
    EXPECT_EQ(int32_t(M().placePromptChildId), c.after) << c.what;
    EXPECT_EQ(int32_t(M().state), 21) << c.what;
    EXPECT_EQ(TakeCues(), std::vector<int32_t>{5}) << c.what;
    const MapMenuName played = c.after == prompt13 ? game::PlacePromptChild13 : game::PlacePromptChild14;
    const MapMenuName other = c.after == prompt13 ? game::PlacePromptChild14 : game::PlacePromptChild13;
    EXPECT_EQ(LabelOf(played), "place_prompt_show") << c.what;
    EXPECT_TRUE(Playing(played)) << c.what;
    EXPECT_EQ(LabelOf(other), "") << c.what;
  }
}

TEST_F(MapScreen, TheHintChildrenShowTheOldAndTheNewMode) {
  const struct {
    int32_t previous, current;
    const char *prev, *cur;
  } cases[] = {
      {2, 2, "", ""},
      {0, 1, "hint_prev_0", "hint_cur_1"},
      {-1, 3, "", "hint_cur_3"},
      {3, -1, "hint_prev_3", "hint_cur_none"},
      {1, 7, "hint_prev_1", ""},
      {4, 0, "", "hint_cur_0"},
      {-2, 5, "", ""},
  };
  for (const auto& c : cases) {
    ResetLabels();
    game::ShowHintMode(kMenu, c.previous, c.current);
    EXPECT_EQ(LabelOf(game::HintChildPrev), c.prev) << c.previous << " -> " << c.current;
    EXPECT_EQ(LabelOf(game::HintChildCur), c.cur) << c.previous << " -> " << c.current;
    EXPECT_EQ(Playing(game::HintChildCur), *c.cur != '\0') << c.previous << " -> " << c.current;
  }
}

TEST_F(MapScreen, MessagesSetTheNotifyFlagPopARoutePointAndEnterStates) {
  M().routeLength = 2;
  game::HandleMovieMenuMessage(kMenu, 324, 0);
  EXPECT_EQ(M().notifyFlag, 1);
  game::HandleMovieMenuMessage(kMenu, 398, 0);
  EXPECT_EQ(int32_t(M().routeLength), 1);
  game::HandleMovieMenuMessage(kMenu, 398, 0);
  game::HandleMovieMenuMessage(kMenu, 398, 0);
  EXPECT_EQ(int32_t(M().routeLength), 0) << "a pop on an empty route keeps it empty";

  // 399 stores the state and runs its entry, also when the state already has
  // the value: the state-1 entry hides the map layer each time.
  for (int round = 0; round < 2; ++round) {
    game::ObjectAt(Object(game::MapLayer))->active = 1;
    game::HandleMovieMenuMessage(kMenu, 399, 1);
    EXPECT_EQ(int32_t(M().state), 1) << round;
    EXPECT_FALSE(Visible(game::MapLayer)) << round;
  }

  // Any other code changes nothing.
  std::vector<uint8_t> before(game::kMovieMenuScreenSize);
  std::memcpy(before.data(), rex::GuestToHost(kMenu), before.size());
  for (const int32_t code : {0, 323, 325, 397, 400, 201}) game::HandleMovieMenuMessage(kMenu, code, 11);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(kMenu), before.size()), 0);
}

}  // namespace
