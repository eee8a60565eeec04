// The draw pass against a recording renderer and drawer: every slot they
// are called with, in order, with the draw state's mask mode and depth and
// its matrix translation, so the order of the walk, the masks and the
// transforms show in the record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/update_pass.h"
#include "guest_test.h"
#include "ui_movie_fixture.h"

namespace {

using game::ObjectAt;
using vk8test::UiMovieBuilder;

struct Drawn;
void PrintTo(const Drawn& d, std::ostream* os);
struct Drawn {
  std::string who;  // "r" renderer, "d" drawer
  uint32_t slot;
  uint32_t item;    // the part, item or button, 0 for none
  uint32_t mode;
  int32_t depth;
  float x, y;       // the state's translation
  bool operator==(const Drawn&) const = default;
};

void PrintTo(const Drawn& d, std::ostream* os) {
  *os << d.who << d.slot << " item " << d.item << " mask " << d.mode << "/" << d.depth << " at " << d.x << "," << d.y;
}

class DrawPass : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kRenderer = 0x4D7A0000;  // {class table, player}, its class table at +0x10
  static constexpr uint32_t kDrawer = 0x4D7A1000;

  void SetUp() override {
    UiMovieTest::SetUp();
    Fake(kRenderer, "r", game::kRendererSlotCount);
    Fake(kDrawer, "d", game::kDrawerSlotCount);
  }
  void Fake(uint32_t object, std::string who, uint32_t slots) {
    Claim(object, 0x10 + 4 * slots);
    WriteBE<uint32_t>(object, object + 0x10);
    for (uint32_t slot = 0; slot < slots; ++slot) {
      WriteBE<uint32_t>(object + 0x10 + 4 * slot, fakes_.AddAnywhere([this, who, slot](rex::PPCContext& ctx, uint8_t*) {
        Drawn d{who, slot, 0, 0, 0, 0, 0};
        uint32_t state = 0;
        if (who == "r" && (slot == 7 || slot == 8)) d.item = ctx.r4.u32, state = ctx.r5.u32;
        if (who == "r" && slot == 9) d.item = ctx.r4.u32, state = ctx.r6.u32;
        if (who == "r" && slot == 2) d.mode = ctx.r4.u32, d.depth = int32_t(ctx.r5.u32);
        if (who == "d" && slot == 8) d.item = ctx.r5.u32, state = ctx.r6.u32;
        if (who == "d" && slot == 9) d.item = ctx.r6.u32, state = ctx.r8.u32;
        if (state != 0) {
          const auto s = *game::GuestRef<game::MovieDrawState>(state);
          d.mode = s.maskMode;
          d.depth = s.maskDepth;
          d.x = s.transform.matrix.m[12];
          d.y = s.transform.matrix.m[13];
          colours_.push_back(s.transform.colour.multiply[0]);
        }
        drawn_.push_back(d);
      }));
    }
  }
  void UseFakes() {
    auto p = game::PlayerAt(Player());
    p->renderer = kRenderer;
    p->drawer = kDrawer;
  }
  uint32_t Data(uint32_t character) const {
    return resource_ + ReadBE<uint32_t>(resource_ + builder_.CharacterEntryOffset(character) + 4);
  }

  UiMovieBuilder builder_;
  uint32_t resource_ = 0;
  std::vector<Drawn> drawn_;
  std::vector<float> colours_;
};

// Frame 0 of the root: a text of two runs at 10, 0; mask A around a group
// of two items (kinds 0 and 1) and a button; a sprite whose frame holds a
// text of one run; a text of no runs.
TEST_F(DrawPass, TheWalkDrawsEachPlacementWhereItsCommandStandsWithItsMaskState) {
  UiMovieBuilder& b = builder_;
  b.Names(game::kFocusItemNames, {"ok"});
  const uint32_t root = b.Sprite(4), kid = b.Sprite(1);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t right = b.Matrix(1, 0, 0, 1, 10, 0);
  const uint32_t down = b.Matrix(1, 0, 0, 1, 0, 5);
  const uint32_t half = b.Colour({0.5f, 1, 1, 1}, {0, 0, 0, 0});
  const uint32_t two_runs = b.StaticText(identity, 2), one_run = b.StaticText(down, 1), no_runs = b.StaticText(identity, 0);
  const uint32_t group = b.Group({{0, right}, {1, down}});
  const uint32_t button = b.ButtonWithActions(0, 4, 4, down, {});
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, two_runs, -1, right), UiMovieBuilder::Mask(game::kFrameBeginMaskA),
                 UiMovieBuilder::PlaceMatrixColour(1, group, -1, identity, half),
                 UiMovieBuilder::PlaceMatrix(2, button, -1, identity), UiMovieBuilder::Mask(game::kFrameEndMaskA),
                 UiMovieBuilder::PlaceMatrix(3, kid, -1, down), UiMovieBuilder::PlaceMatrix(0, no_runs, -1, identity)});
  b.Frame(kid, {UiMovieBuilder::PlaceMatrix(0, one_run, -1, right)});
  b.Root(root);
  resource_ = PlaceMovie(b);
  ASSERT_EQ(Instantiate(resource_), 1u);
  UseFakes();
  game::DrawMovie(Player(), 0, 0);
  EXPECT_TRUE(drawn_.size() == 2 && drawn_[0].slot == 2 && drawn_[1].slot == 10) << "never updated: nothing drawn";
  game::AdvanceMoviePlayer(Player(), 1.0f);
  drawn_.clear();  // the drawer's calls around the advance
  colours_.clear();
  game::DrawMovie(Player(), 0, 0);
  const uint32_t text = Data(two_runs), items = Data(group) + 4;
  const uint32_t record = game::FindHostObjectById(Player(), 0);
  const std::vector<Drawn> expected = {
      {"r", 2, 0, 0, 0, 0, 0},
      {"r", 9, text + 8, 0, 0, 10, 0},
      {"r", 9, text + 8 + 24, 0, 0, 10, 0},
      {"r", 3, 0, 0, 0, 0, 0},
      {"r", 7, items, 1, 1, 10, 0},       // the group's matrix, then the item's
      {"r", 8, items + 12, 1, 1, 0, 5},
      {"d", 8, record, 0, 0, 0, 5},        // buttons carry no mask
      {"r", 4, 0, 0, 0, 0, 0},
      {"r", 9, Data(one_run) + 8, 0, 0, 10, 10},  // the kid at 0, 5, its text at 10 and 5 more
      {"r", 10, 0, 0, 0, 0, 0},
  };
  EXPECT_EQ(drawn_, expected);
  EXPECT_EQ(colours_, (std::vector<float>{1, 1, 0.5f, 0.5f, 1, 1})) << "the group's colour for its items";
  EXPECT_EQ(game::PlayerAt(Player())->maskMode, 0u);

  // A halted player draws nothing at all.
  drawn_.clear();
  game::PlayerAt(Player())->halted = 1;
  game::DrawMovie(Player(), 1, 1);
  EXPECT_TRUE(drawn_.empty());
  game::PlayerAt(Player())->halted = 0;
  // Without a drawer no buttons and no text fields.
  game::PlayerAt(Player())->drawer = 0;
  game::DrawMovie(Player(), 0, 0);
  for (const Drawn& d : drawn_) EXPECT_NE(d.who, "d");
}

TEST_F(DrawPass, MasksNestAndANestedMovieStartsWithItsHostsState) {
  UiMovieBuilder& b = builder_;
  const uint32_t root = b.Sprite(1);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t text = b.StaticText(identity, 1);
  b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, text, -1, identity)});
  b.Root(root);
  resource_ = PlaceMovie(b);
  ASSERT_EQ(Instantiate(resource_), 1u);
  UseFakes();
  auto p = game::PlayerAt(Player());
  game::BeginMaskA(Player());
  game::BeginMaskA(Player());
  game::EndMaskA(Player());
  EXPECT_EQ(p->maskMode, 1u);
  EXPECT_EQ(p->maskDepth, 1u);
  game::EndMaskA(Player());
  EXPECT_EQ(p->maskMode, 0u);
  EXPECT_EQ(p->maskDepth, 0u);
  game::BeginMaskA(Player());
  game::BeginMaskB(Player());
  EXPECT_EQ(p->maskMode, 2u);
  EXPECT_EQ(p->maskDepth, 2u);
  game::EndMaskB(Player());
  EXPECT_EQ(p->maskMode, 2u) << "the mode is not given back";
  EXPECT_EQ(p->maskDepth, 1u);
  std::vector<uint32_t> slots;
  for (const Drawn& d : drawn_) slots.push_back(d.slot);
  EXPECT_EQ(slots, (std::vector<uint32_t>{3, 3, 4, 4, 3, 5, 6}));

  // The movie as its own nested movie's host: the nested walk follows the
  // host's characters and begins with the host's mask state.
  game::AdvanceMoviePlayer(Player(), 1.0f);
  drawn_.clear();  // the drawer's calls around the advance
  Claim(0x4D790000, game::kMoviePlayerSize);
  std::memcpy(game::GuestToHost(0x4D790000), game::GuestToHost(Player()), game::kMoviePlayerSize);
  ObjectAt(Root())->nestedPlayer = 0x4D790000;
  game::PlayerAt(0x4D790000)->root = 0;
  game::DrawMovie(Player(), 1, 3);
  ObjectAt(Root())->nestedPlayer = 0;
  ASSERT_EQ(drawn_.size(), 5u);
  EXPECT_EQ(drawn_[1].slot, 9u);
  EXPECT_EQ(drawn_[1].mode, 1u);
  EXPECT_EQ(drawn_[1].depth, 3);
  EXPECT_EQ(drawn_[2], (Drawn{"r", 2, 0, 1, 3, 0, 0})) << "the nested movie after the host's text";
  EXPECT_EQ(drawn_[3].slot, 10u);
  EXPECT_EQ(drawn_[4].slot, 10u);
}

// The chains the draw loops follow are checked with the movie: a text run
// or a group item outside it, or an item kind without a handler, refuses
// the movie.
TEST_F(DrawPass, TextRunsAndGroupItemsOutsideTheMovieRefuseIt) {
  UiMovieBuilder& b = builder_;
  const uint32_t root = b.Sprite(1);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t text = b.StaticText(identity, 2);
  const uint32_t group = b.Group({{0, identity}, {1, identity}});
  b.Frame(root, {});
  b.Root(root);
  const std::vector<uint8_t> good = b.Build();
  auto put = [](std::vector<uint8_t>& v, uint32_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v.at(at + uint32_t(i)) = uint8_t(w >> (24 - 8 * i));
  };
  auto data = [&](uint32_t character) {
    const uint32_t at = b.CharacterEntryOffset(character) + 4;
    return uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3];
  };
  struct Case {
    const char* reason;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"text runs past the end", [&](auto& v) { put(v, data(text) + 8, uint32_t(v.size()) - 8); }},
      {"group items past the end", [&](auto& v) { put(v, data(group) + 8, uint32_t(v.size()) - 4); }},
      {"group item kind", [&](auto& v) { put(v, data(group) + 4 + 12, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    bytes_ = good;
    c.spoil(bytes_);
    vk8test::LogCapture log;
    EXPECT_EQ(Instantiate(UiMovieBuilder::Place(bytes_)), 0u);
    EXPECT_TRUE(log.Contains(std::string("[ui] movie resource refused: ") + c.reason));
  }
  bytes_ = good;
  EXPECT_EQ(Instantiate(UiMovieBuilder::Place(bytes_)), 1u);
}

}  // namespace
