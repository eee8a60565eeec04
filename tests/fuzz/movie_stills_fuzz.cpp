// The movie stills over any bytes as the movie file: no more stills than
// asked for, each decoded one of a sane size with opaque pixels, the others
// cleared; the count returned is the count decoded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "movie_still.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  const int32_t pictures[3] = {0, 1, 15};
  MovieStill stills[3];
  const int decoded = vk8_movie_stills(f, pictures, 3, stills);
  std::fclose(f);
  int seen = 0;
  for (MovieStill& s : stills) {
    if (s.pixels) {
      ++seen;
      if (s.width < 16 || s.height < 16 || s.width > 4096 || s.height > 4096) std::abort();
      const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
      for (std::size_t i = 0; i < n; ++i)
        if (s.pixels[4 * i + 3] != 255) std::abort();
    } else if (s.width != 0 || s.height != 0) {
      std::abort();
    }
    vk8_movie_free(&s);
  }
  if (decoded != seen) std::abort();
  return 0;
}
