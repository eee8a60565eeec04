// The course map's parameters from the course parameter table of the HUD
// layout source: scale divisors, map origins and rotation of a MapWidget.
#pragma once

#include <cstdint>

namespace game {

// Row fields read: key text at +0, then f32 at +4 to +28. Rows shorter than
// that are not read.
inline constexpr uint32_t kCourseMapRowBytes = 32;

// Stores the widget and the code address in the block's two words, finds
// the row keyed by the two characters at `code` and sets the widget's
// divisors (+4 / +12, +8 / +16), origins (+20, +24) and rotation (+28).
// A table that is absent or refused, or no row for the code, leaves the
// parameters as they are. Always 0.
int32_t LoadMapParams(uint32_t block, uint32_t code, uint32_t widget);

}  // namespace game
