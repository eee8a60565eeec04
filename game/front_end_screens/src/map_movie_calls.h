// The map menu's movie calls by name: the guest address of a name of our
// map data, and a named child's position read into host floats (left as
// they were when the movie has no such child).
#pragma once

#include <cstdint>

#include "game/image_data/map_menu_data.h"

namespace game {

inline uint32_t MapName(MapMenuName name) { return MapMenuNameAddress(name); }
void ReadChildPosition(uint32_t movie, MapMenuName child, float& x, float& y);
// A label played on the status child; the pointer child sent to a label.
void PlayOnStatus(uint32_t screen, MapMenuName label);
void ShowPointerLabel(uint32_t screen, MapMenuName label);

}  // namespace game
