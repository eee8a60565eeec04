// Fixture of the ranking and race progress tests: a race state, a car
// manager of player cars (slots 0..3) and opponents (from slot 4) whose
// trackers the tests move, and a ranking list with its race header.
#pragma once

#include <cstdint>
#include <vector>

#include "game/race/race_manager.h"
#include "game/race_modes/ranking.h"
#include "race_modes_test.h"

namespace racemodestest {

class RankingTest : public RaceModesTest {
 protected:
  static constexpr int kOpponentSlot = 4;
  static constexpr int kCarCount = 20;

  void SetUp() override;
  void TearDown() override;

  // A field of `players` player cars and `opponents` opponents, all active:
  // player car 1 flagged 0x8001, other player cars 1, opponents 0; tie-break
  // word 100 + slot; entry record bytes that name the slot.
  void Field(int32_t players, int32_t opponents, int32_t kind = 0);
  // Builds the list from the field (SetUpRankingList with k = 0.5).
  void Build(int32_t withSecondPlayer = 0);
  // Puts a car at a course position and lap count; `before` is its distance
  // one frame earlier.
  void Place(int slot, float distance, int32_t laps, float before = -1.0f);
  // Moves a car `speed` points along the loop of 100; its lap count grows
  // as it passes the line at 0.
  void Move(int slot, float speed);
  // Race-mode tests: steps the mode at `mode` until its phase word +880
  // leaves 0 (the countdown), each step reporting 0; the number of steps.
  int32_t RunCountdown(uint32_t mode);
  // Race-mode tests: the classes' routines, and what the classes read of
  // other subsystems: a course of 100 points, the stream tables with no
  // announcement, the controller records, the view options, the game
  // state's course-order byte and no game object (not paused), all 0.
  void UseRaceModeServices();
  // UseRaceModeServices, and the blocks the end of a race writes besides the
  // race state: the achievement table, the award progress block and the
  // stream tables' words.
  void UseRaceEndServices();
  static int Slot(uint32_t car) { return int((car - kCars) / game::kRaceCarSize); }
  static uint32_t SlotCar(int slot) { return Car(slot); }

  game::RankingList& L() { return game::RankingListAt(list_); }
  game::RankingEntry& E(int32_t i) { return game::RankingEntryAt(L().entries + 64 * uint32_t(i)); }
  // The cars' slots in the entries' order.
  std::vector<int> Order();
  // The slots the order array names.
  std::vector<int> OrderArray();
  game::RaceState& S() { return game::RaceStateAt(game::CurrentRaceState()); }
  game::RaceStateBuffer& B() { return game::RaceStateBufferAt(S().buffer); }

  uint32_t manager_ = 0;
  uint32_t list_ = 0;
  uint32_t setup_ = 0;
};

}  // namespace racemodestest
