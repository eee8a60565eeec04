// The log category of game code that reports bad game data: "core".
#pragma once

#include "rex/logging.h"

namespace game {

inline spdlog::logger* CoreLogger() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw(id);
}

}  // namespace game
