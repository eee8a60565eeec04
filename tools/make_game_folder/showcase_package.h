// The front end's car showcase data: the language package's clips (camera,
// car body, two switches, drive direction), two screen blocks and the 3D
// scene the car is shown in, the car's data with its wheel dimensions and
// its texture list, named as the front end's image data names the members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_flow/front_end_handlers.h"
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

// The showcase's 3D scene, a studio (scene data 1 to 8 of the showcase,
// the language members from kShowcaseSceneMember0 on, in the order of the
// view's scene load record): a round chequered floor the car drives over,
// and the environment, whose settings record gives the background the car
// is seen against beyond the floor.
inline constexpr game::FrontEndName kShowcaseSceneMember0 = game::FrontEndName(game::kShowcaseLanguageMember0 + 7);
struct ShowcaseStudio {
  std::vector<uint8_t> node_items;     // scene data 1: the floor's model node file
  std::vector<uint8_t> texture_names;  // scene data 2: the floor's texture
  std::vector<uint8_t> description;    // scene data 3: the floor, one culled node in one cell of one area
  std::vector<uint8_t> key_headers;    // scene data 6: the environment's settings record
  std::vector<uint8_t> keys;           // scene data 7: its light keys
};
const ShowcaseStudio& FolderShowcaseStudio();
// The studio's background, red, green and blue.
inline constexpr uint8_t kShowcaseBackground[3] = {48, 56, 80};
// The floor: rings of kShowcaseFloorRing world units out to
// kShowcaseFloorRadius, whose two greys (red, green, blue) alternate from
// ring to ring and from step to step around.
inline constexpr float kShowcaseFloorRadius = 24.0f, kShowcaseFloorRing = 2.0f;
inline constexpr uint8_t kShowcaseFloorLight[3] = {168, 168, 176}, kShowcaseFloorDark[3] = {112, 114, 124};
inline constexpr uint32_t kShowcaseFloorTextureKey = 0x53544446;  // "STDF"

// The showcase's packages: the language package of the front end's records
// ("fe_records_en": screen blocks and clips), "<name>_a" (the car data)
// and "<name>_b" (the texture list).
std::vector<vk8test::ArchivePackage> ShowcasePackages();

}  // namespace gamefolder
