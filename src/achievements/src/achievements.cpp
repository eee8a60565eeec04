#include "vk8/achievements/achievements.h"

#include "rex/runtime.h"
#include "rex/system/kernel_state.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace vk8 {
namespace {

struct Achievements {
  std::function<AppParts()> parts;
  std::unique_ptr<rex::ui::ImGuiDialog> list;
};

Achievements& State() {
  static Achievements state;
  return state;
}

}  // namespace

void InstallAchievements(std::function<AppParts()> parts) {
  State().parts = std::move(parts);
  SetAchievementsAction(ShowAchievementList);
}

void UninstallAchievements() {
  auto& state = State();
  state.list.reset();
  state.parts = nullptr;
}

void ShowAchievementList() {
  auto& state = State();
  if (state.list) {
    state.list.reset();
    return;
  }
  if (!state.parts) return;
  AppParts parts = state.parts();
  if (!parts.imgui_drawer || !parts.runtime || !parts.runtime->kernel_state()) return;
  state.list = std::make_unique<rex::ui::AchievementsOverlayDialog>(
      parts.imgui_drawer, parts.immediate_drawer, parts.runtime, parts.runtime->kernel_state()->achievement_manager());
}

rex::ui::ImGuiDialog* OpenAchievementList() { return State().list.get(); }

std::unique_ptr<rex::ui::ImGuiDialog> CreatePopupDialog(rex::ui::ImGuiDrawer* drawer) {
  if (!drawer) return nullptr;
  return std::make_unique<Popup>(drawer);
}

}  // namespace vk8
