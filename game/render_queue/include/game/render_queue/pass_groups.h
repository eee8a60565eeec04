// The screen-pass manager's five pass groups: their records, the
// split-screen tile rule, construction and release, and their passes (the
// constant filter, glow, view composite, textured layer and tinted disc
// passes), with the forwarding entries the graphics manager's pass entry
// points reach. A record, target or quad buffer left 0 by a failed
// allocation makes its pass skip its draws (logged once).
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// ConstantFilterPass (group A) and TexturedLayerPass (group D).
struct ConstantFilterPass {
  be<uint32_t> quadBuffer;
  be<int32_t> viewCount;
  be<float> tileScaleX, tileScaleY, tileOffsetX, tileOffsetY;
};
static_assert(sizeof(ConstantFilterPass) == 24);
using TexturedLayerPass = ConstantFilterPass;

// GlowPass (group B).
struct GlowPass {
  be<uint32_t> quadBuffer;
  be<uint32_t> frameTexture;  // taken at set-up
  be<int32_t> viewCount;
  be<float> tileScaleX, tileScaleY, tileOffsetX, tileOffsetY;
  be<int32_t> screenWidth, screenHeight;
  be<float> texelStepX, texelStepY;
  be<float> weights[4];
};
static_assert(sizeof(GlowPass) == 60);

// ViewCompositePass (group C).
struct ViewCompositePass {
  be<uint32_t> quadBuffer;
  be<uint32_t> target;        // its own 360 x 200 TargetTexture
  be<uint32_t> sceneTexture;  // taken at set-up
  be<int32_t> viewCount;
  be<float> tileScaleX, tileScaleY, tileOffsetX, tileOffsetY;
  be<int32_t> screenWidth, screenHeight;
  be<int32_t> targetWidth, targetHeight;
  be<float> texelStepX, texelStepY;  // Gx1, Gy1
  be<float> weights[4];
};
static_assert(sizeof(ViewCompositePass) == 72);

// GlowRecord: the caller's glow values of a view; a is the threshold, c the
// value the caller tests before it calls.
struct GlowRecord {
  be<float> a, b, c;
};

// TintedDiscMesh (group E): the DrawListNode of the disc.
struct TintedDiscMesh {
  be<uint32_t> node;
};

// ViewTileTable: the tile of view i among n views, as the vertex constant
// (scale x, scale y, offset x x cx, offset y x ry).
struct ViewTile {
  float scaleX, scaleY, offsetX, offsetY;
};
// The table's row for n views (scale x, scale y, offset x, offset y).
ViewTile ViewTileRow(int32_t view_count);
// Row n with the selectors of view i applied.
ViewTile ViewTileOf(int32_t view_count, uint32_t view);
struct TileViewport {
  int32_t x, y, width, height;
};
TileViewport TileViewportOf(const ViewTile& tile, float screen_width, float screen_height);

// Constructors and release.
uint32_t CreateConstantFilterPass(uint32_t record);
uint32_t CreateGlowPass(uint32_t record);
uint32_t CreateViewCompositePass(uint32_t record);
uint32_t CreateTexturedLayerPass(uint32_t record);
uint32_t CreateTintedDiscMesh(uint32_t holder);
void BuildConstantFilterQuad(uint32_t record);
void BuildGlowQuad(uint32_t record);
void BuildViewCompositeQuad(uint32_t record);
void BuildTexturedLayerQuad(uint32_t record);
// Black with an alpha from the clamped radial value.
uint32_t TintedDiscAlpha(float v);
void ReleasePassQuad(uint32_t record);
void ReleaseViewCompositePass(uint32_t record);
void ReleaseTintedDiscMesh(uint32_t holder);

// Group A: the frame texture through seven caller registers (also named
// DrawPassFromResource, DrawPassIndexedA and SetPassStateA).
void BeginConstantFilterPass(uint32_t record, int32_t view_count);
void DrawConstantFilterPass(uint32_t record, uint32_t view, uint32_t constants);
void EndConstantFilterPass(uint32_t record);

// Group B: threshold, two filters and the composite of each view's glow
// record (three floats a, b, c). Also named DrawPassToTarget,
// DrawPassConstantTable and DrawPassDepth.
void BeginGlowPass(uint32_t record, int32_t view_count);
void DrawGlowPass(uint32_t record, uint32_t view, uint32_t glow);
void EndGlowPass(uint32_t record);

// Group C: the view's tile of the scene target redrawn from its resolved
// copy with a CompositeParams record (five floats). Its set-up is also
// named DrawPassSelectTargets.
void SetUpViewCompositePass(uint32_t record, int32_t view_count);
void DrawViewCompositePass(uint32_t record, uint32_t view, uint32_t params);
void EndViewCompositePass(uint32_t record);

// Group D: up to five layers of a LayerSet over the view's tile. Its set-up
// is also named ComputePassParams.
void SetUpTexturedLayerPass(uint32_t record, int32_t view_count);
void DrawTexturedLayerPass(uint32_t record, uint32_t view, uint32_t layers);

// Group E: the disc tinted with the colour's red, green and blue.
void DrawTintedDisc(uint32_t holder, uint32_t colour, float f1, float f2, float f3);

// Forwarding entries through the manager.
void RunPassA(uint32_t manager);                                   // EndViewCompositePass
void RunPassC(uint32_t manager, uint32_t view, uint32_t params);   // DrawViewCompositePass
void RunPassMain(uint32_t manager, uint32_t index, uint32_t params);  // DrawExposurePass, index 0 to 3
void RunPassB(uint32_t manager, uint32_t colour, float f1, float f2, float f3);  // DrawTintedDisc

}  // namespace game
