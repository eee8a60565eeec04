// The aspect setting, the aspect hooks at the game's three sites and the 2D
// squeeze of the sprite-group draws (fake draws and vertex calls at their
// addresses).
#include "vk8/widescreen/widescreen.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/d3d.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/view_render/view_calls.h"
#include "guest_test.h"
#include "render_queue_test.h"
#include "rex/cvar.h"

namespace {

using game::DrawState;

constexpr float kStandard = 16.0f / 9.0f;

// Sets a flag for the test and puts the default back afterwards.
class ScopedFlag {
 public:
  // The restore text is fixed by the caller, not read from the flag, so an inner scope on the same
  // flag leaves the default behind rather than the outer scope's value.
  ScopedFlag(std::string name, const std::string& value, std::string restore)
      : name_(std::move(name)), restore_(std::move(restore)) {
    EXPECT_TRUE(rex::cvar::SetFlag(name_, value)) << name_ << " = " << value;
  }
  ~ScopedFlag() { rex::cvar::SetFlag(name_, restore_); }

 private:
  std::string name_, restore_;
};

std::string AspectText() { return rex::cvar::FindFlag("vk8_aspect_ratio")->get_as_text(); }

TEST(AspectSetting, TheRatioIsTakenOnlyWhenTheWholeTextIsANumberAndUsedWithinOneToSix) {
  const auto flag = rex::cvar::FindFlag("vk8_aspect_ratio");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->type, rex::cvar::FlagType::kFloat);
  EXPECT_EQ(flag->category, "VK8");
  EXPECT_EQ(flag->default_value, "0.000000");
  struct Case {
    const char* text;
    bool taken;
    const char* shown;
    double effective;
  };
  // The rows depend on their order: a refused text is checked against the value that the last
  // accepted row left. The stored text keeps out-of-range input as it was given, so "7" shows
  // 7.000000 while the effective aspect is 16/9.
  const Case cases[] = {
      {"2.3889", true, "2.388900", 2.3889},
      {"2.5x", false, "2.388900", 2.3889},  // refused: the ratio before stays
      {"", false, "2.388900", 2.3889},
      {" 2.3889", true, "2.388900", 2.3889},  // leading blanks are taken
      {"2.3889 ", false, "2.388900", 2.3889},
      {"0", true, "0.000000", 16.0 / 9.0},
      {"0.5", true, "0.500000", 16.0 / 9.0},
      {"7", true, "7.000000", 16.0 / 9.0},
      {"1", true, "1.000000", 1.0},
      {"6", true, "6.000000", 6.0},
      {"1.777778", true, "1.777778", 1.777778},
      {"nan", true, "nan", 16.0 / 9.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flag->set_from_text(c.text), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(AspectText(), c.shown) << '"' << c.text << '"';
    // The comparison is exact in double, so a ratio rounded to float on the way, such as 2.3889,
    // would fail here.
    EXPECT_EQ(vk8::EffectiveAspect(), c.effective) << '"' << c.text << '"';
  }
  // No ScopedFlag is at work in this test, so the ratio goes back to 0 by hand for the tests that
  // follow.
  EXPECT_TRUE(flag->set_from_text("0"));
  for (const char* name : {"vk8_hud_fix", "vk8_hud_edges", "vk8_hud_stats"}) {
    const auto other = rex::cvar::FindFlag(name);
    ASSERT_TRUE(other) << name;
    EXPECT_EQ(other->default_value, std::string(name) == "vk8_hud_fix" ? "true" : "false") << name;
  }
}

// The game's own sites of the two hooks, with the hooks in the table.
class HookSitesTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    vk8test::InstallRoutines(&vk8::RegisterWidescreenRoutines);
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
  }
  // The view is destroyed while the base fixture still stands. GoogleTest also runs TearDown after
  // a fatal failure in SetUp, when view_ can still be 0.
  void TearDown() override {
    if (view_ != 0) game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  rex::GuestRef<game::RenderView> View() const { return rex::GuestRef<game::RenderView>(view_); }

  uint32_t view_ = 0;
};

TEST_F(HookSitesTest, TheViewAndQueueProjectionsTakeTheAspectAndTwoCamerasTheirWidenedStripe) {
  const float stripe = 32.0f / 9.0f;
  struct Case {
    const char* setting;
    float single, two_cameras;
  };
  // The stripe is two standard widths, 32/9. At 2.3889 it grows by 2.3889 / (16/9), about 1.3438,
  // to about 4.7778, and at 6 it becomes 12. The product is formed in double and rounded to float
  // once, because the checks below compare exactly. 7 is out of range and gives the standard
  // values.
  const Case cases[] = {
      {"0", kStandard, stripe},
      {"2.3889", 2.3889f, float(double(stripe) * (2.3889 / (16.0 / 9.0)))},
      {"6", 6.0f, float(double(stripe) * (6.0 / (16.0 / 9.0)))},
      {"7", kStandard, stripe},
  };
  for (const Case& c : cases) {
    ScopedFlag aspect("vk8_aspect_ratio", c.setting, "0");
    // InitViewProjection's view record.
    const uint32_t projection = Next(sizeof(DrawState));
    game::InitViewProjection(projection);
    EXPECT_EQ(rex::GuestRef<DrawState>(projection)->P1, c.single) << c.setting;
    // The frame's projections: the two-camera stripe is scaled.
    const uint32_t frame = View()->sets[View()->index & 1];
    auto f = rex::GuestRef<game::ViewFrame>(frame);
    for (uint32_t count : {1u, 2u}) {
      // The count has to be in the frame's settings before SetViewProjection runs, since the
      // expected entry depends on it: at 2.3889 one camera gives 2.3889 and two give about 4.7778.
      f->settings.viewCount = count;
      game::SetViewProjection(view_, 1, 1.0f, 2.0f, 3.0f);
      EXPECT_EQ(rex::GuestRef<game::ViewPendingState>(f->pending)->projections[1][1],
                count == 2 ? c.two_cameras : c.single)
          << c.setting << ", " << count << " cameras";
    }
    // The queue's projection (GetQueueAspectScale's site).
    const uint32_t context = NewDrawContext();
    const uint32_t slot = NewQueue(context);
    game::SetQueueProjection(slot, 0.75f, 0.5f, 1000.0f);
    // The draw state is reached through the big-endian guest pointer at offset 4 of the context.
    EXPECT_EQ(rex::GuestRef<DrawState>(ReadBE<uint32_t>(context + 4))->P1, c.single) << c.setting;
    Release(slot);
  }
}

// Fake sprite-group draws at the eleven addresses: each hands a batch of x
// values to the vertex calls, whose fakes keep what EndVertices draws.
class SqueezeTest : public vk8test::GuestMemoryTest {
 protected:
  // Every batch uses this one space. The largest, 20,000 vertices of 8 bytes, takes 160,000 bytes
  // of the 393,216 claimed in SetUp.
  static constexpr uint32_t kVertexSpace = 0x40400000;
  // The fakes record this value but never read through it, so SetUp claims no memory for it.
  static constexpr uint32_t kDevice = 0x40480000;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kVertexSpace, 0x60000);
    fakes_.Add(console::kBeginVerticesAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      begun_.push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32});
      ctx.r3.u64 = kVertexSpace;
    });
    // The x values are read from guest memory at the moment of this call, so a squeeze shows up
    // only if it was written before the call was passed on. Count and stride come from the
    // fixture, because the call itself carries just the device.
    fakes_.Add(console::kEndVerticesAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      ended_devices_.push_back(ctx.r3.u32);
      drawn_.clear();
      for (uint32_t i = 0; i < count_; ++i) drawn_.push_back(ReadBE<float>(kVertexSpace + i * stride_));
      drawn_y_ = ReadBE<float>(kVertexSpace + 4);
    });
    for (uint32_t address : Groups()) {
      fakes_.Add(address, [this](rex::PPCContext& ctx, uint8_t*) {
        // Taken before the batch is drawn, so the depth is recorded even when batch_ is false and
        // no vertices are written.
        depth_seen_ = vk8::ThisThreadWidescreenState().sprite_group_depth;
        if (batch_) Batch(ctx);
        ctx.r3.u64 = 0xABCD;
      });
    }
    // The hooks go in after the fakes they wrap. A test that replaces a fake later has to install
    // them again.
    vk8test::InstallRoutines(&vk8::RegisterWidescreenRoutines);
  }
  static std::vector<uint32_t> Groups() {
    std::vector<uint32_t> groups(std::begin(game::kDrawSpriteGroupAddresses), std::end(game::kDrawSpriteGroupAddresses));
    groups.insert(groups.end(), {game::kDrawSpriteGroupDAddress, game::kDrawSpriteGroupEAddress,
                                 game::kDrawSpriteGroupFAddress});
    return groups;
  }
  // What a draw does: reserve, write the x values (y = 0.25), draw.
  void Batch(rex::PPCContext& ctx) {
    const uint32_t space =
        rex::CallGuestWith<uint32_t>(ctx, console::kBeginVerticesAddress, kDevice, 5u, count_, stride_);
    for (uint32_t i = 0; i < count_; ++i) {
      // When the count exceeds the x values, the last one repeats: Draw({0.5f}, 8, 20000) writes
      // 0.5 into all 20,000 vertices. xs_ may be empty only with a count of 0, as back() needs an
      // element.
      WriteBE<float>(space + i * stride_, i < xs_.size() ? xs_[i] : xs_.back());
      WriteBE<float>(space + i * stride_ + 4, 0.25f);
    }
    rex::CallGuestWith(ctx, console::kEndVerticesAddress, kDevice);
  }
  // Draws the batch through group `group` (0 to 10); what EndVertices drew.
  std::vector<float> Draw(std::vector<float> xs, uint32_t stride = 16, uint32_t count = 0, uint32_t group = 0) {
    xs_ = std::move(xs);
    stride_ = stride;
    count_ = count != 0 ? count : uint32_t(xs_.size());
    batch_ = true;
    // Emptied first, so a draw that never reaches EndVertices returns an empty list instead of the
    // previous batch.
    drawn_.clear();
    EXPECT_EQ(rex::CallGuestWith<uint32_t>(ctx_, Groups()[group], 1u, 2u), 0xABCDu) << "the draw's result";
    batch_ = false;
    return drawn_;
  }
  // Multiplies in float, with the factor already rounded to float, so that the results can be
  // compared for equality.
  static std::vector<float> Times(const std::vector<float>& xs, float factor) {
    std::vector<float> out;
    for (float x : xs) out.push_back(x * factor);
    return out;
  }

  std::vector<std::vector<uint32_t>> begun_;
  std::vector<uint32_t> ended_devices_;
  std::vector<float> xs_, drawn_;
  float drawn_y_ = 0;
  uint32_t stride_ = 16, count_ = 0;
  bool batch_ = false;
  int32_t depth_seen_ = -1;
};

TEST_F(SqueezeTest, EveryWrappedDrawRunsInsideAScopeAndKeepsItsResult) {
  for (uint32_t address : Groups()) {
    // Reset for each address; otherwise the 1 left by the previous draw would pass for a draw that
    // never ran.
    depth_seen_ = -1;
    EXPECT_EQ(rex::CallGuestWith<uint32_t>(ctx_, address, 1u), 0xABCDu) << std::hex << address;
    EXPECT_EQ(depth_seen_, 1) << std::hex << address;
    EXPECT_EQ(vk8::ThisThreadWidescreenState().sprite_group_depth, 0);
  }
  // Scopes nest: a draw inside another's scope sees depth 2.
  fakes_.Add(game::kDrawSpriteGroupDAddress, [](rex::PPCContext& ctx, uint8_t*) {
    // This replacement records no depth itself, so the 2 expected below comes from the inner
    // group's fake, which runs inside both scopes.
    rex::CallGuestWith(ctx, game::kDrawSpriteGroupAddresses[0], 0u);
  });
  vk8test::InstallRoutines(&vk8::RegisterWidescreenRoutines);
  rex::CallGuestWith(ctx_, game::kDrawSpriteGroupDAddress, 0u);
  EXPECT_EQ(depth_seen_, 2);
}

TEST_F(SqueezeTest, TwoDIsSqueezedByTheRatioOfSixteenNinthsToTheAspect) {
  const std::vector<float> quad = {0.5f, 0.9f, 0.9f, 0.5f};
  struct Case {
    const char* setting;
    bool squeezed;
  };
  // 1.777778 lies just above 16/9 and is squeezed, while 1.7777777777777777 parses to the same
  // double as 16.0 / 9.0 and leaves the batch alone.
  const Case cases[] = {{"0", false},   {"0.5", false},    {"7", false},
                        {"2.3889", true}, {"1.777778", true}, {"1.7777777777777777", false}};
  for (const Case& c : cases) {
    ScopedFlag aspect("vk8_aspect_ratio", c.setting, "0");
    const float factor = float((16.0 / 9.0) / vk8::EffectiveAspect());
    for (uint32_t group = 0; group < Groups().size(); ++group) {
      EXPECT_EQ(Draw(quad, 16, 0, group), c.squeezed ? Times(quad, factor) : quad) << c.setting << ", group " << group;
    }
    EXPECT_EQ(drawn_y_, 0.25f) << "y is never touched";
  }
  ScopedFlag aspect("vk8_aspect_ratio", "2.3889", "0");
  // The worked example: 0.5 to 0.9 becomes about 0.372 to 0.670.
  const std::vector<float> drawn = Draw({0.5f, 0.9f});
  // The factor is (16/9) / 2.3889, about 0.7442, so 0.5 gives 0.3721 and 0.9 gives 0.6698.
  EXPECT_NEAR(drawn[0], 0.3721f, 1e-4f);
  EXPECT_NEAR(drawn[1], 0.6698f, 1e-4f);
  // Just above 16/9 the factor is almost 1, but it applies.
  ScopedFlag barely("vk8_aspect_ratio", "1.777778", "0");
  const std::vector<float> nearly = Draw({0.5f});
  // The factor is about 0.99999988, which float can still tell from 1, so 0.5 lands between the
  // two bounds.
  EXPECT_LT(nearly[0], 0.5f);
  EXPECT_GT(nearly[0], 0.4999998f);
  EXPECT_EQ(ended_devices_, std::vector<uint32_t>(ended_devices_.size(), kDevice)) << "EndVertices is always called";
}

TEST_F(SqueezeTest, BatchesTheSqueezeMustNotTouchAreDrawnUnchanged) {
  ScopedFlag aspect("vk8_aspect_ratio", "2.3889", "0");
  const float factor = float((16.0 / 9.0) / 2.3889);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The batch spans the whole width only from -0.97 to 0.97 on.
  EXPECT_EQ(Draw({-0.98f, 0.96f}), Times({-0.98f, 0.96f}, factor));
  // Reaching one edge is not enough: here the right side passes 0.97 but the left stops at -0.96,
  // so the batch is squeezed, like its mirror image above.
  EXPECT_EQ(Draw({-0.96f, 0.98f}), Times({-0.96f, 0.98f}, factor));
  EXPECT_EQ(Draw({-0.98f, 0.98f}), (std::vector<float>{-0.98f, 0.98f}));
  // The extremes count wherever they stand in the batch. Going by the first and last vertex would
  // see -1 to 0 and squeeze it.
  EXPECT_EQ(Draw({-1.0f, 1.0f, 0.0f}), (std::vector<float>{-1.0f, 1.0f, 0.0f}));
  // The limits themselves already count as the whole width.
  EXPECT_EQ(Draw({-0.97f, 0.97f}), (std::vector<float>{-0.97f, 0.97f}));
  // One value that is not finite: nothing is squeezed.
  EXPECT_EQ(Draw({0.5f, inf}), (std::vector<float>{0.5f, inf}));
  // Checked value by value, because NaN never equals itself. The finite values on both sides of it
  // must stay unscaled too.
  const std::vector<float> with_nan = Draw({0.5f, nan, 0.25f});
  EXPECT_EQ(with_nan[0], 0.5f);
  EXPECT_TRUE(std::isnan(with_nan[1]));
  EXPECT_EQ(with_nan[2], 0.25f);
  // Strides and counts outside 8 to 256 bytes and 1 to 16,384 vertices.
  EXPECT_EQ(Draw({0.5f}, 4), (std::vector<float>{0.5f}));
  EXPECT_EQ(Draw({0.5f}, 300), (std::vector<float>{0.5f}));
  // 8 and 256 bytes are inside the accepted range, as is the count of 16,384 below.
  EXPECT_EQ(Draw({0.5f}, 8), Times({0.5f}, factor));
  EXPECT_EQ(Draw({0.5f}, 256), Times({0.5f}, factor));
  EXPECT_EQ(Draw({0.5f}, 8, 20000), std::vector<float>(20000, 0.5f));
  EXPECT_EQ(Draw({0.5f}, 8, 16384), std::vector<float>(16384, 0.5f * factor));
  // Without vk8_hud_fix everything is stretched.
  ScopedFlag off("vk8_hud_fix", "false", "true");
  // The aspect is still 2.3889 here, so the flag alone stops the squeeze.
  EXPECT_EQ(Draw({0.5f, 0.9f}), (std::vector<float>{0.5f, 0.9f}));
}

TEST_F(SqueezeTest, VerticesOutsideEverySpriteGroupAreNotCaptured) {
  ScopedFlag aspect("vk8_aspect_ratio", "2.3889", "0");
  stride_ = 16;
  count_ = 2;
  xs_ = {0.5f, 0.9f};
  // Called directly rather than through a group's address, so the vertex calls run at depth 0.
  Batch(ctx_);
  EXPECT_EQ(drawn_, (std::vector<float>{0.5f, 0.9f}));
  // A BeginVertices outside and the EndVertices inside a scope: nothing was
  // captured, so nothing is squeezed.
  rex::CallGuestWith<uint32_t>(ctx_, console::kBeginVerticesAddress, kDevice, 5u, 2u, 16u);
  WriteBE<float>(kVertexSpace, 0.5f);
  // This fake only ends the batch, so EndVertices runs at depth 1 for vertices that were reserved
  // at depth 0.
  fakes_.Add(game::kDrawSpriteGroupEAddress, [](rex::PPCContext& ctx, uint8_t*) {
    rex::CallGuestWith(ctx, console::kEndVerticesAddress, kDevice);
  });
  vk8test::InstallRoutines(&vk8::RegisterWidescreenRoutines);
  rex::CallGuestWith(ctx_, game::kDrawSpriteGroupEAddress, 0u);
  // A squeeze would have left about 0.372 here.
  EXPECT_EQ(drawn_[0], 0.5f);
  // BeginVertices gets its arguments as they were and returns its space.
  EXPECT_EQ(begun_.back(), (std::vector<uint32_t>{kDevice, 5, 2, 16}));
}

}  // namespace
