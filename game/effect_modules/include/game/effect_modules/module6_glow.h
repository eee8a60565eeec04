// Module 6's render side: the occlusion measure of a projected point (how
// much of a 16 x 16 pixel window about it passes the depth test, written
// into alpha, copied into a ring texture, summed by 64 sample points into
// one texel of a second copy; nothing is read back) and the glow quad drawn
// with that texel. Its resources: the 35-texture resolve ring, the measure
// quad, the sample grid (buffers filled under a lock) and the glow quad's
// buffer (packets 66 and 67).
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kEffect6RingSize = 35;
inline constexpr uint32_t kEffect6RingTextureSide = 64;
inline constexpr uint32_t kEffect6RingFormat = 0x18280186;
inline constexpr uint32_t kEffect6SampleCount = 64;

// The vertices of module 6's buffers: the measure quad's bare positions and
// the sample grid's and glow quad's textured points.
struct PositionVertex {
  be<float> x, y, z;
};
static_assert(sizeof(PositionVertex) == 12);
struct TexturedVertex {
  be<float> x, y, z, u, v;
};
static_assert(sizeof(TexturedVertex) == 20);

// The resources object the render thread keeps (kEffect6Resources).
struct Effect6Resources {
  be<uint32_t> ring;        // Effect6ResolveRing: 35 texture words
  be<uint32_t> ringIndex;   // 0 .. 34
  be<uint32_t> quadBuffer;  // Effect6QuadBuffer: 4 x (x, y, z)
  be<uint32_t> gridBuffer;  // Effect6SampleGridBuffer: 64 x (x, y, z, u, v)
};
static_assert(sizeof(Effect6Resources) == 16);

// Render-thread start and stop; Create returns the object.
uint32_t CreateEffect6Buffers(uint32_t resources);
void ReleaseEffect6Buffers(uint32_t resources);
// The resources object of the render thread (0 before its start).
uint32_t Effect6ResourcesObject();
// The glow quad: its buffer while the effect assets are bound, the template
// its contents are copied from (corners ka and c1 in x and y at depth c0,
// (u, v) from (c0, c0) at vertex 0 round to (c0, c1)) and the flag whose
// bit 0 says the template has been built. Our own guest data, zero at
// program start.
struct Effect6GlowQuad {
  be<uint32_t> buffer;
  TexturedVertex vertices[4];
  be<uint32_t> templateFlag;
};
static_assert(sizeof(Effect6GlowQuad) == 88);
uint32_t Effect6GlowQuadAddress();
// The glow quad's buffer word (Effect6GlowBuffer): 0 while absent.
uint32_t Effect6GlowBufferAddress();
// Packet 66: the glow quad's buffer (usage 8, pool 1) made from the
// template when it does not exist; the template is built by the first such
// packet and kept.
void FxModule6Update();
// Packet 67: the glow quad's buffer released.
void ExecReleaseEffect6Command();

// The measure of `point` (x, y in normalised device coordinates, z the
// depth): 1 with the result texture in *out_texture and the result
// texel's (u, v) at out_coordinates; 0 (no state changed) for a point at or
// before the depth floor Z, outside the viewport widened by E, or without
// the ring. `block` is not used.
uint32_t FxModule6Draw(uint32_t point, uint32_t block, uint32_t out_texture, uint32_t out_coordinates);
// The copy rectangle's top-left corner for the clamped pixel (ix, iy):
// min(i - 8, cap) rounded toward zero to a multiple of 8 (caps 1408, 768).
struct Effect6Corner {
  int32_t left, top;
};
Effect6Corner Effect6CopyRectangle(int32_t ix, int32_t iy);

// The glow quad about `point`, sized (size_x, size_y) in viewport units,
// with the measure texture on sampler 0 and the glow texture object (the
// first word of the glow texture entry: SetTextureForDraw reads its
// header) on sampler 1; nothing without the glow buffer.
void FxModule6DrawB(uint32_t point, uint32_t parameters, uint32_t measure_texture, uint32_t coordinates,
                    uint32_t glow_texture, float size_x, float size_y);

}  // namespace game
