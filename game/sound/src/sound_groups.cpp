/*
 * Keeps a table of sound groups whose level, pan and pitch add up along a chain of parents, and a
 * table of links to the effect slot definitions. InitSoundGroups fills both tables from the
 * configuration, and ResetSoundGroup copies a group's starting values out of its definition.
 * WalkGroupChain then sums a group with its ancestors for callers that need the final level or the
 * effect slots. Categories are groups as well, found at a fixed base offset, and group 0 carries
 * the master volume.
 */
#include "game/sound/sound_groups.h"

#include <atomic>
#include <mutex>

#include "game/sound/cue_manager.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<SoundGroup> Group(uint32_t group) { return GuestRef<SoundGroup>(SoundGroupAddress(group)); }

// The range test comes first, so a bad index never reaches the table; a negative id cast to
// uint32_t is refused the same way.
bool ActiveGroup(uint32_t group) { return group < kSoundGroupCount && Group(group)->state == 1; }

uint32_t EffectSlotLink(uint32_t slot) { return Load<uint32_t>(kEffectSlotLinks + 4 * slot); }

std::atomic<GroupLevelObserver> g_level_observer{nullptr};

}  // namespace

void SetGroupLevelObserverForTesting(GroupLevelObserver observer) {
  g_level_observer.store(observer, std::memory_order_release);
}

std::recursive_mutex& SoundGroupLock() {
  // Recursive because InitSoundGroups holds it while calling ResetSoundGroup, which locks it
  // again; a plain mutex would deadlock there.
  static std::recursive_mutex lock;
  return lock;
}

uint32_t SoundGroupAddress(uint32_t group) { return kSoundGroupTable + group * uint32_t(sizeof(SoundGroup)); }

int32_t InitSoundGroups() {
  auto config = GuestRef<SoundConfig>(kSoundConfigAddress);
  std::lock_guard hold(SoundGroupLock());
  for (uint32_t n = 0; n < kSoundGroupCount; ++n) {
    auto g = Group(n);
    if (config->groups[n].defined != 0) {
      // State and definition are set before the reset, which refuses a group whose state is not 1
      // and reads its values through the definition.
      g->state = 1;
      g->definition = GetGroupDefTable() + n * uint32_t(sizeof(SoundGroupDef));
      ResetSoundGroup(n);
    } else {
      g->state = 0;
      g->definition = 0;
    }
    // Set for undefined groups too, and after the reset, so the first TakeCategoryEffectChanged
    // reports a change even when the slot number stayed the same.
    g->effectChanged = 1;
  }
  for (uint32_t k = 0; k < kEffectSlotCount; ++k) {
    const uint32_t def = GetEffectSlotDefTable() + k * uint32_t(sizeof(EffectSlotDef));
    Store<uint32_t>(kEffectSlotLinks + 4 * k, GuestRef<EffectSlotDef>(def)->defined != 0 ? def : 0);
  }
  return 0;
}

uint32_t ResetSoundGroup(uint32_t group) {
  std::lock_guard hold(SoundGroupLock());
  if (!ActiveGroup(group)) return uint32_t(kSndGroupInactive);
  auto g = Group(group);
  auto def = GuestRef<SoundGroupDef>(g->definition);
  g->level = float(def->level);
  g->pan = float(def->pan);
  g->pitch = int32_t(def->pitch);
  g->state = 1;
  // The flag is raised when the slot differs and is otherwise left alone, so a change still
  // waiting to be taken survives a reset.
  if (int16_t(def->effectSlot) != int16_t(g->effectSlot)) {
    g->effectChanged = 1;
    g->effectSlot = int16_t(def->effectSlot);
  }
  return 0;
}

// Follows the definitions' parent links upward until a negative parent marks the root. Level, pan
// and pitch are written at the root only, so they hold nothing useful after a failure; one
// inactive ancestor fails the whole walk. Levels of -3 in the group and -2 in its parent give -5.
// No lock is taken here.
uint32_t WalkGroupChain(uint32_t group, uint32_t sums_address) {
  auto sums = GuestRef<GroupChainSums>(sums_address);
  float level = 0.0f, pan = 0.0f;
  int32_t pitch = 0;
  sums->effectCount = 0;
  // The configuration's parents form a tree (cycles are refused there); the
  // bound keeps the walk finite whatever the table holds.
  for (uint32_t steps = 0; steps <= kSoundGroupCount; ++steps) {
    if (!ActiveGroup(group)) return uint32_t(kSndGroupInactive);
    auto g = Group(group);
    if (int16_t(g->effectSlot) >= 0) {
      const int32_t count = sums->effectCount;
      // Slots past the 32nd are left out while the sums go on. The group's own slot comes before
      // its ancestors' slots, so entry 0 is the nearest one.
      if (count < 32) {
        sums->effectSlots[count] = int16_t(g->effectSlot);
        sums->effectGroups[count] = int32_t(group);
        sums->effectCount = count + 1;
      }
    }
    level = level + float(g->level);
    pan = pan + float(g->pan);
    // Added as unsigned words so an overflowing pitch wraps instead of being undefined.
    pitch = int32_t(uint32_t(pitch) + uint32_t(int32_t(g->pitch)));
    const int16_t parent = GuestRef<SoundGroupDef>(g->definition)->parent;
    if (parent < 0) {
      sums->level = level;
      sums->pan = pan;
      sums->pitch = pitch;
      return 0;
    }
    group = uint32_t(parent);
  }
  return uint32_t(kSndGroupInactive);
}

float GetSoundGroupLevel(uint32_t group) { return group < kSoundGroupCount ? float(Group(group)->level) : 0.0f; }

uint32_t SetSoundGroupLevel(uint32_t group, float level) {
  // The observer runs before the lock and the group check, so it also sees calls that are then
  // refused.
  if (const GroupLevelObserver observer = g_level_observer.load(std::memory_order_acquire)) observer(group, level);
  std::lock_guard hold(SoundGroupLock());
  if (!ActiveGroup(group)) return uint32_t(kSndGroupInactive);
  Group(group)->level = level;
  return 0;
}

uint32_t SetCategoryLevel(uint32_t category, float level) {
  // Tested before the base is added, so a huge category cannot wrap round to some other group.
  if (category > 31) return uint32_t(kSndGroupInactive);
  return SetSoundGroupLevel(kCategoryGroupBase + category, level);
}

uint32_t SetMasterVolume(uint32_t manager, float volume) {
  if (volume < 0.0f) return uint32_t(kSndNegativeVolume);
  SetSoundGroupLevel(0, ComputeSoundLevel(manager, volume));
  return 0;
}

// Inverts ComputeSoundLevel: with a scale of -40 and a level of -10 the volume is 1 - 0.25 = 0.75.
// A level at or below the scale reads as 0.
float ReadMasterVolume(uint32_t manager) {
  const float level = GetSoundGroupLevel(0);
  const float scale = GuestRef<CueManager>(manager)->levelScale;
  if (scale >= level) return 0.0f;
  return 1.0f - level / scale;
}

int32_t GetCategoryEffectPreset(int32_t category) {
  GuestStackFrame frame;
  const uint32_t sums = frame.Allocate(sizeof(GroupChainSums));
  if (WalkGroupChain(kCategoryGroupBase + uint32_t(category), sums) != 0) return -1;
  auto s = GuestRef<GroupChainSums>(sums);
  // Entry 0 is the slot of the category's own group or, when that has none, of its nearest
  // ancestor with one. The preset is the first word of that slot's values, and -1 stands for no
  // preset.
  if (s->effectCount == 0) return -1;
  const uint32_t slot = uint32_t(int32_t(s->effectSlots[0]));
  const uint32_t values = slot < kEffectSlotCount ? GetEffectSlotValues(slot) : 0;
  if (values == 0) return -1;
  return Load<int32_t>(values);
}

uint32_t TakeCategoryEffectChanged(uint32_t category) {
  if (category > 31) return 0;
  auto g = Group(kCategoryGroupBase + category);
  const uint32_t changed = g->effectChanged;
  // Reading clears the flag, so SoundUpdate applies each change once.
  g->effectChanged = 0;
  return changed;
}

uint32_t GetEffectSlotValues(uint32_t slot) {
  if (slot >= kEffectSlotCount) return 0;
  const uint32_t def = EffectSlotLink(slot);
  return def != 0 ? def + uint32_t(offsetof(EffectSlotDef, values)) : 0;
}

}  // namespace game
