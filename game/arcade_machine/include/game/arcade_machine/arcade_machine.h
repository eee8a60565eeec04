// The emulated arcade machine of the front end's arcade corner and arcade
// screen. [stand-in] The machine is not built: the calls its callers make
// keep nothing, record themselves in the call trace and say so once in the
// log.
#pragma once

namespace game {

void CloseArcadeSoundStream();
void ReleaseArcadeMachine();

}  // namespace game
