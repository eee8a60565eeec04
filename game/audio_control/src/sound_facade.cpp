/*
 * Wraps the sound system for the game: it owns the facade's two heap blocks, starts, ticks and
 * stops the services, and turns percent settings into group levels. The initialiser allocates the
 * blocks and registers the exit routine that frees them; starting the services then resets the
 * settings kept in one of them. Level settings read their scale from memory that
 * WriteAudioControlImageData fills, so that write has to come first. The game's random generator,
 * with its seed at a fixed address, is here too.
 */
#include "game/audio_control/sound_facade.h"

#include "console/crt.h"
#include "console/heap.h"
#include "game/main_loop/main_loop_data.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr int32_t kDefaultLevelSetting = 90;
constexpr int32_t kMaxLevelSetting = 100;
constexpr int32_t kDefaultOutputConfig = 2;
constexpr float kLevelSettingScaleValue = 0.01f;  // percent to volume
constexpr uint32_t kRandomMultiplier = 1664525u;
constexpr uint32_t kRandomIncrement = 1013904223u;
// The cue arguments our image carries: the course-side layers of the race's
// one-shot bank, which the course zones' voices keep playing (they loop; the
// folder's course bank has them after its 98 car and course sounds).
constexpr uint8_t kCourseVoiceArguments[kCourseVoiceArgumentCount] = {98, 99, 100, 101, 102, 103, 104, 105};
constexpr int32_t kContactArguments[kContactArgumentCount] = {0, 1, 0, 1};

GuestRef<SoundFacadeState> Facade(uint32_t facade) { return GuestRef<SoundFacadeState>(facade); }

constexpr ClassSlot kFacadeRoutines[] = {MakeClassSlot<&SoundFacadeInitialiser>(),
                                         MakeClassSlot<&SoundFacadeExitRoutine>()};

}  // namespace

void InitSoundFacadeGlobals(uint32_t facade) {
  auto f = Facade(facade);
  f->tickCount = 0;
  const uint32_t word = console::OperatorNew(4);
  if (word != 0) Store<uint32_t>(word, 0);
  f->enableWord = word;
  f->outputSettings = console::OperatorNew(sizeof(SoundSettingsBlock));
  f->tickMs = 16;
}

void ReleaseSoundFacadeGlobals(uint32_t facade) {
  auto f = Facade(facade);
  if (f->enableWord != 0) console::OperatorDelete(f->enableWord);
  // Clearing both pointers after the delete makes a second release harmless.
  f->enableWord = 0;
  if (f->outputSettings != 0) console::OperatorDelete(f->outputSettings);
  f->outputSettings = 0;
}

void SoundFacadeInitialiser() {
  InitSoundFacadeGlobals(kSoundFacadeState);
  console::atexit(rex::HostRoutineAddress<&SoundFacadeExitRoutine>());
}

void SoundFacadeExitRoutine() { ReleaseSoundFacadeGlobals(kSoundFacadeState); }

int32_t TickEngineServices(uint32_t facade) {
  auto f = Facade(facade);
  const uint32_t n = f->tickCount;
  f->tickCount = n + 1;
  // Whole milliseconds cannot express a 60th of a second, so ticks run 16, 17, 17: three of them
  // add up to exactly 50 ms.
  const int32_t ms = n % 3 == 0 ? 16 : 17;
  f->tickMs = ms;
  return SndUpdate(ms);
}

void StartEngineServices(uint32_t facade, uint32_t sound_config, uint32_t environment_config) {
  // The start goes on whatever SndInit says: a failed start is logged there.
  SndInit(sound_config);
  SndInitEnvironment(environment_config);
  SndStartStreamEngine();
  SetNonNegative(Facade(facade)->enableWord, 1);
  // Runs after SndInit because the reset pushes group levels and the output configuration into the
  // sound system.
  ResetSoundSettingsEntry(Facade(facade)->outputSettings);
  SetRandomSeed(0);
}

void StopEngineServices(uint32_t) {
  SndShutdownEnvironment();
  SndShutdown();
}

int32_t SndLoadBank(uint32_t, uint32_t bank_data, uint32_t sample_base, uint32_t slot_out) {
  return SndRegisterBank(bank_data, sample_base, slot_out) < 0 ? -1 : 0;
}

int32_t SndUnloadBank() { return SndUnregisterBank() < 0 ? -1 : 0; }

int32_t SetNonNegative(uint32_t destination, int32_t value) {
  if (value < 0) return -1;
  Store<int32_t>(destination, value);
  return 0;
}

// Steps a linear congruential generator modulo 2^32 and drops the lowest bit, so results fit in 31
// bits. From seed 0 the new seed is 1013904223 and the result 506952111.
uint32_t GetRandom() {
  const uint32_t seed = Load<uint32_t>(kGameRandomSeed) * kRandomMultiplier + kRandomIncrement;
  Store<uint32_t>(kGameRandomSeed, seed);
  return seed >> 1;
}

uint32_t SetRandomSeed(uint32_t seed) {
  Store<uint32_t>(kGameRandomSeed, seed);
  return seed;
}

// Follows two loads: the pointer to the game object, then that object's first word, which becomes
// the seed.
uint32_t RestoreRandomSeed() { return SetRandomSeed(Load<uint32_t>(Load<uint32_t>(kGameObjectPointer))); }

int32_t SndApplyLevelSetting(uint32_t block, int32_t group, int32_t level) {
  // The unsigned compare also rejects negative levels, since -1 becomes a huge number. A level of
  // 90 gives a volume of about 0.9 before SndComputeLevel.
  if (uint32_t(level) > uint32_t(kMaxLevelSetting)) return -1;
  const float volume = float(level) * Load<float>(kLevelSettingScale);
  const float computed = SndComputeLevel(volume);
  if (uint32_t(group) > 2) return -1;
  // Settings 0 to 2 drive sound groups 1 to 3, while the stored level keeps the unshifted index.
  SndSetGroupLevelA(group + 1, computed);
  // A facade whose settings block could not be allocated keeps nothing.
  if (block != 0) GuestRef<SoundSettingsBlock>(block)->levels[group] = level;
  return 0;
}

int32_t ResetSoundSettings(uint32_t block) {
  for (int32_t group = 0; group < 3; ++group) SndApplyLevelSetting(block, group, kDefaultLevelSetting);
  if (block != 0) GuestRef<SoundSettingsBlock>(block)->voiceSet = 0;
  return SndSetOutputConfig(kDefaultOutputConfig);
}

int32_t ResetSoundSettingsEntry(uint32_t block) { return ResetSoundSettings(block); }

int32_t SndApplyVolumeSetting(uint32_t facade, int32_t group, int32_t level) {
  return SndApplyLevelSetting(Facade(facade)->outputSettings, group, level);
}

// Accepts only selector 0 with values 0 to 2, and returns 0 even when there is no settings block
// to store the value in.
int32_t SetVoiceSetSetting(uint32_t facade, int32_t selector, int32_t value) {
  if (selector != 0 || uint32_t(value) > 2) return -1;
  const uint32_t settings = Facade(facade)->outputSettings;
  if (settings != 0) GuestRef<SoundSettingsBlock>(settings)->voiceSet = value;
  return 0;
}

int32_t SndSetOutputConfigChecked(uint32_t, int32_t config) { return SndSetOutputConfig(config) < 0 ? -1 : 0; }

// Fills the tables that the course zone and contact cues index, along with the percent scale; they
// must be written before any of those readers run.
void WriteAudioControlImageData() {
  Store<float>(kLevelSettingScale, kLevelSettingScaleValue);
  for (uint32_t s = 0; s < kCourseVoiceArgumentCount; ++s) Store<uint8_t>(kCourseVoiceArgumentTable + s, kCourseVoiceArguments[s]);
  for (uint32_t s = 0; s < kContactArgumentCount; ++s) Store<int32_t>(kContactArgumentTable + 4 * s, kContactArguments[s]);
}

void RegisterAudioControlRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kFacadeRoutines); }

}  // namespace game
