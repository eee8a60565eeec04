// The car phase scheduler: the whole field advances in lockstep, each phase
// (a class-table slot) running for every active car before the next begins.
// Beside it the three small per-car operations of race set-up and the race
// frame: the mode word, the start flags and the seat on the course surface.

#include <spdlog/spdlog.h>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/support/log.h"

namespace game {

using namespace car_internal;

// ---- The active list ---------------------------------------------------------------

void ActiveCars::Add(uint32_t car) {
  if (count < kActiveCarCapacity) {
    cars[std::size_t(count++)] = car;
    return;
  }
  // Logged for the first car left out; every pass after it leaves its extra
  // cars out without a line.
  if (Load<uint32_t>(kActiveCarOverflowLoggedAddress) != 0) return;
  Store<uint32_t>(kActiveCarOverflowLoggedAddress, 1);
  if (auto* log = CoreLogger()) {
    log->warn("[cars] more than {} active cars: car {:08X} and any further ones are left out of the passes",
              kActiveCarCapacity, car);
  }
}

void ActiveCars::AddArray(int32_t n, uint32_t array) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t car = array + uint32_t(i) * kRaceCarSize;
    if (CarAt(car).active != 0) Add(car);
  }
}

void ActiveCars::AddList(int32_t n, uint32_t list) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t car = Load<uint32_t>(list + 4 * uint32_t(i));
    if (CarAt(car).active != 0) Add(car);
  }
}

namespace {

void CallSlot(uint32_t car, uint32_t slot) { CallGuest(VirtualRoutine(car, CarSlotIndex(slot)), car); }

// The slots in order, each for every listed car before the next slot.
template <std::size_t N> void RunSlots(const ActiveCars& list, const uint32_t (&slots)[N]) {
  for (uint32_t slot : slots) {
    for (int32_t i = 0; i < list.count; ++i) CallSlot(list[i], slot);
  }
}

// One slot for every car of an array whose active word is set at its turn.
void CallActive(int32_t count, uint32_t array, uint32_t slot) {
  if (array == 0 || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = array + uint32_t(i) * kRaceCarSize;
    if (CarAt(car).active != 0) CallSlot(car, slot);
  }
}

constexpr uint32_t kOpponentPhaseSlots[] = {0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC,
                                            0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC4, kCarSlotPostStep};
constexpr uint32_t kPhysicsPhaseSlots[] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28};
static_assert(kOpponentPhaseSlots[0] == kCarSlotOpponentPhaseFirst);
static_assert(kPhysicsPhaseSlots[0] == kCarSlotPhysicsFirst);

// The settling passes run so many whole steps of the field.
constexpr int kSettlingSteps = 30;

}  // namespace

int32_t RunOpponentPhases(int32_t count, uint32_t playerCars, uint32_t opponentCars) {
  (void)playerCars;  // passed by every caller, read by none
  ActiveCars list;
  list.AddArray(count, opponentCars);
  RunSlots(list, kOpponentPhaseSlots);
  return list.count;
}

void RunCarPhysicsPhases(int32_t count, uint32_t cars) {
  ActiveCars list;
  list.AddList(count, cars);
  RunSlots(list, kPhysicsPhaseSlots);
}

void SettleCarsOnGrid(int32_t listCount, uint32_t cars, int32_t playerCount, uint32_t playerCars,
                      int32_t opponentCount, uint32_t opponentCars) {
  const auto set_mode = [](int32_t count, uint32_t array) {
    if (array == 0 || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t car = array + uint32_t(i) * kRaceCarSize;
      if (CarAt(car).active != 0) SetCarMode(car, kCarModePreStart);
    }
  };
  set_mode(playerCount, playerCars);
  set_mode(opponentCount, opponentCars);

  for (int step = 0; step < kSettlingSteps; ++step) {
    CallActive(playerCount, playerCars, kCarSlotPlayerStep);
    // The opponent count is not tested here: RunOpponentPhases takes none
    // for a count of 0 or less.
    if (opponentCars != 0) RunOpponentPhases(opponentCount, playerCars, opponentCars);
    RunCarPhysicsPhases(listCount, cars);
    CallActive(playerCount, playerCars, kCarSlotClose);
    CallActive(opponentCount, opponentCars, kCarSlotClose);
  }

  // Only the networked cars are seated: the local car of an online race in
  // the player array, the remote cars in the opponent array.
  const auto seat = [](int32_t count, uint32_t array, int32_t kind) {
    if (array == 0 || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t car = array + uint32_t(i) * kRaceCarSize;
      const RaceCar& c = CarAt(car);
      if (c.active != 0 && c.kind == kind) SeatCarOnCourseSurface(car);
    }
  };
  seat(playerCount, playerCars, kLocalNetworkCarKind);
  seat(opponentCount, opponentCars, kRemoteNetworkCarKind);
}

void SeatCarOnCourseSurface(uint32_t car) {
  RaceCar& c = CarAt(car);
  const int32_t line = int32_t(c.lineBits) & 1;
  const uint32_t path = CourseLine.address();
  const float height = GetCourseHeightAt(path, c.position[0], c.position[2], line);
  c.position[1] = height;
  c.position[0] = float(c.position[0]) + float(c.seatOffset[0]);
  c.position[1] = float(c.position[1]) + float(c.seatOffset[1]);
  c.position[2] = float(c.position[2]) + float(c.seatOffset[2]);

  const CourseTracker& t = c.tracker;
  for (int i = 0; i < 4; ++i) {
    const float h = GetCourseHeightAt(path, t.cornerX[i], t.cornerZ[i], line);
    const float a = h - height;
    const float b = float(t.height) - float(t.cornerHeight[i]);
    c.wheelHeights[i] = (b + a) - float(c.meanMountHeight);
  }
  c.wheelPositions[0][1] = float(c.wheelHeights[0]) + float(c.frontMountHeight);
  c.wheelPositions[1][1] = float(c.wheelHeights[1]) + float(c.frontMountHeight);
  c.wheelPositions[2][1] = float(c.wheelHeights[2]) + float(c.rearMountHeight);
  c.wheelPositions[3][1] = float(c.wheelHeights[3]) + float(c.rearMountHeight);
}

void SetCarMode(uint32_t car, int32_t mode) {
  RaceCar& c = CarAt(car);
  const int32_t old = c.mode;
  if (old == kCarModePreStart && mode == kCarModeRacing) c.powerUnit.clutch = Constants().unit;
  c.previousMode = old;
  c.mode = mode;
  c.powerUnit.modeCopy = mode;
}

void SetCarStartFlags(uint32_t car, int32_t startKind, int32_t extraFlag) {
  uint32_t value = startKind == 2 ? 1u : (startKind == 5 ? 2u : 0u);
  if (extraFlag != 0) value |= 4u;
  CarAt(car).startFlags = int32_t(value);
}

}  // namespace game
