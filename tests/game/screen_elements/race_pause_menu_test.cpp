// The race pause menu over frames of a scripted first controller: the
// choice of two or three options with wrapping moves, the confirmation with
// its yes, no and back, the toggle that closes it from any state, the
// highlight's placement and 7-frame moves (input ignored meanwhile), the
// sounds and texts of each state, and its set-up and release.
#include <set>
#include <string>

#include "console/heap.h"
#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_globals.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/sprite_draw.h"
#include "game/game_flow/game_state.h"
#include "game/hud/race_pause_menu.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "game_folder.h"
#include "hud_layouts.h"
#include "race_hud_fixture.h"

namespace {

using game::RacePauseMenu;

class RacePauseMenuTest : public vk8test::RaceHudTest {
 protected:
  // The highlight pair and the two pulse pairs of the menu's element.
  static constexpr int32_t kHighlight = 4, kPulse1 = 8, kPulse2 = 12;
  static constexpr uint32_t kUp = 16, kDown = 64, kToggle = 0x0008, kConfirm = 0x4000, kBack = 0x2000;

  void SetUp() override {
    RaceHudTest::SetUp();
    PrepareRaceHudClass();
    Claim(game::kRacePauseMenu, sizeof(RacePauseMenu));
    Claim(game::kPauseMenuMoveCounter, 8);
    Claim(game::kPauseMenuTextsFirst, game::kPauseMenuTextsEnd - game::kPauseMenuTextsFirst);
    Claim(game::kPauseMenuTextureIds, 4 * game::kPauseMenuTextures);
    for (const uint32_t a : {game::kPauseMenuBlinkLimit, game::kPauseMenuPulseStep, game::kPauseMenuPulseLimit,
                             game::kPauseMenuBlinkStep, game::kPauseMenuConfirmOffset}) {
      Claim(a, 4);
    }
    game::WriteRacePauseMenuImageData();
    WriteBE<float>(game::kPauseMenuBlinkStep, 1.0f);
    WriteBE<float>(game::kPauseMenuConfirmOffset, 72.0f);
    Claim(game::kPauseMenuControllerClassFirst, game::kPauseMenuControllerClassBytes);
    game::WriteRacePauseMenuClass();
    Claim(game::kControllerRecords, 212);
    // The online manager (its game type and session transport).
    manager_ = Heap(0x400);
    transport_ = Heap(game::kSessionTransportSize);
    WriteBE<uint32_t>(manager_ + 24, transport_);
    Claim(game::kGameStateObjectAddress + offsetof(game::GameStateObject, onlineManager), 4);
    WriteBE<uint32_t>(game::kGameStateObjectAddress + offsetof(game::GameStateObject, onlineManager), manager_);
    // The HUD data: the widget fixture's 40 entries as the menu's draw
    // records, its layout naming the controller's pairs.
    names_ = HeapCopy(vk8test::NamedEntryBlock(
        {{"PMHIGHLIGHT", kHighlight, 2}, {"PMPULSE1", kPulse1, 2}, {"PMPULSE2", kPulse2, 2}}));
    auto data = rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
    data->pauseMenu.sprites = widget_entries_;
    data->pauseMenu.spriteBytes = game::kSpriteEntrySize * kWidgetEntries;
    data->pauseMenu.layout = names_.address;
    data->pauseMenu.layoutBytes = names_.size;
    fakes_.Add(game::kPlayUiSoundAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, game::kRacePauseMenu + offsetof(RacePauseMenu, sound));
      sounds_.push_back(ctx.r4.s32);
      ctx.r3.u64 = 0;
    });
    fakes_.Add(game::kDrawTextByIdAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      texts_.push_back(ctx.r6.s32);
      places_.push_back({float(ctx.f1.f64), float(ctx.f2.f64)});
      EXPECT_EQ(ctx.r5.u32, 34u) << "the text flags";
      ctx.r3.u64 = 0;
    });
    fakes_.Add(game::kDrawHudSpriteGroupsAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, game::kRacePauseMenu);
      ++sprite_draws_;
    });
  }
  void TearDown() override {
    game::ReleaseRacePauseMenu(game::kRacePauseMenu);
    game::ReleaseResourceMap();
    RaceHudTest::TearDown();
  }
  rex::GuestRef<RacePauseMenu> M() const { return rex::GuestRef<RacePauseMenu>(game::kRacePauseMenu); }
  void Options(int32_t count) { WriteBE<int32_t>(manager_ + game::kOnlineGameTypeOffset, count == 3 ? 1 : 0); }
  // One update with these buttons held (+20) and newly pressed (+24).
  int32_t Frame(uint32_t held = 0, uint32_t pressed = 0) {
    WriteBE<uint32_t>(game::kControllerRecords + 20, held);
    WriteBE<uint32_t>(game::kControllerRecords + 24, pressed);
    const int32_t r = game::UpdateRacePauseMenu(game::kRacePauseMenu);
    WriteBE<uint32_t>(game::kControllerRecords + 20, 0);
    WriteBE<uint32_t>(game::kControllerRecords + 24, 0);
    return r;
  }
  // Frames until the highlight is at rest again.
  void Settle() {
    for (int f = 0; f < 10; ++f) Frame();
  }
  // The highlight's top over its base: 24 a row, plus the offset.
  float HighlightLift() const {
    return float(game::ElementEntry(game::kRacePauseMenu, kHighlight)->y[0]) -
           float(game::ElementBaseQuad(game::kRacePauseMenu, kHighlight)->y[0]);
  }
  std::vector<int32_t> Drawn() {
    texts_.clear();
    places_.clear();
    game::DrawRacePauseMenu(game::kRacePauseMenu);
    return texts_;
  }

  uint32_t manager_ = 0, transport_ = 0;
  HeapBlock names_{};
  std::vector<int32_t> sounds_, texts_;
  std::vector<std::pair<float, float>> places_;  // each drawn text's x and y
  int sprite_draws_ = 0;
};

TEST_F(RacePauseMenuTest, TheResetCountsTheOptionsAndBindsTheHighlightToTheMenusCopy) {
  Options(2);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  EXPECT_EQ(M()->count, 2);
  EXPECT_EQ(M()->state, 0);
  EXPECT_EQ(M()->controller.element, game::kRacePauseMenu);
  EXPECT_EQ(M()->controller.highlight, kHighlight);
  EXPECT_EQ(M()->controller.pulses[0], kPulse1);
  EXPECT_EQ(M()->controller.pulses[1], kPulse2);
  EXPECT_NE(M()->sprites, 0u);
  EXPECT_NE(M()->sprites, widget_entries_) << "a copy of the draw records";
  EXPECT_EQ(M()->element.entryCount, kWidgetEntries);
  // A second reset without a release frees the first set-up's blocks (the
  // new ones may take their places).
  const uint32_t sprites = M()->sprites, textures = M()->textures;
  Options(3);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  EXPECT_EQ(M()->count, 3);
  EXPECT_TRUE(M()->sprites == sprites || console::HeapBytesFrom(sprites) == 0u);
  EXPECT_TRUE(M()->textures == textures || console::HeapBytesFrom(textures) == 0u);
  EXPECT_TRUE(M()->sprites != textures && M()->textures != sprites);
  game::ReleaseRacePauseMenu(game::kRacePauseMenu);
  EXPECT_EQ(M()->sprites, 0u);
  EXPECT_EQ(M()->textures, 0u);
  game::ReleaseRacePauseMenu(game::kRacePauseMenu);
}

TEST_F(RacePauseMenuTest, DrawRecordsThatAreNotWholeRecordsGiveNoSprites) {
  vk8test::LogCapture log;
  rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->pauseMenu.spriteBytes = 95;
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  EXPECT_EQ(M()->sprites, 0u);
  EXPECT_EQ(M()->element.entryCount, 0);
  EXPECT_TRUE(log.Contains("the pause menu's draw records (95 bytes")) << ::testing::PrintToString(log.Lines());
  // The menu still runs: its texts are drawn.
  Frame();
  EXPECT_EQ(Drawn().front(), game::kPauseMenuTitleText);
}

// Moves over frames: each settles in 7 frames, and input meanwhile is
// ignored; two options wrap 1 -> 0 and 0 -> 1, three 0 -> 2.
TEST_F(RacePauseMenuTest, TheCursorMovesAndWrapsOverTheOptions) {
  for (const int32_t count : {2, 3}) {
    SCOPED_TRACE(count);
    Options(count);
    game::ResetRacePauseMenu(game::kRacePauseMenu);
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(M()->state, 1);
    EXPECT_EQ(M()->cursor, 0);
    Frame();
    EXPECT_FLOAT_EQ(HighlightLift(), 0.0f);
    sounds_.clear();
    EXPECT_EQ(Frame(0, kUp), 0);
    EXPECT_EQ(M()->cursor, count - 1) << "up from 0 wraps";
    Frame();  // the move starts
    for (int f = 0; f < 7; ++f) Frame(0, kDown);
    EXPECT_EQ(M()->cursor, count - 1) << "input ignored while moving";
    Settle();
    EXPECT_EQ(sounds_, std::vector<int32_t>{game::kPauseMenuMoveSound});
    EXPECT_FLOAT_EQ(HighlightLift(), 24.0f * float(count - 1));
    Frame(0, kDown);
    EXPECT_EQ(M()->cursor, 0) << "down from the last wraps";
    Settle();
    EXPECT_NEAR(HighlightLift(), 0.0f, 1e-3);
    // The options and the help line of the cursor.
    std::vector<int32_t> texts = {game::kPauseMenuTitleText, 12001002, 12001005};
    if (count == 3) texts.push_back(12001010);
    texts.push_back(12001006);
    EXPECT_EQ(Drawn(), texts);
    game::ReleaseRacePauseMenu(game::kRacePauseMenu);
  }
}

TEST_F(RacePauseMenuTest, OptionsAreConfirmedAnsweredAndLeft) {
  Options(3);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  Frame();
  Settle();
  // Option 0 resumes at once (sound 7); the next update starts afresh.
  sounds_.clear();
  EXPECT_EQ(Frame(kConfirm), 1);
  EXPECT_EQ(sounds_, std::vector<int32_t>{game::kPauseMenuBackSound});
  EXPECT_EQ(M()->state, 0);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(M()->state, 1);
  EXPECT_EQ(M()->cursor, 0);
  Settle();
  struct Case {
    int32_t option;  // 1 or 2 (cursor)
    uint32_t answer_press;  // 0: confirm on yes (cursor moved up), kConfirm on no, kBack
    int32_t result;
  };
  const Case cases[] = {{1, 0, 2}, {2, 0, 3}, {1, kConfirm, 0}, {2, kBack, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option * 100 + int32_t(c.answer_press));
    for (int32_t k = 0; k < c.option; ++k) {
      Frame(0, kDown);
      Settle();
    }
    ASSERT_EQ(M()->cursor, c.option);
    sounds_.clear();
    EXPECT_EQ(Frame(kConfirm), 0);
    EXPECT_EQ(M()->state, 2);
    EXPECT_EQ(M()->code, c.option + 1);
    EXPECT_EQ(M()->cursor, 1) << "no is highlighted";
    EXPECT_EQ(sounds_, std::vector<int32_t>{game::kPauseMenuConfirmSound});
    Frame();
    // The confirmation's rows lie the offset (72) below the options'.
    EXPECT_FLOAT_EQ(HighlightLift(), 72.0f + 24.0f);
    EXPECT_EQ(Drawn(), (std::vector<int32_t>{game::kPauseMenuTitleText, c.option == 1 ? 12001009 : 12001011,
                                             3001003, 3001004}));
    sounds_.clear();
    int32_t r = 0;
    if (c.answer_press == 0) {
      Frame(0, kUp);
      Settle();
      EXPECT_EQ(M()->cursor, 0) << "yes";
      sounds_.clear();
      r = Frame(kConfirm);
      EXPECT_EQ(sounds_, std::vector<int32_t>{game::kPauseMenuConfirmSound});
      EXPECT_EQ(M()->state, 0);
      Frame();
    } else {
      r = Frame(c.answer_press);
      EXPECT_EQ(sounds_, std::vector<int32_t>{game::kPauseMenuBackSound});
      EXPECT_EQ(M()->state, 1);
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(M()->cursor, 0) << "back on the options' first row";
    Settle();
  }
}

TEST_F(RacePauseMenuTest, TheToggleClosesTheMenuFromEveryState) {
  Options(3);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  for (const int32_t state : {0, 1, 2}) {
    SCOPED_TRACE(state);
    if (state >= 1) Frame();
    if (state == 2) {
      Frame(0, kDown);
      Settle();
      Frame(kConfirm);
      ASSERT_EQ(M()->state, 2);
    }
    sounds_.clear();
    EXPECT_EQ(Frame(kToggle), 1);
    EXPECT_EQ(sounds_.front(), game::kPauseMenuBackSound);
    EXPECT_EQ(M()->state, 0);
    Frame();
    EXPECT_EQ(M()->state, 1);
    EXPECT_EQ(M()->cursor, 0);
    Frame(kToggle);
  }
}

TEST_F(RacePauseMenuTest, TheHostIsAskedTheHostsQuestion) {
  Options(3);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  Frame();
  Frame(0, kDown);
  Settle();
  Frame(kConfirm);
  ASSERT_EQ(M()->code, 2);
  for (const uint8_t hosting : {0, 1}) {
    game::SessionTransportAt(transport_).hosting = hosting;
    EXPECT_EQ(game::QuerySessionTransportFlag(game::kRacePauseMenu), hosting);
    EXPECT_EQ(Drawn()[1], hosting != 0 ? game::kPauseMenuHostQuestion : 12001009);
  }
  EXPECT_EQ(sprite_draws_, 2);
}

// Every text the menu draws, in each situation a player can bring it to,
// is a text of the game folder's font (not the "?" of a missing one) whose
// codes are all glyphs of its face.
TEST_F(RacePauseMenuTest, EveryTextTheMenuShowsIsInTheFoldersFontWithAllItsGlyphs) {
  struct Situation {
    int32_t options;  // 2, or 3 on the session's host
    int32_t cursor;   // the highlighted option
    bool confirming;  // the option confirmed: its question and the answers
    uint8_t hosting;  // the session transport's host flag
  };
  const Situation situations[] = {{2, 0, false, 0}, {2, 1, false, 0}, {2, 1, true, 0}, {3, 0, false, 1},
                                  {3, 1, false, 1}, {3, 2, false, 1}, {3, 1, true, 1},  {3, 2, true, 1}};
  std::set<int32_t> shown;
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.options * 100 + s.cursor * 10 + int32_t(s.confirming));
    Options(s.options);
    game::SessionTransportAt(transport_).hosting = s.hosting;
    game::ResetRacePauseMenu(game::kRacePauseMenu);
    Frame();
    Settle();
    for (int32_t k = 0; k < s.cursor; ++k) {
      Frame(0, kDown);
      Settle();
    }
    ASSERT_EQ(M()->cursor, s.cursor);
    if (s.confirming) {
      Frame(kConfirm);
      ASSERT_EQ(M()->state, 2);
    }
    for (const int32_t id : Drawn()) shown.insert(id);
    game::ReleaseRacePauseMenu(game::kRacePauseMenu);
  }
  // The situations reach every text the menu has.
  std::set<int32_t> every = {game::kPauseMenuTitleText, game::kPauseMenuHostQuestion};
  for (const int32_t id : game::kPauseMenuOptionTexts) every.insert(id);
  for (const int32_t id : game::kPauseMenuHelpTexts) every.insert(id);
  for (const int32_t id : game::kPauseMenuAnswerTexts) every.insert(id);
  EXPECT_EQ(shown, every);

  const std::string& block = gamefolder::FontBlock();
  ASSERT_FALSE(block.empty()) << "the folder's font faces";
  ASSERT_EQ(LoadFont(std::vector<uint8_t>(block.begin(), block.end())), 0);
  for (const int32_t id : shown) {
    SCOPED_TRACE(id);
    const uint32_t text = game::FindTextString(game::kFontSystem, id);
    ASSERT_NE(text, game::kFallbackText) << "the folder has the text";
    const int32_t face = game::GetTextFace(game::kFontSystem, id);
    ASSERT_TRUE(face >= 0 && face < int32_t(Font()->faceCount)) << face;
    auto d = rex::GuestRef<game::FontFace>(Font()->faceDescriptors + uint32_t(sizeof(game::FontFace)) * uint32_t(face));
    const int32_t glyphs = int32_t(std::min<uint32_t>(d->glyphCount, d->glyphToCharCount));
    int32_t count = 0;
    for (uint32_t at = text + 2; ReadBE<int16_t>(at) != 0; at += 2, ++count) {
      const int16_t code = ReadBE<int16_t>(at);
      EXPECT_TRUE(code >= 1 && code <= glyphs) << "code " << code << " at " << count << " of face " << face;
    }
    EXPECT_GT(count, 0) << "an empty text";
  }
}

// With the folder's menu sprites, every text lies inside the menu's frame
// and the highlighted line's text in the middle of the highlight (the texts
// are drawn centred on their places): each option in turn, then the
// confirmation's no and yes.
TEST_F(RacePauseMenuTest, WithTheFoldersSpritesTheHighlightedLineSitsInTheMiddleOfTheHighlight) {
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  BindElementData(rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->pauseMenu, p.pause_menu_sprites,
                  p.pause_menu_names);
  Options(3);
  game::ResetRacePauseMenu(game::kRacePauseMenu);
  ASSERT_GT(M()->element.entryCount, 0);
  const int32_t frame = game::FindElementEntryByName(game::kRacePauseMenu, Name("PMFRAME"));
  ASSERT_GE(frame, 0);
  const auto inside = [&](int32_t entry, float x, float y) {
    auto e = game::ElementEntry(game::kRacePauseMenu, entry);
    return x > e->x[0] && x < e->x[1] && y > e->y[0] && y < e->y[2];
  };
  // The text drawn for `id` this frame, at the highlight's middle.
  const auto centred = [&](int32_t id) {
    const std::vector<int32_t> drawn = Drawn();
    const auto at = std::find(drawn.begin(), drawn.end(), id);
    if (at == drawn.end()) return ::testing::AssertionFailure() << id << " is not drawn";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (!inside(frame, places_[i].first, places_[i].second)) {
        return ::testing::AssertionFailure() << drawn[i] << " outside the frame";
      }
    }
    const auto [x, y] = places_[std::size_t(at - drawn.begin())];
    auto h = game::ElementEntry(game::kRacePauseMenu, M()->controller.highlight);
    const float middle_x = (h->x[0] + h->x[1]) / 2, middle_y = (h->y[0] + h->y[2]) / 2;
    if (std::abs(x - middle_x) > 1 || std::abs(y - middle_y) > 1) {
      return ::testing::AssertionFailure() << id << " at " << x << ", " << y << "; the highlight's middle " << middle_x
                                           << ", " << middle_y;
    }
    return ::testing::AssertionSuccess();
  };
  Frame();
  Settle();
  for (int32_t option = 0; option < 3; ++option) {
    if (option > 0) {
      Frame(0, kDown);
      Settle();
    }
    EXPECT_TRUE(centred(game::kPauseMenuOptionTexts[option])) << "option " << option;
  }
  Frame(0, kUp);
  Settle();
  Frame(kConfirm);
  Settle();
  ASSERT_EQ(M()->state, 2);
  EXPECT_TRUE(centred(game::kPauseMenuAnswerTexts[1])) << "no";
  Frame(0, kUp);
  Settle();
  EXPECT_TRUE(centred(game::kPauseMenuAnswerTexts[0])) << "yes";
}

}  // namespace
