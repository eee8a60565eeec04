// The folder's opening movie (opening.sfd), where the launcher takes its
// banner stills: 1,380 pictures of 1280 x 720 in groups of 15, a lit
// gradient up to kOpeningTitleFrom and then a dark picture with a bright
// title band in the logo region, each picture repeated until the next
// change, as an MPEG-1 system stream.
#pragma once

#include <filesystem>
#include <string>

namespace gamefolder {

inline constexpr int kOpeningWidth = 1280;
inline constexpr int kOpeningHeight = 720;
inline constexpr int kOpeningPictures = 1380;
inline constexpr int kOpeningGroup = 15;
inline constexpr int kOpeningTitleFrom = 1000;
// The title band: rows 335 to 374, bars of 20 columns every 30 from
// column 226 to 1010 (about 30 per cent of the 872 x 80 logo region).
inline constexpr int kTitleTop = 335, kTitleBottom = 375;
inline constexpr int kTitleLeft = 226, kTitleRight = 1011;
inline constexpr int kTitleBarPeriod = 30, kTitleBarWidth = 20;

std::string OpeningMovieBytes(std::string& problem);
bool WriteOpeningMovie(const std::filesystem::path& folder, std::string& problem);

}  // namespace gamefolder
