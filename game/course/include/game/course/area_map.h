// The course area map: the wall segments of the course, filed in spatial
// trees of the course data, and the hit lists of the segments near a plane
// point. A segment is named by the address of its first point (x, z as two
// floats); its second point is the 8 bytes that follow.
//
// Area tree blocks (course data, big-endian) come in three forms: narrow
// version 2 (first word 0x200), narrow legacy (any other first word; the
// version 2 layout 4 bytes down, with packed entries) and wide version 3
// (first word 0x300, 32-bit entries and node values). A block is checked once
// when it is loaded: entry count positive, node count not negative, at most 16
// selectors, every node index inside the node array (a leaf's values too),
// every child inside the entry array, a continuation followed by an entry.
// A block that fails is logged and loads as no tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/course/course_data.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kAreaTreeVersion2 = 0x200;
inline constexpr uint32_t kAreaTreeWideVersion = 0x300;

// The header fields of a block, at the version 2 offsets from its base.
struct AreaTreeBlock {
  be<uint32_t> version;
  be<float> minX, minZ, sizeX, sizeZ;  // the root square
  be<int16_t> entryCount;
  be<int16_t> nodeCount;
  uint8_t unused[2];
  int8_t stride;         // bytes between elements
  int8_t selectorCount;  // 0: no selector nodes
};
static_assert(offsetof(AreaTreeBlock, minX) == 4);
static_assert(offsetof(AreaTreeBlock, entryCount) == 20);
static_assert(offsetof(AreaTreeBlock, nodeCount) == 22);
static_assert(offsetof(AreaTreeBlock, stride) == 26);
static_assert(offsetof(AreaTreeBlock, selectorCount) == 27);
static_assert(sizeof(AreaTreeBlock) == 28);

struct WideAreaTreeBlock {
  be<uint32_t> version;
  be<float> minX, minZ, sizeX, sizeZ;
  be<uint32_t> entryCount;
  be<uint32_t> nodeCount;
  uint8_t unused[4];
  int8_t stride;
  int8_t selectorCount;
  uint8_t unused2[2];
};
static_assert(offsetof(WideAreaTreeBlock, entryCount) == 20);
static_assert(offsetof(WideAreaTreeBlock, nodeCount) == 24);
static_assert(offsetof(WideAreaTreeBlock, stride) == 32);
static_assert(offsetof(WideAreaTreeBlock, selectorCount) == 33);
static_assert(sizeof(WideAreaTreeBlock) == 36);

// Entries: the type in the low 6 bits (wide: low byte) as a signed number,
// the node index above it. Types 1 and up are leaves of that many values;
// -1 continues (16 values, then the next entry); -2 selects the child by the
// query's selector; -3 splits the square into 4 x 4 cells; others are empty.
struct AreaTreeEntry {
  be<uint16_t> typeAndNode;
  be<uint16_t> childBase;
};
static_assert(sizeof(AreaTreeEntry) == 4);
// A legacy block's entry: type = a & 0x3F, node = b.
struct AreaTreePackedEntry {
  uint8_t a;
  uint8_t b;
  be<uint16_t> childBase;
};
static_assert(sizeof(AreaTreePackedEntry) == 4);
struct WideAreaTreeEntry {
  be<uint32_t> typeAndNode;
  be<uint32_t> childBase;
};
static_assert(sizeof(WideAreaTreeEntry) == 8);
struct AreaTreeNode {
  be<int16_t> value[16];
};
static_assert(sizeof(AreaTreeNode) == 32);
struct WideAreaTreeNode {
  be<int32_t> value[16];
};
static_assert(sizeof(WideAreaTreeNode) == 64);

enum AreaTreeKind : uint32_t {
  kNoAreaTree = 0,
  kLegacyAreaTree = 1,
  kVersion2AreaTree = 2,
  kWideAreaTree = 3,
};

struct AreaTreeHeader {
  be<uint32_t> kind;      // AreaTreeKind
  be<uint32_t> block;     // as passed to the load
  be<uint32_t> base;      // where the root fields are read at the version 2 offsets; 0: no tree
  be<uint32_t> entries;   // legacy: an array built at load time
  be<uint32_t> nodes;
  be<uint32_t> elements;  // the end of the node array
};
static_assert(offsetof(AreaTreeHeader, base) == 8);
static_assert(offsetof(AreaTreeHeader, entries) == 12);
static_assert(offsetof(AreaTreeHeader, nodes) == 16);
static_assert(offsetof(AreaTreeHeader, elements) == 20);
static_assert(sizeof(AreaTreeHeader) == 24);

// A short polyline near which segments count as hits (8 points at most).
struct AreaPolyline {
  be<int32_t> pointCount;
  be<float> points[8][2];
  be<float> minX, minZ, maxX, maxZ;
};
static_assert(offsetof(AreaPolyline, minX) == 68);
static_assert(sizeof(AreaPolyline) == 84);

// The base class owns the two tree headers.
struct AreaMapBase {
  be<uint32_t> classTable;
  be<uint32_t> unused;
  AreaTreeHeader treeA;
  AreaTreeHeader treeB;
};
static_assert(offsetof(AreaMapBase, treeA) == 8);
static_assert(offsetof(AreaMapBase, treeB) == 32);

inline constexpr int32_t kAreaSlotCount = 128;
inline constexpr int32_t kAreaPolylineCapacity = 32;  // room of the global map
struct CourseAreaMap {
  AreaMapBase base;
  be<int32_t> polylineCount;
  be<int32_t> slots[kAreaSlotCount];  // -1 at start-up and race set-up; read by nothing
  AreaPolyline polylines[kAreaPolylineCapacity];
};
static_assert(offsetof(CourseAreaMap, polylineCount) == 56);
static_assert(offsetof(CourseAreaMap, slots) == 60);
static_assert(offsetof(CourseAreaMap, polylines) == 572);
static_assert(kCourseAreaMapAddress + sizeof(CourseAreaMap) <= kCourseDataEnd);
// The two tree headers within a map.
inline constexpr uint32_t kAreaTreeAOffset = offsetof(CourseAreaMap, base) + offsetof(AreaMapBase, treeA);
inline constexpr uint32_t kAreaTreeBOffset = offsetof(CourseAreaMap, base) + offsetof(AreaMapBase, treeB);

inline constexpr GuestRef<CourseAreaMap> CourseAreaMapObject{kCourseAreaMapAddress};

inline constexpr int32_t kAreaHitCapacity = 64;
struct AreaHitList {
  be<int16_t> count;     // 0 to 64, after the removal of degenerate segments
  be<int16_t> treeHits;  // hits of the tree walk, not capped
  be<uint32_t> treeChoice;
  be<uint32_t> flags;  // the owner's
  be<uint32_t> owner;  // the owner's (the car keeps its contact shape's address here)
  be<uint32_t> hits[kAreaHitCapacity];
};
static_assert(offsetof(AreaHitList, treeHits) == 2);
static_assert(offsetof(AreaHitList, treeChoice) == 4);
static_assert(offsetof(AreaHitList, flags) == 8);
static_assert(offsetof(AreaHitList, owner) == 12);
static_assert(offsetof(AreaHitList, hits) == 16);
static_assert(sizeof(AreaHitList) == 272);

// Loading. LoadAreaTree fills a narrow header (kind 0, 1 or 2) and builds a
// legacy block's entry array; any load first frees the array the header held.
// A null block gives no tree.
void LoadAreaTree(uint32_t header, uint32_t block);
void LoadCourseAreaTreeA(uint32_t map, uint32_t block);
void LoadCourseAreaTreeB(uint32_t map, uint32_t block);
// Fills a wide header (kind 0 or 3); a block not starting with 0x300 gives no
// tree.
void BindCourseAreaTreeData(uint32_t header, uint32_t block);
void FreeAreaTree(uint32_t header);

// Destruction and the deleting destructors (class-table slot 0); these free
// the map's memory when bit 0 of the flags is set and return the map.
void DestroyCourseAreaMap(uint32_t map);
uint32_t DeleteCourseAreaMapBase(uint32_t map, uint32_t flags);
uint32_t DeleteCourseAreaMap(uint32_t map, uint32_t flags);

// Queries. The hits of the tree filed under (x, z) go to out[0], out[1] ...;
// QueryAreaTree stores at most 64 and QueryAreaTreeWide at most `room`, and
// both count the further hits without storing them. A selector at or above a
// layered tree's selector count (or below 0) reads nothing of it. (The
// surface colour's CourseAreaMapQueryB is QueryAreaTreeWide with room for
// the largest cell.)
int32_t QueryAreaTree(uint32_t header, uint32_t out, float x, float z, int32_t selector);
int32_t QueryAreaTreeWide(uint32_t header, uint32_t out, float x, float z, int32_t selector, uint32_t room);

// The walks below one entry, for a root square or a cell of one; `stored` hits
// are already in out, which has `room` slots. The walk takes at most as many
// steps as the tree has entries (a cyclic tree ends).
struct AreaSquare {
  float minX, minZ, sizeX, sizeZ;
};
int32_t WalkAreaTree(uint32_t header, uint32_t entry, AreaSquare square, uint32_t out, int32_t stored, uint32_t room,
                     float x, float z, int32_t selector);
int32_t WalkAreaTreeWide(uint32_t header, uint32_t entry, AreaSquare square, uint32_t out, int32_t stored,
                         uint32_t room, float x, float z, int32_t selector);

// The hits of tree A (tree_choice 0) or B under the point (x at +0, z at +8)
// and of the polylines near it, into 64 slots; the tree's own count goes to
// `tree_count_out` (a word) when it is not 0. Returns the hit count, at most 64.
int32_t CollectAreaHits(uint32_t map, uint32_t out, uint32_t point, int32_t selector, uint32_t tree_count_out,
                        uint32_t tree_choice);
// Refreshes a hit list from CourseAreaMapObject and drops the hits whose two
// points are equal; returns the list's count.
int32_t QueryCourseAreaMap(uint32_t list, float x, float z, int32_t selector, uint32_t tree_choice);
// Zeroes the list's header words; the hit slots keep their contents.
void ClearAreaHitList(uint32_t list);

}  // namespace game
