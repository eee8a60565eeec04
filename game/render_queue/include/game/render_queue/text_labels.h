// World-anchored text labels: sixteen labels that float in a 3D view, each
// tied to a world position the game keeps moving. A label is laid out once
// from the glyph rectangles of its text as one triangle strip of textured
// quads in pixels; every 3D view draws each visible label at its anchor's
// screen position, scaled by its distance from the camera.
//
// The font texture is looked up in the render side's TextureTable (not in
// the game thread's registry map of FindTextureInMap, which the render
// thread must not read); a label whose font is not there (or has no size
// yet) stays hidden, and a text of more than kTextLabelGlyphLimit glyphs is
// cut there; both are logged.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kTextLabelCount = 16;
inline constexpr uint32_t kTextLabelVertexCount = 320;
// Six vertices a glyph.
inline constexpr uint32_t kTextLabelGlyphLimit = kTextLabelVertexCount / 6;
// The key of the font texture.
inline constexpr uint32_t kTextLabelFontKey = 0x0A000601;

// A vertex of a label: position and texture coordinate (declaration 1).
struct LabelVertex {
  be<float> x, y, z, u, v;
};
static_assert(sizeof(LabelVertex) == 20);

struct TextLabel {
  be<float> centreOffset;   // half the laid-out width, pixels
  be<float> height;         // the tallest glyph, pixels
  be<uint32_t> textureKey;  // the font texture's key
  be<uint32_t> vertexCount;
  LabelVertex vertices[kTextLabelVertexCount];
  be<uint32_t> anchor;      // four floats (x, y, z, w) of the world position; 0: hidden
  be<int32_t> textureWidth;
  be<int32_t> textureHeight;
};
static_assert(offsetof(TextLabel, textureKey) == 8);
static_assert(offsetof(TextLabel, vertexCount) == 12);
static_assert(offsetof(TextLabel, vertices) == 16);
static_assert(offsetof(TextLabel, anchor) == 6416);
static_assert(offsetof(TextLabel, textureWidth) == 6420);
static_assert(sizeof(TextLabel) == 6428);

// A glyph rectangle of the layout's input: pixels in the font texture.
struct GlyphRect {
  be<int16_t> x, y, width, height;
};
static_assert(sizeof(GlyphRect) == 8);

// TextLabels: the sixteen labels, at their image address; the view nodes
// call the table their element table. They end where the pass manager's
// pointer lies (0x82509A38).
inline constexpr uint32_t kTextLabels = 0x824F0878;
static_assert(kTextLabels + kTextLabelCount * sizeof(TextLabel) == 0x82509A38);
inline constexpr uint32_t TextLabelAddress(uint32_t number) {
  return kTextLabels + uint32_t(sizeof(TextLabel)) * number;
}

// Floats of the game image: the nearest and farthest camera distance at
// which a label is drawn, the fade rate and the scale span and base of the
// distance scale, the lift of the label above its anchor, the flip factor of
// a mirrored view and the clip scales X and Y of the pixel mapping.
inline constexpr uint32_t kLabelNearDistance = kRenderQueueImageData + 0x400;
inline constexpr uint32_t kLabelFarDistance = kRenderQueueImageData + 0x404;
inline constexpr uint32_t kLabelFadeRate = kRenderQueueImageData + 0x408;
inline constexpr uint32_t kLabelScaleSpan = kRenderQueueImageData + 0x40C;
inline constexpr uint32_t kLabelScaleBase = kRenderQueueImageData + 0x410;
inline constexpr uint32_t kLabelLift = kRenderQueueImageData + 0x414;
inline constexpr uint32_t kLabelFlipFactor = kRenderQueueImageData + 0x418;
inline constexpr uint32_t kLabelClipScaleX = kRenderQueueImageData + 0x41C;
inline constexpr uint32_t kLabelClipScaleY = kRenderQueueImageData + 0x420;
inline constexpr uint32_t kTextLabelImageDataEnd = kRenderQueueImageData + 0x424;
// Stands in for them.
void WriteTextLabelImageData();

// Other parts of the game know four of these routines by other names:
// ConstructTextSlots (ConstructTextLabels), DrawScreenElements
// (DrawTextLabels), GetElementCount (HideTextLabel) and LayoutScreenElementA
// (LayoutTextLabelAt); they call them under the names here.

// The static initialiser of TextLabels: every label hidden, no vertices.
void ConstructTextLabels();
// A label number of 16 or more is ignored (logged).
void HideTextLabel(uint32_t number);
void LayoutTextLabelAt(uint32_t number, uint32_t anchor, uint32_t glyphs, uint32_t glyph_count);
// Lays the glyphs out in a row, two pixels apart, top at y 0, and shows the
// label at the anchor.
void LayoutTextLabel(uint32_t label, uint32_t anchor, uint32_t glyphs, uint32_t glyph_count);
// x, y, z as floats; u and v divided by the label's texture size.
void WriteLabelVertex(uint32_t label, uint32_t vertex, int16_t x, int16_t y, int16_t z, uint16_t u, uint16_t v);
// Every label in the view of the camera at `camera` (four floats); the flip
// flag mirrors the labels horizontally. Depth writes are on afterwards.
void DrawTextLabels(uint32_t camera, uint8_t flip);
// No culling, no depth writes.
void BeginTextLabelStates();
void DrawTextLabel(uint32_t label, uint32_t camera, uint8_t flip);
// The point (x, y, z, w) through model x view x projection, divided by w and
// mapped onto the viewport; the screen x, y, z go to `out`.
void ProjectToViewport(uint32_t out, uint32_t point, uint32_t model, uint32_t view, uint32_t projection, float x,
                       float y, float width, float height, float min_z, float max_z);

void RegisterTextLabelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
