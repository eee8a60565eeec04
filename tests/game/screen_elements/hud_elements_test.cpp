// The race HUD's elements built from the HUD data table: the status element
// with its meter item, the two course maps with their marker items, their
// releases, and the race HUD layer's step.
#include <cstring>

#include "console/heap.h"
#include "game/hud/layout_tables.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "font_blocks.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/data_tables/data_tables.h"
#include "game/cameras/camera_set.h"
#include "game/draw2d/font_system.h"
#include "game/race/race_menu.h"
#include "race_hud_fixture.h"
#include "table_blocks.h"

namespace {

using game::RaceHudBase;

// Gives each test a HUD whose element data it fills in itself. Data and race state have to be set
// before an element is created, because creation copies the sprites and gives the items their
// first look.
class HudElementsTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    // The guest ranges are claimed before the table writer below fills them.
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    Claim(game::kHudTextureIdsFirst, game::kHudTextureIdsEnd - game::kHudTextureIdsFirst);
    game::WriteHudTextureIdTables();
    ASSERT_EQ(game::InitResourceMap(64), 1u);
    Claim(game::kMapBMenuWord, 4);
  }
  void TearDown() override {
    // Released before the base fixture tears down, the reverse of the set-up order.
    game::ReleaseResourceMap();
    RaceHudTest::TearDown();
  }
  // Element data in the table: the first `bytes` of the widget entries as
  // sprite records and a layout block naming `names`.
  void SetData(game::HudElementData& data, uint32_t bytes, const std::vector<vk8test::NamedGroup>& names) {
    const auto records = WidgetEntryBytes();
    // The caller must keep the size within the widget entries, or the range runs past their end.
    // It need not be a multiple of 96, which the status test uses.
    const HeapBlock sprites = HeapCopy(std::vector<uint8_t>(records.begin(), records.begin() + bytes));
    const HeapBlock layout = HeapCopy(vk8test::NamedEntryBlock(names));
    data.sprites = sprites.address;
    data.spriteBytes = bytes;
    data.layout = layout.address;
    data.layoutBytes = layout.size;
  }
  rex::GuestRef<game::HudLayoutSource> Table() const { return rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource); }
  // The index must be below the element's entry count; the tests look at an entry only after
  // loading enough records.
  game::SpriteEntry& Entry(uint32_t element, int32_t i) const { return *game::ElementEntry(element, i); }
  // The row of the count rows an entry shows (their top is 16 x 11).
  int32_t CountRow(uint32_t element, int32_t i) const {
    return int32_t(Entry(element, i).v[0]) == 16 * 11 ? int32_t(Entry(element, i).u[0]) / 16 : -1;
  }
};

TEST_F(HudElementsTest, TheStatusElementTakesItsRecordsLayoutTexturesAndMeter) {
  // No records, a broken size and the full set: 200 bytes hold two whole records of 96 with 8
  // bytes left over.
  for (const uint32_t bytes : {0u, 200u, 96u * 12}) {
    SCOPED_TRACE(bytes);
    SetData(Table()->status, bytes, {{"METER", 0, 12}});
    // Has to be set before creation, since the meter picks its picture then; this value leads to
    // the row 3 expected below.
    P0().setupWord884 = 1;
    game::CreateStatusElement(hud_);
    const uint32_t element = H()->statusElement;
    ASSERT_NE(element, 0u);
    // A size that is not a multiple of the record is rounded down.
    EXPECT_EQ(game::Element(element)->entryCount, int32_t(bytes / 96));
    ASSERT_NE(H()->statusSprites, 0u);
    // The element must work on a copy, because the meter changes the entries while the table's
    // data has to stay as loaded.
    EXPECT_NE(H()->statusSprites, Table()->status.sprites);
    // The copy's corners are the data's (the meter's first look changes
    // texels, colours and show bytes only).
    for (uint32_t at = 0; at + 96 <= bytes; at += 96) {
      EXPECT_EQ(std::memcmp(rex::GuestToHost(H()->statusSprites + at), rex::GuestToHost(Table()->status.sprites + at), 32),
                0);
    }
    EXPECT_EQ(game::Element(element)->entries, H()->statusSprites);
    EXPECT_NE(H()->statusTextures, 0u);
    auto meter = Item<game::MeterItem>(H()->meterItem);
    EXPECT_EQ(meter->classTable, game::kMeterItemClassTable);
    EXPECT_EQ(meter->element, element);
    EXPECT_EQ(meter->colourEntry, 0);
    // Entry 10 exists only with all twelve records loaded.
    if (bytes == 96u * 12) {
      // The unit picture (entry 10, the first picture): indicator row 3,
      // that of a non-zero unit flag (the indicator rows' top is 16 x 9).
      EXPECT_EQ(int32_t(Entry(element, 10).v[0]), 16 * 9);
      EXPECT_EQ(int32_t(Entry(element, 10).u[0]), 16 * 3);
    }
    game::ReleaseStatusElement(hud_);
    EXPECT_EQ(H()->statusElement, 0u);
    EXPECT_EQ(H()->statusSprites, 0u);
    EXPECT_EQ(H()->statusTextures, 0u);
    // Releasing the status element leaves the meter item allocated, so the test frees it and
    // clears the pointer before the next size is tried.
    console::OperatorDelete(H()->meterItem);
    H()->meterItem = 0;
  }
}

TEST_F(HudElementsTest, TheOnlineRaceHidesTheMetersSecondPicture) {
  SetData(Table()->status, 96 * 12, {{"METER", 0, 12}});
  // The kind is read while the element is created; nothing updates the meter between that and the
  // checks.
  S().header.raceKind = 4;
  game::CreateStatusElement(hud_);
  EXPECT_EQ(uint32_t(Entry(H()->statusElement, 11).visible), 0u);
  EXPECT_EQ(uint32_t(Entry(H()->statusElement, 10).visible), 1u);
  game::ReleaseStatusElement(hud_);
}

// With no element pointer set, the release must not stop early: the sprite copy and the textures
// are owned separately from it.
TEST_F(HudElementsTest, ReleasingWithoutTheElementStillFreesItsCopyAndTextures) {
  const uint32_t copy = console::OperatorNew(96), textures = console::OperatorNew(16);
  H()->statusSprites = copy;
  H()->statusTextures = textures;
  game::ReleaseStatusElement(hud_);
  EXPECT_EQ(H()->statusSprites, 0u);
  EXPECT_EQ(H()->statusTextures, 0u);
  // The old addresses are kept in locals, because the HUD's own pointers are already zero and
  // could not show whether the blocks were freed.
  EXPECT_EQ(console::HeapBytesFrom(copy), 0u);
  EXPECT_EQ(console::HeapBytesFrom(textures), 0u);
}

TEST_F(HudElementsTest, CourseMapATakesItsMarkerLookFromTheRaceMode) {
  // Kind 4 gives look 1. Kind 3 gives a look that shares row 11 with look 0 but keeps the pieces,
  // so it takes both columns to tell the three looks apart.
  const struct {
    int32_t mode;
    int32_t count_row;   // position 5's row: 10 for look 1, else 11
    uint32_t pieces;     // positions 3 and 4 shown (look 0 hides them)
  } cases[] = {{4, 10, 1}, {3, 11, 1}, {0, 11, 0}, {10, 11, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetData(Table()->courseMapA, 96 * 8, {});
    S().header.raceKind = c.mode;
    game::CreateCourseMapA(hud_);
    // The map element lies inside the HUD object, unlike the status element, which is reached
    // through a pointer. It can therefore still be read after the release at the end of the loop.
    const uint32_t element = hud_ + uint32_t(offsetof(RaceHudBase, mapElement));
    EXPECT_EQ(game::Element(element)->entryCount, 8);
    EXPECT_NE(H()->mapTextures, 0u);
    auto item = H()->mapMarkerA;
    ASSERT_NE(item, 0u);
    // The item holds its entry indices from +8 on, and for this map position k is simply entry k.
    for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * uint32_t(k)), k);
    EXPECT_EQ(CountRow(element, 5), c.count_row);
    EXPECT_EQ(uint32_t(Entry(element, 3).visible), c.pieces);
    // The marker: the viewed car's lap counter + 1 of the race's laps.
    const uint32_t car = Heap(2048);
    H()->viewedCar = car;
    S().laps = 3;
    // With three laps the counters -1, 1 and 2 stand for laps 0, 2 and 3 and must show three
    // different rows.
    for (const auto& [counter, row] : {std::pair{-1, 5}, std::pair{1, 6}, std::pair{2, 7}}) {
      WriteBE<int32_t>(car + 1036, counter);
      // The counter is read anew on each update, so the marker follows it without the map being
      // built again.
      game::UpdateMapMarkerItemA(hud_);
      EXPECT_EQ(CountRow(element, 6), row) << counter;
    }
    game::ReleaseCourseMapA(hud_);
    EXPECT_EQ(H()->mapMarkerA, 0u);
    EXPECT_EQ(H()->mapTextures, 0u);
    EXPECT_EQ(H()->mapSprites, 0u);
    EXPECT_EQ(game::Element(element)->baseQuads, 0u);
  }
}

TEST_F(HudElementsTest, CourseMapBHidesItsPairWhileTheMenuWordIsFive) {
  for (const int32_t word : {5, 4}) {
    SCOPED_TRACE(word);
    SetData(Table()->courseMapB, 96 * 6, {});
    // Written before the creation, since the pair is hidden or shown while the item is being made.
    WriteBE<int32_t>(game::kMapBMenuWord, word);
    game::CreateCourseMapB(hud_);
    const uint32_t element = hud_ + uint32_t(offsetof(RaceHudBase, mapElement));
    const uint32_t item = H()->mapMarkerB;
    ASSERT_NE(item, 0u);
    EXPECT_EQ(ReadBE<uint32_t>(item + 4), element);
    // Positions and entries differ on this map: position 5 is entry 1, and positions 1 to 4 are
    // entries 2 to 5. Checks through Entry must use the entry number.
    const int32_t expected[6] = {0, 2, 3, 4, 5, 1};
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * uint32_t(k)), expected[k]);
    // Positions 1 and 2 are entries 2 and 3.
    EXPECT_EQ(uint32_t(Entry(element, 2).visible), word == 5 ? 0u : 1u);
    EXPECT_EQ(uint32_t(Entry(element, 3).visible), word == 5 ? 0u : 1u);
    game::ReleaseCourseMapB(hud_);
    EXPECT_EQ(H()->mapMarkerB, 0u);
  }
}

TEST_F(HudElementsTest, TheLayerStepsTheHudsFadeRecord) {
  // The record is initialised first and then started, so the step below finds a running fade whose
  // elapsed time can grow.
  game::InitElementColourState(hud_ + uint32_t(offsetof(RaceHudBase, fade)));
  game::StartFadeOverlay(hud_ + uint32_t(offsetof(RaceHudBase, fade)), 3000);
  const float before = H()->fade.elapsed;
  EXPECT_EQ(game::StepRaceHudLayer(hud_), 0);
  EXPECT_GT(float(H()->fade.elapsed), before);
  // The draw has no result to compare; this only makes sure that it raises no fatal test failure.
  EXPECT_NO_FATAL_FAILURE(game::DrawRaceHudLayer(hud_));
}

}  // namespace

// --- The race info element and the course map draws ------------------------------------

namespace {

// A text call through one of the text system's addresses, as the fake saw it.
struct TextCall {
  uint32_t routine;
  // Six values for the plain draw, position then colour. The scaled draws have eight, with two
  // scale factors after the position, so the colour starts at index 4 instead of 2.
  std::vector<float> floats;
  int32_t fixedAdvance;
  uint32_t flags;
  int32_t id;        // the text id (the string draw: its face)
  std::string text;  // the string draw's text
};

// Replaces the text and sprite draws with recorders, so a test sees what was asked for and in
// which order. As no real text draw runs, the text slots keep their last contents and can be read
// afterwards.
class RaceInfoTest : public HudElementsTest {
 protected:
  void SetUp() override {
    HudElementsTest::SetUp();
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kRaceInfoImageDataFirst, game::kRaceInfoImageDataEnd - game::kRaceInfoImageDataFirst);
    Claim(game::kRaceInfoPanelFadeStep, 4);
    Claim(game::kMapTextImageDataFirst, game::kMapTextImageDataEnd - game::kMapTextImageDataFirst);
    Claim(game::kMapTextRowB, 4);
    game::WriteRaceInfoImageData();
    game::WriteRaceInfoPanelFadeStep();
    game::WriteCourseMapTextImageData();
    game::WriteCourseMapTextRowB();
    for (const uint32_t word : {game::kRaceInfoPanelByte, game::kEventSelectorWord, game::kGameStateEventWord,
                                game::kViewSetupFlags, game::kViewedCarIndex}) {
      Claim(word, 4);
    }
    Claim(game::kEventKindTable, 4 * 13);
    PrepareDataRegistry();
    for (const uint32_t routine : {game::kDrawTextByIdAddress, game::kDrawTextByIdScaledAddress,
                                   game::kDrawTextStringScaledAddress}) {
      // Has to match the routine's own argument count, or a recorded call would carry stale
      // registers or lack its last colour values.
      const int floats = routine == game::kDrawTextByIdAddress ? 6 : 8;
      // The routine and the count are captured by value, since the fake is called long after this
      // loop has ended.
      fakes_.Add(routine, [this, routine, floats](rex::PPCContext& ctx, uint8_t*) {
        TextCall call{routine, {}, int32_t(ctx.r4.u32), ctx.r5.u32, int32_t(ctx.r6.u32), {}};
        const double fs[8] = {ctx.f1.f64, ctx.f2.f64, ctx.f3.f64, ctx.f4.f64,
                              ctx.f5.f64, ctx.f6.f64, ctx.f7.f64, ctx.f8.f64};
        for (int k = 0; k < floats; ++k) call.floats.push_back(float(fs[k]));
        // Only the string draw passes a text address in r7; for the others the register holds no
        // string to read.
        if (routine == game::kDrawTextStringScaledAddress) call.text = rex::ReadGuestString(ctx.r7.u32, 64);
        texts_.push_back(call);
        ctx.r3.u64 = 0;
      });
    }
    // Records the element address each sprite draw is given, so tests can tell both how often and
    // for which element it ran.
    fakes_.Add(game::kDrawHudSpriteGroupsAddress,
               [this](rex::PPCContext& ctx, uint8_t*) { drawn_.push_back(ctx.r3.u32); });
    // Twelve records are more than the nine entries the item binds.
    SetData(Table()->raceInfo, 96 * 12, {});
    // Courses by key text: "C1" 3500 m long, named by text 777; events by
    // key text with their row word.
    vk8test::TableBlockBuilder courses(game::kCourseTableType, 0, 24);
    // The offsets must fit the 24-byte row given to the builder, and the length at 8 is read
    // directly by a test below.
    courses.Column("key", game::kColumnText, 0).Column("length", game::kColumnInt32, 8).Column("name", game::kColumnInt32,
                                                                                                20);
    // The negative length of C2 exercises the sign handling of the length texts.
    courses.Record({"C1", 3500, 777}).Record({"C2", -1500, 778});
    Register(courses.Build());
    vk8test::TableBlockBuilder events(game::kEventTableType, 0, 16);
    events.Column("key", game::kColumnText, 0).Column("row", game::kColumnInt32, 12);
    for (const auto& [key, row] : {std::pair{"E0", 0}, {"E1", 1}, {"E3", 3}, {"E5", 5}, {"E6", 6}}) {
      events.Record({key, row});
    }
    Register(events.Build());
    // Defaults for tests that do not care. A test that changes the course or the event must do so
    // before Make, which looks the records up.
    SetCourse("C1");
    SetEvent("E1");
  }
  void TearDown() override {
    // Released first, while the resource map and the guest memory set up by the base fixtures are
    // still there.
    game::ReleaseRaceInfo(hud_);
    HudElementsTest::TearDown();
  }
  // The registry is given an address, so the block is copied to guest memory first. A failed
  // assertion here leaves only this helper; the caller goes on.
  void Register(const std::vector<uint8_t>& block) {
    const HeapBlock copy = HeapCopy(block);
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, copy.address, copy.size), 1u);
  }
  // The race state holds the address of the key text, not the text itself, so each call points it
  // at a new copy.
  void SetCourse(const char* key) { WriteBE<uint32_t>(state_ + 64, HeapCopy(Text(key)).address); }
  void SetEvent(const char* key) { S().header.eventKey = int32_t(HeapCopy(Text(key)).address); }
  static std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> bytes(s.begin(), s.end());
    // The guest code finds the end of a key by its zero byte.
    bytes.push_back(0);
    return bytes;
  }
  // Releasing first lets a test call this repeatedly without leaking the earlier item and copies;
  // the first call releases with nothing built. The element has to be set up before the item,
  // which stores its address.
  void Make() {
    game::ReleaseRaceInfo(hud_);
    game::SetUpRaceInfoElement(hud_);
    game::CreateRaceInfoItem(hud_);
  }
  uint32_t Info() const { return hud_ + uint32_t(offsetof(RaceHudBase, infoElement)); }
  // A text slot: its ASCII text, or its id in the reference form.
  uint32_t Slot(uint32_t n) const {
    return game::kFontSystem + uint32_t(offsetof(game::FontSystem, slots) + sizeof(game::TextSlot) * n);
  }
  // Turns glyph codes back into ASCII, reading 16-bit codes from +2 up to a zero. It suits slots
  // that hold text, not the reference form.
  std::string SlotText(uint32_t n) const {
    std::string s;
    for (uint32_t at = Slot(n) + 2;; at += 2) {
      const int16_t c = ReadBE<int16_t>(at);
      if (c == 0) break;
      // Space is 1, then come the capitals from 2, small letters from 28, digits from 54 and
      // punctuation from 64. So 57 is the digit 3, and 77 - 31 = 46 is the full stop.
      s.push_back(c == 1 ? ' ' : c <= 27 ? char('A' + c - 2) : c <= 53 ? char('a' + c - 28) : c <= 63 ? char('0' + c - 54)
                  : c <= 78 ? char(c - 31) : char(c - 21));
    }
    return s;
  }
  // A first halfword of -1 marks a slot that refers to a text by id, with the id at +4 in place of
  // glyph codes.
  int32_t SlotId(uint32_t n) const {
    EXPECT_EQ(ReadBE<int16_t>(Slot(n)), -1);
    return ReadBE<int32_t>(Slot(n) + 4);
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    // The string draw has a face where the others have a text id, so it appears as -1 and keeps
    // its place in the order.
    for (const TextCall& t : texts_) ids.push_back(t.routine == game::kDrawTextStringScaledAddress ? -1 : t.id);
    return ids;
  }
  std::vector<TextCall> texts_;
  std::vector<uint32_t> drawn_;
};

TEST_F(RaceInfoTest, TheItemBindsNineEntriesAndFindsTheCourseRecord) {
  Make();
  const uint32_t item = H()->raceInfoItem;
  ASSERT_NE(item, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(item), game::kRaceInfoItemClassTable);
  EXPECT_EQ(ReadBE<uint32_t>(item + 4), Info());
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(ReadBE<int32_t>(item + 8 + 4 * k), int32_t(k));
  EXPECT_EQ(game::Element(Info())->entryCount, 12);
  EXPECT_NE(H()->infoSprites, 0u);
  EXPECT_NE(H()->infoTextures, 0u);
  ASSERT_NE(H()->courseRecord, 0u);
  // The record pointer leads to the row itself, so the length is found at its column offset of 8.
  EXPECT_EQ(ReadBE<int32_t>(H()->courseRecord + 8), 3500);
  EXPECT_EQ(H()->infoPanelState, 0);
  EXPECT_EQ(H()->infoPanelCounter, 0);
  EXPECT_EQ(float(H()->infoTextFade), 1.0f);
  // Called here as well as in TearDown, so a second release on an already cleared HUD has to do
  // nothing.
  game::ReleaseRaceInfo(hud_);
  EXPECT_EQ(H()->raceInfoItem, 0u);
  EXPECT_EQ(H()->infoSprites, 0u);
  EXPECT_EQ(H()->infoTextures, 0u);
}

TEST_F(RaceInfoTest, TheEntriesFollowThePanelByteTheRaceKindAndTheEventRecord) {
  // Entries 1, 3, 6, 7 (UpdateElementEntries), 4 and 5 (race state +1928,
  // +1920), 6 from the event kind, 7's row from the event record.
  WriteBE<int32_t>(state_ + 1928, 1);
  WriteBE<int32_t>(state_ + 1920, 1);
  // Selector 2 picks this word of the kind table; its kind 1 shows entry 6 without a look at the
  // game state word.
  WriteBE<int32_t>(game::kEventKindTable + 4 * 2, 1);
  WriteBE<uint32_t>(game::kEventSelectorWord, 2);
  // Row words 1, 3 and 5 give rows 2, 4 and 6, one more each time. The words 0 and 6 and an event
  // with no record all give row 2. Race kind 2 hides entries 1, 3 and 6 and leaves entry 7 alone.
  const struct {
    uint8_t panel;
    int32_t kind;
    const char* event;
    std::vector<uint32_t> shown;  // entries 1, 3, 4, 5, 6
    int32_t row;                  // entry 7's row of table B (-1 untouched)
  } cases[] = {
      {1, 0, "E1", {1, 0, 0, 0, 0}, -1},  // the panel byte: no selector, no lookup, entry 5 cleared
      {0, 0, "E1", {1, 1, 1, 1, 1}, 2},  {0, 10, "E3", {1, 1, 1, 1, 1}, 4}, {0, 0, "E5", {1, 1, 1, 1, 1}, 6},
      {0, 0, "E0", {1, 1, 1, 1, 1}, 2},  {0, 0, "E6", {1, 1, 1, 1, 1}, 2},  {0, 0, "none", {1, 1, 1, 1, 1}, 2},
      {0, 2, "E5", {0, 0, 1, 1, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.panel) << " " << c.kind << " " << c.event);
    WriteBE<uint8_t>(game::kRaceInfoPanelByte, c.panel);
    S().header.raceKind = c.kind;
    SetEvent(c.event);
    // The entries are decided while the item is made, so each case needs a new one after its
    // inputs are written.
    Make();
    const std::vector<uint32_t> shown = {uint32_t(Entry(Info(), 1).visible), uint32_t(Entry(Info(), 3).visible),
                                         uint32_t(Entry(Info(), 4).visible), uint32_t(Entry(Info(), 5).visible),
                                         uint32_t(Entry(Info(), 6).visible)};
    EXPECT_EQ(shown, c.shown);
    if (c.row >= 0) {
      EXPECT_EQ(int32_t(Entry(Info(), 7).u[0]) / 16, c.row);
      EXPECT_EQ(int32_t(Entry(Info(), 7).v[0]), 16 * 10) << "table B";
    }
  }
}

TEST_F(RaceInfoTest, EventKindTwoShowsEntrySixOnlyWhileTheGameStateWordIsZero) {
  // Index 12 is the last of the 13 words claimed for the table.
  WriteBE<int32_t>(game::kEventKindTable + 4 * 12, 2);
  WriteBE<uint32_t>(game::kEventSelectorWord, 12);
  for (const int32_t word : {0, 1}) {
    WriteBE<int32_t>(game::kGameStateEventWord, word);
    Make();
    EXPECT_EQ(uint32_t(Entry(Info(), 6).visible), word == 0 ? 1u : 0u);
  }
}

TEST_F(RaceInfoTest, TheCourseLengthShowsInBothUnits) {
  S().header.raceKind = 2;  // no race texts: the slots keep the lengths
  const struct {
    const char* course;
    // The thousandths are cut, not rounded: 3500 m is 2174.8 thousandths of a mile and shows as
    // 2.174. Whole part and remainder each keep their sign, so -1500 gives -1 and -500, and -932
    // thousandths of a mile give 0 and -932.
    std::string metres, miles;
  } cases[] = {{"C1", "3.500", "2.174"}, {"C2", "-1.-500", "0.-932"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.course);
    SetCourse(c.course);
    Make();
    // Cleared just before the draw, so the exact comparisons below cover this one call.
    texts_.clear();
    drawn_.clear();
    game::DrawRaceInfo(hud_);
    EXPECT_EQ(drawn_, std::vector<uint32_t>{Info()});
    EXPECT_EQ(SlotText(0), c.metres);
    EXPECT_EQ(SlotText(1), c.miles);
    ASSERT_EQ(Ids(), (std::vector<int32_t>{3003002, 3003003}));
    EXPECT_EQ(texts_[0].routine, game::kDrawTextByIdAddress);
    EXPECT_EQ(texts_[0].floats, (std::vector<float>{64, 72, 1, 1, 1, 1}));
    EXPECT_EQ(texts_[1].routine, game::kDrawTextByIdScaledAddress);
    EXPECT_EQ(texts_[1].floats, (std::vector<float>{64, 112, 0.5f, 0.5f, 1, 1, 1, 1}));
  }
}

TEST_F(RaceInfoTest, WithoutACourseRecordTheNameAndLengthAreSkipped) {
  SetCourse("nowhere");
  S().header.raceKind = 2;
  Make();
  EXPECT_EQ(H()->courseRecord, 0u);
  game::DrawRaceInfo(hud_);
  // The element's sprites are still drawn; just the texts that need the record are left out.
  EXPECT_EQ(drawn_.size(), 1u);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(RaceInfoTest, TheRaceTextsShowCountEventClassAndGradeForKindsZeroAndTen) {
  // Counts 7 and 99 get an advance of 24, while 100 gets 0. Class 9 falls back to the text of
  // class 0. Selector 9 gives 5005002 + 9, 11 has an id of its own, and 13 shares the id of
  // selector 0.
  const struct {
    int32_t kind, count, race_class, grade;
    uint32_t selector;
    int32_t offset, class_id, grade_id, event_id;
  } cases[] = {
      {0, 99, 3, 2, 13, 24, 5001040, 5005015, 5005002}, {10, 100, 0, 3, 11, 0, 5001036, 5005013, 5005060},
      {0, 7, 9, 6, 0, 24, 5001036, 5005012, 5005002},   {0, 100, 8, 5, 9, 0, 5001043, 5005016, 5005011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    S().header.raceKind = c.kind;
    S().header.event = c.count;
    S().header.raceClass = c.race_class;
    S().header.grade = c.grade;
    WriteBE<uint32_t>(game::kEventSelectorWord, c.selector);
    Make();
    texts_.clear();
    game::DrawRaceInfo(hud_);
    // The order is part of the check: both lengths, the count as a string, the event, then the
    // line that combines the class, the count and the grade.
    ASSERT_EQ(Ids(), (std::vector<int32_t>{3003002, 3003003, -1, c.event_id, 13002001}));
    EXPECT_EQ(texts_[2].text, std::to_string(c.count));
    EXPECT_EQ(texts_[2].fixedAdvance, c.offset);
    EXPECT_EQ(texts_[2].floats, (std::vector<float>{1120, 72, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(texts_[3].floats, (std::vector<float>{880, 120, 0.5f, 0.5f, 1, 1, 1, 1}));
    EXPECT_EQ(texts_[4].floats, (std::vector<float>{880, 152, 0.5f, 0.5f, 1, 1, 1, 1}));
    // That last line is filled in through the slots, class in 0, count in 1 and grade in 2, which
    // overwrites the lengths put in slots 0 and 1 earlier in the same draw.
    EXPECT_EQ(SlotId(0), c.class_id);
    EXPECT_EQ(SlotId(2), c.grade_id);
    EXPECT_EQ(SlotText(1), std::to_string(c.count));
  }
  // No Make here: the draw reads the race kind each time, so changing it is enough to drop the
  // race texts.
  for (const int32_t kind : {1, 2, 3, 4}) {
    S().header.raceKind = kind;
    texts_.clear();
    game::DrawRaceInfo(hud_);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3003002, 3003003})) << kind;
  }
}

// At 60 frames a second, thirty seconds are 1800 draws. Draw 1800 switches to state 1 and loads
// the counter with 60, and the fade starts with the draw after it.
TEST_F(RaceInfoTest, ThePanelCountsThirtySecondsThenFadesTheTextsInSixtyFrames) {
  WriteBE<uint8_t>(game::kRaceInfoPanelByte, 1);
  Make();
  // Stops one draw short of the switch, so a count that is off by one shows up in the next checks.
  for (int32_t frame = 1; frame < 1800; ++frame) game::DrawRaceInfo(hud_);
  EXPECT_EQ(H()->infoPanelState, 0);
  EXPECT_EQ(H()->infoPanelCounter, 1799);
  game::DrawRaceInfo(hud_);
  EXPECT_EQ(H()->infoPanelState, 1);
  EXPECT_EQ(H()->infoPanelCounter, 60);
  EXPECT_EQ(float(H()->infoTextFade), 1.0f) << "the switch itself fades nothing";
  // The item's text entries (positions 0, 2, 4, 5, 8) take each fade value.
  for (int32_t n = 60; n >= 1; --n) {
    // The first fading draw still gives 60 / 60 = 1 and the next 59 / 60. The last one ends in
    // state 2, so it is checked after the loop.
    game::DrawRaceInfo(hud_);
    if (n > 1) {
      EXPECT_EQ(float(H()->infoTextFade), float(n) * (1.0f / 60.0f)) << n;
      EXPECT_EQ(float(Entry(Info(), 8).alpha), float(n) * (1.0f / 60.0f)) << n;
      EXPECT_EQ(H()->infoPanelState, 1);
    }
  }
  EXPECT_EQ(H()->infoPanelState, 2);
  EXPECT_EQ(float(H()->infoTextFade), 0.0f);
  // The last draw writes 1/60 to the entries before it sets the fade to 0, so they vanish by being
  // hidden and not by reaching alpha 0.
  EXPECT_EQ(float(Entry(Info(), 2).alpha), 1.0f / 60.0f);
  for (const int32_t i : {0, 2, 4, 5, 8}) EXPECT_EQ(uint32_t(Entry(Info(), i).visible), 0u) << i;
  // State 2 is final: another draw neither restarts the count nor takes the counter below 0.
  game::DrawRaceInfo(hud_);
  EXPECT_EQ(H()->infoPanelState, 2);
  EXPECT_EQ(H()->infoPanelCounter, 0);
}

TEST_F(RaceInfoTest, CourseMapATextsFollowTheViewBitsRaceModeAndClock) {
  // With a start of 1, the clocks 1 and 5 add the last three texts, while 0 and -3 do not, so
  // reaching the start is enough. Race kind 3 adds 11001009 right after the first text.
  const struct {
    uint32_t flags;
    int32_t mode, clock, start;
    std::string number;
    std::vector<int32_t> ids;
  } cases[] = {
      {0, 0, 0, 1, "1", {11001003, 3002009, 11003003}},
      {0x100000, 0, 1, 1, "1", {11001003, 3002009, 11003003, 3002001, 3002003, 11001011}},
      {0x600000, 0, 5, 1, "2", {11001003, 3002009, 11003003, 3002001, 3002003, 11001011}},
      {0x400000, 3, -3, 1, "2", {11001003, 11001009, 3002009, 11003003}},
  };
  WriteBE<uint32_t>(game::kViewedCarIndex, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    WriteBE<uint32_t>(game::kViewSetupFlags, c.flags);
    S().header.raceKind = c.mode;
    S().raceClock = c.clock;
    S().countdownStart = c.start;
    texts_.clear();
    drawn_.clear();
    game::DrawCourseMapA(hud_);
    EXPECT_EQ(drawn_, std::vector<uint32_t>{hud_ + uint32_t(offsetof(RaceHudBase, mapElement))});
    EXPECT_EQ(Ids(), c.ids);
    for (const TextCall& t : texts_) {
      EXPECT_EQ(t.floats[2], 0.5f);
      EXPECT_EQ(t.floats[4], 1.0f);
      // The two texts that carry a number are drawn with flags 34, the others with 32.
      EXPECT_EQ(t.flags, t.id == 11001003 || t.id == 11001009 ? 34u : 32u) << t.id;
    }
  }
}

TEST_F(RaceInfoTest, CourseMapADrawsItsNumbersThroughTextSlotZero) {
  // A loaded font of the ASCII glyph order: the slot takes the number's text.
  vk8test::FontContent content;
  content.faces = {vk8test::UniformAsciiFace(10, 32)};
  const auto bytes = vk8test::BuildFontBlock(content);
  const HeapBlock block = HeapCopy(bytes);
  // The font system is initialised before the face is loaded into it.
  game::InitFontSystem(game::kFontSystem);
  ASSERT_EQ(game::LoadFontData(game::kFontSystem, block.address, uint32_t(bytes.size())), 0);
  // The lowest set bit decides: 0x300000 gives 1 and 0x600000 gives 2, and no bit at all gives 1
  // as well.
  const struct {
    uint32_t flags;
    std::string n;
  } cases[] = {{0, "1"}, {0x100000, "1"}, {0x200000, "2"}, {0x400000, "3"}, {0x300000, "1"}, {0x600000, "2"}};
  // This kind is needed for the second number text, the one showing the viewed player; index 6
  // becomes 7.
  S().header.raceKind = 3;
  WriteBE<uint32_t>(game::kViewedCarIndex, 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    WriteBE<uint32_t>(game::kViewSetupFlags, c.flags);
    std::vector<std::string> slot_at_draw;
    // Takes over from the recorder for this routine. Both numbers go through slot 0 in turn, so
    // the slot has to be read during the call; after the draw it would show just the later one.
    fakes_.Add(game::kDrawTextByIdScaledAddress, [&](rex::PPCContext& ctx, uint8_t*) {
      if (int32_t(ctx.r6.u32) == 11001003 || int32_t(ctx.r6.u32) == 11001009) slot_at_draw.push_back(SlotText(0));
    });
    game::DrawCourseMapA(hud_);
    EXPECT_EQ(slot_at_draw, (std::vector<std::string>{c.n, "7"})) << "the viewed player's index + 1";
  }
}

TEST_F(RaceInfoTest, CourseMapBDrawsOnlyWhileTheMenuShows) {
  const uint32_t menu = Heap(sizeof(game::RaceMenu));
  // No menu, a hidden menu and a showing one: the first two must draw neither the map's sprites
  // nor a text.
  const struct {
    uint32_t menu;
    uint8_t shows;
    bool drawn;
  } cases[] = {{0, 1, false}, {menu, 0, false}, {menu, 1, true}};
  for (const auto& c : cases) {
    H()->raceMenu = c.menu;
    // Skipped without a menu, since the write would otherwise land at guest address 24.
    if (c.menu != 0) WriteBE<uint8_t>(c.menu + 24, c.shows);
    drawn_.clear();
    texts_.clear();
    game::DrawCourseMapB(hud_);
    EXPECT_EQ(drawn_.size(), c.drawn ? 1u : 0u);
    // The menu's rows are texts of the timed draw.
    EXPECT_EQ(!texts_.empty(), c.drawn);
    for (const TextCall& t : texts_) EXPECT_EQ(t.routine, game::kDrawTextByIdScaledAddress);
  }
  H()->raceMenu = 0;
}

}  // namespace
