// The screen-pass entry points: which pass object of which manager each
// reaches with which arguments, read from the passes' log lines (every call
// of a pass that draws nothing yet is logged with its arguments, at debug
// level after the first) and from the device.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/target_set.h"
#include "game/render_queue/pass_manager.h"
#include "graphics_test.h"
#include "rex/logging.h"

namespace {

namespace rg = rex::graphics;

constexpr uint32_t kOtherManager = 0x40000000;
// Pass objects of the instance's manager: exposure pass i at kExposure +
// 0x10 i, pass group g at kGroup + 0x100 g.
constexpr uint32_t kExposure = 0x40001000;
constexpr uint32_t kGroup = 0x40002000;
constexpr uint32_t kOtherGlowPass = 0x40003000;

class PassEntryPointTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    manager_ = globals()->PassManagerOwner;
    ASSERT_NE(manager_, 0u);
    ASSERT_EQ(rex::Load<uint32_t>(game::kPassManagerInstance), manager_);
    auto m = rex::GuestRef<game::PassManager>(manager_);
    for (uint32_t i = 0; i < game::kExposurePassCount; ++i) m->exposurePasses[i] = kExposure + 0x10 * i;
    for (uint32_t g = 1; g <= game::kPassGroupCount; ++g) m->passGroups[g - 1] = kGroup + 0x100 * g;
    core_ = rex::GetLogger("core");
    level_ = core_->level();
    core_->set_level(spdlog::level::debug);
    log_.Clear();
  }
  void TearDown() override {
    core_->set_level(level_);
    GraphicsTest::TearDown();
  }
  uint32_t manager_ = 0;
  vk8test::LogCapture log_;

 private:
  spdlog::logger* core_ = nullptr;
  spdlog::level::level_enum level_ = spdlog::level::info;
};

struct Call {
  const char* entry;
  std::function<void()> run;
  const char* reaches;
};

TEST_F(PassEntryPointTest, EachDrawingEntryReachesItsPassObjectWithItsArguments) {
  const Call calls[] = {
      {"RunPassFromResource", [] { game::RunPassFromResource(3); },
       "BeginConstantFilterPass (pass object 0x40002100, 3 views)"},
      {"RunPassIndexedA", [] { game::RunPassIndexedA(2, 0x40009000); },
       "DrawConstantFilterPass (pass object 0x40002100, view 2, constants 0x40009000)"},
      {"RunPassToTarget", [] { game::RunPassToTarget(4); }, "BeginGlowPass (pass object 0x40002200, 4 views)"},
      {"RunPassConstantTable", [] { game::RunPassConstantTable(1, 0x40009100); },
       "DrawGlowPass (pass object 0x40002200, view 1, glow 0x40009100)"},
      {"RunPassSelectTargets", [] { game::RunPassSelectTargets(2); },
       "SetUpViewCompositePass (pass object 0x40002300, 2 views)"},
      {"RunPassForwardC", [] { game::RunPassForwardC(1, 0x40009200); },
       "DrawViewCompositePass (pass object 0x40002300, view 1, params 0x40009200)"},
      {"RunPassParams", [] { game::RunPassParams(1); }, "SetUpTexturedLayerPass (pass object 0x40002400, 1 views)"},
      {"RunPassTwoTargets", [] { game::RunPassTwoTargets(0, 0x40009300); },
       "DrawTexturedLayerPass (pass object 0x40002400, view 0, layers 0x40009300)"},
      {"RunPassForwardB", [] { game::RunPassForwardB(0x80FF0000, 1.5f, -2.0f, 0.25f); },
       "DrawTintedDisc (pass object 0x40002500, colour 80FF0000, 1.5, -2, 0.25)"},
      {"RunPassMainWrapper 0", [] { game::RunPassMainWrapper(0, 0x40009400); },
       "DrawExposurePass (pass object 0x40001000, view 0, params 0x40009400)"},
      {"RunPassMainWrapper 3", [] { game::RunPassMainWrapper(3, 0x40009400); },
       "DrawExposurePass (pass object 0x40001030, view 3, params 0x40009400)"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.entry);
    log_.Clear();
    call.run();
    EXPECT_TRUE(log_.Contains(call.reaches));
    // Twice: the later calls are traced too.
    log_.Clear();
    call.run();
    EXPECT_TRUE(log_.Contains(call.reaches));
  }
}

TEST_F(PassEntryPointTest, RunPassToTargetTakesTheManagerOfTheRenderGlobals) {
  Claim(kOtherManager, game::kPassManagerBytes);
  std::memset(rex::GuestToHost(kOtherManager), 0, game::kPassManagerBytes);
  rex::GuestRef<game::PassManager>(kOtherManager)->passGroups[1] = kOtherGlowPass;
  globals()->PassManagerOwner = kOtherManager;
  game::RunPassToTarget(2);
  EXPECT_TRUE(log_.Contains("BeginGlowPass (pass object 0x40003000, 2 views)"));
  // The other entries keep to the instance's manager.
  game::RunPassConstantTable(0, 0);
  EXPECT_TRUE(log_.Contains("DrawGlowPass (pass object 0x40002200, view 0, glow 0x0)"));
  globals()->PassManagerOwner = manager_;
}

TEST_F(PassEntryPointTest, WithoutAManagerThePassesReceiveZero) {
  WriteBE<uint32_t>(game::kPassManagerInstance, 0);
  game::RunPassSelectTargets(1);
  game::RunPassMainWrapper(2, 0);
  EXPECT_TRUE(log_.Contains("SetUpViewCompositePass (pass object 0x0, 1 views)"));
  EXPECT_TRUE(log_.Contains("DrawExposurePass (pass object 0x0, view 2, params 0x0)"));
}

TEST_F(PassEntryPointTest, EntriesThatRunNothingTouchNeitherDeviceNorManager) {
  uint8_t before[game::kPassManagerBytes];
  std::memcpy(before, rex::GuestToHost(manager_), sizeof(before));
  const std::size_t mark = Mark();
  game::RunPassEmptyA();
  game::RunPassEmptyB();
  game::RunPassMainWrapper(4, 0x40009400);
  game::RunPassMainWrapper(uint32_t(-1), 0x40009400);
  EXPECT_EQ(Mark(), mark);
  EXPECT_EQ(std::memcmp(before, rex::GuestToHost(manager_), sizeof(before)), 0);
  EXPECT_TRUE(log_.Lines().empty());
}

using States = std::vector<std::pair<uint32_t, uint32_t>>;

// The closing passes of groups 1 to 3 restore states and targets.
TEST_F(PassEntryPointTest, TheClosingEntriesRestoreStatesAndTargets) {
  // Then sampler 0's magnification (4) and minification (5) filters.
  const States restored = {{15, 1}, {24, 1}, {10, 1}, {SamplerStateKey(0, 4), 1}, {SamplerStateKey(0, 5), 1}};
  std::size_t mark = Mark();
  game::RunPassStateA();
  EXPECT_EQ(StatesSince(mark), restored);

  const uint32_t scene_surface = BoundSurface(0);
  game::UnbindRenderTargets();
  mark = Mark();
  game::RunPassDepth();
  EXPECT_EQ(StatesSince(mark), restored);
  EXPECT_EQ(BoundSurface(0), scene_surface);
  EXPECT_NE(BoundDepth(), 0u);

  console::SetRenderTarget(device(), 0, 0);
  console::SetDepthStencilSurface(device(), 0);
  globals()->CurrentColourTarget = 0;
  globals()->CurrentDepthTarget = 0;
  game::RunPassForwardA();
  EXPECT_EQ(BoundSurface(0), scene_surface);
  EXPECT_EQ(globals()->CurrentColourTarget, globals()->SceneTarget);
  EXPECT_EQ(globals()->CurrentDepthTarget, globals()->SceneDepthSurface);
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
