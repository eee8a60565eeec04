// The stream layer's periodic work: the three server callbacks (idle in
// group 2, control in group 5, decode in group 6), the per-frame service of
// every open movie handle (its stream step, the opening of its file, the
// start through its outputs, the end and failure checks) and the
// hold-and-wait by which an interface operation keeps clear of a handle's
// service step: it holds the server off the handles, waits whole display
// frames while the step runs, at most 10, and lets go between rounds.
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t kServiceWaitFrames = 10;

int32_t IdleServerCallback(uint32_t argument);
int32_t ControlServerCallback(uint32_t argument);
int32_t DecodeServerCallback(uint32_t argument);
void RunIdleService();
void RunHandleStateMachines();
void RunDeferredStops();
// 1 while some stream handle still has work pending.
int32_t RunStreamService();
int32_t ServiceHandleLocked(uint32_t handle);
int32_t ServiceHandleIfReady(uint32_t handle);
int32_t ServiceHandle(uint32_t handle);
int32_t RunHandleStatusStep(uint32_t handle);
void ServiceStartingHandle(uint32_t handle);
// 1 opened, -1 not now (the reader is busy).
int32_t OpenHandleStream(uint32_t handle);
void ServiceHandleOutputs(uint32_t handle);
void ServicePlayingHandle(uint32_t handle);
void CheckHandleFailure(uint32_t handle);

void SetHandleInService(uint32_t handle, int32_t value);
int32_t GetHandleInService(uint32_t handle);
void SetHandleInStreamStep(uint32_t handle, int32_t value);
void SyncHandleService(uint32_t handle);
void WaitIfHandleInService(uint32_t handle);
// Gives up after 10 frames with the handle still in service (logged).
void WaitHandleServiceIdle(uint32_t handle);
// For an open handle: 1 unless its service step runs; a closed handle is
// reported and answers 0.
int32_t IsHandleOutOfService(uint32_t handle);
// 1 unless the reader's request is still pending.
int32_t IsReaderSettled(uint32_t handle);
void StopHandleOutputs(uint32_t handle);

}  // namespace game
