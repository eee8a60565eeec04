// One picture of an MPEG video elementary stream decoded by the game's own
// video decoder, for a host program (the launcher's banner stills): the
// decoder runs on a guest memory of that program's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

struct StillPlanes {
  int32_t width = 0, height = 0;
  int32_t coding_type = 0;          // 1 intra, 2 predicted, 3 bidirectional
  std::vector<uint8_t> y;           // width x height
  std::vector<uint8_t> cb, cr;      // (width + 1) / 2 x (height + 1) / 2 each
};

// The largest stream and picture decoded: 16 MiB of bytes, 4096 x 4096.
inline constexpr size_t kStillStreamLimit = 16u << 20;
inline constexpr int32_t kStillSizeLimit = 4096;

// Decodes the first picture of `bytes` (a sequence header, then a group of
// pictures and its first picture) with the intra DC precision of MPEG-2's
// intra_dc_precision 3 when `eleven_bit_dc`, else MPEG-1's. Sets up guest
// memory and the decoder's routines on first use; one call at a time.
// False when no picture is decoded (out is then cleared).
bool DecodeStillPicture(const uint8_t* bytes, size_t size, bool eleven_bit_dc, StillPlanes* out);

}  // namespace game
