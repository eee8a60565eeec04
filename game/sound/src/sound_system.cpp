/*
 * Starts, updates and stops the sound system and offers the game a flat set of Snd entry points.
 * SoundInit builds the engine and then the cue manager, SoundUpdate carries each cue instance's
 * settings to the engine voice of the same index, and SoundShutdown takes everything down with the
 * stream engine first. Both objects live in guest memory behind two global pointers, where 0 means
 * there is none. Many Snd functions just pass their arguments on; those that need the cue manager
 * look it up first and return a fallback without it.
 */
#include "game/sound/sound_system.h"

#include <spdlog/logger.h>

#include <atomic>

#include "console/heap.h"
#include "game/sound/cue_3d.h"
#include "game/sound/cue_manager.h"
#include "game/sound/cue_ramps.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_environment.h"
#include "game/sound/stream_engine.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

uint32_t EnginePointer() { return Load<uint32_t>(kSoundEnginePointer); }
uint32_t CueManagerPointer() { return Load<uint32_t>(kCueManagerPointer); }

// The table is a member of the engine object, so this is an address inside it, not a pointer read
// from it.
uint32_t VoiceTableOf(uint32_t engine) { return engine + uint32_t(offsetof(SoundEngineObject, voiceTable)); }
uint32_t WaveTableOf(uint32_t engine) { return engine + uint32_t(offsetof(SoundEngineObject, waveTable)); }

void ApplyCategoryEffect(uint32_t engine, uint32_t manager, uint32_t category) {
  // A category without a preset passes -1 on to the engine.
  SetCategoryEffect(engine, category, GetCategoryEffectPreset(int32_t(category)));
}

// The cue manager an entry supplies; 0 (logged once) while there is none.
uint32_t SuppliedCueManager(const char* entry) {
  const uint32_t manager = CueManagerPointer();
  if (manager == 0) {
    // One flag serves all entries: the first entry called too early is named in the log, and later
    // ones stay silent.
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[sound] {}: the sound system is not started", entry);
    }
  }
  return manager;
}

}  // namespace

// The order matters: the engine's wave table is an argument of the cue manager's start, and the
// category effects need an accepted configuration. A failure leaves what was built in place for
// SoundShutdown to free.
int32_t SoundInit(uint32_t config) {
  if (EnginePointer() != 0) return kSndAlreadyStarted;
  const uint32_t engine = console::OperatorNew(sizeof(SoundEngineObject));
  ConstructSoundEngine(engine);
  // Stored before the engine is initialised, so after a failed start the pointer stays set and
  // another SoundInit answers kSndAlreadyStarted until SoundShutdown has cleared it.
  Store<uint32_t>(kSoundEnginePointer, engine);
  if (InitSoundEngine(engine) != 1) {
    if (auto* log = CoreLogger()) log->error("[sound] the audio engine could not be started; no sound plays");
    return kSndFailure;
  }
  // A cue manager that already exists is kept and initialised again instead of being allocated a
  // second time.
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
  // Each comparison adds 0 or 1, so this counts the categories that got a voice.
  for (uint32_t c = 0; c < kCategoryCount; ++c) voices += GuestRef<SoundEngineObject>(engine)->categoryVoices[c] != 0;
  if (auto* log = CoreLogger()) log->info("[sound] sound system started: {} category voices", voices);
  return 0;
}

// Runs one frame. Ramps, voice polling and instance clocks move first, so the loop over the voices
// works with this frame's state.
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
    // Taking the flag clears it, so the engine is given a category's preset again only after a
    // group change.
    if (TakeCategoryEffectChanged(c) != 0) ApplyCategoryEffect(engine, manager, c);
  }
  GuestStackFrame frame;
  // One settings block serves all voices and is overwritten for each instance. It lives in this
  // stack frame, so its address must not be kept past the call.
  const uint32_t settings_address = frame.Allocate(sizeof(VoiceSettings));
  auto settings = GuestRef<VoiceSettings>(settings_address);
  const uint32_t table = VoiceTableOf(engine);
  for (int32_t i = 0; i < int32_t(kEngineVoiceCount); ++i) {
    // Voice i always belongs to cue instance i; the same index is used for both tables.
    const uint32_t voice = GetEngineVoice(table, i);
    // The instance learns whether its voice still runs before its settings are computed, so a
    // voice that has ended is taken into account in the same frame.
    StepInstanceState(instances, i, IsEngineVoiceActive(voice));
    // A non-zero result means there is nothing to apply, and the voice is left as it was.
    if (UpdateCueInstanceFrame(manager, i, settings_address) != 0) continue;
    // Action 1 ends the voice. The sends go to zero and the voice is stopped while it still
    // exists; the release comes last.
    if (settings->action == 1) {
      SetEngineVoiceSends(voice, 0.0f, 0.0f);
      StopEngineVoice(voice);
      ReleaseEngineVoice(voice);
    } else {
      SetEngineVoiceLevel(voice, settings->level);
      SetEngineVoicePitch(voice, settings->pitch);
      // The six speaker levels are handed over by their guest address inside the settings block.
      SetEngineVoiceSpeakerLevels(voice, settings_address + uint32_t(offsetof(VoiceSettings, channelLevels)), 6);
      SetEngineVoiceSends(voice, settings->send1, settings->send2);
    }
  }
  return 0;
}

int32_t SoundShutdown() {
  // The stream engine's threads use the library: they end before it stops.
  StopStreamEngine();
  const uint32_t engine = EnginePointer();
  // The stream engine has been stopped by now even when the sound system itself was never started.
  if (engine == 0) return kSndNotStarted;
  // After a failed engine start there is no cue manager: its steps are left out.
  if (const uint32_t manager = CueManagerPointer(); manager != 0) {
    // The registry's address is read from the manager, so the banks go before the manager's
    // objects and its memory.
    ShutdownBankRegistry(GuestRef<CueManager>(manager)->registry);
    ReleaseCueManagerObjects(manager);
    console::OperatorDelete(manager);
  }
  // Cleared before the engine is shut down, so an entry that looks up the manager from here on
  // finds none instead of freed memory.
  Store<uint32_t>(kCueManagerPointer, 0);
  ShutdownSoundEngine(engine);
  DestroySoundEngine(engine);
  console::OperatorDelete(engine);
  // Cleared last; from here on SoundInit can start the system again.
  Store<uint32_t>(kSoundEnginePointer, 0);
  if (auto* log = CoreLogger()) log->info("[sound] sound system stopped");
  return 0;
}

int32_t SetSoundOutputConfig(uint32_t manager, int32_t mode) {
  // The cast turns a negative mode into a large number, so one comparison leaves just 0, 1 and 2.
  if (uint32_t(mode) > 2) return kSndBadOutputMode;
  GuestRef<CueManager>(manager)->outputMode = mode;
  return 0;
}

int32_t GetSoundOutputMode() {
  const uint32_t manager = SuppliedCueManager("GetSoundOutputMode");
  return manager != 0 ? int32_t(GuestRef<CueManager>(manager)->outputMode) : -1;
}

// Maps volume to level in a straight line: with a scale of -40, volume 1 gives 0 and 0.25 gives
// -30. Zero or less gives the silence level. Volumes above 1 are not clamped, so 1.5 gives +20.
// ReadMasterVolume does the reverse and has to change together with this.
float ComputeSoundLevel(uint32_t manager, float volume) {
  auto m = GuestRef<CueManager>(manager);
  if (volume <= 0.0f) return m->silenceLevel;
  const float below = 1.0f - volume;
  return below * float(m->levelScale);
}

int32_t CueManagerTick(uint32_t manager, int32_t elapsed_ms) {
  UpdateCueRamps(kCueRampTableAddress, elapsed_ms);
  GuestRef<CueManager>(manager)->lastElapsedMs = elapsed_ms;
  return 0;
}

int32_t SndInit(uint32_t config) { return SoundInit(config); }
int32_t SndShutdown() { return SoundShutdown(); }
int32_t SndUpdate(int32_t elapsed_ms) { return SoundUpdate(elapsed_ms); }

int32_t SndSetOutputConfig(int32_t mode) {
  // A mode outside 0 to 2 becomes -1, which SetSoundOutputConfig refuses with kSndBadOutputMode;
  // without a cue manager the answer is kSndNotStarted instead.
  const int32_t mapped = uint32_t(mode) <= 2 ? mode : -1;
  const uint32_t manager = SuppliedCueManager("SndSetOutputConfig");
  return manager != 0 ? SetSoundOutputConfig(manager, mapped) : kSndNotStarted;
}

int32_t SndGetOutputMode() {
  const int32_t mode = GetSoundOutputMode();
  // Any stored value outside 0 to 2 reads as -1, the same answer as when the system is not
  // started.
  return uint32_t(mode) <= 2 ? mode : -1;
}

float SndComputeLevel(float volume) {
  const uint32_t manager = SuppliedCueManager("SndComputeLevel");
  // Without a cue manager even full volume gives the default silence level.
  return manager != 0 ? ComputeSoundLevel(manager, volume) : Load<float>(kDefaultSilenceLevel);
}

// Takes a group number directly, while SndSetGroupLevelB takes a category from 0 to 31 and adds
// the category base. A negative number becomes a large unsigned one and is refused as inactive.
int32_t SndSetGroupLevelA(int32_t group, float level) { return int32_t(SetSoundGroupLevel(uint32_t(group), level)); }
float SndGetGroupLevel(int32_t group) { return GetSoundGroupLevel(uint32_t(group)); }
int32_t SndSetGroupLevelB(int32_t category, float level) { return int32_t(SetCategoryLevel(uint32_t(category), level)); }

int32_t SndSetMasterVolume(float volume) {
  const uint32_t manager = SuppliedCueManager("SndSetMasterVolume");
  // A negative volume is refused with kSndNegativeVolume; volume 0 is valid and sets group 0 to
  // the silence level.
  return manager != 0 ? int32_t(SetMasterVolume(manager, volume)) : kSndNotStarted;
}

float SndGetMasterVolume() { return GetMasterVolume(); }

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
  // The two arguments this entry does not offer are fixed at -1 and 0.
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
// Anything but 1, error codes included, becomes 0, so a caller cannot tell an unknown play id from
// a cue that is still going.
int32_t SndIsCueFinished(uint32_t play_id) { return IsCueFinished(play_id) == 1 ? 1 : 0; }
int32_t SndIsCuePlaying(uint32_t play_id) { return IsCuePlaying(play_id) == 1 ? 1 : 0; }

float GetMasterVolume() {
  // Before the start (and after a failed one) the volume is full.
  const uint32_t manager = CueManagerPointer();
  return manager != 0 ? ReadMasterVolume(manager) : 1.0f;
}

int32_t SndRampCueVolume(uint32_t play_id, float target, int32_t time_ms) {
  // This is the ramp table that CueManagerTick advances, so a ramp moves only while SoundUpdate is
  // being called.
  return RampCueVolume(kCueRampTableAddress, play_id, target, time_ms);
}
int32_t SndPlayCueFadeIn(int32_t bank_id, int32_t cue_index, float target, int32_t time_ms, uint32_t play_id_out) {
  return PlayCueFadeIn(kCueRampTableAddress, bank_id, cue_index, target, time_ms, play_id_out);
}
int32_t SndFadeOutCue(uint32_t play_id, int32_t time_ms) { return FadeOutCue(play_id, time_ms); }

// The calls depend on each other: InitStreamEngine sets the channel count that SetupStreamChannel
// checks against, and AllocateStreamBuffers needs the sizes that the setup stores. The worker
// threads already run during the setup, but they pass over the channels because these are still
// idle.
int32_t SndStartStreamEngine() {
  struct ChannelSetup {
    // A slot_size of 0 lets SetupStreamChannel divide the buffer by prime_count: 0x20000 / 4 gives
    // slots of 0x8000 bytes. Channel 0 names its own size and gets 0x80000 / 0x2000 = 64 slots.
    uint32_t buffer_size, slot_size;
    int32_t configuration, format_kind, prime_count;
  };
  // Channel 0 plays PCM, the others compressed data.
  constexpr ChannelSetup kChannels[4] = {
      {0x80000, 0x2000, 2, 0, 16}, {0x20000, 0, 2, 1, 4}, {0x20000, 0, 2, 1, 4}, {0x8000, 0, 2, 1, 4}};
  InitStreamEngine(4);
  for (int32_t channel = 0; channel < 4; ++channel) {
    const ChannelSetup& c = kChannels[channel];
    SetupStreamChannel(channel, c.buffer_size, c.slot_size, c.configuration, c.format_kind, c.prime_count);
  }
  AllocateStreamBuffers();
  return 0;
}
int32_t SndStreamPlay(int32_t channel, uint32_t file_name, uint32_t start_offset) {
  return StreamPlay(channel, file_name, start_offset);
}
int32_t SndStreamPlayAndWait(int32_t channel, uint32_t file_name, uint32_t start_offset) {
  return StreamPlayAndWait(channel, file_name, start_offset);
}
int32_t SndStreamGo(int32_t channel) { return StreamGo(channel); }
// Channel -1 posts the stop to each channel that is not idle; pause and resume accept -1 for all
// channels too.
int32_t SndStreamStop(int32_t channel) { return StreamStop(channel); }
int32_t SndStreamStopAndClose(int32_t channel) { return StreamStopAndClose(channel); }
int32_t SndPauseStream(int32_t channel) { return SetStreamPause(channel, 1); }
int32_t SndResumeStream(int32_t channel) { return SetStreamPause(channel, 0); }
int32_t SndSetStreamVolume(int32_t channel, float level) {
  SetStreamVolume(channel, level);
  return 0;
}
int32_t SndSetStreamFilterWidth(int32_t channel, int32_t width) { return SetStreamFilterWidth(channel, width); }
int32_t SndMarkStreamChannel(int32_t channel) { return SetStreamLevelMode(channel, 1); }
int32_t SndSetStreamSpeakerLevels(int32_t channel, uint32_t levels, float pitch_ratio) {
  return SetStreamSpeakerLevels(channel, levels, pitch_ratio);
}
int32_t SndGetStreamPosition(int32_t channel, int32_t byte_count) { return GetStreamPosition(channel, byte_count); }
int32_t SndOpenSampleStream(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                            int32_t sample_rate) {
  return OpenSampleStream(channel, samples, byte_count, channel_count, sample_rate);
}
int32_t SndSubmitSampleStreamBuffer(int32_t channel, uint32_t samples, int32_t byte_count) {
  return SubmitSampleStreamBuffer(channel, samples, byte_count);
}
int32_t SndCloseSampleStream(int32_t channel) { return CloseSampleStream(channel); }
int32_t SndSetSampleStreamParams(int32_t channel, float level) { return SetSampleStreamParams(channel, level); }
// The receiver argument is there for the signature; GetStreamOffset does not use it.
int32_t SndGetStreamOffset(uint32_t directory_block, int32_t entry) {
  return GetStreamOffset(kStreamDirectoryReceiver, directory_block, entry);
}

// Returns 0 on success and hands out both phases: phase_out may be null, reduced_phase_out must be
// a valid address. On a negative status neither is written.
int32_t SndGetStreamStateA(int32_t channel, uint32_t reduced_phase_out, uint32_t phase_out) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kStreamStatusWords * 4);
  const int32_t phase = GetStreamStatus(channel, record);
  if (phase < 0) return phase;
  if (phase_out != 0) Store<int32_t>(phase_out, phase);
  Store<int32_t>(reduced_phase_out, Load<int32_t>(record + 4 * kStreamReducedPhaseWord));
  return 0;
}

// Unlike SndGetStreamStateA, this returns the reduced phase itself, so a caller has to treat
// negative results as errors and the others as the phase. The output is written only on success.
int32_t SndGetStreamStateB(int32_t channel, uint32_t byte_position_out) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kStreamStatusWords * 4);
  const int32_t phase = GetStreamStatus(channel, record);
  if (phase < 0) return phase;
  Store<int32_t>(byte_position_out, Load<int32_t>(record + 4 * kStreamBytePositionWord));
  return Load<int32_t>(record + 4 * kStreamReducedPhaseWord);
}

int32_t SndGetStreamStateC(int32_t channel, uint32_t length_out) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kStreamStatusWords * 4);
  const int32_t phase = GetStreamStatus(channel, record);
  if (phase < 0) return phase;
  // The length is the play time of the whole stream, computed by StreamPositionOf from the data
  // size, or kStreamNotReady while the format is not known yet.
  Store<int32_t>(length_out, Load<int32_t>(record + 4 * kStreamLengthWord));
  return Load<int32_t>(record + 4 * kStreamReducedPhaseWord);
}

int32_t SndInitEnvironment(uint32_t description) { return InitSoundEnvironment(description); }
int32_t SndShutdownEnvironment() { return ShutdownSoundEnvironment(); }
int32_t SndUpdateEnvironment(uint32_t listener, uint32_t source, uint32_t block) {
  return UpdateSoundEnvironment(listener, source, block);
}
int32_t SndPlayCue3DDefault(int32_t bank_slot, int32_t cue_index, uint32_t listener, uint32_t position,
                            uint32_t velocity, uint32_t play_id_out) {
  return PlayCue3DDefault(bank_slot, cue_index, listener, position, velocity, play_id_out);
}
int32_t SndPlayCue3DById(int32_t bank_id, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                         uint32_t position, uint32_t velocity, uint32_t play_id_out) {
  return PlayCue3DById(bank_id, cue_index, volume, c, listener, position, velocity, play_id_out);
}
int32_t SndUpdatePlayingCue3D(uint32_t play_id, float volume, int32_t c, uint32_t listener, uint32_t position,
                              uint32_t velocity) {
  return UpdatePlayingCue3D(play_id, volume, c, listener, position, velocity);
}
int32_t SndStopCue(uint32_t play_id) { return StopCue(play_id); }

}  // namespace game
