#include "race_texts.h"

#include <iterator>
#include <string_view>

namespace gamefolder {

namespace {

constexpr uint16_t kHudFace = 1;

struct IdText {
  int32_t id;
  const char* text;
};

constexpr IdText kTexts[] = {
    // The race info's lines: the course name (slot 0 holds the name's id),
    // its length in kilometres (slot 0) and miles (slot 1), the class line
    // (slot 0 the class, slot 2 the grade, slot 1 the race's count).
    {3003002, "{0}"},
    {3003003, "{0} km / {1} mi"},
    {13002001, "{0}, {2}: race {1}"},
    // The event texts by the event selector (0 to 12).
    {5005002, "Single race"},
    {5005003, "Championship"},
    {5005004, "Time trial"},
    {5005005, "Head to head"},
    {5005006, "Elimination"},
    {5005007, "Endurance"},
    {5005008, "Sprint"},
    {5005009, "Knockout"},
    {5005010, "Grand prix"},
    {5005011, "Exhibition"},
    {5005059, "Challenge"},
    {5005060, "Rival race"},
    {5005061, "Final"},
    // The classes (race state word +40 = 1 to 8 picks them in this order:
    // 5001036, 37, 40, 38, 41, 39, 42, 43).
    {5001036, "Class 1"},
    {5001037, "Class 2"},
    {5001038, "Class 4"},
    {5001039, "Class 6"},
    {5001040, "Class 3"},
    {5001041, "Class 5"},
    {5001042, "Class 7"},
    {5001043, "Class 8"},
    // The grades (word +44 = 1 to 5: 5005012, 15, 13, 14, 16).
    {5005012, "Grade 1"},
    {5005013, "Grade 3"},
    {5005014, "Grade 4"},
    {5005015, "Grade 2"},
    {5005016, "Grade 5"},
    // The course map's labels: the view number and the viewed player (slot
    // 0), the map's title, the lap label, and the race's three labels once
    // the countdown has run.
    {11001003, "View {0}"},
    {11001009, "Player {0}"},
    {3002009, "Course map"},
    {11003003, "Laps"},
    {3002001, "Lap"},
    {3002003, "Time"},
    {11001011, "Racing"},
    // The online race HUD: the mark of a flagged player, the message line's
    // notices (slot 0 the player's name), the map page's flagged viewed
    // player and its two labels; the result table's places follow.
    {3062001, "*"},
    {13001039, "{0} joined"},
    {13001040, "{0} left"},
    {13001038, "{0} dropped out"},
    {11003004, "{0} *"},
    {3002015, "Place"},
    {11003005, "Online race"},
    // The online race's pause menu: its title, its three options (the
    // third only on the session's host), the help line under each (the
    // second and third also ask the confirmation of their option) and the
    // confirmation's two answers.
    {12001015, "Race menu"},
    {12001002, "Continue"},
    {12001005, "Leave the race"},
    {12001010, "Quit online play"},
    {12001006, "Go back to the race."},
    {12001009, "Leave the race?"},
    {12001011, "Leave the race and quit online play?"},
    {3001003, "Yes"},
    {3001004, "No"},
};
// The result table's place labels, one a row (and the leader board's).
constexpr const char* kPlaces[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th",
                                   "9th", "10th", "11th", "12th", "13th", "14th", "15th", "16th"};
constexpr int32_t kFirstPlaceText = 10001005;

}  // namespace

std::vector<int16_t> TextCodes(std::string_view text) {
  std::vector<int16_t> codes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '7') {
      codes.push_back(int16_t(-100 - (text[i + 1] - '0')));
      i += 2;
      continue;
    }
    const std::vector<int16_t> one = vk8test::AsciiCodes(text.substr(i, 1));
    codes.insert(codes.end(), one.begin(), one.end());
  }
  return codes;
}

std::vector<vk8test::FontTextContent> RaceHudTexts() {
  std::vector<vk8test::FontTextContent> texts;
  for (const IdText& t : kTexts) texts.push_back({t.id, kHudFace, TextCodes(t.text)});
  for (int32_t n = 0; n < int32_t(std::size(kPlaces)); ++n) texts.push_back({kFirstPlaceText + n, kHudFace, TextCodes(kPlaces[n])});
  for (int32_t n = 0; n < 4; ++n) texts.push_back({kCourseTitleIds[n], kHudFace, TextCodes(kCourseTitles[n])});
  return texts;
}

}  // namespace gamefolder
