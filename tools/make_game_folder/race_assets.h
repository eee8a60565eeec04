// The members the race flow's asset table binds (the HUD data of a race):
// named "asset_<offset of the table word>" in the race's HUD, language,
// common, player HUD and course-code packages, with the HUD layout
// package's data (elements, texture lists and record tables).
#pragma once

#include <string>
#include <vector>

#include "package_archives.h"

namespace gamefolder {

// The package the cars' records name at +4: the player's HUD package.
inline constexpr const char* kPlayerHudPackageName = "car_hud";

// Adds the asset members to the race's packages in `packages` (found by
// name; a package that is not there is added; `course_code` names the
// courses' shared package) and the player's HUD package.
void AddRaceAssetMembers(std::vector<vk8test::ArchivePackage>& packages, const std::string& course_code);

}  // namespace gamefolder
