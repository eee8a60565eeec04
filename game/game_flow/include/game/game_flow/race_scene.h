// Hand-over of loaded data: the front-end screen records (data addresses
// of the packages a load set just loaded, handed to the front-end screen),
// the online screen record, the race scene set-up (resource context, race
// record, course path and the render system's scene record) and the car
// textures. Each record lives on the builder's stack for the one call.
#pragma once

#include <cstdint>

#include "game/game_flow/load_planners.h"
#include "rex/ppc/function_table.h"

namespace game {

// Game-state words of the race scene.
inline constexpr uint32_t kGameStateRaceRecord = 220188;
inline constexpr uint32_t kGameStateResourceContext = 220192;
inline constexpr uint32_t kGameStateViewWord = 219424;
inline constexpr uint32_t kResourceContextBytes = 657360;
inline constexpr uint32_t kRaceRecordBytes = 104;
inline constexpr uint32_t kRaceSceneRecordBytes = 44;
inline constexpr uint32_t kScreenRecordBytes = 180;
inline constexpr uint32_t kOnlineScreenRecordBytes = 40;

// The slots of the three front-end screen records, in the order they are
// filled, with the package each member comes from.
enum RecordPackage : uint8_t { kFromLanguage, kFromOther, kFromSecond };
struct RecordSlot {
  uint16_t offset;
  RecordPackage package;
};
inline constexpr RecordSlot kScreenRecord1Slots[] = {{148, kFromLanguage}};
inline constexpr RecordSlot kScreenRecord2Slots[] = {
    {16, kFromOther},     {20, kFromOther},     {24, kFromOther},     {32, kFromOther},     {40, kFromOther},
    {44, kFromOther},     {48, kFromOther},     {56, kFromOther},     {64, kFromOther},     {84, kFromOther},
    {100, kFromOther},    {140, kFromLanguage}, {28, kFromOther},     {36, kFromLanguage},  {108, kFromOther},
    {12, kFromLanguage},  {112, kFromLanguage}, {152, kFromLanguage}};
inline constexpr RecordSlot kScreenRecord3Slots[] = {
    {52, kFromOther},  {76, kFromOther},  {80, kFromOther},  {120, kFromOther}, {124, kFromOther}, {128, kFromOther},
    {132, kFromOther}, {92, kFromOther},  {96, kFromOther},  {60, kFromOther},  {164, kFromOther}, {172, kFromOther},
    {68, kFromOther},  {144, kFromOther}, {156, kFromOther}, {160, kFromOther}, {72, kFromOther},  {136, kFromOther},
    {168, kFromOther}, {88, kFromOther},  {104, kFromOther}, {176, kFromSecond}};
inline constexpr RecordSlot kOnlineRecordSlots[] = {{12, kFromLanguage}, {16, kFromLanguage}, {20, kFromLanguage},
                                                    {24, kFromLanguage}, {32, kFromLanguage}, {36, kFromLanguage},
                                                    {28, kFromOther}};

// Image data (block 19, after the load names): one member name per record
// slot (records 1, 2, 3, then the online record), the course members K1 to
// K10 and the fixed record heads D2 (screen records) and D1 (the selection
// record of the screen-record chain), and the course texts T1 to T3.
inline constexpr uint32_t kRecordMemberNameRoom = 8;
inline constexpr uint32_t kRecordMemberNames = kGameFlowImageData + 0xDC0;
inline constexpr uint32_t kRecordMemberNameCount = 1 + 18 + 22 + 7;
inline constexpr uint32_t kCourseMemberNames = kRecordMemberNames + kRecordMemberNameRoom * kRecordMemberNameCount;
inline constexpr uint32_t kCourseMemberCount = 10;
inline constexpr uint32_t kScreenRecordHead = kCourseMemberNames + kRecordMemberNameRoom * kCourseMemberCount;  // D2
inline constexpr uint32_t kSelectionRecordHead = kScreenRecordHead + 16;                                       // D1
inline constexpr uint32_t kCourseTexts = kSelectionRecordHead + 16;  // T1, T2, T3: 16 bytes each
inline constexpr uint32_t kRaceSceneImageDataEnd = kCourseTexts + 3 * 16;
static_assert(kRecordMemberNames >= kLoadNamesEnd);
static_assert(kRaceSceneImageDataEnd <= kGameFlowImageData + kImageDataBlockSize);
inline constexpr const char* kCourseTextTexts[3] = {"CRS_N", "CRS_S", "CRS_LONG"};
// The name of course member Kn (1 to 10) and of a record slot's member.
uint32_t CourseMemberName(uint32_t n);
uint32_t RecordMemberName(uint32_t index);
void WriteRaceSceneImageData();

// Member `member` of the loaded package named `package` (0 when either is
// missing).
uint32_t LoadedMember(uint32_t object, uint32_t package, uint32_t member);
// The same for the race's data: a member that is not loaded reads 0 and is
// logged once by its package and member names.
uint32_t LoadedRaceMember(uint32_t object, uint32_t package, uint32_t member);

void BuildScreenRecord1(uint32_t object);
void BuildScreenRecord2(uint32_t object);
void BuildScreenRecord3(uint32_t object);
void BuildOnlineScreenRecord(uint32_t object);
void SetUpRaceScene(uint32_t object);
void AcquireCarTextures(uint32_t object);

}  // namespace game
