// The sound system's start-up, frame update and shut-down, the cue
// manager's output mode and level conversion, and the entry points the rest
// of the game calls them by.
#pragma once

#include <cstdint>

namespace game {

// Status codes of the sound system's operations.
inline constexpr int32_t kSndFailure = int32_t(0x80000000u);
// With the top bit set, these codes are negative as int32_t, so a caller can test a result with <
// 0; 0x80000021 reads as -2147483615.
inline constexpr int32_t kSndAlreadyStarted = int32_t(0x80000021u);
inline constexpr int32_t kSndNotStarted = int32_t(0x80000022u);
// 0x80000023 is already taken by kSndNegativeVolume in sound_groups.h, so check a new code against
// the other sound headers too.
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
// The result is a level and has no room for a status: GetSoundGroupLevel reads a group above 95 as
// 0.0, which looks like a real level of 0.0.
float SndGetGroupLevel(int32_t group);
// Takes a category, not a group. Category c is group 64 + c, so with 96 groups the categories run
// from 0 to 31; category 3 is group 67.
int32_t SndSetGroupLevelB(int32_t category, float level);
int32_t SndSetMasterVolume(float volume);
float SndGetMasterVolume();
int32_t SndRegisterBank(uint32_t bank_data, uint32_t sample_base, uint32_t slot_out);
int32_t SndUnregisterBank();

// Cues.
int32_t SndPlayCueDefault(int32_t bank_id, int32_t cue_index, uint32_t play_id_out);
// Takes the bank's slot where SndPlayCue takes the bank's id. Both are int32_t, so the compiler
// does not catch a mix-up.
int32_t SndPlayCueEx(int32_t bank_slot, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out);
int32_t SndPlayCue(int32_t bank_id, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out);
int32_t SndStopAllCues();
int32_t SndSetCueParams(uint32_t play_id, float a, float b, int32_t c);
int32_t SndSetCueParamA(uint32_t play_id, float a);
int32_t SndSetCueParamB(uint32_t play_id, float b);
int32_t SndSetCueParamInt(uint32_t play_id, int32_t c);
int32_t SndIsCueFinished(uint32_t play_id);
int32_t SndIsCuePlaying(uint32_t play_id);

float GetMasterVolume();

// Cue volume ramps.
int32_t SndRampCueVolume(uint32_t play_id, float target, int32_t time_ms);
int32_t SndPlayCueFadeIn(int32_t bank_id, int32_t cue_index, float target, int32_t time_ms, uint32_t play_id_out);
int32_t SndFadeOutCue(uint32_t play_id, int32_t time_ms);

// Streams.
int32_t SndStartStreamEngine();
// Stream operations post a request that a worker pass answers later, so the call can return before
// anything is heard.
int32_t SndStreamPlay(int32_t channel, uint32_t file_name, uint32_t start_offset);
int32_t SndStreamPlayAndWait(int32_t channel, uint32_t file_name, uint32_t start_offset);
// Releases a stream held in the primed phase, where the voice exists but has not started; the file
// is already open by then.
int32_t SndStreamGo(int32_t channel);
int32_t SndStreamStop(int32_t channel);
int32_t SndStreamStopAndClose(int32_t channel);
int32_t SndPauseStream(int32_t channel);
int32_t SndResumeStream(int32_t channel);
int32_t SndSetStreamVolume(int32_t channel, float level);
int32_t SndSetStreamFilterWidth(int32_t channel, int32_t width);
int32_t SndMarkStreamChannel(int32_t channel);
int32_t SndSetStreamSpeakerLevels(int32_t channel, uint32_t levels, float pitch_ratio);
int32_t SndGetStreamPosition(int32_t channel, int32_t byte_count);
// A stream still on the channel is stopped first and its end waited for, so this call can block.
int32_t SndOpenSampleStream(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                            int32_t sample_rate);
int32_t SndSubmitSampleStreamBuffer(int32_t channel, uint32_t samples, int32_t byte_count);
int32_t SndCloseSampleStream(int32_t channel);
int32_t SndSetSampleStreamParams(int32_t channel, float level);
int32_t SndGetStreamOffset(uint32_t directory_block, int32_t entry);
int32_t SndGetStreamStateA(int32_t channel, uint32_t reduced_phase_out, uint32_t phase_out);
int32_t SndGetStreamStateB(int32_t channel, uint32_t byte_position_out);
int32_t SndGetStreamStateC(int32_t channel, uint32_t length_out);

// The 3D environment and positioned cues.
int32_t SndInitEnvironment(uint32_t description);
int32_t SndShutdownEnvironment();
// `source` has the layout of Cue3DSource: position, velocity, preset. `block` must have room for
// kParams3DWords words of four bytes.
int32_t SndUpdateEnvironment(uint32_t listener, uint32_t source, uint32_t block);
int32_t SndPlayCue3DDefault(int32_t bank_slot, int32_t cue_index, uint32_t listener, uint32_t position,
                            uint32_t velocity, uint32_t play_id_out);
int32_t SndPlayCue3DById(int32_t bank_id, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                         uint32_t position, uint32_t velocity, uint32_t play_id_out);
// The play calls copy position and velocity when they are made, so a moving sound needs this call
// again for each new place.
int32_t SndUpdatePlayingCue3D(uint32_t play_id, float volume, int32_t c, uint32_t listener, uint32_t position,
                              uint32_t velocity);
int32_t SndStopCue(uint32_t play_id);

}  // namespace game
