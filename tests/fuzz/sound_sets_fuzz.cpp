// A car's sound definition list as the race's packages give it (its count,
// curves' control points, levels, kinds, pitch bases and cues), built into a
// set table and the shared table, bound to a car's sound source and run for
// frames of revs, speeds, loads and gears from the input, on a started sound
// system with the race's cue bank, then through the free listener's voices;
// the source stopped and the curves freed. Curves and pitches are computed
// in the console's 32-bit arithmetic (no signed overflow), and every cue
// instance a voice claimed is free again once the source has stopped.
// Input: the course flag, eight frames of (rev, speed: big-endian 16 bits;
// load, gear: 8 bits), then the definition list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio.h"
#include "console/heap.h"
#include "fuzz_support.h"
#include "game/audio_control/free_listener.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/audio_control/voice_sets.h"
#include "game/car_dynamics/race_car.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/sound/cue_instances.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "heap_input.h"
#include "sound_fixtures.h"

namespace {

constexpr uint32_t kOut = 0x41000000;
constexpr int kFrames = 8;

uint32_t Place(const std::string& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  if (block == 0) std::abort();
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool written = [] {
    WriteSoundImageData();
    WriteMathImageData();
    WriteMeshImageData();
    console::UseManualAudioClock(true);
    return true;
  }();
  (void)written;
  if (size < 1 + 6 * kFrames + kSoundDefListHead || size > 0x20000) return 0;
  vk8fuzz::InputReader in(data, size);
  const int32_t course = in.U8() & 1;
  struct Frame {
    uint16_t rev, speed;
    uint8_t load, gear;
  } frames[kFrames];
  for (Frame& f : frames) f = {in.U16(), in.U16(), in.U8(), in.U8()};
  const std::string_view list_bytes = in.Rest();
  const uint32_t list = vk8fuzz::HeapCopy(reinterpret_cast<const uint8_t*>(list_bytes.data()), list_bytes.size());
  // The list is taken as the race's loader takes it: whole, or not at all.
  const int32_t count = std::clamp(Load<int32_t>(list), 0, kSoundSetDefinitions);
  if (list_bytes.size() < kSoundDefListHead + uint64_t(sizeof(SoundDef)) * uint64_t(count)) {
    console::free(list);
    return 0;
  }

  std::string config = "grp0 = root 0 0 0\ngrp1 = grp0 -3 0 100\ngrp2 = grp0 0 0 0\ngrp3 = grp0 0 0 0\n";
  for (int c = 0; c < 10; ++c) config += "categ" + std::to_string(c) + " = grp2 0\n";
  config += "voices0 = 192\nvoices1 = 8\nsilence = -96\nend\n";
  const uint32_t text = Place(config);
  if (SoundInit(text) != 0 || SndInitEnvironment(0) != 0) std::abort();
  const vk8test::ToneBank tones = vk8test::MakeToneBank(kRaceCueBank, std::vector<vk8test::ToneEntry>(4, {.loop = true}));
  const uint32_t bank = Place(tones.data), samples = Place(tones.samples);
  if (SndRegisterBank(bank, samples, kOut) != 0) std::abort();

  vk8fuzz::ZeroGuest(SoundSetTableArray(), sizeof(SoundSetTable) * kSoundSetTables);
  vk8fuzz::ZeroGuest(CarSoundSourceTable(), sizeof(CarSoundSource) * kCarSoundSources);
  vk8fuzz::ZeroGuest(RaceAudio(), sizeof(RaceAudioRecord));
  // Both listeners look along -z, top +y.
  for (auto* l : {&GuestRef<RaceAudioRecord>(RaceAudio())->listener, &GuestRef<RaceAudioRecord>(RaceAudio())->listener2}) {
    l->front[2] = -1.0f;
    l->top[1] = 1.0f;
  }
  BuildSoundBankEntry(SoundSetTableAddress(0), course, list);
  BuildSoundBankEntry(SoundSetTableAddress(kSharedSoundSet), 1, list);
  const uint32_t car = vk8fuzz::ZeroedHeapBlock(0x2000);
  CarAt(car).active = 1;
  const uint32_t source = CarSoundSourceAddress(0);
  GuestRef<CarSoundSource> s(source);
  s->tableRow = 0;
  BindCarSoundSource(source, car);
  std::vector<float> mixed(6 * 256);
  for (const Frame& f : frames) {
    s->revInput = f.rev;
    s->speedValue = f.speed;
    s->load = f.load;
    s->gear = f.gear;
    s->sourceLevel = 1.0f;
    UpdateSourceVoiceSet(source, 0, 17, 1);
    UpdateSourceVoiceSet(source, 1, 17, 1);
    VK8_FUZZ_CHECK(SndUpdate(17) == 0);
    console::RenderAudioFrames(mixed.data(), 256);
  }
  StopCarSoundSource(source);
  for (int frame = 0; frame < 3; ++frame) UpdateFreeListenerAudio(RaceAudio(), 5.0f, 0.0f, -7.0f);
  StopCarSoundSource(source);
  SndStopAllCues();
  for (int32_t ms : {16, 17}) VK8_FUZZ_CHECK(SndUpdate(ms) == 0);
  const uint32_t table = GuestRef<CueManager>(Load<uint32_t>(kCueManagerPointer))->instances;
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) VK8_FUZZ_CHECK(IsInstanceFree(table, i) == 1);
  FreeSoundSetCurves(SoundSetTableAddress(0));
  FreeSoundSetCurves(SoundSetTableAddress(kSharedSoundSet));
  VK8_FUZZ_CHECK(SndUnregisterBank() == 0);
  VK8_FUZZ_CHECK(SndShutdownEnvironment() == 0);
  VK8_FUZZ_CHECK(SndShutdown() == 0);
  console::XAudioShutDownEntry();
  for (uint32_t block : {text, bank, samples, list, car}) console::free(block);
  return 0;
}
