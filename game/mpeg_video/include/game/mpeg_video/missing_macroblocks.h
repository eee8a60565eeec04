// Skipped macroblocks (copied from the forward reference, or the previous
// prediction repeated) and the handling of macroblocks no slice delivered
// (zero-vector prediction, or spatial concealment before any reference).
#pragma once

#include <cstdint>

#include "game/mpeg_video/decode_tables.h"

namespace game {

void CopySkippedMacroblocks(uint32_t instance, int32_t increment);
void RepeatSkippedMacroblocks(uint32_t instance, int32_t increment);
void SkipMacroblocks(uint32_t instance);
void SkipAndMarkMacroblocks(uint32_t instance);
void ConcealMacroblocks(uint32_t instance, int32_t first);

// The handler table by the instance's word 448: SkipMacroblocks at 0,
// SkipAndMarkMacroblocks at 1.
inline constexpr uint32_t kMissingMacroblockHandlers = kMpegVideoImageData + 0x600;
inline constexpr uint32_t kMissingMacroblockHandlerCount = 2;
uint32_t SelectMissingMacroblockHandler(uint32_t instance);
void WriteMissingMacroblockHandlers();

void RegisterMissingMacroblockRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
