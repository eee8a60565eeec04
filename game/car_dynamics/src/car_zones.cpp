// The course zones a car is in, and the car's pulse.

#include <algorithm>
#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"

namespace game {

using namespace car_internal;

namespace {

// A zone count of the course data, read as at most the table's size.
int32_t BoundedCount(int32_t count, int32_t table) { return std::min(count, table); }

// Whether zone k of a list holds the car: P at or past its start and Q
// before its end. Scans stop at the first zone that starts beyond P.
struct ZoneScan {
  int32_t p, q;
  template <typename F> void Each(int32_t count, const be<int32_t>* starts, const be<int32_t>* ends, F inside) const {
    for (int32_t k = 0; k < count; ++k) {
      if (starts[k] > p) return;
      if (q < ends[k]) inside(k);
    }
  }
};

// The car's generator: seed x 1664525 + 1013904223, used whole.
uint32_t NextRandom(RaceCar& c) {
  const uint32_t seed = uint32_t(c.seed) * 1664525u + 1013904223u;
  c.seed = seed;
  return seed;
}

}  // namespace

void UpdateCourseZones(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  const CourseZoneRecord& z = *GuestRef<CourseZoneRecord>(c.zoneRecord);
  const ZoneScan scan{TruncateToWord(c.tracker.courseDistance), TruncateToWord(c.tracker.startDistance)};

  // 1. The zone index: thresholds reached, counted down when reversed.
  const int32_t header = z.thresholdHeader;
  if (header > 0) {
    const int32_t count = BoundedCount(header & 0x0F, kZoneThresholds);
    int32_t reached = 0;
    while (reached < count && z.thresholds[reached] <= scan.p) ++reached;
    c.zoneIndex = (header & 0xF0) != 0 ? count - reached : reached;
  }

  // 2. Latch zones, searched while nothing is latched.
  CarBody& body = c.body;
  const float unit = k.unit, zero = k.zero;
  if (body.zoneLatch == 0) {
    c.latchZoneValue = unit;
    c.latchSearchWord = 0;
    c.latchZoneFlag = 0;
    scan.Each(BoundedCount(z.latchCount, kLatchZones), z.latchStarts, z.latchEnds, [&](int32_t zone) {
      const float v = z.latchValues[zone];
      c.latchZoneFlag = v < unit ? 0 : 1;
      if (float(body.speed) >= float(k.zoneSpeedFloor) && body.backwardFlag == 0) {
        const float over = v - unit;
        c.latchZoneValue = v < unit ? v : (over < zero ? zero : over);
        c.latchZoneNumber = zone;
        body.zoneLatch = 1;
        body.latchCourseIndex = body.courseIndex;
      }
    });
  }

  // 3. The latch lets go once the car is the latch distance from its point.
  if (body.zoneLatch == 1) {
    const uint32_t path = CourseLine.address();
    const float latchPoint = WrapPathPosition(path, float(int32_t(body.latchCourseIndex)));
    const float d = std::fabs(PathDeltaWrapped(path, c.tracker.courseDistance, latchPoint));
    if (d > float(k.latchDistance)) body.zoneLatch = 0;
  }

  // 4. The zone factor: the last factor zone that holds the car.
  c.zoneFactor = unit;
  scan.Each(BoundedCount(z.factorCount, kFactorZones), z.factorStarts, z.factorEnds,
            [&](int32_t zone) { c.zoneFactor = z.factorValues[zone]; });

  // 5. The switch follows the switch zones after a delay of 1 to 5 steps.
  const int32_t switchCount = z.switchCount;
  if ((switchCount & 0xF0) != 0) {
    c.zoneSwitch = 1;
    return;
  }
  bool in = false;
  scan.Each(BoundedCount(switchCount, kSwitchZones), z.switchStarts, z.switchEnds, [&](int32_t) { in = true; });
  int32_t delay = c.switchDelay;
  if (delay > 0) {
    if (in) {
      delay = 0;
    } else if (--delay == 0) {
      c.zoneSwitch = 1 - c.zoneSwitch;
    }
  } else if (delay < 0) {
    if (!in) {
      delay = 0;
    } else if (++delay == 0) {
      c.zoneSwitch = 1 - c.zoneSwitch;
    }
  } else if (in && c.zoneSwitch == 0) {
    delay = -int32_t(NextRandom(c) % 5 + 1);
  } else if (!in && c.zoneSwitch == 1) {
    delay = int32_t(NextRandom(c) % 5 + 1);
  }
  c.switchDelay = delay;
}

namespace {

// The envelope: 50 steps from a new pulse, rising over the first 15 and
// falling over the last 35.
constexpr int32_t kEnvelopeSteps = 50;
constexpr int32_t kEnvelopeFallStart = 36;

}  // namespace

void RunCarPulse(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  c.acceptedKind = 0;
  bool done = false;
  const int32_t request = c.pulseRequest;
  // The table entries of pulse kind k (1 to 3); any other kind reads the
  // words where its entry would be.
  auto kindEntry = [&](uint32_t table) { return Load<int32_t>(table + 4 * (uint32_t(int32_t(c.pulseKind)) - 1)); };
  auto phase2Limit = [&] { return kindEntry(VK8_CAR_FIELD(car, specPulse.pulsePhase2Limits)); };
  auto phase3Length = [&] { return kindEntry(VK8_CAR_FIELD(car, specPulse.pulsePhase3Lengths)); };
  switch (int32_t(c.pulseState)) {
    case 0:
      if (request > 0) {
        c.pulseKind = request;
        c.acceptedKind = request;
        c.pulseCounter = 0;
        c.pulseCoolDown = 0;
        c.pulseState = 1;
      }
      break;
    case 1:
    case 2:
      c.pulseCounter = c.pulseCounter + 1;
      if (c.pulseState == 1) {
        if (c.pulseCounter > c.specPulse.pulsePhase1Length) c.pulseState = 2;
      } else if (c.pulseCounter > phase2Limit()) {
        done = true;
      }
      if (request == 0 || c.mode == kCarModeStopped) done = true;
      if (done) {
        c.envelopeTimer = 0;
        c.pulseState = 3;
        c.pulseCoolDown = 0;
      }
      break;
    case 3:
      c.pulseCoolDown = c.pulseCoolDown + 1;
      if (c.pulseCoolDown > phase3Length()) {
        c.pulseState = 0;
        c.pulseKind = 0;
        c.pulseCounter = 0;
        c.pulseCoolDown = 0;
      }
      break;
    default:
      break;
  }

  if (c.acceptedKind != 0) c.envelopeTimer = kEnvelopeSteps;
  const int32_t t = c.envelopeTimer;
  if (t <= 0) {
    c.envelopeTimer = 0;
    c.envelopeOutput = k.zero;
    return;
  }
  const bool rising = t >= kEnvelopeFallStart;
  const float x = float(rising ? kEnvelopeSteps - t : t);
  const float gain = rising ? float(k.riseGain) : float(k.fallGain);
  c.envelopeOutput = float(k.envelopeScale) * (float(int32_t(c.pulseKind)) * (x * gain));
  c.envelopeTimer = t - 1;
}

}  // namespace game
