#include "camera_data_blocks.h"

#include <cmath>
#include <cstring>

#include "course_fixture.h"

namespace vk8test {

namespace {

void PutF32(std::vector<uint8_t>& b, std::size_t at, float v) {
  uint32_t bits;
  static_assert(sizeof(bits) == sizeof(v));
  std::memcpy(&bits, &v, sizeof(bits));
  PutBE32(b, at, bits);
}

}  // namespace

std::vector<uint8_t> BuildCameraDataBlock(const CameraDataValues& v, CameraDataLayout* out) {
  CameraDataLayout l;
  std::vector<uint8_t> b(84, 0);
  auto grow = [&b](std::size_t bytes) {
    const uint32_t at = uint32_t(b.size());
    b.resize(b.size() + bytes, 0);
    return at;
  };
  l.trackside = grow(76 * v.trackside.size());
  for (std::size_t i = 0; i < v.trackside.size(); ++i) {
    const auto& t = v.trackside[i];
    const std::size_t at = l.trackside + 76 * i;
    PutF32(b, at, t.x);
    PutF32(b, at + 4, t.y);
    PutF32(b, at + 8, t.z);
    PutF32(b, at + 12, t.angleX);
    PutF32(b, at + 16, t.angleY);
    PutF32(b, at + 20, t.angleZ);
    PutF32(b, at + 24, t.fieldOfView);
    PutF32(b, at + 56, t.coursePosition);
  }
  l.spots = grow(168 * v.spots.size());
  for (std::size_t i = 0; i < v.spots.size(); ++i) {
    const auto& s = v.spots[i];
    const std::size_t at = l.spots + 168 * i;
    PutF32(b, at, s.x0);
    PutF32(b, at + 4, s.y0);
    PutF32(b, at + 8, s.z0);
    PutF32(b, at + 12, s.x1);
    PutF32(b, at + 16, s.y1);
    PutF32(b, at + 20, s.z1);
    PutF32(b, at + 72, s.fieldOfView);
    PutF32(b, at + 76, s.fieldOfViewEnd);
    PutF32(b, at + 136, s.positionA);
    PutF32(b, at + 140, s.positionB);
  }
  l.zones = grow(kCameraZoneBytes * v.zones.size());
  for (std::size_t i = 0; i < v.zones.size(); ++i) {
    const auto& z = v.zones[i];
    const std::size_t at = l.zones + kCameraZoneBytes * i;
    PutBE32(b, at + 8, uint32_t(z.startKind));
    PutF32(b, at + 12, z.startX);
    PutF32(b, at + 20, z.startZ);
    PutBE32(b, at + 124, uint32_t(z.hasEnd));
    PutBE32(b, at + 140, uint32_t(z.endKind));
    PutF32(b, at + 144, z.endX);
    PutF32(b, at + 152, z.endZ);
    PutF32(b, at + 288, z.startPosition);
    PutF32(b, at + 292, z.endPosition);
  }
  auto script = [&](const std::vector<CameraCut>& cuts) {
    const uint32_t at = grow(12 * (cuts.size() + 1));
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      PutF32(b, at + 12 * i, cuts[i].key);
      PutBE32(b, at + 12 * i + 4, cuts[i].camera);
      PutBE32(b, at + 12 * i + 8, uint32_t(cuts[i].parameter));
    }
    PutF32(b, at + 12 * cuts.size(), v.endKey);
    PutBE32(b, at + 12 * cuts.size() + 4, 7);
    return at;
  };
  l.intro = script(v.intro);
  l.second = script(v.second);
  for (std::size_t k = 0; k < 7; ++k) l.programs[k] = script(v.programs[k]);
  for (std::size_t k = 0; k < 7; ++k) {
    const auto& list = v.zoneLists[k];
    const uint32_t at = grow(8 * (list.size() + 1));
    for (std::size_t i = 0; i < list.size(); ++i) {
      PutF32(b, at + 8 * i, list[i].key);
      PutBE32(b, at + 8 * i + 4, uint32_t(l.zones + kCameraZoneBytes * list[i].zone));
    }
    PutF32(b, at + 8 * list.size(), v.endKey);
    l.zoneLists[k] = at;
  }
  PutBE32(b, 0, uint32_t(v.introLength));
  PutBE32(b, 4, l.intro);
  PutBE32(b, 8, uint32_t(v.introLengthMode1));
  PutBE32(b, 12, l.second);
  PutBE32(b, 20, l.trackside);
  PutBE32(b, 24, l.spots);
  for (std::size_t k = 0; k < 7; ++k) {
    PutBE32(b, 28 + 8 * k, l.programs[k]);
    PutBE32(b, 32 + 8 * k, l.zoneLists[k]);
  }
  if (out != nullptr) *out = l;
  return b;
}

std::vector<uint8_t> BuildCameraShotTable(uint32_t count, float scale) {
  std::vector<uint8_t> b(288 * std::size_t(count), 0);
  for (uint32_t k = 0; k < count; ++k) {
    const std::size_t at = 288 * std::size_t(k);
    const float angle = 6.2831853f * float(k) / float(count);
    PutF32(b, at + 0, 6.0f * scale * std::cos(angle));
    PutF32(b, at + 4, 2.0f * scale);
    PutF32(b, at + 8, 6.0f * scale * std::sin(angle));
    PutF32(b, at + 100, 0.5f + float(k) / 10.0f);
  }
  return b;
}

}  // namespace vk8test
