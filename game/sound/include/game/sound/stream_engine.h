// The stream engine's operations as the sound system's entries call them.
// This build has no stream channels: the start says so in the log, every
// channel number is out of range (0x80000007) and a directory entry has no
// offset (-1).
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t kSndBadStreamChannel = int32_t(0x80000007u);

int32_t InitStreamEngine(int32_t count);
int32_t SetupStreamChannel(int32_t channel, uint32_t buffer_size, uint32_t slot_size, int32_t configuration,
                           int32_t format_kind, int32_t prime_count);
int32_t AllocateStreamBuffers();
int32_t StreamPlay(int32_t channel, uint32_t file_name, uint32_t start_offset);
int32_t StreamPlayAndWait(int32_t channel, uint32_t file_name, uint32_t start_offset);
int32_t StreamGo(int32_t channel);
int32_t StreamStop(int32_t channel);
int32_t StreamStopAndClose(int32_t channel);
int32_t SetStreamPause(int32_t channel, int32_t pause);
int32_t SetStreamVolume(int32_t channel, float level);
int32_t SetStreamFilterWidth(int32_t channel, int32_t width);
int32_t SetStreamLevelMode(int32_t channel, uint32_t mode);
int32_t SetStreamSpeakerLevels(int32_t channel, uint32_t levels, float pitch_ratio);
// Fills the 14-word status record; the channel's phase, or a failure.
int32_t GetStreamStatus(int32_t channel, uint32_t record);
int32_t GetStreamPosition(int32_t channel, int32_t byte_count);
int32_t OpenSampleStream(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                         int32_t sample_rate);
int32_t SubmitSampleStreamBuffer(int32_t channel, uint32_t samples, int32_t byte_count);
int32_t CloseSampleStream(int32_t channel);
int32_t SetSampleStreamParams(int32_t channel, float level);
int32_t GetStreamOffset(uint32_t receiver, uint32_t directory_block, int32_t entry);

}  // namespace game
