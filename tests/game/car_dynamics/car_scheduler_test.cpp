// The car phase scheduler: which slots run, on which cars and in which
// order; the settling of the field; the mode word, the start flags and the
// seat on the course surface.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/course/path_object.h"
#include "rex/ppc/function_table.h"

namespace cartest {
namespace {

using game::RaceCar;
using Call = std::pair<uint32_t, uint32_t>;  // slot, car

// Byte offsets into the class table, four per slot, in the order the scheduler has to call them.
// The last one, 0x58, runs after the others although its offset is the lowest.
constexpr uint32_t kOpponentSlots[] = {0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC,
                                       0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC4, 0x58};
// These phases take their cars from an address list that can mix players and opponents; the slots
// above run on the opponent array.
constexpr uint32_t kPhysicsSlots[] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28};

// Puts cars on a table of fakes that log (slot, car) into calls_, so a test compares the whole
// call sequence, order included, with one built by Phases and Append. MakeCar sets up such a car,
// List writes the addresses the physics phases walk, and hook_ lets a test change cars in the
// middle of a pass.
class Scheduler : public CarTest {
 protected:
  static constexpr uint32_t kTable = kScratch;           // a class table of recording fakes
  static constexpr uint32_t kList = kScratch + 0x100;    // car address lists
  // Both arrays lie in one run of car slots, so a player count above 5 would reach into the
  // opponents.
  static constexpr int kPlayers = 0;                     // player array: slots 0..4
  static constexpr int kOpponents = 5;                   // opponent array: slots 5..

  void SetUp() override {
    CarTest::SetUp();
    Claim(kTable, game::kCarClassTableSize);
    // Slots 0x00 and 0x04 get no fake. Each later slot has its own, whose captured offset tells
    // the calls apart; the car's address arrives in r3, the first argument register.
    for (uint32_t slot = 0x08; slot < game::kCarClassTableSize; slot += 4) {
      WriteBE<uint32_t>(kTable + slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        const uint32_t car = uint32_t(ctx.r3.u64);
        calls_.emplace_back(slot, car);
        // The hook runs after the call is logged, so its changes can affect only later calls.
        if (hook_) hook_(slot, car);
      }));
    }
  }
  // A constructed car of `kind` on the recording table.
  void MakeCar(int slot, int32_t kind, int32_t active = 1) {
    game::ConstructOpponentCar(Car(slot));
    // These fields are set over what construction left. Without this table the car's calls would
    // not be recorded.
    C(slot).classTable = kTable;
    C(slot).kind = kind;
    C(slot).active = active;
  }
  void List(std::initializer_list<int> slots) {
    // Neither a count nor an end mark is written, so the count a test passes to the scheduler must
    // not exceed the slots given here.
    uint32_t at = kList;
    for (int s : slots) WriteBE<uint32_t>(at, Car(s)), at += 4;
  }
  // Each slot for each car, slot by slot.
  template <std::size_t N>
  static std::vector<Call> Phases(const uint32_t (&slots)[N], std::initializer_list<int> cars) {
    std::vector<Call> out;
    // The slot is the outer loop: slots A and B with cars 5 and 7 give A5, A7, B5, B7. Swapping
    // the loops would describe a scheduler that finishes one car before starting the next.
    for (uint32_t s : slots) {
      for (int c : cars) out.emplace_back(s, Car(c));
    }
    return out;
  }
  static void Append(std::vector<Call>& to, const std::vector<Call>& more) {
    to.insert(to.end(), more.begin(), more.end());
  }

  std::vector<Call> calls_;
  std::function<void(uint32_t, uint32_t)> hook_;
};

TEST_F(Scheduler, PhaseRunnersCallEachSlotForEveryActiveCarBeforeTheNext) {
  for (int i = 0; i < 4; ++i) MakeCar(kOpponents + i, 2, i == 1 ? 0 : 1);
  const uint32_t opponents = Car(kOpponents);

  // Slot 6 is inactive, so the result is 3 of the 4 cars and the log holds 14 * 3 = 42 calls.
  EXPECT_EQ(game::RunOpponentPhases(4, Car(kPlayers), opponents), 3);
  EXPECT_EQ(calls_, Phases(kOpponentSlots, {kOpponents, kOpponents + 2, kOpponents + 3}));

  // Only the first `count` cars; none for a count of 0 or below.
  calls_.clear();
  // Of the first two cars only slot 5 is active: the result counts the cars run, not those
  // scanned.
  EXPECT_EQ(game::RunOpponentPhases(2, 0, opponents), 1);
  EXPECT_EQ(calls_, Phases(kOpponentSlots, {kOpponents}));
  for (int32_t count : {0, -1}) {
    calls_.clear();
    EXPECT_EQ(game::RunOpponentPhases(count, 0, opponents), 0);
    game::RunCarPhysicsPhases(count, kList);
    EXPECT_TRUE(calls_.empty()) << count;
  }

  // The physics phases walk a list of car addresses in its own order.
  MakeCar(kPlayers, 1);
  // Slots 8, 0, 6, 5 are neither in address order nor from one array. Car 6 is still inactive and
  // drops out, leaving 8, 0, 5 in each phase.
  List({kOpponents + 3, kPlayers, kOpponents + 1, kOpponents});
  calls_.clear();
  game::RunCarPhysicsPhases(4, kList);
  EXPECT_EQ(calls_, Phases(kPhysicsSlots, {kOpponents + 3, kPlayers, kOpponents}));
}

TEST_F(Scheduler, TheActiveListIsFixedForTheWholeCall) {
  // The first car's first phase switches the third car off and the second
  // one on: the third keeps every phase, the second gets none.
  for (int i = 0; i < 3; ++i) MakeCar(kOpponents + i, 2, i == 1 ? 0 : 1);
  // 0x94 is the first slot and this the first car, so both flags flip right after the first call.
  // Reading them again at any later point would change the sequence.
  hook_ = [](uint32_t slot, uint32_t car) {
    if (slot == 0x94 && car == Car(kOpponents)) {
      C(kOpponents + 2).active = 0;
      C(kOpponents + 1).active = 1;
    }
  };
  EXPECT_EQ(game::RunOpponentPhases(3, 0, Car(kOpponents)), 2);
  EXPECT_EQ(calls_, Phases(kOpponentSlots, {kOpponents, kOpponents + 2}));

  calls_.clear();
  // The hook left both flags flipped; they are put back so that the physics phases start from the
  // same field.
  C(kOpponents + 1).active = 0;
  C(kOpponents + 2).active = 1;
  hook_ = [](uint32_t slot, uint32_t car) {
    if (slot == 0x0C && car == Car(kOpponents)) C(kOpponents + 2).active = 0;
  };
  List({kOpponents, kOpponents + 1, kOpponents + 2});
  game::RunCarPhysicsPhases(3, kList);
  EXPECT_EQ(calls_, Phases(kPhysicsSlots, {kOpponents, kOpponents + 2}));
}

TEST_F(Scheduler, ATwentyFirstActiveCarIsLeftOutWithOneLogLineARun) {
  // Slots 0 to 21 serve as one array here; the split into players and opponents plays no part.
  for (int i = 0; i < 22; ++i) MakeCar(i, 2);
  vk8test::LogCapture log;
  // Cars 0 to 19 fill the pass, which gives 20 * 14 = 280 calls, and Car(20) is the first one too
  // many.
  EXPECT_EQ(game::RunOpponentPhases(21, 0, Car(0)), 20);
  EXPECT_EQ(calls_.size(), 20u * std::size(kOpponentSlots));
  for (const Call& call : calls_) EXPECT_NE(call.second, Car(20));
  // Later passes leave their extra cars out without a further line.
  calls_.clear();
  EXPECT_EQ(game::RunOpponentPhases(22, 0, Car(0)), 20);
  EXPECT_EQ(calls_.size(), 20u * std::size(kOpponentSlots));
  // The capture spans both passes, so a single matching line shows that the second pass added
  // none. The line names the first car left out.
  const auto lines = log.Lines();
  const auto warnings = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.find("left out") != std::string::npos; });
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.Contains(fmt::format("car {:08X} and any further ones are left out", Car(20))));
}

TEST_F(Scheduler, SettlingRunsThirtyWholeStepsInTheSettlingMode) {
  // Players: slot 0 active, slot 1 inactive. Opponents: 5 active, 6 inactive.
  MakeCar(kPlayers, 1);
  MakeCar(kPlayers + 1, 1, 0);
  MakeCar(kOpponents, 2);
  MakeCar(kOpponents + 1, 2, 0);
  // 7 differs from the mode that settling writes, so a car still holding it was left alone.
  for (int s : {kPlayers, kPlayers + 1, kOpponents, kOpponents + 1}) C(s).mode = 7;
  List({kOpponents, kPlayers + 1, kPlayers, kOpponents + 1});

  struct Case {
    const char* what;
    uint32_t opponents;
    int32_t opponentCount;
  };
  const Case cases[] = {{"both arrays", Car(kOpponents), 2}, {"no opponent array", 0, 2},
                        {"opponent count 0", Car(kOpponents), 0}};
  for (const Case& k : cases) {
    calls_.clear();
    game::SettleCarsOnGrid(4, kList, 2, Car(kPlayers), k.opponentCount, k.opponents);
    // One expected step: slot 0x08 for the active player, the opponent phases, the physics phases,
    // then slot 0x2C for the player before the opponent. With both arrays that makes 1 + 14 + 16 +
    // 2 = 33 calls, or 990 over thirty steps.
    std::vector<Call> step = {{0x08, Car(kPlayers)}};
    if (k.opponents != 0 && k.opponentCount > 0) Append(step, Phases(kOpponentSlots, {kOpponents}));
    // The cars come from the list here, so the opponent keeps these phases even when its array is
    // absent or its count is 0. Such a step has 1 + 16 + 1 = 18 calls.
    Append(step, Phases(kPhysicsSlots, {kOpponents, kPlayers}));
    step.emplace_back(0x2C, Car(kPlayers));
    if (k.opponents != 0 && k.opponentCount > 0) step.emplace_back(0x2C, Car(kOpponents));
    std::vector<Call> expected;
    for (int i = 0; i < 30; ++i) Append(expected, step);
    EXPECT_EQ(calls_, expected) << k.what;
  }
  // Only the active cars took mode 2.
  EXPECT_EQ(int32_t(C(kPlayers).mode), game::kCarModePreStart);
  EXPECT_EQ(int32_t(C(kOpponents).mode), game::kCarModePreStart);
  EXPECT_EQ(int32_t(C(kPlayers + 1).mode), 7);
  EXPECT_EQ(int32_t(C(kOpponents + 1).mode), 7);
}

TEST_F(Scheduler, SettlingSeatsOnlyTheNetworkedCarsOfTheirArrays) {
  SetUpFixtureCourse();
  struct Case {
    int slot;
    int32_t kind;
    int32_t active;
    bool seated;
  };
  // Kind and array have to match: 0x1001 is seated among the players and 0x2002 among the
  // opponents. Each of them in the other array, the remaining kinds and inactive cars keep their
  // height.
  const Case cases[] = {
      {kPlayers, 1, 1, false},          {kPlayers + 1, 0x1001, 1, true},   {kPlayers + 2, 0x2002, 1, false},
      {kPlayers + 3, 0x8001, 1, false}, {kPlayers + 4, 0x1001, 0, false},  {kOpponents, 2, 1, false},
      {kOpponents + 1, 0x2002, 1, true}, {kOpponents + 2, 0x1001, 1, false}, {kOpponents + 3, 0x2002, 0, false},
  };
  for (const Case& k : cases) {
    MakeCar(k.slot, k.kind, k.active);
    C(k.slot).position[0] = -10.0f;
    C(k.slot).position[1] = 777.0f;
    C(k.slot).position[2] = 5.0f;
  }
  // A list count of 0 leaves out the physics phases. Seating takes its cars from the two arrays,
  // so it happens all the same.
  game::SettleCarsOnGrid(0, kList, 5, Car(kPlayers), 4, Car(kOpponents));
  const float ground = game::GetCourseHeightAt(game::CourseLine.address(), -10.0f, 5.0f, 0);
  for (const Case& k : cases) {
    EXPECT_EQ(float(C(k.slot).position[1]), k.seated ? ground : 777.0f) << std::hex << k.kind << " in slot " << k.slot;
  }
}

TEST_F(Scheduler, SeatingPutsTheCarOnItsLineAndSetsTheWheelHeights) {
  SetUpFixtureCourse();
  const uint32_t path = game::CourseLine.address();
  for (int32_t line : {0, 1}) {
    MakeCar(0, 0x2002);
    RaceCar& c = C(0);
    // The lowest bit is the line number; 0x10 is set beside it so that using the whole word as the
    // line would be noticed.
    c.lineBits = 0x10 | line;
    c.position[0] = -6.0f, c.position[1] = 99.0f, c.position[2] = 3.0f;
    c.seatOffset[0] = 0.25f, c.seatOffset[1] = 0.5f, c.seatOffset[2] = -0.75f;
    c.meanMountHeight = 0.375f;
    c.frontMountHeight = 1.25f;
    c.rearMountHeight = -0.5f;
    c.tracker.height = 2.5f;
    const float wx[4] = {-8, 4, -3, 10}, wz[4] = {1, 2, -5, 7}, wh[4] = {0.5f, 1.75f, -1, 3};
    for (int i = 0; i < 4; ++i) {
      c.tracker.cornerX[i] = wx[i];
      c.tracker.cornerZ[i] = wz[i];
      c.tracker.cornerHeight[i] = wh[i];
    }
    game::SeatCarOnCourseSurface(Car(0));

    const float ground = game::GetCourseHeightAt(path, -6.0f, 3.0f, line);
    // The seat offset is added on each axis: -6 + 0.25 = -5.75 and 3 - 0.75 = 2.25. The height
    // starts from the ground, not from the old 99.
    EXPECT_EQ(float(c.position[0]), -5.75f);
    EXPECT_EQ(float(c.position[1]), ground + 0.5f);
    EXPECT_EQ(float(c.position[2]), 2.25f);
    for (int i = 0; i < 4; ++i) {
      // The ground under the car before the offset, each step rounded.
      const float a = game::GetCourseHeightAt(path, wx[i], wz[i], line) - ground;
      const float b = 2.5f - wh[i];
      // The comparison is exact, so the order of the additions matters. With level ground, wheel 0
      // gets 2.5 - 0.5 = 2, less 0.375 makes 1.625, and the front mount height brings its position
      // to 2.875. Wheels 2 and 3 use the rear mount height.
      const float offset = (b + a) - 0.375f;
      EXPECT_EQ(float(c.wheelHeights[i]), offset) << "line " << line << " wheel " << i;
      EXPECT_EQ(float(c.wheelPositions[i][1]), offset + (i < 2 ? 1.25f : -0.5f)) << "line " << line << " wheel " << i;
    }
  }
}

TEST_F(Scheduler, TheModeWordRecordsEveryTransitionAndClosesTheClutchAfterSettling) {
  struct Case {
    int32_t from, to;
    bool closes;
  };
  // Only the change from 2 to 0 sets the clutch to 1. Setting 2 over 2 leaves the clutch alone but
  // still records 2 as the previous mode.
  const Case cases[] = {{2, 0, true}, {3, 0, false}, {1, 0, false}, {2, 3, false}, {0, 2, false}, {2, 2, false}};
  for (const Case& k : cases) {
    MakeCar(0, 1);
    RaceCar& c = C(0);
    c.mode = k.from;
    c.previousMode = 9;
    c.powerUnit.clutch = 0.25f;
    game::SetCarMode(Car(0), k.to);
    EXPECT_EQ(int32_t(c.mode), k.to);
    EXPECT_EQ(int32_t(c.previousMode), k.from);
    EXPECT_EQ(int32_t(c.powerUnit.modeCopy), k.to);
    EXPECT_EQ(float(c.powerUnit.clutch), k.closes ? 1.0f : 0.25f) << k.from << " to " << k.to;
  }
}

TEST_F(Scheduler, StartFlagsComeFromTheStartKindAndTheExtraFlag) {
  struct Case {
    int32_t startKind, extra;
    int32_t flags;
  };
  // Start kind 2 gives 1, kind 5 gives 2 and the other kinds here give 0; a nonzero extra, even a
  // negative one, adds 4. So (5, 7) gives 2 + 4 = 6 and (2, -1) gives 1 + 4 = 5.
  const Case cases[] = {{2, 0, 1}, {5, 0, 2}, {5, 7, 6}, {3, 0, 0}, {0, 1, 4}, {2, -1, 5}, {1, 0, 0}};
  for (const Case& k : cases) {
    MakeCar(0, 2);
    C(0).startFlags = -1;  // nothing earlier survives
    game::SetCarStartFlags(Car(0), k.startKind, k.extra);
    EXPECT_EQ(int32_t(C(0).startFlags), k.flags) << k.startKind << " " << k.extra;
  }
}

class SettledField : public CarTest {};

// Takes four cars through race set-up and settles them with the routines of the real class tables,
// so it checks the end state and the number of rounds, not a call log.
TEST_F(SettledField, PlacedCarsEnterTheRaceAndSettleInThirtyRoundsOnTheirOwnTables) {
  SetUpFixtureCourse();
  WriteCarRecords();
  const uint32_t entry = kScratch + 0x900, list = kScratch + 0x800;
  const uint32_t tables[2] = {CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kScratch),
                              CopyTableWithEmptyRoutines(game::kOpponentCarClassTable, kScratch + 0x400)};
  // The last physics phase, not built yet, counts its calls per car.
  std::map<uint32_t, int> rounds;
  for (uint32_t table : tables) {
    // Written after the copy, so it replaces whatever the copy put in this slot. Being the last
    // physics slot, it counts one finished round per call.
    WriteBE<uint32_t>(table + 0x28,
                      fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { ++rounds[uint32_t(ctx.r3.u64)]; }));
  }
  // Players (slots 0, 1), then opponents (slots 2, 3).
  const int32_t kinds[4] = {1, 0x1001, 2, 0x2002};
  game::Quaternion q;
  q.x = 0, q.y = 0, q.z = 0, q.w = 1;
  game::Vector3 p;
  p.x = 0, p.y = 0, p.z = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t car = SetUpCar(i, kinds[i], 1.5f * float(i + 1), i % 2 == 0 ? -1.0f : 1.0f);
    game::ResetCourseTrackerBase(car);
    game::SetRaceCarEntry(car, kinds[i], i == 1 ? 1 : 0, entry, 100 + uint32_t(i), q, p);
    game::SetCarStartFlags(car, 2, 0);
    // Placing comes after the start values and the course binding, both written by SetUpCar.
    game::PlaceCarOnCourse(car);
    // Players begin in mode 0, so ending in the settling mode is a real change for them.
    game::SetCarMode(car, i < 2 ? 0 : 2);
    C(i).classTable = tables[i < 2 ? 0 : 1];
    C(i).seatOffset[1] = 0.25f;
    WriteBE<uint32_t>(list + 4 * uint32_t(i), car);
  }

  game::SettleCarsOnGrid(4, list, 2, Car(0), 2, Car(2));
  for (int i = 0; i < 4; ++i) {
    const RaceCar& c = C(i);
    EXPECT_EQ(int32_t(c.mode), game::kCarModePreStart) << i;
    // The test never writes this field itself; the set-up routines called above have to leave it
    // at 1.
    EXPECT_EQ(int32_t(c.active), 1) << i;
    EXPECT_EQ(rounds[Car(i)], 30) << i;
    const float ground = game::GetCourseHeightAt(game::CourseLine.address(), c.position[0], c.position[2],
                                                 int32_t(c.lineBits) & 1);
    const bool networked = kinds[i] == 0x1001 || kinds[i] == 0x2002;
    // Checked both ways: a networked car sits exactly its seat offset of 0.25 above the ground,
    // and the other two must not be at that height.
    EXPECT_EQ(float(c.position[1]) == ground + 0.25f, networked) << std::hex << kinds[i];
  }
}

}  // namespace
}  // namespace cartest
