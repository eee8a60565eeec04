// The car model's dimensions in the car, and the fallback from the CarSpec.
#include <cmath>
#include <limits>
#include <string>

#include "car_test.h"

namespace cartest {
namespace {

// Runs ApplyCarModelDimensions on car 0 and checks its two outcomes: the model's values taken
// over, with both mount heights scaled by the body, or values worked out from the car's own spec.
// The fixture sets up the car, and each test then edits the shared guest record behind Dims()
// before applying it. One test covers the plain copy; the other moves the front mount around the
// minimum to pin down where the choice flips.
class ModelDimensions : public CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    WriteCarRecords();
    SetUpCar(0, 1, 0);
  }
  static game::CarModelDimensions& Dims() { return *game::GuestRef<game::CarModelDimensions>(kDims); }
};

TEST_F(ModelDimensions, TheModelsValuesReachTheCarWithTheMountsScaled) {
  Dims().tableFlag = 0;
  Dims().kindFlag = 1;
  // Starts at neither 0 nor 1, so the 1 expected below has to come from the call.
  C(0).modelDimensionsUsed = 7;
  game::ApplyCarModelDimensions(Car(0), kDims);
  const game::RaceCar& c = C(0);
  EXPECT_EQ(float(c.wheelbase), 2.0f);
  EXPECT_EQ(float(c.frontModelMountHeight), 1.0f);  // 0.25 x body scale 4
  EXPECT_EQ(float(c.rearModelMountHeight), 1.5f);   // the rear mount, 0.375, scaled
  EXPECT_EQ(float(c.frontTrackAddition), 0.25f);
  EXPECT_EQ(float(c.rearTrackAddition), 0.5f);
  EXPECT_EQ(float(c.frontMountValue), 0.25f);       // unscaled
  EXPECT_EQ(float(c.secondRearValue), 0.75f);       // the second rear value, unscaled
  EXPECT_EQ(c.modelTableFlag, 0);
  EXPECT_EQ(c.modelKindFlag, 1);
  EXPECT_EQ(int32_t(c.modelDimensionsUsed), 1);
  // The fifth value (99) reaches nothing.
  for (uint32_t a = VK8_CAR_FIELD(Car(0), wheelbase); a < VK8_CAR_FIELD(Car(0), modelTableFlag); a += 4) {
    EXPECT_NE(ReadBE<float>(a), 99.0f);
  }
}

TEST_F(ModelDimensions, AFrontMountBelowTheMinimumTakesTheSpecsFallback) {
  // The comparison works on the scaled mount: 0.25 times the body scale 4 is exactly 1 and passes,
  // while 0.2 gives 0.8 and falls back.
  K().minimumMountHeight = 1;  // body units: a model front mount of 0.25
  struct Case {
    std::string what;
    float frontMount;
    bool fallback;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"exactly the minimum", 0.25f, false},
      {"above", 0.5f, false},
      {"below", 0.2f, true},
      {"a rest-value record (another magic or version)", 0, true},
      {"not a number (unordered: not less)", nan, false},
  };
  // All rows share one car, so the NaN row, coming after two fallbacks, also shows the model's
  // values replacing the spec's.
  for (const Case& k : cases) {
    game::CarModelDimensions& d = Dims();
    d.frontMount = k.frontMount;
    d.tableFlag = 1;
    d.kindFlag = 0;
    game::ApplyCarModelDimensions(Car(0), kDims);
    const game::RaceCar& c = C(0);
    EXPECT_EQ(int32_t(c.modelDimensionsUsed), k.fallback ? 0 : 1) << k.what;
    EXPECT_EQ(c.modelTableFlag, 1) << k.what;  // the flags stay the model's
    EXPECT_EQ(c.modelKindFlag, 0) << k.what;
    if (k.fallback) {
      // Body length 3 and width 1.5 times the fallback factor.
      EXPECT_EQ(float(c.wheelbase), 3 * float(K().fallbackFactor)) << k.what;
      EXPECT_EQ(float(c.frontTrackAddition), 1.5f * float(K().fallbackFactor)) << k.what;
      EXPECT_EQ(float(c.rearTrackAddition), 1.5f * float(K().fallbackFactor)) << k.what;
      EXPECT_EQ(float(c.frontModelMountHeight), float(K().fallbackMountHeight)) << k.what;
      // The rear values give way as well, although the rows change nothing but the front mount.
      EXPECT_EQ(float(c.rearModelMountHeight), float(K().fallbackMountHeight)) << k.what;
      EXPECT_EQ(float(c.frontMountValue), float(K().fallbackMountValue)) << k.what;
      EXPECT_EQ(float(c.secondRearValue), float(K().fallbackMountValue)) << k.what;
    } else {
      EXPECT_EQ(float(c.wheelbase), 2.0f) << k.what;
      EXPECT_EQ(float(c.rearModelMountHeight), 1.5f) << k.what;
      // Compared as bits because NaN is unequal to itself, and its row expects the value carried
      // through.
      EXPECT_EQ(Bits(c.frontMountValue), Bits(k.frontMount)) << k.what;
      EXPECT_EQ(float(c.secondRearValue), 0.75f) << k.what;
    }
  }
}

}  // namespace
}  // namespace cartest
