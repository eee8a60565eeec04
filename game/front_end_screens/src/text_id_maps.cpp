// The small code maps: record codes to text ids.
#include <array>

#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "rex/memory.h"

namespace game {

// Three maps turn record codes into text ids and answer -1 for codes outside their range; the
// table lookups compare unsigned, which also rejects negative codes.
int32_t TextIdFromCode10(int32_t code) {
  constexpr std::array<int32_t, 10> kIds = {-1,      6005008, 6005012, 6005009, 6005011,
                                            6005010, 6005023, 6003008, 6005006, 6005007};
  return uint32_t(code) < kIds.size() ? kIds[uint32_t(code)] : -1;
}

// Codes start at 1: 1 gives 5001036, while 0 wraps to a huge index and gives -1.
int32_t TextIdFromCode8(int32_t code) {
  constexpr std::array<int32_t, 8> kIds = {5001036, 5001037, 5001040, 5001038, 5001041, 5001039, 5001042, 5001043};
  const uint32_t k = uint32_t(code) - 1u;
  return k < kIds.size() ? kIds[k] : -1;
}

int32_t TextIdFromCode5(int32_t code) { return code >= 1 && code <= 5 ? 5001044 + (code - 1) : -1; }

}  // namespace game
