// The race binding's cars: the players', the online race's opponents with
// the names of the online player records, the other races' opponents from
// the race entry list, the driver names and table and the course words, over
// packages whose members the test fills with heap copies of their bytes.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "loaded_members.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_flow_a.h"
#include "game/online_manager/online_manager.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"

namespace {

using game::kGameStateObjectAddress;
using rex::GuestRef;
using rex::Load;
using rex::Store;
// The state object sits at its fixed address because the code under test also reaches the race
// set-up through calls that take no address, such as GameRaceSetup.
constexpr uint32_t kRaceBindingS = kGameStateObjectAddress;
constexpr int32_t kRaceBindingSet = 5;
constexpr uint32_t kRaceBindingManager = 0x40900000;
constexpr uint32_t kPlayerRecords = 0x40901000;
// The word that a memset with 0xEE leaves behind. A field that still reads this after
// ResolveRaceCars was not written, which a zero fill could not tell from a field that was cleared.
constexpr uint32_t kUntouched = 0xEEEEEEEEu;
// Stored at +88 of the local player record, so the name expected for an online guest's own car is
// "racer3".
constexpr int32_t kOwnSlot = 3;

// SetUp builds packages whose member addresses are known, and each test then fills the race
// set-up, calls ResolveRaceCars and compares the words it bound with those addresses. The set-up
// lives on between the cases of one test, so each case has to reset the fields it checks.
class RaceBindingTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // Every range is claimed before the Write functions, the constructor and the stores below put
    // data in it.
    Claim(kRaceBindingS, sizeof(game::GameStateObject));
    Claim(game::kLoadNames, game::kLoadNamesEnd - game::kLoadNames);
    Claim(game::kRaceFlowImageData, game::kRaceFlowImageDataSize);
    Claim(game::kRaceRecordMemberNames, game::kRaceBindingImageDataEnd - game::kRaceRecordMemberNames);
    Claim(game::kRaceEntryList, sizeof(game::RaceEntryList));
    Claim(kRaceBindingManager, game::kOnlinePositionRecordOffset + game::kPlayerNetStateSize);
    Claim(kPlayerRecords, game::kPlayerRecordSize * game::kRemotePlayerRecords);
    game::WriteLoadNames();
    game::WriteRaceFlowImageData();
    game::WriteRaceBindingImageData();

    auto flow = [](game::RaceFlowName n) { return std::string(game::kRaceFlowNameTexts[n]); };
    const std::string model = game::kCarMemberTexts[game::kCarModelMember];
    const std::string spec = game::kCarMemberTexts[game::kCarSpecMember];
    const std::string shape = game::kCarMemberTexts[game::kCarShapeMember];
    pkgtest::TestArchives archives;
    // A car is split over two packages: the first holds the model, the second the spec and the
    // shape. That is why an entry carries two package names, and why car_a and car_b have the same
    // member names with different bytes.
    archives[0] = {{"car_a", {{model, "model a"}}},
                   {"car_a2", {{spec, "spec a"}, {shape, "shape a"}}},
                   {"car_b", {{model, "model b"}}},
                   {"car_b2", {{spec, "spec b"}, {shape, "shape b"}}},
                   {"kcourse", {{flow(game::kCourseMemberA), "line table"}, {flow(game::kCourseMemberB), "car word"}}},
                   {game::kLoadNameTexts[game::kLoadN15], {{flow(game::kDriverNamesMember), "names"}}},
                   {"race_pkg", {{flow(game::kDriverTableMember), "driver table"}}}};
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    game::Directory()->archiveMode = 0;
    // The object has to be constructed before LoadMemberCopies, which stores the set's size and
    // first package in it and then looks the packages up through it.
    game::ConstructGameStateObject(kRaceBindingS);
    for (const loadtest::LoadedMember& m : loadtest::LoadMemberCopies(kRaceBindingS, kRaceBindingSet, archives, [this](const std::string& t) { return Text(t); })) {
      // The key holds the package as well as the member, since "model", "spec" and "shape" each
      // occur twice. With the member alone, car_b's addresses would replace car_a's.
      data_[m.package + "/" + m.member] = m.data;
    }
    // The online manager: the local record at +152, fourteen player records
    // named "racer<i>".
    Store<uint32_t>(kRaceBindingManager + game::kOnlineRemotePlayersOffset, kPlayerRecords);
    for (int32_t i = 0; i < game::kRemotePlayerRecords; ++i) {
      // The name text starts 56 bytes into each record, so record 2's is at kPlayerRecords + 2 *
      // kPlayerRecordSize + 56.
      rex::WriteGuestString(kPlayerRecords + game::kPlayerRecordSize * uint32_t(i) + 56, "racer" + std::to_string(i));
    }
    Store<uint32_t>(kRaceBindingManager + game::kOnlineLocalPlayerOffset + 88, kOwnSlot);
  }
  game::GameStateObject& State() { return *GuestRef<game::GameStateObject>(kRaceBindingS); }
  game::RaceSetup& Race() { return State().raceSetup; }
  uint32_t Data(const std::string& name) const { return data_.at(name); }
  // The length is bounded by the 16 bytes of the text, so a text without a terminating zero is not
  // read past its end.
  static std::string SlotText(const game::RaceModelSlot& slot) { return std::string(slot.text, strnlen(slot.text, 16)); }
  static uint32_t SlotWord4(const game::RaceModelSlot& slot) { return Load<uint32_t>(rex::HostToGuest(&slot) + 4); }
  // A null name stores 0 in its word, which is how an entry names no car. The offsets are in
  // bytes, hence the division by 4 to index words; the entry's other words keep what they held.
  void SetEntry(game::CarEntryRecord& entry, const char* first, const char* second) {
    entry.words[game::kEntryPackageName / 4] = first ? Text(first) : 0;
    entry.words[game::kEntrySecondPackageName / 4] = second ? Text(second) : 0;
  }

  std::map<std::string, uint32_t> data_;
};

// The players' and the opponents' cars by the race's kind of opponents.
TEST_F(RaceBindingTest, OpponentsComeFromTheOnlineEntriesOrTheRaceEntryList) {
  struct Case {
    const char* what;
    int32_t selection;  // 4: an online race
    bool host;
    // Goes into event.gridSelector and counts only online. In "entry list of 3" it is 7, yet three
    // opponents are bound.
    int32_t opponents;  // the set-up's opponent count
    int32_t listCount;  // the race entry list's count
    int32_t emptyEntry; // an online opponent entry that names no car (-1 none)
    bool missingCar;    // the first opponent names packages that are not loaded
  } const cases[] = {
      {"no opponents, offline", 0, false, 0, 0, -1, false},
      {"no opponents, online", 4, false, 0, 0, -1, false},
      {"online guest, entry 2 empty", 4, false, 5, 0, 2, false},
      {"online host", 4, true, 3, 0, -1, false},
      {"online, more opponents than records", 4, true, 16, 0, -1, false},
      {"entry list of 3", 0, false, 7, 3, -1, false},
      {"entry list of 16", 10, false, 16, 16, -1, false},
      {"entry list, first car not loaded", 1, false, 2, 2, -1, true},
  };
  std::string names_key(game::kLoadNameTexts[game::kLoadN15]);
  names_key.append("/driver_names");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::RaceSetup& s = Race();
    // Refilled for each case, because the case before has bound some of these slots and its
    // addresses would pass for results of this one.
    std::memset(&s.opponents, 0xEE, sizeof(s.opponents));
    std::memset(&s.opponentDriverIndex, 0xEE, sizeof(s.opponentDriverIndex));
    std::memset(&s.opponentStyles, 0xEE, sizeof(s.opponentStyles));
    std::memset(&s.carSpecs, 0xEE, sizeof(s.carSpecs));
    std::memset(&s.carCourses, 0xEE, sizeof(s.carCourses));
    std::memset(&s.playerModelSlots, 0xEE, sizeof(s.playerModelSlots));
    std::memset(&s.opponentModelSlots, 0xEE, sizeof(s.opponentModelSlots));
    for (int32_t o = 0; o < game::kRaceSetupOpponents; ++o) game::GameRaceSetup().opponentListed[o] = int32_t(kUntouched);
    s.driverNameBlock = kUntouched;
    s.driverTableBlock = kUntouched;
    s.event.raceKind = 0;
    s.event.gridSelector = k.opponents;
    s.event.courseName = Text("kcourse");
    // Differs with the opponent count, 0x2C05 for five opponents, so a value left from a case with
    // another count is noticed in carValue1690.
    s.course.word2C = 0x2C00u + uint32_t(k.opponents);
    State().courseSelection.listMode = k.selection;
    State().onlineManager = kRaceBindingManager;
    Store<uint32_t>(kRaceBindingManager + game::kOnlineLocalPlayerOffset + 84, k.host ? 1u : 0u);
    SetEntry(s.players[0], "car_a", "car_a2");
    for (int32_t o = 0; o < game::kRaceSetupOpponents; ++o) {
      // Only the two name words are set. Word 1 keeps its 0xEE fill and later shows whether the
      // entry was overwritten from the list.
      SetEntry(s.opponents[o], o == k.emptyEntry ? nullptr : "car_b", "car_b2");
    }
    // The entry list: entry o's words after the two names and its style
    // bytes are its own.
    game::RaceEntryList& list = *GuestRef<game::RaceEntryList>(game::kRaceEntryList);
    for (int32_t o = 0; o < game::kRaceEntries; ++o) {
      // Each word tells its entry and place: word 5 of entry 2 is 3005. The names go in after this
      // loop, which would otherwise overwrite them.
      for (uint32_t w = 0; w < 35; ++w) list.entries[o].words[w] = 1000u * uint32_t(o + 1) + w;
      // No package is called car_z or car_z2, so the lookups for this entry find nothing.
      SetEntry(list.entries[o], k.missingCar && o == 0 ? "car_z" : "car_b", k.missingCar && o == 0 ? "car_z2" : "car_b2");
      std::memset(&list.styles[o], 0x10 + o, sizeof(list.styles[o]));
    }
    list.entryCount = k.listCount;
    // Copied before the call, so the opponents are compared with what the list held going in, even
    // if the call were to change the list.
    const std::vector<uint8_t> entries_before(reinterpret_cast<const uint8_t*>(&list.entries),
                                              reinterpret_cast<const uint8_t*>(&list.entries) + sizeof(list.entries));

    game::ResolveRaceCars(kRaceBindingS);

    // The player: its car, and in an online race's guest its own slot's name.
    EXPECT_EQ(s.playerModelSlots[0].modelData, Data("car_a/model"));
    EXPECT_EQ(SlotWord4(s.playerModelSlots[0]), 0u);
    EXPECT_EQ(s.carSpecs[0], Data("car_a2/spec"));
    EXPECT_EQ(s.carCourses[0], Data("car_a2/shape"));
    if (k.selection == 4 && !k.host) {
      EXPECT_EQ(SlotText(s.playerModelSlots[0]), "racer" + std::to_string(kOwnSlot));
    } else {
      // The host and the offline player get a model but no name, so the text keeps its fill.
      EXPECT_EQ(Load<uint32_t>(rex::HostToGuest(&s.playerModelSlots[0].text)), kUntouched) << "no name";
    }
    EXPECT_EQ(s.playerModelSlots[1].modelData, kUntouched) << "one player";

    const bool online = k.selection == 4;
    for (int32_t o = 0; o < game::kRaceSetupOpponents; ++o) {
      SCOPED_TRACE(o);
      // carSpecs and carCourses hold the players' cars first and the opponents' after them, while
      // the model slots of the two are separate arrays.
      const int32_t car = game::kRaceSetupPlayers + o;
      const game::RaceModelSlot& slot = s.opponentModelSlots[o];
      // An empty online entry is skipped without moving the others up: with five opponents and
      // entry 2 empty, 0, 1, 3 and 4 are bound, and opponent 3 is still "racer3".
      const bool bound = online ? o < k.opponents && o != k.emptyEntry : o < k.listCount;
      if (!bound) {
        EXPECT_EQ(slot.modelData, kUntouched);
        EXPECT_EQ(s.carSpecs[car], kUntouched);
        EXPECT_EQ(s.carCourses[car], kUntouched);
        EXPECT_EQ(uint32_t(s.opponentDriverIndex[o]), kUntouched);
        EXPECT_EQ(Load<uint32_t>(rex::HostToGuest(&s.opponentStyles[o])), kUntouched);
        if (!online) {
          EXPECT_EQ(s.opponents[o].words[1], kUntouched) << "the entry after the list's count stays";
        }
        continue;
      }
      // A car that is not loaded still counts as bound: its three addresses become 0 instead of
      // staying untouched, and its entry, styles and driver index are copied as usual.
      const bool missing = k.missingCar && o == 0;
      EXPECT_EQ(slot.modelData, missing ? 0u : Data("car_b/model"));
      EXPECT_EQ(SlotWord4(slot), 0u);
      EXPECT_EQ(s.carSpecs[car], missing ? 0u : Data("car_b2/spec"));
      EXPECT_EQ(s.carCourses[car], missing ? 0u : Data("car_b2/shape"));
      if (online) {
        // The entry stays as the online preparation left it; the name is
        // player record o's (records 14 and 15 do not exist: no name).
        if (o < game::kRemotePlayerRecords) {
          EXPECT_EQ(SlotText(slot), "racer" + std::to_string(o));
        } else {
          EXPECT_EQ(Load<uint32_t>(rex::HostToGuest(&slot.text)), kUntouched);
        }
        EXPECT_EQ(s.opponents[o].words[1], kUntouched);
        EXPECT_EQ(uint32_t(s.opponentDriverIndex[o]), kUntouched);
      } else {
        EXPECT_EQ(std::memcmp(&s.opponents[o], entries_before.data() + sizeof(game::CarEntryRecord) * uint32_t(o),
                              sizeof(game::CarEntryRecord)),
                  0);
        EXPECT_EQ(std::memcmp(&s.opponentStyles[o], &list.styles[o], sizeof(list.styles[o])), 0);
        EXPECT_EQ(s.opponentDriverIndex[o], o);
        EXPECT_EQ(int32_t(game::GameRaceSetup().opponentListed[o]), 0);
        // Offline opponents get no name here, but all 16 bytes of the text are cleared, unlike the
        // player's text, which is left alone.
        for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(Load<uint32_t>(rex::HostToGuest(&slot.text) + 4 * w), 0u) << w;
      }
    }
    // The driver names and table: every race but the online one.
    EXPECT_EQ(s.driverNameBlock, online ? kUntouched : Data(names_key));
    EXPECT_EQ(s.driverTableBlock, online ? kUntouched : Data("race_pkg/driver_table"));
    // The course words.
    EXPECT_EQ(s.carValue1690, 0x2C00u + uint32_t(k.opponents));
    EXPECT_EQ(s.racingLineTable, Data("kcourse/course_a"));
    EXPECT_EQ(s.remoteValueF14, Data("kcourse/course_b"));
  }
}

// Race kind 2 without a second player clears the second player entry; the
// two-player flag binds it instead.
TEST_F(RaceBindingTest, RaceKindTwoClearsOrBindsTheSecondPlayer) {
  struct Case {
    uint32_t kind;
    int32_t secondPlayer;
    uint8_t twoPlayer;
    // Neither flag set means the entry is kept and no model is bound. With kind 2, secondPlayer 1
    // alone only prevents the clearing, while kind 3 binds the second car without either word.
    bool cleared, bound;
  } const cases[] = {{2, 0, 0, true, false}, {2, 1, 0, false, false}, {2, 0, 1, false, true},
                     {0, 0, 0, false, false}, {3, 0, 0, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.kind << " " << k.secondPlayer << " " << int(k.twoPlayer));
    game::RaceSetup& s = Race();
    s.event.raceKind = k.kind;
    s.secondPlayer = k.secondPlayer;
    State().twoPlayer = k.twoPlayer;
    State().courseSelection.listMode = 0;
    SetEntry(s.players[0], "car_a", "car_a2");
    SetEntry(s.players[1], "car_b", "car_b2");
    const uint32_t second_name = s.players[1].words[0];
    // A second word beside the name, to show that clearing reaches further into the entry than its
    // package name.
    s.players[1].words[1] = 77;
    // Reset for each case: the third case binds this slot, and the fourth expects it untouched.
    s.playerModelSlots[1].modelData = kUntouched;
    game::ResolveRaceCars(kRaceBindingS);
    EXPECT_EQ(s.players[1].words[0], k.cleared ? 0u : second_name);
    EXPECT_EQ(s.players[1].words[1], k.cleared ? 0u : 77u);
    EXPECT_EQ(s.playerModelSlots[1].modelData, k.bound ? Data("car_b/model") : kUntouched);
  }
}

// An online name fills at most the slot's 16 bytes with its terminating zero.
TEST_F(RaceBindingTest, ALongOnlineNameIsCutToTheSlot) {
  game::RaceSetup& s = Race();
  s.event.raceKind = 0;
  s.event.gridSelector = 1;
  State().courseSelection.listMode = 4;
  State().onlineManager = kRaceBindingManager;
  SetEntry(s.opponents[0], "car_b", "car_b2");
  // Written to record 0, the one opponent 0 takes its name from. The text has 22 characters, so 15
  // of them and the zero fit.
  rex::WriteGuestString(kPlayerRecords + 56, "a_name_of_twenty_chars");
  // With one opponent nothing is bound to slot 1, so a change in its model word would come from
  // writing past slot 0.
  std::memset(&s.opponentModelSlots[1], 0xEE, sizeof(s.opponentModelSlots[1]));
  game::ResolveRaceCars(kRaceBindingS);
  // Exactly 15 characters are taken whatever they are, so a name cut shorter than the slot allows
  // would fail too.
  EXPECT_EQ(std::string(s.opponentModelSlots[0].text, 15), "a_name_of_twent");
  EXPECT_EQ(s.opponentModelSlots[0].text[15], 0);
  EXPECT_EQ(s.opponentModelSlots[1].modelData, kUntouched) << "the next slot";
}

}  // namespace
