// A GPU emulation: takes the guest's command stream and presents its frames
// in the program's window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "rex/status.h"

namespace rex::ui {
class Presenter;
class UIProvider;
class WindowedAppContext;
}  // namespace rex::ui

namespace rex::graphics {

class FrameRecord;
struct Picture;

class GraphicsSystem {
 public:
  virtual ~GraphicsSystem() = default;

  // Prepares presentation for windows of the application's UI thread.
  virtual uint32_t SetupPresentation(ui::WindowedAppContext& context) = 0;
  // What draws the frames into the window; null when there is nothing to
  // present with.
  virtual ui::Presenter* presenter() = 0;
  // What the overlay layer draws with; null when the overlays cannot draw.
  virtual ui::UIProvider* ui_provider() = 0;
  // Opens the title's store of translated shaders under the cache root,
  // waiting until it is ready when `blocking`.
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;

  // Takes a block of the guest's command stream: `word_count` big-endian
  // words at a guest address. Any guest thread.
  virtual void ExecuteCommands(uint32_t guest_address, uint32_t word_count) = 0;
  // Ends the guest's frame: the presenter shows it. Any guest thread.
  virtual void Swap() = 0;
  // Takes the record of a frame the console's Direct3D library presented
  // and ends the frame as Swap does. A system that draws nothing from the
  // record drops it. Any guest thread.
  virtual void SubmitFrame(std::shared_ptr<const FrameRecord> frame) { Swap(); }
  // Waits until every frame submitted so far is drawn and its picture handed
  // to the presenter (a system may draw on a thread of its own).
  virtual void WaitForDrawing() {}
  // The frame record submitted last that the system keeps, or null.
  virtual std::shared_ptr<const FrameRecord> LatestFrame() const { return nullptr; }
  // The frames submitted so far that were drawn, and those dropped (their
  // pictures never made, what they change carried into the next drawn one);
  // false for a system that draws no frames.
  // Also the time the submitting thread waited for the drawing, by reason
  // (a frame to capture waiting to be taken, too many dropped frames or
  // bytes waiting to be carried, dropping paused), and the time spent
  // carrying the dropped frames and drawing the drawn ones; nanoseconds.
  struct FrameCounts {
    uint64_t drawn = 0, dropped = 0;
    enum Wait { kForCapture, kForFrames, kForBytes, kWhilePaused, kWaits };
    uint64_t waited_ns[kWaits] = {};
    uint64_t carried = 0, carrying_ns = 0, drawing_ns = 0;
  };
  virtual bool CountFrames(FrameCounts& counts) const { return false; }
  // Draws `frame_so_far`, the frame still being recorded, and reads level
  // `level` of face or slice `layer` of the texture at guest address
  // `texture` as drawn into `picture` (RGBA8, top row first; 0 x 0 when it
  // holds no such level). False when the system draws nothing. The frame is
  // drawn again in full when it is submitted. The guest's render thread.
  virtual bool ReadBackTexture(const FrameRecord& frame_so_far, uint32_t texture, uint32_t layer, uint32_t level,
                               Picture& picture) {
    return false;
  }
};

// The graphics system the console's libraries hand their frames to: the
// runtime's, while a runtime with one is set up; null otherwise.
void SetCurrentGraphicsSystem(GraphicsSystem* system);
GraphicsSystem* CurrentGraphicsSystem();

// Asks for the next frame submitted to be captured as the frames that
// `gpu_capture_frame` names are (a system that draws writes it, the others
// ignore it): for the scripted runs, whose moments of interest come at no
// fixed frame number. Any thread.
void RequestFrameCapture();
// Takes a request made since the last take: true once per request batch.
bool TakeFrameCaptureRequest();

}  // namespace rex::graphics
