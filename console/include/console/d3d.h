// The console's Direct3D library, as the game's render side calls it: the
// device object in guest memory, device state, draws, targets and present.
//
// The device draws nothing. It records every state change, constant flush,
// draw (immediate ones with their vertex bytes), clear, resolve and control
// packet, in call order, in a frame record (rex/graphics/frame_record.h);
// Present ends the frame and hands the record to the current graphics system
// (rex::graphics::CurrentGraphicsSystem), or keeps it when there is none.
//
// Calls through the guest function table: the render-state and sampler-state
// handlers (their addresses are the words of the device's handler tables),
// the state readers, BeginVertices and EndVertices (DrawVertices reaches them
// through the table too, so host replacements apply to every caller).
// RegisterDirect3DRoutines adds them all.
//
// Render thread only, except where a call says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/d3d_resources.h"
#include "rex/byte_order.h"
#include "rex/graphics/device_states.h"
#include "rex/graphics/gpu_formats.h"

namespace rex {
class FunctionTableBuilder;
namespace graphics {
class FrameRecord;
}
}  // namespace rex

namespace console {

using rex::graphics::kRenderStateCount;
using rex::graphics::kSamplerStateCount;
using rex::graphics::kSamplerCount;
inline constexpr uint32_t kConstantRegisterCount = 256;
inline constexpr uint32_t kRenderTargetSlots = 4;
inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kClipPlaneCount = 6;

// Primitive types.
using rex::graphics::kPrimitiveLineList;
using rex::graphics::kPrimitiveLineStrip;
using rex::graphics::kPrimitivePointList;
using rex::graphics::kPrimitiveQuadList;
using rex::graphics::kPrimitiveRectangleList;
using rex::graphics::kPrimitiveTriangleFan;
using rex::graphics::kPrimitiveTriangleList;
using rex::graphics::kPrimitiveTriangleStrip;

// Clear flags: bits 0-3 colour targets 0-3, depth, stencil.
inline constexpr uint32_t kClearColourTargets = 0x0F;
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;

// The sampler-state handler of the mip-map LOD bias.
inline constexpr uint32_t kSamplerMipLodBias = rex::graphics::kMipLodBiasState;

// Immediate vertex space: a 1 MiB command queue of 6-byte screen points
// becomes at most 16 / 6 MiB of 16-byte vertices, the largest immediate draw
// the render side makes, so 4 MiB holds every draw.
inline constexpr uint32_t kImmediateVertexBytes = 4u << 20;

// The device object. The dirty masks, handler tables and constant shadows
// are where the game reaches them directly; the rest is ours.
struct GraphicsDevice {
  be<uint32_t> Common;  // kResourceMarker | kResourceDevice
  be<uint32_t> ReferenceCount;
  be<uint32_t> PresentCount;
  be<uint32_t> Reserved0;
  // Float constant register n is marked changed by bit 63 - n / 4.
  be<uint64_t> VertexConstantDirty;
  be<uint64_t> PixelConstantDirty;
  be<uint32_t> ImmediateVertices;  // physical memory, kImmediateVertexBytes
  be<uint32_t> Reserved1[15];
  // Word k: the guest address of render-state handler k, called with
  // (device, value).
  be<uint32_t> RenderStateHandlers[kRenderStateCount];
  // Word k: the address of sampler-state handler k, called with (device,
  // sampler, value).
  be<uint32_t> SamplerStateHandlers[kSamplerStateCount];
  // Readers of the current values: render-state reader k is called with
  // (device), sampler-state reader k with (device, sampler).
  be<uint32_t> RenderStateReaders[kRenderStateCount];
  be<uint32_t> SamplerStateReaders[kSamplerStateCount];
  be<uint32_t> RenderStates[kRenderStateCount];
  uint8_t Reserved2[1920 - 1420];
  be<float> VertexConstants[kConstantRegisterCount][4];
  be<float> PixelConstants[kConstantRegisterCount][4];
  be<uint32_t> SamplerStates[kSamplerCount][kSamplerStateCount];
};
static_assert(offsetof(GraphicsDevice, VertexConstantDirty) == 16);
static_assert(offsetof(GraphicsDevice, PixelConstantDirty) == 24);
static_assert(offsetof(GraphicsDevice, RenderStateHandlers) == 96);
static_assert(offsetof(GraphicsDevice, SamplerStateHandlers) == 484);
static_assert(offsetof(GraphicsDevice, RenderStateReaders) == 564);
static_assert(offsetof(GraphicsDevice, RenderStates) == 1032);
static_assert(offsetof(GraphicsDevice, VertexConstants) == 1920);
static_assert(offsetof(GraphicsDevice, PixelConstants) == 6016);
static_assert(offsetof(GraphicsDevice, SamplerStates) == 10112);
static_assert(sizeof(GraphicsDevice) == 11712);

// The dirty-mask bit of float constant register n.
inline constexpr uint64_t ConstantDirtyBit(uint32_t reg) { return uint64_t{1} << (63 - reg / 4); }

// The device creation parameters (124 bytes).
struct DevicePresentParameters {
  be<uint32_t> BackBufferWidth;
  be<uint32_t> BackBufferHeight;
  be<uint32_t> BackBufferFormat;
  be<uint32_t> BackBufferCount;
  be<uint32_t> MultisampleType;
  be<uint32_t> MultisampleQuality;
  be<uint32_t> SwapEffect;
  be<uint32_t> DeviceWindow;
  be<uint32_t> Windowed;
  be<uint32_t> EnableAutoDepthStencil;
  be<uint32_t> AutoDepthStencilFormat;
  be<uint32_t> Flags;
  be<uint32_t> RefreshRate;
  be<uint32_t> PresentationInterval;
  be<uint32_t> Reserved[17];
};
static_assert(sizeof(DevicePresentParameters) == 124);
static_assert(offsetof(DevicePresentParameters, AutoDepthStencilFormat) == 40);
static_assert(offsetof(DevicePresentParameters, PresentationInterval) == 52);

// The viewport record: x, y, width, height, then the depth range.
struct GuestViewport {
  be<uint32_t> X;
  be<uint32_t> Y;
  be<uint32_t> Width;
  be<uint32_t> Height;
  be<float> MinZ;
  be<float> MaxZ;
};
static_assert(sizeof(GuestViewport) == 24);

// --- Device ----------------------------------------------------------------

// Creates the device from the parameters (back buffer 1-8192 on each side):
// a back buffer at render-memory tile 0 bound as render target 0 and, when
// automatic depth-stencil is on, a depth surface bound behind it. The device
// address goes to `device_out` (0 on failure). kD3DOk, or negative.
int32_t CreateDevice(uint32_t adapter, uint32_t device_type, uint32_t focus_window, uint32_t behaviour_flags,
                     uint32_t parameters, uint32_t device_out);
// Releases the device, its back buffer and depth surface, then runs the
// leak audit: every resource still alive is logged by kind, size and
// creation order (LastLeakAudit).
void ReleaseDevice(uint32_t device);
// The next CreateDevice fails.
void FailNextDeviceCreationForTesting();
// Forgets every device, resource and audit (for tests, whose guest heaps are
// emptied between tests).
void ResetDirect3DForTesting();
// The routines of the handler and reader tables, BeginVertices and
// EndVertices, for the guest function table.
void RegisterDirect3DRoutines(rex::FunctionTableBuilder& builder);

// --- State -----------------------------------------------------------------

// Render state k (0-96) and sampler state k (0-19) of sampler s (0-19): the
// typed forms of the table handlers. Values are stored in the device record
// and recorded.
void SetRenderState(uint32_t device, uint32_t state, uint32_t value);
uint32_t GetRenderState(uint32_t device, uint32_t state);
void SetSamplerState(uint32_t device, uint32_t sampler, uint32_t state, uint32_t value);
uint32_t GetSamplerState(uint32_t device, uint32_t sampler, uint32_t state);
// Sampler-state handler 7 (the LOD bias as its float's bit pattern).
void SetMipLodBiasState(uint32_t device, uint32_t sampler, uint32_t value);
// The two handlers the game's code holds at addresses of its own: render
// state 51 (the slope-scaled depth bias) and sampler state 7 (the LOD bias).
// The others have addresses of our own range.
inline constexpr uint32_t kSlopeScaledDepthBiasHandlerAddress = 0x82255CD8;
inline constexpr uint32_t kMipLodBiasHandlerAddress = 0x82256F00;
// Guest addresses of the table routines.
uint32_t RenderStateHandlerAddress(uint32_t state);
uint32_t SamplerStateHandlerAddress(uint32_t state);
uint32_t RenderStateReaderAddress(uint32_t state);
uint32_t SamplerStateReaderAddress(uint32_t state);

// Targets: slot 0-3, surface or 0; a surface bound to slot 0 sets the
// viewport to the whole surface. The getters add a reference that the
// caller releases (0 when nothing is bound).
void SetRenderTarget(uint32_t device, uint32_t slot, uint32_t surface);
void SetDepthStencilSurface(uint32_t device, uint32_t surface);
uint32_t GetRenderTarget(uint32_t device, uint32_t slot);
uint32_t GetDepthStencilSurface(uint32_t device);

// Sampler 0-19, texture (a header of ours or of the game) or 0.
void SetTexture(uint32_t device, uint32_t sampler, uint32_t texture);
void SetVertexDeclaration(uint32_t device, uint32_t declaration);
void SetVertexShader(uint32_t device, uint32_t shader);
void SetPixelShader(uint32_t device, uint32_t shader);
// Copies `count` float4 registers from `data` into the shadow from register
// `start` and marks them changed; the next draw uploads them.
void SetVertexShaderConstantF(uint32_t device, uint32_t start, uint32_t data, uint32_t count);
void SetPixelShaderConstantF(uint32_t device, uint32_t start, uint32_t data, uint32_t count);
// Stream 0-15: a vertex buffer (or 0), byte offset and stride.
void SetStreamSource(uint32_t device, uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride);
// The index buffer of indexed draws (16-bit indices), or 0.
void SetIndices(uint32_t device, uint32_t buffer);
inline void SetSurfaceSlot(uint32_t device, uint32_t buffer) { SetIndices(device, buffer); }
void SetViewport(uint32_t device, uint32_t viewport);
// Writes the current viewport into a GuestViewport.
void GetViewport(uint32_t device, uint32_t viewport_out);
// Clip plane 0-5 from four floats at `plane`.
void SetClipPlane(uint32_t device, uint32_t index, uint32_t plane);

// --- Draws -----------------------------------------------------------------

// Each draw first uploads the changed constant blocks and clears the masks.

// `count` vertices of `stride` bytes from caller memory: BeginVertices,
// a copy, EndVertices, both through the function table.
void DrawVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t data, uint32_t stride);
inline void DrawVerticesUP(uint32_t device, uint32_t primitive, uint32_t count, uint32_t data, uint32_t stride) {
  DrawVertices(device, primitive, count, data, stride);
}
// Vertices start .. start + count - 1 of the bound streams.
void DrawStreamVertices(uint32_t device, uint32_t primitive, uint32_t start, uint32_t count);
// `count` indices of the bound index buffer from `start_index`, each added
// to `base_vertex`.
void DrawIndexedVertices(uint32_t device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                         uint32_t count);
inline void DrawIndexedStreamVertices(uint32_t device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                                      uint32_t count) {
  DrawIndexedVertices(device, primitive, base_vertex, start_index, count);
}
inline void DrawIndexedVerticesUP(uint32_t device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                                  uint32_t count) {
  DrawIndexedVertices(device, primitive, base_vertex, start_index, count);
}
// Reserves space for `count` vertices of `stride` bytes and returns its
// address (the device's immediate vertex space); 0 (logged) when count x
// stride exceeds kImmediateVertexBytes. EndVertices draws what the caller
// wrote; after a refused reservation it records nothing.
uint32_t BeginVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride);
void EndVertices(uint32_t device);
// Where the game's code holds them.
inline constexpr uint32_t kBeginVerticesAddress = 0x82253E00;
inline constexpr uint32_t kEndVerticesAddress = 0x82254080;
constexpr uint32_t BeginVerticesAddress() { return kBeginVerticesAddress; }
constexpr uint32_t EndVerticesAddress() { return kEndVerticesAddress; }

// --- Targets and frames ----------------------------------------------------

// Clears the bound targets: `rect_count` rectangles {x1, y1, x2, y2} at
// `rects` (0 and none: the whole targets), flags kClear..., an ARGB colour,
// depth and stencil. The last argument is not used.
void Clear(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags, uint32_t colour, float depth,
           uint32_t stencil, uint32_t unused);
inline void ClearBoundTargets(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags, uint32_t colour,
                              float depth, uint32_t stencil, uint32_t unused) {
  Clear(device, rect_count, rects, flags, colour, depth, stencil, unused);
}
inline void SetFloatDeviceState(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags,
                                uint32_t colour, float depth, uint32_t stencil, uint32_t unused) {
  Clear(device, rect_count, rects, flags, colour, depth, stencil, unused);
}
// Copies render target (flags & 3) into a level and slice of a texture (of
// ours or of the game): the whole target to the level's corner, or with a
// source rectangle ({left, top, right, bottom}, signed words; right and
// bottom excluded) that part to the destination point ({x, y}, signed words;
// none: the corner). The parameters are not used. The clear colour (four
// floats) is optional.
void Resolve(uint32_t device, uint32_t flags, uint32_t source_rect, uint32_t texture, uint32_t dest_point,
             uint32_t level, uint32_t slice, uint32_t clear_colour, float depth_clear, uint32_t stencil_clear,
             uint32_t parameters);
void WriteGpuControlPacket(uint32_t device, uint32_t a, uint32_t b, uint32_t c);
// Ends the frame: its record goes to the current graphics system, or is
// kept (LastPresentedFrame) when there is none. With a vertical blank
// (SetVerticalBlankRate) and a presentation interval of n >= 1, it first
// waits until n blanks have passed since the device's last present. The
// game's code holds it (the frame swap, PresentFrame) at kPresentFrameAddress
// and calls it through the function table there.
void Present(uint32_t device);
inline constexpr uint32_t kPresentFrameAddress = 0x82259A28;
// The rate of the display's vertical blank, per second, which Present waits
// for (real time). 0, the default, is a stand-in without a display: Present
// never waits. The program sets the console's 60. While the rate is not 0 a
// thread of the library's own runs GraphicsInterruptCallback once a blank,
// through the function table, and nothing else; setting 0 stops it.
void SetVerticalBlankRate(uint32_t per_second);
// The library's step at each vertical blank (its graphics interrupt
// callback, at kGraphicsInterruptCallbackAddress): counts the blank.
void GraphicsInterruptCallback();
inline constexpr uint32_t kGraphicsInterruptCallbackAddress = 0x8225A590;
// Blanks counted so far.
uint64_t VerticalBlankCount();

// The frame being recorded (for tests; null for an unknown device).
const rex::graphics::FrameRecord* PendingFrame(uint32_t device);
// The frame the last Present kept when no graphics system took it.
std::shared_ptr<const rex::graphics::FrameRecord> LastPresentedFrame(uint32_t device);

}  // namespace console
