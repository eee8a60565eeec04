/*
 * Fills fixed memory locations with the numeric constants, index-count table and arctangent
 * coefficients that other code reads from there. WriteMeshImageData does all the storing and calls
 * ArcTangentSegment once per segment for a row of coefficients. It has to run before anything
 * reads those locations, and running it again writes the same values.
 */
#include "game/render_handlers/mesh_data.h"

#include <array>
#include <cmath>
#include <numbers>

#include "game/support/guest.h"

namespace game {

namespace {

constexpr double kSegmentSpan = 0.125;  // KP2; KP1 is its inverse

// The degree-5 polynomial in t that meets atan(start + t) at six Chebyshev
// points of the segment, highest power first. Solved in double precision
// (Gaussian elimination with partial pivoting on the 6 x 6 system).
std::array<double, 6> ArcTangentSegment(double start) {
  constexpr int n = 6;
  double a[n][n + 1];
  for (int i = 0; i < n; ++i) {
    // The nodes lie strictly inside the segment, from about 0.0021 for i = 0 to about 0.1229 for i
    // = 5.
    const double node = 0.5 * kSegmentSpan * (1.0 - std::cos((2 * i + 1) * std::numbers::pi / (2 * n)));
    double power = 1.0;
    for (int j = n - 1; j >= 0; --j) {
      // Column j holds node to the power 5 - j, so the last column is all ones and the solution
      // comes out highest power first.
      a[i][j] = power;
      power *= node;
    }
    a[i][n] = std::atan(start + node);
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      // Without the row swap the first divisor would be the smallest node's fifth power, about
      // 4e-14, and rounding errors would swamp the result.
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    for (int c = 0; c <= n; ++c) std::swap(a[col][c], a[pivot][c]);
    for (int r = 0; r < n; ++r) {
      // Clearing the column above the pivot as well as below leaves a diagonal matrix, so one
      // division per row gives each coefficient.
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= n; ++c) a[r][c] -= f * a[col][c];
    }
  }
  std::array<double, 6> coefficients;
  for (int i = 0; i < n; ++i) coefficients[i] = a[i][n] / a[i][i];
  return coefficients;
}

}  // namespace

void WriteMeshImageData() {
  const float qa = float(std::numbers::pi);
  Store<float>(kAngleQA, qa);
  // Half of what rounding pi to float adds, about 4.4e-8; the subtraction must be done in double
  // or it would give 0.
  Store<float>(kAngleQC, float((double(qa) - std::numbers::pi) / 2.0));
  Store<float>(kAngleQB, 0.5f);
  Store<float>(kAngleQE, 2.0f);
  Store<float>(kBezierWeight, 3.0f);
  Store<float>(kSegmentScale, float(1.0 / kSegmentSpan));
  Store<float>(kSegmentLength, float(kSegmentSpan));
  Store<float>(kCullHalf, 0.5f);
  Store<float>(kCullTurn, 1.0f);
  Store<float>(kCullSide, -1.0f);
  Store<float>(kAnimationLoopMode, 0.5f);
  Store<float>(kTicksPerSecond, 60.0f);
  Store<float>(kClockStepRate, -60.0f);  // the clock counts up as time goes on
  Store<float>(kPeriodWindowLow, -1.0e-4f);
  Store<float>(kPeriodWindowHigh, 1.0e-4f);
  Store<float>(kNeutralComponent, 0.0f);
  Store<float>(kFullComponent, 1.0f);
  Store<float>(SecondsPerTick, 1.0f / 60.0f);
  Store<float>(MinFadeTime, 1.0e-3f);
  Store<float>(FullTurn, 2.0f * std::numbers::pi_v<float>);
  Store<float>(TwoConstant, 2.0f);
  Store<float>(kScatterExtinctionScale, 1.0f);
  Store<double>(kStepWrapLength, 1.0);
  Store<double>(kLoadRefresh, 100.0);
  Store<double>(kDrawObjectRefresh, 100.0);

  // {indices per primitive, extra indices} by primitive type.
  constexpr std::array<std::array<uint32_t, 2>, kIndexCountTableEntries> counts = {{
      {0, 0}, {1, 0}, {2, 0}, {1, 1}, {3, 0}, {1, 2}, {1, 2}, {0, 0}, {3, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, 0},
  }};
  for (uint32_t i = 0; i < kIndexCountTableEntries; ++i) {
    // Indices are primitives times the first number plus the second: ten primitives of type 4 take
    // 30, ten of type 6 take 12.
    Store<uint32_t>(kIndexCountTable + 8 * i, counts[i][0]);
    Store<uint32_t>(kIndexCountTable + 8 * i + 4, counts[i][1]);
  }
  for (uint32_t k = 0; k < kArcTangentSegments; ++k) {
    // Row k covers the segment starting at k * 0.125 and takes 24 bytes, six floats; values are
    // narrowed only when stored.
    const auto row = ArcTangentSegment(k * kSegmentSpan);
    for (uint32_t j = 0; j < 6; ++j) Store<float>(kArcTangentCoefficients + 24 * k + 4 * j, float(row[j]));
  }
}

}  // namespace game
