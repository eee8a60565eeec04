#include "game/scene_objects/scalar_cosine.h"

#include <cmath>

namespace game {

float SinCosScalar(float x) { return std::cos(x); }

}  // namespace game
