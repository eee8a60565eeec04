// The course geometry's own guest data: the race's course line and the
// course-line globals at their given addresses; its other global objects and
// its class tables in the subsystem's block of our own data area; the
// constants its routines read in its block of the image's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The stand-in grid: G grid units per world unit, Q world units per grid
// unit, G x Q = 1 exactly. Course data (positions, heights, edge widths) and
// the car's course-side geometry are in grid units; a lateral unit of the
// course tracker is a world unit.
inline constexpr float kStandInGridScale = 4096.0f;        // G
inline constexpr float kStandInGridStep = 1.0f / 4096.0f;  // Q
static_assert(kStandInGridScale * kStandInGridStep == 1.0f);

inline constexpr uint32_t kCourseDataBase = kCourseDataBlock;
// The race's course line (PathObject, 352 bytes) and the six course-line
// globals (loop length, half loop length, their whole counts, span counts).
inline constexpr uint32_t kCourseLineAddress = 0x824E0768;
inline constexpr uint32_t kCourseLineGlobals = 0x824E0B10;
inline constexpr uint32_t kCourseLineLoopCountAddress = kCourseLineAddress + 8;   // the cameras' and HUD's word
inline constexpr uint32_t kCourseHalfLoopLengthAddress = kCourseLineGlobals + 4;  // the cameras' float
static_assert(kCourseLineLoopCountAddress == 0x824E0770 && kCourseHalfLoopLengthAddress == 0x824E0B14);
inline constexpr uint32_t kCourseLineGlobalsEnd = kCourseLineGlobals + 24;
static_assert(kCourseLineAddress + 352 <= kCourseLineGlobals);
// A path point and a course span of zeros that nothing writes: the points
// and spans of a course line whose block holds no whole record, so that its
// queries read no byte outside them.
inline constexpr uint32_t kNoPathPointAddress = kCourseDataBase + 0x01C0;       // PathPoint, 24 bytes
inline constexpr uint32_t kNoCourseSpanAddress = kCourseDataBase + 0x01E0;      // CourseSpan, 40 bytes
inline constexpr uint32_t kAreaMapBaseClassTable = kCourseDataBase + 0x0240;    // one slot
inline constexpr uint32_t kCourseAreaMapClassTable = kCourseDataBase + 0x0250;  // one slot
inline constexpr uint32_t kCourseAreaMapAddress = kCourseDataBase + 0x0400;     // CourseAreaMap
inline constexpr uint32_t kGlobalCourseTrackerAddress = kCourseDataBase + 0x1100;  // CourseTracker, 580 bytes
inline constexpr uint32_t kCourseDataEnd = kCourseDataBase + 0x2000;

// The constants of the course routines, by role: image data of our own
// place in the image (stand-ins where no image carries them).
inline constexpr uint32_t kCourseConstantsAddress = kCourseImageData;
struct CourseConstants {
  be<float> zero;                   // Z0: sign tests, lower bound of every course-distance wrap
  be<float> unit;                   // U1: one
  be<float> half;                   // K_half: half a loop
  be<float> headingScale;           // K_hdg: a 16-bit heading code to radians
  be<float> noBestDistance;         // K_none: below Z0, so a window scan's first point wins
  be<float> columnWidth;            // K_col: world width of one profile column
  be<float> centreColumn;           // W_off: profile column of lateral offset 0
  be<float> lastColumn;             // W_max: largest column coordinate of the interpolated profile
  be<float> gridCellFactor;         // a surface grid cell is this part of its parent (4 x 4 cells)
  be<float> edgeTolerance;          // largest edge distance that still counts as inside a polygon
  be<float> parallelThreshold;      // below this two quadrilateral edges count as parallel
  be<float> initialHeightGap;       // largest height gap the nearest-height choice accepts
  be<float> initialPointDistance;   // start of the best distance of the point window search
  be<float> areaCellFactor;         // C_cell: an area tree split cell is this part of its node
  be<float> lateralScale;           // C_lat: scale of the path frame's lateral result
  be<float> polylineRadiusSquared;  // R2_poly: squared reach of an area polyline point

  // The course tracker's.
  be<float> trackerLateralScale;  // S_lat: a distance across the course in lateral units; the +14 edge width's scale
  be<float> lowerEdgeScale;       // S_16: the +16 edge width's scale (that edge lies on the negative side)
  be<float> trackerHeadingScale;  // K_h2: a path point's 16-bit heading to radians, for the tracker
  be<float> roadMargin;           // M_road: how far beyond its edges a body still counts as on the road
  be<float> kindOneMargin;        // M1: the edge widening of roadside kind 1 (kind 2 widens by U1)
  be<float> lapBackThreshold;     // T_back: a jump up of the course distance in one update above this is a
                                  // backward crossing of the loop's start
  be<float> lapForwardThreshold;  // T_fwd: a jump down below this (negative) a forward crossing
  be<float> blendGain;            // K_blend: step 9's blend weight per lateral unit beyond an edge

  // The roadside height term, by roadside kind (magnitude 1 or 2).
  be<float> roadsideInsideLimit;    // Li: how far inside its edge a point still gets the term
  be<float> kindOneSlope;           // S1
  be<float> kindOneLevel;           // V1: also the term just beyond the edge
  be<float> kindTwoSlope;           // S2: also ends the positive outer profile
  be<float> kindTwoLevel;           // V2: also ends the negative outer profile
  be<float> roadsideFractionBreak;  // Tb: along the path segment, where the profiles change
  be<float> kindTwoProfileA;        // Ra, Rb, Rc: kind 2 within a unit beyond the edge;
  be<float> kindTwoProfileB;        // Ra and Rc also serve the negative outer profile
  be<float> kindTwoProfileC;
  be<float> positiveOuterLimit;     // Lp: kind 2 ends this far beyond the edge
  be<float> positiveOuterA;         // Pa, Pb, Pc
  be<float> positiveOuterB;
  be<float> positiveOuterC;
  be<float> negativeOuterLimit;     // Ln: kind -2 ends this far beyond the edge
  be<float> negativeOuterB;         // Nb
  be<float> negativeOuterFactor;    // Nk

  // The walls: move resolution, the nearest wall and the wall contact solver.
  be<float> cornerMargin;       // how far a push places a corner or point clear of a wall, along the push
  be<float> edgeMargin;         // the across-edge term of the response to a wall point inside the outline
  be<float> markerLines[3];     // L1, L2, L3: z of the marker lines that flagged owners ignore (exact values)
  be<float> wallEndDepthLimit;  // deepest a wall point may lie inside the outline and still count
  be<float> smallLength;        // an x' span below which an edge counts as upright; a square length below
                                // which a push has no direction
  be<float> verticalCap;        // largest vertical part of the normal push
  be<float> impactScale;        // the impact per unit of normal push
  be<float> nearWallLimit;      // C_near: reach of the nearest-wall search, and its result when none is near
  be<float> sideAngle;          // C_side: below this angle to the wall a slide runs on to the next segment
  be<float> turnWindowLow;      // C_turnLow, C_turnHigh: the window of a corner's turn angle
  be<float> turnWindowHigh;
  be<float> fullTurn;           // C_turn
};
static_assert(offsetof(CourseConstants, trackerLateralScale) == 64);
static_assert(offsetof(CourseConstants, cornerMargin) == 160);
static_assert(sizeof(CourseConstants) == 216);
inline constexpr uint32_t kCourseImageDataEnd = kCourseConstantsAddress + sizeof(CourseConstants);
static_assert(kCourseImageDataEnd <= kCourseImageData + kImageDataBlockSize);

inline constexpr GuestRef<CourseConstants> kCourseConstants{kCourseConstantsAddress};

// Image data: the class tables of the area map (our routine addresses) and
// the stand-ins for the constants.
void WriteCourseClassTables();
void WriteCourseConstants();
// The routines reached through the function table: the class-table slots,
// the start-up initialisers (GlobalCourseTracker's too) and the exit routines
// they register.
void RegisterCourseRoutines(rex::FunctionTableBuilder& builder);

// Start-up initialisers of the course geometry's global objects (positions of
// the object initialiser table). CourseLine starts with cleared lines; the
// area map starts empty with its slot table at -1 and registers its
// destruction to run at exit.
void CourseLineInitialiser();
void CourseLineExitRoutine();
void CourseAreaMapInitialiser();
void CourseAreaMapExitRoutine();
inline constexpr int kCourseLinePosition = 181;
inline constexpr int kGlobalCourseTrackerPosition = 182;
inline constexpr int kCourseAreaMapPosition = 183;

}  // namespace game
