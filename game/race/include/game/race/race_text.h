// The race's text formatter as the load requests call it.
#pragma once

#include <cstdint>

namespace game {

// Requests the course-name package the course selection record forms. The
// race texts are not built yet: it requests nothing (said once in the log).
void FormatRaceText(uint32_t selection);

}  // namespace game
