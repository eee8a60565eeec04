#include "game/hud/input_recorder.h"

#include "game/controllers/controller_record.h"
#include "game/support/guest.h"

namespace game {

// The recorder stays as the loader cleared it: this build has no store to
// set up, and so nothing to release.
uint32_t ConstructInputRecorder(uint32_t recorder) { return recorder; }

void DestroyInputRecorder(uint32_t) {}

void BindRecorderController(uint32_t object, int32_t n) { Store<uint32_t>(object + 8, ControllerRecordAddress(n)); }

}  // namespace game
