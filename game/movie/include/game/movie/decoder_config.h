// The video decoder's library-wide buffer configuration: nine words, two
// display buffers and up to 16 frame addresses, which a handle's set-up
// stores and a stream object's video attach checks and copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kDecoderFrameSlots = 16;
// Words of the configuration.
inline constexpr uint32_t kDecoderLargestWidth = 2;
inline constexpr uint32_t kDecoderLargestHeight = 3;
inline constexpr uint32_t kDecoderDisplayBase = 4;
inline constexpr uint32_t kDecoderFrameCount = 7;
inline constexpr uint32_t kDecoderFrameBase = 8;

struct DecoderConfig {
  be<int32_t> words[9];                      // 0
  be<uint32_t> displayBuffers[2];            // 36: multiples of 128
  be<uint32_t> frames[kDecoderFrameSlots];   // 44: multiples of 128, 0 = none
  be<uint32_t> sideDataBase;                 // 108
  be<int32_t> sideDataCount;                 // 112
  be<int32_t> sideDataSize;                  // 116
  be<int32_t> outputSetUp;                   // 120
};
static_assert(offsetof(DecoderConfig, frames) == 44);
static_assert(sizeof(DecoderConfig) == 124);

inline GuestRef<DecoderConfig> DecoderConfiguration() { return GuestRef<DecoderConfig>(kDecoderConfigAddress); }

// Stores a configuration with explicit buffers: the two bases become 0,
// every address is rounded up to a multiple of 128, frames past the frame
// count are 0.
void MovieSetDecoderBuffers(uint32_t words, uint32_t buffers, uint32_t frames);
// 0 when the configuration can serve a decoder, else -1.
int32_t CheckDecoderConfig();

}  // namespace game
