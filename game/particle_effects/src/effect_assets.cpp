/*
 * Hands eleven effect modules their texture keys and, on the way down, unloads the two texture
 * groups and then clears what the modules hold. Both functions visit the modules in the same
 * order, with module 6 last through its own pair of calls, since its texture goes into the screen
 * group.
 */
#include "game/particle_effects/effect_assets.h"

#include "game/effect_modules/effect_module_state.h"
#include "game/particle_effects/effect_game_sides.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"

namespace game {

void BindEffectAssets() {
  FxModule11BindAssets(kModule11TextureKey);
  FxModule10BindAssets(kModule10TextureKey);
  FxModule7BindAssets(kModule7TextureKey);
  FxModule2BindAssets(kModule2TextureKey);
  FxModule12BindAssets(kModule12TextureKey);
  FxModule3BindAssets(kModule3TextureKey);
  FxModule4BindAssets(kModule4TextureKey);
  FxModule1BindAssets(kModule1TextureKey);
  FxModule8BindAssets(kModule8TextureKey);
  FxModule5BindAssets(kModule5TextureKey);
  BindEffectModule6Assets(kModule6TextureKey);
  // The counts are read after the binds, so they cover whatever those have added to the two
  // groups. Without a logger the bindings still stand.
  if (auto* log = CoreLogger()) {
    log->info("[effects] module textures bound: {} keys in texture group {}, {} in group {}",
              GetTextureGroupCount(kEffectModuleTextureGroup), kEffectModuleTextureGroup,
              GetTextureGroupCount(kEffectScreenTextureGroup), kEffectScreenTextureGroup);
  }
}

void UnbindEffectAssets() {
  UnloadTextureGroup(kEffectModuleTextureGroup);
  UnloadTextureGroup(kEffectScreenTextureGroup);
  FxModule11ClearAsset();
  FxModule10ClearAsset();
  FxModule7ClearAsset();
  FxModule2ClearAsset();
  FxModule12ClearAsset();
  FxModule3ClearAsset();
  FxModule4ClearAsset();
  FxModule1ClearAsset();
  FxModule8ClearAsset();
  FxModule5ClearAsset();
  // The registry has forgotten the keys: no draw may bind their entries.
  ClearEffectTextureEntries();
  UnbindEffectModule6Assets();
}

}  // namespace game
