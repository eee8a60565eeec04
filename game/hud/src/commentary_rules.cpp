// The commentary's rules: laps, finish and course progress; the cars around
// the player; the player car's state, the course zones and the timers.

#include <cmath>

#include "commentary_internal.h"
#include "game/audio_control/voice_system.h"
#include "game/car_classes/published_motion.h"
#include "game/course/course_data.h"
#include "game/hud/race_commentary.h"
#include "game/save_data/progress_block.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "rex/logging.h"

#include <spdlog/logger.h>

namespace game {

using namespace commentary;

namespace {

OnceFlag g_car_index_logged;

// Every caller shares one flag, so a car that is skipped on each call is reported once and does
// not fill the log.
void LogSkippedCar() {
  if (!g_car_index_logged.First()) return;
  if (auto* log = rex::GetLogger("core")) {
    log->warn("[commentary] a car is not in the race's car array or lies past the commentary's tables: skipped");
  }
}

constexpr int32_t kVariantFinish = 3;
constexpr int32_t kVariantNoSecond = 5;
// The frame limits from here on are counted in calls of the rules, each call adding one.
constexpr int32_t kCloseBehindFrames = 300;
constexpr int32_t kCloseAheadFrames = 180;
constexpr int32_t kSwapWindow = 3600;
// The rule tests with >=, so the cue is asked for on the 301st low call in a row, after 300 full
// ones; the next limit works the same way with 601.
constexpr int32_t kCarFloatsLowFrames = 301;
constexpr int32_t kLowValueFrames = 601;
constexpr int32_t kEarlyWordFrames = 120;
// Milliseconds to race-clock units for the zone limits.
constexpr int32_t kClockPerSecond = 3000;
// With the clock rate above, a limit in milliseconds is multiplied by 3000 and divided by 1000, so
// 2500 ms becomes 7500 clock units.
constexpr int32_t kMillisecondsPerSecond = 1000;

void Cue(uint32_t commentary, int32_t cue, int32_t player = 0) { RequestCommentaryCue(commentary, cue, player); }

// The gap from player 0 to the car at place k of the running order; false
// when there is no car there (its tests then fail).
bool GapToPlace(uint32_t commentary, int32_t k, float& gap) {
  const uint32_t car = RunningOrderCar(k);
  if (car == 0) return false;
  gap = GetGapToPlayer(commentary, car);
  return true;
}
// A place without a car gives false, so callers may name a neighbour that does not exist.
bool PlaceWithin(uint32_t commentary, int32_t k, float limit) {
  float g = 0;
  return GapToPlace(commentary, k, g) && g <= limit;
}

// The event cue's variant G: 1 unless race variant 5, when the car's +696
// is above zero.
int32_t EventVariant(uint32_t car) {
  // The result is multiplied by 6 in the event rules, which moves the cue to the second set of
  // numbers. The car must not be 0.
  return S().header.grade != kVariantNoSecond && Car(car).levelMargin > ImageFloat(kImageZero) ? 1 : 0;
}

// The magnitude band b (0 or 1), or -1 below the lower threshold.
int32_t MagnitudeBand(uint32_t commentary, float m) {
  // Both thresholds belong to the upper side: with limits 10 and 20, a magnitude of 9 gives -1, 10
  // gives 0 and 20 gives 1. The record address must be set before this is called.
  const CommentaryRecord& record = *GuestRef<CommentaryRecord>(Object(commentary)->record);
  if (m < record.lowerMagnitude) return -1;
  return m < record.upperMagnitude ? 0 : 1;
}

// The state word holds the address of an array of 4-byte car addresses. The index is not checked
// here, so callers keep it below CarArrayCount(); an entry may be 0.
uint32_t CarAt(int32_t index) { return Load<uint32_t>(uint32_t(S().managerWord780) + 4 * uint32_t(index)); }
int32_t CarArrayCount() { return S().carCountB; }

}  // namespace

namespace commentary {

// The index is used to address per-car tables, so a car found at or past table_size gives -1 just
// like a missing one.
int32_t CarArrayIndex(uint32_t car, int32_t table_size) {
  const int32_t count = CarArrayCount();
  for (int32_t i = 0; i < count; ++i) {
    if (CarAt(i) != car) continue;
    if (i < table_size) return i;
    break;
  }
  LogSkippedCar();
  return -1;
}

// The range check lets callers pass place - 1 or place + 1 without testing for the ends of the
// field first. The order array itself may also be absent, which gives 0.
uint32_t RunningOrderCar(int32_t k) {
  if (k < 0 || k >= CarArrayCount()) return 0;
  const uint32_t order = uint32_t(S().orderArray);
  return order != 0 ? Load<uint32_t>(order + 4 * uint32_t(k)) : 0;
}

uint32_t CourseSections() { return GuestRef<VoiceSystem>(kVoiceSystemAddress)->sections; }

}  // namespace commentary

// ---- Laps, finish and course progress ----------------------------------------------

float GetGapToPlayer(uint32_t commentary, uint32_t car) {
  (void)commentary;
  // The rules for nearby cars read a positive gap as a car behind the player and a negative one as
  // a car ahead. A lap lead is turned into distance: with a loop of 4000, a player at 100 with one
  // lap more than a car at 3900 gives 100 + 4000 - 3900 = 200.
  float p = Player(0).courseDistance;
  const int32_t player_laps = Player(0).laps;
  const int32_t car_laps = Car(car).tracker.laps;
  if (player_laps > car_laps) {
    const float loop = float(Load<int32_t>(kCourseLineLoopCountAddress));
    p = std::fmaf(float(player_laps - car_laps), loop, p);
  }
  return p - Car(car).tracker.courseDistance;
}

void RuleLapCompleted(uint32_t commentary) {
  // The laps still to go, after the lap just completed has been counted. With more than 3 or fewer
  // than 1 left there is no cue.
  const int32_t left = S().laps - Player(0).laps;
  if (left == 3) return Cue(commentary, 43);
  if (left == 2) return Cue(commentary, 42);
  if (left != 1) return;
  // This does not return: a last lap that equals the best one asks for cue 71 in addition to the
  // cue chosen below.
  if (Player(0).lastLap == Player(0).bestLap) Cue(commentary, 71);
  if (S().header.raceKind == kGameModeDifference) {
    // The first player's second split of lap 2 against the record's.
    const uint32_t buffer = S().buffer;
    const RaceStateBuffer* b = buffer != 0 ? GuestRef<RaceStateBuffer>(buffer).get() : nullptr;
    // A negative difference means the player is faster than the record. Without a buffer the
    // difference counts as 0, which leads to cue 154.
    const int32_t t = b != nullptr ? int32_t(b->splitTables[0][1][1]) - int32_t(b->recordSplits[1][1]) : 0;
    if (t >= 0) return Cue(commentary, t >= 9000 ? 155 : 154);
    // Widened before the sign change, because negating the lowest 32-bit value would overflow. A
    // difference of -7000 gives 7000, which fails the 9000 test, passes the 6000 one and asks for
    // cue 151. The tests run from large to small, so their order matters.
    const int64_t u = -int64_t(t);
    if (u >= 15000) return Cue(commentary, 153);
    if (u > 9000) return Cue(commentary, 152);
    if (u > 6000) return Cue(commentary, 151);
    if (u > 3000) return Cue(commentary, 150);
    return Cue(commentary, float(u) <= ImageFloat(kCommentaryLimit) ? 157 : 149);
  }
  // Places count from 0, so 0 is the leader.
  const int32_t n = Player(0).place;
  const float near = ImageFloat(kNearGap);
  if (n == 0) {
    float g = 0;
    const bool has = GapToPlace(commentary, 1, g);
    // When no car holds place 1 both gap tests fail and the leader gets the neutral cue 44.
    return Cue(commentary, has && g <= near ? 45 : has && g >= ImageFloat(kFarGap) ? 46 : 44);
  }
  if (n == 1) return Cue(commentary, PlaceWithin(commentary, 0, near) ? 48 : PlaceWithin(commentary, 2, near) ? 49 : 47);
  if (n == 2) return Cue(commentary, PlaceWithin(commentary, 1, near) ? 51 : PlaceWithin(commentary, 3, near) ? 52 : 50);
  if (n == 3) return Cue(commentary, 53);
  if (n >= 4 && n <= 7) return Cue(commentary, 54);
  // Places 8 and up reach this line; from place 11 on, cue 56 is requested as well as 55.
  Cue(commentary, 55);
  if (n >= 11) Cue(commentary, 56);
}

void RuleTwoPlayerLapCompleted(uint32_t commentary, int32_t player) {
  // Both players run through this rule, so the lap cues are skipped once they have been played for
  // either of them; otherwise the second car over the line would repeat the announcement.
  const int32_t left = S().laps - Player(player).laps;
  if (left == 3 && !PlayedForEither(commentary, 43)) Cue(commentary, 43);
  if (left == 2 && !PlayedForEither(commentary, 42)) Cue(commentary, 42);
  if (left == 1) {
    if (Player(player).lastLap == Player(player).bestLap) Cue(commentary, 71);
    if (!PlayedForEither(commentary, 57)) Cue(commentary, 57);
  }
}

void RuleRaceFinished(uint32_t commentary) {
  const int32_t m = S().header.raceKind;
  const int32_t n = Player(0).place;
  const bool variant3 = m == 0 && S().header.grade == kVariantFinish;
  if (m == kGameModeDifference) {
    const int32_t word = S().targetTotalTime;
    // The target time must have changed since the start and equal the player's own race time. A
    // changed target alone would not show that this run set it, and an equal time alone could be a
    // tie with the old record.
    const bool record = word != Object(commentary)->recordWordAtStart && word == Player(0).raceTime;
    return Cue(commentary, record ? 132 : 131);
  }
  if (m == kGameModeTwoPlayers) return Cue(commentary, n == 0 ? 127 : 128);
  if (m == 0 || m == 10) {
    // The result words and the progress table matter for the winner alone; other places are
    // settled here.
    if (n != 0) return Cue(commentary, variant3 ? 130 : 126);
    const int32_t result = S().header.words48[2];
    if (result == 234) return Cue(commentary, 125);
    if (result == 223) return Cue(commentary, 124);
    if (result == 143 || result == 155 || result == 170) return Cue(commentary, 123);
    // This test comes after the three groups of result values, so those take precedence over the
    // variant's own cue.
    if (variant3) return Cue(commentary, 129);
    const int32_t index = Load<int32_t>(kProgressBlock + kProgressFinishIndex);
    // The index is taken as unsigned and multiplied in 64 bits, so a negative or huge one lands
    // far beyond the block and fails the size check. In 32 bits, -1 would wrap round to the word
    // before the table.
    const uint64_t entry = kProgressFinishTable + 4 * uint64_t(uint32_t(index));
    // An index outside the progress block reads no entry (-1).
    const int32_t value = entry + 4 <= kProgressBlockSize ? Load<int32_t>(kProgressBlock + uint32_t(entry)) : -1;
    return Cue(commentary, value != -1 ? 122 : 115);
  }
  // In this mode the winner gets the cue that finish variant 3 uses for a win, and the others the
  // one it uses for a loss.
  if (m == kGameModeFour) return Cue(commentary, n == 0 ? 129 : 130);
  const float near = ImageFloat(kNearGap);
  if (n == 0) {
    float g = 0;
    const bool has = GapToPlace(commentary, 1, g);
    return Cue(commentary, has && g <= near ? 116 : has && g >= ImageFloat(kFarGap) ? 117 : 115);
  }
  if (n == 1) return Cue(commentary, PlaceWithin(commentary, 0, near) ? 119 : 118);
  Cue(commentary, n == 2 ? 120 : n == 3 ? 121 : 158);
}

namespace {

// A final-lap point of the course data at the section table's word +8 or
// +12 (-1 without a course).
void FinalLapCue(uint32_t commentary, int32_t player, int32_t point, int32_t cue) {
  const uint32_t car = PlayerCar(player);
  // The tracker counts completed laps, so in a race of 3 laps the final one is running while the
  // count is 2.
  if (car == 0 || Car(car).tracker.laps != S().laps - 1) return;
  // A point of 0 or -1 means there is nothing to announce. No latch is kept here: the request is
  // made again on each call while the car is past the point on that lap.
  if (point > 0 && float(point) <= Player(player).courseDistance) Cue(commentary, cue, player);
}

}  // namespace

void RuleFinalLapCueA(uint32_t commentary, int32_t player) {
  const uint32_t sections = CourseSections();
  FinalLapCue(commentary, player, sections != 0 ? GetCourseSectionSettingA(sections) : -1, 113);
}

void RuleFinalLapCueB(uint32_t commentary, int32_t player) {
  const uint32_t sections = CourseSections();
  FinalLapCue(commentary, player, sections != 0 ? GetCourseSectionSettingB(sections) : -1, 114);
}

// The guard looks at cue 39, which the two-player race uses, so the second car past the distance
// does not repeat it.
void RuleFirstLapDistanceCue(uint32_t commentary, int32_t player) {
  if (PlayedForEither(commentary, 39)) return;
  const uint32_t car = PlayerCar(player);
  if (car == 0 || Car(car).tracker.laps != 0) return;
  // Written as a negated less-than, so a distance that is not a number also ends the rule.
  if (!(Object(commentary)->firstLapDistance < Car(car).tracker.courseDistance)) return;
  const int32_t m = S().header.raceKind;
  Cue(commentary, m == 4 ? 38 : m == 3 ? 39 : m == 2 ? 40 : m == 0 ? 41 : 37, player);
}

void RuleEarlyCarWordCue(uint32_t commentary, int32_t player) {
  // The launch grade is ignored until 120 racing frames have passed, and the cue is given for one
  // of the players, not both.
  if (PlayedForEither(commentary, 36) || Object(commentary)->racingFrames < kEarlyWordFrames) return;
  const uint32_t car = PlayerCar(player);
  if (car != 0 && Car(car).launchGrade > 0) Cue(commentary, 36, player);
}

void RuleValueLadderCue(uint32_t commentary) {
  // The first threshold that is not below the remaining time wins, so the table has to run from
  // small to large. Entry 0 asks for cue 142 and entry 7 for 135; a time above all eight asks for
  // nothing.
  const float v = float(S().timeLeft);
  for (int32_t i = 0; i < 8; ++i) {
    if (v <= ImageFloat(kLadderThresholds[i])) return Cue(commentary, 142 - i);
  }
}

// ---- The cars around the player -------------------------------------------------------

int32_t CountActiveRaceCars() {
  const int32_t count = CarArrayCount();
  int32_t active = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = CarAt(i);
    if (car != 0 && Car(car).active != 0) ++active;
  }
  return active;
}

// The leader gets the car behind and the last active car the one ahead, in both cases without a
// look at its collision word. In between, a neighbour counts when its collision word is set, and
// the car behind wins if both are set. 0 means there is no such car.
uint32_t FindNeighbourCar() {
  const int32_t n = CountActiveRaceCars();
  if (n <= 1) return 0;
  const int32_t k = Player(0).place;
  if (k == 0) return RunningOrderCar(1);
  // Places start at 0 while n is a count: with 6 active cars, place 5 is the last.
  if (k + 1 == n) return RunningOrderCar(k - 1);
  uint32_t taken = 0;
  const uint32_t ahead = RunningOrderCar(k - 1);
  if (ahead != 0 && Car(ahead).collisionWord != 0) taken = ahead;
  const uint32_t behind = RunningOrderCar(k + 1);
  if (behind != 0 && Car(behind).collisionWord != 0) taken = behind;
  return taken;
}

namespace {

// Runs `rule(i, gap)` for every other car of the car array whose index the
// statics of `slots` entries cover.
template <typename Rule>
void ForOtherCars(uint32_t commentary, int32_t slots, Rule rule) {
  const uint32_t player = PlayerCar(0);
  const int32_t count = CarArrayCount();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = CarAt(i);
    if (car == player) continue;
    if (car == 0) continue;
    // The tables of counters and latches have a fixed number of entries, so a car past the end is
    // skipped before the rule can write beyond them.
    if (i >= slots) {
      LogSkippedCar();
      continue;
    }
    rule(i, car, GetGapToPlayer(commentary, car));
  }
}

}  // namespace

void RuleCarCloseBehind(uint32_t commentary) {
  const float zero = ImageFloat(kImageZero);
  const float limit = ImageFloat(kCloseBehindLimit);
  ForOtherCars(commentary, kCloseBehindSlots, [&](int32_t i, uint32_t, float g) {
    // One counter per car-array index, kept between calls. It counts unbroken calls: a single call
    // outside the range sets it back to 0.
    const uint32_t count = kCloseBehindCounts + 4 * uint32_t(i);
    if (g > zero && g <= limit) {
      const int32_t frames = Load<int32_t>(count) + 1;
      Store<int32_t>(count, frames);
      if (frames >= kCloseBehindFrames) {
        Cue(commentary, 82);
        // Starting again from 0 spaces the requests: a car that stays close causes another one
        // after 300 more calls.
        Store<int32_t>(count, 0);
      }
    } else {
      Store<int32_t>(count, 0);
    }
  });
}

void RuleCarCloseAhead(uint32_t commentary) {
  const float zero = ImageFloat(kImageZero);
  const float limit = ImageFloat(kCloseAheadLimit);
  ForOtherCars(commentary, kCloseAheadSlots, [&](int32_t i, uint32_t, float g) {
    const uint32_t count = kCloseAheadCounts + 4 * uint32_t(i);
    // Cars ahead have negative gaps, so the limit here is negative too and the test is the mirror
    // image of the one for cars behind.
    if (g < zero && g >= limit) {
      const int32_t frames = Load<int32_t>(count) + 1;
      Store<int32_t>(count, frames);
      if (frames >= kCloseAheadFrames) {
        // Place 1 is second position, so the car being chased is the race leader; it has its own
        // cue.
        Cue(commentary, Player(0).place == 1 ? 86 : 87);
        Store<int32_t>(count, 0);
      }
    } else {
      Store<int32_t>(count, 0);
    }
  });
}

// The latch gives each car one chance per pulse. It is cleared when the pulse state leaves 1 and
// 2, and set on the first call with a request of 1 or more.
void RuleNearbyCarStateCue(uint32_t commentary) {
  const float zero = ImageFloat(kImageZero);
  ForOtherCars(commentary, kNearbyLatchSlots, [&](int32_t i, uint32_t car, float g) {
    const uint32_t latch = kNearbyStateLatches + uint32_t(i);
    const int32_t s = Car(car).pulseStateCopy;
    if (s != 1 && s != 2) {
      Store<uint8_t>(latch, 0);
      return;
    }
    const int32_t c = Car(car).pulseRequest;
    if (Load<uint8_t>(latch) != 0 || c < 1) return;
    if (g < zero && g >= ImageFloat(kStateCueAheadLimit)) {
      if (c == 1) Cue(commentary, 75);
      if (c == 2 || c == 3) Cue(commentary, 76);
    } else if (g > zero && g <= ImageFloat(kStateCueBehindLimit)) {
      if (c == 1) Cue(commentary, 77);
      if (c == 2 || c == 3) Cue(commentary, 78);
    }
    // Set even when the car was out of range and no cue was requested, so a car that comes close
    // later in the same pulse stays silent.
    Store<uint8_t>(latch, 1);
  });
}

void RuleRepeatedPlaceSwaps(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  const int32_t now = Player(0).place;
  // The snapshot must still hold the place from before this update when the rule runs; if it were
  // refreshed earlier, no change would be seen.
  const int32_t before = c.snapshots[0].place;
  if (now == before) {
    for (PlaceSwapRecord& r : c.swaps) {
      // Time runs for records that already have a swap, and it advances on calls without a change
      // of place.
      if (r.state > 0) r.frames = r.frames + 1;
    }
    return;
  }
  // The car that now stands in the player's old place is taken as the one he swapped with, and its
  // array index selects the record.
  const int32_t i = CarArrayIndex(RunningOrderCar(before), kPlaceSwapRecords);
  if (i < 0) return;
  PlaceSwapRecord& r = c.swaps[i];
  if (r.state == 0) {
    r.state = 1;
    r.firstSwap = r.frames;
  } else if (r.state == 1) {
    r.state = 2;
    r.secondSwap = r.frames;
  } else if (r.state == 2) {
    // Three swaps with one car inside the window ask for the cue. With swaps at 0, 1000 and 3500
    // the span is 3500, within 3600, so cue 85 is requested and the record is cleared.
    if (r.frames - r.firstSwap <= kSwapWindow) {
      Cue(commentary, 85);
      r = PlaceSwapRecord{};
    } else {
      // The window moves on: the second swap becomes the first, so the span is next measured from
      // there.
      r.firstSwap = int32_t(r.secondSwap);
      r.state = 1;
    }
  }
}

namespace {

// The place-lost and place-gained watches: started by a change of place,
// judged once the delay has passed.
struct PlaceWatch {
  // These are references into the commentary object, so what StepPlaceWatch writes to its copy of
  // this struct is kept for the next call.
  uint8_t& active;
  be<int32_t>& frames;
  be<int32_t>& car;
};

// A watch has two phases. While off, it tests for a change of place and notes the other car; while
// on, it counts calls and, after the delay, passes the current gap to the verdict once and
// switches off. Changes of place during the count are ignored.
template <typename Starts, typename Verdict>
void StepPlaceWatch(uint32_t commentary, PlaceWatch w, Starts starts, Verdict verdict) {
  RaceCommentary& c = *Object(commentary);
  if (w.active != 0) {
    w.frames = w.frames + 1;
    if (float(int32_t(w.frames)) < ImageFloat(kPlaceWatchDelay)) return;
    const int32_t index = w.car;
    // The index was stored on an earlier call, so it is checked against the current car count
    // before use. If the car is gone, the watch ends without a verdict.
    const uint32_t car = index >= 0 && index < CarArrayCount() ? CarAt(index) : 0;
    if (car != 0) verdict(GetGapToPlayer(commentary, car));
    w.active = 0;
    return;
  }
  const int32_t before = c.snapshots[0].place;
  if (starts(before, Player(0).place)) {
    // The whole car array is allowed here, because the index is just stored and does not address a
    // fixed table.
    const int32_t index = CarArrayIndex(RunningOrderCar(before), CarArrayCount());
    // A car not found leaves the watch off.
    w.active = index >= 0 ? 1 : 0;
    w.car = index >= 0 ? index : 0;
    w.frames = 0;
  } else {
    w.active = 0;
    w.car = 0;
    w.frames = 0;
  }
}

}  // namespace

// A higher place number is a worse position. The cue depends on the gap when the delay is over, so
// a place that is soon won back need not be announced.
void RulePlaceLostWatch(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  StepPlaceWatch(
      commentary, {c.placeLostActive, c.placeLostFrames, c.placeLostCar},
      [](int32_t before, int32_t now) { return before < now; },
      [&](float g) {
        if (g <= ImageFloat(kPlaceLostLimit)) Cue(commentary, 83);
      });
}

// The counterpart of the rule above, with its own set of fields, so both watches can run at the
// same time.
void RulePlaceGainedWatch(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  StepPlaceWatch(
      commentary, {c.placeGainedActive, c.placeGainedFrames, c.placeGainedCar},
      [](int32_t before, int32_t now) { return before > now; },
      [&](float g) {
        if (g >= ImageFloat(kPlaceGainedLimit)) Cue(commentary, 84);
      });
}

void RuleNeighbourEventCue(uint32_t commentary) {
  const uint32_t k = PlayerCar(0);
  if (k == 0 || Car(k).collisionWord == 0) return;
  const uint32_t n = FindNeighbourCar();
  if (n == 0) return;
  // The faster car, by speeds in one unit (a remote neighbour's own is some
  // 270 times larger).
  const int32_t a = PublishedSpeed(Car(k)) > PublishedSpeed(Car(n)) ? 1 : 0;
  const int32_t b = MagnitudeBand(commentary, Car(k).hitStrength);
  if (b < 0) return;
  // The three parts cannot overlap: b adds 0 or 1, the faster car 0 or 2 and the variant 0 or 6.
  // This gives cues 94 to 97 and 100 to 103; a hard hit by the faster player with the variant set
  // is 94 + 1 + 2 + 6 = 103.
  Cue(commentary, 94 + b + 2 * a + 6 * EventVariant(k));
}

void RuleOwnEventCue(uint32_t commentary) {
  const uint32_t k = PlayerCar(0);
  if (k == 0 || Car(k).wallContact.result == 0) return;
  const int32_t b = MagnitudeBand(commentary, Car(k).wallContact.impact);
  if (b < 0) return;
  // These numbers fill the gaps left by the neighbour rule: 98 and 99, or 104 and 105 with the
  // variant set.
  Cue(commentary, 98 + b + 6 * EventVariant(k));
}

void RuleTwoPlayerEventCue(uint32_t commentary) {
  const uint32_t cars[2] = {PlayerCar(0), PlayerCar(1)};
  if (cars[0] == 0 || cars[1] == 0) return;
  if (Car(cars[0]).collisionWord == 0 && Car(cars[1]).collisionWord == 0) return;
  // p is the index of the faster player, with equal speeds giving player 0. His car supplies the
  // hit strength and the variant, and the cue is requested for him.
  const int32_t p = PublishedSpeed(Car(cars[0])) > PublishedSpeed(Car(cars[1])) ? 1 : 0;
  const int32_t b = MagnitudeBand(commentary, Car(cars[p]).hitStrength);
  if (b < 0) return;
  Cue(commentary, 94 + b + 6 * EventVariant(cars[p]), p);
}

// ---- The player car's state, the course zones and the timers ---------------------------

int32_t TestPlayerCarQuad(uint32_t commentary) {
  (void)commentary;
  const uint32_t car = PlayerCar(0);
  if (car == 0) return 0;
  // One wheel value above zero is enough for a result of 1.
  for (uint32_t i = 0; i < 4; ++i) {
    if (Car(car).wheelContact[i] > ImageFloat(kImageZero)) return 1;
  }
  return 0;
}

void RulePlayerCarStateCues(uint32_t commentary, int32_t player) {
  const uint32_t car = PlayerCar(player);
  if (car == 0) return;
  if (S().header.grade != kVariantNoSecond && Car(car).levelMargin > ImageFloat(kImageZero)) {
    Cue(commentary, 156, player);
  }
  const uint32_t latch = kPlayerStateLatches + uint32_t(player);
  const int32_t s = Car(car).pulseStateCopy;
  if (s == 0 || s == 3) {
    const CommentarySnapshot& snap = Object(commentary)->snapshots[player];
    const float sum = Player(player).levels[0] + Player(player).levels[1] +
                      Player(player).levels[2];
    // The sum is compared with the one in the snapshot, so a cue belongs to the call on which a
    // threshold is crossed upwards, not to the time spent above it.
    const float previous = snap.levels[0] + snap.levels[1] + snap.levels[2];
    constexpr struct {
      uint32_t threshold;
      int32_t cue;
    } kSteps[] = {{kCommentaryLimit, 81}, {kFarGap, 80}, {kSumThresholdLow, 79}};
    for (const auto& step : kSteps) {
      const float t = ImageFloat(step.threshold);
      if (t > previous && sum >= t) {
        Cue(commentary, step.cue, player);
        // One call gives one cue. If the thresholds were 3, 2 and 1, a rise from 0.5 to 2.5 would
        // cross the last two but ask for cue 80 alone.
        break;
      }
    }
    // Outside a pulse the latch is opened again, ready for the next one.
    Store<uint8_t>(latch, 0);
    return;
  }
  if (Load<uint8_t>(latch) != 0) return;
  const int32_t c = Car(car).pulseRequest;
  // No request yet: the latch stays open, so the rule looks again on the next call.
  if (c <= 0) return;
  if (TestPlayerCarQuad(commentary) == 1) {
    Cue(commentary, 109, player);
  } else if (c <= 3) {
    // Requests 1, 2 and 3 become cues 72, 73 and 74. A higher value asks for no cue but still
    // closes the latch.
    Cue(commentary, 71 + c, player);
  }
  Store<uint8_t>(latch, 1);
}

// Both ends of a section belong to it, and where sections overlap or touch, the lowest index wins.
// The index is written in either case, -1 when no section matches, which includes a course without
// a section table.
int32_t FindCommentaryZone(uint32_t commentary, uint32_t out_index) {
  (void)commentary;
  const uint32_t sections = CourseSections();
  const int32_t n = sections != 0 ? GetCourseSectionCount(sections) : 0;
  const float d = Player(0).courseDistance;
  for (int32_t i = 0; i < n; ++i) {
    if (float(GetCourseSectionStart(sections, i)) <= d && float(GetCourseSectionEnd(sections, i)) >= d) {
      Store<int32_t>(out_index, i);
      return 1;
    }
  }
  Store<int32_t>(out_index, -1);
  return 0;
}

void RuleZoneTimingCue(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  GuestStackFrame frame;
  const uint32_t found_word = frame.Allocate(4);
  const bool inside = FindCommentaryZone(commentary, found_word) == 1;
  const int32_t found = Load<int32_t>(found_word);
  // The tables give the next zone state from the current one. A clean pass runs 0, 1 on entry, 2
  // while inside, 3 on leaving and then 0. State 4 marks a pass spoiled by contact: it lasts until
  // the player leaves and goes straight to 0, past the timing in state 3.
  constexpr int32_t kInside[5] = {1, 2, 2, 3, 4};
  constexpr int32_t kOutside[5] = {0, 1, 3, 0, 0};
  // The unsigned compare also catches negative values, so a bad stored state restarts at 0 and
  // cannot index outside the tables.
  const int32_t state = uint32_t(int32_t(c.zoneState)) < 5 ? int32_t(c.zoneState) : 0;
  c.zoneState = inside ? kInside[state] : kOutside[state];
  const uint32_t car = PlayerCar(0);
  switch (c.zoneState) {
    case 1:
      c.zoneIndex = found;
      // The lap clock at entry is the base for the time measured in state 3.
      Store<int32_t>(kZoneEntryClock, Player(0).lapClock);
      break;
    case 2:
      if (car != 0 && (Car(car).wallContact.result != 0 || Car(car).collisionWord != 0)) c.zoneState = 4;
      break;
    case 3: {
      const uint32_t sections = CourseSections();
      if (sections == 0) break;
      // The index saved on entry is needed here, since the player has left the section and the
      // search no longer finds it.
      const int32_t z = c.zoneIndex;
      const int32_t w = LevelWord();
      const bool b1 = HasCourseFlagD(sections, z) != 0;
      const bool b2 = HasCourseFlagC(sections, z) != 0;
      // The product is formed in 64 bits so that large limits do not overflow before the division.
      const int64_t q = int64_t(GetCourseSectionValueAOfCurrent(sections, z, w)) * kClockPerSecond / kMillisecondsPerSecond;
      const int64_t r = int64_t(GetCourseSectionValueB(sections, z, w)) * kClockPerSecond / kMillisecondsPerSecond;
      const int64_t t = int64_t(Player(0).lapClock) - Load<int32_t>(kZoneEntryClock);
      // One bit of the new seed chooses between the general cue 108 and the one passed in. The
      // generator advances just when this is called, so passes without a cue do not change the
      // sequence.
      const auto random_of = [&](int32_t lower) { return (StepCommentarySeed(commentary) >> 1) & 1 ? 108 : lower; };
      if (!b1 && b2) {
        if (t < r) Cue(commentary, 108);
      } else if (b1 && !b2) {
        // The limits are tried from q to r. With limits of 2000 and 2500 ms, q is 6000 and r is
        // 7500: a time of 5900 gives cue 107, 6300 gives 106 and 7500 or more gives none.
        if (t < q) {
          Cue(commentary, 107);
        } else if (t < r) {
          Cue(commentary, 106);
        }
      } else if (b1 && b2) {
        if (t < q) {
          Cue(commentary, random_of(107));
        } else if (t < r) {
          Cue(commentary, random_of(106));
        }
      }
      break;
    }
    default:
      break;
  }
}

void RuleCarTableFlagCue(uint32_t commentary) {
  const uint32_t car = PlayerCar(0);
  if (car == 0 || Car(car).jumpEvent != 1) return;
  const uint32_t sections = CourseSections();
  if (sections == 0) return;
  // The car's take-off word serves as the section index. Flag A decides whether there is a cue at
  // all, flag B which one.
  const int32_t k = Car(car).takeOffWord;
  if (HasCourseFlagA(sections, k) != 0) Cue(commentary, HasCourseFlagB(sections, k) != 0 ? 112 : 111);
}

void RuleCarFloatsLowTimerCue(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  const uint32_t car = PlayerCar(0);
  if (car == 0) return;
  const float zero = ImageFloat(kImageZero);
  // Either level above zero restarts the count, so both must stay low without a break.
  if (Car(car).controlLevels[0] > zero || Car(car).controlLevels[1] > zero) {
    c.carFloatsLowFrames = 0;
    return;
  }
  c.carFloatsLowFrames = c.carFloatsLowFrames + 1;
  // The counter is not reset here, so the request is repeated on each further call until a level
  // rises.
  if (c.carFloatsLowFrames >= kCarFloatsLowFrames) Cue(commentary, 147);
}

void RuleLowValueTimerCue(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  const float v = Player(0).speed * ImageFloat(kLowValueScale);
  // A scaled speed exactly at the limit still counts as low.
  if (v > ImageFloat(kLowValueLimit)) {
    c.lowValueFrames = 0;
    return;
  }
  c.lowValueFrames = c.lowValueFrames + 1;
  if (c.lowValueFrames >= kLowValueFrames) Cue(commentary, 148);
}

}  // namespace game
