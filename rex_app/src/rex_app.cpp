/*
 * Takes a game from program start to exit: resolves paths and settings, starts logging, opens the
 * window and overlays, builds the runtime, then resumes the guest thread and waits for it on a
 * separate thread. OnInitialize runs these steps in order; when ResolvePathConfig returns nothing,
 * the runtime and the launch are left to the resume callback. Window, dialogs and drawers belong
 * to the UI thread, so the waiter thread posts its work there. The atomics closing_ and
 * guest_exited_ tell the waiter and OnDestroy how far the shutdown has come. Closing the window
 * ends the process directly instead of leaving through the message loop.
 */
#include "rex/rex_app.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <spdlog/logger.h>

#include "rex/audio/audio_system.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/graphics/graphics_system.h"
#include "rex/host_flags.h"
#include "rex/input/input_system.h"
#include "rex/kernel/kernel.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/runtime_flags.h"
#include "rex/status.h"
#include "rex/system/gpu_plugin.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/key_binds.h"
#include "rex/ui/sdl_windowed_app_context.h"

// Logs with the caller's source location.
#define REX_LOG(lvl, ...) \
  CoreLog()->log(spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, spdlog::level::lvl, __VA_ARGS__)

namespace rex {
namespace {

// The category is registered on the first call only, while the logger is looked up on each call,
// so no logger pointer is kept across InitLogging.
spdlog::logger* CoreLog() {
  static const LogCategoryId id = RegisterLogCategory("core");
  return GetLoggerRaw(id);
}

// Logs the message as an error and shows it in an error box.
void ReportError(const std::string& message) {
  REX_LOG(err, "{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, message);
}

// Logs the message as an error and shows it in an error box with the
// explanation (logged already) below it.
void ReportError(const std::string& message, const std::string& explanation) {
  REX_LOG(err, "{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError,
                       explanation.empty() ? message : fmt::format("{}\n\n{}", message, explanation));
}

// Whether the settings file is there. A missing file or a path that cannot
// lead to one counts as absent; any other failure of the query is thrown.
bool SettingsFileExists(const std::filesystem::path& path) {
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  // A plainly missing file gives false with ec clear and returns here. The list below serves
  // errors that leave the status unknown, such as a name that is too long.
  if (!ec) return exists;
  using std::errc;
  for (errc absent : {errc::no_such_file_or_directory, errc::not_a_directory, errc::filename_too_long,
                      errc::too_many_symbolic_link_levels, errc::invalid_argument}) {
    if (ec == absent) return false;
  }
  throw std::filesystem::filesystem_error("The settings file could not be looked up", path, ec);
}

constexpr const char* kEntryImagePath = "game:\\default.xex";
constexpr const char* kTitleSuffix = " [rexglue-v0.10.0.100-Release]";
constexpr const char* kBindNames[] = {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"};

// std::_Exit runs no destructors and no atexit handlers, so whatever must reach the disk has to be
// flushed before the call. A replacement may return, and then the callers carry on after it.
void (*g_hard_exit)(int) = &std::_Exit;

// The host file an entry image path names under the game data root: the
// "game:\" or "d:\" prefix goes, backslashes become slashes.
std::filesystem::path EntryImageHostPath(const std::filesystem::path& game_data_root, std::string_view path) {
  // The prefixes are matched case-sensitively, and a path with neither is taken as relative to the
  // root. For example "game:\sub\a.xex" loses six characters and ends as sub/a.xex under the root.
  if (path.size() > 5 && path.starts_with("game:\\")) {
    path.remove_prefix(6);
  } else if (path.starts_with("d:\\")) {
    path.remove_prefix(3);
  }
  std::string relative(path);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // Always under the root, even for a path that starts with a slash.
  relative.erase(0, relative.find_first_not_of('/'));
  // An absolute right operand would replace the root, hence the erase above. If only slashes were
  // left, the string is now empty and the result names the root itself, which IsExistingFile turns
  // down as a folder.
  return game_data_root / relative;
}

// The error code only keeps the query from throwing: a query that yields no status leaves the type
// none, which exists counts as absent. Links are followed, so a link to a folder is no file
// either.
bool IsExistingFile(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

// Null puts std::_Exit back, so the pointer can be called without a check.
void SetHardExitForTesting(void (*hard_exit)(int exit_code)) { g_hard_exit = hard_exit ? hard_exit : &std::_Exit; }

// Shared by the application and the notification callback, each with its own reference, so it
// lasts until both have let go. The dialog is not owned; once the callback is registered, the
// pointer is used under the mutex only.
struct ReXApp::ToastGate {
  std::mutex mutex;
  ui::ImGuiDialog* dialog = nullptr;  // none once closed
};

ReXApp::ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
               std::string description)
    : WindowedApp(app_context, std::move(name), std::move(description)), image_info_(image_info) {}

ReXApp::~ReXApp() {
  // The callback captures this and must not outlive the object. An id of zero means it was not
  // registered, as when initialisation failed before the window was made.
  if (fullscreen_callback_id_) cvar::UnregisterChangeCallback(fullscreen_callback_id_);
  if (capture_sink_) RemoveSink(capture_sink_);
}

bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  // Has to precede ConstructRuntime, which hands the window and the drawer made here to the
  // runtime and uses up runtime_config_.
  if (!SetupPresentation()) return false;
  auto paths = ResolvePathConfig(path_config_, MakeResumeCallback());
  // No paths yet is not a failure: the loop starts with a window but no runtime, and the resume
  // callback does the remaining two steps later.
  if (!paths) return true;
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

// Also runs after a failed initialisation, so the members may be null at each step. The order
// follows who uses whom: achievement notices stop first, then dialogs, drawers, the waiter thread
// and the window go, and the runtime is last.
void ReXApp::OnDestroy() {
  // The loop ended while the game still runs (an error on the UI thread):
  // the waiter would wait for the game for ever. End the title and the
  // process as closing the window does, with exit code 1.
  if (waiter_thread_.joinable() && !guest_exited_.load(std::memory_order_acquire) && !closing()) {
    REX_LOG(err, "The UI stopped while the game runs; terminating the title");
    EndTitleAndExit(1);
  }
  RemoveGameDialogs();
  for (const char* bind : kBindNames) ui::UnregisterBind(bind);
  // The achievement manager is reached through the runtime, so this has to happen while runtime_
  // still exists.
  if (achievement_callback_id_ && runtime_ && runtime_->kernel_state()) {
    runtime_->kernel_state()->achievement_manager()->UnregisterCallback(achievement_callback_id_);
  }
  achievement_callback_id_ = 0;
  // A notice already on its way holds the gate while it reaches the dialog:
  // closing waits for it, and none reaches the dialog afterwards.
  if (toast_gate_) {
    std::lock_guard lock(toast_gate_->mutex);
    toast_gate_->dialog = nullptr;
  }

  // The dialogs were built with raw pointers to the drawers and so have to go before them.
  toast_dialog_.reset();
  achievements_overlay_.reset();
  settings_.reset();
  console_.reset();
  debug_overlay_.reset();
  overlay_open_.store(false, std::memory_order_release);

  // No read of the game's input may ask the drawer while it goes.
  input::InputSystem* input = runtime_ ? runtime_->input_system() : nullptr;
  if (input) input->SetActiveCallback(nullptr);
  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }

  if (runtime_) {
    runtime_->set_display_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
    if (input) input->AttachWindow(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);
  // The waiter uses this object and the guest's thread, so it is joined while the window and the
  // runtime are still there.
  if (waiter_thread_.joinable()) waiter_thread_.join();
  if (window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
}

// The callback must run on the UI thread and while this object lives. OnInitialize has returned by
// then and can no longer report a failure, so a failed construction quits the loop with exit code
// 1. Once closing has begun it does nothing, so no title is started in a process that is ending.
ReXApp::ResumeCallback ReXApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (closing()) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread(1);
    }
  };
}

// The default goes on at once with the stored paths and drops the callback. An override that has
// to wait for an answer returns nothing and runs the callback when it has the paths.
std::optional<PathConfig> ReXApp::ResolvePathConfig(const PathConfig& stored, ResumeCallback) { return stored; }

bool ReXApp::SetupEnvironment() {
  const std::filesystem::path program_folder = filesystem::GetExecutableFolder();
  // The roots come from the flags as the command line and the environment
  // left them; the settings file is read afterwards.
  PathConfig paths;
  paths.game_data_root = flags::game_data_root();
  const std::string user_data = flags::user_data_root();
  // For an application named "demo" with neither flag set, this gives "demo" in the user folder
  // and "demo/cache" for the cache. Setting only the user data root moves the cache along with it;
  // setting only the cache root leaves the user data where it was.
  paths.user_data_root = user_data.empty() ? filesystem::GetUserFolder() / name() : std::filesystem::path(user_data);
  paths.update_data_root = flags::update_data_root();
  const std::string cache = flags::cache_root();
  paths.cache_root = cache.empty() ? paths.user_data_root / "cache" : std::filesystem::path(cache);
  paths.metadata_root = flags::metadata_root();
  paths.settings_file = program_folder / (name() + ".toml");

  // Runs before the copies below, so changes made by the hook reach the members, the settings file
  // lookup and path_config_. The cache default is already worked out: a hook that changes the user
  // data root has to change the cache root itself.
  ConfigurePaths(paths);
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
  settings_file_ = paths.settings_file;
  path_config_ = std::move(paths);

  // Read before SetupLogging so that log flags set in the file take effect. Logging is not up yet,
  // so the result is kept and reported further down.
  const bool settings_found = SettingsFileExists(settings_file_);
  if (settings_found) cvar::LoadConfig(settings_file_);

  SetupLogging(program_folder);
  OnLoggingReady();

  if (settings_found) REX_LOG(debug, "Loaded config: {}", settings_file_.string());
  REX_LOG(debug, "{} starting", name());
  if (!game_data_root_.empty()) REX_LOG(debug, "  Game directory: {}", game_data_root_.string());
  if (!user_data_root_.empty()) REX_LOG(debug, "  User data:      {}", user_data_root_.string());
  if (!update_data_root_.empty()) REX_LOG(debug, "  Update data:    {}", update_data_root_.string());
  REX_LOG(debug, "  Cache root:     {}", cache_root_.string());
  if (!metadata_root_.empty()) REX_LOG(debug, "  Metadata root:  {}", metadata_root_.string());
  return true;
}

void ReXApp::SetupLogging(const std::filesystem::path& program_folder) {
  const std::string log_file = flags::log_file();
  std::string level = flags::log_level();
  // Verbose raises only the level "info": with "info" it gives "trace", while "warn" stays "warn".
  if (flags::log_verbose() && level == "info") level = "trace";
  LogConfig config = BuildLogConfig(log_file.empty() ? std::nullopt : std::optional(log_file), level,
                                    ParseCategoryLevelsFromConfig(settings_file_));
  if (log_file.empty()) {
    config.app_name = name();
    config.log_dir = (program_folder / "logs").string();
  }
  InitLogging(config);
  RegisterLogLevelCallback();

  // On a repeated call the earlier sink would otherwise stay attached beside the new one.
  if (capture_sink_) RemoveSink(capture_sink_);
  capture_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(capture_sink_);
}

bool ReXApp::SetupPresentation() {
  runtime_config_.gpu_plugin = GpuPlugin();
  runtime_config_.audio_factory = &audio::sdl::SDLAudioSystem::Create;
  runtime_config_.input_factory = &input::CreateDefaultInputSystem;
  runtime_config_.kernel_init = &kernel::InitializeKernel;
  // The hook comes after the defaults so that it can replace them. A graphics system it supplies
  // takes precedence over the plugin; with no system and an empty plugin name the application runs
  // without graphics.
  ConfigureRuntime(runtime_config_);

  if (!runtime_config_.graphics_system && !runtime_config_.gpu_plugin.empty()) {
    runtime_config_.graphics_system = system::LoadGpuPlugin(runtime_config_.gpu_plugin, "any");
    if (!runtime_config_.graphics_system) {
      ReportError(fmt::format("Failed to load GPU plugin '{}'. See log for details.", runtime_config_.gpu_plugin));
      return false;
    }
  }
  graphics::GraphicsSystem* graphics = runtime_config_.graphics_system.get();
  if (graphics) {
    uint32_t status = graphics->SetupPresentation(app_context());
    if (StatusFailed(status)) {
      REX_LOG(err, "Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }

  window_ = ui::Window::Create(app_context(), name(), kWindowWidth, kWindowHeight);
  if (!window_) {
    REX_LOG(err, "Failed to create window");
    return false;
  }
  window_->SetTitle(name() + kTitleSuffix);
  // Listeners and the fullscreen state are in place before Open, so events raised while the window
  // opens are not missed.
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (flags::fullscreen()) window_->SetFullscreen(true);
  fullscreen_callback_id_ = cvar::RegisterChangeCallback(
      "fullscreen", [this](std::string_view, std::string_view value) { ApplyFullscreenChange(value); });
  window_->Open();

  // Overlays are optional: without a drawer, setup still succeeds and the binds are not
  // registered. A window with a presenter gets it whether or not the overlays could be made.
  if (!graphics) {
    immediate_drawer_ = CreateFallbackImmediateDrawer();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  } else if (ui::Presenter* presenter = graphics->presenter()) {
    if (ui::UIProvider* provider = graphics->ui_provider()) {
      immediate_drawer_ = provider->CreateImmediateDrawer();
      if (immediate_drawer_) {
        immediate_drawer_->SetPresenter(presenter);
        SetupOverlays(presenter, immediate_drawer_.get());
      }
    }
    window_->SetPresenter(presenter);
  }
  return true;
}

// The presenter is null when the fallback drawer is used. The binds capture this and OnDestroy
// removes them by the names in kBindNames, so a bind added here needs its name there too.
void ReXApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer) {
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), kImGuiDrawerOrder, [this](ImFontAtlas& atlas) { ConfigureFonts(atlas); },
      [this](ImGuiStyle& style, ui::OverlayStyle& overlay_style) { ConfigureStyle(style, overlay_style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(immediate_drawer);
  ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [this] { ToggleDebugOverlay(); });
  ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay", [this] { ToggleConsole(); });
  ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] { ToggleSettings(); });
  ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay", [this] { ToggleAchievementsOverlay(); });
  OnCreateDialogs(imgui_drawer_.get());
}

template <typename Dialog, typename Make>
void ReXApp::Toggle(std::unique_ptr<Dialog>& dialog, Make make) {
  if (dialog) {
    dialog.reset();
  } else {
    dialog = make();
  }
  // Worked out from all four pointers, not from the branch taken: make may return null, and
  // closing the console while the settings are open must leave the flag true.
  overlay_open_.store(debug_overlay_ || console_ || settings_ || achievements_overlay_, std::memory_order_release);
}

void ReXApp::ToggleDebugOverlay() {
  Toggle(debug_overlay_,
         [this] { return std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_provider_); });
}

void ReXApp::ToggleConsole() {
  Toggle(console_, [this] { return std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), capture_sink_); });
}

void ReXApp::ToggleSettings() {
  Toggle(settings_, [this] { return std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), settings_file_); });
}

void ReXApp::ToggleAchievementsOverlay() {
  Toggle(achievements_overlay_, [this] { return CreateAchievementsOverlay(); });
}

// Input is withheld from the game only while one of the four toggled overlays is open and the
// drawer wants the keyboard. Toasts and dialogs made in OnCreateDialogs do not set the flag. With
// the flag clear the drawer is not touched at all.
bool ReXApp::GameInputActive() const {
  if (!overlay_open_.load(std::memory_order_acquire)) return true;
  return !(imgui_drawer_ && imgui_drawer_->WantsKeyboard());
}

void ReXApp::ApplyFullscreenChange(std::string_view value) {
  // The value is parsed now, because the text behind the view may be gone when a deferred call
  // runs. The window is checked inside the call for the same reason: OnDestroy may have released
  // it by then.
  auto apply = [this, on = cvar::ParseBoolean(value)] {
    if (window_) window_->SetFullscreen(on);
  };
  // The window is the UI thread's; a change made elsewhere waits for it.
  if (app_context().IsInUIThread()) {
    apply();
  } else {
    app_context().CallInUIThreadDeferred(apply);
  }
}

void ReXApp::SetFrameStatsProvider(ui::FrameStatsProvider provider) {
  frame_stats_provider_ = std::move(provider);
  // A dialog opened later gets the stored provider in ToggleDebugOverlay; one that is already open
  // was built with the earlier provider and has to be told.
  if (debug_overlay_) debug_overlay_->SetFrameStatsProvider(frame_stats_provider_);
}

std::unique_ptr<ui::ImGuiDialog> ReXApp::CreateAchievementsOverlay() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_ || !runtime_->kernel_state()) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(),
                                                         runtime_->kernel_state()->achievement_manager());
}

std::unique_ptr<ui::ImGuiDialog> ReXApp::CreateToastDialog() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get());
}

// Returns false at the first step that fails, and both callers then end the program with exit code
// 1. A runtime already made stays in runtime_ for OnDestroy to take down.
bool ReXApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) {
    ReportError("--game_data_root was not provided.");
    return false;
  }
  // Follows links: a link counts only when its target is a folder. Errors
  // other than a missing path are thrown.
  const std::filesystem::file_status root_status = std::filesystem::status(paths.game_data_root);
  if (!std::filesystem::exists(root_status)) {
    ReportError(fmt::format("--game_data_root does not exist: {}", paths.game_data_root.string()));
    return false;
  }
  if (!std::filesystem::is_directory(root_status)) {
    ReportError(fmt::format("--game_data_root is not a folder: {}", paths.game_data_root.string()));
    return false;
  }
  // The resolved paths may differ from the stored ones. The settings file is not taken over, since
  // it was read in SetupEnvironment.
  if (&paths != &path_config_) {
    game_data_root_ = paths.game_data_root;
    user_data_root_ = paths.user_data_root;
    update_data_root_ = paths.update_data_root;
    cache_root_ = paths.cache_root;
    metadata_root_ = paths.metadata_root;
  }

  runtime_ = std::make_unique<Runtime>(game_data_root_, user_data_root_, update_data_root_, cache_root_,
                                       metadata_root_);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_display_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());
  // The graphics system goes to the runtime with the config, so treat runtime_config_ as spent and
  // reach graphics through runtime_ from here on. This is also why OnDestroy releases the drawers
  // before the runtime.
  uint32_t status = runtime_->Setup(image_info_, std::move(runtime_config_));
  if (StatusFailed(status)) {
    REX_LOG(err, "Runtime setup failed: {:08X}", status);
    return false;
  }

  input::InputSystem* input = runtime_->input_system();
  if (window_ && input) input->AttachWindow(window_.get());
  if (image_info_.post_setup) image_info_.post_setup(runtime_->kernel_state());
  if (imgui_drawer_ && input) input->SetActiveCallback([this] { return GameInputActive(); });

  std::string entry_path = kEntryImagePath;
  AdjustEntryImagePath(entry_path);
  const std::filesystem::path host_path = EntryImageHostPath(game_data_root_, entry_path);
  // Checked ahead of the load so that a missing file is reported with its host path; LoadXexImage
  // itself is given the guest path.
  if (!IsExistingFile(host_path)) {
    ReportError(fmt::format("Entrypoint XEX not found: {}", host_path.string()));
    return false;
  }
  status = runtime_->LoadXexImage(entry_path);
  if (StatusFailed(status)) {
    ReportError(fmt::format("Failed to load XEX ({}): {:08X}", entry_path, status), runtime_->load_problem());
    return false;
  }
  OnImageLoaded();

  if (image_info_.create_rexcrt_heap == 1 &&
      !kernel::crt::InitHeap(flags::rexcrt_heap_size_mb(), runtime_->guest_memory())) {
    REX_LOG(err, "Failed to initialize rexcrt heap");
    return false;
  }
  OnRuntimeConstructed();
  return true;
}

void ReXApp::LaunchModule() {
  // Deferred so that OnInitialize can return and the loop start first. A failed launch therefore
  // quits the loop with exit code 1 instead of failing the initialisation.
  app_context().CallInUIThreadDeferred([this] { ModuleLaunchTask(); });
}

void ReXApp::ModuleLaunchTask() {
  if (!toast_dialog_) toast_dialog_ = CreateToastDialog();
  // An id of zero means no callback is registered yet, which keeps a further launch from
  // registering a second one and delivering each notice twice.
  if (toast_dialog_ && achievement_callback_id_ == 0 && runtime_ && runtime_->kernel_state()) {
    // Through the gate: notices that come once the dialog is closing are
    // dropped, and the dialog and its drawer stay while one is delivered.
    toast_gate_ = std::make_shared<ToastGate>();
    toast_gate_->dialog = toast_dialog_.get();
    achievement_callback_id_ = runtime_->kernel_state()->achievement_manager()->RegisterNotificationCallback(
        [gate = toast_gate_](const system::AchievementEvent& event) {
          std::lock_guard lock(gate->mutex);
          if (gate->dialog) gate->dialog->OnAchievementEvent(event);
        });
  }
  OnBeforeLaunch();
  system::object_ref<system::XThread> thread;
  if (runtime_) thread = runtime_->PrepareModuleLaunch();
  // Covers a missing runtime as well, so runtime_ can be used below without a check.
  if (!thread) {
    REX_LOG(err, "Failed to launch module");
    app_context().QuitFromUIThread(1);
    return;
  }
  graphics::GraphicsSystem* graphics = runtime_->graphics_system();
  // The guest thread is not resumed until further down, so the shader storage call and the
  // OnGuestThreadCreated hook come before the title's code runs. A title id of zero or an empty
  // cache root skips the storage.
  if (graphics && !cache_root_.empty()) {
    uint32_t title_id = runtime_->kernel_state()->title_id();
    if (title_id != 0) {
      REX_LOG(info, "Initializing shader storage for title {:08X}...", title_id);
      graphics->InitializeShaderStorage(cache_root_, title_id, true);
    }
  }
  OnGuestThreadCreated(thread.get());
  // Taken before Resume so that even the title's first line falls after the mark, and the waiter's
  // error box leaves out errors logged before this launch.
  launch_log_mark_ = capture_sink_ ? capture_sink_->total() : 0;
  thread->Resume(nullptr);
  // A second launch over a running one ends the process (std::thread).
  waiter_thread_ = std::thread([this, waited = thread]() mutable { LaunchWaiter(std::move(waited)); });
}

void ReXApp::LaunchWaiter(system::object_ref<system::XThread> thread) {
  thread->Wait(0, 0, 0, nullptr);
  // Set as soon as the wait ends, so that an OnDestroy running from now on joins this thread
  // instead of terminating a title that is already over.
  guest_exited_.store(true, std::memory_order_release);
  OnGuestThreadExited(thread.get());
  REX_LOG(info, "Execution complete");
  // A title that ended with a failure code (its start-up failed, and its
  // log lines say why) ends the program with exit code 1.
  const uint32_t title_exit_code = thread->exit_code();
  std::string failure;
  if (title_exit_code != 0) {
    failure = fmt::format("The title ended with exit code {}", title_exit_code);
    // The box says why, as the other start-up failures' boxes do: with the
    // error lines the title logged.
    std::string reasons;
    if (capture_sink_) {
      // The lines are written out by the logging thread: all of them first.
      FlushLogging();
      std::vector<LogCaptureSink::Entry> lines;
      capture_sink_->CopyLines(launch_log_mark_, LogCaptureSink::kCapacity, lines);
      for (const auto& line : lines) {
        // Critical lines pass too, as spdlog orders its levels by severity; warnings are left out.
        if (line.level >= spdlog::level::err) reasons += "\n" + line.line;
      }
    }
    // Logged before the reasons are appended, because those lines are in the log already. Each
    // reason starts with a line break, so the extra one below puts a blank line between the
    // message and the first reason.
    REX_LOG(err, "{}", failure);
    if (!reasons.empty()) failure += "\n" + reasons;
  }
  // Any failure code becomes 1. Passed on unchanged, a code such as 256 would read as success on
  // POSIX systems, which keep the low eight bits of the exit status.
  const int exit_code = title_exit_code != 0 ? 1 : 0;
  // Once closing is set, EndTitleAndExit is ending the process on its own, so there is no loop
  // left to quit. Otherwise the box is shown before the quit, while the loop is still running.
  if (!closing_.load(std::memory_order_acquire)) {
    app_context().CallInUIThread([this, exit_code, failure] {
      if (!failure.empty()) ShowSimpleMessageBox(SimpleMessageBoxType::kError, failure);
      app_context().QuitFromUIThread(exit_code);
    });
  } else {
    REX_LOG(debug, "The window is closing, so the UI thread is not asked to quit");
  }
}

void ReXApp::OnClosing(ui::UIEvent& e) {
  REX_LOG(info, "Window closing, shutting down...");
  EndTitleAndExit(0);
}

void ReXApp::EndTitleAndExit(int exit_code) {
  // Has to come before TerminateTitle: ending the title can wake the waiter, which must then find
  // the flag set and not call into the UI thread.
  closing_.store(true, std::memory_order_release);
  if (runtime_ && runtime_->kernel_state()) runtime_->kernel_state()->TerminateTitle();
  if (runtime_ && runtime_->audio_system()) runtime_->audio_system()->Close();
  REX_LOG(info, "Title terminated; hard-exiting process.");
  FlushLogging();
  g_hard_exit(exit_code);
}

void ReXApp::OnDpiChanged(ui::UIEvent& e) {
  // A DPI of zero counts as the base, giving a scale of 1 and not 0; one and a half times the base
  // gives 1.5.
  uint32_t dpi = window_->dpi() ? window_->dpi() : ui::Window::kBaseDpi;
  OnDpiScaleChanged(float(dpi) / float(ui::Window::kBaseDpi));
}

void ReXApp::OnSizeChanged(ui::UIEvent& e) {
  const uint32_t width = window_->client_width();
  const uint32_t height = window_->client_height();
  OnResize(width, height, e);
  const uint64_t dpi = window_->dpi() ? window_->dpi() : ui::Window::kBaseDpi;
  // Converts to base-DPI units, rounding up: at twice the base, 1281 pixels give 641, and 0 stays
  // 0. The product is taken in 64 bits so that a large size cannot overflow, and the fallback
  // above keeps the divisor from being zero.
  auto scaled = [dpi](uint32_t size) { return uint32_t((uint64_t(size) * ui::Window::kBaseDpi + dpi - 1) / dpi); };
  OnResizeScaled(scaled(width), scaled(height));
}

void ReXApp::OnKeyEvent(ui::KeyEvent& e) { ui::ProcessKeyEvent(e); }

}  // namespace rex
