// The game's application: the framework's application named "vk8_zareda"
// with the game's image-info record and the game's host modules plugged in
// (overlay keys, quit prompt, achievements list and unlock pop-up, content
// installer, frame statistics).
#pragma once

#include <memory>

#include "rex/rex_app.h"
#include "vk8/achievements/achievements.h"

namespace vk8 {

class Vk8ZaredaApp final : public rex::ReXApp {
 public:
  using ReXApp::ReXApp;
  // Forgets the achievement writes' way to the runtime that goes with it.
  ~Vk8ZaredaApp() override;

 protected:
  void OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) override;
  void RemoveGameDialogs() override;
  // None: the framework's achievements overlay never opens here; the game's
  // own list comes with its key.
  std::unique_ptr<rex::ui::ImGuiDialog> CreateAchievementsOverlay() override { return nullptr; }
  // The game's unlock pop-up (CreateUnlockPopup).
  std::unique_ptr<rex::ui::ImGuiDialog> CreateToastDialog() override { return CreateUnlockPopup(); }
  // In install mode: installs the requested content and closes the window
  // (exit code 0) without starting the game. Otherwise brings in the DLC
  // folder, writes the installed-content list, sets the frame statistics and
  // launches the game.
  void LaunchModule() override;
  // The kernel's set-up also hands the kernel state the console's content
  // store as its content manager (the content installer uses it).
  void ConfigureRuntime(rex::RuntimeConfig& config) override;

 private:
  // The unlock pop-up on the ImGui drawer; none without one.
  std::unique_ptr<rex::ui::ImGuiDialog> CreateUnlockPopup();
  // Asks the window to close when it exists and is open.
  void CloseWindowTask();
  // The application's ImGui drawer, immediate drawer and runtime, read at
  // each call, so the achievements list sees the runtime made later.
  AppParts AppPartsProvider();
};

// The game's image-info record: its image layout and function table.
rex::PPCImageInfo GameImageInfo();
// Makes the application for a context.
std::unique_ptr<rex::ui::WindowedApp> CreateVk8ZaredaApp(rex::ui::WindowedAppContext& context);
// The application factory the program entry is run with.
rex::ui::WindowedAppFactory ApplicationFactory();

}  // namespace vk8
