// The log category of the data tables (internal).
#pragma once

#include "rex/logging.h"

namespace game {

inline spdlog::logger* DataTablesLogger() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw(id);
}

}  // namespace game
