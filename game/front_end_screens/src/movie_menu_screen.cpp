/*
 * Clears and sets up the one menu screen object at its fixed guest address, then publishes that
 * address in the pointer word MovieMenuScreenObject reads.
 */
#include "game/front_end_screens/movie_menu_screen.h"

#include <cstring>

namespace game {

void ConstructMovieMenuScreen() {
  std::memset(GuestToHost(kMovieMenuScreenAddress), 0, kMovieMenuScreenSize);
  MovieMenuScreen& m = MenuAt(kMovieMenuScreenAddress);
  m.suspended = 0;
  m.placePromptChildId = -1;
  m.lastBandView = -1;
  Store<uint32_t>(kMovieMenuScreenPointer, kMovieMenuScreenAddress);
}

uint32_t MovieMenuScreenObject() { return Load<uint32_t>(kMovieMenuScreenPointer); }

}  // namespace game
