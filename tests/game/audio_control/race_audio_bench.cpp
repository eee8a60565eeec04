// The race audio's frame for a full source table.
//
//   build/<preset>/tests/game/audio_control/game_audio_control_bench
//
// The field: the table's 18 sources (a race of more cars sounds only these),
// each bound to a car that drives round the listener, in a race of kind 1
// (the nearest-eight rule on), every source with four engine definitions in
// its car set and eight in the shared set, all driven by the revs, on the
// sound system with a looping race bank and the 3D environment. One
// iteration is one race frame (UpdateRaceAudio: the listeners, the hold,
// the rule, every source's update with both voice groups) and the sound
// system's update. `frame_share` is that time as a share of a 1/60 s frame
// (16.67 ms); the run fails when no voice plays or the rule culls nobody.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/sound/sound_system.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::CarSoundSource;
using game::RaceAudioRecord;

constexpr int32_t kSources = game::kCarSoundSources;
constexpr int32_t kCarDefinitions = 4;
constexpr int32_t kSharedDefinitions = 8;
constexpr uint32_t kCars = 0x40200000;
constexpr uint32_t kCarStride = 0x2000;
constexpr uint32_t kCarList = 0x40280000;
constexpr uint32_t kSharedList = 0x40284000;
constexpr uint32_t kCurves = 0x40290000;  // a rising volume curve, then a pitch curve
constexpr uint32_t kRaceStateAt = 0x402A0000;
constexpr uint32_t kGameObject = 0x402A2000;
constexpr uint32_t kListener = 0x402B0000;
constexpr uint32_t kSetup = 0x402B1000;

uint32_t Car(int32_t i) { return kCars + kCarStride * uint32_t(i); }

// The sound test fixture, used outside a test to build the race.
class Race : public vk8test::SoundCueTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    game::SndInitEnvironment(0);
    std::vector<vk8test::ToneEntry> tones(4, vk8test::ToneEntry{.frames = 48000, .loop = true});
    Register(vk8test::MakeToneBank(game::kRaceCueBank, tones));
    Claim(game::CarSoundSourceTable(), sizeof(CarSoundSource) * game::kCarSoundSources);
    Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
    Claim(game::RaceAudio(), sizeof(RaceAudioRecord));
    Claim(kCars, kCarStride * kSources);
    Claim(kCarList, 0x4000);
    Claim(kSharedList, 0x4000);
    Claim(kCurves, 0x1000);
    Claim(kRaceStateAt, sizeof(game::RaceState));
    Claim(kGameObject, sizeof(game::GameObject));
    Claim(kListener, 0x400);
    Claim(kSetup, 64);
    for (auto [at, size] : {std::pair{game::CarSoundSourceTable(), sizeof(CarSoundSource) * game::kCarSoundSources},
                            {game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables},
                            {game::RaceAudio(), sizeof(RaceAudioRecord)},
                            {kCars, std::size_t(kCarStride) * kSources},
                            {kRaceStateAt, sizeof(game::RaceState)},
                            {kGameObject, sizeof(game::GameObject)},
                            {kListener, std::size_t(0x400)}}) {
      std::memset(rex::GuestToHost(at), 0, size);
    }
    Claim(game::kGameObjectPointer, 4);
    Claim(game::RaceStatePointer(), 4);
    Claim(game::SelectedMainView(), 4);
    rex::Store<uint32_t>(game::kGameObjectPointer, kGameObject);
    rex::Store<uint32_t>(game::RaceStatePointer(), kRaceStateAt);
    rex::Store<int32_t>(kSetup + 60, 1);  // race kind 1
    for (uint32_t i = 0; i < 128; ++i) {
      rex::Store<float>(kCurves + 4 * i, float(i) / 127.0f);
      rex::Store<float>(kCurves + 512 + 4 * i, float(i));
    }
    Definitions(kCarList, kCarDefinitions);
    Definitions(kSharedList, kSharedDefinitions);
    auto ra = rex::GuestRef<RaceAudioRecord>(game::RaceAudio());
    ra->raceObject = kSetup;
    ra->listenerObject = kListener;
    ra->sourceCount = kSources;
    ra->listener.front[2] = -1.0f;
    ra->listener.top[1] = 1.0f;
    for (int32_t row = 0; row < kSources; ++row) {
      rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(row))->list = kCarList;
    }
    rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(game::kSharedSoundSet))->list = kSharedList;
    for (int32_t i = 0; i < kSources; ++i) {
      game::CarAt(Car(i)).active = int32_t(1);
      game::CarAt(Car(i)).kind = uint32_t(i == 0 ? 1u : 2u);
      rex::Store<int32_t>(Car(i) + offsetof(game::RaceCar, startRecord) + game::kEntryRevLimit, 8000);
      game::CarAt(Car(i)).gearDisplay = int32_t(3);
      game::CarAt(Car(i)).controlLevels[0] = float(0.5f);
      auto s = rex::GuestRef<CarSoundSource>(game::CarSoundSourceAddress(i));
      s->car = Car(i);
      s->tableRow = i;
      s->state = 1;
      s->carKind = i == 0 ? 1 : 2;
      s->revScale = 1.0f;
      s->engineLayout = 2;
      s->sourceLevel = 1.0f;
      for (int32_t set = 0; set < 2; ++set) {
        for (int32_t k = 0; k < (set == 0 ? kCarDefinitions : kSharedDefinitions); ++k) {
          auto slot = rex::GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(game::CarSoundSourceAddress(i), set, k));
          slot->volumeCurve = kCurves;
          slot->pitchCurve = kCurves + 512;
        }
      }
    }
  }
  // Car i's place and revs in frame f: round the listener at its own
  // distance and pace.
  static void Drive(int32_t frame) {
    for (int32_t i = 0; i < kSources; ++i) {
      const float angle = 0.01f * float(frame) * float(1 + i % 5);
      const float radius = 5.0f + 3.0f * float(i);
      game::CarAt(Car(i)).position[0] = float(radius * std::cos(angle));
      game::CarAt(Car(i)).position[2] = float(radius * std::sin(angle));
      game::CarAt(Car(i)).engineSpeedMultiple = float(3000.0f + 40.0f * float((frame + 7 * i) % 100));
    }
  }
  static int32_t Playing() {
    int32_t n = 0;
    for (int32_t i = 0; i < kSources; ++i) {
      for (int32_t k = 0; k < 64; ++k) {
        n += rex::GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(game::CarSoundSourceAddress(i), k / 32, k % 32))
                 ->state != game::kVoiceSlotFree;
      }
    }
    return n;
  }
  static int32_t Culled() {
    int32_t n = 0;
    for (int32_t i = 0; i < kSources; ++i) n += rex::GuestRef<CarSoundSource>(game::CarSoundSourceAddress(i))->muteState != 0;
    return n;
  }

 private:
  static void Definitions(uint32_t list, int32_t count) {
    rex::Store<int32_t>(list, count);
    for (int32_t k = 0; k < count; ++k) {
      auto d = rex::GuestRef<game::SoundDef>(game::SoundDefAddress(list, k));
      d->soundId = game::kRaceCueBank;
      d->kind = 1;
      d->lower = 0;
      d->upper = 100;
      d->levelPercent = 100;
      d->cueIndex = k % 4;
    }
  }
};

void BM_UpdateRaceAudio18(benchmark::State& state) {
  static Race* race = [] {
    auto* r = new Race;
    r->Build();
    // The first frames hold the voices (the race audio's start); the
    // measured frames run with them playing.
    for (int32_t f = 0; f < 8; ++f) {
      Race::Drive(f);
      game::UpdateRaceAudio(game::RaceAudio(), 0);
      game::SoundUpdate(16);
    }
    return r;
  }();
  (void)race;
  int32_t frame = 8;
  for (auto _ : state) {
    Race::Drive(frame++);
    game::UpdateRaceAudio(game::RaceAudio(), 0);
    game::SoundUpdate(16);
  }
  if (Race::Playing() == 0 || Race::Culled() == 0) {
    state.SkipWithError("no voice plays, or the nearest-eight rule culled nobody");
    return;
  }
  state.counters["frame_share"] = benchmark::Counter(
      double(state.iterations()) * (1.0 / 60.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateRaceAudio18)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
