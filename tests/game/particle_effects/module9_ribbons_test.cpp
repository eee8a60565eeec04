// Module 9's update: node groups of a list written by the tests, swept into
// strip vertices for one view. The nodes' matrices are translations (or one
// with a w row) so that each vertex's position names the node and point it
// came from.
#include <cstdint>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module8_render.h"
#include "game/particle_effects/effect_node_lists.h"

namespace {

using rex::GuestRef;

constexpr uint32_t kModule9RibbonsVertices = 0x40300000;  // 25,600 vertices of 28 bytes
constexpr uint32_t kAfterArray = kModule9RibbonsVertices + game::kModule9VertexBytes;
constexpr uint32_t kCounts = 0x40400000;
constexpr uint32_t kModule9RibbonsHolder = 0x40410000, kTable = 0x40410010, kGroups = 0x40410100;
constexpr uint32_t kRings = 0x40420000;   // 40 rings of 16 nodes of 96 bytes
constexpr uint32_t kShapes = 0x40440000;  // 40 shapes of 12 bytes
constexpr uint32_t kModule9RibbonsPoints = 0x40441000;  // 40 shapes of up to 40 points of 48 bytes
constexpr uint32_t kFiller = 0x5A5A5A5A;

class RibbonTest : public vk8test::EffectTestOn<vk8test::GuestMemoryTest> {
 protected:
  void SetUp() override {
    EffectTestOn::SetUp();
    Claim(game::module8_quad::CornerLow, game::module8_quad::kEnd - game::module8_quad::CornerLow);
    game::WriteModule8QuadImageData();
    Claim(kModule9RibbonsVertices, game::kModule9VertexBytes + 4);
    for (uint32_t i = 0; i < game::kModule9VertexBytes + 4; i += 4) WriteBE<uint32_t>(kModule9RibbonsVertices + i, kFiller);
    Claim(kCounts, 160);
    for (uint32_t e = 0; e < 40; ++e) WriteBE<int32_t>(kCounts + 4 * e, 99);
    WriteBE<uint32_t>(kModule9RibbonsHolder, kTable);
    WriteBE<uint32_t>(kTable, kGroups);
    Claim(kGroups, 40 * 28);
    Claim(kRings, 40 * 16 * 96);
    Claim(kShapes, 40 * 12);
    Claim(kModule9RibbonsPoints, 40 * 40 * 48);
    SetArrays(kModule9RibbonsVertices, kCounts);
  }
  void TearDown() override {
    SetArrays(0, 0);
    EffectTestOn::TearDown();
  }
  static void SetArrays(uint32_t vertices, uint32_t counts) {
    game::EffectModules()->module9.buffer = vertices;
    game::EffectModules()->module9.block = counts;
  }
  static uint32_t Ring(uint32_t e) { return kRings + 16 * 96 * e; }
  static GuestRef<game::EffectNode> Node(uint32_t e, uint32_t k) { return GuestRef<game::EffectNode>(Ring(e) + 96 * k); }
  // Group e drawn in `view` (state 2), `frames` nodes from `start`, its shape
  // of `points` points; node k translates by (10 k + 1000 e, 0, 0), alpha 1.
  static void Group(uint32_t e, int32_t view, int32_t frames, int32_t start, int32_t points, uint32_t state = 2) {
    auto g = GuestRef<game::EffectNodeGroup>(kGroups + 28 * e);
    g->nodes = Ring(e);
    g->state = state;
    g->start = uint32_t(start);
    g->count = uint32_t(frames);
    g->slot = kShapes + 12 * e;
    g->owner = view;
    auto s = GuestRef<game::EffectPointSlot>(kShapes + 12 * e);
    s->points = kModule9RibbonsPoints + 40 * 48 * e;
    s->count = points;
    for (uint32_t k = 0; k < 16; ++k) {
      auto n = Node(e, k);
      for (int i = 0; i < 16; ++i) n->matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
      n->matrix[12] = float(10 * k + 1000 * e);
      n->colour[3] = 1.0f;
    }
    for (int32_t j = 0; j < points; ++j) {
      auto p = GuestRef<game::EffectPoint>(kModule9RibbonsPoints + 40 * 48 * e + 48 * uint32_t(j));
      p->position[0] = 0.0f;
      p->position[1] = float(j);
      p->position[2] = 0.0f;
    }
  }
  static GuestRef<game::RibbonVertex> V(uint32_t v) { return GuestRef<game::RibbonVertex>(kModule9RibbonsVertices + 28 * v); }
  int32_t Count(uint32_t e) const { return ReadBE<int32_t>(kCounts + 4 * e); }
  // x and y of vertices [first, first + n).
  static std::vector<std::pair<float, float>> XY(uint32_t first, uint32_t n) {
    std::vector<std::pair<float, float>> out;
    for (uint32_t v = first; v < first + n; ++v) out.emplace_back(V(v)->position[0], V(v)->position[1]);
    return out;
  }
  using XYs = std::vector<std::pair<float, float>>;
};

// Two nodes, three points: the band walks points 0, 1, 2 by node A then node
// B and closes with point 0 again. Node A translates by (100, 0, 0); node B
// has rows (2,0,0,1), (0,2,0,0), (0,0,2,0), (10,20,30,1), so a point (x, y, z)
// goes to (2x + 10, 2y + 20, 2z + 30) / (x + 1). Colour: the point's, alpha
// the node's (A 1, B 0), each times 255.
TEST_F(RibbonTest, TwoNodesOfThreePointsGiveOneClosedBandOfEightVertices) {
  Group(0, 0, 2, 0, 3);
  auto a = Node(0, 0), b = Node(0, 1);
  a->matrix[12] = 100.0f;
  const float rows[16] = {2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
  for (int i = 0; i < 16; ++i) b->matrix[i] = rows[i];
  b->colour[3] = 0.0f;
  const float points[3][3] = {{1, 2, 3}, {3, 0, 1}, {0, 4, 2}};
  const float colours[3][3] = {{1.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.25f}, {0.2f, 0.0f, 1.0f}};
  for (uint32_t j = 0; j < 3; ++j) {
    auto p = GuestRef<game::EffectPoint>(kModule9RibbonsPoints + 48 * j);
    for (int c = 0; c < 3; ++c) {
      p->position[c] = points[j][c];
      p->colour[c] = colours[j][c];
    }
  }
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  EXPECT_EQ(Count(0), 8);
  for (uint32_t e = 1; e < 40; ++e) EXPECT_EQ(Count(e), 0) << "every count is rewritten: " << e;
  // (1,2,3): A (101,2,3), B (12,24,36)/2; (3,0,1): A (103,0,1), B (16,20,32)/4;
  // (0,4,2): A (100,4,2), B (10,28,34)/1.
  const float expected[8][3] = {{101, 2, 3}, {6, 12, 18}, {103, 0, 1}, {4, 5, 8},
                                {100, 4, 2}, {10, 28, 34}, {101, 2, 3}, {6, 12, 18}};
  // 255 x (1, 0.5, 0) = (255, 127, 0); x (0, 1, 0.25) = (0, 255, 63); x (0.2, 0, 1) = (51, 0, 255).
  const uint32_t rgb[3] = {0xFF7F00, 0x00FF3F, 0x3300FF};
  for (uint32_t v = 0; v < 8; ++v) {
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(float(V(v)->position[c]), expected[v][c]) << v << c;
    const uint32_t point = v < 6 ? v / 2 : 0;
    EXPECT_EQ(uint32_t(V(v)->colour), (v % 2 == 0 ? 0xFF000000u : 0u) | rgb[point]) << v;
    for (int w = 0; w < 3; ++w) EXPECT_EQ(uint32_t(V(v)->data[w]), kFiller) << "bytes 12..23 are left as they were";
  }
  EXPECT_EQ(ReadBE<uint32_t>(kModule9RibbonsVertices + 8 * 28), kFiller) << "nothing past the band";
}

// Node k translates x by 10 k; one point at the origin, so each band is
// four vertices: A, B, A, B.
TEST_F(RibbonTest, BandsFollowTheRingFromItsFirstNode) {
  struct Case {
    int32_t frames, start;
    std::vector<float> xs;  // x of every vertex
  };
  const Case cases[] = {
      {3, 15, {150, 0, 150, 0, 0, 10, 0, 10}},  // the ring wraps after node 15
      {3, 4, {40, 50, 40, 50, 50, 60, 50, 60}},
      {1, 0, {}},  // one node: no band
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    Group(0, 0, c.frames, c.start, 1);
    game::FxModule9Update(0, kModule9RibbonsHolder, 0);
    ASSERT_EQ(Count(0), int32_t(c.xs.size())) << c.frames << " from " << c.start;
    for (uint32_t v = 0; v < c.xs.size(); ++v) EXPECT_EQ(float(V(v)->position[0]), c.xs[v]) << c.start << " " << v;
  }
  // Sixteen nodes from 5: fifteen bands, the last from node 3 to node 4,
  // just before the first.
  Group(0, 0, 16, 5, 2);
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  ASSERT_EQ(Count(0), 15 * 2 * 3);
  EXPECT_EQ(XY(0, 2), (XYs{{50, 0}, {60, 0}}));
  EXPECT_EQ(XY(15 * 6 - 6, 6), (XYs{{30, 0}, {40, 0}, {30, 1}, {40, 1}, {30, 0}, {40, 0}}));
}

// Groups of other views, other states or one node leave no gap: the next
// drawn group's run follows directly.
TEST_F(RibbonTest, OnlyTheViewsDrawnGroupsAreWrittenOneAfterAnother) {
  Group(0, 1, 2, 0, 1);     // view 1
  Group(1, 0, 2, 0, 1);     // drawn in view 0: 4 vertices
  Group(2, 0, 2, 0, 1, 1);  // state 1
  Group(3, 0, 2, 0, 1, 3);  // state 3
  Group(4, 0, 1, 0, 1);     // one node
  Group(5, 0, 3, 0, 2);     // drawn in view 0: 2 bands of 6
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  const int32_t view0[6] = {0, 4, 0, 0, 0, 12};
  for (uint32_t e = 0; e < 6; ++e) EXPECT_EQ(Count(e), view0[e]) << e;
  EXPECT_EQ(V(0)->position[0], 1000.0f) << "group 1's first vertex";
  EXPECT_EQ(V(4)->position[0], 5000.0f) << "group 5 right after group 1";
  EXPECT_EQ(V(15)->position[0], 5020.0f) << "its last: node 2";
  game::FxModule9Update(0, kModule9RibbonsHolder, 1);
  const int32_t view1[6] = {4, 0, 0, 0, 0, 0};
  for (uint32_t e = 0; e < 6; ++e) EXPECT_EQ(Count(e), view1[e]) << e;
  EXPECT_EQ(XY(0, 4), (XYs{{0, 0}, {10, 0}, {0, 0}, {10, 0}}));
}

TEST_F(RibbonTest, MissingArraysListsAndPointsGiveNoVertices) {
  Group(0, 0, 3, 0, 0);  // a shape without points
  Group(1, 0, 2, 0, 1);
  Group(2, 0, 2, 0, 1);
  GuestRef<game::EffectPointSlot>(kShapes + 12 * 2)->points = 0;
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  EXPECT_EQ(Count(0), 0) << "no point 0 to close a band with";
  EXPECT_EQ(Count(1), 4);
  EXPECT_EQ(Count(2), 0);
  EXPECT_EQ(V(0)->position[0], 1000.0f) << "group 1 first";
  EXPECT_EQ(ReadBE<uint32_t>(kModule9RibbonsVertices + 4 * 28), kFiller);
  // No list behind the holder: every count 0.
  WriteBE<uint32_t>(kTable, 0);
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  EXPECT_EQ(Count(1), 0);
  game::FxModule9Update(0, 0, 0);
  EXPECT_EQ(Count(1), 0);
  // Without its arrays the module writes nothing.
  WriteBE<uint32_t>(kTable, kGroups);
  WriteBE<int32_t>(kCounts + 4, 7);
  SetArrays(0, kCounts);
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  EXPECT_EQ(Count(1), 7);
  SetArrays(kModule9RibbonsVertices, 0);
  game::FxModule9Update(0, kModule9RibbonsHolder, 0);
  EXPECT_EQ(Count(1), 7);
}

// Forty groups of sixteen nodes and forty points would need 40 x 15 x 82
// vertices. Whole bands of 82 fill 25,584 of the 25,600: groups 0 to 19
// (1,230 each), twelve bands of group 20, none of the rest; one warning.
TEST_F(RibbonTest, TheVertexArrayCapacityStopsTheRibbonsAndIsLoggedOnce) {
  for (uint32_t e = 0; e < 40; ++e) Group(e, 0, 16, 0, 40);
  vk8test::LogCapture log;
  for (int run = 0; run < 2; ++run) {
    game::FxModule9Update(0, kModule9RibbonsHolder, 0);
    for (uint32_t e = 0; e < 40; ++e) EXPECT_EQ(Count(e), e < 20 ? 1230 : e == 20 ? 12 * 82 : 0) << e;
  }
  EXPECT_EQ(ReadBE<uint32_t>(kAfterArray), kFiller) << "nothing past the array";
  EXPECT_EQ(V(25'583)->position[0], 20'000.0f + 120.0f) << "the last band from node 11 to node 12";
  int lines = 0;
  for (const auto& line : log.Lines()) lines += line.find("module 9") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
