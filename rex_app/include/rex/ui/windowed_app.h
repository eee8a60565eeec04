// Base of a windowed application: what the program entry drives through
// initialisation, the message loop and destruction.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rex::ui {

class WindowedAppContext;

class WindowedApp {
 public:
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;
  virtual ~WindowedApp() = default;

  // False ends the program with exit code 1 without entering the loop.
  virtual bool OnInitialize() = 0;
  // Runs after the loop (or a failed initialisation), before destruction.
  virtual void OnDestroy() {}

  WindowedAppContext& app_context() const { return app_context_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  // Names given, in order, to the arguments that are not flags.
  const std::vector<std::string>& positional_option_names() const { return positional_option_names_; }
  const std::map<std::string, std::string>& positional_options() const { return positional_options_; }
  void SwapPositionalOptions(std::map<std::string, std::string>& options) { positional_options_.swap(options); }

 protected:
  WindowedApp(WindowedAppContext& app_context, std::string name, std::string description,
              std::vector<std::string> positional_option_names = {})
      : app_context_(app_context),
        name_(std::move(name)),
        description_(std::move(description)),
        positional_option_names_(std::move(positional_option_names)) {}

 private:
  WindowedAppContext& app_context_;
  std::string name_;
  std::string description_;
  std::vector<std::string> positional_option_names_;
  std::map<std::string, std::string> positional_options_;
};

// Makes the application object for a context.
using WindowedAppFactory = std::function<std::unique_ptr<WindowedApp>(WindowedAppContext&)>;

// The program entry: parses the flags (command line, then environment),
// starts early logging, creates the UI thread's context and the application,
// and drives it: OnInitialize, the message loop, OnDestroy. Returns the
// process exit code: the loop's, or 1 when anything before the loop failed.
int RunMain(int argc, char** argv, const WindowedAppFactory& factory);

}  // namespace rex::ui
