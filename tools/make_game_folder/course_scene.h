// The course scene of the game folder: what the race's view set-up builds
// its scene node and scene object set from (members k3 and k4 of the
// course's "_x" package, k5 to k7 of the course package), and the scene's
// environment: its settings and light keys (k8 and k9 of the course
// package). The scene's area tree (k10) is the course's.
#pragma once

#include <cstdint>
#include <vector>

namespace gamefolder {

// The scene object set's cycle: the node count the view set-up gives a
// scene without a definition.
inline constexpr int32_t kCourseSceneCycle = 100;

struct CourseScene {
  std::vector<uint8_t> node_items;     // k3: two model node files
  std::vector<uint8_t> texture_names;  // k4: no texture name
  std::vector<uint8_t> description;    // k5: two nodes in one cell of one area
  std::vector<uint8_t> objects;        // k6: typed records naming the two nodes
  std::vector<uint8_t> aux;            // k7: the auxiliary block, without items (nothing reads one)
  std::vector<uint8_t> key_headers;    // k8: the environment's settings record
  std::vector<uint8_t> keys;           // k9: two light keys around the cycle
};

const CourseScene& FolderCourseScene();

// The environment's values the view reads (see course_scene.cpp): the text
// scale byte of every key, the settings' draw distance of the scene's
// nodes and its filter strength.
inline constexpr uint8_t kCourseTextScaleByte = 255;
inline constexpr float kCourseNodeDistance = 6000.0f;
inline constexpr float kCourseFilterStrength = 0.3f;

// The object records' type codes in description order.
inline constexpr uint16_t kCourseSceneTypes[] = {0, 2, 5, 7, 34, 36};

}  // namespace gamefolder
