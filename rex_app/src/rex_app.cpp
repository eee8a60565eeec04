#include "rex/rex_app.h"

#include <system_error>

#include <spdlog/logger.h>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/host_flags.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/runtime_flags.h"
#include "rex/ui/windowed_app_context.h"

// Logs with the caller's source location.
#define REX_LOG(lvl, ...) \
  CoreLog()->log(spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, spdlog::level::lvl, __VA_ARGS__)

namespace rex {
namespace {

spdlog::logger* CoreLog() {
  static const LogCategoryId id = RegisterLogCategory("core");
  return GetLoggerRaw(id);
}

// Logs the message as an error and shows it in an error box.
void ReportError(const std::string& message) {
  REX_LOG(err, "{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, message);
}

// Whether the settings file is there. A missing file or a path that cannot
// lead to one counts as absent; any other failure of the query is thrown.
bool SettingsFileExists(const std::filesystem::path& path) {
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  if (!ec) return exists;
  using std::errc;
  for (errc absent : {errc::no_such_file_or_directory, errc::not_a_directory, errc::filename_too_long,
                      errc::too_many_symbolic_link_levels, errc::invalid_argument}) {
    if (ec == absent) return false;
  }
  throw std::filesystem::filesystem_error("The settings file could not be looked up", path, ec);
}

}  // namespace

ReXApp::ReXApp(ui::WindowedAppContext& app_context, std::string name, const PPCImageInfo& image_info,
               std::string description)
    : WindowedApp(app_context, std::move(name), std::move(description)), image_info_(image_info) {}

ReXApp::~ReXApp() {
  if (capture_sink_) RemoveSink(capture_sink_);
}

bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  auto paths = ResolvePathConfig(path_config_, MakeResumeCallback());
  if (!paths) return true;
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

void ReXApp::OnDestroy() { RemoveGameDialogs(); }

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

std::optional<PathConfig> ReXApp::ResolvePathConfig(const PathConfig& stored, ResumeCallback) { return stored; }

bool ReXApp::SetupEnvironment() {
  const std::filesystem::path program_folder = filesystem::GetExecutableFolder();
  // The roots come from the flags as the command line and the environment
  // left them; the settings file is read afterwards.
  PathConfig paths;
  paths.game_data_root = flags::game_data_root();
  const std::string user_data = flags::user_data_root();
  paths.user_data_root = user_data.empty() ? filesystem::GetUserFolder() / name() : std::filesystem::path(user_data);
  paths.update_data_root = flags::update_data_root();
  const std::string cache = flags::cache_root();
  paths.cache_root = cache.empty() ? paths.user_data_root / "cache" : std::filesystem::path(cache);
  paths.metadata_root = flags::metadata_root();
  paths.settings_file = program_folder / (name() + ".toml");

  ConfigurePaths(paths);
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
  settings_file_ = paths.settings_file;
  path_config_ = std::move(paths);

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
  if (flags::log_verbose() && level == "info") level = "trace";
  LogConfig config = BuildLogConfig(log_file.empty() ? std::nullopt : std::optional(log_file), level,
                                    ParseCategoryLevelsFromConfig(settings_file_));
  if (log_file.empty()) {
    config.app_name = name();
    config.log_dir = (program_folder / "logs").string();
  }
  InitLogging(config);
  RegisterLogLevelCallback();

  if (capture_sink_) RemoveSink(capture_sink_);
  capture_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(capture_sink_);
}

bool ReXApp::SetupPresentation() {
  const std::string plugin = GpuPlugin();
  if (!plugin.empty()) {
    REX_LOG(err, "GPU plug-ins cannot be loaded by this build");
    ReportError(fmt::format("Failed to load GPU plugin '{}'. See log for details.", plugin));
    return false;
  }
  REX_LOG(warn, "This build opens no window; running without one");
  return true;
}

bool ReXApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) {
    ReportError("--game_data_root was not provided.");
    return false;
  }
  // Follows links: a link counts only when its target is a folder.
  if (!std::filesystem::is_directory(std::filesystem::status(paths.game_data_root))) {
    ReportError(fmt::format("--game_data_root does not exist: {}", paths.game_data_root.string()));
    return false;
  }
  if (&paths != &path_config_) {
    game_data_root_ = paths.game_data_root;
    user_data_root_ = paths.user_data_root;
    update_data_root_ = paths.update_data_root;
    cache_root_ = paths.cache_root;
    metadata_root_ = paths.metadata_root;
  }
  REX_LOG(err, "The runtime is not available in this build, so the game cannot be started");
  return false;
}

void ReXApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] {
    // Without a runtime there is no guest main thread to launch.
    REX_LOG(err, "Failed to launch module");
    app_context().QuitFromUIThread(1);
  });
}

}  // namespace rex
