// The game folder's HUD layout package: the members the HUD layout source
// names (sprite block, named entries by the layouts' group names, three
// texture lists over two 256 x 256 atlases of texture group 5, and the kind,
// colour, rectangle and bar-step tables) for four layout keys of kinds 0 to
// 3; and the HUD widgets' element (sprite block and named groups) with the
// course map rows of the folder's course code; the needle curve and anchor
// rows of the needle layouts (kinds 0, 2 and 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamefolder {

inline constexpr const char* kHudPackageName = "hud";
// The layout keys, by kind.
inline constexpr const char* kHudLayoutKeys[4] = {"speed", "boost", "revs", "gear"};
inline constexpr int32_t kHudSprites = 16;
// The atlases' texture ids: atlas 1 for every mode, atlas 2 for modes 0
// and 2, atlas 3 for mode 1.
inline constexpr uint32_t kHudAtlasIds[3] = {1, 2, 3};

// The widgets' named groups, in entry order, and their entry counts: the
// map picture, 16 markers, a time display (label and nine), a lap table
// (label and three rows of nine), a race board (11), a two-number display
// (positions 0 to 5) and four icons.
struct HudWidgetGroup {
  const char* name;
  int32_t count;
};
inline constexpr HudWidgetGroup kHudWidgetGroups[] = {{"map", 1},   {"markers", 16}, {"time", 10}, {"laps", 28},
                                                      {"board", 11}, {"numbers", 6},  {"icons", 4}};
// The course code of the folder's course names ("cr_..."), the key of its
// course map row.
inline constexpr const char* kHudCourseCode = "cr";

struct HudLayoutMember {
  std::string name;
  std::vector<uint8_t> bytes;
};
struct HudLayoutPackage {
  std::vector<uint8_t> sprites, names, list_all, list_modes02, list_mode1, kinds, colours, rects, bars;
  std::vector<uint8_t> widget_sprites, widget_names, course_maps, curves, anchors;
  // The package's members, by name.
  std::vector<HudLayoutMember> Members() const;
};

HudLayoutPackage MakeHudLayoutPackage();

}  // namespace gamefolder
