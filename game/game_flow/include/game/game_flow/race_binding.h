// The race flows' binding of loaded data to the race set-up: the players'
// cars (their model, CarSpec entry and contact geometry from the car
// packages) and the race record (the course description the race
// controller sets the course line and the area map up from, from the course
// package). Member names are image data.
#pragma once

#include <cstdint>

#include "game/game_flow/race_scene.h"
#include "game/race/race_data.h"

namespace game {

// Image data (the second half of the race's block: the flow's own is full):
// the race record's members (+20, +24, +28, +32, +36, +48, then the second
// line's +56 to +72) and the car members (the model of the entry's first
// package; the CarSpec entry and the contact geometry of its second
// package).
inline constexpr uint32_t kRaceRecordMemberCount = 11;
inline constexpr uint32_t kRaceRecordMemberNames = kRaceImageData + kImageDataBlockSize / 2;
inline constexpr uint32_t kCarMemberCount = 3;
inline constexpr uint32_t kCarMemberNames = kRaceRecordMemberNames + kRecordMemberNameRoom * kRaceRecordMemberCount;
inline constexpr uint32_t kRaceBindingImageDataEnd = kCarMemberNames + kRecordMemberNameRoom * kCarMemberCount;
static_assert(kRaceImageDataEnd <= kRaceRecordMemberNames);
static_assert(kRaceBindingImageDataEnd <= kRaceImageData + kImageDataBlockSize);
inline constexpr const char* kRaceRecordMemberTexts[kRaceRecordMemberCount] = {
    "k2", "spans", "k1", "grid_a", "grid_b", "tree_a", "l2_pts", "l2_prof", "l2_ga", "l2_gb", "tree_b"};
enum CarMember : uint32_t { kCarModelMember, kCarSpecMember, kCarShapeMember };
inline constexpr const char* kCarMemberTexts[kCarMemberCount] = {"model", "spec", "shape"};
void WriteRaceBindingImageData();

// The race record (game-state +220188, made by SetUpRaceScene) from the
// package named by the course name: the course line's points, spans,
// profile table and grids, tree A of the area map, the second line when the
// course record's +44 is 1 (0 for 0 and 2, left for other values), the
// points' and spans' sizes; the other words 0 (+100: the race has not
// ended). Nothing without a race record.
void FillRaceSceneRecord(uint32_t object);
// The race's cars and the course words. A car's model (the member of the
// package its entry's word +0 names) goes into its model slot (+4 = 0), its
// CarSpec entry and contact geometry (of the package its word +16 names)
// into the set-up's car slot (RaceSetup +3196 + 4s, +3276 + 4s).
//  - Players: one; two in race kind 3 or with the two-player flag. Race kind
//    2 without a second player (RaceSetup +6180) or the flag clears the
//    second player entry first. A guest of an online race (selection kind 4)
//    copies the online name of its own slot into each player's slot text.
//  - Online opponents: each of the first opponent-count entries (at most 16)
//    that names a car, with the online name of player record k.
//  - Other races' opponents: the race entry list's entries (its count, at
//    most 16) with their style words, driver index k and word +3132 = 0, a
//    cleared slot text; then the driver names and the driver table
//    (FindNamedMemberData), whatever the count: race flow A's members
//    "driver_names" of package N15 and "driver_table" of any loaded package.
//  - The course: its word +44 copied to +3356; the racing line table and the
//    opponent cars' course word, race flow A's members "course_a" and
//    "course_b" of the course package (+3360, +3364).
// A member that is not loaded is stored as 0.
void ResolveRaceCars(uint32_t object);

}  // namespace game
