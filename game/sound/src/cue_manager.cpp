#include "game/sound/cue_manager.h"

#include <cstring>

#include "console/heap.h"
#include "game/sound/sound_banks.h"
#include "game/sound/sound_data.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

// Zeroed guest memory of operator new.
uint32_t NewZeroed(uint32_t size) {
  const uint32_t block = console::OperatorNew(size);
  std::memset(GuestToHost(block), 0, size);
  return block;
}

void ResetInstance(CueInstance& instance) {
  std::memset(&instance, 0, sizeof(instance));
  instance.bankSlot = -1;
  for (int i = 0; i < 6; ++i) instance.params3D[i] = 1.0f;
  instance.params3D[6] = 0.0f;
  for (int i = 7; i < 11; ++i) instance.params3D[i] = 1.0f;
  instance.paramA = 1.0f;
}

}  // namespace

uint32_t ConstructCueManager(uint32_t manager) {
  auto m = GuestRef<CueManager>(manager);
  m->lastElapsedMs = 16;
  m->lastPlayId = 0;
  m->outputMode = 1;
  m->levelScale = Load<float>(kCueLevelScale);
  m->silenceLevel = Load<float>(kDefaultSilenceLevel);
  m->registry = NewZeroed(kSoundBankRegistrySize);
  const uint32_t instances = NewZeroed(sizeof(CueInstanceTable));
  for (CueInstance& instance : GuestRef<CueInstanceTable>(instances)->records) ResetInstance(instance);
  m->instances = instances;
  m->levelMath = NewZeroed(1);
  return manager;
}

int32_t InitCueManager(uint32_t manager, uint32_t config, uint32_t) {
  static StandInOnce once;
  once.Log("Cue manager", "the sound configuration at {:08X} is not read: no sound groups, categories or classes",
           config);
  auto m = GuestRef<CueManager>(manager);
  m->lastPlayId = 0;
  m->outputMode = 1;
  m->levelScale = Load<float>(kCueLevelScale);
  return 0;
}

void ReleaseCueManagerObjects(uint32_t manager) {
  auto m = GuestRef<CueManager>(manager);
  console::OperatorDelete(m->levelMath);
  m->levelMath = 0;
  console::OperatorDelete(m->instances);
  m->instances = 0;
  console::OperatorDelete(m->registry);
  m->registry = 0;
}

void ShutdownBankRegistry(uint32_t) { ClearSoundBankList(); }

int32_t GetCategoryEffectPreset(uint32_t, int32_t) {
  static StandInOnce once;
  once.Log("Sound groups", "no category has an effect: every category voice is dry");
  return -1;
}

int32_t TakeCategoryEffectChanged(uint32_t, int32_t) { return 0; }

void AdvanceInstanceClocks(uint32_t table, int32_t elapsed_ms) {
  for (CueInstance& instance : GuestRef<CueInstanceTable>(table)->records) {
    if (instance.state == kCueInstancePlaying) instance.playMs = instance.playMs + elapsed_ms;
    else if (instance.state == kCueInstanceStopping) instance.stopMs = instance.stopMs + elapsed_ms;
  }
}

void StepInstanceState(uint32_t, int32_t, int32_t) {
  static StandInOnce once;
  once.Log("Cue instances", "no cue starts yet, so no instance changes state");
}

int32_t UpdateCueInstanceFrame(uint32_t, int32_t, uint32_t) {
  static StandInOnce once;
  once.Log("Cue instances", "no instance computes voice settings yet");
  return 1;
}

void UpdateCueRamps(uint32_t, int32_t) {
  static StandInOnce once;
  once.Log("Cue ramps", "no cue volume ramps run yet");
}

uint32_t CueRampTable() { return kSoundDataBlock + 0x1000; }

}  // namespace game
