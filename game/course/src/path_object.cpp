// Setting up path objects from the course data.

#include "course_internal.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"

namespace game {

namespace {

// N of a block of `bytes` bytes of records of `size` bytes (one record more
// than the count), in 32-bit unsigned arithmetic.
int32_t CountOf(uint32_t bytes, uint32_t size) { return int32_t(bytes / size - 1); }

// The records of a block as the line keeps them. A count below 1 makes every
// query read record 0; a block without a whole record has none, so the line
// reads the zero record of our own instead.
uint32_t LineRecords(uint32_t block, uint32_t bytes, uint32_t size, uint32_t none, const char* what) {
  if (bytes >= size) return block;
  if (auto* log = CoreLogger()) {
    log->error("[course] the {} block at {:#010x} ({} bytes) holds no {}; the line reads a zero {} instead", what,
               block, bytes, what, what);
  }
  return none;
}
uint32_t LinePoints(uint32_t points, uint32_t pointBytes) {
  return LineRecords(points, pointBytes, kPathPointSize, kNoPathPointAddress, "point");
}

}  // namespace

void SetUpCourseLine(uint32_t path, uint32_t points, uint32_t pointBytes, uint32_t profileTable, uint32_t spans,
                     uint32_t spanBytes, uint32_t gridBlockA, uint32_t gridBlockB) {
  const int32_t n = CountOf(pointBytes, kPathPointSize);
  const int32_t m = CountOf(spanBytes, kCourseSpanSize);
  if (n < 1 || m < 2) {
    if (auto* log = CoreLogger()) {
      log->error("[course] course line has {} loop points and {} spans; it needs at least 1 and 2", n, m);
    }
  }
  PathObject& p = *GuestRef<PathObject>(path);
  p.points = LinePoints(points, pointBytes);
  p.profileTable = profileTable;
  p.loopCount = n;
  p.spans = LineRecords(spans, spanBytes, kCourseSpanSize, kNoCourseSpanAddress, "span");
  const float length = float(n);
  *CourseLoopLength = length;
  *CourseHalfLoopLength = length * float(course_internal::Constants().half);
  *CourseLoopCount = n;
  *CourseSpanCount = m;
  *CourseHalfLoopCount = n / 2;
  *CourseHalfSpanCount = m >> 1;
  BuildCourseSurfaceGrid(path + offsetof(PathObject, gridA), gridBlockA);
  BuildCourseSurfaceGrid(path + offsetof(PathObject, gridB), gridBlockB);
  p.lineFlags = 0;
  p.lineMode = 0;
}

void SetUpSecondPathLine(uint32_t path, uint32_t modeFlags, uint32_t lineFlags, uint32_t points, uint32_t profileTable,
                         uint32_t gridBlockA, uint32_t gridBlockB) {
  PathObject& p = *GuestRef<PathObject>(path);
  p.points1 = 0;
  p.profileTable1 = 0;
  if (lineFlags & 1) {
    p.points1 = points;
    p.profileTable1 = profileTable;
    BuildCourseSurfaceGrid(path + offsetof(PathObject, gridA1), gridBlockA);
    BuildCourseSurfaceGrid(path + offsetof(PathObject, gridB1), gridBlockB);
    p.lineFlags = lineFlags;
  }
  if (modeFlags & 1) p.lineMode = 1;
}

void SetUpPathPointsOnly(uint32_t path, uint32_t points, uint32_t pointBytes, uint32_t profileTable) {
  PathObject& p = *GuestRef<PathObject>(path);
  p.points = LinePoints(points, pointBytes);
  p.profileTable = profileTable;
  p.loopCount = CountOf(pointBytes, kPathPointSize);
  p.lineFlags = 0;
  p.lineMode = 0;
}

void ClearPathLines(uint32_t path) {
  PathObject& p = *GuestRef<PathObject>(path);
  p.points = 0;
  p.profileTable = 0;
  p.loopCount = 0;
  p.spans = 0;
  p.lineMode = 0;
  p.lineFlags = 0;
  p.points1 = 0;
  p.profileTable1 = 0;
}

void StoreSourcePointer(uint32_t record, uint32_t source, uint32_t flags) {
  const bool own = (flags & 1) != 0 || flags == 0x2002;
  Store<uint32_t>(record + 12, own ? source : source + 112);
}

}  // namespace game
