// Services of subsystems that this build does not have yet stand in with the
// least their callers need. Their start-up and shut-down calls say so in the
// log ("core" category, "[stand-in]"), so that a run shows what did not
// really happen.
#pragma once

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include "game/support/once_flag.h"


namespace game {

void LogStandInCall(std::string_view service, std::string_view what);

template <typename... Args>
void LogStandInCall(std::string_view service, fmt::format_string<Args...> what, Args&&... args) {
  LogStandInCall(service, std::string_view(fmt::format(what, std::forward<Args>(args)...)));
}

// For stand-ins called every frame: only the first call is logged.
class StandInOnce {
 public:
  void Log(std::string_view service, std::string_view what) {
    if (logged_.First()) LogStandInCall(service, what);
  }
  template <typename... Args>
  void Log(std::string_view service, fmt::format_string<Args...> what, Args&&... args) {
    if (logged_.First()) {
      LogStandInCall(service, std::string_view(fmt::format(what, std::forward<Args>(args)...)));
    }
  }

 private:
  OnceFlag logged_;
};

}  // namespace game
