#include "race_assets.h"

#include <string>
#include <utility>

#include "game/game_flow/load_planners.h"
#include "hud_layouts.h"

namespace gamefolder {

namespace {

std::string AssetBytes(const std::vector<uint8_t>& block) { return std::string(block.begin(), block.end()); }

std::string AssetName(uint32_t offset) { return "asset_" + std::to_string(offset); }

vk8test::ArchivePackage& PackageNamed(std::vector<vk8test::ArchivePackage>& packages, const std::string& name) {
  for (vk8test::ArchivePackage& package : packages) {
    if (package.name == name) return package;
  }
  packages.push_back({name, {}});
  return packages.back();
}

}  // namespace

void AddRaceAssetMembers(std::vector<vk8test::ArchivePackage>& packages, const std::string& course_code) {
  using game::kLoadNameTexts;
  const HudLayoutPackage hud = MakeHudLayoutPackage();
  const std::string race_sprites = AssetBytes(hud.race_hud_sprites), race_names = AssetBytes(hud.race_hud_names);
  // The race HUD package: the one-view HUD's main element (race kind 2's
  // too) is the race HUD element with every group its items name; the race
  // info and the two course map items' count panels have elements of their
  // own; the first resource list registers atlas 1.
  auto& first = PackageNamed(packages, kLoadNameTexts[game::kLoadN19]).members;
  first.push_back({AssetName(0), race_sprites});
  first.push_back({AssetName(8), race_names});
  const std::pair<uint32_t, std::pair<const std::vector<uint8_t>*, const std::vector<uint8_t>*>> elements[] = {
      {24, {&hud.info_sprites, &hud.info_names}},
      {44, {&hud.map_a_sprites, &hud.map_a_names}},
      {64, {&hud.map_b_sprites, &hud.map_b_names}}};
  for (const auto& [element, blocks] : elements) {
    first.push_back({AssetName(element), AssetBytes(*blocks.first)});
    first.push_back({AssetName(element + 8), AssetBytes(*blocks.second)});
  }
  first.push_back({"asset_lap_0", race_sprites});
  first.push_back({"asset_lap_8", race_names});
  first.push_back({AssetName(16), AssetBytes(hud.list_all)});
  // The second resource list (atlas 2) in the language's package, the third
  // (atlas 3 and the clear picture) in the course code's.
  PackageNamed(packages, std::string(kLoadNameTexts[game::kLoadN20]) + "_en").members.push_back({AssetName(20), AssetBytes(hud.list_modes02)});
  PackageNamed(packages, course_code).members.push_back({AssetName(192), AssetBytes(hud.list_race_hud)});
  // The two-player race's packages: its main element (the per-player items)
  // in the split-view package; the status element and its resource list
  // (atlas 1) in the versus package.
  auto& split = PackageNamed(packages, kLoadNameTexts[game::kLoadN18]).members;
  split.push_back({AssetName(80), AssetBytes(hud.two_player_sprites)});
  split.push_back({AssetName(88), AssetBytes(hud.two_player_names)});
  auto& versus = PackageNamed(packages, kLoadNameTexts[game::kLoadN17]).members;
  versus.push_back({AssetName(172), AssetBytes(hud.status_sprites)});
  versus.push_back({AssetName(180), AssetBytes(hud.status_names)});
  versus.push_back({AssetName(188), AssetBytes(hud.list_all)});
  // The online race's packages: the pause menu's draw records, layout and
  // resource list (atlas 1).
  auto& online = PackageNamed(packages, kLoadNameTexts[game::kLoadN16]).members;
  online.push_back({AssetName(96), AssetBytes(hud.pause_menu_sprites)});
  online.push_back({AssetName(104), AssetBytes(hud.pause_menu_names)});
  online.push_back({AssetName(112), AssetBytes(hud.list_all)});
  // The common package: the seven record tables.
  auto& common = PackageNamed(packages, kLoadNameTexts[game::kLoadN15]).members;
  const std::pair<uint32_t, const std::vector<uint8_t>*> tables[] = {
      {116, &hud.course_maps}, {120, &hud.kinds},   {124, &hud.curves}, {128, &hud.bars},
      {132, &hud.colours},     {136, &hud.anchors}, {140, &hud.rects}};
  for (const auto& [offset, block] : tables) common.push_back({AssetName(offset), AssetBytes(*block)});
  // The player's HUD package: the layouts' sprite block, named entries and
  // texture lists.
  packages.push_back({kPlayerHudPackageName,
                      {{AssetName(144), AssetBytes(hud.sprites)},
                       {AssetName(152), AssetBytes(hud.names)},
                       {AssetName(160), AssetBytes(hud.list_all)},
                       {AssetName(164), AssetBytes(hud.list_modes02)},
                       {AssetName(168), AssetBytes(hud.list_mode1)}}});
}

}  // namespace gamefolder
