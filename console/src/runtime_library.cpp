/*
 * Ignores a zero address; for any other it releases nothing and only warns, if the logger exists.
 */
#include "console/runtime_library.h"

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace console {

void OperatorDelete(uint32_t block) {
  if (block == 0) return;
  if (auto* log = rex::GetLogger("core")) {
    log->warn("operator delete of {:08X}: there is no guest heap yet, nothing freed", block);
  }
}

}  // namespace console
