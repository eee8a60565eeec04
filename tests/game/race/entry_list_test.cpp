/*
 * Drives the race entry builder and the race package request through guest memory and compares
 * what they leave there with small tables of cases. A list test registers cars, lets Draw zero and
 * refill the settings, adds its own settings, and then calls Build, which stores the seed, clears
 * the list and builds it. That order matters, since a setting made before Draw is lost. Results
 * are read back from the single list at kList, and registered cars stay available to later builds
 * of the same test. The package tests need no list, just the settings, two formats and the name
 * buffer.
 */
#include "game/race/entry_list.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "race_test.h"

namespace {

using namespace game;
using vk8test::TableBlockBuilder;

// One row in the column order of CarColumns, without the name: {5, 3, 1, 11, 3} is class 5, lock
// 3, group 1, key 11 and unlock word 3.
struct Car {
  int32_t cls, lock, group, key, unlock;
};

class EntryList : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kList = kRaceEntryList;
  // The offsets from kWork stay below the 0x400 given to Area in SetUp. The weights have 0x100
  // bytes, room for 64, before the count begins.
  static constexpr uint32_t kSettings = kWork;
  static constexpr uint32_t kSeed = kWork + 0x100;
  static constexpr uint32_t kWeights = kWork + 0x200;
  static constexpr uint32_t kCount = kWork + 0x300;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x400);
    ClearRaceEntryList(kList);
  }

  // Returned by value so that a test can add its own records. Record takes its values in the order
  // the columns are named here, not by offset.
  static TableBlockBuilder CarColumns(uint8_t key) {
    TableBlockBuilder b(kCarTableType, key, kCarRecordStride);
    b.Column("name", kColumnText, 0)
        .Column("class", kColumnInt32, 32)
        .Column("lock", kColumnInt32, 48)
        .Column("group", kColumnInt32, 112)
        .Column("key", kColumnInt32, 116)
        .Column("unlock", kColumnInt32, 136);
    return b;
  }
  // The cars in one block; a car's name is "car <key>".
  void RegisterCars(const std::vector<Car>& cars, uint8_t block_key = 1) {
    TableBlockBuilder b = CarColumns(block_key);
    for (const Car& c : cars) b.Record({"car " + std::to_string(c.key), c.cls, c.lock, c.group, c.key, c.unlock});
    Register(b);
  }
  RaceEntrySettings& Settings() { return *GuestRef<RaceEntrySettings>(kSettings); }
  void Build(uint32_t seed, int32_t allow_all_styles = 0) {
    // The builder gets the seed by address, so it has to be in guest memory, big-endian, before
    // the call.
    WriteBE<uint32_t>(kSeed, seed);
    ClearRaceEntryList(kList);
    BuildRaceEntries(kList, kSeed, kSettings, 0, allow_all_styles, 20, 20);
  }
  static RaceEntryList& L() { return *GuestRef<RaceEntryList>(kList); }
  // The car key of each entry, 0 for an empty one.
  static std::vector<int32_t> Keys(int count) {
    std::vector<int32_t> keys;
    for (int v = 0; v < count; ++v) {
      // kEntryCarKey is a byte offset, hence the division by 4 to index words. A car with key 0
      // would look like an empty entry, so the tests give their cars nonzero keys.
      keys.push_back(L().entries[v].words[0] == 0 ? 0 : int32_t(L().entries[v].words[kEntryCarKey / 4]));
    }
    return keys;
  }
  static std::vector<int32_t> Slots() {
    std::vector<int32_t> slots;
    for (const auto& s : L().slots) slots.push_back(s);
    return slots;
  }
  void Draw(int32_t cls, int32_t count, int32_t pool = 0) {
    // Zeroing first keeps list mode, style rules and fixed keys of an earlier case from leaking
    // into this one.
    std::memset(base() + kSettings, 0, sizeof(RaceEntrySettings));
    Settings().classKey = cls;
    Settings().entryCount = count;
    Settings().poolRule = pool;
  }
};

TEST_F(EntryList, TheProgramStartsWithEveryEntryEmpty) {
  // The fill replaces the cleared list from SetUp, so the zeros and -1s below can only come from
  // WriteRaceGlobals.
  std::memset(base() + kList, 0x5A, sizeof(RaceEntryList));
  WriteRaceGlobals();
  for (int i = 0; i < kRaceEntries; ++i) {
    EXPECT_EQ(L().entries[i].words[0], 0u);
    EXPECT_EQ(L().slots[i], -1);
  }
  EXPECT_EQ(L().entryCount, 0);
  EXPECT_EQ(L().seed, 0u);
}

TEST_F(EntryList, PickLeastWeightIndexDrawsAmongTheLightestWithTheListSeed) {
  struct Case {
    std::vector<int32_t> weights;
    uint32_t seed;
    int32_t index;
  } const cases[] = {
      {{5, 3, 3, 9}, 0x00000000, 1},  // seed 0x3C6EF35F: the first of the two ties
      {{5, 3, 3, 9}, 0x80000000, 2},  // seed 0xBC6EF35F: the second
      {{3}, 0x80000000, 0},
      {{99999, 100000}, 0, -1},       // nothing below 99,999
      {{7, -4, 99998}, 0, 1},         // signed
  };
  for (const Case& k : cases) {
    for (std::size_t i = 0; i < k.weights.size(); ++i) WriteBE<int32_t>(kWeights + 4 * uint32_t(i), k.weights[i]);
    WriteBE<int32_t>(kCount, int32_t(k.weights.size()));
    L().seed = k.seed;
    EXPECT_EQ(PickLeastWeightIndex(kList, kWeights, kCount), k.index) << k.seed;
    // Checked for every case, so the seed moves on even when no index is found or there is a
    // single candidate. A build's later draws depend on this count of steps.
    EXPECT_EQ(uint32_t(L().seed), k.seed * 1664525u + 1013904223u) << "advanced once";
  }
}

TEST_F(EntryList, TheListModeSetsTheDriverIndexOrStopsAfterTheHead) {
  RegisterCars({{5, 0, 1, 11, 0}, {5, 0, 2, 12, 0}, {5, 0, 3, 13, 0}});
  struct Case {
    int32_t mode, count, driver_index;
    bool filled;
  } const cases[] = {{0, 1, 1, true}, {0, 3, 3, true}, {0, 5, 20, true}, {1, 1, 20, true}, {1, 3, 20, true},
                     {4, 3, 0, false}};
  // In list mode 0 the counts 1 and 3 give an index equal to the count. Count 5, and both counts
  // in list mode 1, give 20, the number Build passes in its last two arguments. Mode 4 still
  // writes settings, count and seed, but no entry.
  for (const Case& k : cases) {
    Draw(5, k.count);
    Settings().listMode = k.mode;
    Settings().word38 = 0x77;
    Build(1234);
    EXPECT_EQ(L().playerDriverIndex, k.driver_index) << k.mode << " " << k.count;
    if (!k.filled) {
      EXPECT_EQ(L().seed, 1234u) << "the start seed, and no draw";
    }
    EXPECT_EQ(L().settings.word38, 0x77u) << "the settings are copied whole";
    EXPECT_EQ(L().entryCount, k.count);
    EXPECT_EQ(L().entries[0].words[0] != 0, k.filled) << k.mode;
  }
}

TEST_F(EntryList, PoolRulesKeepSpecialGroupsOutAsLongAsAnotherCarIsLeft) {
  // Class 5: a car of group 34 and one of group 2.
  RegisterCars({{5, 0, 34, 11, 0}, {5, 0, 2, 12, 0}, {6, 0, 2, 13, 0}});
  struct Case {
    int32_t mode, pool;
    std::vector<int32_t> keys;
  } const cases[] = {
      {0, 1, {12, 12}},  // group 34 out: the group-2 car twice
      {0, 2, {0, 0}},    // group 34 in: both cars, in either order
      {0, 0, {0, 0}},
      {1, 2, {12, 12}},  // list mode 1 leaves all four special groups out
  };
  for (const Case& k : cases) {
    // Seeds 0 and 0x80000000 differ in the top bit alone, and the odd multiplier keeps it so after
    // a step. Between them they take either side of a two-way tie.
    for (uint32_t seed : {0u, 0x80000000u, 77u}) {
      Draw(5, 2, k.pool);
      Settings().listMode = k.mode;
      Build(seed);
      std::vector<int32_t> keys = Keys(2);
      // A zero key in the case marks "either order" and is not an expected empty entry. Comparing
      // sets of two also shows that neither car came twice.
      if (k.keys[0] == 0) {
        EXPECT_EQ(std::set<int32_t>(keys.begin(), keys.end()), (std::set<int32_t>{11, 12})) << k.pool << " " << seed;
      } else {
        EXPECT_EQ(keys, k.keys) << k.mode << " " << k.pool << " " << seed;
      }
      // A slot holds its entry's own number, not the car's, so drawing car 12 twice still gives 0
      // and 1.
      EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    }
  }
}

TEST_F(EntryList, LockedCarsAreDrawnOnlyWhenNothingLighterIsLeft) {
  // Car 11 locked by unlock word 3, car 12 free, car 14 locked by an index
  // outside the unlock words.
  RegisterCars({{5, 3, 1, 11, 3}, {5, 0, 2, 12, 0}, {7, 3, 1, 14, 60}, {7, 0, 2, 15, 0}});
  // These two seeds would pick different cars from a tie, so getting car 12 both times shows that
  // the locked car weighs more.
  for (uint32_t seed : {0u, 0x80000000u}) {
    Draw(5, 1);
    Build(seed);
    EXPECT_EQ(Keys(1), std::vector<int32_t>{12}) << "unlock word 3 is 0";
    Draw(7, 1);
    Build(seed);
    EXPECT_EQ(Keys(1), std::vector<int32_t>{15}) << "index 60 counts as locked";
  }
  // Word 3 lies 12 bytes in. With it set, cars 11 and 12 tie and the same two seeds now reach
  // both.
  WriteBE<uint32_t>(kCarUnlockWords + 4 * 3, 1);
  std::set<int32_t> drawn;
  for (uint32_t seed : {0u, 0x80000000u}) {
    Draw(5, 1);
    Build(seed);
    drawn.insert(Keys(1)[0]);
  }
  EXPECT_EQ(drawn, (std::set<int32_t>{11, 12})) << "unlocked: both weigh 0";

  // A class with only a locked car still fills its entries.
  RegisterCars({{9, 3, 1, 21, 4}}, 2);
  Draw(9, 2);
  Build(0);
  // Being locked and already drawn adds weight but does not exclude, so the only candidate is
  // taken again.
  EXPECT_EQ(Keys(2), (std::vector<int32_t>{21, 21}));
}

TEST_F(EntryList, DrawsAvoidTheGroupsAndCarsAlreadyDrawn) {
  // Three cars of group 1, two of group 2, one of group 3.
  RegisterCars({{5, 0, 1, 11, 0}, {5, 0, 1, 12, 0}, {5, 0, 1, 13, 0}, {5, 0, 2, 21, 0}, {5, 0, 2, 22, 0},
                {5, 0, 3, 31, 0}});
  for (uint32_t seed : {0u, 1u, 0x80000000u, 0xC0000000u, 1000u}) {
    Draw(5, 5);
    Build(seed);
    const std::vector<int32_t> keys = Keys(5);
    std::set<int32_t> groups;
    // Keys are numbered so that the tens digit is the group: 22 / 10 is 2.
    for (int v = 0; v < 3; ++v) groups.insert(keys[v] / 10);
    EXPECT_EQ(groups.size(), 3u) << "the first three draws take one car of each group, seed " << seed;
    // Five draws from six cars leave an undrawn car at each step, so a repeat would mean that a
    // used car was not weighed heavier.
    EXPECT_EQ(std::set<int32_t>(keys.begin(), keys.end()).size(), 5u) << "no car twice while a lighter one is left";
  }
}

TEST_F(EntryList, StyleRulesChooseTheStylesOfEveryEntry) {
  RegisterCars({{5, 0, 1, 11, 0}});
  // Exactly eight styles, as many as the entries drawn below, so least-used-first has to hand out
  // each of them once.
  const std::set<int> standard = {1, 3, 5, 8, 11, 15, 17, 18};
  struct Case {
    int32_t mode, rule_a, rule_b, allow_all;
    bool zero_only, standard_only;
  } const cases[] = {
      {0, 8, 0, 1, true, false},  {0, 0, 3, 1, true, false},  {0, 1, 3, 1, false, true},
      {0, 0, 0, 0, false, true},  {1, 8, 0, 0, false, true},  {0, 0, 0, 1, false, false},
  };
  // The rows also fix precedence: rule A 1 gives standard styles although rule B is 3, and list
  // mode 1 does not follow rule A 8 to style 0.
  for (const Case& k : cases) {
    Draw(5, 8);
    Settings().listMode = k.mode;
    Settings().styleRuleA = k.rule_a;
    Settings().styleRuleB = k.rule_b;
    // The fill shows which bytes a build writes. Build clears the list first, so block 8 keeping
    // 0xEE also means that ClearRaceEntryList leaves the styles alone.
    std::memset(&L().styles, 0xEE, sizeof(L().styles));
    Build(99, k.allow_all);
    // Use is counted separately for each of the three records, so a style may recur across records
    // but not within one.
    for (int r = 0; r < 3; ++r) {
      std::set<int> styles;
      for (int v = 0; v < 8; ++v) {
        const int style = L().styles[v].records[r][0];
        styles.insert(style);
        if (k.zero_only) {
          EXPECT_EQ(style, 0);
        }
        if (k.standard_only) {
          EXPECT_TRUE(standard.count(style)) << style;
        }
        EXPECT_EQ(L().styles[v].records[r][1], 0) << "the rest of the block is zero";
      }
      if (!k.zero_only) {
        EXPECT_EQ(styles.size(), 8u) << "least used first: eight draws, eight styles";
      }
    }
    EXPECT_EQ(L().styles[8].records[0][0], 0xEE) << "blocks after the count stay";
  }
}

TEST_F(EntryList, FixedCarsComeByKeyAndTheRestStaysEmpty) {
  RegisterCars({{5, 0, 1, 11, 0}, {6, 0, 1, 12, 0}, {7, 0, 2, 13, 0}});
  vk8test::LogCapture log;
  Draw(5, 3, -1);
  Settings().styleRuleA = 1;
  // Car 12 is of class 6 while the settings ask for class 5: a fixed car is found by its name and
  // the class is not consulted.
  Settings().fixedKeys[0] = Text("car 12");
  Build(5);
  EXPECT_EQ(Keys(3), (std::vector<int32_t>{12, 0, 0}));
  EXPECT_EQ(Slots()[0], 0);
  EXPECT_EQ(Slots()[1], -1);
  EXPECT_EQ(Slots()[2], -1);
  // Entries 1 and 2 have no car, yet styles are still chosen for them.
  for (int v = 0; v < 3; ++v) EXPECT_NE(L().styles[v].records[0][0], 0) << "every entry gets a standard style";

  Draw(5, 3, -3);
  Settings().fixedKeys[0] = Text("car 13");
  Settings().fixedKeys[1] = Text("car 99");
  Settings().fixedKeys[2] = Text("car 11");
  Build(5);
  // An unknown name leaves a hole instead of moving later cars up, so car 11 stays in entry 2.
  EXPECT_EQ(Keys(3), (std::vector<int32_t>{13, 0, 11}));
  EXPECT_EQ(Slots()[1], -1);
  EXPECT_EQ(Slots()[2], 2);
  EXPECT_TRUE(log.Contains("no car has the key \"car 99\"; entry 1 stays empty"));
}

TEST_F(EntryList, OnlyTheFirstTwoHundredCarsAndSixteenEntriesAreTaken) {
  // 201 cars in two blocks; only the last is of class 9.
  TableBlockBuilder first = CarColumns(2);
  for (int i = 0; i < 150; ++i) first.Record({"car", 5, 0, 1, 100 + i, 0});
  Register(first);
  // Block key 1 is registered after block key 2 on purpose. If cars were taken in key order, the
  // class 9 car would be the 51st and would be found.
  TableBlockBuilder second = CarColumns(1);
  for (int i = 150; i < 200; ++i) second.Record({"car", 5, 0, 1, 100 + i, 0});
  second.Record({"car", 9, 0, 1, 999, 0});
  Register(second);
  vk8test::LogCapture log;
  Draw(9, 2);
  Build(0);
  EXPECT_EQ(Keys(2), (std::vector<int32_t>{0, 0})) << "car 201 is not examined";
  EXPECT_EQ(Slots()[0], -1);
  EXPECT_TRUE(log.Contains("the car table holds 201 cars; the race entries come from the first 200"));
  EXPECT_TRUE(log.Contains("no car of class 9 to draw"));

  // Seventeen entries are sixteen; only fifty candidates are kept (the
  // class-5 cars 100..149 of the first block).
  Draw(5, 17);
  Build(0);
  EXPECT_EQ(L().entryCount, 16);
  std::set<int32_t> keys;
  for (int32_t key : Keys(16)) keys.insert(key);
  EXPECT_EQ(keys.size(), 16u);
  // Cars 150 to 199 are also of class 5 and within the first 200, so a key of 150 or more would
  // mean that more than fifty candidates were kept.
  EXPECT_LT(*keys.rbegin(), 150);
  EXPECT_GE(*keys.begin(), 100);
  EXPECT_TRUE(log.Contains("an entry count of 17 is taken as 16"));
}

TEST_F(EntryList, TheRacePackageNameComesFromTheFormatOfItsListMode) {
  struct Case {
    int32_t mode;
    const char* format_a;
    const char* format_b;
    std::string name;  // empty: nothing requested
  } const cases[] = {
      {1, "race%02d_%02d", "x", "race03_07"},
      {0, "x", "race%d", "race12"},
      {0, "x", "%-4x|%%", "c   |%"},
      {2, "race%02d_%02d", "race%d", ""},
      {0, "x", "race%s", ""},        // a text conversion of a word without a text
      {0, "x", "race%d%d", ""},      // one number too few
      {1, "race%d", "x", ""},        // one number too many
      {0, "x", "race%123d", ""},     // a width of three digits
      {0, "x", "race%", ""},
  };
  vk8test::LogCapture log;
  // List mode 1 fills format A from packageNumberB and classKey, 3 and 7, giving race03_07. Mode 0
  // fills format B from packageNumber, so %-4x turns 12 into "c" padded to four places. The format
  // that should not be used is mostly "x", which would show up in the name.
  for (const Case& k : cases) {
    WriteString(kRacePackageFormatA, k.format_a);
    WriteString(kRacePackageFormatB, k.format_b);
    std::memset(base() + kSettings, 0, sizeof(RaceEntrySettings));
    Settings().listMode = k.mode;
    Settings().packageNumber = 12;
    Settings().packageNumberB = 3;
    Settings().classKey = 7;
    // A request overwrites this text and a refusal leaves it, which tells the two apart.
    WriteString(kRacePackageName, "none");
    log.Clear();
    RequestRacePackage(kSettings);
    const std::string requested(reinterpret_cast<const char*>(base() + kRacePackageName));
    EXPECT_EQ(requested, k.name.empty() ? "none" : k.name) << k.format_a << " / " << k.format_b;
    // Mode 2 requests nothing without a message, whereas a format that cannot be filled is logged.
    EXPECT_EQ(log.Contains("does not fit its numbers"), k.name.empty() && k.mode != 2) << k.format_b;
  }
}

// The folder's formats take the records' names: an event race (list mode
// 0) its event's name, a race of a course (list mode 1) the course's name
// and the car category. A word without a text names nothing.
TEST_F(EntryList, ATextConversionTakesTheNameTheWordAddresses) {
  // The texts lie apart from the settings, which are zeroed for each case.
  constexpr uint32_t kEventName = kWork + 0x380, kCourseName = kWork + 0x3A0;
  WriteString(kEventName, "ev_5");
  WriteString(kCourseName, "cr_bay");
  WriteString(kRacePackageFormatA, "%s_race%02d");
  WriteString(kRacePackageFormatB, "%s_race");
  struct Case {
    int32_t mode;
    uint32_t word0, word32;
    std::string name;  // empty: nothing requested
  } const cases[] = {
      {0, kEventName, 0, "ev_5_race"},
      {1, 0, kCourseName, "cr_bay_race03"},
      {0, 0, kCourseName, ""},            // no text at +0
      {1, kCourseName, 0, ""},            // no text at +32
      {0, kWork + 0x3F0, 0, ""},          // an empty text
  };
  vk8test::LogCapture log;
  for (const Case& k : cases) {
    std::memset(base() + kSettings, 0, sizeof(RaceEntrySettings));
    Settings().listMode = k.mode;
    // The same word serves as a number for %d and as a guest address for %s; the format decides.
    // Here the words carry addresses, and 0 stands for no text.
    Settings().packageNumber = int32_t(k.word0);
    Settings().packageNumberB = int32_t(k.word32);
    Settings().classKey = 3;
    WriteString(kRacePackageName, "none");
    log.Clear();
    RequestRacePackage(kSettings);
    const std::string requested(reinterpret_cast<const char*>(base() + kRacePackageName));
    EXPECT_EQ(requested, k.name.empty() ? "none" : k.name) << k.mode << " " << k.word0 << " " << k.word32;
    // Unlike in the test above, every case uses mode 0 or 1, so each missing name comes with the
    // message.
    EXPECT_EQ(log.Contains("does not fit its numbers"), k.name.empty()) << k.mode;
  }
}

}  // namespace
