// The draw-slot table: start-up and release, the reload from the draw-slot
// records with the draw-parameter reset, and packet 37.
#include <vector>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/sky_data.h"
#include "mesh_test.h"

namespace {

// Follows the draw-slot table through its life: start-up, reload from a chain of records, the
// rewrite of a single slot by packet 37, and release. The tests write parameter records into guest
// memory and read the result from the published floats, which hold 2v - 1 for a record value v.
// The base fixture has already built a table when a test begins, so a test that needs none
// releases it first. Slots 0 to 2 lie outside the reload, which fills slot s from record s - 3.
constexpr uint32_t kChainWord = game::kDataRegistry + game::kDrawSlotRecordChainOffset;
constexpr uint32_t kView = 0x40080000;
constexpr uint32_t kRecords = 0x40081000;
constexpr uint32_t kPacketRecord = 0x40090000;

class DrawSlotTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // A fatal assertion leaves just the function it is in, so a failed base set-up has to be
    // noticed here before guest memory is touched.
    if (HasFatalFailure()) return;
    Claim(kChainWord, 4);
    // A zero word is an empty chain; tests that reload call Chain to fill it.
    WriteBE<uint32_t>(kChainWord, 0);
  }
  rex::GuestRef<game::DrawParamBlock> Params() { return rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock); }
  uint32_t Table() { return Params()->drawSlotTable; }
  // The two published floats of draw slot `slot`.
  std::pair<float, float> Published(uint32_t slot) const {
    return {ReadBE<float>(game::kDrawSlotValues + 8 * slot), ReadBE<float>(game::kDrawSlotValues + 8 * slot + 4)};
  }
  std::vector<std::pair<float, float>> AllPublished() const {
    std::vector<std::pair<float, float>> all;
    for (uint32_t s = 0; s < game::kDrawSlotCount; ++s) all.push_back(Published(s));
    return all;
  }
  // A parameter record whose two floats are a and b.
  void ParameterRecord(uint32_t record, float a, float b) {
    Claim(record, game::kDrawSlotRecordSize);
    // The two floats that get published sit at offsets 272 and 276 of a record.
    WriteBE<float>(record + 272, a);
    WriteBE<float>(record + 276, b);
  }
  // A chain of one block of `count` records, record i with floats
  // (i / 16, 0.5).
  void Chain(uint32_t count) {
    auto v = Record<game::RecordBlock>(kView);
    *v = {};
    v->recordCount = count;
    v->recordStride = game::kDrawSlotRecordSize;
    v->firstRecord = kRecords;
    for (uint32_t i = 0; i < count; ++i) ParameterRecord(kRecords + game::kDrawSlotRecordSize * i, float(i) / 16.0f, 0.5f);
    WriteBE<uint32_t>(kChainWord, kView);
  }
};

TEST_F(DrawSlotTest, StartUpFillsEverySlotAndReleasingTwiceReleasesNothingTheSecondTime) {
  // Drops the table made by the fixture's start-up, so that the one examined below comes from
  // InitDrawSlotTable.
  game::ReleaseShadingTables();
  // This default record feeds all sixteen slots: 0.75 and 0.25 are published as 0.5 and -0.5.
  ParameterRecord(game::kDefaultSkyRecord, 0.75f, 0.25f);
  // Entries are three words long and the first word names a state to flag. 5 and 387 must be
  // flagged, 388 must not set any flag in the table, and the end value stops the walk.
  const uint32_t list[] = {5, 0, 0, 387, 0, 0, 388, 0, 0, game::kStaticRenderStateListEnd};
  for (uint32_t i = 0; i < 10; ++i) WriteBE<uint32_t>(game::kStaticRenderStateList + 4 * i, list[i]);
  // State 7 is not in the list, so this old flag has to be cleared by the start-up.
  WriteBE<uint32_t>(game::RenderStateTrackFlags + 4 * 7, 1);
  Params()->MaterialClock = 1234;

  game::InitDrawSlotTable();
  const uint32_t table = Table();
  ASSERT_NE(table, 0u);
  // The word just before the first record holds the number of records in the array.
  EXPECT_EQ(Word(table - 4), game::kDrawSlotCount);
  std::vector<uint32_t> textures;
  for (uint32_t s = 0; s < game::kDrawSlotCount; ++s) {
    const auto slot = rex::GuestRef<game::LightRecord>(table + 32 * s);
    for (uint32_t t : {uint32_t(slot->textureA), uint32_t(slot->textureB)}) {
      EXPECT_TRUE(Live(t)) << s;
      // The handles are kept aside because the records can no longer be read once the table is
      // released.
      textures.push_back(t);
    }
    EXPECT_EQ(Word(game::kDrawSlotTextures + 8 * s), slot->textureA);
    EXPECT_EQ(Published(s), (std::pair{0.5f, -0.5f})) << s;
  }
  for (uint32_t i = 0; i < game::kRenderStateTrackCount; ++i) {
    EXPECT_EQ(Word(game::RenderStateTrackFlags + 4 * i), i == 5 || i == 387 ? 1u : 0u) << i;
  }
  EXPECT_NE(uint32_t(Params()->scatterParams), 0u);
  EXPECT_EQ(uint32_t(Params()->MaterialClock), 0u);

  game::ReleaseShadingTables();
  EXPECT_EQ(Table(), 0u);
  EXPECT_EQ(uint32_t(Params()->scatterParams), 0u);
  for (uint32_t t : textures) EXPECT_FALSE(Live(t));
  // The second release must leave the number of live resources alone, so nothing is freed twice.
  const auto live = console::LiveResources().size();
  game::ReleaseShadingTables();
  EXPECT_EQ(console::LiveResources().size(), live);
}

TEST_F(DrawSlotTest, ALightRecordDeletedAloneReleasesItsTexturesAndKeepsItsBlockWithoutBitZero) {
  const uint32_t record = console::OperatorNew(sizeof(game::LightRecord));
  ASSERT_NE(record, 0u);
  game::ConstructLightRecord(record);
  auto slot = rex::GuestRef<game::LightRecord>(record);
  // Copied first, because deleting the record sets its texture fields to 0.
  const uint32_t a = slot->textureA, b = slot->textureB;
  ASSERT_TRUE(Live(a) && Live(b));
  // Bit 0 of the second argument decides whether the memory goes too. With 0 the textures are
  // released but the block stays allocated, so the field can still be read below.
  game::DeleteLightRecordArray(record, 0);
  EXPECT_FALSE(Live(a));
  EXPECT_FALSE(Live(b));
  EXPECT_EQ(uint32_t(slot->textureA), 0u);
  // The block is still ours to free.
  game::DeleteLightRecordArray(record, 1);
}

TEST_F(DrawSlotTest, ReloadRefillsSlotsThreeToFifteenFromTheChainAndResetsTheDrawParameters) {
  auto p = Params();
  // Nines everywhere, so that each field the reload resets has to change to pass.
  p->textureWord = 9;
  p->wordA = 9;
  p->wordB = 9;
  for (auto& w : p->materialWords) w = 9;
  auto m = rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams);
  m->product1 = m->product2 = m->scale = m->factorA = m->factorB = 9.0f;
  m->tint[0] = 9.0f;
  // Thirteen records are exactly enough for slots 3 to 15.
  Chain(13);
  const auto before = AllPublished();
  game::ReloadDrawSlots();
  for (uint32_t s = 0; s < game::kDrawSlotCount; ++s) {
    // Record s - 3 holds (s - 3) / 16, published as (s - 3) / 8 - 1: slot 3 gets -1 and slot 15
    // gets 0.5. The second float is 0.5 in the record and becomes 0.
    const auto expected = s < 3 ? before[s] : std::pair{float(s - 3) / 8.0f - 1.0f, 0.0f};
    EXPECT_EQ(Published(s), expected) << s;
  }
  EXPECT_EQ(uint32_t(p->textureWord), 0u);
  EXPECT_EQ(uint32_t(p->wordA), 0u);
  EXPECT_EQ(uint32_t(p->wordB), 0u);
  for (auto& w : p->materialWords) EXPECT_EQ(uint32_t(w), 0u);
  // The scale resets to 1, unlike the products and factors, which go to 0.
  EXPECT_EQ(float(m->scale), 1.0f);
  for (float v : {float(m->product1), float(m->product2), float(m->factorA), float(m->factorB)}) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(float(m->tint[0]), 9.0f);  // not one of the five
}

TEST_F(DrawSlotTest, AShortChainLeavesTheSlotsItHasNoRecordForAsTheyAre) {
  // Ten records reach slots 3 to 12, leaving 13 to 15 without one.
  Chain(10);
  const auto before = AllPublished();
  vk8test::LogCapture log;
  game::ReloadDrawSlots();
  for (uint32_t s = 13; s < 16; ++s) EXPECT_EQ(Published(s), before[s]) << s;
  // Slot 12 takes the last record, number 9, and publishes 0.125.
  EXPECT_EQ(Published(12).first, 9.0f / 8.0f - 1.0f);
  EXPECT_TRUE(log.Contains("slot kept"));
}

TEST_F(DrawSlotTest, PacketThirtySevenRewritesOneSlotAndIgnoresSlotsPastFifteen) {
  ParameterRecord(kPacketRecord, 1.0f, 0.75f);
  auto expected = AllPublished();
  game::ExecUpdateDrawSlotCommand(2, kPacketRecord, kPacketRecord + 352);
  // 1.0 stays 1.0 and 0.75 becomes 0.5; comparing all the slots shows that the others did not
  // move.
  expected[2] = {1.0f, 0.5f};
  EXPECT_EQ(AllPublished(), expected);
  vk8test::LogCapture log;
  // 16 is the first slot past the table, so the call must log and leave the published floats as
  // they are.
  game::ExecUpdateDrawSlotCommand(16, kPacketRecord, kPacketRecord + 352);
  EXPECT_EQ(AllPublished(), expected);
  EXPECT_TRUE(log.Contains("ignored"));
}

TEST_F(DrawSlotTest, WithoutATableTheReloadOnlyResetsAndPacketThirtySevenDoesNothing) {
  game::ReleaseShadingTables();
  Chain(13);
  ParameterRecord(kPacketRecord, 1.0f, 0.75f);
  // Gives the reset something to clear, which shows that the reload still runs that part when
  // there is no table.
  Params()->wordA = 9;
  const auto before = AllPublished();
  game::ReloadDrawSlots();
  game::ExecUpdateDrawSlotCommand(0, kPacketRecord, kPacketRecord + 352);
  EXPECT_EQ(AllPublished(), before);
  EXPECT_EQ(uint32_t(Params()->wordA), 0u);
}

}  // namespace
