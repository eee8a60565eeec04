// The cosine of an angle, as the scene object types and the sound system
// use it.
#pragma once

namespace game {

// The cosine of x (radians), any x. This build uses the plain cosine in
// place of the scene types' series evaluation.
float SinCosScalar(float x);

}  // namespace game
