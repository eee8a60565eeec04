// Pictures of a sequence whose size the input chooses (1..720 x 576): a
// sequence header of that size, then the rest of the input as the stream,
// every picture through the header parser, the slice loop, the slice
// drivers and the real block, transform and reconstruction routines. Input:
// width (2 bytes), height (2 bytes), then the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg_bits.h"
#include "video_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::InputReader in(data, size);
  const int width = 1 + int(in.U16() % 720), height = 1 + int(in.U16() % 576);
  vk8test::VideoStreamWriter s;
  s.Sequence(width, height);
  s.bits().AlignByte();
  std::vector<uint8_t> bytes = s.bytes();
  if (size > 4) bytes.insert(bytes.end(), data + 4, data + size);
  videofuzz::DecodeAll(bytes.data(), bytes.size());
  return 0;
}
