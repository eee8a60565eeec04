// Materials of draw-object parts: built from the material records of a
// prepared geometry block, applied around a part's draws (render states,
// samplers and textures) and undone afterwards from the state restore
// lists. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// Material kinds run from 0 to this; a kind above it runs the set-up's
// head only.
inline constexpr uint32_t kLastMaterialKind = 180;
// The parameter floats a material's copy holds at least (the most any kind
// reads); those past the material's own words are 0.
inline constexpr uint32_t kMaterialParamFloats = 16;
// Sixteen zero floats that stand for the parameters of a material without a
// copy.
inline constexpr uint32_t kNoMaterialParams = kRenderHandlersDataBlock + 0x9A80;

// The id that ends a material's render-state pairs.
inline constexpr uint32_t kMaterialStateEnd = 0x7FFFFFFF;

struct MeshMaterial {
  be<uint32_t> word0;         // not written by the build
  be<uint32_t> textureCount;  // T: texture references and samplers
  be<uint32_t> MaterialKind;  // the record's second head word
  be<uint32_t> statePairs;    // copy of the {id, value} pairs, ended by kMaterialStateEnd; 0: none
  be<uint32_t> params;        // copy of the parameter words (MaterialParams); 0: none
  be<uint32_t> references;    // T pointers to copies of the texture references; 0: none
  be<uint32_t> textureEntries;  // T TextureEntry addresses (0: key not held); 0: none
  uint8_t alphaRefOverride;   // alpha reference 0xFF while set
  uint8_t blendFlag;          // alpha blending forced on while set
  uint8_t pad[2];
};
static_assert(offsetof(MeshMaterial, textureCount) == 4);
static_assert(offsetof(MeshMaterial, MaterialKind) == 8);
static_assert(offsetof(MeshMaterial, statePairs) == 12);
static_assert(offsetof(MeshMaterial, params) == 16);
static_assert(offsetof(MeshMaterial, references) == 20);
static_assert(offsetof(MeshMaterial, textureEntries) == 24);
static_assert(offsetof(MeshMaterial, alphaRefOverride) == 28);
static_assert(offsetof(MeshMaterial, blendFlag) == 29);
static_assert(sizeof(MeshMaterial) == 32);

// The render and sampler states a material set since its set-up, set back
// to their base values after the part's draws. Ids are four times the
// handler number.
inline constexpr uint32_t kRenderStateRestoreRoom = 204;
inline constexpr uint32_t kSamplerStateRestoreRoom = 40;
struct StateRestoreLists {
  be<uint32_t> renderCount;
  be<uint32_t> renderIds[kRenderStateRestoreRoom];
  be<uint32_t> samplerCount;
  be<uint32_t> samplerIds[kSamplerStateRestoreRoom];
  be<uint32_t> samplers[kSamplerStateRestoreRoom];
};
static_assert(sizeof(StateRestoreLists) == 1144);
inline constexpr uint32_t kStateRestoreLists = kRenderHandlersDataBlock + 0x2000;

// Render-state ids the material code sets itself.
inline constexpr uint32_t kCullModeId = 0x38;
inline constexpr uint32_t kBlendEnableId = 0x3C;
inline constexpr uint32_t kBlendSourceId = 0x48;
inline constexpr uint32_t kBlendDestinationId = 0x4C;
inline constexpr uint32_t kAlphaTestEnableId = 0x60;
inline constexpr uint32_t kAlphaReferenceId = 0x64;
inline constexpr uint32_t kMipLodBiasId = 0x1C;  // sampler state 7

// Binds shader pair `pair` of the mesh shader set (MeshShaderSet: the
// graphics manager's program set) unless it is the current pair.
void SelectShaderPair(uint32_t pair);
// The texture of draw-parameter word A or B (none: nothing happens) on the
// sampler, clamped and linear; the sampler count covers the sampler.
void BindDrawParamTextureA(uint32_t sampler);
void BindDrawParamTextureB(uint32_t sampler);

// Appends a render-state id to the restore list (a full list drops it,
// logged).
void AppendRenderStateRestore(uint32_t id);

// Fills `material` from a material record (bounded by the heap allocation
// that holds it; what lies outside is left out, logged); returns it.
uint32_t BuildMaterial(uint32_t material, uint32_t record);
// Frees what BuildMaterial allocated, not the material.
void ReleaseMaterial(uint32_t material);

// ApplyMaterialStates (ApplyMaterialRenderStates): sets the material's
// render states and records them (the lighting mode
// byte swaps cull modes 2 and 6; the override flag makes the alpha
// reference 0xFF; the blend flag turns source-alpha blending on).
void ApplyMaterialStates(uint32_t material);
// BindMaterialSamplers (BindMaterialTextures): sets each sampler's
// filters, addressing and LOD bias from its texture reference and binds
// its texture.
void BindMaterialSamplers(uint32_t material);
// The set-up before a part's draws (BeginPartMaterial): the material's
// states and the view constants, then, for a kind from 0 to 180, the kind's
// recipe: its shader pair, the constants from its parameter floats, its
// textures and extra states. Kinds without a recipe and kinds above 180
// run the head only.
void ApplyMeshMaterial(uint32_t material);
// Sets every recorded state back to its base value (the graphics manager's
// saved states: ReadBaseRenderState and ReadBaseSamplerState) and empties
// the lists (EndPartMaterial).
void RestoreMaterialStates();

}  // namespace game
