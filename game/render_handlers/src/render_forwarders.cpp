#include "game/render_handlers/render_forwarders.h"

#include "game/support/stand_in.h"

namespace game {

void ExecSpriteOpF() { LogStandInCall("render handlers", "ExecSpriteOpF: no light records to reload"); }

}  // namespace game
