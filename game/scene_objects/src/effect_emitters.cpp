/*
 * Posts particle effects from two kinds of scene object: type 35, with angles and parameters, and
 * type 32, a bare point. The definitions' update and stop slots raise and lower the activation of
 * their instance, and the instance's update posts its effect block while the activation is not 0.
 * Init has to run before that, since it fills the block from the scene record. The point kind also
 * passes the place of its last emission on to the stamped position table.
 */
#include "game/scene_objects/effect_emitters.h"

#include "game/math/math_data.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/ui_script/native_functions.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Emitter(uint32_t instance) { return GuestRef<DirectedEffectEmitterInstance>(instance); }
auto Point(uint32_t instance) { return GuestRef<EffectPointInstance>(instance); }
// The posts take the guest address of an effect block, so these offsets are added to the
// instance's address to form the argument.
constexpr uint32_t kEmitterBlock = offsetof(DirectedEffectEmitterInstance, block);
constexpr uint32_t kPointBlock = offsetof(EffectPointInstance, block);

// Value: the zero constant, through its given address.
constexpr ClassSlot kZeroValueSlot = {[] { return kGetZeroFloatAddress; }, &rex::GuestAdapter<&GetZeroFloat>};

constexpr ClassSlot kEmitterDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kEmitterInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdateDirectedEffectEmitterInstance>(), MakeClassSlot<&InitDirectedEffectEmitterInstance>(),
    MakeClassSlot<&ReleaseDirectedEffectEmitterInstance>()};
// Differs from the type 35 list in the update slot, which has its own forwarding routine, and in
// the value slot, which gives zero instead of the base value.
constexpr ClassSlot kPointDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateEffectPointDefinition>(), kZeroValueSlot,
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kPointInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateEffectPointInstance>(),
                                                               MakeClassSlot<&InitEffectPointInstance>(),
                                                               MakeClassSlot<&ReleaseEffectPointInstance>()};

}  // namespace

// Allocated at the first call, with the same address returned from then on. The slots are filled
// separately by WriteEffectEmitterClassTables, which must run before anything is called through
// the table.
uint32_t DirectedEffectEmitterDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t DirectedEffectEmitterInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}
uint32_t EffectPointDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t EffectPointInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// --- Type 35 ------------------------------------------------------------------------

uint32_t ConstructDirectedEffectEmitterDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, DirectedEffectEmitterDefinitionClassTable());
}

// Sets the header and the flags only; position, angles and parameters wait for Init.
uint32_t ConstructDirectedEffectEmitterInstance(uint32_t instance) {
  auto e = Emitter(instance);
  e->base.classTable = DirectedEffectEmitterInstanceClassTable();
  e->base.record = 0;
  e->base.activationCount = 0;
  e->initialised = 0;
  e->spare = 0;
  return instance;
}

void DestroyDirectedEffectEmitterInstance(uint32_t instance) {
  Emitter(instance)->base.classTable = DirectedEffectEmitterInstanceClassTable();
}

// Copies all that the effect takes from the record into the block, so the update can post without
// reading the record again. A change to the record reaches the block only through another Init.
void InitDirectedEffectEmitterInstance(uint32_t instance, uint32_t record, uint32_t) {
  auto e = Emitter(instance);
  auto r = GuestRef<SceneRecord>(record);
  e->spare = 0;
  if (e->initialised == 0) e->initialised = 1;
  e->base.record = record;
  for (int i = 0; i < 3; ++i) e->block.position[i] = r->position[i];
  GuestStackFrame stack;
  const uint32_t v = stack.Allocate(16);
  GetRecordRotation(v, record);  // Z, Z, Z without a rotation field
  for (uint32_t i = 0; i < 3; ++i) e->block.angles[i] = Load<float>(v + 4 * i);
  // The description check refuses records with fewer than seven.
  for (int32_t i = 0; i < kEmitterParameterCount; ++i) {
    // Element 0 is the speed and the others move down by one place: element 1 goes to params[0],
    // element 3 to params[2]. An element that is not found counts as 0.
    const uint32_t at = FindRecordField(record, kEmitterParameterField, i);
    const int32_t word = at != 0 ? Load<int32_t>(at) : 0;
    if (i == 0) e->block.speed = word;
    else e->block.params[i - 1] = word;
  }
}

// Hands the block to the post on each update while active. The time step is neither used nor
// passed on, so nothing here spaces the posts out in time.
void UpdateDirectedEffectEmitterInstance(uint32_t instance, uint32_t environment, float) {
  if (LoadActivationCount(instance) == 0) {
    Emitter(instance)->spare = 0;
    return;
  }
  // Without an environment nothing is posted, however high the activation count.
  if (environment == 0) return;
  // The call is made by address through the function table, so RegisterEffectEmitterRoutines must
  // have added the routine beforehand.
  CallGuest(rex::HostRoutineAddress<&PostEffectFromObjectC>(), instance + kEmitterBlock);
}

// Lets go of the record without freeing it. The class table stays in place, so Init can give the
// instance another record.
void ReleaseDirectedEffectEmitterInstance(uint32_t instance, uint32_t) {
  auto e = Emitter(instance);
  if (e->initialised != 0) e->initialised = 0;
  e->base.record = 0;
}

// --- Type 32 ------------------------------------------------------------------------

uint32_t ConstructEffectPointDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, EffectPointDefinitionClassTable());
}

// Adds nothing to RaiseInstanceActivation; a change to how this type is activated can be made here
// without touching the other types that use that routine.
void UpdateEffectPointDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table) {
  RaiseInstanceActivation(definition, view, cycle_length, id_table);
}

uint32_t ConstructEffectPointInstance(uint32_t instance) {
  auto p = Point(instance);
  p->base.classTable = EffectPointInstanceClassTable();
  p->base.record = 0;
  p->base.activationCount = 0;
  p->inUse = 0;
  p->secondFlag = 0;
  return instance;
}

void DestroyEffectPointInstance(uint32_t instance) { Point(instance)->base.classTable = EffectPointInstanceClassTable(); }

// Only the position comes from the record; unlike type 35, this type reads no rotation and no
// parameters.
void InitEffectPointInstance(uint32_t instance, uint32_t record, uint32_t) {
  auto p = Point(instance);
  auto r = GuestRef<SceneRecord>(record);
  p->base.record = record;
  p->secondFlag = 0;
  if (p->inUse == 0) p->inUse = 1;
  for (int i = 0; i < 3; ++i) p->block.position[i] = r->position[i];
}

void UpdateEffectPointInstance(uint32_t instance, uint32_t environment, float) {
  auto p = Point(instance);
  // Each inactive update clears secondFlag again, just as type 35 does with its spare word.
  if (LoadActivationCount(instance) == 0) {
    p->secondFlag = 0;
    return;
  }
  if (environment == 0) return;
  CallGuest(rex::HostRoutineAddress<&PostEffectFromObjectB>(), instance + kPointBlock);
  // Tested after the post, so whatever the post leaves in the block is seen within the same
  // update. The entry number is a constant, so all effect points share one stamped entry and a
  // reader cannot tell from it which point wrote.
  if (p->block.emitted != 0) {
    WriteStampedPosition(kStampedPositionTable, kEffectPointStampedEntry, p->block.lastEmission[0],
                         p->block.lastEmission[1], p->block.lastEmission[2]);
  }
}

void ReleaseEffectPointInstance(uint32_t instance, uint32_t) {
  auto p = Point(instance);
  if (p->inUse != 0) p->inUse = 0;
  p->base.record = 0;
}

// Each table must be paired with its own list: definition and instance tables are allocated with
// different slot counts.
void WriteEffectEmitterClassTables() {
  WriteClassTable(DirectedEffectEmitterDefinitionClassTable(), kEmitterDefinitionSlots);
  WriteClassTable(DirectedEffectEmitterInstanceClassTable(), kEmitterInstanceSlots);
  WriteClassTable(EffectPointDefinitionClassTable(), kPointDefinitionSlots);
  WriteClassTable(EffectPointInstanceClassTable(), kPointInstanceSlots);
}

// Uses the same slot lists as WriteEffectEmitterClassTables, so the routines placed in the class
// tables are also the ones registered. A new slot routine put in a list is covered by both.
void RegisterEffectEmitterRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kEmitterDefinitionSlots);
  RegisterClassTable(builder, kEmitterInstanceSlots);
  RegisterClassTable(builder, kPointDefinitionSlots);
  RegisterClassTable(builder, kPointInstanceSlots);
  // The posts go through the table, as the model draws do.
  builder.Add(rex::HostRoutineAddress<&PostEffectFromObjectB>(), &rex::GuestAdapter<&PostEffectFromObjectB>);
  builder.Add(rex::HostRoutineAddress<&PostEffectFromObjectC>(), &rex::GuestAdapter<&PostEffectFromObjectC>);
}

}  // namespace game
