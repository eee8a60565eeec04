// Module 9's node lists: the table's construction and release, point slots
// from description records, the trails' start, growth, facing and depth
// tests, their fading and the retirement of old nodes, release by owner key
// and the full-table cases.
#include <algorithm>
#include <array>
#include <cmath>

#include "effect_test.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/render_handlers/draw_state.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::EffectNode;
using game::EffectNodeCell;
using game::EffectNodeGroup;
using game::EffectNodeTable;
using game::EffectPoint;
using game::EffectPointSlot;

// The table is reached in steps: the worker's groupC names this pair, the pair's first word names
// the holder, and the holder's word is the table's address.
constexpr uint32_t kPair = 0x400B0000;     // the effect system's module-9 pair
constexpr uint32_t kHolder = 0x400B0010;
constexpr uint32_t kEffectNodeListsContext = 0x400B0020;  // draw context
constexpr uint32_t kEffectNodeListsState = 0x400B0100;    // its DrawState
constexpr uint32_t kCells = 0x400B0400;    // 64 cells
constexpr uint32_t kMatrix = 0x400B0800;   // attachment matrix
constexpr uint32_t kRequest = 0x400B0840;  // 16-byte requests
constexpr uint32_t kSource = 0x400B0900;   // 40-byte point records
constexpr uint32_t kSlotWord = 0x400B0FF0;

class NodeListTest : public vk8test::EffectTest {
 protected:
  // The holder must be zero and groupC linked before the table is used. The heap is measured just
  // before the table is created, so the check in TearDown covers the table and everything
  // allocated through it.
  void SetUp() override {
    EffectTest::SetUp();
    Claim(game::kTrailGlowConstants, game::kTrailGlowConstantsEnd - game::kTrailGlowConstants);
    game::WriteTrailGlowImageData();
    game::InitEffectNodeFadeStep();  // fixed before main in the program
    Claim(kPair, 0x1000);
    WriteBE<uint32_t>(kPair, kHolder);
    WriteBE<uint32_t>(kPair + 4, 0);
    WriteBE<uint32_t>(kHolder, 0);
    game::EffectWorker()->groupC = kPair;
    WriteBE<uint32_t>(game::kCurrentDrawContext, kEffectNodeListsContext);
    auto context = Record<game::DrawContext>(kEffectNodeListsContext);
    context->shade = 0;
    context->drawState = kEffectNodeListsState;
    SetView(Identity());
    SetAttachment(Identity());
    heap_before_ = rex::memory::GeneralHeap().BytesInUse();
    game::CreateEffectNodeTable(kHolder);
  }
  void TearDown() override {
    // Destroying the table also has to free the points of slots a test left in use, because the
    // heap total must return to its value from before creation.
    game::DestroyEffectNodeTable(kHolder);
    EXPECT_EQ(ReadBE<uint32_t>(kHolder), 0u);
    EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), heap_before_) << "the table and its arrays are all freed";
    game::EffectWorker()->groupC = 0;
    EffectTest::TearDown();
  }

  using M = std::array<float, 16>;
  static M Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
  // Facing element [2][2] = f, translation z ([3][2]) = d.
  static M Emitter(float f, float d) {
    // With the identity view from SetUp, attachment x view is the attachment itself, so f and d
    // reach the facing and depth tests unchanged.
    M m = Identity();
    m[10] = f;
    m[14] = d;
    return m;
  }
  void Put(uint32_t address, const M& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(address + 4 * i, m[i]);
  }
  void SetView(const M& m) { Put(kEffectNodeListsState + uint32_t(offsetof(game::DrawState, view)), m); }
  void SetAttachment(const M& m) { Put(kMatrix, m); }

  static uint32_t Table() { return rex::Load<uint32_t>(kHolder); }
  static rex::GuestRef<EffectNodeTable> T() { return rex::GuestRef<EffectNodeTable>(Table()); }
  // Groups are 28 bytes apart in one array, so group 1 starts 28 bytes after the table's groups
  // address.
  static uint32_t GroupAddress(uint32_t i) { return T()->groups + 28 * i; }
  static rex::GuestRef<EffectNodeGroup> G(uint32_t i) { return rex::GuestRef<EffectNodeGroup>(GroupAddress(i)); }
  static rex::GuestRef<EffectNodeGroup> GroupAt(uint32_t address) { return rex::GuestRef<EffectNodeGroup>(address); }
  // Takes the group's guest address and not its index, because the tests get it from a cell. Nodes
  // are 96 bytes apart, and i is a ring position, not an age order.
  static rex::GuestRef<EffectNode> Node(uint32_t group, uint32_t i) {
    return rex::GuestRef<EffectNode>(GroupAt(group)->nodes + 96 * i);
  }
  static uint32_t SlotAddress(uint32_t i) { return T()->slots + 12 * i; }
  static rex::GuestRef<EffectPointSlot> Slot(uint32_t i) { return rex::GuestRef<EffectPointSlot>(SlotAddress(i)); }
  // A cell is two words: the slot address first, then the address of the group that holds its
  // trail, or 0 when it has none.
  static uint32_t Cell(uint32_t i) { return kCells + 8 * i; }
  static rex::GuestRef<EffectNodeCell> C(uint32_t i) { return rex::GuestRef<EffectNodeCell>(Cell(i)); }

  // A slot of `count` points of kind `kind` through FindUnusedEffectSlot,
  // its address written to `destination`.
  uint32_t RequestSlot(uint32_t destination, uint32_t kind, int32_t count) {
    // Only the source records are clamped. The request below carries the raw count, so a refused
    // count such as 1 << 30 can be tested without writing that many records.
    for (int32_t i = 0; i < std::clamp(count, 1, game::kEffectSlotMaxPoints); ++i) {
      const float s = float(i);
      // Point i gets position (i, i + 1, i + 2), the direction (3, 4, 0) of length 5, and a fixed
      // colour.
      PutFloatsAt(kSource + 40 * uint32_t(i), {s, s + 1, s + 2, 3, 4, 0, 0.1f, 0.2f, 0.3f, 0.4f});
    }
    WriteBE<uint32_t>(kRequest, destination);
    WriteBE<uint32_t>(kRequest + 4, kind);
    WriteBE<int32_t>(kRequest + 8, count);
    WriteBE<uint32_t>(kRequest + 12, kSource);
    game::FindUnusedEffectSlot(kRequest);
    return ReadBE<uint32_t>(destination);
  }
  void PutFloatsAt(uint32_t address, std::initializer_list<float> values) { PutFloats(address, values); }

  // One emission of cell i with the attachment matrix.
  void Feed(uint32_t i, float intensity, int32_t key = 7) {
    WriteBE<uint32_t>(kRequest, Cell(i));
    WriteBE<uint32_t>(kRequest + 4, kMatrix);
    WriteBE<float>(kRequest + 8, intensity);
    WriteBE<int32_t>(kRequest + 12, key);
    game::UpdateEffectFade(kRequest);
  }
  // A cell with a slot of kind `kind` and no trail.
  void MakeCell(uint32_t i, uint32_t kind = 0) {
    WriteBE<uint32_t>(Cell(i) + 4, 0);
    // The cell's first word is the destination, so the slot address lands directly in the cell. A
    // failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_NE(RequestSlot(Cell(i), kind, 2), 0u);
  }
  static void Update() { game::UpdateEffectNodeList(kHolder); }

  uint64_t heap_before_ = 0;
};

TEST_F(NodeListTest, ConstructionReleasesEveryGroupAndTheFirstUpdateFreesThem) {
  ASSERT_NE(Table(), 0u);
  EXPECT_EQ(T()->cursor, 0u);
  for (uint32_t i = 0; i < game::kEffectNodeGroupCount; ++i) {
    EXPECT_EQ(G(i)->state, game::kNodeGroupReleased);
    EXPECT_EQ(G(i)->count, 0u);
    EXPECT_EQ(G(i)->owner, -1);
    EXPECT_EQ(G(i)->cell, 0u);
    ASSERT_NE(G(i)->nodes, 0u);
    // Node 15 is the last of a group's sixteen, so its values show that the set-up reaches the end
    // of the array.
    auto n = Node(GroupAddress(i), 15);
    EXPECT_EQ(float(n->matrix[0]), 1.0f);
    EXPECT_EQ(float(n->matrix[1]), 0.0f);
    EXPECT_EQ(float(n->matrix[15]), 1.0f);
    EXPECT_EQ(float(n->colour[0]), 1.0f);  // (c1, c0, c0, c1)
    EXPECT_EQ(float(n->colour[1]), 0.0f);
    EXPECT_EQ(float(n->colour[3]), 1.0f);
  }
  for (uint32_t i = 0; i < game::kEffectPointSlotCount; ++i) ASSERT_EQ(Slot(i)->points, 0u);
  // A released group cannot be taken until an update has made it free. This is why the other tests
  // call Update before their first Feed.
  Update();
  for (uint32_t i = 0; i < game::kEffectNodeGroupCount; ++i) EXPECT_EQ(G(i)->state, game::kNodeGroupFree);
}

TEST_F(NodeListTest, SlotsTakeTheLowestFreeOneAndConvertThePoints) {
  const uint32_t a = RequestSlot(kSlotWord, 3, 2);
  EXPECT_EQ(a, SlotAddress(0));
  EXPECT_EQ(Slot(0)->count, 2);
  EXPECT_EQ(Slot(0)->kind, 3u);
  // Points are 48 bytes apart in the slot, while their source records are 40, so the conversion
  // cannot be a plain block copy.
  auto p = rex::GuestRef<EffectPoint>(Slot(0)->points + 48);  // the second point
  EXPECT_EQ(float(p->position[0]), 1.0f);
  EXPECT_EQ(float(p->position[2]), 3.0f);
  EXPECT_EQ(float(p->position[3]), 1.0f);  // c1
  // (3, 4, 0, c1) / 5, all four lanes.
  EXPECT_FLOAT_EQ(float(p->direction[0]), 0.6f);
  EXPECT_FLOAT_EQ(float(p->direction[1]), 0.8f);
  // The fourth lane is c1 = 1 before the division, so it becomes 1 / 5 = 0.2.
  EXPECT_FLOAT_EQ(float(p->direction[3]), 0.2f);
  EXPECT_EQ(float(p->colour[0]), 0.1f);
  EXPECT_EQ(float(p->colour[3]), 0.4f);
  // Slot 0 counts as used because its points address is not 0. Reusing the destination word does
  // not free it.
  EXPECT_EQ(RequestSlot(kSlotWord, 3, 1), SlotAddress(1));
  // A freed slot below is taken first again.
  game::ClearEffectPointSlot(SlotAddress(0));
  EXPECT_EQ(RequestSlot(kSlotWord, 3, 1), SlotAddress(0));
}

TEST_F(NodeListTest, AZeroDirectionGivesFourZeroLanes) {
  PutFloats(kSource, {1, 2, 3, 0, 0, 0, 1, 1, 1, 1});
  ASSERT_TRUE(game::FillEffectPointSlot(SlotAddress(4), 1, kSource, 0));
  auto p = rex::GuestRef<EffectPoint>(Slot(4)->points);
  // The fourth lane is zero as well, although a direction of non-zero length would leave 1 /
  // length there.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(float(p->direction[k]), 0.0f);
}

TEST_F(NodeListTest, RefusedCountsAndAFullSlotArrayWriteZero) {
  // The largest count has to be refused as a count: at 48 bytes a point, 2^30 points need 3 x 2^34
  // bytes, which wraps to 0 in 32 bits.
  for (int32_t count : {-1, game::kEffectSlotMaxPoints + 1, 1 << 30}) {
    // The marker separates a zero that was written from a word that was never touched.
    WriteBE<uint32_t>(kSlotWord, 0xDEADBEEF);
    EXPECT_EQ(RequestSlot(kSlotWord, 0, count), 0u) << count;
    EXPECT_EQ(Slot(0)->points, 0u) << "the slot stays free";
  }
  for (uint32_t i = 0; i < game::kEffectPointSlotCount; ++i) ASSERT_EQ(RequestSlot(kSlotWord, 0, 1), SlotAddress(i));
  WriteBE<uint32_t>(kSlotWord, 0xDEADBEEF);
  EXPECT_EQ(RequestSlot(kSlotWord, 0, 1), 0u);
  // ReleaseEffectNodes frees them all and releases the groups.
  game::ReleaseEffectNodes();
  for (uint32_t i = 0; i < game::kEffectPointSlotCount; ++i) ASSERT_EQ(Slot(i)->points, 0u);
  EXPECT_EQ(G(0)->state, game::kNodeGroupReleased);
}

TEST_F(NodeListTest, TheFirstEmissionStartsATrailWithTheModelViewNode) {
  // attachment x view, in that order: the translation is scaled by the view.
  M view = Identity();
  view[0] = view[5] = view[10] = 2.0f;
  SetView(view);
  M attachment = Identity();
  attachment[12] = 1;
  attachment[13] = 2;
  attachment[14] = 3;
  SetAttachment(attachment);
  MakeCell(0);
  Update();  // the released groups become free
  Feed(0, 0.5f, 3);
  const uint32_t group = C(0)->group;
  ASSERT_EQ(group, GroupAddress(1)) << "the search starts after the cursor (0)";
  EXPECT_EQ(T()->cursor, 1u);
  auto g = GroupAt(group);
  EXPECT_EQ(g->state, game::kNodeGroupOneNode);
  EXPECT_EQ(g->count, 1u);
  EXPECT_EQ(g->owner, 3);
  EXPECT_EQ(g->cell, Cell(0) + 4);
  EXPECT_EQ(g->slot, C(0)->slot);
  auto n = Node(group, 0);
  // The translation (1, 2, 3) is doubled to (2, 4, 6). With the factors the other way round it
  // would stay (1, 2, 3).
  EXPECT_EQ(float(n->matrix[12]), 2.0f);
  EXPECT_EQ(float(n->matrix[13]), 4.0f);
  EXPECT_EQ(float(n->matrix[14]), 6.0f);
  EXPECT_EQ(float(n->matrix[10]), 2.0f);
  // (c1, c1, c1, T x F x intensity) = (1, 1, 1, 1 x 2 x 0.5).
  EXPECT_EQ(float(n->colour[1]), 1.0f);
  EXPECT_EQ(float(n->colour[3]), 1.0f);
  EXPECT_EQ(n->age, 0);
  // The next emissions extend it.
  Feed(0, 0.25f);
  EXPECT_EQ(g->state, game::kNodeGroupSeveral);
  EXPECT_EQ(g->count, 2u);
  EXPECT_EQ(float(Node(group, 1)->colour[3]), 0.5f);
}

TEST_F(NodeListTest, TheFifteenthUpdateRetiresANodeAndTheRingStartMovesOn) {
  MakeCell(0);
  Update();
  Feed(0, 1.0f);
  const uint32_t group = C(0)->group;
  ASSERT_NE(group, 0u);
  // One update between the two emissions makes the nodes differ in age by one, so they retire on
  // separate updates.
  Update();
  Feed(0, 1.0f);  // a second node, one update younger
  auto g = GroupAt(group);
  const float step = game::EffectNodeFadeStep();
  EXPECT_FLOAT_EQ(step, 1.0f / 14.0f);
  // The loop starts at 2 because one update has already run, which makes 14 in all. The first node
  // has then faded by 14 x 1/14 and the second by 13/14.
  for (int u = 2; u <= 14; ++u) Update();
  // After 14 updates the first node is still live, aged 14, faded 14 steps.
  EXPECT_EQ(g->count, 2u);
  EXPECT_EQ(g->start, 0u);
  EXPECT_EQ(Node(group, 0)->age, 14);
  EXPECT_NEAR(float(Node(group, 0)->colour[3]), 0.0f, 1e-5f);
  EXPECT_EQ(Node(group, 1)->age, 13);
  EXPECT_NEAR(float(Node(group, 1)->colour[3]), 1.0f - 13 * step, 1e-5f);
  // The first node is already at age 14, so this update retires it instead of ageing it further.
  // The start moves past it and the count drops, while the second node stays at its place in the
  // ring.
  Update();  // the 15th
  EXPECT_EQ(g->count, 1u);
  EXPECT_EQ(g->start, 1u);
  EXPECT_EQ(g->state, game::kNodeGroupOneNode);
  EXPECT_EQ(float(Node(group, 0)->colour[1]), 0.0f) << "the retired node is reset";
  EXPECT_EQ(Node(group, 0)->age, 0);
  Update();
  EXPECT_EQ(g->count, 0u);
  // A group that runs empty by ageing becomes free in the same update, without passing through the
  // released state.
  EXPECT_EQ(g->state, game::kNodeGroupFree);
  EXPECT_EQ(g->start, 2u);
}

TEST_F(NodeListTest, FadesStopAtTheFloor) {
  // A floor other than 0 makes the clamp visible. It must be set after SetUp, which writes the
  // constants.
  WriteBE<float>(game::kTrailFadeFloor, 0.125f);
  MakeCell(0);
  Update();
  // One step is about 0.0714, so alpha goes from 0.1 to about 0.0286 and is kept, although that is
  // below the floor. The next step would give about -0.0429, and only this negative value is
  // replaced by 0.125.
  Feed(0, 0.1f);  // alpha 0.1: below one step after the second update
  const uint32_t group = C(0)->group;
  Update();
  EXPECT_NEAR(float(Node(group, 0)->colour[3]), 0.1f - game::EffectNodeFadeStep(), 1e-6f);
  Update();
  EXPECT_EQ(float(Node(group, 0)->colour[3]), 0.125f) << "a negative fade becomes the floor";
}

// Kinds 0 and 3 need a facing above 0, while kinds 4 and 5 need one at or below 0 and use its
// negation. At depth -40 the ramp gives 0.025 x -40 + 1.5 = 0.5, so facing 0.5 ends as 0.25. At
// -60 the ramp reaches 0 and the emission is refused.
struct FacingCase {
  uint32_t kind;
  float facing, depth;
  bool feeds;
  float alpha;  // T x F x intensity (1), F after the tests
};
// c0 = 0; fade-start depth -20, cut-off -60, ramp 0.025 x d + 1.5.
const FacingCase kFacingCases[] = {
    {0, 0.5f, 1.0f, true, 0.5f},    {0, 0.0f, 1.0f, false, 0},     {0, -0.5f, 1.0f, false, 0},
    {3, 0.75f, 1.0f, true, 0.75f},  {4, 0.5f, 1.0f, false, 0},     {4, 0.0f, 1.0f, true, 0.0f},
    {4, -0.5f, 1.0f, true, 0.5f},   {5, -0.25f, 1.0f, true, 0.25f}, {5, 0.25f, 1.0f, false, 0},
    {0, 0.5f, 0.0f, true, 0.5f},    {0, 0.5f, -20.0f, true, 0.5f}, {0, 0.5f, -15.0f, true, 0.5f},
    {0, 0.5f, -40.0f, true, 0.25f}, {0, 0.5f, -60.0f, false, 0},   {0, 0.5f, -90.0f, false, 0},
};

TEST_F(NodeListTest, FacingAndDepthTestsByKind) {
  for (const auto& c : kFacingCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " facing " << c.facing << " depth " << c.depth);
    // Each case starts clean: the groups are reset, the slot of the previous case is freed, and
    // the update turns released groups into free ones that Feed can take.
    game::ResetEffectNodeGroups(Table());
    game::ReleaseEffectNodes();
    Update();
    MakeCell(0, c.kind);
    SetAttachment(Emitter(c.facing, c.depth));
    Feed(0, 1.0f);
    // A refused first emission must leave no trace: the cell gets no group, and no group changes
    // state or remembers a cell.
    if (!c.feeds) {
      EXPECT_EQ(C(0)->group, 0u);
      for (uint32_t i = 0; i < game::kEffectNodeGroupCount; ++i) {
        EXPECT_EQ(G(i)->state, game::kNodeGroupFree);
        EXPECT_EQ(G(i)->cell, 0u);
      }
      continue;
    }
    const uint32_t group = C(0)->group;
    ASSERT_NE(group, 0u);
    EXPECT_FLOAT_EQ(float(Node(group, 0)->colour[3]), c.alpha);
    // An extension that fails the test detaches the trail, which keeps its
    // node and fades on its own.
    SetAttachment(Emitter(c.kind == 4 || c.kind == 5 ? 1.0f : -1.0f, 1.0f));
    Feed(0, 1.0f);
    EXPECT_EQ(C(0)->group, 0u);
    // Here both ends of the link are cleared, unlike a feed below the threshold, which clears only
    // the cell's word.
    EXPECT_EQ(GroupAt(group)->cell, 0u);
    EXPECT_EQ(GroupAt(group)->count, 1u);
  }
}

TEST_F(NodeListTest, TheThresholdFeedsAndBelowItDetaches) {
  MakeCell(0);
  Update();
  const float threshold = ReadBE<float>(game::kTrailThreshold);
  Feed(0, threshold);
  const uint32_t group = C(0)->group;
  ASSERT_NE(group, 0u);
  // This is the next float below the threshold. Together with the feed above, it shows that the
  // threshold itself still counts as feeding.
  Feed(0, std::nextafter(threshold, 0.0f));
  EXPECT_EQ(C(0)->group, 0u);
  EXPECT_EQ(GroupAt(group)->count, 1u) << "the detached trail keeps its node";
  EXPECT_EQ(GroupAt(group)->cell, Cell(0) + 4) << "below the threshold only the cell word is cleared";
  // ClearEffectListCount detaches the same way.
  Feed(0, 1.0f);
  // The cell lost its group above, so this feed starts a new trail, which gives the next call
  // something to detach.
  ASSERT_NE(C(0)->group, 0u);
  WriteBE<uint32_t>(kRequest, Cell(0));
  game::ClearEffectListCount(kRequest);
  EXPECT_EQ(C(0)->group, 0u);
}

TEST_F(NodeListTest, ACellWithoutASlotBindsAGroupButLeavesItFree) {
  WriteBE<uint32_t>(Cell(0), 0);
  WriteBE<uint32_t>(Cell(0) + 4, 0);
  Update();
  // The feed takes a group, but with no slot it adds no node and does not store the cell's address
  // in the group. The next feed finds that the group does not name this cell and unbinds it.
  Feed(0, 1.0f);
  const uint32_t group = C(0)->group;
  ASSERT_NE(group, 0u);
  EXPECT_EQ(GroupAt(group)->state, game::kNodeGroupFree);
  EXPECT_EQ(GroupAt(group)->count, 0u);
  Feed(0, 1.0f);
  EXPECT_EQ(C(0)->group, 0u) << "the group's cell address was never set";
}

TEST_F(NodeListTest, ReleaseByKeyFreesAtTheNextUpdateAndTheCellDetaches) {
  MakeCell(0);
  MakeCell(1);
  Update();
  Feed(0, 1.0f, 2);
  Feed(1, 1.0f, 5);
  const uint32_t a = C(0)->group, b = C(1)->group;
  // Only the trail started with key 2 matches. Its nodes are dropped at once, but the group needs
  // an update before it can be used again.
  game::ReleaseEffectGroupObject(2);
  EXPECT_EQ(GroupAt(a)->state, game::kNodeGroupReleased);
  EXPECT_EQ(GroupAt(a)->count, 0u);
  EXPECT_EQ(GroupAt(a)->owner, -1);
  EXPECT_EQ(GroupAt(a)->cell, 0u);
  EXPECT_EQ(GroupAt(b)->state, game::kNodeGroupOneNode) << "another key's trail stays";
  Update();
  EXPECT_EQ(GroupAt(a)->state, game::kNodeGroupFree);
  // The cell still names its old group, but that group no longer names the cell. This feed
  // therefore only clears the cell's word and starts no trail, so the group stays free.
  Feed(0, 1.0f, 2);
  EXPECT_EQ(C(0)->group, 0u);
  EXPECT_EQ(GroupAt(a)->state, game::kNodeGroupFree);
}

TEST_F(NodeListTest, FortyTrailsFillTheTableAndAFullRingAddsNothing) {
  // One cell more than there are groups, so the last one has to find the table full.
  for (uint32_t i = 0; i < game::kEffectNodeGroupCount + 1; ++i) MakeCell(i);
  Update();
  for (uint32_t i = 0; i < game::kEffectNodeGroupCount; ++i) {
    Feed(i, 1.0f);
    ASSERT_NE(C(i)->group, 0u) << i;
  }
  EXPECT_EQ(C(0)->group, GroupAddress(1));
  // The search begins one past the cursor, so the trails take groups 1 to 39 and then wrap round
  // to 0, which is where the cursor ends.
  EXPECT_EQ(C(39)->group, GroupAddress(0)) << "the cursor's own group comes last";
  WriteBE<uint32_t>(Cell(40) + 4, 0);
  Feed(40, 1.0f);
  EXPECT_EQ(C(40)->group, 0u);
  EXPECT_EQ(T()->cursor, 0u) << "no free group leaves the cursor";
  // Sixteen nodes fill a ring; the seventeenth push adds nothing.
  for (int k = 1; k < 17; ++k) Feed(0, 1.0f);
  auto g = GroupAt(C(0)->group);
  EXPECT_EQ(g->count, 16u);
  EXPECT_EQ(g->state, game::kNodeGroupSeveral);
  EXPECT_EQ(game::PushEffectNode(C(0)->group), 0u);
}

TEST_F(NodeListTest, WithoutATableTheEntriesDoNothing) {
  MakeCell(0);
  Update();
  Feed(0, 1.0f);
  const uint32_t group = C(0)->group;
  // This cuts the path from the worker to the table, but the table still exists under the holder.
  // The checks below can read it, and TearDown can free it.
  game::EffectWorker()->groupC = 0;
  WriteBE<uint32_t>(kSlotWord, 0xDEADBEEF);
  EXPECT_EQ(RequestSlot(kSlotWord, 0, 1), 0u);
  // With a table in reach, this zero intensity would detach the trail. The unchanged group word
  // shows that the call returned early.
  Feed(0, 0.0f);
  EXPECT_EQ(C(0)->group, group);
  // Key 7 is the default that Feed used, so this call would release the trail if it could find the
  // table.
  game::ReleaseEffectGroupObject(7);
  game::ReleaseEffectNodes();
  EXPECT_EQ(GroupAt(group)->state, game::kNodeGroupOneNode);
  EXPECT_NE(Slot(0)->points, 0u);
  // The update takes the holder directly and not through groupC, so its empty case is a holder
  // address of 0.
  game::UpdateEffectNodeList(0);
  game::EffectWorker()->groupC = kPair;
}

}  // namespace
