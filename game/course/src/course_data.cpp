// The course geometry's image data (constants and class tables), its routines
// in the function table, and the start-up initialisers of its global objects.

#include <numbers>

#include "console/crt.h"
#include "game/common/common.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr ClassSlot kAreaMapBaseSlots[] = {MakeClassSlot<&DeleteCourseAreaMapBase>()};
constexpr ClassSlot kCourseAreaMapSlots[] = {MakeClassSlot<&DeleteCourseAreaMap>()};
constexpr ClassSlot kStartUpRoutines[] = {MakeClassSlot<&CourseLineInitialiser>(),
                                          MakeClassSlot<&CourseLineExitRoutine>(),
                                          MakeClassSlot<&CourseAreaMapInitialiser>(),
                                          MakeClassSlot<&CourseAreaMapExitRoutine>(),
                                          MakeClassSlot<&GlobalCourseTrackerInitialiser>(),
                                          MakeClassSlot<&GlobalCourseTrackerExitRoutine>()};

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
  // Lengths are in grid units: a profile column is a world unit wide.
  constexpr float g = kStandInGridScale;
  k.columnWidth = g;
  k.centreColumn = 32.0f;
  k.lastColumn = 62.0f;
  k.gridCellFactor = 0.25f;
  k.edgeTolerance = g / 1024.0f;
  k.parallelThreshold = g * g / 65536.0f;  // a cross product: a squared length
  k.initialHeightGap = 1.0e30f;
  k.initialPointDistance = -1.0f;
  k.areaCellFactor = 0.25f;
  k.lateralScale = 1.0f;
  k.polylineRadiusSquared = 25.0f * g * g;

  // One lateral unit is one world unit, as wide as a profile column: edge
  // widths and distances across the course (grid units) times Q; the +16
  // edge lies on the negative side of the line.
  k.trackerLateralScale = kStandInGridStep;
  k.lowerEdgeScale = -kStandInGridStep;
  k.trackerHeadingScale = kHeadingScale;
  k.roadMargin = 2.0f;
  k.kindOneMargin = 0.5f;
  // Far above a frame's movement along the course, well below the length of
  // the shortest loop; the tracker takes half the loop where that is more.
  k.lapBackThreshold = 8.0f;
  k.lapForwardThreshold = -8.0f;
  // The fallback values are reached at the road margin.
  k.blendGain = 0.5f;

  // The roadside profiles rise from Li to the edge, run on within a unit
  // beyond it and fall to zero at Lp (kind 2) or Ln (kind -2), meeting
  // where their branches change.
  k.roadsideInsideLimit = -1.0f;
  k.kindOneSlope = 0.25f;
  k.kindOneLevel = 0.25f;
  k.kindTwoSlope = 0.5f;
  k.kindTwoLevel = 0.5f;
  k.roadsideFractionBreak = 0.5f;
  k.kindTwoProfileA = 0.25f;
  k.kindTwoProfileB = 0.25f;
  k.kindTwoProfileC = 0.5f;
  k.positiveOuterLimit = 2.0f;
  k.positiveOuterA = 0.25f;
  k.positiveOuterB = 0.75f;
  k.positiveOuterC = 0.5f;
  k.negativeOuterLimit = 3.0f;
  k.negativeOuterB = 0.75f;
  k.negativeOuterFactor = 0.5f;

  // A clearance far below any wall's length and any body's size; the edge
  // term pushes along the contact edge's outer side, so it stays a quarter of
  // the corner margin and a wall point put clear of the edge stays clear.
  k.cornerMargin = g / 64;
  k.edgeMargin = g / 256;
  // Marker lines lie beyond any course: no wall of an ordinary course runs
  // along them.
  k.markerLines[0] = -8192.0f * g;
  k.markerLines[1] = 8192.0f * g;
  k.markerLines[2] = 16384.0f * g;
  // A sub-step moves a body far less than this into a wall end.
  k.wallEndDepthLimit = 2.0f * g;
  k.smallLength = g / 1024;
  k.verticalCap = 0.25f * g;
  k.impactScale = kStandInGridStep;  // an impact in world units
  k.nearWallLimit = 16.0f * g;
  // A quarter turn: a slide that runs forward along its wall meets the next
  // segment. Turn angles are brought into one turn about zero.
  k.sideAngle = std::numbers::pi_v<float> / 2;
  k.turnWindowLow = -std::numbers::pi_v<float>;
  k.turnWindowHigh = std::numbers::pi_v<float>;
  k.fullTurn = 2 * std::numbers::pi_v<float>;
}

void WriteCourseClassTables() {
  WriteClassTable(kAreaMapBaseClassTable, kAreaMapBaseSlots);
  WriteClassTable(kCourseAreaMapClassTable, kCourseAreaMapSlots);
  // The global map's class word is constant data.
  CourseAreaMapObject->base.classTable = kCourseAreaMapClassTable;
}

void RegisterCourseRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kAreaMapBaseSlots);
  RegisterClassTable(builder, kCourseAreaMapSlots);
  RegisterClassTable(builder, kStartUpRoutines);
}

void CourseLineInitialiser() {
  ClearPathLines(CourseLine.address());
  console::atexit(rex::HostRoutineAddress<&CourseLineExitRoutine>());
}

// The path's destructor is empty.
void CourseLineExitRoutine() { NoOp(); }

void CourseAreaMapInitialiser() {
  // The 128 words from the map's sixteenth on; its class word and the rest
  // are constant data.
  for (auto& slot : CourseAreaMapObject->slots) slot = -1;
  console::atexit(rex::HostRoutineAddress<&CourseAreaMapExitRoutine>());
}

void CourseAreaMapExitRoutine() {
  CourseAreaMapObject->base.classTable = kCourseAreaMapClassTable;
  DestroyCourseAreaMap(CourseAreaMapObject.address());
}

}  // namespace game
