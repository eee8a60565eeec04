// The engine services facade: the one SoundFacadeState of the game (start,
// per-frame tick and stop of the sound system, sound banks, the level and
// output settings), a guarded integer store, and the game's own random
// number generator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/sound/sound_data.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The player's sound settings: three group levels in percent (sound groups
// 1 to 3) and the voice set.
struct SoundSettingsBlock {
  be<int32_t> levels[3];
  be<int32_t> voiceSet;
};
static_assert(sizeof(SoundSettingsBlock) == 16);

struct SoundFacadeState {
  be<uint32_t> tickCount;       // ticks so far
  be<int32_t> tickMs;           // the milliseconds the last tick passed on; 16 after construction
  be<uint32_t> enableWord;      // owning pointer to a 4-byte integer, set to 1 at start
  be<uint32_t> outputSettings;  // owning pointer to the SoundSettingsBlock
};
static_assert(sizeof(SoundFacadeState) == 16);
static_assert(offsetof(SoundFacadeState, enableWord) == 8);
static_assert(offsetof(SoundFacadeState, outputSettings) == 12);

// Globals: the facade (built by the static initialiser at kSoundFacadePosition)
// and the game's random seed.
inline constexpr uint32_t kSoundFacadeState = kAudioControlDataBlock + 0x000;
inline constexpr uint32_t kGameRandomSeed = kAudioControlDataBlock + 0x010;
inline constexpr int kSoundFacadePosition = 2;
// Image data: the factor that turns a level setting (percent) into a volume;
// the listened car's two cue argument tables: the course voice argument
// table (initialised data, 8 bytes: entry s is the cue argument of course
// zone sound s) and the contact argument table (read-only data, 32-bit cue
// arguments by zone layer 6/7 byte).
inline constexpr uint32_t kLevelSettingScale = kSoundImageData + 0x400;
inline constexpr uint32_t kCourseVoiceArgumentTable = kLevelSettingScale + 4;
inline constexpr uint32_t kCourseVoiceArgumentCount = 8;
inline constexpr uint32_t kContactArgumentTable = kCourseVoiceArgumentTable + kCourseVoiceArgumentCount;
inline constexpr uint32_t kContactArgumentCount = 4;
inline constexpr uint32_t kAudioControlImageData = kLevelSettingScale;
inline constexpr uint32_t kAudioControlImageDataEnd = kContactArgumentTable + 4 * kContactArgumentCount;

void InitSoundFacadeGlobals(uint32_t facade);
void ReleaseSoundFacadeGlobals(uint32_t facade);
// The static initialiser of the facade and the exit routine it registers.
void SoundFacadeInitialiser();
void SoundFacadeExitRoutine();

// One tick per game frame: SndUpdate with 16 milliseconds on every third
// tick from the first, else 17. Returns SndUpdate's status.
int32_t TickEngineServices(uint32_t facade);
void StartEngineServices(uint32_t facade, uint32_t sound_config, uint32_t environment_config);
void StopEngineServices(uint32_t facade);

// Bank registration reduced to 0 or -1; the first argument is not used.
int32_t SndLoadBank(uint32_t unused, uint32_t bank_data, uint32_t sample_base, uint32_t slot_out);
int32_t SndUnloadBank();

// value < 0: -1 and nothing stored; else stored, 0.
int32_t SetNonNegative(uint32_t destination, int32_t value);

uint32_t GetRandom();
uint32_t SetRandomSeed(uint32_t seed);
// The seed becomes the game object's frame number.
uint32_t RestoreRandomSeed();

// Level settings: level (0 to 100) of facade group 0 to 2 (sound group 1 to
// 3), stored in the block; -1 for a level above 100 or another group.
int32_t SndApplyLevelSetting(uint32_t block, int32_t group, int32_t level);
// Every setting back to its default (levels 90, voice set 0, output
// configuration 2); the output configuration's status.
int32_t ResetSoundSettings(uint32_t block);
// The option setters on the facade (SoundFacade): a group level through
// SndApplyLevelSetting on its settings block; the voice set (selector 0,
// value 0..2, else -1 and nothing stored; SndSetModeSetting elsewhere);
// the output configuration (-1 for a negative status, else 0; the facade is
// not used).
int32_t SndApplyVolumeSetting(uint32_t facade, int32_t group, int32_t level);
int32_t SetVoiceSetSetting(uint32_t facade, int32_t selector, int32_t value);
int32_t SndSetOutputConfigChecked(uint32_t facade, int32_t config);
int32_t ResetSoundSettingsEntry(uint32_t block);

void WriteAudioControlImageData();
void RegisterAudioControlRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
