/*
 * Builds the small race that the ranking tests run on: a car manager, a set-up block, a ranking
 * list and a race state in guest memory. A test normally calls Field to fill the car slots, Place
 * to put cars on the course and Build to make the list, then reads the result back as slot numbers
 * through Order and OrderArray. Tests that step a whole race mode also need one of the service
 * set-ups first.
 */
#include "ranking_test.h"

#include "game/achievements/achievement_table.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"

namespace racemodestest {

using namespace game;

// The base set-up comes first because the areas and cars depend on it, and the race state must
// exist before its laps and splits are written. The split distances, 40 and 70, lie within the
// 100-unit lap that Move uses.
void RankingTest::SetUp() {
  RaceModesTest::SetUp();
  ClaimCars(kCarCount);
  manager_ = Area(0, sizeof(RaceManager));
  list_ = Area(0x1000, sizeof(RankingList));
  setup_ = Area(0x2000, 748);
  CreateRaceState();
  S().laps = 2;
  B().splitCount = 2;
  B().splitDistances[0] = 40.0f;
  B().splitDistances[1] = 70.0f;
  InitRankingList(list_);
}

// The list's arrays and the race state are released before the base fixture is torn down.
void RankingTest::TearDown() {
  FreeRankingList(list_);
  DestroyRaceState();
  RaceModesTest::TearDown();
}

// Players fill slots from 0 and opponents from kOpponentSlot. Each car gets values derived from
// its slot, so a mix-up is visible: slot 4 has driver index 104 and entry record bytes of 0x14.
// Slots beyond the counts keep what they held.
void RankingTest::Field(int32_t players, int32_t opponents, int32_t kind) {
  RaceManager& m = ManagerAt(manager_);
  m.playerCount = players;
  m.opponentCount = opponents;
  m.playerCars = Car(0);
  m.opponentCars = Car(kOpponentSlot);
  WriteBE<int32_t>(setup_ + 60, kind);
  auto set_up = [this](int slot, int32_t flags) {
    RaceCar& c = C(slot);
    c.active = 1;
    c.kind = flags;
    c.driverIndex = 100 + slot;
    Fill(Car(slot) + 32, kCarEntryRecordSize, uint8_t(0x10 + slot));
  };
  for (int p = 0; p < players; ++p) set_up(p, p == 0 ? kLocalPlayerCarFlags : 1);
  for (int o = 0; o < opponents; ++o) set_up(kOpponentSlot + o, 0);
}

void RankingTest::Build(int32_t withSecondPlayer) { SetUpRankingList(list_, manager_, setup_, 0.5f, withSecondPlayer); }

// A negative `before` means the car did not move in this step, so its start distance equals its
// current one.
void RankingTest::Place(int slot, float distance, int32_t laps, float before) {
  RaceCar& c = C(slot);
  c.tracker.courseDistance = distance;
  c.tracker.startDistance = before < 0 ? distance : before;
  c.tracker.laps = laps;
}

// Advances one step on a 100-unit lap: from 95 at speed 10 the car lands on 5 with one more lap,
// and its start distance stays 95. Only one wrap is handled, so speed must stay below a full lap.
void RankingTest::Move(int slot, float speed) {
  const RaceCar& c = C(slot);
  const float before = c.tracker.courseDistance;
  float after = before + speed;
  int32_t laps = c.tracker.laps;
  if (after >= 100.0f) {
    after -= 100.0f;
    ++laps;
  }
  Place(slot, after, laps, before);
}

int32_t RankingTest::RunCountdown(uint32_t mode) {
  int32_t steps = 0;
  // The cap ends the loop if the word at +880 never becomes non-zero; the caller then gets 100000.
  while (ReadBE<int32_t>(mode + 880) == 0 && steps < 100000) {
    EXPECT_EQ(StepRaceMode(mode), 0);
    ++steps;
  }
  return steps;
}

void RankingTest::UseRaceModeServices() {
  vk8test::InstallRoutines(&RegisterRaceModeClassRoutines);
  Claim(kCourseLineAddress, sizeof(PathObject));
  CourseLine->loopCount = 100;
  WriteBE<uint32_t>(kVoiceSystemAddress, 0);
  Claim(kControllerRecords, 4 * kControllerRecordSize);
  WriteBE<uint32_t>(kViewOptionFlags, 0);
  WriteBE<uint32_t>(kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder), 0);
  WriteBE<uint32_t>(kGameObjectPointer, 0);
}

void RankingTest::UseRaceEndServices() {
  UseRaceModeServices();
  Claim(kAchievementTable, sizeof(AchievementTable));
  Claim(RaceAwardProgress(), kRaceAwardProgressSize);
  Claim(kVoiceSystemAddress, 8);
}

// Slots in entry order. OrderArray reads the separately stored car addresses instead, so comparing
// both shows whether a sort also published its result.
std::vector<int> RankingTest::Order() {
  std::vector<int> slots;
  for (int32_t i = 0; i < L().count; ++i) slots.push_back(Slot(E(i).car));
  return slots;
}

std::vector<int> RankingTest::OrderArray() {
  std::vector<int> slots;
  for (int32_t i = 0; i < L().count; ++i) slots.push_back(Slot(ReadBE<uint32_t>(L().order + 4 * uint32_t(i))));
  return slots;
}

}  // namespace racemodestest
