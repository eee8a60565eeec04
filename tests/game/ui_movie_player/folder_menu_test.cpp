// The generated game folder's front-end movies played: the main menu's
// root alternates its two frames, lists its twelve buttons and asks for its
// focus group and the availability of Two players on every update; a
// button the screen reports unavailable shows disabled and sends nothing;
// the records screen shows the screen's ranking rows and gives the menu
// back on B; the main movie calls its movie function
// once; a screen draws a movie from its second update in its slot and an
// input hold keeps the pad from the menu; a drawn menu
// frame draws each of its texts once, in the movie's order, where the
// folder's layout puts it and in its colour. A drawer of our own records
// the calls the player makes on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "console/user_services.h"
#include "course_scene.h"
#include "front_end_movies.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/online_race_settings.h"
#include "game/online_screens/online_result_screen.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/system_services/system_services.h"
#include "game/front_end/screen_text.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/game_flow/race_capture.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online/stats_record.h"
#include "game/support/call_trace.h"
#include "game/image_data/map_menu_data.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/online_screens/leaderboard_screen.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_data_area.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/update_pass.h"
#include "guest_test.h"
#include "ui_movie_fixture.h"

namespace {

using game::ObjectAt;
using vk8test::UiMovieBuilder;

class FolderMenu : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kDrawer = 0x4D7B0000;  // {class table, player}, then its class table
  static constexpr uint32_t kDrawerClass = kDrawer + 0x10;

  // A listener whose value query answers `answer` (the main menu asks it
  // on every update); its other slots do nothing and answer 0 (a text
  // element left to the drawer).
  uint32_t AnsweringListener(int32_t answer) {
    constexpr uint32_t kQuiet = 0x4D7B5C00, kQuietClass = kQuiet + 0x10;
    Claim(kQuiet, 0x10 + 4 * game::kListenerSlotCount);
    WriteBE<uint32_t>(kQuiet, kQuietClass);
    for (uint32_t slot = 0; slot < game::kListenerSlotCount; ++slot) {
      WriteBE<uint32_t>(kQuietClass + 4 * slot, fakes_.AddAnywhere([slot, answer](rex::PPCContext& ctx, uint8_t*) {
        ctx.r3.u64 = slot == game::kListenerValueSlot ? uint64_t(int64_t(answer)) : 0;
      }));
    }
    return kQuiet;
  }
  // The member instantiated in the handle; our drawer replaces the default
  // one unless `own_drawer` is false. The menu's scripts run on the script
  // runtime; without a listener of the test's, one that reports every
  // button available.
  uint32_t Play(const char* member, bool own_drawer = true) {
    std::string data;
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == member) data = m.data;
    }
    return PlayMovie(data, own_drawer);
  }
  uint32_t PlayMovie(const std::string& data, bool own_drawer = true) {
    vk8test::InstallScriptRuntime();
    if (game::UiHandleAt(kHandle)->listener == 0) game::UiHandleAt(kHandle)->listener = AnsweringListener(1);
    bytes_.assign(data.begin(), data.end());
    EXPECT_FALSE(bytes_.empty());
    const uint32_t resource = UiMovieBuilder::Place(bytes_);
    EXPECT_EQ(Instantiate(resource), 1u);
    if (!own_drawer) return resource;
    // Our drawer in place of the default one: slots 4 and 5 around each
    // advance, 6 the movie function calls.
    Claim(kDrawer, 0x10 + 4 * game::kDrawerSlotCount);
    WriteBE<uint32_t>(kDrawer, kDrawerClass);
    for (uint32_t slot = 0; slot < game::kDrawerSlotCount; ++slot) {
      WriteBE<uint32_t>(kDrawerClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        drawer_calls_.push_back({slot, ctx.r4.u32, ctx.r5.u32});
      }));
    }
    game::PlayerAt(Player())->drawer = kDrawer;
    return resource;
  }
  // A renderer of our own in place of the default one: each slot call
  // noted with the root's executed frame at that moment.
  void RecordRenderer() {
    constexpr uint32_t kRenderer = 0x4D7B1000, kRendererClass = kRenderer + 0x10;
    Claim(kRenderer, 0x10 + 4 * game::kRendererSlotCount);
    WriteBE<uint32_t>(kRenderer, kRendererClass);
    for (uint32_t slot = 0; slot < game::kRendererSlotCount; ++slot) {
      WriteBE<uint32_t>(kRendererClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext&, uint8_t*) {
        renderer_calls_.push_back({slot, uint32_t(int32_t(ObjectAt(Root())->executedFrame)), 0});
      }));
    }
    game::PlayerAt(Player())->renderer = kRenderer;
  }
  // The dialog movie played with a listener that notes its value queries
  // ("ask n") and its commands ("set n v") in heard_, ten updates on.
  void PlayDialogMovie() { PlayNoting(kDialogMember); }
  void PlayNoting(const char* member) {
    std::string data;
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == member) data = m.data;
    }
    PlayNotingMovie(data);
  }
  // Also notes the movie bindings in binds_ ("name n") and, with the player's
  // own drawer (`own_drawer` false), the text fields a draw hands the
  // listener (which answers that it drew them). A value query that answers_
  // holds is answered from there, unnoted; any other answers 0.
  void PlayNotingMovie(const std::string& data, bool own_drawer = true) {
    vk8test::InstallScriptRuntime();
    constexpr uint32_t kListener = 0x4D7B5000, kListenerClass = kListener + 0x10;
    Claim(kListener, 0x10 + 4 * game::kListenerSlotCount);
    WriteBE<uint32_t>(kListener, kListenerClass);
    for (uint32_t slot = 0; slot < game::kListenerSlotCount; ++slot) {
      WriteBE<uint32_t>(kListenerClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        ctx.r3.u64 = 0;
        if (slot == game::kListenerValueSlot) {
          if (const auto answer = answers_.find(ctx.r4.s32); answer != answers_.end()) {
            ctx.r3.u64 = uint64_t(int64_t(answer->second));
          } else {
            heard_.push_back(fmt::format("ask {}", ctx.r4.s32));
          }
        }
        if (slot == game::kListenerSetValueSlot) heard_.push_back(fmt::format("set {} {}", ctx.r4.s32, ctx.r5.s32));
        if (slot == kListenerBindSlot) {
          binds_.push_back(fmt::format("{} {}", std::string(rex::GuestStringView(ctx.r4.u32, 32)), ctx.r5.s32));
        }
        if (slot == game::kListenerDrawTextSlot) {
          fields_.push_back(ctx.r9.s32);
          field_places_.push_back({ctx.r9.s32, float(ctx.f1.f64), float(ctx.f2.f64)});
          ctx.r3.u64 = 1;
        }
      }));
    }
    game::UiHandleAt(kHandle)->listener = kListener;
    PlayMovie(data, own_drawer);
    Claim(kDialogTexts, 64);
    Updates(10);
  }
  void Updates(int n) {
    for (int k = 0; k < n; ++k) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  }
  // The dialog child `child` sent to its label `look` and played, as the
  // screens show a view.
  void ShowLook(const char* child, const char* look) {
    WriteString(kDialogTexts, child);
    WriteString(kDialogTexts + 32, look);
    game::GotoNamedObjectLabel(kHandle, kDialogTexts, kDialogTexts + 32, 0);
    game::PlayNamedObject(kHandle, kDialogTexts, 0);
    Updates(3);
  }
  // The current frame of the root's child `child`, -1 when none.
  int32_t ChildFrame(const char* child) {
    WriteString(kDialogTexts, child);
    const int32_t id = game::FindChildIdByName(kHandle, ObjectAt(Root())->id, kDialogTexts);
    const uint32_t object = game::ResolveMovieObject(Player(), id);
    return object == 0 ? -1 : int32_t(ObjectAt(object)->currentFrame);
  }
  // What a key posted to the movie made it say over two updates.
  std::vector<std::string> PressKey(uint32_t key) {
    heard_.clear();
    game::PostMovieInputCode(kHandle, key);
    Updates(2);
    return heard_;
  }
  static constexpr uint32_t kDialogTexts = 0x4D7B6100;
  // The movie of a result movie record (its offset word +0).
  static std::string MovieOfRecord(const std::string& r) {
    uint32_t at = 0;
    for (int k = 0; k < 4; ++k) at = at << 8 | uint8_t(r[std::size_t(k)]);
    return r.substr(at);
  }
  // The native SetText's listener slot: a movie bound by name.
  static constexpr uint32_t kListenerBindSlot = 10;
  std::vector<int32_t> fields_;
  struct FieldPlace {
    int32_t id;
    float x, y;
  };
  std::vector<FieldPlace> field_places_;  // the same, with where each is drawn
  std::vector<std::string> binds_;
  static constexpr uint32_t kStartKey = 0x7A, kBKey = 0x66, kXKey = 0x73, kYKey = 0x65, kRightShoulderKey = 0x62;
  std::vector<std::string> heard_;
  std::map<int32_t, int32_t> answers_;

  size_t DrawerCalls(uint32_t slot) const {
    size_t n = 0;
    for (const auto& c : drawer_calls_) n += c.slot == slot ? 1 : 0;
    return n;
  }
  uint32_t WriteName(const std::string& name) {
    constexpr uint32_t kNames = 0x4D7B6000;
    WriteString(kNames, name);
    return kNames;
  }
  // The font system's text index holds `texts` (number, face); the text
  // draws are recorded in drawn_ as TextDraw says them.
  void RecordTextDraws(const std::vector<std::pair<int32_t, uint16_t>>& texts) {
    constexpr uint32_t kIndex = 0x4D7B4000, kPool = 0x4D7B4400;
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kDraw2dImageData, game::kDraw2dImageDataEnd - game::kDraw2dImageData);
    Claim(game::kTargetSet2d, sizeof(game::TargetSet2d));
    Claim(kIndex, 8 * texts.size());
    Claim(kPool, 4 * texts.size());
    game::WriteDraw2dPointers();
    game::WriteFontImageData();
    auto font = game::GuestRef<game::FontSystem>(game::kFontSystem);
    font->stringCount = int32_t(texts.size());
    font->textIndex = kIndex;
    font->textPool = kPool;
    for (uint32_t i = 0; i < texts.size(); ++i) {
      WriteBE<int32_t>(kIndex + 8 * i, texts[i].first);
      WriteBE<uint32_t>(kIndex + 8 * i + 4, 2 * i);
      WriteBE<int16_t>(kPool + 4 * i, int16_t(texts[i].second));
    }
    for (uint32_t face = 0; face < 2; ++face) font->faceSize[face] = game::kScreenTextFaceSizes[face];
    const auto text = [this](const char* how, rex::PPCContext& ctx) {
      draws_.push_back({int32_t(ctx.r6.u32), ctx.f1.f64, ctx.f2.f64, {ctx.f3.f64, ctx.f4.f64, ctx.f5.f64, ctx.f6.f64}});
      drawn_.push_back(std::string(how) + " " + std::to_string(int32_t(ctx.r6.u32)) + " at " + std::to_string(ctx.f1.f64) +
                       "," + std::to_string(ctx.f2.f64) + " rgba " + std::to_string(ctx.f3.f64) + " " +
                       std::to_string(ctx.f4.f64) + " " + std::to_string(ctx.f5.f64) + " " + std::to_string(ctx.f6.f64) +
                       " flags " + std::to_string(ctx.r5.u32));
    };
    fakes_.Add(game::kDrawTextByIdAddress, [text](rex::PPCContext& ctx, uint8_t*) { text("plain", ctx); });
    fakes_.Add(game::kDrawTextByIdScaledAddress, [text](rex::PPCContext& ctx, uint8_t*) { text("scaled", ctx); });
  }
  // An unscaled text draw: its number, place, colour bytes over 255 (under
  // a white placement colour) and its size's packed decimal as the flags.
  static std::string TextDraw(int32_t number, float x, float y, uint32_t rgba, uint16_t size) {
    std::string colour;
    for (int c = 0; c < 4; ++c) {
      const float byte = float((rgba >> (24 - 8 * c)) & 0xFF);
      colour += (c == 0 ? "" : " ") + std::to_string(double(byte * game::ColourByteScale() * 1.0f));
    }
    const uint32_t code = (size / 100) * 0x100 + ((size / 10) % 10) * 0x10 + size % 10;
    return "plain " + std::to_string(number) + " at " + std::to_string(double(x)) + "," + std::to_string(double(y)) +
           " rgba " + colour + " flags " + std::to_string(code);
  }
  struct DrawerCall {
    uint32_t slot, first, second;
  };
  std::vector<DrawerCall> drawer_calls_, renderer_calls_;
  std::vector<std::string> drawn_;
  struct TextDrawn {
    int32_t text;
    double x, y;
    std::array<double, 4> rgba;
  };
  std::vector<TextDrawn> draws_;
  // The colour bytes over 255 that a draw of `rgba` gives.
  static std::array<double, 4> Colour(uint32_t rgba) {
    std::array<double, 4> c{};
    for (int i = 0; i < 4; ++i) c[std::size_t(i)] = double(float((rgba >> (24 - 8 * i)) & 0xFF) * game::ColourByteScale() * 1.0f);
    return c;
  }
};

TEST_F(FolderMenu, TheMainMenuAlternatesItsFramesAndAsksForItsFocusGroupEveryUpdate) {
  Play(kMainMenuMember);
  auto p = game::PlayerAt(Player());
  const uint32_t group = game::GetHostRecord(p->host, 0);
  ASSERT_NE(group, 0u);
  for (int update = 0; update < 120; ++update) {
    SCOPED_TRACE(update);
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    const auto root = *ObjectAt(Root());
    ASSERT_EQ(root.executedFrame, update % 2);
    ASSERT_EQ(p->requestedFocusGroup, 0) << "asked for in this update";
    ASSERT_EQ(p->activeFocusGroup, group);
    // The request names the frame the update ran: the actions come after
    // the frame advance.
    ASSERT_EQ(game::GuestRef<game::FocusGroup>(group)->requesterFrame, root.executedFrame);
    ASSERT_EQ(game::GuestRef<game::FocusGroup>(group)->requester, Root());
  }
  std::vector<uint32_t> ids;
  for (uint32_t b = ObjectAt(Root())->firstButton; b != 0; b = game::GuestRef<game::ButtonRecord>(b)->nextButton) {
    ids.push_back(rex::Load<uint32_t>(game::GuestRef<game::ButtonRecord>(b)->source));
    EXPECT_EQ(game::GuestRef<game::ButtonRecord>(b)->owner, Root());
  }
  // Names sorted: arcade 0, attract 1, event_race 2, garage 3, map 4,
  // online 5, race 6, records 7, save 8, showcase 9, time_trial 10,
  // two_players 11; placed in the order race, two players, attract,
  // showcase, map, records, event race, time trial, save, arcade, garage,
  // online; listed in reverse.
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 3, 0, 8, 10, 2, 7, 4, 9, 1, 11, 6}));
  std::vector<std::string> children;
  for (uint32_t c = ObjectAt(Root())->firstChild; c != 0; c = ObjectAt(c)->nextSibling) {
    children.push_back(reinterpret_cast<const char*>(
        game::GuestToHost(game::GetMovieSymbolName(Player(), game::kInstanceNames, ObjectAt(c)->id))));
  }
  EXPECT_EQ(children,
            (std::vector<std::string>{"label_two_players", "glow_race", "glow_two_players", "glow_attract",
                                      "glow_showcase", "glow_map", "glow_records", "glow_event_race", "glow_time_trial",
                                      "glow_save", "glow_arcade", "glow_garage", "glow_online", "later_map", "wait_time_trial",
                                      "map_cue", "menu_cue"}))
      << "the labels are text fields the draw pass shows, but Two players' (a sprite of its two colours); the "
         "highlights, the map's next-frame press, the time trial's waiting child and the map's and the menu's "
         "sound children are sprites (the plates are groups)";
  size_t before = 0, after = 0;
  for (const auto& c : drawer_calls_) {
    before += c.slot == 4 ? 1 : 0;
    after += c.slot == 5 ? 1 : 0;
  }
  EXPECT_EQ(before, 120u);
  EXPECT_EQ(after, 120u);
}

// The main movie's frame binds the main menu as the screen's movie
// reference 1: the native object's SetText hands the listener's slot 10
// the main menu's movie name and 1, once; then it selects the course of the
// player's lines: GetOption asks slot 3 (the value query) for the course
// key, and SetOption hands slot 6 (the command) command 100 with the answer.
// Then it asks whether the user is signed in (1004, answered non-zero here)
// and sends the sign-in and profile step's command 10 once. Between them it
// asks once whether the screen's lobby runs (1010): while it does, the
// lobby's page takes the main menu's place (the main menu unbound, slot 11,
// the lobby and its course map bound).
TEST_F(FolderMenu, TheMainMovieBindsTheMainMenuAsAMovieReferenceOnce) {
  vk8test::InstallScriptRuntime();
  constexpr uint32_t kListener = 0x4D7B5000, kListenerClass = kListener + 0x10;
  Claim(kListener, 0x10 + 4 * game::kListenerSlotCount);
  WriteBE<uint32_t>(kListener, kListenerClass);
  std::vector<std::string> heard;
  int32_t lobby_runs = 0;
  for (uint32_t slot = 0; slot < game::kListenerSlotCount; ++slot) {
    WriteBE<uint32_t>(kListenerClass + 4 * slot, fakes_.AddAnywhere([&heard, &lobby_runs, slot](rex::PPCContext& ctx, uint8_t*) {
      const std::string text = slot == 10 ? std::string(rex::GuestStringView(ctx.r4.u32, 32)) : std::to_string(ctx.r4.u32);
      // (SelectItem's and SetRangeValue's second words are not theirs.)
      heard.push_back(std::to_string(slot) + " " + text + (slot == 3 || slot == 11 || slot == 14 ? "" : " " + std::to_string(ctx.r5.s32)));
      if (slot == 3) ctx.r3.u64 = ctx.r4.u32 == uint32_t(game::kLobbyPageValue) ? uint64_t(lobby_runs) : 4;
    }));
  }
  std::string menu_name;
  for (const auto& m : FrontEndMovieMembers()) {
    if (m.name == kMainMenuMember) menu_name = std::string(m.data.data() + 8, strnlen(m.data.data() + 8, 32));
  }
  EXPECT_EQ(menu_name, "main_menu");
  for (const int32_t lobby : {0, 1}) {
    SCOPED_TRACE(lobby);
    heard.clear();
    lobby_runs = lobby;
    game::UiHandleAt(kHandle)->listener = kListener;
    Play(kMainMovieMember);
    for (int update = 0; update < 60; ++update) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    std::vector<std::string> wanted = {"10 " + menu_name + " " + std::to_string(kMainMenuReference),
                                       "3 " + std::to_string(kCourseKeyValue),
                                       "6 " + std::to_string(kCourseSelectCommand) + " 4", "3 1004", "6 10 0",
                                       "3 " + std::to_string(game::kLobbyPageValue)};
    if (lobby != 0) {
      wanted.insert(wanted.end(), {"11 " + std::to_string(kMainMenuReference),
                                   std::string("10 ") + kLobbyMovieName + " " + std::to_string(kLobbyReference),
                                   std::string("10 ") + kCourseMapMovieName + " " + std::to_string(kCourseMapReference),
                                   "14 " + std::to_string(kTitleMovieReference)});
    }
    EXPECT_EQ(heard, wanted);
  }
}

// While nobody is signed in the main movie asks again on every other
// update and sends nothing; once the answer is 1, the profile step's
// command goes once.
TEST_F(FolderMenu, TheMainMovieAsksForTheProfileStepOnceTheUserIsSignedIn) {
  vk8test::InstallScriptRuntime();
  constexpr uint32_t kListener = 0x4D7B5000, kListenerClass = kListener + 0x10;
  Claim(kListener, 0x10 + 4 * game::kListenerSlotCount);
  WriteBE<uint32_t>(kListener, kListenerClass);
  int signed_in = 0, asked = 0;
  std::vector<int32_t> commands;
  for (uint32_t slot = 0; slot < game::kListenerSlotCount; ++slot) {
    WriteBE<uint32_t>(kListenerClass + 4 * slot,
                      fakes_.AddAnywhere([&, slot](rex::PPCContext& ctx, uint8_t*) {
                        if (slot == game::kListenerValueSlot && ctx.r4.s32 == kSignedInValue) {
                          ++asked;
                          ctx.r3.u64 = uint64_t(signed_in);
                        }
                        if (slot == game::kListenerSetValueSlot && ctx.r4.s32 == game::kProfileStepCommand) {
                          commands.push_back(ctx.r5.s32);
                        }
                      }));
  }
  game::UiHandleAt(kHandle)->listener = kListener;
  Play(kMainMovieMember);
  for (int update = 0; update < 40; ++update) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  EXPECT_TRUE(commands.empty()) << "nobody signed in";
  EXPECT_GE(asked, 15) << "asked again and again";
  signed_in = 1;
  for (int update = 0; update < 60; ++update) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  EXPECT_EQ(commands, (std::vector<int32_t>{0})) << "the step's command once";
  const int asked_then = asked;
  for (int update = 0; update < 30; ++update) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  EXPECT_EQ(asked, asked_then) << "and no more asking";
}

// The save dialog's movie as the runner drives it: each restart says the
// dialog is open (command 3 with 1) once; a view is a label of the dialog
// child; a question's START answers 1 and its B 0, each with the dialog
// put at rest and the reply asked (value 7); a notice takes START only; a
// busy view takes no key; the close view puts the dialog at rest.
TEST_F(FolderMenu, TheDialogMovieOpensShowsItsViewsAndSendsTheAnswers) {
  PlayDialogMovie();
  EXPECT_EQ(heard_, (std::vector<std::string>{"set 3 1"})) << "open and ready, once";
  const char* child = game::kDialogNameTexts[game::DialogChild];
  const auto show = [&](game::DialogName view) { ShowLook(child, game::kDialogNameTexts[view]); };
  using Heard = std::vector<std::string>;
  const Heard yes = {"set 1 1", "set 3 0", "ask 7"}, no = {"set 1 0", "set 3 0", "ask 7"};
  for (const game::DialogName view : {game::QuestionView, game::QuestionAltView, game::ConfirmView, game::DeviceLostView}) {
    SCOPED_TRACE(game::kDialogNameTexts[view]);
    show(view);
    EXPECT_EQ(ChildFrame(child), int32_t(view)) << "the view's label";
    EXPECT_EQ(PressKey(kBKey), no);
    EXPECT_EQ(PressKey(kStartKey), yes);
    EXPECT_EQ(PressKey(0x63), Heard{}) << "A is not an answer";
  }
  for (const game::DialogName view : {game::NoticeView, game::NoticeAltView, game::DeviceResultView, game::ListView}) {
    SCOPED_TRACE(game::kDialogNameTexts[view]);
    show(view);
    EXPECT_EQ(ChildFrame(child), int32_t(view));
    EXPECT_EQ(PressKey(kStartKey), yes);
    EXPECT_EQ(PressKey(kBKey), Heard{}) << "one answer";
  }
  for (const game::DialogName view : {game::BusyView, game::BusyTipView, game::BusyAltView}) {
    SCOPED_TRACE(game::kDialogNameTexts[view]);
    show(view);
    EXPECT_EQ(ChildFrame(child), int32_t(view));
    EXPECT_EQ(PressKey(kStartKey), Heard{});
    EXPECT_EQ(PressKey(kBKey), Heard{});
  }
  heard_.clear();
  show(game::CloseView);
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.front(), "set 3 0") << "the close view puts the dialog at rest";
  heard_.clear();
  game::RestartMovie(kHandle);
  Updates(5);
  EXPECT_EQ(heard_, (std::vector<std::string>{"set 3 1"})) << "a restart opens it again";
  EXPECT_EQ(ChildFrame(child), 0) << "with no view";
}

// The online lobby's dialog child of the same movie, shown by the lobby's
// own names: its question look answers START 1 and B 0 (the dialog put at
// rest and the reply asked), its notice look START only, its wait look no
// key, and its close look puts the dialog at rest.
TEST_F(FolderMenu, TheDialogMoviesLobbyChildShowsTheLobbysFourLooks) {
  PlayDialogMovie();
  const char* child = game::kLobbyDialogChild;
  ASSERT_EQ(ChildFrame(child), 0) << "no look before the lobby shows one";
  using Heard = std::vector<std::string>;
  const Heard yes = {"set 1 1", "set 3 0", "ask 7"}, no = {"set 1 0", "set 3 0", "ask 7"};
  ShowLook(child, game::kLobbyQuestionLook);
  EXPECT_EQ(ChildFrame(child), 3);
  EXPECT_EQ(PressKey(kBKey), no);
  EXPECT_EQ(PressKey(kStartKey), yes);
  ShowLook(child, game::kLobbyNoticeLook);
  EXPECT_EQ(ChildFrame(child), 2);
  EXPECT_EQ(PressKey(kStartKey), yes);
  EXPECT_EQ(PressKey(kBKey), Heard{}) << "one answer";
  ShowLook(child, game::kLobbyWaitLook);
  EXPECT_EQ(ChildFrame(child), 1);
  EXPECT_EQ(PressKey(kStartKey), Heard{});
  EXPECT_EQ(PressKey(kBKey), Heard{});
  heard_.clear();
  ShowLook(child, game::kLobbyCloseLook);
  EXPECT_EQ(ChildFrame(child), 4);
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.front(), "set 3 0") << "the close look puts the dialog at rest";
}

// The lobby movie's keys, each alone: the value each asks and the commands
// each sends (Y create and X quick match of a standard session, LB and RB
// the same of a ranked one, A ready: value 685 then 671, BACK the race
// start, L3 and R3 the custom search for a standard and a ranked session);
// B closes the lobby; a key the lobby does not take sends nothing.
TEST_F(FolderMenu, TheLobbyMoviesKeysSendTheLobbysCommands) {
  PlayNoting(kLobbyMember);
  struct Case {
    uint32_t key;
    std::vector<std::string> heard;
  };
  const Case cases[] = {{0x65, {"set 619 1"}},
                        {0x73, {"set 630 1"}},
                        {0x74, {"set 619 0"}},
                        {0x62, {"set 630 0"}},
                        {game::kActivateKey, {"ask 685", "set 671 0"}},
                        {0x71, {"set 677 0"}},
                        {0x72, {"set 650 1", "set 660 0"}},
                        {0x76, {"set 650 0", "set 660 0"}},
                        {kStartKey, {}},
                        {kBKey, {"set 200 0"}}};
  // The race hand-off's asks come on every update, pressed or not (their
  // own test is below): only what the key adds is compared.
  const auto pressed = [&](uint32_t key) {
    std::vector<std::string> heard = PressKey(key);
    std::erase_if(heard, [](const std::string& h) {
      return h == fmt::format("ask {}", game::kStandardSessionRaceValue) ||
             h == fmt::format("ask {}", game::kRankedSessionRaceValue);
    });
    return heard;
  };
  for (const Case& c : cases) EXPECT_EQ(pressed(c.key), c.heard) << "key " << c.key;
}

// The lobby asks on every update, with no key, whether the session's race
// has started: standard first, then ranked; an answer of 0 sends nothing.
TEST_F(FolderMenu, TheLobbyMovieAsksForTheSessionsRaceOnEveryUpdate) {
  PlayNoting(kLobbyMember);
  heard_.clear();
  Updates(6);
  ASSERT_FALSE(heard_.empty());
  ASSERT_EQ(heard_.size() % 2, 0u) << "both asks each time";
  for (std::size_t i = 0; i < heard_.size(); i += 2) {
    EXPECT_EQ(heard_[i], fmt::format("ask {}", game::kStandardSessionRaceValue));
    EXPECT_EQ(heard_[i + 1], fmt::format("ask {}", game::kRankedSessionRaceValue));
  }
  EXPECT_GE(heard_.size(), 2u * 6u) << "on every update";
  EXPECT_EQ(game::UiHandleAt(kHandle)->busy, 0u) << "no race without an answer";
}

TEST_F(FolderMenu, TheMainMovieCallsItsMovieFunctionOnce) {
  Play(kMainMovieMember);
  for (int update = 0; update < 120; ++update) game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  std::vector<uint32_t> functions;
  for (const auto& c : drawer_calls_) {
    if (c.slot == 6) functions.push_back(c.first);
  }
  ASSERT_EQ(functions.size(), 1u);
  const uint32_t name = game::GetMovieSymbolName(Player(), game::kFunctionNames, int32_t(functions[0]));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(game::GuestToHost(name))), kMainMenuFunction);
  EXPECT_EQ(drawer_calls_.size(), 2u * 120u + 1u) << "and the slots around each advance";
}

// A screen whose slot holds the menu advances it on every update; the menu
// is drawn (begin, its five labels through the drawer, end) from the second
// update after it was placed in the slot, after that update's advance, and
// no more once the slot is emptied.
TEST_F(FolderMenu, AMoviePlacedThisFrameDrawsFromTheNextUpdate) {
  Play(kMainMenuMember);
  RecordRenderer();
  constexpr uint32_t kScreen = 0x4D7B2000;
  Claim(kScreen, 256);
  Claim(game::kFontSystem, sizeof(game::FontSystem));
  game::WriteScreenObjectClassTables();
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::InitScreenObject(kScreen);
  auto screen = game::GuestRef<game::ScreenObject>(kScreen);
  struct Case {
    uint32_t slot;  // the handle in slot 10 this update
    bool drawn;
  };
  const Case cases[] = {{kHandle, false}, {kHandle, true}, {kHandle, true}, {0, false}, {kHandle, false}, {kHandle, true}};
  int32_t frame = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    drawer_calls_.clear();
    renderer_calls_.clear();
    screen->movieSlots[game::kScreenEmbeddedMovieSlot] = c.slot;
    EXPECT_EQ(game::UpdateScreenMovies(kScreen), 0u);
    if (c.slot != 0) frame = (frame + 1) % 2;
    EXPECT_EQ(ObjectAt(Root())->executedFrame, frame) << "advanced on every update it is in its slot";
    EXPECT_EQ(DrawerCalls(9), c.drawn ? 13u : 0u) << "the twelve labels and the focused one's highlight";
    if (!c.drawn) {
      EXPECT_TRUE(renderer_calls_.empty());
      continue;
    }
    // The renderer's begin (slot 2), the twelve plates and the focused
    // one's lit plate (image items, slot 7), its end (slot 10).
    std::vector<uint32_t> slots;
    for (const auto& call : renderer_calls_) slots.push_back(call.slot);
    std::vector<uint32_t> wanted(13, 7u);
    wanted.insert(wanted.begin(), 2u);
    wanted.push_back(10u);
    ASSERT_EQ(slots, wanted);
    EXPECT_EQ(int32_t(renderer_calls_[0].first), frame) << "drawn after this update's advance";
  }
}

// The menu's frame drawn through the default drawer and renderer into the
// font system's text entries (recorded): the main movie's title, then the
// main menu's eight labels in the movie's order, each once, unscaled (its box
// is its face's measure), at its layout place, in its colour bytes over 255
// under the white placement colour (a listener reports every button
// available).
TEST_F(FolderMenu, TheMenuFrameDrawsEachTextOnceWhereTheLayoutPutsIt) {
  vk8test::InstallScriptRuntime();
  const uint32_t listener = AnsweringListener(1);
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  const std::vector<MenuTextPlace> lines = FrontEndInfoLayout();
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (const MenuTextPlace& p : layout) texts.push_back({p.text, p.face});
  for (const MenuTextPlace& p : lines) texts.push_back({p.text, p.face});
  RecordTextDraws(texts);
  const auto expected = [&](const MenuTextPlace& p) { return TextDraw(p.text, p.x, p.y, p.rgba, p.size); };
  // The main movie's title and player lines, then the main menu's labels.
  std::vector<std::string> wanted = {expected(layout[0])};
  for (const MenuTextPlace& p : lines) wanted.push_back(expected(p));
  for (std::size_t i = 1; i < layout.size(); ++i) wanted.push_back(expected(layout[i]));

  // Each movie advanced once (its tree made), then drawn with its default
  // companions.
  for (const char* member : {kMainMovieMember, kMainMenuMember}) {
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == member) bytes_.assign(m.data.begin(), m.data.end());
    }
    game::UiHandleAt(kHandle)->listener = listener;
    ASSERT_EQ(Instantiate(UiMovieBuilder::Place(bytes_)), 1u) << member;
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    game::DrawMovie(Player(), 0, 0);
    game::ReleaseUiMovieHandle(kHandle);
    game::InitUiMovieHandle(kHandle);
  }
  EXPECT_EQ(drawn_, wanted);
}

// The pad drives the menu: down, down, A (as the screens post it after
// each advance) moves the focus from "Race" to "Attract race", whose
// highlight is lit and the others' put out, and presses it once: the
// native object hands its command to the screen's listener.
TEST_F(FolderMenu, DownDownAFocusesTheThirdButtonAndSendsItsCommand) {
  // The whole script runtime: the press runs the menu's script.
  vk8test::InstallScriptRuntime();
  constexpr uint32_t kListener = 0x4D7B5000, kListenerClass = kListener + 0x10;
  Claim(kListener, 0x10 + 4 * game::kListenerSlotCount);
  WriteBE<uint32_t>(kListener, kListenerClass);
  // The commands heard, and the value queries asked (each answered 1).
  std::vector<std::array<uint32_t, 3>> heard;
  std::vector<int32_t> asked;
  for (uint32_t slot = 0; slot < game::kListenerSlotCount; ++slot) {
    WriteBE<uint32_t>(kListenerClass + 4 * slot, fakes_.AddAnywhere([&heard, &asked, slot](rex::PPCContext& ctx, uint8_t*) {
      if (slot == game::kListenerValueSlot) {
        asked.push_back(ctx.r4.s32);
        ctx.r3.u64 = 1;
        return;
      }
      heard.push_back({slot, ctx.r4.u32, ctx.r5.u32});
    }));
  }
  game::UiHandleAt(kHandle)->listener = kListener;
  Play(kMainMenuMember);
  // A sound hook of our own: slot 2 starts a sound (its name in r4).
  constexpr uint32_t kSoundHook = 0x4D7B5800, kSoundHookClass = kSoundHook + 0x10;
  Claim(kSoundHook, 0x10 + 4 * 4);
  WriteBE<uint32_t>(kSoundHook, kSoundHookClass);
  std::vector<std::string> sounds;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    WriteBE<uint32_t>(kSoundHookClass + 4 * slot, fakes_.AddAnywhere([&sounds, slot](rex::PPCContext& ctx, uint8_t*) {
      if (slot == 2) sounds.push_back(std::string(rex::GuestStringView(ctx.r4.u32, 32)));
    }));
  }
  game::PlayerAt(Player())->soundHook = kSoundHook;
  Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  const uint32_t pad = game::ControllerRecordAddress(0);
  const auto frame = [&](uint32_t pressed, uint32_t pulses) {
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
    WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, pulses);
    game::PostGamepadToMovie(kHandle);
  };
  const auto lit = [&](const char* button) {
    const int32_t id = game::FindMovieSymbol(Player(), game::kInstanceNames, WriteName(std::string("glow_") + button));
    const uint32_t glow = game::ResolveMovieObject(Player(), id);
    return glow != 0 && ObjectAt(glow)->executedFrame >= 1;
  };
  const uint32_t group = game::GetHostRecord(game::PlayerAt(Player())->host, 0);
  frame(0, 0);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->currentItem, 0) << "the group's selected item: Race";
  frame(game::record_button::kDpadDown, game::record_button::kDpadDown);
  frame(0, 0);
  frame(game::record_button::kDpadDown, game::record_button::kDpadDown);
  frame(0, 0);
  EXPECT_TRUE(heard.empty()) << "nothing pressed yet";
  frame(game::record_button::kA, 0);
  for (int i = 0; i < 30; ++i) frame(0, 0);
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->currentItem, 2);
  // The menu's music (menu cue 20001) starts once, on the second update,
  // however many updates follow; then one click for each button the focus
  // comes to (Race at the start, then Two players and Attract race),
  // however long the focus stays.
  EXPECT_EQ(sounds, (std::vector<std::string>{"menu_00004", "menu_20001", "menu_00004", "menu_00004"}));
  EXPECT_TRUE(lit("attract"));
  EXPECT_FALSE(lit("race"));
  EXPECT_FALSE(lit("two_players"));
  EXPECT_FALSE(lit("showcase"));
  const MenuPress attract = FrontEndMenuPresses()[2];
  ASSERT_EQ(attract.commands.size(), 1u);
  EXPECT_EQ(heard, (std::vector<std::array<uint32_t, 3>>{{game::kListenerSetValueSlot, uint32_t(attract.commands[0].command),
                                                          uint32_t(attract.commands[0].argument)}}));
  // The attract race's command: 11 with a non-zero argument (the play mode
  // that the screen's query 1 gives the flow).
  EXPECT_EQ(attract.commands[0].command, 11);
  EXPECT_EQ(attract.commands[0].argument, 1);
  // Once an update, the availability of Two players.
  EXPECT_EQ(asked, std::vector<int32_t>(asked.size(), kSecondPlayerValue));
  EXPECT_EQ(asked.size(), 36u) << "the 36 updates";
}

// The cross moves the highlight to the button the layout shows beside the
// focused one: up and down along its column, left and right across its row;
// past the menu's edge it stays. Each case starts from its button focused
// and presses one direction on the pad; the table's answers are also
// checked against the label places the folder's layout gives.
struct MenuStepCase {
  const char* from;
  const char* up;
  const char* down;
  const char* left;
  const char* right;
};
constexpr MenuStepCase kMenuStepCases[] = {
    {"Race", "Race", "Two players", "Race", "Save"},
    {"Two players", "Race", "Attract race", "Two players", "Online"},
    {"Attract race", "Two players", "Showcase", "Attract race", "Garage"},
    {"Showcase", "Attract race", "Map", "Showcase", "Arcade"},
    {"Map", "Showcase", "Event race", "Map", "Records"},
    {"Event race", "Map", "Event race", "Event race", "Time trial"},
    {"Save", "Save", "Online", "Race", "Save"},
    {"Online", "Save", "Garage", "Two players", "Online"},
    {"Garage", "Online", "Arcade", "Attract race", "Garage"},
    {"Arcade", "Garage", "Records", "Showcase", "Arcade"},
    {"Records", "Arcade", "Time trial", "Map", "Records"},
    {"Time trial", "Records", "Time trial", "Event race", "Time trial"},
};

TEST_F(FolderMenu, TheCrossMovesTheHighlightToTheButtonBesideItOnTheScreen) {
  Play(kMainMenuMember);
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  ASSERT_EQ(layout.size(), 1 + std::size(kMenuStepCases));
  const auto button = [&](const char* label) {
    for (std::size_t i = 1; i < layout.size(); ++i) {
      if (std::string(layout[i].words) == label) return int32_t(i - 1);
    }
    ADD_FAILURE() << "no button " << label;
    return -1;
  };
  // The button the layout shows next in a direction (dx, dy: -1, 0 or 1):
  // the nearest label that way on the same row or in the same column (the
  // columns: the labels at the left one's x, and those right of it).
  const auto beside = [&](int32_t from, int dx, int dy) {
    const MenuTextPlace& f = layout[std::size_t(from) + 1];
    const float left_x = layout[1].x;
    int32_t found = from;
    float nearest = 1e9f;
    for (std::size_t i = 1; i < layout.size(); ++i) {
      const MenuTextPlace& t = layout[i];
      const bool same_column = (t.x == left_x) == (f.x == left_x);
      const float along = dy != 0 ? (t.y - f.y) * float(dy) : (t.x - f.x) * float(dx);
      const bool in_line = dy != 0 ? same_column : t.y == f.y;
      if (in_line && along > 0 && along < nearest) {
        nearest = along;
        found = int32_t(i - 1);
      }
    }
    return found;
  };
  Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  const uint32_t pad = game::ControllerRecordAddress(0);
  const auto frame = [&](uint32_t pressed) {
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
    WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, pressed);
    game::PostGamepadToMovie(kHandle);
  };
  const uint32_t group = game::GetHostRecord(game::PlayerAt(Player())->host, 0);
  frame(0);
  struct Direction {
    const char* name;
    uint32_t pad;
    int dx, dy;
    const char* MenuStepCase::*to;
  };
  const Direction directions[] = {{"up", game::record_button::kDpadUp, 0, -1, &MenuStepCase::up},
                                  {"down", game::record_button::kDpadDown, 0, 1, &MenuStepCase::down},
                                  {"left", game::record_button::kDpadLeft, -1, 0, &MenuStepCase::left},
                                  {"right", game::record_button::kDpadRight, 1, 0, &MenuStepCase::right}};
  for (const MenuStepCase& c : kMenuStepCases) {
    for (const Direction& d : directions) {
      SCOPED_TRACE(std::string(c.from) + ", " + d.name);
      const int32_t from = button(c.from), to = button(c.*d.to);
      EXPECT_EQ(to, beside(from, d.dx, d.dy)) << "the table says what the layout shows";
      game::SetFocusItem(group, from);
      frame(0);
      frame(d.pad);
      frame(0);
      EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->currentItem, to);
    }
  }
}

// The menu in a screen's slot, stepped by the screen's update: while the
// screen is held (SetScreenHold: logic and input), the pad's down presses
// reach no movie and the focus stays on "Race"; released, the same presses
// move it on.
TEST_F(FolderMenu, AnInputHoldKeepsThePadFromTheMenu) {
  Play(kMainMenuMember);
  constexpr uint32_t kScreen = 0x4D7B2000;
  Claim(kScreen, 256);
  Claim(game::kFontSystem, sizeof(game::FontSystem));
  Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  game::WriteScreenObjectClassTables();
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::InitScreenObject(kScreen);
  game::GuestRef<game::ScreenObject>(kScreen)->movieSlots[game::kScreenMainMovieSlots] = kHandle;
  const uint32_t pad = game::ControllerRecordAddress(0);
  const auto frame = [&](uint32_t pressed) {
    WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
    WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, pressed);
    game::UpdateScreenMovies(kScreen);
  };
  const uint32_t group = game::GetHostRecord(game::PlayerAt(Player())->host, 0);
  const auto presses = [&] {
    for (int i = 0; i < 2; ++i) {
      frame(game::record_button::kDpadDown);
      frame(0);
    }
  };
  frame(0);
  EXPECT_EQ(game::SetScreenHold(kScreen, 1), 1u);
  presses();
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->currentItem, 0) << "held: the focus stays on Race";
  EXPECT_EQ(game::SetScreenHold(kScreen, 0), 0u);
  presses();
  EXPECT_EQ(game::GuestRef<game::FocusGroup>(group)->currentItem, 2) << "released: down, down reach the menu";
}

// The folder's message movie in the message screen, stepped by the
// screen's update with the pad: a message shown by mode 3 draws its text
// (6026001, in place of the movie's placeholder 3001001) through the
// screen's text hook; the movie's first frame says the message is up (the
// screen's choice 1), and until A presses its one button the screen has no
// result; the press answers 2 and the next update reports the result once.
// Shown again, the movie starts over: the choice is 1 again until the next
// press.
TEST_F(FolderMenu, TheMessageMovieShowsTheScreensMessageAndItsButtonAnswersIt) {
  vk8test::InstallScriptRuntime();
  constexpr uint32_t kMessage = 0x4D7C0000, kTextures = 0x4D7BF000;
  Claim(kMessage, sizeof(game::MessageScreen));
  Claim(kTextures, 8);  // a texture list of no textures
  Claim(game::kFontSystem, sizeof(game::FontSystem));
  Claim(game::kSystemServices, sizeof(game::SystemServices));
  Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  game::WriteScreenObjectClassTables();
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  const std::string movie = MessageMovie();
  bytes_.assign(movie.begin(), movie.end());
  game::ConstructMessageScreen(kMessage);
  game::LoadMessageScreen(kMessage, UiMovieBuilder::Place(bytes_), kTextures);
  auto screen = game::GuestRef<game::MessageScreen>(kMessage);
  std::vector<int32_t> drawn;
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) { drawn.push_back(int32_t(ctx.r6.u32)); });
  const uint32_t pad = game::ControllerRecordAddress(0);
  // The updates with the A press on `press` (-1 none): each one's result.
  const auto run = [&](int frames, int press) {
    std::vector<uint32_t> results;
    for (int f = 0; f < frames; ++f) {
      const uint32_t a = f == press ? game::record_button::kA : 0;
      WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, a);
      WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, 0);
      results.push_back(game::UpdateScreenMovies(kMessage));
    }
    return results;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    game::ShowMessageByMode(kMessage, 3);
    drawn.clear();
    EXPECT_EQ(run(20, -1), std::vector<uint32_t>(20, 0u)) << "no answer without a press";
    EXPECT_EQ(screen->choice, kMessageWaiting) << "the first frame says the message is up";
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(drawn, std::vector<int32_t>(drawn.size(), 6026001)) << "the message of mode 3, for the placeholder";
    const std::vector<uint32_t> results = run(10, 0);
    EXPECT_EQ(std::count(results.begin(), results.end(), 1u), 1) << "the result, once";
    EXPECT_EQ(screen->choice, kMessageAnswered);
  }
}

}  // namespace

namespace {

// The main menu's buttons pressed through the pad, the menu's listener the
// front-end screen's host record (the built host operations): each press
// leaves what the screen's queries and its leave read.
struct PressCase {
  const char* label;
  uint32_t downs;
  int32_t selection_code;   // the screen's, after the press
  int32_t race_type;        // of that code (-1 none)
  bool busy;                // the menu's movie busy: the screen set ends
  int32_t first_answer;     // query 1 (the attract race), then 0
  int32_t detail_argument;  // the detail search's argument (-1 none)
};

class FolderMenuOnTheScreen : public FolderMenu, public ::testing::WithParamInterface<PressCase> {
 protected:
  static constexpr uint32_t kScreen = 0x4D800000;
  static constexpr uint32_t kHost = 0x4D7B5000, kHostClass = kHost + 0x10;
  void SetUp() override {
    FolderMenu::SetUp();
    vk8test::InstallScriptRuntime();
    vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
    Claim(kScreen, sizeof(game::FrontEndScreen));
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    Claim(kHost, 0x10 + 4 * game::kScreenHostSlotCount);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    game::WriteScreenMovieHostClass(kHostClass);
    WriteBE<uint32_t>(kHost, kHostClass);
    WriteBE<uint32_t>(kHost + 4, kHandle);
    WriteBE<uint32_t>(kHost + 8, kScreen);
    Screen().lastDetailArgument = -1;
    Screen().detailCopy = -1;
    Screen().answer3 = -1;
    game::UiHandleAt(kHandle)->listener = kHost;
    Play(kMainMenuMember, false);
  }
  // Down `downs` times from the first button (then right `rights` times),
  // then A, and the menu run on.
  void Press(uint32_t downs, uint32_t rights = 0) {
    const uint32_t pad = game::ControllerRecordAddress(0);
    const auto frame = [&](uint32_t pressed, uint32_t pulses) {
      game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
      WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
      WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, pulses);
      game::PostGamepadToMovie(kHandle);
    };
    frame(0, 0);
    for (uint32_t d = 0; d < downs; ++d) {
      frame(game::record_button::kDpadDown, game::record_button::kDpadDown);
      frame(0, 0);
    }
    for (uint32_t r = 0; r < rights; ++r) {
      frame(game::record_button::kDpadRight, game::record_button::kDpadRight);
      frame(0, 0);
    }
    frame(game::record_button::kA, 0);
    for (int i = 0; i < 30; ++i) frame(0, 0);
  }
  static game::FrontEndScreen& Screen() { return game::FrontEndAt(kScreen); }
};

TEST_P(FolderMenuOnTheScreen, EachButtonLeavesItsAnswerOrItsRaceType) {
  const PressCase& c = GetParam();
  Press(c.downs);
  EXPECT_EQ(Screen().selectionCode, c.selection_code) << "broadcast, kept as the screen's selection code";
  EXPECT_EQ(game::RaceTypeOfSelection(Screen().selectionCode), c.race_type);
  EXPECT_EQ(game::UiHandleAt(kHandle)->busy, c.busy ? 1u : 0u);
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 1), c.first_answer);
  EXPECT_EQ(game::RunScreenHandlerA(kScreen, 1), 0) << "taken once";
  EXPECT_EQ(Screen().lastDetailArgument, c.detail_argument);
  if (c.detail_argument != -1) {
    EXPECT_EQ(Screen().answer3, 0) << "a new detail search";
    EXPECT_EQ(Screen().detailCopy, Screen().detailRecord) << "handed to query 6";
  } else {
    EXPECT_EQ(Screen().detailCopy, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, FolderMenuOnTheScreen,
                         ::testing::Values(PressCase{"Race", 0, game::kSelectionCodeRace, 1, true, 0, -1},
                                           PressCase{"TwoPlayers", 1, game::kSelectionCodeTwoPlayers, 3, true, 0, -1},
                                           PressCase{"AttractRace", 2, 0, -1, false, 1, -1},
                                           PressCase{"Showcase", 3, 0, -1, false, 0, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// The map button on the screen: the folder's map movie in pool slot 16,
// bound by the map menu's set-up (without a record table: area 1 alone is
// available), the main menu in slot 1 as well (the map gives it back).
class FolderMapOnTheScreen : public FolderMenuOnTheScreen {
 protected:
  static constexpr uint32_t kMapHost = 0x4D7B5400;
  static constexpr uint32_t kScratch = 0x4D7B6800;
  // The glyph codes SetTextSlotAscii gives `text` (up to the terminator).
  std::vector<int16_t> Codes(const std::string& text) {
    Claim(kScratch, 0x100);
    WriteString(kScratch + 0x80, text);
    game::SetTextSlotAscii(game::kFontSystem, kScratch, kScratch + 0x80);
    return SlotCodes(kScratch);
  }
  static std::vector<int16_t> SlotCodes(uint32_t slot) {
    std::vector<int16_t> codes;
    for (uint32_t at = slot + 2; rex::Load<int16_t>(at) != 0 && codes.size() < game::kTextSlotCodes; at += 2) {
      codes.push_back(rex::Load<int16_t>(at));
    }
    return codes;
  }
  void SetUp() override {
    FolderMenuOnTheScreen::SetUp();
    Claim(game::kMovieMenuDataBlock, 0x1000);
    Claim(game::kMapMenuImageData, game::kMapMenuImageDataEnd - game::kMapMenuImageData);
    game::WriteMapMenuImageData();
    game::ConstructMovieMenuScreen();
    Claim(kMapHost, 12);
    WriteBE<uint32_t>(kMapHost, kHostClass);
    WriteBE<uint32_t>(kMapHost + 4, Map());
    WriteBE<uint32_t>(kMapHost + 8, kScreen);
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == std::string(kMapMenuMember)) map_bytes_.assign(m.data.begin(), m.data.end());
      if (m.name == std::string(kMainMenuMember)) menu_bytes_.assign(m.data.begin(), m.data.end());
    }
    for (const auto& [slot, bytes] : {std::pair{Map(), &map_bytes_}, std::pair{game::PoolSlot(kScreen, 1), &menu_bytes_}}) {
      game::InitUiMovieHandle(slot);
      if (slot == Map()) game::UiHandleAt(Map())->listener = kMapHost;
      ASSERT_EQ(game::InstantiateMovie(slot, UiMovieBuilder::Place(*bytes), 0, 0, 0, 0, 0), 1u);
    }
    game::AdvanceMovie(Map());
    game::InitMovieMenuScreen(kMenu(), Map(), 0);
    // The main movie bound the menu it presses as reference 1.
    WriteBE<uint32_t>(Reference(kMainMenuReference), kHandle);
  }
  static uint32_t Map() { return game::PoolSlot(kScreen, 16); }
  static uint32_t kMenu() { return game::MovieMenuScreenObject(); }
  static game::MovieMenuScreen& M() { return game::MenuAt(kMenu()); }
  static uint32_t Reference(int32_t n) { return kScreen + game::kMainMovieReference + 4 * uint32_t(n); }
  uint32_t MapObject(game::MapMenuName n) {
    const int32_t id = game::GetMovieObjectId(Map(), game::MapMenuNameAddress(n));
    return game::ResolveMovieObject(rex::Load<uint32_t>(Map()), id);
  }
  // The label a child of the map stands on ("" for frame 0).
  std::string LabelOf(game::MapMenuName child) {
    const uint32_t o = MapObject(child);
    const int32_t frame = ObjectAt(o)->currentFrame;
    for (uint32_t n = game::ExitLabel; n < game::kMapMenuNameCount; ++n) {
      if (frame > 0 && game::FindFrameByLabel(o, game::MapMenuNameAddress(game::MapMenuName(n))) == frame) {
        return game::kMapMenuNameTexts[n];
      }
    }
    return "";
  }
  std::pair<float, float> PositionOf(game::MapMenuName child) {
    const uint32_t at = kMapHost + 0x100;
    Claim(at, 8);
    WriteBE<float>(at, -9999);
    WriteBE<float>(at + 4, -9999);
    game::GetNamedObjectPosition(Map(), game::MapMenuNameAddress(child), at, at + 4);
    return {ReadBE<float>(at), ReadBE<float>(at + 4)};
  }
  // One frame of the screen for the map: its movie advanced, the menu's
  // frame run (as the screen's dispatcher does while the menu runs).
  void MapFrame(uint32_t pressed) {
    rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed = pressed;
    game::AdvanceMovie(Map());
    if (Screen().movieMenuRuns != 0) game::RunMovieMenuScreen(kMenu());
  }
  // The main movie in pool slot 0 as the screen's movie reference 0, its
  // texts' draws recorded; what it draws when shown, as "text at x,y".
  std::vector<std::string> PlaceMainMovie(uint32_t listener = 0) {
    const MenuTextPlace title = FrontEndMenuLayout()[0];
    const std::vector<MenuTextPlace> lines = FrontEndInfoLayout();
    std::vector<std::pair<int32_t, uint16_t>> texts = {{title.text, title.face}};
    for (const MenuTextPlace& p : lines) texts.push_back({p.text, p.face});
    RecordTextDraws(texts);
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == std::string(kMainMovieMember)) main_bytes_.assign(m.data.begin(), m.data.end());
    }
    game::InitUiMovieHandle(MainMovie());
    game::UiHandleAt(MainMovie())->listener = listener;
    EXPECT_EQ(game::InstantiateMovie(MainMovie(), UiMovieBuilder::Place(main_bytes_), 0, 0, 0, 0, 0), 1u);
    WriteBE<uint32_t>(Reference(kTitleMovieReference), MainMovie());
    std::vector<std::string> shown = {fmt::format("{} at {},{}", title.text, title.x, title.y)};
    for (const MenuTextPlace& p : lines) shown.push_back(fmt::format("{} at {},{}", p.text, p.x, p.y));
    return shown;
  }
  static uint32_t MainMovie() { return game::PoolSlot(kScreen, 0); }
  // The texts the main movie draws after an advance, as "text at x,y".
  std::vector<std::string> MainMovieDraws() {
    game::AdvanceMovie(MainMovie());
    draws_.clear();
    game::DrawMovie(rex::Load<uint32_t>(MainMovie()), 0, 0);
    std::vector<std::string> drawn;
    for (const TextDrawn& d : draws_) drawn.push_back(fmt::format("{} at {},{}", d.text, d.x, d.y));
    return drawn;
  }
  std::vector<uint8_t> map_bytes_, menu_bytes_, main_bytes_;
};

TEST_F(FolderMapOnTheScreen, TheMapButtonOpensTheOverviewAndBackGivesTheMenuBack) {
  vk8test::LogCapture log;
  Press(4);
  EXPECT_FALSE(log.Contains("list is full")) << "the press's frame queues its actions whole";
  EXPECT_EQ(Screen().movieMenuRuns, 1) << "command 201 runs the map menu";
  EXPECT_EQ(int32_t(M().state), 11) << "the reset (0), then the overview (11)";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), 0u) << "the main menu off the screen";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMapMenuReference)), Map()) << "the map on";
  EXPECT_EQ(PositionOf(game::CursorChild), (std::pair<float, float>{0, 55})) << "the cursor at its start";
  EXPECT_EQ(LabelOf(game::IntroChild), "intro_show") << "the first visit shows the intro";
  EXPECT_EQ(LabelOf(game::ZoomChildA), "overview_in");

  // The map follows the cursor to five times its negated position; area 1
  // holds the view's world point (0, 275): lit, its label on band view 34's
  // low-scroll frame (the reset's scroll -55).
  for (int frame = 0; frame < 60; ++frame) MapFrame(0);
  const auto [mx, my] = PositionOf(game::MapLayer);
  EXPECT_NEAR(mx, 0.0f, 0.01f);
  EXPECT_NEAR(my, -275.0f, 0.01f);
  EXPECT_EQ(ObjectAt(MapObject(game::AreaChildName1))->active, 1);
  EXPECT_EQ(LabelOf(game::AreaLabelName1), "band_view_low");
  for (int g = 1; g < 8; ++g) {
    EXPECT_EQ(LabelOf(game::MapMenuNameAt(game::AreaLabelName1, g)), "") << "unavailable area " << g + 1;
  }
  EXPECT_EQ(int32_t(M().state), 11);

  // Back: the map leaves (state -1, the status child's exit), whose frame
  // takes the map off the screen and gives the main menu its reference.
  MapFrame(0x2000);
  EXPECT_EQ(int32_t(M().state), -1);
  EXPECT_EQ(LabelOf(game::StatusChild), "status_exit");
  MapFrame(0);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMapMenuReference)), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), game::PoolSlot(kScreen, 1));
}

// Event race (the fifth button down) asks the screen whether the map's
// route goes on from its last counted event (value 1009): while it does
// (the race type an event race's, the route's cursor past its first point
// and on the map's route, an event listed there, and the last result screen
// not the route's end: a won event with none after it, result mode 1) the
// press selects the route's next event (1001, which leaves the race type and
// the cursor), in every other case the route's first event (1000, race type
// 0). A lost event (result mode -1) gives the route's event again.
TEST_F(FolderMapOnTheScreen, TheEventRaceButtonRacesTheRoutesNextEventWhileTheRouteGoesOn) {
  struct Case {
    int32_t race_type, cursor, route_length, listed, result_mode;
    int32_t selection_code;
  };
  game::ProgressBlock& p = *game::GuestRef<game::ProgressBlock>(game::kProgressBlock);
  game::OnlineResultScreen& result = game::ResultScreenAt(game::ScreenSetObject() + game::kScreenSetResultScreen);
  bool first = true;
  for (const Case& c : {Case{0, 1, 2, 7, 0, game::kSelectionCodeNextEvent}, Case{0, 0, 2, 7, 0, game::kSelectionCodeEventRace},
                        Case{0, 2, 2, 7, 0, game::kSelectionCodeEventRace}, Case{1, 1, 2, 7, 0, game::kSelectionCodeEventRace},
                        Case{0, 1, 2, -1, 0, game::kSelectionCodeEventRace}, Case{0, 1, 0, 7, 0, game::kSelectionCodeEventRace},
                        Case{0, 3, 5, 2, 0, game::kSelectionCodeNextEvent}, Case{0, 1, 2, 7, 1, game::kSelectionCodeEventRace},
                        Case{0, 1, 2, 7, -1, game::kSelectionCodeNextEvent}, Case{0, 4, 5, 2, 1, game::kSelectionCodeEventRace},
                        Case{0, 4, 5, 2, -1, game::kSelectionCodeNextEvent}}) {
    SCOPED_TRACE(::testing::Message() << c.race_type << " " << c.cursor << " " << c.route_length << " " << c.listed << " "
                                      << c.result_mode);
    p.raceType = c.race_type;
    p.eventCursor = c.cursor;
    for (int32_t k = 0; k < game::kSelectedEventCount; ++k) p.selectedEvents[k] = k <= c.cursor ? 4 : -1;
    p.selectedEvents[c.cursor] = c.listed;
    M().routeLength = c.route_length;
    result.resultMode = c.result_mode;
    Screen().selectionCode = 0;
    game::UiHandleAt(kHandle)->busy = 0;
    Press(first ? 5 : 0);
    first = false;
    EXPECT_EQ(Screen().selectionCode, c.selection_code);
    EXPECT_EQ(game::UiHandleAt(kHandle)->busy, 1u) << "selected";
  }
  result.resultMode = 0;
  EXPECT_EQ(game::RaceTypeOfSelection(game::kSelectionCodeNextEvent), -1) << "the race type left as it is";
}

// The main movie (the screen's movie reference 0, in pool slot 0) draws
// the title and the player's lines; the Map press hides them (the map shows
// alone) and the map's exit shows them again, where the layout puts them.
TEST_F(FolderMapOnTheScreen, TheMapHidesTheMainMoviesTitleAndLinesUntilItGivesTheMenuBack) {
  const std::vector<std::string> shown = PlaceMainMovie();
  const auto main_draws = [this] { return MainMovieDraws(); };
  EXPECT_EQ(main_draws(), shown) << "before the press";

  Press(4);
  ASSERT_EQ(int32_t(M().state), 11);
  EXPECT_EQ(main_draws(), std::vector<std::string>{}) << "the map on";
  for (int frame = 0; frame < 30; ++frame) MapFrame(0);
  EXPECT_EQ(main_draws(), std::vector<std::string>{}) << "and staying on";

  MapFrame(0x2000);
  MapFrame(0);
  ASSERT_EQ(ReadBE<uint32_t>(Reference(kMapMenuReference)), 0u) << "the map left";
  EXPECT_EQ(main_draws(), shown) << "the menu given back";
}

// The main movie, as the front-end screen's entry starts it (restarted and
// advanced once, then the entry's sub-kind acts: back from an online
// session's race it starts the lobby at state 44, or 22 in the session),
// keeps the main menu its first frame binds while the screen's lobby does
// not run; a running lobby's page opens in its place a moment later: the
// lobby and its course map bound, the main movie's title and lines hidden,
// as the Online press does (without its start of the lobby).
TEST_F(FolderMapOnTheScreen, TheMainMovieOpensTheLobbysPageInTheMainMenusPlaceWhileTheLobbyRuns) {
  // The main movie's host: its natives and value queries reach the screen.
  constexpr uint32_t kMainHost = kMapHost + 0x200;
  Claim(kMainHost, 12);
  WriteBE<uint32_t>(kMainHost, kHostClass);
  WriteBE<uint32_t>(kMainHost + 4, MainMovie());
  WriteBE<uint32_t>(kMainHost + 8, kScreen);
  const std::vector<std::string> shown = PlaceMainMovie(kMainHost);
  const uint32_t lobby = game::PoolSlot(kScreen, 6), course_map = game::PoolSlot(kScreen, 20);
  std::vector<uint8_t> lobby_bytes, course_map_bytes;
  for (const auto& m : FrontEndMovieMembers()) {
    if (m.name == std::string(kLobbyMember)) lobby_bytes.assign(m.data.begin(), m.data.end());
    if (m.name == std::string(kCourseMapMember)) course_map_bytes.assign(m.data.begin(), m.data.end());
  }
  for (const auto& [slot, bytes] : {std::pair{lobby, &lobby_bytes}, std::pair{course_map, &course_map_bytes}}) {
    game::InitUiMovieHandle(slot);
    ASSERT_EQ(game::InstantiateMovie(slot, UiMovieBuilder::Place(*bytes), 0, 0, 0, 0, 0), 1u);
  }
  const uint32_t menu = game::PoolSlot(kScreen, 1);
  for (const int32_t lobby_state : {0, 44, 0, 22}) {
    SCOPED_TRACE(lobby_state);
    const bool lobby_page = lobby_state != 0;
    WriteBE<uint32_t>(Reference(kMainMenuReference), 0);
    WriteBE<uint32_t>(Reference(kLobbyReference), 0);
    WriteBE<uint32_t>(Reference(kCourseMapReference), 0);
    Screen().lobbyState = 0;
    game::RestartMovie(MainMovie());
    game::AdvanceMovie(MainMovie());
    Screen().lobbyState = lobby_state;
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 6; ++frame) drawn = MainMovieDraws();
    EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), lobby_page ? 0u : menu) << "the first frame binds it";
    EXPECT_EQ(ReadBE<uint32_t>(Reference(kLobbyReference)), lobby_page ? lobby : 0u);
    EXPECT_EQ(ReadBE<uint32_t>(Reference(kCourseMapReference)), lobby_page ? course_map : 0u);
    EXPECT_EQ(drawn, lobby_page ? std::vector<std::string>{} : shown);
    // The check is made once: a lobby started later (the Online press's)
    // opens its page through the press.
    Screen().lobbyState = lobby_page ? 0 : 1;
    WriteBE<uint32_t>(Reference(kLobbyReference), 0);
    for (int frame = 0; frame < 6; ++frame) MainMovieDraws();
    EXPECT_EQ(ReadBE<uint32_t>(Reference(kLobbyReference)), 0u);
  }
}

TEST_F(FolderMapOnTheScreen, TheFoldersMapZoomsInAndItsRouteShowsOnThePointerStatusAndPanel) {
  constexpr uint32_t kLeft = 0x80, kUp = 0x10, kDown = 0x40;
  const auto frame = [&](uint32_t held, uint32_t pressed) {
    rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.held = held;
    MapFrame(pressed);
    rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.held = 0;
  };
  const auto step = [&](uint32_t direction) {
    frame(direction, 0);
    frame(0, 0);
  };
  Press(4);
  ASSERT_EQ(int32_t(M().state), 11);
  // Six columns left and a row up: the overview's (-570, -110), which the
  // zoom takes to area 1's corner (-2850, -220).
  for (int i = 0; i < 6; ++i) step(kLeft);
  step(kUp);
  EXPECT_EQ(LabelOf(game::PointerChild), "pointer_plain");
  frame(0, 0x4000);
  EXPECT_EQ(int32_t(M().state), 12);
  EXPECT_EQ(LabelOf(game::StatusChild), "status_zoom_in");
  EXPECT_EQ(LabelOf(game::ZoomChildA), "zoom_in");
  for (int i = 0; i < 10; ++i) frame(0, 0);
  game::HandleMovieMenuMessage(kMenu(), 399, 21);
  frame(0, 0);
  // One row down: area 1's first point, settled after 16 frames; it starts
  // a route and its panel shows right of the centre.
  step(kDown);
  for (int i = 0; i < 15; ++i) frame(0, 0);
  EXPECT_EQ(LabelOf(game::PointerChild), "pointer_start");
  EXPECT_EQ(LabelOf(game::InfoPanelChild), "panel_route");
  EXPECT_EQ(ObjectAt(MapObject(game::InfoPanelChild))->active, 1);
  EXPECT_EQ(PositionOf(game::InfoPanelChild), (std::pair<float, float>{280, 100}));
  frame(0, 0x4000);
  EXPECT_EQ(LabelOf(game::StatusChild), "status_add");
  step(kDown);
  step(kDown);
  EXPECT_EQ(ObjectAt(MapObject(game::InfoPanelChild))->active, 0) << "a step hides the panel";
  for (int i = 0; i < 15; ++i) frame(0, 0);
  EXPECT_EQ(LabelOf(game::PointerChild), "pointer_route_on");
  frame(0, 0x4000);
  EXPECT_EQ(int32_t(M().routeLength), 2);
  frame(0, 0x2000);
  EXPECT_EQ(int32_t(M().routeLength), 1);
  EXPECT_EQ(LabelOf(game::StatusChild), "status_pop");
}

}  // namespace

namespace {

// The overview drawn: the cursor's mark at the cursor's start in the view,
// area 1's name under it, lit, with its label below; no other lit name on
// the stage.
TEST_F(FolderMapOnTheScreen, TheOverviewDrawsTheCursorOnTheLitAreaWithItsLabel) {
  // The map's texts on their faces (0 the title face, size 32; 1 the label
  // face, size 24).
  std::vector<std::pair<int32_t, uint16_t>> texts = {{kMapCursorText, 0}, {kMapTitleText, 0}, {kMapHintText, 1}};
  for (int32_t g = 0; g < 8; ++g) {
    texts.push_back({kMapAreaNameText + g, 1});
    texts.push_back({kMapAreaLabelText + g, 1});
  }
  RecordTextDraws(texts);
  // Area 1's highlight put out: the hover lights it.
  ObjectAt(MapObject(game::AreaChildName1))->active = 0;
  Press(4);
  for (int frame = 0; frame < 60; ++frame) MapFrame(0);
  draws_.clear();
  game::DrawMovie(rex::Load<uint32_t>(Map()), 0, 0);
  const auto on_stage = [](const TextDrawn& d) { return d.x >= 0 && d.x < 1280 && d.y >= 0 && d.y < 720; };
  const double cursor_x = kMapViewX, cursor_y = kMapViewY + 55;
  // The map layer rests at -5 x the cursor (0, -275): area 1's point
  // (1.2 x (0, 275), shifted right by the name's shift) lies on the cursor.
  const double name_x = kMapViewX + kMapAreaTextShift, name_y = kMapViewY - 275 + 1.2 * 275;
  int cursors = 0, dim = 0, lit = 0, labels = 0;
  for (const TextDrawn& d : draws_) {
    SCOPED_TRACE(d.text);
    if (d.text == kMapCursorText) {
      ++cursors;
      EXPECT_NEAR(d.x, cursor_x, 0.01);
      EXPECT_NEAR(d.y, cursor_y, 0.01);
      EXPECT_EQ(d.rgba, Colour(kMapCursorColour));
    }
    if (d.text == kMapAreaNameText) {
      EXPECT_NEAR(d.x, name_x, 0.01);
      EXPECT_NEAR(d.y, name_y, 0.01);
      dim += d.rgba == Colour(kMapAreaColour) ? 1 : 0;
      lit += d.rgba == Colour(kMapAreaLitColour) ? 1 : 0;
    } else if (d.rgba == Colour(kMapAreaLitColour)) {
      EXPECT_FALSE(on_stage(d)) << "another area lit on the stage at " << d.x << ", " << d.y;
    }
    if (d.text >= kMapAreaLabelText && d.text < kMapAreaLabelText + 8) {
      EXPECT_EQ(d.text, kMapAreaLabelText) << "only area 1's label plays";
      EXPECT_NEAR(d.x, name_x, 0.01);
      EXPECT_NEAR(d.y, name_y + kMapAreaLabelShift, 0.01);
      EXPECT_EQ(d.rgba, Colour(kMapAreaLabelColour));
      ++labels;
    }
  }
  EXPECT_EQ(cursors, 1);
  EXPECT_EQ(dim, 1);
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(labels, 1);
}

}  // namespace

namespace {

// Two players asks the screen for the second player's pad (value 803, the
// built query) on every update. Player slot 1 without a controller: its
// label is drawn in the disabled colour (the others in theirs) and A on it
// sends nothing (no selection code, the menu not busy); once slot 1 has a
// controller the label is drawn in its colour and the same A leaves race
// type 3.
TEST_F(FolderMenuOnTheScreen, TwoPlayersIsDisabledWithoutTheSecondPlayersPad) {
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (const MenuTextPlace& p : layout) texts.push_back({p.text, p.face});
  RecordTextDraws(texts);
  Claim(game::kPadClaimTable, 4);
  auto& second = game::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(1))->channel;
  second.slot = 1;
  second.followClaim = 1;
  game::PadClaimEntry(1) = -1;
  ASSERT_LT(game::SlotController(1), 0);
  // The colour each label is drawn in.
  const auto colours = [&] {
    draws_.clear();
    game::DrawMovie(Player(), 0, 0);
    std::vector<std::array<double, 4>> seen;
    for (std::size_t i = 1; i < layout.size(); ++i) {
      const auto d = std::find_if(draws_.begin(), draws_.end(), [&](const TextDrawn& t) { return t.text == layout[i].text; });
      if (d != draws_.end()) seen.push_back(d->rgba);
    }
    return seen;
  };
  const auto wanted = [&](bool available) {
    std::vector<std::array<double, 4>> c;
    for (std::size_t i = 1; i < layout.size(); ++i) {
      c.push_back(Colour(i == 2 && !available ? kMenuDisabledColour : layout[i].rgba));
    }
    return c;
  };
  // Focus on Two players, a frame for the focus to leave Race, then A.
  Press(1);
  // (The focused label's highlight is drawn over it in the highlight
  // colour: the label itself, drawn first, is looked at.)
  EXPECT_EQ(colours(), wanted(false));
  EXPECT_EQ(Screen().selectionCode, 0) << "nothing sent";
  EXPECT_EQ(game::UiHandleAt(kHandle)->busy, 0u);

  game::PadClaimEntry(1) = 0;
  ASSERT_EQ(game::SlotController(1), 0);
  Press(0);
  EXPECT_EQ(colours(), wanted(true));
  EXPECT_EQ(game::RaceTypeOfSelection(Screen().selectionCode), 3);
  EXPECT_EQ(game::UiHandleAt(kHandle)->busy, 1u);
}

}  // namespace

namespace {

// The records screen on the screen: the folder's records movie in pool
// slot 2 (its host the screen's built host operations), beside the map and
// the main menu.
class FolderRecordsOnTheScreen : public FolderMapOnTheScreen {
 protected:
  static constexpr uint32_t kRecordsHost = 0x4D7B5600;
  void SetUp() override {
    FolderMapOnTheScreen::SetUp();
    Claim(kRecordsHost, 12);
    WriteBE<uint32_t>(kRecordsHost, kHostClass);
    WriteBE<uint32_t>(kRecordsHost + 4, Records());
    WriteBE<uint32_t>(kRecordsHost + 8, kScreen);
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == std::string(kRecordsMember)) records_bytes_.assign(m.data.begin(), m.data.end());
    }
    game::InitUiMovieHandle(Records());
    game::UiHandleAt(Records())->listener = kRecordsHost;
    ASSERT_EQ(game::InstantiateMovie(Records(), UiMovieBuilder::Place(records_bytes_), 0, 0, 0, 0, 0), 1u);
  }
  static uint32_t Records() { return game::PoolSlot(kScreen, 2); }
  // Own ranking row r (entry r + 1 of the screen's 64-byte list).
  static game::StatsRecord& Row(int32_t r) {
    return *game::GuestRef<game::StatsRecord>(kScreen + game::kOwnList64 + game::kStatsRecordBytes * uint32_t(r + 1));
  }
  std::vector<uint8_t> records_bytes_;
};

// Records (down to Map, then right) puts the main menu off the screen,
// hides the main movie's title and lines and puts the records on as
// reference 3, which page the records' course's leaderboard once, two
// updates later; B on the records gives reference 3 up, the main menu its
// reference 1 again, shows the main movie's texts again and rewinds the
// read for the next visit.
TEST_F(FolderRecordsOnTheScreen, TheRecordsButtonShowsTheRecordsAndBGivesTheMenuBack) {
  const std::vector<std::string> shown = PlaceMainMovie();
  EXPECT_EQ(MainMovieDraws(), shown) << "before the press";
  Screen().boardState = game::kBoardScreenIdle;
  Screen().listPage = 5;
  Press(4, 1);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), 0u) << "the main menu off the screen";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kRecordsReference)), Records()) << "the records on";
  EXPECT_EQ(MainMovieDraws(), std::vector<std::string>{}) << "the records show alone";
  EXPECT_EQ(Screen().selectionCode, 0);
  // The press itself starts no read: the read's dialog holds the main
  // movie, which must take its hidden texts' label first.
  EXPECT_EQ(Screen().boardState, game::kBoardScreenIdle) << "no read in the press's update";
  const uint32_t pad = game::ControllerRecordAddress(0);
  const auto frame = [&](uint32_t pressed) {
    game::AdvanceMovie(Records());
    WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
    WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, 0);
    game::PostGamepadToMovie(Records());
  };
  // The records movie's updates: the read starts on its third, and once.
  const auto read_started_at = [&](int limit) {
    for (int i = 1; i <= limit; ++i) {
      frame(0);
      if (Screen().boardState == game::kBoardScreenStart) return i;
    }
    return 0;
  };
  EXPECT_EQ(read_started_at(6), 3);
  // The leaderboard of the records' course started from its first page
  // (the dialog's flag raised for its wait).
  EXPECT_EQ(Screen().listPage, 0);
  EXPECT_EQ(Screen().listRecord, kRecordsCourse) << "the course of stage key " << kRecordsStageKey;
  EXPECT_EQ(Screen().menuActionFlag, 1);
  Screen().boardState = game::kBoardScreenIdle;  // the read done
  Screen().listPage = 5;
  for (int i = 0; i < 10; ++i) frame(i == 5 ? game::record_button::kA : 0);
  EXPECT_EQ(Screen().boardState, game::kBoardScreenIdle) << "one read a visit";
  EXPECT_EQ(Screen().listPage, 5);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kRecordsReference)), Records()) << "A does not leave";
  frame(game::record_button::kB);
  frame(0);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kRecordsReference)), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), game::PoolSlot(kScreen, 1));
  EXPECT_EQ(MainMovieDraws(), shown) << "the menu given back";
  // B rewound the read: the next visit's updates read again.
  Screen().boardState = game::kBoardScreenIdle;
  EXPECT_NE(read_started_at(6), 0) << "the next visit reads again";
  EXPECT_EQ(Screen().listPage, 0);
}

// The records' rows drawn through the screen's text elements (the built
// text hook): the shown course's name once below the title; for each row
// that holds a ranked entry, at its place, the position (text 20050050 + r,
// slot 0 the row's rank), the name (20050060 + r, slot 0 the row's name
// within its 16 bytes) and the time (20050070 + r, drawn by the element
// itself, scaled, with slots 0 to 2 the minutes, seconds and thousandths of
// the row's three times summed); a cleared row (rank 0: the page's ranks
// ran out) draws none of its fields.
TEST_F(FolderRecordsOnTheScreen, TheRecordsRowsShowTheScreensRankedRowsOnly) {
  std::vector<std::pair<int32_t, uint16_t>> texts = {{kRecordsTitleText, 0}, {kRecordsHintText, 1}};
  for (int32_t course : gamefolder::kCourseTitleIds) texts.push_back({course, 1});
  for (int32_t r = 0; r < kRecordRows; ++r) {
    for (int32_t text : {kRecordPositionElement + r, kRecordNameElement + r, kRecordTimeElement + r}) {
      texts.push_back({text, 1});
    }
  }
  RecordTextDraws(texts);
  Claim(kScreen + game::kOwnList64, game::kStatsRecordBytes * 12);
  // Rows 0 to 2 ranked: position 7 + r, a name of 16 letters (no
  // terminator), times summing to r minutes, 2 r + 1 seconds and 5 r
  // thousandths; the last row cleared.
  constexpr int32_t kRanked = kRecordRows - 1;
  for (int32_t r = 0; r < kRecordRows; ++r) {
    game::StatsRecord& row = Row(r);
    game::InitStatsRecord(kScreen + game::kOwnList64 + game::kStatsRecordBytes * uint32_t(r + 1));
    if (r >= kRanked) continue;
    row.rank = 7 + r;
    std::memcpy(row.gamerName, "PlayerNameLetter", 16);
    row.gamerName[15] = char('A' + r);
    const int32_t time = 180000 * r + 3000 * (2 * r + 1) + 3 * 5 * r;
    row.column2 = time - 3000;
    row.column3 = 1000;
    row.column4 = 2000;
  }
  // The slots of each draw of a row's text.
  struct Seen {
    int32_t text;
    double x, y;
    bool scaled;
    std::vector<int16_t> slots[3];
  };
  std::vector<Seen> seen;
  const auto capture = [&](bool scaled, rex::PPCContext& ctx) {
    Seen s{int32_t(ctx.r6.u32), ctx.f1.f64, ctx.f2.f64, scaled, {}};
    for (uint32_t k = 0; k < 3; ++k) {
      s.slots[k] = SlotCodes(game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots)) + sizeof(game::TextSlot) * k);
    }
    seen.push_back(std::move(s));
  };
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) { capture(false, ctx); });
  fakes_.Add(game::kDrawTextByIdScaledAddress, [&](rex::PPCContext& ctx, uint8_t*) { capture(true, ctx); });
  game::AdvanceMovie(Records());
  game::DrawMovie(rex::Load<uint32_t>(Records()), 0, 0);
  const auto find = [&](int32_t text) {
    return std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.text == text; });
  };
  // The title stands below the wait dialog's message (up while the rows
  // are read): the message's bottom above the title's top.
  constexpr double kTitleGlyphHeight = 32;  // the title face's size, centred on y
  const auto title = find(kRecordsTitleText);
  ASSERT_NE(title, seen.end());
  EXPECT_LT(kDialogTextY, title->y - kTitleGlyphHeight / 2);
  for (int32_t c = 0; c < int32_t(std::size(gamefolder::kCourseTitleIds)); ++c) {
    const auto course = find(gamefolder::kCourseTitleIds[c]);
    if (c != kRecordsCourse) {
      EXPECT_EQ(course, seen.end()) << "course " << c << " is not the records' course";
      continue;
    }
    ASSERT_NE(course, seen.end());
    EXPECT_NEAR(course->x, kRecordCourseX, 0.01);
    EXPECT_NEAR(course->y, kRecordCourseY, 0.01);
  }
  for (int32_t r = 0; r < kRanked; ++r) {
    SCOPED_TRACE(r);
    const double y = kRecordFirstRowY + kRecordRowStep * r;
    const auto position = find(kRecordPositionElement + r), name = find(kRecordNameElement + r),
               time = find(kRecordTimeElement + r);
    ASSERT_NE(position, seen.end());
    ASSERT_NE(name, seen.end());
    ASSERT_NE(time, seen.end());
    EXPECT_EQ(position->slots[0], Codes(std::to_string(7 + r)));
    EXPECT_FALSE(position->scaled);
    EXPECT_NEAR(position->x, kRecordPositionX, 0.01);
    EXPECT_NEAR(position->y, y, 0.01);
    EXPECT_EQ(name->slots[0], Codes(std::string("PlayerNameLette") + char('A' + r)));
    EXPECT_NEAR(name->x, kRecordNameX, 0.01);
    EXPECT_TRUE(time->scaled) << "the element draws the time itself";
    EXPECT_NEAR(time->x, kRecordTimeX, 0.01);
    EXPECT_NEAR(time->y, y, 0.01);
    EXPECT_EQ(time->slots[0], Codes(fmt::format("{:02}", r)));
    EXPECT_EQ(time->slots[1], Codes(fmt::format("{:02}", 2 * r + 1)));
    EXPECT_EQ(time->slots[2], Codes(fmt::format("{:03}", 5 * r)));
  }
  for (int32_t text : {kRecordPositionElement, kRecordNameElement, kRecordTimeElement}) {
    EXPECT_EQ(find(text + kRanked), seen.end()) << "the cleared row's field " << text + kRanked;
    EXPECT_EQ(find(text + kRecordRows), seen.end()) << "the movie's " << kRecordRows << " rows";
  }
}

// The race slots on the records screen, the dialog's flows stood in for by
// its record (a flow runs while the record is not finished; at rest it is
// finished and idle). Before a race has been kept X does nothing; then X
// sends the list for saving (menu action 15) and,
// only once the dialog has come to rest, the save into a new slot (16,
// slot -1); Y sends the list for a load (11) and, once at rest, nothing
// while the list holds no slot, else the slot row on summary 1 and the load
// of the first listed slot (12, slot 0), after which the row draws the
// slot's name, time and date.
TEST_F(FolderRecordsOnTheScreen, SaveAndLoadRaceTakeTheirSecondStepOnceTheDialogIsAtRest) {
  RecordTextDraws({{kSlotNameElement, 1}, {kSlotTimeElement, 1}, {kSlotDateElement, 1}});
  int32_t row_draws = 0;
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    row_draws += int32_t(ctx.r6.u32) == kSlotNameElement ? 1 : 0;
  });
  fakes_.Add(game::kDrawTextByIdScaledAddress, [](rex::PPCContext&, uint8_t*) {});
  Claim(game::kSaveDriverAddress, sizeof(game::SaveDriver));
  auto driver = game::GuestRef<game::SaveDriver>(game::kSaveDriverAddress);
  driver->slotSummaryCount = 0;
  const uint32_t dialog_movie = game::PoolSlot(kScreen, 6);
  game::InitUiMovieHandle(dialog_movie);
  game::InitSaveDialogRecord(kScreen + game::kFrontEndMenuRecord, dialog_movie, kScreen);
  game::SaveDialogRecord& r = Screen().menuRecord;
  // The slot row command's binding, as the screen's build makes it.
  Screen().commandIds[0] = kSlotRowCommand;
  Screen().commandTargets[0] = kScreen + uint32_t(offsetof(game::FrontEndScreen, word12008));
  Press(4, 1);
  ASSERT_EQ(ReadBE<uint32_t>(Reference(kRecordsReference)), Records());
  const uint32_t pad = game::ControllerRecordAddress(0);
  const auto frames = [&](int n, uint32_t pressed = 0) {
    for (int i = 0; i < n; ++i) {
      game::AdvanceMovie(Records());
      WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, i == 0 ? pressed : 0);
      WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, 0);
      game::PostGamepadToMovie(Records());
      game::DrawMovie(rex::Load<uint32_t>(Records()), 0, 0);
    }
  };
  const auto rest = [&] {
    r.state = 0;
    r.finished = 1;
  };
  // Someone signed in: the dialog takes the operations.
  console::ResetUserServices();
  console::UserProfile profile = console::GetUserProfile(0);
  profile.signin_state = 1;
  console::SetUserProfile(0, profile);
  // Before a race has been run X opens nothing: there is no race to save.
  game::ForgetLastRaceCapture();
  frames(3, game::record_button::kX);
  frames(8);
  EXPECT_EQ(r.operation, 0) << "no race to save";
  EXPECT_EQ(r.finished, 1);
  // A race flow has kept its race.
  game::KeepLastRaceCapture(kScreen, 16);
  frames(3, game::record_button::kX);
  EXPECT_EQ(r.operation, 15) << "the list for saving";
  EXPECT_EQ(r.finished, 0);
  frames(8);
  EXPECT_EQ(r.operation, 15) << "no save while the list runs";
  rest();
  frames(4);
  EXPECT_EQ(r.operation, 16);
  EXPECT_EQ(r.slot, -1) << "a new slot";
  rest();
  frames(8);
  EXPECT_EQ(r.operation, 16) << "one save a press";

  frames(3, game::record_button::kY);
  EXPECT_EQ(r.operation, 11) << "the list for a load";
  frames(8);
  EXPECT_EQ(r.operation, 11);
  rest();
  frames(8);
  EXPECT_EQ(r.operation, 11) << "no slot listed: nothing loaded";
  EXPECT_EQ(Screen().word12008, 0);
  EXPECT_EQ(row_draws, 0) << "the slot row empty";

  frames(3, game::record_button::kY);
  driver->slotSummaryCount = 2;
  auto& summary = driver->slotSummaries[0];
  summary.kind = 2;
  summary.time = 3000 * 75 + 1234;
  summary.year = 2026;
  summary.month = 12;
  summary.day = 31;
  std::memcpy(summary.playerName, "Racer", 6);
  frames(8);
  EXPECT_EQ(r.operation, 11);
  rest();
  frames(4);
  EXPECT_EQ(r.operation, 12) << "the load";
  EXPECT_EQ(r.slot, 0) << "the first listed slot";
  EXPECT_EQ(Screen().word12008, 1) << "the slot texts on summary 1";
  EXPECT_GT(row_draws, 0) << "the slot row drawn";
  console::ResetUserServices();
}

}  // namespace

namespace {

// The lobby on the screen: the folder's lobby movie in pool slot 5 (its
// host the screen's built host operations), beside the map and the main
// menu.
class FolderLobbyOnTheScreen : public FolderMapOnTheScreen {
 protected:
  static constexpr uint32_t kLobbyHost = 0x4D7B5700;
  void SetUp() override {
    FolderMapOnTheScreen::SetUp();
    Claim(kLobbyHost, 12);
    WriteBE<uint32_t>(kLobbyHost, kHostClass);
    WriteBE<uint32_t>(kLobbyHost + 4, Lobby());
    WriteBE<uint32_t>(kLobbyHost + 8, kScreen);
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == std::string(kLobbyMember)) lobby_bytes_.assign(m.data.begin(), m.data.end());
    }
    game::InitUiMovieHandle(Lobby());
    game::UiHandleAt(Lobby())->listener = kLobbyHost;
    ASSERT_EQ(game::InstantiateMovie(Lobby(), UiMovieBuilder::Place(lobby_bytes_), 0, 0, 0, 0, 0), 1u);
    // The course map in its pool slot, drawn for the screen's host as the
    // lobby is.
    Claim(kCourseMapHost, 12);
    WriteBE<uint32_t>(kCourseMapHost, kHostClass);
    WriteBE<uint32_t>(kCourseMapHost + 4, CourseMap());
    WriteBE<uint32_t>(kCourseMapHost + 8, kScreen);
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == std::string(kCourseMapMember)) course_map_bytes_.assign(m.data.begin(), m.data.end());
    }
    game::InitUiMovieHandle(CourseMap());
    game::UiHandleAt(CourseMap())->listener = kCourseMapHost;
    ASSERT_EQ(game::InstantiateMovie(CourseMap(), UiMovieBuilder::Place(course_map_bytes_), 0, 0, 0, 0, 0), 1u);
    game::EnableCallTrace(true);
  }
  void TearDown() override {
    game::EnableCallTrace(false);
    FolderMapOnTheScreen::TearDown();
  }
  static uint32_t Lobby() { return game::PoolSlot(kScreen, 5); }
  static constexpr uint32_t kCourseMapHost = 0x4D7B5740;
  static uint32_t CourseMap() { return game::PoolSlot(kScreen, game::kCourseMapSlot); }
  // A frame of the lobby movie with `pressed` on player 1's pad (a press's
  // first frame: in both the pressed and the repeating presses' word).
  void LobbyFrame(uint32_t pressed) {
    const uint32_t pad = game::ControllerRecordAddress(0);
    game::AdvanceMovie(Lobby());
    WriteBE<uint32_t>(pad + game::kPadFirstButtonWord, pressed);
    WriteBE<uint32_t>(pad + game::kPadSecondButtonWord, pressed);
    game::PostGamepadToMovie(Lobby());
  }
  // The lobby's texts drawn: each text's id, place and slot 0's codes.
  struct SeenText {
    int32_t text;
    double x, y;
    std::vector<int16_t> slot;
    std::array<double, 4> rgba;
  };
  void CaptureLobbyTexts() {
    const auto capture = [this](rex::PPCContext& ctx, uint8_t*) {
      seen_.push_back({int32_t(ctx.r6.u32), ctx.f1.f64, ctx.f2.f64,
                       SlotCodes(game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots))),
                       {ctx.f3.f64, ctx.f4.f64, ctx.f5.f64, ctx.f6.f64}});
    };
    fakes_.Add(game::kDrawTextByIdAddress, capture);
    fakes_.Add(game::kDrawTextByIdScaledAddress, capture);
  }
  // A frame of the lobby movie advanced and drawn (the texts seen anew).
  void DrawLobby() {
    seen_.clear();
    game::AdvanceMovie(Lobby());
    game::DrawMovie(rex::Load<uint32_t>(Lobby()), 0, 0);
  }
  std::vector<uint8_t> lobby_bytes_, course_map_bytes_;
  std::vector<SeenText> seen_;
};

// Online (down to Two players, then right) starts the lobby (its first
// state: the user is not on the online service here, so it waits for the
// menu item with the dialog asked for), puts the main menu off the screen,
// hides the main movie's title and lines and puts the lobby on as
// reference 6. Y there begins a standard session's creation; B closes the
// lobby (state 0) and gives the main menu back.
TEST_F(FolderLobbyOnTheScreen, TheOnlineButtonStartsTheLobbyAndBClosesIt) {
  const std::vector<std::string> shown = PlaceMainMovie();
  EXPECT_EQ(MainMovieDraws(), shown) << "before the press";
  Press(1, 1);
  EXPECT_EQ(game::TakeCallTrace(), (std::vector<std::string>{"StartOnlineLobby", "CheckMenuItemAction(18, 0)"}));
  EXPECT_EQ(Screen().lobbyState, 1);
  EXPECT_EQ(Screen().menuActionFlag, 1) << "the dialog asked for";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), 0u) << "the main menu off the screen";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kLobbyReference)), Lobby()) << "the lobby on";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kCourseMapReference)), CourseMap()) << "the course map on beside it";
  EXPECT_EQ(MainMovieDraws(), std::vector<std::string>{}) << "the lobby shows alone";
  EXPECT_EQ(Screen().selectionCode, 0) << "the front end goes on";
  for (int i = 0; i < 4; ++i) LobbyFrame(0);
  LobbyFrame(game::record_button::kY);
  LobbyFrame(0);
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"BeginSessionCreate(1)"});
  EXPECT_EQ(Screen().lobbyState, 17) << "the creation waits for the dialog";
  EXPECT_EQ(Screen().gameType, 1);
  LobbyFrame(game::record_button::kB);
  LobbyFrame(0);
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"CloseOnlineLobby(0)"});
  EXPECT_EQ(Screen().lobbyState, 0);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kLobbyReference)), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kCourseMapReference)), 0u) << "the course map off";
  EXPECT_EQ(ReadBE<uint32_t>(Reference(kMainMenuReference)), game::PoolSlot(kScreen, 1));
  EXPECT_EQ(MainMovieDraws(), shown) << "the menu given back";
}

// The course map fills the pool slot the lobby places its markers in (the
// screen's build instantiates the movie set's member 18 there). Drawn, it
// shows its title above the ring and the ring's dots on the course's radius
// about the map's centre; its markers wait off the stage until placed, and
// a placed marker draws where it was placed on the updates after (the
// map's frame does not place it back).
TEST_F(FolderLobbyOnTheScreen, TheCourseMapDrawsItsRingAndAPlacedMarkerWhereItWasPlaced) {
  EXPECT_EQ(game::kMenuTextFirst + 4 * 18, game::kMovieSetSlotWords[game::kCourseMapSlot - 1]);
  EXPECT_EQ(std::string(kCourseMapMember), "menu_text_18");
  RecordTextDraws({{kCourseMapTitleText, 1}, {kCourseMapDotText, 1}, {kCourseMapMarkerText, 1}});
  // The texts drawn on the stage (a parked marker is far above it).
  const auto draw = [&] {
    game::AdvanceMovie(CourseMap());
    draws_.clear();
    game::DrawMovie(rex::Load<uint32_t>(CourseMap()), 0, 0);
    std::vector<TextDrawn> shown;
    for (const TextDrawn& d : draws_) {
      if (d.y > -1000) shown.push_back(d);
    }
    return shown;
  };
  const auto of = [](const std::vector<TextDrawn>& drawn, int32_t text) {
    std::vector<std::pair<double, double>> at;
    for (const TextDrawn& d : drawn) {
      if (d.text == text) at.push_back({d.x, d.y});
    }
    return at;
  };
  const float radius = gamefolder::kFolderCourseRadius * kCourseMapScale;
  std::vector<TextDrawn> drawn = draw();
  ASSERT_EQ(of(drawn, kCourseMapTitleText).size(), 1u);
  EXPECT_NEAR(of(drawn, kCourseMapTitleText)[0].first, kCourseMapCentreX, 0.01);
  EXPECT_LT(of(drawn, kCourseMapTitleText)[0].second, kCourseMapCentreY - radius) << "above the ring";
  const auto dots = of(drawn, kCourseMapDotText);
  ASSERT_EQ(dots.size(), size_t(kCourseMapDots));
  for (const auto& [x, y] : dots) EXPECT_NEAR(std::hypot(x - kCourseMapCentreX, y - kCourseMapCentreY), radius, 0.01);
  EXPECT_TRUE(of(drawn, kCourseMapMarkerText).empty()) << "every marker parked";
  constexpr uint32_t kName = 0x4DA30000;
  Claim(kName, 16);
  WriteString(kName, "Marker3");
  game::SetNamedObjectPosition(CourseMap(), kName, 1010.0f, 230.0f);
  draw();
  drawn = draw();
  EXPECT_EQ(of(drawn, kCourseMapMarkerText), (std::vector<std::pair<double, double>>{{1010.0, 230.0}}));
  EXPECT_EQ(of(drawn, kCourseMapDotText).size(), size_t(kCourseMapDots)) << "the ring stays";
}

// The lobby's player rows drawn through the screen's text elements: row r
// (text 6017038 + r, its slot 0) at its place shows the name of the lobby
// list's player r, the local player first; the rows past the list's
// players draw nothing.
TEST_F(FolderLobbyOnTheScreen, ThePlayerRowsShowTheSessionsPlayersInTheListsOrder) {
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (int32_t r = 0; r < kLobbyPlayerRows; ++r) texts.push_back({kLobbyPlayerRowElement + r, 1});
  RecordTextDraws(texts);
  constexpr uint32_t kNames = 0x4DA10000;
  Claim(kNames, 64);
  WriteString(kNames, "Alpha");
  WriteString(kNames + 32, "Beta");
  game::OnlinePlayerList& l = Screen().playerList;
  for (auto& name : l.nameRef) name = 0;
  l.nameRef[0] = kNames;
  l.nameRef[1] = kNames + 32;
  l.playerCount = 2;
  CaptureLobbyTexts();
  DrawLobby();
  const std::vector<SeenText>& seen = seen_;
  std::vector<int32_t> drawn;
  for (const SeenText& s : seen) {
    if (s.text >= kLobbyPlayerRowElement && s.text < kLobbyPlayerRowElement + kLobbyPlayerRows) drawn.push_back(s.text);
  }
  ASSERT_EQ(drawn, (std::vector<int32_t>{kLobbyPlayerRowElement, kLobbyPlayerRowElement + 1}));
  const char* names[] = {"Alpha", "Beta"};
  for (int32_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const auto row =
        std::find_if(seen.begin(), seen.end(), [&](const SeenText& s) { return s.text == kLobbyPlayerRowElement + r; });
    EXPECT_EQ(row->slot, Codes(names[r]));
    EXPECT_NEAR(row->x, kLobbyPlayerRowX, 0.01);
    EXPECT_NEAR(row->y, kLobbyFirstRowY + kLobbyRowStep * float(r), 0.01);
  }
}

// L3 on the lobby begins a custom search for a standard session and shows
// the session list; its rows, drawn through the screen's text elements from
// the list's top row, show each found session's host name, filled places
// and places at their places; a row past the sessions found shows no name.
// START there selects the highlighted session (the first, on a list just
// shown) and begins its join, and the list is hidden again.
TEST_F(FolderLobbyOnTheScreen, TheSearchListsTheFoundSessionsAndStartJoinsTheFirst) {
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (const MenuTextPlace& p : LobbyListLayout()) texts.push_back({p.text, 1});
  RecordTextDraws(texts);
  WriteBE<uint32_t>(Reference(kLobbyReference), Lobby());
  // The screen's online player records: the lobby's session entries, three
  // found (the rows read as many records as the screen has).
  constexpr uint32_t kEntries = 0x4DA20000;
  constexpr uint32_t kEntry = sizeof(game::SessionSearchEntry);
  Claim(kEntries, game::kScreenPlayerRecords * kEntry);
  struct Found {
    const char* host;
    int32_t filled, places;
  };
  const Found found[] = {{"Alpha", 2, 8}, {"Beta", 1, 4}, {"Gamma", 3, 15}};
  for (uint32_t k = 0; k < std::size(found); ++k) {
    game::SessionSearchEntry& e = *game::GuestRef<game::SessionSearchEntry>(kEntries + k * kEntry);
    std::strcpy(e.names[0], found[k].host);
    e.filledSlots = found[k].filled;
    e.totalSlots = found[k].places;
  }
  Screen().sessionEntries = kEntries;
  Screen().resultCount = int32_t(std::size(found));
  Screen().selectedEntry = 2;
  // The screen's bindings of the selection and of the sessions found (its
  // build writes them).
  Screen().commandIds[0] = kLobbySelectCommand;
  Screen().commandTargets[0] = kScreen + uint32_t(offsetof(game::FrontEndScreen, selectedEntry));
  Screen().valueIds[0] = kLobbyFoundValue;
  Screen().valueTargets[0] = kScreen + uint32_t(offsetof(game::FrontEndScreen, resultCount));
  CaptureLobbyTexts();
  const std::vector<SeenText>& seen = seen_;
  const auto drawn = [&](int32_t text) {
    return std::find_if(seen.begin(), seen.end(), [&](const SeenText& s) { return s.text == text; });
  };
  const auto list_drawn = [&] {
    int n = 0;
    for (const MenuTextPlace& p : LobbyListLayout()) n += drawn(p.text) != seen.end() ? 1 : 0;
    return n;
  };
  DrawLobby();
  EXPECT_EQ(list_drawn(), 0) << "no list before the search";

  LobbyFrame(game::record_button::kLeftThumb);
  LobbyFrame(0);
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"BeginCustomMatchSearch(1)"});
  EXPECT_EQ(Screen().lobbyState, 9) << "the search waits for the dialog";
  EXPECT_EQ(Screen().gameType, 1);
  // The rows from the top row 1: Beta, then Gamma; the third row's record
  // has no session.
  Screen().sessionListTop = 1;
  DrawLobby();
  ASSERT_NE(drawn(kLobbyListTitleText), seen.end()) << "the list shown";
  for (int32_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const Found& f = found[1 + r];
    const float y = kLobbyFirstRowY + kLobbyRowStep * float(r);
    const std::tuple<int32_t, float, std::string> columns[] = {
        {kLobbySessionNameElement + r, kLobbySessionNameX, f.host},
        {kLobbySessionFilledElement + r, kLobbySessionFilledX, std::to_string(f.filled)},
        {kLobbySessionPlacesElement + r, kLobbySessionPlacesX, std::to_string(f.places)}};
    for (const auto& [text, x, value] : columns) {
      const auto at = drawn(text);
      ASSERT_NE(at, seen.end()) << text;
      EXPECT_EQ(at->slot, Codes(value)) << text;
      EXPECT_NEAR(at->x, x, 0.01) << text;
      EXPECT_NEAR(at->y, y, 0.01) << text;
    }
  }
  EXPECT_EQ(drawn(kLobbySessionNameElement + 2), seen.end()) << "no session in the third row";

  // Back at the list's top, START joins the session of its first row.
  Screen().sessionListTop = 0;
  LobbyFrame(game::record_button::kStart);
  LobbyFrame(0);
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"BeginJoinSelectedSession"});
  EXPECT_EQ(Screen().selectedEntry, 0) << "the first row's session";
  EXPECT_EQ(Screen().lobbyState, 14) << "the join waits for the dialog";
  DrawLobby();
  EXPECT_EQ(list_drawn(), 0) << "the list hidden again";
}

// The session list over more sessions than it shows: L3 shows it from the
// first session with its first row highlighted (the row's name drawn again
// in the highlight colour); each Down moves the highlight a row, and at the
// last shown row the list's top row moves on under it (the rows show the
// sessions from the new top) until the last session found; Up goes back
// the same way to the first; L3 again shows it anew from the first. A or
// START joins the highlighted session (its index selected, the join begun,
// the list hidden); A there does not make the player ready.
TEST_F(FolderLobbyOnTheScreen, DownAndUpMoveTheHighlightOverEveryFoundSessionAndTheListScrollsPastItsShownRows) {
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (const MenuTextPlace& p : LobbyListLayout()) texts.push_back({p.text, 1});
  RecordTextDraws(texts);
  WriteBE<uint32_t>(Reference(kLobbyReference), Lobby());
  // Seven sessions found: the screen's records hold them, the search's
  // count says how many there are.
  constexpr int32_t kFound = 7;
  static_assert(kFound > kLobbySessionRows + 2);
  constexpr uint32_t kEntries = 0x4DA20000;
  constexpr uint32_t kEntry = sizeof(game::SessionSearchEntry);
  Claim(kEntries, game::kScreenPlayerRecords * kEntry);
  const auto host = [](int32_t k) { return fmt::format("Host{}", k); };
  for (int32_t k = 0; k < kFound; ++k) {
    game::SessionSearchEntry& e = *game::GuestRef<game::SessionSearchEntry>(kEntries + uint32_t(k) * kEntry);
    std::strcpy(e.names[0], host(k).c_str());
    e.filledSlots = 1;
    e.totalSlots = 8;
  }
  Screen().sessionEntries = kEntries;
  Screen().resultCount = kFound;
  // The screen's bindings of the list's top row, the selection and the
  // sessions found (its build writes them).
  Screen().commandIds[0] = kLobbySelectCommand;
  Screen().commandTargets[0] = kScreen + uint32_t(offsetof(game::FrontEndScreen, selectedEntry));
  Screen().commandIds[1] = kLobbyListTopCommand;
  Screen().commandTargets[1] = kScreen + uint32_t(offsetof(game::FrontEndScreen, sessionListTop));
  Screen().valueIds[0] = kLobbyFoundValue;
  Screen().valueTargets[0] = kScreen + uint32_t(offsetof(game::FrontEndScreen, resultCount));
  CaptureLobbyTexts();
  const std::array<double, 4> lit = Colour(kMenuHighlightColour);
  // What the list shows: the host name of each shown row, and the rows
  // whose name is drawn in the highlight colour.
  struct Shown {
    std::vector<std::vector<int16_t>> rows;
    std::vector<int32_t> highlighted;
  };
  const auto shown = [&] {
    DrawLobby();
    DrawLobby();
    Shown s;
    for (int32_t r = 0; r < kLobbySessionRows; ++r) {
      for (const SeenText& t : seen_) {
        if (t.text != kLobbySessionNameElement + r) continue;
        if (t.rgba == lit) {
          s.highlighted.push_back(r);
          EXPECT_NEAR(t.y, kLobbyFirstRowY + kLobbyRowStep * float(r), 0.01) << "the highlight over its row";
        } else {
          s.rows.push_back(t.slot);
        }
      }
    }
    return s;
  };
  const auto hosts_from = [&](int32_t top) {
    std::vector<std::vector<int16_t>> rows;
    for (int32_t r = 0; r < kLobbySessionRows && top + r < kFound; ++r) rows.push_back(Codes(host(top + r)));
    return rows;
  };
  const auto open = [&] {
    LobbyFrame(game::record_button::kLeftThumb);
    LobbyFrame(0);
    EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"BeginCustomMatchSearch(1)"});
    Screen().lobbyState = 12;  // the search's list
  };
  open();
  {
    const Shown s = shown();
    EXPECT_EQ(Screen().sessionListTop, 0);
    EXPECT_EQ(s.rows, hosts_from(0));
    EXPECT_EQ(s.highlighted, std::vector<int32_t>{0}) << "the first row";
  }
  // Each press: the list's top row and the highlighted row after it.
  struct Step {
    uint32_t press;
    int32_t top, row;
  };
  const uint32_t down = game::record_button::kDpadDown, up = game::record_button::kDpadUp;
  const Step steps[] = {{down, 0, 1}, {down, 0, 2}, {down, 0, 3}, {down, 1, 3}, {down, 2, 3}, {down, 3, 3},
                        {down, 3, 3}, {up, 3, 2},   {up, 3, 1},   {up, 3, 0},   {up, 2, 0},   {up, 1, 0},
                        {up, 0, 0},   {up, 0, 0},   {down, 0, 1}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(fmt::format("press {} ({})", i, step.press == down ? "down" : "up"));
    LobbyFrame(step.press);
    LobbyFrame(0);
    const Shown s = shown();
    EXPECT_EQ(Screen().sessionListTop, step.top);
    EXPECT_EQ(s.rows, hosts_from(step.top));
    EXPECT_EQ(s.highlighted, std::vector<int32_t>{step.row});
  }
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{}) << "no join while moving";
  // L3 again on the moved list: shown anew from its first session.
  for (int i = 0; i < 5; ++i) {
    LobbyFrame(down);
    LobbyFrame(0);
  }
  ASSERT_EQ(Screen().sessionListTop, 3) << "from row 1: rows 2 and 3, then three rows on";
  open();
  {
    const Shown s = shown();
    EXPECT_EQ(Screen().sessionListTop, 0);
    EXPECT_EQ(s.rows, hosts_from(0));
    EXPECT_EQ(s.highlighted, std::vector<int32_t>{0}) << "the first row again";
  }

  // A table of presses from the opened list: the session they join.
  struct Join {
    std::vector<uint32_t> presses;
    int32_t session;
  };
  const uint32_t a = game::record_button::kA, start = game::record_button::kStart;
  const Join joins[] = {{{a}, 0},
                        {{down, start}, 1},
                        {{down, down, down, down, a}, 4},
                        {{down, down, down, down, down, down, down, down, start}, kFound - 1},
                        {{down, down, down, down, down, up, a}, 4},
                        {{down, down, down, down, up, up, up, up, a}, 0}};
  for (const Join& j : joins) {
    SCOPED_TRACE(fmt::format("{} presses to session {}", j.presses.size(), j.session));
    open();
    Screen().selectedEntry = -1;
    for (const uint32_t press : j.presses) {
      LobbyFrame(press);
      LobbyFrame(0);
    }
    EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"BeginJoinSelectedSession"}) << "no ready with A";
    EXPECT_EQ(Screen().selectedEntry, j.session);
    EXPECT_EQ(Screen().lobbyState, 14) << "the join waits for the dialog";
    const Shown s = shown();
    EXPECT_TRUE(s.rows.empty() && s.highlighted.empty()) << "the list hidden";
  }

  // With the list hidden, A is the lobby's ready again.
  LobbyFrame(a);
  LobbyFrame(0);
  EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"SetPlayerTarget(0, 0)"});
}

// In the session the lobby hands the race to the game flow once the online
// manager has started it: the race's selection code (standard: race type 5,
// ranked: 4) kept as the screen's, the screen set ended (the lobby movie
// busy), the manager's race-started byte taken.
TEST_F(FolderLobbyOnTheScreen, TheStartedSessionRaceEndsTheScreenSetWithItsSelectionCode) {
  constexpr uint32_t kManager = 0x4DA00000;
  Claim(kManager, sizeof(game::OnlineManager));
  Claim(game::OnlineRaceSettingsRecord(), sizeof(game::OnlineRaceSettings));
  game::OnlineManager& m = game::OnlineManagerAt(kManager);
  Screen().onlineManager = kManager;
  for (const auto& [game_type, code, race_type] : {std::tuple{1, game::kSessionRaceStandard, 5},
                                                   std::tuple{0, game::kSessionRaceRanked, 4}}) {
    SCOPED_TRACE(code);
    Screen().selectionCode = 0;
    game::UiHandleAt(Lobby())->busy = 0;
    Screen().lobbyState = 22;
    Screen().gameType = game_type;
    m.base.raceStarted = 0;
    for (int i = 0; i < 4; ++i) LobbyFrame(0);
    EXPECT_EQ(Screen().selectionCode, 0) << "no race before the manager starts it";
    EXPECT_EQ(game::UiHandleAt(Lobby())->busy, 0u);
    game::TakeCallTrace();
    m.base.raceStarted = 1;
    for (int i = 0; i < 4; ++i) LobbyFrame(0);
    EXPECT_EQ(game::TakeCallTrace(), std::vector<std::string>{"TakeStartedSessionRace"}) << "taken once";
    EXPECT_EQ(Screen().selectionCode, code);
    EXPECT_EQ(game::RaceTypeOfSelection(Screen().selectionCode), race_type);
    EXPECT_EQ(game::UiHandleAt(Lobby())->busy, 1u) << "the screen set ends";
    EXPECT_EQ(m.base.raceStarted, 0);
    EXPECT_EQ(game::OnlineSettings().lapCount, game::kOnlineRaceLaps);
  }
}

// The online result screen's eight movie records: each holds one texture
// file per panel of its movie (the entries name them by their offset from
// the record, slots 0 up), then its movie under its own name.
TEST_F(FolderMenu, TheResultMovieRecordsCarryTheirTexturesAndTheirMovies) {
  const auto word_at = [](const std::string& r, std::size_t at) {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w = w << 8 | uint8_t(r[at + k]);
    return w;
  };
  std::vector<std::string> names;
  for (uint32_t word = 0; word < kResultMovieWords; ++word) {
    SCOPED_TRACE(word);
    const std::string record = ResultMovieRecord(word);
    uint32_t panels = 0;
    for (const ResultElement& e : ResultMovieElements()) panels += e.word == word && e.part == ResultPart::Panel ? 1 : 0;
    EXPECT_EQ(panels, word == 0 ? 0u : word == 4 ? 2u : 1u)
        << "movie 1 draws no panel, the winner's marker's one in each of its two places, the others one each";
    ASSERT_GE(record.size(), 8u + 12 * panels);
    EXPECT_EQ(word_at(record, 4), panels);
    for (uint32_t i = 0; i < panels; ++i) {
      const uint32_t at = word_at(record, 8 + 12 * i);
      ASSERT_LT(at + 16, record.size());
      EXPECT_EQ(word_at(record, at), 0x4B385400u) << "a texture file";
      EXPECT_EQ(word_at(record, 8 + 12 * i + 4), i) << "its slot";
      EXPECT_EQ(record.substr(at + 17, 3), "PNG");
    }
    const uint32_t movie = word_at(record, 0);
    ASSERT_LT(movie, record.size());
    EXPECT_EQ(record.substr(movie), ResultMovie(word));
    const uint32_t resource = UiMovieBuilder::Place(std::vector<uint8_t>(record.begin() + movie, record.end()));
    EXPECT_EQ(Instantiate(resource), 1u);
    names.push_back(std::string(rex::GuestStringView(game::GetMovieName(kHandle), 32)));
    EXPECT_EQ(names.back(), ResultMovieName(word));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "the screen finds its movies by name";
}

// Movie 1 binds movies 2 to 7 to the screen's movie references 1 to 6 on
// its first frame (once), draws (after an online session's race, result
// mode 9) the title, the place and time fields, the leaderboard panel's
// first three rows (rank, name, time), the rating line and the rating, and
// the hints by their numbers, and sends Continue (1100) on START, the
// stored board's first page on X (400 with mode 0, then 401 with page 0),
// My rating on Y (1131), the first row's gamer card on RB (403 with 1) and
// back to the lobby on LB (1102).
TEST_F(FolderMenu, TheFirstResultMovieBindsTheOthersAndSendsItsKeysEvents) {
  const std::string record = ResultMovieRecord(0);
  answers_[kResultShownCountValue] = kResultPanelRows;
  answers_[kResultModeValue] = 9;
  PlayNotingMovie(MovieOfRecord(record), false);
  EXPECT_EQ(binds_, (std::vector<std::string>{"result_2 1", "result_3 2", "result_4 3", "result_5 4", "result_6 5",
                                              "result_7 6"}));
  EXPECT_EQ(heard_, std::vector<std::string>{}) << "nothing sent before a key";
  fields_.clear();
  game::DrawUiMovie(kHandle);
  std::sort(fields_.begin(), fields_.end());
  std::vector<int32_t> wanted = {kResultTitleText, kResultContinueHintText, kResultPlaceField, kResultTimeField,
                                 kResultPanelHintText, kResultRatingField, kResultRatingValueField,
                                 kResultLobbyHintText};
  for (int32_t r = 0; r < kResultPanelRows; ++r) {
    for (int32_t field : {kResultRankField, kResultNameField, kResultRowTimeField}) wanted.push_back(field + r);
  }
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(fields_, wanted);
  EXPECT_EQ(PressKey(kBKey), std::vector<std::string>{});
  // START and A: Continue, by the screen's result mode (value 1100): after
  // an online session's race (9, 10) event 1103 (the session left, then the
  // lobby's page), after a won event that the route follows with another
  // (0) event 1101, after any other race alone (8 and below: 1 the route's
  // last event won, -1 an event lost) event 1103 too (the menu).
  for (const auto& [result_mode, sent] :
       {std::pair{9, "set 1103 0"}, std::pair{10, "set 1103 0"}, std::pair{8, "set 1103 0"}, std::pair{3, "set 1103 0"},
        std::pair{1, "set 1103 0"}, std::pair{0, "set 1101 0"}, std::pair{-1, "set 1103 0"}}) {
    SCOPED_TRACE(result_mode);
    answers_[kResultModeValue] = result_mode;  // (an answered value query is not noted)
    for (const uint32_t key : {kStartKey, uint32_t(game::kActivateKey)}) {
      EXPECT_EQ(PressKey(key), (std::vector<std::string>{sent})) << key;
    }
  }
  answers_[kResultModeValue] = 9;
  Updates(4);
  EXPECT_EQ(PressKey(kXKey), (std::vector<std::string>{"set 400 0", "set 401 0"})) << "the mode, then the page";
  EXPECT_EQ(PressKey(kYKey), (std::vector<std::string>{"set 1131 0"}));
  EXPECT_EQ(PressKey(kRightShoulderKey), (std::vector<std::string>{"set 403 1"}));
  EXPECT_EQ(PressKey(kResultLobbyKey), (std::vector<std::string>{"set 1102 0"})) << "back to the lobby";
}

// Movie 1 draws the panel's page rows only up to the screen's shown count
// (value 400, asked on every other update): none before a read (0) or
// with the count -1, the first n of a board of n rows, all three of a
// longer board; the other fields whatever the count. A count that changes
// while the movie plays shows or hides rows within a few updates.
TEST_F(FolderMenu, TheFirstResultMovieShowsThePageRowsUpToTheShownCount) {
  answers_[kResultShownCountValue] = 0;
  answers_[kResultModeValue] = 10;
  PlayNotingMovie(MovieOfRecord(ResultMovieRecord(0)), false);
  const auto drawn_rows = [&] {
    Updates(4);
    fields_.clear();
    game::DrawUiMovie(kHandle);
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < kResultPanelRows; ++r) {
      const int32_t n = int32_t(std::count(fields_.begin(), fields_.end(), kResultRankField + r)) +
                        int32_t(std::count(fields_.begin(), fields_.end(), kResultNameField + r)) +
                        int32_t(std::count(fields_.begin(), fields_.end(), kResultRowTimeField + r));
      if (n != 0) {
        EXPECT_EQ(n, 3) << "row " << r << " whole or not at all";
        rows.push_back(r);
      }
    }
    EXPECT_EQ(std::count(fields_.begin(), fields_.end(), kResultRatingField), 1);
    EXPECT_EQ(std::count(fields_.begin(), fields_.end(), kResultPlaceField), 1);
    return rows;
  };
  struct CountCase {
    int32_t count;
    std::vector<int32_t> rows;
  };
  const CountCase cases[] = {{0, {}}, {2, {0, 1}}, {1, {0}}, {3, {0, 1, 2}}, {-1, {}}, {12, {0, 1, 2}}, {0, {}}};
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.count);
    answers_[kResultShownCountValue] = c.count;
    EXPECT_EQ(drawn_rows(), c.rows);
    EXPECT_EQ(drawn_rows(), c.rows) << "and stays so";
  }
}

// Movies 2 to 7 each draw their fields by identifier and their labels, as
// the element table gives them (after an online session's race, result
// mode 9), and send nothing.
TEST_F(FolderMenu, TheOtherResultMoviesDrawTheirFieldsByIdentifier) {
  answers_[kResultModeValue] = 9;
  for (uint32_t word : {1u, 2u, 3u, 4u, 6u, 7u}) {
    SCOPED_TRACE(word);
    heard_.clear();
    game::UiHandleAt(kHandle)->listener = 0;
    const std::string record = ResultMovieRecord(word);
    PlayNotingMovie(MovieOfRecord(record), false);
    std::vector<int32_t> wanted;
    for (const ResultElement& e : ResultMovieElements()) {
      // (Those of some other result modes only stay hidden.)
      const auto [first, last] = e.modes;
      const bool in_mode = e.modes == std::pair<int32_t, int32_t>{0, 0} || ((9 >= first && 9 <= last) != e.outsideModes);
      if (e.word == word && in_mode && (e.part == ResultPart::Field || e.part == ResultPart::Text)) wanted.push_back(e.text);
    }
    ASSERT_FALSE(wanted.empty());
    fields_.clear();
    game::DrawUiMovie(kHandle);
    std::sort(fields_.begin(), fields_.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(fields_, wanted);
    EXPECT_EQ(PressKey(kStartKey), std::vector<std::string>{});
  }
}

// The result movies show the rows of the race that the screen's result
// mode (value 1100) names. After an online session's race (9, 10): movie
// 1's rating line, rating, leaderboard and lobby hints, its X, Y, RB and
// LB keys, and the places' names and the second place's gap of movies 2 to
// 7. After a race of this console alone (8 and below) none of these, and
// X, Y, RB and LB send nothing: the title, the place, the time, Continue's hint, the best
// time and, by the race: a single or an event race the place line, the
// first split and the winner's marker; a race of two players (5, 6), whose
// race keeps no split times, the place line and the marker; a time trial
// (7, 8), whose car runs alone, the time trial's line in the place line's
// place and the first split. The page rows follow the shown count alone. A
// mode that changes while the movies play shows or hides its rows within a
// few updates. The panels' texts stand in one column from its top down,
// without a gap, in every mode.
TEST_F(FolderMenu, TheResultMoviesShowTheRowsOfTheirRaceAndTheOnlineRowsOnlyAfterAnOnlineRace) {
  const std::vector<int32_t> own = {kResultTitleText, kResultContinueHintText, kResultPlaceField, kResultTimeField,
                                    10050011, kResultBestTimeLabel};
  const std::vector<int32_t> online = {kResultPanelHintText, kResultRatingField, kResultRatingValueField, 6031001,
                                       10060016,             10060001,           kResultLobbyHintText};
  const std::vector<int32_t> race = {10009020, 10001030, kResultFirstSplitLabel, 10062001};
  const std::vector<int32_t> two_players = {10009020, 10062001};
  const std::vector<int32_t> time_trial = {kResultTimeTrialField, 10001030, kResultFirstSplitLabel};
  std::vector<int32_t> rows;
  for (int32_t r = 0; r < kResultPanelRows; ++r) {
    for (int32_t field : {kResultRankField, kResultNameField, kResultRowTimeField}) rows.push_back(field + r);
  }
  struct Race {
    int32_t mode;
    const std::vector<int32_t>* shown;  // besides `own` and the page rows
    bool online;
    const char* continued;  // what Continue sends
  };
  const Race races[] = {{1, &race, false, "set 1103 0"},         {9, &race, true, "set 1103 0"},
                        {-1, &race, false, "set 1103 0"},        {0, &race, false, "set 1101 0"},
                        {3, &race, false, "set 1103 0"},         {5, &two_players, false, "set 1103 0"},
                        {10, &race, true, "set 1103 0"},         {7, &time_trial, false, "set 1103 0"},
                        {4, &race, false, "set 1103 0"},         {8, &time_trial, false, "set 1103 0"},
                        {6, &two_players, false, "set 1103 0"},  {2, &race, false, "set 1103 0"},
                        {9, &race, true, "set 1103 0"}};
  answers_[kResultShownCountValue] = kResultPanelRows;
  // Where each case's panel texts stand (movies 2 to 7), by their rows.
  std::map<int32_t, std::vector<float>> column;
  // Each movie played once, its mode changed between the cases.
  for (const uint32_t word : {0u, 1u, 2u, 3u, 4u, 6u, 7u}) {
    SCOPED_TRACE(fmt::format("movie word {}", word));
    heard_.clear();
    game::UiHandleAt(kHandle)->listener = 0;
    answers_[kResultModeValue] = races[0].mode;
    PlayNotingMovie(MovieOfRecord(ResultMovieRecord(word)), false);
    std::vector<int32_t> movie_fields;
    for (const ResultElement& e : ResultMovieElements()) {
      if (e.word == word && e.part != ResultPart::Key && e.part != ResultPart::Panel &&
          std::find(movie_fields.begin(), movie_fields.end(), e.text) == movie_fields.end()) {
        movie_fields.push_back(e.text);
      }
    }
    for (std::size_t c = 0; c < std::size(races); ++c) {
      const Race& r = races[c];
      SCOPED_TRACE(fmt::format("result mode {}", r.mode));
      answers_[kResultModeValue] = r.mode;
      Updates(4);
      fields_.clear();
      field_places_.clear();
      game::DrawUiMovie(kHandle);
      std::vector<int32_t> wanted;
      for (int32_t id : movie_fields) {
        const auto in = [id](const std::vector<int32_t>& list) { return std::find(list.begin(), list.end(), id) != list.end(); };
        const bool is_online = in(online), is_own = in(own) || in(rows);
        const bool is_race = in(race) || in(two_players) || in(time_trial);
        ASSERT_EQ(int(is_online) + int(is_own) + int(is_race), 1) << id << ": a field of one of the lists";
        if (is_own || (is_online && r.online) || in(*r.shown)) wanted.push_back(id);
      }
      std::sort(fields_.begin(), fields_.end());
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(fields_, wanted);
      if (word != 0) {
        for (const FieldPlace& f : field_places_) {
          auto& ys = column[int32_t(c)];
          if (std::find(ys.begin(), ys.end(), f.y) == ys.end()) ys.push_back(f.y);
        }
        continue;
      }
      using Heard = std::vector<std::string>;
      EXPECT_EQ(PressKey(kXKey), r.online ? (Heard{"set 400 0", "set 401 0"}) : Heard{});
      EXPECT_EQ(PressKey(kYKey), r.online ? (Heard{"set 1131 0"}) : Heard{});
      EXPECT_EQ(PressKey(kRightShoulderKey), r.online ? (Heard{"set 403 1"}) : Heard{});
      EXPECT_EQ(PressKey(kResultLobbyKey), r.online ? (Heard{"set 1102 0"}) : Heard{}) << "back to the lobby";
      EXPECT_EQ(PressKey(kStartKey), (Heard{r.continued})) << "Continue in every race";
    }
  }
  // The column of each case: its rows one panel step apart from the first
  // panel's down, as many as the case's rows (the online ones' two more).
  std::vector<float> panel_tops;
  float half = 0;  // half a panel's height: its texts' centre line
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.part != ResultPart::Panel || e.word == kResultMainMovieWord) continue;
    half = float(e.height) / 2;
    if (std::find(panel_tops.begin(), panel_tops.end(), e.y) == panel_tops.end()) panel_tops.push_back(e.y);
  }
  std::sort(panel_tops.begin(), panel_tops.end());
  ASSERT_EQ(panel_tops.size(), 6u);
  const float top = panel_tops[0], step = panel_tops[1] - panel_tops[0];
  for (std::size_t c = 0; c < std::size(races); ++c) {
    SCOPED_TRACE(fmt::format("result mode {}", races[c].mode));
    std::vector<float> ys = column[int32_t(c)];
    std::sort(ys.begin(), ys.end());
    // The place line's, the best time's, then the split's and the
    // marker's (a race), the marker's (two players), the split's (a time
    // trial); after an online race the names' and the gap's.
    const std::size_t n = races[c].shown == &race ? 4 : 3;
    ASSERT_EQ(ys.size(), n + (races[c].online ? 2 : 0));
    for (std::size_t k = 0; k < ys.size(); ++k) {
      EXPECT_NEAR(ys[k], top + step * float(k) + half, 0.01f) << "row " << k;
    }
  }
  // Every field of the lists stands in one of the movies.
  std::vector<int32_t> all;
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.word != kResultMainMovieWord && e.part != ResultPart::Key && e.part != ResultPart::Panel) all.push_back(e.text);
  }
  for (const auto* list : {&own, &online, &race, &two_players, &time_trial}) {
    for (int32_t id : *list) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
  }
}

// The place line (field 10009020) names a text of the folder for every
// place it can show: in a race of two players on this console (the place
// player 1's) 10009002 + place, two texts of their own; in every other race
// 10009004 + place, for 16 places.
TEST_F(FolderMenu, TheResultTextsHoldEveryPlaceLine) {
  std::map<int32_t, std::string> texts;
  for (const auto& [number, words] : ResultTextWords()) texts[number] = words;
  std::vector<std::string> seen;
  for (int32_t place = 0; place < 2; ++place) {
    ASSERT_TRUE(texts.count(10009002 + place)) << "two players, place " << place;
    seen.push_back(texts[10009002 + place]);
  }
  for (int32_t place = 0; place < 16; ++place) {
    ASSERT_TRUE(texts.count(10009004 + place)) << "place " << place;
    seen.push_back(texts[10009004 + place]);
  }
  for (const std::string& words : seen) EXPECT_FALSE(words.empty());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each line its own words";
}

// The panels of movies 2 to 7 stand in one column, those of a race of this
// console alone first: after such a race the column has no gap where the
// online rows stand hidden.
TEST_F(FolderMenu, TheResultPanelsOfARaceAloneComeFirstInTheirColumn) {
  std::vector<std::pair<float, bool>> panels;  // top, online
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.part == ResultPart::Panel && e.word != kResultMainMovieWord) panels.push_back({e.y, e.online});
  }
  std::sort(panels.begin(), panels.end());
  ASSERT_EQ(panels.size(), 7u) << "the marker's in two places";
  for (std::size_t k = 1; k < panels.size(); ++k) {
    EXPECT_LE(int(panels[k - 1].second), int(panels[k].second)) << "an online panel above one of a race alone";
  }
  std::vector<float> alone;
  for (const auto& [top, online] : panels) {
    if (!online && std::find(alone.begin(), alone.end(), top) == alone.end()) alone.push_back(top);
  }
  EXPECT_EQ(alone.size(), 4u);
}

// The main movie as the result screen drives it: each restart says the
// dialog is shown (event 3 with 1) once; the dialog child's looks are the
// screen's: the questions answer START 1 and B 0 (each with the dialog
// closed), the notice takes START only (closed), the wait takes no key and
// the close look closes the dialog; the looks but the close draw the
// message field, and the looks that take a key the hint that names it
// ("START: OK", or "START: Yes    B: No"); so do the views of the front-end
// menu record's dialog child (the message list after a race) that take one.
TEST_F(FolderMenu, TheMainResultMovieShowsTheScreensFiveDialogLooks) {
  const std::string record = ResultMovieRecord(kResultMainMovieWord);
  PlayNotingMovie(MovieOfRecord(record), false);
  EXPECT_EQ(heard_, (std::vector<std::string>{"set 3 1"}));
  using Heard = std::vector<std::string>;
  const char* child = "Dialog";
  struct Look {
    const char* name;
    int32_t frame;
    Heard start, b;
    int32_t hint;  // 0: none
  };
  const Look looks[] = {{"notice", 1, {"set 3 0"}, {}, kDialogOkHintText},
                        {"question", 2, {"set 1 1", "set 3 0"}, {"set 1 0", "set 3 0"}, kDialogQuestionHintText},
                        {"question2", 3, {"set 1 1", "set 3 0"}, {"set 1 0", "set 3 0"}, kDialogQuestionHintText},
                        {"wait", 4, {}, {}, 0}};
  const auto hints = [&] {
    std::vector<int32_t> drawn;
    for (int32_t id : fields_) {
      if (id == kDialogOkHintText || id == kDialogQuestionHintText) drawn.push_back(id);
    }
    return drawn;
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.name);
    ShowLook(child, l.name);
    EXPECT_EQ(ChildFrame(child), l.frame);
    fields_.clear();
    game::DrawUiMovie(kHandle);
    EXPECT_EQ(std::count(fields_.begin(), fields_.end(), 3001001), 1) << "the message";
    EXPECT_EQ(hints(), l.hint != 0 ? std::vector<int32_t>{l.hint} : std::vector<int32_t>{});
    EXPECT_EQ(PressKey(kBKey), l.b);
    EXPECT_EQ(PressKey(kStartKey), l.start);
  }
  ShowLook(child, "close");
  const char* menu_child = game::kDialogNameTexts[game::DialogChild];
  const std::pair<game::DialogName, int32_t> views[] = {{game::ListView, kDialogOkHintText},
                                                        {game::NoticeView, kDialogOkHintText},
                                                        {game::QuestionView, kDialogQuestionHintText},
                                                        {game::BusyView, 0}};
  for (const auto& [view, hint] : views) {
    SCOPED_TRACE(game::kDialogNameTexts[view]);
    ShowLook(menu_child, game::kDialogNameTexts[view]);
    EXPECT_EQ(ChildFrame(menu_child), int32_t(view));
    fields_.clear();
    game::DrawUiMovie(kHandle);
    EXPECT_EQ(std::count(fields_.begin(), fields_.end(), 3001001), 1) << "the message";
    EXPECT_EQ(hints(), hint != 0 ? std::vector<int32_t>{hint} : std::vector<int32_t>{});
  }
  ShowLook(menu_child, game::kDialogNameTexts[game::CloseView]);
  heard_.clear();
  ShowLook(child, "close");
  EXPECT_EQ(heard_, (Heard{"set 3 0"}));
  fields_.clear();
  game::DrawUiMovie(kHandle);
  EXPECT_EQ(std::count(fields_.begin(), fields_.end(), 3001001), 0);
  heard_.clear();
  game::RestartMovie(kHandle);
  Updates(5);
  EXPECT_EQ(heard_, (Heard{"set 3 1"})) << "a restart shows it again";
}

}  // namespace
