// Course surface grid blocks as the course data holds them: the grid is
// built (the block's one check), then every lookup runs at points over its
// box: from the root, nearest in height, in the leaf a lookup found and in
// every node of the grid, with the inside test, height, normal, section and
// cross line of each polygon found. A refused block leaves a grid that finds
// nothing.
// Input: the block, then any (x, y, z) floats to look up besides the box's own
// points. It ends where the guest space's low stretch ends, so that the
// build's check against the guest space is a check against the input.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "course_fuzz.h"
#include "fuzz_support.h"
#include "game/course/path_object.h"
#include "game/course/surface_grid.h"

namespace {

constexpr uint32_t kGrid = 0x41000000;
constexpr uint32_t kPosition = 0x41000100;
constexpr uint32_t kHeight = 0x41000110;
constexpr uint32_t kLeaf = 0x41000114;
constexpr uint32_t kNormal = 0x41000120;
constexpr uint32_t kIndex = 0x41000130;
constexpr uint32_t kCorners = 0x41000140;  // four points of three floats
constexpr uint32_t kCross = 0x41000180;
// A bounded share of the input's points and of a large node table keeps each
// run short.
constexpr std::size_t kMaxInputPoints = 6;
constexpr uint32_t kMaxLeafWords = 64;

struct Point {
  float x, y, z;
};

void PutPosition(const Point& p) {
  rex::Store<float>(kPosition, p.x);
  rex::Store<float>(kPosition + 4, p.y);
  rex::Store<float>(kPosition + 8, p.z);
}

bool IsPolygon(const game::CourseSurfaceGrid& g, int32_t found) {
  return found >= 0 && uint32_t(found) < g.polygonCount;
}

// The polygon questions on one found polygon.
void AskPolygon(const game::CourseSurfaceGrid& g, int32_t index) {
  using namespace game;
  const uint32_t polygon = uint32_t(g.polygons) + 24 * uint32_t(index);
  (void)IsInsideSurfacePolygon(kGrid, kPosition, uint32_t(index));
  (void)GetSurfacePolygonHeight(kGrid, kPosition, polygon);
  (void)GetSurfacePolygonNormal(kNormal, kGrid, kPosition, uint32_t(index));
  Store<int16_t>(kIndex, int16_t(index));
  (void)GetPolygonSection(kGrid, kIndex);
  const SurfacePolygon& p = *GuestRef<SurfacePolygon>(polygon);
  if (p.vertex[3] == kTriangleMarker) return;
  for (uint32_t v = 0; v < 4; ++v) {
    const SurfaceVertex& vertex = *GuestRef<SurfaceVertex>(uint32_t(g.vertices) + 12 * uint32_t(p.vertex[v]));
    Store<float>(kCorners + 12 * v, vertex.x);
    Store<float>(kCorners + 12 * v + 4, vertex.y);
    Store<float>(kCorners + 12 * v + 8, vertex.z);
  }
  CrossQuadThroughPoint(kPosition, kCorners, kCross);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::WriteCourseImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size == 0) return 0;
  vk8fuzz::GuardedRange block(vk8fuzz::EndingAt(rex::kGuestHighRegionStart, size), data, size);
  vk8fuzz::ZeroGuest(kGrid, 0x200);
  BuildCourseSurfaceGrid(kGrid, block.address());
  const CourseSurfaceGrid& g = *GuestRef<CourseSurfaceGrid>(kGrid);

  SurfaceGridBlock layout;
  const bool fits = layout.Read(block.address());
  std::vector<Point> points;
  if (g.nodeCount > 0 || g.polygonCount != 0 || g.vertexCount != 0) {
    // What the build took lies inside the block.
    VK8_FUZZ_CHECK(fits && layout.end <= size);
    VK8_FUZZ_CHECK(g.nodes == block.address() + layout.nodes && g.polygons == block.address() + layout.polygons);
    const float fractions[] = {0.0f, 0.13f, 0.5f, 0.77f, 1.0f};
    for (float fx : fractions) {
      for (float fz : fractions) points.push_back({g.minX + fx * g.sizeX, g.minY + 0.5f * g.sizeY, g.minZ + fz * g.sizeZ});
    }
    for (uint64_t at = layout.end; at + 12 <= size && points.size() < 25 + kMaxInputPoints;
         at += 12) {
      points.push_back({Load<float>(block.address() + uint32_t(at)), Load<float>(block.address() + uint32_t(at) + 4),
                        Load<float>(block.address() + uint32_t(at) + 8)});
    }
  }
  points.push_back({0, 0, 0});
  points.push_back({std::numeric_limits<float>::quiet_NaN(), 0, std::numeric_limits<float>::infinity()});

  for (std::size_t i = 0; i < points.size(); ++i) {
    PutPosition(points[i]);
    Store<uint32_t>(kLeaf, 0);
    const int32_t found[] = {
        FindSurfacePolygon(kGrid, kPosition),
        FindSurfacePolygonHeight(kGrid, kPosition, kHeight),
        FindSurfacePolygonHeightLeaf(kGrid, kPosition, kHeight, kLeaf),
        FindNearestSurfacePolygon(kGrid, kPosition),
        FindNearestSurfacePolygonHeight(kGrid, kPosition, kHeight),
        FindNearestSurfacePolygonHeightLeaf(kGrid, kPosition, kHeight, kLeaf),
        FindSurfacePolygonInLeaf(kGrid, kPosition, kLeaf),
        FindNearestSurfacePolygonInLeaf(kGrid, kPosition, kLeaf),
    };
    for (int32_t index : found) {
      if (index == kNoSurfacePolygon) continue;
      VK8_FUZZ_CHECK(IsPolygon(g, index));
      AskPolygon(g, index);
    }
    // The leaf word names a leaf of the grid, or nothing.
    const uint32_t leaf = Load<uint32_t>(kLeaf);
    VK8_FUZZ_CHECK(leaf == 0 || (g.nodeCount > 0 && leaf >= g.nodes && (leaf - g.nodes) % 6 == 0 &&
                                 (leaf - g.nodes) / 6 < uint32_t(int32_t(g.nodeCount)) &&
                                 GuestRef<SurfaceGridNode>(leaf)->kind == 0));
    // Any word in place of the leaf (at a few points): a node of the grid, or none.
    const uint32_t nodes = i % 8 == 0 ? uint32_t(std::clamp<int32_t>(g.nodeCount, 0, kMaxLeafWords)) : 0;
    for (uint32_t n = 0; n <= nodes; ++n) {
      for (uint32_t word : {uint32_t(g.nodes) + 6 * n, uint32_t(g.nodes) + 6 * n + 3}) {
        Store<uint32_t>(kLeaf, word);
        for (int32_t index : {FindSurfacePolygonInLeaf(kGrid, kPosition, kLeaf),
                              FindNearestSurfacePolygonInLeaf(kGrid, kPosition, kLeaf)}) {
          VK8_FUZZ_CHECK(index == kNoSurfacePolygon || IsPolygon(g, index));
        }
      }
    }
    // Indices that are no polygon of the grid.
    for (uint32_t index : {uint32_t(g.polygonCount), 0xFFFFu, 0xFFFFFFFFu}) {
      VK8_FUZZ_CHECK(!IsInsideSurfacePolygon(kGrid, kPosition, index));
      GetSurfacePolygonNormal(kNormal, kGrid, kPosition, index);
    }
  }
  return 0;
}
