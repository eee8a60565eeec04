// The movie header block at the start of a movie file: 2,048 bytes carried
// by a private stream 2 packet of the first pack. Its fields are
// little-endian; the identification text and the version marker are the
// file format's constants, shared by the movie files we write and by the
// stream layer that checks them.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kMovieHeaderBlockSize = 2048;
// The 24 bytes at offset 32 (zero-padded).
inline constexpr char kMovieHeaderIdText[24] = "vk8 movie header block";
// The marker in the title text (offset 96) that a version text follows.
inline constexpr char kMovieHeaderVersionMarker[5] = "ver ";

// Byte offsets within the block.
inline constexpr uint32_t kMovieHeaderIdOffset = 32;
inline constexpr uint32_t kMovieHeaderMajorOffset = 56;
inline constexpr uint32_t kMovieHeaderMinorOffset = 57;
inline constexpr uint32_t kMovieHeaderTitleOffset = 96;
inline constexpr uint32_t kMovieHeaderTitleSize = 32;
inline constexpr uint32_t kMovieHeaderStreamTable = 384;
inline constexpr uint32_t kMovieHeaderStreamCount = 26;
inline constexpr uint32_t kMovieStreamDescriptorSize = 64;
// Within a stream descriptor.
inline constexpr uint32_t kStreamDescriptorId = 24;
inline constexpr uint32_t kStreamDescriptorPictureSize = 28;  // 12-bit width, 12-bit height
inline constexpr uint32_t kStreamDescriptorFrameRateCode = 31;
inline constexpr uint32_t kStreamDescriptorExtension = 32;

}  // namespace game
