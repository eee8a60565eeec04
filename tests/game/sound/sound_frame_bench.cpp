// The sound system's frame update with all 192 cue instances playing: 96
// flat tones whose volume ramps run, 96 positioned tones that move around
// the listener and are refreshed through UpdatePlayingCue3D every frame.
// One iteration is one frame (the refreshes and SoundUpdate); the counter
// frame_share is that time as a share of a 60 Hz frame (16.67 ms). The
// audio library mixes nothing here (its test clock), so the figure is the
// game side's cost alone.
//
//   build/<preset>/tests/game/sound/game_sound_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio.h"
#include "console/heap.h"
#include "game/sound/cue_3d.h"
#include "game/sound/cue_ramps.h"
#include "game/audio_control/sound_facade.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/render_handlers/mesh_data.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/sound/sound_system.h"
#include "rex/memory.h"
#include "sound_fixtures.h"

namespace {

constexpr int32_t kBankId = 400;
constexpr uint32_t kOut = 0x40000000;
constexpr uint32_t kListener = 0x40000100;
constexpr uint32_t kPositions = 0x40001000;  // 96 positions, then 96 velocities

uint32_t Place(const std::string& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

struct Sounds {
  std::vector<uint32_t> flat, positioned;
};

Sounds& Start() {
  static Sounds sounds = [] {
    rex::InitializeGuestMemory();
    game::WriteSoundImageData();
    game::WriteMathImageData();
    game::WriteMeshImageData();
    game::WriteAudioControlImageData();
    // The 3D environment's arc cosine: the effects' constants and their c1.
    game::WriteEffectHelperImageData();
    game::WriteModule11ImageData();
    console::UseManualAudioClock(true);
    std::string config = vk8test::StandardSoundConfig();
    config.replace(config.find("voices0 = 64"), 12, "voices0 = 192");
    if (game::SoundInit(Place(config)) != 0 || game::SndInitEnvironment(0) != 0) std::abort();
    const vk8test::ToneBank bank =
        vk8test::MakeToneBank(kBankId, {{.frames = 4800, .spread = 0.5f, .levelRange = 2.0f, .loop = true},
                                        {.frames = 4800, .lowFrequencyOffset = -6.0f, .loop = true}});
    if (game::SndRegisterBank(Place(bank.data), Place(bank.samples), kOut) != 0) std::abort();
    const float listener[12] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0};
    for (uint32_t i = 0; i < 12; ++i) rex::Store<float>(kListener + 4 * i, listener[i]);
    Sounds s;
    for (int k = 0; k < 96; ++k) {
      if (game::SndPlayCue(kBankId, 0, 1.0f, 0.1f * float(k), 0, kOut) != 0) std::abort();
      s.flat.push_back(rex::Load<uint32_t>(kOut));
      // Ramps that run for the whole measurement.
      if (game::SndRampCueVolume(s.flat.back(), 0.5f, 1 << 30) != 0) std::abort();
      const uint32_t position = kPositions + 12 * uint32_t(k), velocity = position + 96 * 12;
      for (uint32_t a = 0; a < 3; ++a) rex::Store<float>(velocity + 4 * a, a == 2 ? 20.0f : 0.0f);
      rex::Store<float>(position, 10.0f + float(k));
      if (game::SndPlayCue3DById(kBankId, 1, 1.0f, 0, kListener, position, velocity, kOut) != 0) std::abort();
      s.positioned.push_back(rex::Load<uint32_t>(kOut));
    }
    return s;
  }();
  return sounds;
}

void BM_SoundFrame(benchmark::State& state) {
  Sounds& s = Start();
  uint32_t frame = 0;
  for (auto _ : state) {
    // Every source circles the listener.
    const float turn = 0.01f * float(frame);
    for (uint32_t k = 0; k < s.positioned.size(); ++k) {
      const uint32_t position = kPositions + 12 * k, velocity = position + 96 * 12;
      const float radius = 10.0f + float(k), angle = turn + 0.2f * float(k);
      rex::Store<float>(position, radius * std::sin(angle));
      rex::Store<float>(position + 8, radius * std::cos(angle));
      game::SndUpdatePlayingCue3D(s.positioned[k], 1.0f, 0, kListener, position, velocity);
    }
    benchmark::DoNotOptimize(game::SndUpdate(frame % 3 == 0 ? 16 : 17));
    ++frame;
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundFrame);

}  // namespace

// The sound system stops after the benchmarks, so that no audio library
// thread outlives main.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  game::SndShutdownEnvironment();
  game::SndShutdown();
  console::XAudioShutDownEntry();
  return 0;
}
