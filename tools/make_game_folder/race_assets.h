// The members the race flow's asset table binds (the HUD data of a race):
// named "asset_<offset of the table word>" in the race's HUD, language,
// common, player HUD and course-code packages, with the HUD layout
// package's data (elements, texture lists and record tables).
#pragma once

#include <string>
#include <vector>

#include "hud_layouts.h"
#include "package_archives.h"

namespace gamefolder {

// The package the cars' records name at +4: the player's HUD package, whose
// name is also the key of the player's gauge layout.
inline constexpr const char* kPlayerHudPackageName = kHudLayoutKeys[0];
// The cars' meter range (car table +144 and +152): the meter's bar turns to
// its second part past the mark and is full at the full scale, on the
// engine-speed scale the cars report.
inline constexpr int32_t kCarMeterMark = 6500;
inline constexpr int32_t kCarMeterFull = 8000;
// The cars' preview eye point (car table +156 to +164): the garage's camera,
// ahead of the car and to its side, above its roof, looking at its origin.
inline constexpr float kCarPreviewEye[3] = {6.5f, 2.6f, 7.5f};

// Adds the asset members to the race's packages in `packages` (found by
// name; a package that is not there is added; `course_code` names the
// courses' shared package) and the player's HUD package.
void AddRaceAssetMembers(std::vector<vk8test::ArchivePackage>& packages, const std::string& course_code);

}  // namespace gamefolder
