// The online result screen's leaderboard panel and its movies' callbacks.
//
// The panel is a state machine over the screen's panel fields, stepped once
// per frame after the screen's own step: it shows a leaderboard page (the
// stored page, the page of the user's own row, the user's friends, a
// qualification check against the row ranked 100, or the user's
// neighbourhood below the first row), waits for the system interface, and
// runs the statistics session sequence that hands the result screen back to
// its screen state.
//
// The movies reach the screen through the callbacks of the screen's link
// class (ResultScreenLinkClass): an event with a value, a screen value, a row
// value, the four shared movie variables, a movie handle bound or restarted
// by its movie's name, and child operations on a bound handle. Movies are
// outside input: row numbers, word indexes, entry indexes and header indexes
// outside their arrays read and write nothing (logged once, then counted).
// Game thread.
#pragma once

#include <cstdint>

#include "game/online_screens/online_result_screen.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The panel's session question (its wait and failure texts are the
// personal statistics step's).
inline constexpr int32_t kTextSessionQuestion = 20053005;
// The no-friends pause, in frames.
inline constexpr int32_t kNoFriendsPauseFrames = 61;

// Panel modes and the states the callbacks and the result screen start.
enum ResultPanelMode : int32_t {
  kPanelStoredPage = 0,
  kPanelOwnPage = 1,
  kPanelFriends = 2,
  kPanelQualification = 3,
  kPanelNeighbourhood = 4,
  kPanelFriendsPending = 5,  // between events 400 and 401
};
inline constexpr int32_t kPanelStart = 1;
inline constexpr int32_t kPanelSystemWait = 9;
inline constexpr int32_t kPanelSessionStart = 10;

// The frame counter of the no-friends pause (our data).
be<int32_t>& PanelFrameCounter();

// One step of the panel (0 and states above 14 do nothing).
void UpdateOnlineLeaderboardPanel(uint32_t screen);

// The user state object's session permission word: 1 when the active user
// may take part in online sessions (signed in to the online service), else 0.
int32_t SessionPermissionWord();

// Game-state words B and C, which the result screen's record and session
// checks read: the two-player flag of the game state and the progress
// block's rival mode word (2: no rival).
int32_t GameStateWordB();
int32_t GameStateWordC();

// The front-end menu record's continue word (the callbacks tell the menu to
// go on, 1, or to stop, 0).
inline be<int32_t>& MenuContinueWord(SaveDialogRecord& menu) { return menu.followUp; }

// 1 when the online manager's sub-state is 1 or 5, else 0.
int32_t CheckOnlineSubState(uint32_t screen);

// The event and value callbacks. The callback object is a link entry of the
// screen (class, movie handle, screen).
void OnResultScreenEvent(uint32_t object, int32_t id, int32_t value);
int32_t GetResultScreenValue(uint32_t object, int32_t id, int32_t index);
int32_t GetResultRowValue(uint32_t object, int32_t id, int32_t index);

// The handle callbacks.
void ShareMovieVariables(uint32_t object);
void PullScreenMovieVariables(uint32_t object);
void BindMovieHandleByName(uint32_t object, uint32_t name, int32_t index);
void RestartMovieByName(uint32_t object, uint32_t name);
void ApplyBoundChildPathAB(uint32_t object, int32_t index, uint32_t child, uint32_t label);
void ApplyBoundChildAB(uint32_t object, int32_t index, uint32_t child, int32_t value);
void ApplyBoundChildAC(uint32_t object, int32_t index, uint32_t child, int32_t value);

// The four shared movie variable names (our image data), then the empty name
// that ends the list.
inline constexpr uint32_t kSharedResultVariables = 4;
inline constexpr uint32_t kSharedResultVariableNames = kOnlineResultImageDataEnd;
inline constexpr uint32_t kResultPanelImageDataEnd =
    kSharedResultVariableNames + (kSharedResultVariables + 1) * kResultNameRoom;
static_assert(kResultPanelImageDataEnd <= kOnlineImageData + kImageDataBlockSize / 2);
inline constexpr const char* kSharedResultVariableTexts[kSharedResultVariables] = {"resultState", "boardMode",
                                                                                  "boardPage", "boardRow"};
inline uint32_t SharedResultVariableName(uint32_t k) { return kSharedResultVariableNames + k * kResultNameRoom; }
void WriteResultPanelImageData();

// The class of the screen's link entries (the listener class the movie
// player and the movies' native calls use): value query (slot 3), row value
// (2), event (6), the shared variables' pull (8) and share (9), bind by name
// (10), restart by name (12), the child operations on a bound handle (13 the
// frame and play, 14 the label and play, 15 the frame and stop; 13 and 15
// take the child name first, as the native call passes it) and the text
// provider (21).
uint32_t ResultScreenLinkClass();
void RegisterResultPanelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
