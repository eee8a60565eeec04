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
// The players' cars (one; two in race kind 3 or with the two-player flag):
// the model member of the package the entry's word +0 names into the
// player's model slot (RaceSetup +5680 + 24i, its +4 = 0), the CarSpec
// entry and the contact geometry of the package its word +16 names into
// RaceSetup +3196 + 4i and +3276 + 4i. [stand-in] The opponents' cars and
// the online names are not resolved (the least flow races without
// opponents).
void ResolveRaceCars(uint32_t object);

}  // namespace game
