// Fixture of the load requests' and load chains' tests: a package
// directory holding every package the load sets of a small set-up name
// (each package i with i mod 3 + 1 members of 100 bytes), the load names,
// the data registry for a screen table, and a fresh game-state object.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/language.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_scene.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"
#include "table_blocks.h"

namespace loadtest {

using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;
using Names = std::set<std::string>;

constexpr uint32_t kS = kGameStateObjectAddress;
constexpr uint32_t kTableSource = 0x40C00000;

// Every package a test may request: the fixed names, the formats' results
// over the fixture's names, the course and the cars.
inline std::vector<std::string> AllPackageNames() {
  std::vector<std::string> names;
  for (uint32_t n = game::kLoadN1; n <= game::kLoadN23; ++n) names.push_back(game::kLoadNameTexts[n]);
  for (const char* extra :
       {"fe_titles_en_x", "fe_menu_en_x", "race_texts_en_x", "race_voice_en", "fe_records_en", "car_a", "car_a2", "car_b",
        "car_c", "car_d", "car_e", "car_a_x", "car_b_x", "car_c_x", "car_d_x", "car_e_x", "kcourse", "kcourse_x", "kc",
        "player_extra", "variant-1", "variant0", "variant1", "variant2", "variant3", "variant4", "scr_one_a", "scr_one_b",
        "scr_two_a", "scr_two_b", "scr_three_a", "scr_three_b", "scr_four_a", "scr_four_b", "scr_five_a", "scr_five_b",
        "scr_six_a", "scr_six_b", "scr_seven_a", "scr_seven_b", "sc_c", "sc_d", "sc_e", "sc_f", "the_course",
        "ev_t_race", "cr_t_race02"}) {
    names.push_back(extra);
  }
  return names;
}

// The members the screen records, the race scene and the car textures take
// from a package: record slot members by the package each record names,
// course members K1 to K10, the car texture lists (K4).
inline std::vector<std::pair<std::string, std::string>> ExtraMembers(const std::string& package) {
  std::vector<std::pair<std::string, std::string>> members;
  auto slots = [&](std::span<const game::RecordSlot> table, int record, game::RecordPackage from) {
    for (const game::RecordSlot& slot : table) {
      if (slot.package == from) members.push_back({"r" + std::to_string(record) + "_" + std::to_string(slot.offset), "m"});
    }
  };
  if (package == "fe_titles_en_x") slots(game::kScreenRecord1Slots, 1, game::kFromLanguage);
  if (package == "fe_menu_en_x") slots(game::kScreenRecord2Slots, 2, game::kFromLanguage);
  if (package == "fe_menu_art") slots(game::kScreenRecord2Slots, 2, game::kFromOther);
  if (package == "fe_garage") slots(game::kScreenRecord3Slots, 3, game::kFromOther);
  if (package == "fe_buttons") {
    slots(game::kScreenRecord3Slots, 3, game::kFromSecond);
    slots(game::kOnlineRecordSlots, 4, game::kFromOther);
  }
  if (package == "race_texts_en_x") slots(game::kOnlineRecordSlots, 4, game::kFromLanguage);
  if (package == "kcourse") {
    for (const char* k : {"k1", "k2", "k5", "k6", "k7", "k8", "k9", "k10"}) members.push_back({k, std::string(48, 'p')});
    // The race record's other members (the course line's spans 72 bytes).
    for (std::size_t n = 1; n < std::size(game::kRaceRecordMemberTexts); ++n) {
      if (n != 2) members.push_back({game::kRaceRecordMemberTexts[n], std::string(n == 1 ? 72 : 24, 'q')});
    }
  }
  // The cars' model (first package) and CarSpec entry and contact geometry
  // (second package).
  if (package == "car_a" || package == "car_b") members.push_back({game::kCarMemberTexts[game::kCarModelMember], "model"});
  if (package == "car_a2" || package == "car_b") {
    members.push_back({game::kCarMemberTexts[game::kCarSpecMember], "spec"});
    members.push_back({game::kCarMemberTexts[game::kCarShapeMember], "shape"});
  }
  if (package == "kcourse_x") members = {{"k3", "scene"}, {"k4", "scene textures"}};
  if (package == "car_common" || package == "car_a_x") members.push_back({"k4", "textures"});
  return members;
}

class LoadTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(kS, sizeof(GameStateObject));
    Claim(game::kLoadNames, game::kLoadNamesEnd - game::kLoadNames);
    game::WriteLoadNames();
    Claim(game::kRecordMemberNames, game::kRaceSceneImageDataEnd - game::kRecordMemberNames);
    game::WriteRaceSceneImageData();
    Claim(game::kRaceRecordMemberNames, game::kRaceBindingImageDataEnd - game::kRaceRecordMemberNames);
    game::WriteRaceBindingImageData();
    Claim(game::kDataTablesImageData, game::kImageDataBlockSize);
    game::WriteLanguageData();
    Claim(game::kRaceDataBlock, game::kOwnDataBlockSize);
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    vk8test::InstallRoutines(&game::RegisterSystemServicesRoutines);  // the console language
    game::WriteDataTableClassTables();
    game::ConstructDataRegistry(game::kDataRegistry);
    // Package i holds i + 1 members of 100 bytes: sizes differ by package.
    pkgtest::TestArchives archives;
    const std::vector<std::string> names = AllPackageNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
      pkgtest::TestPackage package{names[i], {}};
      for (std::size_t m = 0; m <= i % 3; ++m) package.members.push_back({names[i] + "_m" + std::to_string(m), std::string(100, 'x')});
      for (const auto& [member, data] : ExtraMembers(names[i])) package.members.push_back({member, data});
      archives[i % 3].push_back(package);
    }
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    game::Directory()->archiveMode = 0;
    game::ConstructGameStateObject(kS);
    game::ClearPackageRequests();
  }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kS); }
  // The names of the package slots marked requested.
  Names Requested() {
    Names names;
    const auto dir = game::Directory();
    for (uint32_t i = 0; i < dir->slotCount; ++i) {
      if (GuestRef<game::PackageSlot>(dir->slots[i])->requested != 0) names.insert(game::PackageSlotName(int32_t(i)));
    }
    return names;
  }
  Names Take() {
    Names names = Requested();
    game::ClearPackageRequests();
    return names;
  }
  void SetEntry(game::CarEntryRecord& entry, const char* first, const char* second = nullptr) {
    entry.words[game::kEntryPackageName / 4] = first ? Text(first) : 0;
    entry.words[game::kEntrySecondPackageName / 4] = second ? Text(second) : 0;
  }
  // The screen table: records of (name, key, group, course).
  struct ScreenRow {
    std::string name, key, group, course;
  };
  void WriteScreenTable(const std::vector<ScreenRow>& rows) {
    vk8test::TableBlockBuilder builder(uint8_t(game::kScreenTableType), 0, 112);
    builder.Column("name", 5, 0).Column("screen_key", 5, 4).Column("screen_group", 5, 16).Column("course", 5, 108);
    for (const ScreenRow& row : rows) {
      std::vector<vk8test::TableValue> values;
      for (const std::string* text : {&row.name, &row.key, &row.group, &row.course}) {
        values.push_back(text->empty() ? vk8test::TableValue(0) : vk8test::TableValue(*text));
      }
      builder.Record(values);
    }
    const std::vector<uint8_t> block = builder.Build();
    WriteBytes(kTableSource, block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kTableSource, uint32_t(block.size())), 1u);
  }
};

}  // namespace loadtest
