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

struct CameraZoneValues {
  int32_t startKind = 0;
  float startX = 0, startZ = 0;
  int32_t hasEnd = 0, endKind = 0;
  float endX = 0, endZ = 0;
  float startPosition = -1, endPosition = -1;  // below zero: unset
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

// A table of `count` 288-byte shot records, shot k with its field of view
// word (+100) 0.5 + k / 10 and its eye offsets P0 (+0..+8) on a circle of
// radius 6 around the car, 2 high; lengths times `scale` (the course's
// position units of a world unit).
std::vector<uint8_t> BuildCameraShotTable(uint32_t count, float scale = 1);

}  // namespace vk8test
