// The set-up of a decoder instance: its buffers and work areas when it is
// created, its planes, descriptors and mode words before each picture, the
// predictor resets of a slice start, and the tint of concealed macroblocks.
#pragma once

#include <cstdint>

namespace game {

// At creation.
void DecoderBindBuffers(uint32_t instance);
void SetScratchDescriptor(uint32_t instance);
void BindDecoderWorkAreas(uint32_t instance);
void BindMacroblockBuffers(uint32_t instance);

// Before each picture.
uint32_t SetupFrameBufferLayout(uint32_t instance);
void SetOutputDescriptor(uint32_t instance);
void SetPictureModeWords(uint32_t instance);

// At each slice start.
void ResetMotionPredictors(uint32_t motion_record);
void ResetDcPredictors(uint32_t instance);

// Recolours the Cb blocks of the macroblocks from max(0, last decoded) up to
// the current address (exclusive) of the picture being decoded.
void MarkMissingMacroblocks(uint32_t instance);
inline constexpr uint32_t ConcealTintPattern = 0x6E6E6E6E;

}  // namespace game
