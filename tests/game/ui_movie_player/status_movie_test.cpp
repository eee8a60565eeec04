// The status screen through its class with the folder's status movie on the
// real movie player: the movie asks the listener for the panel flag on every
// update and ends the screen through its busy call once the flag answers 1
// (in the sign-in kind only after the sequence); the panel draws the status
// text, and a tip on the running movie sends it to its tip label; the
// unload empties the screen; a
// screen whose movie did not load ends on its flag all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end_movies.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/status_screen.h"
#include "game/online/stats_view.h"
#include "game/scene/texture_registry.h"
#include "game/support/guest.h"
#include "game/system_services/system_services.h"
#include "game/front_end/screen_text.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "guest_test.h"
#include "ui_movie_fixture.h"

namespace {

using game::StatusScreen;
using vk8test::UiMovieBuilder;

constexpr uint32_t kScreen = 0x4E700000;
constexpr uint32_t kStatusHandle = kScreen + offsetof(StatusScreen, handle);
constexpr uint32_t kTextureList = 0x4E701000;
constexpr uint32_t kName = 0x4E702000;

class StatusScreenMovie : public vk8test::UiMovieTest {
 protected:
  void SetUp() override {
    UiMovieTest::SetUp();
    vk8test::InstallScriptRuntime();
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(kScreen, sizeof(StatusScreen));
    Claim(kTextureList, 16);
    Claim(kName, 64);
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kFrontEndServicesImageData, game::kFrontEndServicesImageDataEnd - game::kFrontEndServicesImageData);
    Claim(game::kStatusPanelNames, game::kStatusScreenDataEnd - game::kStatusPanelNames);
    Claim(game::kGlobalStatsView, sizeof(game::StatsView));
    game::WriteFrontEndServicesImageData();
    game::WriteStatusScreenImageData();
    game::WriteScreenObjectClassTables();
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    game::ConstructStatusScreen(kScreen);
    movie_ = StatusMovie();
    resource_ = UiMovieBuilder::Place(std::vector<uint8_t>(movie_.begin(), movie_.end()));
  }
  void TearDown() override {
    game::ReleaseUiMovieHandle(kStatusHandle);
    UiMovieTest::TearDown();
  }
  static StatusScreen& S() { return *rex::GuestRef<StatusScreen>(kScreen); }
  // The class's texts slot (the load) and finish slot (the unload), as the
  // flow's activities call them.
  void Load(uint32_t resource) {
    rex::CallGuest(game::VirtualRoutine(kScreen, game::kScreenTextsSlot), kScreen, resource, kTextureList);
  }
  void Unload() { rex::CallGuest(game::VirtualRoutine(kScreen, game::kScreenFinishSlot), kScreen); }
  uint32_t Update() { return game::UpdateScreenMovies(kScreen); }
  // The updates until the screen reports (at most `limit`); limit + 1 when
  // it never does.
  int UpdatesUntilDone(int limit) {
    for (int n = 1; n <= limit; ++n) {
      if (Update() != 0) return n;
    }
    return limit + 1;
  }
  int32_t PanelFrame() {
    const uint32_t player = game::UiHandleAt(kStatusHandle)->player;
    rex::WriteGuestString(kName, game::kStatusPanelNameTexts[game::StatusPanelChild]);
    const int32_t id = game::FindChildIdByName(kStatusHandle, game::ObjectAt(game::PlayerAt(player)->root)->id, kName);
    const uint32_t panel = game::ResolveMovieObject(player, id);
    return panel == 0 ? -2 : int32_t(game::ObjectAt(panel)->currentFrame);
  }

  std::string movie_;
  uint32_t resource_ = 0;
};

TEST_F(StatusScreenMovie, TheMovieEndsTheScreenOnceItsFlagIsAnswered) {
  Load(resource_);
  ASSERT_NE(uint32_t(S().handle.player), 0u) << "the folder's movie is accepted";
  EXPECT_EQ(S().base.movieSlots[game::kScreenEmbeddedMovieSlot], kStatusHandle);
  EXPECT_EQ(UpdatesUntilDone(30), 31) << "no flag: the screen stays";
  S().panelFlag = 1;
  const int n = UpdatesUntilDone(10);
  EXPECT_LE(n, 3) << "the root asks on every update";
  EXPECT_NE(uint32_t(game::UiHandleAt(kStatusHandle)->busy), 0u) << "through the movie's busy call";
  EXPECT_EQ(Update(), 1u) << "a busy movie keeps reporting";
  Unload();
  EXPECT_EQ(uint32_t(S().handle.player), 0u);
  EXPECT_EQ(S().statusKind, 0);
}

TEST_F(StatusScreenMovie, InTheSignInKindTheFlagEndsTheScreenOnlyAfterTheSequence) {
  Claim(game::StatusWaitFramesAddress(), 4);
  WriteBE<int32_t>(game::StatusWaitFramesAddress(), 0);
  Load(resource_);
  // The sequence's failure step: its text for 120 frames, run by the
  // screen's per-frame step, then finished (step 0).
  S().statusKind = game::kStatusKindSignIn;
  S().sequenceStep = 7;
  S().panelFlag = 1;
  const int n = UpdatesUntilDone(200);
  EXPECT_EQ(S().sequenceStep, 0);
  EXPECT_EQ(S().statusText, game::kStatusOnlineFailed);
  EXPECT_GE(n, game::kStatusFailFrames) << "held back while the step ran";
  EXPECT_LE(n, game::kStatusFailFrames + 3) << "asked on every update once it finished";
}

TEST_F(StatusScreenMovie, ATipKindLoadShowsATipAtThePanelsTipLabel) {
  std::vector<int32_t> drawn;
  fakes_.Add(game::kDrawTextByIdAddress, [&](rex::PPCContext& ctx, uint8_t*) { drawn.push_back(int32_t(ctx.r6.u32)); });
  S().statusKind = game::kStatusKindTip;
  Load(resource_);
  EXPECT_GE(S().statusText, game::kFirstTipMessage);
  EXPECT_LT(S().statusText, game::kFirstTipMessage + game::kTipCount);
  Update();
  Update();
  // The load's label call comes before the movie has made its panel: the
  // panel's first frame shows the status text as well.
  EXPECT_EQ(PanelFrame(), 0);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(drawn, std::vector<int32_t>(drawn.size(), int32_t(S().statusText))) << "the tip, for the placeholder";
  // A tip shown on the running movie sends the panel to its tip label.
  game::ShowRandomTip(kScreen);
  Update();
  EXPECT_EQ(PanelFrame(), 1) << "the tip label's frame";
  drawn.clear();
  Update();
  EXPECT_EQ(drawn, std::vector<int32_t>(drawn.size(), int32_t(S().statusText)));
  EXPECT_FALSE(drawn.empty());
  // Without a tip the panel stays on its first frame, and a status text of
  // -1 draws nothing.
  Unload();
  Load(resource_);
  S().statusText = -1;
  drawn.clear();
  Update();
  Update();
  EXPECT_EQ(PanelFrame(), 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(StatusScreenMovie, AScreenWithoutItsMovieEndsOnItsFlag) {
  const uint32_t not_a_movie = UiMovieBuilder::Place(std::vector<uint8_t>(64, 0x41));
  Load(not_a_movie);
  ASSERT_EQ(uint32_t(S().handle.player), 0u);
  EXPECT_EQ(Update(), 0u);
  S().panelFlag = 1;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(Update(), 1u) << "while the flag stays";
  S().statusKind = game::kStatusKindSignIn;
  S().sequenceStep = 10;
  EXPECT_EQ(Update(), 0u) << "the sign-in kind waits for its sequence";
}

}  // namespace
