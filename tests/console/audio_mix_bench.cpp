// The mixer's speed: 192 pitched 44.1 kHz PCM voices sending to two reverb
// submix voices, mixed in blocks of 10 ms. Reported: voices mixed per
// millisecond of audio per millisecond of time, and the ratio of audio time
// to mixing time (the reference: real time, 1.0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "console/audio.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kVoices = 192;
// 10 ms at 48 kHz. The counters at the end take 10.0 ms for each iteration, so the two must change
// together.
constexpr uint32_t kBlockFrames = 480;
constexpr uint32_t kRecords = 0x40000000;
constexpr uint32_t kSamples = 0x40100000;
constexpr uint32_t kToneFrames = 44100;

uint32_t g_next = kRecords;
// Hands out zeroed guest memory in steps of 16 bytes, so 88 bytes take 96. Nothing is given back
// until the benchmark rewinds g_next at its end.
uint32_t Room(uint32_t size) {
  const uint32_t at = g_next;
  g_next += (size + 15) & ~15u;
  std::memset(rex::GuestToHost(at), 0, size);
  return at;
}

// Builds six entries of 8 bytes: the input channel, the speaker it feeds, and the level as a float
// at offset 4.
uint32_t MapHeader(const uint8_t (&inputs)[6], float level) {
  const uint32_t header = Room(8), entries = Room(48);
  rex::Store<uint8_t>(header, 6);
  rex::Store<uint32_t>(header + 4, entries);
  for (uint32_t n = 0; n < 6; ++n) {
    rex::Store<uint8_t>(entries + 8 * n, inputs[n]);
    rex::Store<uint8_t>(entries + 8 * n + 1, uint8_t(n));
    rex::Store<float>(entries + 8 * n + 4, level);
  }
  return header;
}

// The delay is in frames at 48 kHz: 960 is 20 ms and 2400 is 50 ms. The effect's parameters go in
// after creation because setting them takes the new handle.
uint32_t ReverbSubmix(uint32_t delay) {
  const uint32_t record = Room(28), descriptor = Room(8), slot = Room(4), list = Room(8);
  rex::Store<uint32_t>(record + 4, 48000);
  rex::Store<uint8_t>(record + 9, 6);
  rex::Store<uint8_t>(descriptor, 3);
  rex::Store<uint32_t>(slot, descriptor);
  rex::Store<uint8_t>(list, 1);
  rex::Store<uint32_t>(list + 4, slot);
  rex::Store<uint32_t>(record + 12, list);
  const uint32_t handle_out = Room(4);
  console::AudioCreateSubmixVoice(record, handle_out);
  const uint32_t handle = rex::Load<uint32_t>(handle_out);
  const uint32_t effect = Room(48), effect_record = Room(8);
  rex::Store<uint32_t>(effect, 1);
  rex::Store<float>(effect + 4, 0.3f);
  rex::Store<float>(effect + 8, 0.5f);
  rex::Store<uint32_t>(effect + 12, delay);
  rex::Store<uint32_t>(effect_record, effect);
  rex::Store<uint32_t>(effect_record + 4, 48);
  console::AudioVoiceSetEffect(handle, 0, 1, 3, effect_record);
  return handle;
}

void BM_MixPitchedVoicesWithReverbSends(benchmark::State& state) {
  rex::InitializeGuestMemory();
  console::UseManualAudioClock(true);
  console::XAudioInitializeEntry(Room(12));
  for (uint32_t i = 0; i < kToneFrames; ++i) {
    // One second holds 440 whole periods, so the endless loop joins its start without a step.
    const double v = 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 44100.0);
    rex::Store<int16_t>(kSamples + 2 * i, int16_t(v * 32767.0));
  }
  const uint32_t reverbs[2] = {ReverbSubmix(960), ReverbSubmix(2400)};
  const uint8_t mono[6] = {0, 0, 0, 0, 0, 0};
  // The records of one voice take 304 bytes, about 58 KB for 192 voices, which stays well below
  // the sample data 1 MB above.
  for (uint32_t v = 0; v < kVoices; ++v) {
    const uint32_t outputs = Room(8), entries = Room(16), map = MapHeader(mono, 0.05f);
    rex::Store<uint8_t>(outputs, 2);
    rex::Store<uint32_t>(outputs + 4, entries);
    rex::Store<uint32_t>(entries + 4, map);
    // The first output's target stays 0, the main output. The second alternates, which gives each
    // reverb 96 voices.
    rex::Store<uint32_t>(entries + 8, reverbs[v % 2]);
    rex::Store<uint32_t>(entries + 12, map);
    const uint32_t record = Room(88), handle_out = Room(4), packet = Room(88);
    rex::Store<uint8_t>(record, 1);
    rex::Store<uint8_t>(record + 4, 1);
    rex::Store<uint32_t>(record + 8, 44100);
    rex::Store<uint8_t>(record + 59, 1);
    rex::Store<uint32_t>(record + 68, outputs);
    console::AudioCreateSourceVoice(record, handle_out);
    const uint32_t voice = rex::Load<uint32_t>(handle_out);
    rex::Store<uint32_t>(packet, kSamples);
    rex::Store<uint32_t>(packet + 4, 2 * kToneFrames);
    // Repeats without end, so that no voice runs out while the timed loop is mixing.
    rex::Store<uint32_t>(packet + 8, 0xFFFFFFFFu);
    rex::Store<uint32_t>(packet + 16, kToneFrames);
    console::AudioVoiceSubmitPacket(voice, packet, 1);
    // Spreads the pitches from -0.5 to +0.5 octave in steps of a twelfth; voices with v % 13 equal
    // to 6 stay unshifted.
    console::AudioVoiceSetPitch(voice, float(v % 13) / 12.0f - 0.5f);
    console::AudioVoiceStart(voice, 0);
  }
  std::vector<float> block(kBlockFrames * 6);
  for (auto _ : state) {
    console::RenderAudioFrames(block.data(), kBlockFrames);
    benchmark::DoNotOptimize(block.data());
  }
  const double audio_ms = 10.0 * double(state.iterations());
  // A rate counter is divided by the measured seconds. 1000 iterations are 10 s of audio; mixed in
  // 2 s they give a ratio of 5 and 192 * 5 = 960 voice milliseconds per millisecond.
  state.counters["voice_ms_per_ms"] =
      benchmark::Counter(double(kVoices) * audio_ms / 1000.0, benchmark::Counter::kIsRate);
  state.counters["realtime_ratio"] = benchmark::Counter(audio_ms / 1000.0, benchmark::Counter::kIsRate);
  console::XAudioShutDownEntry();
  // The library may call this function several times with growing iteration counts, so each run
  // starts again from the same records.
  g_next = kRecords;
}
BENCHMARK(BM_MixPitchedVoicesWithReverbSends)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
