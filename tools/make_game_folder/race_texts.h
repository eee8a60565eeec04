// The race HUD's texts in the folder's language data: the race info's lines
// (course name and length, the race's count, class and grade, the event
// texts), the course map's labels and the courses' shown names, by their
// text ids. Lines that show a slot embed it (code -100 is slot 0).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "font_blocks.h"

namespace gamefolder {

// The courses' lengths in metres and the text ids of their shown names, by
// course key (the course table's +8 and +20).
inline constexpr int32_t kCourseLengths[4] = {3500, 4215, 2840, 5075};
inline constexpr int32_t kCourseTitleIds[4] = {3004001, 3004002, 3004003, 3004004};
// The shown names of the courses, by course key.
inline constexpr const char* kCourseTitles[4] = {"Bay Circuit", "Hill Climb", "City Streets", "Dune Run"};

// The texts, face 1 (the smaller face).
std::vector<vk8test::FontTextContent> RaceHudTexts();
// A text's codes: ASCII with "{0}" .. "{7}" standing for text slots 0 to 7.
std::vector<int16_t> TextCodes(std::string_view text);

}  // namespace gamefolder
