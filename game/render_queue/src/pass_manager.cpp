#include "game/render_queue/pass_manager.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

uint32_t CreatePassManager(uint32_t block) {
  std::memset(GuestToHost(block), 0, kPassManagerBytes);
  Store<uint32_t>(kPassManagerInstance, block);
  LogStandInCall("screen passes", "CreatePassManager: no pass objects or pass targets made");
  return block;
}

void DestroyPassManager(uint32_t) {
  LogStandInCall("screen passes", "DestroyPassManager: nothing to release");
}

}  // namespace game
