// The course area map: loading and checking area trees, the tree walks, and
// the hit lists of the segments near a point.

#include <algorithm>
#include <string_view>

#include "console/heap.h"
#include "course_internal.h"
#include "game/course/area_map.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "rex/memory.h"

namespace game {

using namespace course_internal;

namespace {

// Matches a node's width: both node forms hold sixteen values (32 bytes of 2, 64 bytes of 4), and
// a selector picks one of them.
constexpr int32_t kMaxSelectors = 16;
// A wide entry's node index has 24 bits; larger counts are refused.
constexpr uint32_t kMaxWideCount = 1u << 24;

// The fields of a block's head, read one scalar at a time from its base
// (version 2 offsets for the narrow forms, the wide block's own otherwise).
struct TreeFields {
  float minX, minZ, sizeX, sizeZ;
  // Wider than the block's own counts, so a negative count keeps its sign until CheckCounts
  // refuses it.
  int64_t entryCount, nodeCount;
  int32_t stride, selectorCount;
};
// Count follows the block type's own field, so one reader serves both forms. It does not touch the
// word at base itself, which for a legacy block lies before the block.
template <typename Block> TreeFields ReadFields(uint32_t base) {
  using Count = decltype(Block{}.entryCount.get());
  return {Load<float>(base + offsetof(Block, minX)),
          Load<float>(base + offsetof(Block, minZ)),
          Load<float>(base + offsetof(Block, sizeX)),
          Load<float>(base + offsetof(Block, sizeZ)),
          Load<Count>(base + offsetof(Block, entryCount)),
          Load<Count>(base + offsetof(Block, nodeCount)),
          Load<int8_t>(base + offsetof(Block, stride)),
          Load<int8_t>(base + offsetof(Block, selectorCount))};
}

// The two forms of tree, as the walk and the check read them.
struct NarrowTree {
  static constexpr uint32_t kEntrySize = 4;
  static constexpr uint32_t kNodeSize = 32;
  static constexpr int32_t kMaxLeaf = 31;
  // The left shift puts bit 5 at the sign and the right shift copies it down: 0x1F gives 31, 0x3F
  // gives -1 and 0x3D gives -3.
  static int32_t Type(uint32_t word) { return int32_t(word << 26) >> 26; }
  // The ten bits above the type: word 0x0045 is a leaf of 5 values (type 5) starting at node 1.
  static uint32_t NodeIndex(uint32_t word) { return (word & 0xFFFF) >> 6; }
  static int32_t Value(uint32_t node, uint32_t j) { return Load<int16_t>(node + 2 * j); }
  static uint32_t Word(uint32_t entry) { return Load<uint16_t>(entry); }
  static uint32_t ChildBase(uint32_t entry) { return Load<uint16_t>(entry + 2); }
  static TreeFields Fields(uint32_t base) { return ReadFields<AreaTreeBlock>(base); }
};
struct WideTree {
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kNodeSize = 64;
  static constexpr int32_t kMaxLeaf = 127;
  // The low byte as a signed number, with the node index in the 24 bits above: 0x000002FD is a
  // split (-3) at node 2.
  static int32_t Type(uint32_t word) { return int8_t(word & 0xFF); }
  static uint32_t NodeIndex(uint32_t word) { return word >> 8; }
  static int32_t Value(uint32_t node, uint32_t j) { return Load<int32_t>(node + 4 * j); }
  static uint32_t Word(uint32_t entry) { return Load<uint32_t>(entry); }
  static uint32_t ChildBase(uint32_t entry) { return Load<uint32_t>(entry + 4); }
  static TreeFields Fields(uint32_t base) { return ReadFields<WideAreaTreeBlock>(base); }
};

// A full node of sixteen values with more in the next entry: 20 values can be a continuation
// followed by a leaf entry of 4.
constexpr int32_t kContinuation = -1;
// The child is chosen by the caller's selector, and the square stays as it is.
constexpr int32_t kSelector = -2;
// The child is chosen by the point's cell among 4 x 4, and the square shrinks to that cell.
constexpr int32_t kSplit = -3;

// Checks every entry of a tree against its counts; an empty text when sound.
template <typename Tree>
std::string_view CheckEntries(uint32_t entries, uint64_t entry_count, uint32_t nodes, uint64_t node_count,
                              int32_t selectors) {
  for (uint64_t i = 0; i < entry_count; ++i) {
    const uint32_t entry = entries + uint32_t(i) * Tree::kEntrySize;
    const uint32_t word = Tree::Word(entry);
    const int32_t type = Tree::Type(word);
    const uint64_t node = Tree::NodeIndex(word);
    const uint64_t child_base = Tree::ChildBase(entry);
    if (type >= 1) {
      // A leaf's values may run on into the following nodes, so the test counts single values.
      // Node 2 of 3 with 16 values ends at 48 and passes; with 20 it ends at 52 and is refused.
      if (node * 16 + uint64_t(type) > node_count * 16) return "a leaf's values run past the node array";
      continue;
    }
    // The types left over, 0 and those below -3, end a walk without reading a node, so there is
    // nothing to check.
    if (type != kContinuation && type != kSelector && type != kSplit) continue;
    if (node >= node_count) return "a node index is past the node array";
    if (type == kContinuation) {
      // The walk steps from a continuation to the entry after it, so that entry must exist.
      if (i + 1 >= entry_count) return "the last entry continues";
      continue;
    }
    // Query skips its selector test when the tree's selector count is 0, so such a node would be
    // reached with an unchecked selector.
    if (type == kSelector && selectors == 0) return "a selector node in a tree without selectors";
    // Values from the selector count on are not examined; Query turns away selectors that high.
    const uint32_t values = type == kSelector ? uint32_t(selectors) : 16;
    const uint32_t node_address = nodes + uint32_t(node) * Tree::kNodeSize;
    for (uint32_t j = 0; j < values; ++j) {
      const int32_t c = Tree::Value(node_address, j);
      // A negative value is an empty cell and is allowed. The sum is made in 64 bits so that a
      // large wide child base cannot wrap round to a small index.
      if (c >= 0 && child_base + uint64_t(c) >= entry_count) return "a child is past the entry array";
    }
  }
  return {};
}

// A block so near the end of the guest space that its head's fields would be
// read past it.
constexpr std::string_view kHeadPastGuestSpace = "its header runs past the guest space";

void LogBadTree(uint32_t block, std::string_view error) {
  if (auto* log = CoreLogger()) log->error("[course] area tree at {:#010x} refused: {}; no tree loaded", block, error);
}

// Block, nodes and elements keep their old values; the kind and the zero base are what make the
// queries return nothing. It clears entries without freeing them, so an owned array must be
// released first.
void SetNoTree(AreaTreeHeader& h) {
  h.kind = kNoAreaTree;
  h.base = 0;
  h.entries = 0;
}

// The start of every load: a null block gives no tree (false); otherwise the
// header takes the block as its block and base.
bool BeginLoad(AreaTreeHeader& h, uint32_t block) {
  if (block == 0) {
    SetNoTree(h);
    return false;
  }
  h.block = block;
  // LoadAreaTree later replaces this base for a legacy block.
  h.base = block;
  return true;
}

// A block's counts and the fit of its tables (from `tables` bytes into the
// block) in the guest space; an empty text when sound.
template <typename Tree>
std::string_view CheckCounts(uint32_t block, uint32_t tables, const TreeFields& f, int64_t max_count) {
  // A walk begins at entry 0, so at least one entry is needed.
  if (f.entryCount <= 0) return "no entries";
  if (f.nodeCount < 0) return "a negative node count";
  if (f.entryCount > max_count || f.nodeCount > max_count) return "more entries or nodes than an entry can index";
  if (f.selectorCount < 0 || f.selectorCount > kMaxSelectors) return "more than 16 selectors";
  // Comes after the sign and size tests, because a negative count would turn into a huge unsigned
  // one here. In narrow form, 3 entries and 2 nodes need 12 + 64 bytes after the head.
  const uint64_t end = tables + Tree::kEntrySize * uint64_t(f.entryCount) + Tree::kNodeSize * uint64_t(f.nodeCount);
  if (end > rex::ContiguousGuestBytes(block)) return "its tables run past the guest space";
  return {};
}

// Follows one path down from `entry` in a loop. Hits are written after the `stored` ones already
// in `out`, and the result counts just the new ones, including those that found no room.
template <typename Tree>
int32_t Walk(const AreaTreeHeader& h, uint32_t entry, AreaSquare square, uint32_t out, int32_t stored, uint32_t room,
             float x, float z, int32_t selector) {
  const uint32_t entries = h.entries, nodes = h.nodes, elements = h.elements;
  const TreeFields f = Tree::Fields(h.base);
  const uint32_t stride = uint32_t(f.stride);
  const int64_t steps = f.entryCount;
  int32_t n = stored;
  auto hit = [&](uint32_t child_base, int32_t value) {
    // Past `room` a hit is counted but not written, so the caller learns the full number. With
    // stride 8, child base 10 and value 3, the hit is elements + 104.
    if (uint32_t(n) < room) {
      Store<uint32_t>(out + 4 * uint32_t(n), elements + stride * (child_base + uint32_t(value)));
    }
    ++n;
  };
  const CourseConstants& k = Constants();
  // An acyclic tree meets each entry at most once on a walk.
  for (int64_t step = 0; step < steps; ++step) {
    const uint32_t address = entries + entry * Tree::kEntrySize;
    const uint32_t word = Tree::Word(address);
    const int32_t type = Tree::Type(word);
    const uint32_t node = nodes + Tree::NodeIndex(word) * Tree::kNodeSize;
    const uint32_t child_base = Tree::ChildBase(address);
    if (type >= 1 && type <= Tree::kMaxLeaf) {
      // Above 16 values, j runs into the next node; CheckEntries has made sure that it exists.
      for (int32_t j = 0; j < type; ++j) hit(child_base, Tree::Value(node, uint32_t(j)));
      break;
    }
    int32_t c;
    if (type == kContinuation) {
      for (uint32_t j = 0; j < 16; ++j) hit(child_base, Tree::Value(node, j));
      ++entry;
      continue;
    } else if (type == kSelector) {
      // The unsigned compare also stops negative selectors. WalkAreaTree and its wide form come
      // here without Query's selector test.
      if (uint32_t(selector) >= uint32_t(kMaxSelectors)) break;
      c = Tree::Value(node, uint32_t(selector));
    } else if (type == kSplit) {
      // The factor is 0.25: a square 64 wide has cells 16 wide, and a point 40 from its minimum
      // falls in column 2.
      const float w = k.areaCellFactor * square.sizeX;
      const float d = k.areaCellFactor * square.sizeZ;
      // The clamp keeps a point on or past the border, or one that rounding carries to 4, in an
      // edge cell, so the value index stays within 0 to 15.
      const int32_t ix = std::clamp(TruncateToWord((x - square.minX) * (k.unit / w)), 0, 3);
      const int32_t iz = std::clamp(TruncateToWord((z - square.minZ) * (k.unit / d)), 0, 3);
      // Cells run along x first: column 2 of row 1 is value 6.
      c = Tree::Value(node, uint32_t(ix + 4 * iz));
      // The child's square must replace the parent's before the next split, which measures the
      // point from it. Column 2 of width 16 starts 32 past the parent's minimum.
      square = {Fused(float(ix), w, square.minX), Fused(float(iz), d, square.minZ), w, d};
    } else {
      break;
    }
    // An empty cell ends the walk; hits gathered before it still count.
    if (c < 0) break;
    entry = child_base + uint32_t(c);
  }
  return n - stored;
}

template <typename Tree>
int32_t Query(const AreaTreeHeader& h, uint32_t out, float x, float z, int32_t selector, uint32_t room) {
  const uint32_t base = h.base;
  if (base == 0) return 0;
  const TreeFields f = Tree::Fields(base);
  const float mx = f.minX, mz = f.minZ, sx = f.sizeX, sz = f.sizeZ;
  // The minimum sides belong to the area and the maximum sides do not: from 0 with size 64, x = 0
  // is inside and x = 64 outside.
  if (x < mx || x >= mx + sx || z < mz || z >= mz + sz) return 0;
  // A tree with a selector count of 0 accepts whatever selector is passed. Otherwise the unsigned
  // compare refuses negative ones too.
  if (f.selectorCount != 0 && uint32_t(selector) >= uint32_t(f.selectorCount)) return 0;
  return Walk<Tree>(h, 0, {mx, mz, sx, sz}, out, 0, room, x, z, selector);
}

AreaTreeHeader& HeaderAt(uint32_t header) { return *GuestRef<AreaTreeHeader>(header); }

// Gathers the tree's hits first and the polyline points after them, so the tree's hits lead the
// list. `tree_count` is taken before the final limit and can be larger than the result.
int32_t CollectHits(uint32_t map, uint32_t out, float x, float z, int32_t selector, int32_t* tree_count,
                    uint32_t tree_choice) {
  const CourseAreaMap& m = *GuestRef<CourseAreaMap>(map);
  const AreaTreeHeader& tree = tree_choice != 0 ? m.base.treeB : m.base.treeA;
  int32_t n = 0;
  // A wide tree adds nothing here; it is read through QueryAreaTreeWide.
  if (tree.kind == kLegacyAreaTree || tree.kind == kVersion2AreaTree) {
    n = Query<NarrowTree>(tree, out, x, z, selector, kAreaHitCapacity);
  }
  *tree_count = n;
  const float radius2 = Constants().polylineRadiusSquared;
  const int32_t polylines = std::clamp<int32_t>(m.polylineCount, 0, kAreaPolylineCapacity);
  for (int32_t r = 0; r < polylines; ++r) {
    const AreaPolyline& p = m.polylines[r];
    if (!(p.minX <= x && x <= p.maxX && p.minZ <= z && z <= p.maxZ)) continue;
    const int32_t points = std::min<int32_t>(p.pointCount, 8);
    if (p.pointCount <= 4) continue;
    // Two points at each end are skipped: 5 points test just k = 2, and 8 points test 2 to 5.
    // Point k + 1 therefore exists, which matters because a hit is read as the segment from k to k
    // + 1.
    for (int32_t k = 2; k <= points - 3; ++k) {
      const float dx = x - p.points[k][0], dz = z - p.points[k][1];
      // Measures to the point itself, not to the segment that starts there; a distance equal to
      // the radius is no hit.
      if (Fused(dz, dz, dx * dx) < radius2) {
        if (n < kAreaHitCapacity) {
          // The list holds guest addresses, so the point's address is rebuilt from `map` and not
          // taken from the reference p.
          const uint32_t record = map + offsetof(CourseAreaMap, polylines) + sizeof(AreaPolyline) * uint32_t(r);
          Store<uint32_t>(out + 4 * uint32_t(n), record + offsetof(AreaPolyline, points) + 8 * uint32_t(k));
        }
        ++n;
      }
    }
  }
  return std::min(n, kAreaHitCapacity);
}

}  // namespace

void LoadAreaTree(uint32_t header, uint32_t block) {
  // Must come before the header is overwritten, since kind and entries tell whether an old array
  // is owned. The header must therefore already hold set values.
  FreeAreaTree(header);
  AreaTreeHeader& h = HeaderAt(header);
  if (!BeginLoad(h, block)) return;
  const uint64_t room = rex::ContiguousGuestBytes(block);
  // The size test comes first so that the version word is read only where four bytes exist. Any
  // other first word means a legacy block.
  const bool version2 = room >= 4 && Load<uint32_t>(block) == kAreaTreeVersion2;
  // A legacy block has no version word, so a base four bytes earlier lets the version 2 offsets
  // reach the same fields.
  const uint32_t base = version2 ? block : block - 4;
  const uint32_t tables = version2 ? sizeof(AreaTreeBlock) : sizeof(AreaTreeBlock) - 4;
  if (room < tables) {
    LogBadTree(block, kHeadPastGuestSpace);
    SetNoTree(h);
    return;
  }
  const TreeFields f = NarrowTree::Fields(base);
  std::string_view error = CheckCounts<NarrowTree>(block, tables, f, INT16_MAX);
  if (!error.empty()) {
    LogBadTree(block, error);
    SetNoTree(h);
    return;
  }
  const uint32_t entry_count = uint32_t(f.entryCount), node_count = uint32_t(f.nodeCount);
  uint32_t entries = block + tables;
  if (!version2) {
    // The legacy block's packed entries become version 2 entries in an array
    // of the map's own; the block itself is not changed.
    const uint32_t packed = entries;
    // The header owns this array once the load succeeds; FreeAreaTree releases it.
    entries = console::OperatorNewArray(4 * entry_count);
    for (uint32_t i = 0; i < entry_count; ++i) {
      const uint8_t a = Load<uint8_t>(packed + 4 * i), b = Load<uint8_t>(packed + 4 * i + 1);
      // The first byte gives the type and the second the node index: 0x3D and 2 become 0x00BD, a
      // split at node 2.
      Store<uint16_t>(entries + 4 * i, uint16_t((a & 0x3F) | (b << 6)));
      Store<uint16_t>(entries + 4 * i + 2, Load<uint16_t>(packed + 4 * i + 2));
    }
  }
  // Counted from the block, not from `entries`, which may now be the separate array. Packed
  // entries are also 4 bytes each, so the sum holds for both forms.
  const uint32_t nodes = block + tables + 4 * entry_count;
  error = CheckEntries<NarrowTree>(entries, entry_count, nodes, node_count, f.selectorCount);
  if (!error.empty()) {
    // The array is not in the header yet and SetNoTree frees nothing, so it has to be released
    // here.
    if (!version2) console::OperatorDeleteArray(entries);
    LogBadTree(block, error);
    SetNoTree(h);
    return;
  }
  // Set once the checks have passed, as the kind admits queries and marks the entry array as
  // owned.
  h.kind = version2 ? kVersion2AreaTree : kLegacyAreaTree;
  h.base = base;
  h.entries = entries;
  h.nodes = nodes;
  h.elements = nodes + 32 * node_count;
}

void LoadCourseAreaTreeA(uint32_t map, uint32_t block) {
  LoadAreaTree(map + kAreaTreeAOffset, block);
}

void LoadCourseAreaTreeB(uint32_t map, uint32_t block) {
  LoadAreaTree(map + kAreaTreeBOffset, block);
}

// Copies nothing: entries, nodes and elements all point into the block, which must stay in place
// as long as the tree is used.
void BindCourseAreaTreeData(uint32_t header, uint32_t block) {
  AreaTreeHeader& h = HeaderAt(header);
  if (!BeginLoad(h, block)) return;
  if (rex::ContiguousGuestBytes(block) < sizeof(WideAreaTreeBlock)) {
    LogBadTree(block, kHeadPastGuestSpace);
    SetNoTree(h);
    return;
  }
  const TreeFields f = WideTree::Fields(block);
  std::string_view error = Load<uint32_t>(block) != kAreaTreeWideVersion
                               ? "it is not a wide tree (version 0x300)"
                               : CheckCounts<WideTree>(block, sizeof(WideAreaTreeBlock), f, kMaxWideCount);
  const uint32_t entries = block + sizeof(WideAreaTreeBlock);
  // Computed before the error is looked at, but used only when the counts have passed.
  const uint32_t nodes = entries + WideTree::kEntrySize * uint32_t(f.entryCount);
  if (error.empty()) error = CheckEntries<WideTree>(entries, uint64_t(f.entryCount), nodes, uint64_t(f.nodeCount), f.selectorCount);
  if (!error.empty()) {
    LogBadTree(block, error);
    SetNoTree(h);
    return;
  }
  h.kind = kWideAreaTree;
  h.entries = entries;
  h.nodes = nodes;
  h.elements = nodes + WideTree::kNodeSize * uint32_t(f.nodeCount);
}

void FreeAreaTree(uint32_t header) {
  AreaTreeHeader& h = HeaderAt(header);
  // Other kinds have their entries inside the block, which the header does not own. Zeroing the
  // address makes a repeated call do nothing.
  if (h.kind == kLegacyAreaTree && h.entries != 0) {
    console::OperatorDeleteArray(h.entries);
    h.entries = 0;
  }
}

void DestroyCourseAreaMap(uint32_t map) {
  CourseAreaMap& m = *GuestRef<CourseAreaMap>(map);
  m.base.classTable = kAreaMapBaseClassTable;
  FreeAreaTree(map + kAreaTreeAOffset);
  FreeAreaTree(map + kAreaTreeBOffset);
  // Tree A's entries are already zero here, so this second call has no effect.
  FreeAreaTree(map + kAreaTreeAOffset);
}

uint32_t DeleteCourseAreaMapBase(uint32_t map, uint32_t flags) {
  DestroyCourseAreaMap(map);
  // Bit 0 asks for the map's own memory to be freed as well; the returned address is then no
  // longer usable.
  if (flags & 1) console::OperatorDelete(map);
  return map;
}

uint32_t DeleteCourseAreaMap(uint32_t map, uint32_t flags) {
  GuestRef<CourseAreaMap>(map)->base.classTable = kCourseAreaMapClassTable;
  return DeleteCourseAreaMapBase(map, flags);
}

// The result can exceed kAreaHitCapacity, though no more than that many addresses are written.
int32_t QueryAreaTree(uint32_t header, uint32_t out, float x, float z, int32_t selector) {
  const AreaTreeHeader& h = HeaderAt(header);
  if (h.kind != kLegacyAreaTree && h.kind != kVersion2AreaTree) return 0;
  return Query<NarrowTree>(h, out, x, z, selector, kAreaHitCapacity);
}

// `room` is the number of addresses `out` can take; the result may be larger.
int32_t QueryAreaTreeWide(uint32_t header, uint32_t out, float x, float z, int32_t selector, uint32_t room) {
  const AreaTreeHeader& h = HeaderAt(header);
  if (h.kind != kWideAreaTree) return 0;
  return Query<WideTree>(h, out, x, z, selector, room);
}

// Starts part way down, so `square` must be the one belonging to `entry`, or the splits pick wrong
// cells. The point is not tested against the tree's rectangle.
int32_t WalkAreaTree(uint32_t header, uint32_t entry, AreaSquare square, uint32_t out, int32_t stored, uint32_t room,
                     float x, float z, int32_t selector) {
  const AreaTreeHeader& h = HeaderAt(header);
  if (h.kind != kLegacyAreaTree && h.kind != kVersion2AreaTree) return 0;
  if (entry >= NarrowTree::Fields(h.base).entryCount) return 0;
  return Walk<NarrowTree>(h, entry, square, out, stored, room, x, z, selector);
}

int32_t WalkAreaTreeWide(uint32_t header, uint32_t entry, AreaSquare square, uint32_t out, int32_t stored,
                         uint32_t room, float x, float z, int32_t selector) {
  const AreaTreeHeader& h = HeaderAt(header);
  if (h.kind != kWideAreaTree) return 0;
  if (entry >= WideTree::Fields(h.base).entryCount) return 0;
  return Walk<WideTree>(h, entry, square, out, stored, room, x, z, selector);
}

int32_t CollectAreaHits(uint32_t map, uint32_t out, uint32_t point, int32_t selector, uint32_t tree_count_out,
                        uint32_t tree_choice) {
  int32_t tree_count = 0;
  // The point is three floats, of which y at +4 is not used.
  const int32_t n = CollectHits(map, out, Load<float>(point), Load<float>(point + 8), selector, &tree_count, tree_choice);
  if (tree_count_out != 0) Store<int32_t>(tree_count_out, tree_count);
  return n;
}

int32_t QueryCourseAreaMap(uint32_t list, float x, float z, int32_t selector, uint32_t tree_choice) {
  AreaHitList& l = *GuestRef<AreaHitList>(list);
  l.treeChoice = tree_choice;
  int32_t tree_count = 0;
  int32_t count = CollectHits(CourseAreaMapObject.address(), list + offsetof(AreaHitList, hits), x, z, selector,
                              &tree_count, tree_choice);
  // Not lowered when segments are dropped below, so it may exceed the final count.
  l.treeHits = int16_t(tree_count);
  l.count = int16_t(count);
  // Drop the segments whose two points are equal, keeping the others in order.
  for (int32_t i = 0; i < count;) {
    const uint32_t hit = l.hits[i];
    const float x0 = Load<float>(hit), z0 = Load<float>(hit + 4);
    const float x1 = Load<float>(hit + 8), z1 = Load<float>(hit + 12);
    if (x0 == x1 && z0 == z1) {
      // The next hit moves into place i, so i stays put to test it: of A, B, C with B dropped, C
      // is looked at next at index 1.
      for (int32_t j = i + 1; j < count; ++j) l.hits[j - 1] = uint32_t(l.hits[j]);
      --count;
      l.count = int16_t(count);
    } else {
      ++i;
    }
  }
  return count;
}

// The old addresses stay in `hits`; the zero count is what makes the list empty.
void ClearAreaHitList(uint32_t list) {
  AreaHitList& l = *GuestRef<AreaHitList>(list);
  l.count = 0;
  l.treeHits = 0;
  l.treeChoice = 0;
  l.flags = 0;
  l.owner = 0;
}

}  // namespace game
