// What our shader microcode says about itself. The image's shader microcode
// is not translated: each half of a program starts with two words, the tag
// word (kShaderMicrocodeTag | stage << 8 | program number) and the role word,
// a ShaderRole that names what the program draws. A drawing back end holds
// one program of its own per role.
#pragma once

#include <cstdint>

namespace rex::graphics {

inline constexpr uint32_t kShaderMicrocodeTag = 0x56530000;
inline constexpr uint32_t kShaderMicrocodeTagMask = 0xFFFF0000;
inline constexpr uint32_t kPixelShaderStage = 1;
inline constexpr uint32_t kVertexShaderStage = 2;

enum class ShaderRole : uint32_t {
  kNone = 0,
  kFlatColour,                // clip-space positions, PS c0
  kTexturedVertexColour,      // texture 0 x vertex colour
  kTextured,                  // texture 0 x PS c0
  kProjective,                // texture 0 by s/q, t/q, x PS c0
  kRotated,                   // texture 0 at coordinates rotated by PS c1-c4, x PS c0
  kTexturedByTransform,       // positions by VS c0-3, texture 0 x PS c0
  kMovieLayer,                // clip-space positions; a picture's Y, Cb and Cr planes, x PS c0
  kFlatByTransform,           // positions by VS c0-3, PS c0
  kVertexColourByTransform,   // positions by VS c0-3, vertex colour
  kGroundSprite,
  kCopy,
  kScaledCopy,
  kScreenFilter,
  kTintedDisc,
  kPassOverlay,
  kColourQuad,
  kBlur,
  kExposure,
  kConstantFilter,
  kViewComposite,
  kTexturedLayer,
  kGlow,  // the glow's filter stages: texture 0 as it is
  kGenericMesh,
  kGlowThreshold,  // texture 0 above the threshold PS c33.x, scaled by PS c33.w
  kMoviePlanes,    // positions by VS c50-53; textures 0-2 a picture's Y, Cb and Cr planes
  kEffectDebris,   // world positions by VS c0-3; texture 0 in the view's light (VS c4 + c5)
  kEffectQuad,     // camera-facing quads: the corner turned by VS c4-6 added to the centre, then c0-3; texture 0 x colour
  kEffectStrip,    // world strips by VS c0-3, the across coordinate over VS c4.x; texture 0 at the float colour.x
  kGlowComposite,  // the view's tile (VS c34) of texture 1 plus texture 0 x PS c33.z
  kEffectQuadFade, // kEffectQuad's quads whose colour word is a float: texture 0 at that opacity
  kEffectPrism,    // strips of anchor plus corner offset (texture coordinate 1) by VS c0-3; texture 0 x colour
  kTrailStrip,     // view-space strips by VS c0-3 (the projection); the vertex colour
  kGlowMeasure,    // quads at the pixels VS c0.xy + position, depth VS c0.z; PS c0
  kGlowSample,     // points at the pixel VS c0.xy + position; texture 0's alpha at coordinates 0 + PS c0.xy
  kGlowQuad,       // a quad about VS c0.xy sized VS c0.zw; texture 1 x PS c1 by texture 0's alpha at PS c0.xy
  kGlowModel,      // the generic mesh's placement; texture 0 x colour x PS c12 by texture 1's alpha at PS c30.xy
  kCount
};

// The tag word of program `program`'s half of stage `stage`.
constexpr uint32_t ShaderTagWord(uint32_t stage, uint32_t program) {
  return kShaderMicrocodeTag | stage << 8 | (program & 0xFF);
}

}  // namespace rex::graphics
