// The stand-ins for the image's constants of the car's derived state.

#include "game/car_dynamics/derived_state.h"
#include "game/course/course_data.h"

namespace game {

void WriteCarStateConstants() {
  CarStateConstants& d = *kCarStateConstants;
  // Received levels are 0 to 1 (the controls' seven steps).
  d.controlThreshold = 0.5f;
  // A step is a sixtieth of a second.
  d.displacementRate = 60.0f;
  // The inverse of the state publication's velocity scale, so that a car's
  // published speed comes back as its speed.
  d.speedUnit = 1.0f / kPublishedVelocityScale;
  // Radians of heading per step.
  d.lowerYawThreshold = -0.005f;
  d.upperYawThreshold = 0.005f;
  d.brakeRise = 0.25f;
  d.brakeFall = 0.25f;
  // A full steering byte (128) gives the drivetrain's gain as the limit.
  d.steerScale = 1.0f / 128.0f;
  d.steerDecay = 0.5f;
  // Grid units.
  d.subStepDistance = 0.5f;
  d.flatNormalLimit = 0.999f;
  d.normalOffset = 1.0f;
  d.alongWallFactor = 0.75f;
  d.reboundSpeed = 1.0f;
  // The display record's velocity: the published velocity at the grid step.
  d.displayVelocityScale = kStandInGridStep;
  d.brakeFallFloor = kStandInGridStep;
}

}  // namespace game
