// Scene record fields: the descriptor table built before main, the field
// lookup in table order, rotation and scale with their defaults, the cycle
// condition and the check that a record lies inside its block.
#include "scene_objects_test.h"

namespace {

using vk8test::SceneRecordDraft;

class SceneRecordsTest : public vk8test::SceneObjectsTest {
 protected:
  uint32_t Place(const SceneRecordDraft& spec) {
    const std::vector<uint8_t> bytes = vk8test::SceneRecordBytes(spec);
    const uint32_t at = Next(uint32_t(bytes.size()) + 16);
    WriteBytes(at, bytes.data(), bytes.size());
    return at;
  }
};

TEST_F(SceneRecordsTest, StartUpFillsTheDescriptorsAndFindsTheEndAtDescriptorFourteen) {
  using game::FlagFieldDescriptor;
  EXPECT_EQ(ReadBE<uint32_t>(game::FlagFieldDescriptorEnd), game::FlagFieldDescriptorTable + 14 * 60);
  // Masks, shifts and element sizes as the lookup reads them, descriptor by descriptor.
  const uint32_t masks[14] = {0x1, 0x2, 0x4, 0x8, 0x10, 0xE0, 0x700, 0x3800, 0x1C000, 0x20000, 0x40000, 0x80000,
                              0x100000, 0xE00000};
  for (uint32_t i = 0; i < 14; ++i) {
    auto d = rex::GuestRef<FlagFieldDescriptor>(game::FlagFieldDescriptorTable + 60 * i);
    SCOPED_TRACE(i);
    EXPECT_EQ(uint32_t(d->mask), masks[i]);
    EXPECT_EQ(uint32_t(d->shift), uint32_t(std::countr_zero(masks[i])));
    EXPECT_EQ(uint32_t(d->elementWords), i < 2 ? 3u : 1u);
    EXPECT_EQ(int32_t(d->code), int32_t(i));
  }
  EXPECT_EQ(int32_t(rex::GuestRef<FlagFieldDescriptor>(game::FlagFieldDescriptorTable + 60 * 14)->code), -1);
  // Descriptors 15 to 31 are cleared, even when something was there.
  WriteBE<uint32_t>(game::FlagFieldDescriptorTable + 60 * 20 + 48, 0xFFFF);
  game::InitFieldDescriptorTable();
  EXPECT_EQ(ReadBE<uint32_t>(game::FlagFieldDescriptorTable + 60 * 20 + 48), 0u);
}

TEST_F(SceneRecordsTest, TheEndSearchStopsAfterTheTable) {
  // No negative code: the search ends after the 32 descriptors, whose
  // cleared masks add nothing to a lookup.
  WriteBE<int32_t>(game::FlagFieldDescriptorTable + 60 * 14, 14);
  game::RecordFieldTableEnd();
  EXPECT_EQ(ReadBE<uint32_t>(game::FlagFieldDescriptorEnd), game::FlagFieldDescriptorTable + 32 * 60);
  const uint32_t r = Place(SceneRecordDraft{}.Scale(2, 3, 4).Chance(0.25f));
  EXPECT_EQ(game::FindRecordField(r, 0x20000, 0), r + 44);
  // An end at the table's start is an empty table: nothing is found.
  WriteBE<uint32_t>(game::FlagFieldDescriptorEnd, game::FlagFieldDescriptorTable);
  EXPECT_EQ(game::FindRecordField(r, 0x2, 0), 0u);
}

TEST_F(SceneRecordsTest, LookupsWalkTheFieldsInTableOrder) {
  struct Case {
    const char* name;
    SceneRecordDraft spec;
    uint32_t bit;
    int32_t n;
    int32_t offset;  // from the record, -1 none
  };
  const std::vector<Case> cases = {
      {"no bits: rotation", SceneRecordDraft{}, 0x1, 0, -1},
      {"no bits: chance", SceneRecordDraft{}, 0x20000, 0, -1},
      {"only scale: first", SceneRecordDraft{}.Scale(1, 2, 3), 0x2, 0, 32},
      {"scale after rotation", SceneRecordDraft{}.Rotation(1, 2, 3).Scale(4, 5, 6), 0x2, 0, 44},
      {"three trigger times, the third", SceneRecordDraft{}.Rotation(0, 0, 0).Field(0x700, {1, 2, 3}), 0x700, 2, 44 + 8},
      {"three trigger times, a fourth", SceneRecordDraft{}.Field(0x700, {1, 2, 3}), 0x700, 3, -1},
      {"negative element", SceneRecordDraft{}.Field(0x700, {1, 2, 3}), 0x700, -1, 28},
      {"chance after blocks and times",
       SceneRecordDraft{}.Cycle(5).Field(0xE0, {7, 8}).Field(0x700, {9}).Chance(0.5f), 0x20000, 0, 32 + 4 + 8 + 4},
      {"parameter words last", SceneRecordDraft{}.Scale(1, 1, 1).Field(0xE00000, {1, 2}).Chance(1), 0xE00000, 1,
       32 + 12 + 4 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t r = Place(c.spec);
    EXPECT_EQ(game::FindRecordField(r, c.bit, c.n), c.offset < 0 ? 0u : r + uint32_t(c.offset));
  }
}

TEST_F(SceneRecordsTest, RotationAndScaleFallBackToZAndO) {
  const uint32_t out = Next(16);
  const uint32_t bare = Place(SceneRecordDraft{});
  game::GetRecordRotation(out, bare);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{0, 0, 0}));
  game::GetRecordScale(out, bare);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{1, 1, 1}));
  const uint32_t scale_only = Place(SceneRecordDraft{}.Scale(2, 3, 4));
  game::GetRecordScale(out, scale_only);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{2, 3, 4}));
  game::GetRecordRotation(out, scale_only);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{0, 0, 0}));
  const uint32_t both = Place(SceneRecordDraft{}.Rotation(0.5f, 1.5f, 2.5f).Scale(5, 6, 7));
  game::GetRecordRotation(out, both);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{0.5f, 1.5f, 2.5f}));
  game::GetRecordScale(out, both);
  EXPECT_EQ((GetFloats<3>(out)), (std::array<float, 3>{5, 6, 7}));
}

TEST_F(SceneRecordsTest, CycleConditions) {
  const int32_t cycles[] = {-2, -1, 0, 1, 2, 3};
  struct Case {
    int32_t condition;
    std::array<uint32_t, 6> holds;  // for the cycles above
  };
  const Case cases[] = {
      {0, {0, 1, 0, 1, 0, 1}},       {100, {1, 0, 1, 0, 1, 0}},  {1000, {1, 1, 0, 0, 0, 0}},
      {-1000, {0, 0, 1, 1, 1, 1}},  {1, {0, 0, 1, 0, 0, 0}},    {2, {0, 0, 0, 1, 0, 0}},
      {-1, {1, 1, 0, 1, 1, 1}},     {-3, {1, 1, 1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    const uint32_t r = Place(SceneRecordDraft{}.Cycle(c.condition));
    for (std::size_t i = 0; i < std::size(cycles); ++i) {
      EXPECT_EQ(game::TestRecordCycle(r, cycles[i]), c.holds[i]) << c.condition << " at cycle " << cycles[i];
    }
  }
  // The word's ends do not overflow.
  const uint32_t lowest = Place(SceneRecordDraft{}.Cycle(INT32_MIN));
  EXPECT_EQ(game::TestRecordCycle(lowest, INT32_MAX), 0u);
  EXPECT_EQ(game::TestRecordCycle(lowest, 0), 1u);
}

TEST_F(SceneRecordsTest, ARecordFitsOnlyWhenItsHeaderAndFieldsLieInsideTheBlock) {
  const uint32_t r = Place(SceneRecordDraft{}.Rotation(1, 2, 3).Field(0xE00000, {1, 2, 3}));  // 32 + 12 + 12 bytes
  struct Case {
    const char* name;
    uint32_t end;
    uint32_t fits;
  };
  const Case cases[] = {
      {"exactly", r + 56, 1}, {"one byte short", r + 55, 0}, {"header only", r + 32, 0},
      {"inside the header", r + 20, 0}, {"end before the record", r - 4, 0}, {"room to spare", r + 4096, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(game::SceneRecordFits(r, c.end), c.fits) << c.name;
  // Every field bit set: far more than the block, without a wrap of the sum.
  WriteBE<uint32_t>(r + 4, 0xFFFFFFFF);
  EXPECT_EQ(game::SceneRecordFieldBytes(0xFFFFFFFF), uint64_t(4) * (3 + 3 + 1 + 1 + 1 + 7 + 7 + 7 + 7 + 1 + 1 + 1 + 1 + 7));
  EXPECT_EQ(game::SceneRecordFits(r, r + 100), 0u);
  // A record at the top of the guest space cannot claim a block past it.
  EXPECT_EQ(game::SceneRecordFits(0xFFFFFFF0u, 0xFFFFFFFFu), 0u);
}

}  // namespace
