// The menu cues: each cue id's call (recorded in place of the three sound
// routines), and the sound start callback of the screens' movies reading
// the cue id from the sound's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/audio_control/cue_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/screen_object.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/front_end_flow.h"
#include "game/save_data/progress_block.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kNames = 0x4E100000;
constexpr uint32_t kEventStateWord = game::kProgressBlock + offsetof(game::ProgressBlock, eventState);

class MenuCues : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kNames, 0x100);
    Claim(kEventStateWord, 4);
    game::WriteScreenObjectClassTables();
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    fakes_.Add(game::kPlayUiSoundAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      const char* voice = ctx.r3.u32 == game::InterfaceSoundVoiceA()   ? "A"
                          : ctx.r3.u32 == game::InterfaceSoundVoiceB() ? "B"
                                                                       : "?";
      calls_.push_back(std::string("ui ") + voice + " " + std::to_string(int32_t(ctx.r4.u32)));
    });
    fakes_.Add(game::MenuStreamRoutine(), [this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, game::kFrontEndVoicePlayer);
      calls_.push_back("stream " + std::to_string(int32_t(ctx.r4.u32)));
    });
    fakes_.Add(game::MenuGameCueRoutine(), [this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, game::kGameCuePlayer);
      calls_.push_back("cue " + std::to_string(int32_t(ctx.r4.u32)) + " " + std::to_string(int32_t(ctx.r5.u32)));
    });
  }
  std::vector<std::string> Play(int32_t cue) {
    calls_.clear();
    game::PlayMenuCue(cue);
    return calls_;
  }
  std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

TEST_F(MenuCues, EachCueIdMakesItsCall) {
  struct Case {
    int32_t cue;
    Calls calls;
  };
  const Case cases[] = {
      {20001, {"cue 0 0"}}, {20002, {"cue 0 1"}}, {20004, {"cue 0 3"}}, {20005, {}}, {20010, {}},
      {20011, {"cue 1 0"}}, {20094, {"cue 9 3"}}, {20095, {}},          {20000, {}}, {10001, {"stream 0"}},
      {10002, {"stream 1"}}, {10016, {"stream 15"}}, {10017, {"stream 18"}}, {10025, {"stream 26"}},
      {10026, {"stream 28"}}, {10027, {"stream 27"}}, {10028, {"stream 29"}}, {10055, {"stream 56"}},
      {10056, {"stream 60"}}, {10057, {}}, {10000, {}}, {1, {"ui A 0"}}, {3, {"ui A 2"}}, {4, {"ui A 6"}},
      {14, {"ui A 16"}}, {15, {"ui B 17"}}, {16, {"ui B 18"}}, {17, {"ui A 19"}}, {22, {"ui B 24"}},
      {30, {"ui A 32"}}, {31, {"ui A 35"}}, {32, {"ui A 34"}}, {33, {"ui A 2"}}, {36, {"ui A 5"}},
      {0, {}}, {37, {}}, {-1, {}}, {-20001, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.cue), c.calls) << c.cue;
}

TEST_F(MenuCues, TheEventStreamPlaysOnlyWithAnEventUnderWay) {
  WriteBE<int32_t>(kEventStateWord, 0);
  EXPECT_EQ(Play(10004), Calls{});
  EXPECT_EQ(Play(10005), Calls{"stream 4"}) << "its neighbours do not ask";
  WriteBE<int32_t>(kEventStateWord, 2);
  EXPECT_EQ(Play(10004), Calls{"stream 3"});
}

// The number from the sound name's sixth character on, as the standard
// decimal conversion reads it (white space, a sign, digits; saturating).
TEST_F(MenuCues, TheSoundCallbackPlaysTheCueItsNameCarries) {
  struct Case {
    const char* name;
    Calls calls;
  };
  const Case cases[] = {
      {"menu_00004", {"ui A 6"}},   {"menu_20011x", {"cue 1 0"}}, {"snd__ 15", {"ui B 17"}},
      {"abcde+31", {"ui A 35"}},     {"menu_", {}},                {"menu", {}},
      {"menu_-4", {}},               {"menu_abc", {}},             {"menu_99999999999999", {}},
      {"123458", {"ui A 10"}},
  };
  for (const Case& c : cases) {
    WriteString(kNames, c.name);
    calls_.clear();
    game::OnMovieSoundCommand(kNames);
    EXPECT_EQ(calls_, c.calls) << c.name;
  }
  // A five-character name reads nothing past its end.
  WriteString(kNames, "menu_");
  WriteString(kNames + 6, "00004");
  calls_.clear();
  game::OnMovieSoundCommand(kNames);
  EXPECT_EQ(calls_, Calls{});
  // Through the callback's guest address, as the movie's sound hook calls it.
  WriteString(kNames, "menu_00004");
  calls_.clear();
  rex::CallGuest(game::OnMovieSoundCommandAddress(), kNames, 1u, 1u);
  EXPECT_EQ(calls_, Calls{"ui A 6"});
  // The listeners' play-cue operation forwards its cue.
  calls_.clear();
  rex::CallGuest(game::ScreenListenerBaseSlots()[game::kListenerPlayCueSlot].address(), 0u, 20094u);
  EXPECT_EQ(calls_, Calls{"cue 9 3"});
}

// The stand-in menu screen's movies keep advancing (and re-entering their
// focus frames) while the front end loads or a race runs: their sounds play
// as menu cues only in the menu's two phases.
TEST_F(MenuCues, TheStandInMenusSoundsPlayOnlyInTheMenusPhases) {
  const uint32_t mode = game::FrontEndFlowObjectAddress();
  Claim(mode, sizeof(game::FlowModeObject));
  vk8test::InstallRoutines(&game::RegisterFlowScreenRoutines);
  WriteString(kNames, "menu_00004");
  for (const auto& [phase, calls] : std::vector<std::pair<int32_t, Calls>>{
           {12, {"ui A 6"}}, {30, {"ui A 6"}}, {0, {}}, {13, {}}, {31, {}}}) {
    rex::GuestRef<game::FlowModeObject>(mode)->phase = phase;
    calls_.clear();
    rex::CallGuest(game::LargeListMovieSoundAddress(), kNames, 1u, 1u);
    EXPECT_EQ(calls_, calls) << "phase " << phase;
  }
}

}  // namespace
