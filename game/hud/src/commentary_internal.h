// What the commentary's routines share: the race-state, player-record and
// car words they read, by role, and small readers of them.
#pragma once

#include <cstdint>

#include "game/hud/race_commentary.h"
#include "game/race_modes/race_modes_data.h"
#include "game/support/guest.h"

namespace game::commentary {

// Game modes (race state +60): 2 grades the final lap by a difference, 3 is
// the two-player race.
inline constexpr int32_t kGameModeDifference = 2;
inline constexpr int32_t kGameModeTwoPlayers = 3;
inline constexpr int32_t kGameModeFour = 4;

// Race state (through the HUD's copy of its pointer).
inline constexpr uint32_t kRaceVariant = 44;      // 3 and 5 select cues
inline constexpr uint32_t kResultWord = 56;
inline constexpr uint32_t kGameMode = 60;         // 3 = two players
inline constexpr uint32_t kCourseIndex = 744;
inline constexpr uint32_t kViewWord = 748;
inline constexpr uint32_t kRecordWord = 752;
inline constexpr uint32_t kLadderCounter = 760;
inline constexpr uint32_t kRaceLaps = 764;
inline constexpr uint32_t kStartTimer = 776;
inline constexpr uint32_t kFinishWord = 784;
inline constexpr uint32_t kPlayerRecords = 824;
inline constexpr uint32_t kPlayerRecordSize = 252;
inline constexpr uint32_t kLevelWord = 856;
inline constexpr uint32_t kCue146Word = 1064;
inline constexpr uint32_t kStateBuffer = 1896;
inline constexpr uint32_t kCarArray = 1900;
inline constexpr uint32_t kRunningOrder = 1908;
inline constexpr uint32_t kCarArrayCount = 1912;
inline constexpr uint32_t kRaceOverOff = 1944;
// The state buffer's two words whose difference grades game mode 2's final lap.
inline constexpr uint32_t kBufferWordA = 16;
inline constexpr uint32_t kBufferWordB = 31548;

// Per-player record.
inline constexpr uint32_t kRecordLaps = 144;
inline constexpr uint32_t kRecordPlace = 148;
inline constexpr uint32_t kRecordClock = 152;
inline constexpr uint32_t kRecordLastLap = 156;
inline constexpr uint32_t kRecordBestLap = 160;
inline constexpr uint32_t kRecordRaceTime = 180;
inline constexpr uint32_t kRecordSpeed = 188;
inline constexpr uint32_t kRecordDistance = 192;
inline constexpr uint32_t kRecordLevels = 228;
inline constexpr uint32_t kRecordCar = 248;

// Race car.
inline constexpr uint32_t kCarActive = 16;
inline constexpr uint32_t kCarPace = 240;
inline constexpr uint32_t kCarLowA = 572;
inline constexpr uint32_t kCarLowB = 576;
inline constexpr uint32_t kCarQuad = 600;
inline constexpr uint32_t kCarTableFlag = 620;
inline constexpr uint32_t kCarTableFlagIndex = 624;
inline constexpr uint32_t kCarEarlyWord = 628;
inline constexpr uint32_t kCarCue110Word = 652;
inline constexpr uint32_t kCarVariantValue = 696;
inline constexpr uint32_t kCarOwnEvent = 768;
inline constexpr uint32_t kCarOwnMagnitude = 780;
inline constexpr uint32_t kCarContactEvent = 820;
inline constexpr uint32_t kCarContactMagnitude = 832;
inline constexpr uint32_t kCarState = 944;
inline constexpr uint32_t kCarCount = 960;
inline constexpr uint32_t kCarDistance = 984;
inline constexpr uint32_t kCarLaps = 1036;

// Progress block words of the finish cue 122 (index word, table).
inline constexpr uint32_t kProgressFinishIndex = 6108;
inline constexpr uint32_t kProgressFinishTable = 6120;
// Progress block word of the intro choice.
inline constexpr uint32_t kProgressIntroSetting = 180;

inline uint32_t State() { return Load<uint32_t>(kRaceStateHudPointerAddress); }
inline int32_t RaceStateWord(uint32_t offset) { return Load<int32_t>(State() + offset); }
inline uint32_t PlayerRecord(int32_t player) { return State() + kPlayerRecords + uint32_t(player) * kPlayerRecordSize; }
// Callers check State() first; the reset reads nothing of a missing state.
inline int32_t PlayerWord(int32_t player, uint32_t offset) { return Load<int32_t>(PlayerRecord(player) + offset); }
inline float PlayerFloat(int32_t player, uint32_t offset) { return Load<float>(PlayerRecord(player) + offset); }
inline uint32_t PlayerCar(int32_t player) { return Load<uint32_t>(PlayerRecord(player) + kRecordCar); }
inline int32_t CarInt(uint32_t car, uint32_t offset) { return Load<int32_t>(car + offset); }
inline float CarFloat(uint32_t car, uint32_t offset) { return Load<float>(car + offset); }
inline float ImageFloat(uint32_t address) { return Load<float>(address); }
inline GuestRef<RaceCommentary> Object(uint32_t commentary) { return GuestRef<RaceCommentary>(commentary); }
inline bool Played(uint32_t commentary, int32_t cue, int32_t player) {
  return Object(commentary)->played[cue][player] != 0;
}
inline bool PlayedForEither(uint32_t commentary, int32_t cue) {
  return Played(commentary, cue, 0) || Played(commentary, cue, 1);
}
// The commentary generator's step (stored back at +8); the new seed.
uint32_t StepCommentarySeed(uint32_t commentary);
// The car-array index of a car, or -1 (logged once) when it is not there or
// lies past the tables.
int32_t CarArrayIndex(uint32_t car, int32_t table_size);
// Entry k of the running order, or 0 when k is not a place of the race's
// cars.
uint32_t RunningOrderCar(int32_t k);
// The voice system's course section table (the commentary's
// CommentaryCourseData), or 0. Its readers by the names other code uses:
// StreamTableRecordC, StreamTableRecordA, StreamTableRecordB =
// GetCourseSectionCount, GetCourseSectionStart, GetCourseSectionEnd;
// StreamTableGetterA = GetCourseSectionValueAOfCurrent; StreamTableGetterD =
// GetCourseSectionValueB; StreamTableGetterC = HasCourseFlagC;
// StreamTableGetterB, StreamTableGetterF, StreamTableGetterG = HasCourseFlagD,
// HasCourseFlagA, HasCourseFlagB; StreamTableGetterE, StreamTableGetterH =
// GetCourseSectionSettingA, GetCourseSectionSettingB.
uint32_t CourseSections();

}  // namespace game::commentary
