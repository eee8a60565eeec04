// The race set-up builder: the entry choice with its random picks, the item
// and stage choice by race type, the parts each type fills, the paint, the
// early stops and the release of the block's objects; the start places
// of the folder's course records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "course_scene.h"
#include "front_end_tables.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/race_setup_builder.h"
#include "game/front_end/screen_object.h"
#include "game/online_screens/online_race_settings.h"
#include "game/race/entry_list.h"
#include "game/race/entry_record.h"
#include "game/race/race_records.h"
#include "game_folder.h"
#include "race_sounds.h"

namespace {

using namespace fetest;
using namespace game;

constexpr uint32_t kSetup = 0x40400000;

class RaceSetupBuilderTest : public FrontEndTablesTest {
 protected:
  void SetUp() override {
    FrontEndTablesTest::SetUp();
    Claim(kSetup, sizeof(RaceSetup));
    Claim(OnlineRaceSettingsRecord(), sizeof(OnlineRaceSettings));
    Claim(FrontEndFrameCounter(), 8);
    Register(ItemBlock(1, {{.name = "car_a", .category = 1, .group = 1, .variant = 1},
                           {.name = "car_b", .category = 1, .group = 2, .variant = 1},
                           {.name = "car_c", .category = 2, .group = 1, .variant = 3}}));
    Register(StageBlock(1, {{.name = "hills", .stageKey = 4, .entryIndex = 2}, {.name = "coast", .stageKey = 1, .entryIndex = 0}}));
    Register(EntryBlock(1, {{.number = 40, .group = 1, .ordinal = 1},
                            {.number = 41, .group = 1, .ordinal = 2},
                            {.number = 42, .group = 2, .ordinal = 1},
                            {.number = 43, .group = 3, .ordinal = 1},
                            {.number = 44, .group = 4, .ordinal = 1, .visibility = 0},
                            {.number = 45, .group = 2, .ordinal = 2}}));
    SaveRecord().descriptorPresent[0] = 1;
    ProgressBlock& p = P();
    p.raceType = 1;
    p.selectedCategory = 1;
    for (auto& g : p.categoryGroup) g = 1;
    for (auto& v : p.categoryVariant) v = 1;
    p.stageKey = 1;
    p.entryGroup = 1;
    p.entryOrdinal = 2;
    p.firstProfileOption = 7;
    p.secondProfileOption = 8;
    p.optionWordA = 5;
    p.optionWordB = 1;
    p.regionFlag = 1;
    p.localPlayerCount = 2;
    p.localLapCount = 4;
    p.localOptionA = 6;
    p.localOptionB = 3;
    for (int i = 0; i < 4; ++i) {
      p.localCategory[i] = 1;
      p.localGroup[i] = 2;
      p.localVariant[i] = 1;
      p.localPlayerOption[i] = 10 + i;
    }
    for (auto& part : p.paintTint) {
      for (auto& word : part) word = 0x7F7F7F;
    }
  }
  static RaceSetup& R() { return *rex::GuestRef<RaceSetup>(kSetup); }
  static uint32_t EventWord(uint32_t offset) { return rex::Load<uint32_t>(kSetup + offsetof(RaceSetup, event) + offset); }
  static const PaintPart& Paint(int player, int part) {
    return *reinterpret_cast<const PaintPart*>(&R().playerStyles[player][16 * part]);
  }
  // The name of the item a player's entry was copied from (its first word).
  static std::string EntryName(int player) { return NameAt(R().players[player].words[0]); }
  void SetFrame(int32_t frame) { WriteBE<int32_t>(FrontEndFrameCounter(), frame); }
};

TEST_F(RaceSetupBuilderTest, ASingleRaceTakesTheSelectedItemAndStage) {
  R().laps = 99;
  R().cameraView = 5;
  vk8test::LogCapture log;
  BuildRaceSetup(kSetup);
  EXPECT_TRUE(log.Contains("[front end] race set-up: type 1, stage key 1, 3 laps"));
  EXPECT_EQ(R().laps, 3);
  EXPECT_EQ(R().cameraView, 0) << "the block starts from zero";
  EXPECT_EQ(R().playerCategory, 1);
  EXPECT_EQ(EntryName(0), "car_a");
  EXPECT_EQ(R().players[1].words[0], 0u);
  EXPECT_EQ(NameAt(R().course.head[0]), "coast") << "the stage record unpacked";
  EXPECT_EQ(R().entryOptionA[0], 7);
  EXPECT_EQ(R().entryOptionB[0], 2) << "option word 1 becomes 2";
  EXPECT_EQ(R().optionC, 5);
  EXPECT_EQ(R().regionFlag, 1u);
  EXPECT_EQ(R().profileOption, 8);
  EXPECT_EQ(R().entryNumber, 41) << "group 1, ordinal 2";
  EXPECT_EQ(R().secondPlayer, 0);
  // The event part: header 0, category, selector, kind code 13, flag 1, a
  // zero word, the stage name, 3 laps, the race type.
  EXPECT_EQ(EventWord(kEventPartHeader), 0u);
  EXPECT_EQ(EventWord(kEventPartCategory), 1u);
  EXPECT_EQ(EventWord(kEventPartSelector), 1u);
  EXPECT_EQ(EventWord(kEventPartKindCode), 13u);
  EXPECT_EQ(EventWord(kEventPartKindFlag), 1u);
  EXPECT_EQ(NameAt(EventWord(kEventPartStageName)), "coast");
  EXPECT_EQ(EventWord(kEventPartLapCount), 3u);
  EXPECT_EQ(R().event.raceKind, 1u);
}

TEST_F(RaceSetupBuilderTest, TheRivalModeDecidesTheSecondCar) {
  P().raceType = 2;
  for (const auto& [mode, present, slot] : {std::tuple{2, 0, -1}, std::tuple{0, 1, 0}}) {
    P().rivalMode = mode;
    R().players[1].words[0] = 0x1234;
    BuildRaceSetup(kSetup);
    EXPECT_EQ(R().secondPlayer, present) << "rival mode " << mode;
    EXPECT_EQ(R().rivalSlot, slot);
    EXPECT_EQ(R().players[1].words[0], 0u);
    EXPECT_EQ(EventWord(kEventPartKindCode), 0u);
    EXPECT_EQ(R().event.raceKind, 2u);
  }
}

// Type 3: each local player's item by its category, group and variant;
// with one player the second takes item 0.
TEST_F(RaceSetupBuilderTest, TheLocalPlayersTakeTheirItems) {
  P().raceType = 3;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(EntryName(0), "car_b");
  EXPECT_EQ(EntryName(1), "car_b");
  EXPECT_EQ(R().laps, 4);
  EXPECT_EQ(R().playerCount, 2);
  EXPECT_EQ(R().optionD, 6);
  EXPECT_EQ(R().entryOptionA[1], 11);
  EXPECT_EQ(R().entryOptionB[1], 3);
  EXPECT_EQ(R().event.raceKind, 3u);
  P().localPlayerCount = 1;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(EntryName(0), "car_b");
  EXPECT_EQ(EntryName(1), "car_a") << "a missing second player uses item 0";
}

// The local race's views on screen (the set-up's word the two-view race
// controller reads): one per local player with a car, the first two; at
// least one. Other race types leave it zero.
TEST_F(RaceSetupBuilderTest, TheLocalRaceShowsAViewPerPlayerWithACar) {
  struct Case {
    int32_t type, players, views;
  };
  const Case cases[] = {{3, 2, 2}, {3, 1, 1}, {3, 4, 2}, {3, 0, 1}, {3, -3, 1}, {1, 2, 0}, {2, 2, 0}};
  for (const Case& c : cases) {
    P().raceType = c.type;
    P().localPlayerCount = c.players;
    R().viewCount = 7;
    BuildRaceSetup(kSetup);
    EXPECT_EQ(R().viewCount, c.views) << "race type " << c.type << ", " << c.players << " local players";
  }
}

// A random group (5) is 1 to 3 and its ordinal random; both draws of one
// build use the frame's one random value.
TEST_F(RaceSetupBuilderTest, RandomEntriesDrawOnTheFramesRandomValue) {
  P().entryGroup = 5;
  for (int32_t frame : {0, 1, 2, 3, 7, 11}) {
    SetFrame(frame);
    BuildRaceSetup(kSetup);
    const uint32_t value = uint32_t(frame) * 1664525u + 1013904223u;
    const uint32_t r = value >> 1;
    const int32_t group = int32_t(r % 3 + 1);
    const int32_t counts[] = {2, 2, 1};
    const int32_t ordinal = int32_t(r % uint32_t(counts[group - 1]) + 1);
    const int32_t numbers[3][2] = {{40, 41}, {42, 45}, {43, 43}};
    EXPECT_EQ(R().entryNumber, numbers[group - 1][ordinal - 1]) << "frame " << frame;
    EXPECT_EQ(ReadBE<uint32_t>(LastFrameRandom()), value);
  }
  P().entryGroup = 4;
  P().entryOrdinal = 0;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(R().entryNumber, 44) << "the one visible group-4 entry";
  SaveRecord().descriptorPresent[0] = 0;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(R().entryNumber, -1) << "a group without visible entries draws nothing";
}

TEST_F(RaceSetupBuilderTest, PaintComesFromTheItemsPaintWords) {
  P().paintIndex[0][0] = 0x1234;
  P().paintTint[1][0] = 0x00FF0080;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(Paint(0, 0).colourIndex, 0x34);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(float(Paint(0, 0).offsets[c]), 0.0f) << "the default tint";
  const float scale = FrontEndFloat(PaintScale);
  EXPECT_EQ(float(Paint(0, 1).offsets[0]), 128.0f * scale);
  EXPECT_EQ(float(Paint(0, 1).offsets[1]), -127.0f * scale);
  EXPECT_EQ(float(Paint(0, 1).offsets[2]), 1.0f * scale);
}

// A missing item or stage, or type 6, ends the build: the block keeps its
// zeros, the profile option and the entry.
TEST_F(RaceSetupBuilderTest, TheBuildStopsEarlyWithoutItsRecords) {
  struct Case {
    const char* what;
    int32_t type, category, stageKey;
  };
  for (const Case& c : {Case{"race type 6", 6, 1, 1}, Case{"no item of category 3", 1, 3, 1}, Case{"no stage 9", 1, 1, 9},
                        Case{"category 0", 2, 0, 1}}) {
    SCOPED_TRACE(c.what);
    P().raceType = c.type;
    P().selectedCategory = c.category;
    P().stageKey = c.stageKey;
    R().laps = 7;
    BuildRaceSetup(kSetup);
    EXPECT_EQ(R().laps, 0);
    EXPECT_EQ(R().players[0].words[0], 0u);
    EXPECT_EQ(R().profileOption, 8);
    EXPECT_EQ(R().entryNumber, 41);
  }
}

// Type 0: the selected event list's event at the cursor; past the first,
// its stage's entry becomes the progress block's entry choice.
TEST_F(RaceSetupBuilderTest, AnEventRaceUnpacksTheSelectedEvent) {
  Register(EventBlock(1, {{.major = 1, .stage = "coast"}, {.major = 2, .stage = "hills"}}));
  P().raceType = 0;
  P().selectedEvents[0] = 1;
  P().selectedEvents[1] = 0;
  P().lastResult = 3;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(P().eventState, 2);
  EXPECT_EQ(NameAt(R().event.courseName), "hills");
  EXPECT_EQ(NameAt(R().course.head[0]), "hills") << "its stage, found by name";
  EXPECT_EQ(R().eventFlag, 1);
  EXPECT_EQ(R().entryNumber, 41) << "the cursor at 0 keeps the entry choice";
  P().eventCursor = 1;
  P().selectedEvents[1] = 1;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(P().entryGroup, 2) << "the stage's entry record (index 2)";
  EXPECT_EQ(P().entryOrdinal, 1);
  EXPECT_EQ(R().entryNumber, 42);
  P().selectedEvents[1] = -1;
  R().laps = 7;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(R().laps, 0) << "no event at the cursor";
}

TEST_F(RaceSetupBuilderTest, TheOnlineRaceTakesItsSettings) {
  P().raceType = 4;
  OnlineRaceSettings& online = OnlineSettings();
  online.stageIndex = 0;
  online.lapCount = 5;
  online.optionB = 9;
  online.optionD = 12;
  online.localItemIndex = 2;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(R().laps, 5);
  EXPECT_EQ(EntryName(0), "car_c");
  EXPECT_EQ(NameAt(R().course.head[0]), "hills");
  EXPECT_EQ(R().entryNumber, 42) << "stage 0's entry record";
  EXPECT_EQ(R().entryOptionB[0], 9);
  EXPECT_EQ(R().optionD, 12);
  EXPECT_EQ(EventWord(kEventPartKindCode), 14u);
  EXPECT_EQ(R().event.raceKind, 4u);
}

TEST_F(RaceSetupBuilderTest, TheBlocksMenuAndHudElementAreReleasedFirst) {
  constexpr uint32_t kTable = 0x40500000, kMenu = 0x40500100, kHud = 0x40500200;
  Claim(kTable, 0x300);
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  WriteBE<uint32_t>(kTable, fakes_.AddAnywhere([&calls](rex::PPCContext& ctx, uint8_t*) {
    calls.emplace_back(uint32_t(ctx.r3.u32), uint32_t(ctx.r4.u32));
  }));
  WriteBE<uint32_t>(kMenu, kTable);
  WriteBE<uint32_t>(kHud, kTable);
  R().menu = kMenu;
  R().overlay = kHud;
  BuildRaceSetup(kSetup);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{kMenu, 1}, {kHud, 1}}));
  EXPECT_EQ(R().menu, 0u);
  EXPECT_EQ(R().overlay, 0u);
}

}  // namespace

namespace {

// The folder's car's key in the car table (car 0).
constexpr int32_t kFolderCarKey = 100;

// The generated game folder's eleven registry blocks: its car (item
// category 1, group 1, variant 1, the default choice), its course (stage
// key 1) and the default lap count.
class FolderRaceSetup : public FrontEndTablesTest {
 protected:
  void SetUp() override {
    FrontEndTablesTest::SetUp();
    Claim(kSetup, sizeof(RaceSetup));
    Claim(FrontEndFrameCounter(), 8);
    for (const std::string& block : gamefolder::DataTableBlocks()) {
      std::memcpy(rex::GuestToHost(kSource), block.data(), block.size());
      ASSERT_EQ(RegisterDataBlock(kDataRegistry, kSource, uint32_t(block.size())), 1u);
    }
    // The progress block's defaults of the race set-up words.
    ProgressBlock& p = P();
    p.selectedCategory = 1;
    for (auto& g : p.categoryGroup) g = 1;
    for (auto& v : p.categoryVariant) v = 1;
    p.stageKey = 1;
    p.entryGroup = 1;
    p.entryOrdinal = 1;
    p.localPlayerCount = 2;
    p.localLapCount = 3;
    for (int i = 0; i < 4; ++i) {
      p.localCategory[i] = 1;
      p.localGroup[i] = 1;
      p.localVariant[i] = 1;
    }
  }
  static RaceSetup& R() { return *rex::GuestRef<RaceSetup>(kSetup); }
};

TEST_F(FolderRaceSetup, TypesOneAndThreeGiveTheFoldersCarItsCourseAndThreeLaps) {
  struct Case {
    int32_t type;
    const char* second;  // the second player's car
    const char* line;
  };
  const Case cases[] = {{1, "", "[front end] race set-up: type 1, stage key 1, 3 laps"},
                        {3, "car0", "[front end] race set-up: type 3, stage key 1, 3 laps"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    P().raceType = c.type;
    vk8test::LogCapture log;
    BuildRaceSetup(kSetup);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(R().laps, 3);
    EXPECT_EQ(NameAt(R().players[0].words[0]), "car0");
    EXPECT_EQ(NameAt(R().players[1].words[0]), c.second);
    EXPECT_EQ(int32_t(R().players[0].words[kEntryCarKey / 4]), kFolderCarKey) << "the race finds its car by it";
    EXPECT_EQ(NameAt(R().course.head[0]), "cr_bay");
    EXPECT_EQ(R().course.courseKey, 0) << "the race finds its course by it";
    EXPECT_EQ(NameAt(R().event.courseName), "cr_bay");
    EXPECT_EQ(R().event.raceKind, uint32_t(c.type));
    EXPECT_EQ(R().entryNumber, 0) << "the music's first entry of group 1";
  }
}

// Every car of the folder, raced online (the lobby's pick of the item),
// enters the race with its class and its result category (entry word 17,
// which the online result screen shows per place as text 15006001 + it):
// the category of a class-1 car is 1, of a class-2 car 2 (cars 0 to 5 by
// turns), of an online car its class 1 to 5, and none is 0.
TEST_F(FolderRaceSetup, EveryCarEntersTheRaceWithItsClassAndItsResultCategory) {
  P().raceType = 4;
  OnlineRaceSettings& online = OnlineSettings();
  online.stageIndex = 0;
  online.lapCount = 1;
  for (int32_t car = 0; car < gamefolder::kFolderCarCount; ++car) {
    SCOPED_TRACE(car);
    online.localItemIndex = car;
    BuildRaceSetup(kSetup);
    const CarEntryRecord& entry = R().players[0];
    EXPECT_EQ(NameAt(entry.words[0]), "car" + std::to_string(car));
    const int32_t class_key = int32_t(entry.words[kEntryClassKey / 4]);
    EXPECT_EQ(class_key, car < gamefolder::kFolderOnlineCarFirst ? car % 2 + 1 : car - gamefolder::kFolderOnlineCarFirst + 1);
    EXPECT_EQ(int32_t(entry.words[kEntryCategory / 4]), gamefolder::FolderCarCategory(car));
    EXPECT_EQ(int32_t(entry.words[kEntryCategory / 4]), class_key) << "the folder's cars are grouped by class alone";
  }
}

// The opponents the folder's races draw (the game flow builds the entry
// list from the set-up's event part): the single race's thirteen and event
// 1's three, over many seeds, are cars 0 to 5 of the race's class and never
// a car that online play unlocks (unlock kind 4, which the draw does not
// exclude: its race group keeps it out of the single race's draw, and
// event 1 draws with the same group rule).
TEST_F(FolderRaceSetup, TheFoldersRacesDrawTheirOpponentsFromTheCarsRacedOffLine) {
  Claim(kRaceEntryListAddress, kRacePackageName - kRaceEntryListAddress);
  constexpr uint32_t kDrawSeed = 0x40480000;
  Claim(kDrawSeed, 4);
  struct Case {
    const char* race;
    int32_t type;
    int32_t opponents;
  };
  const Case cases[] = {{"the single race", 1, 13}, {"event 1", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    P().raceType = c.type;
    P().eventCursor = 0;
    P().selectedEvents[0] = 0;  // ev_1
    BuildRaceSetup(kSetup);
    ASSERT_EQ(int32_t(R().event.raceKind), c.type);
    std::set<std::string> drawn;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      rex::Store<uint32_t>(kDrawSeed, seed * 2654435761u);
      ClearRaceEntryList(kRaceEntryList);
      BuildRaceEntries(kRaceEntryList, kDrawSeed, rex::HostToGuest(&R().event), 0, 0, 20, 20);
      const RaceEntryList& list = *rex::GuestRef<RaceEntryList>(kRaceEntryList);
      ASSERT_EQ(int32_t(list.entryCount), c.opponents);
      for (int32_t v = 0; v < c.opponents; ++v) {
        const std::string name = NameAt(list.entries[v].words[0]);
        ASSERT_EQ(name.rfind("car", 0), 0u) << "entry " << v << ": " << name;
        const int32_t car = std::stoi(name.substr(3));
        EXPECT_FALSE(gamefolder::IsFolderOnlineCar(car)) << "seed " << seed << ", entry " << v;
        EXPECT_EQ(int32_t(list.entries[v].words[kEntryClassKey / 4]), 1);
        drawn.insert(name);
      }
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"car0", "car2", "car4"})) << "every class-1 car raced off line is drawn";
  }
}

// Every car's start place on the folder's courses, by driver index: the
// single race's grid (pair table 0) and the online race's (the second pair
// table, which places the session's local and remote drivers alike). Each
// place lies behind the start line within a lap, the car's body inside the
// road's edges, and no two cars of a table overlap: a car's length apart
// along the line or its width apart across it.
TEST_F(FolderRaceSetup, EveryCarsStartPlaceIsOnTheRoadAndApartFromEveryOther) {
  using gamefolder::kCourseRoadInner, gamefolder::kCourseRoadOuter, gamefolder::kFolderCarHalfLength;
  using gamefolder::kFolderCarHalfWidth, gamefolder::kFolderCourseRadius, gamefolder::kFolderCoursePoints;
  constexpr float kRoadHalfWidth = (kCourseRoadOuter - kCourseRoadInner) / 2;
  constexpr float kMetresAPoint = 2 * std::numbers::pi_v<float> * kFolderCourseRadius / float(kFolderCoursePoints);
  constexpr int32_t kDrivers = 21;
  constexpr uint32_t kCourse = 0x40480000;
  Claim(kCourse, sizeof(CourseRecord));
  struct Table {
    const char* name;
    float (*at)(uint32_t, int32_t);
    float (*across)(uint32_t, int32_t);
  };
  const Table tables[] = {
      {"the single race's grid", [](uint32_t c, int32_t i) { return GetCourseValueA(c, i, 0); },
       [](uint32_t c, int32_t i) { return GetCourseValueB(c, i, 0); }},
      {"the online race's grid", &GetCourseAltValueA, &GetCourseAltValueB},
  };
  const uint32_t courses = rex::Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kCourseTableType));
  for (int32_t n = 0; n < 4; ++n) {
    const uint32_t record = GetRecordInChain(courses, n);
    ASSERT_NE(record, 0u) << "course " << n;
    EXPECT_EQ(LoadCourseRecord(kCourse, record), n);
    for (const Table& t : tables) {
      SCOPED_TRACE(fmt::format("course {}, {}", n, t.name));
      std::vector<std::pair<float, float>> places;
      for (int32_t i = 0; i < kDrivers; ++i) {
        const float at = t.at(kCourse, i), across = t.across(kCourse, i);
        EXPECT_LT(at, 0.0f) << "driver " << i << " starts behind the line";
        EXPECT_GT(at, -float(kFolderCoursePoints)) << "driver " << i << " starts within a lap of it";
        EXPECT_LE(std::fabs(across) + kFolderCarHalfWidth, kRoadHalfWidth) << "driver " << i << " on the road";
        places.emplace_back(at, across);
      }
      std::string overlapping;
      for (int32_t i = 0; i < kDrivers; ++i) {
        for (int32_t j = i + 1; j < kDrivers; ++j) {
          const float along = std::fabs(places[i].first - places[j].first) * kMetresAPoint;
          const float beside = std::fabs(places[i].second - places[j].second);
          if (along < 2 * kFolderCarHalfLength && beside < 2 * kFolderCarHalfWidth) {
            overlapping += fmt::format(" {} and {} at ({}, {}) and ({}, {});", i, j, places[i].first, places[i].second,
                                       places[j].first, places[j].second);
          }
        }
      }
      EXPECT_EQ(overlapping, "") << "drivers whose cars would overlap";
    }
  }
}

}  // namespace
