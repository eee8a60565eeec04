// The course geometry's image data (constants and class tables), its routines
// in the function table, and the start-up initialisers of its global objects.

#include <numbers>

#include "console/crt.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr ClassSlot kAreaMapBaseSlots[] = {MakeClassSlot<&DeleteCourseAreaMapBase>()};
constexpr ClassSlot kCourseAreaMapSlots[] = {MakeClassSlot<&DeleteCourseAreaMap>()};
constexpr ClassSlot kStartUpRoutines[] = {MakeClassSlot<&CourseLineInitialiser>(),
                                          MakeClassSlot<&CourseAreaMapInitialiser>(),
                                          MakeClassSlot<&CourseAreaMapExitRoutine>()};

// A heading code of 0x8000 is half a turn.
constexpr float kHeadingScale = std::numbers::pi_v<float> / 32768.0f;

}  // namespace

void WriteCourseConstants() {
  CourseConstants& k = *kCourseConstants;
  k.zero = 0.0f;
  k.unit = 1.0f;
  k.half = 0.5f;
  k.headingScale = kHeadingScale;
  k.noBestDistance = -1.0f;
  k.columnWidth = 1.0f;
  k.centreColumn = 32.0f;
  k.lastColumn = 62.0f;
  k.gridCellFactor = 0.25f;
  k.edgeTolerance = 1.0f / 1024.0f;
  k.parallelThreshold = 1.0f / 65536.0f;
  k.initialHeightGap = 1.0e30f;
  k.initialPointDistance = -1.0f;
  k.areaCellFactor = 0.25f;
  k.lateralScale = 1.0f;
  k.polylineRadiusSquared = 25.0f;
}

void WriteCourseClassTables() {
  WriteClassTable(kAreaMapBaseClassTable, kAreaMapBaseSlots);
  WriteClassTable(kCourseAreaMapClassTable, kCourseAreaMapSlots);
}

void RegisterCourseRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kAreaMapBaseSlots);
  RegisterClassTable(builder, kCourseAreaMapSlots);
  RegisterClassTable(builder, kStartUpRoutines);
}

void CourseLineInitialiser() { ClearPathLines(CourseLine.address()); }

void CourseAreaMapInitialiser() {
  CourseAreaMap& map = *CourseAreaMapObject;
  map.base.classTable = kCourseAreaMapClassTable;
  map.base.treeA = AreaTreeHeader{};
  map.base.treeB = AreaTreeHeader{};
  map.polylineCount = 0;
  for (auto& slot : map.slots) slot = -1;
  console::atexit(rex::HostRoutineAddress<&CourseAreaMapExitRoutine>());
}

void CourseAreaMapExitRoutine() {
  CourseAreaMapObject->base.classTable = kCourseAreaMapClassTable;
  DestroyCourseAreaMap(CourseAreaMapObject.address());
}

}  // namespace game
