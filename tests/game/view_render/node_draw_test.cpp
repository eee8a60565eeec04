// View nodes drawn by the render side: a node's element (its description's
// screen-element slot) is drawn from the read half while that half's
// display state is 0, so an update shows only after the hand-over; a
// suppressed (state 2), hidden or cleared node draws nothing; the list's
// element draw walks every position of the current draw list; the folder's
// car model draws its body at every detail level.
#include <cstring>
#include <functional>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_queue/render_queue_data.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_scene_draw.h"
#include "game_folder.h"
#include "model_files.h"
#include "render_queue_test.h"
#include "view_node_images.h"

namespace {

constexpr uint32_t kNodeDrawArray = 0x40510000;
constexpr uint32_t kState = 0x40511000;   // a node state record
constexpr uint32_t kTarget = 0x40512000;  // the list's view: 11 identity matrices
constexpr uint32_t kContext = 0x40513000, kDrawState = 0x40514000;

// A kind-0 node description whose screen-element slot (4) has two parts;
// part k draws 3(k + 1) indices, which tells the draws apart. Slot 0 has
// three parts of its own, which the node draw must not reach.
std::vector<uint8_t> DescriptionBytes() {
  const vk8test::GeometryBlock g = vk8test::FourPartGeometry();
  vk8test::ModelFile f;
  f.kind = 0;
  vk8test::ModelFileSlot element;
  element.second = {{0, 0, 0}, {0, 0, 0}};
  element.geometry = g;
  f.slots[game::kNodeScreenElementSlot] = element;
  vk8test::ModelFileSlot other;
  other.second = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  other.geometry = g;
  f.slots[0] = other;
  return f.Bytes();
}

class NodeDrawTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    game::OnceFlag::ResetAll();
    vk8test::WriteViewNodeImages([this](uint32_t at, std::size_t bytes) { Claim(at, bytes); });
    Claim(game::kRenderHandlersDataBlock + 0x2000, 0x1000);
    Claim(game::kDrawParamBlock, 0x200);
    Claim(game::kMeshDrawMode, 0x90);
    Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
    game::WriteMeshImageData();
    Claim(kNodeDrawArray, sizeof(game::NodeArray));
    Claim(kState, sizeof(game::ViewNodeStateRecord));
    Claim(kTarget, 64 * 11);
    Claim(kContext, 8);
    Claim(kDrawState, sizeof(game::DrawState));
    for (uint32_t m = 0; m < 11; ++m) {
      Identity(kTarget + 64 * m);
      Identity(kDrawState + 64 * m);
    }
    WriteBE<uint32_t>(kContext, 0);
    WriteBE<uint32_t>(kContext + 4, kDrawState);
    WriteBE<uint32_t>(game::kCurrentDrawContext, kContext);
    const std::vector<uint8_t> b = DescriptionBytes();
    description_ = console::OperatorNew(uint32_t(b.size()));
    std::memcpy(rex::GuestToHost(description_), b.data(), b.size());
    game::InitNodeArray(kNodeDrawArray);
    ASSERT_EQ(game::CreateNodeArray(kNodeDrawArray, 2, 1), 1);
  }
  void TearDown() override {
    game::DestroyNodeList(kNodeDrawArray);
    console::OperatorDelete(description_);
    WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
    RenderQueueTest::TearDown();
  }
  void Identity(uint32_t matrix) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  rex::GuestRef<game::NodeArray> Array() { return rex::GuestRef<game::NodeArray>(kNodeDrawArray); }
  uint32_t Slot(uint32_t i) { return Array()->slots + 48 * i; }
  uint32_t NodeOf(uint32_t i) { return ReadBE<uint32_t>(Slot(i) + 4); }
  // A node in slot i, with the element records' draw objects made.
  uint32_t Make(uint32_t i) {
    EXPECT_EQ(game::CreateViewNode(kNodeDrawArray, i, description_, 0, kState), 1u);
    game::PrepareElementDrawObjects(kNodeDrawArray);
    return NodeOf(i);
  }
  // The state record with option byte `option` applied to slot i's node.
  void Update(uint32_t i, int8_t option) {
    std::memset(rex::GuestToHost(kState), 0, sizeof(game::ViewNodeStateRecord));
    WriteBE<int8_t>(kState, option);
    game::UpdateViewObject(kNodeDrawArray, i, kState);
  }
  // The current draw list: the given slots, drawn into kTarget.
  void List(const std::vector<uint32_t>& slots) {
    auto a = Array();
    a->activeList = a->lists[0];
    for (std::size_t j = 0; j < slots.size(); ++j) WriteBE<uint32_t>(a->lists[0] + 4 * uint32_t(j), Slot(slots[j]));
    a->activeCount = int16_t(slots.size());
    a->drawContext = kTarget;
  }
  // The parts drawn since the last call, by their index counts.
  std::vector<uint32_t> DrawnParts() { return CountedPartsDrawn(seen_); }

  uint32_t description_ = 0;

 private:
  std::size_t seen_ = 0;
};

// Each step changes the node, then position 0 of the draw list is drawn.
TEST_F(NodeDrawTest, TheElementIsDrawnFromTheReadHalfWhileItsDisplayStateIsZero) {
  const uint32_t node = Make(0);
  List({0});
  const std::vector<uint32_t> element = {0, 1};  // slot 4's two parts, not slot 0's three
  const auto update = [this](int8_t option) { Update(0, option); };
  const auto swap = [] { game::SwapViewNodeBuffers(kNodeDrawArray); };
  // An update with the option, then the hand-over.
  const auto handed = [&](int8_t option) {
    return [&, option] {
      update(option);
      swap();
    };
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<uint32_t> drawn;
  };
  const Step steps[] = {
      {"a new node: both halves hidden", [] {}, {}},
      {"updated, not yet handed over", [&] { update(1); }, {}},
      {"handed over", swap, element},
      {"the write half hidden only", [&] { update(-1); }, element},
      {"the hidden half handed over", swap, {}},
      {"option 0: display state 2", handed(0), {}},
      {"shown again", handed(1), element},
      {"hidden", [&] { game::HideViewNode(node); }, {}},
      {"shown again", handed(1), element},
      {"cleared", [&] { game::ClearViewNode(node); }, {}},
  };
  for (const Step& s : steps) {
    s.change();
    game::DrawViewNode(kNodeDrawArray, 0);
    EXPECT_EQ(DrawnParts(), s.drawn) << s.what;
  }
  for (uint32_t h = 0; h < 2; ++h) {
    EXPECT_EQ(ReadBE<uint8_t>(node + 16 + 3984 * h + 3977) & 1, 1) << "a cleared node's half " << h << " is hidden";
  }
  EXPECT_EQ(ReadBE<uint32_t>(node + 7988), 0u) << "and has no element record";
}

// The element draw walks the current draw list in order; a position past
// the draw count draws nothing.
TEST_F(NodeDrawTest, TheListsElementDrawDrawsEveryListedNode) {
  Make(0);
  Make(1);
  for (uint32_t i = 0; i < 2; ++i) Update(i, 1);
  game::SwapViewNodeBuffers(kNodeDrawArray);
  List({1, 0});
  game::DrawViewElements(kNodeDrawArray, 0);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0, 1, 0, 1}));
  game::DrawViewNode(kNodeDrawArray, 2);
  game::DrawViewNode(kNodeDrawArray, -1);
  EXPECT_TRUE(DrawnParts().empty()) << "positions outside the draw list";
  game::HideViewNode(NodeOf(1));
  game::DrawViewElements(kNodeDrawArray, 0);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0, 1})) << "only the shown node";
  List({});
  game::DrawViewElements(kNodeDrawArray, 0);
  EXPECT_TRUE(DrawnParts().empty()) << "an empty draw list";
}

// A slot without a node (or no slot) turns its projector off: set A takes
// projector A's texture off and leaves B's, set B the other way round.
TEST_F(NodeDrawTest, ASlotWithoutANodeTurnsOnlyItsOwnProjectorOff) {
  auto params = rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock);
  auto shading = rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams);
  for (int32_t index : {-1, 1}) {
    params->wordA = 0xA1;
    params->wordB = 0xB2;
    shading->scalar = 0.5f;
    game::DrawSlotMeshSetA(kNodeDrawArray, index, 0);
    EXPECT_EQ(params->wordA, 0u) << index;
    EXPECT_EQ(params->wordB, 0xB2u) << index;
    EXPECT_EQ(float(shading->scalar), 0.5f) << index;
    params->wordA = 0xA1;
    game::DrawSlotMeshSetB(kNodeDrawArray, index, 0, 1.0f);
    EXPECT_EQ(params->wordA, 0xA1u) << index;
    EXPECT_EQ(params->wordB, 0u) << index;
    EXPECT_EQ(float(shading->scalar), 0.0f) << index;
  }
}

// The folder's car model, as a race's car node: shown and handed over,
// the scene draw (each element slot's first group) draws the car's body,
// its one part of kCarBodyIndices indices, at each of its detail levels
// (the node's element index, which the visible list picks by distance).
TEST_F(NodeDrawTest, TheFoldersCarModelDrawsItsBodyAtEveryDetailLevel) {
  const std::vector<uint8_t> b = gamefolder::CarModelBytes();
  const uint32_t file = console::OperatorNew(uint32_t(b.size()));
  std::memcpy(rex::GuestToHost(file), b.data(), b.size());
  ASSERT_EQ(game::CreateViewNode(kNodeDrawArray, 0, file, 0, kState), 1u);
  game::PrepareElementDrawObjects(kNodeDrawArray);
  const uint32_t node = NodeOf(0);
  Update(0, 1);
  game::SwapViewNodeBuffers(kNodeDrawArray);
  List({0});
  for (uint8_t level = 0; level < gamefolder::kCarModelDetailSlots; ++level) {
    WriteBE<uint8_t>(node + offsetof(game::ViewNode, elementIndex), level);
    const std::size_t before = Recorded<rex::graphics::IndexedDraw>().size();
    game::DrawViewScene(kNodeDrawArray, 0);
    const auto draws = Recorded<rex::graphics::IndexedDraw>();
    ASSERT_EQ(draws.size(), before + 1) << "detail level " << int(level);
    EXPECT_EQ(draws.back().index_count, gamefolder::kCarBodyIndices) << "detail level " << int(level);
  }
  game::ReleaseViewNode(kNodeDrawArray, 0);
  game::ReleaseNodeArrayRecords(kNodeDrawArray);
  console::OperatorDelete(file);
}

}  // namespace
