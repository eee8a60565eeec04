// A movie's video elementary stream in a block buffer, through the header
// parser and the picture entry point as the movie glue drives them: every
// call returns, nothing outside the input, the instance and the frame
// buffers is touched, and the buffer is used as a chunk buffer.
#include <cstddef>
#include <cstdint>

#include "video_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  videofuzz::DecodeAll(data, size);
  return 0;
}
