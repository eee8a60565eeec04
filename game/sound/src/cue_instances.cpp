/*
 * Manages the fixed table of cue instances, addressed by a guest table address and an index.
 * Allocation scales the cue's priority by its audibility, draws against its probability, looks for
 * a free slot or a victim under the limit of its class, and then resets and fills the record.
 * Stopping only marks a record, and the remaining functions read or copy records after a range
 * test. Nothing here takes a lock.
 */
#include "game/sound/cue_instances.h"

#include <cmath>
#include <cstring>

#include "game/sound/cue_manager.h"
#include "game/sound/sound_config.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_levels.h"

namespace game {

namespace {

constexpr uint32_t kAudibilityWord = 8;  // of params3D

CueInstance& Instance(uint32_t table, uint32_t index) { return GuestRef<CueInstanceTable>(table)->records[index]; }

// A stopping instance still counts as active, so it uses up the voice limit until its state
// changes again.
bool Active(const CueInstance& instance) {
  const uint32_t state = instance.state;
  return state == kCueInstancePlaying || state == kCueInstanceStarting || state == kCueInstanceStopping;
}

// A priority of 999 or less scaled by the audibility factor, truncated.
int32_t ScaledPriority(int32_t priority, float audibility) {
  // Priorities from 1000 up ignore audibility: at a factor of 0.1, 1000 stays 1000 while 999
  // becomes 99.
  if (priority > 999) return priority;
  const float scaled = float(priority) * audibility;
  // Casting NaN or an out-of-range float to int32_t is undefined in C++, so these cases get fixed
  // results before the cast.
  if (std::isnan(scaled)) return int32_t(0x80000000u);
  if (scaled >= 2147483648.0f) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0f) return int32_t(0x80000000u);
  return int32_t(scaled);
}

int32_t EffectivePriority(const CueInstance& instance) {
  const int32_t priority = Load<int32_t>(uint32_t(instance.sound) + kVoiceBlockPriority);
  if (instance.positioned != 1) return priority;
  return ScaledPriority(priority, instance.params3D[kAudibilityWord]);
}

}  // namespace

int32_t AllocateCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class,
                            float audibility) {
  // -1 asks for the class stored in the voice block.
  if (limit_class == -1) limit_class = Load<int32_t>(voice_block + kVoiceBlockLimitClass);
  const int32_t priority = ScaledPriority(Load<int32_t>(voice_block + kVoiceBlockPriority), audibility);
  const int32_t probability = Load<int32_t>(voice_block + kVoiceBlockProbability);
  if (probability != 100) {
    // The draw is 0 to 99, so a probability of 30 plays on draws 0 to 29 and 0 never plays. The
    // test comes before the slot search, so a skipped cue costs no other cue its slot.
    const int32_t draw = Rand15() % 100;
    if (probability <= draw) return kSndProbabilitySkip;
  }
  const int32_t slot = FindInstanceSlot(table, 0, kCueInstanceCount - 1, priority, limit_class);
  if (slot < 0) return slot;
  // The slot may still hold an active victim; the reset keeps its parameters from leaking into the
  // new cue.
  ResetCueInstance(table, uint32_t(slot));
  CueInstance& instance = Instance(table, uint32_t(slot));
  instance.playId = play_id;
  instance.state = kCueInstanceStarting;
  instance.sound = voice_block;
  instance.limitClass = limit_class;
  return slot;
}

int32_t AllocateFlatCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class) {
  return AllocateCueInstance(table, play_id, voice_block, limit_class, 1.0f);
}

int32_t AllocatePositionedCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class,
                                      uint32_t block3d) {
  return AllocateCueInstance(table, play_id, voice_block, limit_class, Load<float>(block3d + 4 * kAudibilityWord));
}

int32_t FindInstanceSlot(uint32_t table, uint32_t first, uint32_t last, int32_t priority, int32_t limit_class) {
  const int32_t limit = GetVoiceLimit(limit_class);
  if (limit < 0) return limit;
  bool marked[kCueInstanceCount] = {};
  int32_t active = 0;
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) {
    const CueInstance& instance = Instance(table, i);
    if (!Active(instance)) continue;
    // Counts instances of all classes over the whole table, whatever `first` and `last` are; only
    // those of the wanted class are marked as possible victims.
    ++active;
    marked[i] = instance.limitClass == limit_class;
  }
  // Keeps the loops below inside the table and `marked`.
  if (last >= kCueInstanceCount) last = kCueInstanceCount - 1;
  if (active > limit) return int32_t(0x80000000u);
  // With a limit of 8, seven active instances allow a free slot, while eight go straight to the
  // victim search. The search also runs when the range has no free slot.
  if (active < limit) {
    for (uint32_t i = first; i <= last; ++i) {
      if (Instance(table, i).state == kCueInstanceFree) return int32_t(i);
    }
  }
  bool any = false;
  int32_t lowest = 0;
  for (uint32_t i = first; i <= last; ++i) {
    if (!marked[i]) continue;
    const int32_t effective = EffectivePriority(Instance(table, i));
    if (!any || effective < lowest) lowest = effective;
    any = true;
  }
  if (!any) return int32_t(0x80000000u);
  // An equal priority may replace: if the lowest is 40, a new cue of 40 takes the slot and one of
  // 39 is refused.
  if (lowest > priority) return kSndNoVictim;
  int32_t oldest = -1;
  for (uint32_t i = first; i <= last; ++i) {
    if (!marked[i] || EffectivePriority(Instance(table, i)) != lowest) continue;
    // The smallest play id counts as the oldest. The comparison is unsigned, so ids from
    // 0x80000000 up still rank as newer; on a tie the lower index stays.
    if (oldest < 0 || uint32_t(Instance(table, i).playId) < uint32_t(Instance(table, uint32_t(oldest)).playId)) {
      oldest = int32_t(i);
    }
  }
  return oldest;
}

int32_t GetVoiceLimit(int32_t limit_class) {
  // The cast turns a negative class into a huge number, so one test rejects both ends of the
  // range.
  if (uint32_t(limit_class) >= kVoiceLimitClassCount) return kSndUndefinedClass;
  const VoiceLimitClass& c = GuestRef<VoiceLimitClass>(GetVoiceLimitClassTable())[uint32_t(limit_class)];
  if (c.defined == 0) return kSndUndefinedClass;
  if (c.limit <= 0) return kSndClassLimitZero;
  return c.limit;
}

int32_t ResetCueInstance(uint32_t table, uint32_t index) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  CueInstance& instance = Instance(table, index);
  std::memset(&instance, 0, sizeof(instance));
  instance.bankSlot = -1;
  instance.startLevel = 1.0f;
  instance.startSpread = 1.0f;
  // Word 8, the audibility, ends up as 1.0 with its neighbours; only word 6 is 0.0.
  for (int i = 0; i < 6; ++i) instance.params3D[i] = 1.0f;
  instance.params3D[6] = 0.0f;
  for (int i = 7; i < 11; ++i) instance.params3D[i] = 1.0f;
  instance.paramA = 1.0f;
  return 0;
}

int32_t StopInstanceSlot(uint32_t table, uint32_t index) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  CueInstance& instance = Instance(table, index);
  // The record is kept and its slot is not free yet; a slot that is already free stays free, and
  // the result is 0 either way.
  if (instance.state != kCueInstanceFree) instance.state = kCueInstanceStopping;
  return 0;
}

int32_t StopAllInstances(uint32_t table) {
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) StopInstanceSlot(table, i);
  return 0;
}

int32_t IsInstanceActive(uint32_t table, uint32_t index) {
  return index < kCueInstanceCount && Active(Instance(table, index)) ? 1 : 0;
}

// An index outside the table is neither free nor active, so a 0 from one test does not imply a 1
// from the other.
int32_t IsInstanceFree(uint32_t table, uint32_t index) {
  return index < kCueInstanceCount && Instance(table, index).state == kCueInstanceFree ? 1 : 0;
}

uint32_t ReadInstancePlayId(uint32_t table, uint32_t index) {
  return index < kCueInstanceCount ? uint32_t(Instance(table, index).playId) : 0;
}

int32_t ReadInstanceBankSlot(uint32_t table, uint32_t index) {
  // -1 is also what ResetCueInstance stores, so a bad index and a freshly reset record look alike.
  return index < kCueInstanceCount ? int32_t(Instance(table, index).bankSlot) : -1;
}

uint32_t ReadInstanceEntry(uint32_t table, uint32_t index) {
  return index < kCueInstanceCount ? uint32_t(Instance(table, index).sound) : 0;
}

int32_t LoadInstanceRecord(uint32_t table, uint32_t index, uint32_t out) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  std::memmove(GuestToHost(out), &Instance(table, index), sizeof(CueInstance));
  return 0;
}

int32_t StoreInstanceRecord(uint32_t table, uint32_t index, uint32_t record) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  // Replaces the whole record, state and play id included, so changes made to the slot since it
  // was loaded are lost.
  std::memmove(&Instance(table, index), GuestToHost(record), sizeof(CueInstance));
  return 0;
}

int32_t GetInstanceParams(uint32_t table, uint32_t index, uint32_t out) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  // Copies paramA and the eight bytes after it, as SetInstanceParams does in reverse; both depend
  // on the field order of CueInstance. The bytes move as stored, without an endian swap.
  std::memmove(GuestToHost(out), &Instance(table, index).paramA, 12);
  return 0;
}

int32_t SetInstanceParams(uint32_t table, uint32_t index, uint32_t params) {
  if (index >= kCueInstanceCount) return kSndBadInstance;
  std::memmove(&Instance(table, index).paramA, GuestToHost(params), 12);
  return 0;
}

}  // namespace game
