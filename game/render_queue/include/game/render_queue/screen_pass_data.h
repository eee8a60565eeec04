// Image constants and globals of the screen passes: the float constants the
// passes read from the image's data (stand-in values written where the image
// provides none), the blur's static block, the overlay-mesh holder word and
// the scratch records the passes hand to the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The passes' constants of the image, by role.
struct ScreenPassConstants {
  be<double> LayerPeriodNumerator;  // Kq
  be<double> LayerPeriodScale;      // Kr
  // Full-screen quads.
  be<float> Zero;           // Z: quad depth, lower clamp, texture coordinate 0
  be<float> Unit;           // U: right and top edge, upper clamp, texture coordinate 1
  be<float> Left;           // L: left edge
  be<float> HalfPixel;      // N: numerator of the half-pixel shift
  be<float> PixelToTexelX;  // Su
  be<float> PixelToTexelY;  // Sv
  // Exposure pass.
  be<float> FirstTapSpacing;     // T1
  be<float> FirstTapScaleX;      // Hx
  be<float> FirstTapScaleY;      // Hy
  be<float> SecondTapSpacing;    // T2
  be<float> SecondTapScaleX;     // Bx
  be<float> SecondTapScaleY;     // By
  be<float> AdaptationA0;        // A0
  be<float> AdaptationA1;        // A1
  be<float> CompositeP2;         // P2
  be<float> CompositeP4;         // P4
  be<float> CompositeBlock[11];  // M1 to M11
  // Screen fades and blur.
  be<float> FadeColourScale;  // Kc
  be<float> FadeAlphaCap;     // Amax
  be<float> BlurExponent;     // Kw of the weights' exponent
  be<float> BlurOffsets[32];  // O0 to O31
  // Overlay mesh.
  be<float> OverlayRadius1;     // R1
  be<float> OverlayRadius2;     // R2
  be<float> OverlayAlphaScale;  // Ka
  // Pass groups.
  be<float> TileHalf;               // M: half-size tile fraction, depth of the group A and B quads
  be<float> FilterQuadCorners[4];   // Ax0, Ax1, Ay0, Ay1
  be<float> LayerQuadCorners[4];    // Dx0, Dx1, Dy0, Dy1
  be<float> DiscRadius1;            // R1 of the disc
  be<float> DiscRadius2;            // R2 of the disc
  be<float> DiscAlphaScale;         // Ka of TintedDiscAlpha
  be<float> DiscColourScale;        // Kc of the tinted disc
  // Glow pass.
  be<float> GlowStepX1, GlowStepX2, GlowStepY1, GlowStepY2;  // Gx1, Gx2, Gy1, Gy2
  be<float> GlowBlurWidth;                                   // Kw of the glow and composite weights
  be<float> GlowTapFactors[16];                              // Kt0 to Kt15
};
inline constexpr uint32_t kScreenPassConstants = kRenderQueueImageData + 0x800;
inline constexpr uint32_t kScreenPassImageDataEnd = kScreenPassConstants + sizeof(ScreenPassConstants);
static_assert(kScreenPassImageDataEnd <= kRenderQueueImageData + 0xC00);
inline rex::GuestRef<ScreenPassConstants> PassConstants() {
  return GuestRef<ScreenPassConstants>(kScreenPassConstants);
}

// Four textured quad vertices (x, y, z, u, v).
struct TexturedQuadVertex {
  be<float> x, y, z, u, v;
};
static_assert(sizeof(TexturedQuadVertex) == 20);
struct ColouredQuadVertex {
  be<float> x, y, z;
  be<uint32_t> colour;  // ARGB
};
static_assert(sizeof(ColouredQuadVertex) == 16);

// BlurPassBlock: filled on the first blurred fade, never refreshed.
struct BlurPassBlock {
  TexturedQuadVertex quad[4];
  be<float> weights[8];
  be<float> offsets[32];
  uint8_t filled;
  uint8_t pad[3];
  be<uint32_t> guard;
};
static_assert(sizeof(BlurPassBlock) == 248);

// Globals of our data block.
inline constexpr uint32_t kBlurPassBlock = kRenderQueueDataBlock + 0x2000;
// OverlayMeshInstance: the OverlayMesh holder, 0 when there is none.
inline constexpr uint32_t kOverlayMeshInstance = kRenderQueueDataBlock + 0x2100;
// Scratch records of the device calls, one user at a time (render thread).
inline constexpr uint32_t kPassScratchQuad = kRenderQueueDataBlock + 0x2200;       // 4 textured vertices
inline constexpr uint32_t kPassScratchColourQuad = kRenderQueueDataBlock + 0x2260;  // 4 coloured vertices
inline constexpr uint32_t kPassScratchViewport = kRenderQueueDataBlock + 0x22A0;    // GuestViewport
inline constexpr uint32_t kPassScratchViewport2 = kRenderQueueDataBlock + 0x22C0;   // GuestViewport
inline constexpr uint32_t kPassScratchSurfaceDesc = kRenderQueueDataBlock + 0x22E0;  // SurfaceDescription
inline constexpr uint32_t kPassScratchConstants = kRenderQueueDataBlock + 0x2300;   // 32 floats
inline constexpr uint32_t kPassScratchRect = kRenderQueueDataBlock + 0x2380;        // 4 words
inline constexpr uint32_t kScreenPassDataEnd = kRenderQueueDataBlock + 0x2390;
static_assert(kBlurPassBlock + sizeof(BlurPassBlock) <= kOverlayMeshInstance);
static_assert(kScreenPassDataEnd <= kRenderQueueDataBlock + 0x4000);

// Stands in for the constants above.
void WriteScreenPassImageData();

}  // namespace game
