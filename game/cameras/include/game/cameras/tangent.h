// The tangent the view set-up takes of an angle. Any thread.
#pragma once

namespace game {

// tan(angle): the angle is brought into one turn around zero (whole turns of
// the angle plus pi carrying the angle's sign, so -0 stays -0), then the sine
// over the cosine of the math kernels. A cosine of zero is not guarded.
float ComputeTangent(float angle);

}  // namespace game
