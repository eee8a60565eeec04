// Draws frame records offscreen and hands the pictures to the UI thread.
//
// FrameRenderer draws one FrameRecord at a time on an OpenGL context of its
// own (no window needed), reading guest memory for the bulk data the record
// names, and reads back the surface bound to render-target slot 0 at the
// frame's end as RGBA8, top row first, at the render scale of its
// DrawSettings and after their post pass. Draws it cannot map are skipped
// and logged once per kind; nothing in a record makes it fail.
//
// PictureExchange passes pictures from the thread that draws them to the one
// that shows them through three buffers: the drawing thread never waits for
// the showing one, and a picture that is not shown before the next one is
// published is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "rex/graphics/draw_settings.h"

namespace rex::graphics {

class FrameRecord;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width x height texels, top row first
  uint64_t frame_number = 0;
  uint32_t skipped = 0;  // draws and clears of the frame that were skipped
  // The times the frame's copies out of drawn surfaces waited for the
  // drawing queued before them.
  uint32_t copy_waits = 0;
  // The wall time reading it took, in nanoseconds: mostly its wait for the
  // drawing still queued before it.
  uint64_t read_ns = 0;
  // Texels per pixel of the game's own size across and down (the render
  // scale the picture was drawn at).
  uint32_t scale_x = 1, scale_y = 1;
};

// Writes `picture` as an 8-bit RGBA PNG file; false, with the reason in
// `error`, when the file cannot be written or the picture is empty.
bool WritePicturePng(const Picture& picture, const std::filesystem::path& path, std::string& error);

// What one stretch of a profiled frame cost: the draws and clears into one
// target with one program, one resolve, or the read-back at the end.
struct PassCost {
  std::string name;
  uint32_t commands = 0;  // draws, clears or resolves in the stretch
  double wall_seconds = 0;
  double cpu_seconds = 0;  // the process's CPU time over all its threads
  // Fragment shader runs of the stretch as the driver counts them (0 where
  // it has no pipeline statistics): set beside the target's size, a pass
  // drawn larger than its target, or drawn over and over, shows.
  uint64_t fragments = 0;
};

// Guest bytes copied for drawing a frame after guest memory has moved on:
// each stretch by the address and size it was read at.
class GuestSnapshot {
 public:
  void Clear();
  // Copies `size` bytes at guest `address` (once however often asked);
  // nothing when the range is empty, at address 0 or not one stretch of host
  // memory.
  void Add(const uint8_t* guest_base, uint32_t address, uint32_t size);
  // Adds the texels of the texture at guest address `texture`: the renderer
  // keeps them past the frame when the frame does not use them.
  void AddTexels(const uint8_t* guest_base, uint32_t texture, uint32_t address, uint32_t size);
  // The bytes copied for exactly (address, size); empty when none were.
  std::span<const uint8_t> Use(uint32_t address, uint32_t size) const;
  // Use for the texels of the texture at `texture`, which are then not kept.
  std::span<const uint8_t> UseTexels(uint32_t texture, uint32_t address, uint32_t size);
  // Texels that were not used, by texture: (address << 32 | size, bytes).
  using KeptTexels = std::unordered_map<uint32_t, std::pair<uint64_t, std::vector<uint8_t>>>;
  // Moves the texels added by AddTexels and not used into `kept`.
  void TakeUnusedTexels(KeptTexels& kept);

  // The bytes copied.
  std::size_t bytes() const { return bytes_; }

  static uint64_t Key(uint32_t address, uint32_t size) { return uint64_t{address} << 32 | size; }

 private:
  std::unordered_map<uint64_t, std::vector<uint8_t>> stretches_;
  std::vector<std::pair<uint32_t, uint64_t>> texels_;  // (texture, key) of AddTexels
  std::vector<uint32_t> used_texels_;                  // textures whose texels were used
  std::size_t bytes_ = 0;
};

class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;

  // An OpenGL 3.3 core context with S3TC texture compression on an EGL
  // display of our own (surfaceless, else a device, else a pbuffer), drawing
  // with `settings`; null, with the reason logged in "gpu", when there is
  // none.
  static std::unique_ptr<FrameRenderer> Create(const DrawSettings& settings = {});

  // Draws `frame` (guest memory at `guest_base` holds what it names) and
  // reads slot 0's surface into `picture` (0 x 0 when nothing is bound
  // there). The context is current for the call only, so any one thread at
  // a time may call.
  virtual void Render(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture) = 0;

  // Render in two steps, so that the drawing may come after guest memory has
  // moved on: Snapshot copies what drawing `frame` reads of guest memory (its
  // vertex and index buffers, the texels of the textures it may upload)
  // without touching the context, on any one thread at a time; calls come in
  // the order the frames are then drawn by Render, each with its frame's
  // snapshot (which it may take stretches out of).
  virtual void Snapshot(const FrameRecord& frame, const uint8_t* guest_base, GuestSnapshot& snapshot) = 0;
  virtual void Render(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture) = 0;

  // Frames the drawing could not take (oldest first), each with its
  // snapshot, before `next`, the frame drawn after them (with its snapshot):
  // carries what each changes that later frames may rely on (its resource
  // changes and texel uploads, and the draws, clears and resolves whose
  // results a later frame may read: whatever `next` does not wholly
  // overwrite before reading it, by a whole clear or copy, or by a draw that
  // covers every pixel of its target with its program's colour alone, or a
  // pass whose opaque draws and a last such draw under a depth test leave
  // nothing of the old pixels), so that `next` and every frame after it draw
  // as they would have with none dropped. Nothing of them is shown. What
  // `next` neither reads nor writes may wait: the commands made for it alone
  // are kept (the renderer takes their frames' snapshots' contents) and made
  // before the first later frame that may read it, or never. Call
  // before Render(next), on the thread that renders; their snapshots were
  // taken in order before next's. Returns the share of their draws, clears
  // and resolves that were made, each weighed by the pixels of the surface
  // it draws into or copies (1 when they had none): near 1, carrying cost
  // about as much as drawing.
  struct DroppedFrame {
    const FrameRecord* frame;
    GuestSnapshot* snapshot;
  };
  virtual double CarryDroppedFrames(std::span<const DroppedFrame> dropped, const DroppedFrame& next) = 0;

  // Render for a stream of frames, without waiting for the drawing at the
  // frame's end: draws `frame` and holds its picture unread. Reading it
  // waits for the drawing to finish, so it is read into `picture` at the
  // next wait for the drawing that comes anyway (a copy the next frame or a
  // carry makes), before anything writes or frees the texture that holds it,
  // or else before the next picture is held or at ReadPipelined; `read` is
  // called with it then (on the thread that made that call). Its texels are
  // Render's.
  virtual void RenderPipelined(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture,
                               std::function<void(Picture&)> read) = 0;
  virtual void RenderPipelined(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture,
                               std::function<void(Picture&)> read) = 0;
  // Reads the picture RenderPipelined holds, if any, now.
  virtual void ReadPipelined() = 0;

  // Reads level `level` of face (cube) or slice (volume) `layer` of the
  // texture at guest address `address` as the renderer holds it, the texels
  // uploaded from guest memory and what resolves wrote since, as RGBA8, top
  // row first, at the level's own size (a texture resolves drew at the
  // render scale is reduced to it). 0 x 0 when the renderer holds no such texture, level or layer,
  // or the level is block-compressed.
  virtual void ReadTexture(uint32_t address, uint32_t layer, uint32_t level, Picture& picture) = 0;

  // The maximum anisotropy the sampler of unit `unit` (0-3) was last set to
  // (1: none), as the device holds it.
  virtual float SamplerMaxAnisotropy(uint32_t unit) = 0;

  // What the context runs on ("llvmpipe ..."), for the log.
  virtual const char* renderer_name() const = 0;

  // Profiling (for benchmarks): while on, Render waits for the GL work at
  // the end of each stretch (which costs time of its own) and
  // pass_costs() holds the stretches of the last frame in their order.
  virtual void SetProfiling(bool on) = 0;
  virtual const std::vector<PassCost>& pass_costs() const = 0;
};

class PictureExchange {
 public:
  // The buffer the drawing thread fills next.
  Picture& back() { return slots_[back_]; }
  // Makes the back buffer the newest picture.
  void Publish();
  // The newest published picture, or null when none was published since the
  // last call. The pointer stays valid until the next call.
  const Picture* TakeNewest();

 private:
  std::mutex mutex_;
  Picture slots_[3];
  int back_ = 0, middle_ = 1, front_ = 2;
  bool fresh_ = false;
};

}  // namespace rex::graphics
