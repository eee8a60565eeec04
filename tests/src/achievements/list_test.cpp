// The achievements list drawn by the overlay layer on a window of its own,
// with a clock moved by hand: its totals and progress bar, its scrolling by
// keys, controllers and the scroll position, and what closes it.
#include "vk8/achievements/achievements.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "achievements_fixture.h"
#include "guest_test.h"
#include "host_test.h"
#include "overlay_window.h"
#include "rex/cvar.h"
#include "rex/runtime.h"
#include "rex/system/achievement_manager.h"
#include "rex/system/kernel_state.h"
#include "vk8/overlay_keys/overlay_keys.h"
#include "vk8/quit_prompt/quit_prompt.h"

namespace {

constexpr uint64_t kListNsPerMs = 1'000'000;
constexpr ImU32 kAccent = IM_COL32(191, 245, 46, 255);
constexpr float kRow = 84;  // at 720 lines

class ListTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    ASSERT_TRUE(overlay_.ok());
    runtime_ = vk8test::AchievementsRuntime(dir_.path());
    vk8::AttachOverlayKeys(&overlay_.window(), &overlay_.context());
    vk8::InstallAchievements(
        [this] { return vk8::AppParts{&overlay_.drawer(), &overlay_.immediate(), runtime_.get()}; });
  }
  void TearDown() override {
    vk8::UninstallQuitPrompt();
    vk8::UninstallAchievements();
    vk8::DetachOverlayKeys();
    for (uint32_t user = 0; user < 4; ++user) vk8::OverlaySeesPad(user, 0, 0, 0);
    rex::cvar::SetFlag("vk8_quit_key", "Escape");
    runtime_.reset();
    GuestMemoryTest::TearDown();
  }
  // `count` achievements from id 1 on; `online` of them the online-only
  // ids 2 and 13.
  void PutAchievements(uint32_t count) {
    std::vector<rex::system::AchievementInfo> list;
    for (uint32_t id = 1; id <= count; ++id)
      list.push_back({id, "Achievement " + std::to_string(id), "Done", "Do it", id, 10 * id, 8});
    const std::vector<uint8_t> block = rex::system::BuildTitleData(list, {});
    WriteBytes(rex::system::kTitleDataAddress, block.data(), block.size());
  }
  void AdvanceMs(uint64_t ms) { clock_.Advance(ms * kListNsPerMs); }
  void Paint() { overlay_.Paint(); }
  void Key(SDL_Scancode key, bool repeat = false) { vk8test::KeyDown(overlay_.window(), key, repeat); }

  ImGuiWindow* Find(const char* prefix) {
    ImGuiContext* context = overlay_.drawer().imgui_context();
    for (ImGuiWindow* window : context->Windows)
      if (std::string(window->Name).rfind(prefix, 0) == 0 && window->Active) return window;
    return nullptr;
  }
  ImGuiWindow* ListWindow() { return Find("##vk8_achievements"); }
  ImGuiWindow* Rows() { return Find("##vk8_achievements/##rows"); }
  // The rows' scroll position once it came within half a pixel of
  // `expected` (it eases there with Dear ImGui's frame times), or where it
  // is after many frames.
  float ScrollTowards(float expected) {
    float at = -1;
    for (int frame = 0; frame < 20000; ++frame) {
      Paint();
      ImGuiWindow* rows = Rows();
      if (!rows) return -1;
      at = rows->Scroll.y;
      if (frame > 2 && std::fabs(at - expected) <= 0.5f) break;
    }
    // It stays there: a position passed on the way to another would move on
    // by most of a row in these frames.
    for (int frame = 0; frame < 60; ++frame) Paint();
    return Rows() ? Rows()->Scroll.y : -1;
  }
  // The accent-coloured extent within the progress bar's lines.
  float ProgressWidth() {
    ImGuiWindow* window = ListWindow();
    if (!window) return -1;
    const float top = window->Pos.y + 84, bottom = window->Pos.y + 90;
    float left = 1e9f, right = -1e9f;
    for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
      if (v.col != kAccent || v.pos.y < top - 1 || v.pos.y > bottom + 1) continue;
      left = std::min(left, v.pos.x);
      right = std::max(right, v.pos.x);
    }
    return right < left ? 0 : right - left;
  }

  vk8test::OverlayWindow overlay_{1280, 720};
  vk8test::TestClock clock_{1'000'000'000, 50'000 * kListNsPerMs};
  vk8test::LogCapture log_;
  vk8test::TempDir dir_;
  std::unique_ptr<rex::Runtime> runtime_;
};

TEST_F(ListTest, TheTotalsLeaveTheOnlineOnlyOnesOutAndTheRowsComeAsSoonAsThereAreAny) {
  vk8::ShowAchievementList();
  ASSERT_NE(vk8::OpenAchievementList(), nullptr);
  EXPECT_TRUE(log_.Contains("core|info|[achievements] list opened"));
  EXPECT_TRUE(vk8::OverlayIsOpen());
  Paint();
  ASSERT_NE(ListWindow(), nullptr);
  // 820 x 620 at 720 lines, centred.
  EXPECT_NEAR(ListWindow()->Size.x, 820, 0.5);
  EXPECT_NEAR(ListWindow()->Size.y, 620, 0.5);
  EXPECT_EQ(ProgressWidth(), 0) << "0 of 0: an empty bar";
  // Achievements 1 to 4: 2 is online only; 1 and 2 unlocked: 1 of 3.
  PutAchievements(4);
  rex::system::AchievementManager& manager = *runtime_->kernel_state()->achievement_manager();
  manager.UnlockById(1);
  manager.UnlockById(2);
  Paint();
  const float content = 820 - 60;
  EXPECT_NEAR(ProgressWidth(), content / 3, 1.5) << "at once, not half a second later";
  manager.UnlockById(3);
  Paint();
  EXPECT_NEAR(ProgressWidth(), content / 3, 1.5) << "rows are rebuilt every half second";
  AdvanceMs(501);
  Paint();
  EXPECT_NEAR(ProgressWidth(), 2 * content / 3, 1.5);
}

TEST_F(ListTest, KeysAndTheControllerScrollByRowsAndTheScrollPositionIsFollowed) {
  PutAchievements(30);  // online-only 2 and 13..22, 24, 25: their header too
  vk8::ShowAchievementList();
  Paint();
  AdvanceMs(300);
  const float limit = 30 * kRow + 58 - (620 - 104 - 46);
  Key(SDL_SCANCODE_DOWN);
  EXPECT_NEAR(ScrollTowards(kRow), kRow, 0.5);
  Key(SDL_SCANCODE_PAGEDOWN);
  Key(SDL_SCANCODE_UP);
  EXPECT_NEAR(ScrollTowards(4 * kRow), 4 * kRow, 0.5);
  // An auto-repeat within 70 ms of the last step is dropped.
  Key(SDL_SCANCODE_DOWN, true);
  EXPECT_NEAR(ScrollTowards(4 * kRow), 4 * kRow, 0.5);
  AdvanceMs(70);
  Key(SDL_SCANCODE_DOWN, true);
  EXPECT_NEAR(ScrollTowards(5 * kRow), 5 * kRow, 0.5);
  // Home then End in one frame: the end.
  Key(SDL_SCANCODE_HOME);
  Key(SDL_SCANCODE_END);
  EXPECT_NEAR(ScrollTowards(limit), limit, 0.5);
  Key(SDL_SCANCODE_HOME);
  EXPECT_NEAR(ScrollTowards(0), 0, 0.5);
  // Held d-pad down: a row at once, then after 0.4 s one every 70 ms.
  vk8::OverlaySeesPad(0, vk8::pad::kDpadDown, 0, 0);
  Paint();
  for (uint64_t ms : {400, 1, 69, 2}) {
    AdvanceMs(ms);
    vk8::OverlaySeesPad(0, vk8::pad::kDpadDown, 0, 0);
    Paint();
  }
  vk8::OverlaySeesPad(0, 0, 0, 0);
  EXPECT_NEAR(ScrollTowards(3 * kRow), 3 * kRow, 0.5);
  // The stick held down does the same.
  vk8::OverlaySeesPad(0, 0, 0, -30000);
  EXPECT_NEAR(ScrollTowards(4 * kRow), 4 * kRow, 0.5);
  vk8::OverlaySeesPad(0, 0, 0, 0);
  // The scroll bar (or the wheel) moved it: the next step starts there.
  Rows()->Scroll.y = 1000;
  Rows()->ScrollTarget.y = FLT_MAX;
  Paint();
  Key(SDL_SCANCODE_DOWN);
  EXPECT_NEAR(ScrollTowards(1000 + kRow), 1000 + kRow, 0.5);
}

TEST_F(ListTest, WhatClosesItAndWhenItListens) {
  PutAchievements(3);
  struct Case {
    std::string quit_key;
    SDL_Scancode key;
    uint32_t pad;
    bool closes;
  };
  const Case cases[] = {
      {"Escape", SDL_SCANCODE_ESCAPE, 0, true},      {"F10", SDL_SCANCODE_ESCAPE, 0, false},
      {"F10", SDL_SCANCODE_F10, 0, true},            {"Escape", SDL_SCANCODE_F7, 0, true},
      {"Escape", SDL_SCANCODE_BACKSPACE, 0, true},   {"Escape", SDL_SCANCODE_Y, 0, true},
      {"Escape", SDL_SCANCODE_RETURN, 0, false},     {"Escape", SDL_SCANCODE_UNKNOWN, vk8::pad::kB, true},
      {"Escape", SDL_SCANCODE_UNKNOWN, vk8::pad::kY, true},
      {"Escape", SDL_SCANCODE_UNKNOWN, vk8::pad::kBack, true},
      {"Escape", SDL_SCANCODE_UNKNOWN, vk8::pad::kA, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_quit_key", c.quit_key));
    vk8::ShowAchievementList();
    ASSERT_NE(vk8::OpenAchievementList(), nullptr);
    Paint();
    // Nothing counts in the first 300 ms.
    if (c.key != SDL_SCANCODE_UNKNOWN) Key(c.key);
    if (c.pad) vk8::OverlaySeesPad(0, c.pad, 0, 0);
    Paint();
    Paint();
    EXPECT_NE(vk8::OpenAchievementList(), nullptr) << c.key;
    vk8::OverlaySeesPad(0, 0, 0, 0);
    AdvanceMs(300);
    if (c.key != SDL_SCANCODE_UNKNOWN) Key(c.key);
    if (c.pad) vk8::OverlaySeesPad(0, c.pad, 0, 0);
    Paint();
    Paint();
    EXPECT_EQ(vk8::OpenAchievementList() == nullptr, c.closes) << c.quit_key << " " << c.key << " " << c.pad;
    EXPECT_EQ(vk8::OverlayIsOpen(), !c.closes);
    vk8::UninstallAchievements();
    vk8::InstallAchievements(
        [this] { return vk8::AppParts{&overlay_.drawer(), &overlay_.immediate(), runtime_.get()}; });
    vk8::OverlaySeesPad(0, 0, 0, 0);
    EXPECT_FALSE(vk8::OverlayIsOpen());
  }
}

TEST_F(ListTest, OpenedFromTheQuitPromptItTakesInputAtOnce) {
  PutAchievements(3);
  vk8::InstallQuitPrompt(&overlay_.drawer());
  Key(SDL_SCANCODE_ESCAPE);
  ASSERT_NE(vk8::OpenQuitPrompt(), nullptr);
  AdvanceMs(300);
  Key(SDL_SCANCODE_Y);
  Paint();
  EXPECT_TRUE(log_.Contains("core|info|[quit] on to the achievements list"));
  ASSERT_NE(vk8::OpenAchievementList(), nullptr);
  EXPECT_TRUE(vk8::OverlayIsOpen()) << "the count never went back to 0";
  Paint();
  EXPECT_EQ(vk8::OpenQuitPrompt(), nullptr);
  EXPECT_TRUE(vk8::OverlayIsOpen());
  // No second dead time: B closes it in the next frame.
  vk8::OverlaySeesPad(0, vk8::pad::kB, 0, 0);
  Paint();
  Paint();
  EXPECT_EQ(vk8::OpenAchievementList(), nullptr);
  EXPECT_FALSE(vk8::OverlayIsOpen());
  EXPECT_TRUE(vk8::OverlaySeesPad(0, vk8::pad::kB, 0, 0)) << "B still down stays hidden from the game";
}

}  // namespace
