// The operations through which a movie stream's own sound track drives its
// sound output: a sound output (sound_outputs.h) whose input is a reader
// ring of compressed bytes that the track fills. Each takes the output
// record; a null output is reported by the output layer and changes
// nothing.
#pragma once

#include <cstdint>

namespace game {

// A reader ring over (address, size) with `extra` bytes of overhang, from
// the sound player's pool; 0 when none is free.
uint32_t AllocPlayerSlot(uint32_t address, int32_t size, int32_t extra);
// An output of `channels` channels over the work area (its channel rings);
// 0 on failure.
uint32_t CreateSoundTrackOutput(int32_t channels, uint32_t work, int32_t work_size);
// Stops the output: it goes idle and reads nothing.
void ResetSoundTrackOutput(uint32_t output, int32_t unused);
// Stops the output and keeps it for the next movie.
void ParkSoundTrackOutput(uint32_t output);
void DestroySoundTrackOutput(uint32_t output);
// The output decodes what the reader holds from now on.
void ConnectOutputReader(uint32_t output, uint32_t reader);
// Empties the reader and starts the output on it again (before playback).
void RewindSoundTrackOutput(uint32_t output, uint32_t reader);

// The output's state (SoundOutputState: 2 prepared, 3 playing, 4 draining,
// 5 ended, 6 failed).
int32_t GetPlayerStatusByte(uint32_t output);
int32_t GetOutputSampleRate(uint32_t output);
int32_t GetOutputChannelCount(uint32_t output);
// The track's length in samples per channel.
int32_t GetOutputFormatValue(uint32_t output);
int32_t GetOutputError(uint32_t output);
// A positive value is the output's service calls per second; 0 or less
// gives it the default rate again.
void SetOutputRateOption(uint32_t output, int32_t value);
// Nothing more comes: the output's decoder finishes once its reader is
// empty.
void SignalOutputInputEnd(uint32_t output);
// Samples played and the sample rate.
void GetOutputPlayPosition(uint32_t output, uint32_t samples_out, uint32_t rate_out);
// Silence of `samples` samples (whole frames) of `channels` channels after
// what the reader holds; the samples written.
int32_t PadOutputSamples(uint32_t output, int32_t channels, int32_t samples);
// Offers samples to a held clock; the samples taken (the voice takes none).
int32_t CreatePlayerStream(uint32_t output, int32_t samples);
// Non-zero, with n the header's length, when the data begins with a stream
// header and the output has already read one (a repeated header).
int32_t OutputHasQueuedData(uint32_t output, uint32_t data, int32_t length, uint32_t n_out);
// 1 holds the output (its voice pauses), 0 lets it play.
void SetPlayerOutputFlag(uint32_t output, int32_t on);
// 1 when the data begins with a whole stream header of the sound player.
int32_t CheckHeaderTag0180(uint32_t data, int32_t count);

// The sound interface's forwarders' targets.
void SetPlayerPan(uint32_t output, int32_t channel, int32_t pan);
int32_t GetPlayerChannelWord(uint32_t output, int32_t channel);
void SetPlayerVolume(uint32_t output, int32_t volume);
int32_t GetChannelWord(uint32_t output);

}  // namespace game
