// The front end's UI movies of the generated folder: the main movie (a
// title and the player's lines, whose first frame calls the movie function
// "main_menu", binds the main menu as a movie reference of its screen and
// selects the course of the player's lines) and the
// main menu (two frames of four buttons with their labels and highlights,
// each frame asking for focus group 0: its items go up and down the
// buttons, whose focus handlers light and dim their highlights and whose
// press handlers send their commands through the native object), as members
// of the screen set's start record, and the font texts their labels show.
#pragma once

#include <string>
#include <vector>

#include "font_blocks.h"
#include "package_archives.h"

// The member names of the screen set's start record that hold the movies.
inline constexpr const char* kMainMovieMember = "menu_text_00";
inline constexpr const char* kMainMenuMember = "menu_text_02";
// The movie function the main movie's first frame calls.
inline constexpr const char* kMainMenuFunction = "main_menu";

// Both movies' stage: the screen's pixels.
inline constexpr int16_t kMenuStageWidth = 1280;
inline constexpr uint16_t kMenuStageHeight = 720;

// A text the menu shows: its text number, words, font face, size in whole
// units (its packed decimal is the text's alignment), where its text field
// stands (the title in the main movie, the labels in the main menu, in the
// menu's order) and its colour (red, green, blue, alpha bytes).
struct MenuTextPlace {
  int32_t text;
  const char* words;
  uint16_t face;
  uint16_t size;
  float x, y;
  uint32_t rgba;
};
// The title, then the four labels.
std::vector<MenuTextPlace> FrontEndMenuLayout();

// The label colour of the focused button (its highlight shows the label
// again in this colour).
inline constexpr uint32_t kMenuHighlightColour = 0x40E0FFFF;
// What each button of the main menu does when pressed (in the menu's
// order): the native object's SetOption(command, argument) for each of its
// commands; then, for a selection code other than 0, the shared selection
// variable set to the code, the shared variables broadcast to the screen's
// other movies (the native object's EndTransition, which keeps the code as
// the screen's selection code) and the busy movie function, which ends the
// menu's screen set.
struct MenuCommand {
  int32_t command;
  int32_t argument;
};
struct MenuPress {
  std::vector<MenuCommand> commands;
  int32_t selectionCode;
};
std::vector<MenuPress> FrontEndMenuPresses();
// The main movie binds the main menu (the movie of this name) as the
// screen's movie reference 1 (the native object's SetText(name, n)), so
// that the screen draws it.
inline constexpr int32_t kMainMenuReference = 1;

// The player's lines the main movie shows through the screen's text
// elements (the field's text number is the element id; the element fills
// the text's slot): the profile's name, the course of the race the menu
// starts (the main movie's first frame selects the list record of the
// progress block's course key: command 100 with value query 133) and the
// laps of the progress block. Left at x, centred on y, in the label face.
std::vector<MenuTextPlace> FrontEndInfoLayout();
inline constexpr int32_t kProfileNameElement = 5001002;
inline constexpr int32_t kCourseNameElement = 3003002;
inline constexpr int32_t kLapCountElement = 7003005;
inline constexpr int32_t kCourseSelectCommand = 100;
inline constexpr int32_t kCourseKeyValue = 133;

// The race menu screens' movie: one empty frame (the in-race menu's pages
// are not made).
std::string RaceMenuMovie();
// The two movies as members of a package.
std::vector<vk8test::ArchiveMember> FrontEndMovieMembers();
// The texts of the title, of the menu's labels and of the player's lines
// (the course's line is the race information's text of the same id).
std::vector<vk8test::FontTextContent> FrontEndMovieTexts();
