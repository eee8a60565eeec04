// The arcade graphics images: the image object and the LZ-style decoder of
// the four compressed images.
#include <string_view>

#include "game/arcade_machine/arcade_video.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"

namespace game {
namespace {

// Only logs; the caller leaves its loop itself. Token numbers count from 0.
void NoteBadImage(uint32_t source, uint32_t token, std::string_view what) {
  if (auto* log = CoreLogger()) {
    log->warn("[arcade] graphics image at 0x{:08X}: token {} {}; the image ends there", source, token, what);
  }
}

}  // namespace

// The source starts with the output size and the token count, four bytes each, followed by
// three-byte tokens: an optional copy from earlier output, then one literal byte. It returns 1
// even when an image ends early, so the log is the only sign of that.
uint32_t ArcadeDecompress(uint32_t destination, uint32_t region_size, uint32_t source, uint32_t source_end) {
  if (source_end < source || source_end - source < 8) {
    if (auto* log = CoreLogger()) log->warn("[arcade] graphics image at 0x{:08X}: no room for its header", source);
    return 1;
  }
  const int32_t size = Load<int32_t>(source);
  int32_t tokens = Load<int32_t>(source + 4);
  uint8_t* out = GuestToHost(destination);
  uint32_t position = 0;  // output bytes written so far
  int32_t produced = 0;
  uint32_t token = source + 8;
  for (uint32_t n = 0; tokens > 0; --tokens, ++n, token += 3) {
    // token moves on only after three bytes were present, so it cannot pass source_end and the
    // unsigned difference does not wrap.
    if (source_end - token < 3) {
      NoteBadImage(source, n, "lies past the image's span");
      break;
    }
    // The top bit of the second byte becomes bit 8 of the offset; the bits under the length mask
    // give the copy length.
    const uint32_t offset = Load<uint8_t>(token) | (Load<uint8_t>(token + 1) & 0x80u) << 1;
    const uint32_t length = Load<uint8_t>(token + 1) & kArcadeMaxCopyLength;
    if (length > 0) {
      if (offset == kArcadeWindowBytes) {
        NoteBadImage(source, n, "copies from its own output");
        break;
      }
      if (position + offset < kArcadeWindowBytes) {
        NoteBadImage(source, n, "copies from before its region");
        break;
      }
      if (region_size - position < length) {
        NoteBadImage(source, n, "copies past its region");
        break;
      }
      // One byte at a time: a copy may overlap the bytes it produces.
      const uint32_t from = position + offset - kArcadeWindowBytes;
      for (uint32_t k = 0; k < length; ++k) out[position + k] = out[from + k];
      position += length;
    }
    produced += int32_t(length);
    // The literal is left out once the size is reached, so the last token can be a copy alone.
    if (produced < size) {
      if (position >= region_size) {
        NoteBadImage(source, n, "writes past its region");
        break;
      }
      out[position++] = Load<uint8_t>(token + 2);
      ++produced;
    }
  }
  return 1;
}

void ArcadeUnpackImages(uint32_t buffer) {
  for (uint32_t k = 0; k < 4; ++k) {
    // Each image ends where the next begins, so the sources must stay in ascending order.
    const uint32_t end = k + 1 < 4 ? kArcadeImageSources[k + 1] : kArcadeImageSourcesEnd;
    ArcadeDecompress(buffer + kArcadeImageRegionOffsets[k], kArcadeImageRegionSizes[k], kArcadeImageSources[k], end);
  }
}

uint32_t ConstructArcadeImages(uint32_t buffer) {
  ArcadeUnpackImages(buffer);
  return buffer;
}

}  // namespace game
