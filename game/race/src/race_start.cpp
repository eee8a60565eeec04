// The race start: the manager's records, random state and race flags, the
// four car set-ups by race kind and the race order.

#include "game/race/race_start.h"

#include <cstddef>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_car_step.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_records.h"
#include "game/render_queue/model_files.h"
#include "game/support/log.h"

namespace game {

namespace {

// Builds a race from an event record, a course record, a seed and the entry block inside a race
// set-up. SetupRaceCars copies event and course into the manager, picks one of four set-ups by
// race kind and then sorts the race order. The set-ups share one sequence per car: reset, bind
// spec, course and model, initialise the spec, place on the course, activate. Once their cars are
// placed, they settle the grid. The manager carries the shared state, above all the random state,
// which advances with every car that is reset, so the order of the cars decides which car gets
// which random word.
constexpr uint32_t kRandomMultiplier = 1664525u;
constexpr uint32_t kRandomIncrement = 1013904223u;
// The race set-up's entry block lies at its +28.
constexpr uint32_t kCarSetupOffset = offsetof(RaceSetup, players);
// Event record words the start reads.
constexpr uint32_t kEventGridSelector = 12;
constexpr uint32_t kEventStartFlag = 44;
// The course record's start pairs of race kind 3, one per player car.
constexpr uint32_t kKind3Pairs = offsetof(CourseRecord, kind3Pairs);
// The two-player race reads its own start table, apart from tables 0 to 2, which the event's grid
// selector can choose.
constexpr int32_t kTwoPlayerTable = 3;
// Equal in value to kModeRacing but not interchangeable with it: this one goes to
// SetCarStartFlags, the other to SetCarMode.
constexpr int32_t kStartKindRolling = 2;
constexpr int32_t kModeRacing = 2;

// Steps back from the entry block to the set-up that encloses it, so car_setup must point at the
// players member of a real RaceSetup; the address of a detached copy of the entries would give a
// wrong set-up.
RaceSetup& SetupOf(uint32_t car_setup) { return *GuestRef<RaceSetup>(car_setup - kCarSetupOffset); }
uint32_t EntryOfPlayer(uint32_t car_setup, int32_t k) { return car_setup + uint32_t(k) * uint32_t(sizeof(CarEntryRecord)); }
// Opponent entries are counted from their own offset within the entry block, so i starts at 0 here
// although the same car's slot number starts at kRaceSetupPlayers.
uint32_t EntryOfOpponent(uint32_t car_setup, int32_t i) {
  return car_setup + kOpponentEntriesOffset + uint32_t(i) * uint32_t(sizeof(CarEntryRecord));
}
// Course values are read from the manager's own copy, which SetupRaceCars must have filled before
// any set-up runs.
uint32_t CourseCopy(uint32_t manager) { return manager + uint32_t(offsetof(RaceManager, course)); }
uint32_t CourseParameters(uint32_t manager) { return CourseCopy(manager) + uint32_t(offsetof(CourseRecord, parameters)); }
uint32_t StartCarOf(uint32_t cars, int32_t i) { return cars + uint32_t(i) * kRaceCarSize; }

// Two draws of the manager's generator: the car's random word.
int32_t DrawCarRandom(RaceManager& m) {
  // The two states are added with 32-bit wrap and halved, so the word is never negative. From
  // state 0, s1 is 1013904223 and s2 is 1196435762; their sum 2210339985 gives the word
  // 1105169992, and s2 becomes the new state.
  const uint32_t s1 = NextRaceRandom(m.randomState);
  const uint32_t s2 = NextRaceRandom(s1);
  m.randomState = s2;
  return int32_t((s1 + s2) >> 1);
}

// A car slot without its CarSpec entry or course cannot be set up: logged,
// its car stays inactive.
bool SlotReady(const RaceSetup& s, int32_t slot) {
  // Callers test this before the reset, so a slot that is not ready draws no random numbers, and
  // the cars after it get the words that would otherwise have gone one car further.
  if (s.carSpecs[slot] != 0 && s.carCourses[slot] != 0) return true;
  if (auto* log = CoreLogger()) {
    log->warn("[race] car slot {} has no CarSpec entry or course; its car stays inactive", slot);
  }
  return false;
}

// The reset with the start lap from the start distance.
void ResetForStart(RaceManager& m, uint32_t car, int32_t kind, int32_t index, uint32_t entry, float d, float w) {
  const int32_t random = DrawCarRandom(m);
  // Only a start distance below zero begins on lap -1: with the zero constant at 0, d = -20 gives
  // -1, while d = 0 and d = 35 give 0.
  const int32_t start_lap = float(kCarConstants->zero) > d ? -1 : 0;
  ResetCarState(car, kind, index, entry, random, d, w, start_lap);
}

// CarSpec entry, course and model dimensions of the slot.
void BindSpecAndCourse(uint32_t car, const RaceSetup& s, int32_t slot) {
  // The spec stored here is what the callers pass on to the spec initialisation, and the course
  // must be set before the car is placed on it, so this comes ahead of both.
  GuestRef<RaceCar>(car)->spec = s.carSpecs[slot];
  SetCarCourse(car, s.carCourses[slot]);
}
void BindModel(uint32_t car, const RaceSetup& s, int32_t slot) {
  // kRaceModelDimensions is one buffer shared by all cars. It must be filled and applied for one
  // car before the next car's model is read; a slot without a model overwrites it too, so no car
  // takes over its predecessor's dimensions.
  ReadRaceModelDimensions(s.carModels[slot].modelData);
  ApplyCarModelDimensions(car, kRaceModelDimensions);
}

// Start flags and start-style word of race kinds 3 and 4 by style v:
// 0 -> (0, 0), style 0; 1 -> (2, 0), style 0; 2 -> (0, 0), style 1; any
// other style makes no call and leaves the word.
void StartByStyle(uint32_t car, int32_t v, bool style_word) {
  if (v < 0 || v > 2) return;
  SetCarStartFlags(car, v == 1 ? kStartKindRolling : 0, 0);
  if (style_word) Store<int32_t>(car + kCarStartStyle, v == 2 ? 1 : 0);
}

// Player cars enter the mode held in their startMode at this moment, whereas opponents are put
// straight into kModeRacing. Call it after the car has been placed.
void FinishPlayerCar(uint32_t car) {
  RaceCar& c = *GuestRef<RaceCar>(car);
  c.active = 1;
  SetCarMode(car, c.startMode);
}

// Kinds 3 and 4: the racing-line table, the cars from the entries and the
// race set-up's catch-up level.
const RaceSetup& MakeCatchUpRaceCars(uint32_t manager, uint32_t car_setup, int32_t online) {
  // Returns a reference into the caller's set-up memory, not a copy, so car_setup must stay valid
  // while the caller's loops use it.
  RaceManager& m = ManagerAt(manager);
  const RaceSetup& s = SetupOf(car_setup);
  m.racingLineTable = s.racingLineTable;
  CreateRaceCars(manager, car_setup, online);
  m.catchUpLevel = s.catchUpLevel;
  return s;
}

void Settle(const RaceManager& m) {
  // The counts cover every created car, including those whose slots were skipped as not ready. All
  // cars must have been placed before this call.
  SettleCarsOnGrid(m.playerCount + m.opponentCount, m.startOrderTable, m.playerCount, m.playerCars, m.opponentCount,
                   m.opponentCars);
}

}  // namespace

// Unsigned arithmetic wraps modulo 2 to the 32nd, which is the generator's modulus; a signed type
// would make the overflow undefined. State 0 is usable, as the increment moves it to 1013904223.
uint32_t NextRaceRandom(uint32_t state) { return state * kRandomMultiplier + kRandomIncrement; }

void ReadRaceModelDimensions(uint32_t model) {
  if (model != 0) {
    ReadModelDimensions(kRaceModelDimensions, model);
    return;
  }
  // No model loaded: the values of a model whose header does not check out.
  CarModelDimensions& d = *GuestRef<CarModelDimensions>(kRaceModelDimensions);
  // Clears the whole block first, so that fields outside the list below are zero as well.
  std::memset(&d, 0, sizeof(d));
  const float zero = kCarConstants->zero;
  for (auto* value : {&d.wheelbase, &d.frontTrackAddition, &d.rearTrackAddition, &d.frontMount, &d.unscaledValue,
                      &d.rearMount, &d.secondRear}) {
    *value = zero;
  }
}

void SetupRaceCars(uint32_t manager, uint32_t event, uint32_t course, uint32_t seed, uint32_t car_setup) {
  // The counts, arrays, tables, flags and random words start cleared.
  ConstructRaceManager(manager);
  RaceManager& m = ManagerAt(manager);
  m.event = *GuestRef<EventRecord>(event);
  m.course = *GuestRef<CourseRecord>(course);
  // randomStart keeps the seed while randomState moves on with each car. The same seed with the
  // same ready slots therefore gives every car the same random word.
  m.randomStart = seed;
  m.randomState = seed;
  m.raceFlags = 0;
  m.controlsLock = 0;
  // The active view the race audio hears through: the race frames set it
  // while a race runs, so a race that ended on view 1 leaves it there.
  Store<int32_t>(SelectedMainView(), 0);
  const uint32_t kind = GuestRef<EventRecord>(event)->raceKind;
  // Each set-up needs the copies, random state and flags written above. Kind 2 goes without the
  // course-order flag, and kind 10 adds its own flag to those of kinds 0 and 1. An unlisted kind
  // keeps flags 0 and creates no cars, yet still reaches the sort.
  switch (kind) {
    case 0: case 1:
      m.raceFlags = kRaceFlagKnownKind | kRaceFlagCourseOrder;
      SetupCarsWithOpponents(manager, car_setup);
      break;
    case 10:
      m.raceFlags = kRaceFlagKnownKind | kRaceFlagCourseOrder | kRaceFlagKind10;
      SetupCarsWithOpponents(manager, car_setup);
      break;
    case 2:
      m.raceFlags = kRaceFlagKnownKind;
      SetupCarsTwoPlayers(manager, car_setup);
      break;
    case 3:
      m.raceFlags = kRaceFlagKnownKind | kRaceFlagCourseOrder;
      SetupCarsPlayersOnly(manager, car_setup);
      break;
    case 4:
      m.raceFlags = kRaceFlagKnownKind | kRaceFlagCourseOrder;
      SetupCarsOnline(manager, car_setup);
      break;
    default:
      break;
  }
  SortRaceOrder(manager);
}

void SetupCarsWithOpponents(uint32_t manager, uint32_t car_setup) {
  RaceManager& m = ManagerAt(manager);
  const RaceSetup& s = SetupOf(car_setup);
  m.racingLineTable = s.racingLineTable;
  // Both blocks must be in the manager before the opponent loop, which hands them to
  // LoadCarTableBlocks.
  m.nameBlock = s.driverNameBlock;
  m.driverTableBlock = s.driverTableBlock;
  // Reads the event word at the manager's own address plus the event offset, which relies on the
  // event copy lying at the very start of RaceManager. The same holds for kEventStartFlag below.
  const int32_t selector = Load<int32_t>(manager + kEventGridSelector);
  // Selector 1 picks table 1, selector 3 picks table 2, and every other value, 2 included, falls
  // back to table 0.
  const int32_t table = selector == 1 ? 1 : selector == 3 ? 2 : 0;
  CreateRaceCars(manager, car_setup, 0);
  m.catchUpLevel = 0;
  const uint32_t kind = m.event.raceKind;
  // Kinds 0 and 10 take their start flags from the event; kind 1 none.
  const bool event_flags = kind == 0 || kind == 10;
  const int32_t flag_a = event_flags ? Load<int32_t>(manager + kEventStartFlag) : 0;
  const int32_t flag_b = event_flags ? int32_t(s.startFlagExtra) : 0;

  if (m.playerCars != 0 && m.playerCount > 0 && SlotReady(s, 0)) {
    const uint32_t car = m.playerCars;
    const int32_t driver = s.playerDriverIndex[0];
    ResetForStart(m, car, kCarKindPlayer, 0, EntryOfPlayer(car_setup, 0), GetCourseValueA(CourseCopy(manager), driver, table),
                  GetCourseValueB(CourseCopy(manager), driver, table));
    BindSpecAndCourse(car, s, 0);
    GuestRef<RaceCar>(car)->driverIndex = driver;
    GuestRef<RaceCar>(car)->zoneRecord = CourseParameters(manager);
    BindModel(car, s, 0);
    SetCarStartFlags(car, flag_a, flag_b);
    InitPlayerCarSpec(car, GuestRef<RaceCar>(car)->spec);
    PlaceCarOnCourse(car);
    FinishPlayerCar(car);
    Store<uint32_t>(car + kCarValueFD8, s.playerValues[0]);
    // Only style 2 sets the word to 1; any other style, even one out of range, writes 0, unlike
    // StartByStyle, which then leaves the word alone.
    Store<int32_t>(car + kCarStartStyle, s.playerStartStyles[0] == 2 ? 1 : 0);
    GuestRef<RaceCar>(car)->courseFlags = s.carValue1690;
  }
  for (int32_t i = 0; m.opponentCars != 0 && i < m.opponentCount; ++i) {
    // Spec, course and model arrays hold the players' slots first, so opponent i sits at
    // kRaceSetupPlayers + i, while its driver index and entry are looked up by plain i.
    const int32_t slot = kRaceSetupPlayers + i;
    if (!SlotReady(s, slot)) continue;
    const uint32_t car = StartCarOf(m.opponentCars, i);
    const int32_t driver = s.opponentDriverIndex[i];
    // Every opponent is reset with index 0; what tells them apart here is the entry, the driver's
    // start values and the random word.
    ResetForStart(m, car, kCarKindOpponent, 0, EntryOfOpponent(car_setup, i),
                  GetCourseValueA(CourseCopy(manager), driver, table), GetCourseValueB(CourseCopy(manager), driver, table));
    BindSpecAndCourse(car, s, slot);
    RaceCar& c = *GuestRef<RaceCar>(car);
    c.driverIndex = driver;
    c.zoneRecord = CourseParameters(manager);
    BindModel(car, s, slot);
    SetCarStartFlags(car, flag_a, flag_b);
    InitOpponentCarSpec(car, c.spec);
    PlaceCarOnCourse(car);
    SyncBodyReferenceValues(car);
    c.active = 1;
    SetCarMode(car, kModeRacing);
    Store<uint32_t>(car + kCarValueFD8, 0);
    c.classWord = m.racingLineTable;
    Store<uint32_t>(car + kCarValueF14, s.remoteValueF14);
    // Runs inside the loop, so when opponent i loads its blocks the opponents after it have not
    // been reset or placed yet.
    LoadCarTableBlocks(car, m.nameBlock, m.driverTableBlock, uint32_t(int32_t(m.course.courseKey)), m.playerCars,
                       m.opponentCars, uint32_t(i));
    c.courseFlags = s.carValue1690;
  }
  Settle(m);
}

void SetupCarsTwoPlayers(uint32_t manager, uint32_t car_setup) {
  RaceManager& m = ManagerAt(manager);
  const RaceSetup& s = SetupOf(car_setup);
  m.racingLineTable = s.racingLineTable;
  // An empty first word in the second entry means one player. The array still holds two
  // constructed cars, but the tables and playerCount cover only the first.
  const int32_t count = s.players[1].words[0] != 0 ? 2 : 1;
  constexpr uint32_t kBlockBytes = kCarArrayHeader + 2 * kRaceCarSize;
  const uint32_t block = console::malloc(kBlockBytes);
  // Each allocation is tried only if the one before succeeded, so a non-zero start_table proves
  // that all three exist, and the failure branch has at most two blocks to free.
  const uint32_t table = block != 0 ? console::malloc(4 * uint32_t(count)) : 0;
  const uint32_t start_table = table != 0 ? console::malloc(4 * uint32_t(count)) : 0;
  if (start_table == 0) {
    // Without its array and tables the race has no cars.
    if (table != 0) console::free(table);
    if (block != 0) console::free(block);
    if (auto* log = CoreLogger()) log->error("[race] the two player cars could not be allocated; the race has no cars");
    m.playerCount = 0;
    m.opponentCount = 0;
    return;
  }
  // The header in front of the cars records how many were constructed, which is 2 even when
  // playerCount is 1.
  Store<int32_t>(block, 2);
  const uint32_t cars = block + kCarArrayHeader;
  ConstructPlayerCar(StartCarOf(cars, 0));
  ConstructPlayerCar(StartCarOf(cars, 1));
  m.playerCars = cars;
  m.playerCount = count;
  m.opponentCount = 0;
  m.opponentCars = 0;
  m.catchUpLevel = 0;
  for (int32_t k = 0; k < count; ++k) {
    Store<uint32_t>(table + 4 * uint32_t(k), StartCarOf(cars, k));
    Store<uint32_t>(start_table + 4 * uint32_t(k), StartCarOf(cars, k));
  }
  m.carTable = table;
  m.startOrderTable = start_table;

  // Both cars use driver 0's values, so they are reset with the same distance and the same second
  // value.
  const float d = GetCourseValueA(CourseCopy(manager), 0, kTwoPlayerTable);
  const float w = GetCourseValueB(CourseCopy(manager), 0, kTwoPlayerTable);
  for (int32_t k = 0; k < count; ++k) {
    if (!SlotReady(s, k)) continue;
    const uint32_t car = StartCarOf(cars, k);
    ResetForStart(m, car, k == 0 ? kCarKindPlayer : kCarKindSecondPlayer, k, EntryOfPlayer(car_setup, k), d, w);
    BindSpecAndCourse(car, s, k);
    GuestRef<RaceCar>(car)->zoneRecord = CourseParameters(manager);
    BindModel(car, s, k);
    InitPlayerCarSpec(car, GuestRef<RaceCar>(car)->spec);
    PlaceCarOnCourse(car);
    FinishPlayerCar(car);
    Store<uint32_t>(car + kCarValueFD8, s.playerValues[k]);
    GuestRef<RaceCar>(car)->courseFlags = s.carValue1690;
    // Unlike in the other set-ups, the start flags are set here after the car has been
    // initialised, placed and activated.
    SetCarStartFlags(car, 0, 0);
    Store<int32_t>(car + kCarStartStyle, s.playerStartStyles[k] == 2 ? 1 : 0);
  }
  Settle(m);
}

void SetupCarsPlayersOnly(uint32_t manager, uint32_t car_setup) {
  const RaceSetup& s = MakeCatchUpRaceCars(manager, car_setup, 0);
  RaceManager& m = ManagerAt(manager);
  for (int32_t k = 0; m.playerCars != 0 && k < m.playerCount; ++k) {
    if (!SlotReady(s, k)) continue;
    const uint32_t car = StartCarOf(m.playerCars, k);
    // Each pair is two floats, 8 bytes: car 2 reads its start distance at +16 and its second value
    // at +20 from the first pair.
    const uint32_t pair = CourseCopy(manager) + kKind3Pairs + 8 * uint32_t(k);
    ResetForStart(m, car, kCarKindPlayer, k, EntryOfPlayer(car_setup, k), Load<float>(pair), Load<float>(pair + 4));
    BindSpecAndCourse(car, s, k);
    GuestRef<RaceCar>(car)->zoneRecord = CourseParameters(manager);
    BindModel(car, s, k);
    // The driver index is the car's own number here, not the set-up's playerDriverIndex.
    GuestRef<RaceCar>(car)->driverIndex = k;
    StartByStyle(car, s.playerStartStyles[k], true);
    InitPlayerCarSpec(car, GuestRef<RaceCar>(car)->spec);
    PlaceCarOnCourse(car);
    FinishPlayerCar(car);
    Store<uint32_t>(car + kCarValueFD8, s.playerValues[k]);
    GuestRef<RaceCar>(car)->courseFlags = s.carValue1690;
  }
  Settle(m);
}

void SetupCarsOnline(uint32_t manager, uint32_t car_setup) {
  const RaceSetup& s = MakeCatchUpRaceCars(manager, car_setup, 1);
  RaceManager& m = ManagerAt(manager);
  // Without an online manager the local player drives no car of its own
  // kind and the session's start style is 0.
  const uint32_t online = Load<uint32_t>(kGameStateOnlineManagerAddress);
  const uint32_t role = online != 0 ? PlayerRecordGet84(OnlineManagerMember152(online)) : 0;
  const int32_t style = online != 0 ? OnlineManagerGet1184(online) : 0;

  if (m.playerCars != 0 && m.playerCount > 0 && SlotReady(s, 0)) {
    const uint32_t car = m.playerCars;
    const int32_t driver = s.playerDriverIndex[0];
    // The role decides only the kind passed to the reset; start values, entry and slot are the
    // same for a driver and for any other role.
    ResetForStart(m, car, role == kPlayerRoleDriver ? kCarKindPlayer : kCarKindOnlineLocal, 0, EntryOfPlayer(car_setup, 0),
                  GetCourseAltValueA(CourseCopy(manager), driver), GetCourseAltValueB(CourseCopy(manager), driver));
    GuestRef<RaceCar>(car)->driverIndex = driver;
    BindSpecAndCourse(car, s, 0);
    GuestRef<RaceCar>(car)->zoneRecord = CourseParameters(manager);
    BindModel(car, s, 0);
    StartByStyle(car, style, true);
    InitPlayerCarSpec(car, GuestRef<RaceCar>(car)->spec);
    PlaceCarOnCourse(car);
    FinishPlayerCar(car);
    Store<uint32_t>(car + kCarValueFD8, s.playerValues[0]);
    // A local player without a car has its car prepared like a remote one, with the same F14 value
    // and a smoothing reset, as for the opponents below.
    if (role == kPlayerRoleWithoutCar) {
      Store<uint32_t>(car + kCarValueF14, s.remoteValueF14);
      ResetRemoteCarSmoothing(car);
    }
    GuestRef<RaceCar>(car)->remoteSeeded = 1;
    GuestRef<RaceCar>(car)->courseFlags = s.carValue1690;
  }
  for (int32_t i = 0; m.opponentCars != 0 && i < m.opponentCount; ++i) {
    // An empty entry is an unused place and is passed over silently; testing it before SlotReady
    // keeps it from logging a warning.
    if (s.opponents[i].words[0] == 0) continue;
    const int32_t slot = kRaceSetupPlayers + i;
    if (!SlotReady(s, slot)) continue;
    const uint32_t car = StartCarOf(m.opponentCars, i);
    const int32_t driver = s.opponentDriverIndex[i];
    ResetForStart(m, car, kCarKindOnlineRemote, 0, EntryOfOpponent(car_setup, i),
                  GetCourseAltValueA(CourseCopy(manager), driver), GetCourseAltValueB(CourseCopy(manager), driver));
    RaceCar& c = *GuestRef<RaceCar>(car);
    c.driverIndex = driver;
    BindSpecAndCourse(car, s, slot);
    c.zoneRecord = CourseParameters(manager);
    BindModel(car, s, slot);
    // Gives the flags a definite 0, 0 first, because StartByStyle makes no call for a style
    // outside 0 to 2. The false argument below also keeps it from writing the start-style word for
    // remote cars.
    SetCarStartFlags(car, 0, 0);
    StartByStyle(car, style, false);
    InitOpponentCarSpec(car, c.spec);
    PlaceCarOnCourse(car);
    c.active = 1;
    SetCarMode(car, kModeRacing);
    // Remote cars all take the first player's value, as opposed to the 0 that opponents get in
    // SetupCarsWithOpponents.
    Store<uint32_t>(car + kCarValueFD8, s.playerValues[0]);
    c.classWord = 0;
    Store<uint32_t>(car + kCarValueF14, s.remoteValueF14);
    ResetRemoteCarSmoothing(car);
    c.courseFlags = s.carValue1690;
  }
  Settle(m);
}

}  // namespace game
