// Arc tangents and the cubic curve of the render side, in single precision
// with the constants of the image's data (mesh_data.h). Any thread.
#pragma once

namespace game {

// The piecewise polynomial of the arc-tangent kernel (ArcTangentKernel):
// segment k = trunc(x x KP1) (clamped to the table; NaN gives segment 0),
// t = x - k x KP2, Horner over the segment's six coefficients. The arc
// tangents pass it values in [0, 1].
float EvaluateSegmentedPolynomial(float x);

// atan(x): the kernel below 1 in magnitude, a quarter turn minus the kernel
// of 1/|x| above; the sign of x.
float ArcTangent(float x);
float ArcTangentEntry(float x);
// The angle of (x, y), -a half turn to +a half turn; 0 for (0, 0).
float ArcTangent2(float y, float x);
float ArcTangent2Entry(float y, float x);

// s^3 a + W s^2 t b + W s t^2 d + t^3 c with s = 1 - t and W the
// BezierWeight: start a, first control b, end c, second control d.
float EvaluateCubicBezier(float a, float b, float c, float d, float t);

}  // namespace game
