// The front end's UI movies of the generated folder: the main movie (a
// title) and the main menu (four buttons with their labels), as members of
// the screen set's start record, and the font texts their labels show.
#pragma once

#include <string>
#include <vector>

#include "font_blocks.h"
#include "package_archives.h"

// The member names of the screen set's start record that hold the movies.
inline constexpr const char* kMainMovieMember = "menu_text_00";
inline constexpr const char* kMainMenuMember = "menu_text_02";

// The two movies as members of a package.
std::vector<vk8test::ArchiveMember> FrontEndMovieMembers();
// The texts of the title and of the menu's labels.
std::vector<vk8test::FontTextContent> FrontEndMovieTexts();
