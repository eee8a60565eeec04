#include "game/cameras/tangent.h"

#include "game/math/math.h"

namespace game {

float ComputeTangent(float angle) { return TanAnyAngle(angle); }

}  // namespace game
