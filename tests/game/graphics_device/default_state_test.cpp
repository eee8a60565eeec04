// The default device state, the restore tables and the target-extent record.
#include <algorithm>
#include <vector>

#include "game/graphics_device/default_state.h"
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

namespace rg = rex::graphics;
using vk8test::GraphicsTest;

// Checks what applying the default device state leaves behind, read from the recorded state sets,
// the saved copies of earlier states and the target-extent record. SetUp calls Start, after which
// one full pass of the defaults is already recorded, so a test that calls ApplyDefaultDeviceState
// itself observes a second pass. Tests that need a value captured or a list changed must therefore
// put it in place before that call.
class DefaultStateTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
};

TEST_F(DefaultStateTest, EverySamplerGetsEveryStateAndSamplerZeroComesLast) {
  const auto sets = Recorded<rg::SamplerStateSet>();
  std::vector<uint32_t> order;
  std::vector<std::vector<uint32_t>> states(20);
  for (const auto& s : sets) {
    // A sampler is added only when it differs from the one before, so the list compared below also
    // proves that each sampler's sets are contiguous: returning to sampler 16 later would list it
    // twice.
    if (order.empty() || order.back() != s.sampler) order.push_back(s.sampler);
    states[s.sampler].push_back(s.state);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}));
  for (uint32_t sampler = 0; sampler < 20; ++sampler) {
    std::vector<uint32_t> sorted = states[sampler];
    std::sort(sorted.begin(), sorted.end());
    // Twenty sets that sort to 0 through 19 mean each state was set exactly once. The size is
    // asserted first because the loop below indexes up to 19.
    ASSERT_EQ(sorted.size(), 20u) << sampler;
    for (uint32_t state = 0; state < 20; ++state) EXPECT_EQ(sorted[state], state) << sampler;
  }
  EXPECT_EQ(console::GetSamplerState(device(), 7, 4), 1u) << "linear magnification";
}

TEST_F(DefaultStateTest, TheRenderDefaultsAreAppliedInTableOrderAndCaptured) {
  const auto sets = Recorded<rg::RenderStateSet>();
  ASSERT_EQ(sets.size(), 69u);
  EXPECT_EQ(sets[0].state, 10u);
  EXPECT_EQ(sets[3].state, 51u);
  EXPECT_EQ(sets[3].value, 0u) << "the fourth entry's value";
  EXPECT_EQ(sets[4].state, 52u);
  EXPECT_EQ(sets[13].state, 17u);
  EXPECT_EQ(sets[13].value, 0xFFFFFFFFu);
  EXPECT_EQ(sets[39].state, 14u);
  EXPECT_EQ(sets[39].value, 6u);
  EXPECT_EQ(sets[68].state, 84u);
  EXPECT_EQ(sets[68].value, 0xFFFFu);
  // An entry takes 8 bytes, so the end mark sits right after the 69 entries, at byte 552.
  EXPECT_EQ(ReadBE<uint32_t>(game::kDefaultRenderStateTable + 8 * 69), game::kStateListEnd);

  // Every render state is captured as the device reported it.
  for (uint32_t state : {10u, 14u, 17u, 32u, 53u, 84u, 0u, 96u}) {
    // Saved states are looked up by byte code, four times the state number: state 10 is code 40.
    EXPECT_EQ(game::GetSavedRenderState(4 * state), console::GetRenderState(device(), state)) << state;
  }
  EXPECT_EQ(game::GetSavedRenderState(4 * 53), 15u);
}

TEST_F(DefaultStateTest, TheCaptureReadsTheDeviceReadersAndSamplerZeroBeforeItsDefaults) {
  // A reader of render state 10 that reports its own value.
  fakes_.Add(console::RenderStateReaderAddress(10), [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 77; });
  console::SetSamplerState(device(), 0, 1, 3);   // address V of sampler 0 before the defaults
  console::SetSamplerState(device(), 5, 1, 9);   // another sampler's is not captured
  game::ApplyDefaultDeviceState(device());
  EXPECT_EQ(game::GetSavedRenderState(40), 77u);
  EXPECT_EQ(game::GetSavedSamplerState(4), 3u);
  EXPECT_EQ(console::GetSamplerState(device(), 0, 1), 0u) << "the default came after the capture";

  game::SetSavedSamplerState(28, 0x3F000000);
  EXPECT_EQ(game::GetSavedSamplerState(28), 0x3F000000u);
  // Codes past the tables are refused.
  vk8test::LogCapture log;
  // State 96 (code 384) is still readable, so 388 is the first code past the render states; 80 is
  // the first past the 20 sampler states.
  EXPECT_EQ(game::GetSavedRenderState(388), 0u);
  EXPECT_EQ(game::GetSavedSamplerState(80), 0u);
  game::SetSavedSamplerState(80, 1);
  EXPECT_TRUE(log.Contains("out of range"));
}

TEST_F(DefaultStateTest, ARerunAppliesTheDefaultsAgainAndReplacesTheExtent) {
  const std::size_t render_sets = Recorded<rg::RenderStateSet>().size();
  const std::size_t sampler_sets = Recorded<rg::SamplerStateSet>().size();
  const uint64_t blocks = rex::memory::GeneralHeap().LiveBlocks();
  ASSERT_EQ(uint32_t(extent()->sceneWidth), 1440u);
  game::ApplyDefaultDeviceState(device());
  EXPECT_EQ(Recorded<rg::RenderStateSet>().size(), 2 * render_sets);
  EXPECT_EQ(Recorded<rg::SamplerStateSet>().size(), 2 * sampler_sets);
  // The count stays level because the second pass allocates one record and frees one.
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks) << "the old record was freed";
  EXPECT_EQ(uint32_t(extent()->width), 0u);
  EXPECT_EQ(uint32_t(extent()->sceneWidth), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kDefaultRenderStateTable + 8 * 3), 4u * 51) << "the table is built once";

  // The release has to clear the global as well as free the block, or the repeated call below
  // would free the same block twice.
  game::ReleaseTargetExtent();
  EXPECT_EQ(uint32_t(globals()->TargetExtent), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks - 1);
  game::ReleaseTargetExtent();  // nothing left to free
}

TEST_F(DefaultStateTest, ABadCodeInTheImagesListsIsSkipped) {
  // Overwrites the list's second word before the pass that reads it. The log reports the byte
  // code, 4 * 20 = 0x50, not the state number.
  WriteBE<uint32_t>(game::kSamplerStateCaptureList + 4, 4 * 20);  // no sampler state 20
  vk8test::LogCapture log;
  game::ApplyDefaultDeviceState(device());
  EXPECT_TRUE(log.Contains("SamplerStateCaptureList: state code 0x50 is not a state"));
}

}  // namespace
