// The orbit viewer's frame (DrawModelPreview kind 6) with the game's whole
// function table and a renderer whose main view takes the packets (its
// queues emptied before each frame, the 2D targets' index set back), the
// pad turning the model, zooming out and tilting the camera. `frame_share`
// is one call's time as a share of a 1/60 s frame (16.67 ms). A run whose
// model did not turn in its warm-up, or whose state is not finite after
// the timing, fails.
//
//   build/<preset>/tests/game/front_end_screens/game_model_preview_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "draw2d_bench.h"
#include "fixture_bench.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/model_preview.h"
#include "game/math/math_data.h"

namespace {

constexpr uint32_t kScreen = vk8bench::kBenchArea + 0x100000;
constexpr uint32_t kHost = vk8bench::kBenchArea + 0x110000;

struct Preview {
  uint32_t layer0 = 0, layer1 = 0;
};

const Preview& Setup() {
  static const Preview preview = [] {
    Preview p;
    p.layer1 = vk8bench::Start2dBench();
    auto view = rex::GuestRef<game::RenderView>(rex::GuestRef<game::Renderer>(vk8bench::kBenchArea)->mainView);
    p.layer0 = view->layer0[view->index];
    game::WriteMathImageData();
    std::memset(rex::GuestToHost(kScreen), 0, sizeof(game::FrontEndScreen));
    std::memset(rex::GuestToHost(game::kPreviewDataBlock), 0, game::kPreviewDataEnd - game::kPreviewDataBlock);
    std::memset(rex::GuestToHost(game::kControllerRecords), 0, 4 * game::kControllerRecordSize);
    rex::Store<uint32_t>(kHost + 8, kScreen);
    game::ScreenPreviewFields& f = game::PreviewFieldsOf(kScreen);
    f.previewEnabled = 1;
    f.modelSlot = 1;
    f.modelIds[1] = 1;
    const uint32_t pad = game::ControllerRecordAddress(0);
    rex::Store<uint16_t>(pad + 66, 200);  // turn
    rex::Store<uint16_t>(pad + 62, 180);  // zoom out (to the default maximum)
    rex::Store<uint16_t>(pad + 70, 90);   // tilt down
    rex::GuestRef<game::ControllerRecord>(pad)->channel.held = 0x80;
    return p;
  }();
  return preview;
}

void Frame(const Preview& p) {
  game::ResetCommandQueue(p.layer0);
  game::ResetCommandQueue(p.layer1);
  game::Reset2dTargetIndex();
  rex::CallGuest(game::DrawModelPreviewAddress(), kHost, 0u, 0u, 0u, 0u, 6, 100.0f, 50.0f, 400.0f, 300.0f);
}

void BM_OrbitViewerFrame(benchmark::State& state) {
  const Preview& p = Setup();
  game::PreviewFieldsOf(kScreen).previewStarted = 0;
  // The start-up count, then steady frames.
  for (int n = 0; n < 40; ++n) Frame(p);
  const game::PreviewState& st = game::ThePreviewState();
  const float yaw = st.modelYaw;
  Frame(p);
  const bool turned = float(st.modelYaw) != yaw;
  for (auto _ : state) {
    Frame(p);
    benchmark::ClobberMemory();
  }
  vk8test::ReportFrameShare(state);
  const bool finite = std::isfinite(float(st.modelYaw)) && std::isfinite(float(st.cameraPitch)) &&
                      std::isfinite(float(st.orbitOffset[2]));
  if (!turned) state.SkipWithError("the model did not turn");
  if (!finite) state.SkipWithError("the orbit state is not finite");
}
BENCHMARK(BM_OrbitViewerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
