// What the commentary's routines share: the race-state, player-record and
// car words they read, by role, and small readers of them.
#pragma once

#include <cstdint>

#include "game/car_dynamics/race_car.h"
#include "game/hud/race_commentary.h"
#include "game/race/entry_record.h"
#include "game/race_modes/race_state.h"
#include "game/race_modes/race_modes_data.h"
#include "game/support/guest.h"
#include "game/save_data/progress_block.h"

namespace game::commentary {

// Game modes (race state +60): 2 grades the final lap by a difference, 3 is
// the two-player race.
inline constexpr int32_t kGameModeDifference = 2;
inline constexpr int32_t kGameModeTwoPlayers = 3;
inline constexpr int32_t kGameModeFour = 4;

// The race state, its player records and the race cars are read through
// their records (the HUD's copy of the race state pointer). Words of the
// settings block: the course index.
inline constexpr uint32_t kSettingsCourseIndex = 680;
// Progress block words of the finish cue 122 (index word, table).
inline constexpr uint32_t kProgressFinishIndex = offsetof(ProgressBlock, eventCursor);
inline constexpr uint32_t kProgressFinishTable = offsetof(ProgressBlock, selectedEvents) + 4;
// Progress block word of the intro choice.
inline constexpr uint32_t kProgressIntroSetting = offsetof(ProgressBlock, soundMode);

inline uint32_t State() { return Load<uint32_t>(kRaceStateHudPointerAddress); }
// Callers check State() first; the reset reads nothing of a missing state.
inline const RaceState& S() { return RaceStateAt(State()); }
inline const PlayerHudRecord& Player(int32_t player) { return S().players[player]; }
inline uint32_t PlayerCar(int32_t player) { return Player(player).car; }
// The entry's class key, which grades the commentary's level.
inline int32_t LevelWord() {
  return Load<int32_t>(State() + uint32_t(offsetof(RaceState, players[0].entry)) + kEntryClassKey);
}
inline const RaceCar& Car(uint32_t car) { return *GuestRef<RaceCar>(car); }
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
