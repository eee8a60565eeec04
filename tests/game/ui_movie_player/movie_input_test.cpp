// Pad words turned into movie events, and the player's handling of them:
// the events show as the commands the input movie's handlers send (keys on
// button 0, focus moves between the items of its cross-shaped group, the
// press of the focused button).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/ui_movie_player/movie_player.h"
#include "input_movie_fixture.h"
#include "rex/ppc/guest_call.h"

namespace {

using vk8test::InputMovieTest;
namespace button = game::record_button;

class MovieInput : public InputMovieTest {};

TEST_F(MovieInput, PadWordsPostOneDirectionThenOneButtonByTheHandlesSources) {
  Build(Cross(), 0);
  struct Case {
    const char* what;
    int32_t pad_source;
    uint8_t direction_source;
    // first and second button word of controllers 0, 1 and 2
    std::array<std::pair<uint32_t, uint32_t>, 3> pads;
    std::vector<int32_t> commands;
  };
  const Case cases[] = {
      {"up and left together: the first row only (w, up)", 0, 0, {{{button::kDpadUp | button::kDpadLeft, 0}}},
       {0x77, kFocusOut + 0, kFocusIn + 1}},
      {"a direction and a button: the direction first", 0, 0, {{{button::kLeftStickDown | button::kY, 0}}},
       {0x78, kFocusOut + 0, kFocusIn + 2, 0x65}},
      {"Y and B together: e only", 0, 0, {{{button::kY | button::kB, 0}}}, {0x65}},
      {"A: c, then the activate event presses the focused button", 0, 0, {{{button::kA, 0}}}, {0x63, kPress + 0}},
      {"the second controller's START: l after the first's keys", 0, 0, {{{button::kX, 0}, {button::kStart, 0}}},
       {0x73, 0x6C}},
      {"source 2, directions from its second word; controller 1's l bits ignored", 2, 1,
       {{{button::kDpadUp, button::kDpadDown}, {button::kA, 0}, {button::kBack, button::kDpadRight}}},
       {0x64, kFocusOut + 0, kFocusIn + 4, 0x71}},
      {"source 1, directions from its first word", 1, 0, {{{0, 0}, {button::kLeftStickLeft, button::kDpadUp}}},
       {0x61, kFocusOut + 0, kFocusIn + 3}},
      {"source 0 with the direction byte: controller 0's second word, and l", 0, 1,
       {{{button::kDpadLeft | button::kRightThumb, button::kDpadDown}, {button::kA, 0}}},
       {0x78, kFocusOut + 0, kFocusIn + 2, 0x76, 0x6C}},
      {"source -1: nothing, whatever the pads do", -1, 0, {{{button::kA | button::kDpadUp, button::kDpadUp}, {button::kA, 0}}},
       {}},
  };
  auto h = game::UiHandleAt(kHandle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPads();
    for (int k = 0; k < 3; ++k) Pad(k, c.pads[k].first, c.pads[k].second);
    h->padSource = c.pad_source;
    h->directionSource = c.direction_source;
    FocusOn(0);
    game::PostGamepadToMovie(kHandle);
    EXPECT_EQ(commands_, c.commands);
  }
}

TEST_F(MovieInput, InputCodesPostOneEventEach) {
  Build(Cross(), 0);
  const struct {
    uint32_t code;
    std::vector<int32_t> commands;
  } cases[] = {
      {0, {kPress + 0}},
      {1, {kFocusOut + 0, kFocusIn + 1}},
      {2, {kFocusOut + 0, kFocusIn + 3}},
      {3, {kFocusOut + 0, kFocusIn + 2}},
      {4, {kFocusOut + 0, kFocusIn + 4}},
      {5, {5}},  // key down 5, no navigation
      {0x163, {0x63}},  // the low byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FocusOn(0);
    game::PostMovieInputCode(kHandle, c.code);
    EXPECT_EQ(commands_, c.commands);
  }
  // The dialog runner's order: activate, then "c".
  FocusOn(0);
  game::PostMovieInputCode(kHandle, 0);
  game::PostMovieInputCode(kHandle, 0x63);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kPress + 0, 0x63}));
}

TEST_F(MovieInput, KeysSetAndClearTheirBitsAndReachTheButtonsAndTheListeners) {
  Build(Cross(), 0);
  auto p = game::PlayerAt(Player());
  // A recording script context for the key listeners (slots 77 and 78).
  constexpr uint32_t kContext = 0x4D7C0000, kContextClass = kContext + 0x100;
  Claim(kContext, 0x100 + 4 * game::kScriptContextSlotCount);
  WriteBE<uint32_t>(kContext, kContextClass);
  std::vector<uint32_t> listened;
  for (uint32_t slot = 0; slot < game::kScriptContextSlotCount; ++slot) {
    WriteBE<uint32_t>(kContextClass + 4 * slot, fakes_.AddAnywhere([&listened, slot](rex::PPCContext&, uint8_t*) {
      if (slot == 77 || slot == 78) listened.push_back(slot);
    }));
  }
  const uint32_t host = p->host;
  const uint32_t executor = rex::CallGuest<uint32_t>(game::VirtualRoutine(host, game::kMovieHostExecutorSlot), host);
  game::GuestRef<game::ActionExecutor>(executor)->scriptContext = kContext;

  commands_.clear();
  Event(game::kMovieEventKeyDown, 65u << 24);
  EXPECT_EQ(uint32_t(p->keyMap[2]), 0x2u) << "65: bit 1 of word 2";
  EXPECT_EQ(game::IsMovieKeyDown(Player(), 65), 1u);
  EXPECT_EQ(game::IsMovieKeyDown(Player(), 64), 0u);
  EXPECT_EQ(p->lastKey, 65);
  EXPECT_EQ(commands_, (std::vector<int32_t>{65})) << "button 0's key handler";
  Event(game::kMovieEventKeyDown, 200u << 24);
  EXPECT_EQ(uint32_t(p->keyMap[6]), 0x100u) << "200: bit 8 of word 6";
  EXPECT_EQ(game::IsMovieKeyDown(Player(), 200), 1u);
  EXPECT_EQ(p->lastKey, 200);
  Event(game::kMovieEventKeyUp, 200u << 24);
  EXPECT_EQ(uint32_t(p->keyMap[6]), 0u);
  EXPECT_EQ(p->lastKey, 200) << "a key-up leaves the last key";
  // A key that is not down: nothing changes, the listeners hear of it.
  Event(game::kMovieEventKeyUp, 66u << 24);
  EXPECT_EQ(uint32_t(p->keyMap[2]), 0x2u);
  EXPECT_EQ(listened, (std::vector<uint32_t>{77, 77, 78, 78}));

  // Input off (and a halted player): nothing changes, nothing runs.
  for (int which = 0; which < 2; ++which) {
    commands_.clear();
    listened.clear();
    (which == 0 ? p->inputEnabled : p->halted) = which == 0 ? 0 : 1;
    Event(game::kMovieEventKeyDown, 0x61u << 24);
    Event(game::kMovieEventNavigate, game::kNavigateUp);
    EXPECT_EQ(uint32_t(p->keyMap[3]), 0u);
    EXPECT_TRUE(commands_.empty());
    EXPECT_TRUE(listened.empty());
    p->inputEnabled = 1;
    p->halted = 0;
  }
  game::GuestRef<game::ActionExecutor>(executor)->scriptContext = 0;
  // Without a context the buttons still hear the key.
  commands_.clear();
  Event(game::kMovieEventKeyDown, 0x61u << 24);
  EXPECT_EQ(commands_, (std::vector<int32_t>{0x61}));
}

TEST_F(MovieInput, APointerEventMovesThePositionAndThenTheFocus) {
  Build(Cross(), 0);
  auto p = game::PlayerAt(Player());
  FocusOn(0);
  Event(game::kMovieEventPointer, std::bit_cast<uint32_t>(45.0f), 5.0f);
  EXPECT_EQ(float(p->pointerX), 45.0f);
  EXPECT_EQ(float(p->pointerY), 5.0f);
  EXPECT_EQ(Current(), 2) << "button 2 covers x 40 to 50";
  EXPECT_EQ(rex::Load<uint8_t>(kEvent + 12), 1) << "the hit consumed the point";
  // A point an earlier receiver consumed finds nothing: the focus goes.
  commands_.clear();
  Event(game::kMovieEventPointer, std::bit_cast<uint32_t>(5.0f), 5.0f, 1);
  EXPECT_EQ(Current(), -1);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusOut + 2}));
}

TEST_F(MovieInput, ButtonBoundsIncludeTheLeftEdgeOnly) {
  Build(Cross(), 0);
  const uint32_t one = ButtonOf(1);  // x 20 to 30, y 0 to 10
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y;
    uint32_t inside;
  } cases[] = {{20, 0, 1}, {29.5f, 9.5f, 1}, {30, 5, 0}, {25, 10, 0}, {19.9f, 5, 0}, {nan, 5, 0}, {25, nan, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(game::PointInButtonBounds(one, c.x, c.y), c.inside);
  }
  game::GuestRef<game::ButtonRecord>(one)->owner = 0;
  EXPECT_EQ(game::PointInButtonBounds(one, 25, 5), 0u) << "a button not placed is nowhere";
}

TEST_F(MovieInput, FocusRequestsLastOneUpdateAndActivationFocusesTheSelectedItem) {
  Build(Cross(), 3);
  auto p = game::PlayerAt(Player());
  EXPECT_EQ(p->activeFocusGroup, Group());
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusIn + 3})) << "the activation's focus in";
  // Kept while requested: no second activation.
  commands_.clear();
  game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
  EXPECT_TRUE(commands_.empty());
  // A request of -1 keeps the parameters; the update clears the group
  // without calling it.
  const uint32_t requester = p->focusObject;
  game::RequestFocusGroup(Player(), -1, 0x1234);
  EXPECT_EQ(p->focusObject, requester);
  game::UpdateFocusGroup(Player());
  EXPECT_EQ(p->activeFocusGroup, 0u);
  EXPECT_TRUE(commands_.empty());
  // Events other than keys then reach no group.
  Event(game::kMovieEventNavigate, game::kNavigateUp);
  EXPECT_TRUE(commands_.empty());
  // Requested again: activated again, the focus on the selected item (the
  // activation forgets the item that had it: no focus out).
  game::GuestRef<game::FocusGroup>(Group())->selectedItem = 1;
  game::RequestFocusGroup(Player(), 0, Root());
  game::UpdateFocusGroup(Player());
  EXPECT_EQ(commands_, (std::vector<int32_t>{kFocusIn + 1}));
  EXPECT_EQ(Current(), 1);
  // An active group that is not the requested one hears nothing.
  commands_.clear();
  p->requestedFocusGroup = 1;
  Event(game::kMovieEventNavigate, game::kNavigateDown);
  EXPECT_TRUE(commands_.empty());
}

}  // namespace
