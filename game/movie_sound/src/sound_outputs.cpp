#include "game/movie_sound/sound_outputs.h"

#include "game/media_platform/voice_layer.h"
#include "game/support/stand_in.h"

namespace game {

void RunSoundOutputServiceLocked() {
  static StandInOnce once;
  once.Log("Movie sound player", "the sound outputs' service does nothing: no sound output is built yet");
  LockMiddleware();
  UnlockMiddleware();
}

}  // namespace game
