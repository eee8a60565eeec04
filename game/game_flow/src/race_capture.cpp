#include "game/game_flow/race_capture.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_capture_note;
constexpr int32_t kCaptureRefused = -1;
}  // namespace

int32_t ReadRaceCapture(uint32_t, uint32_t size) {
  g_capture_note.Log("Race capture", "the capture reader is not built: a capture of {} bytes is not read", size);
  return kCaptureRefused;
}

}  // namespace game
