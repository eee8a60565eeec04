/*
 * Makes the opening movie from two still pictures and writes it into the game folder.
 * WriteOpeningMovie gets the bytes from OpeningMovieBytes, which hands EncodeMovie the settings
 * and FillOpening as the callback that supplies the pictures. FillOpening picks one of the two
 * stills by picture index and copies its planes into the encoder's.
 */
#include "opening_movie.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "scene_movie.h"

namespace gamefolder {

namespace {

// The two pictures of the opening, the planes of one packed row after row:
// before kOpeningTitleFrom, light from the lower right over warm colours;
// afterwards, dark blue with the title's bright bars.
struct OpeningPicture {
  std::vector<uint8_t> luma, blue, red;
};

OpeningPicture MakeOpeningPicture(bool title) {
  OpeningPicture p;
  p.luma.resize(std::size_t(kOpeningWidth) * kOpeningHeight);
  for (int y = 0; y < kOpeningHeight; ++y) {
    for (int x = 0; x < kOpeningWidth; ++x) {
      uint8_t v;
      if (title) {
        // Bars start at columns 226, 256 and so on; the one at 1006 is cut to five columns by
        // kTitleRight.
        const bool bar = y >= kTitleTop && y < kTitleBottom && x >= kTitleLeft && x < kTitleRight &&
                         (x - kTitleLeft) % kTitleBarPeriod < kTitleBarWidth;
        v = bar ? 235 : 28;
      } else {
        // The sum x + y runs from 0 to 1998 over a divisor of 2000, so luma rises from 30 at the
        // top left to 209 at the bottom right.
        const double t = std::clamp((x + y) / double(kOpeningWidth + kOpeningHeight), 0.0, 1.0);
        v = uint8_t(30 + 180 * t);
      }
      p.luma[std::size_t(y) * kOpeningWidth + x] = v;
    }
  }
  constexpr int kChromaWidth = kOpeningWidth / 2;
  p.blue.resize(std::size_t(kChromaWidth) * (kOpeningHeight / 2));
  p.red.resize(p.blue.size());
  for (int y = 0; y < kOpeningHeight / 2; ++y) {
    for (int x = 0; x < kChromaWidth; ++x) {
      const double t = (2.0 * x + 2.0 * y) / (kOpeningWidth + kOpeningHeight);
      // A chroma row covers two luma rows, hence 2 * y: the band takes chroma rows 168 to 187. It
      // is neutral (128) across the full width, so the bars and the gaps between them are grey,
      // while the rest keeps a blue tint.
      const bool band = 2 * y >= kTitleTop && 2 * y < kTitleBottom;
      p.blue[std::size_t(y) * kChromaWidth + x] = title ? uint8_t(band ? 128 : 146) : uint8_t(120 - 20 * t);
      p.red[std::size_t(y) * kChromaWidth + x] = title ? uint8_t(band ? 128 : 118) : uint8_t(142 + 30 * t);
    }
  }
  return p;
}

// Each of the movie's pictures is one of the two: made once, copied into
// every picture (the encoder's planes have pitches of their own).
void FillOpening(int index, uint8_t* const planes[3], const int pitches[3]) {
  static const OpeningPicture kLit = MakeOpeningPicture(false);
  static const OpeningPicture kTitle = MakeOpeningPicture(true);
  const OpeningPicture& p = index >= kOpeningTitleFrom ? kTitle : kLit;
  const std::vector<uint8_t>* const sources[3] = {&p.luma, &p.blue, &p.red};
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane == 0 ? kOpeningWidth : kOpeningWidth / 2;
    const int height = plane == 0 ? kOpeningHeight : kOpeningHeight / 2;
    for (int y = 0; y < height; ++y) {
      // Rows are copied singly because the source is packed and the destination advances by its
      // pitch.
      std::memcpy(planes[plane] + std::ptrdiff_t(y) * pitches[plane],
                  sources[plane]->data() + std::size_t(y) * width, std::size_t(width));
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
  // An empty result means failure; returning here leaves an existing opening.sfd untouched.
  if (bytes.empty()) return false;
  std::ofstream out(folder / "opening.sfd", std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // A failed open is caught here too, since writing to a failed stream leaves it failed.
  if (!out) {
    problem = "cannot write " + (folder / "opening.sfd").string();
    return false;
  }
  return true;
}

}  // namespace gamefolder
