// Frame statistics: every present of the Direct3D library is counted; every
// 30 seconds the frame rate and the slowest frame of the last window are
// logged ("[fps]"), and the debug overlay is given the rate, frame time and
// frame count.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"
#include "rex/ui/overlay_dialogs.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// In the place of the library's frame swap (PresentFrame): counts the frame,
// then presents. The thread that presents.
void CountFrame(rex::PPCContext& ctx, uint8_t* base);
// Frames counted so far.
uint64_t PresentedFrames();

// The debug overlay's source; its copies share one sample. Each call reads
// the frame count; the first call takes the first sample, and once half a
// second has passed since the last one it measures the rate and frame time
// again (0 and 0 when no frame came); between samples it gives the last
// ones with the current count. UI thread.
rex::ui::FrameStatsProvider FrameStatsProvider();

// Adds CountFrame at the frame swap's address; the next present starts the
// first 30-second window.
void RegisterFrameStatsRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8
