// The small code maps: record codes to text ids, and the online screens'
// item, selection and option maps that the queries use.
#include <array>

#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "rex/memory.h"

namespace game {

int32_t TextIdFromCode10(int32_t code) {
  constexpr std::array<int32_t, 10> kIds = {-1,      6005008, 6005012, 6005009, 6005011,
                                            6005010, 6005023, 6003008, 6005006, 6005007};
  return uint32_t(code) < kIds.size() ? kIds[uint32_t(code)] : -1;
}

int32_t TextIdFromCode8(int32_t code) {
  constexpr std::array<int32_t, 8> kIds = {5001036, 5001037, 5001040, 5001038, 5001041, 5001039, 5001042, 5001043};
  const uint32_t k = uint32_t(code) - 1u;
  return k < kIds.size() ? kIds[k] : -1;
}

int32_t TextIdFromCode5(int32_t code) { return code >= 1 && code <= 5 ? 5001044 + (code - 1) : -1; }

int32_t MapScreenItemA(int32_t value) {
  constexpr int32_t kFrom[] = {5,  6,  8,  16, 18, 21, 24, 25, 31, 32, 34, 35, 37, 39,
                               44, 50, 53, 56, 71, 74, 75, 76, 84, 90, 91, 101, 103};
  constexpr int32_t kTo[] = {2,  1,  3,  4,  24, 5,  9,  6,  22, 7,  8,  26, 10, 11,
                             12, 13, 14, 15, 16, 17, 19, 18, 20, 23, 21, 25, 27};
  static_assert(std::size(kFrom) == std::size(kTo));
  for (std::size_t i = 0; i < std::size(kFrom); ++i) {
    if (kFrom[i] == value) return kTo[i];
  }
  return 0;
}

int32_t MapScreenItemB(uint32_t menu, int32_t id) {
  // Words of the map menu's object: +404, +408, +412, +416 and the word
  // list after +416 that +416 indexes (within the object).
  const auto word = [menu](uint32_t offset) { return Load<int32_t>(menu + offset); };
  switch (id) {
    case 341: {
      const int32_t k = word(416);
      const uint32_t offset = 416 + 4 * uint32_t(k);
      if (k < 0 || offset + 4 > kMovieMenuScreenSize) return -1;
      return word(offset);
    }
    case 342: return word(416);
    case 343: return word(408);
    case 344: return word(412);
    case 350: return word(404);
    default: return -1;
  }
}

int32_t MapScreenSelection27(int32_t value) { return uint32_t(value) <= 26 ? value + 1 : 0; }

int32_t MapOptionIndex9(int32_t value) {
  constexpr std::array<int32_t, 9> kTo = {1, 7, 4, 3, 2, 5, 8, 9, 6};
  const uint32_t k = uint32_t(value) - 1u;
  return k < kTo.size() ? kTo[k] : 0;
}

}  // namespace game
