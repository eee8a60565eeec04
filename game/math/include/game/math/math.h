// Vector, matrix and angle math shared by cars, cameras, effects and
// rendering. Every routine works in single precision on big-endian records in
// guest memory, keeps no state and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Four rows of four floats. Points are row vectors multiplied on the left
// (p' = p x M); an affine matrix carries its translation in row 3. Matrices
// that a routine writes must be 16-byte aligned: rows are stored as 16-byte
// vectors at the 16-byte boundary at or below the given address.
struct Matrix4x4 {
  be<float> m[4][4];
};
static_assert(sizeof(Matrix4x4) == 64);
static_assert(offsetof(Matrix4x4, m[1][0]) == 16);
static_assert(offsetof(Matrix4x4, m[3][2]) == 56);

struct Vector3 {
  be<float> x, y, z;
};
static_assert(sizeof(Vector3) == 12);

// Vector part first, scalar last.
struct Quaternion {
  be<float> x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);
static_assert(offsetof(Quaternion, w) == 12);

// Angle n is the rotation about axis n (x, y, z) whatever the order of the
// rotations; `order` indexes EulerOrderTable.
struct EulerAngles {
  be<float> angle[3];
  be<int32_t> order;
};
static_assert(sizeof(EulerAngles) == 16);
static_assert(offsetof(EulerAngles, order) == 12);

// Matrices.
void MultiplyMatrix4x4(uint32_t out, uint32_t a, uint32_t b);  // out = a x b; out may be a or b
void TranslateMatrix(uint32_t out, uint32_t m, float x, float y, float z);  // out = m x T(x, y, z)
// Each returns out. Callers elsewhere name the rotations about x and z
// ApplyAxisRotationA and ApplyAxisRotationC.
uint32_t BuildRotationX(uint32_t out, float angle);
uint32_t BuildRotationY(uint32_t out, float angle);
uint32_t BuildRotationZ(uint32_t out, float angle);
// The same five on records held outside guest memory, with the same results.
void MultiplyMatrix4x4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);  // out may be a or b
void TranslateMatrix(Matrix4x4& out, const Matrix4x4& m, float x, float y, float z);
void BuildRotationX(Matrix4x4& out, float angle);
void BuildRotationY(Matrix4x4& out, float angle);
void BuildRotationZ(Matrix4x4& out, float angle);
// det(m); on the console a four-float vector with det in every lane.
float MatrixDeterminant(Matrix4x4 m);
// out = inverse of m; det(m) goes into all four lanes of the 16-byte aligned
// vector at determinant_out.
void MatrixInverseWithDeterminant(uint32_t out, uint32_t determinant_out, Matrix4x4 m);
void MatrixInverse(uint32_t out, uint32_t m);  // out may be m
// The inverse of a rotation-and-translation matrix: the transposed rotation
// and the translation taken back through it; out may be m.
void InvertRigidMatrix(uint32_t out, uint32_t m);
// The rotation about the second axis (BuildRotationY); returns out.
uint32_t ApplyAxisRotationB(uint32_t out, float angle);

// Sine and cosine series of any angle, and angle helpers. An angle of more
// than a few turns is reduced by the true full turn.
// Cosine stored first; callers elsewhere name it SinCosVector.
void SinCosSeries(float angle, uint32_t sine_out, uint32_t cosine_out);
float SinSeries(float angle);
float WrapAngleDifference(float a, float b);  // a - b corrected once into [-pi, pi]
// Rotates (*u, *v) in place; the angle travels as its float bits in r3.
void RotateVector2D(uint32_t angle_bits, uint32_t u, uint32_t v);

// Vector products, distance and Euler-angle quaternions.
uint32_t CrossProduct3(uint32_t out, uint32_t a, uint32_t b);  // out may be a or b; returns out
float Distance3(uint32_t p, uint32_t q);
uint32_t EulerAnglesToQuaternion(uint32_t out, uint32_t angles);  // returns out; MathKernelH, EulerToQuaternion elsewhere

// Angle wrapping and scalar kernels. Wrapped angles lie in (-pi, pi]: a
// few turns by the turn steps, a finite angle beyond by its true remainder,
// an infinite or not-a-number angle left as it is.
void WrapAngle(uint32_t angle);
// WrapAngle on an angle held outside guest memory; returns the wrapped value.
float WrapAngleValue(float angle);
float SinWrapped(float x);  // x expected in [-pi, pi]; the sine kernel (ScalarKernelSin)
float CosWrapped(float x);
float SinAnyAngle(uint32_t angle_bits);  // the float's bits, as callers pass them in r3
float CosAnyAngle(uint32_t angle_bits);  // the cosine kernel (ScalarKernelCos)
float TanAnyAngle(float x);  // MathKernelE elsewhere

// Inverse trigonometric kernels.
float ArcTanUnit(float t);  // t expected in [0, 1]
float ArcTan2(float y, float x);  // angle of (x, y); 0 for (0, 0)
float ArcTan2NoZeroTest(float y, float x);  // MathKernelA2 elsewhere
float ArcSin(float x);  // x expected in [-1, 1]

// Euler angle extraction; both return out.
uint32_t MatrixToEulerAngles(uint32_t out, uint32_t matrix, int32_t order);  // MathSolveG elsewhere
uint32_t QuaternionToEulerAngles(uint32_t out, uint32_t quaternion, int32_t order);

// Quaternion rotation, normalisation and in-place inverse; each returns its
// first argument.
uint32_t RotateVectorByQuaternion(uint32_t out, uint32_t q, uint32_t v);  // out may be v or q
// Writes the nine rotation elements of out (rows 16 bytes apart; the fourth
// float of each row and row 3 are not touched): row n is the image of axis n
// under the quaternion (x, y, z, w), scaled by 2 / |q|^2 so that any non-zero
// quaternion gives a pure rotation; the zero quaternion gives the identity.
// Returns out.
uint32_t QuaternionToMatrix(uint32_t out, uint32_t quaternion);
// The doubling constant of QuaternionToMatrix: 2 for a pure rotation. The car
// power unit's load filter reads the same stored value as its hold gain.
inline constexpr float kQuaternionDoubling = 2.0f;
// The same on records held outside guest memory.
void QuaternionToMatrix(Matrix4x4& out, const Quaternion& quaternion);
uint32_t NormalizeVector4(uint32_t v);  // MathKernelJ elsewhere
uint32_t InvertMatrix4x4(uint32_t m);

// The routines of this subsystem that are reached through the guest function
// table.
void RegisterMathRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
