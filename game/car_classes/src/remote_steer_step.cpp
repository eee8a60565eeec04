// The remote car's steer step: the shown heading and position pulled toward
// the received ones, the position moved in sub-steps that the course's walls
// stop.

#include <bit>
#include <cmath>

#include <spdlog/spdlog.h>

#include "game/car_classes/networked_car.h"

#include "remote_internal.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/course/walls.h"
#include "game/math/math.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// The heading of an orientation and its angles (order 4) at `out`.
float HeadingOf(uint32_t quaternion, uint32_t out) {
  QuaternionToEulerAngles(out, quaternion, kRemoteAngleOrder);
  return Load<float>(out + 4);
}

}  // namespace

void RemoteCarSteerStep(uint32_t car) {
  RaceCar& c = CarAt(car);
  if (c.recordDecoded == 0) return;
  const RemoteSmoothingSettings& s = *kRemoteSmoothingSettings;
  if (s.smoothingOn == 0) {
    // Snap: the shown state is the received one.
    for (int i = 0; i < 3; ++i) c.smoothedPosition[i] = c.targetPosition[i];
    c.smoothedOrientation = c.targetOrientation;
    c.orientation = c.targetOrientation;
    return;
  }
  const RemoteCarConstants& k = *kRemoteCarConstants;
  GuestStackFrame stack;
  const uint32_t target = stack.Allocate(16), smoothed = stack.Allocate(16);

  // 1 - 3. The received heading; the course surface vector turned into the
  // frame of the shown heading.
  c.smoothedOrientation = c.targetOrientation;
  const float h = HeadingOf(VK8_CAR_FIELD(car, targetOrientation), target);
  const float shown = HeadingOf(VK8_CAR_FIELD(car, smoothedOrientation), smoothed);
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(-shown)), VK8_CAR_FIELD(car, smoothedSurface[2]),
                 VK8_CAR_FIELD(car, smoothedSurface[0]));

  // 4. The heading filter: the rate pulled by the heading error and by the
  // rate error against the received spin about the vertical axis.
  const float e = ReduceAngleValue(ReduceAngleValue(h) - ReduceAngleValue(c.remoteHeading));
  const float r = ReduceAngleValue(ReduceAngleValue(-float(c.receivedSpin[1])) - ReduceAngleValue(c.remoteHeadingChange));
  const float rate = ReduceAngleValue(float(c.remoteHeadingChange) + float(s.headingGain) * e +
                                      float(s.headingRateGain) * r);
  c.remoteHeadingChange = rate;
  c.remoteHeading = ReduceAngleValue(float(c.remoteHeading) + rate);

  // 5. The shown orientation: the received angles with the smoothed heading.
  Store<float>(target + 4, WrapAngleValue(c.remoteHeading));
  EulerAnglesToQuaternion(VK8_CAR_FIELD(car, smoothedOrientation), target);

  // 6. The velocity filter.
  for (int i = 0; i < 3; ++i) {
    const float w = c.smoothedVelocity[i];
    const float pulled = w + float(s.positionGain) * (float(c.targetPosition[i]) - float(c.smoothedPosition[i]));
    c.smoothedVelocity[i] = pulled - float(s.velocityErrorGain) * (w - float(c.receivedVelocity[i]));
  }

  // 7, 8. The body's heading; the sub-steps.
  const float heading = HeadingOf(VK8_CAR_FIELD(car, orientation), smoothed);
  const float wx = c.smoothedVelocity[0], wy = c.smoothedVelocity[1], wz = c.smoothedVelocity[2];
  const float length = std::sqrt(std::fma(wz, wz, std::fma(wx, wx, wy * wy)));
  const float upper = k.smoothingUpperBound;
  int32_t n = TruncateToWord(length * float(k.subStepDensity) + upper);
  if (n > kMostRemoteSteerSteps) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] remote car steer step: {} sub-steps cut to {} (a velocity beyond the top speed)", n,
                  kMostRemoteSteerSteps);
      }
    }
    n = kMostRemoteSteerSteps;
  }
  const float start[3] = {c.smoothedPosition[0], c.smoothedPosition[1], c.smoothedPosition[2]};
  if (n > 0) {
    const float share = upper / float(n);
    float step[3] = {wx * share, wy * share, wz * share};
    float p[3] = {start[0], start[1], start[2]};
    const float clear = k.smoothingLowerBound;
    for (int32_t i = 0; i < n; ++i) {
      float fix[3];
      if (remote_internal::MeetsWall(car, p, step, heading, clear, fix)) {
        for (int j = 0; j < 3; ++j) step[j] = step[j] + fix[j];
      }
      for (int j = 0; j < 3; ++j) {
        p[j] = p[j] + step[j];
        c.smoothedPosition[j] = p[j];
      }
    }
  }
  // 10. The smoothed velocity is what the position moved this frame.
  for (int i = 0; i < 3; ++i) c.smoothedVelocity[i] = float(c.smoothedPosition[i]) - start[i];
}

}  // namespace game
