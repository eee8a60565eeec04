// The remote car's wheel step: the smoothed state handed to the body fields
// the rest of the game reads, the displayed wheels turned and steered, and
// the power unit stepped.

#include <bit>
#include <cmath>

#include "game/car_classes/networked_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/drivetrain.h"
#include "game/car_dynamics/race_car.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

void RemoteCarWheelStep(uint32_t car) {
  RaceCar& c = CarAt(car);
  if (c.recordDecoded == 0) return;
  const RemoteCarConstants& k = *kRemoteCarConstants;
  const float lower = k.smoothingLowerBound, upper = k.smoothingUpperBound;

  // 1 - 3. The frame's displacement; the smoothed pose becomes the body's.
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = float(c.smoothedPosition[i]) - float(c.previousSmoothedPosition[i]);
  c.targetOrientation = c.smoothedOrientation;
  c.orientation = c.smoothedOrientation;
  for (int i = 0; i < 3; ++i) {
    c.smoothedVelocity[i] = d[i];
    c.position[i] = float(c.smoothedPosition[i]);
    c.previousSmoothedPosition[i] = float(c.smoothedPosition[i]);
  }

  // 4, 5. The orientation's angles; spin, velocity and speed from the record.
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16), v = stack.Allocate(16);
  QuaternionToEulerAngles(angles, VK8_CAR_FIELD(car, orientation), kRemoteAngleOrder);
  const float a0 = Load<float>(angles), a1 = Load<float>(angles + 4), a2 = Load<float>(angles + 8);
  for (int i = 0; i < 3; ++i) {
    c.vectorD[i] = float(c.receivedSpin[i]);
    c.velocity[i] = float(c.receivedVelocity[i]);
  }
  const float vx = c.velocity[0], vy = c.velocity[1], vz = c.velocity[2];
  c.scaledSpeed = std::sqrt(vx * vx + vy * vy + vz * vz);

  // 6. The displacement in the car's frame; its z is the forward travel.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(v + 4 * i, float(c.smoothedVelocity[i]));
  RotateVector2D(std::bit_cast<uint32_t>(a0), v + 4, v + 8);
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(-a1)), v + 8, v);
  RotateVector2D(std::bit_cast<uint32_t>(a2), v, v + 4);
  const float forward = Load<float>(v + 8);

  // 7, 8. The direction of travel and the drift angle, folded when backwards.
  const float wx = c.smoothedVelocity[0];
  float wz = c.smoothedVelocity[2];
  if (wz == lower) wz = k.wheelZSubstitute;
  const float mu = ArcTan2(-wx, -wz);
  float sigma = ReduceAngleValue(ReduceAngleValue(mu) - ReduceAngleValue(a1));
  if (double(std::fabs(sigma)) > double(k.foldThreshold)) {
    sigma = float(double(k.foldBase) - double(std::fabs(sigma)));
    if (sigma > lower) sigma = -sigma;
  }
  sigma = ReduceAngleValue(sigma);

  // 9. Wheel set B rolls with the forward travel and steers to the record.
  const float s = -(float(k.wheelSpinFactorB) * (float(k.wheelSpinFactorA) * forward));
  const float received = c.receivedPublishedValue;
  UpdateWheelSpinAndSteer(VK8_CAR_FIELD(car, wheelsB), s, s, lower, received, s, received, s);

  // 10. The shown steering: the received angle, more of the drift angle the
  // older the record.
  float t = float(int32_t(c.remoteRecordAge)) * float(k.ageFactor);
  if (t > upper) t = upper;
  if (t < lower) t = lower;
  const float target = (upper - t) * received + t * sigma;
  c.publishedValue = target;

  // 11. The smoothed steering moves toward it by at most the step limit.
  float smoothed = ReduceAngleValue(c.smoothedSteering);
  const float limit = k.steeringStepLimit;
  if (target > smoothed) {
    smoothed = smoothed + std::fmin(std::fabs(target - smoothed), limit);
  } else {
    smoothed = smoothed - std::fmin(std::fabs(smoothed - target), limit);
  }
  c.smoothedSteering = smoothed;

  // 12. Within the lock.
  const float lock = float(k.lockFactorA) * (float(k.lockFactorB) * float(c.startRecordValue));
  float steer = smoothed;
  if (steer > lock) steer = lock;
  if (steer < -lock) steer = -lock;
  c.publishedValue = steer;

  // 13. The wheels' display angles: the front pair spins and steers, the
  // rear pair only spins.
  for (int w = 0; w < 2; ++w) {
    EulerAngles& e = c.wheelAngles[w];
    e.angle[0] = WrapAngleValue(-float(c.wheelsB.wheels[w].angles.angle[0]));
    e.angle[1] = WrapAngleValue(steer);
    e.angle[2] = WrapAngleValue(lower);
    e.order = 0;
  }
  for (int w = 2; w < 4; ++w) c.wheelAngles[w].angle[0] = WrapAngleValue(-float(c.wheelsB.wheels[w].angles.angle[0]));

  // 14. The power unit from the speeds; its gear and outputs to the car.
  const float drive = k.driveFactor;
  StepRemotePowerUnit(VK8_CAR_FIELD(car, powerUnit), float(c.scaledSpeed) * drive, drive * forward);
  const PowerUnit& p = c.powerUnit;
  c.gearDisplay = int32_t(p.gear);
  c.gearDisplayB = int32_t(uint32_t(int32_t(p.gear)) + 1);
  c.engineSpeedMultiple = float(p.engineSpeed);
  c.engineSpeedMultipleB = p.engineSpeedMultiple;
}

}  // namespace game
