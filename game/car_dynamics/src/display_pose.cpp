// The display state of a car: the wheel poses from the motion state, and the
// CarDisplayRecord the race scene reads once per frame, in world units.

#include <bit>

#include "car_internal.h"
#include "game/car_classes/published_motion.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/derived_state.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

constexpr uint8_t kDisplayMarker = 0xFF;
// The word table that pulse kind k (1 to 3) reads at +4k: the CarSpec's phase-2
// limits.
constexpr uint32_t kPulseLimitTable = 0xF80;
// Kinds start at 1, so the base sits one word before the first limit: kind 1 reads 0xF80 + 4 =
// 0xF84. If the field moves in RaceCar, this stops the build instead of letting the display read
// another word.
static_assert(offsetof(RaceCar, specPulse.pulsePhase2Limits) == kPulseLimitTable + 4);

// The two kinds whose wheel poses UpdateWheelDisplayPoses leaves as they are.
bool IsOnlineCar(int32_t kind) { return kind == kRemoteNetworkCarKind || kind == kLocalNetworkCarKind; }

// Axle heights: wheels 0 and 1 on the front one, 2 and 3 on the rear.
float AxleHeight(const RaceCar& c, int wheel) { return wheel < 2 ? c.frontMountHeight : c.rearMountHeight; }

// Higher bits are dropped, not clamped: 256 gives 0 and -1 gives 255.
uint8_t LowByte(int32_t word) { return uint8_t(uint32_t(word) & 0xFF); }

}  // namespace

uint32_t IsLookingBack(uint32_t) { return 0; }

// BuildCarDisplayPose reads the wheel positions and angles written here, so a record built before
// this runs shows the previous wheel poses.
void UpdateWheelDisplayPoses(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarConstants& k = Constants();
  GuestStackFrame stack;

  // 1. The world matrix of the motion state.
  const uint32_t matrix = stack.Allocate(64);
  QuaternionToMatrix(matrix, VK8_CAR_FIELD(car, orientation));
  // The display offset enters here along the world axes. Each wheel point below adds it again
  // before the transform, where it turns with the car.
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(matrix + 48 + 4 * i, float(c.position[i]) + float(c.displayOffset[i]));
  }

  // 2. The wheels of cars the simulation drives.
  if (!IsOnlineCar(c.kind)) {
    // Only the height changes; x and z of both position sets keep their values.
    for (int i = 0; i < 4; ++i) {
      const float height = AxleHeight(c, i) + float(c.wheelHeights[i]);
      c.wheelPositions[i][1] = height;
      c.wheelPositionsB[i][1] = height;
    }
    const float zero = WrapAngleValue(k.zero);
    const float steer = WrapAngleValue(c.publishedValue);
    for (int i = 0; i < 4; ++i) {
      const float spin = WrapAngleValue(-float(c.wheelsA.wheels[i].angles.angle[0]));
      c.wheelAngles[i].angle[0] = spin;
      // The front wheels take steering and a zero third angle. The rear wheels get spin alone and
      // keep their other angles and order.
      if (i < 2) {
        c.wheelAngles[i].angle[1] = steer;
        c.wheelAngles[i].angle[2] = zero;
        c.wheelAngles[i].order = 0;
      }
    }
    c.wheelAnglesB[0].angle[1] = steer;
    c.wheelAnglesB[1].angle[1] = steer;
    const uint32_t point = stack.Allocate(16);
    for (int i = 0; i < 4; ++i) {
      // The copy must come before the transform below overwrites the position, or the previous and
      // current points would be equal.
      for (int j = 0; j < 3; ++j) c.wheelPreviousWorldPositions[i][j] = c.wheelWorldPositions[i][j];
      for (uint32_t j = 0; j < 3; ++j) {
        Store<float>(point + 4 * j, float(c.wheelPositions[i][j]) + float(c.displayOffset[j]));
      }
      // Takes the mount height off again, leaving the wheel's own height plus the offset. With
      // mount 0.5, wheel height 0.1 and no offset, the pose keeps 0.6 but 0.1 is transformed.
      Store<float>(point + 4, Load<float>(point + 4) - AxleHeight(c, i));
      TransformPoint3x4(VK8_CAR_FIELD(car, wheelWorldPositions) + 12 * uint32_t(i), matrix, point);
    }
  }

  // 3. The seat offset along the car's up axis.
  const float bias = c.meanMountHeight;
  // Runs for online cars too. The row at +16 is pure rotation, so the car's position does not
  // enter.
  for (uint32_t j = 0; j < 3; ++j) c.seatOffset[j] = Load<float>(matrix + 16 + 4 * j) * bias;
}

// Positions and course points are multiplied by the body scale; normals, angles and the course
// position go over unscaled.
void BuildCarDisplayPose(uint32_t car, uint32_t record, uint8_t flag) {
  const RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  const CourseTracker& t = c.tracker;
  const CarConstants& k = Constants();
  const CarStateConstants& d = *kCarStateConstants;
  const float q = k.bodyScale, s = d.displayVelocityScale, zero = k.zero;
  CarDisplayRecord& r = *GuestRef<CarDisplayRecord>(record);
  GuestStackFrame stack;

  // 1, 2. Position, velocity and the angles of the motion state; the
  // velocity in the published unit, whatever drives the car.
  const PublishedVelocity v(c);
  const uint32_t rows = stack.Allocate(64), identity = stack.Allocate(64), angles = stack.Allocate(16);
  QuaternionToMatrix(rows, VK8_CAR_FIELD(car, orientation));
  SetIdentity(*GuestRef<RowMatrix3>(identity), zero, k.unit);
  // The identity leaves the rotation unchanged, so the angles taken next are those of the
  // orientation.
  MultiplyMatrix3x3(rows, rows, identity);
  MatrixToEulerAngles(angles, rows, kCarAngleOrder);
  for (uint32_t i = 0; i < 3; ++i) {
    r.position[i] = float(c.position[i]) * q;
    r.angles[i] = Load<float>(angles + 4 * i);
    r.velocity[i] = v.v[i] * s;
  }

  // 3. The attitude of the course surface under the car.
  const uint32_t normal = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(normal + 4 * i, t.normal[i]);
  const float heading = WrapAngleValue(t.heading);
  // Turning the normal back by the heading splits the slope into a part along the course (z) and
  // one across it (x). A level surface, normal (0, 1, 0), gives zero for both angles below.
  RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(-float(t.heading))), normal + 8, normal);
  const float nx = Load<float>(normal), ny = Load<float>(normal + 4), nz = Load<float>(normal + 8);
  r.courseAttitude[0] = WrapAngleValue(ArcTan2(nz, ny));
  r.courseAttitude[1] = heading;
  r.courseAttitude[2] = WrapAngleValue(-ArcTan2(nx, ny));

  // 4. The rest as the record's table gives it.
  r.flag = flag;
  // States 1 and 2 are the running phases in RunCarPulse; idle and cool-down show 0. The test uses
  // the copied state, while the value shown is the current request.
  const bool pulseShown = (c.pulseStateCopy == 1 || c.pulseStateCopy == 2) && c.pulseCopyHold == 0;
  r.pulseRequest = pulseShown ? LowByte(c.pulseRequest) : 0;
  r.word1778 = LowByte(c.words1774[1]);
  r.zoneSwitch = LowByte(c.zoneSwitch);
  // A latch of 1, as UpdateCourseZones sets it in a latch zone, does not count as airborne. The
  // word is read as signed, so 0xFFFF is -1 and gives 0.
  r.airborne = int16_t(uint16_t(body.zoneLatch)) > 1 ? 1 : 0;
  r.overRev = c.modelTableFlag != 0 ? LowByte(c.overRevCopy) : 0;
  r.stale = LowByte(c.staleWord);
  r.marker = kDisplayMarker;
  r.rearCount = c.modelKindFlag != 0 ? float(c.rearCount) : zero;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.wheelVectors[i][j] = float(c.wheelPositions[i][j]) * q;
      r.wheelAngles[i][j] = c.wheelAngles[i].angle[j];
    }
  }
  r.forwardSpeed[0] = c.scaledForward;
  r.forwardSpeed[1] = c.scaledForward;
  r.baseFactors[0] = c.baseFactors[0];
  r.baseFactors[1] = c.baseFactors[1];
  r.brakeDisplay[0] = c.baseValues[0];
  r.brakeDisplay[1] = c.baseValues[1];
  for (int i = 0; i < 4; ++i) {
    r.wheelDisplay[i] = c.wheelContactB[i];
    r.springFractions[i] = c.springFractions[i];
    r.wheelWords[i] = uint32_t(int32_t(t.cornerSection[i]));
  }
  r.speedScaled = body.speedScaled;
  r.engineSpeed = c.publishedEngineMultiple;
  r.throttle = c.controlLevels[0];
  int32_t left = 0;
  // Kind 0 has no limit, and its index would read the word before the table.
  if (c.pulseKind != 0) {
    const int32_t total = Load<int32_t>(car + kPulseLimitTable + 4 * uint32_t(int32_t(c.pulseKind)));
    // The counter runs on through phases 1 and 2, so the limit counts from the pulse's start:
    // limit 40 at counter 12 leaves 28. Phase 2 ends at counter 41, where -1 becomes 0. During
    // cool-down the kind and counter stay, so the value holds until both are cleared.
    left = int32_t(uint32_t(total) - uint32_t(int32_t(c.pulseCounter)));
    if (left < 0) left = 0;
  }
  r.pulseLeft = left;
  r.courseHeight = float(t.height) * q;
  r.zero = zero;
  r.coursePoint[0] = float(t.x) * q;
  r.coursePoint[1] = float(t.height) * q;
  r.coursePoint[2] = float(t.z) * q;
  for (int i = 0; i < 3; ++i) r.courseNormal[i] = t.normal[i];
  r.coursePosition = t.courseDistance;
  for (int i = 0; i < 4; ++i) {
    r.wheelCoursePoints[i][0] = float(t.cornerX[i]) * q;
    r.wheelCoursePoints[i][1] = float(t.cornerHeight[i]) * q;
    r.wheelCoursePoints[i][2] = float(t.cornerZ[i]) * q;
  }
}

}  // namespace game
