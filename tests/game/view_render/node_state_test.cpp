// The node update: the mode-0 state record onto the node (fields, node
// operation 0, phase step), the float channel's fade step, the joint-angle
// step, the scaled root matrix, and the write half the update prepares, so
// that a node made by CreateViewNode is listed once it has been updated and
// the halves have been handed over.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "console/heap.h"
#include "game_folder.h"
#include "game/math/math_data.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_transforms.h"
#include "model_files.h"
#include "render_queue_test.h"
#include "view_node_images.h"

namespace {

constexpr uint32_t kNodeStateNode = 0x40500000;
constexpr uint32_t kNodeStateArray = 0x40510000;
constexpr uint32_t kNodeStateRecord = 0x40511000;
constexpr uint32_t kProjection = 0x40512000;
constexpr float kNodeStatePi = std::numbers::pi_v<float>;

class NodeStateTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    game::OnceFlag::ResetAll();
    vk8test::WriteViewNodeImages([this](uint32_t at, std::size_t bytes) { Claim(at, bytes); });
    Claim(kNodeStateNode, 0x3000);
    Claim(kNodeStateArray, sizeof(game::NodeArray));
    Claim(kNodeStateRecord, 0x400);
    Claim(kProjection, 768);
    std::memset(rex::GuestToHost(kNodeStateRecord), 0, 0x400);
    // Identity view matrix, field of view pi / 2, aspect 1.
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kProjection + 256 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteBE<float>(kProjection + 712, kNodeStatePi / 2);
    WriteBE<float>(kProjection + 716, 1.0f);
  }
  rex::GuestRef<game::ViewNode> Node(uint32_t node = kNodeStateNode) { return rex::GuestRef<game::ViewNode>(node); }
  rex::GuestRef<game::NodeArray> Array() { return rex::GuestRef<game::NodeArray>(kNodeStateArray); }
  uint32_t Definition(uint16_t kind) {
    const std::vector<uint8_t> b = vk8test::NodeDefinitionBytes(kind, false, 0);
    const uint32_t file = console::OperatorNew(uint32_t(b.size()));
    std::memcpy(rex::GuestToHost(file), b.data(), b.size());
    return file;
  }
  std::vector<uint32_t> Listed() {
    game::BuildVisibleNodeList(kNodeStateArray, kProjection, 99, 0, 0);
    std::vector<uint32_t> out;
    for (int32_t j = 0; j < Array()->activeCount; ++j) {
      out.push_back((ReadBE<uint32_t>(Array()->activeList + 4 * uint32_t(j)) - Array()->slots) / 48);
    }
    return out;
  }
};

TEST_F(NodeStateTest, AStateRecordWritesTheNodesFieldsInOrder) {
  game::ConstructNodeA(kNodeStateNode);
  std::memset(rex::GuestToHost(kNodeStateNode + 8000), 0x5A, 8272 - 8000);
  auto s = rex::GuestRef<game::ViewNodeStateRecord>(kNodeStateRecord);
  s->option = 3;
  s->channelEnable = -2;
  s->operationSelect = 9;
  PutFloats(kNodeStateRecord + 16, {1, 2, 3, 4, 5, 6});
  s->operationValue = 7.0f;
  s->valueP = 0.5f;
  s->phaseRate = 0.0f;
  s->valueS = 8.0f;
  s->channelValue = 9.0f;
  WriteBE<uint16_t>(kNodeStateRecord + 232, 0xEEEE);  // the other update's channel index is not this one's
  s->channelIndex = 12;
  s->extraY = 10.0f;
  float args[3] = {};
  fakes_.Add(rex::HostRoutineAddress<&game::EmptyNodeMethodA>(), [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, kNodeStateNode);
    args[0] = float(ctx.f1.f64);
    args[1] = float(ctx.f2.f64);
    args[2] = float(ctx.f3.f64);
  });
  WriteBE<float>(kNodeStateNode + game::kNodePhase, 2.5f);
  game::SetViewNodeState(kNodeStateNode, kNodeStateRecord);
  EXPECT_EQ(args[0], 7.0f) << "operation 0 takes +104, P, P";
  EXPECT_EQ(args[1], 0.5f);
  EXPECT_EQ(args[2], 0.5f);
  EXPECT_EQ(GetFloats<4>(kNodeStateNode + 8000), (std::array<float, 4>{1, 2, 3, 1}));
  EXPECT_EQ(GetFloats<4>(kNodeStateNode + 8016), (std::array<float, 4>{4, 5, 6, 1}));
  EXPECT_EQ(GetFloats<4>(kNodeStateNode + 8032), (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(GetFloats<2>(kNodeStateNode + game::kNodeValueP), (std::array<float, 2>{0.5f, 0.5f}));
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeValueQ), 0.0f);
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodePhase), 2.0f) << "no rate: the phase falls to its whole part";
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeRateCopy), 0.0f);
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeValueR), 0.0f);
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeScaledValue), game::kNodeStateScale * 0.5f);
  EXPECT_EQ(ReadBE<uint32_t>(kNodeStateNode + 8204), 0x5A5A5A5Au) << "+8204 is not written";
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeValueS), 8.0f);
  EXPECT_EQ(ReadBE<float>(kNodeStateNode + game::kNodeChannelValue), 9.0f);
  EXPECT_EQ(ReadBE<uint16_t>(kNodeStateNode + game::kNodeChannelIndex), 12u);
  EXPECT_EQ(ReadBE<int8_t>(kNodeStateNode + game::kNodeChannelEnable), -2);
  EXPECT_EQ(ReadBE<uint8_t>(kNodeStateNode + game::kNodeOperationSelect), 1) << "stored as 1";
  EXPECT_EQ(ReadBE<uint8_t>(kNodeStateNode + game::kNodeOptionByte), 3);
  EXPECT_EQ(ReadBE<uint32_t>(kNodeStateNode + 8220) & 0xFFFFFF, 0u) << "three reserved bytes";
  EXPECT_EQ(GetFloats<2>(kNodeStateNode + game::kNodeFurtherFloats), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(GetFloats<4>(kNodeStateNode + game::kNodeExtraVector), (std::array<float, 4>{0, 10, 0, 1}));
}

TEST_F(NodeStateTest, ThePhaseClimbsWithARateAndFallsToItsWholePartWithout) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float phase, rate, expected;
  };
  const Case cases[] = {
      {0.0f, 1.0f, game::kNodePhaseStep},
      {0.5f, 0.25f, 0.5f + game::kNodePhaseStep},
      {1.0f - game::kNodePhaseStep / 2, 1.0f, game::kNodePhaseWrap},  // past unit: back to the wrap value
      {2.5f, 0.0f, 2.0f},
      {0.5f, 0.0f, game::kNodePhaseFloor},  // whole part 0: the floor
      {0.5f, -1.0f, game::kNodePhaseFloor},
      {3.0f, nan, 3.0f},                    // an unordered rate takes the no-rate branch
  };
  for (const Case& c : cases) EXPECT_EQ(game::StepNodePhase(c.phase, c.rate), c.expected) << c.phase << " " << c.rate;
  // Through the record, frame after frame: 30 climbing steps, then the wrap.
  game::ConstructNodeC(kNodeStateNode);
  WriteBE<float>(kNodeStateNode + game::kNodePhase, 0.0f);
  rex::GuestRef<game::ViewNodeStateRecord>(kNodeStateRecord)->phaseRate = 1.0f;
  int frames = 0;
  do {
    game::SetViewNodeState(kNodeStateNode, kNodeStateRecord);
    ++frames;
  } while (ReadBE<float>(kNodeStateNode + game::kNodePhase) != game::kNodePhaseWrap && frames < 100);
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 31);
}

TEST_F(NodeStateTest, TheFloatChannelFadesByItsChannelIndex) {
  struct Case {
    int32_t n;
    float v, expected;
  };
  const float f = game::kViewFadeFactor;
  const Case cases[] = {
      {-1, 0.7f, 0.0f},
      {0, 0.7f, 0.0f},
      {1, 1.0f, f * f},
      {11, 0.5f, f * (0.5f * f)},
      {5, game::kViewFadeFloor, 0.0f},  // v f under the floor
      {12, 0.5f, 0.5f * game::kViewDampFactor + game::kViewDampOffset},
      {40, 0.0f, game::kViewDampOffset},
  };
  for (const Case& c : cases) {
    WriteBE<float>(kNodeStateRecord + 4, c.v);
    game::StepViewFade(kNodeStateRecord, c.n);
    EXPECT_EQ(ReadBE<float>(kNodeStateRecord + 4), c.expected) << c.n << " " << c.v;
  }
  // Animator 2 steps with the channel index only while the channel is enabled.
  game::ConstructNodeA(kNodeStateNode);
  auto n = Node();
  n->partCount = 12;  // the channel index
  n->mode = 1;        // the channel enable
  n->animator2.value = 0.5f;
  game::StepNodeAnimatorsByFlag(kNodeStateNode);
  EXPECT_EQ(float(n->animator2.value), 0.5f * game::kViewDampFactor + game::kViewDampOffset);
  // Not enabled (0 or negative: a signed byte): -1, whatever the index.
  for (const int8_t enable : {0, -1, -128}) {
    n->mode = uint8_t(enable);
    n->animator2.value = 0.5f;
    game::StepNodeAnimatorsByFlag(kNodeStateNode);
    EXPECT_EQ(float(n->animator2.value), 0.0f) << int(enable);
  }
}

TEST_F(NodeStateTest, JointAnglesStepByMode) {
  struct Case {
    int32_t mode;
    std::array<float, 2> angles;  // first, second of every joint
  };
  const Case cases[] = {{0, {0.75f, 2.0f}}, {1, {0.75f, 2.0f}}, {2, {0.5f, 9.0f}}, {7, {0.5f, 9.0f}}};
  for (const Case& c : cases) {
    game::ConstructNodeA(kNodeStateNode);
    for (uint32_t k = 0; k < 4; ++k) {
      PutFloats(kNodeStateNode + game::kViewNodeRestCorners + 16 * k, {float(k), 1, 2, 1});
      PutFloats(kNodeStateNode + game::kViewNodeCornerPoints + 16 * k, {-1, -1, -1, -1});
      PutFloats(kNodeStateNode + game::kViewNodeCornerAngles + 16 * k, {1, 9, 5, 1});
    }
    game::StepNodeJointAngles(kNodeStateNode, c.mode, 2.0f, 0.25f, 0.5f);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(GetFloats<4>(kNodeStateNode + game::kViewNodeCornerPoints + 16 * k), (std::array<float, 4>{float(k), 1, 2, 1}))
          << "joint offset " << k << " = its extra vector";
      EXPECT_EQ(GetFloats<4>(kNodeStateNode + game::kViewNodeCornerAngles + 16 * k),
                (std::array<float, 4>{c.angles[0], c.angles[1], 5, 1}))
          << "mode " << c.mode << " joint " << k;
    }
  }
}

TEST_F(NodeStateTest, TheScaledRootMirrorsTheFirstAxisOfTheRotation) {
  game::ConstructNodeC(kNodeStateNode);
  auto n = Node();
  PutFloats(kNodeStateNode + 8000, {4, 5, 6, 1});
  PutFloats(kNodeStateNode + 8016, {0.3f, -0.4f, 0.5f, 1});
  n->flag = 1;
  const uint32_t half = kNodeStateNode + 16;
  const uint32_t rotation = kNodeStateRecord;
  game::BuildNodeRotation(rotation, 0.3f, -0.4f, 0.5f);
  game::BuildNodeRootMatrix(kNodeStateNode, half, 0);
  for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(GetFloats<4>(half + 16 * r), GetFloats<4>(rotation + 16 * r)) << r;
  EXPECT_EQ(GetFloats<4>(half + 48), (std::array<float, 4>{4, 5, 6, 1})) << "row 3 the position";
  EXPECT_EQ(ReadBE<uint8_t>(half + 3978), 0);
  EXPECT_EQ(ReadBE<uint8_t>(half + 3976), 1) << "the root option byte";
  game::BuildNodeRootMatrix(kNodeStateNode, half, 1);
  EXPECT_EQ(ReadBE<uint8_t>(half + 3978), 1);
  for (uint32_t r = 0; r < 3; ++r) {
    const float scale = r == 0 ? game::kNodeRootScaleT : game::kNodeRootScaleS;
    const auto want = GetFloats<4>(rotation + 16 * r);
    const auto got = GetFloats<4>(half + 16 * r);
    for (uint32_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(got[c], scale * want[c]) << r << " " << c;
  }
  EXPECT_EQ(GetFloats<4>(half + 48), (std::array<float, 4>{4, 5, 6, 1}));
}

// A node starts with both halves hidden; its first update writes the write
// half, and once the halves are handed over the node is listed at the
// position its record gave. Both update forms, two nodes each.
TEST_F(NodeStateTest, UpdatedNodesBecomeVisibleAfterTheHandOver) {
  // List mode 0 takes the state record, mode 3 the full update record; both
  // take the node's state from byte 0 and the position from +16.
  for (const uint32_t list_mode : {0u, 3u}) {
    const uint32_t wheeled = Definition(0), rigid = Definition(2);
    game::InitNodeArray(kNodeStateArray);
    ASSERT_EQ(game::CreateNodeArray(kNodeStateArray, 2, 1), 1);
    if (list_mode != 0) game::SetNodeListMode(kNodeStateArray, list_mode, 0);
    Array()->activeList = Array()->lists[0];
    ASSERT_EQ(game::CreateViewNode(kNodeStateArray, 0, wheeled, 0, kNodeStateRecord), 1u);
    ASSERT_EQ(game::CreateViewNode(kNodeStateArray, 1, rigid, 0, kNodeStateRecord), 1u);
    EXPECT_TRUE(Listed().empty()) << "new nodes are hidden";
    const float z[2] = {-10.0f, -20.0f};
    for (uint32_t i = 0; i < 2; ++i) {
      std::memset(rex::GuestToHost(kNodeStateRecord), 0, 0x400);
      WriteBE<uint8_t>(kNodeStateRecord, 1);
      PutFloats(kNodeStateRecord + 16, {float(i), 2, z[i]});
      game::UpdateViewObject(kNodeStateArray, i, kNodeStateRecord);
    }
    EXPECT_TRUE(Listed().empty()) << "the update writes the write half only";
    game::SwapViewNodeBuffers(kNodeStateArray);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{0, 1})) << "mode " << list_mode;
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t node = ReadBE<uint32_t>(Array()->slots + 48 * i + 4);
      EXPECT_EQ(GetFloats<4>(game::NodeReadHalf(node) + 48), (std::array<float, 4>{float(i), 2, z[i], 1})) << i;
    }
    const uint32_t wheeled_node = ReadBE<uint32_t>(Array()->slots + 4);
    EXPECT_EQ(GetFloats<4>(game::NodeReadHalf(wheeled_node) + 64 * 9 + 48)[1], 2.0f + ReadBE<float>(wheeled_node + 8068))
        << "the jointed class's joint frames sit on the root";
    // State 0 suppresses the draw (display state 2), a negative state hides.
    for (const auto& [option, flags] : {std::pair<int8_t, uint8_t>{0, 2}, {-1, 1}}) {
      std::memset(rex::GuestToHost(kNodeStateRecord), 0, 0x400);
      WriteBE<int8_t>(kNodeStateRecord, option);
      game::UpdateViewObject(kNodeStateArray, 0, kNodeStateRecord);
      game::SwapViewNodeBuffers(kNodeStateArray);
      EXPECT_EQ(ReadBE<uint8_t>(game::NodeReadHalf(wheeled_node) + 3977), flags) << int(option);
      EXPECT_EQ(Listed(), (std::vector<uint32_t>{})) << int(option) << ": slot 1's read half is now its first";
      game::SwapViewNodeBuffers(kNodeStateArray);
    }
    game::UpdateViewObject(kNodeStateArray, 5, kNodeStateRecord);  // past the slots: nothing
    game::DestroyNodeList(kNodeStateArray);
    console::OperatorDelete(wheeled);
    console::OperatorDelete(rigid);
  }
}

// The folder's car model is a kind-0 node description: a wheeled node with
// its driver, four tracks (spin, axis hanging from it, wave, the rear
// lamps' frame), a mirrored emitter pair, a mirrored sprite pair, a light
// and two lamp effect groups (the first with a two-point trail); an update
// and the preparation move its root, the spin track's matrix, which sits on
// the root, and the lamps' frame, the root turned half round.
TEST_F(NodeStateTest, TheFoldersCarModelMakesANodeWithItsRecords) {
  const std::vector<uint8_t> b = gamefolder::CarModelBytes();
  const uint32_t file = console::OperatorNew(uint32_t(b.size()));
  std::memcpy(rex::GuestToHost(file), b.data(), b.size());
  game::InitNodeArray(kNodeStateArray);
  ASSERT_EQ(game::CreateNodeArray(kNodeStateArray, 1, 1), 1);
  ASSERT_EQ(game::CreateViewNode(kNodeStateArray, 0, file, 0, kNodeStateRecord), 1u);
  const uint32_t node = ReadBE<uint32_t>(Array()->slots + 4);
  EXPECT_EQ(ReadBE<uint32_t>(node), game::kViewNodeAClass);
  EXPECT_EQ(ReadBE<uint32_t>(Node(node)->ownedAnimator), game::kHingeAnimatorClass) << "the driver record";
  ASSERT_EQ(Node(node)->partListCount, 4);
  const uint32_t tables[4] = {game::SpinningPartClassTable(), game::AxisTrackClassTable(), game::PointPartClassTable(),
                              game::AxisTrackClassTable()};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t track = ReadBE<uint32_t>(Node(node)->partListArray + 4 * i);
    EXPECT_EQ(ReadBE<uint32_t>(track), tables[i]) << i;
    EXPECT_EQ(ReadBE<int16_t>(track + 84), int16_t(20 + i)) << i;
  }
  EXPECT_EQ(int(Node(node)->emitters.count), 2) << "a mirrored pair";
  EXPECT_EQ(Node(node)->lightCount, 2) << "the rear lamps: a mirrored pair";
  EXPECT_EQ(Node(node)->effectGroups.count, 2);
  for (uint32_t r = 0; r < 2; ++r) {
    EXPECT_NE(ReadBE<uint32_t>(Node(node)->effectGroups.records + 36 * r + 32), 0u)
        << "light " << r << " is not refused";
  }
  game::ClearNodeListMode(kNodeStateArray);
  std::memset(rex::GuestToHost(kNodeStateRecord), 0, 0x400);
  WriteBE<uint8_t>(kNodeStateRecord, 1);
  PutFloats(kNodeStateRecord + 16, {5, 1, -7});
  game::UpdateViewObject(kNodeStateArray, 0, kNodeStateRecord);
  game::CallGuest(game::VirtualRoutine(node, game::kNodePrepareSlot), node, kProjection, 0u);
  game::SwapViewNodeBuffers(kNodeStateArray);
  const uint32_t half = game::NodeReadHalf(node);
  EXPECT_EQ(GetFloats<4>(half + 48), (std::array<float, 4>{5, 1, -7, 1}));
  const auto spin = GetFloats<4>(half + 64 * 20 + 48);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(spin[i], (std::array<float, 4>{5, 1, -7, 1})[i], 1e-5f) << i;
  // The rear lamps' frame: the root turned half round about y, at the root.
  const uint32_t lamps = half + 64 * gamefolder::kCarRearLampMatrix;
  const auto root = GetFloats<16>(half), turned = GetFloats<16>(lamps);
  for (uint32_t i = 0; i < 16; ++i) {
    const float expected = i / 4 == 0 || i / 4 == 2 ? -root[i] : root[i];
    EXPECT_NEAR(turned[i], expected, 1e-5f) << "row " << i / 4 << " column " << i % 4;
  }
  game::DestroyNodeList(kNodeStateArray);
  console::OperatorDelete(file);
}

}  // namespace
