// The player's calls on display objects: point mapping between an object's
// space and the movie's (its rounding, the round trip, a singular matrix),
// duplication (placements and event slots only), removal now or deferred,
// nested movies and drawer resources loaded through a drawer of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui_movie_player/display_object.h"
#include "ui_movie_fixture.h"

namespace {

using game::ObjectAt;
using vk8test::UiMovieBuilder;

class DisplayObjectCalls : public vk8test::UiMovieTest {
 protected:
  static constexpr uint32_t kX = 0x4D900000, kY = 0x4D900004;
  static constexpr uint32_t kDrawer = 0x4D901000;   // {class table, player}, its class table at +0x10
  static constexpr uint32_t kElement = 0x4D902000;  // an attached element, its class table at +0x10
  static constexpr uint32_t kNested = 0x4D903000;   // two players of our own, 0x200 apart

  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kX, 8);
    // A root placing one sprite (instance "panel") that places one child.
    UiMovieBuilder b;
    b.Names(game::kInstanceNames, {"inner", "panel"});
    const uint32_t root = b.Sprite(1), panel = b.Sprite(1), inner = b.Sprite(1);
    const uint32_t at = b.Matrix(1, 0, 0, 1, 3, 4);
    b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, panel, b.Symbol(game::kInstanceNames, "panel"), at)});
    b.Frame(panel, {UiMovieBuilder::PlaceMatrix(0, inner, b.Symbol(game::kInstanceNames, "inner"), at)});
    b.Frame(panel, {UiMovieBuilder::PlaceMatrix(0, inner, b.Symbol(game::kInstanceNames, "inner"), at)});
    b.Frame(inner, {});
    b.Root(root);
    ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
    game::AdvanceMoviePlayer(Player(), game::MatrixConstantK());
    panel_ = ObjectAt(Root())->firstChild;
    ASSERT_NE(panel_, 0u);
    ASSERT_NE(ObjectAt(panel_)->firstChild, 0u);
  }
  void World(uint32_t object, float a, float b, float c, float d, float tx, float ty) {
    auto& m = ObjectAt(object)->world.matrix.m;
    m[0] = a, m[1] = b, m[4] = c, m[5] = d, m[12] = tx, m[13] = ty;
  }
  std::pair<float, float> Map(void (*mapping)(uint32_t, uint32_t, uint32_t), uint32_t object, float x, float y) {
    WriteBE<float>(kX, x);
    WriteBE<float>(kY, y);
    mapping(object, kX, kY);
    return {ReadBE<float>(kX), ReadBE<float>(kY)};
  }
  // A drawer of our own: slots 10 and 12 load (answering the next of
  // `loads_`), 11 and 13 release; each call noted.
  void UseDrawer() {
    Claim(kDrawer, 0x10 + 4 * game::kDrawerSlotCount);
    WriteBE<uint32_t>(kDrawer, kDrawer + 0x10);
    for (uint32_t slot = 10; slot <= 13; ++slot) {
      WriteBE<uint32_t>(kDrawer + 0x10 + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back("drawer " + std::to_string(slot) + " " + std::to_string(ctx.r4.u32));
        if (slot == 10 || slot == 12) {
          ctx.r3.u64 = loads_.empty() ? 0 : loads_.front();
          if (!loads_.empty()) loads_.erase(loads_.begin());
        }
      }));
    }
    game::PlayerAt(Player())->drawer = kDrawer;
  }
  void UseElement(uint32_t object) {
    Claim(kElement, 0x10 + 4 * 8);
    WriteBE<uint32_t>(kElement, kElement + 0x10);
    WriteBE<uint32_t>(kElement + 0x10 + 4 * 5, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("element 5 " + std::to_string(ctx.r4.u32 == game::PlayerAt(Player())->scriptContext) + " " +
                       std::to_string(ctx.r5.u32));
    }));
    ObjectAt(object)->attachedElement = kElement;
  }

  uint32_t panel_ = 0;
  std::vector<std::string> calls_;
  std::vector<uint32_t> loads_;
};

TEST_F(DisplayObjectCalls, PointsMapThroughTheWorldMatrixAndBack) {
  World(panel_, 2, 0, 0, 4, 10, -1);
  EXPECT_EQ(Map(&game::LocalToWorldPoint, panel_, 1.5f, 2.0f), std::make_pair(13.0f, 7.0f));
  EXPECT_EQ(Map(&game::WorldToLocalPoint, panel_, 13.0f, 7.0f), std::make_pair(1.5f, 2.0f));
  // A turned, scaled and moved object: there and back again.
  World(panel_, 0.6f, 0.8f, -1.6f, 1.2f, 100, 50);
  const auto there = Map(&game::LocalToWorldPoint, panel_, 7.0f, -3.0f);
  const auto back = Map(&game::WorldToLocalPoint, panel_, there.first, there.second);
  EXPECT_NEAR(back.first, 7.0f, 1e-4f);
  EXPECT_NEAR(back.second, -3.0f, 1e-4f);
  // A singular matrix (determinant 0) maps a world point through itself.
  World(panel_, 1, 1, 1, 1, 5, 6);
  EXPECT_EQ(Map(&game::WorldToLocalPoint, panel_, 1.0f, 2.0f), std::make_pair(8.0f, 9.0f));
}

// x' = W12 + (W4 y + [W0 x]): with W0 x = (1 + 2^-12)^2 rounded to 1 + 2^-11
// and W4 y = -(1 + 2^-11) fused with it, x' is 0; the other order would
// leave 2^-24.
TEST_F(DisplayObjectCalls, TheFirstProductIsRoundedAndTheSecondFused) {
  const float e = std::ldexp(1.0f, -12);
  World(panel_, 1 + e, 0, -1, 1, 0, 0);
  EXPECT_EQ(Map(&game::LocalToWorldPoint, panel_, 1 + e, 1 + 2 * e).first, 0.0f);
  EXPECT_EQ(std::fmaf(1 + e, 1 + e, -(1 + 2 * e)), std::ldexp(1.0f, -24)) << "the order this rules out";
}

TEST_F(DisplayObjectCalls, ADuplicateCopiesThePlacementsAndEventSlotsOnly) {
  auto o = ObjectAt(panel_);
  o->userMatrix.m[12] = 55.0f;
  o->userMatrixEnabled = 1;
  for (uint32_t i = 0; i < game::kEventSlotCount; ++i) o->eventSlots[i] = int32_t(0x100 + i);
  const uint32_t copy = game::DuplicateDisplayObject(panel_, Root());
  ASSERT_NE(copy, 0u);
  const auto c = *ObjectAt(copy);
  EXPECT_EQ(c.parent, Root());
  EXPECT_EQ(c.primaryPlacement, o->primaryPlacement);
  EXPECT_EQ(c.secondaryPlacement, o->secondaryPlacement);
  for (uint32_t i = 0; i < game::kEventSlotCount; ++i) EXPECT_EQ(c.eventSlots[i], int32_t(0x100 + i)) << i;
  EXPECT_EQ(c.characterData, o->characterData);
  EXPECT_EQ(c.id, -1);
  EXPECT_EQ(c.userMatrixEnabled, 0) << "no user matrix";
  EXPECT_EQ(float(c.userMatrix.m[12]), 0.0f);
  EXPECT_EQ(c.firstChild, 0u) << "no children yet";
  EXPECT_NE(c.executedFrame, o->executedFrame) << "its own timeline, not yet run";
}

TEST_F(DisplayObjectCalls, ADeferredRemovalOnlyMarksTheObjectAndARemovalNowReleasesIt) {
  const size_t blocks = UsedBlocks().size();
  game::RemoveDisplayObject(panel_, 1);
  EXPECT_EQ(ObjectAt(panel_)->pendingRemoval, 1);
  EXPECT_EQ(ObjectAt(Root())->firstChild, panel_) << "still in its parent's list";
  EXPECT_EQ(UsedBlocks().size(), blocks) << "nothing released";
  game::RemoveDisplayObject(panel_, 0x100);  // the low byte is the flag: now
  EXPECT_LT(UsedBlocks().size(), blocks) << "the panel and its child given back";
}

TEST_F(DisplayObjectCalls, ASecondNestedLoadReleasesTheFirstAndCarriesTheResourceFlag) {
  Claim(kNested, 0x400);
  game::LoadNestedMovie(panel_, 7);
  EXPECT_EQ(ObjectAt(panel_)->nestedPlayer, 0u) << "no drawer: nothing";
  UseDrawer();
  game::PlayerAt(Player())->resourceFlag = 1;
  loads_ = {kNested, kNested + 0x200};
  game::LoadNestedMovie(panel_, 7);
  game::LoadNestedMovie(panel_, 8);
  EXPECT_EQ(calls_, (std::vector<std::string>{"drawer 10 7", "drawer 11 " + std::to_string(kNested), "drawer 10 8"}));
  EXPECT_EQ(ObjectAt(panel_)->nestedPlayer, kNested + 0x200);
  EXPECT_EQ(game::PlayerAt(kNested + 0x200)->resourceFlag, 1);
  // A load that gives nothing leaves no nested player (the old one went).
  calls_.clear();
  game::LoadNestedMovie(panel_, 9);
  EXPECT_EQ(calls_, (std::vector<std::string>{"drawer 11 " + std::to_string(kNested + 0x200), "drawer 10 9"}));
  EXPECT_EQ(ObjectAt(panel_)->nestedPlayer, 0u);
  ObjectAt(panel_)->nestedPlayer = 0;
}

TEST_F(DisplayObjectCalls, AnAttachedResourceReachesTheElementAndReplacesTheOldOne) {
  UseDrawer();
  loads_ = {0x50, 0x60};
  game::AttachDrawerResource(panel_, 3);
  EXPECT_TRUE(calls_.empty()) << "no attached element: nothing";
  UseElement(panel_);
  game::AttachDrawerResource(panel_, 3);
  game::AttachDrawerResource(panel_, 4);
  EXPECT_EQ(calls_, (std::vector<std::string>{"drawer 12 3", "element 5 1 80", "drawer 13 80", "drawer 12 4",
                                              "element 5 1 96"}));
  EXPECT_EQ(ObjectAt(panel_)->attachedResource, 0x60u);
  // Without a drawer nothing changes.
  calls_.clear();
  game::PlayerAt(Player())->drawer = 0;
  game::AttachDrawerResource(panel_, 5);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(ObjectAt(panel_)->attachedResource, 0x60u);
  ObjectAt(panel_)->attachedResource = 0;
  ObjectAt(panel_)->attachedElement = 0;
}

}  // namespace
