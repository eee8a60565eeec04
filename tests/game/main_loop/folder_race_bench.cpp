// The folder race's frames in the benchmark's own process: the title runs
// the scripted demo from the generated game folder's archives on a title
// thread (the image's start-up; a test clock moved on by one display frame
// after each frame, which runs one update, so that the front end's timed
// screens go on) until the chosen race has run its racing frames (240, the
// field spread along the course); then the benchmarks run on that thread,
// between the title's frames.
//
//   build/<preset>/tests/game/main_loop/folder_race_bench [--race=RACE] [--race_frames=N] [benchmark flags]
//
// --race chooses the race whose frames are measured:
//   opponents    (the default) the first race of the race flow, after the
//                arcade cabinet: the player's car and thirteen opponents
//   attract      the front end's attract race, the demo's first race: four
//                cars
//   two_players  the two-player game's race: two player cars, one view each
// --race_frames=N takes the frames N racing frames into it (240 without).
// The title says on stderr and exits non-zero when it does not reach the
// race within its frame limit.
//
// BM_FolderRaceDrawnFrame: the race's last presented frame record drawn by
// the OpenGL renderer (Mesa's llvmpipe without a GPU); frame_share is its
// wall time as a share of a 60 Hz frame (16.67 ms), cpu_frame_share the
// process's CPU time over all threads (the rasteriser's among them) as that
// share, caller_cpu_share the drawing thread's own (it submits the draws,
// bins them and makes the copies), copy_waits the times its copies out of
// drawn surfaces waited for the drawing, picture_hash a hash of the
// picture's bytes (alike for builds that draw the frame alike; whole in
// --benchmark_format=json).
// BM_FolderRaceDrawnFramePipelined: the same with each picture read as the
// xenos plug-in reads it when frames wait for the drawing (RenderPipelined:
// a frame's picture is read at the next frame's first wait for the
// drawing, so that the end of one frame's drawing goes on while the next
// is submitted); its reference is BM_FolderRaceDrawnFrame.
// BM_FolderRaceCarriedFrame: the race frame dropped before itself, carried
// (CarryDroppedFrames: what the xenos plug-in makes of a frame it could not
// draw) and the frame after it drawn; its reference is
// BM_FolderRaceDrawnFrame, the drawn frame alone (the time beyond it is the
// carry's). carried_share is the share of the dropped frame's draws, clears
// and resolves that were made, same_picture 1 when the frame after the
// carry draws the picture it draws with none dropped.
// BM_FolderRaceCarriedFramePair: the same with the race frame before it
// (the frame a player's drawing would drop before it) as the dropped frame;
// its reference is BM_FolderRaceDrawnFrame too. What the dropped frame
// writes that the drawn one neither reads nor writes (a copy target the
// frames take in turn), or the parts of a texture it leaves where the drawn
// one copies into another part (the glow textures), waits for a later frame
// that reads it: not made here (the next iteration's dropped frame
// overwrites it; in a race most of those parts are made at the next carry).
// BM_FolderRaceCarriedFramePairPipelined/1: the pair as the xenos plug-in
// makes it while frames wait (the race frame drawn pipelined, the carry
// reading its held picture once the carry's plan is made, the race frame
// drawn pipelined again); its reference is /0, the same with the picture
// read before the carry.
// BM_FolderRaceCarriedFiveFrames: the pair's dropped frame carried five
// times in one carry (a drawing thread behind the game carries several
// frames at once), then the race frame drawn; its reference is
// BM_FolderRaceDrawnFrame too. BM_FolderRaceCarriedThirtyFrames: the same
// with thirty, the most a carry takes (a drawing thread far behind).
// caller_cpu_share of each carry: the drawing thread's own CPU time (its
// plan of what to make, and the submitting of what it makes) for the carry
// and the frame after, as a share of 16.67 ms.
// BM_FolderRaceCarriedFramesInTurn: the race frame and the frame before it
// dropped in turn, each carried before the other is drawn, so that the
// chain of copies one carry leaves waiting still waits at the next (whose
// dropped frame is of the other turn); its reference is
// BM_FolderRaceCarriedFramePair, whose carries find no chain waiting.
// BM_FolderRaceFrameSnapshot: what the xenos plug-in's submitting thread
// (the guest's render thread, in Present) does for that frame before it
// goes on, the copy of what the frame reads of guest memory; its
// frame_share beside BM_FolderRaceDrawnFrame's, which includes it, is what
// the drawing thread takes off the render thread.
// BM_FolderRaceDrawnPass/<n>:<stretch> profiles that frame: the
// renderer waits for the GL work at the end of each stretch (the draws into
// one target with one program, a copy into a texture, the read-back); each
// benchmark's time is its stretch's wall time, share_of_frame that over the
// profiled frame's, cpu_frame_share the stretch's CPU time over all threads
// as a share of 16.67 ms, fragments the fragment shader runs llvmpipe counts
// in it.
//
// BM_FolderRaceCapturePng: the race frame's picture written as a capture is
// (WritePicturePng, --gpu_capture_frame); its reference,
// BM_FolderRaceCapturePngDefault, writes it with libpng's default
// compression (what captures were written with before); bytes is the file's
// size.
//
// BM_FolderRaceGameFrame: the game's whole racing frame with nothing drawn
// (no graphics system: the render thread replays the frame's queue into
// the Direct3D stand-in's record, which nobody draws): one RunFrame, its
// pads, the flow and the race's update, sounds, the hand-over to the render
// thread and the wait for it. game_thread_share is the title thread's CPU
// time a frame as a share of 16.67 ms, process_share the CPU time of the
// process's threads (the render thread's among them) and frame_share the
// wall time; racing stays 1 while every measured frame is a racing frame.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "console/crt.h"
#include "console/d3d.h"
#include "console/heap.h"
#include "game/game_flow/game_flow.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/static_initialisers.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/render_thread.h"
#include "rex/graphics/draw_settings.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "frame_profile_bench.h"
#include "title_run.h"

namespace {

namespace rg = rex::graphics;

// Racing frames before the benchmarks (--race_frames changes it): the
// start's countdown is over and the field is spread along the course.
uint32_t g_frames_into_the_race = 240;
// Frames the title may take to get there (its package loads and stream
// starts complete on other threads while its frames go on).
constexpr uint32_t kFrameLimit = 30000;
// The game frames measured: well inside each race's laps (two or three, of
// some nine seconds each).
constexpr int64_t kMeasuredFrames = 300;

using vk8test::kSixtiethSecond;
// One frame of the display (1/60 s) on the title's clock (6,000 ticks a second).
constexpr uint64_t kFrameTicks = 100;

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The races of the scripted demo that --race chooses from, by name.
enum class Race { kOpponents, kAttract, kTwoPlayers };
struct RaceName {
  std::string_view name;
  Race race;
};
constexpr RaceName kRaceNames[] = {
    {"opponents", Race::kOpponents}, {"attract", Race::kAttract}, {"two_players", Race::kTwoPlayers}};
RaceName g_race = kRaceNames[0];

// The cars of the race against thirteen opponents.
constexpr int32_t kOpponentsRaceCars = 14;
// The race header's kind of the two-player game.
constexpr int32_t kTwoPlayerGameKind = 3;

// Whether the title is in a racing frame of the chosen race: its clock runs
// (the countdown is over) in the flow mode that runs that race.
bool Racing() {
  const uint32_t state = game::CurrentRaceState();
  if (state == 0 || game::RaceStateAt(state).raceClock <= 0) return false;
  const game::RaceState& race = game::RaceStateAt(state);
  const int32_t mode = rex::GuestRef<game::FlowManager>(game::FlowManagerObject())->currentMode;
  switch (g_race.race) {
    case Race::kOpponents: return mode == 1 && race.carCount == kOpponentsRaceCars;
    case Race::kAttract: return mode == 0;
    case Race::kTwoPlayers: return mode == 2 && race.header.raceKind == kTwoPlayerGameKind;
  }
  return false;
}

// Takes --race=RACE and --race_frames=N out of the arguments (before the
// benchmark library reads them); false, with a message, for a value it does
// not take.
bool TakeOptions(int& argc, char** argv) {
  constexpr std::string_view kRace = "--race=";
  constexpr std::string_view kRaceFrames = "--race_frames=";
  int kept = 1;
  bool taken = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kRace)) {
      const std::string_view name = arg.substr(kRace.size());
      const auto* race = std::find_if(std::begin(kRaceNames), std::end(kRaceNames),
                                      [&](const RaceName& r) { return r.name == name; });
      if (race == std::end(kRaceNames)) {
        std::fprintf(stderr, "Unknown race \"%.*s\": opponents, attract or two_players\n", int(name.size()),
                     name.data());
        taken = false;
      } else {
        g_race = *race;
      }
    } else if (arg.starts_with(kRaceFrames)) {
      const std::string_view number = arg.substr(kRaceFrames.size());
      uint32_t frames = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), frames);
      if (error != std::errc{} || end != number.data() + number.size() || frames < 2) {
        std::fprintf(stderr, "--race_frames takes a number of frames from 2 on, not \"%.*s\"\n", int(number.size()),
                     number.data());
        taken = false;
      } else {
        g_frames_into_the_race = frames;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return taken;
}

// The title's game object and the racing frame's record, while the
// benchmarks run.
uint32_t g_game = 0;
std::shared_ptr<const rg::FrameRecord> g_frame;
std::shared_ptr<const rg::FrameRecord> g_frame_before;  // the racing frame before it
rg::FrameRenderer* g_renderer = nullptr;

// Waits until the render thread has handed its frame over, so that the
// guest memory a record names holds still.
void AwaitRenderThread() {
  while (game::IsRenderThreadBusy() & 0xFF) game::WaitWhileRenderThreadBusy(1000);
}

void BM_FolderRaceGameFrame(benchmark::State& state) {
  AwaitRenderThread();
  const double thread_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const double process_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto wall_start = std::chrono::steady_clock::now();
  bool racing = true;
  for (auto _ : state) {
    if (game::RunFrame(g_game) != 0) {
      state.SkipWithError("the title ended");
      break;
    }
    racing = racing && Racing();
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  state.counters["game_thread_share"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread_start) / n / kSixtiethSecond;
  state.counters["process_share"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_start) / n / kSixtiethSecond;
  state.counters["frame_share"] = wall / n / kSixtiethSecond;
  state.counters["racing"] = racing ? 1 : 0;
}

void BM_FolderRaceDrawnFrame(benchmark::State& state) {
  g_renderer->SetProfiling(false);
  rg::Picture picture;
  g_renderer->Render(*g_frame, rex::GuestBase(), picture);  // uploads the textures once
  const double cpu_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double thread_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    g_renderer->Render(*g_frame, rex::GuestBase(), picture);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["caller_cpu_share"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread_start) / n / kSixtiethSecond;
  state.counters["skipped"] = double(picture.skipped);
  state.counters["copy_waits"] = double(picture.copy_waits);
  state.counters["picture_hash"] = double(vk8test::PictureHash(picture));
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_frame_share"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start) / n / kSixtiethSecond;
}

// g_frame drawn pipelined in each iteration, each picture read in the next
// frame's drawing (two in turn), after `before`, which returns the
// iteration's snapshot to draw from (null: the frame takes its own).
template <typename Before>
void MeasurePipelined(benchmark::State& state, Before before) {
  g_renderer->SetProfiling(false);
  rg::Picture pictures[2];
  g_renderer->Render(*g_frame, rex::GuestBase(), pictures[0]);  // uploads the textures once
  std::size_t k = 0;
  g_renderer->RenderPipelined(*g_frame, rex::GuestBase(), pictures[k], nullptr);
  const double cpu_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    rg::GuestSnapshot* snapshot = before();
    k ^= 1;
    if (snapshot) {
      g_renderer->RenderPipelined(*g_frame, *snapshot, pictures[k], nullptr);
    } else {
      g_renderer->RenderPipelined(*g_frame, rex::GuestBase(), pictures[k], nullptr);
    }
    benchmark::DoNotOptimize(pictures[k ^ 1].rgba.data());
  }
  g_renderer->ReadPipelined();
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_frame_share"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start) / n / kSixtiethSecond;
}

// BM_FolderRaceDrawnFrame with the picture read as the xenos plug-in reads
// it while frames wait: each frame's picture is read in the next frame's
// drawing (the same texels).
void BM_FolderRaceDrawnFramePipelined(benchmark::State& state) {
  MeasurePipelined(state, [] { return static_cast<rg::GuestSnapshot*>(nullptr); });
}

// `dropped` carried (`times` times in a row: one carry of that many dropped
// frames), then g_frame drawn.
void MeasureCarriedFrame(benchmark::State& state, const rg::FrameRecord& dropped_frame, std::size_t times = 1) {
  g_renderer->SetProfiling(false);
  rg::Picture without, with;
  g_renderer->Render(*g_frame, rex::GuestBase(), without);  // uploads the textures once
  g_renderer->Render(dropped_frame, rex::GuestBase(), without);
  g_renderer->Render(*g_frame, rex::GuestBase(), without);
  std::vector<rg::GuestSnapshot> dropped_snapshots(times);
  rg::GuestSnapshot next_snapshot;
  std::vector<rg::FrameRenderer::DroppedFrame> dropped(times);
  double share = 0, cpu = 0, caller_cpu = 0;
  for (auto _ : state) {
    for (std::size_t n = 0; n < times; ++n) {
      dropped_snapshots[n].Clear();
      g_renderer->Snapshot(dropped_frame, rex::GuestBase(), dropped_snapshots[n]);
      dropped[n] = {&dropped_frame, &dropped_snapshots[n]};
    }
    next_snapshot.Clear();
    g_renderer->Snapshot(*g_frame, rex::GuestBase(), next_snapshot);
    const double cpu_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double caller_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    share = g_renderer->CarryDroppedFrames(dropped, {g_frame.get(), &next_snapshot});
    g_renderer->Render(*g_frame, next_snapshot, with);
    cpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
    caller_cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - caller_start;
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["carried_share"] = share;
  state.counters["same_picture"] = with.rgba == without.rgba ? 1 : 0;
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_frame_share"] = cpu / n / kSixtiethSecond;
  state.counters["caller_cpu_share"] = caller_cpu / n / kSixtiethSecond;
}

// The pair's carry as the xenos plug-in makes it while frames wait: the
// race frame drawn pipelined, its picture held, the frame before it carried
// and the race frame drawn pipelined again. Argument 1: the carry reads the
// held picture once its plan is made (what the plug-in does); 0: it is read
// before the carry (the reference).
void BM_FolderRaceCarriedFramePairPipelined(benchmark::State& state) {
  const bool read_in_carry = state.range(0) != 0;
  rg::GuestSnapshot dropped_snapshot, next_snapshot;
  MeasurePipelined(state, [&] {
    dropped_snapshot.Clear();
    g_renderer->Snapshot(*g_frame_before, rex::GuestBase(), dropped_snapshot);
    next_snapshot.Clear();
    g_renderer->Snapshot(*g_frame, rex::GuestBase(), next_snapshot);
    if (!read_in_carry) g_renderer->ReadPipelined();
    const rg::FrameRenderer::DroppedFrame dropped[] = {{g_frame_before.get(), &dropped_snapshot}};
    g_renderer->CarryDroppedFrames(dropped, {g_frame.get(), &next_snapshot});
    return &next_snapshot;
  });
}

// Each iteration carries frames[k] before drawing frames[k ^ 1], then
// turns k.
void BM_FolderRaceCarriedFramesInTurn(benchmark::State& state) {
  g_renderer->SetProfiling(false);
  rg::Picture picture;
  g_renderer->Render(*g_frame_before, rex::GuestBase(), picture);  // uploads the textures once
  g_renderer->Render(*g_frame, rex::GuestBase(), picture);
  const rg::FrameRecord* frames[2] = {g_frame_before.get(), g_frame.get()};
  rg::GuestSnapshot snapshots[2];
  std::size_t k = 0;
  double caller_cpu = 0;
  const double cpu_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    const rg::FrameRecord* dropped_frame = frames[k];
    const rg::FrameRecord* next = frames[k ^ 1];
    for (std::size_t n = 0; n < 2; ++n) {
      snapshots[n].Clear();
      g_renderer->Snapshot(*frames[(k + n) % 2], rex::GuestBase(), snapshots[n]);
    }
    const double caller_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const rg::FrameRenderer::DroppedFrame dropped[] = {{dropped_frame, &snapshots[0]}};
    g_renderer->CarryDroppedFrames(dropped, {next, &snapshots[1]});
    g_renderer->Render(*next, snapshots[1], picture);
    caller_cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - caller_start;
    k ^= 1;
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_frame_share"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start) / n / kSixtiethSecond;
  state.counters["caller_cpu_share"] = caller_cpu / n / kSixtiethSecond;
}

void BM_FolderRaceCarriedFrame(benchmark::State& state) { MeasureCarriedFrame(state, *g_frame); }

void BM_FolderRaceCarriedFramePair(benchmark::State& state) { MeasureCarriedFrame(state, *g_frame_before); }

void BM_FolderRaceCarriedFiveFrames(benchmark::State& state) { MeasureCarriedFrame(state, *g_frame_before, 5); }

void BM_FolderRaceCarriedThirtyFrames(benchmark::State& state) { MeasureCarriedFrame(state, *g_frame_before, 30); }

void BM_FolderRaceFrameSnapshot(benchmark::State& state) {
  rg::GuestSnapshot snapshot;
  for (auto _ : state) {
    snapshot.Clear();
    g_renderer->Snapshot(*g_frame, rex::GuestBase(), snapshot);
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

rg::Picture& RacePicture() {
  static rg::Picture picture;
  if (picture.rgba.empty()) g_renderer->Render(*g_frame, rex::GuestBase(), picture);
  return picture;
}

double FileBytes(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0.0 : double(size);
}

void BM_FolderRaceCapturePng(benchmark::State& state) {
  const rg::Picture& picture = RacePicture();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "folder_race_bench_capture.png";
  std::string error;
  for (auto _ : state) {
    if (!rg::WritePicturePng(picture, path, error)) state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = FileBytes(path);
  std::filesystem::remove(path);
}

void BM_FolderRaceCapturePngDefault(benchmark::State& state) {
  const rg::Picture& picture = RacePicture();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "folder_race_bench_default.png";
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
      state.SkipWithError(image.message);
    }
    png_image_free(&image);
  }
  state.counters["bytes"] = FileBytes(path);
  std::filesystem::remove(path);
}

// The drawn frame's benchmarks, one for each stretch of a profiled frame,
// then the game frame's.
void RegisterBenchmarks() {
  // With the display settings the program draws with by default (the
  // tolerant alpha test among them).
  g_renderer = rg::FrameRenderer::Create(rg::DrawSettingsFromFlags()).release();
  if (g_renderer != nullptr && g_frame != nullptr) {
    benchmark::RegisterBenchmark("BM_FolderRaceDrawnFrame", BM_FolderRaceDrawnFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_FolderRaceDrawnFramePipelined", BM_FolderRaceDrawnFramePipelined)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_FolderRaceCarriedFrame", BM_FolderRaceCarriedFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (g_frame_before != nullptr) {
      benchmark::RegisterBenchmark("BM_FolderRaceCarriedFramePair", BM_FolderRaceCarriedFramePair)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("BM_FolderRaceCarriedFramesInTurn", BM_FolderRaceCarriedFramesInTurn)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("BM_FolderRaceCarriedFramePairPipelined", BM_FolderRaceCarriedFramePairPipelined)
          ->Arg(0)
          ->Arg(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("BM_FolderRaceCarriedFiveFrames", BM_FolderRaceCarriedFiveFrames)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("BM_FolderRaceCarriedThirtyFrames", BM_FolderRaceCarriedThirtyFrames)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_FolderRaceFrameSnapshot", BM_FolderRaceFrameSnapshot)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    vk8test::RegisterFrameStretches("BM_FolderRaceDrawnPass", *g_renderer, *g_frame);
    benchmark::RegisterBenchmark("BM_FolderRaceCapturePng", BM_FolderRaceCapturePng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FolderRaceCapturePngDefault", BM_FolderRaceCapturePngDefault)
        ->Unit(benchmark::kMillisecond);
  } else {
    std::fprintf(stderr, "No OpenGL 3.3 context or no presented frame: the drawn frame is not measured\n");
  }
  benchmark::RegisterBenchmark("BM_FolderRaceGameFrame", BM_FolderRaceGameFrame)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kMeasuredFrames);
}

// The title, run as the image's start-up runs it, with a main of ours: the
// game's start-up, its frames until the chosen race is
// g_frames_into_the_race frames in, the benchmarks, and the game's
// shut-down.
class FolderRaceRun : public titletest::ImageEntryTest {
 public:
  void TestBody() override {}

  int Run() {
    SetUp();
    WriteGameFolder(gamefolder::StartupArchives());
    int result = 1;
    const uint32_t main = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
      const uint32_t memory = console::OperatorNew(sizeof(game::GameObject));
      const uint32_t title = memory != 0 ? game::PreInitGame(memory, game::FlowManagerObject()) : 0;
      WriteBE<uint32_t>(game::kGameObjectPointer, title);
      if (title != 0 && game::InitGameSystems(title)) {
        uint32_t racing = 0;
        for (uint32_t frame = 0; frame < kFrameLimit && racing < g_frames_into_the_race; ++frame) {
          if (game::RunFrame(title) != 0) break;
          clock_.Advance(kFrameTicks);
          racing += Racing() ? 1 : 0;
          if (racing == g_frames_into_the_race - 1 && !g_frame_before) {
            AwaitRenderThread();
            if (const uint32_t device = game::GraphicsGlobals()->Device; device != 0) {
              g_frame_before = console::LastPresentedFrame(device);
            }
          }
        }
        if (racing == g_frames_into_the_race) {
          AwaitRenderThread();
          g_game = title;
          if (const uint32_t device = game::GraphicsGlobals()->Device; device != 0) {
            g_frame = console::LastPresentedFrame(device);
          }
          RegisterBenchmarks();
          benchmark::RunSpecifiedBenchmarks();
          result = 0;
        } else {
          std::fprintf(stderr, "The title did not reach %u racing frames of the %s race in %u frames\n",
                       g_frames_into_the_race, g_race.name.data(), kFrameLimit);
        }
        game::ShutdownGame(title);
      }
      game::DestroyGame(title);
      console::OperatorDelete(title);
      ctx.r3.u32 = 0;
    });
    vk8test::GuestThread thread([&] {
      console::ProcessStartup({.object_initializers = game::kObjectInitialiserTable,
                               .object_initializer_count = game::kObjectInitialiserSlots,
                               .main = main});
      return 0u;
    });
    thread.Join();
    g_frame.reset();
    g_frame_before.reset();
    delete g_renderer;
    g_renderer = nullptr;
    TearDown();
    return result;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!TakeOptions(argc, argv)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int result = FolderRaceRun().Run();
  benchmark::Shutdown();
  return result;
}
