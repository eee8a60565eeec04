// The car reset before every race, the entry at the origin, the power-unit
// reset and set-up, and the binding of a car to its CarSpec.

#include <cstring>
#include <initializer_list>

#include "car_internal.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"

namespace game {

using namespace car_internal;

namespace {

// SetUpPowerUnit reads words 1 to 20 of the block as samples and skips word 0, so a block needs at
// least 84 readable bytes.
constexpr uint32_t kCurvePeakSamples = 20;
constexpr uint32_t kCarEntryRecordSize = 140;

void ClearBytes(uint32_t address, uint32_t size) { std::memset(GuestToHost(address), 0, size); }

// The offsets are bytes from the start of the car, and each store is four bytes wide.
void StoreFloats(uint32_t car, std::initializer_list<uint32_t> offsets, float value) {
  for (uint32_t offset : offsets) Store<float>(car + offset, value);
}
void StoreWords(uint32_t car, std::initializer_list<uint32_t> offsets, int32_t value) {
  for (uint32_t offset : offsets) Store<int32_t>(car + offset, value);
}
// Every word from `first` up to and including `last`.
void StoreFloatRange(uint32_t car, uint32_t first, uint32_t last, float value) {
  for (uint32_t offset = first; offset <= last; offset += 4) Store<float>(car + offset, value);
}

// The race values of a reset car, from +0x1614 on.
void StoreRaceValues(uint32_t car) {
  // The offsets below are written by hand, so a change to the layout of RaceCar must be carried
  // over here. Integer words go through StoreWords and floats through StoreFloats.
  const CarConstants& k = Constants();
  const float zero = k.zero, one = k.unit;
  StoreWords(car, {0x1614, 0x1618, 0x161C, 0x1624, 0x162C}, 0);
  StoreFloats(car, {0x1620}, zero);
  StoreFloats(car, {0x1628}, one);
  StoreFloats(car, {0x1630}, k.resetGripFactor);
  StoreFloatRange(car, 0x1634, 0x163C, zero);
  StoreFloatRange(car, 0x1640, 0x1654, zero);
  StoreFloats(car, {0x1658, 0x165C, 0x1664, 0x1668, 0x166C, 0x1670}, zero);
  StoreWords(car, {0x1660, 0x1674, 0x1680, 0x1684, 0x1688, 0x168C, 0x1690, 0x1694}, 0);
  StoreWords(car, {0x1678, 0x167C}, 0);
  StoreFloats(car, {0x1698, 0x169C, 0x16A0, 0x16A4}, one);
  StoreFloats(car, {0x16A8, 0x16B0}, k.stepTime);
  StoreFloats(car, {0x16AC}, k.inverseStepTime);
  StoreFloatRange(car, 0x16B4, 0x16E4, zero);
  StoreFloats(car, {0x16E8}, k.defaultWheelbase);
  StoreFloats(car, {0x16EC, 0x16F0}, k.defaultMountHeight);
  StoreFloats(car, {0x16F4, 0x16F8}, k.defaultTrackAddition);
  // Single-byte stores, so the two bytes that follow, 0x1706 and 0x1707, keep their contents.
  Store<uint8_t>(car + 0x1704, 1);
  Store<uint8_t>(car + 0x1705, 1);
  StoreFloats(car, {0x1708, 0x170C}, k.defaultAxle);
  StoreFloats(car, {0x1710, 0x1714}, k.defaultHalfTrack);
  StoreFloats(car, {0x1718, 0x171C}, one);
  StoreWords(car, {0x1720, 0x172C}, 0);
  StoreFloats(car, {0x1724, 0x1728}, zero);
  // The last store lands on 0x1778, because the next offset, 0x177C, is past the bound 0x177B.
  StoreFloatRange(car, 0x1730, 0x177B, zero);
  // These three words lie inside the float range just filled. They are stored after it so that
  // they end as integer zeros.
  StoreWords(car, {0x1750, 0x1774, 0x1778}, 0);
  StoreFloats(car, {0x177C, 0x1780}, zero);
  StoreWords(car, {0x1784, 0x1788, 0x178C, 0x1790}, 0);
  StoreFloats(car, {0x1794}, one);
  StoreWords(car, {0x1798, 0x17A0, 0x17A4}, 0);
  StoreFloats(car, {0x179C}, zero);
  StoreFloatRange(car, 0x17A8, 0x17BC, zero);
  StoreWords(car, {0x17C0, 0x17C4}, 0);
  StoreFloats(car, {0x17C8, 0x17CC}, zero);
}

}  // namespace

// Enters the car with no rotation and no offset. ResetCarState keeps the real starting place
// separately, as startDistance and startLateral.
void EnterCarAtOrigin(uint32_t car, int32_t kind, int32_t index, uint32_t entry, uint32_t random) {
  const CarConstants& k = Constants();
  Quaternion q{};
  q.x = float(k.zero);
  q.y = float(k.zero);
  q.z = float(k.zero);
  q.w = float(k.unit);
  Vector3 p{};
  p.x = float(k.zero);
  p.y = float(k.zero);
  p.z = float(k.zero);
  SetRaceCarEntry(car, kind, index, entry, random, q, p);
}

// The loop starts at 0x04, so the unit's first word survives a reset. The integer words are
// rewritten after the float fill, and speedScale comes last because the fill covers it too.
void ResetPowerUnit(uint32_t unit) {
  const CarConstants& k = Constants();
  for (uint32_t offset = 0x04; offset < sizeof(PowerUnit); offset += 4) {
    Store<float>(unit + offset, k.zero);
  }
  for (uint32_t offset : {0x04u, 0x08u, 0x0Cu, 0x10u, 0x74u, 0x84u, 0xA4u, 0xA8u, 0xB4u}) {
    Store<int32_t>(unit + offset, 0);
  }
  GuestRef<PowerUnit>(unit)->speedScale = float(k.unit);
}

void ResetCarState(uint32_t car, int32_t kind, int32_t index, uint32_t entry, int32_t random, float startPosition,
                   float startValue, int32_t startLaps) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  ResetCourseTrackerBase(car);
  EnterCarAtOrigin(car, kind, index, entry, uint32_t(random));
  // The car keeps its own copy of the entry, so 140 bytes must be readable there. A memmove also
  // allows for an entry that overlaps the car's own record.
  std::memmove(GuestToHost(VK8_CAR_FIELD(car, startRecord)), GuestToHost(entry), kCarEntryRecordSize);
  c.kind = kind;

  // This wipes whatever the entry call left in the body, along with the spec address, mass and
  // inertias, so ApplyCarSpec has to run after a reset.
  ClearBytes(VK8_CAR_FIELD(car, body), sizeof(CarBody));
  ClearBytes(VK8_CAR_FIELD(car, view), sizeof(CarViewRecord));
  CarViewRecord& view = c.view;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) view.rows[row][column] = row == column ? k.unit : k.zero;
  }
  // Even kinds give 1 and odd kinds 0: kind 2 gives 1, kind 3 gives 0. It is set after the body is
  // cleared, or it would be lost.
  c.body.opponentKind = (kind & 1) == 0 ? 1 : 0;

  ResetPowerUnit(VK8_CAR_FIELD(car, powerUnit));
  ResetDrivetrainRecord(VK8_CAR_FIELD(car, drivetrain));
  ResetWheelSet(VK8_CAR_FIELD(car, wheelsA));

  // The words after the control word; the entry pointer and the control
  // word themselves stay.
  ClearBytes(car + 0xF1C, 0xFC8 - 0xF1C);

  c.startDistance = WrapPathPosition(kCourseLineAddress, startPosition);
  c.startLateral = startValue;
  c.startLaps = startLaps;
  StoreRaceValues(car);
  c.modelDimensionsUsed = 1;
}

void SetUpPowerUnit(uint32_t unit, uint32_t block) {
  PowerUnit& p = *GuestRef<PowerUnit>(unit);
  const CarConstants& k = Constants();
  p.block = block;
  float peak = k.zero;
  p.curveMaximum = peak;
  for (uint32_t i = 1; i <= kCurvePeakSamples; ++i) {
    const float v = Load<float>(block + 4 * i);
    // A sample that is not a number replaces the peak (the test fails).
    if (!(peak > v)) peak = v;
    // A sample that is not a number also loses to its successor, since the test fails again: 3,
    // NaN, 2 ends with a peak of 2.
    p.curveMaximum = peak;
  }
  p.loadGain = peak * float(k.peakScale);
  const float limit = k.peakLimit;
  // The smaller of peak and limit: a peak of 5 under a limit of 4 gives 4. A peak that is not a
  // number fails the test and gives the limit.
  p.loadGain = limit > peak ? peak : limit;
}

// The car stores addresses into the spec, not copies, so the record must stay in place while the
// car uses it. Mass, inverseValue and driveDivisor are divisors and must not be zero.
void ApplyCarSpec(uint32_t car, uint32_t spec) {
  RaceCar& c = CarAt(car);
  CarSpec& s = *GuestRef<CarSpec>(spec);
  const CarConstants& k = Constants();
  c.body.spec = spec;
  const float m = s.mass;
  c.body.mass = m;
  c.inverseMass = float(k.unit) / m;
  for (WheelRecord& w : c.wheelsA.wheels) {
    // The travel offset is added in place, so fullTravel must hold its base value on entry. Both
    // travels take that base: with 0.30 and an offset of 0.05, they start at 0.30 and fullTravel
    // becomes 0.35.
    const float full = w.fullTravel;
    w.travel = full;
    w.previousTravel = full;
    w.fullTravel = float(s.travelOffset) + full;
    w.dampingRising = float(s.dampingRising) * float(k.dampingScale);
    w.dampingFalling = float(s.dampingFalling) * float(k.dampingScale);
    w.travelResponse = k.travelResponse;
    w.integratedTravelSpeed = k.zero;
  }
  c.body.inertiaA = float(k.specInertiaFactor) * m;
  c.body.inertiaB = m * float(k.specInertiaFactor);
  SetUpPowerUnit(VK8_CAR_FIELD(car, powerUnit), spec + uint32_t(offsetof(CarSpec, power)));
  c.drivetrain.parameters = spec + uint32_t(offsetof(CarSpec, drivetrain));
  // The CarSpec record is shared by every car bound to it: its top speed is
  // converted by the first binding only.
  if (s.drivetrain.converted == 0) {
    s.drivetrain.topSpeed = float(s.drivetrain.topSpeed) * float(k.topSpeedUnit);
    // Set with the conversion, so a second car bound to this record does not scale the top speed
    // again.
    s.drivetrain.converted = 1;
  }
  c.value1668 = float(k.unit) / float(s.drivetrain.inverseValue);
  c.drivetrain.driveFactor = float(k.stepTime) / float(s.drivetrain.driveDivisor);
}

// The spec lies inside the entry, so the entry must outlive the car's use of it. The coupling is
// set here because ApplyCarSpec does not write it.
void InitPlayerCarSpec(uint32_t car, uint32_t entry) {
  ApplyCarSpec(car, entry + uint32_t(offsetof(CarSpecEntry, spec)));
  Store<uint32_t>(car + 0xB8C, entry);
  CarAt(car).powerUnit.coupling = Constants().unit;
}

}  // namespace game
