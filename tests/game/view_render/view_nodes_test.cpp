// View nodes and the node array: construction and reset, the array's
// tables, the node factory by kind, the half flip, the sort of the active
// list, the packet-40 guard, the animator slot choice, the node set-up from
// a model file (corners, shear pivots, owned animators, parts), the write
// half's preparation, the colour ramp, hinge matrices, text rectangles, and
// packets 52 and 53 through the interpreter down to the last freed block.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/front_end/text_layout.h"
#include "game/math/math_data.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/text_labels.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "model_files.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kNode = 0x40500000;   // room for the largest node
constexpr uint32_t kArray = 0x40510000;  // a NodeArray
constexpr uint32_t kScratch = 0x40511000;
constexpr float kPi = std::numbers::pi_v<float>;

uint64_t HeapInUse() { return rex::memory::GeneralHeap().BytesInUse(); }

// The node fixture: the 3D view's routines and class tables, and the image
// values the nodes read.
class ViewNodesTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    game::OnceFlag::ResetAll();
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    Claim(game::kPartAnimatorImageDataFirst, game::kPartAnimatorImageDataEnd - game::kPartAnimatorImageDataFirst);
    game::WritePartAnimatorImageData();
    Claim(game::kViewNodeImageDataFirst, game::kViewNodeImageDataEnd - game::kViewNodeImageDataFirst);
    game::WriteViewNodeImageData();
    Claim(game::kColourRampImageDataFirst, game::kColourRampImageDataEnd - game::kColourRampImageDataFirst);
    game::WriteColourRampImageData();
    Claim(game::kColourSlopesFirst, game::kColourSlopesEnd - game::kColourSlopesFirst);
    game::WriteColourSlopes();
    for (uint32_t at : {game::kNodeFadeStart, game::kNodeRadiusKind3, game::kNodeRadiusSmall, game::kCornerConstantA,
                        game::kColourRampTop, game::kSpinRateScale, game::kType2ThresholdScale,
                        game::kType3ThresholdScale, game::kDefaultPointTable}) {
      Claim(at, 4);
    }
    game::WriteNodeFadeStart();
    game::WriteNodeKind3Radius();
    WriteBE<float>(game::kNodeRadiusSmall, 1.0f);
    WriteBE<float>(game::kCornerConstantA, -0.5f);
    WriteBE<float>(game::kColourRampTop, 1.0f);
    WriteBE<float>(game::kSpinRateScale, 1.0f);
    Claim(kNode, 0x3000);
    Claim(kArray, sizeof(game::NodeArray));
    Claim(kScratch, 0x1000);
  }
  rex::GuestRef<game::ViewNode> Node(uint32_t node = kNode) { return rex::GuestRef<game::ViewNode>(node); }
  rex::GuestRef<game::NodeArray> Array() { return rex::GuestRef<game::NodeArray>(kArray); }
};

TEST_F(ViewNodesTest, ConstructionSetsTheClassesAnimatorsAndHalves) {
  struct Case {
    uint32_t (*construct)(uint32_t);
    uint32_t table;
  };
  const Case cases[] = {{&game::ConstructNodeA, game::kViewNodeAClass},
                        {&game::ConstructNodeB, game::kViewNodeBClass},
                        {&game::ConstructNodeC, game::kViewNodeCClass},
                        {&game::ConstructNodeD, game::kViewNodeDClass}};
  for (const Case& c : cases) {
    std::memset(rex::GuestToHost(kNode), 0xAB, 0x3000);
    EXPECT_EQ(c.construct(kNode), kNode);
    auto n = Node();
    EXPECT_EQ(n->classTable, c.table);
    EXPECT_EQ(n->animator1.classTable, game::kNodeAnimator1Class);
    EXPECT_EQ(n->animator2.classTable, game::kNodeAnimator2Class);
    EXPECT_EQ(n->animator3.classTable, game::kNodeAnimator3Class);
    EXPECT_EQ(n->flickerSeed, kNode + 8296) << "the seed is the animator's address";
    EXPECT_EQ(n->ownedAnimator, 0u);
    EXPECT_EQ(n->halfSelector, 0);
    EXPECT_EQ(n->halves[0].instance.hidden, 1) << "halves start hidden";
    EXPECT_EQ(n->halves[1].instance.hidden, 1);
    EXPECT_EQ(float(n->colour[3]), 1.0f);
    EXPECT_EQ(float(n->cornerPoints[3][3]), 1.0f);
    EXPECT_EQ(n->emitters.emitters, 0u);
    EXPECT_EQ(n->partListArray, 0u);
  }
  EXPECT_EQ(ReadBE<uint16_t>(kNode + 8438), 0u) << "D's delay counter";
  // The reset keeps the third vector, +8228 and the trigger byte.
  auto n = Node();
  n->thirdVector[0] = 5.0f;
  n->halfParamsE[1] = 6.0f;
  n->emitterTrigger = 1;
  n->state = 3;
  n->position[0] = 7.0f;
  game::ResetNodeState(kNode);
  EXPECT_EQ(float(n->thirdVector[0]), 5.0f);
  EXPECT_EQ(float(n->halfParamsE[1]), 6.0f);
  EXPECT_EQ(n->emitterTrigger, 1);
  EXPECT_EQ(n->state, 0);
  EXPECT_EQ(float(n->position[0]), 0.0f);
  EXPECT_EQ(float(n->position[3]), 1.0f);
}

TEST_F(ViewNodesTest, TheArrayIsFilledOnceAndEmptiedWhole) {
  const uint64_t before = HeapInUse();
  game::InitNodeArray(kArray);
  auto a = Array();
  EXPECT_EQ(float(a->fadeScale), 1.0f);
  EXPECT_EQ(float(a->fadeStart), 150.0f);
  ASSERT_EQ(game::CreateNodeArray(kArray, 3, 2), 1);
  EXPECT_EQ(a->capacity, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    auto s = rex::GuestRef<game::NodeSlot>(a->slots + 48 * i);
    EXPECT_EQ(s->kind, -1);
    EXPECT_EQ(s->node, 0u);
    EXPECT_EQ(ReadBE<uint32_t>(a->records + 8 * i), 0u);
  }
  EXPECT_NE(a->lists[1], 0u);
  EXPECT_EQ(a->lists[2], 0u);
  EXPECT_EQ(a->activeList, a->lists[0]);
  const uint32_t slots = a->slots;
  EXPECT_EQ(game::CreateNodeArray(kArray, 1, 1), 0) << "an array with slots";
  EXPECT_EQ(a->slots, slots);
  EXPECT_EQ(a->capacity, 3);
  game::DestroyNodeList(kArray);
  EXPECT_EQ(a->capacity, 0);
  EXPECT_EQ(a->slots, 0u);
  EXPECT_EQ(HeapInUse(), before);
  // Capacity 0 still makes (empty) tables; a failed slot table leaves the
  // array empty.
  EXPECT_EQ(game::CreateNodeArray(kArray, 0, 1), 1);
  game::DestroyNodeList(kArray);
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(game::CreateNodeArray(kArray, 2, 1), 0);
  EXPECT_EQ(a->capacity, 0);
  EXPECT_EQ(a->slots, 0u);
  EXPECT_EQ(HeapInUse(), before);
}

// The node factory by the definition's kind: class, size and radius; kind
// 7 makes nothing and leaves the radius.
TEST_F(ViewNodesTest, NodesAreMadeByTheirDefinitionsKind) {
  const uint32_t definition = kScratch, record = kScratch + 0x100, slot = kScratch + 0x200;
  WriteBE<uint32_t>(record, definition);
  struct Case {
    uint16_t kind;
    uint32_t table;
    float radius;
  };
  const Case cases[] = {{0, game::kViewNodeAClass, 3.0f}, {1, game::kViewNodeBClass, 4.0f},
                        {2, game::kViewNodeCClass, 1.0f}, {3, game::kViewNodeCClass, 2.0f},
                        {4, game::kViewNodeDClass, 1.0f}, {5, game::kViewNodeAClass, 1.0f},
                        {6, game::kViewNodeAClass, 1.0f}};
  for (const Case& c : cases) {
    WriteBE<uint16_t>(definition + 8, c.kind);
    ASSERT_EQ(game::CreateNodeForSlot(0, record, slot), 1u);
    const uint32_t node = ReadBE<uint32_t>(slot + 4);
    EXPECT_EQ(ReadBE<uint32_t>(node), c.table) << c.kind;
    EXPECT_EQ(ReadBE<float>(slot + 12), c.radius) << c.kind;
    game::ReleaseOwnedObjectB(slot + 4);
    EXPECT_EQ(ReadBE<uint32_t>(slot + 4), 0u);
  }
  WriteBE<float>(slot + 12, 9.0f);
  WriteBE<uint32_t>(slot + 4, 0x1234);
  WriteBE<uint16_t>(definition + 8, 7);
  EXPECT_EQ(game::CreateNodeForSlot(0, record, slot), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(slot + 4), 0u);
  EXPECT_EQ(ReadBE<float>(slot + 12), 9.0f);
}

TEST_F(ViewNodesTest, TheFlipExchangesTheHalves) {
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 2, 1), 1);
  const uint32_t node = console::OperatorNew(sizeof(game::ViewNodeA));
  game::ConstructNodeA(node);
  WriteBE<uint32_t>(Array()->slots + 48 + 4, node);
  WriteBE<int16_t>(Array()->slots + 48 + 8, 0);
  EXPECT_EQ(game::NodeWriteHalf(node), node + 16);
  EXPECT_EQ(game::NodeReadHalf(node), node + 4000);
  EXPECT_EQ(game::GetNodeDrawMatrix(node), node + 4128);
  game::SwapViewNodeBuffers(kArray);
  EXPECT_EQ(game::NodeWriteHalf(node), node + 4000);
  EXPECT_EQ(game::NodeReadHalf(node), node + 16);
  EXPECT_EQ(game::GetNodeReadHalf(node), node + 16);
  game::SwapViewNodeBuffers(kArray);
  EXPECT_EQ(Node(node)->halfSelector, 0);
  game::DestroyNodeList(kArray);
}

// Quick sort of the active list by the slots' keys, ascending; equal and NaN
// keys come out in the partition's order.
TEST_F(ViewNodesTest, TheActiveListIsSortedByKey) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> keys;
    int32_t lo, hi;
    std::vector<int> order;  // slot numbers after the sort
  };
  const Case cases[] = {
      {{3, 1, 2, 0}, 0, 3, {3, 1, 2, 0}},
      {{5, 4, 3, 2, 1}, 1, 3, {0, 3, 2, 1, 4}},
      {{1, 1, 1, 1}, 0, 3, {1, 2, 0, 3}},
      {{2, nan, 1}, 0, 2, {1, 2, 0}},
      {{4, 3}, 1, 1, {0, 1}},
      {{4, 3}, 1, 0, {0, 1}},
  };
  const uint32_t slots = kScratch, list = kScratch + 0x400;
  WriteBE<uint32_t>(kArray + 8, list);
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      WriteBE<float>(slots + 48 * uint32_t(i), c.keys[i]);
      WriteBE<uint32_t>(list + 4 * uint32_t(i), slots + 48 * uint32_t(i));
    }
    game::SortNodeListByKey(kArray, c.lo, c.hi);
    std::vector<int> order;
    for (std::size_t i = 0; i < c.keys.size(); ++i) order.push_back(int((ReadBE<uint32_t>(list + 4 * uint32_t(i)) - slots) / 48));
    EXPECT_EQ(order, c.order) << c.keys.size() << " keys " << c.lo << ".." << c.hi;
  }
}

TEST_F(ViewNodesTest, PacketFortyOnlyReachesAMadeNode) {
  game::InitNodeArray(kArray);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 0, kScratch), 0u) << "capacity 0";
  ASSERT_EQ(game::CreateNodeArray(kArray, 2, 1), 1);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 2, kScratch), 0u);
  EXPECT_EQ(game::ExecViewCommand40(kArray, uint32_t(-1), kScratch), 0u);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 1, kScratch), 0u) << "an empty slot";
  WriteBE<uint32_t>(Array()->slots + 48 + 4, kNode);
  game::ConstructNodeC(kNode);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 1, kScratch), 1u);
  WriteBE<uint32_t>(Array()->slots + 48 + 4, 0);
  game::DestroyNodeList(kArray);
}

// Only the low byte picks the slot: 0x100 takes slot 2.
TEST_F(ViewNodesTest, TheAnimatorStepFollowsTheFlagsLowByte) {
  std::vector<int> calls;
  const uint32_t table = kScratch;
  WriteBE<uint32_t>(table + 4, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { calls.push_back(1); }));
  WriteBE<uint32_t>(table + 8, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { calls.push_back(2); }));
  WriteBE<uint32_t>(kScratch + 0x40, table);
  for (uint32_t flag : {1u, 0u, 0x100u, 0x101u}) game::StepAnimatorByFlag(kScratch + 0x40, flag);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 1}));
}

// The ramp: yellow below t0, to green by t1, green to t2, to the fourth
// component by t3, the fourth alone from t3 (NaN too).
TEST_F(ViewNodesTest, ColourValuesFollowTheRamp) {
  struct Case {
    float x;
    std::array<float, 4> colour;
  };
  const Case cases[] = {
      {0.0f, {1, 1, 0, 0}},     {-0.1f, {1, 1, 0, 0}},     {0.25f, {1, 1, 0, 0}},
      {0.375f, {0.5f, 1, 0.5f, 0}}, {0.5f, {0, 1, 1, 0}},   {-0.6f, {0, 1, 1, 0}},
      {0.875f, {0, 0.5f, 0.5f, 0.5f}}, {1.0f, {0, 0, 0, 1}}, {std::nanf(""), {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    game::ColourFromValue(0, kScratch, c.x);
    EXPECT_EQ(GetFloats<4>(kScratch), c.colour) << c.x;
  }
  WriteBE<float>(kScratch, 7.0f);
  game::ColourFromValue(0, 0, 0.0f);
  EXPECT_EQ(ReadBE<float>(kScratch), 7.0f) << "null destination";
}

TEST_F(ViewNodesTest, HingeMatricesMirrorTheSecondAndThirdAngles) {
  const uint32_t half = kNode, record = kScratch;
  game::InitModelInstance(half);
  // Parent matrix 2: a translation by (0, 0, 5).
  PutFloats(half + 128 + 48, {0, 0, 5, 1});
  PutFloats(record + 16, {0.25f, 0.25f, kPi / 2, 0.0f});
  PutFloats(record + 32, {1, 2, 3, 1});
  PutFloats(record + 48, {-1, 2, 3, 1});
  WriteBE<int32_t>(record + 64, 2 | 0x04000000);  // only the low 26 bits count
  game::BuildHingeMatrices(record, half);
  const auto m1 = GetFloats<16>(half + 896), m2 = GetFloats<16>(half + 960);
  // Rx(0.5) Rz(+-pi/2): the first rows (0, +-1, 0), the third rows share
  // cos 0.5; the translations are the rows plus the parent's.
  EXPECT_NEAR(m1[1], 1.0f, 1e-6f);
  EXPECT_NEAR(m2[1], -1.0f, 1e-6f);
  EXPECT_EQ((std::array<float, 4>{m1[12], m1[13], m1[14], m1[15]}), (std::array<float, 4>{1, 2, 8, 1}));
  EXPECT_EQ((std::array<float, 4>{m2[12], m2[13], m2[14], m2[15]}), (std::array<float, 4>{-1, 2, 8, 1}));
  EXPECT_NEAR(m1[10], std::cos(0.5f), 1e-6f) << "the same first angle";
  EXPECT_NEAR(m2[10], std::cos(0.5f), 1e-6f);
  WriteBE<int32_t>(record + 64, 60);
  WriteBE<float>(half + 896, 9.0f);
  game::BuildHingeMatrices(record, half);
  EXPECT_EQ(ReadBE<float>(half + 896), 9.0f) << "matrix 60 addresses no matrix of the half";
}

// The boxes become rectangles {x, y, width, height}; a layout that reports
// more than the buffer's 63 boxes hands on 63.
TEST_F(ViewNodesTest, TextBoxesBecomeRectanglesForTheLabel) {
  uint32_t boxes = 0, count = 0, label = 0, anchor = 0;
  std::vector<std::array<int16_t, 4>> rects;
  fakes_.Add(rex::HostRoutineAddress<&game::LayoutFrontEndText>(), [&](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t buffer = ctx.r5.u32;
    EXPECT_EQ(ctx.r6.u32, 1056u);
    EXPECT_EQ(ctx.r4.u32, 1u);
    rex::Store<uint32_t>(buffer + 20, boxes);
    for (uint32_t i = 0; i < std::min(boxes, 63u); ++i) {
      const uint32_t box = buffer + 36 + 16 * i;
      rex::Store<uint16_t>(box, uint16_t(i));
      rex::Store<uint16_t>(box + 2, uint16_t(2 * i));
      rex::Store<uint16_t>(box + 4, uint16_t(i + 10));
      rex::Store<uint16_t>(box + 6, uint16_t(2 * i + 20));
    }
  });
  fakes_.Add(rex::HostRoutineAddress<&game::LayoutTextLabelAt>(), [&](rex::PPCContext& ctx, uint8_t*) {
    label = ctx.r3.u32;
    anchor = ctx.r4.u32;
    count = ctx.r6.u32;
    rects.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t r = ctx.r5.u32 + 8 * i;
      rects.push_back({rex::Load<int16_t>(r), rex::Load<int16_t>(r + 2), rex::Load<int16_t>(r + 4),
                       rex::Load<int16_t>(r + 6)});
    }
  });
  for (uint32_t n : {0u, 2u, 70u}) {
    boxes = n;
    game::LayoutTextRects(5, kScratch, kScratch + 0x40);
    EXPECT_EQ(label, 5u);
    EXPECT_EQ(anchor, kScratch + 0x40);
    EXPECT_EQ(count, std::min(n, 63u)) << n;
    if (n > 1) {
      EXPECT_EQ(rects[1], (std::array<int16_t, 4>{1, 2, 10, 20}));
    }
  }
}

// A node definition: a model file of the given kind whose animator record
// and part table follow the header's tables, in a heap block of its own.
class NodeDefinitionTest : public ViewNodesTest {
 protected:
  uint32_t Definition(uint16_t kind, bool animator, uint32_t parts, uint16_t hinge_parent = 4) {
    vk8test::ModelFile f;
    f.kind = kind;
    // Depth, two widths, y 1, unused, y 2, unused, pivot offset.
    const float dims[7] = {4, 2, 3, 1, 0, 0.5f, 0};
    std::copy(std::begin(dims), std::end(dims), f.dimensions);
    std::vector<uint8_t> b = f.Bytes();
    const auto put = [&](uint32_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    const auto putf = [&](uint32_t at, float v) { put(at, std::bit_cast<uint32_t>(v)); };
    putf(76, 0.25f);
    if (animator) {
      const uint32_t a = uint32_t(b.size());
      b.resize(b.size() + 36);
      put(80, a);
      b[a + 4] = uint8_t(hinge_parent >> 8);
      b[a + 5] = uint8_t(hinge_parent);
      putf(a + 8, 1.0f);
      putf(a + 12, 2.0f);
      putf(a + 16, 3.0f);
      putf(a + 20, 0.5f);
      putf(a + 32, 6.0f);
    }
    if (parts != 0) {
      const uint32_t t = uint32_t(b.size());
      b.resize(b.size() + 4 + 72 * parts);
      put(92, t);
      put(t, parts);
      for (uint32_t i = 0; i < parts; ++i) {
        const uint32_t r = t + 4 + 72 * i;
        b[r + 1] = uint8_t(20 + i);  // matrix
        b[r + 3] = 0;                // parent 0
        b[r + 4] = 4;                // spinning, plain animator
        putf(r + 8, float(i + 1));
        b[r + 61] = 1;
      }
    }
    const uint32_t file = console::OperatorNew(uint32_t(b.size()));
    std::memcpy(rex::GuestToHost(file), b.data(), b.size());
    return file;
  }
};

TEST_F(NodeDefinitionTest, SlotThreeSetsCornersAnimatorsAndParts) {
  const uint64_t before = HeapInUse();
  const uint32_t file = Definition(1, true, 2);
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 2, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kArray, 1, file, 9, kScratch), 1u);
  const uint32_t slot = Array()->slots + 48;
  EXPECT_EQ(ReadBE<int16_t>(slot + 8), 9) << "the creator's value";
  const uint32_t node = ReadBE<uint32_t>(slot + 4);
  auto n = Node(node);
  EXPECT_EQ(n->classTable, game::kViewNodeBClass);
  const uint32_t record = n->elementRecord;
  EXPECT_EQ(ReadBE<uint32_t>(record), file);
  EXPECT_EQ(ReadBE<uint32_t>(Array()->records), record) << "the record table's first entry";
  // Corners: KB = 0.5, KA = -0.5; depth 4, widths 2 and 3, y 1 and 0.5.
  const std::array<std::array<float, 4>, 4> corners = {
      {{1, 1, -2, 1}, {-1, 1, -2, 1}, {1.5f, 0.5f, 2, 1}, {-1.5f, 0.5f, 2, 1}}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(GetFloats<4>(node + 8048 + 16 * k), corners[k]) << "corner " << k;
    EXPECT_EQ(GetFloats<4>(node + 8368 + 16 * k), corners[k]) << "rest corner " << k;
  }
  // B's pivots and shear scale: 1 / (0.5 x 2 - 0.25).
  EXPECT_EQ(GetFloats<4>(node + 8432), (std::array<float, 4>{0.25f, 1, -2, 1}));
  EXPECT_EQ(GetFloats<4>(node + 8448), (std::array<float, 4>{-0.25f, 1, -2, 1}));
  EXPECT_FLOAT_EQ(ReadBE<float>(node + 8464), 1.0f / 0.75f);
  // The hinge animator: class, mirrored rows, angle, parent index.
  const uint32_t owned = n->ownedAnimator;
  EXPECT_EQ(ReadBE<uint32_t>(owned), game::kHingeAnimatorClass);
  EXPECT_EQ(GetFloats<4>(owned + 32), (std::array<float, 4>{1, 2, 3, 1}));
  EXPECT_EQ(GetFloats<4>(owned + 48), (std::array<float, 4>{-1, 2, 3, 1}));
  EXPECT_EQ(ReadBE<float>(owned + 12), 6.0f);
  EXPECT_EQ(ReadBE<float>(owned + 20), 0.5f);
  EXPECT_EQ(ReadBE<int32_t>(owned + 64), 4);
  EXPECT_EQ(n->partListCount, 2);
  // A second node of the same definition shares the record.
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kScratch), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(Array()->slots + 4) + 7988), record);
  EXPECT_EQ(ReadBE<uint32_t>(Array()->records + 8), 0u);
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
  EXPECT_EQ(HeapInUse(), before) << "nodes, record, parts, animators and tables freed";
}

TEST_F(NodeDefinitionTest, BadAnimatorRecordsGiveTheDefaultAnimator) {
  vk8test::LogCapture log;
  struct Case {
    bool animator;
    uint16_t parent;
    const char* line;
  };
  const Case cases[] = {{false, 0, nullptr}, {true, 60, "its animator names matrix 60"}};
  for (const Case& c : cases) {
    const uint32_t file = Definition(0, c.animator, 0, c.parent);
    game::InitNodeArray(kArray);
    ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
    ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kScratch), 1u);
    const uint32_t owned = ReadBE<uint32_t>(ReadBE<uint32_t>(Array()->slots + 4) + 8284);
    EXPECT_EQ(ReadBE<uint32_t>(owned), game::kDefaultOwnedAnimatorClass);
    EXPECT_EQ(GetFloats<2>(owned + 4), (std::array<float, 2>{0, 0}));
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line));
    }
    game::DestroyNodeList(kArray);
    console::OperatorDelete(file);
  }
  // An animator record past the file's block.
  const uint32_t file = Definition(0, false, 0);
  WriteBE<uint32_t>(file + 80, 96);  // starts inside, ends past the block
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kScratch), 1u);
  EXPECT_TRUE(log.Contains("its animator record lies outside the definition"));
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
}

// Slot 6 so far: the draw flags by state, then the base, corner and part
// matrices into the write half; a negative state writes the flags only.
TEST_F(NodeDefinitionTest, PreparationWritesTheWriteHalfByState) {
  const uint32_t file = Definition(0, false, 1);
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kScratch), 1u);
  const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
  auto n = Node(node);
  n->position[0] = 10.0f;
  n->position[1] = 20.0f;
  n->position[2] = 30.0f;
  const uint32_t half = game::NodeWriteHalf(node);
  struct Case {
    int8_t state;
    uint8_t flags;
    bool built;
  };
  const Case cases[] = {{-1, 1, false}, {0, 2, true}, {1, 0, true}};
  for (const Case& c : cases) {
    std::memset(rex::GuestToHost(half), 0, 64 * 21);
    n->state = c.state;
    game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, 1u, 0u);
    EXPECT_EQ(ReadBE<uint8_t>(half + 3977), c.flags) << int(c.state);
    // Base row 3 = the position; part matrix 20 = T(1, 0, 0) x base.
    EXPECT_EQ(GetFloats<4>(half + 48)[0], c.built ? 10.0f : 0.0f) << int(c.state);
    EXPECT_EQ(GetFloats<4>(half + 1280 + 48)[0], c.built ? 11.0f : 0.0f) << int(c.state);
    EXPECT_EQ(GetFloats<4>(half + 128 + 48)[0], c.built ? 11.0f : 0.0f) << "corner 0 (x 1) placed on the base";
  }
  game::SwapViewNodeBuffers(kArray);
  EXPECT_EQ(game::GetNodeDrawMatrix(node), half + 128) << "the prepared half is read after the flip";
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
}

// Packet 52 makes the definition's node in slot 0 and calls slot 3;
// packet 53 frees the node and every table of the array.
TEST_F(NodeDefinitionTest, PacketsFiftyTwoAndFiftyThreeMakeAndFreeOneNode) {
  const uint32_t context = NewDrawContext();
  const uint32_t slot = NewQueue(context, game::kQueueSharesNodeRoot);
  const uint32_t root = Queue(slot)->nodeRoot;
  ASSERT_NE(root, 0u);
  const uint32_t file = Definition(2, true, 3);
  const uint64_t before = HeapInUse();
  Packet(slot, 52, {file, slot, 0, 0, 0, 0});
  game::ExecuteDrawQueue(slot);
  auto a = rex::GuestRef<game::NodeArray>(root);
  ASSERT_EQ(a->capacity, 1);
  const uint32_t node = ReadBE<uint32_t>(a->slots + 4);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(node), game::kViewNodeCClass);
  EXPECT_EQ(ReadBE<int16_t>(a->slots + 8), 0);
  EXPECT_EQ(ReadBE<int32_t>(node + 8312), 3) << "slot 3 made the parts";
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentNodeListKey), file);
  EXPECT_GT(HeapInUse(), before);
  Packet(slot, 53, {slot});
  game::ExecuteDrawQueue(slot);
  EXPECT_EQ(a->capacity, 0);
  EXPECT_EQ(a->slots, 0u);
  EXPECT_EQ(a->records, 0u);
  EXPECT_EQ(a->lists[0], 0u);
  EXPECT_EQ(HeapInUse(), before) << "every block of packet 52 freed";
  Release(slot);
  console::OperatorDelete(file);
}

}  // namespace
