/*
 * Lays out camera data as one flat block of 32-bit words, with offsets from the block's start in
 * place of pointers. BuildCameraDataBlock reserves the 84-byte head, appends the trackside, spot
 * and zone records, then the cut scripts and zone lists, and fills the head in last, when all
 * offsets are known. Zones have to come before the zone lists, which store the zones' offsets.
 * BuildCameraShotTable is independent of this and makes a table of synthetic shots on a circle.
 */
#include "camera_data_blocks.h"

#include <cmath>
#include <cstring>

#include "course_fixture.h"

namespace vk8test {

namespace {

// Passes the float's bit pattern on unchanged as an integer, so floats and integers share one way
// of writing words: 1.0 is stored as 0x3F800000.
void PutF32(std::vector<uint8_t>& b, std::size_t at, float v) {
  uint32_t bits;
  static_assert(sizeof(bits) == sizeof(v));
  std::memcpy(&bits, &v, sizeof(bits));
  PutBE32(b, at, bits);
}

template <std::size_t N>
void PutF32s(std::vector<uint8_t>& b, std::size_t at, const std::array<float, N>& values) {
  for (std::size_t i = 0; i < N; ++i) PutF32(b, at + 4 * i, values[i]);
}

}  // namespace

std::vector<uint8_t> BuildCameraDataBlock(const CameraDataValues& v, CameraDataLayout* out) {
  CameraDataLayout l;
  // The head is 28 bytes of single words and seven pairs of offsets: 28 + 7 * 8 = 84.
  std::vector<uint8_t> b(84, 0);
  // Appends zeroed bytes and returns where they start. An offset stays valid when the vector
  // reallocates, which a pointer into it would not.
  auto grow = [&b](std::size_t bytes) {
    const uint32_t at = uint32_t(b.size());
    b.resize(b.size() + bytes, 0);
    return at;
  };
  // Two records place the spots at 84 + 152 = 236. An empty list takes no room, so its offset
  // equals that of the next part.
  l.trackside = grow(76 * v.trackside.size());
  for (std::size_t i = 0; i < v.trackside.size(); ++i) {
    const auto& t = v.trackside[i];
    // Offsets within a record are fixed; the bytes that no field writes stay zero.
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
    PutF32s(b, at + 24, s.lookStart);
    PutF32s(b, at + 36, s.lookEnd);
    PutF32s(b, at + 48, s.angles);
    PutF32s(b, at + 60, s.reference);
    PutF32(b, at + 80, s.shakeRate);
    PutF32s(b, at + 84, s.shakeFactors);
    PutF32(b, at + 96, s.courseDistance);
    // This `i` hides the record's index, which is harmless because `s` and `at` were taken before
    // it. The times fill four words from 100 to 112.
    for (std::size_t i = 0; i < 4; ++i) PutBE32(b, at + 100 + 4 * i, uint32_t(s.times[i]));
    // The view words are not in one run; each has its own offset in the table, relative to the
    // record.
    for (std::size_t i = 0; i < 8; ++i) PutBE32(b, at + kSpotViewWordOffsets[i], uint32_t(s.viewWords[i]));
    PutF32(b, at + 136, s.positionA);
    PutF32(b, at + 140, s.positionB);
  }
  l.zones = grow(kCameraZoneBytes * v.zones.size());
  for (std::size_t i = 0; i < v.zones.size(); ++i) {
    const auto& z = v.zones[i];
    // The fields below are not written in the order of their offsets, so look for a free or used
    // offset through the whole loop.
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
    PutF32(b, at + 16, z.startY);
    PutF32(b, at + 148, z.endY);
    PutF32s(b, at + 24, z.fieldOfView);
    PutF32s(b, at + 40, z.lead);
    PutBE32(b, at + 56, uint32_t(z.kickLength));
    PutBE32(b, at + 60, uint32_t(z.kickHold));
    // Five single values gathered into one run, bytes 64 to 83, right up to the blend length at
    // 84.
    PutF32s(b, at + 64, std::array{z.kickStart, z.kickFieldOfView, z.kickPitch, z.kickHeading, z.kickFactor});
    PutBE32(b, at + 84, uint32_t(z.blendLength));
    PutBE32(b, at + 88, uint32_t(z.directionBlendLength));
    PutF32(b, at + 92, z.blendFieldOfView);
    PutF32(b, at + 96, z.blendStart);
    PutBE32(b, at + 128, uint32_t(z.dollyAccelerate));
    PutBE32(b, at + 132, uint32_t(z.dollyDecelerate));
    PutF32(b, at + 136, z.dollyStart);
    PutBE32(b, at + 156, uint32_t(z.dollyKeepsPosition));
    PutBE32(b, at + 160, uint32_t(z.orbitCruise));
    PutBE32(b, at + 164, uint32_t(z.orbitAccelerate));
    PutBE32(b, at + 168, uint32_t(z.orbitDecelerate));
    PutF32(b, at + 172, z.orbitStart);
    PutF32(b, at + 176, z.orbitDistance);
    PutF32s(b, at + 180, z.orbitAngleA);
    PutF32s(b, at + 188, z.orbitAngleB);
    PutBE32(b, at + 196, uint32_t(z.orbitDirection));
    PutF32s(b, at + 200, z.wobble);
    PutF32s(b, at + 212, z.distanceShake);
    PutF32s(b, at + 228, z.turn);
    PutF32(b, at + 240, z.aimHeight);
    PutF32(b, at + 244, z.followPosition);
    PutBE32(b, at + 248, z.referenceMode);
    PutF32s(b, at + 252, z.reference);
    PutF32(b, at + 264, z.fieldOfViewOffset);
    for (std::size_t i = 0; i < 8; ++i) PutBE32(b, at + kZoneViewWordOffsets[i], uint32_t(z.viewWords[i]));
  }
  // Appends one script of 12-byte entries and a closing one, so even an empty list has an entry to
  // stop at. Two cuts take 36 bytes, with the closing entry at 24.
  auto script = [&](const std::vector<CameraCut>& cuts) {
    const uint32_t at = grow(12 * (cuts.size() + 1));
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      PutF32(b, at + 12 * i, cuts[i].key);
      PutBE32(b, at + 12 * i + 4, cuts[i].camera);
      PutBE32(b, at + 12 * i + 8, uint32_t(cuts[i].parameter));
    }
    PutF32(b, at + 12 * cuts.size(), v.endKey);
    // The closing entry carries 7 in the camera's place, and its parameter stays zero.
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
      // Turns a zone's index into its record's offset: index 2 gives `l.zones` plus two records.
      // The index is not checked, so it must be below the number of zones.
      PutBE32(b, at + 8 * i + 4, uint32_t(l.zones + kCameraZoneBytes * list[i].zone));
    }
    // Closes the list with the same end key as the scripts; the zone word beside it stays zero.
    PutF32(b, at + 8 * list.size(), v.endKey);
    l.zoneLists[k] = at;
  }
  // The word at 16 is left zero.
  PutBE32(b, 0, uint32_t(v.introLength));
  PutBE32(b, 4, l.intro);
  PutBE32(b, 8, uint32_t(v.introLengthMode1));
  PutBE32(b, 12, l.second);
  PutBE32(b, 20, l.trackside);
  PutBE32(b, 24, l.spots);
  for (std::size_t k = 0; k < 7; ++k) {
    // Program and zone list offsets alternate, so pair 6 lies at 76 and 80 and ends exactly where
    // the first record begins.
    PutBE32(b, 28 + 8 * k, l.programs[k]);
    PutBE32(b, 32 + 8 * k, l.zoneLists[k]);
  }
  if (out != nullptr) *out = l;
  return b;
}

// Makes `count` records of 288 bytes; a count of 0 gives an empty table, and the division by
// `count` is then never reached.
std::vector<uint8_t> BuildCameraShotTable(uint32_t count, float scale) {
  std::vector<uint8_t> b(288 * std::size_t(count), 0);
  for (uint32_t k = 0; k < count; ++k) {
    const std::size_t at = 288 * std::size_t(k);
    // Spreads the starting points evenly over a circle of radius 10 at height 2, both times
    // `scale`. With four shots and scale 1, shot 1 starts at 90 degrees, about (0, 2, 10).
    const float angle = 6.2831853f * float(k) / float(count);
    // Each shot ends a sixth of a turn further on: shot 1 of four ends at 150 degrees, about
    // (-8.66, 2, 5).
    const float end = angle + 6.2831853f / 6.0f;
    PutF32(b, at + 0, 10.0f * scale * std::cos(angle));
    PutF32(b, at + 4, 2.0f * scale);
    PutF32(b, at + 8, 10.0f * scale * std::sin(angle));
    PutF32(b, at + 12, 10.0f * scale * std::cos(end));
    PutF32(b, at + 16, 2.0f * scale);
    PutF32(b, at + 20, 10.0f * scale * std::sin(end));
    // The eye's move: a fifth of its time speeding up, three fifths steady,
    // a fifth slowing down (300 frames of the shot's clock of 5 a frame).
    PutBE32(b, at + 184, 0);
    PutBE32(b, at + 188, 300);
    // The three parts add up to 1500, which at 5 a frame is 300 frames.
    PutBE32(b, at + 192, 900);
    PutBE32(b, at + 196, 300);
    // Both words get the same value, a tenth higher with each shot: 0.5 for shot 0 and 0.8 for
    // shot 3.
    PutF32(b, at + 100, 0.5f + float(k) / 10.0f);
    PutF32(b, at + 104, 0.5f + float(k) / 10.0f);
  }
  return b;
}

}  // namespace vk8test
