// The game's achievements list, opened by the achievements key, and its
// unlock pop-up.
#pragma once

#include <functional>
#include <memory>

#include "rex/ui/overlay_dialogs.h"

namespace rex {
class Runtime;
}

namespace vk8 {

// The application's parts the module works with, as they are now.
struct AppParts {
  rex::ui::ImGuiDrawer* imgui_drawer = nullptr;
  rex::ui::ImmediateDrawer* immediate_drawer = nullptr;
  rex::Runtime* runtime = nullptr;
};

// Keeps the function (called whenever the module needs the parts) and
// installs the achievements-key action, which shows the list.
void InstallAchievements(std::function<AppParts()> parts);
// Closes the list and drops the function.
void UninstallAchievements();
// Opens the list of unlocked achievements, or closes it when it is open.
// Nothing opens without a drawer or a runtime.
void ShowAchievementList();
// The open list, or null.
rex::ui::ImGuiDialog* OpenAchievementList();

// The unlock pop-up: shows each achievement notice it is given for a few
// seconds.
class Popup final : public rex::ui::AchievementToastDialog {
 public:
  explicit Popup(rex::ui::ImGuiDrawer* drawer) : AchievementToastDialog(drawer, nullptr, nullptr) {}
};

// A new pop-up on the drawer; null without a drawer.
std::unique_ptr<rex::ui::ImGuiDialog> CreatePopupDialog(rex::ui::ImGuiDrawer* drawer);

}  // namespace vk8
