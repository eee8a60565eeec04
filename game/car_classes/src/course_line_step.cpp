// The opponent's course-line rail step: the car moved along its course line
// without the force simulation.

#include <cmath>

#include "game/car_classes/opponent_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "opponent_internal.h"

namespace game {

using namespace opponent_internal;

namespace {

// Body offsets of the copies the step keeps of the velocities.
constexpr uint32_t kPreviousLocalVelocity = 0x104;
constexpr uint32_t kPreviousWorldVelocity = 0x110;

void CopyWords(uint32_t to, uint32_t from, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) Store<uint32_t>(to + 4 * i, Load<uint32_t>(from + 4 * i));
}

}  // namespace

void FollowCourseLine(uint32_t car, float a, float b, float c) {
  RaceCar& r = CarAt(car);
  if (Settling(r)) return;
  const OpponentConstants& k = Opp();
  const float zero = CarK().zero, unit = CarK().unit;
  CarBody& body = r.body;
  CourseTracker& t = r.tracker;
  const uint32_t bodyAddress = VK8_CAR_FIELD(car, body);
  const uint32_t path = CoursePathAddress();

  // 2. The previous state.
  t.startDistance = t.courseDistance;
  t.startHeight = t.height;
  CopyWords(bodyAddress + kPreviousLocalVelocity, VK8_CAR_FIELD(car, body.localVelocity), 3);
  CopyWords(bodyAddress + kPreviousWorldVelocity, VK8_CAR_FIELD(car, body.worldVelocity), 3);
  CopyWords(VK8_CAR_FIELD(car, body.previousPosition), VK8_CAR_FIELD(car, body.position), 3);
  CopyWords(VK8_CAR_FIELD(car, body.secondAngles), VK8_CAR_FIELD(car, body.angles), 4);

  // 3 - 5. The step, the new course position and its point.
  const float step = std::fma(float(r.timeScale), b, c) * a;
  const float p = WrapPathPosition(path, float(t.courseDistance) + step);
  const int32_t index = TruncateToWord(p);
  body.previousCourseIndex = body.courseIndex;
  body.courseIndex = index;

  // 6 - 8. The line's point at the new position.
  const float lateral = LineOffset(r, index);
  const float angle = float(k.lineAngleScale) * float(-int32_t(LineHeadingCode(r, index)));
  t.heading = angle;
  GuestStackFrame stack;
  const uint32_t point = stack.Allocate(12);
  InterpolatePathValue(path, lateral, p, point, point + 4, point + 8, int32_t(r.lineBits) & 1);
  const float x = Load<float>(point), y = Load<float>(point + 4), z = Load<float>(point + 8);
  t.height = y;
  t.courseDistance = p;
  t.lateral = lateral;
  const float s = k.lineBodyScale;
  body.position[0] = s * x;
  body.position[1] = s * -y;
  body.position[2] = s * -z;
  body.angles.angle[1] = WrapAngleValue(angle);

  // 9. Straight ahead at the step's speed.
  const float v = k.lineVelocityScale;
  body.localVelocity[0] = zero * v;
  body.localVelocity[1] = zero * v;
  body.localVelocity[2] = v * step;

  // 10. The drive yaw from the heading, with the extra yaw term spent.
  OpponentDriveState& d = body.drive;
  float yaw = WrapAngleValue(float(body.angles.angle[1]) + float(k.headingOffset));
  d.headingReference = yaw;
  d.headingReference = FoldOnce(yaw);
  d.headingReference = float(d.headingBias) + float(d.headingReference);
  d.headingBias = zero;
  d.biasActive = 0;

  // 11. The orientation matrix from the angles, the position its last row.
  RowMatrix3 identity;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) identity.m[row][col] = row == col ? unit : zero;
  }
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) body.frame[row][col] = identity.m[row][col];
  }
  for (int col = 0; col < 3; ++col) body.frame[3][col] = zero;
  const uint32_t m = stack.Allocate(48);
  *GuestRef<RowMatrix3>(m) = identity;
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[2])), 0, 1);
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[0])), 1, 2);
  RotateMatrixInPlane(m, WrapAngleValue(-float(body.angles.angle[1])), 2, 0);
  CopyWords(VK8_CAR_FIELD(car, body.frame), m, 12);
  for (int col = 0; col < 3; ++col) body.frame[3][col] = body.position[col];

  // 12, 13. The world velocity from the move, and the speed.
  for (int i = 0; i < 3; ++i) {
    body.worldVelocity[i] = (float(body.position[i]) - float(body.previousPosition[i])) * float(k.lineStepRate);
  }
  const float vx = body.worldVelocity[0], vy = body.worldVelocity[1], vz = body.worldVelocity[2];
  float q = vy * vy;
  q = std::fma(vx, vx, q);
  q = std::fma(vz, vz, q);
  body.speed = float(std::sqrt(double(q)));
}

}  // namespace game
