/*
 * Checks the table that counts references per key, the render feedback cell, and the views that
 * own the command queues of two frame halves. The view tests start from CreateView, fill queues or
 * set fields by hand, call one of the view functions and look at what changed. PrepareViewFrame is
 * the centre of them: it flips the view's index, so one half is filled while the other keeps its
 * finished frame. Where the calls on the queue sets matter, the sets get a copied class table
 * whose chosen slots record slot number, half and argument; elsewhere the real sets run.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "game/render_handlers/target_clears.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/view_render.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/queue_sets.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::RenderView;
using vk8test::LogCapture;
using vk8test::RenderQueueTest;

// Works on a cleared table in guest memory. An entry is 8 bytes, the key and then its count, so
// Key and Count read entry i at 8 * i and 8 * i + 4.
class KeyRefTableTest : public RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    table_ = Next(8 * game::kKeyRefEntries);
    out_ = Next(4);
    game::ClearKeyRefTable(table_);
  }
  uint32_t Acquire(uint32_t key) {
    // Puts a value in the output that no acquire gives, so Index() shows what this call stored and
    // not what the last one left.
    WriteBE<uint32_t>(out_, 0xEEEE);
    return game::AcquireKeyRef(table_, key, out_);
  }
  // Signed, because a full table is reported as index -1.
  int32_t Index() const { return ReadBE<int32_t>(out_); }
  uint32_t Key(uint32_t i) const { return ReadBE<uint32_t>(table_ + 8 * i); }
  uint32_t Count(uint32_t i) const { return ReadBE<uint32_t>(table_ + 8 * i + 4); }

  uint32_t table_ = 0, out_ = 0;
};

// Follows one table through eight steps. The result is 0 when an entry is newly taken and the new
// count when the key is found, so the second acquire of 0xA1 gives 2. After the last steps entry
// 1023 is free and 0xB2 still holds 1022; the search from the top meets the free entry first and
// takes it.
TEST_F(KeyRefTableTest, EntriesAreTakenFromTheTopAndCountedPerKey) {
  struct Step {
    const char* what;
    bool release;
    uint32_t value;  // key to acquire or index to release
    uint32_t result;
    int32_t index;
  };
  const Step steps[] = {
      {"a new key takes the top entry", false, 0xA1, 0, 1023},
      {"a held key counts up and names its entry", false, 0xA1, 2, 1023},
      {"the next key takes the next entry", false, 0xB2, 0, 1022},
      {"one release of two", true, 1023, 0, 0},
      {"the held key still counts", false, 0xA1, 2, 1023},
      {"two releases free the entry", true, 1023, 0, 0},
      {"", true, 1023, 0, 0},
      {"the first free entry from the top wins over a held key further down", false, 0xB2, 0, 1023},
  };
  for (const Step& s : steps) {
    // A release returns nothing to compare, so the last two columns of those rows are unused.
    if (s.release) {
      game::ReleaseKeyRef(table_, s.value);
      continue;
    }
    EXPECT_EQ(Acquire(s.value), s.result) << s.what;
    EXPECT_EQ(Index(), s.index) << s.what;
  }
  EXPECT_EQ(Key(1023), 0xB2u);
  EXPECT_EQ(Count(1023), 1u);
  EXPECT_EQ(Key(1022), 0xB2u) << "the same key in two entries";
}

TEST_F(KeyRefTableTest, AFullTableGivesMinusOneAndABadIndexChangesNothing) {
  // Entries are handed out downwards, so the last of the 1024 keys gets entry 0.
  for (uint32_t key = 1; key <= game::kKeyRefEntries; ++key) ASSERT_EQ(Acquire(key), 0u);
  EXPECT_EQ(Index(), 0);
  // The result is 0 here too, the same as for a newly taken entry. The index of -1 is what tells a
  // caller that it holds nothing.
  EXPECT_EQ(Acquire(5000), 0u);
  EXPECT_EQ(Index(), -1);
  LogCapture log;
  // Releasing the -1 of a failed acquire, or the first index past the end, must leave the counts
  // alone; the loop below finds each still at 1.
  game::ReleaseKeyRef(table_, uint32_t(-1));
  game::ReleaseKeyRef(table_, game::kKeyRefEntries);
  EXPECT_TRUE(log.Contains("ReleaseKeyRef: entry -1 is out of range"));
  for (uint32_t i = 0; i < game::kKeyRefEntries; ++i) ASSERT_EQ(Count(i), 1u) << i;
}

// Setting stores the value in the cell and the cell's address in the global pointer. Clearing
// zeroes whichever cell it is given, but drops the pointer only when it names that same cell.
TEST_F(KeyRefTableTest, TheFeedbackCellIsRegisteredUntilItIsCleared) {
  const uint32_t cell = Next(4), other = Next(4);
  game::SetRenderFeedbackCell(cell, 0x40005000);
  EXPECT_EQ(ReadBE<uint32_t>(cell), 0x40005000u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), cell);
  WriteBE<uint32_t>(other, 0x40006000);
  game::ClearRenderFeedbackCell(other);
  EXPECT_EQ(ReadBE<uint32_t>(other), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), cell) << "another cell does not unregister it";
  game::ClearRenderFeedbackCell(cell);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), 0u);
}

// A view made by CreateView; its sets can be given a class table of fakes
// that record their calls.
class ViewTest : public RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
  }
  void TearDown() override {
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  rex::GuestRef<RenderView> View() const { return rex::GuestRef<RenderView>(view_); }
  // The index names the half being filled for the coming frame; the other half is the one
  // rendered.
  uint32_t GameHalf() const { return View()->index; }
  // Gives both sets a class table whose listed slots record their calls.
  void RecordSetCalls(std::initializer_list<uint32_t> slots) {
    // The table starts as a copy of the real one, so slots that are not listed still run the real
    // functions.
    const uint32_t table = Next(4 * game::kQueueSetClassSlots);
    for (uint32_t i = 0; i < game::kQueueSetClassSlots; ++i) {
      WriteBE<uint32_t>(table + 4 * i, ReadBE<uint32_t>(game::kViewFrameClassTable + 4 * i));
    }
    for (uint32_t slot : slots) {
      WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        // The object arrives in r3, which tells the half: set 0 gives "@0", anything else "@1".
        // Slot 7 on the second set is recorded as "7@1".
        calls_.push_back(std::to_string(slot) + (ctx.r3.u32 == uint32_t(View()->sets[0]) ? "@0" : "@1"));
        args_.push_back(ctx.r4.u32);
        // The caller uses this slot's result, so the recorder returns a recognisable value. The
        // other slots leave r3 as it came.
        if (slot == game::kQueueSetGetConfigurationSlot) ctx.r3.u64 = 0x4000C0DE;
      }));
    }
    // A set's first word is its class table, so replacing it redirects the calls made through that
    // set.
    for (uint32_t half = 0; half < 2; ++half) WriteBE<uint32_t>(View()->sets[half], table);
  }
  // Takes the slot that holds the queue's address and gives the bytes of finished packets, headers
  // included. A packet of one word counts as 16.
  uint32_t Written(uint32_t slot) const {
    auto q = rex::GuestRef<game::CommandQueue>(ReadBE<uint32_t>(slot));
    return q->end - q->data;
  }

  uint32_t view_ = 0;
  std::vector<std::string> calls_;
  std::vector<uint32_t> args_;
};

// A new view starts on half 0 with two sets and three layers per half. Layer 0 has no draw context
// or node root, layer 1 draws with the scene's camera context 1, and layer 2 with the view's own
// context.
TEST_F(ViewTest, AViewHasItsLayersQueueSetsAndTables) {
  auto v = View();
  EXPECT_EQ(v->index, 0u);
  EXPECT_EQ(v->pendingKind, game::kNoPendingQueueSet);
  EXPECT_EQ(v->clearColour, 0xFF000000u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), uint32_t(v->feedbackCell));
  const uint32_t scene = v->sceneContext;
  for (uint32_t half = 0; half < 2; ++half) {
    EXPECT_EQ(ReadBE<uint32_t>(v->sets[half]), game::kViewFrameClassTable);
    auto layer0 = rex::GuestRef<game::CommandQueue>(ReadBE<uint32_t>(v->layer0[half]));
    auto layer1 = rex::GuestRef<game::CommandQueue>(ReadBE<uint32_t>(v->layer1[half]));
    auto layer2 = rex::GuestRef<game::CommandQueue>(ReadBE<uint32_t>(v->layer2[half]));
    EXPECT_EQ(layer0->drawContext, 0u);
    EXPECT_EQ(layer0->nodeRoot, 0u);
    EXPECT_EQ(layer1->drawContext, game::GetCameraDrawContext(scene, 1));
    EXPECT_NE(layer1->nodeRoot, 0u);
    EXPECT_EQ(layer2->drawContext, uint32_t(v->drawContext));
    for (auto layer : {layer1, layer2}) {
      // The second word of a draw context is the address of its draw state.
      auto state = rex::GuestRef<game::DrawState>(ReadBE<uint32_t>(layer->drawContext + 4));
      EXPECT_EQ(state->viewport.Width, 1280u);
      EXPECT_EQ(state->viewport.Height, 720u);
    }
  }
  // Destroyed here to look at what is left: v can still be read because the view's memory came
  // from Next and is not released with it.
  game::DestroyView(view_);
  EXPECT_EQ(v->sets[0], 0u);
  EXPECT_EQ(v->layer1[1], 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), 0u);
  EXPECT_EQ(ReadBE<int32_t>(game::kViewNodeRootHolders), 0);
  // TearDown destroys the view again, so a live one has to be back in its place.
  view_ = game::CreateView(view_, 0);
}

TEST_F(ViewTest, QueueSetKindsAndTheSingleQueueSet) {
  // Kinds that have no set give 0 rather than a set of another kind.
  EXPECT_EQ(game::CreateQueueSet(view_, 2), 0u);
  EXPECT_EQ(game::CreateQueueSet(view_, 7), 0u);
  const uint32_t set = game::CreateQueueSet(view_, game::kQueueSetKindSingle);
  ASSERT_NE(set, 0u);
  auto s = rex::GuestRef<game::SingleQueueSet>(set);
  EXPECT_EQ(s->classTable, game::kSingleQueueSetClassTable);
  // Slot 18 of the class table returns the slot of the set's one queue; it is called with the set
  // as its object.
  const uint32_t slot = rex::CallGuest<uint32_t>(rex::Load<uint32_t>(game::kSingleQueueSetClassTable + 4 * 18), set);
  EXPECT_EQ(slot, uint32_t(s->queueSlot));
  EXPECT_EQ(Queue(slot)->drawContext, game::GetCameraDrawContext(View()->sceneContext, 0));
  EXPECT_EQ(game::GetSingleQueueSetBlock(set), set + 20);

  const uint32_t matrix = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, float(i));
  // The matrix becomes one packet of type 56 with a 64-byte payload. Its last float lies 8 + 60
  // bytes into the queue, past the header and fifteen floats.
  game::WriteSingleQueueSetMatrix(set, matrix);
  EXPECT_EQ(ReadBE<uint32_t>(Queue(slot)->data), 56u);
  EXPECT_EQ(ReadBE<uint32_t>(Queue(slot)->data + 4), 64u);
  EXPECT_EQ(ReadBE<float>(Queue(slot)->data + 8 + 60), 15.0f);

  // Records: only into an array that has room for them.
  const uint32_t record = Next(game::kSingleQueueSetRecordBytes);
  WriteBE<uint32_t>(record, 0x1234);
  LogCapture log;
  // The new set has no record array yet, so even record 0 is refused and logged.
  game::StoreSingleQueueSetRecord(set, 0, record);
  EXPECT_TRUE(log.Contains("no room for record 0"));
  // The set takes ownership of this array, so it must come from the allocator the set's destructor
  // gives it back to. With two records, index 1 is the last that fits.
  s->records = console::OperatorNewArray(2 * game::kSingleQueueSetRecordBytes);
  s->recordCount = 2;
  game::StoreSingleQueueSetRecord(set, 1, record);
  EXPECT_EQ(ReadBE<uint32_t>(s->records + game::kSingleQueueSetRecordBytes), 0x1234u);
  log.Clear();
  game::StoreSingleQueueSetRecord(set, 9, record);
  EXPECT_TRUE(log.Contains("no room for record 9"));

  // Read now, because the set that holds this address is gone after the next call.
  const uint32_t records = s->records;
  // Slot 0 destroys the set, and the argument 1 also frees its memory. A block size of 0 then
  // means the heap has no block at that address.
  rex::CallGuest(rex::Load<uint32_t>(game::kSingleQueueSetClassTable), set, 1u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(set), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(records), 0u) << "its records go with it";
}

// Puts one packet in each of the six layers, so the check can tell the half that was emptied from
// the half that was kept. The hand-over moves the index from 0 to 1, empties layers of half 1 and
// leaves those of half 0 for rendering; a second one moves it back.
TEST_F(ViewTest, TheHandOverFlipsTheHalvesAndResetsTheNewGameHalf) {
  auto v = View();
  for (uint32_t half = 0; half < 2; ++half) {
    for (uint32_t slot : {uint32_t(v->layer0[half]), uint32_t(v->layer1[half]), uint32_t(v->layer2[half])}) {
      Packet(slot, 5, {half});
    }
  }
  v->frameWord = 3;
  game::PrepareViewFrame(view_);
  EXPECT_EQ(GameHalf(), 1u);
  for (uint32_t slot : {uint32_t(v->layer0[1]), uint32_t(v->layer1[1]), uint32_t(v->layer2[1])}) {
    EXPECT_EQ(Written(slot), 0u) << "the new game half starts empty";
  }
  for (uint32_t slot : {uint32_t(v->layer0[0]), uint32_t(v->layer1[0]), uint32_t(v->layer2[0])}) {
    EXPECT_EQ(Written(slot), 16u) << "the render half keeps its frame";
  }
  EXPECT_EQ(v->frameWord, 0u);
  game::PrepareViewFrame(view_);
  EXPECT_EQ(GameHalf(), 0u);
}

TEST_F(ViewTest, TheHandOverPassesTheSceneStateToTheNewGameHalfsSet) {
  RecordSetCalls({1, 6, 7, 8});
  auto v = View();
  struct Case {
    uint32_t state;
    std::vector<std::string> calls;
    uint32_t after;
  };
  // After the flip the game half is 1, then 0, then 1.
  const Case cases[] = {
      {0, {"1@1"}, 0},
      {2, {"7@0", "1@0"}, 0},
      {1, {"7@1", "8@0", "6@1", "1@1"}, 3},
      {3, {"1@0"}, 3},
  };
  for (const Case& c : cases) {
    calls_.clear();
    args_.clear();
    v->sceneState = c.state;
    game::PrepareViewFrame(view_);
    EXPECT_EQ(calls_, c.calls) << c.state;
    EXPECT_EQ(v->sceneState, c.after) << c.state;
    if (c.state == 1) {
      // The third call is the one to slot 6, after 7 and 8, and its argument must be what slot 8
      // returned.
      EXPECT_EQ(args_[2], 0x4000C0DEu) << "slot 6 gets the other set's configuration";
    }
  }
}

// The first hand-over lands on half 1 and puts a single queue set there. The second lands on half
// 0 with a kind that makes nothing, so that half is left without a set.
TEST_F(ViewTest, APendingKindReplacesTheNewGameHalfsSetAndAKindThatMakesNoneIsSkipped) {
  auto v = View();
  v->pendingKind = game::kQueueSetKindSingle;
  game::PrepareViewFrame(view_);
  EXPECT_EQ(v->pendingKind, game::kNoPendingQueueSet);
  EXPECT_EQ(ReadBE<uint32_t>(v->sets[1]), game::kSingleQueueSetClassTable);

  LogCapture log;
  v->pendingKind = 5;
  game::PrepareViewFrame(view_);
  EXPECT_EQ(v->sets[0], 0u);
  EXPECT_TRUE(log.Contains("PrepareViewFrame: no queue set of kind 5"));
  // State 1 would fetch the configuration from the other half's set. That is now half 0, which has
  // none, and the next hand-over makes the half without a set the current one.
  v->sceneState = 1;
  game::PrepareViewFrame(view_);  // the other half's set is missing: nothing is called on it
  game::PrepareViewFrame(view_);
  EXPECT_EQ(GameHalf(), 0u);
  // The current half is the one with no set, so the restart has to cope with that as well. The
  // render call then takes set 1, the single queue set.
  game::RestartViewFrameQueues(view_);
  EXPECT_EQ(game::RenderViewQueueSet(view_, 0, 0), 0) << "a single queue set draws no view";
}

// One packet goes into each layer of half 0 and into the set's own queue. A restart empties layers
// 1 and 2 and the set's queue, while layer 0 keeps its 16 bytes.
TEST_F(ViewTest, RestartingTheFrameQueuesKeepsLayer0) {
  auto v = View();
  const uint32_t set_slot = rex::GuestRef<game::ViewFrame>(v->sets[0])->queueSlot;
  for (uint32_t slot : {uint32_t(v->layer0[0]), uint32_t(v->layer1[0]), uint32_t(v->layer2[0]), set_slot}) {
    Packet(slot, 5, {1});
  }
  game::RestartViewFrameQueues(view_);
  EXPECT_EQ(Written(v->layer0[0]), 16u);
  EXPECT_EQ(Written(v->layer1[0]), 0u);
  EXPECT_EQ(Written(v->layer2[0]), 0u);
  EXPECT_EQ(Written(set_slot), 0u);
}

// Setting the option calls slot 9 on the current half and raises skipSync. The first render call
// uses that up and goes straight to slot 21 on the other half; the second calls slot 17 on the
// current half first, as usual.
TEST_F(ViewTest, ASceneOptionSkipsExactlyOneSyncOfTheRenderThread) {
  RecordSetCalls({9, 17, 21});
  game::SetViewSceneOption(view_, 0x66);
  EXPECT_EQ(calls_, std::vector<std::string>{"9@0"});
  EXPECT_EQ(args_, std::vector<uint32_t>{0x66});
  EXPECT_EQ(View()->skipSync, 1u);
  calls_.clear();
  game::RenderViewQueueSet(view_, 1, 0);
  game::RenderViewQueueSet(view_, 1, 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"21@1", "17@0", "21@1"}));
}

// Setting a scene first clears the old one with slot 7 and then hands over the new configuration
// with slot 6. The state left behind, 1 or 2, is what the next PrepareViewFrame uses to bring the
// other half's set into line.
TEST_F(ViewTest, SceneCallsSetTheSceneStateOnTheGameHalf) {
  RecordSetCalls({6, 7});
  const uint32_t configuration = Next(20);
  game::SetViewScene(view_, configuration);
  EXPECT_EQ(View()->sceneState, 1u);
  EXPECT_EQ(calls_, (std::vector<std::string>{"7@0", "6@0"}));
  // The second recorded argument belongs to slot 6; slot 7 was called first.
  EXPECT_EQ(args_[1], configuration);
  calls_.clear();
  game::ClearViewScene(view_);
  EXPECT_EQ(View()->sceneState, 2u);
  EXPECT_EQ(calls_, std::vector<std::string>{"7@0"});
  EXPECT_EQ(game::GetViewStateWord(view_), 0u);
  rex::GuestRef<game::ViewDrawState>(View()->sceneContext)->flagWord = 2;
  EXPECT_EQ(game::GetViewStateWord(view_), 1u);
}

// Each car's light colour (configuration words 83 to 86) is sampled from the
// colour patches of the view's scene under the car's scaled position (x from
// word 4, z from word 6), then blended towards the unit by the view's factor
// (held within 0 to the unit).
TEST_F(ViewTest, AFrameSamplesTheCarsLightColourFromTheScenesColourPatches) {
  // The recorder stands in for the real frame slot, and its calls are counted at the end.
  RecordSetCalls({game::kQueueSetFrameSlot});
  View()->nodeRoot = 0;
  Claim(game::kPathFollowerImageData, game::kPathFollowerImageDataEnd - game::kPathFollowerImageData);
  game::WritePathFollowerImageData();
  WriteBE<float>(game::kFollowerInputScale, 2.0f);
  // The expected values below are written with 1 as the unit, so any other value would make them
  // meaningless.
  ASSERT_EQ(game::ScreenUnit(), 1.0f);

  // A parallelogram over x 4..8, z 0..4, colour (204, 102, 51) at full alpha.
  vk8test::ColourPatchValues patch;
  patch.flags = 1;
  patch.originX = 4;
  patch.edge1X = 4;
  patch.edge2Z = 4;
  for (auto& corner : patch.colours) corner = {204, 102, 51, 255};
  const std::vector<uint8_t> tree = vk8test::ColourPatchTree(-32, -32, 64, 64, {patch});
  const uint32_t block = Next(uint32_t(tree.size()));
  WriteBytes(block, tree.data(), tree.size());
  const uint32_t context = Next(sizeof(game::ResourceContext));
  const uint32_t pair = Next(sizeof(game::SceneTreePair));
  // The patch is reached through a chain: the tree's block is bound to the pair, the pair hangs on
  // the resource context, and the context becomes the draw state's scene in the loop below.
  game::BindSceneTreePair(pair, block, 0);
  rex::GuestRef<game::ResourceContext>(context)->trees = pair;
  const uint32_t draw = View()->sceneContext;
  // The fields are set through the view's scene context, which only helps if the current set
  // refers to the same one.
  ASSERT_EQ(uint32_t(rex::GuestRef<game::QueueSet>(View()->sets[GameHalf()])->sceneContext), draw);
  auto state = rex::GuestRef<game::ViewDrawState>(draw);
  state->blendFactor = 0.5f;

  const uint32_t configuration = Next(4 * 90);
  struct Car {
    const char* what;
    float x, y, z;
    bool onPatch;
  };
  // The scaled position of the first car is (6, 80, 2); taken as (unit, ...)
  // or with y for z it would miss the patch.
  for (const Car& car : {Car{"on the patch", 3, 40, 1, true}, Car{"off it", 0.5f, 40, 1, false}}) {
    state->scene = context;
    // Byte 16 is word 4, so x, y and z go into words 4, 5 and 6.
    PutFloats(configuration + 16, {car.x, car.y, car.z});
    game::UpdateViewFrame(view_, 7, configuration);
    const auto got = GetFloats<4>(configuration + 4 * 83);
    const std::array<float, 4> sampled =
        car.onPatch ? std::array<float, 4>{204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 1} : std::array<float, 4>{1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], sampled[i] * 0.5f + 0.5f, 1e-6f) << car.what << " lane " << i;
  }
  // A factor beyond the unit (the folder's scene value is 6000) is held at
  // the unit: the light colour is the sample itself; below 0 at 0.
  for (const auto& [factor, share] : {std::pair{6000.0f, 1.0f}, std::pair{-2.0f, 0.0f}}) {
    state->blendFactor = factor;
    PutFloats(configuration + 16, {3, 40, 1});
    game::UpdateViewFrame(view_, 7, configuration);
    const auto got = GetFloats<4>(configuration + 4 * 83);
    const float sampled[4] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], sampled[i] * share + (1 - share), 1e-6f) << factor << " lane " << i;
  }
  // Without a scene node the unit is blended.
  state->blendFactor = 0.5f;
  state->scene = 0;
  // Filled with a value no blend gives, so the ones expected next must have been stored by the
  // update.
  PutFloats(configuration + 4 * 83, {-3, -3, -3, -3});
  game::UpdateViewFrame(view_, 7, configuration);
  EXPECT_EQ((GetFloats<4>(configuration + 4 * 83)), (std::array<float, 4>{1, 1, 1, 1}));
  // Two cars, two factors and the update without a scene make five frames, all on half 0 because
  // UpdateViewFrame does not flip the view.
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "10@0"), 5);
}

}  // namespace
