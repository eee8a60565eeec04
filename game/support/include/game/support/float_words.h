// The console's conversion of a float to a 32-bit word, shared by the game
// routines that take the integer part of a course distance, an index or a
// count from a float.
#pragma once

#include <cstdint>

namespace game {

// Toward zero, saturating at the 32-bit limits; a value that is not a number
// gives the most negative word.
inline int32_t TruncateToWord(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v >= -2147483648.0f) return int32_t(v);
  return INT32_MIN;
}

}  // namespace game
