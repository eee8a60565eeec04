// The car model's dimensions in the car.

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"

namespace game {

using namespace car_internal;

// Copies the record at `dims` into the car, then replaces the sizes with CarSpec-derived ones when
// the record proves unusable; modelTableFlag and modelKindFlag keep the record's values either
// way. PlaceCarOnCourse builds the wheel geometry from these fields, so they have to be set before
// it runs.
void ApplyCarModelDimensions(uint32_t car, uint32_t dims) {
  RaceCar& c = CarAt(car);
  const CarModelDimensions& d = *GuestRef<CarModelDimensions>(dims);
  const CarConstants& k = Constants();
  c.wheelbase = d.wheelbase;
  c.frontModelMountHeight = float(d.frontMount) * float(k.bodyScale);
  c.rearModelMountHeight = float(d.rearMount) * float(k.bodyScale);
  c.frontTrackAddition = d.frontTrackAddition;
  c.rearTrackAddition = d.rearTrackAddition;
  c.frontMountValue = d.frontMount;
  c.secondRearValue = d.secondRear;
  c.modelTableFlag = d.tableFlag;
  c.modelKindFlag = d.kindFlag;
  // The scaled front height alone decides; the rear one is not tested.
  if (float(c.frontModelMountHeight) < float(k.minimumMountHeight)) {
    // No usable model data: values from the CarSpec's body length and width.
    const CarSpec& spec = SpecOf(c);
    c.frontModelMountHeight = k.fallbackMountHeight;
    c.rearModelMountHeight = k.fallbackMountHeight;
    c.modelDimensionsUsed = 0;
    c.wheelbase = float(spec.geometry.bodyLength) * float(k.fallbackFactor);
    // One width-based value serves both axles; placement adds it to the CarSpec's own track
    // widths.
    const float track = float(spec.geometry.bodyWidth) * float(k.fallbackFactor);
    c.frontTrackAddition = track;
    c.rearTrackAddition = track;
    c.frontMountValue = k.fallbackMountValue;
    c.secondRearValue = k.fallbackMountValue;
  } else {
    c.modelDimensionsUsed = 1;
  }
}

}  // namespace game
