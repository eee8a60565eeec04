// D-picture slices: a 64 x 48 sequence and a D-picture header, then the
// input as its slices (start codes included), decoded through the picture
// entry point into DecodeDPictureSlice with the real intra macroblock and
// output routines.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg_bits.h"
#include "video_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8test::VideoStreamWriter s;
  s.Sequence(64, 48);
  s.Picture(0, 4);
  s.bits().AlignByte();
  std::vector<uint8_t> bytes = s.bytes();
  bytes.insert(bytes.end(), data, data + size);
  videofuzz::DecodeAll(bytes.data(), bytes.size());
  return 0;
}
