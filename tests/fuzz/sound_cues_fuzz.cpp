// A sound bank and its sample data as the game's packages give them,
// registered with a started sound system, every cue (up to 64) played flat
// and positioned around a listener, a few frames updated and mixed, the cues
// stopped and the bank unregistered. The cue start reads the bank's entries
// only where registration checked them; every instance a cue claimed is free
// again once the cues are stopped. Input: a 4-byte big-endian sample block
// size (at most 64 KiB), then the bank data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio.h"
#include "console/heap.h"
#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/sound/cue_3d.h"
#include "game/sound/cue_instances.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"

namespace {

constexpr uint32_t kOut = 0x41000000;
constexpr uint32_t kListener = 0x41000040;
constexpr uint32_t kPosition = 0x41000080;

uint32_t Place(const std::string& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

// The sound system, started for each input (and stopped again, so that no
// audio library thread outlives the run): groups 0 to 3, categories 0 to 9,
// voice classes 0 and 1, the 3D environment. Returns the configuration's
// block, which the sound system reads until it stops.
uint32_t StartSound() {
  std::string config = "grp0 = root 0 0 0\ngrp1 = grp0 -3 0 100\ngrp2 = grp0 0 0 0\ngrp3 = grp0 0 0 0\n";
  for (int c = 0; c < 10; ++c) config += "categ" + std::to_string(c) + " = grp2 0\n";
  config += "voices0 = 192\nvoices1 = 8\nsilence = -96\nend\n";
  const uint32_t text = Place(config);
  if (game::SoundInit(text) != 0 || game::SndInitEnvironment(0) != 0) std::abort();
  const float listener[12] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0};
  for (uint32_t i = 0; i < 12; ++i) rex::Store<float>(kListener + 4 * i, listener[i]);
  const float source[6] = {12, 0, -20, 0, 0, 30};
  for (uint32_t i = 0; i < 6; ++i) rex::Store<float>(kPosition + 4 * i, source[i]);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteSoundImageData();
    game::WriteMathImageData();
    game::WriteMeshImageData();
    console::UseManualAudioClock(true);
    return true;
  }();
  (void)written;
  if (size < 5 || size > 0x40000) return 0;
  const uint32_t sample_size = (uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
  if (sample_size == 0 || sample_size > 0x10000) return 0;
  const uint32_t config = StartSound();
  const uint32_t bank = console::malloc(uint32_t(size - 4)), samples = console::malloc(sample_size);
  if (bank == 0 || samples == 0) std::abort();
  std::memcpy(rex::GuestToHost(bank), data + 4, size - 4);
  std::memset(rex::GuestToHost(samples), 0, sample_size);
  if (game::SndRegisterBank(bank, samples, kOut) == 0) {
    const int32_t slot = rex::Load<int32_t>(kOut);
    const int32_t cues = std::min(game::BankEntryCount(bank), 64);
    for (int32_t c = 0; c < cues; ++c) {
      game::SndPlayCueEx(slot, c, 0.8f, 0.3f, 50, kOut);
      game::SndPlayCue3DDefault(slot, c, kListener, kPosition, kPosition + 12, kOut);
      game::SndFadeOutCue(rex::Load<uint32_t>(kOut), 40);
    }
    std::vector<float> frames(6 * 256);
    for (int32_t ms : {16, 17, 17}) {
      VK8_FUZZ_CHECK(game::SndUpdate(ms) == 0);
      console::RenderAudioFrames(frames.data(), 256);
    }
    game::SndStopAllCues();
    for (int32_t ms : {16, 17}) VK8_FUZZ_CHECK(game::SndUpdate(ms) == 0);
    const uint32_t table = rex::GuestRef<game::CueManager>(rex::Load<uint32_t>(game::kCueManagerPointer))->instances;
    for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) VK8_FUZZ_CHECK(game::IsInstanceFree(table, i) == 1);
    VK8_FUZZ_CHECK(game::SndUnregisterBank() == 0);
  }
  VK8_FUZZ_CHECK(game::SndShutdownEnvironment() == 0);
  VK8_FUZZ_CHECK(game::SndShutdown() == 0);
  console::XAudioShutDownEntry();
  console::free(config);
  console::free(bank);
  console::free(samples);
  return 0;
}
