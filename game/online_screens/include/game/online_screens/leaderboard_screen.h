// The front-end leaderboard screen: its state machine over the leaderboard
// fields of the front end's screen object, stepped once per frame by the
// front-end screen's per-frame routine. A caller shows a leaderboard by
// setting mode (0 the stored page, 1 the page of the user's own row, 2
// friends), board, base (and page index for mode 0) and then state 1; it
// runs the statistics session sequence by setting state 8. The machine
// waits on the stats view, the live session and the dialog layer's words,
// and comes back to state 0 by itself. Game thread.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The leaderboard screen's states.
enum LeaderboardScreenState : int32_t {
  kBoardScreenIdle = 0,
  kBoardScreenStart = 1,
  kBoardScreenClosing = 2,
  kBoardScreenPageRequested = 3,
  kBoardScreenOwnRowRequested = 4,
  kBoardScreenFriendsRequested = 5,
  kBoardScreenNoFriends = 6,
  kBoardScreenSystemWait = 7,
  kBoardScreenSessionStart = 8,
  kBoardScreenSessionRead = 9,
  kBoardScreenSessionCreate = 10,
  kBoardScreenSessionErrorShown = 11,
  kBoardScreenSessionErrorAnswer = 12,
  kBoardScreenSessionErrorClosing = 13,
};

// The modes a caller sets before state 1.
inline constexpr int32_t kBoardStoredPageMode = 0;
inline constexpr int32_t kBoardOwnPageMode = 1;

// Dialog texts of the leaderboard screen.
inline constexpr int32_t kBoardWaitText = 6029001;
inline constexpr int32_t kBoardFailedText = 6045016;
inline constexpr int32_t kBoardSessionQuestionText = 20053005;
// The no-friends notice stays this many frames.
inline constexpr int32_t kBoardNoFriendsFrames = 61;

// One step of the machine on the front end's screen object.
void UpdateLeaderboardScreen(uint32_t screen);

// The pause counter of the no-friends notice (a global of the screen) and
// its guest address.
uint32_t LeaderboardScreenFrameCounterAddress();
be<int32_t>& LeaderboardScreenFrameCounter();

}  // namespace game
