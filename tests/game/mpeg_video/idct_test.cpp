// The floating-point inverse DCT: IEEE 1180's accuracy test against a
// double-precision transform, and the transform's fixed cases.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// Places the transform's parameter record and its six-entry output table inside the decoder
// instance, with the outputs in a separately claimed area. A test writes coefficients, calls
// Transform with a block mask and reads samples back through Result. Blocks lie 256 bytes apart on
// both sides, though a result fills just 128 of them, which leaves a gap where stray writes show.
class Idct : public MpegTest {
 protected:
  static constexpr uint32_t kRecord = kInstance + 120;
  static constexpr uint32_t kDestinations = kInstance + 904;
  static constexpr uint32_t kOut = 0x40700000;

  void SetUp() override {
    MpegTest::SetUp();
    auto r = Record<game::ReconstructParams>(kRecord);
    r->coefficientBlocks = kBlock0;
    r->transformDestinations = kDestinations;
    r->evenTable = rex::Load<uint32_t>(game::IdctEvenTableRef);
    r->oddTable = rex::Load<uint32_t>(game::IdctOddTableRef);
    Claim(kOut, 6 * 256);
    for (uint32_t k = 0; k < 6; ++k) WriteBE<uint32_t>(kDestinations + 4 * k, kOut + 256 * k);
  }
  // F(u, v) into block k's slot.
  void PutCoefficient(uint32_t k, int u, int v, float value) {
    // Coefficients are grouped by parity: an odd u adds 32, an odd v adds 16, and the halved
    // frequencies index a 4x4 group with v as its row. F(3, 2) therefore goes to 32 + 0 + 4 + 1 =
    // slot 37.
    const uint32_t slot = uint32_t(32 * (u % 2) + 16 * (v % 2) + 4 * (v / 2) + u / 2);
    WriteBE<float>(kBlock0 + 256 * k + 4 * slot, value);
  }
  // The mask's top bit selects block 0 and each lower bit the next block, so 0x80000000 transforms
  // block 0 alone.
  void Transform(uint32_t mask) {
    Record<game::ReconstructParams>(kRecord)->blockMask = mask;
    game::IdctCodedBlocks(kRecord);
  }
  int16_t Result(uint32_t k, int y, int x) { return ReadBE<int16_t>(kOut + 256 * k + 16 * uint32_t(y) + 2 * uint32_t(x)); }
  void FillOutputs(uint16_t value) {
    for (uint32_t i = 0; i < 6 * 128; ++i) WriteBE<uint16_t>(kOut + 2 * i, value);
  }
  void ClearBlocks() {
    for (uint32_t i = 0; i < 6 * 64; ++i) WriteBE<float>(kBlock0 + 4 * i, 0.0f);
  }
};

TEST_F(Idct, MaskSelectsBlocksAndNothingElseIsWritten) {
  ClearBlocks();
  // A lone DC term gives a flat block of F / 8, so block k must hold k + 1 in all 64 samples, and
  // exchanged blocks show as a wrong number.
  for (uint32_t k = 0; k < 6; ++k) PutCoefficient(k, 0, 0, 8.0f * float(k + 1));
  // 0xA4000000 has bits 31, 29 and 26 set, which picks blocks 0, 2 and 5.
  for (uint32_t mask : {0u, 0xA4000000u, 0xFFFFFFFFu}) {
    FillOutputs(0x7777);
    Transform(mask);
    for (uint32_t k = 0; k < 6; ++k) {
      const bool selected = mask == 0xFFFFFFFFu || (mask & (0x80000000u >> k)) != 0;
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(Result(k, i / 8, i % 8), selected ? int16_t(k + 1) : int16_t(0x7777)) << mask << " " << k;
      }
      // The bytes after each 128-byte result stay.
      for (int i = 64; i < 128; ++i) ASSERT_EQ(ReadBE<uint16_t>(kOut + 256 * k + 2 * uint32_t(i)), 0x7777);
    }
  }
}

TEST_F(Idct, DcAndFirstFrequencyGiveTheirPatterns) {
  const std::pair<float, int16_t> dcs[] = {{8.0f, 1}, {16376.0f, 2047}, {-16384.0f, -2048}, {0.0f, 0}};
  for (const auto& [dc, expected] : dcs) {
    ClearBlocks();
    PutCoefficient(0, 0, 0, dc);
    Transform(0x80000000u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(Result(0, i / 8, i % 8), expected) << dc;
  }
  // A single 100 at frequency 1 gives 100 * 0.5 * 0.35355 = 17.68 times cos((2x + 1) pi / 16):
  // 17.34, 14.70, 9.82 and 3.45 round to the first four values, and the rest mirror them with the
  // sign turned. Block 0 varies along x and block 1 along y, so exchanging u and v would fail.
  const int16_t row[8] = {17, 15, 10, 3, -3, -10, -15, -17};
  ClearBlocks();
  PutCoefficient(0, 1, 0, 100.0f);
  PutCoefficient(1, 0, 1, 100.0f);
  Transform(0xC0000000u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Result(0, y, x), row[x]) << y << " " << x;
      EXPECT_EQ(Result(1, y, x), row[y]) << y << " " << x;
    }
  }
}

// IEEE 1180: random blocks through a double-precision forward DCT, rounded
// and limited to -2048..2047, then both inverse transforms; both outputs
// limited to -256..255.
class Ieee1180 {
 public:
  explicit Ieee1180(long seed) : state_(uint64_t(seed)) {}
  int Next(int low, int high) {
    // The generator's arithmetic wraps (unsigned: no overflow).
    state_ = state_ * 1103515245u + 12345u;
    // The mask keeps i below the divisor, so x stays below low + high + 1 and the result never
    // passes high. The low bound is given as a magnitude: Next(256, 255) spans -256..255. Seed 1
    // first gives state 1103527590, x = 263.1 and the result 7.
    const long i = long(state_ & 0x7FFFFFFE);
    const double x = double(i) / double(0x7FFFFFFF) * double(low + high + 1);
    return int(x) - low;
  }

 private:
  uint64_t state_;
};

// basis[k][n] = C(k) / 2 cos((2n + 1) k pi / 16)
struct BasisTable {
  double value[8][8];
  BasisTable() {
    for (int k = 0; k < 8; ++k) {
      const double c = k == 0 ? 1.0 / std::numbers::sqrt2 : 1.0;
      for (int n = 0; n < 8; ++n) value[k][n] = 0.5 * c * std::cos(double((2 * n + 1) * k) * std::numbers::pi / 16.0);
    }
  }
};
double Basis(int k, int n) {
  // Built once, on the first call. The basis is orthonormal, so one table serves both directions:
  // the forward transform sums over n, the inverse over k.
  static const BasisTable table;
  return table.value[k][n];
}

TEST_F(Idct, MeetsIeee1180Accuracy) {
  const int ranges[][2] = {{256, 255}, {5, 5}, {300, 300}};
  for (const auto& range : ranges) {
    for (int sign : {1, -1}) {
      // Seeding again for each sign makes the second pass the exact negation of the first.
      Ieee1180 random(1);
      double error_sum[64] = {}, square_sum[64] = {};
      int peak = 0;
      constexpr int kBlocks = 10000;
      for (int b = 0; b < kBlocks; ++b) {
        double input[8][8], coefficient[8][8];
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) input[y][x] = double(sign * random.Next(range[0], range[1]));
        }
        double rows[8][8];  // rows[y][u]
        for (int y = 0; y < 8; ++y) {
          for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += input[y][x] * Basis(u, x);
            rows[y][u] = s;
          }
        }
        for (int v = 0; v < 8; ++v) {
          for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += rows[y][u] * Basis(v, y);
            coefficient[v][u] = std::clamp(std::floor(s + 0.5), -2048.0, 2047.0);
            // All 64 slots are rewritten for every block, so no ClearBlocks is needed. The array
            // is indexed [v][u] but the call takes u first.
            PutCoefficient(0, u, v, float(coefficient[v][u]));
          }
        }
        Transform(0x80000000u);
        double columns[8][8];  // columns[v][x]
        for (int v = 0; v < 8; ++v) {
          for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int u = 0; u < 8; ++u) s += coefficient[v][u] * Basis(u, x);
            columns[v][x] = s;
          }
        }
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int v = 0; v < 8; ++v) s += columns[v][x] * Basis(v, y);
            const int reference = int(std::clamp(std::floor(s + 0.5), -256.0, 255.0));
            const int ours = std::clamp(int(Result(0, y, x)), -256, 255);
            const int e = ours - reference;
            peak = std::max(peak, std::abs(e));
            error_sum[8 * y + x] += e;
            square_sum[8 * y + x] += double(e) * e;
          }
        }
      }
      double total_error = 0, total_square = 0;
      for (int i = 0; i < 64; ++i) {
        // Over 10000 blocks, with errors of at most 1, this allows 600 wrong samples at a
        // position; the next limit allows a net drift of 150, in which opposite signs cancel.
        EXPECT_LE(square_sum[i] / kBlocks, 0.06) << "position " << i;
        EXPECT_LE(std::abs(error_sum[i]) / kBlocks, 0.015) << "position " << i;
        total_error += error_sum[i];
        total_square += square_sum[i];
      }
      EXPECT_LE(peak, 1) << range[0];
      EXPECT_LE(total_square / (64.0 * kBlocks), 0.02) << range[0];
      EXPECT_LE(std::abs(total_error) / (64.0 * kBlocks), 0.0015) << range[0];
    }
  }
}

}  // namespace
