// The cameras' share of a race frame, on the fixture course with the real
// camera classes and chosen constants:
//
//   build/<preset>/tests/game/cameras/game_camera_frame_bench
//
// BM_ChaseCameras17: the spectator frame's chase cameras: TrackCameraKind1
// on camera 1 and on the sixteen per-car cameras, each behind its own car of
// a field of sixteen driving round the loop, then UpdateCameraKind1 writing
// the player's views from camera 1.
//
// BM_UpdatePlayerView4: UpdatePlayerView on four camera sets (two in the
// director's view mode 1, two in the player's view mode 0) that follow the
// scripted car round the loop; after their opening shots the director's
// sets cut between the chase, trackside, mount and car-mounted cameras by
// the car's course position, the player's sets run the chase camera.
//
// `frame_share` is the time of one frame's camera work as a share of a 1/60 s
// frame (16.67 ms). A run whose eyes did not move in the 100 frames before
// the timing, or are not finite numbers after it, fails.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "car_cameras_fixture.h"
#include "fixture_bench.h"

namespace {

constexpr uint32_t kFieldCars = 0x40400000;  // 16 cars 0x2000 apart
constexpr uint32_t kFieldList = 0x40011900;
constexpr uint32_t kSets = 0x40500000;       // four sets 0x6000 apart, their views after them
constexpr uint32_t kSetStride = 0x6000;
constexpr int kFieldSize = 16;
constexpr int kSetCount = 4;

uint32_t FieldCar(int i) { return kFieldCars + 0x2000 * uint32_t(i); }
uint32_t SetAt(int i) { return kSets + kSetStride * uint32_t(i); }
uint32_t ViewOf(int i) { return SetAt(i) + 0x5200; }

class CameraFrames : public ReplayTest {
 public:
  static constexpr int kOpening = kOpeningFrames;
  void TestBody() override {}
  void Build() {
    SetUp();
    // The field: copies of the scripted car along the loop.
    Claim(kFieldList, 4 * kFieldSize);
    for (int i = 0; i < kFieldSize; ++i) {
      Claim(FieldCar(i), sizeof(RaceCar));
      std::memcpy(rex::GuestToHost(FieldCar(i)), rex::GuestToHost(kCar), sizeof(RaceCar));
      WriteBE<uint32_t>(kFieldList + 4 * uint32_t(i), FieldCar(i));
      for (uint32_t k = 0; k < 3; ++k) WriteBE<float>(FieldCar(i) + 2584 + 4 * k, k == 2 ? -1.5f : 0.0f);
    }
    MoveField(0);
    // Camera 1 behind the set's car, the per-car cameras behind car k.
    SetUpSet(0);
    game::ViewBlock& b = game::GuestRef<game::CameraSet>(kSet)->block;
    b.cars = kFieldList;
    b.carCount = kFieldSize;
    for (uint32_t k = 0; k < game::kPerCarCameraCount; ++k) {
      b.playerSlot = int32_t(k);
      game::CallGuest(game::VirtualRoutine(PerCarCamera(k), game::kInitCameraSlot), PerCarCamera(k),
                      kSet + game::kViewBlockOffset);
    }
    b.playerSlot = 0;  // camera 1 behind the field's first car
    Slot(1, game::kInitCameraSlot, kSet + game::kViewBlockOffset);
    b.playerSlot = -1;
    // Four race sets of their own on the scripted car.
    for (int i = 0; i < kSetCount; ++i) {
      Claim(SetAt(i), kSetStride);
      game::CreateCameraSet(SetAt(i));
      game::SetupCameraSet(SetAt(i), ViewOf(i), ViewOf(i) + 0x200, kCar, kCars, 1, i < 2 ? 1 : 0, 1, 0, 0, data_, 0,
                           0, 0);
    }
  }
  void Finish() { TearDown(); }

  uint32_t PerCarCamera(uint32_t k) { return ReadBE<uint32_t>(kSet + offsetof(game::CameraSet, perCarCameras) + 4 * k); }

  // Car i of the field at frame f: 0.9 points apart, alternately 3 and 5
  // in from the outer wall, 0.04 points a frame.
  void MoveField(int f) {
    for (int i = 0; i < kFieldSize; ++i) {
      const LoopPlace p = OnLoop(0.5f + 0.9f * float(i) + 0.04f * float(f), i % 2 == 0 ? 3.0f : 5.0f);
      const float heading = std::atan2(-p.dx, -p.dz);
      RaceCar& c = *game::GuestRef<RaceCar>(FieldCar(i));
      c.position[0] = p.x, c.position[1] = 0, c.position[2] = p.z;
      c.orientation.y = std::sin(heading / 2), c.orientation.w = std::cos(heading / 2);
      c.tracker.x = p.x, c.tracker.z = p.z;
    }
  }

  // One spectator frame of the chase cameras.
  void ChaseFrame(int f) {
    MoveField(f);
    game::TrackCameraKind1(Camera(1));
    for (uint32_t k = 0; k < game::kPerCarCameraCount; ++k) game::TrackCameraKind1(PerCarCamera(k));
    game::UpdateCameraKind1(Camera(1));
  }
  // One race frame of the four sets; the car drives on from frame to frame
  // (past its opening stop), so the director's cuts follow its progress.
  void SetsFrame() {
    Drive(sets_frame_++);
    for (int i = 0; i < kSetCount; ++i) game::UpdatePlayerView(SetAt(i));
  }
  int sets_frame_ = 0;

  // Finite eyes (three floats at each address) that moved from where they
  // started.
  std::string Check(const std::vector<uint32_t>& eyes, const std::vector<std::array<float, 3>>& start, bool moving) {
    const auto now = Eyes(eyes);
    for (std::size_t i = 0; i < eyes.size(); ++i) {
      float moved = 0;
      for (uint32_t k = 0; k < 3; ++k) {
        if (!std::isfinite(now[i][k])) return "eye " + std::to_string(i) + " is not finite";
        moved += std::fabs(now[i][k] - start[i][k]);
      }
      if (moving && moved == 0) return "eye " + std::to_string(i) + " did not move";
    }
    return {};
  }
  std::vector<std::array<float, 3>> Eyes(const std::vector<uint32_t>& eyes) {
    std::vector<std::array<float, 3>> out;
    for (uint32_t e : eyes) out.push_back({ReadBE<float>(e), ReadBE<float>(e + 4), ReadBE<float>(e + 8)});
    return out;
  }
  // The chase cameras' own eyes and the view camera 1 writes.
  std::vector<uint32_t> ChaseEyes() {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < game::kPerCarCameraCount; ++k) {
      out.push_back(PerCarCamera(k) + offsetof(game::ChaseCamera, eye));
    }
    out.push_back(kView + offsetof(PlayerView, eye));
    return out;
  }
  std::vector<uint32_t> SetEyes() {
    std::vector<uint32_t> out;
    for (int i = 0; i < kSetCount; ++i) out.push_back(ViewOf(i) + offsetof(PlayerView, eye));
    return out;
  }
};

CameraFrames* g_frames = nullptr;

// Runs `frame` for 100 frames (the eyes must move), then times it; the
// eyes must stay finite.
template <typename Frame>
void TimeFrames(benchmark::State& state, const std::vector<uint32_t>& eyes, Frame frame) {
  const auto start = g_frames->Eyes(eyes);
  for (int f = 0; f < 100; ++f) frame(f);
  std::string problem = g_frames->Check(eyes, start, true);
  int f = 100;
  for (auto _ : state) {
    frame(f++ % 300);
    benchmark::ClobberMemory();
  }
  vk8test::ReportFrameShare(state);
  if (problem.empty()) problem = g_frames->Check(eyes, start, false);
  if (!problem.empty()) state.SkipWithError(problem.c_str());
}

void BM_ChaseCameras17(benchmark::State& state) {
  TimeFrames(state, g_frames->ChaseEyes(), [](int f) { g_frames->ChaseFrame(f); });
}
BENCHMARK(BM_ChaseCameras17);

void BM_UpdatePlayerView4(benchmark::State& state) {
  // Past the four sets' opening shots (the car standing) the first time.
  while (g_frames->sets_frame_ < CameraFrames::kOpening + 10) g_frames->SetsFrame();
  TimeFrames(state, g_frames->SetEyes(), [](int) { g_frames->SetsFrame(); });
}
BENCHMARK(BM_UpdatePlayerView4);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_frames); }
