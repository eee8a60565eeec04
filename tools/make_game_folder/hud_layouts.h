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
// The atlases' digit cells and the pixel height their digits are
// rasterised at.
inline constexpr uint32_t kDigitCellWidth = 16, kDigitCellHeight = 20;
inline constexpr int32_t kDigitPixelHeight = 20;
// The layout keys, by kind. The cars' records name kind 0's (the needle
// layout) as their HUD: the key is also the name of the player's HUD
// package.
inline constexpr const char* kHudLayoutKeys[4] = {"car_hud", "boost", "revs", "gear"};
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
// The race HUD's main element (the one-view record of the HUD data): the
// map and its markers as in the widgets' element, then every entry group
// the race HUD's items look up, each placed where the HUD shows it on a
// 1280 x 720 screen.
struct HudRaceGroup {
  const char* name;
  int32_t count;
  float x, y;  // the first entry's top left; the others follow to the right
};
inline constexpr HudRaceGroup kHudRaceGroups[] = {
    {"map", 1, 1100, 40},          {"markers", 16, 1160, 100},   {"COUNTDOWN", 4, 604, 300},
    {"SIGN", 1, 632, 250},         {"TIMELABEL", 1, 1000, 40},   {"TIME", 9, 1020, 40},
    {"LAPLIST", 1, 1000, 80},      {"LAPROW1", 9, 1020, 80},     {"LAPROW2", 9, 1020, 102},
    {"LAPROW3", 9, 1020, 124},     {"POSITION", 6, 40, 40},      {"ENTRANTS", 11, 40, 120},
    {"LAPPANEL", 8, 500, 120},     {"LPBASE", 1, 480, 120},      {"LAPLINE1", 1, 400, 600},
    {"LAPLINE2", 1, 840, 600},     {"LAPTOTALLABEL", 1, 1000, 170}, {"LAPTOTAL", 9, 1020, 170},
    {"LAPCOUNTLABEL", 1, 1000, 192}, {"LAPCOUNT", 9, 1020, 192},
};

// The status element (the meters of the two-player and online race HUDs):
// a meter of 12 entries per side, the first player's bottom left, the
// second's bottom right, as the meter item binds them (colour, three number
// digits, the digit, the warning, two pictures, from the group's first).
inline constexpr HudRaceGroup kHudStatusGroups[] = {{"METER", 12, 40, 660}, {"METER2", 12, 1000, 660}};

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
  std::vector<uint8_t> race_hud_sprites, race_hud_names;
  std::vector<uint8_t> status_sprites, status_names;
  // The package's members, by name.
  std::vector<HudLayoutMember> Members() const;
};

HudLayoutPackage MakeHudLayoutPackage();

}  // namespace gamefolder
