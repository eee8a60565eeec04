// The opponent's lane choice: where across the road to drive ten course
// points ahead, among its racing line, its position, the lines of the two
// nearest cars ahead and behind and the gaps between them and the road
// edges.

#include <cmath>

#include "game/car_classes/opponent_car.h"
#include "game/course/path_object.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

constexpr int32_t kLaneAheadPoints = 10;
constexpr int32_t kNeighbourSlots = 2;
// A neighbour's option code: slot + 2 ahead, slot + 4 behind, 12 more for a
// car whose body word +0x140 is 0.
constexpr int32_t kAheadCode = 2, kBehindCode = 4, kOtherKindCode = 12;
constexpr int32_t kRacingLineCode = 0, kPositionCode = 1, kLowerGapCode = 6, kUpperGapCode = 7, kGapCode = 8;
constexpr int32_t kSortedOptions = 5;

float Squared(float x) { return x * x; }

void Put(LaneOption& option, int32_t code, float value) {
  option.code = code;
  option.value = value;
}

// The window pair of the constants.
bool Inside(LaneWindow w, float d) {
  const OpponentConstants& k = Opp();
  return float(k.windows[w][0]) < d && d < float(k.windows[w][1]);
}

}  // namespace

void UpdateLaneChoice(uint32_t car) {
  RaceCar& c = CarAt(car);
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  const uint32_t path = CoursePathAddress();
  GuestStackFrame stack;
  const uint32_t address = stack.Allocate(sizeof(LaneChoiceInput));
  LaneChoiceInput& in = *GuestRef<LaneChoiceInput>(address);

  // 1. The input cleared.
  for (int32_t j = 0; j < kLaneNeighbours; ++j) {
    in.codes[j] = -1;
    in.gaps[j] = k.unsetValue;
    in.laterals[j] = k.unsetValue;
  }
  in.courseDistance = zero;
  in.racingLine = zero;
  in.lateral = zero;
  in.lowerEdge = zero;
  in.upperEdge = zero;
  in.target = zero;
  in.curveFlag = 0;
  in.filterAhead = 0;
  in.offLine = 0;
  in.unused76 = 0;

  // 2. The two nearest cars ahead, then behind.
  const CarBody& own = c.body;
  for (int32_t e = 0; e < kLaneNeighbours; ++e) {
    const bool ahead = e < kNeighbourSlots;
    const int32_t slot = e % kNeighbourSlots;
    const uint32_t other = ahead ? uint32_t(own.aheadCars[slot]) : uint32_t(own.behindCars[slot]);
    if (other == 0) continue;
    const CarBody& u = *GuestRef<CarBody>(other);
    const float before = std::sqrt(Squared(float(own.previousPosition[0]) - float(u.previousPosition[0])) +
                                   Squared(float(own.previousPosition[2]) - float(u.previousPosition[2])));
    const float now =
        std::sqrt(Squared(float(own.position[0]) - float(u.position[0])) + Squared(float(own.position[2]) - float(u.position[2])));
    float f = unit;
    if (before != zero) {
      f = (now / before - unit) * float(k.closingGain) + unit;
      if (f > float(k.closingUpper)) {
        f = k.closingUpper;
      } else if (f < float(k.closingLower)) {
        f = k.closingLower;
      }
    }
    const float gap = ahead ? float(own.aheadGaps[slot]) : float(own.behindGaps[slot]);
    in.gaps[e] = (f * gap) * float(k.widthScale);
    in.codes[e] = slot + (ahead ? kAheadCode : kBehindCode) + (u.opponentKind == 0 ? kOtherKindCode : 0);
    in.laterals[e] = u.lateralScaled;
  }

  // 3 - 8. The course ten points ahead.
  in.courseDistance = c.tracker.courseDistance;
  int32_t ahead = WrapPathPointIndex(path, int32_t(uint32_t(int32_t(own.courseIndex)) + uint32_t(kLaneAheadPoints)));
  in.lateral = own.lateralScaled;
  in.racingLine = float(k.lineScale) * LineOffset(c, ahead);
  const OpponentDriveState& d = DriveOf(c);
  if (std::fabs(float(d.negativeTurn) - float(d.positiveTurn)) > unit) in.curveFlag = 1;
  {
    const uint32_t widths = stack.Allocate(4);
    GetPathPointAttributes(path, ahead, widths, widths + 2);
    in.lowerEdge = float(k.lowerEdgeScale) * float(Load<int16_t>(widths));
    in.upperEdge = float(Load<int16_t>(widths + 2)) * float(k.widthScale);
  }
  in.filterAhead = c.profile.countdown;

  // 9. A decision sets the lane target and the frame.
  const uint32_t state = VK8_CAR_FIELD(car, laneChoice);
  if (RunLaneDecision(state, address) != 0) {
    int32_t mode = 0;
    if (in.offLine != 0) {
      ahead = WrapPathPointIndex(path, int32_t(uint32_t(int32_t(own.courseIndex)) + uint32_t(kLaneAheadPoints)));
      c.body.drive.laneTarget = CallSlotFor<float>(car, kOpponentSlotMetresToCourse, ahead, float(in.target));
      mode = 1;
    }
    CallSlotFor<void>(car, kOpponentSlotStartShift, mode);
  }

  // 10. The pace factor, every frame.
  c.ownSpeedFactor = StepOpponentPace(VK8_CAR_FIELD(car, profile));
}

int32_t RunLaneDecision(uint32_t state, uint32_t input) {
  LaneChoiceState& s = *GuestRef<LaneChoiceState>(state);
  LaneChoiceInput& in = *GuestRef<LaneChoiceInput>(input);
  s.decisionTimer = float(s.decisionTimer) - float(Opp().frameStep);
  const int32_t choice = ChooseLaneOption(state, input);
  if (!(float(s.decisionTimer) < float(CarK().zero))) return 0;
  s.chosen = choice;
  s.decisionTimer = CarK().unit;
  if (s.options[choice].code == kRacingLineCode) {
    in.offLine = 0;
    in.target = in.racingLine;
  } else {
    in.offLine = 1;
    in.target = s.options[choice].value;
  }
  return 1;
}

int32_t ChooseLaneOption(uint32_t state, uint32_t input) {
  LaneChoiceState& s = *GuestRef<LaneChoiceState>(state);
  const LaneChoiceInput& in = *GuestRef<LaneChoiceInput>(input);
  const OpponentConstants& k = Opp();
  LaneOption* o = s.options;

  // 1, 2. The options emptied; the road edges smoothed (a narrowing road
  // is taken at once, a widening one gradually).
  for (int32_t e = 0; e < kLaneOptions; ++e) {
    o[e].code = -1;
    o[e].value = k.unsetValue;
  }
  if (float(s.upperEdge) > float(in.upperEdge)) {
    s.upperEdge = in.upperEdge;
  } else {
    s.upperEdge = float(s.upperEdge) + (float(in.upperEdge) - float(s.upperEdge)) * float(k.edgeSmoothingRate);
  }
  if (float(s.lowerEdge) < float(in.lowerEdge)) {
    s.lowerEdge = in.lowerEdge;
  } else {
    s.lowerEdge = float(s.lowerEdge) + (float(in.lowerEdge) - float(s.lowerEdge)) * float(k.edgeSmoothingRate);
  }

  // 3, 4. The racing line, the position and the neighbours sorted with it.
  Put(o[0], kRacingLineCode, in.racingLine);
  Put(o[1], kPositionCode, in.lateral);
  int32_t n = 0;
  for (int32_t j = 0; j < kLaneNeighbours; ++j) {
    if (in.codes[j] < 0) continue;
    ++n;
    const int32_t code = in.codes[j];
    const float lateral = in.laterals[j];
    for (int32_t f = 1; f <= kSortedOptions; ++f) {
      if (o[f].code < 0) {
        Put(o[f], code, lateral);
        break;
      }
      if (float(o[f].value) > lateral) {
        for (int32_t g = kSortedOptions; g > f; --g) o[g] = o[g - 1];
        Put(o[f], code, lateral);
        break;
      }
    }
  }

  // 5 - 7. The gaps: below the lowest, between neighbours, above the
  // highest.
  const float half = k.halfFactor;
  Put(o[n + 2], kLowerGapCode, half * (float(s.lowerEdge) + float(o[1].value)));
  for (int32_t t = 0; t < n; ++t) Put(o[n + 3 + t], kGapCode + t, half * (float(o[t + 1].value) + float(o[t + 2].value)));
  Put(o[2 * n + 3], kUpperGapCode, half * (float(o[n + 1].value) + float(s.upperEdge)));

  // 8. Every option inside the road band, narrowed or shifted on the
  // windows of some courses.
  const float margin = s.margin, d = in.courseDistance;
  const int32_t key = s.courseKey;
  float lower, upper;
  if (key == 18 && Inside(kWindowKey18, d)) {
    lower = (margin - float(s.upperEdge)) + float(CarK().unit);
    upper = float(s.upperEdge) - margin;
  } else if ((key == 2 && Inside(kWindowKey2, d)) || ((key == 3 || key == 5) && Inside(kWindowKey3, d)) ||
             (key == 4 && Inside(kWindowKey4, d))) {
    lower = (float(s.lowerEdge) + margin) + float(k.windowNarrowing);
    upper = (float(s.upperEdge) - float(k.windowNarrowing)) - margin;
  } else {
    lower = float(s.lowerEdge) + margin;
    upper = float(s.upperEdge) - margin;
  }
  for (int32_t e = 0; e <= 2 * n + 3; ++e) {
    float v = o[e].value;
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    o[e].value = v;
  }

  // 9. The best score; a tie keeps the lower index.
  float best = k.initialBestScore;
  int32_t choice = 0;
  for (int32_t e = 0; e < kLaneOptions; ++e) {
    if (o[e].code < 0) continue;
    const float score = ScoreCandidate(state, input, e);
    if (score > best) {
      best = score;
      choice = e;
    }
  }

  // 10. On the racing-line windows the racing line.
  const bool line = (key == 8 && Inside(kWindow8a, d)) || (key == 19 && Inside(kWindow19a, d)) ||
                    (key == 20 && (Inside(kWindow20a, d) || Inside(kWindow20b, d))) ||
                    (key == 21 && Inside(kWindow21a, d)) ||
                    (key == 22 && (d < float(k.windows[kWindow22a][0]) || Inside(kWindow22b, d))) ||
                    (key == 23 && (Inside(kWindow23a, d) || Inside(kWindow23b, d)));
  return line ? 0 : choice;
}

}  // namespace game
