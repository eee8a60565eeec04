// The graphics manager's part of the image's data: the render-target class
// tables (our routines, written always) and the stand-ins for the image's
// shader microcode, vertex element lists, target formats, state tables and
// the frame timer's unit.
#pragma once

#include <array>
#include <cstdint>

#include "game/support/data_area.h"
#include "rex/graphics/shader_roles.h"

namespace game {

// Class tables of TargetTexture and CaptureTarget (kTargetClassSlots words each).
inline constexpr uint32_t kTargetTextureClassTable = kGraphicsImageData + 0x000;
inline constexpr uint32_t kCaptureTargetClassTable = kGraphicsImageData + 0x020;

// From here on: data that a loaded image carries.
inline constexpr uint32_t kGraphicsImageDataFirst = kGraphicsImageData + 0x040;

// TargetFormatTable: {texture format word, colour-surface format word} by
// format index.
inline constexpr uint32_t kTargetFormatTable = kGraphicsImageData + 0x040;
inline constexpr uint32_t kTargetFormatCount = 1;
// kt (f64): the frame timer's unit per second; 1000 counts milliseconds.
inline constexpr uint32_t kFrameTimerUnit = kGraphicsImageData + 0x060;
// The first three entries {state code, value} of DefaultRenderStateTable and
// the state code of its fourth (whose value is 0).
inline constexpr uint32_t kDefaultRenderStateHead = kGraphicsImageData + 0x070;
inline constexpr uint32_t kDefaultRenderStateHeadEntries = 3;
// State codes, each list ended by kStateListEnd.
inline constexpr uint32_t kRenderStateCaptureList = kGraphicsImageData + 0x090;
inline constexpr uint32_t kSamplerStateCaptureList = kGraphicsImageData + 0x220;
// {sampler-state code, value} entries ended by a code kStateListEnd.
inline constexpr uint32_t kDefaultSamplerStateTable = kGraphicsImageData + 0x280;
// ShaderMicrocodeTable: kShaderProgramCount entries {pixel microcode, vertex
// microcode}; the microcode they point to lies at kShaderMicrocode.
inline constexpr uint32_t kShaderMicrocodeTable = kGraphicsImageData + 0x330;
// DeclarationElementLists: kVertexDeclarationCount pointers to element lists.
inline constexpr uint32_t kDeclarationElementLists = kGraphicsImageData + 0xAD0;
// The element lists end below kFrameImageData.
inline constexpr uint32_t kVertexElementLists = kGraphicsImageData + 0xBE0;

// The frame steps' and sprite draws' data, behind the element lists.
inline constexpr uint32_t kFrameImageData = kGraphicsImageData + 0x1E00;
// ScreenFilterParameters and DefaultScreenFilterParameters (screen_filter.h).
inline constexpr uint32_t kScreenFilterParameters = kFrameImageData + 0x000;
inline constexpr uint32_t kDefaultScreenFilterParameters = kFrameImageData + 0x090;
// Words the frame steps change: FrameDoneFlag (1 once a frame was presented)
// and SavedColourWriteMask (the mask of the last colour-write mode 1 or 2).
inline constexpr uint32_t kFrameDoneFlag = kFrameImageData + 0x120;
inline constexpr uint32_t kSavedColourWriteMask = kFrameImageData + 0x124;
// Floats. The sprite handlers: the depth of their quads (c2), a colour byte
// to a shader colour (kc), a float colour to a byte (kb).
inline constexpr uint32_t kSpriteDepth = kFrameImageData + 0x128;
inline constexpr uint32_t kByteToColourScale = kFrameImageData + 0x12C;
inline constexpr uint32_t kColourToByteScale = kFrameImageData + 0x130;
// The screen quads: the left clip edge (cm), the shift of the copy quad in
// pixels (ch), the corners of the full-screen quads (kL, kR, kT, kB) and the
// copy quad's eight pixel-shader constants (k0 to k7).
inline constexpr uint32_t kClipMinusOne = kFrameImageData + 0x134;
inline constexpr uint32_t kCopyQuadPixelShift = kFrameImageData + 0x138;
inline constexpr uint32_t kScreenQuadLeft = kFrameImageData + 0x13C;
inline constexpr uint32_t kScreenQuadRight = kFrameImageData + 0x140;
inline constexpr uint32_t kScreenQuadTop = kFrameImageData + 0x144;
inline constexpr uint32_t kScreenQuadBottom = kFrameImageData + 0x148;
inline constexpr uint32_t kCopyQuadConstants = kFrameImageData + 0x150;
// Packet type 4's scales of the filter vectors (kx; ky for y and z).
inline constexpr uint32_t kFilterScaleX = kFrameImageData + 0x170;
inline constexpr uint32_t kFilterScaleY = kFrameImageData + 0x174;
// The safe-area outline: five points of three s16 {x, y, z}.
inline constexpr uint32_t kSafeAreaOutline = kFrameImageData + 0x178;
inline constexpr uint32_t kSafeAreaOutlinePoints = 5;

// Constants of the 2D handlers: TexelSpanY, ClipSpanX, PixelToClipX,
// PixelToClipY, DepthUnitScale and ColourByteScale (floats).
inline constexpr uint32_t kTexelSpanY = kFrameImageData + 0x1A0;
inline constexpr uint32_t kClipSpanX = kFrameImageData + 0x1A4;
inline constexpr uint32_t kPixelToClipX = kFrameImageData + 0x1A8;
inline constexpr uint32_t kPixelToClipY = kFrameImageData + 0x1AC;
inline constexpr uint32_t kDepthUnitScale = kFrameImageData + 0x1B0;
inline constexpr uint32_t kColourByteScale = kFrameImageData + 0x1B4;
inline constexpr uint32_t kFrameImageDataEnd = kFrameImageData + 0x1B8;

inline constexpr uint32_t kGraphicsImageDataEnd = kGraphicsImageData + 2 * kImageDataBlockSize;
static_assert(kFrameImageDataEnd <= kGraphicsImageDataEnd);
static_assert(kGraphicsImageDataEnd <= kImageTableArea);

// The 3D views' data, in a block of its own.
// EnvMapClipPlanes: four planes {a, b, c, d} of four floats, one per
// tetrahedron face (initialised data; the face passes rewrite d).
inline constexpr uint32_t kEnvMapClipPlaneData = kGraphicsViewImageData + 0x000;
// The strip's vertex element list (two elements and the end element) and
// its six 20-byte vertices {x, y, z, u, v}.
inline constexpr uint32_t kEnvMapStripElements = kGraphicsViewImageData + 0x040;
inline constexpr uint32_t kEnvMapStripVertices = kGraphicsViewImageData + 0x070;
inline constexpr uint32_t kEnvMapStripBytes = 120;
// The face projections: D1 and D2 (f64; their square roots are the face's
// aspect divisor and tangent divisor), then K1 (the tangent numerator), K2
// (the field-of-view factor and aspect numerator), K3 (the far-distance
// scale), the cube faces' field of view K4, near distance K5 and far distance
// K6, the first shifts C0 and C1 of even and odd faces, and P, the odd faces'
// clip-plane offset factor (floats).
inline constexpr uint32_t kEnvMapAspectSquare = kGraphicsViewImageData + 0x0E8;
inline constexpr uint32_t kEnvMapTangentSquare = kGraphicsViewImageData + 0x0F0;
inline constexpr uint32_t kEnvMapTangentNumerator = kGraphicsViewImageData + 0x0F8;
inline constexpr uint32_t kEnvMapFieldFactor = kGraphicsViewImageData + 0x0FC;
inline constexpr uint32_t kEnvMapFarScale = kGraphicsViewImageData + 0x100;
inline constexpr uint32_t kEnvMapCubeField = kGraphicsViewImageData + 0x104;
inline constexpr uint32_t kEnvMapCubeNear = kGraphicsViewImageData + 0x108;
inline constexpr uint32_t kEnvMapCubeFar = kGraphicsViewImageData + 0x10C;
inline constexpr uint32_t kEnvMapEvenShift = kGraphicsViewImageData + 0x110;
inline constexpr uint32_t kEnvMapOddShift = kGraphicsViewImageData + 0x114;
inline constexpr uint32_t kEnvMapOddPlaneOffset = kGraphicsViewImageData + 0x118;
// The ground sprites' square, from Klo to Khi in x and z; Khi is also the
// overlay quad's shift in pixels (Kh).
inline constexpr uint32_t kGroundSquareLow = kGraphicsViewImageData + 0x11C;
inline constexpr uint32_t kGroundSquareHigh = kGraphicsViewImageData + 0x120;
// The overlay quad: the numerators of its pixel-to-clip scales (Ks, Ky) and
// its depth (Kz).
inline constexpr uint32_t kOverlayScaleX = kGraphicsViewImageData + 0x124;
inline constexpr uint32_t kOverlayScaleY = kGraphicsViewImageData + 0x128;
inline constexpr uint32_t kOverlayDepth = kGraphicsViewImageData + 0x12C;
inline constexpr uint32_t kGraphicsViewImageDataEnd = kGraphicsViewImageData + 0x130;
static_assert(kEnvMapStripElements + 3 * 12 <= kEnvMapStripVertices);
static_assert(kEnvMapStripVertices + kEnvMapStripBytes <= kEnvMapAspectSquare);
static_assert(kGraphicsViewImageDataEnd <= kGraphicsViewImageData + kImageDataBlockSize);

inline constexpr uint32_t kStateListEnd = 0x7FFFFFFF;
inline constexpr uint32_t kShaderProgramCount = 122;
inline constexpr uint32_t kVertexDeclarationCount = 67;

// Our microcode of shader program k (16 bytes a program, its own block):
// the pixel half, then the vertex half, each two words: the tag word (the
// tag, the stage, 1 pixel or 2 vertex, in bits 8-15 and k in the low byte)
// and the role word, kProgramRoles[k], which tells a drawing back end what
// the program draws.
using rex::graphics::kPixelShaderStage;
using rex::graphics::kShaderMicrocodeTag;
using rex::graphics::kVertexShaderStage;
inline constexpr uint32_t kShaderMicrocode = kShaderImageData;
inline constexpr uint32_t kShaderMicrocodeBytes = 16;
static_assert(kShaderMicrocodeBytes * kShaderProgramCount <= kImageDataBlockSize);

// The role each program plays (rex/graphics/shader_roles.h).
inline constexpr std::array<rex::graphics::ShaderRole, kShaderProgramCount> MakeProgramRoles() {
  using R = rex::graphics::ShaderRole;
  std::array<R, kShaderProgramCount> roles{};
  roles[0] = R::kFlatColour;
  roles[1] = R::kTexturedVertexColour;
  roles[2] = R::kTextured;
  roles[3] = R::kProjective;
  roles[4] = R::kRotated;
  roles[5] = R::kTexturedByTransform;
  roles[6] = R::kMovieLayer;  // the movie layers' quad of the picture's three planes
  roles[7] = R::kMoviePlanes;  // the pair of the movie's three planes
  roles[8] = R::kFlatByTransform;
  roles[9] = R::kVertexColourByTransform;
  roles[10] = R::kGroundSprite;
  // The mesh materials' pairs draw in one generic look.
  for (uint32_t k = 12; k <= 84; ++k) roles[k] = R::kGenericMesh;
  roles[84] = R::kGlowModel;  // material kind 180: the glow models, by the occlusion measure
  roles[85] = R::kCopy;
  roles[86] = R::kScaledCopy;
  roles[88] = R::kScreenFilter;
  roles[89] = R::kTintedDisc;
  roles[90] = R::kPassOverlay;
  roles[91] = R::kColourQuad;
  roles[92] = roles[93] = R::kBlur;
  for (uint32_t k = 94; k <= 98; ++k) roles[k] = R::kExposure;
  roles[99] = R::kConstantFilter;
  roles[100] = R::kViewComposite;
  roles[105] = R::kTexturedLayer;
  roles[106] = R::kGlowThreshold;
  roles[107] = roles[108] = R::kGlow;  // the glow's two filter stages
  roles[109] = R::kGlowComposite;
  // The effect modules' pairs, in the generic look until the effects draw.
  for (uint32_t k = 110; k <= 117; ++k) roles[k] = R::kGenericMesh;
  roles[110] = R::kEffectPrism;   // module 11's prisms
  roles[111] = R::kEffectDebris;  // module 7's world-space quads
  roles[113] = R::kEffectStrip;   // module 2's ribbons
  roles[116] = R::kEffectQuad;    // the camera-facing quads of modules 1, 3 and 8
  roles[112] = roles[117] = R::kEffectQuad;  // modules 10 and 4
  roles[115] = R::kEffectQuadFade;           // module 12
  roles[114] = R::kTrailStrip;  // module 9's trails
  // Module 6: the occlusion measure's quads and samples, the glow quad.
  roles[119] = R::kGlowMeasure;
  roles[120] = R::kGlowSample;
  roles[121] = R::kGlowQuad;
  return roles;
}
inline constexpr std::array<rex::graphics::ShaderRole, kShaderProgramCount> kProgramRoles = MakeProgramRoles();

// Stands in for the image's graphics data: writes it at its guest addresses.
void WriteGraphicsImageData();
// The same for the 3D views' data (kGraphicsViewImageData to
// kGraphicsViewImageDataEnd).
void WriteGraphicsViewImageData();

}  // namespace game
