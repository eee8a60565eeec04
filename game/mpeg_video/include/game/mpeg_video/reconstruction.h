// The macroblock reconstruction drivers: block destinations in the picture
// being decoded, the motion-compensated prediction of each direction, and
// the kernel chosen by the macroblock's position from a variant table.
#pragma once

#include <cstdint>

#include "game/mpeg_video/decode_tables.h"

namespace game {

// Four tables of 16 {kernel, line-clearing flags} entries.
inline constexpr uint32_t IntraVariantTable = kMpegVideoImageData + 0x400;
inline constexpr uint32_t PredictedVariantTable = kMpegVideoImageData + 0x480;
inline constexpr uint32_t AveragedVariantTable = kMpegVideoImageData + 0x500;
inline constexpr uint32_t CopyVariantTable = kMpegVideoImageData + 0x580;
void WriteVariantTables();

void ReconstructIntraMacroblock(uint32_t instance);
void ReconstructForwardMacroblock(uint32_t instance);
void ReconstructBackwardMacroblock(uint32_t instance);
void ReconstructBidirectionalMacroblock(uint32_t instance);
// Fills a 384-byte prediction area (Cb, Cr, luma) of one direction. A source
// block that would leave the reference planes (a vector of a damaged
// stream) is fetched with its sample coordinates limited to the planes.
void FetchMacroblockPrediction(uint32_t instance, uint32_t area, uint32_t offsets, uint32_t reference, uint32_t motion);

void RegisterReconstructionRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
