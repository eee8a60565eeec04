// What the course data targets share: the image data the course routines
// read, written once before the first input.
#pragma once

#include "fuzz_support.h"
#include "game/course/course_data.h"
#include "game/math/math_data.h"

namespace vk8fuzz {

inline void WriteCourseImageData() {
  Guest();
  game::WriteMathImageData();
  game::WriteCourseConstants();
  game::WriteCourseClassTables();
}

}  // namespace vk8fuzz
