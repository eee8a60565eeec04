#include "game/car_classes/car_classes.h"

#include <cmath>

#include "game/course/course_wrap.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"

namespace game {

float SignedCourseDistanceValue(float a, float b) {
  const float d = a - b;
  const float length = *CourseLoopLength;
  const float half = *CourseHalfLoopLength;
  return length > 0.0f ? WrapClosed(d, -half, half, length) : -half;
}

void SignedCourseDistance(uint32_t out, uint32_t a, uint32_t b) {
  Store<float>(out, SignedCourseDistanceValue(Load<float>(a), Load<float>(b)));
}

uint32_t NormalizeVector3Into(uint32_t out, uint32_t in) {
  float x = Load<float>(in), y = Load<float>(in + 4), z = Load<float>(in + 8);
  float s = x * x;
  s = std::fma(y, y, s);
  s = std::fma(z, z, s);
  const float k = Load<float>(kImageOne) / std::sqrt(s);
  x = Load<float>(in), y = Load<float>(in + 4), z = Load<float>(in + 8);
  Store<float>(out, k * x);
  Store<float>(out + 4, k * y);
  Store<float>(out + 8, k * z);
  return out;
}

void NormalizeVector2Value(float& x, float& z) {
  const float k = Load<float>(kImageOne) / std::sqrt(std::fma(z, z, x * x));
  x = x * k;
  z = z * k;
}

void NormalizeVector2(uint32_t pair) {
  float x = Load<float>(pair), z = Load<float>(pair + 4);
  NormalizeVector2Value(x, z);
  Store<float>(pair, x);
  Store<float>(pair + 4, z);
}

}  // namespace game
