// Race flow A: flow mode 1, the races of race types 0, 1 and 2. Its script
// (image data) walks it through the race's phases: preparation (the set-up
// block completed, chain 1 loading the race behind the loading screen, the
// race data bound to the loaded packages), creation of the HUD element and
// the race controller, the running race with its hold and system checks,
// the finish with the race records, tear-down and the return to mode 0.
//
// Mode-object fields after the 55-entry handler table (+144): the race
// controller (+364), the race-finished flag (+368), the record row and
// column (+372, +376), the message context (+380), the race result copy
// (+384) and the count-race flag (+388).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int32_t kRaceFlowAHandlers = 55;
inline constexpr uint32_t kRaceFlowControllerOffset = 364;
inline constexpr uint32_t kRaceFinishedOffset = 368;
inline constexpr uint32_t kRecordRowOffset = 372;
inline constexpr uint32_t kRecordColumnOffset = 376;
inline constexpr uint32_t kMessageContextOffset = 380;
inline constexpr uint32_t kRaceResultCopyOffset = 384;
inline constexpr uint32_t kCountRaceOffset = 388;

// Events race flow A posts besides 0 and 1.
enum RaceFlowEvent : int32_t {
  kRaceEventContinue = 3,
  kRaceEventHold = 4,
  kRaceEventMenuPage = 5,
  kRaceEventSignIn = 6,
  kRaceEventInvitation = 7,
  kRaceEventNoRecord = 8,
  kRaceEventMenuFirst = 9,
  kRaceEventMenuSecond = 10,
  kRaceEventResultButton = 12,
  kRaceEventConnectionLost = 13,
  kRaceEventCountRace = 14,
};

inline constexpr uint32_t kEntryStride = 140;
inline constexpr uint32_t kCarTableStride = 24;

// The race-record tables of the progress data (rows: courses 0 to 29,
// columns: classes 0 to 4): the record times of the progress table.
inline constexpr int32_t kRecordRows = 30;
inline constexpr int32_t kRecordColumns = 5;

// The race flows' HUD element (396 bytes in race flow A).
inline constexpr uint32_t kRaceFlowHudElementSize = 396;
// Its class slot 5 (the class's release) when the race ends.
inline constexpr uint32_t kHudElementRaceEndSlot = 5;

// Mode 1's object (RaceFlowA, the address RaceFlowAObject gives):
// constructor (static initialiser position 64), enter, update and its class
// table.
uint32_t RaceFlowAObject();
void ConstructRaceFlowA();
uint32_t EnterRaceFlowA(uint32_t mode);
uint32_t UpdateRaceFlowA(uint32_t mode);
uint32_t RaceFlowAClassTable();

// Shared routines.
void ResetFullScreenView();
void SetRaceEndedFlag(uint32_t controller, uint32_t flag);
uint32_t WaitCountdownThenContinue(uint32_t mode, int32_t phase);
uint32_t PostContinueEvent(uint32_t mode, int32_t phase);
// The five clean-up steps, in the order the tear-downs run them.
uint32_t DestroyRaceStateStep(uint32_t mode, int32_t phase);
void ReleaseRaceScene();
void UnloadRaceTextureGroup();
void UnbindRaceEffectAssets();
void ReleaseResultScreenTask();
void RunRaceCleanUpSteps();
// The HUD element of the race (game-state +220704): created for the race
// kind with race flow A's HUD classes, released and freed.
void CreateRaceHudElementA();
void ReleaseRaceHudElement();

// Phase handlers (each takes the mode object and the phase or command).
uint32_t SetRaceFlowPresence(uint32_t mode, int32_t phase);
uint32_t BeginRacePreparation(uint32_t mode, int32_t phase);
uint32_t ShowLoadingScreen(uint32_t mode, int32_t phase);
uint32_t StartRaceLoadTasks(uint32_t mode, int32_t phase);
uint32_t LoadRaceMenuMovie(uint32_t mode, int32_t phase);
uint32_t ClearRaceCountFlag(uint32_t mode, int32_t phase);
uint32_t BindRaceData(uint32_t mode, int32_t phase);
uint32_t CreateRaceFromRecords(uint32_t mode, int32_t phase);
uint32_t LetLoadingScreenFinish(uint32_t mode, int32_t phase);
uint32_t ResumeRace(uint32_t mode, int32_t phase);
uint32_t RunRaceA(uint32_t mode, int32_t phase);
uint32_t FinishRaceWithRecords(uint32_t mode, int32_t phase);
uint32_t WaitCountdownForResultA(uint32_t mode, int32_t phase);
uint32_t DeleteHudAndControllerA(uint32_t mode, int32_t phase);
uint32_t HoldRaceForMenuA(uint32_t mode, int32_t phase);
uint32_t RunRaceMenuA(uint32_t mode, int32_t phase);
uint32_t QuitRaceA(uint32_t mode, int32_t phase);
uint32_t DeleteRaceControllerPhaseA(uint32_t mode, int32_t phase);
uint32_t EndRaceEarlyA(uint32_t mode, int32_t phase);
uint32_t CloseRaceSessionA(uint32_t mode, int32_t phase);
uint32_t TearDownRaceA(uint32_t mode, int32_t phase);
uint32_t RestartRaceA(uint32_t mode, int32_t phase);
uint32_t RunHeldRaceA(uint32_t mode, int32_t phase);
uint32_t EndRaceForResults(uint32_t mode, int32_t phase);
uint32_t DeleteHudThenControllerA(uint32_t mode, int32_t phase);
uint32_t CaptureFinishedRace(uint32_t mode, int32_t phase);
uint32_t CloseResultScreenMovies(uint32_t mode, int32_t phase);
uint32_t RunResultScreenA(uint32_t mode, int32_t phase);
uint32_t OpenConnectionMessage(uint32_t mode, int32_t phase);
uint32_t WaitConnectionMessageA(uint32_t mode, int32_t phase);
uint32_t ChooseAfterResultA(uint32_t mode, int32_t phase);
uint32_t FreeRaceCapture(uint32_t mode, int32_t phase);
uint32_t ShowMessageA(uint32_t mode, int32_t phase);
uint32_t RunMessageA(uint32_t mode, int32_t phase);
uint32_t LeaveMessageA(uint32_t mode, int32_t phase);
uint32_t RequestFrontEndFlow(uint32_t mode, int32_t phase);
uint32_t EmptyRaceFlowHandler(uint32_t mode, int32_t phase);

// Race preparation: the set-up block completed for the race (random words,
// recorder bindings, the course selection, the race entries) and the six
// binding steps that find the race's data in the loaded packages (the
// cars and the race record: ResolveRaceCars and FillRaceSceneRecord of
// race_binding.h).
void PrepareRaceA(uint32_t mode);
void PrepareRaceEntries(uint32_t mode);
void InitRaceStateA();
void BindRaceEffectAssets();
// Also known as LoadHudLayoutSource: it fills the HUD layout source.
void FillRaceAssetTable();
void SetUpResultScreen();

// The capture record the front end and the race flows share: +12 the
// 524,288-byte buffer (0 none), +16 its size.
inline constexpr uint32_t kCaptureBufferSize = 524288;
uint32_t CaptureRecord();

// The result record the front end reads after a captured race (the save
// driver's slot inputs: a slot save stores them with the race): race kind,
// record row, record column + 1, the first player entry's word +104, the
// local player's result time and the active user's name (16 bytes).
inline constexpr uint32_t kResultRaceKind = 176;
inline constexpr uint32_t kResultRecordRow = 180;
inline constexpr uint32_t kResultRecordColumn = 184;
inline constexpr uint32_t kResultPlayerWord = 188;
inline constexpr uint32_t kResultTimeWord = 192;
inline constexpr uint32_t kResultUserName = 200;
inline constexpr uint32_t kResultUserNameSize = 16;
inline constexpr uint32_t kResultRecordSize = kResultUserName + kResultUserNameSize;
uint32_t RaceResultRecord();
void FillRaceResultRecord();

// Image data (the upper part of the cameras' block 21, whose first words
// are theirs): mode 1's script entry table and script, and the member names
// the race flow looks up.
inline constexpr uint32_t kRaceFlowImageData = ImageDataBlock(21) + 0x400;
inline constexpr uint32_t kRaceFlowImageDataSize = 0x800;
inline constexpr uint32_t kRaceFlowEntryTable = kRaceFlowImageData;
inline constexpr uint32_t kRaceFlowScript = kRaceFlowImageData + 0x80;
inline constexpr uint32_t kRaceFlowScriptRoom = 0x100;
inline constexpr uint32_t kRaceFlowMemberNames = kRaceFlowImageData + 0x180;
inline constexpr uint32_t kRaceFlowMemberNameRoom = 24;
enum RaceFlowName : uint32_t {
  kMenuTextureListMember, kMenuMovieMember,
  kCarMember, kCarExtraMemberA, kCarExtraMemberB, kDriverNamesMember, kDriverTableMember,
  kCourseMemberA, kCourseMemberB,
  kLinePointsMember, kLineSpansMember, kLineProfileMember, kLineGridAMember, kLineGridBMember, kAreaTreeAMember,
  kLine2PointsMember, kLine2ProfileMember, kLine2GridAMember, kLine2GridBMember, kAreaTreeBMember,
  kResultMember1, kResultMember2, kResultMember3, kResultMember4, kResultMember5, kResultMember6, kResultMember7,
  kResultButtonsMember,
  kRaceFlowNameCount,
};
inline constexpr const char* kRaceFlowNameTexts[kRaceFlowNameCount] = {
    "race_menu_textures", "race_menu_movie",
    "car",             "car_extra_a",   "car_extra_b",  "driver_names", "driver_table",
    "course_a",        "course_b",
    "line_points",     "line_spans",    "line_profile", "line_grid_a",  "line_grid_b",  "area_tree_a",
    "line2_points",    "line2_profile", "line2_grid_a", "line2_grid_b", "area_tree_b",
    "result_1",        "result_2",      "result_3",     "result_4",     "result_5",     "result_6",   "result_7",
    "result_buttons",
};
inline constexpr uint32_t RaceFlowMemberName(RaceFlowName name) {
  return kRaceFlowMemberNames + kRaceFlowMemberNameRoom * uint32_t(name);
}
inline constexpr uint32_t kRaceFlowNamesEnd = kRaceFlowMemberNames + kRaceFlowMemberNameRoom * kRaceFlowNameCount;
static_assert(kRaceFlowNamesEnd <= kRaceFlowImageData + 0x440);
// The race asset table's member names (image data, after the others): one
// per word of the table ("asset_<offset>"), then the two names race kind 2
// takes for +0 and +8 ("asset_lap_0", "asset_lap_8").
inline constexpr uint32_t kAssetMemberNames = kRaceFlowImageData + 0x440;
inline constexpr uint32_t kAssetMemberNameRoom = 16;
inline constexpr uint32_t kAssetTableWords = 49;
inline constexpr uint32_t kLapAssetName0 = kAssetTableWords;
inline constexpr uint32_t kLapAssetName8 = kAssetTableWords + 1;
inline constexpr uint32_t kAssetMemberNameCount = kAssetTableWords + 2;
static_assert(kAssetMemberNames + kAssetMemberNameRoom * kAssetMemberNameCount <= kRaceFlowImageData + kRaceFlowImageDataSize);
static_assert(kRaceFlowImageData + kRaceFlowImageDataSize <= ImageDataBlock(22));
uint32_t AssetMemberName(uint32_t word);

// Mode 1's script: the phases the program's races take.
struct RaceFlowScriptSection {
  int32_t phase;
  const uint8_t* bytes;
  uint32_t size;
};
void WriteRaceFlowImageData();
void WriteRaceFlowTables();
void RegisterRaceFlowRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
