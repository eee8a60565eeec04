// The tangent the view set-up takes of an angle. Any thread.
#pragma once

namespace game {

// tan(angle), as the sine over the cosine of the math kernels.
float ComputeTangent(float angle);

}  // namespace game
