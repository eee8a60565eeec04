// The screen text: the font set-up's word-wrap rule, the screens' text hooks
// (the substitution, the selection's suppressed field and button pictures,
// the item-info hook's text slots from an item table block) with the font
// system's draws recorded, and the front end's small utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>
#include <limits>

#include "console/heap.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "rex/memory/guest_heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/front_end_utilities.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/front_end/text_layout.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"
#include "front_end_tables.h"
#include "table_blocks.h"

namespace {

using game::GuestRef;

constexpr uint32_t kScreenTextScreen = 0x4E200000;
constexpr uint32_t kPageTable = 0x4E201000;
constexpr uint32_t kTextureList = 0x4E201100;
constexpr uint32_t kSource = 0x4E210000;

class ScreenText : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kScreenTextScreen, 0x1000);
    Claim(kPageTable, 0x200);
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(game::kProgressBlock, sizeof(game::ProgressBlock));
    Claim(game::kFrontEndServicesImageData, game::kFrontEndServicesImageDataEnd - game::kFrontEndServicesImageData);
    game::WriteFrontEndServicesImageData();
    // Every screen record has its listener at +236, owner the screen.
    WriteBE<uint32_t>(kListener + 8, kScreenTextScreen);
    const auto draw = [this](const char* how, rex::PPCContext& ctx, bool scaled) {
      std::string d = std::string(how) + " " + std::to_string(int32_t(ctx.r6.u32)) + " code " +
                      std::to_string(ctx.r5.u32) + " at " + std::to_string(int(ctx.f1.f64)) + "," +
                      std::to_string(int(ctx.f2.f64));
      if (scaled) d += " scale " + std::to_string(ctx.f3.f64) + " " + std::to_string(ctx.f4.f64);
      d += " alpha " + std::to_string(scaled ? ctx.f8.f64 : ctx.f6.f64);
      draws_.push_back(d);
    };
    fakes_.Add(game::kDrawTextByIdAddress, [=](rex::PPCContext& ctx, uint8_t*) { draw("plain", ctx, false); });
    fakes_.Add(game::kDrawTextByIdScaledAddress, [=](rex::PPCContext& ctx, uint8_t*) { draw("scaled", ctx, true); });
  }
  using Hook = game::DrawTextHook;
  // The hook with a field at (100, 200), size code 0x24, box width 48, alpha 0.5.
  uint32_t Call(Hook hook, int32_t number) {
    draws_.clear();
    return hook(kListener, 0, 0, 0, 0x24, 48, number, 100.0f, 200.0f, 1.0f, 1.0f, 1.0f, 0.5f);
  }
  static constexpr uint32_t kListener = kScreenTextScreen + 236;
  std::vector<std::string> draws_;
};

using Draws = std::vector<std::string>;

TEST_F(ScreenText, TheFontWrapsAtWordsUnlessTheOptionSelectorIs2) {
  WriteBE<int32_t>(kTextureList + 4, 0);
  for (uint32_t selector : {1u, 2u, 3u}) {
    GuestRef<game::SystemServices>(game::kSystemServices)->language = selector;
    game::InitScreenText(kPageTable, 0, kTextureList);
    auto f = GuestRef<game::FontSystem>(game::kFontSystem);
    EXPECT_EQ(f->wordWrap, selector == 2 ? 0 : 1) << selector;
    EXPECT_EQ(f->wrapWidth, 967);
    EXPECT_EQ(f->faceSize[0], 32);
    EXPECT_EQ(f->faceSize[1], 24);
    EXPECT_EQ(f->verticalClipTop, 170);
    EXPECT_EQ(f->verticalClipBottom, 450);
    EXPECT_EQ(f->faceTextures, kPageTable + 4);
  }
}

// The message and status screens put their own text number in place of
// 3001001, drawn unscaled with the field's other arguments; -1 leaves the
// field empty; any other text number is the drawer's.
TEST_F(ScreenText, TheSubstitutionHooksDrawTheScreensTextOrNothing) {
  struct Case {
    Hook hook;
    uint32_t field;
  };
  const Case cases[] = {{&game::MessageScreenDrawText, offsetof(game::MessageScreen, messageText)},
                        {&game::StatusScreenDrawText, offsetof(game::StatusScreen, statusText)}};
  for (const Case& c : cases) {
    WriteBE<int32_t>(kScreenTextScreen + c.field, 6026001);
    EXPECT_EQ(Call(c.hook, 3001001), 1u);
    EXPECT_EQ(draws_, Draws{"plain 6026001 code 36 at 100,200 alpha 0.500000"});
    WriteBE<int32_t>(kScreenTextScreen + c.field, -1);
    EXPECT_EQ(Call(c.hook, 3001001), 1u);
    EXPECT_EQ(draws_, Draws{}) << "-1 shows nothing";
    EXPECT_EQ(Call(c.hook, 3001002), 0u);
    EXPECT_EQ(draws_, Draws{});
  }
}

// The selection: 3007012 is suppressed; the button pictures draw their
// picture texts, scaled by the field's width over the picture's face
// measure, for race type 2 only; other numbers are the drawer's.
TEST_F(ScreenText, TheSelectionSuppressesItsFieldAndDrawsButtonPicturesForRaceType2) {
  EXPECT_EQ(Call(&game::SelectionDrawText, 3007012), 1u);
  EXPECT_EQ(draws_, Draws{});
  // No font is loaded: the pictures' face is 0, whose measure is 32.
  GuestRef<game::FontSystem>(game::kFontSystem)->faceSize[0] = 32;
  for (int32_t type : {2, 1, 0}) {
    GuestRef<game::ProgressBlock>(game::kProgressBlock)->raceType = type;
    const uint32_t a = Call(&game::SelectionDrawText, 12001007);
    const Draws first = draws_;
    const uint32_t b = Call(&game::SelectionDrawText, 12003003);
    if (type == 2) {
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(first, Draws{"scaled 12003004 code 36 at 100,200 scale 1.500000 1.500000 alpha 0.500000"});
      EXPECT_EQ(b, 1u);
      EXPECT_EQ(draws_, Draws{"scaled 12003005 code 36 at 100,200 scale 1.500000 1.500000 alpha 0.500000"});
    } else {
      EXPECT_EQ(a + b, 0u) << type;
      EXPECT_TRUE(first.empty() && draws_.empty());
    }
  }
  EXPECT_EQ(Call(&game::SelectionDrawText, 5060001), 0u);
}

class ItemInfoText : public ScreenText {
 protected:
  void SetUp() override {
    ScreenText::SetUp();
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::ConstructDataRegistry(game::kDataRegistry);
  }
  // An item table (kind 2) of two items keyed 7 and 9.
  void RegisterItems() {
    vk8test::TableBlockBuilder b(2, 1, 120);
    b.Column("name", game::kColumnText, 0)
        .Column("item_key", game::kColumnInt32, 4)
        .Column("type", game::kColumnInt32, 28)
        .Column("category", game::kColumnInt32, 32)
        .Column("text", game::kColumnInt32, 72)
        .Column("number", game::kColumnInt32, 84);
    b.Record({std::string("first"), 7, 2, 3, 40001, 150}).Record({std::string("second"), 9, 3, 1, 40002, -25});
    const std::vector<uint8_t> block = b.Build();
    WriteBytes(kSource, block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kSource, uint32_t(block.size())), 1u);
  }
  static uint32_t SlotAt(uint32_t slot) {
    return game::kFontSystem + offsetof(game::FontSystem, slots) + sizeof(game::TextSlot) * slot;
  }
  // The slot's glyph codes equal those SetTextSlotAscii gives the text (in
  // slot 7, which the hook does not use).
  bool SlotHolds(uint32_t slot, const std::string& text) {
    constexpr uint32_t kText = 0x4E301000;
    WriteString(kText, text);
    game::SetTextSlotAscii(game::kFontSystem, SlotAt(7), kText);
    return std::memcmp(rex::GuestToHost(SlotAt(slot)), rex::GuestToHost(SlotAt(7)), sizeof(game::TextSlot)) == 0;
  }
  static int32_t SlotKey(uint32_t slot) {
    return rex::Load<int32_t>(SlotAt(slot) + 4);
  }
};

// Slots 0 to 2 take text numbers from the record (the type's 2 and 3
// exchanged), slots 3 and 4 the number as it stands and times the unit
// factor 1.36 (150 -> 204, -25 -> -34).
TEST_F(ItemInfoText, TheItemHookPreparesTheTextSlotsFromTheItemRecord) {
  RegisterItems();
  struct Case {
    uint32_t key;
    int32_t category, text, type;
    const char* number;
    const char* value;
  };
  const Case cases[] = {{7, 15005003, 40001, 15004003, "150", "204"}, {9, 15005001, 40002, 15004002, "-25", "-34"}};
  for (const Case& c : cases) {
    WriteBE<uint32_t>(kScreenTextScreen + offsetof(game::ItemInfoScreen, itemKey), c.key);
    EXPECT_EQ(Call(&game::ItemInfoPrepareText, 5060001), 0u) << "the drawer draws the field";
    EXPECT_TRUE(draws_.empty());
    EXPECT_EQ(SlotKey(0), c.category);
    EXPECT_EQ(SlotKey(1), c.text);
    EXPECT_EQ(SlotKey(2), c.type);
    EXPECT_TRUE(SlotHolds(3, c.number)) << c.number;
    EXPECT_TRUE(SlotHolds(4, c.value)) << c.value;
    EXPECT_FALSE(SlotHolds(3, "151")) << "the comparison sees a wrong text";
  }
  // Another text number prepares nothing; an unknown key neither.
  WriteBE<int32_t>(game::kFontSystem + offsetof(game::FontSystem, slots) + 4, 77);
  EXPECT_EQ(Call(&game::ItemInfoPrepareText, 5060002), 0u);
  WriteBE<uint32_t>(kScreenTextScreen + offsetof(game::ItemInfoScreen, itemKey), 8);
  EXPECT_EQ(Call(&game::ItemInfoPrepareText, 5060001), 0u);
  EXPECT_EQ(SlotKey(0), 77);
}

TEST_F(ItemInfoText, TheUnitValueSaturates) {
  EXPECT_EQ(game::ItemUnitValue(100, 1.5f), 150);
  EXPECT_EQ(game::ItemUnitValue(2000000000, 2.0f), 2147483647);
  EXPECT_EQ(game::ItemUnitValue(-2000000000, 2.0f), -2147483647 - 1);
  EXPECT_EQ(game::ItemUnitValue(5, std::numeric_limits<float>::quiet_NaN()), -2147483647 - 1);
}

TEST(FrontEndUtilities, EventTextIdsFollowTheirTables) {
  const std::pair<int32_t, int32_t> majors[] = {{0, -1},      {1, 5001036}, {2, 5001037}, {3, 5001040},
                                                {4, 5001038}, {5, 5001041}, {6, 5001039}, {7, 5001042},
                                                {8, 5001043}, {9, -1},      {-1, -1}};
  for (const auto& [n, id] : majors) EXPECT_EQ(game::EventMajorTextId(n), id) << n;
  const std::pair<int32_t, int32_t> kinds[] = {{0, -1},      {1, 5005012}, {2, 5005015}, {3, 5005013},
                                               {4, 5005014}, {5, 5005016}, {6, -1}};
  for (const auto& [n, id] : kinds) EXPECT_EQ(game::EventKindTextId(n), id) << n;
}

class FrontEndObjects : public vk8test::GuestMemoryTest {};

// The deleting destructors store their class back and free the object only
// when bit 0 of the flags is set; the set clear zeroes all 232 bytes.
TEST_F(FrontEndObjects, TheDestructorsAndTheSetClear) {
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::WriteScreenObjectClassTables();
  for (uint32_t flags : {0u, 1u}) {
    const uint32_t screen = console::OperatorNew(256);
    const uint32_t block = console::OperatorNew(sizeof(game::ProgressBlock));
    const std::size_t live = rex::memory::GeneralHeap().LiveBlocks();
    game::Store<uint32_t>(screen, 0x12345678);
    EXPECT_EQ(rex::CallGuest<uint32_t>(rex::Load<uint32_t>(game::ScreenBaseClassTable()), screen, flags), screen);
    EXPECT_EQ(game::DestroyProgressBlock(block, flags), block);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - (flags != 0 ? 2 : 0));
    if (flags == 0) {
      EXPECT_EQ(rex::Load<uint32_t>(screen), game::ScreenBaseClassTable());
      EXPECT_EQ(rex::Load<uint32_t>(block), game::ProgressBlockClassTable());
      console::OperatorDelete(screen);
      console::OperatorDelete(block);
    }
  }
  constexpr uint32_t kSet = 0x4E300000;
  Claim(kSet, 240);
  std::memset(rex::GuestToHost(kSet), 0xA5, 240);
  game::ClearRecordTableSet(kSet);
  for (uint32_t i = 0; i < 232; ++i) ASSERT_EQ(ReadBE<uint8_t>(kSet + i), 0) << i;
  EXPECT_EQ(ReadBE<uint8_t>(kSet + 232), 0xA5) << "the byte after the set";
}

}  // namespace

namespace {

// The selection's entry texts through its record-table set: the picked
// entry's text numbers into text slot 0 (the drawer then draws the field);
// a pick without an entry, or whose entry number lies past the visible
// entries (entry 2 of two visible, no extra group-4 entries), suppresses it.
class SelectionEntryText : public fetest::FrontEndTablesTest {
 protected:
  static constexpr uint32_t kOwner = kSet - offsetof(game::SelectionScreen, records);
  static constexpr uint32_t kListener = kOwner + offsetof(game::SelectionScreen, listener);
  void SetUp() override {
    fetest::FrontEndTablesTest::SetUp();
    Claim(kOwner, offsetof(game::SelectionScreen, records));
    Claim(kSet + sizeof(game::RecordTableSet), 8);
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    WriteBE<uint32_t>(kListener + 8, kOwner);
    vk8test::TableBlockBuilder b(uint8_t(game::kEntryTableKind), 1, 28);
    b.Column("number", game::kColumnInt32, 0).Column("group", game::kColumnInt32, 4).Column("ordinal", game::kColumnInt32, 8);
    b.Column("f16", game::kColumnInt32, 16).Column("f20", game::kColumnInt32, 20);
    b.Record({0, 1, 1, 111, 222}).Record({1, 1, 2, 333, 444}).Record({3, 2, 1, 555, 666});
    Register(b);
    Load();
    game::BuildVisibleList(kSet, 0);
  }
  uint32_t Draw(int32_t group, int32_t ordinal, int32_t number) {
    auto s = GuestRef<game::SelectionScreen>(kOwner);
    s->pickGroup = group;
    s->pickOrdinal = ordinal;
    WriteBE<int32_t>(game::kFontSystem + offsetof(game::FontSystem, slots) + 4, 77);
    return game::SelectionDrawText(kListener, 0, 0, 0, 0x24, 48, number, 1, 2, 1, 1, 1, 1);
  }
  static int32_t Slot0() { return rex::Load<int32_t>(game::kFontSystem + offsetof(game::FontSystem, slots) + 4); }
};

TEST_F(SelectionEntryText, ThePickedEntrysTextsGoIntoSlot0) {
  ASSERT_EQ(S().visibleListCount, 3);
  EXPECT_EQ(Draw(1, 2, 3007018), 0u);
  EXPECT_EQ(Slot0(), 333);
  EXPECT_EQ(Draw(1, 2, 3008003), 0u);
  EXPECT_EQ(Slot0(), 444);
  EXPECT_EQ(Draw(1, 1, 3007018), 0u);
  EXPECT_EQ(Slot0(), 111);
  EXPECT_EQ(Draw(1, 3, 3007018), 1u) << "no third entry in group 1";
  EXPECT_EQ(Slot0(), 77);
}

// The third record carries entry number 3, the visible count: past the
// visible entries and, without extra group-4 entries, past those too.
TEST_F(SelectionEntryText, AnEntryNumberEqualToTheVisibleCountIsSuppressed) {
  ASSERT_EQ(game::GetVisibleEntryNumber(kSet, 2, 1), 3);
  EXPECT_EQ(Draw(2, 1, 3007018), 1u);
  EXPECT_EQ(Slot0(), 77) << "nothing prepared";
  // One extra group-4 entry: entry 3 is that one (its record lies past the
  // table: its text number reads -1).
  S().extraGroup4Count = 1;
  EXPECT_EQ(Draw(2, 1, 3007018), 0u);
  EXPECT_EQ(Slot0(), -1);
}

}  // namespace
