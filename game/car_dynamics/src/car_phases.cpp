// The race frame's passes over all cars: the course-tracker phases, the
// catch-up factors, and the closing operation of each car's step.

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"

namespace game {

using namespace car_internal;

namespace {

// Progress along the race: laps x L + d, one multiply-add.
float Progress(uint32_t car) {
  const CourseTracker& t = CarAt(car).tracker;
  // Laps outweigh distance: with a loop of 1000, lap 2 at 50 gives 2050 and beats lap 1 at 900,
  // which gives 1900.
  return Fused(float(int32_t(t.laps)), float(*CourseLoopLength), float(t.courseDistance));
}

// Writes to inactive cars too; a count of zero or less writes nothing.
void SetFactors(int32_t count, uint32_t cars, float factor) {
  for (int32_t i = 0; i < count; ++i) CarAt(cars + uint32_t(i) * kRaceCarSize).catchUpFactor = factor;
}

}  // namespace

// `cars` is a list of car addresses here, not the back-to-back records that UpdateCatchUpFactors
// takes.
void RunCourseTrackerPhases(int32_t count, uint32_t cars) {
  ActiveCars list;
  list.AddList(count, cars);
  if (list.count == 0) return;
  using Phase = void (*)(uint32_t);
  static constexpr Phase kPhases[] = {
      &CourseTrackStep1,      &CourseTrackStep2Entry, &CourseTrackStep3, &CourseTrackStep4Entry,
      &CourseTrackStep5Entry, &CourseTrackStep6Entry, &CourseTrackStep7Entry, &CourseTrackStep8,
      &CourseTrackStep9,      &CourseTrackStep10And11,
  };
  // Each phase runs for the whole field before the next begins; swapping the loops would take one
  // car through all phases ahead of the others.
  for (Phase phase : kPhases) {
    for (int32_t i = 0; i < list.count; ++i) phase(TrackerOf(list.cars[std::size_t(i)]));
  }
}

void UpdateCatchUpFactors(int32_t playerCount, uint32_t playerCars, int32_t opponentCount, uint32_t opponentCars,
                          int32_t level) {
  const CarConstants& k = Constants();
  const float zero = k.zero, unit = k.unit;
  // Only levels 1 to 3 reach the tuning tables. Resetting to unit keeps an earlier factor from
  // lingering.
  if (level <= 0 || level >= 4) {
    SetFactors(playerCount, playerCars, unit);
    return;
  }
  if (playerCount <= 0) return;

  // Opponents count towards the lead but get no factor.
  ActiveCars list;
  list.AddArray(playerCount, playerCars);
  list.AddArray(opponentCount, opponentCars);

  // The leader: the first listed of the greatest progress.
  float best = k.noLeaderProgress;
  bool leader = false;
  for (int32_t i = 0; i < list.count; ++i) {
    const float progress = Progress(list.cars[std::size_t(i)]);
    if (progress > best) {
      best = progress;
      leader = true;
    }
  }
  if (!leader) {
    SetFactors(playerCount, playerCars, unit);
    return;
  }

  const float ramp = k.catchUpRamp[level], span = k.catchUpSpan[level], gain = k.catchUpGain[level];
  const float base = k.catchUpBase[level], dead = k.catchUpDeadZone[level];
  for (int32_t i = 0; i < playerCount; ++i) {
    const uint32_t car = playerCars + uint32_t(i) * kRaceCarSize;
    RaceCar& c = CarAt(car);
    if (c.active == 0) continue;
    const float gap = best - Progress(car);
    float w;
    // The sign of the counter tells leading from trailing, so a car that changes sides restarts
    // from zero.
    if (!(gap > zero)) {
      // Leading, or sharing the lead: the counter runs up from zero.
      float v = float(c.catchUpCounter) > zero ? float(c.catchUpCounter) : zero;
      v = v + float(k.catchUpStep);
      if (v > float(k.catchUpCounterMax)) v = k.catchUpCounterMax;
      c.catchUpCounter = v;
      // The weight fades while leading: ramp 60 and counter 15 give 0.75. Testing the ramp first
      // also avoids dividing by a zero ramp.
      const float r = ramp <= v ? unit : v / ramp;
      w = unit - r;
    } else {
      // Trailing: the counter runs down from zero.
      float v = float(c.catchUpCounter) < zero ? float(c.catchUpCounter) : zero;
      v = v - float(k.catchUpStep);
      if (v < float(k.catchUpCounterMin)) v = k.catchUpCounterMin;
      c.catchUpCounter = v;
      // Here the weight grows instead: counter -15 with ramp 60 gives 0.25.
      w = ramp <= -v ? unit : -v / ramp;
    }
    const float e = gap - dead;
    // With dead zone 50, span 200 and gap 150, g is 0.5; gain 0.2, base 0.1 and w 0.5 then give a
    // factor of 1.1.
    const float g = e < zero ? zero : (e >= span ? unit : e / span);
    c.catchUpFactor = Fused(Fused(gain, g, base), w, unit);
  }
}

// Both calls go through the car's class table, so each class supplies its own routines; the zone
// step runs before the publish step.
void CloseCarStep(uint32_t car) {
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotCourseZones)), car);
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPublish)), car);
}

}  // namespace game
