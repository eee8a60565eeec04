// The unlock pop-up drawn by the overlay layer on a window of its own, with a
// clock moved by hand: its fade and slide, one notice after the other with a
// sound each, the preview, and its size on small displays.
#include "vk8/achievements/achievements.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "achievements_fixture.h"
#include "guest_test.h"
#include "host_test.h"
#include "image_files.h"
#include "overlay_window.h"
#include "rex/cvar.h"
#include "rex/runtime.h"
#include "rex/system/achievement_manager.h"
#include "rex/system/kernel_state.h"

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;

// The pop-up's panel in the last frame: its top, height and alpha.
struct Panel {
  float top = 0, height = 0;
  int alpha = 0;
};

class PopupTest : public vk8test::GuestMemoryTest {
 protected:
  explicit PopupTest(uint32_t height = 720) : overlay_(height * 16 / 9, height) {}
  void SetUp() override {
    GuestMemoryTest::SetUp();
    ASSERT_TRUE(overlay_.ok());
    runtime_ = vk8test::AchievementsRuntime(dir_.path());
    const std::vector<uint8_t> block = rex::system::BuildTitleData(
        {{5, "Clean lap", "A lap without a touch", "Drive a clean lap", 5, 15, 8},
         {6, "Slipstream", "Overtook", "Overtake", 6, 10, 8},
         {7, "Hidden", "Found it", "Find it", 7, 25, 0}},
        {});
    WriteBytes(rex::system::kTitleDataAddress, block.data(), block.size());
    vk8::InstallAchievements(
        [this] { return vk8::AppParts{&overlay_.drawer(), &overlay_.immediate(), runtime_.get()}; });
    popup_ = vk8::MakeUnlockPopup(&overlay_.drawer());
    ASSERT_NE(popup_, nullptr);
  }
  void TearDown() override {
    rex::cvar::SetFlag("vk8_preview_achievement", "0");
    popup_.reset();
    vk8::UninstallAchievements();
    runtime_.reset();
    GuestMemoryTest::TearDown();
  }

  void AdvanceMs(uint64_t ms) { clock_.Advance(ms * kNsPerMs); }
  void Paint() { overlay_.Paint(); }
  // The vertices of the foreground list in the colour of the panel.
  std::optional<Panel> DrawnPanel() {
    std::optional<Panel> panel;
    float top = 1e9f, bottom = -1e9f;
    if (ImDrawData* data = overlay_.DrawData()) {
      for (int i = 0; i < data->CmdListsCount; ++i) {
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) {
          // The panel's colour; its anti-aliased edge fades to nothing.
          if ((v.col & ~IM_COL32_A_MASK) != IM_COL32(22, 25, 29, 0) || (v.col & IM_COL32_A_MASK) == 0) continue;
          if (!panel) panel = Panel{};
          panel->alpha = std::max(panel->alpha, int(v.col >> IM_COL32_A_SHIFT));
          top = std::min(top, v.pos.y);
          bottom = std::max(bottom, v.pos.y);
        }
      }
    }
    if (panel) {
      panel->top = top;
      panel->height = bottom - top;
    }
    return panel;
  }
  size_t Sounds() const {
    size_t n = 0;
    for (const std::string& line : log_.Lines()) n += line.find("no achievement.wav found") != std::string::npos;
    return n;
  }
  rex::system::AchievementManager& Manager() { return *runtime_->kernel_state()->achievement_manager(); }

  vk8test::OverlayWindow overlay_;
  vk8test::TestClock clock_{1'000'000'000, 50'000 * kNsPerMs};
  vk8test::LogCapture log_;
  vk8test::TempDir dir_;
  std::unique_ptr<rex::Runtime> runtime_;
  std::unique_ptr<rex::ui::AchievementNotificationDialog> popup_;
};

TEST_F(PopupTest, ItFadesAndSlidesInStaysAndFadesOut) {
  popup_->Notify({5, "Clean lap", ""});
  // Unit 1 at 720 lines: the panel is 80 high, 92 above the bottom when
  // still, 36 lower at the start.
  struct Step {
    uint64_t at_ms;
    std::optional<int> alpha;
    float top;
  };
  // Alpha 0 draws nothing.
  const Step steps[] = {{0, std::nullopt, 0},       {30, 24, 548 + 29.16f}, {150, 120, 548 + 9},
                        {300, 240, 548},            {5300, 240, 548},       {5525, 120, 548},
                        {5749, std::nullopt, 0},    {5750, std::nullopt, 0}};
  uint64_t at = 0;
  for (const Step& step : steps) {
    AdvanceMs(step.at_ms - at);
    at = step.at_ms;
    Paint();
    const std::optional<Panel> panel = DrawnPanel();
    ASSERT_EQ(panel.has_value(), step.alpha.has_value()) << step.at_ms;
    if (!panel) continue;
    EXPECT_NEAR(panel->alpha, *step.alpha, 1) << step.at_ms;
    // The filled shape's inner edge lies half a pixel inside (anti-aliasing).
    EXPECT_NEAR(panel->top, step.top + 0.5f, 0.25) << step.at_ms;
    EXPECT_NEAR(panel->height, 80 - 1, 0.25) << step.at_ms;
  }
  EXPECT_EQ(Sounds(), 1u) << "the sound at the start";
}

TEST_F(PopupTest, NoticesOfOneFrameShowOneAfterTheOtherEachWithItsSound) {
  Manager().UnlockById(5);
  Manager().UnlockById(6);
  Manager().UnlockById(7);
  Paint();  // the first starts
  EXPECT_EQ(Sounds(), 0u) << "the runtime's notices reach the pop-up through the shell";
  for (uint32_t id : {5u, 6u, 7u}) popup_->Notify({id, "", ""});
  Paint();  // the first starts, not seen yet
  EXPECT_EQ(Sounds(), 1u);
  for (size_t shown = 1; shown <= 3; ++shown) {
    AdvanceMs(300);
    Paint();
    EXPECT_TRUE(DrawnPanel().has_value()) << shown;
    AdvanceMs(5400);
    Paint();
    EXPECT_TRUE(DrawnPanel().has_value()) << shown;
    EXPECT_EQ(Sounds(), shown) << "one sound a notice, at its start";
    AdvanceMs(50);
    Paint();
    EXPECT_FALSE(DrawnPanel().has_value()) << "a frame between two";
    Paint();  // the next starts
    EXPECT_EQ(Sounds(), std::min<size_t>(shown + 1, 3));
  }
  AdvanceMs(300);
  Paint();
  EXPECT_FALSE(DrawnPanel().has_value()) << "all three shown";
}

TEST_F(PopupTest, ThePreviewShowsOnceALittleMoreThanSixSecondsAfterTheFirstTick) {
  struct Case {
    const char* value;
    bool shows;
  };
  for (const Case& c : {Case{"5", true}, Case{"99", false}, Case{"0", false}, Case{"-5", false}}) {
    // A fresh runtime starts the count again.
    runtime_ = vk8test::AchievementsRuntime(dir_.path());
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_preview_achievement", c.value));
    log_.Clear();
    Paint();
    AdvanceMs(6000);
    Paint();
    EXPECT_FALSE(DrawnPanel().has_value()) << c.value;
    AdvanceMs(1);
    Paint();
    AdvanceMs(300);
    Paint();
    EXPECT_EQ(DrawnPanel().has_value(), c.shows) << c.value;
    EXPECT_EQ(log_.Contains("core|info|[achievements] showing the pop-up for Clean lap as a preview"), c.shows);
    EXPECT_EQ(log_.Contains("as a preview"), c.shows) << "nothing said for " << c.value;
    AdvanceMs(10'000);
    Paint();
    Paint();
    EXPECT_FALSE(DrawnPanel().has_value()) << "once";
    EXPECT_FALSE(Manager().IsUnlocked(5)) << "nothing is unlocked";
  }
}

TEST_F(PopupTest, TheIconComesFromTheTitleDataAndABadPngShowsThePlaceholder) {
  // Achievement 5's image a real PNG, 6's one with the signature and
  // nothing a PNG reader can use.
  std::vector<uint8_t> argb(16 * 16 * 4, 0xFF);
  std::vector<uint8_t> bad = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> block = rex::system::BuildTitleData(
      {{5, "Clean lap", "", "", 5, 15, 8}, {6, "Slipstream", "", "", 6, 10, 8}},
      {{5, vk8test::EncodePng(16, 16, argb)}, {6, bad}});
  WriteBytes(rex::system::kTitleDataAddress, block.data(), block.size());
  for (uint32_t id : {5u, 6u}) {
    popup_->Notify({id, "", ""});
    Paint();
    AdvanceMs(1000);
    Paint();
    bool image = false, placeholder = false;
    if (ImDrawData* data = overlay_.DrawData()) {
      for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* list = data->CmdLists[i];
        // The font's texture draws the shapes and texts; another one is the icon.
        for (const ImDrawCmd& cmd : list->CmdBuffer)
          if (cmd.ElemCount > 0 && cmd.TextureId != list->CmdBuffer[0].TextureId) image = true;
        for (const ImDrawVert& v : list->VtxBuffer)
          if (v.col == IM_COL32(52, 58, 64, 255)) placeholder = true;
      }
    }
    EXPECT_EQ(image, id == 5) << id;
    EXPECT_EQ(placeholder, id == 6) << id;
    AdvanceMs(5000);
    Paint();
  }
}

class SmallDisplayPopupTest : public PopupTest {
 protected:
  SmallDisplayPopupTest() : PopupTest(360) {}
};

TEST_F(SmallDisplayPopupTest, TheLayoutKeepsTheSizeOfA480LineDisplay) {
  popup_->Notify({5, "Clean lap", ""});
  Paint();
  AdvanceMs(1000);
  Paint();
  const std::optional<Panel> panel = DrawnPanel();
  ASSERT_TRUE(panel.has_value());
  const float m = 480.0f / 720.0f;
  EXPECT_NEAR(panel->height, 80 * m - 1, 0.25);
  EXPECT_NEAR(panel->top, 360 - 172 * m + 0.5f, 0.25);
}

}  // namespace
