// The race asset table filled from the race's loaded packages: which member
// each word takes by race kind, chain selector and the player's HUD choice,
// the words that stay 0, and the record tables: a block CheckTableBlock
// refuses reads 0, a block already checked and attached is taken again for
// the next race, a block that comes marked as attached is refused.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "loaded_members.h"
#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_flow_a.h"
#include "game/packages/package_objects.h"
#include "game/screen_elements/screen_layout.h"
#include "table_blocks.h"

namespace {

using game::kGameStateObjectAddress;
using rex::Load;
using rex::Store;
constexpr uint32_t kRaceAssetTableS = kGameStateObjectAddress;
constexpr int32_t kSet = 5;

std::string Asset(uint32_t offset) { return "asset_" + std::to_string(offset); }

// A sound record table of one row.
std::string GoodTable(uint8_t type) {
  const std::vector<uint8_t> block = vk8test::TableBlockBuilder(type, 0, 8)
                                         .Column("key", game::kColumnText, 0)
                                         .Column("value", game::kColumnInt32, 4)
                                         .Record({"row", int32_t(type)})
                                         .Build();
  return std::string(block.begin(), block.end());
}

class RaceAssetTableTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kRaceAssetTableS, sizeof(game::GameStateObject));
    Claim(game::kLoadNames, game::kLoadNamesEnd - game::kLoadNames);
    Claim(game::kRaceFlowImageData, game::kRaceFlowImageDataSize);
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    Claim(game::kDataTablesImageData, game::kDataTablesImageDataEnd - game::kDataTablesImageData);
    Claim(game::kDataTablesDataBase, game::kDataTablesDataEnd - game::kDataTablesDataBase);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    game::WriteLanguageData();
    game::WriteLoadNames();
    game::WriteRaceFlowImageData();

    auto name = [](game::LoadName n) { return std::string(game::kLoadNameTexts[n]); };
    pkgtest::TestPackage first{name(game::kLoadN19), {}};
    for (uint32_t offset : {0u, 8u, 16u, 24u, 32u, 44u, 52u, 64u, 72u}) first.members.push_back({Asset(offset), Asset(offset)});
    first.members.push_back({"asset_lap_0", "lap sprites"});
    first.members.push_back({"asset_lap_8", "lap layout"});
    pkgtest::TestPackage common{name(game::kLoadN15), {}};
    for (uint32_t offset = 116; offset <= 140; offset += 4) {
      // The table of +128 is cut short: its one record runs past its end.
      std::string block = GoodTable(uint8_t(offset / 4));
      if (offset == 128) block.resize(block.size() - 8);
      common.members.push_back({Asset(offset), block});
    }
    pkgtest::TestArchives archives;
    archives[0] = {first,
                   common,
                   {name(game::kLoadN18), {{Asset(80), "second 80"}, {Asset(88), "second 88"}}},
                   {name(game::kLoadN17), {{Asset(172), "fourth 172"}, {Asset(180), "fourth 180"}, {Asset(188), "f"}}},
                   {name(game::kLoadN16), {{Asset(96), "fifth 96"}, {Asset(104), "fifth 104"}, {Asset(112), "5"}}},
                   {name(game::kLoadN20) + "_en", {{Asset(20), "language"}}},
                   {"player_hud",
                    {{Asset(144), "sprites"}, {Asset(152), "names"}, {Asset(160), "all"}, {Asset(164), "a"},
                     {Asset(168), "b"}}},
                   {"cr", {{Asset(192), "course code"}}}};
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    game::Directory()->archiveMode = 0;
    game::ConstructGameStateObject(kRaceAssetTableS);
    // The archives are not read here: each member gets a heap copy of its
    // bytes, remembered by name.
    for (const loadtest::LoadedMember& m : loadtest::LoadMemberCopies(kRaceAssetTableS, kSet, archives, [this](const std::string& t) { return Text(t); })) {
      member_words_[m.member] = m.word;
      data_[m.member] = m.data;
      sizes_[m.member] = m.size;
    }
    game::GameRaceSetup().players[0].words[1] = uint32_t(Text("player_hud"));
    game::GameRaceSetup().event.courseName = uint32_t(Text("cr_bay"));
  }
  game::GameStateObject& State() { return *rex::GuestRef<game::GameStateObject>(kRaceAssetTableS); }
  static uint32_t Word(uint32_t offset) { return Load<uint32_t>(game::kHudLayoutSource + offset); }
  // Fills the table for a race kind, chain selector and HUD choice.
  void Fill(int32_t kind, int32_t selector, int32_t choice) {
    std::memset(rex::GuestToHost(game::kHudLayoutSource), 0xAB, sizeof(game::HudLayoutSource));
    game::GameRaceSetup().event.raceKind = int32_t(kind);
    State().chainSelector = selector;
    game::GameRaceSetup().players[0].words[11] = int32_t(choice);
    game::FillRaceAssetTable();
  }
  // The member's data and size in words `offset` and `offset` + 4.
  void ExpectPair(uint32_t offset, const std::string& member) {
    EXPECT_EQ(Word(offset), data_.at(member)) << offset;
    EXPECT_EQ(Word(offset + 4), sizes_.at(member)) << offset;
  }

  std::map<std::string, uint32_t> data_, sizes_, member_words_;
};

TEST_F(RaceAssetTableTest, EachWordTakesItsMemberByRaceKindSelectorAndHudChoice) {
  struct Case {
    int32_t kind, selector, choice;
    bool second, fourth, fifth;  // the kind-3 pairs, the +172 block, the +96 block
  };
  const Case cases[] = {
      {0, 0, 0, false, false, false}, {2, 1, 1, false, false, false}, {3, 0, 2, true, true, false},
      {0, 3, 0, false, true, true},   {3, 3, 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " selector " << c.selector << " choice " << c.choice);
    Fill(c.kind, c.selector, c.choice);
    ExpectPair(0, c.kind == 2 ? "asset_lap_0" : Asset(0));
    ExpectPair(8, c.kind == 2 ? "asset_lap_8" : Asset(8));
    EXPECT_EQ(Word(16), data_.at(Asset(16)));
    EXPECT_EQ(Word(20), data_.at(Asset(20)));
    for (uint32_t offset : {24u, 32u, 44u, 52u, 64u, 72u}) ExpectPair(offset, Asset(offset));
    // Words +40 and +60 stay 0.
    EXPECT_EQ(Word(40), 0u);
    EXPECT_EQ(Word(60), 0u);
    for (uint32_t offset : {80u, 88u}) {
      EXPECT_EQ(Word(offset), c.second ? data_.at(Asset(offset)) : 0u) << offset;
      EXPECT_EQ(Word(offset + 4), c.second ? sizes_.at(Asset(offset)) : 0u) << offset;
    }
    for (uint32_t offset : {96u, 104u}) {
      EXPECT_EQ(Word(offset), c.fifth ? data_.at(Asset(offset)) : 0u) << offset;
      EXPECT_EQ(Word(offset + 4), c.fifth ? sizes_.at(Asset(offset)) : 0u) << offset;
    }
    EXPECT_EQ(Word(112), c.fifth ? data_.at(Asset(112)) : 0u);
    for (uint32_t offset : {172u, 180u}) {
      EXPECT_EQ(Word(offset), c.fourth ? data_.at(Asset(offset)) : 0u) << offset;
      EXPECT_EQ(Word(offset + 4), c.fourth ? sizes_.at(Asset(offset)) : 0u) << offset;
    }
    EXPECT_EQ(Word(188), c.fourth ? data_.at(Asset(188)) : 0u);
    ExpectPair(144, Asset(144));
    ExpectPair(152, Asset(152));
    EXPECT_EQ(Word(160), data_.at(Asset(160)));
    EXPECT_EQ(Word(164), c.choice == 0 ? data_.at(Asset(164)) : 0u);
    EXPECT_EQ(Word(168), c.choice == 1 ? data_.at(Asset(168)) : 0u);
    EXPECT_EQ(Word(192), data_.at(Asset(192))) << "the package of the course name's first two characters";
  }
}

TEST_F(RaceAssetTableTest, ARefusedRecordTableReadsZeroAndAnAttachedOneIsTakenAgainForTheNextRace) {
  Fill(0, 0, 0);
  for (uint32_t offset = 116; offset <= 140; offset += 4) {
    EXPECT_EQ(Word(offset), offset == 128 ? 0u : data_.at(Asset(offset))) << offset;
  }
  // A reader attached to the +124 table during the race marks its texts as
  // addresses; the next race's fill takes the block it checked before.
  const uint32_t curves = data_.at(Asset(124));
  const uint32_t view = console::malloc(sizeof(game::RecordBlock));
  std::memset(rex::GuestToHost(view), 0, sizeof(game::RecordBlock));
  Store<uint32_t>(view, game::kRecordBlockClassTable);
  game::AttachRecordBlock(view, curves);
  ASSERT_NE(rex::GuestRef<game::TableBlockHeader>(curves)->flags & game::kBlockHoldsAddresses, 0);
  Fill(0, 0, 0);
  EXPECT_EQ(Word(124), curves);
  // A block that arrives marked (one this fill never checked) is refused.
  const uint32_t marked = console::malloc(sizes_.at(Asset(132)));
  std::memcpy(rex::GuestToHost(marked), rex::GuestToHost(data_.at(Asset(132))), sizes_.at(Asset(132)));
  rex::GuestRef<game::TableBlockHeader>(marked)->flags = game::kBlockHoldsAddresses;
  Store<uint32_t>(member_words_.at(Asset(132)), marked);
  Fill(0, 0, 0);
  EXPECT_EQ(Word(132), 0u);
  EXPECT_EQ(Word(124), curves);
}

}  // namespace
