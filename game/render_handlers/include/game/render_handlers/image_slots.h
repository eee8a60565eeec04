// Image slot sets: three ImageSlots (LightRecords: two 32 x 32 textures and
// their floats each) with two colours and two values from a description
// record, made, refilled and released by the view nodes; the light records
// themselves; and the release of the scattering parameters' sun.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/scattering.h"
#include "game/support/guest.h"

namespace game {

// Also the light set of the scene lights: three light records for slots 0
// to 2, colours B and A, and the hemisphere values a and b.
struct ImageSlotSet {
  LightRecord slots[3];
  be<float> colourB[4];  // (d+8, d+12, d+16, 1)
  be<float> colourA[4];  // (d+20, d+24, d+28, 1)
  be<float> valueA;      // d+44: hemisphere value a
  be<float> valueB;      // d+48: hemisphere value b
  uint8_t flag;
  uint8_t pad[7];
};
static_assert(offsetof(ImageSlotSet, colourB) == 96);
static_assert(offsetof(ImageSlotSet, colourA) == 112);
static_assert(offsetof(ImageSlotSet, valueA) == 128);
static_assert(offsetof(ImageSlotSet, flag) == 136);
static_assert(sizeof(ImageSlotSet) == 144);
inline constexpr uint32_t kImageSlotSetSlots = 3;

// Each slot's textures made in order 0, 1, 2, then the flag, the two
// colours and the two values from the description record.
void InitImageSlotSet(uint32_t set, uint32_t description, uint8_t flag);
// ReleaseImageSlot on slots 2, 1 and 0; the caller frees the set.
void ReleaseImageSlotSet(uint32_t set);
// Refills slot `index` from a parameter record and its second block; an
// index above 2 is refused (logged) and changes nothing.
void UpdateImageSlot(uint32_t set, uint32_t index, uint32_t record, uint32_t block);

// The light record's two 32 x 32 textures made (0 each when the device
// refuses) and its two floats set to MeshDepth.
void ConstructLightRecord(uint32_t record);
// Fills the record's textures from a sky parameter record and its second
// block (FillImageSlotTextures), then its two floats from the record's +272
// and +276.
void FillLightRecord(uint32_t record, uint32_t parameters, uint32_t block);
// Releases each texture the record holds and clears its word, so that a
// second release does nothing (ReleaseLightRecord is its other name).
void ReleaseImageSlot(uint32_t record);

// Frees the block the word at `owner` holds, if any, and clears the word.
void DestroyScatteringParams(uint32_t owner);

}  // namespace game
