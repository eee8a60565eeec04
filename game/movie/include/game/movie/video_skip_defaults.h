// The library's defaults of the late-picture settings of a stream handle's
// video (image data, ours by role): no seek target, a late offset of 0 s,
// at most two late pictures skipped in a row with that limit on.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// {seek numerator, seek denominator, late offset numerator, denominator,
// late pictures skipped in a row at most, late-skip mode}.
inline constexpr uint32_t kVideoSkipDefaults = kMovieImageData + 0x380;
inline constexpr uint32_t kVideoSkipDefaultsEnd = kVideoSkipDefaults + 6 * 4;
inline constexpr int32_t kVideoSkipDefaultValues[6] = {-1, 1, 0, 1, 2, 1000};
void WriteVideoSkipDefaults();

}  // namespace game
