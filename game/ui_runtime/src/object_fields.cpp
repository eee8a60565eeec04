#include "game/ui_runtime/object_fields.h"

#include "game/support/guest.h"

namespace game {

void SetFieldAt4(uint32_t object, int32_t value) { Store<int32_t>(object + 4, value); }

}  // namespace game
