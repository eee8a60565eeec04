// The effect modules' textures, bound when a race or another effect phase
// begins (from the effects' package, which must be loaded in the game state
// object's packages) and unbound when it ends.
#pragma once

namespace game {

// Modules 11, 10, 7, 2, 12, 3, 4, 1, 8 (texture group 8), 5 (group 9), then
// module 6; logs how many keys groups 8 and 9 then hold.
void BindEffectAssets();
// Unloads texture groups 8 and 9, clears each module's texture data (11, 10,
// 7, 2, 12, 3, 4, 1, 8, 5) and entry, then module 6's.
void UnbindEffectAssets();

}  // namespace game
