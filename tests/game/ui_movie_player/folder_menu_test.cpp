// The generated game folder's front-end movies played: the main menu's
// root alternates its two frames, lists its four buttons and asks for its
// focus group on every update; the main movie calls its movie function
// once. A drawer of our own records the calls the player makes on it.
#include <gtest/gtest.h>

#include <string>

#include "front_end_movies.h"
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

  uint32_t Play(const char* member) {
    for (const auto& m : FrontEndMovieMembers()) {
      if (m.name == member) bytes_.assign(m.data.begin(), m.data.end());
    }
    EXPECT_FALSE(bytes_.empty());
    const uint32_t resource = UiMovieBuilder::Place(bytes_);
    EXPECT_EQ(Instantiate(resource), 1u);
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
  struct DrawerCall {
    uint32_t slot, first, second;
  };
  std::vector<DrawerCall> drawer_calls_;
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
  // Names sorted: attract 0, race 1, showcase 2, two_players 3; placed in
  // the order race, two players, attract, showcase; listed in reverse.
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 0, 3, 1}));
  uint32_t labels = 0;
  for (uint32_t c = ObjectAt(Root())->firstChild; c != 0; c = ObjectAt(c)->nextSibling) ++labels;
  EXPECT_EQ(labels, 0u) << "the labels are text fields the draw pass shows, no children";
  size_t before = 0, after = 0;
  for (const auto& c : drawer_calls_) {
    before += c.slot == 4 ? 1 : 0;
    after += c.slot == 5 ? 1 : 0;
  }
  EXPECT_EQ(before, 120u);
  EXPECT_EQ(after, 120u);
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

}  // namespace
