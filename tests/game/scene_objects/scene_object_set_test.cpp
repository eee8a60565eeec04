// The scene object set: the description check and binding, load and
// unload, the per-frame update with the stamp, resets and the layer pair
// steps; the stamped position table and the type 7 position reporters.
#include <algorithm>
#include <memory>

#include "console/heap.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/scene_objects/stamped_positions.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using game::SceneObjectSet;
using vk8test::SceneRecordDraft;

SceneRecordDraft Draft(uint16_t type, int32_t start, int32_t length, uint16_t mask = 0x7) {
  SceneRecordDraft r;
  r.type = type;
  r.window_start = start;
  r.window_length = length;
  r.layer_mask = mask;
  return r;
}

class SceneObjectSetTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    Claim(game::kStampedPositionTable, sizeof(game::StampedPositionTable));
    Claim(game::ReporterEntryMap, game::kStampedImageDataEnd - game::ReporterEntryMap);
    game::WriteStampedPositionImageData();
    game::WriteStampedPositionClassTables();
    vk8test::InstallRoutines(&game::RegisterStampedPositionRoutines);
    set_ = Next(sizeof(SceneObjectSet));
    game::CreateSceneObjectSet(set_);
    environment_ = Next(8);
    WriteBE<uint32_t>(environment_, 0x40F00000);  // a resource context (only its address is used)
    WriteBE<uint32_t>(environment_ + 4, 0x1234);
    status_ = Next(game::kSceneIdStatusBlockBytes);
    movie_layer_ = Next(sizeof(game::MovieLayer));
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>(movie_layer_);
  }
  void TearDown() override {
    game::UnloadSceneObjectSet(set_);
    game::DestroySceneObjectSet(set_);
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }
  // The description in a heap block of its own size.
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    WriteBytes(block, bytes.data(), bytes.size());
    return block;
  }
  uint32_t Load(const std::vector<SceneRecordDraft>& records, int32_t cycle_length = 1000) {
    description_ = Place(vk8test::SceneDescriptionBytes(records));
    return game::LoadSceneObjectSet(set_, description_, cycle_length, environment_);
  }
  rex::GuestRef<SceneObjectSet> S() const { return rex::GuestRef<SceneObjectSet>(set_); }
  rex::GuestRef<game::SceneLayer> Layer(uint32_t i) const {
    return rex::GuestRef<game::SceneLayer>(S()->layers + i * game::kSceneLayerBytes);
  }
  std::vector<int32_t> Live(uint32_t i) const {
    std::vector<int32_t> out;
    auto l = Layer(i);
    for (int32_t k = l->readIndex; k != l->writeIndex; k = (k + 1) % l->capacity) {
      out.push_back(rex::Load<int32_t>(l->slots + 20 * uint32_t(k) + 4));
    }
    return out;
  }
  void Update(uint32_t paused = 0, float step = 1.0f / 60) { game::UpdateSceneObjectSet(set_, paused, status_, step); }

  std::vector<std::string> TakeMovieCalls() {
    std::vector<std::string> out = std::move(recorder_->movie);
    recorder_->movie.clear();
    return out;
  }

  uint32_t set_ = 0, environment_ = 0, status_ = 0, movie_layer_ = 0;
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

TEST_F(SceneObjectSetTest, ANullDescriptionLeavesTheSetUnloadedAndInert) {
  EXPECT_EQ(game::LoadSceneObjectSet(set_, 0, 100, environment_), 0u);
  EXPECT_EQ(uint32_t(S()->loaded), 0u);
  Update();
  game::ResetSceneObjectSet(set_, 1, 0, 0);
  game::RestartSceneLayerPair(set_, 0, Clock(0, 5), 0);
  game::UnloadSceneObjectSet(set_);
  EXPECT_EQ(uint32_t(S()->frameCounter), 0u);
  EXPECT_EQ(uint32_t(S()->restartRequests[0]), 0u);
}

TEST_F(SceneObjectSetTest, LoadingBuildsInstancesAndEightLayersAndLogsTheCounts) {
  vk8test::LogCapture log;
  ASSERT_EQ(Load({Draft(7, 0, 10), Draft(3, 5, 0), Draft(7, 20, 10), Draft(0, 1, 1)}), 1u);
  EXPECT_EQ(uint32_t(S()->loaded), 1u);
  EXPECT_EQ(uint32_t(S()->environment.pathFollowers), 0x1234u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(int32_t(Layer(i)->recordCount), 4) << i;
  auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(S()->instanceTable, 7));
  EXPECT_EQ(int32_t(head->count), 2);
  EXPECT_TRUE(log.Contains("scene objects loaded: 4 records, 2 instances"));
  // The description's offsets are left as they are.
  EXPECT_EQ(ReadBE<uint32_t>(description_ + 16), 32u);
  // A second load of the same block (after an unload) binds it the same way.
  game::UnloadSceneObjectSet(set_);
  EXPECT_EQ(uint32_t(S()->loaded), 0u);
  EXPECT_EQ(int32_t(Layer(0)->recordCount), 0);
  ASSERT_EQ(game::LoadSceneObjectSet(set_, description_, 1000, environment_), 1u);
  auto d = rex::GuestRef<game::SceneRecordDirectory>(S()->directory);
  EXPECT_EQ(ReadBE<uint32_t>(d->recordTable), description_ + 32);
  // A load on a loaded set lets the first go.
  ASSERT_EQ(game::LoadSceneObjectSet(set_, description_, 1000, environment_), 1u);
  EXPECT_EQ(int32_t(head->count), 2);
}

TEST_F(SceneObjectSetTest, ADescriptionWithNoRecordsLoads) {
  ASSERT_EQ(Load({}), 1u);
  game::ResetSceneObjectSet(set_, 1, 0, 0);
  game::RestartSceneLayerPair(set_, 0, Clock(0, 0), 0);
  EXPECT_TRUE(Live(0).empty());
}

TEST_F(SceneObjectSetTest, BadDescriptionsAreRefusedAndNothingIsWritten) {
  vk8test::LogCapture log;
  const std::vector<uint8_t> good = vk8test::SceneDescriptionBytes({Draft(3, 0, 10, 0), Draft(3, 5, 10, 8)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t cycle_length;
    const char* fault;
  };
  std::vector<Case> cases;
  cases.push_back({"cycle length 0", good, 0, "cycle length 0"});
  auto cut = good;
  cut.resize(cut.size() - 20);  // past the heap block's rounding
  cases.push_back({"last record cut", cut, 100, "record 1: outside the block"});
  auto many = good;
  many[4] = 0x00, many[5] = 0x00, many[6] = 0x80, many[7] = 0x00;  // 32768 records
  cases.push_back({"too many records", many, 100, "32768 records"});
  auto table = good;
  table[7] = 200;  // an offset table past the block
  cases.push_back({"offset table cut", table, 100, "offset table is cut short"});
  auto onto_table = good;
  onto_table[23] = 12;  // record 1 at offset 12: over the offset table
  cases.push_back({"record over the offset table", onto_table, 100, "record 1: overlaps the offset table"});
  auto overlapping = good;
  overlapping[23] = uint8_t(overlapping[19] + 8);  // record 1 inside record 0
  cases.push_back({"records overlap", overlapping, 100, "overlap"});
  SceneRecordDraft frames5 = Draft(5, 0, 10);
  frames5.Field(0x40000, {0});
  cases.push_back({"type 5 without frames", vk8test::SceneDescriptionBytes({frames5}), 100, "frame count (1 or more)"});
  SceneRecordDraft frames34 = Draft(34, 0, 10);
  frames34.Field(0x40000, {2});
  cases.push_back({"type 34 without a key time", vk8test::SceneDescriptionBytes({frames34}), 100, "key time"});
  cases.push_back({"type 10 without its follower kind", vk8test::SceneDescriptionBytes({Draft(10, 0, 10)}), 100,
                   "follower kind"});
  // What types 6, 9, 16, 17, 18, 19, 21, 33 and 35 would otherwise read unchecked.
  const auto with = [](uint16_t type, std::vector<std::pair<uint32_t, std::vector<uint32_t>>> fields) {
    SceneRecordDraft r = Draft(type, 0, 10);
    for (auto& [mask, words] : fields) r.Field(mask, std::move(words));
    return vk8test::SceneDescriptionBytes({Draft(3, 0, 10), r});
  };
  cases.push_back({"type 16 without durations", with(16, {}), 100, "record 1: no segment durations"});
  cases.push_back({"type 16 with a duration of 0", with(16, {{0x3800, {1, 3, 0, 3}}}), 100, "segment duration 2 (1 or more)"});
  cases.push_back({"type 16 with a negative duration", with(16, {{0x3800, {uint32_t(-2)}}}), 100, "segment duration 0"});
  cases.push_back({"type 18 with three parameters", with(18, {{0xE00000, {8, 100, 10}}}), 100, "flash parameters (4)"});
  cases.push_back({"type 18 with 4097 points", with(18, {{0xE00000, {4097, 100, 10, 10}}}), 100, "flash point count 4097"});
  cases.push_back({"type 18 with -1 points", with(18, {{0xE00000, {uint32_t(-1), 100, 10, 10}}}), 100,
                   "flash point count -1"});
  cases.push_back({"type 19 with fewer key times than levels", with(19, {{0x700, {10}}, {0xE00000, {200, 0}}}), 100,
                   "fewer key times than key levels"});
  cases.push_back({"type 35 with six parameters", with(35, {{0xE00000, {1, 2, 3, 4, 5, 6}}}), 100, "emitter parameters (7)"});
  cases.push_back({"type 33 with three parameters", with(33, {{0xE00000, {1, 2, 3}}}), 100, "emitter parameters (4)"});
  cases.push_back({"type 6 without its animation", with(6, {{0x3800, {0}}}), 100, "animation number"});
  cases.push_back({"type 6 without its play mode", with(6, {{0xE0, {0}}}), 100, "play mode"});
  cases.push_back({"type 9 with one parameter", with(9, {{0xE00000, {5}}, {0x1C000, {1, 2, 3, 4, 5}}}), 100,
                   "wheel parameters (2)"});
  cases.push_back({"type 9 with four models", with(9, {{0xE00000, {5, 60}}, {0x1C000, {1, 2, 3, 4}}}), 100, "wheel models (5)"});
  cases.push_back({"type 9 with period 0", with(9, {{0xE00000, {5, 0}}, {0x1C000, {1, 2, 3, 4, 5}}}), 100, "wheel period 0"});
  cases.push_back({"type 17 with three parameters", with(17, {{0x40000, {3}}, {0xE00000, {1, 2, 3}}}), 100,
                   "group parameters (4)"});
  cases.push_back({"type 17 with N 1", with(17, {{0x40000, {1}}, {0xE00000, {1, 2, 3, 4}}}), 100, "sequence length 1"});
  cases.push_back({"type 17 without N", with(17, {{0xE00000, {1, 2, 3, 4}}}), 100, "sequence length 0"});
  cases.push_back({"type 17 with 1025 parts", with(17, {{0x40000, {3}}, {0xE00000, {1, 1025, 3, 4}}}), 100, "part count 1025"});
  cases.push_back({"type 17 with -1 parts", with(17, {{0x40000, {3}}, {0xE00000, {1, uint32_t(-1), 3, 4}}}), 100,
                   "part count -1"});
  cases.push_back({"type 21 with mount 8", with(21, {{0x1C000, {1, 2}}, {0xE00000, {0, 8}}}), 100, "mount 8 (0 to 7)"});
  cases.push_back({"type 21 with mount -1", with(21, {{0xE00000, {uint32_t(-1)}}}), 100, "mount -1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t block = Place(c.bytes);
    EXPECT_EQ(game::LoadSceneObjectSet(set_, block, c.cycle_length, environment_), 0u);
    EXPECT_EQ(uint32_t(S()->loaded), 0u);
    EXPECT_EQ(std::memcmp(rex::GuestToHost(block), c.bytes.data(), c.bytes.size()), 0) << "nothing written";
    EXPECT_TRUE(log.Contains(c.fault));
  }
  // The least records of those types that hold what they read load.
  for (const auto& bytes : {with(16, {{0x3800, {1}}}), with(18, {{0xE00000, {0, 1, 0, 0}}}),
                            with(18, {{0xE00000, {4096, 1, 0, 0}}}), with(19, {{0x700, {10, 20}}, {0xE00000, {200}}}),
                            with(35, {{0xE00000, {1, 2, 3, 4, 5, 6, 7}}}), with(33, {{0xE00000, {1, 2, 3, 4}}}),
                            with(6, {{0xE0, {0}}, {0x3800, {0}}}), with(9, {{0xE00000, {5, uint32_t(-1)}}, {0x1C000, {1, 2, 3, 4, 5}}}),
                            with(17, {{0x40000, {2}}, {0xE00000, {1, 1024, 3, 4}}}), with(17, {{0x40000, {2}}, {0xE00000, {1, 0, 3, 4}}}),
                            with(21, {{0xE00000, {0, 7, 99}}}), with(21, {})}) {
    EXPECT_EQ(game::LoadSceneObjectSet(set_, Place(bytes), 100, environment_), 1u);
    game::UnloadSceneObjectSet(set_);
  }
  // The good one loads, and a mask of 0 or 8 gets bit 0 in place.
  const uint32_t block = Place(good);
  ASSERT_EQ(game::LoadSceneObjectSet(set_, block, 100, environment_), 1u);
  EXPECT_EQ(ReadBE<uint16_t>(block + ReadBE<uint32_t>(block + 16) + 2), 1u);
  EXPECT_EQ(ReadBE<uint16_t>(block + ReadBE<uint32_t>(block + 20) + 2), 9u);
}

TEST_F(SceneObjectSetTest, AResetRestartsBothLayersOfAPairAtItsFirstStep) {
  // Mask 8 becomes 9: first layers in layer mode 1 only.
  ASSERT_EQ(Load({Draft(3, 0, 100, 0x3), Draft(3, 0, 100, 0x8), Draft(3, 50, 10, 0x2)}, 1000), 1u);
  game::ResetSceneObjectSet(set_, 1, 77, 0);
  EXPECT_EQ(uint32_t(S()->restartRequests[2]), 1u);
  game::RestartSceneLayerPair(set_, 2, Clock(3, 10), 0);
  EXPECT_EQ(uint32_t(S()->restartRequests[2]), 0u);
  EXPECT_EQ(int32_t(S()->pairCycles[2]), 3);
  EXPECT_EQ(int32_t(S()->pairPositions[2]), 10);
  EXPECT_EQ(Live(4), (std::vector<int32_t>{0, 1}));  // pair 2's first layer (flags 1)
  EXPECT_EQ(Live(5), (std::vector<int32_t>{0}));     // its second layer (flags 2)
  // Later steps advance only the chosen layer.
  game::RestartSceneLayerPair(set_, 2, Clock(3, 55), 1);
  EXPECT_EQ(Live(4), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Live(5), (std::vector<int32_t>{0, 2}));
  // Position -1 restarts at the stored cycle and position.
  game::AccessSceneLayerPair(set_, 2, 9, -1, 1);
  EXPECT_EQ(Live(5), (std::vector<int32_t>{0}));
  EXPECT_EQ(int32_t(S()->pairPositions[2]), 10);
  // Layer mode 2 with the extra condition: first layers need bits 2 and 3.
  game::ResetSceneObjectSet(set_, 2, 0, 1);
  EXPECT_EQ(game::SceneLayerFlags(set_, 0), 12u);
  EXPECT_EQ(game::SceneLayerFlags(set_, 1), 10u);
  game::RestartSceneLayerPair(set_, 0, Clock(0, 10), 0);
  EXPECT_TRUE(Live(0).empty());
  game::ClearSceneObjectSetFlags(set_);
  EXPECT_EQ(game::SceneLayerFlags(set_, 0), 4u);
}

TEST_F(SceneObjectSetTest, UpdatesCountFramesAndStampTheTableUnlessPaused) {
  ASSERT_EQ(Load({Draft(3, 0, 0)}), 1u);
  Update();
  Update();
  EXPECT_EQ(uint32_t(S()->frameCounter), 2u);
  EXPECT_EQ(ReadBE<int32_t>(game::kStampedPositionTable), 2);
  Update(1);
  EXPECT_EQ(uint32_t(S()->frameCounter), 2u);
  game::ResetSceneObjectSet(set_, 1, 0, 0);
  EXPECT_EQ(uint32_t(S()->frameCounter), 0u);
  // Pair 0's restart clears the stamp; another pair's does not.
  Update();
  game::RestartSceneLayerPair(set_, 1, Clock(0, 0), 0);
  EXPECT_EQ(ReadBE<int32_t>(game::kStampedPositionTable), 1);
  game::RestartSceneLayerPair(set_, 0, Clock(0, 0), 0);
  EXPECT_EQ(ReadBE<int32_t>(game::kStampedPositionTable), 0);
}

TEST_F(SceneObjectSetTest, EnlistingWorksLoadedOrNot) {
  game::EnlistSceneId(set_, 3, 1);
  auto ids = rex::GuestRef<game::SceneIdTable>(game::GetSceneIdTable(S()->instanceTable));
  EXPECT_EQ(uint32_t(ids->flags[3]), 1u);
  EXPECT_EQ(uint32_t(ids->listCount), 1u);
}

TEST_F(SceneObjectSetTest, AStepTriggersTheModelTypesWhichDrawAndTheSetDrivesTheMovie) {
  using Calls = std::vector<std::string>;
  SceneRecordDraft flipbook = Draft(5, 0, 100);
  flipbook.model = 30;
  flipbook.Field(0x40000, {4});
  SceneRecordDraft triggered = Draft(34, 0, 100);
  triggered.model = 40;
  triggered.Field(0x40000, {3}).Field(0x3800, {0, 2}).Field(0x700, {50});  // waiting at frame 2
  SceneRecordDraft placed = Draft(0, 0, 100), facing = Draft(2, 0, 100);
  placed.model = 10;
  facing.model = 20;
  vk8test::LogCapture log;
  ASSERT_EQ(Load({placed, facing, flipbook, Draft(7, 0, 100), triggered, Draft(36, 0, 100)}), 1u);
  EXPECT_TRUE(log.Contains("scene objects loaded: 6 records, 4 instances"));
  EXPECT_EQ(TakeMovieCalls(), (Calls{"open 6", "loop 1", "stop"}));
  game::ResetSceneObjectSet(set_, 1, 0, 0);
  // Pair 0's restart resets the movie; the step takes up the type 36
  // record, which plays it.
  game::RestartSceneLayerPair(set_, 0, Clock(0, 5), 0);
  EXPECT_EQ(TakeMovieCalls(), (Calls{"stop", "play"}));
  EXPECT_EQ(Live(0).size(), 6u);
  // Every listed entry is drawn: the four model types draw their models
  // (the flipbooks the frames their first update published).
  const uint32_t layer = S()->layers;
  for (uint32_t n = 0; n < 6; ++n) game::CallSceneEntryMethod(layer, n, 0x40F00000, Clock(0, 5), 7, 1);
  std::vector<uint32_t> models;
  for (const auto& d : recorder_->draws) models.push_back(d.model);
  std::sort(models.begin(), models.end());
  EXPECT_EQ(models, (std::vector<uint32_t>{10, 20, 30, 42}));
  // Paused and unpaused updates step the movie; unloading releases it.
  Update(1);
  EXPECT_EQ(TakeMovieCalls(), (Calls{"pause 1", "texture 2", "texture 1", "texture 0", "queue 0 4 8"}));
  Update(0);
  EXPECT_EQ(TakeMovieCalls(), (Calls{"pause 0", "texture 2", "texture 1", "texture 0", "queue 0 4 8"}));
  // Unloading closes the movie layer and then, as the type 36 instance is
  // released, stops it (a movie left paused would never be deleted and
  // its slot never given back); the player lets the layer go.
  game::UnloadSceneObjectSet(set_);
  EXPECT_EQ(TakeMovieCalls(), (Calls{"release", "stop"}));
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneMoviePlayer>(game::kSceneMoviePlayer)->layer), 0u);
}

// --- The stamped position table ---------------------------------------------------------

TEST_F(SceneObjectSetTest, StampedEntriesCarryTheirChangeAndGoStale) {
  const uint32_t t = game::kStampedPositionTable;
  game::ResetStampedPositionTable(t);
  for (int32_t n : {0, 40, 73}) EXPECT_EQ(game::GetStampedEntry(t, n), 0u) << n;
  auto table = rex::GuestRef<game::StampedPositionTable>(t);
  const auto change = [&](int32_t n) {
    return std::array<float, 3>{table->entries[n].change[0], table->entries[n].change[1], table->entries[n].change[2]};
  };
  // First write: change Z (the reset stamp is stale); then the stamp moves on.
  game::WriteStampedPosition(t, 5, 1, 2, 3);
  EXPECT_EQ(change(5), (std::array<float, 3>{0, 0, 0}));
  table->stamp = 1;
  EXPECT_NE(game::GetStampedEntry(t, 5), 0u);
  game::WriteStampedPosition(t, 5, 4, 6, 3);
  EXPECT_EQ(change(5), (std::array<float, 3>{3, 4, 0}));
  EXPECT_EQ(float(table->entries[5].position[0]), 4.0f);
  // Twice within one update: the difference of the two writes.
  game::WriteStampedPosition(t, 5, 5, 6, 3);
  EXPECT_EQ(change(5), (std::array<float, 3>{1, 0, 0}));
  // Written during update f - 2 but not f - 1: null after f - 1.
  table->stamp = 2;
  EXPECT_NE(game::GetStampedEntry(t, 5), 0u);
  table->stamp = 3;
  EXPECT_EQ(game::GetStampedEntry(t, 5), 0u);
  game::WriteStampedPosition(t, 5, 7, 7, 7);
  EXPECT_EQ(change(5), (std::array<float, 3>{0, 0, 0})) << "stale: no change";
  // Entries outside 0-73 are refused.
  game::WriteStampedPosition(t, 74, 1, 1, 1);
  game::WriteStampedPosition(t, -1, 1, 1, 1);
  EXPECT_EQ(game::GetStampedEntry(t, 74), 0u);
  EXPECT_EQ(game::GetStampedEntry(t, -1), 0u);
}

TEST_F(SceneObjectSetTest, PositionReportersWriteWhileALayerHoldsTheirRecord) {
  struct Case {
    const char* name;
    std::vector<uint32_t> parameters;  // slot, delay
    int32_t entry;                     // written entry, -1 none
    int32_t first_write;               // the update (from 1) of the first write
  };
  const Case cases[] = {
      {"slot 2, no delay", {2}, 0, 1},
      {"slot 6, delay of two frames", {6, 2}, 0, 2},
      {"slot 7: none", {7}, -1, 0},
      {"no parameters", {}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRecordDraft reporter = Draft(7, 0, 0);
    reporter.position[0] = 10;
    reporter.position[1] = 20;
    reporter.position[2] = 30;
    if (!c.parameters.empty()) reporter.Field(0xE00000, c.parameters);
    ASSERT_EQ(Load({reporter}), 1u);
    const int32_t entry = c.parameters.empty() || c.parameters[0] > 6
                              ? -1
                              : ReadBE<int32_t>(game::ReporterEntryMap + 4 * c.parameters[0]);
    auto head = rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(S()->instanceTable, 7));
    auto instance = rex::GuestRef<game::PositionReporterInstance>(head->array);
    EXPECT_EQ(int32_t(instance->entryNumber), entry);
    // Held: the first evaluation raises the activation count.
    game::ResetSceneObjectSet(set_, 1, 0, 0);
    game::RestartSceneLayerPair(set_, 0, Clock(0, 0), 0);
    EXPECT_EQ(int32_t(instance->base.activationCount), 1);
    // Steps of exactly the delay unit: the delay passes after two updates.
    const float step = -ReadBE<float>(game::kReporterDelayUnit);
    for (int32_t u = 1; u <= 4; ++u) {
      Update(0, step);
      if (entry < 0) continue;
      const bool written = u >= c.first_write;
      EXPECT_EQ(game::GetStampedEntry(game::kStampedPositionTable, entry) != 0, written) << "update " << u;
    }
    if (entry >= 0) {
      auto e = rex::GuestRef<game::StampedPositionEntry>(game::GetStampedEntry(game::kStampedPositionTable, entry));
      EXPECT_EQ(float(e->position[2]), 30.0f);
    }
    // The pair's restart evicts the slot: the definition stops and the count falls.
    game::AccessSceneLayerPair(set_, 0, 0, 500, 0);
    EXPECT_EQ(int32_t(instance->base.activationCount), 0);
    // Not held by a layer: nothing more is written, and the entry goes stale.
    Update(0, step);
    Update(0, step);
    if (entry >= 0) {
      EXPECT_EQ(game::GetStampedEntry(game::kStampedPositionTable, entry), 0u);
    }
    game::UnloadSceneObjectSet(set_);
  }
}

}  // namespace
