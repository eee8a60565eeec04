// The course area map: tree loads and their checks, the walks, hit lists,
// polylines and the map's destruction.

#include <cmath>
#include <limits>

#include "console/heap.h"
#include "course_test.h"
#include "game/course/area_map.h"
#include "rex/memory/guest_heap.h"

namespace {

using coursetest::CourseTest;
using game::AreaHitList;
using game::AreaTreeHeader;
using game::CourseAreaMap;
using vk8test::AreaTreeBuilder;
using vk8test::AreaTreeForm;
using vk8test::FixtureCourse;

constexpr uint32_t kAreaMapBlock = 0x40400000;
constexpr uint32_t kHeader = 0x40280000;
// The 80 hits take 0x140 bytes and end at 0x40280240, below kList, so a query that writes too much
// shows in the spare slots and not in the list.
constexpr uint32_t kOut = 0x40280100;   // room for 80 hits
constexpr uint32_t kList = 0x40280300;  // an AreaHitList

// Base for the area map tests. It notes the state of the guest heap after the set-up, so
// HeapAsBefore can tell whether a test gave back each entry array that a legacy tree allocated.
class AreaMap : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    Claim(kHeader, 0x400);
    heap_blocks_ = rex::memory::GeneralHeap().LiveBlocks();
    heap_bytes_ = rex::memory::GeneralHeap().BytesInUse();
  }
  uint32_t Map() const { return game::CourseAreaMapObject.address(); }
  uint32_t TreeA() const { return Map() + game::kAreaTreeAOffset; }
  const AreaTreeHeader& Header(uint32_t address) { return *game::GuestRef<AreaTreeHeader>(address); }
  const AreaHitList& List() { return *game::GuestRef<AreaHitList>(kList); }
  bool HeapAsBefore() const {
    return rex::memory::GeneralHeap().LiveBlocks() == heap_blocks_ &&
           rex::memory::GeneralHeap().BytesInUse() == heap_bytes_;
  }

  // The hits in the output as element indices of a tree whose elements
  // start at `elements` with stride 8.
  std::vector<int32_t> Elements(uint32_t out, int32_t count, uint32_t elements) {
    std::vector<int32_t> indices;
    // The guest stores hits as element addresses. With a stride of 8, elements + 24 becomes index
    // 3; the 12-byte elements of the wide test cannot go through here.
    for (int32_t i = 0; i < count; ++i) indices.push_back(int32_t(ReadBE<uint32_t>(out + 4 * uint32_t(i)) - elements) / 8);
    return indices;
  }
  std::vector<int32_t> Query(uint32_t header, float x, float z, int32_t selector, uint32_t elements) {
    Claim(kOut, 4 * 80);
    const int32_t n = game::QueryAreaTree(header, kOut, x, z, selector);
    // A query returns how many hits the tree has, which can pass the 64 it stores, so the count is
    // limited before the slots are read.
    return Elements(kOut, std::min(n, 64), elements);
  }

  std::size_t heap_blocks_ = 0;
  uint64_t heap_bytes_ = 0;
};

std::vector<int32_t> Outer(std::initializer_list<int> segments) {
  std::vector<int32_t> v;
  for (int j : segments) v.push_back(int32_t(FixtureCourse::kOuterSegment) + j);
  return v;
}
std::vector<int32_t> Inner(std::initializer_list<int> segments) {
  std::vector<int32_t> v;
  for (int j : segments) v.push_back(int32_t(FixtureCourse::kInnerSegment) + j);
  return v;
}
std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AreaMap, LoadsFillTheHeaderByForm) {
  SetUpFixtureCourse();
  const int32_t entries = 12, nodes = 12;
  game::LoadAreaTree(kHeader, placed_.treeA);
  const AreaTreeHeader& h = Header(kHeader);
  EXPECT_EQ(uint32_t(h.kind), uint32_t(game::kVersion2AreaTree));
  EXPECT_EQ(uint32_t(h.block), placed_.treeA);
  EXPECT_EQ(uint32_t(h.base), placed_.treeA);
  // A version 2 block has a 28-byte head, then entries of 4 bytes, nodes of 32 bytes (16 values of
  // 2) and the elements. With 12 entries and 12 nodes the elements start at 28 + 48 + 384 = 460.
  EXPECT_EQ(uint32_t(h.entries), placed_.treeA + 28);
  EXPECT_EQ(uint32_t(h.nodes), placed_.treeA + 28 + 4 * entries);
  EXPECT_EQ(uint32_t(h.elements), placed_.treeElements);
  EXPECT_EQ(uint32_t(h.elements), uint32_t(h.nodes) + 32 * nodes);

  game::LoadAreaTree(kHeader, placed_.legacyTreeA);
  EXPECT_EQ(uint32_t(h.kind), uint32_t(game::kLegacyAreaTree));
  EXPECT_EQ(uint32_t(h.block), placed_.legacyTreeA);
  // A legacy block's head is 4 bytes shorter. With base set 4 bytes before the block, base + 28 is
  // block + 24, where its entries start, so both forms share their offsets.
  EXPECT_EQ(uint32_t(h.base), placed_.legacyTreeA - 4);
  // The entries of a legacy block are packed, so the load builds unpacked ones on the heap, and
  // the header owns that array.
  EXPECT_TRUE(rex::memory::GeneralHeap().Contains(h.entries));
  EXPECT_EQ(uint32_t(h.nodes), placed_.legacyTreeA + 24 + 4 * entries);
  EXPECT_EQ(uint32_t(h.elements), placed_.legacyTreeElements);
  // The built entries are the version 2 block's entries.
  for (uint32_t i = 0; i < 4 * entries; i += 2) {
    EXPECT_EQ(ReadBE<uint16_t>(h.entries + i), ReadBE<uint16_t>(placed_.treeA + 28 + i)) << i;
  }

  // A null block leaves no tree and keeps the other fields.
  game::LoadAreaTree(kHeader, 0);
  EXPECT_EQ(uint32_t(h.kind), 0u);
  EXPECT_EQ(uint32_t(h.base), 0u);
  EXPECT_EQ(uint32_t(h.entries), 0u);
  EXPECT_EQ(uint32_t(h.block), placed_.legacyTreeA);
  EXPECT_EQ(uint32_t(h.nodes), placed_.legacyTreeA + 24 + 4 * entries);
  EXPECT_EQ(game::QueryAreaTree(kHeader, kOut, -40, -40, 0), 0);
  // The null load also freed the entry array of the legacy tree before it.
  EXPECT_TRUE(HeapAsBefore());
}

TEST_F(AreaMap, LegacyEntriesUnpackTheirTypeAndNode) {
  // Packed entry 0: a = 0xC5, b = 2: a leaf of 5 (the top bits of a dropped)
  // of node 2.
  AreaTreeBuilder t;
  t.Root(0, 0, 10, 10);
  t.Node({0, 0, 0, 0, 0});
  t.Node({0, 0, 0, 0, 0});
  // Only node 2 has different values, so a wrongly unpacked node number would show in the hits.
  t.Node({0, 1, 2, 3, 4});
  t.Entry(5, 2, 0);
  // Element i runs from point i to point i + 1, so six points make elements 0 to 4.
  for (int i = 0; i < 6; ++i) t.Point(float(i), 0);
  std::vector<uint8_t> block = t.Build(AreaTreeForm::kLegacy);
  block[t.EntryOffset(AreaTreeForm::kLegacy, 0)] = 0xC5;
  WriteBlock(kAreaMapBlock, block);
  game::LoadAreaTree(kHeader, kAreaMapBlock);
  // The low 6 bits hold the type or leaf count and the rest the node: 5 + 2 * 64 = 133.
  EXPECT_EQ(ReadBE<uint16_t>(Header(kHeader).entries), 5 | (2 << 6));
  EXPECT_EQ(Query(kHeader, 5, 5, 0, kAreaMapBlock + t.ElementOffset(AreaTreeForm::kLegacy)),
            (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // The block itself is not changed.
  EXPECT_EQ(ReadBE<uint8_t>(kAreaMapBlock + t.EntryOffset(AreaTreeForm::kLegacy, 0)), 0xC5);
  game::FreeAreaTree(kHeader);
  EXPECT_TRUE(HeapAsBefore());
}

TEST_F(AreaMap, FixtureTreeFilesTheWallsByCell) {
  SetUpFixtureCourse();
  struct Case {
    float x, z;
    int32_t selector;
    std::vector<int32_t> hits;
  };
  // A side cell names every segment of its side that reaches into it.
  const auto south_middle = Join(Outer({0, 1, 2, 3}), Inner({0}));
  // The root square runs from -48 up to, but not including, 48 on both axes, and a split cuts it
  // into four by four cells 24 wide. So x = -24 gives (-24 + 48) / 24 = 1, the second column,
  // while -24.001 falls in column 0. The selector picks a child where the walk meets a selector
  // node, but one outside the tree's selector count gives no hits anywhere.
  const Case cases[] = {
      {-40, -40, 0, Outer({0, 15})},                              // south-west corner leaf
      {-48, -40, 0, Outer({0, 15})},                              // the root's minimum edge is inside
      {48, -40, 0, {}},                                           // its maximum edges are not
      {-40, 48, 0, {}},
      {-24, -40, 0, south_middle},                                // a cell's lower edge belongs to it
      {-24.001f, -40, 0, Outer({0, 15})},
      {0, -40, 0, south_middle},                                  // selector 0
      {0, -40, 1, {}},                                            // selector 1: no child
      {0, -40, 2, {}},                                            // at or above the selector count
      {-40, -40, 2, {}},                                          // ... nothing of the tree at all
      {-40, -40, -1, {}},                                         // below 0 likewise
      {0, 40, 0, Join(Outer({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), Inner({2, 1, 3}))},
      {0, 0, 1, Inner({0, 1, 2, 3})},
      {40, 0, 0, Outer({4, 5, 6, 7})},
      {40, -23, 0, Outer({4, 5, 6, 7})},                          // where segment 4 reaches into the east cell
  };
  for (AreaTreeForm form : {AreaTreeForm::kVersion2, AreaTreeForm::kLegacy}) {
    const bool legacy = form == AreaTreeForm::kLegacy;
    game::LoadAreaTree(kHeader, legacy ? placed_.legacyTreeA : placed_.treeA);
    const uint32_t elements = legacy ? placed_.legacyTreeElements : placed_.treeElements;
    for (const Case& c : cases) {
      EXPECT_EQ(Query(kHeader, c.x, c.z, c.selector, elements), c.hits) << c.x << " " << c.z << " " << c.selector;
    }
  }
  // The last form loaded is the legacy one, whose entry array is on the heap.
  game::FreeAreaTree(kHeader);
}

TEST_F(AreaMap, HitListsRefreshFromTheChosenTree) {
  SetUpFixtureCourse();
  game::CourseAreaMapInitialiser();
  // Tree A is version 2 and tree B legacy, with their elements at different addresses, so the hit
  // addresses tell which tree answered.
  game::LoadCourseAreaTreeA(Map(), placed_.treeA);
  game::LoadCourseAreaTreeB(Map(), placed_.legacyTreeA);
  // A fill that shows what a call leaves alone: such slots still read 0x33333333.
  std::vector<uint8_t> junk(sizeof(AreaHitList), 0x33);
  WriteBlock(kList, junk);
  game::ClearAreaHitList(kList);
  EXPECT_EQ(int16_t(List().count), 0);
  EXPECT_EQ(int16_t(List().treeHits), 0);
  EXPECT_EQ(uint32_t(List().treeChoice), 0u);
  EXPECT_EQ(uint32_t(List().flags), 0u);
  EXPECT_EQ(uint32_t(List().owner), 0u);
  EXPECT_EQ(uint32_t(List().hits[0]), 0x33333333u);  // slots keep their contents

  // The last argument chooses the tree, 0 for A and 1 for B; the result is the number of hits
  // kept.
  EXPECT_EQ(game::QueryCourseAreaMap(kList, 40, 0, 0, 0), 4);
  EXPECT_EQ(int16_t(List().count), 4);
  EXPECT_EQ(int16_t(List().treeHits), 4);
  EXPECT_EQ(Elements(kList + 16, 4, placed_.treeElements), Outer({4, 5, 6, 7}));
  EXPECT_EQ(uint32_t(List().hits[4]), 0x33333333u);  // only the slots it fills

  EXPECT_EQ(game::QueryCourseAreaMap(kList, -40, -40, 0, 1), 2);
  EXPECT_EQ(uint32_t(List().treeChoice), 1u);
  EXPECT_EQ(Elements(kList + 16, 2, placed_.legacyTreeElements), Outer({0, 15}));
  // Frees the entry array tree B holds; tree A owns none.
  game::CourseAreaMapExitRoutine();
  EXPECT_TRUE(HeapAsBefore());
}

// Tree walks over hand-made trees: the hit cap, degenerate segments and
// polylines.
class AreaWalks : public AreaMap {
 protected:
  // A tree of one continuation per 16 values and a final leaf of the rest,
  // over the square [0, 10) x [0, 10), with `points` element points.
  AreaTreeBuilder Chain(int hits, const std::vector<std::pair<float, float>>& points) {
    AreaTreeBuilder t;
    t.Root(0, 0, 10, 10);
    for (const auto& p : points) t.Point(p.first, p.second);
    int next = 0;
    // Strictly more than 16, so a last full group goes into the leaf instead of leaving an empty
    // one. 19 hits make one continuation and a leaf of 3; 66 make four and a leaf of 2.
    for (; hits - next > 16; next += 16) {
      std::vector<int32_t> values;
      // n points make n - 1 elements, so values wrap at that number and the same element may be
      // hit again.
      for (int j = 0; j < 16; ++j) values.push_back(int32_t(next + j) % int32_t(points.size() - 1));
      t.Entry(AreaTreeBuilder::kContinuation, t.Node(values), 0);
    }
    std::vector<int32_t> values;
    for (int j = next; j < hits; ++j) values.push_back(j % int32_t(points.size() - 1));
    t.Entry(int32_t(values.size()), t.Node(values), 0);
    return t;
  }
  void LoadIntoMap(const AreaTreeBuilder& t) {
    WriteBlock(kAreaMapBlock, t.Build(AreaTreeForm::kVersion2));
    game::CourseAreaMapInitialiser();
    game::LoadCourseAreaTreeA(Map(), kAreaMapBlock);
    elements_ = kAreaMapBlock + t.ElementOffset(AreaTreeForm::kVersion2);
  }
  uint32_t elements_ = 0;
};

TEST_F(AreaWalks, AContinuationAndALeafOfThree) {
  const AreaTreeBuilder t = Chain(19, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
                                       {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 5}, {9, 6}, {9, 7}});
  LoadIntoMap(t);
  std::vector<int32_t> expected;
  // 17 points make 16 elements, so the last three hits are 0, 1 and 2 again.
  for (int j = 0; j < 19; ++j) expected.push_back(j % 16);
  EXPECT_EQ(Query(TreeA(), 5, 5, 0, elements_), expected);
}

TEST_F(AreaWalks, SixtyFourHitsAtMostAndTheTreeCountComplete) {
  std::vector<std::pair<float, float>> points;
  // Neighbouring points differ, so the list query below has no degenerate segment to drop and its
  // count stays at 64.
  for (int i = 0; i < 40; ++i) points.push_back({float(i), float(i % 2)});
  LoadIntoMap(Chain(66, points));
  Claim(kOut, 4 * 80);
  // Marks the slots past the 64th, so that a write beyond the limit shows.
  for (uint32_t i = 64; i < 80; ++i) WriteBE<uint32_t>(kOut + 4 * i, 0xAAAAAAAA);
  EXPECT_EQ(game::QueryAreaTree(TreeA(), kOut, 5, 5, 0), 66);
  // The result above also counts hits that were not stored. The last stored one, hit 63, is
  // element 63 % 39 = 24, as 40 points make 39 elements.
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4 * 63), elements_ + 8 * (63 % 39));
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4 * 64), 0xAAAAAAAAu);

  // A polyline near the point adds to the count, into nothing.
  CourseAreaMap& map = *game::CourseAreaMapObject;
  map.polylineCount = 1;
  map.polylines[0].pointCount = 6;
  for (int k = 0; k < 6; ++k) map.polylines[0].points[k][0] = 5, map.polylines[0].points[k][1] = 5;
  map.polylines[0].minX = 0, map.polylines[0].minZ = 0, map.polylines[0].maxX = 10, map.polylines[0].maxZ = 10;
  EXPECT_EQ(game::QueryCourseAreaMap(kList, 5, 5, 0, 0), 64);
  EXPECT_EQ(int16_t(List().count), 64);
  EXPECT_EQ(int16_t(List().treeHits), 66);
}

TEST_F(AreaWalks, DegenerateSegmentsLeaveTheList) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Elements: 0 (1, 1)-(1, 1) degenerate; 1 (1, 1)-(2, 1); 2 (2, 1)-(2, 1)
  // degenerate; 3 (2, 1)-(3, 4); 4 (3, 4)-(nan, 0); 5 (nan, 0)-(nan, 0).
  AreaTreeBuilder t;
  t.Root(0, 0, 10, 10);
  for (const auto& p : std::vector<std::pair<float, float>>{{1, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 4}, {nan, 0}, {nan, 0}}) {
    t.Point(p.first, p.second);
  }
  // Elements 0 and 2 occur twice and are dropped each time; the others close up in their order,
  // which gives 1, 3, 5, 4. Element 5 stays because NaN does not equal itself.
  t.Entry(8, t.Node({1, 0, 2, 3, 0, 5, 4, 2}), 0);
  LoadIntoMap(t);
  EXPECT_EQ(game::QueryCourseAreaMap(kList, 5, 5, 0, 0), 4);
  EXPECT_EQ(Elements(kList + 16, 4, elements_), (std::vector<int32_t>{1, 3, 5, 4}));
  EXPECT_EQ(int16_t(List().count), 4);
  EXPECT_EQ(int16_t(List().treeHits), 8);  // not reduced by the removal
}

TEST_F(AreaWalks, PolylinesOfferTheSegmentsNearThePoint) {
  // The tree covers only [0, 10), so at the points queried below all hits come from polylines.
  LoadIntoMap(Chain(1, {{0, 0}, {1, 0}}));
  CourseAreaMap& map = *game::CourseAreaMapObject;
  auto polyline = [&](int r, int count, float x0) {
    game::AreaPolyline& p = map.polylines[r];
    p.pointCount = count;
    // All 8 points are written whatever pointCount says, and the bounds cover all 8. For x0 = 20,
    // point 2 is (22, 20) and point 3 is (23, 21).
    for (int k = 0; k < 8; ++k) p.points[k][0] = x0 + float(k), p.points[k][1] = 20 + float(k % 2);
    p.minX = x0, p.minZ = 20, p.maxX = x0 + 7, p.maxZ = 21;
  };
  polyline(0, 6, 20);  // offers points 2 and 3
  polyline(1, 4, 20);  // offers none
  polyline(2, 8, 30);  // out of reach
  map.polylineCount = 3;
  const uint32_t point = kScratch, count = kScratch + 0x20;
  // Hits from a polyline are addresses of its points, 8 bytes each: + 16 is point 2, + 24 is point
  // 3.
  const uint32_t record0 = Map() + offsetof(CourseAreaMap, polylines) + offsetof(game::AreaPolyline, points);
  struct Case {
    float x, z;
    // At (27, 21) point 3 is 4 away, while point 2 is 5 away in x alone and is not reported. At
    // 27.1 the query is outside the bounds, and NaN fails them too.
    std::vector<uint32_t> hits;
  };
  const Case cases[] = {
      {22.5f, 20.5f, {record0 + 16, record0 + 24}},  // near points 2 and 3
      {27.0f, 21.0f, {record0 + 24}},                 // the bounds include their edges
      {27.1f, 21.0f, {}},
      {std::numeric_limits<float>::quiet_NaN(), 21.0f, {}},
  };
  for (const Case& c : cases) {
    // The y of 99 plays no part: only x and z are compared.
    PutFloats(point, {c.x, 99, c.z});
    Claim(kOut, 4 * 80);
    // A start value the query must overwrite, since 0 is the expected count.
    WriteBE<int32_t>(count, -7);
    const int32_t n = game::CollectAreaHits(Map(), kOut, point, 0, count, 0);
    ASSERT_EQ(n, int32_t(c.hits.size())) << c.x;
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(ReadBE<uint32_t>(kOut + 4 * uint32_t(i)), c.hits[std::size_t(i)]);
    EXPECT_EQ(ReadBE<int32_t>(count), 0);  // the tree's own hits: the point is outside its square
  }
}

TEST_F(AreaWalks, WideTreesStoreWhatTheirRoomHolds) {
  AreaTreeBuilder t;
  t.Root(0, 0, 10, 10).Selectors(3).Stride(12);
  for (int i = 0; i < 80; ++i) t.Point(float(i), 0);
  std::vector<int32_t> many;
  for (int j = 0; j < 70; ++j) many.push_back(j);
  // Entry 0 selects: selector 1 gives the leaf of 70 at entry 2; 0 and 2 nothing.
  t.Entry(AreaTreeBuilder::kSelector, t.Node({-1, 1, -1}), 1);
  t.Entry(0, 0, 0);
  // The last argument is added to the node values: the leaf's values 0 to 69 become elements 5 to
  // 74, and in entry 0 the sum 1 + 1 leads to entry 2. A value of -1 means no child.
  t.Entry(70, t.Node(many), 5);
  WriteBlock(kAreaMapBlock, t.Build(AreaTreeForm::kWide));
  game::BindCourseAreaTreeData(kHeader, kAreaMapBlock);
  const AreaTreeHeader& h = Header(kHeader);
  EXPECT_EQ(uint32_t(h.kind), uint32_t(game::kWideAreaTree));
  EXPECT_EQ(uint32_t(h.entries), kAreaMapBlock + 36);
  EXPECT_EQ(uint32_t(h.elements), kAreaMapBlock + t.ElementOffset(AreaTreeForm::kWide));
  Claim(kOut, 4 * 80);
  for (uint32_t i = 0; i < 80; ++i) WriteBE<uint32_t>(kOut + 4 * i, 0xAAAAAAAA);
  // The last argument is the room of the output: 66 hits are stored, 70 counted.
  EXPECT_EQ(game::QueryAreaTreeWide(kHeader, kOut, 5, 5, 1, 66), 70);
  EXPECT_EQ(ReadBE<uint32_t>(kOut), uint32_t(h.elements) + 12 * 5);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4 * 65), uint32_t(h.elements) + 12 * 70);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4 * 66), 0xAAAAAAAAu);
  EXPECT_EQ(game::QueryAreaTreeWide(kHeader, kOut, 5, 5, 0, 66), 0);
  EXPECT_EQ(game::QueryAreaTreeWide(kHeader, kOut, 5, 5, 3, 66), 0);
  // Each query reads only its own form.
  EXPECT_EQ(game::QueryAreaTree(kHeader, kOut, 5, 5, 1), 0);

  // A block that is not a wide tree binds no tree.
  vk8test::LogCapture log;
  // Placed 0x4000 further on, so the tree bound before stays intact and the refusal alone has to
  // clear the header.
  WriteBlock(kAreaMapBlock + 0x4000, t.Build(AreaTreeForm::kVersion2));
  game::BindCourseAreaTreeData(kHeader, kAreaMapBlock + 0x4000);
  EXPECT_TRUE(log.Contains("refused: it is not a wide tree (version 0x300)"));
  EXPECT_EQ(uint32_t(h.kind), 0u);
  EXPECT_EQ(uint32_t(h.base), 0u);
  EXPECT_EQ(game::QueryAreaTreeWide(kHeader, kOut, 5, 5, 1, 66), 0);
  game::BindCourseAreaTreeData(kHeader, 0);
  EXPECT_EQ(uint32_t(h.kind), 0u);
}

// A tree that breaks its own counts is logged and loads as no tree; a cyclic
// one ends its walks.
TEST_F(AreaWalks, BadTreesLoadAsNoTree) {
  // A sound start without entries or nodes: each case adds one broken rule, so the message it must
  // log is clear.
  auto small = [] {
    AreaTreeBuilder t;
    t.Root(0, 0, 10, 10).Selectors(2);
    t.Point(0, 0), t.Point(1, 0), t.Point(2, 0);
    return t;
  };
  struct Case {
    const char* what;
    std::function<AreaTreeBuilder()> tree;
    // The part of the log line after "refused: "; it must be the same for all three forms.
    const char* error;
  };
  // E and N are the counts of entries and nodes. With one entry only child 0 exists, so children 4
  // and 1 are past E; one node has room for 16 values, so a leaf of 17 runs past N.
  const Case cases[] = {
      {"17 selectors", [&] { auto t = small(); t.Selectors(17); t.Entry(1, t.Node({0}), 0); return t; },
       "more than 16 selectors"},
      {"negative selectors", [&] { auto t = small(); t.Selectors(-1); t.Entry(1, t.Node({0}), 0); return t; },
       "more than 16 selectors"},
      {"no entries", [&] { auto t = small(); t.Node({0}); return t; }, "no entries"},
      {"a node past N", [&] { auto t = small(); t.Node({0}); t.Entry(AreaTreeBuilder::kSplit, 3, 0); return t; },
       "a node index is past the node array"},
      {"a leaf past N", [&] { auto t = small(); t.Entry(17, t.Node({0}), 0); return t; },
       "a leaf's values run past the node array"},
      {"a child past E", [&] { auto t = small(); t.Entry(AreaTreeBuilder::kSplit, t.Node({0, 4}), 0); return t; },
       "a child is past the entry array"},
      {"a selector child past E",
       [&] { auto t = small(); t.Entry(AreaTreeBuilder::kSelector, t.Node({-1, 1}), 0); return t; },
       "a child is past the entry array"},
      {"a final continuation",
       [&] { auto t = small(); t.Entry(AreaTreeBuilder::kContinuation, t.Node({0}), 0); return t; },
       "the last entry continues"},
      {"a selector without selectors",
       [&] {
         auto t = small();
         t.Selectors(0);
         t.Entry(AreaTreeBuilder::kSelector, t.Node({0}), 0);
         return t;
       },
       "a selector node in a tree without selectors"},
  };
  for (const Case& c : cases) {
    for (AreaTreeForm form : {AreaTreeForm::kVersion2, AreaTreeForm::kLegacy, AreaTreeForm::kWide}) {
      vk8test::LogCapture log;
      WriteBlock(kAreaMapBlock, c.tree().Build(form));
      if (form == AreaTreeForm::kWide) {
        game::BindCourseAreaTreeData(kHeader, kAreaMapBlock);
      } else {
        game::LoadAreaTree(kHeader, kAreaMapBlock);
      }
      EXPECT_TRUE(log.Contains(std::string("refused: ") + c.error)) << c.what << " " << int(form);
      EXPECT_EQ(uint32_t(Header(kHeader).kind), 0u) << c.what;
      EXPECT_EQ(uint32_t(Header(kHeader).base), 0u) << c.what;
      EXPECT_EQ(game::QueryAreaTree(kHeader, kOut, 5, 5, 0), 0) << c.what;
      std::vector<uint8_t> zeros(0x200, 0);
      WriteBlock(kAreaMapBlock, zeros);
    }
  }
  EXPECT_TRUE(HeapAsBefore());  // refused legacy blocks keep no entry array
}

TEST_F(AreaWalks, ABlockWhoseHeadRunsPastTheGuestSpaceIsRefusedUnread) {
  AreaTreeBuilder t;
  t.Root(0, 0, 10, 10);
  t.Entry(1, t.Node({0}), 0);
  t.Point(0, 0);
  for (AreaTreeForm form : {AreaTreeForm::kVersion2, AreaTreeForm::kLegacy, AreaTreeForm::kWide}) {
    // The version word and the root square fit; the counts would lie past
    // the end of the guest space's low stretch.
    std::vector<uint8_t> head = t.Build(form);
    head.resize(12);
    const uint32_t block = rex::kGuestHighRegionStart - uint32_t(head.size());
    WriteBlock(block, head);
    vk8test::LogCapture log;
    if (form == AreaTreeForm::kWide) {
      game::BindCourseAreaTreeData(kHeader, block);
    } else {
      game::LoadAreaTree(kHeader, block);
    }
    EXPECT_TRUE(log.Contains("refused: its header runs past the guest space")) << int(form);
    EXPECT_EQ(uint32_t(Header(kHeader).kind), 0u) << int(form);
    EXPECT_EQ(uint32_t(Header(kHeader).base), 0u) << int(form);
  }
}

TEST_F(AreaWalks, CyclicTreesEndTheirWalks) {
  // Entry 0 continues into entry 1, a split whose every cell leads back to
  // entry 0: each round gives 16 hits, and the walk ends after as many steps
  // as there are entries.
  AreaTreeBuilder t;
  t.Root(0, 0, 10, 10);
  for (int i = 0; i < 17; ++i) t.Point(float(i), 0);
  std::vector<int32_t> sixteen;
  for (int j = 0; j < 16; ++j) sixteen.push_back(j);
  t.Entry(AreaTreeBuilder::kContinuation, t.Node(sixteen), 0);
  t.Entry(AreaTreeBuilder::kSplit, t.Node(std::vector<int32_t>(16, 0)), 0);
  for (AreaTreeForm form : {AreaTreeForm::kVersion2, AreaTreeForm::kWide}) {
    WriteBlock(kAreaMapBlock, t.Build(form));
    if (form == AreaTreeForm::kWide) {
      game::BindCourseAreaTreeData(kHeader, kAreaMapBlock);
      // The output has room for 80, so 16 shows that the step limit stopped the walk: two entries
      // allow two steps, the continuation and the split.
      EXPECT_EQ(game::QueryAreaTreeWide(kHeader, kOut, 5, 5, 0, 80), 16);
    } else {
      game::LoadAreaTree(kHeader, kAreaMapBlock);
      EXPECT_EQ(game::QueryAreaTree(kHeader, kOut, 5, 5, 0), 16);
    }
  }
}

TEST_F(AreaWalks, ReloadsFreeThePreviousEntryArray) {
  SetUpFixtureCourse();
  game::CourseAreaMapInitialiser();
  for (int race = 0; race < 3; ++race) {
    game::LoadCourseAreaTreeA(Map(), placed_.legacyTreeA);
    // One block more than at the start however often the tree is loaded: each load frees the array
    // of the one before.
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), heap_blocks_ + 1) << race;
  }
  game::LoadCourseAreaTreeA(Map(), placed_.treeA);  // a version 2 tree owns nothing
  EXPECT_TRUE(HeapAsBefore());
  game::LoadCourseAreaTreeA(Map(), placed_.legacyTreeA);
  // Now both trees hold an array, and the exit routine must free the two.
  game::LoadCourseAreaTreeB(Map(), placed_.legacyTreeA);
  game::CourseAreaMapExitRoutine();
  EXPECT_TRUE(HeapAsBefore());
  // The destruction ends in the base class, which leaves its own class table in the object.
  EXPECT_EQ(uint32_t(game::CourseAreaMapObject->base.classTable), game::kAreaMapBaseClassTable);
}

TEST_F(AreaWalks, DeletingDestructorsThroughTheClassTable) {
  // Must come before the call below, which finds the destructor by its guest address.
  vk8test::InstallRoutines(&game::RegisterCourseRoutines);
  SetUpFixtureCourse();
  for (uint32_t flags : {1u, 0u}) {
    const uint32_t map = console::OperatorNew(sizeof(CourseAreaMap));
    // A load frees the entry array the header already names, so a new map must start as zeros, not
    // as whatever the heap block held.
    WriteBlock(map, std::vector<uint8_t>(sizeof(CourseAreaMap), 0));
    game::GuestRef<CourseAreaMap>(map)->base.classTable = game::kCourseAreaMapClassTable;
    game::LoadCourseAreaTreeA(map, placed_.legacyTreeA);
    // Slot 0 of the class table is the deleting destructor. Flag 1 also frees the map's storage, 0
    // only destroys; both return the map's address.
    const uint32_t routine = game::VirtualRoutine(map, 0);
    EXPECT_EQ(rex::CallGuest<uint32_t>(routine, map, flags), map);
    EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(map) == 0, flags == 1) << flags;
    EXPECT_EQ(uint32_t(game::GuestRef<CourseAreaMap>(map)->base.treeA.entries), 0u);
    // With flag 0 the storage still belongs to the caller, here the test.
    if (flags == 0) console::OperatorDelete(map);
  }
  EXPECT_TRUE(HeapAsBefore());
}

}  // namespace
