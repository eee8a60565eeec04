// The per-frame work of the path followers, each as a share of a 60 Hz frame
// (16.67 ms; 1 = the whole frame):
//  - SampleSurfaceColour for 20 cars standing in one cell of 16 colour
//    patches (a 4 x 4 grid of parallelograms over [-16, 16] x [-16, 16]);
//  - StepPathAnimator on the 128 animators of a set's pool, placed on a level
//    course ground at 0 inside a square of four walls, each resting on its
//    probes (the step's ground query, probe tests, impulses and blocking
//    test run every time).
//
//   build/<preset>/tests/game/scene/game_scene_bench --benchmark_filter=Follower

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "course_units.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "rex/memory.h"

namespace {

uint32_t Place(const std::vector<uint8_t>& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

void WriteImageData() {
  static const bool written = [] {
    rex::InitializeGuestMemory();
    game::WriteMathImageData();
    game::WriteCourseConstants();
    vk8test::UseUnitCourseLengths();
    game::WriteCourseClassTables();
    game::WritePathFollowerImageData();
    game::WritePathFollowerClassTables();
    return true;
  }();
  (void)written;
}

struct ColourScene {
  uint32_t pair = 0, result = 0, positions = 0;
};

ColourScene MakeColourScene() {
  WriteImageData();
  std::vector<vk8test::ColourPatchValues> patches;
  for (int i = 0; i < 16; ++i) {
    vk8test::ColourPatchValues p;
    p.flags = 1;
    p.originX = -16 + 8 * float(i % 4);
    p.originZ = -16 + 8 * float(i / 4);
    p.edge1X = 8;
    p.edge2Z = 8;
    p.colours = {{{150, 100, 60, 200}, {140, 96, 58, 180}, {160, 110, 64, 220}}};
    patches.push_back(p);
  }
  ColourScene s;
  s.pair = console::OperatorNew(sizeof(game::SceneTreePair));
  std::memset(rex::GuestToHost(s.pair), 0, sizeof(game::SceneTreePair));
  game::BindSceneTreePair(s.pair, Place(vk8test::ColourPatchTree(-16, -16, 32, 32, patches)), 0);
  s.result = console::OperatorNew(16);
  s.positions = console::OperatorNew(20 * 16);
  for (uint32_t car = 0; car < 20; ++car) {
    const uint32_t at = s.positions + 16 * car;
    rex::Store<float>(at, -15.0f + 1.55f * float(car));
    rex::Store<float>(at + 4, 0.0f);
    rex::Store<float>(at + 8, 14.0f - 1.4f * float(car));
    rex::Store<float>(at + 12, 1.0f);
  }
  return s;
}

void BM_FollowerColourFor20Cars(benchmark::State& state) {
  static const ColourScene scene = MakeColourScene();
  for (auto _ : state) {
    for (uint32_t car = 0; car < 20; ++car) game::SampleSurfaceColour(scene.result, scene.pair, 0, scene.positions + 16 * car);
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FollowerColourFor20Cars);

struct AnimatorScene {
  uint32_t entries = 0;
};

AnimatorScene MakeAnimatorScene() {
  WriteImageData();
  vk8test::FixtureCourse course = vk8test::MakeFixtureCourse();
  const vk8test::FixtureCourse::GridFacts level = {0.0f, 0.0f, 0.0f, 6, 12, 0, 1, 2, 3};
  course.gridA = vk8test::FixtureGridBlock(level, 1, /*plain=*/true);
  course.gridB = course.gridA;
  const uint32_t path = console::OperatorNew(sizeof(game::PathObject));
  std::memset(rex::GuestToHost(path), 0, sizeof(game::PathObject));
  game::SetUpCourseLine(path, Place(course.points), uint32_t(course.points.size()), Place(course.profile),
                        Place(course.spans), uint32_t(course.spans.size()), Place(course.gridA), Place(course.gridB));
  // A wall square at +-20 around them in one leaf (no selector nodes: the
  // animators query with selector 160), which every blocking test walks.
  vk8test::AreaTreeBuilder walls;
  walls.Root(-48, -48, 96, 96);
  for (const auto& [x, z] : std::vector<std::pair<float, float>>{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}}) {
    walls.Point(x, z);
  }
  walls.Entry(4, walls.Node({0, 1, 2, 3}), 0);
  game::LoadCourseAreaTreeA(game::CourseAreaMapObject.address(), Place(walls.Build(vk8test::AreaTreeForm::kVersion2)));

  const uint32_t set = console::OperatorNew(game::kPathFollowerSetBytes);
  game::ConstructPathFollowerSet(set);
  game::CreatePathFollowerSet(set);
  game::SetPathFollowerSource(set, path);
  const uint32_t pool = rex::GuestRef<game::PathFollowerSet>(set)->pool;
  for (uint32_t i = 0; i < game::kPathAnimatorCount; ++i) {
    // Spread over the infield, each a little tilted and a little sunken.
    const float x = -16.0f + 2.0f * float(i % 16), z = -16.0f + 4.0f * float(i / 16);
    game::PlacePathAnimator(pool, i, x, -0.05f, z, 0.05f, 0.0f, -0.08f);
  }
  return {rex::GuestRef<game::PathAnimatorPool>(pool)->entries};
}

void BM_FollowerStep128Animators(benchmark::State& state) {
  static const AnimatorScene scene = MakeAnimatorScene();
  for (auto _ : state) {
    for (uint32_t i = 0; i < game::kPathAnimatorCount; ++i) {
      game::StepPathAnimator(scene.entries + uint32_t(sizeof(game::PathAnimatorPoolEntry)) * i + 16);
    }
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FollowerStep128Animators);

}  // namespace
