// Building a course surface grid from its packed block, with the block's
// one check against its own counts.

#include <string_view>
#include <vector>

#include "course_internal.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "rex/memory.h"

namespace game {

namespace {

// Child and polygon indices are 16 bits; a child with bit 15 set is an empty
// cell, so no descent reaches a node above 0x7FFF but the root.
constexpr int32_t kMaxNodes = 0x8001;
constexpr uint32_t kMaxPolygons = 0x10000;
// More ranges than polygon indices would only slow the section lookup.
constexpr uint32_t kMaxRanges = 0x10000;
// The descent's bound on interior levels.
constexpr int kMaxDescent = 100;

// A row is 32 bytes, or 16 entries of 2 bytes. An entry above 15 runs on into the following rows:
// row 2, entry 17 is byte 64 + 34 = 98, which is row 3, entry 1. Long leaves rely on this.
uint16_t OffsetEntry(uint32_t rows, uint32_t row, uint32_t entry) {
  return Load<uint16_t>(rows + 32 * row + 2 * entry);
}

// Keeps a reference to the layout, so the layout must outlive the check. Run may start only after
// the layout's Read has returned true, since the tables are read through its offsets.
class BlockCheck {
 public:
  BlockCheck(uint32_t block, const SurfaceGridBlock& layout) : block_(block), b_(layout) {}

  // An empty text when the block is sound, else what is wrong with it.
  std::string_view Run() {
    if (b_.rangeCount > kMaxRanges) return "more ranges than polygon indices";
    // A negative count passes here and is accepted below as a grid without nodes; Descend finds
    // nothing in such a grid.
    if (b_.nodeCount > kMaxNodes) return "more nodes than child indices reach";
    if (b_.polygonCount > kMaxPolygons) return "more polygons than polygon indices reach";
    if (auto error = CheckPolygons(); !error.empty()) return error;
    if (b_.nodeCount <= 0) return {};
    // Every node is checked before the depth walk, because InteriorDepth follows child indices and
    // indexes depth_ with them without a bound of its own.
    for (int32_t n = 0; n < b_.nodeCount; ++n) {
      if (auto error = CheckNode(n); !error.empty()) return error;
    }
    depth_.assign(std::size_t(b_.nodeCount), kUnvisited);
    // The root is the last node, as it is in Descend.
    if (InteriorDepth(b_.nodeCount - 1, 0) > kMaxDescent) return "a descent runs past 100 levels or round a cycle";
    return {};
  }

 private:
  // Both marks are negative, so neither can be mistaken for a stored depth, which runs from 1 to
  // 101.
  static constexpr int16_t kUnvisited = -1;
  static constexpr int16_t kOnPath = -2;

  const SurfaceGridNode& Node(int32_t n) const { return *GuestRef<SurfaceGridNode>(NodeAddress(n)); }
  uint32_t NodeAddress(int32_t n) const { return block_ + uint32_t(b_.nodes) + 6 * uint32_t(n); }
  uint32_t Rows() const { return block_ + uint32_t(b_.rows); }
  uint16_t Child(const SurfaceGridNode& node, uint32_t cell) const {
    // Cell 0 is the base itself and has no stored entry, so cell 5 reads entry 4. The sum wraps to
    // 16 bits (base 0xFFF0 plus 0x20 gives 0x0010), and the lookups must wrap the same way to
    // reach the indices checked here.
    return uint16_t(node.base + (cell == 0 ? 0 : OffsetEntry(Rows(), node.row, cell - 1)));
  }

  std::string_view CheckPolygons() const {
    const uint32_t count = b_.polygonCount;
    const uint32_t polygons = block_ + uint32_t(b_.polygons);
    for (uint32_t p = 0; p < count; ++p) {
      const SurfacePolygon& polygon = *GuestRef<SurfacePolygon>(polygons + 24 * p);
      for (int v = 0; v < 4; ++v) {
        const uint16_t index = polygon.vertex[v];
        // The marker counts only in the fourth place; in the first three it is tested like any
        // other index.
        if (v == 3 && index == kTriangleMarker) break;
        if (index >= b_.vertexCount) return "a polygon's vertex index is past the vertex table";
      }
    }
    return {};
  }

  std::string_view CheckNode(int32_t n) const {
    const SurfaceGridNode& node = Node(n);
    if (node.kind != 0) {
      if (node.row >= b_.rowCount) return "an interior node's row is past the row table";
      for (uint32_t cell = 0; cell < 16; ++cell) {
        const uint16_t child = Child(node, cell);
        if ((child & 0x8000) == 0 && int32_t(child) >= b_.nodeCount) return "a child index is past the node table";
      }
      return {};
    }
    const int32_t count = node.count;
    // The first polygon needs no entry, so count 18 at row 4 needs 4 * 16 + 17 = 81 entries: 5
    // rows (80) are refused and 6 are enough. A leaf of one polygon reads no row, so its row is
    // not tested.
    if (count >= 2 && uint64_t(node.row) * 16 + uint64_t(count - 1) > uint64_t(b_.rowCount) * 16) {
      return "a leaf's offsets run past the row table";
    }
    for (int32_t j = 0; j < count; ++j) {
      const uint16_t polygon = Child(node, uint32_t(j));
      if (polygon >= b_.polygonCount) return "a leaf's polygon index is past the polygon table";
    }
    return {};
  }

  // Interior nodes on the longest descent from node n (0 for a leaf); above
  // kMaxDescent when the descent goes on too long or round a cycle.
  int InteriorDepth(int32_t n, int level) {
    // Bounds the recursion itself. A chain of 100 interior nodes puts its leaf at level 100, which
    // still passes.
    if (level > kMaxDescent) return kMaxDescent + 1;
    const SurfaceGridNode& node = Node(n);
    if (node.kind == 0) return 0;
    // A reference into depth_, held across the recursive calls, so the vector must not be resized
    // during the walk.
    int16_t& memo = depth_[std::size_t(n)];
    // The node is its own ancestor on the present path, which is a cycle.
    if (memo == kOnPath) return kMaxDescent + 1;
    // A node shared by several parents is walked once; without the memo the work could grow with
    // the number of paths instead of nodes.
    if (memo != kUnvisited) return memo;
    memo = kOnPath;
    int deepest = 0;
    for (uint32_t cell = 0; cell < 16 && deepest <= kMaxDescent; ++cell) {
      const uint16_t child = Child(node, cell);
      if (child & 0x8000) continue;
      deepest = std::max(deepest, InteriorDepth(int32_t(child), level + 1));
    }
    memo = int16_t(std::min(deepest + 1, kMaxDescent + 1));
    return memo;
  }

  uint32_t block_;
  const SurfaceGridBlock& b_;
  std::vector<int16_t> depth_;
};

void LogBadBlock(uint32_t block, std::string_view error) {
  if (auto* log = CoreLogger()) {
    log->error("[course] surface grid block at {:#010x} refused: {}; its grid has no polygons", block, error);
  }
}

}  // namespace

bool SurfaceGridBlock::Read(uint32_t block) {
  const uint64_t room = rex::ContiguousGuestBytes(block);
  // The offset is cut to 32 bits, so each one must be tested against the room before it is read.
  auto word = [&](uint64_t offset) { return Load<uint32_t>(block + uint32_t(offset)); };
  if (room < 4) return false;
  rangeCount = word(0);
  // Offsets are summed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
  // pass the room test.
  rangeStarts = rangeValues + 4 * uint64_t(rangeCount);
  vertexCountWord = rangeStarts + 4 * uint64_t(rangeCount);
  if (vertexCountWord + 4 > room) return false;
  vertexCount = word(vertexCountWord);
  vertices = vertexCountWord + 4;
  polygonCountWord = vertices + 12 * uint64_t(vertexCount);
  if (polygonCountWord + 4 > room) return false;
  polygonCount = word(polygonCountWord);
  polygons = polygonCountWord + 4;
  minimum = polygons + 24 * uint64_t(polygonCount);
  size = minimum + 12;
  rowCountWord = size + 12;
  if (rowCountWord + 4 > room) return false;
  rowCount = word(rowCountWord);
  rows = rowCountWord + 4;
  nodeCountWord = rows + 32 * uint64_t(rowCount);
  if (nodeCountWord + 4 > room) return false;
  nodeCount = int32_t(word(nodeCountWord));
  nodes = nodeCountWord + 4;
  // A negative node count takes no space, so the end cannot fall before the node table.
  end = nodes + 6 * uint64_t(std::max(nodeCount, 0));
  return end <= room;
}

void BuildCourseSurfaceGrid(uint32_t grid, uint32_t block) {
  CourseSurfaceGrid& g = *GuestRef<CourseSurfaceGrid>(grid);
  SurfaceGridBlock b;
  // The check runs only when Read succeeds, as it follows the offsets Read has set.
  std::string_view error = b.Read(block) ? BlockCheck(block, b).Run() : "its tables run past the guest space";
  if (!error.empty()) {
    LogBadBlock(block, error);
    // The whole grid is reset, so no address from an earlier block stays in it.
    g = CourseSurfaceGrid{};
    return;
  }
  auto at = [&](uint64_t offset) { return block + uint32_t(offset); };
  g.rangeCount = b.rangeCount;
  // The grid keeps addresses into the block, not copies of its tables, so the block must stay in
  // place while the grid is in use.
  g.rangeValues = at(b.rangeValues);
  g.rangeStarts = at(b.rangeStarts);
  g.vertexCount = b.vertexCount;
  g.vertices = at(b.vertices);
  g.polygonCount = b.polygonCount;
  g.polygons = at(b.polygons);
  const SurfaceVertex& minimum = *GuestRef<SurfaceVertex>(at(b.minimum));
  const SurfaceVertex& size = *GuestRef<SurfaceVertex>(at(b.size));
  g.minX = float(minimum.x);
  g.minY = float(minimum.y);
  g.minZ = float(minimum.z);
  g.sizeX = float(size.x);
  g.sizeY = float(size.y);
  g.sizeZ = float(size.z);
  g.maxX = g.minX + g.sizeX;
  g.maxY = g.minY + g.sizeY;
  g.maxZ = g.minZ + g.sizeZ;
  g.rowCount = b.rowCount;
  g.rows = at(b.rows);
  g.nodeCount = b.nodeCount;
  g.nodes = at(b.nodes);
}

}  // namespace game
