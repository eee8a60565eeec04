// The race manager and its car arrays.

#include "game/race/race_manager.h"

#include "console/heap.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/race_controller.h"

namespace game {

namespace {

// Entries counted in order up to the first empty one (first word 0).
int32_t CountEntries(uint32_t entries, int32_t limit) {
  int32_t count = 0;
  while (count < limit && Load<uint32_t>(entries + uint32_t(count) * uint32_t(sizeof(CarEntryRecord))) != 0) ++count;
  return count;
}

// A block of `count` cars built with `construct`; car 0's address, or 0 when
// the allocation fails.
uint32_t BuildCarArray(int32_t count, uint32_t (*construct)(uint32_t)) {
  const uint32_t block = console::malloc(kCarArrayHeader + uint32_t(count) * kRaceCarSize);
  if (block == 0) return 0;
  Store<int32_t>(block, count);
  const uint32_t cars = block + kCarArrayHeader;
  for (int32_t i = 0; i < count; ++i) {
    construct(cars + uint32_t(i) * kRaceCarSize);
    // Out of the race until its start takes it in: the block may hold an
    // earlier race's cars, and a car left active with no state of its own
    // (the online race's fourteen, most of them without a player) would race,
    // collide and sound from that memory.
    CarAt(cars + uint32_t(i) * kRaceCarSize).active = 0;
  }
  return cars;
}

// Player cars first, then the opponents, in array order.
uint32_t BuildCarTable(const RaceManager& m) {
  const int32_t players = m.playerCount, opponents = m.opponentCount;
  const uint32_t table = console::malloc(4 * uint32_t(players + opponents));
  if (table == 0) return 0;
  for (int32_t i = 0; i < players; ++i) Store<uint32_t>(table + 4 * uint32_t(i), m.playerCars + uint32_t(i) * kRaceCarSize);
  for (int32_t j = 0; j < opponents; ++j) {
    Store<uint32_t>(table + 4 * uint32_t(players + j), m.opponentCars + uint32_t(j) * kRaceCarSize);
  }
  return table;
}

// Frees a car array through slot 0 of car 0's class when it holds cars.
void ReleaseCarArray(uint32_t cars) {
  if (Load<int32_t>(cars - kCarArrayHeader) != 0) {
    CallGuest<uint32_t>(VirtualRoutine(cars, 0), cars, kCarArrayDeleteArray | kCarArrayDeleteFree);
  } else {
    console::free(cars - kCarArrayHeader);
  }
}

uint32_t DeleteCars(uint32_t cars, uint32_t flags, void (*destroy)(uint32_t)) {
  if (flags & kCarArrayDeleteArray) {
    const int32_t count = Load<int32_t>(cars - kCarArrayHeader);
    for (int32_t i = count - 1; i >= 0; --i) destroy(cars + uint32_t(i) * kRaceCarSize);
    if (flags & kCarArrayDeleteFree) console::free(cars - kCarArrayHeader);
  } else {
    destroy(cars);
    if (flags & kCarArrayDeleteFree) console::free(cars);
  }
  return cars;
}

}  // namespace

uint32_t ConstructRaceManager(uint32_t manager) {
  RaceManager& m = ManagerAt(manager);
  m.raceFlags = 0;
  m.playerCount = 0;
  m.opponentCount = 0;
  m.playerCars = 0;
  m.opponentCars = 0;
  m.carTable = 0;
  m.startOrderTable = 0;
  m.randomState = 0;
  m.randomStart = 0;
  m.stepDuration = 0;
  return manager;
}

void CreateRaceManager(uint32_t controller) {
  const uint32_t manager = console::malloc(sizeof(RaceManager));
  if (manager != 0) ConstructRaceManager(manager);
  ControllerAt(controller).manager = manager;
}

void CreateRaceCars(uint32_t manager, uint32_t entries, int32_t online) {
  RaceManager& m = ManagerAt(manager);
  const int32_t players = CountEntries(entries, kMaxPlayerCars);
  // A failed array allocation leaves the count 0 too: no car to list.
  if (players >= 1) {
    m.playerCars = BuildCarArray(players, &ConstructPlayerCar);
    m.playerCount = m.playerCars != 0 ? players : 0;
  }
  const int32_t opponents = online != 0 ? kOnlineOpponentCars
                                        : CountEntries(entries + kOpponentEntriesOffset, kMaxOpponentCars);
  m.opponentCars = opponents >= 1 ? BuildCarArray(opponents, &ConstructOpponentCar) : 0;
  m.opponentCount = m.opponentCars != 0 ? opponents : 0;
  m.carTable = BuildCarTable(m);
  m.startOrderTable = BuildCarTable(m);
}

uint32_t GetPlayerCar(uint32_t manager, int32_t i) {
  const RaceManager& m = ManagerAt(manager);
  return i < m.playerCount ? m.playerCars + uint32_t(i) * kRaceCarSize : 0;
}

uint32_t GetOpponentCar(uint32_t manager, int32_t i) {
  const RaceManager& m = ManagerAt(manager);
  return i < m.opponentCount ? m.opponentCars + uint32_t(i) * kRaceCarSize : 0;
}

uint32_t GetTableCar(uint32_t manager, int32_t i) { return Load<uint32_t>(ManagerAt(manager).carTable + 4 * uint32_t(i)); }

int32_t FindPlayerCarPosition(uint32_t manager, int32_t i) {
  const RaceManager& m = ManagerAt(manager);
  if (m.carTable == 0) return 0;
  const uint32_t car = GetPlayerCar(manager, i);
  const int32_t total = m.playerCount + m.opponentCount;
  for (int32_t j = 0; j < total; ++j) {
    if (GetTableCar(manager, j) == car) return j;
  }
  return -1;
}

int32_t CountActiveCars(uint32_t manager) {
  const RaceManager& m = ManagerAt(manager);
  int32_t active = 0;
  auto count = [&active](uint32_t cars, int32_t n) {
    if (cars == 0) return;
    for (int32_t i = 0; i < n; ++i) active += CarAt(cars + uint32_t(i) * kRaceCarSize).active != 0 ? 1 : 0;
  };
  count(m.playerCars, m.playerCount);
  count(m.opponentCars, m.opponentCount);
  return active;
}

void ReleaseRaceCars(uint32_t manager) {
  RaceManager& m = ManagerAt(manager);
  if (m.startOrderTable != 0) console::free(m.startOrderTable);
  m.startOrderTable = 0;
  if (m.carTable != 0) console::free(m.carTable);
  m.carTable = 0;
  if (m.opponentCars != 0) ReleaseCarArray(m.opponentCars);
  m.opponentCars = 0;
  m.opponentCount = 0;
  if (m.playerCars != 0) ReleaseCarArray(m.playerCars);
  m.playerCars = 0;
  m.playerCount = 0;
}

void ResetRaceManager(uint32_t manager) {
  ReleaseRaceCars(manager);
  ConstructRaceManager(manager);
}

uint32_t DeletePlayerCars(uint32_t cars, uint32_t flags) { return DeleteCars(cars, flags, &DestroyPlayerCar); }
uint32_t DeleteOpponentCars(uint32_t cars, uint32_t flags) { return DeleteCars(cars, flags, &DestroyOpponentCar); }

}  // namespace game
