// The course map widget on the widget fixture: construction, the mapping
// of world points (scale 1, mirror factor -1, degrees), markers placed
// upright or turned, the entry binding, attaching with the course map row
// and a mirrored picture, and the course map parameters from the table.
#include <bit>
#include <cmath>
#include <cstring>

#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/hud/layout_tables.h"
#include "game/screen_elements/screen_layout.h"
#include "table_blocks.h"
#include "widget_fixture.h"

namespace {

using Flags = std::vector<uint32_t>;

int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

class MapWidgetTest : public vk8test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    game::WriteDataTableClassTables();
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    map_class_ = Next(8);
    WriteBE<uint32_t>(map_class_ + 4, rex::HostRoutineAddress<&game::BindMapWidgetEntries>());
  }
  rex::GuestRef<game::MapWidget> M(uint32_t m) { return rex::GuestRef<game::MapWidget>(m); }
  // A constructed widget with the test's map class.
  uint32_t NewMap() {
    const uint32_t m = Heap(sizeof(game::MapWidget));
    game::InitMapWidget(m);
    WriteBE<uint32_t>(m, map_class_);
    return m;
  }
  void Names(const std::vector<vk8test::NamedGroup>& groups) {
    const auto block = HeapCopy(vk8test::NamedEntryBlock(groups));
    ASSERT_EQ(game::BindElementData(wel_, block.address, block.size), 0);
  }
  // The course map table: key, then the six floats of the row.
  void CourseTable(const std::vector<std::vector<vk8test::TableValue>>& rows) {
    vk8test::TableBlockBuilder table(6, 0, game::kCourseMapRowBytes);
    table.Column("code", 5, 0);
    const char* names[] = {"w1", "w2", "s1", "s2", "o1", "o2", "rot"};
    for (uint32_t i = 0; i < 7; ++i) table.Column(names[i], 3, 4 + 4 * i);
    for (const auto& r : rows) table.Record(r);
    rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->courseMapTable = HeapCopy(table.Build()).address;
  }
  std::array<float, 2> Map(uint32_t m, float wx, float wy) {
    const uint32_t out = Next(8);
    game::MapPointToScreen(m, wx, wy, out, out + 4);
    return {ReadBE<float>(out), ReadBE<float>(out + 4)};
  }
  void Params(uint32_t m, float d1, float d2, float o1, float o2, float rotation, float s1, float s2) {
    auto w = M(m);
    w->scaleDivisor1 = d1;
    w->scaleDivisor2 = d2;
    w->mapOrigin1 = o1;
    w->mapOrigin2 = o2;
    w->mapRotation = rotation;
    w->screenOffset1 = s1;
    w->screenOffset2 = s2;
  }
  std::vector<std::array<float, 2>> QuadOf(int32_t i) const {
    std::vector<std::array<float, 2>> corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(W(i)->x[k]), float(W(i)->y[k])});
    return corners;
  }

  uint32_t map_class_ = 0;
};

TEST_F(MapWidgetTest, ConstructionClearsTheParametersAndLeavesRotationAndSlots) {
  const uint32_t m = Heap(sizeof(game::MapWidget));
  std::memset(rex::GuestToHost(m), 0xAB, sizeof(game::MapWidget));
  game::InitMapWidget(m);
  EXPECT_EQ(M(m)->classTable, game::kMapWidgetClassTable);
  EXPECT_EQ(M(m)->element, 0u);
  for (uint32_t offset : {8u, 12u, 16u, 20u, 28u, 32u, 36u, 40u}) EXPECT_EQ(ReadBE<float>(m + offset), 0.0f) << offset;
  EXPECT_EQ(ReadBE<uint8_t>(m + 44), 0);
  EXPECT_EQ(ReadBE<uint32_t>(m + 24), 0xABABABABu);
  EXPECT_EQ(ReadBE<uint32_t>(m + 48), 0xABABABABu);
  EXPECT_EQ(ReadBE<uint32_t>(m + 112), 0xABABABABu);
}

TEST_F(MapWidgetTest, WorldPointsMapThroughScaleRotationMirrorAndOffsets) {
  const uint32_t m = NewMap();
  Params(m, 2, 4, 10, 20, 0, 100, 200);
  // u = 8 / 2 = 4, v = 8 / 4 = 2.
  EXPECT_EQ(Map(m, 8, 8), (std::array<float, 2>{114, 222}));
  EXPECT_EQ(Map(m, 8, 0)[1], 220.0f);  // second depends only on wy
  EXPECT_EQ(Map(m, 0, 8)[0], 110.0f);  // first only on wx
  M(m)->mirror = 1;
  EXPECT_EQ(Map(m, 8, 8), (std::array<float, 2>{106, 222}));
  M(m)->mirror = 0;
  // A quarter turn: (u, v) to (-v, u).
  M(m)->mapRotation = 90.0f;
  const auto turned = Map(m, 8, 8);
  EXPECT_NEAR(turned[0], 108.0f, 1e-4f);
  EXPECT_NEAR(turned[1], 224.0f, 1e-4f);
}

TEST_F(MapWidgetTest, MarkersStandUprightOrTurnAboutTheirCentreOnTheMappedPoint) {
  const uint32_t m = NewMap();
  M(m)->element = wel_;
  Params(m, 1, 1, 0, 0, 0, 300, 400);
  M(m)->markerCentreX = 8;
  M(m)->markerCentreY = 10;
  for (int32_t s = 0; s < game::kMapMarkerSlots; ++s) M(m)->slots[s] = 20 + s;
  for (int round = 0; round < 2; ++round) {
    game::PlaceMapMarker(m, 3, 2, 1, 50, 60, 1.0f);
    EXPECT_EQ(QuadOf(23), (std::vector<std::array<float, 2>>{{342, 450}, {358, 450}, {358, 470}, {342, 470}}));
    EXPECT_EQ(Cell(23), Cell(game::kMarkerRows, 2));
    EXPECT_EQ(Visible(23), 1u);
  }
  // Look 0 with the heading equal to the map's rotation: upright, row 0.
  game::PlaceMapMarker(m, 3, 0, 1, 50, 60, 0.0f);
  EXPECT_EQ(QuadOf(23), (std::vector<std::array<float, 2>>{{342, 450}, {358, 450}, {358, 470}, {342, 470}}));
  EXPECT_EQ(Cell(23), Cell(game::kMarkerRows, 0));
  // A heading of -90 degrees turns it a quarter about the point.
  const float quarter = std::numbers::pi_v<float> / 2;
  for (int round = 0; round < 2; ++round) {
    game::PlaceMapMarker(m, 3, 0, 0x101, 50, 60, -quarter);
    const auto q = QuadOf(23);
    EXPECT_NEAR((q[0][0] + q[2][0]) / 2, 350.0f, 1e-3f);
    EXPECT_NEAR((q[0][1] + q[2][1]) / 2, 460.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(q[1][0] - q[0][0]), 0.0f, 1e-3f);  // the top edge now runs vertically
    EXPECT_NEAR(std::fabs(q[1][1] - q[0][1]), 16.0f, 1e-3f);
  }
  game::PlaceMapMarker(m, 3, 2, 0x100, 50, 60, 0);
  EXPECT_EQ(Visible(23), 0u);
  // Looks past the marker rows keep the entry's cell; slots outside the
  // table change nothing.
  game::PlaceMapMarker(m, 3, game::kMarkerRows.rows, 1, 50, 60, 0);
  EXPECT_EQ(Cell(23), Cell(game::kMarkerRows, 2));
  const auto before = WidgetEntryBytes();
  for (const int32_t slot : {-1, 17}) game::PlaceMapMarker(m, slot, 2, 1, 0, 0, 0);
  EXPECT_EQ(WidgetEntryBytes(), before);
}

TEST_F(MapWidgetTest, BindingOrdersTheMarkerGroup) {
  Names({{"map", 2, 1}, {"markers", 100, 16}});
  const uint32_t m = NewMap();
  M(m)->element = wel_;
  EXPECT_EQ(game::BindMapWidgetEntries(m), 100);
  std::vector<int32_t> slots;
  for (int32_t s = 0; s < game::kMapMarkerSlots; ++s) slots.push_back(M(m)->slots[s]);
  EXPECT_EQ(slots, (std::vector<int32_t>{2, 115, 114, 113, 112, 111, 110, 109, 108, 107, 106, 105, 104, 103, 102,
                                          100, 101}));
  // Without the group no marker slot names an entry.
  game::ReleaseElementEntries(wel_);
  Names({{"map", 2, 1}});
  EXPECT_EQ(game::BindMapWidgetEntries(m), -1);
  for (int32_t s = 1; s < game::kMapMarkerSlots; ++s) EXPECT_EQ(M(m)->slots[s], -1) << s;
}

TEST_F(MapWidgetTest, AttachingLoadsTheCourseRowAndMirrorsThePicture) {
  Names({{"map", 2, 1}, {"markers", 20, 16}});
  CourseTable({{"xy", Bits(1), Bits(1), Bits(1), Bits(1), Bits(0), Bits(0), Bits(0)},
               {"ab", Bits(80), Bits(60), Bits(4), Bits(3), Bits(3), Bits(7), Bits(45)}});
  // The picture: 40 wide, texels u 10, 20, 20, 10 and v 5, 5, 15, 15.
  game::SetEntryQuadFloats(wel_, 2, 40, 100, 80, 100, 80, 130, 40, 130);
  game::SetEntryVertexWords(wel_, 2, 10, 5, 20, 5, 20, 15, 10, 15);
  const uint32_t code = Next(4);
  WriteString(code, "abc");
  const uint32_t m = NewMap();
  EXPECT_EQ(game::AttachMapWidget(m, wel_, code, 0x101), 0);
  EXPECT_EQ(M(m)->element, wel_);
  EXPECT_EQ(M(m)->mirror, 1);
  EXPECT_EQ(float(M(m)->scaleDivisor1), 20.0f);
  EXPECT_EQ(float(M(m)->scaleDivisor2), 20.0f);
  EXPECT_EQ(float(M(m)->mapOrigin1), 37.0f);  // 40 - 3
  EXPECT_EQ(float(M(m)->mapOrigin2), 7.0f);
  EXPECT_EQ(float(M(m)->mapRotation), 45.0f);
  EXPECT_EQ(float(M(m)->screenOffset1), 40.0f);
  EXPECT_EQ(float(M(m)->screenOffset2), 100.0f);
  // Half the first marker (entry 34): 16 by 20.
  EXPECT_EQ(float(M(m)->markerCentreX), 8.0f);
  EXPECT_EQ(float(M(m)->markerCentreY), 10.0f);
  EXPECT_EQ((std::vector<int32_t>{W(2)->u[0], W(2)->u[1], W(2)->u[2], W(2)->u[3]}),
            (std::vector<int32_t>{20, 10, 10, 20}));
  EXPECT_EQ((std::vector<int32_t>{W(2)->v[0], W(2)->v[1], W(2)->v[2], W(2)->v[3]}),
            (std::vector<int32_t>{5, 5, 15, 15}));
  EXPECT_EQ(VisibleFlags(20, 16), Flags(16, 0));
  EXPECT_EQ(Visible(36), 1u);
  EXPECT_EQ(Visible(2), 1u);
}

TEST_F(MapWidgetTest, AttachingWithoutTheNamedEntriesReadsNone) {
  CourseTable({{"ab", Bits(80), Bits(60), Bits(4), Bits(3), Bits(3), Bits(7), Bits(45)}});
  const uint32_t code = Next(4);
  WriteString(code, "ab");
  const auto before = WidgetEntryBytes();
  const uint32_t m = NewMap();
  EXPECT_EQ(game::AttachMapWidget(m, wel_, code, 1), 0);
  EXPECT_EQ(WidgetEntryBytes(), before);
  EXPECT_EQ(float(M(m)->screenOffset1), 0.0f);
  EXPECT_EQ(float(M(m)->markerCentreX), 0.0f);
  EXPECT_EQ(float(M(m)->mapOrigin1), 3.0f);  // not mirrored without a picture
}

TEST_F(MapWidgetTest, CourseMapParametersComeFromTheCodesRowOnly) {
  const uint32_t block = Next(8);
  const uint32_t code = Next(4);
  const uint32_t m = NewMap();
  const auto unchanged = [&] {
    return std::vector<float>{M(m)->scaleDivisor1, M(m)->scaleDivisor2, M(m)->mapOrigin1, M(m)->mapOrigin2,
                              M(m)->mapRotation};
  };
  M(m)->mapRotation = 5.0f;
  // No table, then a row for another code: nothing changes.
  WriteString(code, "zz");
  EXPECT_EQ(game::LoadMapParams(block, code, m), 0);
  EXPECT_EQ(ReadBE<uint32_t>(block), m);
  EXPECT_EQ(ReadBE<uint32_t>(block + 4), code);
  EXPECT_EQ(unchanged(), (std::vector<float>{0, 0, 0, 0, 5}));
  CourseTable({{"ab", Bits(80), Bits(60), Bits(4), Bits(3), Bits(3), Bits(7), Bits(45)},
               {"c", Bits(9), Bits(8), Bits(3), Bits(2), Bits(1), Bits(-1), Bits(-90)}});
  EXPECT_EQ(game::LoadMapParams(block, code, m), 0);
  EXPECT_EQ(unchanged(), (std::vector<float>{0, 0, 0, 0, 5}));
  // A one-character code keys on that character.
  WriteString(code, "c");
  game::LoadMapParams(block, code, m);
  EXPECT_EQ(unchanged(), (std::vector<float>{3, 4, 1, -1, -90}));
  // Only the first two characters count.
  WriteString(code, "abz");
  game::LoadMapParams(block, code, m);
  EXPECT_EQ(unchanged(), (std::vector<float>{20, 20, 3, 7, 45}));
  // A table the check refuses has no rows.
  auto bytes = vk8test::TableBlockBuilder(6, 0, game::kCourseMapRowBytes).Column("code", 5, 0).Build();
  WriteString(code, "c");
  bytes[4] = 0xFF;  // a record count far past the block
  bytes[5] = 0xFF;
  rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource)->courseMapTable = HeapCopy(bytes).address;
  game::LoadMapParams(block, code, m);
  EXPECT_EQ(unchanged(), (std::vector<float>{20, 20, 3, 7, 45}));
}

}  // namespace
