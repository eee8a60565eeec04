// The driver records of a program-driven opponent at the race start: its
// driver profile from the driver table and the named curves, and the state
// of its lane choice.

#include <algorithm>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "game/car_classes/opponent_car.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"
#include "rex/memory.h"

namespace game {

using namespace opponent_internal;

namespace {

// The driver table record: 90 signed 16-bit values, then bytes by driver.
constexpr uint32_t kDriverRecordBytes = 320;
constexpr int32_t kDrivers = 20;
constexpr int32_t kValues = 90;
constexpr uint32_t kUrgeLevels = 180, kRequests = 200, kNameVariant = 220, kCurveVariant = 240, kCurveArgument = 260,
                   kBehaviours = 280, kReferenceNumbers = 300;
constexpr int32_t kRatings = 30, kBoostPaces = 50, kBlendTimes = 70;
enum Behaviour : int32_t { kChaseBest = 0, kReferenceOpponent = 4, kFirstWithoutCars = 5 };
// The element count of a car array lies in the 16 bytes before its first
// car.
constexpr uint32_t kArrayHeader = 16;
// Car types that keep the narrow margin.
constexpr int32_t kNarrowTypes[] = {29, 30, 35};
// The car's type word (its start record's +100) and its lane decision's
// first timer (its drive state's wander time).
constexpr uint32_t kCarType = 0x84;

enum NamePattern : uint32_t { kUrgeName, kBoostName, kChanceName, kScoreName0 };

void LogOnce(OnceFlag& flag, const std::string& what) {
  if (!flag.First()) return;
  if (auto* log = CoreLogger()) log->warn("[cars] {}", what);
}

// A reader (data reader, a RecordBlock view) on the caller's stack, attached
// to `block` (a block of 0 leaves it detached: it finds nothing).
uint32_t OpenReader(GuestStackFrame& stack, uint32_t block) {
  const uint32_t reader = stack.Allocate(sizeof(RecordBlock));
  Store<uint32_t>(reader, kRecordBlockClassTable);
  ResetRecordBlock(reader);
  AttachRecordBlock(reader, block);
  return reader;
}

// The name of pattern n with its first %d replaced by `value`, at most 15
// characters, zero-terminated in the 16 bytes at `out`. The pattern is data:
// no other conversion of it is honoured.
void FormatName(uint32_t out, uint32_t n, int32_t value) {
  const std::string pattern = rex::ReadGuestString(kDriverNamePatterns + kDriverNamePatternBytes * n,
                                                   kDriverNamePatternBytes - 1);
  std::string name;
  bool done = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (!done && pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
      name += std::to_string(value);
      done = true;
      ++i;
    } else {
      name += pattern[i];
    }
  }
  name.resize(std::min<std::size_t>(name.size(), kDriverNamePatternBytes - 1));
  for (std::size_t i = 0; i < kDriverNamePatternBytes; ++i) Store<uint8_t>(out + uint32_t(i), i < name.size() ? uint8_t(name[i]) : 0);
}

// The record of the named table whose key is pattern n formatted with
// `value`, or 0.
uint32_t FindNamed(uint32_t reader, uint32_t n, int32_t value) {
  GuestStackFrame stack;
  const uint32_t name = stack.Allocate(kDriverNamePatternBytes);
  FormatName(name, n, value);
  return FindTableRecord(reader, name, 0, 0, kTextEqual);
}

// A variant 1..8 from the car's random word.
int32_t DrawVariant(RaceCar& c) { return int32_t(NextCarRandom(c) & 7u) + 1; }

}  // namespace

void BuildDriverProfile(uint32_t profile, uint32_t tableBlock, uint32_t nameBlock, uint32_t playerCars,
                        uint32_t opponentCars, uint32_t index) {
  DriverProfile& p = *GuestRef<DriverProfile>(profile);
  const uint32_t car = opponentCars + index * kRaceCarSize;
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;

  // 1, 2.
  p.referenceCar = playerCars;
  p.ownCar = car;
  const int32_t m = c.driverIndex;
  p.driverIndex = m;
  GuestStackFrame stack;
  const uint32_t table = OpenReader(stack, tableBlock);
  const uint32_t names = OpenReader(stack, nameBlock);
  const uint32_t record = GetRecordInChain(table, 0);
  const bool noRecord = record == 0 || uint32_t(GuestRef<RecordBlock>(table)->recordStride) < kDriverRecordBytes;
  if (noRecord || m < 0 || m >= kDrivers) {
    static OnceFlag logged;
    LogOnce(logged, (noRecord ? std::string("the driver table has no record of 320 bytes")
                              : "driver index " + std::to_string(m) + " is outside 0 to 19") +
                        ": an opponent's profile stays empty");
    std::memset(GuestToHost(profile), 0, sizeof(DriverProfile));
    return;
  }
  const auto value = [record](int32_t i) {
    if (i < kValues) return float(Load<int16_t>(record + 2 * uint32_t(i)));
    static OnceFlag logged;
    LogOnce(logged, "a behaviour type past the driver table's values reads them as zero");
    return float(CarK().zero);
  };
  const auto byte = [record, m](uint32_t column) { return int32_t(Load<uint8_t>(record + column + uint32_t(m))); };

  // 3, 4. The profile's three curves, by their variants.
  int32_t a = byte(kNameVariant);
  if (a == 0) a = DrawVariant(c);
  p.urgeCurve = FindNamed(names, kUrgeName, a);
  p.boostCurve = FindNamed(names, kBoostName, a);
  int32_t b = byte(kCurveVariant);
  if (b == 0) b = DrawVariant(c);
  p.chanceCurve = FindNamed(names, kChanceName, b);

  // 5, 6. The behaviour and the best free driver by rating.
  const int32_t v = byte(kBehaviours);
  p.behaviour = v;
  p.referenceNumber = byte(kReferenceNumbers);
  p.curveArgument = byte(kCurveArgument);
  int32_t best = 0;
  float threshold = k.searchFloor;
  for (int32_t i = 0; i < kDrivers; ++i) {
    const float rating = value(kRatings + i);
    if (rating > threshold && Load<uint8_t>(record + kBehaviours + uint32_t(i)) == 0) {
      threshold = rating;
      best = i;
    }
  }

  // 7. The cars it measures, inside the race's opponent array.
  const int32_t opponents = opponentCars != 0 ? Load<int32_t>(opponentCars - kArrayHeader) : 0;
  const auto opponent = [opponentCars](int32_t i) { return opponentCars + uint32_t(i) * kRaceCarSize; };
  if (v == kChaseBest) {
    if (best < opponents) {
      p.firstGapCar = opponent(best);
    } else {
      static OnceFlag logged;
      LogOnce(logged, "an opponent's best driver " + std::to_string(best) + " has no car in the race: it measures itself");
      p.firstGapCar = car;
    }
    p.secondGapCar = p.referenceCar;
  } else if (v < kReferenceOpponent) {
    p.firstGapCar = car;
    p.secondGapCar = p.referenceCar;
  } else if (v == kReferenceOpponent) {
    p.firstGapCar = car;
    const int32_t r = p.referenceNumber - 1;
    if (r >= 0 && r < opponents) {
      p.secondGapCar = opponent(r);
    } else {
      static OnceFlag logged;
      LogOnce(logged, "an opponent's reference opponent " + std::to_string(p.referenceNumber) +
                          " has no car in the race: it measures against player car 0");
      p.secondGapCar = p.referenceCar;
    }
  }

  // 8. The pace factors and gaps, in the order of their fields.
  const float scale = k.profileScale;
  p.behindPace = scale * value(v);
  p.farBehindGap = value(v + 5);
  p.behindRampGap = value(v + 10);
  p.behindSlope = (unit - float(p.behindPace)) / (float(p.behindRampGap) - float(p.farBehindGap));
  p.aheadPace = scale * value(v + 15);
  p.aheadRampGap = value(v + 20);
  p.farAheadGap = value(v + 25);
  p.aheadSlope = (float(p.aheadPace) - unit) / (float(p.farAheadGap) - float(p.aheadRampGap));
  p.boostPace = scale * value(kBoostPaces + m);
  const float blend = value(kBlendTimes + m);
  p.blendTimer = blend > zero ? blend + float(k.profileOffset) : blend;
  p.basePace = scale * value(kRatings + m);

  // 9. The boost requests.
  p.requestsLeft = byte(kRequests);
  p.urge = zero;
  p.hold = zero;
  p.requestState = 0;
  p.countdown = 0;
  p.urgeLevel = byte(kUrgeLevels);
}

void SetupLaneChoiceState(uint32_t state, uint32_t nameBlock, uint32_t courseKey, uint32_t nameArgument,
                          uint32_t opponentCars, uint32_t index) {
  LaneChoiceState& s = *GuestRef<LaneChoiceState>(state);
  const uint32_t car = opponentCars + index * kRaceCarSize;
  const RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero;

  // 1, 2.
  s.chosen = 0;
  s.decisionTimer = c.body.drive.wanderTimer;
  s.courseKey = int32_t(courseKey);
  const int32_t type = Load<int32_t>(car + kCarType);
  s.carType = type;
  const bool narrow = std::find(std::begin(kNarrowTypes), std::end(kNarrowTypes), type) != std::end(kNarrowTypes);
  s.margin = narrow ? float(k.narrowMargin) : float(k.wideMargin);
  s.lowerEdge = zero;
  s.upperEdge = zero;
  for (LaneOption& option : s.options) {
    option.code = -1;
    option.value = zero;
  }

  // 3. The four score curves, named by the driver's argument.
  GuestStackFrame stack;
  const uint32_t names = OpenReader(stack, nameBlock);
  for (uint32_t n = 0; n < 4; ++n) s.curves[n] = FindNamed(names, kScoreName0 + n, int32_t(nameArgument));
}

}  // namespace game
