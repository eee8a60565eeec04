// The graphics manager's start-up and shut-down on the render thread, and
// the frame timer that measures the time since the last present.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The render thread's graphics start-up: creates the device and every
// long-lived render object. 0, or -1 when the device could not be created
// (then nothing else is made).
int32_t InitGraphicsManager();
// Releases everything the start-up made, the device last.
void ShutdownGraphicsManager();
// DestroyTargetSurface (record, 1) when the record is not 0.
void DeleteTargetSurfaceIfSet(uint32_t record);

// The FrameTimer record: the frame timer's unit per counter tick and the
// time of the last mark in that unit.
struct FrameTimerRecord {
  be<double> scale;
  be<double> lastMark;
};
static_assert(sizeof(FrameTimerRecord) == 16);

uint32_t CreateFrameTimer(uint32_t timer);
void MarkFrameTimer(uint32_t timer);
double GetFrameTimerElapsed(uint32_t timer);

void RegisterGraphicsDeviceRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
