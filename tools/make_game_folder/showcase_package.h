// The front end's car showcase data: the language package's clips (camera,
// car body, two switches, drive direction) and two screen blocks, the car's
// data with its wheel dimensions and its texture list, named as the front
// end's image data names the members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_archives.h"

namespace gamefolder {

// The showcase's screen-table name: its car data is in "<name>_a", its
// texture list in "<name>_b".
inline constexpr const char* kShowcaseName = "frontend_showcase";

// What the clips show, for the tests: the camera circles the car at
// kShowcaseCameraRadius, kShowcaseCameraHeight up, over kShowcaseFrames
// frames; the car drives from z = -kShowcaseDriveHalf to +kShowcaseDriveHalf
// along z, forward all the way; the first switch comes on at the middle
// frame, the second goes off there.
inline constexpr uint16_t kShowcaseFrames = 240;
inline constexpr float kShowcaseCameraRadius = 6.0f;
inline constexpr float kShowcaseCameraHeight = 1.5f;
inline constexpr float kShowcaseDriveHalf = 8.0f;
// The car's wheel dimensions (car data +48 to +68).
inline constexpr float kShowcaseWheelbase = 2.6f, kShowcaseFrontTrack = 1.5f, kShowcaseRearTrack = 1.55f,
                       kShowcaseFrontRadius = 0.33f, kShowcaseRearRadius = 0.34f;

// The showcase's packages: the language package of the front end's records
// ("fe_records_en": screen blocks and clips), "<name>_a" (the car data)
// and "<name>_b" (the texture list).
std::vector<vk8test::ArchivePackage> ShowcasePackages();

}  // namespace gamefolder
