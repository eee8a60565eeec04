#include "game/scene/ui_movie.h"

#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

uint32_t UiMovieState() {
  static const uint32_t object = rex::memory::AllocateGuestData(16);
  return object;
}

void StartUiMovie(uint32_t, uint32_t device) { LogStandInCall("UI movie layer", "start on device {:08X}", device); }

void UpdateUiMovie(uint32_t) {}

void PollUiMovie(uint32_t) {}

void StopUiMovie(uint32_t) { LogStandInCall("UI movie layer", "stop"); }

}  // namespace game
