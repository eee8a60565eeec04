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
#include "game/render_queue/model_files.h"
#include "game/render_queue/text_labels.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "model_files.h"
#include "render_queue_test.h"
#include "view_node_images.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kViewNodesNode = 0x40500000;   // room for the largest node
constexpr uint32_t kArray = 0x40510000;  // a NodeArray
constexpr uint32_t kViewNodesScratch = 0x40511000;
constexpr float kViewNodesPi = std::numbers::pi_v<float>;

uint64_t HeapInUse() { return rex::memory::GeneralHeap().BytesInUse(); }

// The node fixture: the 3D view's routines and class tables, and the image
// values the nodes read.
class ViewNodesTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    game::OnceFlag::ResetAll();
    vk8test::WriteViewNodeImages([this](uint32_t at, std::size_t bytes) { Claim(at, bytes); });
    Claim(kViewNodesNode, 0x3000);
    Claim(kArray, sizeof(game::NodeArray));
    Claim(kViewNodesScratch, 0x1000);
  }
  rex::GuestRef<game::ViewNode> Node(uint32_t node = kViewNodesNode) { return rex::GuestRef<game::ViewNode>(node); }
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
    std::memset(rex::GuestToHost(kViewNodesNode), 0xAB, 0x3000);
    EXPECT_EQ(c.construct(kViewNodesNode), kViewNodesNode);
    auto n = Node();
    EXPECT_EQ(n->classTable, c.table);
    EXPECT_EQ(n->animator1.classTable, game::kNodeAnimator1Class);
    EXPECT_EQ(n->animator2.classTable, game::kNodeAnimator2Class);
    EXPECT_EQ(n->animator3.classTable, game::kNodeAnimator3Class);
    EXPECT_EQ(n->flickerSeed, kViewNodesNode + 8296) << "the seed is the animator's address";
    EXPECT_EQ(n->ownedAnimator, 0u);
    EXPECT_EQ(n->halfSelector, 0);
    EXPECT_EQ(n->halves[0].instance.hidden, 1) << "halves start hidden";
    EXPECT_EQ(n->halves[1].instance.hidden, 1);
    EXPECT_EQ(float(n->colour[3]), 1.0f);
    EXPECT_EQ(float(n->cornerPoints[3][3]), 1.0f);
    EXPECT_EQ(n->emitters.emitters, 0u);
    EXPECT_EQ(n->partListArray, 0u);
  }
  EXPECT_EQ(ReadBE<uint16_t>(kViewNodesNode + 8438), 0u) << "D's delay counter";
  // The reset keeps the third vector, +8228 and the trigger byte.
  auto n = Node();
  n->thirdVector[0] = 5.0f;
  n->halfParamsE[1] = 6.0f;
  n->emitterTrigger = 1;
  n->state = 3;
  n->position[0] = 7.0f;
  game::ResetNodeState(kViewNodesNode);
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
  EXPECT_EQ(float(a->fadeStart), -150.0f);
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
  // Any table that cannot be had leaves the array empty, the others freed:
  // the slots (96 bytes for two), a pass list (8) or the records (16).
  for (const uint32_t refused : {96u, 8u, 16u}) {
    SCOPED_TRACE(refused);
    rex::memory::GeneralHeap().FailNextAllocationOfSizeForTesting(refused);
    EXPECT_EQ(game::CreateNodeArray(kArray, 2, 2), 0);
    EXPECT_EQ(a->capacity, 0);
    EXPECT_EQ(a->slots, 0u);
    EXPECT_EQ(a->lists[0], 0u);
    EXPECT_EQ(a->lists[1], 0u);
    EXPECT_EQ(a->records, 0u);
    EXPECT_EQ(HeapInUse(), before);
  }
}

// The node factory by the definition's kind: class, size and radius; kind
// 7 makes nothing and leaves the radius.
TEST_F(ViewNodesTest, NodesAreMadeByTheirDefinitionsKind) {
  const uint32_t definition = kViewNodesScratch, record = kViewNodesScratch + 0x100, slot = kViewNodesScratch + 0x200;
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

// The node event (slot 5) refreshes the read half's facing mask from the
// draw state it is handed, never the write half's; the list's event hands
// on its flag (0 or 1), which names no draw state: the mask is kept, said
// once.
TEST_F(ViewNodesTest, TheNodeEventFacesTheReadHalfToTheDrawStateItIsHanded) {
  constexpr uint32_t kAway = 1u << 1 | 1u << 5 | 1u << 3 | 1u << 7 | 1u << 9 | 1u << 11;  // s <= 0
  constexpr uint32_t kToward = 1u << 2 | 1u << 6 | 1u << 4 | 1u << 8 | 1u << 10 | 1u << 12;
  const uint32_t node = console::OperatorNew(sizeof(game::ViewNodeA));
  game::ConstructNodeA(node);
  // A draw state whose view matrix (its fifth matrix) is the identity.
  const uint32_t state = kViewNodesScratch;
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(state + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  auto half = [](uint32_t h) { return rex::GuestRef<game::ModelInstance>(h); };
  const uint32_t read = game::NodeReadHalf(node), write = game::NodeWriteHalf(node);
  struct Case {
    uint32_t record;
    float s;  // the x of matrices 5 to 12's position: the facing value
    uint32_t mask;
    bool said;
  };
  const Case cases[] = {{state, -1.0f, kAway, false},  {state, 2.0f, kToward, false},
                        {1, -1.0f, 0xDEAD0000, true},  {0, 2.0f, 0xDEAD0000, true},
                        {game::kLowestNodeRecord - 1, 2.0f, 0xDEAD0000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    game::OnceFlag::ResetAll();
    for (uint32_t m = 5; m <= 12; ++m) half(read)->matrices[m][12] = c.s;
    half(read)->facingMask = 0xDEAD0000;
    half(write)->facingMask = 0xBEEF0000;
    vk8test::LogCapture log;
    game::CallGuest(game::VirtualRoutine(node, game::kNodeEventSlot), node, c.record, 0u);
    EXPECT_EQ(uint32_t(half(read)->facingMask), c.mask);
    EXPECT_EQ(uint32_t(half(write)->facingMask), 0xBEEF0000u) << "the write half is the game side's";
    EXPECT_EQ(log.Contains("where a draw state belongs: the facing mask is kept"), c.said);
  }
  game::CallGuest(game::VirtualRoutine(node, game::kNodeDeleteSlot), node, 1u);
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
  const uint32_t slots = kViewNodesScratch, list = kViewNodesScratch + 0x400;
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
  EXPECT_EQ(game::ExecViewCommand40(kArray, 0, kViewNodesScratch), 0u) << "capacity 0";
  ASSERT_EQ(game::CreateNodeArray(kArray, 2, 1), 1);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 2, kViewNodesScratch), 0u);
  EXPECT_EQ(game::ExecViewCommand40(kArray, uint32_t(-1), kViewNodesScratch), 0u);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 1, kViewNodesScratch), 0u) << "an empty slot";
  WriteBE<uint32_t>(Array()->slots + 48 + 4, kViewNodesNode);
  game::ConstructNodeC(kViewNodesNode);
  EXPECT_EQ(game::ExecViewCommand40(kArray, 1, kViewNodesScratch), 1u);
  WriteBE<uint32_t>(Array()->slots + 48 + 4, 0);
  game::DestroyNodeList(kArray);
}

// Only the low byte picks the slot: 0x100 takes slot 2.
TEST_F(ViewNodesTest, TheAnimatorStepFollowsTheFlagsLowByte) {
  std::vector<int> calls;
  const uint32_t table = kViewNodesScratch;
  WriteBE<uint32_t>(table + 4, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { calls.push_back(1); }));
  WriteBE<uint32_t>(table + 8, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { calls.push_back(2); }));
  WriteBE<uint32_t>(kViewNodesScratch + 0x40, table);
  for (uint32_t flag : {1u, 0u, 0x100u, 0x101u}) game::StepAnimatorByFlag(kViewNodesScratch + 0x40, flag);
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
    game::ColourFromValue(0, kViewNodesScratch, c.x);
    EXPECT_EQ(GetFloats<4>(kViewNodesScratch), c.colour) << c.x;
  }
  WriteBE<float>(kViewNodesScratch, 7.0f);
  game::ColourFromValue(0, 0, 0.0f);
  EXPECT_EQ(ReadBE<float>(kViewNodesScratch), 7.0f) << "null destination";
}

TEST_F(ViewNodesTest, HingeMatricesMirrorTheSecondAndThirdAngles) {
  const uint32_t half = kViewNodesNode, record = kViewNodesScratch;
  game::InitModelInstance(half);
  // Parent matrix 2: a translation by (0, 0, 5).
  PutFloats(half + 128 + 48, {0, 0, 5, 1});
  PutFloats(record + 16, {0.25f, 0.25f, kViewNodesPi / 2, 0.0f});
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
    game::LayoutTextRects(5, kViewNodesScratch, kViewNodesScratch + 0x40);
    EXPECT_EQ(label, 5u);
    EXPECT_EQ(anchor, kViewNodesScratch + 0x40);
    EXPECT_EQ(count, std::min(n, 63u)) << n;
    if (n > 1) {
      EXPECT_EQ(rects[1], (std::array<int16_t, 4>{1, 2, 10, 20}));
    }
  }
}

// A slot's label: laid out at the slot's anchor for a text, cleared for an
// empty one; the value stored either way; an index outside the slots
// changes nothing.
TEST_F(ViewNodesTest, ASlotsLabelIsLaidOutOnlyForAText) {
  uint32_t label = 99, anchor = 0, layouts = 0;
  fakes_.Add(rex::HostRoutineAddress<&game::LayoutFrontEndText>(),
             [&](rex::PPCContext& ctx, uint8_t*) { rex::Store<uint32_t>(ctx.r5.u32 + 20, 0); });
  fakes_.Add(rex::HostRoutineAddress<&game::LayoutTextLabelAt>(), [&](rex::PPCContext& ctx, uint8_t*) {
    label = ctx.r3.u32;
    anchor = ctx.r4.u32;
    ++layouts;
  });
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 3, 1), 1);
  const uint32_t text = kViewNodesScratch, empty = kViewNodesScratch + 16;
  std::memcpy(rex::GuestToHost(text), "CAR 2", 6);
  WriteBE<uint8_t>(empty, 0);
  auto slot = [&](uint32_t i) { return rex::GuestRef<game::NodeSlot>(Array()->slots + 48 * i); };
  EXPECT_EQ(game::SetViewNodeLabel(kArray, 2, text, 1.5f), 1u);
  EXPECT_EQ(slot(2)->labelFlag, 1);
  EXPECT_EQ(float(slot(2)->heightOffset), 1.5f);
  EXPECT_EQ(layouts, 1u);
  EXPECT_EQ(label, 2u);
  EXPECT_EQ(anchor, Array()->slots + 48 * 2 + 32);
  for (uint32_t no_text : {empty, 0u}) {
    EXPECT_EQ(game::SetViewNodeLabel(kArray, 2, no_text, 0.25f), 1u);
    EXPECT_EQ(slot(2)->labelFlag, 0);
    EXPECT_EQ(float(slot(2)->heightOffset), 0.25f);
  }
  EXPECT_EQ(layouts, 1u) << "no layout without a text";
  EXPECT_EQ(game::SetViewNodeLabel(kArray, 3, text, 4.0f), 0u);
  EXPECT_EQ(game::SetViewNodeLabel(kArray, uint32_t(-1), text, 4.0f), 0u);
  EXPECT_EQ(layouts, 1u);
}

// Releasing a slot hides its label only when the slot carries one.
TEST_F(ViewNodesTest, ReleasedSlotsHideTheirLabels) {
  Claim(game::kTextLabels, 3 * sizeof(game::TextLabel));
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 3, 1), 1);
  auto slot = [&](uint32_t i) { return rex::GuestRef<game::NodeSlot>(Array()->slots + 48 * i); };
  for (uint32_t i = 1; i < 3; ++i) WriteBE<uint32_t>(game::TextLabelAddress(i) + 6416, 0x1230 + i);
  slot(1)->labelFlag = 1;
  game::ReleaseViewNode(kArray, 1);
  game::ReleaseViewNode(kArray, 2);
  EXPECT_EQ(ReadBE<uint32_t>(game::TextLabelAddress(1) + 6416), 0u) << "slot 1's label hidden";
  EXPECT_EQ(ReadBE<uint32_t>(game::TextLabelAddress(2) + 6416), 0x1232u) << "slot 2 has no label";
  EXPECT_EQ(int(slot(1)->kind), -1);
  game::DestroyNodeList(kArray);
}

// A node definition (NodeDefinitionBytes) in a heap block of its own.
class NodeDefinitionTest : public ViewNodesTest {
 protected:
  uint32_t Definition(uint16_t kind, bool animator, uint32_t parts, uint16_t hinge_parent = 4) {
    const std::vector<uint8_t> b = vk8test::NodeDefinitionBytes(kind, animator, parts, hinge_parent);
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
  ASSERT_EQ(game::CreateViewNode(kArray, 1, file, 9, kViewNodesScratch), 1u);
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
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(Array()->slots + 4) + 7988), record);
  EXPECT_EQ(ReadBE<uint32_t>(Array()->records + 8), 0u);
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
  EXPECT_EQ(HeapInUse(), before) << "nodes, record, parts, animators and tables freed";
}

// A block the heap cannot give leaves the record it was for empty and
// writes nothing elsewhere: the element record (40 bytes: no node is made),
// the default or hinge animator (12 or 80 bytes: a node without an owned
// animator), a part (the node keeps no parts). Every other block is freed.
TEST_F(NodeDefinitionTest, AFailedAllocationLeavesItsRecordEmpty) {
  struct Case {
    uint32_t refused;
    bool animator;
    bool node, owned;
    int32_t parts;
  } const cases[] = {
      {uint32_t(sizeof(game::ModelRecord)), false, false, false, 0},
      {12, false, true, false, 2},
      {80, true, true, false, 2},
      {game::kNodePartBytes, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    const uint64_t before = HeapInUse();
    const uint32_t file = Definition(0, c.animator, 2);
    game::InitNodeArray(kArray);
    ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
    rex::memory::GeneralHeap().FailNextAllocationOfSizeForTesting(c.refused);
    EXPECT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), c.node ? 1u : 0u);
    const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
    EXPECT_EQ(node != 0, c.node);
    if (!c.node) {
      EXPECT_EQ(ReadBE<uint32_t>(Array()->records), 0u) << "the record table keeps its free entry";
    } else {
      EXPECT_EQ(Node(node)->ownedAnimator != 0, c.owned);
      EXPECT_EQ(ReadBE<int32_t>(node + 8312), c.parts);
      EXPECT_EQ(ReadBE<uint32_t>(node + 8316) != 0, c.parts != 0);
      // The node still steps and prepares without what it lacks.
      game::StepNodeAnimators(node);
      game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, 1u, 0u);
    }
    game::DestroyNodeList(kArray);
    console::OperatorDelete(file);
    EXPECT_EQ(HeapInUse(), before);
  }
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
    ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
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
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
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
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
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

// An owned animator's pair as slot 6 copies it into the write half's
// layout values +3912 and +3916 (a draw context steps it first), for the
// default animator and the hinge animator alike. While the direction flag
// is set, both values rise by the rise step (0.25) to the ceiling (1) and
// stay there; once it clears, the first falls by 0.9 twice a step (to 0
// below 0.001), the second by the pair step (0.05) to 0. A raise from 0.9
// stops at the ceiling; a set flag in the middle of the decay raises it
// again from where it is. The hinge animator's countdown (+16, from 1 by
// 0.1 a step) runs while the second value is under a half, either way.
TEST_F(NodeDefinitionTest, AnOwnedAnimatorsPairRisesWhileTheDirectionFlagIsSetAndDecaysAfter) {
  Claim(game::kCountdownStep, 4);
  rex::Store<float>(game::kCountdownStep, 0.1f);
  struct Step {
    uint8_t flag;
    std::array<float, 2> pair;
    float countdown;
  };
  const Step steps[] = {
      {0, {0.0f, 0.0f}, 0.9f},    {1, {0.25f, 0.25f}, 0.8f}, {1, {0.5f, 0.5f}, 0.8f},     {1, {0.75f, 0.75f}, 0.8f},
      {1, {1.0f, 1.0f}, 0.8f},    {1, {1.0f, 1.0f}, 0.8f},   {0, {0.81f, 0.95f}, 0.8f},   {0, {0.6561f, 0.9f}, 0.8f},
      {1, {0.9061f, 1.0f}, 0.8f}, {1, {1.0f, 1.0f}, 0.8f},   {0, {0.81f, 0.95f}, 0.8f},
  };
  for (const bool hinge : {false, true}) {
    SCOPED_TRACE(hinge ? "hinge animator" : "default animator");
    const uint32_t file = Definition(0, hinge, 0);
    game::InitNodeArray(kArray);
    ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
    ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
    const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
    auto n = Node(node);
    const uint32_t owned = n->ownedAnimator;
    ASSERT_EQ(ReadBE<uint32_t>(owned), hinge ? game::kHingeAnimatorClass : game::kDefaultOwnedAnimatorClass);
    if (hinge) WriteBE<float>(owned + 16, 1.0f);
    n->state = 1;
    const uint32_t half = game::NodeWriteHalf(node);
    const auto prepare = [&](uint8_t flag) {
      n->direction = flag;
      game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, 1u, 0u);
      return GetFloats<2>(half + 3912);
    };
    int i = 0;
    for (const Step& step : steps) {
      const std::array<float, 2> got = prepare(step.flag);
      EXPECT_NEAR(got[0], step.pair[0], 1e-5f) << "step " << i << ", flag " << int(step.flag);
      EXPECT_NEAR(got[1], step.pair[1], 1e-5f) << "step " << i << ", flag " << int(step.flag);
      EXPECT_EQ(GetFloats<2>(owned + 4), got) << "the half holds the animator's values, step " << i;
      if (hinge) {
        EXPECT_NEAR(ReadBE<float>(owned + 16), step.countdown, 1e-5f) << "step " << i;
      }
      ++i;
    }
    // Out of the flag for a second of steps: both at rest again, and the
    // countdown run out.
    for (int k = 0; k < 60; ++k) prepare(0);
    EXPECT_EQ(GetFloats<2>(half + 3912), (std::array<float, 2>{0.0f, 0.0f}));
    if (hinge) {
      EXPECT_EQ(ReadBE<float>(owned + 16), 0.0f);
    }
    // A zero draw context copies without stepping.
    n->direction = 1;
    game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, 0u, 0u);
    EXPECT_EQ(GetFloats<2>(owned + 4), (std::array<float, 2>{0.0f, 0.0f}));
    game::DestroyNodeList(kArray);
    console::OperatorDelete(file);
  }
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


TEST_F(NodeDefinitionTest, UpdateRecordsCopyTheirFieldsWithUnitW) {
  const uint32_t node = kViewNodesNode;
  game::ConstructNodeA(node);
  const uint32_t record = kViewNodesScratch;
  std::memset(rex::GuestToHost(record), 0, sizeof(game::NodeUpdateRecord));
  auto r = rex::GuestRef<game::NodeUpdateRecord>(record);
  r->state = -3;
  r->mode = 2;
  r->direction = 7;
  r->flag = 0x80;
  r->emitterTrigger = 2;
  r->counterEnable = 5;
  r->position[0] = 1.0f;
  r->corners[3][2] = 4.0f;
  r->cornerAngles[1][0] = 0.5f;
  r->partCount = 9;
  r->colour[1] = 0.25f;
  r->shadingValue = 3.0f;
  game::ApplyNodeUpdateRecord(node, record);
  auto n = Node(node);
  EXPECT_EQ(n->state, -3);
  EXPECT_EQ(n->mode, 2);
  EXPECT_EQ(n->direction, 1) << "stored as 1";
  EXPECT_EQ(n->flag, 1);
  EXPECT_EQ(n->emitterTrigger, 1);
  EXPECT_EQ(n->counterEnable, 5);
  EXPECT_EQ(GetFloats<4>(node + 8000), (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(GetFloats<4>(node + 8096), (std::array<float, 4>{0, 0, 4, 1}));
  EXPECT_EQ(GetFloats<4>(node + 8128), (std::array<float, 4>{0.5f, 0, 0, 1}));
  EXPECT_EQ(n->partCount, 9u);
  EXPECT_EQ(GetFloats<4>(node + 8256), (std::array<float, 4>{0, 0.25f, 0, 1}));
  EXPECT_EQ(float(n->shadingValue), 3.0f);
  // +232 is a word (a car's pulse frames left): the node keeps its low half.
  for (const uint32_t word : {60u, 0x00010009u, 0xFFFFu}) {
    WriteBE<uint32_t>(record + 232, word);
    game::ApplyNodeUpdateRecord(node, record);
    EXPECT_EQ(n->partCount, uint16_t(word & 0xFFFF)) << std::hex << word;
  }
}

// Slot 6: the five-value pattern by mode, the draw context's animator step,
// and the frame counter's flag in two frames of every eight.
TEST_F(NodeDefinitionTest, PreparationFillsTheLayoutValuesByMode) {
  const uint32_t file = Definition(0, false, 0);
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, kViewNodesScratch), 1u);
  const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
  auto n = Node(node);
  const uint32_t half = game::NodeWriteHalf(node);
  n->state = 1;
  n->animator2.value = 0.5f;
  struct Case {
    int8_t mode;
    std::array<float, 5> values;
  };
  const Case cases[] = {{0, {0, 0, 0, 0, 0}},     {1, {0.5f, 0.5f, 0, 0, 0}}, {2, {0.5f, 0, 0.5f, 0, 0.5f}},
                        {3, {0.5f, 0, 0, 0.5f, 0.5f}}, {4, {9, 9, 9, 9, 9}},   {-1, {9, 9, 9, 9, 9}}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 5; ++i) WriteBE<float>(half + 3924 + 4 * i, 9.0f);
    n->mode = uint8_t(c.mode);
    n->animator2.value = 0.5f;
    game::PrepareNodeAHalf(node, 0, 0);
    EXPECT_EQ(GetFloats<5>(half + 3924), c.values) << int(c.mode);
  }
  // Direction 1: a draw context steps animator 1 (to one), none leaves it.
  n->mode = 0;
  n->direction = 1;
  n->animator1.value = 0.0f;
  game::PrepareNodeAHalf(node, 0, 0);
  EXPECT_EQ(float(n->animator1.value), 0.0f);
  EXPECT_EQ(ReadBE<float>(half + 3908), 1.0f) << "KS with the direction flag";
  game::PrepareNodeAHalf(node, 1, 0);
  EXPECT_EQ(float(n->animator1.value), 1.0f);
  EXPECT_EQ(ReadBE<float>(half + 3904), 1.0f);
  // The frame counter: flagged in calls 1, 2, 9, 10, 17, 18.
  n->counterEnable = 1;
  n->frameCounter = 0;
  std::vector<int> flagged;
  for (int call = 1; call <= 18; ++call) {
    game::PrepareNodeAHalf(node, 0, 0);
    if ((ReadBE<uint8_t>(half + 3977) & 2) != 0) flagged.push_back(call);
  }
  EXPECT_EQ(flagged, (std::vector<int>{1, 2, 9, 10, 17, 18}));
  // State 0: flags 2 (the counter's flag is the same bit 1); -1: flags 1,
  // the emitters stopped and nothing else written.
  n->state = 0;
  for (uint16_t counter : {2, 0}) {
    n->frameCounter = counter;
    game::PrepareNodeAHalf(node, 0, 0);
    EXPECT_EQ(ReadBE<uint8_t>(half + 3977), 2) << counter;
  }
  n->state = -1;
  n->emitters.counter = 5;
  n->emitters.mode = 2;
  WriteBE<float>(half + 3904, 7.0f);
  game::PrepareNodeAHalf(node, 1, 0);
  EXPECT_EQ(ReadBE<uint8_t>(half + 3977), 1);
  EXPECT_EQ(ReadBE<float>(half + 3904), 7.0f);
  EXPECT_EQ(n->emitters.counter, 0);
  EXPECT_EQ(n->emitters.mode, 0);
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
}

// The emitter set's counter: the trigger sets 1, a running counter climbs
// and wraps past 16; the mode is kept.
TEST_F(ViewNodesTest, EmitterCountersRunAndWrap) {
  const uint32_t set = kViewNodesScratch;
  auto s = rex::GuestRef<game::NodeEmitterSet>(set);
  std::memset(rex::GuestToHost(set), 0, sizeof(game::NodeEmitterSet));
  struct Step {
    uint32_t trigger;
    int32_t mode;
    int32_t counter;
  };
  const Step steps[] = {{0, 1, 0}, {1, 1, 1}, {0, 2, 2}, {1, 2, 1}};
  for (const Step& st : steps) {
    game::StepNodeEmitters(set, 0, st.trigger, st.mode, 1);
    EXPECT_EQ(s->counter, st.counter);
    EXPECT_EQ(s->mode, st.mode);
  }
  s->counter = 16;
  game::StepNodeEmitters(set, 0, 0, 2, 1);
  EXPECT_EQ(s->counter, 0) << "past 16";
}

// The visible list: behind-viewer and cone tests, bypass, detail levels,
// the focus rules, the tracking flag, and the fade factor.
class VisibleListTest : public ViewNodesTest {
 protected:
  static constexpr uint32_t kProjection = kViewNodesScratch + 0x400;
  void SetUp() override {
    ViewNodesTest::SetUp();
    Claim(kProjection, 768);
    // Identity view matrix, field of view pi / 2 (half angle pi / 4), aspect 1.
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kProjection + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteBE<float>(kProjection + 712, kViewNodesPi / 2);
    WriteBE<float>(kProjection + 716, 1.0f);
    Claim(game::kNodeFadeEnd, 8);
    game::WriteViewNodeImageData();
    game::InitNodeArray(kArray);
    game::SetNodeListMode(kArray, 3, 0);
    ASSERT_EQ(game::CreateNodeArray(kArray, 6, 1), 1);
    Array()->activeList = Array()->lists[0];
    for (uint32_t i = 0; i < 6; ++i) {
      nodes_[i] = console::OperatorNew(sizeof(game::ViewNodeA));
      game::ConstructNodeA(nodes_[i]);
      Slot(i)->node = nodes_[i];
      Slot(i)->kind = 0;
      Slot(i)->radius = 3.0f;
      Half(i)->hidden = 0;
    }
  }
  void TearDown() override {
    game::DestroyNodeList(kArray);
    ViewNodesTest::TearDown();
  }
  rex::GuestRef<game::NodeSlot> Slot(uint32_t i) { return rex::GuestRef<game::NodeSlot>(Array()->slots + 48 * i); }
  rex::GuestRef<game::ModelInstance> Half(uint32_t i) {
    return rex::GuestRef<game::ModelInstance>(game::NodeReadHalf(nodes_[i]));
  }
  void Place(uint32_t i, float x, float y, float z) { PutFloats(game::NodeReadHalf(nodes_[i]) + 48, {x, y, z, 1}); }
  std::vector<uint32_t> Listed() {
    std::vector<uint32_t> out;
    for (int32_t j = 0; j < Array()->activeCount; ++j) {
      out.push_back((ReadBE<uint32_t>(Array()->activeList + 4 * uint32_t(j)) - Array()->slots) / 48);
    }
    return out;
  }
  uint32_t nodes_[6] = {};
};

TEST_F(VisibleListTest, NodesInFrontAndInsideTheConeAreListed) {
  Place(0, 0, 0, -10);     // listed, level 1
  Place(1, 0, 0, 1);       // behind the viewer
  Place(2, 100, 0, -10);   // far to the side
  Place(3, 100, 0, -10);   // the same, with the bypass
  Half(3)->cleared = 1;
  Place(4, 0, 0, 0);       // exactly at the limit: listed
  Place(5, 0, 0, -200);    // level 3
  Slot(5)->kind = -1;      // a free slot is skipped
  game::BuildVisibleNodeList(kArray, kProjection, 99, 0, 0);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 3, 4}));
  EXPECT_EQ(float(Slot(0)->sortKey), -10.0f) << "depth times the aspect's tangent";
  EXPECT_EQ(ReadBE<uint8_t>(nodes_[0] + 8272), 1);
  EXPECT_EQ(Array()->focusSlot, 0u) << "a focus index past the slots leaves +48";
  Slot(5)->kind = 0;
  Place(1, 0, 0, -100);
  game::BuildVisibleNodeList(kArray, kProjection, 99, 0, 0);
  EXPECT_EQ(ReadBE<uint8_t>(nodes_[1] + 8272), 2);
  EXPECT_EQ(ReadBE<uint8_t>(nodes_[5] + 8272), 3);
  game::BuildVisibleNodeList(kArray, kProjection, 99, 0x10, 0);
  EXPECT_EQ(ReadBE<uint8_t>(nodes_[0] + 8272), 2) << "flags 0x30: only levels 2 and 3";
}

TEST_F(VisibleListTest, TheFocusSlotFollowsItsFlagsAndKind) {
  for (uint32_t i = 0; i < 6; ++i) Place(i, 0, 0, -10.0f - float(i));
  Array()->focusDetail = 1;
  game::BuildVisibleNodeList(kArray, kProjection, 2, 1, 0);
  EXPECT_EQ(Array()->focusSlot, Array()->slots + 96);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 1, 3, 4, 5})) << "flag 0x01 leaves the focus out";
  Slot(2)->kind = 2;
  game::BuildVisibleNodeList(kArray, kProjection, 2, 1, 0);
  EXPECT_EQ(Listed().size(), 6u) << "unless it is of kind 2";
  Slot(2)->kind = 0;
  WriteBE<uint8_t>(nodes_[2] + 8272, 0);
  Array()->focusDetail = 0;
  game::BuildVisibleNodeList(kArray, kProjection, 2, 0, 0);
  EXPECT_EQ(ReadBE<uint8_t>(nodes_[2] + 8272), 0) << "the focus takes +56's level";
  // A hidden node (bit 0) with a label: the flag cleared and its label hidden once.
  Claim(game::kTextLabels, 6 * sizeof(game::TextLabel));
  WriteBE<uint32_t>(game::TextLabelAddress(4) + 6416, 0x1234);
  Slot(4)->labelFlag = 1;
  Half(4)->hidden = 1;
  game::BuildVisibleNodeList(kArray, kProjection, 99, 0, 0);
  EXPECT_EQ(Slot(4)->labelFlag, 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::TextLabelAddress(4) + 6416), 0u);
  // A tracked node's anchor is its position lifted by the height offset.
  Slot(3)->labelFlag = 1;
  Slot(3)->heightOffset = 2.0f;
  game::BuildVisibleNodeList(kArray, kProjection, 99, 0, 0);
  EXPECT_EQ(GetFloats<4>(Array()->slots + 48 * 3 + 32), (std::array<float, 4>{0, 2, -13, 1}));
}

TEST_F(VisibleListTest, FadeFactorsRampBetweenTheTwoDepths) {
  Array()->fadeStart = -400.0f;
  Array()->fadeScale = 2.0f;
  struct Case {
    float key, fade;
  };
  const Case cases[] = {{-50, 2}, {-100, 2}, {-250, 1}, {-400, 0}, {-500, 0}, {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(game::ComputeFadeFactor(kArray, c.key), c.fade) << c.key;
  // DrawViewStep: the fade values, pass list k filled and sorted by key.
  Place(0, 0, 0, -30);
  Place(1, 0, 0, -10);
  Place(2, 0, 0, -20);
  for (uint32_t i = 3; i < 6; ++i) Slot(i)->kind = -1;
  game::DrawViewStep(kArray, kProjection, 99, 0, 0, 0, 0, 400.0f, 2.0f);
  EXPECT_EQ(float(Array()->fadeStart), -400.0f);
  EXPECT_EQ(Array()->listCounts[0], 3);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 2, 1})) << "ascending keys";
  EXPECT_EQ(Array()->drawContext, kProjection);
  game::DrawViewStep(kArray, kProjection, 99, 0, 0, 0, 1, 400.0f, 2.0f);
  EXPECT_EQ(Array()->activeCount, 0) << "pass list 1 was never made";
}

// Node text: number 0 shows the style's default text of the line, a number
// past the chain keeps it; a definition without a style takes the default
// style. Each line's text record gives its light record's value (+272).
TEST_F(NodeDefinitionTest, TextLinesTakeTheDefaultStylesTexts) {
  const uint32_t texts = kViewNodesScratch + 0x800;
  Claim(game::kDefaultNodeStyle, 144);
  Claim(game::kTextRecordChain, 4);
  Claim(texts, 3 * 352);
  WriteBE<uint32_t>(game::kTextRecordChain, 0);  // no chain loaded
  WriteBE<uint32_t>(game::kDefaultNodeStyle + 136, texts);
  for (uint32_t k = 0; k < 3; ++k) WriteBE<float>(texts + 352 * k + 272, float(10 + k));
  const uint32_t file = Definition(2, false, 0);
  const uint32_t entries = kViewNodesScratch + 0x100;
  Claim(entries, 48);
  WriteBE<uint8_t>(entries + 16, 7);  // line 1: past the (empty) chain
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 1, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kArray, 0, file, 0, entries), 1u);
  const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
  const uint32_t text = ReadBE<uint32_t>(node + 7984);
  ASSERT_NE(text, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(node + 3988), text) << "both halves point at the text";
  EXPECT_EQ(ReadBE<uint32_t>(node + 7972), text);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadBE<float>(text + 32 * k + 24), float(10 + k)) << "line " << k;
  // Packet 40 sets the lines again.
  for (uint32_t k = 0; k < 3; ++k) WriteBE<float>(texts + 352 * k + 272, float(20 + k));
  EXPECT_EQ(game::ExecViewCommand40(kArray, 0, entries), 1u);
  EXPECT_EQ(ReadBE<float>(text + 32 * 2 + 24), 22.0f);
  game::DestroyNodeList(kArray);
  console::OperatorDelete(file);
}

// The sub-object resets: each clears its own floats and no other word.
TEST_F(ViewNodesTest, DriverResetsClearTheirOwnFields) {
  struct Case {
    void (*reset)(uint32_t);
    std::array<float, 5> after;  // words +0 .. +16 as floats, word +8 of C checked apart
  };
  const Case cases[] = {{&game::ResetNodeDriverA, {9, 0, 0, 9, 9}},
                        {&game::ResetNodeDriverB, {9, 0, 0, 9, 0}},
                        {&game::ResetNodeDriverC, {9, 0, -1, 0, 9}}};
  for (const Case& c : cases) {
    PutFloats(kViewNodesScratch, {9, 9, 9, 9, 9});
    c.reset(kViewNodesScratch);
    auto got = GetFloats<5>(kViewNodesScratch);
    if (c.reset == &game::ResetNodeDriverC) {
      EXPECT_EQ(ReadBE<uint32_t>(kViewNodesScratch + 8), kViewNodesScratch) << "the seed is the object's address";
      got[2] = -1;
    }
    EXPECT_EQ(got, c.after);
  }
}

// The list's modes: 1 and 2 as they are, 3 and 4 as 3 with the mode flag,
// each with the two defaults; any other mode writes only the event flag.
// Clearing zeroes the event flag, mode and mode flag.
TEST_F(ViewNodesTest, ListModesOutsideOneToFourOnlySetTheEventFlag) {
  game::InitNodeArray(kArray);
  auto a = Array();
  struct Case {
    uint32_t mode;
    uint8_t event;
    uint8_t list_mode, mode_flag;
    bool defaults;
  };
  const Case cases[] = {{1, 3, 1, 0, true},  {2, 4, 2, 0, true},   {3, 5, 3, 1, true},
                        {4, 6, 3, 1, true},  {5, 7, 9, 9, false},  {0, 8, 9, 9, false}};
  for (const Case& c : cases) {
    a->tableMode = 9;
    a->focusDetail = 9;
    a->detailThresholds[0] = -1.0f;
    a->detailThresholds[1] = -1.0f;
    game::SetNodeListMode(kArray, c.mode, c.event);
    EXPECT_EQ(a->tableByte, c.event) << c.mode;
    EXPECT_EQ(a->tableMode, c.list_mode) << c.mode;
    EXPECT_EQ(a->focusDetail, c.mode_flag) << c.mode;
    EXPECT_EQ(float(a->detailThresholds[0]), c.defaults ? ReadBE<float>(game::kNodeDetailThresholdA) : -1.0f) << c.mode;
    EXPECT_EQ(float(a->detailThresholds[1]), c.defaults ? ReadBE<float>(game::kNodeFadeStart) : -1.0f) << c.mode;
  }
  game::ClearNodeListMode(kArray);
  EXPECT_EQ(a->tableByte, 0);
  EXPECT_EQ(a->tableMode, 0);
  EXPECT_EQ(a->focusDetail, 0);
}

// The node event goes to every slot in index order whose state is not -1,
// with 1 for flag 0 (else 0) and the list's event flag; a slot in state -1
// is skipped even when it holds an object.
TEST_F(ViewNodesTest, TheNodeEventReachesTheUsedSlotsWithTheFlagInverted) {
  std::vector<std::array<uint32_t, 3>> calls;
  const uint32_t table = kViewNodesScratch;
  for (uint32_t k = 0; k < game::kNodeClassSlotCount; ++k) WriteBE<uint32_t>(table + 4 * k, 0);
  WriteBE<uint32_t>(table + 4 * game::kNodeEventSlot, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32});
  }));
  const uint32_t nodes[4] = {kViewNodesScratch + 0x100, kViewNodesScratch + 0x140, kViewNodesScratch + 0x180, kViewNodesScratch + 0x1C0};
  for (uint32_t node : nodes) WriteBE<uint32_t>(node, table);
  game::InitNodeArray(kArray);
  ASSERT_EQ(game::CreateNodeArray(kArray, 5, 1), 1);
  const int16_t states[4] = {0, -1, 7, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    WriteBE<uint32_t>(Array()->slots + 48 * i + 4, nodes[i]);
    WriteBE<int16_t>(Array()->slots + 48 * i + 8, states[i]);
  }
  game::SetNodeListMode(kArray, 5, 6);
  struct Case {
    uint32_t flag, first;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 0}}) {
    calls.clear();
    game::DispatchNodeEvent(kArray, c.flag);
    EXPECT_EQ(calls, (std::vector<std::array<uint32_t, 3>>{{nodes[0], c.first, 6}, {nodes[2], c.first, 6}, {nodes[3], c.first, 6}}))
        << c.flag;
  }
  for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(Array()->slots + 48 * i + 4, 0);
  game::DestroyNodeList(kArray);
}

// A list without slots, prepared for a pass, keeps the two view values and
// zeroes the draw count and the pass's count; nothing else changes.
TEST_F(ViewNodesTest, AListWithoutSlotsPreparesOnlyItsViewValues) {
  game::InitNodeArray(kArray);
  auto a = Array();
  a->activeCount = 5;
  a->listCounts[1] = 5;
  a->listCounts[0] = 4;
  a->activeList = 0x1234;
  a->pass = 3;
  a->drawContext = 0x5678;
  game::DrawViewStep(kArray, kViewNodesScratch, 0, 0, 0, 0, 1, -400.0f, 2.0f);
  EXPECT_EQ(float(a->fadeScale), 2.0f);
  EXPECT_EQ(float(a->fadeStart), ReadBE<float>(game::kNodeFadeDistanceScale) * 400.0f) << "the distance's absolute value";
  EXPECT_EQ(a->activeCount, 0);
  EXPECT_EQ(a->listCounts[1], 0);
  EXPECT_EQ(a->listCounts[0], 4);
  EXPECT_EQ(a->activeList, 0x1234u);
  EXPECT_EQ(a->pass, 3);
  EXPECT_EQ(a->drawContext, 0x5678u);
}
}  // namespace
