// The load sets' request builders and size planners: which packages each
// builder requests for a race set-up or a screen table, the course variant,
// and the sizes the planners store.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "load_test.h"

namespace {

using loadtest::GameStateObject;
using loadtest::kGameStateObjectAddress;
using loadtest::Names;
using rex::GuestRef;
constexpr uint32_t kLoadPlannersS = kGameStateObjectAddress;

class LoadPlannerTest : public loadtest::LoadTest {};

// The car requests cover two players for race kind 3 and for race kind 2
// with the two-player flag; the opponents come from the set-up's own
// entries with selection kind 4, else from the race entry list, and the
// course names (N13) only for kinds 0, 1 and 10, with the race package
// of selection kinds 0 (the event's name) and 1 (the course's name and the
// category).
TEST_F(LoadPlannerTest, TheCarRequestsFollowTheRaceKindAndTheSelectionKind) {
  Claim(game::kRacePackageFormatA, 2 * game::kRaceTextCapacity);
  rex::WriteGuestString(game::kRacePackageFormatA, game::kCourseRacePackageFormat);
  rex::WriteGuestString(game::kRacePackageFormatB, game::kEventRacePackageFormat);
  State().courseSelection.packageNumber = int32_t(Text("ev_t"));
  State().courseSelection.packageNumberB = int32_t(Text("cr_t"));
  State().courseSelection.classKey = 2;
  auto& setup = State().raceSetup;
  SetEntry(setup.players[0], "car_a", "car_a2");
  SetEntry(setup.players[1], "car_b");
  SetEntry(setup.opponents[0], "car_c");
  SetEntry(setup.opponents[1], nullptr);
  SetEntry(setup.opponents[2], "car_e");
  setup.event.gridSelector = 2;  // two of the set-up's opponents
  auto& list = *GuestRef<game::RaceEntryList>(game::kRaceEntryList);
  list.entryCount = 1;
  SetEntry(list.entries[0], "car_d");
  struct CarCase {
    uint32_t race_kind;
    uint8_t two_player;
    int32_t selection;
    Names cars;
    Names extras;
  };
  const CarCase cases[] = {
      {0, 0, 4, {"car_a", "car_a2", "car_c"}, {"car_common", "car_a_x", "car_c_x"}},
      {3, 0, 4, {"car_a", "car_a2", "car_b", "car_c"}, {"car_common", "car_a_x", "car_b_x", "car_c_x"}},
      {2, 1, 4, {"car_a", "car_a2", "car_b", "car_c"}, {"car_common", "car_a_x", "car_b_x", "car_c_x"}},
      {2, 0, 4, {"car_a", "car_a2", "car_c"}, {"car_common", "car_a_x", "car_c_x"}},
      {0, 0, 0, {"car_a", "car_a2", "car_d", "course_names", "ev_t_race"}, {"car_common", "car_a_x", "car_d_x"}},
      {0, 0, 1, {"car_a", "car_a2", "car_d", "course_names", "cr_t_race02"}, {"car_common", "car_a_x", "car_d_x"}},
      {0, 0, 10, {"car_a", "car_a2", "car_d", "course_names"}, {"car_common", "car_a_x", "car_d_x"}},
      {0, 0, 2, {"car_a", "car_a2", "car_d"}, {"car_common", "car_a_x", "car_d_x"}},
  };
  for (const CarCase& c : cases) {
    setup.event.raceKind = c.race_kind;
    State().twoPlayer = c.two_player;
    State().courseSelection.listMode = c.selection;
    game::RequestCarPackages(kLoadPlannersS);
    EXPECT_EQ(Take(), c.cars) << "kind " << c.race_kind << " selection " << c.selection;
    game::RequestCarExtraPackages(kLoadPlannersS);
    EXPECT_EQ(Take(), c.extras) << "kind " << c.race_kind << " selection " << c.selection;
  }
}

TEST_F(LoadPlannerTest, TheCourseRequestsFollowTheRaceKind) {
  auto& setup = State().raceSetup;
  setup.event.courseName = Text("kcourse");
  const Names always = {"race_common", "race_hud", "race_voice_en", "race_sky", "kc"};
  struct CourseCase {
    uint32_t race_kind;
    Names more;
  };
  for (const CourseCase& c : {CourseCase{0, {}}, CourseCase{4, {"race_online", "race_versus"}},
                              CourseCase{3, {"race_split", "race_versus"}}, CourseCase{2, {}}}) {
    setup.event.raceKind = c.race_kind;
    game::RequestCoursePackages(kLoadPlannersS);
    Names expected = always;
    expected.insert(c.more.begin(), c.more.end());
    EXPECT_EQ(Take(), expected) << c.race_kind;
  }
  setup.players[0].words[1] = Text("player_extra");
  game::RequestCoursePackages(kLoadPlannersS);
  EXPECT_EQ(Take().count("player_extra"), 1u);
  // Sets 7 and 8: the course package and F1 applied to it.
  game::RequestLoadSetPackages(kLoadPlannersS, 7);
  EXPECT_EQ(Take(), Names{"kcourse"});
  game::RequestLoadSetPackages(kLoadPlannersS, 8);
  EXPECT_EQ(Take(), Names{"kcourse_x"});
  setup.event.courseName = 0;
  game::RequestLoadSetPackages(kLoadPlannersS, 7);
  EXPECT_EQ(Take(), Names{});
}

// Three matching records: two packages per name, four from the first name
// without its last five characters, and N22; four records: two per name,
// two more and N22; other counts: two per name and N22. A seventh record
// and a name of 32 characters or more are skipped.
TEST_F(LoadPlannerTest, TheScreenTableRequestsFollowTheRecordCount) {
  const std::string long_name(32, 'n');
  WriteScreenTable({
      {"scr_one", "key3", "g3", ""},       {"scr_two", "", "g3", ""},         {"scr_three", "", "g3", ""},
      {"scr_one", "key4", "g4", ""},       {"scr_two", "", "g4", ""},         {"scr_three", "", "g4", ""},
      {"scr_four", "", "g4", ""},          {"scr_one", "key2", "g2", ""},     {"scr_two", "", "g2", ""},
      {"scr_one", "key7", "g7", ""},       {"scr_two", "", "g7", ""},         {"scr_three", "", "g7", ""},
      {"scr_four", "", "g7", ""},          {"scr_five", "", "g7", ""},        {"scr_six", "", "g7", ""},
      {"scr_seven", "", "g7", ""},         {"scr_one", "keylong", "glong", ""}, {long_name, "", "glong", ""},
  });
  struct TableCase {
    const char* key;
    int32_t count;
    Names names;
  };
  const TableCase cases[] = {
      {"key3", 3,
       {"scr_one_a", "scr_one_b", "scr_two_a", "scr_two_b", "scr_three_a", "scr_three_b", "sc_c", "sc_d", "sc_e",
        "sc_f", "fe_tables"}},
      {"key4", 4,
       {"scr_one_a", "scr_one_b", "scr_two_a", "scr_two_b", "scr_three_a", "scr_three_b", "scr_four_a", "scr_four_b",
        "sc_e", "sc_f", "fe_tables"}},
      {"key2", 2, {"scr_one_a", "scr_one_b", "scr_two_a", "scr_two_b", "fe_tables"}},
      {"key7", 6,
       {"scr_one_a", "scr_one_b", "scr_two_a", "scr_two_b", "scr_three_a", "scr_three_b", "scr_four_a", "scr_four_b",
        "scr_five_a", "scr_five_b", "scr_six_a", "scr_six_b", "fe_tables"}},
      {"keylong", 1, {"scr_one_a", "scr_one_b", "fe_tables"}},
      {"nokey", 0, {}},
  };
  for (const TableCase& c : cases) {
    State().screenKey = Text(c.key);
    game::RequestScreenTablePackages(kLoadPlannersS);
    EXPECT_EQ(Take(), c.names) << c.key;
    EXPECT_EQ(State().screenTableNameCount, c.count) << c.key;
  }
  EXPECT_EQ(std::string(State().screenTableNames[5]), "scr_six");
}

TEST_F(LoadPlannerTest, TheScreenRecordRequestsReadTheKeysRecord) {
  WriteScreenTable({{"scr_one", "key1", "g1", "the_course"}, {"scr_two", "key2", "g2", ""}});
  State().screenKey = Text("key1");
  game::RequestScreenRecordPackages(kLoadPlannersS);
  EXPECT_EQ(Take(), (Names{"fe_records_en", "scr_one_a", "scr_one_b", "the_course"}));
  State().screenKey = Text("key2");
  game::RequestScreenRecordPackages(kLoadPlannersS);
  EXPECT_EQ(Take(), (Names{"fe_records_en", "scr_two_a", "scr_two_b"}));
  State().screenKey = Text("none");
  game::RequestScreenRecordPackages(kLoadPlannersS);
  EXPECT_EQ(Take(), (Names{"fe_records_en"}));
}

TEST_F(LoadPlannerTest, TheCourseVariantComesFromTheCourseOrderOrTheProgressBlock) {
  struct VariantCase {
    uint8_t use_order;
    int32_t position;
    int32_t progress_word;
    int32_t variant;
  };
  for (int32_t i = 0; i < 5; ++i) State().courseOrder[i] = 5 - i;
  const VariantCase cases[] = {{0, 0, 0, -1}, {0, 0, 1, 0}, {0, 0, 3, 2}, {0, 0, 5, 4}, {0, 0, 6, 0},
                               {0, 0, 99, 0}, {1, 0, 3, 4}, {1, 4, 3, 0}, {1, 2, 0, 2}};
  for (const VariantCase& c : cases) {
    State().useCourseOrder = c.use_order;
    State().courseOrderPosition = c.position;
    WriteBE<int32_t>(game::kProgressBlock + 204, c.progress_word);
    EXPECT_EQ(game::CourseVariantIndex(kLoadPlannersS), c.variant) << int(c.use_order) << " " << c.position << " " << c.progress_word;
    game::RequestCourseVariantPackage(kLoadPlannersS);
    EXPECT_EQ(Take(), Names{"variant" + std::to_string(c.variant)});
  }
  State().courseOrderPosition = 3;
  game::AdvanceCourseOrder(kLoadPlannersS);
  EXPECT_EQ(State().courseOrderPosition, 4);
  game::AdvanceCourseOrder(kLoadPlannersS);
  EXPECT_EQ(State().courseOrderPosition, 0) << "past 4 back to 0";
}

// The planners store each set's bytes: the packages' sizes plus 2,047 each;
// set 16 takes the fixed 60 MiB; the largest variant wins; no request is left.
TEST_F(LoadPlannerTest, ThePlannersStoreEachSetsSizeAndLeaveNoRequests) {
  auto size_of = [this](std::initializer_list<const char*> names) {
    uint32_t bytes = 0;
    for (const char* name : names) bytes += game::GetPackageSlotSize(game::FindPackageSlot(Text(name))) + 2047;
    return bytes;
  };
  game::PlanFrontEndLoadSizes(kLoadPlannersS);
  EXPECT_EQ(uint32_t(State().loadSetSizes[0]), size_of({"fe_resident"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[1]), size_of({"fe_common", "hud_common", "hud_icons"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[2]), size_of({"fe_titles_en_x"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[3]), size_of({"fe_menu_en_x", "fe_menu_art"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[4]), size_of({"fe_garage", "fe_buttons"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[15]), size_of({"fe_showcase"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[16]), 62914560u);
  EXPECT_EQ(uint32_t(State().loadSetSizes[11]), size_of({"effect_resources"}));
  uint32_t largest = 0;
  for (const char* v : {"variant0", "variant1", "variant2", "variant3", "variant4"}) largest = std::max(largest, size_of({v}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[18]), largest);
  EXPECT_EQ(Requested(), Names{});
  EXPECT_EQ(game::PlanLargestVariantSize(kLoadPlannersS), largest);
  EXPECT_EQ(Requested(), Names{});
  // The race planner: set 13 and 14 by their names, set 5 empty.
  game::PlanRaceLoadSizes(kLoadPlannersS);
  EXPECT_EQ(uint32_t(State().loadSetSizes[5]), 0u);
  EXPECT_EQ(uint32_t(State().loadSetSizes[13]), size_of({"race_texts", "hud_common", "hud_icons"}));
  EXPECT_EQ(uint32_t(State().loadSetSizes[14]), size_of({"race_texts_en_x", "fe_buttons"}));
  EXPECT_EQ(Requested(), Names{});
}

}  // namespace
