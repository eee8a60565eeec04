// The surface colour of a scene's colour patches: which patch a plane point
// takes (inside, nearest within the tolerances, the first of a tie), its
// corner weights, the blend by the patch alpha, and the neutral colour where
// no patch (or a degenerate one) lies under the point.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "guest_test.h"

namespace {

using vk8test::ColourPatchValues;

// The folder's tolerances, written explicitly here: E1 = -0.01, E2 = 1.01.
constexpr float kLower = -0.01f, kSumBound = 1.01f, kFar = 10.0f, kQ = 1.0f / 255.0f;

// A triangle at the origin with edges 4 along x and 4 along z: red, full
// alpha at the origin; green, half alpha at (4, 0); blue, no alpha at (0, 4).
ColourPatchValues Triangle(float ox = 0, float oz = 0) {
  ColourPatchValues p;
  p.originX = ox;
  p.originZ = oz;
  p.edge1X = 4;
  p.edge2Z = 4;
  p.colours = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}};
  return p;
}
// The same shape as a parallelogram, all corners full alpha: red, green, blue.
ColourPatchValues Parallelogram(float ox = 0, float oz = 0) {
  ColourPatchValues p = Triangle(ox, oz);
  p.flags = 1;
  p.colours = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}};
  return p;
}
// A patch whose edges are parallel (det 0).
ColourPatchValues Degenerate() {
  ColourPatchValues p = Triangle(-20, -20);
  p.edge2X = 8;
  p.edge2Z = 0;
  return p;
}
// The shape of `p` in one grey at full alpha.
ColourPatchValues Grey(ColourPatchValues p, uint8_t grey = 60) {
  for (auto& corner : p.colours) corner = {grey, grey, grey, 255};
  return p;
}
// A plain patch of one colour, full alpha, around (ox, oz) and 4 x 4.
ColourPatchValues Plain(float ox, float oz, uint8_t grey) {
  ColourPatchValues p = Parallelogram(ox, oz);
  for (auto& corner : p.colours) corner = {grey, grey, grey, 255};
  return p;
}

struct Weights {
  float w0, wu, wv;
};

class SurfaceColourTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kPathFollowerImageData, game::kPathFollowerImageDataEnd - game::kPathFollowerImageData);
    game::WritePathFollowerImageData();
    WriteBE<float>(game::kColourPatchLowerBound, kLower);
    WriteBE<float>(game::kColourPatchSumBound, kSumBound);
    WriteBE<float>(game::kColourPatchFarDistance, kFar);
    WriteBE<float>(game::kColourPatchByteScale, kQ);
    pair_ = console::OperatorNew(sizeof(game::SceneTreePair));
    result_ = console::OperatorNew(16);
    position_ = console::OperatorNew(16);
  }

  // Binds a tree over [-32, 32] x [-32, 32] listing the patches, as the scene binds its tree A.
  void Bind(const std::vector<ColourPatchValues>& patches) {
    const std::vector<uint8_t> tree = vk8test::ColourPatchTree(-32, -32, 64, 64, patches);
    if (tree_ != 0) console::OperatorDelete(tree_);
    tree_ = console::OperatorNew(uint32_t(tree.size()));
    WriteBytes(tree_, tree.data(), tree.size());
    std::memset(rex::GuestToHost(pair_), 0, sizeof(game::SceneTreePair));
    game::BindSceneTreePair(pair_, tree_, 0);
  }
  std::array<float, 4> Sample(float x, float z) {
    PutFloats(position_, {x, 99.0f, z, 1.0f});
    PutFloats(result_, {-7, -7, -7, -7});
    game::SampleSurfaceColour(result_, pair_, 0, position_);
    return GetFloats<4>(result_);
  }
  // The colour the weights give of a patch's corners, blended by its alpha.
  static std::array<float, 4> Blend(const ColourPatchValues& p, Weights w) {
    float c[4];
    for (int k = 0; k < 4; ++k) {
      c[k] = (w.w0 * p.colours[0][k] + w.wu * p.colours[1][k] + w.wv * p.colours[2][k]) * kQ;
    }
    return {1 - c[3] + c[3] * c[0], 1 - c[3] + c[3] * c[1], 1 - c[3] + c[3] * c[2], 1.0f};
  }
  static void ExpectColour(const std::array<float, 4>& got, const std::array<float, 4>& want, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-6f) << what << " lane " << i;
  }

  uint32_t pair_ = 0, tree_ = 0, result_ = 0, position_ = 0;
};

constexpr std::array<float, 4> kNeutral = {1, 1, 1, 1};

TEST_F(SurfaceColourTest, APointTakesThePatchUnderItWithItsCornerWeights) {
  struct Case {
    const char* what;
    std::vector<ColourPatchValues> patches;
    float x, z;
    int chosen;  // index into patches, or -1: neutral
    Weights weights;
  };
  const ColourPatchValues tri = Triangle(), par = Parallelogram(), other = Plain(-1, -1, 60);
  const Case cases[] = {
      {"the origin corner: red at full alpha", {tri}, 0, 0, 0, {1, 0, 0}},
      {"the first edge's corner: green at half alpha", {tri}, 4, 0, 0, {0, 1, 0}},
      {"the second edge's corner has alpha 0: neutral", {tri}, 0, 4, 0, {0, 0, 1}},
      {"inside: u = v = 1/4", {tri}, 1, 1, 0, {0.5f, 0.25f, 0.25f}},
      {"on the diagonal", {tri}, 2, 2, 0, {0, 0.5f, 0.5f}},
      {"a triangle beyond its diagonal takes nothing", {tri}, 3, 3, -1, {}},
      {"a parallelogram beyond its diagonal: rescaled to the diagonal", {par}, 3, 3, 0, {0, 0.5f, 0.5f}},
      {"a parallelogram's far corner: the diagonal's middle", {par}, 4, 4, 0, {0, 0.5f, 0.5f}},
      {"just outside u, within E1: clamped to the edge", {tri}, -0.02f, 2, 0, {0.5f, 0, 0.5f}},
      {"just past the diagonal, within E2", {tri}, 2.01f, 2.01f, 0, {0, 0.5f, 0.5f}},
      {"outside u beyond E1", {tri}, -0.08f, 2, -1, {}},
      {"outside v beyond E1", {tri}, 2, -0.08f, -1, {}},
      {"two patches hold the point: the first in the list", {other, tri}, 1, 1, 0, {0.5f, 0.25f, 0.25f}},
      {"", {tri, other}, 1, 1, 0, {0.5f, 0.25f, 0.25f}},
      // At x = -0.03 the grey triangle is 0.0075 outside (u = -0.03 / 4), the other 0.005.
      {"the smaller outside distance wins, listed second", {Grey(Triangle(0, 0)), Triangle(-0.01f, 0)}, -0.03f, 2, 1,
       {0.5f, 0, 0.5f}},
      {"listed first", {Triangle(-0.01f, 0), Grey(Triangle(0, 0))}, -0.03f, 2, 0, {0.5f, 0, 0.5f}},
      {"inside wins over just outside", {Triangle(0.02f, 0), other}, 0.01f, 1, 1, {}},
      {"a degenerate patch after a hit: neutral", {tri, Degenerate()}, 1, 1, -1, {}},
      {"before a hit", {Degenerate(), tri}, 1, 1, -1, {}},
      {"no patch under the point", {Plain(10, 10, 60)}, 1, 1, -1, {}},
  };
  for (const Case& c : cases) {
    Bind(c.patches);
    const auto got = Sample(c.x, c.z);
    if (c.chosen < 0) {
      ExpectColour(got, kNeutral, c.what);
    } else if (c.patches[std::size_t(c.chosen)].colours[0][0] == 60) {
      ExpectColour(got, {60 * kQ, 60 * kQ, 60 * kQ, 1}, c.what);
    } else {
      ExpectColour(got, Blend(c.patches[std::size_t(c.chosen)], c.weights), c.what);
    }
  }
}

// The hand-worked colours of two of the cases above, so that the blend itself is pinned.
TEST_F(SurfaceColourTest, TheAlphaPullsTheUnitColourTowardsThePatchColour) {
  Bind({Triangle()});
  ExpectColour(Sample(0, 0), {1, 0, 0, 1}, "red at full alpha");
  // (4, 0): green, alpha A = 128/255: the components 1 - A, 1, 1 - A.
  const float a = 128.0f / 255.0f;
  ExpectColour(Sample(4, 0), {1 - a, 1, 1 - a, 1}, "green at half alpha");
  // (1, 1): weights 1/2, 1/4, 1/4: red 127.5, green and blue 63.75, alpha
  // 127.5 + 32 = 159.5 (of 255).
  const float r = 127.5f / 255, g = 63.75f / 255, al = 159.5f / 255;
  ExpectColour(Sample(1, 1), {1 - al + al * r, 1 - al + al * g, 1 - al + al * g, 1}, "inside");
}

TEST_F(SurfaceColourTest, TheNeutralColourIsTheUnitAndAnUnboundPairLooksNothingUp) {
  WriteBE<float>(game::kFollowerUnit, 2.0f);
  Bind({Plain(-1, -1, 51)});
  // r = C1 / det doubles u and v to 1 and 1 (weights 0, 1, 1): components
  // 102 / 255 = 0.4 and A = 510 / 255 = 2, so C1 - A + A x 0.4 = 0.8.
  ExpectColour(Sample(1, 1), {0.8f, 0.8f, 0.8f, 2}, "a grey patch, the fourth lane C1");
  ExpectColour(Sample(20, 20), {2, 2, 2, 2}, "no patch: C1 in every lane");
  ExpectColour(Sample(40, 0), {2, 2, 2, 2}, "outside the root square");
  // The pair's byte +49 says whether its tree at +24 is bound.
  rex::GuestRef<game::SceneTreePair>(pair_)->boundB = 0;
  ExpectColour(Sample(1, 1), {2, 2, 2, 2}, "an unbound pair");
  game::BindSceneTreePair(pair_, 0, 0);
  EXPECT_EQ(rex::GuestRef<game::SceneTreePair>(pair_)->boundB, 0);
  ExpectColour(Sample(1, 1), {2, 2, 2, 2}, "no tree block");
}

// The candidate list holds 66 patches: a cell that lists more is walked only
// as far as the list holds.
TEST_F(SurfaceColourTest, OnlyTheFirst66ListedPatchesAreCandidates) {
  for (const auto& [at, found] : std::vector<std::pair<int, bool>>{{0, true}, {65, true}, {66, false}, {69, false}}) {
    std::vector<ColourPatchValues> patches(70, Plain(20, 20, 10));
    patches[std::size_t(at)] = Plain(-1, -1, 200);
    Bind(patches);
    const auto got = Sample(1, 1);
    ExpectColour(got, found ? std::array<float, 4>{200 * kQ, 200 * kQ, 200 * kQ, 1} : kNeutral,
                 "the patch listed at " + std::to_string(at));
  }
}

}  // namespace
