// The online result screen's life: its movies and textures (set-up), its
// entry from the last race's outcome (result mode, first state, record
// flags, the accumulated value), the per-frame state machine, the movie
// input and unlock-layer steps, and its release. The game flow reaches
// them through the screen's class slots. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online_screens/online_result_screen.h"
#include "rex/ppc/function_table.h"

namespace game {

// Texture group and first key of the screen's movie textures.
inline constexpr uint32_t kResultTextureGroup = 4;
inline constexpr uint32_t kResultTextureKeyBase = 0x4000000;
// The eight movies of a resource table (its words 2 to 9): movies 1 to 5,
// the main movie, movies 6 and 7.
inline constexpr uint32_t kResultTableMovies = 8;
inline constexpr uint32_t kResultTableFirstWord = 2;
// A result movie record of the resource table (our packages' form of "a
// movie resource as the screen reads it"): +0 the byte offset of the movie
// resource from the record's start (0 no movie), +4 the texture count, then
// 12-byte texture entries from +8 (name offset from the record's start,
// slot in the screen's texture list, one unused word).
inline constexpr uint32_t kResultMovieOffsetWord = 0;
inline constexpr uint32_t kResultTextureCountWord = 4;
inline constexpr uint32_t kResultTextureEntries = 8;
inline constexpr uint32_t kResultTextureEntryBytes = 12;
// The accumulated value stops growing past this.
inline constexpr int32_t kAccumulatedValueCap = 1610000000;
// The screen state machine's frame waits (states 2 and 3).
inline constexpr int32_t kResultWaitFrames = 30;

// Game-state word A, by role (ours): the race set-up's presentation (B and C
// are the result panel's); and the course record index (the stage of the
// progress block's stage key in the screen's stage table, -1 none).
int32_t GameStateWordA();
int32_t CurrentCourseRecord(uint32_t screen);

// Set-up: the handles prepared and linked, the eight movies instantiated
// (with the texture list when `with_textures` is non-zero), the front end's
// movie callback registered, the current movie the first handle; then the
// textures (with_textures), the panel's view and the personal statistics.
void InitOnlineResultScreen(uint32_t screen, uint32_t table, uint32_t with_textures);
void AcquireScreenMovieTextures(uint32_t screen, uint32_t table);
// The named textures of one result movie record into the list from
// `position`: the entry count considered (0 to the list's 200).
int32_t AcquireMovieTextures(uint32_t screen, uint32_t record, uint32_t handle, uint32_t position);
void ForwardResultScreenInput(uint32_t screen);
void StepResultMovieLayer(uint32_t screen);

void EnterOnlineResultScreen(uint32_t screen);
void ReleaseOnlineResultScreen(uint32_t screen);
// The result mode of the screen set's result screen: the last one entered
// (its release keeps it; 0 before any).
int32_t LastResultMode();

// 1 once the screen has finished (its result code set), else 0.
int32_t RunOnlineScreenStateMachine(uint32_t screen);

// The main movie's Continue (the movies' event 1100), and the link entry of
// the main movie (the callback object of its events).
inline constexpr int32_t kResultContinueEvent = 1100;
inline uint32_t ResultMainLink(uint32_t screen) {
  return screen + uint32_t(offsetof(OnlineResultScreen, links)) + uint32_t(sizeof(ScreenMovieListener)) * kResultScreenMovies;
}

// The state machine's globals (frame counters of states 2 and 3 and the
// ready word of state 3) back to their first values (tests).
void ResetResultScreenGlobals();

// The result screen's class slots: enter (texts slot), release (finish
// slot), the state machine (per-frame step before drawing; a finished
// screen reports its result once) and the input and layer steps (after
// drawing).
void WriteResultScreenClassSlots(uint32_t class_table);
void RegisterResultScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
