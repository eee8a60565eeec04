// 2D affine matrices and colour transforms of the movie player: the matrix
// product that concatenates transforms down the display-object tree, the
// affine inverse, the mapping of a point back into an object's local space,
// and the transform kinds that take a matrix or colour transform from the
// movie's shared tables.
//
// Rounding is that of the game: each bracketed product of a sum is rounded
// to single precision, the other product is fused into the sum (fmaf), and
// a translation is added last.
#pragma once

#include <cstdint>

namespace game {

// d = b applied first, then a (row vectors). Clears d first, so d must be
// neither a nor b; elements outside 0, 1, 4, 5, 12, 13 are 0 but for
// d10 = d15 = K.
void MultiplyAffine2D(uint32_t d, uint32_t a, uint32_t b);
// The colour transform `first` followed by `then` into `out` (which may be
// `first`): multiplier = then x first, offset = first offset x then
// multiplier + then offset, per channel.
void ChainColourTransform(uint32_t out, uint32_t first, uint32_t then);
// The affine inverse; a determinant equal to K2 copies `in` unchanged.
void InvertAffine2D(uint32_t out, uint32_t in);
// Maps the big-endian floats at x and y through the inverse of
// world x record matrix x extra (the record: primary, else secondary).
void MapPointToLocal(uint32_t object, uint32_t x, uint32_t y, uint32_t extra, uint32_t secondary, uint32_t primary);

// Transform kinds that read the definition view's tables by an index of the
// record (not compared with the counts: the movie's check bounds them).
uint32_t TableMatrixA(uint32_t object, uint32_t record);  // matrix index at +8
uint32_t TableMatrixB(uint32_t object, uint32_t record);  // +12
uint32_t TableMatrixC(uint32_t object, uint32_t record);  // +16
uint32_t TableColourA(uint32_t object, uint32_t record);  // colour index at +12
uint32_t TableColourB(uint32_t object, uint32_t record);  // +20
uint32_t GetIdentityColourTransform(uint32_t object, uint32_t record);

}  // namespace game
