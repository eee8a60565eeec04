// The effect textures the game flow binds when a race or the showcase is
// set up, and unbinds when it leaves. The effect modules are not built yet:
// both bind and unbind nothing (said once in the log).
#pragma once

namespace game {

void BindEffectAssets();
void UnbindEffectAssets();

}  // namespace game
