/*
 * Prepares guest memory for each course test, then on request places either the whole fixture
 * course or a bare line of points; both routes claim the path object and end in SetUpCourseLine.
 */
#include "course_units.h"
#include "course_test.h"

#include "game/math/math_data.h"

namespace coursetest {

void CourseTest::SetUp() {
  GuestMemoryTest::SetUp();
  Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
  Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
  game::WriteMathImageData();
  game::WriteCourseConstants();
  vk8test::UseUnitCourseLengths();
  game::WriteCourseClassTables();
}

void CourseTest::SetUpFixtureCourse(uint32_t path) {
  // The guest addresses stay in placed_, so a test can later overwrite one block and set the line
  // up again from the rest.
  placed_ = vk8test::PlaceCourse(course_, kCourseBase, [this](uint32_t a, const auto& b) { WriteBlock(a, b); });
  Claim(path, sizeof(game::PathObject));
  game::SetUpCourseLine(path, placed_.points, placed_.pointBytes, placed_.profile, placed_.spans, placed_.spanBytes,
                        placed_.gridA, placed_.gridB);
}

void CourseTest::SetUpPoints(uint32_t path, const std::vector<vk8test::PathPointValues>& loop, uint32_t address) {
  const std::vector<uint8_t> block = vk8test::PathPointBlock(loop);
  WriteBlock(address, block);
  Claim(path, sizeof(game::PathObject));
  // Three spans of zeros and empty grids (the 44 zero bytes at guest 0).
  const uint32_t after = address + uint32_t(block.size());
  // Profile and spans both start at the byte just past the points. Nothing here writes there, so
  // that memory must still read as zero.
  game::SetUpCourseLine(path, address, uint32_t(block.size()), after, after, 3 * game::kCourseSpanSize, 0, 0);
}

}  // namespace coursetest
