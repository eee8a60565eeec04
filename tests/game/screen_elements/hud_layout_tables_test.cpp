// The HUD classes' layout tables on one layout source with two keys: curves
// by selector and curve byte in table order, anchors by entry name, what
// each layout kind reads, a refused table, and the HUD texture lists.
#include <bit>

#include "console/heap.h"
#include "game/data_tables/record_block.h"
#include "game/hud/layout_tables.h"
#include "game/scene/texture_registry.h"
#include "layout_test.h"
#include "table_blocks.h"

namespace {

using game::Layout;
using Points = std::vector<std::array<float, 4>>;

// The table builder takes float cells as 32-bit integers, so the bit pattern is passed on
// unchanged: 1.0f goes in as 0x3F800000, not as 1.
int32_t HudLayoutTablesBits(float f) { return std::bit_cast<int32_t>(f); }

// Each test runs SetUpLayoutTables for a key, a selector and a layout, then reads the curves and
// needles it left in the layout. The rows come from the two tables that SetUp installs in the
// layout source.
class HudLayoutTablesTest : public vk8test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    PrepareLayoutSource();
    // Curve rows: key, selector byte, curve byte, four floats (the first
    // tells the row).
    vk8test::TableBlockBuilder curves(7, 0, 24);
    curves.Column("key", 5, 0).Column("selector", 1, 4).Column("curve", 1, 5);
    curves.Column("in0", 3, 8).Column("in1", 3, 12).Column("out0", 3, 16).Column("out1", 3, 20);
    // The four floats count up from the first, so one number identifies a row and P(first) gives
    // the values expected from it.
    auto row = [&](const char* key, int32_t selector, int32_t curve, float first) {
      curves.Record({key, selector, curve, HudLayoutTablesBits(first), HudLayoutTablesBits(first + 1), HudLayoutTablesBits(first + 2), HudLayoutTablesBits(first + 3)});
    };
    // The selectors are deliberately out of order and K2's row sits among those of K1, so a search
    // that sorts, or stops at the first foreign key, gives a different result.
    row("K1", 2, 0, 1);
    row("K1", 1, 1, 5);
    row("K1", 0, 0, 9);
    row("K1", 2, 2, 50);  // curve byte 2: in neither
    row("K2", 2, 0, 17);
    row("K1", 1, 0, 13);
    row("K1", 2, 1, 21);
    Source()->gaugeMapTable = HeapCopy(curves.Build()).address;
    vk8test::TableBlockBuilder anchors(8, 0, 20);
    anchors.Column("key", 5, 0).Column("name", 5, 4).Column("curve", 1, 8).Column("dx", 3, 12).Column("dy", 3, 16);
    // K1 has one anchor whose name the layout knows and one it does not; K2's row must never show
    // up under K1.
    anchors.Record({"K1", "needle", 1, HudLayoutTablesBits(2.5f), HudLayoutTablesBits(3.5f)});
    anchors.Record({"K2", "needle", 0, HudLayoutTablesBits(9), HudLayoutTablesBits(9)});
    anchors.Record({"K1", "missing", 0, HudLayoutTablesBits(-1), HudLayoutTablesBits(0)});
    Source()->needleTable = HeapCopy(anchors.Build()).address;
  }
  static rex::GuestRef<game::HudLayoutSource> Source() {
    return rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
  }
  // Makes a layout of four entries of the given kind in which the name "needle" stands for entry
  // 2.
  uint32_t Named(int32_t kind) {
    const uint32_t layout = NewLayout(4, uint32_t(kind));
    const HeapBlock names = HeapCopy(vk8test::NamedEntryBlock({{"needle", 2, 1}}));
    EXPECT_EQ(game::BindElementData(layout, names.address, names.size), 0);
    return layout;
  }
  // Keeps the binding block in binding_ so a test can read back its selector (+4) and layout (+8),
  // and returns the layout for chaining.
  uint32_t Build(const char* key, int32_t selector, uint32_t layout) {
    binding_ = Next(12);
    EXPECT_EQ(game::SetUpLayoutTables(binding_, Name(key), selector, layout), 0);
    return layout;
  }
  // Reads count records of 16 bytes each. The fields follow the table's columns in0, in1, out0 and
  // out1, so they compare directly with P().
  static Points Curve(uint32_t array, int32_t count) {
    Points points;
    for (int32_t i = 0; i < count; ++i) {
      auto p = rex::GuestRef<game::GaugeMapRecord>(array + 16 * uint32_t(i));
      points.push_back({p->x0, p->x1, p->y0, p->y1});
    }
    return points;
  }
  static std::array<float, 4> P(float first) { return {first, first + 1, first + 2, first + 3}; }
  uint32_t binding_ = 0;
};

// A row is taken when its selector is the one asked for or 2, which fits every selector. Selector
// 1 thus gets rows 1 and 13 in curve A and rows 5 and 21 in curve B; selector 7 has no rows of its
// own and gets only 1 and 21.
TEST_F(HudLayoutTablesTest, CurvesTakeTheirRowsBySelectorAndCurveByteInTableOrder) {
  const struct {
    int32_t selector;
    Points a, b;
  } cases[] = {{0, {P(1), P(9)}, {P(21)}}, {1, {P(1), P(13)}, {P(5), P(21)}}, {7, {P(1)}, {P(21)}}};
  for (const auto& c : cases) {
    const uint32_t layout = Build("K1", c.selector, Named(0));
    auto l = Layout(layout);
    EXPECT_EQ(ReadBE<uint32_t>(binding_ + 4), uint32_t(c.selector));
    EXPECT_EQ(ReadBE<uint32_t>(binding_ + 8), layout);
    EXPECT_EQ(Curve(l->mainMap, l->mainMapCount), c.a) << c.selector;
    EXPECT_EQ(Curve(l->secondMap, l->secondMapCount), c.b) << c.selector;
  }
  // Without curve B rows its word keeps what it held.
  const uint32_t layout = Named(2);
  // A made-up address shows whether the word is written. The count is still set to 0, so readers
  // must go by the count and not by the pointer.
  Layout(layout)->secondMap = 0x4321;
  Build("K2", 0, layout);
  EXPECT_EQ(Curve(Layout(layout)->mainMap, Layout(layout)->mainMapCount), (Points{P(17)}));
  EXPECT_EQ(uint32_t(Layout(layout)->secondMap), 0x4321u);
  EXPECT_EQ(int32_t(Layout(layout)->secondMapCount), 0);
  // Cleared again so the made-up address does not stay in the layout as if it were an allocated
  // curve.
  Layout(layout)->secondMap = 0;
}

TEST_F(HudLayoutTablesTest, AnchorsFindTheirEntriesByName) {
  const uint32_t layout = Build("K1", 0, Named(3));
  auto l = Layout(layout);
  ASSERT_EQ(int32_t(l->needleCount), 2);
  auto first = rex::GuestRef<game::NeedleRecord>(l->needles);
  EXPECT_EQ(int32_t(first->entry), 2);
  EXPECT_EQ(first->set, 1);
  EXPECT_EQ(float(first->dx), 2.5f);
  EXPECT_EQ(float(first->dy), 3.5f);
  // Records are 16 bytes apart. An anchor with an unknown name still takes its place in the list,
  // with entry -1, so code walking the needles has to expect that index.
  auto second = rex::GuestRef<game::NeedleRecord>(l->needles + 16);
  EXPECT_EQ(int32_t(second->entry), -1);
  EXPECT_EQ(float(second->dx), -1.0f);
  // A key without anchor rows allocates none.
  const uint32_t none = Build("K3", 0, Named(0));
  EXPECT_EQ(uint32_t(Layout(none)->needles), 0u);
  EXPECT_EQ(int32_t(Layout(none)->needleCount), 0);
  EXPECT_NE(uint32_t(Layout(none)->mainMap), 0u);  // curve A is allocated, empty
  EXPECT_EQ(int32_t(Layout(none)->mainMapCount), 0);
}

// For K1 and selector 1, kind 0 would get both curves and two needles. These kinds leave all three
// pointers null.
TEST_F(HudLayoutTablesTest, KindsOneAndFiveReadNoNeedles) {
  for (const int32_t kind : {1, 5}) {
    const uint32_t layout = Build("K1", 1, Named(kind));
    auto l = Layout(layout);
    EXPECT_EQ(uint32_t(l->mainMap), 0u) << kind;
    EXPECT_EQ(uint32_t(l->secondMap), 0u) << kind;
    EXPECT_EQ(uint32_t(l->needles), 0u) << kind;
  }
}

// A record count far past the block refuses the table, also in a block
// marked as read before (flag bit 1: its texts hold addresses), whose
// records the searches would otherwise walk through guest memory.
TEST_F(HudLayoutTablesTest, ARefusedTableHasNoRows) {
  for (const uint8_t flags : {uint8_t(0), game::kBlockHoldsAddresses}) {
    SCOPED_TRACE(int(flags));
    auto bytes = vk8test::TableBlockBuilder(7, 0, 24).Column("key", 5, 0).Build();
    bytes[0] = flags;
    // The record count is big-endian at byte 4, so setting its top byte to 0x7F makes it
    // 0x7F000000 = 2130706432, the number in the log line. The block really holds no records.
    bytes[4] = 0x7F;
    Source()->gaugeMapTable = HeapCopy(bytes).address;
    Source()->needleTable = HeapCopy(bytes).address;
    vk8test::LogCapture log;
    const uint32_t layout = Build("K1", 1, Named(0));
    EXPECT_TRUE(log.Contains("refused: 2130706432 records of 24 bytes"));
    auto l = Layout(layout);
    // A refused table acts like one without matching rows: curve A is allocated with a count of 0,
    // while curve B and the needles stay null.
    EXPECT_NE(uint32_t(l->mainMap), 0u);
    EXPECT_EQ(int32_t(l->mainMapCount), 0);
    EXPECT_EQ(uint32_t(l->secondMap), 0u);
    EXPECT_EQ(uint32_t(l->needles), 0u);
  }
}

TEST_F(HudLayoutTablesTest, TextureListsHoldTheTexturesOfTheirIds) {
  // Fill the id tables with 100 * kind + i, so an id tells both its kind and its position in the
  // list.
  for (uint32_t kind = 0; kind < game::kHudTextureListKinds; ++kind) {
    const auto& t = game::kHudTextureIdTables[kind];
    for (uint32_t i = 0; i < t.count; ++i) WriteBE<uint32_t>(t.address + 4 * i, 100 * kind + i);
  }
  // Ids 300 and 301 (kind 3's first two) and 600 have textures.
  std::vector<uint32_t> entries;
  for (const uint32_t id : {300u, 301u, 600u}) {
    // Textures are registered under the key base plus the id; the list is expected to hold the
    // entry returned here.
    entries.push_back(game::RegisterTextureByKey(5, game::kElementTextureKeyBase + id));
    ASSERT_NE(entries.back(), 0u);
  }
  const uint32_t list = game::LoadHudTextureList(0, 3);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(list), entries[0]);
  EXPECT_EQ(ReadBE<uint32_t>(list + 4), entries[1]);
  // An id without a texture leaves a 0 in its own slot and the list is not closed up, so positions
  // keep matching the id table.
  for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(ReadBE<uint32_t>(list + 4 * i), 0u) << i;
  EXPECT_GE(console::HeapBytesFrom(list), 4u * 5);
  for (uint32_t kind = 0; kind < game::kHudTextureListKinds; ++kind) {
    const uint32_t l = game::LoadHudTextureList(0, kind);
    ASSERT_NE(l, 0u) << kind;
    EXPECT_GE(console::HeapBytesFrom(l), 4u * game::kHudTextureIdTables[kind].count) << kind;
    // Slot 0 of each list belongs to id 100 * kind, and of those only 300 and 600 were registered.
    EXPECT_EQ(ReadBE<uint32_t>(l), kind == 3 ? entries[0] : kind == 6 ? entries[2] : 0u) << kind;
  }
  // Kinds outside the tables give no list: 7 is the first past kind 6, and 0xFFFFFFFF is -1 seen
  // as unsigned.
  for (const uint32_t kind : {7u, 0xFFFFFFFFu}) EXPECT_EQ(game::LoadHudTextureList(0, kind), 0u) << kind;
}

}  // namespace
