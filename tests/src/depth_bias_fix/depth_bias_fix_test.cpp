// The depth and LOD bias overrides over fake state handlers at the handlers'
// addresses.
#include "vk8/depth_bias_fix/depth_bias_fix.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/d3d.h"
#include "guest_test.h"
#include "rex/cvar.h"

namespace {

constexpr uint32_t kDevice = 0x40300000;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class DepthBiasTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    fakes_.Add(console::kSlopeScaledDepthBiasHandlerAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      depth_biases_.push_back(ctx.r4.u64);
      devices_.push_back(ctx.r3.u32);
    });
    fakes_.Add(console::kMipLodBiasHandlerAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      lod_biases_.push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32});
    });
    vk8test::InstallRoutines(&vk8::RegisterDepthBiasRoutines);
  }
  void TearDown() override {
    rex::cvar::SetFlag("vk8_quantize_depth_bias", "true");
    rex::cvar::SetFlag("vk8_depth_bias_stats", "false");
    rex::cvar::SetFlag("vk8_zero_lod_bias", "false");
    GuestMemoryTest::TearDown();
  }
  // The handler's call through the table, with the pattern's upper half set
  // (the override passes the low half on, zero-extended).
  uint64_t SetDepthBias(uint32_t pattern) {
    ctx_.r3.u64 = kDevice;
    ctx_.r4.u64 = 0xDEAD0000'00000000ull | pattern;
    EXPECT_TRUE(rex::CallIndirect(ctx_, base(), console::kSlopeScaledDepthBiasHandlerAddress));
    return depth_biases_.back();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      if (line.find("[depthbias]") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  vk8test::LogCapture log_;
  std::vector<uint64_t> depth_biases_;
  std::vector<uint32_t> devices_;
  std::vector<std::vector<uint32_t>> lod_biases_;
};

TEST_F(DepthBiasTest, BiasesAreRoundedAwayFromZeroToEightStepsPerPowerOfTwo) {
  const uint32_t nan = 0x7FC00000, largest = Bits(std::numeric_limits<float>::max());
  struct Case {
    uint32_t asked, passed;
  };
  const Case cases[] = {
      {Bits(1.0f), Bits(1.0f)},              // on the grid
      {0x3F8147AE, 0x3F900000},              // 1.01 -> 1.125
      {0xBE99999A, 0xBEA00000},              // -0.3 -> -0.3125, larger magnitude
      {Bits(0.75f), Bits(0.75f)},            // 0.75 is a step
      {Bits(0.7501f), Bits(0.8125f)},        // just above: the next step
      {0x00000000, 0x00000000},              // zero
      {0x80000000, 0x80000000},              // negative zero
      {0x7F800000, 0x7F800000},              // infinity
      {0xFF800000, 0xFF800000},              // negative infinity
      {nan, nan},                            // NaN
      {0xFFC00001, 0xFFC00001},              // a negative NaN
      {largest, 0x7F700000},                 // rounding would reach infinity
      {largest | 0x80000000u, 0xFF700000},   //
      {0x00000001, 0x00100000},              // the smallest denormal goes up to a step
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk8::QuantizeDepthBias(c.asked), c.passed) << std::hex << c.asked;
    EXPECT_EQ(SetDepthBias(c.asked), c.passed) << std::hex << c.asked << ": passed on, zero-extended";
  }
  EXPECT_EQ(devices_, std::vector<uint32_t>(std::size(cases), kDevice)) << "the rest of the context unchanged";
  EXPECT_EQ(vk8::QuantizeDepthBias(0x3F900000), 0x3F900000u) << "a result is on the grid";

  ASSERT_TRUE(rex::cvar::SetFlag("vk8_quantize_depth_bias", "false"));
  EXPECT_EQ(SetDepthBias(0x3F8147AE), 0x3F8147AEu) << "without quantising the value passes unchanged";
  EXPECT_TRUE(Lines().empty()) << "no statistics unless asked for";
}

TEST_F(DepthBiasTest, StatisticsCountTheCallsAndTheDifferentValuesEveryFiveSeconds) {
  vk8test::TestClock clock(1000, 7'000);  // 1 kHz: a tick is a millisecond
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_depth_bias_stats", "true"));
  // The first call with statistics on writes a line (the clock reads 7 s).
  SetDepthBias(Bits(1.01f));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("core|info|[depthbias] so far: slope-scaled depth bias set 1 times, 1 different values "
                            "asked for, 1 passed on"),
            std::string::npos);
  // Three values that round to the same step, and one already on it.
  SetDepthBias(Bits(1.02f));
  SetDepthBias(Bits(1.03f));
  SetDepthBias(Bits(1.125f));
  clock.Advance(4999);
  SetDepthBias(Bits(1.01f));
  EXPECT_EQ(Lines().size(), 1u) << "4,999 ms since the line";
  clock.Advance(1);
  SetDepthBias(Bits(2.5f));
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_NE(Lines()[1].find("set 6 times, 5 different values asked for, 2 passed on"), std::string::npos) << Lines()[1];

  // Without quantising both counts grow alike.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_quantize_depth_bias", "false"));
  SetDepthBias(Bits(3.3f));
  clock.Advance(5000);
  SetDepthBias(Bits(3.4f));
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_NE(Lines()[2].find("set 8 times, 7 different values asked for, 4 passed on"), std::string::npos) << Lines()[2];
}

TEST_F(DepthBiasTest, TheLodBiasBecomesZeroOnlyWhenAskedFor) {
  const uint32_t bias = Bits(-1.5f);
  rex::CallGuestWith(ctx_, console::kMipLodBiasHandlerAddress, kDevice, 3u, bias);
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_zero_lod_bias", "true"));
  rex::CallGuestWith(ctx_, console::kMipLodBiasHandlerAddress, kDevice, 4u, bias);
  EXPECT_EQ(lod_biases_, (std::vector<std::vector<uint32_t>>{{kDevice, 3, bias}, {kDevice, 4, 0}}));
}

}  // namespace
