// Rotation and view matrices of the cameras and of other subsystems. Every
// matrix is 16 floats in rows at a 16-byte boundary, for row vectors (row 3
// holds the translation); angles are radians. No state: any thread.
//
// The axis rotations are those of the math routines:
//   Rx(t) rows (1, 0, 0), (0, c, s), (0, -s, c)
//   Ry(t) rows (c, 0, -s), (0, 1, 0), (s, 0, c)
//   Rz(t) rows (c, s, 0), (-s, c, 0), (0, 0, 1)
// and A . B applies A to a point first.
#pragma once

#include <array>
#include <cstdint>

namespace game {

// The rotation by `angle` about the axis (x, y, z; w ignored), which need not
// have unit length; a zero axis gives the diagonal (c, c, c, 1).
void BuildAxisAngleRotation(uint32_t out, std::array<float, 4> axis, float angle);

// I . Rz(c) . Ry(b) . Rx(a): about z first, then y, then x.
void BuildRotationFromAnglesCBA(uint32_t out, float a, float b, float c);
// I . Rx(x) . Ry(y) . Rz(z): the second argument turns about z, the third
// about y.
void BuildRotationFromAngles(uint32_t out, float x, float z, float y);

// The view matrix of an eye at `eye` looking along `direction` with `up` up
// (each the address of a vector, x, y, z read): BuildBasisFromDirection with
// the negated direction. A direction along `up`, or a zero one, is not
// guarded.
void BuildOrientationFromDirection(uint32_t out, uint32_t eye, uint32_t direction, uint32_t up);

// The view matrix of a camera at `position` turned by R = Ry(b) . Rx(a) .
// Rz(c): the rows of R, and row 3 = -(position . R).
void BuildViewFromAngles(uint32_t out, uint32_t position, float a, float b, float c);

// The nine rotation entries of `out` from an EulerAngles record (angles
// about x, y, z and an order code naming the axis order in EulerOrderTable):
// Ri . Rj . Rk of the angles about those axes, each angle negated when bit 0
// of the code is set. Row 3 and column 3 keep what they held. A code outside
// the order table, or a table entry that is not an order of the three axes,
// writes nothing (logged once).
// (MatrixFromEulerRecord to the chase cameras; the record is the filed
// EulerAngles, the cameras' EulerAngleRecord.)
void BuildRotationFromEulerOrder(uint32_t out, uint32_t angles);

// The basis of a view looking against `axis`: z = axis normalised,
// x = (up x z) normalised, y = z x x; rows (x.x, y.x, z.x, 0), (x.y, y.y,
// z.y, 0), (x.z, y.z, z.z, 0), (-x.eye, -y.eye, -z.eye, 1). Normalised by
// the reciprocal square root refined once; a zero axis or an up vector along
// it gives non-finite axes (no guard).
void BuildBasisFromDirection(uint32_t out, uint32_t eye, uint32_t axis, uint32_t up);

}  // namespace game
