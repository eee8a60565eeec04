// The picture and slice layer of the MPEG video decoder: the picture loop
// over the slices of one picture, the slice header, and the three
// slice-data drivers (I, P and B pictures) that walk the macroblocks.
#pragma once

#include <cstdint>

namespace game {

// Loads the instance's bit reader at a stream address (aligned word loads,
// the address's offset within its word and `skip_bits` more consumed), the
// reader reading zeros from `end` on.
void StartBitReader(uint32_t instance, uint32_t address, int32_t skip_bits, uint32_t end);

int32_t DecodePictureHeaders(uint32_t instance, uint32_t stream);
void SliceStart(uint32_t instance, uint32_t stream);
void DecodeIntraSlice(uint32_t instance, uint32_t stream);
void DecodePredictedSlice(uint32_t instance, uint32_t stream);
void DecodeBidirectionalSlice(uint32_t instance, uint32_t stream);

}  // namespace game
