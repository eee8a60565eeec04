// The screen-pass entry points: which pass of which manager member each
// reaches, read from the members' records and from the device.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/target_set.h"
#include "game/render_queue/pass_groups.h"
#include "game/render_queue/pass_manager.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// Each entry point is run on a started graphics system, and where it landed is read either from
// the view counts in the manager's group records or from the commands recorded after a mark. The
// fixture takes the manager's address from the render globals, so Start has to come before that
// read. Set-up entries store a view count in their group, draw entries must record at least one
// draw, and closing entries must put states and targets back. One test swaps the manager in the
// render globals for a blank one, which shows where an entry looks its manager up.
constexpr uint32_t kArea = 0x40009000;

class PassEntryPointTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    manager_ = globals()->PassManagerOwner;
    ASSERT_NE(manager_, 0u);
    ASSERT_EQ(rex::Load<uint32_t>(game::kPassManagerInstance), manager_);
    // The block has to reach past kArea + 0x100, where the draw test stores a layer count.
    Claim(kArea, 0x200);
  }
  // Works for groups 1 to 4 only: entry 0 of the table is a filler, and a larger number would
  // index past its end. For group 3 the count is read at byte 4 * 3 = 12 of the record.
  int32_t ViewCountOf(uint32_t group) const {
    const uint32_t record = game::PassGroupOf(manager_, group);
    // Word 1 of groups 1 and 4, word 2 of group 2, word 3 of group 3.
    const uint32_t word[] = {0, 1, 2, 3, 1};
    return rex::Load<int32_t>(record + 4 * word[group]);
  }
  uint32_t manager_ = 0;
};

// The four counts differ, so an entry that reached the wrong group would show up as a wrong number
// and not pass by chance.
TEST_F(PassEntryPointTest, SetUpEntriesReachTheirGroups) {
  game::RunPassFromResource(3);
  game::RunPassToTarget(2);
  game::RunPassSelectTargets(4);
  game::RunPassParams(1);
  EXPECT_EQ(ViewCountOf(1), 3);
  EXPECT_EQ(ViewCountOf(2), 2);
  EXPECT_EQ(ViewCountOf(3), 4);
  EXPECT_EQ(ViewCountOf(4), 1);
  game::RunPassDepth();
  game::RunPassForwardA();
  game::RunPassStateA();
}

TEST_F(PassEntryPointTest, DrawEntriesReachTheirPasses) {
  // The set-up entries run first, so that groups 1 to 4 each hold a view count of 1 before a draw
  // entry uses them.
  game::RunPassFromResource(1);
  game::RunPassToTarget(1);
  game::RunPassSelectTargets(1);
  game::RunPassParams(1);
  rex::Store<int32_t>(kArea + 0x100, 1);  // one layer
  struct Call {
    const char* entry;
    std::function<void()> run;
  };
  const Call calls[] = {
      {"RunPassIndexedA", [] { game::RunPassIndexedA(0, kArea); }},
      {"RunPassConstantTable", [] { game::RunPassConstantTable(0, kArea); }},
      {"RunPassForwardC", [] { game::RunPassForwardC(0, kArea); }},
      {"RunPassTwoTargets", [] { game::RunPassTwoTargets(0, kArea + 0x100); }},
      {"RunPassForwardB", [] { game::RunPassForwardB(0x80FF0000, 1.5f, -2.0f, 0.25f); }},
      {"RunPassMainWrapper", [] { game::RunPassMainWrapper(3, kArea); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.entry);
    // A fresh mark for each entry keeps the draws of the entries before it out of the sum. The
    // three kinds of draw are added up because only the presence of a draw matters here, not its
    // kind.
    const std::size_t mark = Mark();
    call.run();
    EXPECT_GT(RecordedSince<rg::StreamDraw>(mark).size() + RecordedSince<rg::IndexedDraw>(mark).size() +
                  RecordedSince<rg::ImmediateDraw>(mark).size(),
              0u);
  }
  // The last call of the table passed 3, which is the index of the exposure pass expected to have
  // its flag at 0.
  EXPECT_EQ(rex::GuestRef<game::ExposurePass>(rex::GuestRef<game::PassManager>(manager_)->exposurePasses[3])->firstUse,
            0);
}

TEST_F(PassEntryPointTest, RunPassToTargetTakesTheManagerOfTheRenderGlobals) {
  constexpr uint32_t kOtherManager = 0x40000000;
  Claim(kOtherManager, game::kPassManagerBytes + sizeof(game::GlowPass));
  std::memset(rex::GuestToHost(kOtherManager), 0, game::kPassManagerBytes + sizeof(game::GlowPass));
  const uint32_t other_glow = kOtherManager + game::kPassManagerBytes;
  // The array counts from 0, so index 1 is group 2, the group that RunPassToTarget sets up. The
  // blank manager has no other group, and its one record lies directly behind it in the claimed
  // block.
  rex::GuestRef<game::PassManager>(kOtherManager)->passGroups[1] = other_glow;
  // Only the render globals change; the word at kPassManagerInstance still names the fixture's
  // manager. An entry that went through that word would store its 2 in the wrong record and fail
  // both checks below.
  globals()->PassManagerOwner = kOtherManager;
  game::RunPassToTarget(2);
  // Put back before the checks, so that RunPassDepth at the end finds the complete manager in the
  // render globals again.
  globals()->PassManagerOwner = manager_;
  EXPECT_EQ(rex::GuestRef<game::GlowPass>(other_glow)->viewCount, 2);
  EXPECT_EQ(ViewCountOf(2), 0);
  game::RunPassDepth();
}

TEST_F(PassEntryPointTest, EntriesThatRunNothingTouchNeitherDeviceNorManager) {
  uint8_t before[game::kPassManagerBytes];
  std::memcpy(before, rex::GuestToHost(manager_), sizeof(before));
  const std::size_t mark = Mark();
  game::RunPassEmptyA();
  game::RunPassEmptyB();
  // Index 3 draws in the test above; 4 and 0xFFFFFFFF lie outside the range and must return before
  // anything is recorded or written.
  game::RunPassMainWrapper(4, kArea);
  game::RunPassMainWrapper(uint32_t(-1), kArea);
  EXPECT_EQ(Mark(), mark);
  EXPECT_EQ(std::memcmp(before, rex::GuestToHost(manager_), sizeof(before)), 0);
}

using States = std::vector<std::pair<uint32_t, uint32_t>>;

// The closing passes of groups 1 to 3 restore states and targets.
TEST_F(PassEntryPointTest, TheClosingEntriesRestoreStatesAndTargets) {
  // Then sampler 0's magnification (4) and minification (5) filters.
  const States restored = {{15, 1}, {24, 1}, {10, 1}, {SamplerStateKey(0, 4), 1}, {SamplerStateKey(0, 5), 1}};
  std::size_t mark = Mark();
  game::RunPassStateA();
  EXPECT_EQ(StatesSince(mark), restored);

  // Read while the scene target is still bound, since the unbinding that follows would lose it.
  // The mark is renewed after the unbinding, so that only what the pass sets is compared.
  const uint32_t scene_surface = BoundSurface(0);
  game::UnbindRenderTargets();
  mark = Mark();
  game::RunPassDepth();
  EXPECT_EQ(StatesSince(mark), restored);
  EXPECT_EQ(BoundSurface(0), scene_surface);
  EXPECT_NE(BoundDepth(), 0u);

  // Both the device bindings and the render globals' record of them are cleared, so the values
  // checked afterwards can only come from the pass.
  console::SetRenderTarget(device(), 0, 0);
  console::SetDepthStencilSurface(device(), 0);
  globals()->CurrentColourTarget = 0;
  globals()->CurrentDepthTarget = 0;
  game::RunPassForwardA();
  EXPECT_EQ(BoundSurface(0), scene_surface);
  EXPECT_EQ(globals()->CurrentColourTarget, globals()->SceneTarget);
  EXPECT_EQ(globals()->CurrentDepthTarget, globals()->SceneDepthSurface);
}

}  // namespace
