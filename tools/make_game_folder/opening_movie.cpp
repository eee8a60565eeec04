#include "opening_movie.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "scene_movie.h"

namespace gamefolder {

namespace {

// Before kOpeningTitleFrom: light from the lower right over warm colours;
// afterwards: dark blue with the title's bright bars.
void FillOpening(int index, uint8_t* const planes[3], const int pitches[3]) {
  const bool title = index >= kOpeningTitleFrom;
  for (int y = 0; y < kOpeningHeight; ++y) {
    for (int x = 0; x < kOpeningWidth; ++x) {
      uint8_t v;
      if (title) {
        const bool bar = y >= kTitleTop && y < kTitleBottom && x >= kTitleLeft && x < kTitleRight &&
                         (x - kTitleLeft) % kTitleBarPeriod < kTitleBarWidth;
        v = bar ? 235 : 28;
      } else {
        const double t = std::clamp((x + y) / double(kOpeningWidth + kOpeningHeight), 0.0, 1.0);
        v = uint8_t(30 + 180 * t);
      }
      planes[0][y * pitches[0] + x] = v;
    }
  }
  for (int y = 0; y < kOpeningHeight / 2; ++y) {
    for (int x = 0; x < kOpeningWidth / 2; ++x) {
      const double t = (2.0 * x + 2.0 * y) / (kOpeningWidth + kOpeningHeight);
      const bool band = 2 * y >= kTitleTop && 2 * y < kTitleBottom;
      planes[1][y * pitches[1] + x] = title ? uint8_t(band ? 128 : 146) : uint8_t(120 - 20 * t);
      planes[2][y * pitches[2] + x] = title ? uint8_t(band ? 128 : 118) : uint8_t(142 + 30 * t);
    }
  }
}

}  // namespace

std::string OpeningMovieBytes(std::string& problem) {
  MovieEncoding e;
  e.width = kOpeningWidth;
  e.height = kOpeningHeight;
  e.pictures = kOpeningPictures;
  e.gop_size = kOpeningGroup;
  e.bit_rate = 4'000'000;
  e.buffer_bits = 1835008;  // 224 KiB
  return EncodeMovie(e, &FillOpening, problem);
}

bool WriteOpeningMovie(const std::filesystem::path& folder, std::string& problem) {
  const std::string bytes = OpeningMovieBytes(problem);
  if (bytes.empty()) return false;
  std::ofstream out(folder / "opening.sfd", std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    problem = "cannot write " + (folder / "opening.sfd").string();
    return false;
  }
  return true;
}

}  // namespace gamefolder
