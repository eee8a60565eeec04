// The map menu's movie calls by name: the guest address of a name of our
// map data, and a named child's position read into host floats (left as
// they were when the movie has no such child). Also the grid's rounding.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "game/image_data/map_menu_data.h"

namespace game {

// The first controller's pressed-button bits that the map reads.
inline constexpr uint32_t kMapConfirmButton = 0x4000;
inline constexpr uint32_t kMapBackButton = 0x2000;

inline uint32_t MapName(MapMenuName name) { return MapMenuNameAddress(name); }
void ReadChildPosition(uint32_t movie, MapMenuName child, float& x, float& y);
// A label played on the status child; the pointer child sent to a label.
void PlayOnStatus(uint32_t screen, MapMenuName label);
void ShowPointerLabel(uint32_t screen, MapMenuName label);

// a brought to the nearest multiple of step; a remainder of exactly half a
// step goes toward zero.
inline int32_t RoundToStep(int32_t a, int32_t step) {
  const int64_t r = std::llabs(int64_t(a)) % step;
  if (r <= step / 2) return int32_t(a >= 0 ? a - r : a + r);
  return int32_t(a >= 0 ? a - r + step : a + r - step);
}
// The parity of |a| / step.
inline int32_t Parity(int32_t a, int32_t step) { return int32_t((std::llabs(int64_t(a)) / step) % 2); }

}  // namespace game
