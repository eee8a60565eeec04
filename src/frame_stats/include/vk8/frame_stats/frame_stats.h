// Frame statistics for the debug overlay: presented frames are counted, and
// the rate is measured over intervals of half a second.
#pragma once

#include <cstdint>
#include <memory>

#include "rex/ui/overlay_dialogs.h"

namespace vk8 {

// Counts one presented frame. Any thread.
void CountFrame();
// Frames counted so far.
uint64_t PresentedFrames();

// The debug overlay's source. Copies share one set of samples. Each call
// reads the frame count; when more than half a second has passed since the
// last measurement it measures the rate and frame time again, otherwise it
// gives the last ones with the current count. The frame time is 0 when no
// frame came in the interval.
class FrameStatsProvider {
 public:
  FrameStatsProvider();
  rex::ui::FrameStats operator()() const;

 private:
  struct Samples;
  std::shared_ptr<Samples> samples_;
};

}  // namespace vk8
