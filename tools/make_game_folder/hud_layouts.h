// The game folder's HUD layout package: the members the HUD layout source
// names (sprite block, named entries by the layouts' group names, three
// texture lists over two 256 x 256 atlases of texture group 5, and the kind,
// colour, rectangle and bar-step tables) for four layout keys of kinds 0 to
// 3.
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

struct HudLayoutMember {
  std::string name;
  std::vector<uint8_t> bytes;
};
struct HudLayoutPackage {
  std::vector<uint8_t> sprites, names, list_all, list_modes02, list_mode1, kinds, colours, rects, bars;
  // The package's members, by name.
  std::vector<HudLayoutMember> Members() const;
};

HudLayoutPackage MakeHudLayoutPackage();

}  // namespace gamefolder
