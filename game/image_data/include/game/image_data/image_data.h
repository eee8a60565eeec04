// The program's part of the console image's data, written once the image is
// placed and before any game code runs.
#pragma once

#include "rex/guest_range.h"

namespace game {

// Writes the tables of our routine addresses (class, callback and handler
// tables, the object initialiser table) always, and stands in for the image's
// data (constants, names, directories, tables) in every section that the
// loaded image does not cover; `loaded_image` empty: there is no image.
// Idempotent.
void WriteImageData(rex::GuestRange loaded_image = {});

}  // namespace game
