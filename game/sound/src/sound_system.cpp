#include "game/sound/sound_system.h"

#include <spdlog/logger.h>

#include <atomic>

#include "console/heap.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

uint32_t EnginePointer() { return Load<uint32_t>(kSoundEnginePointer); }
uint32_t CueManagerPointer() { return Load<uint32_t>(kCueManagerPointer); }

uint32_t VoiceTableOf(uint32_t engine) { return engine + uint32_t(offsetof(SoundEngineObject, voiceTable)); }
uint32_t WaveTableOf(uint32_t engine) { return engine + uint32_t(offsetof(SoundEngineObject, waveTable)); }

void ApplyCategoryEffect(uint32_t engine, uint32_t manager, uint32_t category) {
  SetCategoryEffect(engine, category, GetCategoryEffectPreset(int32_t(category)));
}

// The cue manager an entry supplies; 0 (logged once) while there is none.
uint32_t SuppliedCueManager(const char* entry) {
  const uint32_t manager = CueManagerPointer();
  if (manager == 0) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
      if (auto* log = CoreLogger()) log->warn("[sound] {}: the sound system is not started", entry);
    }
  }
  return manager;
}

}  // namespace

int32_t SoundInit(uint32_t config) {
  if (EnginePointer() != 0) return kSndAlreadyStarted;
  const uint32_t engine = console::OperatorNew(sizeof(SoundEngineObject));
  ConstructSoundEngine(engine);
  Store<uint32_t>(kSoundEnginePointer, engine);
  if (InitSoundEngine(engine) != 1) {
    if (auto* log = CoreLogger()) log->error("[sound] the audio engine could not be started; no sound plays");
    return kSndFailure;
  }
  if (CueManagerPointer() == 0) {
    const uint32_t manager = console::OperatorNew(sizeof(CueManager));
    ConstructCueManager(manager);
    Store<uint32_t>(kCueManagerPointer, manager);
  }
  const uint32_t manager = CueManagerPointer();
  if (const int32_t status = InitCueManager(manager, config, WaveTableOf(engine)); status != 0) {
    if (auto* log = CoreLogger()) log->error("[sound] the sound configuration was refused ({:08X})", uint32_t(status));
    return status;
  }
  for (uint32_t c = 0; c < kCategoryCount; ++c) ApplyCategoryEffect(engine, manager, c);
  uint32_t voices = 0;
  for (uint32_t c = 0; c < kCategoryCount; ++c) voices += GuestRef<SoundEngineObject>(engine)->categoryVoices[c] != 0;
  if (auto* log = CoreLogger()) log->info("[sound] sound system started: {} category voices", voices);
  return 0;
}

int32_t SoundUpdate(int32_t elapsed_ms) {
  const uint32_t engine = EnginePointer();
  const uint32_t manager = CueManagerPointer();
  // After a failed engine start there is an engine but no cue manager: the
  // system counts as not started.
  if (engine == 0 || manager == 0) return kSndNotStarted;
  CueManagerTick(manager, elapsed_ms);
  PollEngineVoices(engine);
  const uint32_t instances = GuestRef<CueManager>(manager)->instances;
  AdvanceInstanceClocks(instances, elapsed_ms);
  for (uint32_t c = 0; c < kCategoryCount; ++c) {
    if (TakeCategoryEffectChanged(c) != 0) ApplyCategoryEffect(engine, manager, c);
  }
  GuestStackFrame frame;
  const uint32_t settings_address = frame.Allocate(sizeof(VoiceSettings));
  auto settings = GuestRef<VoiceSettings>(settings_address);
  const uint32_t table = VoiceTableOf(engine);
  for (int32_t i = 0; i < int32_t(kEngineVoiceCount); ++i) {
    const uint32_t voice = GetEngineVoice(table, i);
    StepInstanceState(instances, i, IsEngineVoiceActive(voice));
    if (UpdateCueInstanceFrame(manager, i, settings_address) != 0) continue;
    if (settings->action == 1) {
      SetEngineVoiceSends(voice, 0.0f, 0.0f);
      StopEngineVoice(voice);
      ReleaseEngineVoice(voice);
    } else {
      SetEngineVoiceLevel(voice, settings->level);
      SetEngineVoicePitch(voice, settings->pitch);
      SetEngineVoiceSpeakerLevels(voice, settings_address + uint32_t(offsetof(VoiceSettings, channelLevels)), 6);
      SetEngineVoiceSends(voice, settings->send1, settings->send2);
    }
  }
  return 0;
}

int32_t SoundShutdown() {
  const uint32_t engine = EnginePointer();
  if (engine == 0) return kSndNotStarted;
  // After a failed engine start there is no cue manager: its steps are left out.
  if (const uint32_t manager = CueManagerPointer(); manager != 0) {
    ShutdownBankRegistry(GuestRef<CueManager>(manager)->registry);
    ReleaseCueManagerObjects(manager);
    console::OperatorDelete(manager);
  }
  Store<uint32_t>(kCueManagerPointer, 0);
  ShutdownSoundEngine(engine);
  DestroySoundEngine(engine);
  console::OperatorDelete(engine);
  Store<uint32_t>(kSoundEnginePointer, 0);
  if (auto* log = CoreLogger()) log->info("[sound] sound system stopped");
  return 0;
}

int32_t SetSoundOutputConfig(uint32_t manager, int32_t mode) {
  if (uint32_t(mode) > 2) return kSndBadOutputMode;
  GuestRef<CueManager>(manager)->outputMode = mode;
  return 0;
}

int32_t GetSoundOutputMode() {
  const uint32_t manager = SuppliedCueManager("GetSoundOutputMode");
  return manager != 0 ? int32_t(GuestRef<CueManager>(manager)->outputMode) : -1;
}

float ComputeSoundLevel(uint32_t manager, float volume) {
  auto m = GuestRef<CueManager>(manager);
  if (volume <= 0.0f) return m->silenceLevel;
  const float below = 1.0f - volume;
  return below * float(m->levelScale);
}

int32_t CueManagerTick(uint32_t manager, int32_t elapsed_ms) {
  UpdateCueRamps(CueRampTable(), elapsed_ms);
  GuestRef<CueManager>(manager)->lastElapsedMs = elapsed_ms;
  return 0;
}

int32_t SndInit(uint32_t config) { return SoundInit(config); }
int32_t SndShutdown() { return SoundShutdown(); }
int32_t SndUpdate(int32_t elapsed_ms) { return SoundUpdate(elapsed_ms); }

int32_t SndSetOutputConfig(int32_t mode) {
  const int32_t mapped = uint32_t(mode) <= 2 ? mode : -1;
  const uint32_t manager = SuppliedCueManager("SndSetOutputConfig");
  return manager != 0 ? SetSoundOutputConfig(manager, mapped) : kSndNotStarted;
}

int32_t SndGetOutputMode() {
  const int32_t mode = GetSoundOutputMode();
  return uint32_t(mode) <= 2 ? mode : -1;
}

float SndComputeLevel(float volume) {
  const uint32_t manager = SuppliedCueManager("SndComputeLevel");
  return manager != 0 ? ComputeSoundLevel(manager, volume) : Load<float>(kDefaultSilenceLevel);
}

int32_t SndSetGroupLevelA(int32_t group, float level) { return int32_t(SetSoundGroupLevel(uint32_t(group), level)); }
float SndGetGroupLevel(int32_t group) { return GetSoundGroupLevel(uint32_t(group)); }
int32_t SndSetGroupLevelB(int32_t category, float level) { return int32_t(SetCategoryLevel(uint32_t(category), level)); }

int32_t SndSetMasterVolume(float volume) {
  const uint32_t manager = SuppliedCueManager("SndSetMasterVolume");
  return manager != 0 ? int32_t(SetMasterVolume(manager, volume)) : kSndNotStarted;
}

float SndGetMasterVolume() {
  // Before the start (and after a failed one) the volume is full.
  const uint32_t manager = Load<uint32_t>(kCueManagerPointer);
  return manager != 0 ? ReadMasterVolume(manager) : 1.0f;
}

int32_t SndRegisterBank(uint32_t bank_data, uint32_t sample_base, uint32_t slot_out) {
  const uint32_t manager = SuppliedCueManager("SndRegisterBank");
  return manager != 0 ? RegisterSoundBank(GuestRef<CueManager>(manager)->registry, bank_data, sample_base, slot_out)
                      : kSndNotStarted;
}

int32_t SndUnregisterBank() { return UnregisterSoundBank(); }

int32_t SndPlayCueDefault(int32_t bank_id, int32_t cue_index, uint32_t play_id_out) {
  return PlayCueDefault(bank_id, cue_index, play_id_out);
}
int32_t SndPlayCueEx(int32_t bank_slot, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out) {
  return PlayCueEx(bank_slot, cue_index, -1, a, b, c, 0, play_id_out);
}
int32_t SndPlayCue(int32_t bank_id, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out) {
  return PlayCue(bank_id, cue_index, a, b, c, play_id_out);
}
int32_t SndStopAllCues() { return StopAllCues(); }
int32_t SndSetCueParams(uint32_t play_id, float a, float b, int32_t c) { return SetCueParams(play_id, a, b, c); }
int32_t SndSetCueParamA(uint32_t play_id, float a) { return SetCueParamA(play_id, a); }
int32_t SndSetCueParamB(uint32_t play_id, float b) { return SetCueParamB(play_id, b); }
int32_t SndSetCueParamInt(uint32_t play_id, int32_t c) { return SetCueParamInt(play_id, c); }
int32_t SndIsCueFinished(uint32_t play_id) { return IsCueFinished(play_id) == 1 ? 1 : 0; }
int32_t SndIsCuePlaying(uint32_t play_id) { return IsCuePlaying(play_id) == 1 ? 1 : 0; }

int32_t SndInitEnvironment(uint32_t description) {
  LogStandInCall("3D sound environment", "start with the description at {:08X}", description);
  return 0;
}

int32_t SndShutdownEnvironment() {
  LogStandInCall("3D sound environment", "stop");
  return 0;
}

int32_t SndStartStreamEngine() {
  LogStandInCall("Stream engine", "start: no stream channels or threads");
  return 0;
}

}  // namespace game
