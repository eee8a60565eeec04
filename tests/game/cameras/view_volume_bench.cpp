// TestSphereInFrustum on 10,000 spheres (centres in guest memory, big-endian)
// against the same test in plain host floats on host arrays. Report the
// ratio of the two times per sphere.
//
//   build/<preset>/tests/game/cameras/game_cameras_bench

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kSpheres = 10000;

struct Fixture {
  uint32_t frustum = 0, matrix = 0, centres = 0;
  std::vector<std::array<float, 4>> host_centres;
  std::array<std::array<float, 4>, 6> host_planes{};
  std::array<float, 16> host_matrix{};
};

// Spheres spread over a cube of 200 around a view at the origin looking
// along -z, so that every plane rejects some of them.
const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    rex::InitializeGuestMemory();
    game::WriteMathImageData();
    Fixture f;
    f.frustum = console::malloc(160);
    f.matrix = console::malloc(64);
    f.centres = console::malloc(16 * kSpheres);
    game::BuildViewFrustum(f.frustum, 1.0f, 16.0f / 9.0f, 0.5f, 150.0f);
    for (uint32_t i = 0; i < 16; ++i) {
      f.host_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      rex::Store<float>(f.matrix + 4 * i, f.host_matrix[i]);
    }
    for (uint32_t p = 0; p < 6; ++p) {
      for (uint32_t k = 0; k < 4; ++k) f.host_planes[p][k] = rex::Load<float>(f.frustum + 16 * p + 4 * k);
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / 16777216.0f * 200.0f - 100.0f;
    };
    for (uint32_t s = 0; s < kSpheres; ++s) {
      const std::array<float, 4> c = {next(), next(), next(), 1.0f};
      f.host_centres.push_back(c);
      for (uint32_t k = 0; k < 4; ++k) rex::Store<float>(f.centres + 16 * s + 4 * k, c[k]);
    }
    return f;
  }();
  return fixture;
}

void BM_TestSphereInFrustum(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    uint32_t visible = 0;
    for (uint32_t s = 0; s < kSpheres; ++s) {
      visible += game::TestSphereInFrustum(f.centres + 16 * s, 0, f.frustum, f.matrix, 2.0f);
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSpheres);
}
BENCHMARK(BM_TestSphereInFrustum);

// The reference: the same transform, divide and plane loop on host floats.
void BM_HostSphereTest(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    uint32_t visible = 0;
    for (const auto& c : f.host_centres) {
      std::array<float, 4> p{};
      for (uint32_t j = 0; j < 4; ++j) {
        p[j] = c[0] * f.host_matrix[j] + c[1] * f.host_matrix[4 + j] + c[2] * f.host_matrix[8 + j] +
               f.host_matrix[12 + j];
      }
      const float r = 1.0f / p[3];
      uint32_t inside = 1;
      for (const auto& plane : f.host_planes) {
        if (plane[0] * p[0] * r + plane[1] * p[1] * r + plane[2] * p[2] * r + plane[3] > 2.0f) {
          inside = 0;
          break;
        }
      }
      visible += inside;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSpheres);
}
BENCHMARK(BM_HostSphereTest);

}  // namespace

BENCHMARK_MAIN();
