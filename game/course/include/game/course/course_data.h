// The course geometry's own guest data: its global objects, the course-line
// globals and its class tables in the subsystem's block of our own data area;
// the constants its routines read in its block of the image's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kCourseDataBase = kCourseDataBlock;
inline constexpr uint32_t kCourseLineAddress = kCourseDataBase + 0x0000;        // PathObject, 352 bytes
inline constexpr uint32_t kCourseLineGlobals = kCourseDataBase + 0x0180;        // six words
inline constexpr uint32_t kAreaMapBaseClassTable = kCourseDataBase + 0x0240;    // one slot
inline constexpr uint32_t kCourseAreaMapClassTable = kCourseDataBase + 0x0250;  // one slot
inline constexpr uint32_t kCourseAreaMapAddress = kCourseDataBase + 0x0400;     // CourseAreaMap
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
};
static_assert(sizeof(CourseConstants) == 64);
inline constexpr uint32_t kCourseImageDataEnd = kCourseConstantsAddress + sizeof(CourseConstants);
static_assert(kCourseImageDataEnd <= kCourseImageData + kImageDataBlockSize);

inline constexpr GuestRef<CourseConstants> kCourseConstants{kCourseConstantsAddress};

// Image data: the class tables of the area map (our routine addresses) and
// the stand-ins for the constants.
void WriteCourseClassTables();
void WriteCourseConstants();
// The routines reached through the function table: the class-table slots,
// the start-up initialisers and the exit routine they register.
void RegisterCourseRoutines(rex::FunctionTableBuilder& builder);

// Start-up initialisers of the course geometry's global objects (positions of
// the object initialiser table). CourseLine starts with cleared lines; the
// area map starts empty with its slot table at -1 and registers its
// destruction to run at exit.
void CourseLineInitialiser();
void CourseAreaMapInitialiser();
void CourseAreaMapExitRoutine();

}  // namespace game
