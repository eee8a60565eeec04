// The scalar cosine kernel of the scene object types (also used by the
// scene nodes, the view code and the sound system), and the zero value.
#pragma once

namespace game {

// The cosine of x (radians): x reduced into one turn around zero, then the
// image's even cosine series. Callers keep x within a few turns.
float SinCosScalar(float x);
// The image's fill constant Z.
float GetZeroFloat();

}  // namespace game
