/*
 * Runs a windowed application from its command line to its exit code. A help request prints the
 * usage and ends there; otherwise flags and logging are set up before the context and the
 * application built on it. The message loop and the teardown are separate guarded steps, so an
 * exception in either gives exit code 1.
 */
#include <cstdio>
#include <exception>
#include <filesystem>

#include <spdlog/logger.h>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/windowed_app.h"

namespace rex::ui {
namespace {

// Runs one step; an exception is logged and turns into false.
template <typename Step>
bool Guarded(const std::string& app_name, Step&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    GetLogger("core")->error("{} stopped on an error: {}", app_name, error.what());
  } catch (...) {
    GetLogger("core")->error("{} stopped on an unknown error", app_name);
  }
  return false;
}

}  // namespace

int RunMain(int argc, char** argv, const WindowedAppFactory& factory) {
  if (cvar::AsksForHelp(argc, argv)) {
    const std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "";
    std::fputs(cvar::UsageText(program.empty() ? "vk8_zareda" : program).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Linux hands the arguments over as UTF-8 bytes already.
  std::vector<std::string> positional = cvar::Init(argc, argv);
  cvar::ApplyEnvironment();
  InitLoggingEarly();

  SDLWindowedAppContext context;
  if (!context.Initialize()) return 1;

  std::unique_ptr<WindowedApp> app = factory(context);
  if (!app) {
    GetLogger("core")->error("No application was created");
    return 1;
  }

  std::map<std::string, std::string> options;
  const auto& names = app->positional_option_names();
  // Pairs by position: with two names and three arguments, the third is left to the warning loop
  // below.
  for (std::size_t i = 0; i < names.size() && i < positional.size(); ++i) options[names[i]] = positional[i];
  // The arguments the application has no name for are reported as unknown
  // flags are.
  for (std::size_t i = names.size(); i < positional.size(); ++i) {
    GetLogger("core")->warn("Unknown argument {} on the command line; ignored", positional[i]);
  }
  app->SwapPositionalOptions(options);

  // Stays 1 when OnInitialize returns false, which skips the loop without an exception.
  int exit_code = 1;
  // A copy, because Guarded still refers to the name after the teardown step has reset app.
  const std::string app_name = app->name();
  if (!Guarded(app_name, [&] {
        if (app->OnInitialize()) exit_code = context.RunMainMessageLoop();
      })) {
    exit_code = 1;
  }
  // Runs even after a failed first step; pending functions go first, while the application still
  // exists.
  if (!Guarded(app_name, [&] {
        context.ExecutePendingFunctionsFromUIThread();
        app->OnDestroy();
        app.reset();
      })) {
    exit_code = 1;
  }
  FlushLogging();
  return exit_code;
}

}  // namespace rex::ui
