// Writes the course's camera data block as the game's data holds it
// (big-endian): the 84-byte header of offsets, then the trackside and spot
// records, the zones, the scripts and the zone lists, each list ended by an
// entry whose key is below any zero the tests choose.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vk8test {

struct CameraCut {
  float key = 0;
  uint32_t camera = 0;
  int32_t parameter = 0;
};

// A whole zone (328 bytes). hasEnd is the dolly's cruise time (0: no move,
// the zone ends where it starts).
struct CameraZoneValues {
  int32_t startKind = 0;
  float startX = 0, startZ = 0;
  int32_t hasEnd = 0, endKind = 0;
  float endX = 0, endZ = 0;
  float startPosition = -1, endPosition = -1;  // below zero: unset
  float startY = 0, endY = 0;
  std::array<float, 4> fieldOfView{};  // {y high, x high, y low, x low} by the distance to the car
  std::array<float, 4> lead{};
  int32_t kickLength = 0, kickHold = 0;
  float kickStart = 0, kickFieldOfView = 0, kickPitch = 0, kickHeading = 0, kickFactor = 0;
  int32_t blendLength = 0, directionBlendLength = 0;
  float blendFieldOfView = 0, blendStart = 0;
  int32_t dollyAccelerate = 0, dollyDecelerate = 0;
  float dollyStart = 0;
  int32_t dollyKeepsPosition = 0;
  int32_t orbitCruise = 0, orbitAccelerate = 0, orbitDecelerate = 0;
  float orbitStart = 0, orbitDistance = 0;
  std::array<float, 2> orbitAngleA{}, orbitAngleB{};  // start, end
  int32_t orbitDirection = 0;
  std::array<float, 3> wobble{};         // rate, two amplitudes
  std::array<float, 4> distanceShake{};  // rate, two amplitudes, reference distance
  std::array<float, 3> turn{};
  float aimHeight = 0, followPosition = 0;
  uint32_t referenceMode = 0;
  std::array<float, 3> reference{};
  float fieldOfViewOffset = 0;
  std::array<int32_t, 8> viewWords{};  // for the view's +420, +416, +424, +428, +432, +436, +444, +448
};

struct CameraZoneKey {
  float key = 0;
  uint32_t zone = 0;  // index into CameraDataValues::zones
};

struct CameraDataValues {
  int32_t introLength = 0, introLengthMode1 = 0;
  std::vector<CameraCut> intro{}, second{};
  std::array<std::vector<CameraCut>, 7> programs{};
  std::array<std::vector<CameraZoneKey>, 7> zoneLists{};
  std::vector<CameraZoneValues> zones{};
  struct Trackside {
    float x = 0, y = 0, z = 0, coursePosition = -1;
    float angleX = 0, angleY = 0, angleZ = 0, fieldOfView = 1;  // radians
  };
  std::vector<Trackside> trackside{};
  struct Spot {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, positionA = -1, positionB = -1;
    float y0 = 0, y1 = 0;
    float fieldOfView = 0, fieldOfViewEnd = 0;  // record units
    std::array<float, 3> lookStart{}, lookEnd{}, angles{}, reference{};
    float shakeRate = 0;
    std::array<float, 3> shakeFactors{};  // angles 1, 0, 2
    float courseDistance = 0;
    std::array<int32_t, 4> times{};  // hold, accelerate, steady, decelerate
    std::array<int32_t, 8> viewWords{};  // for the view's +420, +416, +424, +428, +432, +436, +444, +448
  };
  std::vector<Spot> spots{};
  float endKey = -1000.0f;  // the key of every end marker
};

// Where the writer put the parts, as byte offsets in the block.
struct CameraDataLayout {
  uint32_t trackside = 0, spots = 0, zones = 0, intro = 0, second = 0;
  std::array<uint32_t, 7> programs{}, zoneLists{};
};

std::vector<uint8_t> BuildCameraDataBlock(const CameraDataValues& values, CameraDataLayout* layout = nullptr);

// The zone record's size and the course-position words the set-up fills.
inline constexpr uint32_t kCameraZoneBytes = 328;
// Where the view words of a zone and of a spot lie, in the order of viewWords.
inline constexpr std::array<uint32_t, 8> kZoneViewWordOffsets = {304, 276, 312, 316, 320, 284, 296, 324};
inline constexpr std::array<uint32_t, 8> kSpotViewWordOffsets = {116, 124, 152, 156, 160, 132, 144, 164};

// A table of `count` 288-byte shot records, shot k with its field of view
// (+100 at the start, +104 at the end) 0.5 + k / 10 and its eye on a circle of radius 10 around
// the car, 2 high, moving from P0 (+0..+8) a sixth of a turn on to P1 (+12..+20) over 1,500
// clock units (its profile at +184); lengths times `scale` (the course's position units of a
// world unit).
std::vector<uint8_t> BuildCameraShotTable(uint32_t count, float scale = 1);

}  // namespace vk8test
