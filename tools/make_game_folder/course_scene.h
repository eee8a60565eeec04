// The course scene of the game folder: what the race's view set-up builds
// its scene node and scene object set from (members k3 and k4 of the
// course's "_x" package, k5 to k7 of the course package), and the scene's
// environment: its settings and light keys (k8 and k9 of the course
// package). The scene's area tree (k10) holds its colour patches. The scene is in
// world units, as the views are (the course line and the cameras are in
// grid units): the ground follows the round course.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model_node_files.h"

namespace gamefolder {

// The scene object set's cycle: the node count the view set-up gives a
// scene without a definition.
inline constexpr int32_t kCourseSceneCycle = 100;

// The folder's round course: its radius in world units and the grid units
// a world unit.
inline constexpr float kFolderCourseRadius = 14;
inline constexpr float kFolderCourseScale = 4096;

// The scene's colour patch over the course's loose stretch (the grids'
// second range): the triangle (0, -h), (h, h), (0, h) in world units, h the
// half side of the round course's grid box, in warm brown (red, green, blue,
// alpha) at every corner.
inline constexpr float kLooseStretchHalfBox = 48.0f * kFolderCourseRadius / 36;
inline constexpr uint8_t kLooseStretchColour[4] = {150, 100, 60, 200};

// The course's ground: its segments around the loop, each node 2's element
// (and its model's part) in turn, and the rings of each segment from the
// middle out, in world units.
inline constexpr int32_t kCourseGroundSegments = 32;
// A segment's steps along the loop and its rings (grass, kerb, road, kerb,
// grass); each ring of a step is a quad of its own four vertices.
inline constexpr int32_t kCourseGroundSteps = 4;
inline constexpr int32_t kCourseGroundRings = 5;
inline constexpr uint32_t kCourseGroundVertices = kCourseGroundSegments * kCourseGroundSteps * kCourseGroundRings * 4;
// The ground's vertex stream: position and one texture coordinate.
inline constexpr uint32_t kCourseGroundVertexBytes = 20;
inline constexpr float kCourseRoadInner = 11, kCourseRoadOuter = 17;
inline constexpr float kCourseGroundInner = 1, kCourseGroundOuter = 32;
// The texture of the ground's materials.
inline constexpr uint32_t kCourseGroundTextureKey = 0x47524E44;

// The material kind of the movie screens (node 3): the three textures the
// scene's movie player hands to the renderer.
inline constexpr uint32_t kMovieScreenMaterialKind = 67;

// The signs (node 4): a board of 2 m by 1.5 m on a grey post, the model's
// origin at the post's foot, the board's face from the upper rows of the
// signs' texture (ARGB): a white rim round a deep blue field with three
// yellow chevrons; the post samples the grey rows below them.
inline constexpr uint32_t kSignTextureKey = 0x5349474E;  // "SIGN"
inline constexpr uint32_t kSignTextureWidth = 64, kSignTextureHeight = 32, kSignBoardRows = 28;
inline constexpr float kSignBoardWidth = 2.0f, kSignBoardHeight = 1.5f, kSignBoardBottom = 0.75f;
inline constexpr float kSignPostHalfWidth = 0.06f;
inline constexpr std::array<uint8_t, 4> kSignRimColour = {255, 240, 240, 240}, kSignFaceColour = {255, 20, 60, 150},
                                        kSignChevronColour = {255, 250, 200, 30}, kSignPostColour = {255, 110, 110, 115};
vk8test::ModelNodeFile SignModel();

// The flashes (node 6): a square of 1.2 m in the model's x-y plane (the
// flash field turns it to the camera), adding its light to what lies
// behind it (no depth writes, seen from both sides), over the flashes'
// texture (ARGB): a round warm-white light, full in its middle and fading
// out to nothing by its rim, nothing at the square's corners.
inline constexpr uint32_t kFlashTextureKey = 0x464C5348;  // "FLSH"
inline constexpr uint32_t kFlashTextureSide = 32;
inline constexpr float kFlashHalfSide = 0.6f;
inline constexpr std::array<uint8_t, 3> kFlashColour = {255, 248, 225};
vk8test::ModelNodeFile FlashModel();

struct CourseScene {
  std::vector<uint8_t> node_items;     // k3: two marker model node files, the ground's, the movie screens', the scene objects' sign (SignModel), propeller and flash (FlashModel)
  std::vector<uint8_t> texture_names;  // k4: the ground's, the cars', the signs' and the flashes' textures
  std::vector<uint8_t> description;    // k5: two marker nodes in one cell of one area, the culled ground and screen nodes, the scene objects' three model nodes
  std::vector<uint8_t> objects;        // k6: typed records naming the nodes
  std::vector<uint8_t> aux;            // k7: the auxiliary block, without items (nothing reads one)
  std::vector<uint8_t> key_headers;    // k8: the environment's settings record
  std::vector<uint8_t> keys;           // k9: two light keys around the cycle
};

const CourseScene& FolderCourseScene();

// The environment's values the view reads (see course_scene.cpp): the
// settings' draw distance of the scene's nodes and its filter strength.
inline constexpr float kCourseNodeDistance = 6000.0f;
inline constexpr float kCourseFilterStrength = 0.3f;

// The object records' type codes in description order.
inline constexpr uint16_t kCourseSceneTypes[] = {0, 2, 5, 7, 34, 36, 10, 1, 19, 16, 18, 35, 32};

}  // namespace gamefolder
