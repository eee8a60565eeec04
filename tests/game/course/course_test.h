// The fixture of the course geometry tests: guest memory with the math and
// course image data written, the course's own data block cleared after each
// test, and the standard fixture course placed and set up on demand.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "course_fixture.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "guest_test.h"

namespace coursetest {

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

class CourseTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kCourseBase = 0x40300000;  // the placed fixture course
  static constexpr uint32_t kScratch = 0x40200000;     // records of the tests
  static constexpr uint32_t kPath = 0x40280000;        // a path object of the tests

  void SetUp() override;

  // Places the standard course and sets it up on `path` (CourseLine by
  // default) as race set-up does.
  void SetUpFixtureCourse(uint32_t path = game::CourseLine.address());
  void WriteBlock(uint32_t address, const std::vector<uint8_t>& bytes) {
    WriteBytes(address, bytes.data(), bytes.size());
  }
  // A line of points at guest `address` set up with SetUpCourseLine on `path`,
  // with zero spans and profile and empty grids.
  void SetUpPoints(uint32_t path, const std::vector<vk8test::PathPointValues>& loop, uint32_t address = kCourseBase);


  vk8test::FixtureCourse course_ = vk8test::MakeFixtureCourse();
  vk8test::PlacedCourse placed_{};
};

}  // namespace coursetest
