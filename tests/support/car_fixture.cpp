#include "car_fixture.h"

#include <cmath>
#include <cstring>

#include "game/course/course_data.h"
#include "game/course/walls.h"

namespace vk8test {

void WriteFixtureCarSpec(game::CarSpec& s, float scale) {
  s.driveFlags = 1;
  s.mass = kFixtureCarMass;
  // Pulse table and levels.
  s.pulse.pulseStart = 1;
  s.pulse.pulsePhase1Length = 4;
  const float peaks[3] = {3, 5, 9};
  for (int k = 0; k < 3; ++k) {
    s.pulse.pulsePeaks[k] = peaks[k];
    s.pulse.pulsePhase2Limits[k] = 10 * (k + 1);
    s.pulse.pulsePhase3Lengths[k] = 5 + k;
    s.pulse.pulseTableTail[k] = 100 + k;
  }
  s.pulse.startLevelBase = 0.25f;
  s.pulse.levelValue = 7;
  s.pulse.bandUpper = 3;
  s.pulse.bandLower = 1;
  s.pulse.levelValueB = 8;
  s.pulse.bandMiddle = 2;
  s.pulse.levelValueC = 9;
  s.pulse.levelValueD = 10;
  // Geometry block.
  game::CarGeometryBlock& g = s.geometry;
  g.bodyLength = 3;
  g.bodyWidth = 1.5f;
  g.bodyHeight = 1;
  g.referenceHeightRatio = 0.5f;
  g.frontMountAddition = 0.5f;
  g.rearMountAddition = 0.25f;
  g.frontTrack = 1.75f;
  g.rearTrack = 1.5f;
  g.axleFraction = 0.5f;
  for (int i = 0; i < 4; ++i) g.further[i] = float(i + 1);
  g.frontSpringRate = 2;
  g.rearSpringRate = 4;
  g.frontTravel = 0.25f;
  g.rearTravel = 0.5f;
  g.frontWheelHeightAddition = 0.125f;
  g.rearWheelHeightAddition = 0.25f;
  for (game::be<float>* v : {&g.bodyLength, &g.bodyWidth, &g.bodyHeight, &g.frontMountAddition, &g.rearMountAddition,
                             &g.frontTrack, &g.rearTrack, &g.frontTravel, &g.rearTravel, &g.frontWheelHeightAddition,
                             &g.rearWheelHeightAddition}) {
    *v = float(*v) * scale;
  }
}

void WriteFixturePowerBlock(game::PowerBlock& b) {
  b.curve[0] = 999;
  for (int i = 1; i <= 20; ++i) b.curve[i] = float(10 * i);
  const float ratios[8] = {3.5f, 2.5f, 1.75f, 1.25f, 1.125f, 1.0625f, 1.03125f, 0.96875f};
  for (int g = 0; g < 8; ++g) b.gearRatios[g] = ratios[g];
  b.finalRatio = 3;
  b.gearCount = 4;
  b.revLimitFraction = 0.95f;
  b.idleSpeed = 0.15f;
  b.speedMultiplier = 8000;
  b.engineInertia = 2;
  b.engineBrake = 0.5f;
  for (int g = 0; g < 7; ++g) b.upShiftSpeeds[g] = g == 6 ? 0.9f : 0.85f;
  b.downShiftSpeed = 0.4f;
}

void WriteFixtureDrivetrainBlock(game::DrivetrainBlock& d) {
  d.topSpeed = 180;
  d.baseFactor = 0.5f;
  d.driveDivisor = 1;
  d.inverseValue = 1;
  // A positive scale keeps the load ratios within -1..1 (0 would make them
  // 0 / 0).
  d.loadReference = 2;
  d.factorSlope = 0;
  d.converted = 0;
}

void WriteFixtureDrivingCar(game::CarSpecEntry& entry) {
  game::CarSpec& s = entry.spec;
  s.geometry.frontSpringRate = 0.1f;
  s.geometry.rearSpringRate = 0.1f;
  s.geometry.frontTravel = 0.5f * game::kStandInGridScale;
  s.geometry.rearTravel = 0.5f * game::kStandInGridScale;
  // The chase camera's offset terms: 2 up (on the body's height) and 5
  // behind.
  s.geometry.further[2] = 2.0f * game::kStandInGridScale;
  s.geometry.further[3] = 5.0f * game::kStandInGridScale;
  s.dampingRising = 2;
  s.dampingFalling = 2;
  for (int g = 0; g < 8; ++g) s.power.gearRatios[g] = 0.5f * float(s.power.gearRatios[g]);
  for (int i = 1; i <= 20; ++i) s.power.curve[i] = 16 * float(s.power.curve[i]);
  s.power.brakeStrength = 60;
  // The grip values at the head of the entry.
  entry.peakGrip = 0.2f;
  entry.driftReference = 0.15f;
  entry.gripLimit = 1.0f;
  // A car that recovers from its slides: steering toward the drift takes
  // its yaw back, and throttle takes yaw off while the car turns away from
  // its travel. Its slides leave its travel to the grip (no turn toward
  // the course ahead).
  entry.slideGain = 0.0f;
  entry.slideBlend = 0.0f;
  entry.slideSteerGain = 1.0f;
  s.throttleYawGain = -0.5f;
}

void WriteFixtureContactShapes(uint8_t* geometry, float scale) {
  const float half[2][2] = {{1, 2}, {0.75f, 1.5f}};
  const float signs[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (uint32_t shape = 0; shape < 2; ++shape) {
    auto& g = *reinterpret_cast<game::CarContactShape*>(geometry + game::kCarGeometryShapeSpacing * shape);
    g.cornerCount = 4;
    // The box's bounding radius: the wall solve's broad phase looks no
    // farther than it from the move for walls the corners may cross.
    g.radius = std::hypot(half[shape][0], half[shape][1]) * scale;
    for (int k = 0; k < 4; ++k) {
      g.corners[k][0] = signs[k][0] * half[shape][0] * scale;
      g.corners[k][1] = signs[k][1] * half[shape][1] * scale;
    }
  }
}

namespace {

// Outline `shape` of a pair record: a box of half sizes (hx, hz) with its
// corners in outline order (clockwise, x to the right, z ahead: front
// right, back right, back left, front left) and bounding radius r, all
// times `scale`.
void WriteBoxOutline(uint8_t* geometry, uint32_t shape, float hx, float hz, float r, float scale) {
  const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  auto& g = *reinterpret_cast<game::CarContactShape*>(geometry + game::kCarGeometryShapeSpacing * shape);
  g.cornerCount = 4;
  g.radius = r * scale;
  for (int k = 0; k < 4; ++k) {
    g.corners[k][0] = signs[k][0] * hx * scale;
    g.corners[k][1] = signs[k][1] * hz * scale;
  }
}

}  // namespace

void WriteFixtureOutlinePair(uint8_t* geometry, float scale) {
  WriteBoxOutline(geometry, 0, 1, 2, 2.2360680f, scale);
  WriteBoxOutline(geometry, 1, 0.75f, 1.5f, 2, scale);
}

void WriteBodyOutlinePair(uint8_t* geometry, float scale) {
  // The fixture car's body, 1.5 wide and 3 long, for both outlines.
  const float hx = 0.75f, hz = 1.5f;
  const float r = std::sqrt(hx * hx + hz * hz);
  for (uint32_t shape = 0; shape < 2; ++shape) WriteBoxOutline(geometry, shape, hx, hz, r, scale);
}

void WriteFixtureModelDimensions(game::CarModelDimensions& d, float scale) {
  d.wheelbase = 2 * scale;
  d.frontTrackAddition = 0.25f * scale;
  d.rearTrackAddition = 0.5f * scale;
  d.frontMount = 0.25f * scale;
  d.unscaledValue = 99;
  d.rearMount = 0.375f * scale;
  d.secondRear = 0.75f;
  d.tableFlag = 1;
  d.kindFlag = 1;
}

std::vector<uint8_t> FixtureDrivingCarSpecEntry() {
  std::vector<uint8_t> bytes(sizeof(game::CarSpecEntry), 0);
  auto& entry = *reinterpret_cast<game::CarSpecEntry*>(bytes.data());
  WriteFixtureCarSpec(entry.spec, game::kStandInGridScale);
  WriteFixtureDrivetrainBlock(entry.spec.drivetrain);
  WriteFixturePowerBlock(entry.spec.power);
  WriteFixtureDrivingCar(entry);
  return bytes;
}

}  // namespace vk8test
