// Image slot sets: three ImageSlots (LightRecords: two 32 x 32 textures and
// their floats each) with two colours and two values from a description
// record, made, refilled and released by the view nodes; the light records
// themselves; and the two small helpers of the scattering parameters.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render_handlers/draw_params.h"
#include "game/support/guest.h"

namespace game {

struct ImageSlotSet {
  LightRecord slots[3];
  be<float> colourB[4];  // (d+8, d+12, d+16, 1)
  be<float> colourA[4];  // (d+20, d+24, d+28, 1)
  be<float> valueA;      // d+44
  be<float> valueB;      // d+48
  uint8_t flag;
  uint8_t pad[7];
};
static_assert(offsetof(ImageSlotSet, colourB) == 96);
static_assert(offsetof(ImageSlotSet, colourA) == 112);
static_assert(offsetof(ImageSlotSet, valueA) == 128);
static_assert(offsetof(ImageSlotSet, flag) == 136);
static_assert(sizeof(ImageSlotSet) == 144);
inline constexpr uint32_t kImageSlotSetSlots = 3;

// The sky's scattering parameters (ScatteringParams, also ScatterParams; 120 bytes): the SunColour pointer, the
// factors p0 to p4 and the per-channel terms S1 to S4 (S2 = p4 x T2, S4 =
// p4 x T4) and T1 to T4.
struct ScatteringParams {
  be<uint32_t> sunColour;
  be<float> p[5];
  be<float> s1[3], s2[3], s3[3], s4[3];
  be<float> t1[3], t2[3], t3[3], t4[3];
};
static_assert(offsetof(ScatteringParams, p) + 16 == 20);
static_assert(offsetof(ScatteringParams, s2) == 36);
static_assert(offsetof(ScatteringParams, s4) == 60);
static_assert(offsetof(ScatteringParams, t2) == 84);
static_assert(offsetof(ScatteringParams, t4) == 108);
static_assert(sizeof(ScatteringParams) == 120);

// Each slot's textures made in order 0, 1, 2, then the flag, the two
// colours and the two values from the description record.
void InitImageSlotSet(uint32_t set, uint32_t description, uint8_t flag);
// ReleaseImageSlot on slots 2, 1 and 0; the caller frees the set.
void ReleaseImageSlotSet(uint32_t set);
// Refills slot `index` from a parameter record and its second block; an
// index above 2 is refused (logged) and changes nothing.
void UpdateImageSlot(uint32_t set, uint32_t index, uint32_t record, uint32_t block);

// ConstructLightRecord (CreateImageSlot): the light record's two 32 x 32 textures made (0 each when the device
// refuses) and its two floats set to MeshDepth.
void ConstructLightRecord(uint32_t record);
// FillLightRecord (FillImageSlot; its texture fill is FillImageSlotTextures
// with TexelFillCallbackA and TexelFillCallbackB): fills the record's textures from a parameter record, then its two floats
// from the record's +272 and +276.
void FillLightRecord(uint32_t record, uint32_t parameters, uint32_t block);
// Releases each texture the record holds and clears its word, so that a
// second release does nothing.
void ReleaseImageSlot(uint32_t record);

// Fills a ScatteringParams record allocated by the caller. Least: the
// record is cleared (no SunColour, all factors and terms 0; "[stand-in]").
void CreateScatteringParams(uint32_t record);
// SetSunDirection (UpdateScatterLight): points the SunColour at a direction and recomputes its colour. Least:
// nothing changes ("[stand-in]").
void SetSunDirection(uint32_t sun, float x, float y, float z);

// S2 := p4 x T2 and S4 := p4 x T4.
void UpdateScatteringTermsB(uint32_t params);
// Frees the block the word at `owner` holds, if any, and clears the word.
void DestroyScatteringParams(uint32_t owner);

}  // namespace game
