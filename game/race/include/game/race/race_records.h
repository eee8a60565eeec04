// The race set-up record and the records it carries from the game's data
// tables (the event record, the course record and the players' car
// entries), and the record times of the player's progress.
//
// Working records widen the bytes (zero-extended) and 16-bit fields
// (sign-extended) of a table record to 32-bit words; floats are copied as
// they stand. A table whose stride is shorter than the fields read is
// refused with a log line; a key that finds no record leaves the working
// record as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/entry_record.h"
#include "game/support/guest.h"

namespace game {

// The event record (64 bytes): fifteen words of the event table record and
// the race kind.
struct EventRecord {
  be<uint32_t> word00;
  be<int32_t> recordClass;   // record class plus one
  be<uint32_t> word08;
  be<int32_t> gridSelector;  // grid table of the race start, opponent count of a class
  be<uint32_t> word10;
  be<uint32_t> word14;
  be<uint32_t> word18;
  be<uint32_t> word1C;
  be<uint32_t> courseName;  // address of the course's name text (its packages are named by it)
  be<uint32_t> word24;
  be<uint32_t> word28;
  be<int32_t> startFlag;
  be<uint32_t> word30;
  be<uint32_t> word34;
  be<int32_t> eventKey;
  be<uint32_t> raceKind;     // set by the game flow; chooses the controller class
};
static_assert(sizeof(EventRecord) == 64);
static_assert(offsetof(EventRecord, recordClass) == 4);
static_assert(offsetof(EventRecord, gridSelector) == 12);
static_assert(offsetof(EventRecord, courseName) == 32);
static_assert(offsetof(EventRecord, startFlag) == 44);
static_assert(offsetof(EventRecord, eventKey) == 56);
static_assert(offsetof(EventRecord, raceKind) == 60);

// A start pair: start distance and second start value.
struct CoursePair {
  be<float> a;
  be<float> b;
};
static_assert(sizeof(CoursePair) == 8);

inline constexpr int32_t kCoursePairTable0Count = 21;
inline constexpr int32_t kCoursePairTable1Count = 2;
inline constexpr int32_t kCoursePairTable2Count = 4;
inline constexpr int32_t kCourseAltPairCount = 21;

// The course record (684 bytes).
struct CourseRecord {
  be<uint32_t> head[10];          // +0..+36; +16 is handed on to the race mode
  be<int32_t> splitCount;         // 2 or 3; shapes the default record times
  be<uint32_t> word2C;            // copied into the course data by the class set-ups
  be<uint32_t> word30;
  CoursePair pairTable0[kCoursePairTable0Count];  // start pairs by driver index, grid table 0
  CoursePair pairTable1[kCoursePairTable1Count];  // grid table 1
  CoursePair pairTable2[kCoursePairTable2Count];  // grid table 2
  CoursePair pair3;
  CoursePair altPairs[kCourseAltPairCount];       // start pairs of the online race
  CoursePair kind3Pairs[3];       // player cars 0, 1 and 2 of race kind 3
  uint8_t kind3Tail[12];          // player car 3 of race kind 3 and four more bytes
  be<uint32_t> parameters[50];    // the cars' course parameters (+480 on)
  be<int32_t> courseKey;
};
static_assert(sizeof(CourseRecord) == 684);
static_assert(offsetof(CourseRecord, splitCount) == 40);
static_assert(offsetof(CourseRecord, pairTable0) == 52);
static_assert(offsetof(CourseRecord, pairTable1) == 220);
static_assert(offsetof(CourseRecord, pairTable2) == 236);
static_assert(offsetof(CourseRecord, pair3) == 268);
static_assert(offsetof(CourseRecord, altPairs) == 276);
static_assert(offsetof(CourseRecord, kind3Pairs) == 444);
static_assert(offsetof(CourseRecord, kind3Tail) == 468);
static_assert(offsetof(CourseRecord, parameters) == 480);
static_assert(offsetof(CourseRecord, courseKey) == 680);

inline constexpr int kRaceSetupPlayers = 4;
inline constexpr int kRaceSetupOpponents = 16;
inline constexpr uint32_t kStyleBlockSize = 48;
inline constexpr int kTargetTimes = 9;
inline constexpr int kRaceSetupCarSlots = kRaceSetupPlayers + kRaceSetupOpponents;
inline constexpr int kRaceSetupSlotStores = 5;

// A car's model slot of the race set-up (four for the player cars, sixteen
// for the opponents).
struct RaceModelSlot {
  be<uint32_t> modelData;  // 0: no car in this slot
  uint8_t unused004[4];
  char text[16];           // zero-terminated
};
static_assert(offsetof(RaceModelSlot, text) == 8);
static_assert(sizeof(RaceModelSlot) == 24);
inline constexpr uint32_t kPlayerModelSlots = 4;
inline constexpr uint32_t kOpponentModelSlots = 16;
inline constexpr uint32_t kModelSlotTextBytes = 16;

// The race set-up record inside the game-state object: what the game flow
// and the front end prepare for a race and the race controller reads.
struct RaceSetup {
  be<int32_t> seed;
  be<int32_t> laps;               // number of laps of the race (the set-up builder's lapCount)
  be<int32_t> playerCategory;     // item category of the first player's item
  be<uint32_t> entrySeed;         // the race entry list's seed: the preparation's third random value
  // 0 the ordinary race. The race flows set it as the online-entry flag
  // (1: a client of an online race) and as the race-ended mark.
  be<int32_t> presentation;
  // A preset run's length in frames; the race flows write the finished
  // race's result word here (-1 none).
  be<int32_t> presetLength;
  // Class A's special presentation; the race flows' active controller (the
  // controller index of the active player).
  be<int32_t> controllingSlot;
  CarEntryRecord players[kRaceSetupPlayers];          // the set-up builder's playerEntries
  be<int32_t> playerDriverIndex[kRaceSetupPlayers];  // the online race: the player's net-state value
  be<int32_t> entryOptionA[2];                       // one value per player
  be<int32_t> entryOptionB[2];
  be<uint32_t> playerValues[kRaceSetupPlayers];      // each player car's +0xFD8
  be<int32_t> playerStartStyles[kRaceSetupPlayers];  // 0, 1 or 2
  CarEntryRecord opponents[kRaceSetupOpponents];
  be<int32_t> opponentDriverIndex[kRaceSetupOpponents];  // the online race: the opponent's net-state value
  // The set-up builder's words: the event flag (race type 0), the rival slot
  // (-1: a type-2 race without a rival), option C, the player count and
  // option D (type 3), the second profile option and the chosen entry.
  be<int32_t> eventFlag;
  be<int32_t> rivalSlot;
  be<int32_t> optionC;
  be<int32_t> playerCount;
  be<int32_t> optionD;
  be<int32_t> profileOption;
  be<int32_t> entryNumber;
  uint8_t unused0BA8[0xBCC - 0xBA8];
  // Words the race flows clear to -1 with the entries. Word 0 of the first
  // two are the entry list build's unused and all-styles arguments; the last
  // is 0 for each opponent the race entry list filled.
  be<int32_t> playerListArgument[2];
  uint8_t unused0BD4[0xBEC - 0xBD4];
  be<int32_t> playerAllStyles[2];
  uint8_t unused0BF4[0xBFC - 0xBF4];
  be<int32_t> opponentListWords[kRaceSetupOpponents];
  be<int32_t> opponentListed[kRaceSetupOpponents];
  be<uint32_t> carSpecs[kRaceSetupCarSlots];       // CarSpecEntry of car slot s (0..3 players, 4..19 opponents)
  be<uint32_t> carCourses[kRaceSetupCarSlots];     // course object of car slot s
  be<uint32_t> carValue1690;                  // every car's +0x1690: the course record's word2C
  be<uint32_t> racingLineTable;
  be<uint32_t> remoteValueF14;                // +0xF14 of opponent and remote cars
  be<uint32_t> driverNameBlock;
  be<uint32_t> driverTableBlock;
  RaceModelSlot carModels[kRaceSetupCarSlots];     // car slot s's model: +0 its loaded model file
  uint8_t playerStyles[kRaceSetupPlayers][kStyleBlockSize];  // the builder's paint: three PaintParts a player
  uint8_t opponentStyles[kRaceSetupOpponents][kStyleBlockSize];
  be<uint32_t> startFlagExtra;                // race kinds 0 and 10
  be<int32_t> catchUpLevel;                   // race kinds 3 and 4
  EventRecord event;              // the builder's eventPart
  CourseRecord course;            // the builder's stagePart; its course key (+5568) is the course index of the record times
  be<int32_t> resultWords[3];     // the race's result words (-1, -1, 0 before a race)
  uint8_t unused15D0[8];
  be<uint32_t> slotStoreBlocks[kRaceSetupSlotStores];  // addresses of the game state's input recorders
  be<uint32_t> bestTimeA;
  be<uint32_t> bestTimeB;
  be<uint32_t> regionFlag;        // the progress block's region flag (online play)
  be<uint32_t> targetTimes[kTargetTimes];
  be<uint32_t> viewConfiguration;  // the race scene's view configuration; the online preparation clears it
  be<uint32_t> word1620;           // handed on in the race mode's description
  // The course description of the race scene and the class set-ups: the game
  // flow's 104-byte race record (its word +100 is set when the race ends).
  be<uint32_t> courseData;
  be<uint32_t> resourceContext;   // the race scene's resource context, 0 none
  uint8_t unused162C[4];
  RaceModelSlot playerModelSlots[kPlayerModelSlots];      // the race scene's model slots
  RaceModelSlot opponentModelSlots[kOpponentModelSlots];
  be<int32_t> viewCount;          // class A's views on screen
  be<int32_t> classACatchUpLevel; // class A's catch-up level
  // The player's camera after the opening: 0 car-mounted, 1 chase; the race
  // flows keep it across a race as the race mode's saved word.
  be<int32_t> cameraView;
  be<int32_t> menuSwitch;         // the race flows: 0 in play mode 4, else 1
  be<uint32_t> musicTrack;        // the music stream track requested after a race
  be<int32_t> secondPlayer;       // second player present (race kind 2; the builder's rivalPresent)
  be<uint32_t> overlay;           // the race's overlay element
  be<uint32_t> menu;              // the race's in-race menu
};
static_assert(offsetof(RaceSetup, laps) == 4);
static_assert(offsetof(RaceSetup, playerCategory) == 8);
static_assert(offsetof(RaceSetup, entryOptionA) == 604);
static_assert(offsetof(RaceSetup, entryOptionB) == 612);
static_assert(offsetof(RaceSetup, eventFlag) == 2956);
static_assert(offsetof(RaceSetup, entryNumber) == 2980);
static_assert(offsetof(RaceSetup, cameraView) == 6168);
static_assert(offsetof(RaceSetup, presentation) == 16);
// The race modes' name for it.
using RaceSetupBlock = RaceSetup;
static_assert(offsetof(RaceSetup, controllingSlot) == 24);
static_assert(offsetof(RaceSetup, players) == 28);
static_assert(offsetof(RaceSetup, players[1]) == 168);
static_assert(offsetof(RaceSetup, playerDriverIndex) == 588);
static_assert(offsetof(RaceSetup, opponents) == 652);
static_assert(offsetof(RaceSetup, opponentDriverIndex) == 2892);
static_assert(offsetof(RaceSetup, playerValues) == 620);
static_assert(offsetof(RaceSetup, playerStartStyles) == 636);
static_assert(offsetof(RaceSetup, carSpecs) == 3196);
static_assert(offsetof(RaceSetup, carCourses) == 3276);
static_assert(offsetof(RaceSetup, carValue1690) == 3356);
static_assert(offsetof(RaceSetup, racingLineTable) == 3360);
static_assert(offsetof(RaceSetup, remoteValueF14) == 3364);
static_assert(offsetof(RaceSetup, driverNameBlock) == 3368);
static_assert(offsetof(RaceSetup, driverTableBlock) == 3372);
static_assert(offsetof(RaceSetup, carModels) == 3376);
static_assert(offsetof(RaceSetup, playerStyles) == 3856);
static_assert(offsetof(RaceSetup, opponentStyles) == 4048);
static_assert(offsetof(RaceSetup, startFlagExtra) == 4816);
static_assert(offsetof(RaceSetup, catchUpLevel) == 4820);
static_assert(offsetof(RaceSetup, event) == 4824);
static_assert(offsetof(RaceSetup, event.raceKind) == 4884);
static_assert(offsetof(RaceSetup, course) == 4888);
static_assert(offsetof(RaceSetup, course.courseKey) == 5568);
static_assert(offsetof(RaceSetup, bestTimeA) == 5612);
static_assert(offsetof(RaceSetup, bestTimeB) == 5616);
static_assert(offsetof(RaceSetup, targetTimes) == 5624);
static_assert(offsetof(RaceSetup, courseData) == 5668);
static_assert(offsetof(RaceSetup, playerModelSlots) == 5680);
static_assert(offsetof(RaceSetup, opponentModelSlots) == 5776);
static_assert(offsetof(RaceSetup, viewCount) == 6160);
static_assert(offsetof(RaceSetup, menuSwitch) == 6172);
static_assert(offsetof(RaceSetup, secondPlayer) == 6180);
static_assert(offsetof(RaceSetup, overlay) == 6184);
static_assert(offsetof(RaceSetup, menu) == 6188);
static_assert(offsetof(RaceSetup, entrySeed) == 12);
static_assert(offsetof(RaceSetup, presetLength) == 20);
static_assert(offsetof(RaceSetup, playerListArgument) == 3020);
static_assert(offsetof(RaceSetup, playerAllStyles) == 3052);
static_assert(offsetof(RaceSetup, opponentListWords) == 3068);
static_assert(offsetof(RaceSetup, opponentListed) == 3132);
static_assert(offsetof(RaceSetup, resultWords) == 5572);
static_assert(offsetof(RaceSetup, slotStoreBlocks) == 5592);
static_assert(offsetof(RaceSetup, regionFlag) == 5620);
static_assert(offsetof(RaceSetup, viewConfiguration) == 5660);
static_assert(offsetof(RaceSetup, word1620) == 5664);
static_assert(offsetof(RaceSetup, classACatchUpLevel) == 6164);
static_assert(offsetof(RaceSetup, resourceContext) == 5672);
static_assert(offsetof(RaceSetup, musicTrack) == 6176);
static_assert(sizeof(RaceSetup) == 6192);

// The record times of the player's progress: for course 0..29 and class
// 0..4 (q = course x 5 + class) two best times and nine target times (three
// groups of three splits, 0 = no split), in thirds of a millisecond.
inline constexpr int kRecordCourses = 30;
inline constexpr int kRecordClasses = 5;
inline constexpr int kRecordPairs = kRecordCourses * kRecordClasses;
struct RecordTimesBlock {
  be<uint32_t> bestA[kRecordPairs];
  be<uint32_t> bestB[kRecordPairs];
  be<uint32_t> targets[kRecordPairs][kTargetTimes];
};
static_assert(offsetof(RecordTimesBlock, bestB) == 600);
static_assert(offsetof(RecordTimesBlock, targets) == 1200);
static_assert(sizeof(RecordTimesBlock) == 6600);

// Its companion: two tables with the same index and six words.
struct RecordExtrasBlock {
  be<uint32_t> tableA[kRecordPairs];
  be<uint32_t> tableB[kRecordPairs];
  be<uint32_t> words[6];
};
static_assert(offsetof(RecordExtrasBlock, tableB) == 600);
static_assert(offsetof(RecordExtrasBlock, words) == 1200);
static_assert(sizeof(RecordExtrasBlock) == 1224);

// The progress keeps the extras right after the times.
inline constexpr uint32_t kRecordExtrasOffset = sizeof(RecordTimesBlock);

// Record strides the readers need: the last field read ends there.
inline constexpr uint32_t kEventRecordStride = 88;
inline constexpr uint32_t kCourseRecordStride = 628;
inline constexpr uint32_t kCarRecordStride = 181;

// The head of a registry table (its first record block), or 0 when the table
// is not loaded or a block of it has records shorter than `stride`; either
// is logged with the table's name.
uint32_t ReadableTable(uint32_t type, uint32_t stride, const char* name);

// Refreshes the set-up's event, course and first two car entries from the
// data tables.
void SetupRaceEntriesFromRecords(uint32_t setup);
// The front end's set-up builder calls these two UnpackCarRecordShort (an
// event record into the set-up's event part) and UnpackCarRecord (a stage
// record into its course part).
void LoadEventRecord(uint32_t event, uint32_t record);
// Returns the course key.
int32_t LoadCourseRecord(uint32_t course, uint32_t record);

// Float a (first) or b (second) of pair `index` of pair table `table` (0, 1,
// 2 or 3, whose single pair ignores the index); any other table gives the
// zero reference. Index limits: 21, 2 and 4 for tables 0, 1 and 2.
float GetCourseValueA(uint32_t courseRecord, int32_t index, int32_t table);
float GetCourseValueB(uint32_t courseRecord, int32_t index, int32_t table);
// The same of the online race's pair table; index below 21.
float GetCourseAltValueA(uint32_t courseRecord, int32_t index);
float GetCourseAltValueB(uint32_t courseRecord, int32_t index);

// The default best and target times of every course and class, then
// ClearRecordExtras on the extras that follow the block.
void ResetRecordTimes(uint32_t block);
void ClearRecordExtras(uint32_t block);
// The static initialiser of the RecordTimeArrays (the progress table's
// extras): both 150-word arrays cleared five elements of each per step, then
// the six-word block; its exit routine is empty.
void RecordTimeArraysInitialiser();
void RecordTimeArraysExitRoutine();
inline constexpr int kRecordTimeArraysPosition = 47;
// Words +0..+56, and words +0..+24.
void ClearRecordBlockB(uint32_t address);
void ClearRecordBlockA(uint32_t address);

}  // namespace game
