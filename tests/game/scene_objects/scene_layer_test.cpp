// Scene layers: building definitions per record, restarts and window sweeps
// that trigger records, the filter (cycle condition, chance, layer mask),
// the ring (eviction, compaction with cursor rewind), the evaluation and the
// sorted active list, and the entry call.
#include "scene_objects_test.h"

namespace {

using game::SceneLayer;
using game::LayerSlot;
using vk8test::SceneRecordDraft;

SceneRecordDraft Window(int32_t start, int32_t length, uint16_t type = 3) {
  SceneRecordDraft r;
  r.type = type;
  r.window_start = start;
  r.window_length = length;
  return r;
}

class SceneLayerTest : public vk8test::SceneObjectsTest {
 protected:
  void Build(const std::vector<SceneRecordDraft>& records, int32_t cycle_length) {
    directory_ = Directory(records, cycle_length);
    layer_ = Next(sizeof(SceneLayer));
    game::ConstructSceneLayer(layer_);
    game::BuildSceneLayer(layer_, directory_, 0);
    std::vector<uint32_t> addresses;
    for (uint32_t i = 0; i < records.size(); ++i) addresses.push_back(RecordAddress(directory_, i));
    recording_ = std::make_unique<vk8test::RecordingDefinitions>(fakes_, Next(4 * game::kDefinitionSlotCount),
                                                                  addresses);
  }
  void Record() { recording_->Adopt(layer_); }
  rex::GuestRef<SceneLayer> L() const { return rex::GuestRef<SceneLayer>(layer_); }
  uint32_t Definition(int32_t i) const { return rex::Load<uint32_t>(L()->definitions + 4 * uint32_t(i)); }
  rex::GuestRef<LayerSlot> SlotRef(int32_t k) const { return rex::GuestRef<LayerSlot>(L()->slots + 20 * uint32_t(k)); }
  // Record indices of the live slots from the read to the write index.
  std::vector<int32_t> Live() const {
    std::vector<int32_t> out;
    for (int32_t k = L()->readIndex; k != L()->writeIndex; k = (k + 1) % L()->capacity) out.push_back(SlotRef(k)->recordIndex);
    return out;
  }
  // Record indices of the active list, in order.
  std::vector<int32_t> Active() const {
    std::vector<int32_t> out;
    for (uint32_t e = L()->activeList; rex::Load<uint32_t>(e) != 0; e += 8) {
      out.push_back(rex::GuestRef<LayerSlot>(rex::Load<uint32_t>(e))->recordIndex);
    }
    return out;
  }
  bool Done(int32_t i) const { return (rex::Load<uint32_t>(L()->doneBits + 4 * (uint32_t(i) / 32)) >> (i % 32) & 1) != 0; }
  void Step(int32_t cycle, int32_t position, uint32_t flags = 1) {
    game::AdvanceSceneLayer(layer_, 0, Clock(cycle, position), 0x1234, 0, flags);
  }

  uint32_t directory_ = 0, layer_ = 0;
  std::unique_ptr<vk8test::RecordingDefinitions> recording_;
};

TEST_F(SceneLayerTest, BuildMakesADefinitionPerRecordAndAnEndOrder) {
  // Window ends 15, 5 (25 wraps at 20), 15 and 0 (a length of 0 at start 0).
  Build({Window(10, 5), Window(20, 5), Window(5, 10), Window(0, 0)}, 20);
  auto l = L();
  EXPECT_EQ(int32_t(l->capacity), 1024);
  EXPECT_EQ(int32_t(l->recordCount), 4);
  EXPECT_EQ(int32_t(l->cycleLength), 20);
  EXPECT_EQ(int32_t(l->doneWordCount), 1);
  for (int32_t i = 0; i < 4; ++i) {
    auto d = rex::GuestRef<game::SceneDefinition>(Definition(i));
    EXPECT_EQ(uint32_t(d->classTable), game::SceneDefinitionClassTable());
    EXPECT_EQ(int32_t(d->evaluationCount), -1);
    EXPECT_EQ(uint32_t(d->record), RecordAddress(directory_, uint32_t(i)));
  }
  // Largest end first; of the equal ends 15 the higher index first.
  std::vector<int16_t> order;
  for (uint32_t k = 0; k < 4; ++k) order.push_back(rex::Load<int16_t>(l->endOrder + 2 * k));
  EXPECT_EQ(order, (std::vector<int16_t>{2, 0, 1, 3}));
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(rex::Load<uint32_t>(l->activeList), 0u);
  EXPECT_EQ(int32_t(SlotRef(1023)->recordIndex), -1);
  EXPECT_EQ(uint32_t(SlotRef(0)->classTable), game::LayerSlotClassTable());

  game::ReleaseSceneLayer(layer_);
  EXPECT_EQ(uint32_t(l->slots), 0u);
  EXPECT_EQ(uint32_t(l->definitions), 0u);
  EXPECT_EQ(uint32_t(l->activeList), 0u);
  EXPECT_EQ(uint32_t(l->endOrder), 0u);
  EXPECT_EQ(int32_t(l->recordCount), 0);
}

TEST_F(SceneLayerTest, BadDirectoriesGiveEmptyLayers) {
  vk8test::LogCapture log;
  struct Case {
    const char* name;
    int32_t cycle_length;
    int32_t count;  // written over the directory's
  };
  const Case cases[] = {{"cycle length 0", 0, 1}, {"cycle length -5", -5, 1}, {"32768 records", 100, 32768},
                        {"negative count", 100, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t directory = Directory({Window(0, 0)}, c.cycle_length);
    rex::GuestRef<game::SceneRecordDirectory>(directory)->count = c.count;
    const uint32_t layer = Next(sizeof(SceneLayer));
    game::ConstructSceneLayer(layer);
    game::BuildSceneLayer(layer, directory, 0);
    auto l = rex::GuestRef<SceneLayer>(layer);
    EXPECT_EQ(int32_t(l->recordCount), 0);
    EXPECT_EQ(uint32_t(l->slots), 0u);
    EXPECT_EQ(int32_t(l->cycleLength), 1);
    // Steps, restarts and entry calls do nothing on it.
    game::StartSceneLayer(layer, 0, 0, 1);
    game::AdvanceSceneLayer(layer, 0, Clock(0, 0), 0, 0, 1);
    EXPECT_EQ(game::CallSceneEntryMethod(layer, 0, 0, 0, 77, 1), 0u);
  }
  EXPECT_TRUE(log.Contains("scene layer not built"));
}

TEST_F(SceneLayerTest, AnEmptyDirectoryBuildsALayerThatTriggersNothing) {
  Build({}, 100);
  EXPECT_EQ(int32_t(L()->recordCount), 0);
  EXPECT_NE(uint32_t(L()->slots), 0u);
  game::StartSceneLayer(layer_, 0, 10, 1);
  Step(0, 20);
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(rex::Load<uint32_t>(L()->activeList), 0u);
}

TEST_F(SceneLayerTest, RestartTriggersTheRecordsWhoseWindowsHoldThePosition) {
  // At position 30: e = 0, 10 (length exactly e), 11 (outside), 0 with
  // length 0, and one that holds it across the cycle's end (start 90).
  Build({Window(30, 5), Window(20, 10), Window(19, 10), Window(30, 0), Window(25, 0), Window(90, 50)}, 100);
  Record();
  game::StartSceneLayer(layer_, 3, 30, 1);
  EXPECT_EQ(Live(), (std::vector<int32_t>{0, 1, 3, 5}));
  for (int32_t i : {0, 1, 3, 5}) EXPECT_TRUE(Done(i)) << i;
  EXPECT_FALSE(Done(2));
  EXPECT_EQ(int32_t(rex::GuestRef<game::SceneDefinition>(Definition(0))->evaluationCount), -1);
  EXPECT_TRUE(recording_->calls.empty());
  // A second restart evicts the live slots (each definition stopped, newest first).
  game::StartSceneLayer(layer_, 3, 60, 1);
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"stop 5", "stop 3", "stop 1", "stop 0"}));
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(Done(0));
}

TEST_F(SceneLayerTest, SweepTriggersAsThePositionEntersWindowsAndEvaluatesInOrder) {
  Build({Window(10, 10), Window(30, 10), Window(50, 0), Window(70, 5)}, 100);
  Record();
  recording_->values = {{0, 2.0f}, {1, 1.0f}, {2, -1.0f}};
  game::StartSceneLayer(layer_, 0, 5, 1);
  EXPECT_TRUE(Live().empty());
  Step(0, 12);
  EXPECT_EQ(Live(), (std::vector<int32_t>{0}));
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"update 0", "value 0"}));
  EXPECT_EQ(Active(), (std::vector<int32_t>{0}));
  EXPECT_EQ(int32_t(rex::GuestRef<game::SceneDefinition>(Definition(0))->evaluationCount), 0);
  recording_->calls.clear();
  // At 31 record 0's window has closed: it is not evaluated, and stopped
  // by the compaction. Record 1 opens, and record 2 (length 0, a window
  // that never closes) is triggered as soon as the cursor reaches it; its
  // value is below Z, so it is live without an entry.
  Step(0, 19);
  Step(0, 31);
  EXPECT_EQ(Live(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Active(), (std::vector<int32_t>{1}));
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"update 0", "value 0", "update 1", "value 1", "update 2",
                                                          "value 2", "stop 0"}));
  EXPECT_FALSE(Done(0));
  Step(0, 52);
  EXPECT_EQ(Live(), (std::vector<int32_t>{2}));
  EXPECT_EQ(Active(), (std::vector<int32_t>{}));
  EXPECT_EQ(uint32_t(SlotRef(L()->readIndex)->link), 0u);
  // A position that jumps past a whole window does not trigger it.
  Step(0, 99);
  EXPECT_EQ(Live(), (std::vector<int32_t>{2}));
  Step(1, 72);
  EXPECT_EQ(Live(), (std::vector<int32_t>{2, 3}));
  // Around the cycle: record 0 opens again at the next cycle.
  Step(1, 15);
  EXPECT_EQ(Live(), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(Active(), (std::vector<int32_t>{0}));
}

TEST_F(SceneLayerTest, ARecordWhoseLengthIsExactlyTheDistanceStopsTheSweep) {
  // At 20 the first record's e equals its length 10: the forward pass ends
  // there and does not reach the second record, which the backward pass
  // finds instead.
  Build({Window(10, 10), Window(15, 10)}, 100);
  game::StartSceneLayer(layer_, 0, 0, 1);
  Step(0, 20);
  EXPECT_EQ(Live(), (std::vector<int32_t>{1}));
  EXPECT_EQ(int32_t(L()->forwardCursor), 0);
}

TEST_F(SceneLayerTest, FilterTestsCycleChanceAndLayerMask) {
  SceneRecordDraft odd = Window(0, 0);
  odd.Cycle(0);
  SceneRecordDraft never = Window(0, 0);
  never.Chance(0.0f);
  SceneRecordDraft always = Window(0, 0);
  always.Chance(1.0f);
  SceneRecordDraft second_only = Window(0, 0);
  second_only.layer_mask = 0x2;
  SceneRecordDraft extra = Window(0, 0);
  extra.layer_mask = 0x9;
  Build({odd, never, always, second_only, extra}, 100);
  const auto r = [&](uint32_t i) { return RecordAddress(directory_, i); };
  struct Case {
    const char* name;
    uint32_t record;
    int32_t cycle;
    uint32_t flags;
    uint32_t passes;
  };
  const Case cases[] = {
      {"odd cycle", 0, 1, 1, 1},          {"even cycle", 0, 2, 1, 0},
      {"second layer mask", 3, 0, 2, 1},  {"first layer, mode 1", 3, 0, 1, 0},
      {"extra condition met", 4, 0, 9, 1}, {"extra condition missing", 3, 0, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(game::FilterSceneRecord(layer_, r(c.record), c.cycle, c.flags), c.passes) << c.name;
  // The roll: seed x 1664525 + 1013904223, low 15 bits. From seed 0 the
  // first roll is 0x735F: a chance of 0 fails, a scaled 32767 passes every
  // roll, and each test draws one number.
  L()->seed = 0;
  EXPECT_EQ(game::FilterSceneRecord(layer_, r(1), 0, 1), 0u);
  EXPECT_EQ(uint32_t(L()->seed), 1013904223u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(game::FilterSceneRecord(layer_, r(2), 0, 1), 1u);
  // A seed whose next roll is 0 lets a chance of 0 pass.
  uint32_t inverse = 1664525u;  // the multiplier's inverse modulo 2^32 by Newton's steps
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
  const uint32_t zero_roll_seed = (0u - 1013904223u) * inverse;
  ASSERT_EQ((zero_roll_seed * 1664525u + 1013904223u) & 0x7FFF, 0u);
  L()->seed = zero_roll_seed;
  EXPECT_EQ(game::FilterSceneRecord(layer_, r(1), 0, 1), 1u);
}

TEST_F(SceneLayerTest, TheExtraConditionKeepsRecordsWithoutBitThreeFromEveryLayer) {
  SceneRecordDraft plain = Window(0, 0);
  plain.layer_mask = 0x7;
  SceneRecordDraft marked = Window(0, 0);
  marked.layer_mask = 0xF;
  Build({plain, marked}, 100);
  for (uint32_t flags : {9u, 10u, 12u}) {
    game::StartSceneLayer(layer_, 0, 0, flags);
    EXPECT_EQ(Live(), (std::vector<int32_t>{1})) << flags;
  }
}

TEST_F(SceneLayerTest, AFullRingEvictsItsOldestSlot) {
  std::vector<SceneRecordDraft> records;
  for (int32_t i = 0; i < 1024; ++i) records.push_back(Window(i, 0));
  Build(records, 2048);
  Record();
  game::StartSceneLayer(layer_, 0, 5000, 1);
  for (int32_t i = 0; i < 1023; ++i) game::TriggerSceneRecord(layer_, Definition(i), i);
  EXPECT_EQ(Live().size(), 1023u);
  EXPECT_TRUE(recording_->calls.empty());
  game::TriggerSceneRecord(layer_, Definition(1023), 1023);
  const std::vector<int32_t> live = Live();
  ASSERT_EQ(live.size(), 1023u);
  EXPECT_EQ(live.front(), 1);
  EXPECT_EQ(live.back(), 1023);
  EXPECT_FALSE(Done(0));
  EXPECT_TRUE(Done(1023));
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"stop 0"}));
  // The evicted record can be triggered again.
  game::TriggerSceneRecord(layer_, Definition(0), 0);
  EXPECT_EQ(Live().back(), 0);
}

TEST_F(SceneLayerTest, ARecordWithoutADefinitionIsNeverTriggered) {
  vk8test::LogCapture log;
  Build({Window(0, 0), Window(0, 0)}, 100);
  rex::Store<uint32_t>(L()->definitions + 4, 0);
  game::StartSceneLayer(layer_, 0, 0, 1);
  EXPECT_EQ(Live(), (std::vector<int32_t>{0}));
  EXPECT_FALSE(Done(1));
  EXPECT_TRUE(log.Contains("without a definition"));
}

TEST_F(SceneLayerTest, CompactionKeepsLiveSlotsInOrderAndRewindsTheCursors) {
  // Six records opened at once; the ones of length 5 close at 6 and leave
  // gaps in the middle of the ring.
  Build({Window(1, 20), Window(1, 5), Window(1, 20), Window(1, 5), Window(1, 20), Window(1, 5), Window(40, 10)}, 100);
  Record();
  recording_->values = {{0, 3.0f}, {2, 1.0f}, {4, 2.0f}};
  game::StartSceneLayer(layer_, 0, 1, 1);
  EXPECT_EQ(Live(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  recording_->calls.clear();
  Step(0, 7);
  // Live slots keep their trigger order at the newest end of the ring.
  EXPECT_EQ(Live(), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(int32_t(L()->readIndex), 3);
  EXPECT_EQ(int32_t(L()->writeIndex), 6);
  for (int32_t i : {1, 3, 5}) EXPECT_FALSE(Done(i)) << i;
  // Sorted by value; each entry points at its slot's new position.
  EXPECT_EQ(Active(), (std::vector<int32_t>{2, 4, 0}));
  for (uint32_t e = 0; e < 3; ++e) {
    const uint32_t slot = rex::Load<uint32_t>(L()->activeList + 8 * e);
    EXPECT_GE(slot, L()->slots + 20 * 3);
    EXPECT_LT(slot, L()->slots + 20 * 6);
  }
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"update 0", "value 0", "update 2", "value 2", "update 4",
                                                          "value 4", "stop 5", "stop 3", "stop 1"}));
  // The closed records are behind the position now: the forward cursor
  // moves on to the next window ahead (record 6) and not back to them.
  EXPECT_EQ(int32_t(L()->forwardCursor), 6);
}

TEST_F(SceneLayerTest, CompactionRewindsTheCursorsOverRecordsTheyPassed) {
  // Window ends 15, 25, 35 and 65: the end order is 3, 2, 1, 0.
  Build({Window(10, 5), Window(20, 5), Window(30, 5), Window(60, 5)}, 100);
  struct Case {
    const char* name;
    int32_t done;          // a record held by a slot, -1 none
    int32_t length2;       // record 2's window length
    int32_t forward;       // the forward cursor after the rewind from record 3 at 15
    int32_t backward;      // the backward cursor after the rewind from end position 3 at 40
  };
  const Case cases[] = {
      // Records 2 and 1 start ahead of 15 no farther than record 3: the
      // forward cursor comes back to 1; record 0 lies behind. Backwards,
      // the ends 25 and 35 lie nearer behind 40 than record 0's 15.
      {"none held", -1, 5, 1, 1},
      {"record 1 held", 1, 5, 2, 1},
      {"record 2 held", 2, 5, 1, 2},
      {"record 2 never closes", -1, 100, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rex::Store<int32_t>(RecordAddress(directory_, 2) + 12, c.length2);
    rex::Store<uint32_t>(L()->doneBits, c.done < 0 ? 0u : 1u << c.done);
    L()->forwardCursor = 3;
    game::CompactLayerRing(layer_, 100, 15);
    EXPECT_EQ(int32_t(L()->forwardCursor), c.forward);
    L()->backwardCursor = 3;
    game::CompactLayerRing(layer_, 100, 40);
    EXPECT_EQ(int32_t(L()->backwardCursor), c.backward);
  }
}

TEST_F(SceneLayerTest, SortOrdersTheActiveListSmallestFirst) {
  Build({Window(0, 0)}, 100);
  const uint32_t list = L()->activeList;
  const auto fill = [&](std::vector<float> values) {
    for (uint32_t i = 0; i < values.size(); ++i) {
      rex::Store<uint32_t>(list + 8 * i, 0x1000 + i);
      rex::Store<float>(list + 8 * i + 4, values[i]);
    }
  };
  const auto values = [&](uint32_t n) {
    std::vector<std::pair<float, uint32_t>> out;
    for (uint32_t i = 0; i < n; ++i) out.emplace_back(rex::Load<float>(list + 8 * i + 4), rex::Load<uint32_t>(list + 8 * i));
    return out;
  };
  fill({5.0f});
  game::SortActiveList(layer_, 1);
  EXPECT_EQ(values(1), (std::vector<std::pair<float, uint32_t>>{{5.0f, 0x1000}}));
  fill({3.0f, 1.0f});
  game::SortActiveList(layer_, 0);
  EXPECT_EQ(values(2), (std::vector<std::pair<float, uint32_t>>{{3.0f, 0x1000}, {1.0f, 0x1001}}));
  fill({4.0f, 1.0f, 3.0f, 1.0f, 5.0f, 9.0f, 2.0f, 6.0f});
  game::SortActiveList(layer_, 8);
  std::vector<float> sorted;
  for (const auto& [v, slot] : values(8)) sorted.push_back(v);
  EXPECT_EQ(sorted, (std::vector<float>{1, 1, 2, 3, 4, 5, 6, 9}));
  // Each value keeps its slot: the slot words are a permutation that
  // follows the values.
  for (const auto& [v, slot] : values(8)) {
    const float original[] = {4.0f, 1.0f, 3.0f, 1.0f, 5.0f, 9.0f, 2.0f, 6.0f};
    EXPECT_EQ(original[slot - 0x1000], v);
  }
  // Equal values: the heap sort's order (the later of two equal entries ends first).
  fill({2.0f, 2.0f, 2.0f});
  game::SortActiveList(layer_, 3);
  EXPECT_EQ(values(3), (std::vector<std::pair<float, uint32_t>>{{2.0f, 0x1001}, {2.0f, 0x1002}, {2.0f, 0x1000}}));
}

TEST_F(SceneLayerTest, TheEntryCallDrawsTheDefinitionOfTheNthEntry) {
  Build({Window(0, 0, 3), Window(0, 0, 8), Window(0, 0, 31), Window(0, 0, 37), Window(0, 0, 65535)}, 100);
  game::StartSceneLayer(layer_, 0, 0, 1);
  Step(0, 0);
  // Base definitions: every one is listed (value Z) and passes the draw value on.
  ASSERT_EQ(Active().size(), 5u);
  for (uint32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneDefinition>(Definition(int32_t(n)))->classTable),
              game::SceneDefinitionClassTable());
    EXPECT_EQ(game::CallSceneEntryMethod(layer_, n, 0x11, 0x22, 1000 + n, 1), 1000 + n);
  }
  Record();
  EXPECT_EQ(game::CallSceneEntryMethod(layer_, 0, 0x11, 0x22, 40, 1), 41u);
  EXPECT_EQ(recording_->calls.size(), 1u);
  // Enable 0 passes the draw value without touching the list.
  EXPECT_EQ(game::CallSceneEntryMethod(layer_, 0, 0x11, 0x22, 40, 0x100), 40u);
  EXPECT_EQ(recording_->calls.size(), 1u);
  // A detached definition draws nothing and gives 0.
  game::DetachSlotDefinition(rex::Load<uint32_t>(L()->activeList));
  EXPECT_EQ(game::CallSceneEntryMethod(layer_, 0, 0x11, 0x22, 40, 1), 0u);
}

}  // namespace
