// The course and car constants of the unit tests that were written before
// the stand-in grid: a course unit of length 1 (positions, edge widths and
// margins as the fixtures give them) and a car grid step of 4 body units a
// course unit. The stand-in image data measures courses in grid units of
// 1/4096 of a world unit; these tests keep their small numbers by writing
// the values they rely on here.
#pragma once

#include "game/course/course_data.h"

namespace vk8test {

// The course constants that are lengths (or squared lengths) in a course of
// unit lengths; one lateral unit is one course unit.
inline void UseUnitCourseLengths() {
  game::CourseConstants& k = *game::kCourseConstants;
  k.columnWidth = 1.0f;
  k.edgeTolerance = 1.0f / 1024.0f;
  k.parallelThreshold = 1.0f / 65536.0f;
  k.polylineRadiusSquared = 25.0f;
  k.trackerLateralScale = 1.0f;
  k.lowerEdgeScale = -1.0f;
  k.cornerMargin = 1.0f / 64;
  k.edgeMargin = 1.0f / 256;
  k.markerLines[0] = -8192.0f;
  k.markerLines[1] = 8192.0f;
  k.markerLines[2] = 16384.0f;
  k.wallEndDepthLimit = 2.0f;
  k.smallLength = 1.0f / 1024;
  k.verticalCap = 0.25f;
  k.impactScale = 1.0f;
  k.nearWallLimit = 16.0f;
}

}  // namespace vk8test
