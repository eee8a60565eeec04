/*
 * Advances every car of a race by one frame and, in an online race, exchanges the result with the
 * peers. Cars are driven first, either locally or by replaying a player record, and then the car
 * table is sorted by course distance. Neighbour gaps, course tracking, collisions and physics all
 * work from that table, so the sort has to come before them. The car's own virtual routines are
 * called in between for its step, its contact tests and responses, and its closing work. Peer
 * distances and the outgoing car state come last, once the cars have moved.
 */
#include "game/race/race_car_step.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>

#include "console/timing.h"
#include "game/car_classes/car_collisions.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_data.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// Virtual slots of a car that the step calls.
constexpr uint32_t kSlotPlayerStep = 2;
constexpr uint32_t kSlotClose = 11;
// Slots 14 and 16 are tests whose nonzero result triggers the response in the slot after them, 15
// and 17. The first pair runs under the order-and-collisions flag, the second pair in every step.
constexpr uint32_t kSlotCollisionTest = 14;
constexpr uint32_t kSlotCollisionResponse = 15;
constexpr uint32_t kSlotResponseTest = 16;
constexpr uint32_t kSlotResponse = 17;

uint32_t CarOf(uint32_t array, int32_t i) { return array + uint32_t(i) * kRaceCarSize; }

void CallCarSlot(uint32_t car, uint32_t slot) { CallGuest(VirtualRoutine(car, slot), car); }
int32_t CallCarTest(uint32_t car, uint32_t slot) { return CallGuest<int32_t>(VirtualRoutine(car, slot), car); }

// The race state's word at `offset`; 0 while no race state is set.
int32_t RaceStateWord(uint32_t offset) {
  const uint32_t state = Load<uint32_t>(RaceStatePointer());
  return state == 0 ? 0 : Load<int32_t>(state + offset);
}

// The remote-car procedure: the car replays the records of player record
// `record` by the age of the last one.
void StepRemoteCar(uint32_t car, uint32_t record, int32_t frame) {
  RaceCar& c = CarAt(car);
  // The stamp is the frame number of the last record, or a marker value. The markers must be
  // sorted out before the age is computed, because subtracting one from the frame would give a
  // meaningless age.
  const int32_t stamp = Load<int32_t>(record + kPlayerRecordStampOffset);
  if (stamp <= kStampGone) {
    c.active = 0;
    return;
  }
  // Here the car's active flag is left as it is. After a drop, the stored marker leads to this
  // return on later frames until the record carries another stamp.
  if (stamp == kStampNothing || stamp == kStampDropped) return;
  // The subtraction is unsigned so that wrapping is well defined; frame 120 with stamp 117 gives
  // age 3.
  const int32_t age = int32_t(uint32_t(frame) - uint32_t(stamp));
  if (age >= kRemoteDropAge) {
    c.active = 0;
    Store<int32_t>(record + kPlayerRecordStampOffset, kStampDropped);
    return;
  }
  if (c.active == 0) c.active = 1;
  SetCarMode(car, c.startMode);
  // The state is unpacked only in the frame the record is stamped with. At a greater age the steps
  // below carry the car on from the state it already has.
  if (age == 0) UnpackRemoteCarState(car, record);
  RemoteCarCourseStep(car, frame);
  RemoteCarSteerStep(car);
  RemoteCarMotionStep(car);
  RemoteCarWheelStep(car);
  UpdateCarPoseFromBody(car);
  // The word is rewritten on each replayed frame, so it drops back to 0 as soon as a younger
  // record is in use.
  c.staleWord = age >= kRemoteStaleAge ? 1 : 0;
}

// Every active car of an array: `test` and, when it gives nonzero, `then`;
// a hit on player car 0 sets its contact event bit when `mark` is set.
void TestAndRespond(uint32_t array, int32_t count, uint32_t test, uint32_t then, bool mark) {
  if (array == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = CarOf(array, i);
    if (CarAt(car).active == 0) continue;
    if (CallCarTest(car, test) == 0) continue;
    CallCarSlot(car, then);
    // The bit is added with OR after the response has run, so event bits set earlier, including by
    // the response itself, are kept.
    if (mark && i == 0) CarAt(car).eventFlags = int32_t(uint32_t(CarAt(car).eventFlags) | kCarEventContact);
  }
}

// Expects the table in race order, leader first, and n above zero, since the index is taken modulo
// n. The order is treated as a ring: with four cars, the car ahead of index 0 is ((-1 % 4) + 4) %
// 4 = 3, the last one.
void FillGaps(uint32_t table, int32_t n) {
  const float loop = float(int32_t(CourseLine->loopCount));
  if (!(loop > 0)) {
    // The gap wraps could not end; the gaps keep their values.
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->error("[race] the course loop length is {}: no car gaps are measured", loop);
    }
    return;
  }
  const auto at = [table, n](int32_t i) { return Load<uint32_t>(table + 4 * uint32_t(((i % n) + n) % n)); };
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t car = at(i);
    ComputeCarGapA(car, 0, at(i - 1), loop);
    // With two cars the second neighbour would be the car itself, so the slot gets a null
    // neighbour instead. With three cars, one car can be both the nearest ahead and the second
    // behind.
    ComputeCarGapA(car, 1, n > 2 ? at(i - 2) : 0, loop);
    ComputeCarGapB(car, 0, at(i + 1), loop);
    ComputeCarGapB(car, 1, n > 2 ? at(i + 2) : 0, loop);
  }
}

// Horizontal position of participant k: its car-less position record for
// role 2, else its car.
struct Position {
  float x, z;
  bool carless;
};

// Participant 0 is the local player, with its own record and the first player car. Participant k
// from 1 up uses element k - 1 of the remote records, net states and opponent cars, so these
// arrays must stay in the same order.
Position ParticipantPosition(uint32_t online, int32_t k, uint32_t record, const RaceManager& m) {
  if (PlayerRecordGet84(record) == kPlayerRoleWithoutCar) {
    const uint32_t net = k == 0 ? OnlineManagerMember1244(online)
                                : OnlineManagerGet1292(online) + uint32_t(k - 1) * kPlayerNetStateSize;
    return {PlayerNetStateGetF40(net), PlayerNetStateGetF44(net), true};
  }
  const uint32_t car = k == 0 ? uint32_t(m.playerCars) : CarOf(m.opponentCars, k - 1);
  if (car == 0) return {0, 0, false};
  const RaceCar& c = CarAt(car);
  return {c.position[0], c.position[2], false};
}

uint32_t ParticipantRecord(uint32_t online, int32_t k) {
  return k == 0 ? OnlineManagerMember152(online) : OnlineManagerGet248(online) + uint32_t(k - 1) * kPlayerRecordSize;
}

// Entry [i][j] is the distance from participant i to j in the horizontal plane. Pairs that are not
// measured, the diagonal included, hold the gap floor rather than zero or an old value.
void MeasurePeerDistances(uint32_t online, const RaceManager& m) {
  const float floor = Load<float>(kRaceGapFloor);
  const float factor = Load<float>(kCarlessDistanceFactor);
  PeerDistanceTable& table = *GuestRef<PeerDistanceTable>(online + kPeerDistanceTableOffset);
  for (auto& row : table.entries) {
    for (auto& cell : row) cell = floor;
  }
  for (int32_t i = 0; i < kOnlineParticipants; ++i) {
    const uint32_t ri = ParticipantRecord(online, i);
    for (int32_t j = 0; j < kOnlineParticipants; ++j) {
      const uint32_t rj = ParticipantRecord(online, j);
      // Both participants must have a nonzero word 48 and be in the racing state; otherwise their
      // positions are not read at all.
      const bool measured = i != j && PlayerRecordGet48(ri) != 0 && PlayerRecordGet48(rj) != 0 &&
                            PlayerRecordGet80(ri) == kPlayerStateRacing && PlayerRecordGet80(rj) == kPlayerStateRacing;
      if (!measured) {
        table.entries[i][j] = floor;
        continue;
      }
      const Position a = ParticipantPosition(online, i, ri, m);
      const Position b = ParticipantPosition(online, j, rj, m);
      const float dx = b.x - a.x, dz = b.z - a.z;
      float d = std::sqrt(std::fma(dx, dx, dz * dz));
      // The factor depends on the row's participant alone, so [i][j] and [j][i] differ when just
      // one of the two has no car.
      if (a.carless) d = d * factor;
      table.entries[i][j] = d;
    }
  }
}

// Three bytes of a 24-bit value, least significant first.
void PutBiased24(uint32_t at, int32_t value) {
  // The sum is kept modulo 2^24, so value plus bias must lie in 0 to 16777215 to be recoverable. A
  // sum of 0x012345 is stored as the bytes 45, 23, 01.
  const uint32_t v = uint32_t(value) + uint32_t(kCarlessPositionBias);
  Store<uint8_t>(at + 0, uint8_t(v));
  Store<uint8_t>(at + 1, uint8_t(v >> 8));
  Store<uint8_t>(at + 2, uint8_t(v >> 16));
}

// Builds the message in one fixed guest buffer that each send reuses. The header is set up first
// and the player's state follows directly behind it.
void SendLocalCarState(uint32_t online, const RaceManager& m, int32_t frame) {
  const uint32_t message = kRaceCarStateMessage;
  InitMessageHeaderFill(message);
  InitMessageHeader(message, kMessageTypeCarState);
  SetMessageSize(message, GetMessageSize(message));
  const uint32_t record = message + kMessageHeaderSize;
  if (PlayerRecordGet84(OnlineManagerMember152(online)) == kPlayerRoleDriver) {
    // The third word is not read by the packer; the console passes 400.
    PackCarNetState(m.playerCars, record, 400, frame);
  } else {
    // A player without a car fills only bytes 3 to 8, the two packed coordinates. Clearing the
    // whole record keeps data from an earlier message out of the remaining bytes.
    for (uint32_t i = 0; i < kCarNetStateSize; ++i) Store<uint8_t>(record + i, 0);
    const uint32_t position = OnlineManagerMember1244(online);
    PutBiased24(record + 3, ConvertFloatToWord(PlayerNetStateGetF40(position)));
    PutBiased24(record + 6, ConvertFloatToWord(PlayerNetStateGetF44(position)));
  }
  const uint32_t transport = OnlineManagerGet24(online);
  SendPlayerStates(transport + kTransportPeerNetworkOffset, message);
}

// One neighbour slot: the pointer to the other car's body and the gap to it,
// moved by whole loops (forward for a car ahead, backward for one behind)
// until it lies on that side of the floor, then scaled. Every value on the
// way is stored, as the console does. A null neighbour clears only the
// pointer. A loop length that is not positive, or a step too small to move
// the value, ends the wrap where it is rather than never.
void FillGap(be<uint32_t>& pointer, be<float>& gap, uint32_t car, uint32_t other, float loopLength, bool ahead) {
  if (other == 0) {
    pointer = 0;
    return;
  }
  pointer = VK8_CAR_FIELD(other, body);
  const float floor = Load<float>(kRaceGapFloor);
  // The gap is the other car's distance minus this one's, so it is negative when the other is
  // further back. For a leader at 900, a last car at 100 and a loop of 1000, d starts at -800;
  // with a floor of 0, one forward step makes it 200.
  float d = float(CarAt(other).tracker.courseDistance) - float(CarAt(car).tracker.courseDistance);
  gap = d;
  const float step = ahead ? loopLength : -loopLength;
  while (loopLength > 0 && (ahead ? d < floor : d > floor)) {
    const float next = d + step;
    // Far from zero, floats are spaced wider than a small step: -1e9 + 10 rounds back to -1e9, and
    // the loop would repeat without end.
    if (next == d) break;
    d = next;
    gap = d;
  }
  gap = d * Load<float>(kRaceGapScale);
}

}  // namespace

// Truncates toward zero, so -1.9 becomes -1, and limits values that do not fit. The checks must
// precede the cast, which is undefined for such values in C++.
int32_t ConvertFloatToWord(float value) {
  if (std::isnan(value)) return INT32_MIN;
  // The constant rounds to 2147483648 as a float, so this also catches exactly 2^31, the first
  // value too large for the result.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

void ComputeCarGapA(uint32_t car, int32_t slot, uint32_t other, float loopLength) {
  CarBody& body = CarAt(car).body;
  FillGap(body.aheadCars[slot], body.aheadGaps[slot], car, other, loopLength, true);
}

void ComputeCarGapB(uint32_t car, int32_t slot, uint32_t other, float loopLength) {
  CarBody& body = CarAt(car).body;
  FillGap(body.behindCars[slot], body.behindGaps[slot], car, other, loopLength, false);
}

// Insertion sort in place, working from the back, with the greatest course distance first.
// Distances 100, 300, 200 become 300, 200, 100: the last two already stand right, then 100 moves
// behind both. Zero or one car needs no pass.
void SortRaceOrder(uint32_t manager) {
  const RaceManager& m = ManagerAt(manager);
  const uint32_t table = m.carTable;
  if (table == 0 || (uint32_t(m.raceFlags) & kRaceFlagOrderAndCollisions) == 0) return;
  const int32_t n = m.playerCount + m.opponentCount;
  const auto distance = [](uint32_t car) { return float(CarAt(car).tracker.courseDistance); };
  for (int32_t i = n - 2; i >= 0; --i) {
    const uint32_t x = Load<uint32_t>(table + 4 * uint32_t(i));
    int32_t j = i + 1;
    for (; j < n; ++j) {
      const uint32_t next = Load<uint32_t>(table + 4 * uint32_t(j));
      // The strict comparison keeps cars at equal distance in their present order, so ties do not
      // swap places from frame to frame.
      if (!(distance(next) > distance(x))) break;
      Store<uint32_t>(table + 4 * uint32_t(j - 1), next);
    }
    Store<uint32_t>(table + 4 * uint32_t(j - 1), x);
  }
}

// The order of the phases matters: driving, sorting, gaps, course tracking, contacts, physics,
// closing, catch-up, then the network. With no race flags set nothing runs, and the last measured
// duration stays.
void StepRaceCars(uint32_t manager) {
  RaceManager& m = ManagerAt(manager);
  if (m.raceFlags == 0) return;
  const uint64_t start = console::QueryPerformanceCounter();
  const int32_t kind = int32_t(uint32_t(m.event.raceKind));
  const uint32_t online = Load<uint32_t>(kGameStateOnlineManagerAddress);
  // Without an online manager an online race has no records: its local
  // player drives its car, its remote cars are not stepped.
  const bool onlineRace = kind == kRaceKindOnline && online != 0;
  const uint32_t localRecord = onlineRace ? OnlineManagerMember152(online) : 0;
  // Offline this is true without looking at a record, as localRecord is 0 there.
  const bool localDrives = !onlineRace || PlayerRecordGet84(localRecord) == kPlayerRoleDriver;

  // Player cars.
  if (m.playerCars != 0) {
    // When the local player does not drive, the first player car is replayed from the local record
    // like a remote one, and its controls are not read.
    if (!localDrives) {
      StepRemoteCar(m.playerCars, localRecord, RaceStateWord(kRaceStateFrameOffset));
    } else {
      for (int32_t i = 0; i < m.playerCount; ++i) {
        const uint32_t car = CarOf(m.playerCars, i);
        // The controls are read before the car's own step, so that step works with this frame's
        // input.
        ReadPlayerCarControls(car, m.controlsLock);
        SetCarMode(car, CarAt(car).startMode);
        CallCarSlot(car, kSlotPlayerStep);
      }
    }
  }

  // Opponents.
  if (m.opponentCars != 0) {
    // Tests the race kind rather than onlineRace, so an online race without a manager does not
    // fall through to the computer opponents' phases below.
    if (kind == kRaceKindOnline) {
      if (online != 0) {
        const int32_t frame = RaceStateWord(kRaceStateFrameOffset);
        const uint32_t records = OnlineManagerGet248(online);
        // One remote player record per opponent car, and no more records
        // than there are.
        const int32_t count = m.opponentCount < kRemotePlayerRecords ? int32_t(m.opponentCount) : kRemotePlayerRecords;
        for (int32_t i = 0; i < count; ++i) {
          StepRemoteCar(CarOf(m.opponentCars, i), records + uint32_t(i) * kPlayerRecordSize, frame);
        }
      }
    } else {
      for (int32_t i = 0; i < m.opponentCount; ++i) {
        const uint32_t car = CarOf(m.opponentCars, i);
        if (CarAt(car).active != 0) SetCarMode(car, CarAt(car).startMode);
      }
      RunOpponentPhases(m.opponentCount, m.playerCars, m.opponentCars);
    }
  }

  // FillGaps takes neighbours from table positions, so the table must be sorted first. With the
  // order flag clear, the table keeps its earlier order.
  SortRaceOrder(manager);

  if (m.opponentCount > 0 && kind != kRaceKindOnline) {
    const int32_t n = m.playerCount + m.opponentCount;
    if (n > 0) FillGaps(m.carTable, n);
  }

  const int32_t n = m.playerCount + m.opponentCount;
  RunCourseTrackerPhases(n, m.carTable);

  if ((uint32_t(m.raceFlags) & kRaceFlagOrderAndCollisions) != 0) {
    ResolveCarCollisions(n, m.carTable);
    TestAndRespond(m.playerCars, m.playerCount, kSlotCollisionTest, kSlotCollisionResponse, true);
    TestAndRespond(m.opponentCars, m.opponentCount, kSlotCollisionTest, kSlotCollisionResponse, false);
  }
  // Not tied to the flag above: these tests run even while ordering and car-to-car collisions are
  // off. Cars dropped earlier in this step are inactive and are skipped.
  TestAndRespond(m.playerCars, m.playerCount, kSlotResponseTest, kSlotResponse, true);
  TestAndRespond(m.opponentCars, m.opponentCount, kSlotResponseTest, kSlotResponse, false);

  if (m.playerCars != 0) {
    RaceCar& first = CarAt(m.playerCars);
    // Only the first player car gets this bit; it is added before the physics phases run.
    if (first.word28C != 0) first.eventFlags = int32_t(uint32_t(first.eventFlags) | kCarEventMotion);
  }

  RunCarPhysicsPhases(n, m.carTable);

  for (const auto& [array, count] : {std::pair{uint32_t(m.playerCars), int32_t(m.playerCount)},
                                     std::pair{uint32_t(m.opponentCars), int32_t(m.opponentCount)}}) {
    if (array == 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t car = CarOf(array, i);
      if (CarAt(car).active != 0) CallCarSlot(car, kSlotClose);
    }
  }

  // The level comes from the race manager in a catch-up race and from the online manager in an
  // online one. In other cases, including an online race the local player does not drive, the
  // factors are not updated.
  if (kind == kRaceKindCatchUp) {
    UpdateCatchUpFactors(m.playerCount, m.playerCars, m.opponentCount, m.opponentCars, m.catchUpLevel);
  } else if (onlineRace && localDrives) {
    UpdateCatchUpFactors(m.playerCount, m.playerCars, m.opponentCount, m.opponentCars, OnlineManagerGet1220(online));
  }

  const uint64_t end = console::QueryPerformanceCounter();
  // Subtracting the low halves stays right when they wrap: from 0xFFFFFFF0 to 0x100000010 gives 32
  // ticks. The peer exchange below is not included in the time.
  m.stepDuration = uint32_t(end) - uint32_t(start);

  if (!onlineRace || RaceStateWord(kRaceStateExchangeOffset) == 0) return;
  MeasurePeerDistances(online, m);
  // The distances are measured before the records are processed, and a zero result ends the step
  // without sending the local state.
  if (ProcessNetplayerRecords(online) == 0) return;
  SendLocalCarState(online, m, RaceStateWord(kRaceStateFrameOffset));
}

}  // namespace game
