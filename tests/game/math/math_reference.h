// Plain scalar versions of math kernels, step for step, for tests and
// benchmarks. With vector_mode set, the steps that the console runs in its
// vector unit run under the host's flush-to-zero and denormals-are-zero
// modes, as there.
#pragma once

#include <array>
#include <cstdint>

namespace mathref {

using Matrix = std::array<std::array<float, 4>, 4>;

// Matrices as four rows of four big-endian floats in guest memory.
Matrix LoadMatrix(uint32_t address);
void StoreMatrix(uint32_t address, const Matrix& m);

// a x b, each element the packed dot product (p0 + p1) + (p2 + p3).
Matrix MultiplyMatrices(const Matrix& a, const Matrix& b, bool vector_mode);

// The series routines with the image's coefficients.
void SinCosSeries(float angle, float& sine, float& cosine, bool vector_mode);

// The octant reduction of the two-argument arctangent, written from its case
// table, on the game's ArcTanUnit.
float ArcTan2(float y, float x);

}  // namespace mathref
