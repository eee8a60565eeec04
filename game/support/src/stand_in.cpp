#include "game/support/stand_in.h"

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace game {

void LogStandInCall(std::string_view service, std::string_view what) {
  if (auto* log = rex::GetLogger("game")) log->info("{} (stand-in): {}", service, what);
}

}  // namespace game
