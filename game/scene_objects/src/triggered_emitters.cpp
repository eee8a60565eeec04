/*
 * Posts an effect, and reports its position in the stamped table, once for each time an emitter is
 * activated and armed. The definition's update raises the instance's activation, checks the
 * record's trigger time against the course position or the id table, and sets the instance's armed
 * word when it is reached. The instance's update acts on that word and then latches `posted` until
 * the activation count is seen at 0 or the instance is reset. Stopping the definition withdraws
 * its arming before lowering the count. The armed word passes between the two sides by release
 * stores and an acquire load.
 */
#include "game/scene_objects/triggered_emitters.h"

#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto TriggeredEmitter(uint32_t instance) { return GuestRef<TriggeredEffectEmitterInstance>(instance); }
constexpr uint32_t kTriggeredArmed = offsetof(TriggeredEffectEmitterInstance, armed);

constexpr ClassSlot kTriggeredDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateTriggeredEffectEmitterDefinition>(), MakeClassSlot<&TriggeredEffectEmitterValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&StopTriggeredEffectEmitterDefinition>()};
constexpr ClassSlot kTriggeredInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateTriggeredEffectEmitterInstance>(),
                                                          MakeClassSlot<&InitTriggeredEffectEmitterInstance>(),
                                                          MakeClassSlot<&ReleaseBaseInstance>()};

// Needs `triggerCondition` to be set already. A condition above 0 starts disarmed and waits for
// the definition to fire; 0 or below starts armed and posts at the first active update. The armed
// word is stored last, so whoever sees it also sees `posted` cleared.
void ArmTriggeredEmitter(uint32_t instance) {
  auto e = TriggeredEmitter(instance);
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  e->posted = 0;
  StoreGuestWord(instance + kTriggeredArmed, e->triggerCondition > 0 ? 0 : 1, std::memory_order_release);
}

}  // namespace

uint32_t TriggeredEffectEmitterDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t TriggeredEffectEmitterInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// --- Trigger points ---------------------------------------------------------------

uint32_t SceneWindowTime(int32_t position, int32_t window_start, int32_t cycle_length) {
  // Repeated unsigned subtraction of the cycle length is the unsigned remainder.
  const uint32_t e = uint32_t(position) - uint32_t(window_start) + uint32_t(cycle_length);
  // Time since the window opened, on a course that wraps. With a cycle of 3600 and a start of
  // 3500, position 100 gives 100 - 3500 + 3600 = 200. The cycle length must not be 0, and the
  // start may lie at most one cycle past the position, or the unsigned sum wraps.
  return e % uint32_t(cycle_length);
}

// Start 3500 plus k 200 in a cycle of 3600 gives 3700, which wraps to 100. One subtraction is
// made, so the sum must stay within two cycles; a sum of exactly 3600 stays 3600 and does not
// become 0.
uint32_t SceneTriggerPoint(int32_t window_start, int32_t k, int32_t cycle_length) {
  uint32_t t = uint32_t(window_start) + uint32_t(k);
  if (t > uint32_t(cycle_length)) t -= uint32_t(cycle_length);
  return t;
}

// Chooses between two ways of telling the time. A negative condition compares the time since the
// window's start with k and holds for the rest of the window's cycle; otherwise the condition is
// an id, tested in the id table against the trigger point on the course. `clock` is read as the
// address of a view frustum.
uint32_t SceneTriggerReached(uint32_t record, int32_t condition, uint32_t clock, int32_t cycle_length, uint32_t id_table) {
  auto r = GuestRef<SceneRecord>(record);
  const int32_t k = FieldElement(record, kTriggerTimeField, 0);
  if (condition < 0) {
    const uint32_t e = SceneWindowTime(GuestRef<ViewFrustum>(clock)->coursePosition, r->windowStart, cycle_length);
    return k <= int32_t(e) ? 1 : 0;
  }
  // Without a table there is nothing to test an id against, so the trigger counts as not reached.
  if (id_table == 0) return 0;
  const uint32_t t = SceneTriggerPoint(r->windowStart, k, cycle_length);
  return TestSceneIdCrossing(id_table, uint32_t(condition), float(int32_t(t))) == 1 ? 1 : 0;
}

// --- Definition -------------------------------------------------------------------

uint32_t ConstructTriggeredEffectEmitterDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  ConstructDerivedDefinition(definition, record, link, TriggeredEffectEmitterDefinitionClassTable());
  GuestRef<TriggeredEffectEmitterDefinition>(definition)->fired = 0;
  return definition;
}

// The activation is raised before any of the early returns, so an instance becomes active even
// while its trigger is still ahead.
void UpdateTriggeredEffectEmitterDefinition(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table) {
  RaiseInstanceActivation(definition, clock, cycle_length, id_table);
  auto d = GuestRef<TriggeredEffectEmitterDefinition>(definition);
  const uint32_t instance = d->base.link, record = d->base.record;
  // A cycle length of 0 would divide by zero in SceneWindowTime.
  if (instance == 0 || cycle_length <= 0) return;
  // `fired` makes the arming happen once until the definition is stopped. Records without a
  // trigger time are not armed from here and rely on the instance's starting state.
  if (RecordFieldCount(record, kTriggerTimeField) == 0 || d->fired != 0) return;
  if (SceneTriggerReached(record, TriggeredEmitter(instance)->triggerCondition, clock, cycle_length, id_table) == 0) return;
  StoreGuestWord(instance + kTriggeredArmed, 1, std::memory_order_release);
  d->fired = 1;
}

float TriggeredEffectEmitterValue(uint32_t, uint32_t, uint32_t) { return Load<float>(kSceneFarValue); }

// Disarms only what this definition armed: an emitter that was armed from its start and had no
// trigger fire keeps its state. Clearing `fired` lets the trigger work again at the next
// evaluation.
void StopTriggeredEffectEmitterDefinition(uint32_t definition) {
  auto d = GuestRef<TriggeredEffectEmitterDefinition>(definition);
  if (d->fired != 0 && d->base.link != 0) {
    StoreGuestWord(d->base.link + kTriggeredArmed, 0, std::memory_order_release);
    d->fired = 0;
  }
  LowerInstanceActivation(definition);
}

// --- Instance ---------------------------------------------------------------------

uint32_t ConstructTriggeredEffectEmitterInstance(uint32_t instance) {
  auto e = TriggeredEmitter(instance);
  e->base.classTable = TriggeredEffectEmitterInstanceClassTable();
  e->base.record = 0;
  e->base.activationCount = 0;
  e->posted = 0;
  e->triggerCondition = -1;
  e->armed = 1;
  e->entryNumber = -1;
  return instance;
}

void DestroyTriggeredEffectEmitterInstance(uint32_t instance) {
  TriggeredEmitter(instance)->base.classTable = TriggeredEffectEmitterInstanceClassTable();
}

// Copies what the updates need out of the record, so later changes to the record do not reach the
// emitter until it is initialised again.
void InitTriggeredEffectEmitterInstance(uint32_t instance, uint32_t record, uint32_t) {
  auto e = TriggeredEmitter(instance);
  auto r = GuestRef<SceneRecord>(record);
  e->base.record = record;
  e->triggerCondition = (r->fieldBits & kTriggerConditionField) != 0 ? FieldElement(record, kTriggerConditionField, 0) : -1;
  const int32_t selector = FieldElement(record, kEntrySelectorField, 0);
  // The selector is used only if the record has the field and the number lies inside the map;
  // otherwise -1 stands for no entry.
  e->entryNumber = (r->fieldBits & kEntrySelectorField) != 0 && selector >= 0 && selector < int32_t(kEmitterEntryCount)
                       ? Load<int32_t>(EmitterEntryMap + 4 * uint32_t(selector))
                       : -1;
  for (int i = 0; i < 3; ++i) e->position[i] = r->position[i];
  GuestStackFrame stack;
  const uint32_t v = stack.Allocate(16);
  GetRecordRotation(v, record);  // Z, Z, Z without a rotation field
  for (uint32_t i = 0; i < 3; ++i) e->angles[i] = Load<float>(v + 4 * i);
  // The description check refuses records with fewer than four.
  for (uint32_t i = 0; i < kTriggeredEmitterParameterCount; ++i) {
    e->parameters[i] = FieldElement(record, kTriggeredEmitterParameterField, int32_t(i));
  }
  // Comes last because arming depends on the condition read above and makes the filled instance
  // visible to the update.
  ArmTriggeredEmitter(instance);
}

// The copies made by Init stay as they are; only the count, the latch and the armed word start
// over.
void ResetTriggeredEffectEmitterInstance(uint32_t instance, uint32_t) { ArmTriggeredEmitter(instance); }

// With a condition of 3, an active emitter waits while armed is 0, posts at the first update after
// the definition arms it, and then returns early because `posted` is 1. Seeing the activation
// count at 0 clears the latch, so a later activation can post again.
void UpdateTriggeredEffectEmitterInstance(uint32_t instance, uint32_t environment, float) {
  auto e = TriggeredEmitter(instance);
  if (LoadActivationCount(instance) == 0) {
    e->posted = 0;
    return;
  }
  if (e->posted == 1 || LoadGuestWord(instance + kTriggeredArmed, std::memory_order_acquire) <= 0) return;
  e->posted = 1;
  if (environment != 0) CallGuest(rex::HostRoutineAddress<&PostEffectFromObjectA>(), instance + kTriggeredEffectBlockOffset);
  // Written once per posting and not at every update, so readers of the table find the entry for a
  // single stamp.
  if (e->entryNumber >= 0) {
    WriteStampedPosition(kStampedPositionTable, e->entryNumber, e->position[0], e->position[1], e->position[2]);
  }
}

void WriteTriggeredEmitterClassTables() {
  WriteClassTable(TriggeredEffectEmitterDefinitionClassTable(), kTriggeredDefinitionSlots);
  WriteClassTable(TriggeredEffectEmitterInstanceClassTable(), kTriggeredInstanceSlots);
}

void RegisterTriggeredEmitterRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kTriggeredDefinitionSlots);
  RegisterClassTable(builder, kTriggeredInstanceSlots);
  // This routine is in neither slot list, yet the instance's update calls it by its routine
  // address, so it needs an entry of its own.
  builder.Add(rex::HostRoutineAddress<&PostEffectFromObjectA>(), &rex::GuestAdapter<&PostEffectFromObjectA>);
}

}  // namespace game
