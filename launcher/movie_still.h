// Stills of the opening movie (an MPEG program stream with MPEG-1 video):
// the video's start codes are scanned, the first picture of the first group
// at or after each requested picture number is cut out, and only that
// picture is decoded, by the game's own video decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

// One still: blue, green, red, 255 per pixel, rows top to bottom without
// gaps; pixels on the process heap (malloc), null when not decoded.
struct MovieStill {
  int32_t width;
  int32_t height;
  uint8_t* pixels;
};

// Fills `stills[0 .. count)` for the ascending picture numbers; returns how
// many were decoded. Every record is cleared first; the file stays open.
int vk8_movie_stills(FILE* file, const int32_t* pictures, int32_t count, MovieStill* stills);
// Frees a still's pixels and clears it; null is allowed.
void vk8_movie_free(MovieStill* still);

}  // extern "C"

namespace launcher {

// A growing block of bytes on the process heap.
struct ByteBuffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};
// Appends; 1, or 0 when memory runs out (the buffer then unchanged).
int BytesAppend(ByteBuffer* buffer, const uint8_t* bytes, size_t length);

// Decodes one intra-coded picture: the saved sequence header, then the
// collected group header, picture header and slices. With `encoder_flag`
// the intra DC precision is 3 extra bits. True with `still` filled.
bool DecodeIntra(const uint8_t* header, size_t header_length, const uint8_t* picture, size_t picture_length,
                 bool encoder_flag, MovieStill* still);

// A collection longer than this ends its still undecoded.
inline constexpr size_t kMaxStillBytes = 8u << 20;

}  // namespace launcher
