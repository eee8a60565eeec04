// The message screen through its listener: the answer raises the screen's
// result once, the message picked by mode and by the user's state (the
// gamer name asked for only when needed), the flags a message clears, and
// its text shown by the text hook.
#include <gtest/gtest.h>

#include "game/draw2d/font_system.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"
#include "ui_movie_fixture.h"

namespace {

constexpr uint32_t kMessageScreenScreen = 0x4E400000;
constexpr uint32_t kListener = kMessageScreenScreen + offsetof(game::MessageScreen, listener);

class MessageScreens : public vk8test::UiMovieTest {
 protected:
  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kMessageScreenScreen, sizeof(game::MessageScreen));
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    game::WriteScreenObjectClassTables();
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    game::ConstructMessageScreen(kMessageScreenScreen);
    // The loader with no movie: the listener is tied to the screen.
    game::LoadMessageScreen(kMessageScreenScreen, 0, 0);
  }
  // The listener's slot n, as the movie reaches it.
  void SetValue(int32_t id, int32_t value) {
    rex::CallGuest(rex::Load<uint32_t>(game::MessageScreenListenerClass() + 4 * game::kListenerSetValueSlot), kListener,
                   uint32_t(id), uint32_t(value));
  }
  static rex::GuestRef<game::MessageScreen> S() { return rex::GuestRef<game::MessageScreen>(kMessageScreenScreen); }
};

TEST_F(MessageScreens, TheAnswerMovingAwayFrom1RaisesTheResultOnce) {
  EXPECT_EQ(S()->listener.owner, kMessageScreenScreen);
  EXPECT_EQ(S()->base.movieSlots[game::kScreenEmbeddedMovieSlot], kMessageScreenScreen + offsetof(game::MessageScreen, handle));
  SetValue(3, 1);
  EXPECT_EQ(game::UpdateScreenMovies(kMessageScreenScreen), 0u);
  SetValue(3, 2);
  EXPECT_EQ(S()->choice, 2);
  EXPECT_EQ(game::UpdateScreenMovies(kMessageScreenScreen), 1u);
  EXPECT_EQ(game::UpdateScreenMovies(kMessageScreenScreen), 0u);
  SetValue(3, 2);
  EXPECT_EQ(game::UpdateScreenMovies(kMessageScreenScreen), 0u) << "the answer was not 1 before";
  SetValue(7, 55);
  EXPECT_EQ(S()->lastValue, 55);
  EXPECT_EQ(S()->choice, 2);
}

TEST_F(MessageScreens, AMessageByModeOrUserStatePicksItsTextAndRearmsTheScreen) {
  const std::pair<int32_t, int32_t> modes[] = {{3, 6026001}, {4, 6025001}, {0, 6028086}, {2, 6028088}};
  for (const auto& [mode, text] : modes) {
    S()->base.suspended = 1;
    S()->base.extrasFrozenA = 1;
    S()->base.resultReady = 1;
    S()->base.logicHeld = 1;
    game::ShowMessageByMode(kMessageScreenScreen, mode);
    EXPECT_EQ(S()->messageText, text) << mode;
    EXPECT_EQ(S()->messageMode, mode + 1);
    EXPECT_EQ(S()->base.suspended + S()->base.extrasFrozenA + S()->base.resultReady, 0);
    EXPECT_EQ(S()->base.logicHeld, 1) << "a B flag stays";
  }
  game::ShowMessageByUserState(kMessageScreenScreen, 1, 0);
  EXPECT_EQ(S()->messageText, 2006011) << "a named without asking";
  EXPECT_EQ(S()->messageMode, 0);
  game::ShowMessageByUserState(kMessageScreenScreen, 1, 5);
  EXPECT_EQ(S()->messageText, 2006010);
  // With a = 0 the active user's gamer name decides.
  const bool named = game::GetActiveUserName(game::kSystemServices) != 0;
  game::ShowMessageByUserState(kMessageScreenScreen, 0, 0);
  EXPECT_EQ(S()->messageText, named ? 2006011 : 2005002);
  // The table: b non-zero or 0, named or not.
  EXPECT_EQ(game::MessageTextOfUserState(true, 5), 2006010);
  EXPECT_EQ(game::MessageTextOfUserState(false, 5), 2006005);
  EXPECT_EQ(game::MessageTextOfUserState(true, 0), 2006011);
  EXPECT_EQ(game::MessageTextOfUserState(false, 0), 2005002);
}

TEST_F(MessageScreens, TheListenersTextSlotIsTheSubstitutionHook) {
  EXPECT_EQ(rex::Load<uint32_t>(game::MessageScreenListenerClass() + 4 * game::kListenerDrawTextSlot),
            rex::HostRoutineAddress<&game::MessageScreenDrawText>());
  std::vector<int32_t> drawn;
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) { drawn.push_back(int32_t(ctx.r6.u32)); });
  // Before a message is chosen the field shows nothing (the movie runs
  // from the front end's start).
  EXPECT_EQ(S()->messageText, -1);
  EXPECT_EQ(game::MessageScreenDrawText(kListener, 0, 0, 0, 0x24, 48, 3001001, 0, 0, 1, 1, 1, 1), 1u);
  EXPECT_TRUE(drawn.empty());
  game::ShowMessageByMode(kMessageScreenScreen, 3);
  EXPECT_EQ(game::MessageScreenDrawText(kListener, 0, 0, 0, 0x24, 48, 3001001, 0, 0, 1, 1, 1, 1), 1u);
  EXPECT_EQ(drawn, std::vector<int32_t>{6026001});
}

}  // namespace
