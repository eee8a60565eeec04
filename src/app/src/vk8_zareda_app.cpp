#include "vk8/app/vk8_zareda_app.h"

#include "console/achievement_writes.h"
#include "console/content.h"
#include "console/d3d.h"
#include "console/online_service.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/image_data/image_data.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/runtime.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "vk8/app/guest_function_table.h"
#include "vk8/dlc_install/dlc_install.h"
#include "vk8/frame_stats/frame_stats.h"
#include "vk8/overlay_keys/overlay_keys.h"
#include "vk8/quit_prompt/quit_prompt.h"

namespace vk8 {

namespace {

// Vertical blanks a second of the console's display.
constexpr uint32_t kConsoleVerticalBlankRate = 60;

rex::cvar::Flag<bool> g_demo{false};
rex::cvar::FlagRegistrar g_demo_flag = rex::RegisterHostFlag(g_demo.Entry(
    "vk8_demo", "Input",
    "The scripted demo, for tests and headless runs: a scripted pad presses through the menus and the automatic "
    "driver drives the player cars; a key pressed in the focused window hands the pad to the player"));

}  // namespace

Vk8ZaredaApp::~Vk8ZaredaApp() { console::SetAchievementUnlockSink(nullptr); }

void Vk8ZaredaApp::OnCreateDialogs(rex::ui::ImGuiDrawer* drawer) {
  AttachOverlayKeys(window(), &app_context());
  InstallQuitPrompt(drawer);
  InstallAchievements([this] { return AppPartsProvider(); });
}

AppParts Vk8ZaredaApp::AppPartsProvider() { return AppParts{imgui_drawer(), immediate_drawer(), runtime()}; }

void Vk8ZaredaApp::RemoveGameDialogs() {
  UninstallAchievements();
  UninstallQuitPrompt();
  DetachOverlayKeys();
}

std::unique_ptr<rex::ui::ImGuiDialog> Vk8ZaredaApp::CreateUnlockPopup() { return MakeUnlockPopup(imgui_drawer()); }

void Vk8ZaredaApp::CloseWindowTask() {
  if (window() && window()->state() == rex::ui::WindowState::kOpen) window()->RequestClose();
}

void Vk8ZaredaApp::ConfigureRuntime(rex::RuntimeConfig& config) {
  config.kernel_init = [init = std::move(config.kernel_init)](rex::Runtime* runtime,
                                                              rex::system::KernelState* kernel_state) {
    if (init) init(runtime, kernel_state);
    kernel_state->set_content_manager(console::MakeContentManager());
    // The game's achievement writes unlock in the runtime's manager.
    console::SetAchievementUnlockSink(
        [kernel_state](uint32_t id) { kernel_state->achievement_manager()->UnlockById(id); });
  };
}

void Vk8ZaredaApp::LaunchModule() {
  if (InstallModeRequested()) {
    InstallRequestedContent(runtime());
    app_context().CallInUIThreadDeferred([this] { CloseWindowTask(); });
    return;
  }
  ForgetHostOverrideLogs();
  AddContentFromDlcFolder(runtime());
  WriteInstalledContentList(runtime());
  // The game's frames go out on the console display's vertical blank: its
  // render thread's presents, and through the hand-over its main loop, keep
  // to 60 frames a second.
  console::SetVerticalBlankRate(kConsoleVerticalBlankRate);
  SetFrameStatsProvider(FrameStatsProvider());
  // The online service signs the player in online before the game starts.
  console::OpenOnlineService();
  game::SetScriptedPlay(g_demo.Get());
  ReXApp::LaunchModule();
}

rex::PPCImageInfo GameImageInfo() { return rex::GuestImageInfo(GuestFunctionTable().data()); }

std::unique_ptr<rex::ui::WindowedApp> CreateVk8ZaredaApp(rex::ui::WindowedAppContext& context) {
  rex::Runtime::SetImageDataWriter(&game::WriteImageData);
  return std::make_unique<Vk8ZaredaApp>(context, "vk8_zareda", GameImageInfo(), "");
}

rex::ui::WindowedAppFactory ApplicationFactory() { return CreateVk8ZaredaApp; }

}  // namespace vk8
