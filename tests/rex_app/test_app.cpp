/*
 * Puts a scripted application on top of the framework and records what the framework asks of it.
 * RunApp builds a command line and gives RunMain a factory for TestApp; from then on the framework
 * calls the overrides, which note the step, then take the script's answer or fall back to ReXApp.
 * Script and Record are held by reference, so both must outlive the application, whose destructor
 * still writes to the record. Steps and QuitWith let a script act on the running application by
 * posting work to the UI thread.
 */
#include "test_app.h"

#include <memory>

#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/ui/windowed_app_context.h"

namespace apptest {
namespace {
// An array cannot have zero elements, so the empty table is one entry of zero and null.
const rex::PPCFuncMapping kEmptyTable[] = {{0, nullptr}};
}  // namespace

rex::PPCImageInfo GoodImageInfo() { return rex::GuestImageInfo(kEmptyTable); }

TestApp::TestApp(rex::ui::WindowedAppContext& context, const Script& script, Record& record)
    : ReXApp(context, kAppName, script.image_info, "test application"), script_(script), record_(record) {}

TestApp::~TestApp() { Call("destroyed"); }

// The lock keeps pushes from two threads from corrupting the list; the order of names is the order
// in which threads got the lock.
void TestApp::Call(std::string name) {
  std::lock_guard lock(mutex_);
  record_.calls.push_back(std::move(name));
}

bool TestApp::OnInitialize() {
  // Copied before the base runs, so a test can read them even when initialization fails.
  record_.positional_options = positional_options();
  return ReXApp::OnInitialize();
}

void TestApp::OnDestroy() {
  Call("OnDestroy");
  ReXApp::OnDestroy();
}

void TestApp::RemoveGameDialogs() { Call("RemoveGameDialogs"); }

std::unique_ptr<rex::ui::ImGuiDialog> TestApp::CreateToastDialog() {
  return script_.toast ? script_.toast(*this) : ReXApp::CreateToastDialog();
}

void TestApp::ConfigurePaths(rex::PathConfig& paths) {
  Call("ConfigurePaths");
  // The fixed settings file goes in first, so the configure_paths callback sees it and can still
  // replace it.
  if (script_.settings_file) paths.settings_file = *script_.settings_file;
  if (script_.configure_paths) script_.configure_paths(paths);
}

std::optional<rex::PathConfig> TestApp::ResolvePathConfig(const rex::PathConfig& stored, ResumeCallback resume) {
  Call("ResolvePathConfig");
  if (!script_.deliver_paths_later) return ReXApp::ResolvePathConfig(stored, std::move(resume));
  // The lambda copies stored, because the reference need not live until the later loop turn.
  // Returning nullopt leaves the answer to the resume call.
  app_context().CallInUIThreadDeferred([resume, stored] { resume(stored); });
  return std::nullopt;
}

void TestApp::OnLoggingReady() { Call("OnLoggingReady"); }

bool TestApp::SetupEnvironment() {
  Call("SetupEnvironment");
  // Runs ahead of the scripted answer, so an exception from here wins even when environment is set
  // too.
  if (script_.environment_throws) script_.environment_throws();
  return script_.environment ? *script_.environment : ReXApp::SetupEnvironment();
}

bool TestApp::SetupPresentation() {
  Call("SetupPresentation");
  // A scripted false is an answer of its own and fails the step; only an unset optional reaches
  // the framework.
  return script_.presentation ? *script_.presentation : ReXApp::SetupPresentation();
}

bool TestApp::ConstructRuntime(const rex::PathConfig& paths) {
  Call("ConstructRuntime");
  record_.constructed_with = paths;
  if (capture_sink()) {
    // Flushed before the sink is read, so that lines logged up to this step are in it. An entry
    // from logger "core" with line "ready" is recorded as "core|ready".
    rex::FlushLogging();
    capture_sink()->ForEach([&](const rex::LogCaptureSink::Entry& entry) {
      record_.captured_lines.push_back(entry.logger + "|" + entry.line);
    });
  }
  return script_.construct ? *script_.construct : ReXApp::ConstructRuntime(paths);
}

void TestApp::LaunchModule() {
  Call("LaunchModule");
  if (script_.launch) {
    // With launch set, neither the framework's launch nor after_launch runs.
    script_.launch(*this);
  } else {
    ReXApp::LaunchModule();
    if (script_.after_launch) script_.after_launch(*this);
  }
}

void TestApp::ConfigureRuntime(rex::RuntimeConfig& config) {
  if (script_.configure_runtime) script_.configure_runtime(config);
}

void TestApp::AdjustEntryImagePath(std::string& path) {
  if (script_.entry_image_path) path = *script_.entry_image_path;
}

void TestApp::OnImageLoaded() { Call("OnImageLoaded"); }
void TestApp::OnRuntimeConstructed() {
  Call("OnRuntimeConstructed");
  record_.data_roots = rex::filesystem::CurrentDataRoots();
}
void TestApp::OnBeforeLaunch() { Call("OnBeforeLaunch"); }
void TestApp::OnGuestThreadCreated(rex::system::XThread*) { Call("OnGuestThreadCreated"); }

void TestApp::OnGuestThreadExited(rex::system::XThread*) {
  Call("OnGuestThreadExited");
  if (script_.thread_exited) script_.thread_exited(*this);
}

void TestApp::OnResize(uint32_t width, uint32_t height, rex::ui::UIEvent&) {
  // Both resize hooks append to one list, so a test sees their relative order, as in "pixels
  // 1280x720" followed by "scaled 640x360".
  record_.resizes.push_back("pixels " + std::to_string(width) + "x" + std::to_string(height));
}

void TestApp::OnResizeScaled(uint32_t width, uint32_t height) {
  record_.resizes.push_back("scaled " + std::to_string(width) + "x" + std::to_string(height));
}

int RunApp(const Script& script, Record& record, const vk8test::TempDir& dir, std::vector<std::string> args) {
  std::vector<std::string> all = {kAppName,           "--log_file=" + (dir.path() / "run.log").string(),
                                  "--gpu_plugin=",    "--game_data_root=",
                                  "--user_data_root=", "--update_data_root=",
                                  "--cache_root=",     "--metadata_root=",
                                  "--log_level=debug", "--log_verbose=false"};
  // The caller's arguments come last because a repeated flag keeps its last value;
  // "--log_level=info" here beats the debug above.
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, so all must not change from here until RunMain
  // returns.
  for (auto& arg : all) argv.push_back(arg.data());
  return rex::ui::RunMain(int(argv.size()), argv.data(), [&](rex::ui::WindowedAppContext& context) {
    return std::make_unique<TestApp>(context, script, record);
  });
}

void Steps(rex::ReXApp& app, std::vector<std::function<void()>> steps) {
  if (steps.empty()) return;
  app.app_context().CallInUIThreadDeferred([&app, steps = std::move(steps)]() mutable {
    // The step is taken off the list before it runs, and the rest is posted only after it returns,
    // so whatever it posts itself is queued ahead of the next step. The lambda is mutable because
    // it moves out of its own capture.
    auto step = std::move(steps.front());
    steps.erase(steps.begin());
    step();
    Steps(app, std::move(steps));
  });
}

void QuitWith(rex::ReXApp& app, int code) {
  app.app_context().CallInUIThreadDeferred([&app, code] { app.app_context().QuitFromUIThread(code); });
}

}  // namespace apptest
