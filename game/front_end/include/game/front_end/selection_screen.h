// The selection screen: the user picks one entry of the front end's entry
// table by group (1 to 3, or 5 for a random pick) and ordinal, and commits
// the pick to the progress block and the race set-up. Its movie reads and
// writes the pick through the listener's value operations. Two global
// instances (the race menu screens). Game thread only.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The movie's value ids.
inline constexpr int32_t kSelectionModeId = 30;     // set: the select mode; count: a group's visible entries
inline constexpr int32_t kSelectionGroupId = 31;
inline constexpr int32_t kSelectionOrdinalId = 32;
inline constexpr int32_t kSelectionCommitId = 33;   // 0 cancels, any other value commits
// The group whose pick is a random group.
inline constexpr int32_t kRandomEntryGroup = 5;

// The listener's class (its table: count, value, set value, play cue, the
// text hook; every other slot answers 0).
uint32_t SelectionScreenListenerClass();

// The loader and unloader of its movie (texture group 4, 20 textures); the
// load binds the record tables and builds their visible entries without
// group 4, and takes the pick from the progress block (ordinal 0 for
// group 4). The unload releases the tables and the movie and resets the UI
// pool when no block of it is left in use (else logged, skipped). The game
// flow calls them LoadScreenMovie and UnloadScreenMovie.
void LoadSelectionScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList);
void UnloadSelectionScreen(uint32_t screen);
// The movie's pad: controller 1 when n is 2, else controller 0; 1.
uint32_t SetSelectionPadMode(uint32_t screen, uint32_t other, int32_t n);

// The listener's operations: the pick's group (31) and ordinal (32); the
// visible entries of a group (30); the set value (30 the select mode, 31
// and 32 the pick, 33 cancel or commit).
int32_t SelectionGetChoice(uint32_t listener, int32_t id);
int32_t SelectionGetCount(uint32_t listener, int32_t id, int32_t group);
void SelectionSetValue(uint32_t listener, int32_t id, int32_t value);

void WriteSelectionScreenClassTables();
void RegisterSelectionScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
