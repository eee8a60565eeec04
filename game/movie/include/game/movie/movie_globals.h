// Where the movie library keeps its state (the movie block of our own data
// area, zero at load) and its constants (the movie block of the image data).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// State.
inline constexpr uint32_t kMovieLibContextAddress = kMovieDataBlock + 0x0000;   // MovieLibContext
inline constexpr uint32_t kMovieLibGlobalsAddress = kMovieDataBlock + 0x1900;   // MovieLibGlobals
inline constexpr uint32_t kMovieWorkSizesAddress = kMovieDataBlock + 0x1C00;    // MovieWorkSizes
inline constexpr uint32_t kMovieExternalPicturesAddress = kMovieDataBlock + 0x1C40;  // MovieExternalPictures
inline constexpr uint32_t kMovieSoundConfigAddress = kMovieDataBlock + 0x1CA0;  // MovieSoundConfig
inline constexpr uint32_t kDecoderConfigAddress = kMovieDataBlock + 0x1D00;     // DecoderConfig
inline constexpr uint32_t kMovieStateEnd = kMovieDataBlock + 0x2000;

// Constants of the library and the glue (image data; the first words are
// the glue's, see movie_player.h).
inline constexpr uint32_t kMovieLibInitParamsAddress = kMovieImageData + 0x040;  // the game's MovieLibInitParams
inline constexpr uint32_t kMovieRateScale = kMovieImageData + 0x060;             // K1, double
inline constexpr uint32_t kMovieRateAddend = kMovieImageData + 0x068;            // K2, double
inline constexpr uint32_t kMovieBufferLevelFactor = kMovieImageData + 0x070;     // F, double
inline constexpr uint32_t kMovieStreamTemplatesAddress = kMovieImageData + 0x080;  // MovieStreamTemplates
// The stream layer's interface table (15 words; empty: its first entry 0).
inline constexpr uint32_t kMovieStreamInterfaceTable = kMovieImageData + 0x190;
// Names: the library's, and the three server callbacks'.
inline constexpr uint32_t kMovieLibraryName = kMovieImageData + 0x1D0;
inline constexpr uint32_t kMovieIdleCallbackName = kMovieImageData + 0x1F0;
inline constexpr uint32_t kMovieControlCallbackName = kMovieImageData + 0x210;
inline constexpr uint32_t kMovieDecodeCallbackName = kMovieImageData + 0x230;
inline constexpr uint32_t kMovieLibraryImageDataEnd = kMovieImageData + 0x250;

// Their values, ours by role.
inline constexpr float kMovieFrameClockRate = 59.94f;      // the display's refresh rate in hertz
inline constexpr double kMovieRateScaleValue = 1000.0;      // hertz to thousandths of a hertz
inline constexpr double kMovieRateAddendValue = 0.5;        // rounds to the nearest
inline constexpr double kMovieBufferLevelFactorValue = 0.8;  // refill below eight tenths of the read buffer
inline constexpr int32_t kMovieReadHeaderBytesDefault = 2048;

}  // namespace game
