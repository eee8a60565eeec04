#include "game/support/stand_in.h"

#include <spdlog/spdlog.h>

#include "game/support/log.h"

namespace game {

void LogStandInCall(std::string_view service, std::string_view what) {
  if (auto* log = CoreLogger()) log->info("[stand-in] {}: {}", service, what);
}

}  // namespace game
