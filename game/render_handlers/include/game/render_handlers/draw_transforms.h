// A view's draw transforms and the defaults and colour setters of its
// ShadeRecord.
//
// Every view owns a DrawState (its ViewTransforms): the world matrix set by
// packet 55, the view matrix set by packet 56, and what SetDrawTransform
// derives from them: the inverse view, the projection (rebuilt from the four
// projection parameters when they changed), view x projection with the one
// of the previous call kept, and the four frustum side planes in view and
// world space. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Packet 55: world := matrix; worldView := world x view; the world-changed
// byte set.
void SetDrawWorldMatrix(uint32_t draw_state, uint32_t matrix);
// Rebuilds the projection when the projection-dirty word is set (and clears
// it), keeps the last view x projection, makes the new one, the inverse view
// and the frustum planes.
void SetDrawTransform(uint32_t draw_state);
// The four side planes from the aspect ratio and the near distance, each
// normalised over x, y, z (a zero normal stays the zero vector), in view
// space and turned into world space by the view matrix.
void BuildFrustumPlanes(uint32_t draw_state);

// Every default of a fresh ShadeRecord.
void InitShadeRecord(uint32_t shade);
void SetShadeParamE(uint32_t shade, float a, float b, float c);
void SetShadeParamF(uint32_t shade, float a, float b, float c);
// The clear colour 0xFF000000 | R << 16 | G << 8 | B, each channel times 255
// truncated (saturating) with only its low byte kept.
void SetShadeParamG(uint32_t shade, float r, float g, float b);

}  // namespace game
