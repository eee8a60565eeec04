// The 96 sound groups: a tree of level, pan and pitch offsets (group 0 the
// master group, 64 + c category c), built from the sound configuration, and
// the 32 effect slot links of the category groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "game/sound/sound_config.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kSndGroupInactive = int32_t(0x80000001u);
inline constexpr int32_t kSndNegativeVolume = int32_t(0x80000023u);

struct SoundGroup {
  be<uint32_t> definition;  // its SoundGroupDef, 0 for an undefined group
  be<float> level;
  be<float> pan;
  be<int32_t> pitch;
  be<int16_t> effectSlot;
  uint8_t state;  // 0 inactive, 1 active
  uint8_t pad;
  be<uint32_t> effectChanged;
};
static_assert(sizeof(SoundGroup) == 24);

struct GroupChainSums {
  be<float> level;
  be<float> pan;
  be<int32_t> pitch;
  be<int32_t> effectCount;
  be<int32_t> effectSlots[32];
  be<int32_t> effectGroups[32];
};
static_assert(sizeof(GroupChainSums) == 272);

// Held by every writer of the group records and by readers on other threads
// than the game's (the stream engine's level update walks the chain).
std::recursive_mutex& SoundGroupLock();

int32_t InitSoundGroups();
uint32_t ResetSoundGroup(uint32_t group);
uint32_t WalkGroupChain(uint32_t group, uint32_t sums);
// Group numbers above 95 read as level 0.0.
float GetSoundGroupLevel(uint32_t group);
uint32_t SetSoundGroupLevel(uint32_t group, float level);
// Tests watch the level settings: the observer (null: none) sees the group
// and level of every SetSoundGroupLevel call (category levels included, as
// group 64 + c), before the group's state is checked.
using GroupLevelObserver = void (*)(uint32_t group, float level);
void SetGroupLevelObserverForTesting(GroupLevelObserver observer);
uint32_t SetCategoryLevel(uint32_t category, float level);
uint32_t SetMasterVolume(uint32_t manager, float volume);
float ReadMasterVolume(uint32_t manager);
int32_t GetCategoryEffectPreset(int32_t category);
uint32_t TakeCategoryEffectChanged(uint32_t category);
// The values of effect slot 0 to 31; 0 for an undefined slot.
uint32_t GetEffectSlotValues(uint32_t slot);
// The group table's record of a group (no range test).
uint32_t SoundGroupAddress(uint32_t group);

}  // namespace game
