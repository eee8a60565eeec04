// Controls of a stream handle: state and hold queries, the header-arrival
// hook, statistics copy, stage instance words, the step increment, standby
// requests, the pause nesting that pauses the clock and the sound output
// stage for the first holder and resumes them after the last, the interval
// and sound-position queues of the clock record, the pause and volume entry
// points, the word fill and the memory copy.
#pragma once

#include <cstdint>

namespace game {

int32_t GetStreamHandleState(uint32_t stream);
int32_t GetStreamHoldFlag(uint32_t stream);
void SetHeaderArrivalHook(uint32_t stream, uint32_t function, uint32_t argument);
int32_t GetStreamStatistics(uint32_t stream, uint32_t destination);
void GetStageInstanceWord(uint32_t stream, int32_t stage, uint32_t out);
int32_t GetStageInstanceWordChecked(uint32_t stream, int32_t stage, uint32_t out);
int32_t ChangeStepIncrement(uint32_t stream, int32_t value);
int32_t GetStepIncrement(uint32_t stream);
void SetStepIncrement(uint32_t stream, int32_t value);
int32_t RequestStandby(uint32_t stream);
int32_t RequestStandbyChecked(uint32_t stream);
// Commands: 1 a pause holder arrives, 0 one leaves, 2 pause again.
int32_t ChangePauseNesting(uint32_t stream, int32_t command);
int32_t ApplyPauseToStreams(uint32_t stream, int32_t value);
int32_t CallSoundPauseSlot(uint32_t stream, int32_t value);
void AddIntervalSample(uint32_t stream, int32_t value);
int32_t PushSoundPosition(uint32_t stream, int32_t position, int32_t rate);
int32_t PopSoundPosition(uint32_t stream, uint32_t position_out, uint32_t rate_out);

int32_t SetStreamHandlePause(uint32_t stream, int32_t value);
int32_t ForwardMovieVolume(uint32_t movie_handle, int32_t volume);
void FillWords(uint32_t address, uint32_t value, uint32_t count);
uint32_t MovieMemCopy(uint32_t destination, uint32_t source, uint32_t count);

// The clocks' part of a pause: only 2 (pause again) acts.
void ApplyPauseToClocks(uint32_t stream, int32_t value);

}  // namespace game
