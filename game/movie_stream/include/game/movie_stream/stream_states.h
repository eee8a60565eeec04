// The playback state machine of a stream handle: stopped (1), preparing
// (2), standby (3), playing (4), finished (6). Callers set a requested state
// and raise pendingWork; one step runs per service pass while work is
// pending; while playing, each step runs the end tests and the stall update
// (their own header).
#pragma once

#include <cstdint>

namespace game {

int32_t ServiceStreamHandle(uint32_t stream);
void StepStreamHandle(uint32_t stream);
int32_t StepStopped(uint32_t stream);
int32_t StepPreparing(uint32_t stream);
int32_t StepStandby(uint32_t stream);
int32_t StepPlaying(uint32_t stream);
int32_t IsStreamHandleIdle(uint32_t stream);
int32_t AreAllStreamHandlesIdle();
int32_t StartPlayback(uint32_t stream);
int32_t RequestPlay(uint32_t stream);
int32_t MarkSourceCompleted(uint32_t stream);
int32_t StopPlayback(uint32_t stream);
int32_t FinishPlayback(uint32_t stream);
int32_t StartSoundSink(uint32_t stream);
int32_t RunStageTick(uint32_t stream);
int32_t CallStartOnAllStages(uint32_t stream);
int32_t ResetStagesToIdle(uint32_t stream);
int32_t CallTickOnAllStages(uint32_t stream);
bool AreOutputStagesReady(uint32_t stream);
void ResolveStreamPresence(uint32_t stream);
void DropEmptyStreams(uint32_t stream);
void AdjustClockSource(uint32_t stream);
void ChooseEndMode(uint32_t stream);
bool IsStartAllowed(uint32_t stream);

// Nothing while no playback record is attached.

}  // namespace game
