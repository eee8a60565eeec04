// The sound system's start-up, frame update and shut-down, the cue
// manager's output mode and level conversion, and the entry points the rest
// of the game calls them by.
#pragma once

#include <cstdint>

namespace game {

// Status codes of the sound system's operations.
inline constexpr int32_t kSndFailure = int32_t(0x80000000u);
inline constexpr int32_t kSndAlreadyStarted = int32_t(0x80000021u);
inline constexpr int32_t kSndNotStarted = int32_t(0x80000022u);
inline constexpr int32_t kSndBadOutputMode = int32_t(0x80000024u);

int32_t SoundInit(uint32_t config);
int32_t SoundUpdate(int32_t elapsed_ms);
int32_t SoundShutdown();
int32_t SetSoundOutputConfig(uint32_t manager, int32_t mode);
int32_t GetSoundOutputMode();
float ComputeSoundLevel(uint32_t manager, float volume);
int32_t CueManagerTick(uint32_t manager, int32_t elapsed_ms);

// Entry points. Those that supply the cue manager answer 0x80000022 (a
// level: the default silence level) while there is none: after a failed
// start the system counts as not started.
int32_t SndInit(uint32_t config);
int32_t SndShutdown();
int32_t SndUpdate(int32_t elapsed_ms);
int32_t SndSetOutputConfig(int32_t mode);
int32_t SndGetOutputMode();
float SndComputeLevel(float volume);

// Groups, master volume and banks.
int32_t SndSetGroupLevelA(int32_t group, float level);
float SndGetGroupLevel(int32_t group);
int32_t SndSetGroupLevelB(int32_t category, float level);
int32_t SndSetMasterVolume(float volume);
float SndGetMasterVolume();
int32_t SndRegisterBank(uint32_t bank_data, uint32_t sample_base, uint32_t slot_out);
int32_t SndUnregisterBank();

// Cues.
int32_t SndPlayCueDefault(int32_t bank_id, int32_t cue_index, uint32_t play_id_out);
int32_t SndPlayCueEx(int32_t bank_slot, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out);
int32_t SndPlayCue(int32_t bank_id, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out);
int32_t SndStopAllCues();
int32_t SndSetCueParams(uint32_t play_id, float a, float b, int32_t c);
int32_t SndSetCueParamA(uint32_t play_id, float a);
int32_t SndSetCueParamB(uint32_t play_id, float b);
int32_t SndSetCueParamInt(uint32_t play_id, int32_t c);
int32_t SndIsCueFinished(uint32_t play_id);
int32_t SndIsCuePlaying(uint32_t play_id);

// Stand-ins until their subsystems are built: each says so in the log.
int32_t SndInitEnvironment(uint32_t description);
int32_t SndShutdownEnvironment();
int32_t SndStartStreamEngine();

}  // namespace game
