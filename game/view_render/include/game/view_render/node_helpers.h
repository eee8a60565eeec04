// Three helpers of the view nodes: the colour ramp that turns a node's
// colour value into a four-component colour of its write half, the mirrored
// hinge pair of matrices, and the layout of a node's text as glyph
// rectangles for the world-anchored labels. Render thread.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

// Ramp constants: thresholds t0 to t3, the segment values K, g1 and g2.
inline constexpr uint32_t kColourThreshold0 = 0x82010070;
inline constexpr uint32_t kColourThreshold1 = 0x82010074;
inline constexpr uint32_t kColourThreshold2 = 0x82010078;
inline constexpr uint32_t kColourThreshold3 = 0x8201007C;
inline constexpr uint32_t kColourSlope2 = 0x82010088;  // g2
inline constexpr uint32_t kColourSlope1 = 0x8201008C;  // g1
inline constexpr uint32_t kColourRampTop = 0x82000E00;  // K
// The label table, sixteen labels up to the pass manager's pointer.
inline constexpr uint32_t kNodeLabelTable = 0x824F0878;
// The most glyph boxes a layout buffer holds.
inline constexpr uint32_t kTextRectLimit = 63;

// By the first threshold above |x|: yellow, a ramp to green, green, a ramp
// to the fourth component, the fourth alone. A null destination: nothing.
void ColourFromValue(uint32_t unused, uint32_t destination, float x);
// Half +3856 and +3872 from the node's colour values 1 and 2.
void SetHalfColours(uint32_t node, uint32_t half);
// Half +896 = R(a + b, c, d) T(p) P and half +960 = R(a + b, -c, -d) T(q) P,
// with P the half's matrix that the record names (an index of 60 or more:
// nothing is written). The translation is TranslateMatrix, which other code
// names ApplyTranslationVector.
void BuildHingeMatrices(uint32_t record, uint32_t half);
// Lays the text out, turns at most 63 boxes into rectangles and lays label
// `a` out at anchor `b` with them (LayoutScreenElementA, LayoutTextLabelAt).
// Both calls go through the function table.
void LayoutTextRects(uint32_t a, uint32_t text, uint32_t b);
inline void LayoutNodeLabel(uint32_t index, uint32_t text, uint32_t anchor) { LayoutTextRects(index, text, anchor); }
void RegisterNodeHelperRoutines(rex::FunctionTableBuilder& builder);

// Stand-ins for the ramp constants: the thresholds 0.25, 0.5, 0.75 and 1,
// slopes 4 and the top value 1 (K is shared with the animators' type-2
// scale, written there).
void WriteColourRampImageData();
inline constexpr uint32_t kColourRampImageDataFirst = kColourThreshold0;
inline constexpr uint32_t kColourRampImageDataEnd = kColourThreshold3 + 4;
void WriteColourSlopes();
inline constexpr uint32_t kColourSlopesFirst = kColourSlope2;
inline constexpr uint32_t kColourSlopesEnd = kColourSlope1 + 4;

}  // namespace game
