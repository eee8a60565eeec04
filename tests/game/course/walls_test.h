// The fixture of the wall routine tests: the fixture walls in guest memory, a
// contact outline, a hit list of chosen segments, calls of the solver with
// its outputs read back, and the corners of an outline at a pose, worked out
// here in double precision.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "course_test.h"
#include "game/course/area_map.h"
#include "game/course/walls.h"

namespace coursetest {

// A plane position, a heading (facing (sin h, cos h)) and a height.
struct Pose {
  float x, z, heading = 0, y = 0;
};

using Float3 = std::array<float, 3>;

// What one solver call returned and wrote.
struct Contact {
  int32_t kind;
  Float3 correction, normalPush;
  float angle, impact;
  Float3 direction, wallStart, wallEnd;
};

class WallsTest : public CourseTest {
 protected:
  static constexpr uint32_t kWalls = 0x40400000;
  static constexpr uint32_t kMoreWalls = 0x40401000;
  static constexpr uint32_t kShape = 0x40410000;
  static constexpr uint32_t kList = 0x40410200;
  static constexpr uint32_t kPoints = 0x40410400;  // end at +0, start at +16
  static constexpr uint32_t kOut = 0x40410500;     // outputs, 16 bytes apart
  static constexpr float kSentinel = 7.0f;

  void SetUp() override {
    CourseTest::SetUp();
    walls_ = vk8test::MakeFixtureWalls(game::kCourseConstants->markerLines[0]);
    WriteBlock(kWalls, walls_.block);
    UseOutline(vk8test::BoxOutline());
    Claim(kPoints, 0x200);
  }

  static float Margin() { return game::kCourseConstants->cornerMargin; }

  uint32_t Segment(int run, int segment) const { return kWalls + walls_.points.SegmentOffset(run, segment); }
  // Segments first to last of a fixture run.
  std::vector<uint32_t> Segments(int run, int first, int last) const {
    std::vector<uint32_t> hits;
    for (int s = first; s <= last; ++s) hits.push_back(Segment(run, s));
    return hits;
  }
  // A run of walls of the test's own; returns its first segment's address.
  uint32_t AddRun(const std::vector<vk8test::PlanePoint>& points) {
    const int run = more_.Run(points);
    WriteBlock(kMoreWalls, more_.Build());
    return kMoreWalls + more_.SegmentOffset(run, 0);
  }
  void UseOutline(const std::vector<vk8test::PlanePoint>& corners, vk8test::PlanePoint offset = {0, 0},
                  float radius = vk8test::kBoxOutlineRadius) {
    outline_ = corners;
    WriteBlock(kShape, vk8test::ContactShapeBlock(corners, offset, radius));
  }
  void UseList(const std::vector<uint32_t>& hits, int16_t tree_hits = -1, uint32_t flags = 0) {
    WriteBlock(kList, vk8test::AreaHitListBlock(hits, tree_hits, 0, flags, kShape));
  }

  void PutPose(uint32_t at, const Pose& p) { PutFloats(at, {p.x, p.y, p.z}); }
  // Fills the outputs with the sentinel, so that what a call leaves shows.
  void FillOutputs() {
    for (uint32_t i = 0; i < 7; ++i) PutFloats(kOut + 16 * i, {kSentinel, kSentinel, kSentinel});
  }
  Contact ReadOutputs(int32_t kind) {
    return {kind,
            GetFloats<3>(kOut),
            GetFloats<3>(kOut + 16),
            ReadBE<float>(kOut + 32),
            ReadBE<float>(kOut + 48),
            GetFloats<3>(kOut + 64),
            GetFloats<3>(kOut + 80),
            GetFloats<3>(kOut + 96)};
  }
  Contact Solve(const Pose& end, const Pose& start) {
    PutPose(kPoints, end);
    PutPose(kPoints + 16, start);
    FillOutputs();
    const int32_t kind = game::SolveWallContactCore(kList, kPoints, kPoints + 16, end.heading, start.heading, kOut,
                                                    kOut + 16, kOut + 32, kOut + 48, kOut + 64, kOut + 80, kOut + 96);
    return ReadOutputs(kind);
  }

  // The outline's corners at a pose (without the centre offset).
  std::vector<std::array<double, 2>> Corners(const Pose& p) const {
    std::vector<std::array<double, 2>> out;
    const double c = std::cos(double(p.heading)), s = std::sin(double(p.heading));
    for (const auto& [cx, cz] : outline_) out.push_back({p.x + cx * c + cz * s, p.z - cx * s + cz * c});
    return out;
  }
  // The corners at the end pose moved by the correction.
  std::vector<std::array<double, 2>> Corrected(const Pose& end, const Contact& c) const {
    return Corners({end.x + c.correction[0], end.z + c.correction[2], end.heading});
  }
  static double Lowest(const std::vector<std::array<double, 2>>& corners, int axis) {
    double v = corners[0][axis];
    for (const auto& c : corners) v = std::min(v, c[axis]);
    return v;
  }
  static double Highest(const std::vector<std::array<double, 2>>& corners, int axis) {
    double v = corners[0][axis];
    for (const auto& c : corners) v = std::max(v, c[axis]);
    return v;
  }

  std::vector<uint8_t> Bytes(uint32_t address, std::size_t size) const {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = ReadBE<uint8_t>(address + uint32_t(i));
    return bytes;
  }

  vk8test::FixtureWalls walls_;
  vk8test::WallPointsBuilder more_;
  std::vector<vk8test::PlanePoint> outline_;
};

}  // namespace coursetest
