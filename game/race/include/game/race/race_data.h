// The race code's guest data: the race entry list and the working arrays of
// its build in the race's block of our data area; the class tables, phase
// tables, constants and texts in the race's block of the image's data.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// ---- Our data area -------------------------------------------------------------
inline constexpr uint32_t kRaceDataBase = kRaceDataBlock;
inline constexpr uint32_t kRaceEntryListAddress = kRaceDataBase + 0x0000;  // the one RaceEntryList
// Working arrays of BuildRaceEntries (main thread only).
inline constexpr uint32_t kEntryBuildArea = kRaceDataBase + 0x1000;
// The package name RequestRacePackage builds.
inline constexpr uint32_t kRacePackageName = kRaceDataBase + 0x3000;
inline constexpr uint32_t kRacePackageNameCapacity = 64;
// The car-state message the race step builds and sends (42 bytes).
inline constexpr uint32_t kRaceCarStateMessage = kRacePackageName + kRacePackageNameCapacity;
inline constexpr uint32_t kRaceCarStateMessageCapacity = 64;
// The model dimension record the race start reads each car's model into.
inline constexpr uint32_t kRaceModelDimensions = kRaceCarStateMessage + kRaceCarStateMessageCapacity;
inline constexpr uint32_t kRaceModelDimensionsCapacity = 64;
// The scene set-up's car record, view configuration and course view record.
inline constexpr uint32_t kRaceCarSceneRecord = kRaceModelDimensions + kRaceModelDimensionsCapacity;  // 104 bytes
inline constexpr uint32_t kRaceSceneViewConfiguration = kRaceCarSceneRecord + 128;                   // 20 bytes
inline constexpr uint32_t kRaceCourseViewRecord = kRaceSceneViewConfiguration + 32;                  // 44 bytes
// The RaceDescription a class set-up builds for its race mode (892 bytes).
inline constexpr uint32_t kRaceDescriptionAddress = kRaceCourseViewRecord + 64;
// CurrentCourseRecord: the course record of the race being set up (684 bytes).
inline constexpr uint32_t kCurrentCourseRecord = kRaceDescriptionAddress + 0x380;
// The scene submission's records of one frame: the view description block
// (one view at a time), the car display record (one car at a time) and the
// frame parameters.
inline constexpr uint32_t kRaceViewDescription = kCurrentCourseRecord + 0x2B0;  // 836 bytes
inline constexpr uint32_t kRaceCarDisplayRecord = kRaceViewDescription + 0x380;  // 348 bytes
inline constexpr uint32_t kRaceFrameParameters = kRaceCarDisplayRecord + 0x160;  // 8 bytes
inline constexpr uint32_t kRaceDataEnd = kRaceFrameParameters + 0x10;
static_assert(kRaceDataEnd <= kRaceDataBase + kOwnDataBlockSize);

// ---- Image data ------------------------------------------------------------------
// Class tables of the race controller (base: slot 0; A to D: slots 0 to 2)
// and of RaceView (slot 0).
inline constexpr uint32_t kRaceControllerClassTable = kRaceImageData + 0x000;
inline constexpr uint32_t kRaceControllerClassTableA = kRaceImageData + 0x010;
inline constexpr uint32_t kRaceControllerClassTableB = kRaceImageData + 0x020;
inline constexpr uint32_t kRaceControllerClassTableC = kRaceImageData + 0x030;
inline constexpr uint32_t kRaceControllerClassTableD = kRaceImageData + 0x040;
inline constexpr uint32_t kRaceViewClassTable = kRaceImageData + 0x050;
// The phase tables of classes A to D, one after the other.
inline constexpr int32_t kPhaseTableEntriesA = 22;
inline constexpr int32_t kPhaseTableEntriesB = 21;
inline constexpr int32_t kPhaseTableEntriesC = 20;
inline constexpr int32_t kPhaseTableEntriesD = 20;
inline constexpr uint32_t kRacePhaseTableA = kRaceImageData + 0x060;
inline constexpr uint32_t kRacePhaseTableB = kRacePhaseTableA + 4 * kPhaseTableEntriesA;
inline constexpr uint32_t kRacePhaseTableC = kRacePhaseTableB + 4 * kPhaseTableEntriesB;
inline constexpr uint32_t kRacePhaseTableD = kRacePhaseTableC + 4 * kPhaseTableEntriesC;
inline constexpr uint32_t kRaceRoutineTablesEnd = kRacePhaseTableD + 4 * kPhaseTableEntriesD;
// Constants and texts.
inline constexpr uint32_t kRaceConstants = kRaceImageData + 0x200;
inline constexpr uint32_t kRandomFractionScale = kRaceConstants + 0x0;  // float: seed >> 8 into [0, 1)
inline constexpr uint32_t kOnlinePositionScale = kRaceConstants + 0x4;  // float
// The race step's gaps: the floor of a gap ahead (and the value of a distance
// not measured), the scale from course distance to a gap, and the factor of
// a distance measured from a participant without a car (floats).
inline constexpr uint32_t kRaceGapFloor = kRaceConstants + 0x8;
inline constexpr uint32_t kRaceGapScale = kRaceConstants + 0xC;
inline constexpr uint32_t kCarlessDistanceFactor = kRaceConstants + 0x10;
// The depth the views' reset clears to (float).
inline constexpr uint32_t kRaceViewResetValue = kRaceConstants + 0x14;
// The race scene's constants C2 and W (floats).
inline constexpr uint32_t kRaceSceneC2 = kRaceConstants + 0x18;
inline constexpr uint32_t kRaceSceneW = kRaceConstants + 0x1C;
inline constexpr uint32_t kRaceTextCapacity = 32;
inline constexpr uint32_t kCourseKeyColumnName = kRaceConstants + 0x20;  // also the car table's
inline constexpr uint32_t kEventKeyColumnName = kCourseKeyColumnName + kRaceTextCapacity;
inline constexpr uint32_t kRacePackageFormatA = kEventKeyColumnName + kRaceTextCapacity;  // list mode 1
inline constexpr uint32_t kRacePackageFormatB = kRacePackageFormatA + kRaceTextCapacity;  // list mode 0
// Their texts: a race of a course is named by the course's name and the
// car category (list mode 1), an event race by the event's name (list
// mode 0).
inline constexpr const char* kCourseRacePackageFormat = "%s_race%02d";
inline constexpr const char* kEventRacePackageFormat = "%s_race";
// The scale of a car's entry word in its scene record (float).
inline constexpr uint32_t kRaceEntryScale = kRacePackageFormatB + kRaceTextCapacity;
// Class A's five option words.
inline constexpr uint32_t kRaceOptionTable = kRaceEntryScale + 4;
inline constexpr uint32_t kRaceOptionTableEntries = 5;
// The scene submission's constants: the shading record's node parameter of a
// view driven by camera 5 (F5) and the frame parameter (FP) (floats).
inline constexpr uint32_t kRaceSceneF5 = kRaceOptionTable + 4 * kRaceOptionTableEntries;
inline constexpr uint32_t kRaceFrameStep = kRaceSceneF5 + 4;
// The race options record (RaceOptions, 32 bytes) with its initial values.
inline constexpr uint32_t kRaceOptionsAddress = kRaceFrameStep + 4;
// The in-race menu: its class table (slot 0), the layout table of its
// texts' positions (twelve floats), the value and label styles and the
// upper bound its texts are drawn with (floats).
inline constexpr uint32_t kRaceMenuClassTable = kRaceOptionsAddress + 32;
inline constexpr uint32_t kRaceMenuLayout = kRaceMenuClassTable + 4;
inline constexpr uint32_t kRaceMenuLayoutEntries = 12;
inline constexpr uint32_t kRaceMenuValueStyle = kRaceMenuLayout + 4 * kRaceMenuLayoutEntries;
inline constexpr uint32_t kRaceMenuLabelStyle = kRaceMenuValueStyle + 4;
inline constexpr uint32_t kRaceMenuUpperBound = kRaceMenuLabelStyle + 4;
inline constexpr uint32_t kRaceImageDataEnd = kRaceMenuUpperBound + 4;
static_assert(kRaceRoutineTablesEnd <= kRaceConstants);
static_assert(kRaceImageDataEnd <= kRaceImageData + kImageDataBlockSize);

// The class and phase tables (our routine addresses); always written.
void WriteRaceClassTables();
// The race globals of our data area as the program starts: the race entry
// list with every entry empty. Written with the tables, before any game code
// runs.
void WriteRaceGlobals();
// Stand-ins for the image's constants and texts.
void WriteRaceImageData();
void RegisterRaceRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
