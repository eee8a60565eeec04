// The game folder's HUD layout package: the members the HUD layout source
// names (sprite block, named entries by the layouts' group names, three
// texture lists over two atlases of texture group 5 painted as the HUD
// atlas plan says (game/screen_elements/hud_atlas.h), the race HUDs' list
// of atlas 3 and a clear picture (id 4), and the kind, colour,
// rectangle and bar-step tables) for four layout keys of kinds 0 to 3; the
// race HUD's elements (main, race info, the count panels of the course map
// items, status); the HUD widgets' element (sprite block and named groups)
// with the course map rows of the folder's course code; the needle curve
// and anchor rows of the needle layouts (kinds 0, 2 and 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamefolder {

inline constexpr const char* kHudPackageName = "hud";
// The pixel height the atlases' glyph cells are rasterised at, and the
// words'.
inline constexpr int32_t kDigitPixelHeight = 20;
inline constexpr int32_t kWordPixelHeight = 16;
// The shade of each atlas's texels (their colour; the alpha is the cover):
// atlas 1 (every element) light grey, atlas 2 darker.
inline constexpr uint8_t kHudAtlasShades[2] = {200, 120};
// The layout keys, by kind. The cars' records name kind 0's (the needle
// layout) as their HUD: the key is also the name of the player's HUD
// package.
inline constexpr const char* kHudLayoutKeys[4] = {"car_hud", "boost", "revs", "gear"};
// The atlases' texture ids: atlas 1 for every mode, atlas 2 for modes 0
// and 2, atlas 3 for mode 1.
inline constexpr uint32_t kHudAtlasIds[3] = {1, 2, 3};

// A named group of an element: its entry count and its first entry's top
// left (the others follow as the group's look places them).
struct HudRaceGroup {
  const char* name;
  int32_t count;
  float x, y;
};

// The gauge layouts' sprite block (shared by the four keys), its groups in
// entry order: a plate, the rev dial (rectangle group H), the bars of mode
// 1 (J), the needle the anchors name, the speed's three digits (A), the
// unit picture (B), the gear digit (C) and its mode 1 twin (E), the option
// picture (F), the warning mark (G), the gear label, and the slide and dial
// groups of kinds 2 and 3 (M, N, K, L), which the car's layout does not use.
inline constexpr HudRaceGroup kHudLayoutGroups[] = {
    {"plate", 1, 1036, 556},   {"rects", 1, 1120, 560}, {"rects1", 2, 1120, 560}, {"needle", 1, 1182, 572},
    {"digits", 3, 1160, 636},  {"unit", 1, 1152, 658},  {"choice", 1, 1064, 600}, {"choice1", 2, 1064, 600},
    {"option", 1, 1120, 560},  {"flag", 1, 1232, 566},  {"label", 1, 1048, 644},  {"slide1", 1, 1120, 560},
    {"slide2", 1, 1120, 560},  {"ticks", 1, 1120, 560}, {"lights", 1, 1120, 560},
};
inline constexpr int32_t kHudSprites = [] {
  int32_t n = 0;
  for (const HudRaceGroup& g : kHudLayoutGroups) n += g.count;
  return n;
}();
// The needle's pivot: the dial's centre, the needle's bottom middle. The
// dial sweeps three quarters of a turn for the engine's 0 to 8000, a tick
// each 1000.
inline constexpr float kNeedleWidth = 4, kNeedleLength = 52;
inline constexpr float kDialSweepDegrees = 270, kDialScale = 8000;
inline constexpr int32_t kDialTicks = 8;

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
// The race HUD's main element (the one-view record of the HUD data): two
// plates under the figures, then every entry group the race HUD's items
// look up, each placed where the HUD shows it on a 1280 x 720 screen: the
// place and the race board at the top left, the time and the lap times at
// the top right, the countdown and the status sign in the middle, the lap
// panel and the split view's lap lines (plates the panels' texts are
// drawn on), the course map at the bottom left. The groups a timed race's
// display shows start hidden; those only one race HUD class's items fill
// (the place; the lap total and lap count) take a texture index whose
// texture is the clear picture in the other class's list.
inline constexpr HudRaceGroup kHudRaceGroups[] = {
    {"PLATES", 2, 32, 34},          {"POSITION", 6, 40, 40},        {"ENTRANTS", 11, 40, 72},
    {"TIMELABEL", 1, 1040, 40},     {"TIME", 9, 1104, 40},          {"LAPLIST", 1, 1044, 66},
    {"LAPROW1", 9, 1104, 66},       {"LAPROW2", 9, 1104, 88},       {"LAPROW3", 9, 1104, 110},
    {"LAPTOTALLABEL", 1, 1024, 140}, {"LAPTOTAL", 9, 1104, 140},    {"LAPCOUNTLABEL", 1, 1024, 162},
    {"LAPCOUNT", 9, 1104, 162},     {"COUNTDOWN", 4, 608, 300},     {"SIGN", 1, 512, 160},
    {"LAPPANEL", 8, 350, 105},      {"LPBASE", 1, 350, 105},        {"LAPLINE1", 1, 272, 196},
    {"LAPLINE2", 1, 272, 256},      {"map", 1, 40, 552},            {"markers", 16, 40, 552},
};
// A time's nine entries: seven digits, then the two separators placed
// between them (minutes, seconds, thousandths).
inline constexpr float kTimeEntryX[9] = {0, 16, 48, 64, 96, 112, 128, 32, 80};
// The map markers' size.
inline constexpr float kMarkerSize = 12;

// The race info element: nine entries, the line under the course name,
// the course's picture at the top right and seven the info item shows and
// hides by the race, which show nothing of their own.
inline constexpr HudRaceGroup kHudInfoGroups[] = {{"info", 9, 64, 100}};
inline constexpr float kInfoPictureX = 1100, kInfoPictureY = 40;
// The course map elements (the lap count panel the map items bind by
// index): a plate, four pieces, the lap word and the lap of laps.
inline constexpr HudRaceGroup kHudCountPanelGroups[] = {{"count", 7, 1088, 34}};

// The status element (the meters of the two-player and online race HUDs):
// a meter of 12 entries per side, the first player's bottom left, the
// second's bottom right, as the meter item binds them (a lamp, two spare
// entries, the rev bar's two parts, the speed's three digits, the gear, the
// warning, the unit picture and the option picture).
inline constexpr HudRaceGroup kHudStatusGroups[] = {{"METER", 12, 40, 640}, {"METER2", 12, 1000, 640}};

// The two-player race's main element (its per-player items, the race state's
// view word 0): each player's place, lap and race board at the top left of
// his half of the screen (the first player's the upper half), his badge in
// the middle and his meter at the bottom left; the plates under the figures,
// the start countdown in the middle, the lap panel and the two lap lines
// (hidden plates their texts are drawn on) and the course map's markers
// (the two cars) at the bottom right. Entry 0 is a spare that shows
// nothing: the split view's lap panel steps its rows through the HUD's lap
// line words, whose neighbours (the one-view race's status element words, 0
// here) name entry 0.
inline constexpr float kTwoPlayerHalf = 360;
inline constexpr HudRaceGroup kHudTwoPlayerGroups[] = {
    {"SPARE", 1, 0, 0},            {"PLATES", 2, 32, 34},    {"PLACE1", 4, 40, 40},    {"PLAP1", 2, 40, 66},
    {"PTEXT1", 11, 40, 96},        {"BADGE1", 1, 576, 150},  {"METER", 12, 40, 300},   {"PLACE2", 4, 40, 400},
    {"PLAP2", 2, 40, 426},         {"PTEXT2", 11, 40, 456},  {"BADGE2", 1, 576, 510},  {"METER2", 12, 40, 660},
    {"LAPWORDS", 2, 40, 66},       {"COUNTDOWN", 4, 608, 330}, {"LAPPANEL", 8, 440, 114}, {"LPBASE", 1, 440, 114},
    {"LAPLINE1", 1, 1000, 60},     {"LAPLINE2", 1, 1000, 420}, {"map", 1, 1112, 552},   {"markers", 16, 1112, 552},
};

// The race pause menu's element: its frame in the middle of the screen, the
// cursor's highlight (a bar and the line the blink fades) on the first
// option's row, and the two pulse pairs, which show nothing of their own.
inline constexpr HudRaceGroup kHudPauseMenuGroups[] = {
    {"PMFRAME", 1, 260, 250}, {"PMHIGHLIGHT", 2, 508, 300}, {"PMPULSE1", 2, 508, 300}, {"PMPULSE2", 2, 508, 300}};

// The course code of the folder's course names ("cr_..."), the key of its
// course map row, and the row's world span on the map's 128 texels: the
// round course's road (radii 11 to 17 world units about the origin) lies
// 35 to 54 texels from the picture's centre.
inline constexpr const char* kHudCourseCode = "cr";
inline constexpr float kCourseMapWorldSpan = 40;

struct HudLayoutMember {
  std::string name;
  std::vector<uint8_t> bytes;
};
struct HudLayoutPackage {
  std::vector<uint8_t> sprites, names, list_all, list_modes02, list_mode1, list_race_hud, kinds, colours, rects, bars;
  std::vector<uint8_t> widget_sprites, widget_names, course_maps, curves, anchors;
  std::vector<uint8_t> race_hud_sprites, race_hud_names, two_player_sprites, two_player_names;
  std::vector<uint8_t> pause_menu_sprites, pause_menu_names;
  std::vector<uint8_t> info_sprites, info_names, map_a_sprites, map_a_names, map_b_sprites, map_b_names;
  std::vector<uint8_t> status_sprites, status_names;
  // The package's members, by name.
  std::vector<HudLayoutMember> Members() const;
};

HudLayoutPackage MakeHudLayoutPackage();

}  // namespace gamefolder
