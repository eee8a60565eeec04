// Instance arrays of the fourteen codes (creation, update, reset and release
// orders, the record links) and the scene id table (enlisting, the
// per-frame update and the crossing tests).
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/part_groups.h"
#include "game/scene_objects/rotor_models.h"
#include "scene_objects_test.h"

namespace {

using game::SceneIdStatus;
using vk8test::SceneRecordDraft;

SceneRecordDraft Type(uint16_t type) {
  SceneRecordDraft r;
  r.type = type;
  return r;
}

// Fixture for the instance arrays. It swaps operations in four global class tables for recorders,
// so a test reads the order of calls from calls_. TearDown has to undo the swap, or later tests
// would dispatch into fakes belonging to a finished fixture.
class SceneInstancesTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    table_ = Next(sizeof(game::SceneInstanceTable));
    game::InitSceneInstanceTable(table_);
    environment_ = Next(8);
    // The instance class tables of codes 6, 9, 17 and 21 record their
    // operations while the test runs (Init stores the record, no more).
    static const char* const kNames[] = {"update", "init", "release"};
    // kNames is indexed by slot, so its order must match the class table's: 0 update, 1 init, 2
    // release. One fake per slot is shared by the four tables, which is why a recorded call names
    // a record index and not a type.
    for (uint32_t slot = 0; slot < game::kInstanceSlotCount; ++slot) {
      const uint32_t address = fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t instance = ctx.r3.u32;
        // The init fake still has to do the base initialisation, because the next statement reads
        // the record back from the instance to find its index.
        if (slot == game::kInstanceInitSlot) game::InitBaseInstance(instance, ctx.r4.u32, ctx.r5.u32);
        const uint32_t record = rex::GuestRef<game::SceneInstance>(instance)->record;
        // Init receives the record in r4 and the environment in r5; the other operations receive
        // the environment in r4.
        const uint32_t environment = slot == game::kInstanceInitSlot ? ctx.r5.u32 : ctx.r4.u32;
        calls_.push_back(std::string(kNames[slot]) + " " + std::to_string(Index(record)) +
                         (environment == environment_ ? "" : " (other environment)"));
      });
      for (uint32_t table : {game::AnimatedModelInstanceClassTable(), game::CabinWheelInstanceClassTable(),
                             game::PartGroupInstanceClassTable(), game::RotorModelInstanceClassTable()}) {
        rex::Store<uint32_t>(table + 4 * slot, address);
      }
    }
  }
  void TearDown() override {
    // The release still dispatches through the recording tables, so it comes before they are
    // rewritten. After a test that has already released, the array pointers are 0 and nothing is
    // called.
    game::ReleaseSceneInstances(table_, environment_);
    game::DestroySceneInstanceTable(table_);
    // Put back what the recording replaced.
    game::WriteKeyframeModelClassTables();
    game::WriteCabinWheelClassTables();
    game::WritePartGroupClassTables();
    game::WriteRotorModelClassTables();
    SceneObjectsTest::TearDown();
  }
  // Turns a record address back into its position in the directory loaded last, or -1 if it is not
  // one of that directory's records.
  int Index(uint32_t record) const {
    for (uint32_t i = 0; i < records_; ++i) {
      if (RecordAddress(directory_, i) == record) return int(i);
    }
    return -1;
  }
  uint32_t Load(const std::vector<SceneRecordDraft>& records) {
    // directory_ and records_ must be set before the instances are created: creation runs the init
    // fakes, and they look up each record through Index.
    directory_ = Directory(records, 100);
    records_ = uint32_t(records.size());
    // Link words nobody writes keep this.
    for (uint32_t i = 0; i < records_; ++i) rex::Store<uint32_t>(Links() + 4 * i, 0xDEAD0000 + i);
    game::CreateSceneInstances(table_, directory_, 100, environment_);
    return directory_;
  }
  uint32_t Links() const { return rex::GuestRef<game::SceneRecordDirectory>(directory_)->linkTable; }
  // Pass only codes from kInstanceTableCodes. For others the lookup gives address 0, and the
  // reference would not point at a head.
  rex::GuestRef<game::InstanceArrayHead> Head(uint16_t code) const {
    return rex::GuestRef<game::InstanceArrayHead>(game::GetInstanceArrayHead(table_, code));
  }

  uint32_t table_ = 0, environment_ = 0, directory_ = 0, records_ = 0;
  std::vector<std::string> calls_;
};

TEST_F(SceneInstancesTest, TheTableHasAHeadPerCodeAndAnIdTable) {
  for (uint16_t code : game::kInstanceTableCodes) {
    ASSERT_NE(game::GetInstanceArrayHead(table_, code), 0u) << code;
    EXPECT_EQ(int32_t(Head(code)->count), 0);
    EXPECT_EQ(uint32_t(Head(code)->array), 0u);
  }
  // A record type without an instance array gets 0, so callers can tell it from a code that has an
  // empty array.
  EXPECT_EQ(game::GetInstanceArrayHead(table_, 3), 0u);
  EXPECT_NE(game::GetSceneIdTable(table_), 0u);
}

TEST_F(SceneInstancesTest, ArraysFollowDirectoryOrderAndLinkEachRecordToItsInstance) {
  // Code 21 and 9 instances record through their class tables.
  Load({Type(21), Type(9), Type(21), Type(3), Type(21)});
  // Creation visits code 21 before code 9.
  EXPECT_EQ(calls_, (std::vector<std::string>{"init 0", "init 2", "init 4", "init 1"}));
  auto h21 = Head(21);
  ASSERT_EQ(int32_t(h21->count), 3);
  EXPECT_EQ(ReadBE<uint32_t>(h21->array - 4), 3u);  // the array's element count word
  // The three instances of code 21 belong to records 0, 2 and 4, so instance k pairs with record
  // 2k and its link word lies at byte 8k. The stride is the size of the concrete instance type,
  // not of the SceneInstance base.
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t instance = h21->array + sizeof(game::RotorModelInstance) * k;
    EXPECT_EQ(ReadBE<uint32_t>(Links() + 4 * (2 * k)), instance) << k;
    EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(instance)->record), RecordAddress(directory_, 2 * k));
    EXPECT_EQ(int32_t(rex::GuestRef<game::SceneInstance>(instance)->activationCount), 0);
  }
  // Record 1 is the only one of code 9, so its link is the first element of that array.
  EXPECT_EQ(ReadBE<uint32_t>(Links() + 4), uint32_t(Head(9)->array));
  EXPECT_EQ(ReadBE<uint32_t>(Links() + 12), 0xDEAD0003u);  // code 3 has no array
  EXPECT_EQ(int32_t(Head(5)->count), 0);

  // Update visits 21 (sixth) before 9 (twelfth); release 9 (third) before 21 (ninth).
  calls_.clear();
  // Room for 32 status entries of 12 bytes, the same layout the id table tests fill through Put.
  const uint32_t status = Next(12 * 32);
  game::UpdateSceneInstances(table_, environment_, status, 0.5f);
  EXPECT_EQ(calls_, (std::vector<std::string>{"update 0", "update 2", "update 4", "update 1"}));

  // Reset clears the activation counts (the type's reset) and calls no operation.
  calls_.clear();
  // Nonzero counts are planted first, since creation left them at 0 and a reset that did nothing
  // would otherwise pass.
  for (uint32_t k = 0; k < 3; ++k) rex::GuestRef<game::SceneInstance>(h21->array + sizeof(game::RotorModelInstance) * k)->activationCount = 2;
  game::ResetSceneInstances(table_, environment_);
  EXPECT_TRUE(calls_.empty());
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(int32_t(rex::GuestRef<game::SceneInstance>(h21->array + sizeof(game::RotorModelInstance) * k)->activationCount), 0);

  game::ReleaseSceneInstances(table_, environment_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"release 1", "release 0", "release 2", "release 4"}));
  // After the release each head keeps its count with no array.
  EXPECT_EQ(int32_t(h21->count), 3);
  EXPECT_EQ(uint32_t(h21->array), 0u);
  EXPECT_EQ(int32_t(Head(9)->count), 1);
  calls_.clear();
  // The counts are still 3 and 1 here, so an update that went by the count alone would walk an
  // array at address 0. The null array has to stop it.
  game::UpdateSceneInstances(table_, environment_, status, 0.5f);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(SceneInstancesTest, AnEmptyDirectoryMakesNoArraysAndWritesNoLink) {
  Load({});
  for (uint16_t code : game::kInstanceTableCodes) {
    EXPECT_EQ(int32_t(Head(code)->count), 0);
    EXPECT_EQ(uint32_t(Head(code)->array), 0u);
  }
  EXPECT_TRUE(calls_.empty());
  // A new load sets counts and arrays again.
  Load({Type(17), Type(6)});
  EXPECT_EQ(int32_t(Head(6)->count), 1);
  // Record 1 has code 6 and record 0 code 17: the order of codes decides, not the order in the
  // directory.
  EXPECT_EQ(calls_, (std::vector<std::string>{"init 1", "init 0"}));
}

// --- The id table ------------------------------------------------------------------

class SceneIdTableTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    table_ = Next(sizeof(game::SceneIdTable));
    block_ = Next(12 * 32);
    // The cycle is 1000 long, which the wrap cases below rely on.
    game::InitSceneIdTable(table_, 1000);
  }
  // Writes one 12-byte status into the block only; the table sees it at the next Update. The id is
  // not checked and must be 0 to 31.
  void Put(int32_t id, float position, uint8_t first = 1, float value = 1.0f, int8_t fourth = 0, uint8_t second = 0,
           uint8_t third = 0) {
    auto s = rex::GuestRef<SceneIdStatus>(block_ + 12 * uint32_t(id));
    s->first = first;
    s->second = second;
    s->third = third;
    s->fourth = fourth;
    s->value = value;
    s->position = position;
  }
  void Update() { game::UpdateSceneIdTable(table_, block_); }
  uint32_t Crossed(uint32_t mode, float p) { return game::TestSceneIdCrossing(table_, mode, p); }
  uint32_t table_ = 0, block_ = 0;
};

TEST_F(SceneIdTableTest, NothingIsCrossedUntilTheFirstUpdateAfterAReset) {
  game::SetSceneIdFlag(table_, 4, 1);
  Put(4, 100);
  EXPECT_EQ(Crossed(0, 100), 0u);
  Update();
  // One update is enough: a point equal to the position just taken counts as crossed.
  EXPECT_EQ(Crossed(0, 100), 1u);
  game::ResetSceneIdTable(table_);
  EXPECT_EQ(Crossed(0, 100), 0u);
  // The id is still listed after the reset, so the 0 above comes from the discarded positions and
  // not from an empty list.
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneIdTable>(table_)->listCount), 1u);
}

TEST_F(SceneIdTableTest, CrossingsTakeTheShorterWayAlongTheCycle) {
  game::SetSceneIdFlag(table_, 2, 1);
  struct Case {
    const char* name;
    float from, to, p;
    uint32_t crossed;
  };
  // Both ends count as crossed. From 990 to 10 the way forward is 20 and the way back 980, so the
  // path runs over the cycle's end: 995 and 5 lie on it, 500 does not. From 10 to 990 the same 20
  // are taken backwards, and 2 is crossed.
  const Case cases[] = {
      {"forward between", 100, 200, 150, 1},       {"forward before", 100, 200, 99, 0},
      {"equal to the old position", 100, 200, 100, 1}, {"equal to the new position", 100, 200, 200, 1},
      {"backwards", 200, 100, 150, 1},             {"backwards outside", 200, 100, 250, 0},
      {"wrap: near the end", 990, 10, 995, 1},     {"wrap: near the start", 990, 10, 5, 1},
      {"wrap: the middle", 990, 10, 500, 0},       {"wrap backwards", 10, 990, 2, 1},
      {"standing still at p", 300, 300, 300, 1},
  };
  // Two updates make one movement: the first supplies the old position, the second the new one.
  // Each case runs first with the third byte 0, where mode 4 must refuse even a true crossing,
  // then with it set, where only the geometry decides.
  for (const Case& c : cases) {
    game::ResetSceneIdTable(table_);
    Put(2, c.from);
    Update();
    Put(2, c.to);
    Update();
    EXPECT_EQ(Crossed(4, c.p), 0u) << c.name << ": mode 4 needs the third byte";
    Put(2, c.to, 1, 1.0f, 0, 0, 1);
    game::ResetSceneIdTable(table_);
    Put(2, c.from, 1, 1.0f, 0, 0, 1);
    Update();
    Put(2, c.to, 1, 1.0f, 0, 0, 1);
    Update();
    EXPECT_EQ(Crossed(4, c.p), c.crossed) << c.name;
  }
}

TEST_F(SceneIdTableTest, ModesTestTheStatusOfTheCrossingId) {
  game::SetSceneIdFlag(table_, 1, 1);
  struct Case {
    const char* name;
    uint32_t mode;
    uint8_t first, second, third;
    int8_t fourth;
    float value;
    uint32_t crossed;
  };
  // The movement is 10 to 20 with the point at 15 throughout, so the crossing itself holds and
  // only the status can make a result 0. Mode 1 accepts a value of 0.5 and refuses 0.25. Mode 3
  // accepts a fourth byte of 1 whatever the second byte holds here, but -1 only while the second
  // is 0. Mode 6 is refused with every field nonzero.
  const Case cases[] = {
      {"mode 1", 1, 1, 0, 0, 0, 0.5f, 1},          {"mode 1, first byte 0", 1, 0, 0, 0, 0, 0.5f, 0},
      {"mode 1, value low", 1, 1, 0, 0, 0, 0.25f, 0}, {"mode 2", 2, 3, 0, 0, 0, 0.5f, 1},
      {"mode 2, first byte 2", 2, 2, 0, 0, 0, 0.5f, 0}, {"mode 3, fourth 1", 3, 0, 5, 0, 1, 0, 1},
      {"mode 3, fourth -1", 3, 0, 0, 0, -1, 0, 1}, {"mode 3, fourth -1, second set", 3, 0, 1, 0, -1, 0, 0},
      {"mode 5", 5, 0, 0, 2, 0, 0, 1},             {"mode 6", 6, 9, 9, 9, 1, 9, 0},
      {"mode 0", 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    game::ResetSceneIdTable(table_);
    // Put takes value and fourth ahead of second and third, unlike the field order of Case.
    Put(1, 10, c.first, c.value, c.fourth, c.second, c.third);
    Update();
    Put(1, 20, c.first, c.value, c.fourth, c.second, c.third);
    Update();
    EXPECT_EQ(Crossed(c.mode, 15), c.crossed) << c.name;
  }
}

TEST_F(SceneIdTableTest, AnEmptyListIsNeverValid) {
  // Id 0 has a status but was never flagged, so the list stays empty and no number of updates
  // makes a crossing testable.
  Put(0, 10);
  Update();
  Update();
  EXPECT_EQ(Crossed(0, 10), 0u);
  // The block is still kept for when an id is listed.
  EXPECT_FLOAT_EQ(float(rex::GuestRef<game::SceneIdTable>(table_)->previous[0].position), 10.0f);
}

TEST_F(SceneIdTableTest, ListingKeepsToTheTable) {
  vk8test::LogCapture log;
  game::SetSceneIdFlag(table_, 32, 1);
  game::SetSceneIdFlag(table_, -1, 1);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneIdTable>(table_)->listCount), 0u);
  // Flagging does not look for duplicates: every call adds an entry, so one id can fill all 32
  // places.
  for (int i = 0; i < 32; ++i) game::SetSceneIdFlag(table_, 7, 1);  // listed 32 times
  game::SetSceneIdFlag(table_, 8, 1);                                 // a 33rd listing
  auto t = rex::GuestRef<game::SceneIdTable>(table_);
  EXPECT_EQ(uint32_t(t->listCount), 32u);
  // A refused listing leaves the flag clear too; otherwise the reset below would bring id 8 into
  // the list.
  EXPECT_EQ(uint32_t(t->flags[8]), 0u);
  // A reset lists each flagged id once, in increasing order.
  game::SetSceneIdFlag(table_, 3, 0);
  // The list is rebuilt from the flags, so the 32 entries for id 7 shrink to one. Clearing id 3,
  // which was never flagged, adds nothing.
  game::ResetSceneIdTable(table_);
  EXPECT_EQ(uint32_t(t->listCount), 1u);
  EXPECT_EQ(int32_t(t->list[0]), 7);
  EXPECT_TRUE(log.Contains("is not enlisted"));
}

}  // namespace
