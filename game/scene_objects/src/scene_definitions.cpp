/*
 * Creates and drives the two halves of a scene object: definitions, made one per call from a
 * record, and instances, kept in one contiguous array per type code. A record's type picks the
 * class, and behaviour is then reached through guest class tables. The instance table owns an id
 * table and one head per code, and each head points to its array. The expected order is to write
 * the class tables, init the instance table, create instances, update or reset them, release them,
 * and finally destroy the table.
 */
#include "game/scene_objects/scene_definitions.h"

#include <algorithm>

#include "game/game_flow/game_flow.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/crossfade_models.h"
#include "game/scene_objects/effect_emitters.h"
#include "game/scene_objects/flash_fields.h"
#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/part_groups.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/scene_objects/scene_movie.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/math/math_data.h"
#include "game/support/class_table.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Definition(uint32_t d) { return GuestRef<SceneDefinition>(d); }
auto Instance(uint32_t i) { return GuestRef<SceneInstance>(i); }
auto Head(uint32_t h) { return GuestRef<InstanceArrayHead>(h); }
auto Table(uint32_t t) { return GuestRef<SceneInstanceTable>(t); }
auto Directory(uint32_t d) { return GuestRef<SceneRecordDirectory>(d); }

// Entry order is the slot order of the guest class table and must agree with the
// kDefinition...Slot constants that the CallDefinition... wrappers index with. Derived classes
// share those wrappers, so their tables need the same layout.
constexpr ClassSlot kDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateBaseDefinition>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&StopBaseDefinition>()};
// There is no reset slot here, which is why resetting goes through InstanceClass at compile time
// while update, init and release are virtual calls.
constexpr ClassSlot kInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdateBaseInstance>(), MakeClassSlot<&InitBaseInstance>(), MakeClassSlot<&ReleaseBaseInstance>()};

// The definition classes by type code: object size and constructor. Types
// whose classes are not built yet make base definitions.
struct DefinitionClass {
  // Size of the guest allocation; it has to cover everything the paired constructor writes.
  uint32_t bytes;
  // Returns the address that CreateSceneDefinition hands on to its caller.
  uint32_t (*construct)(uint32_t definition, uint32_t record, uint32_t link);
};
constexpr DefinitionClass kBaseDefinitionClass = {sizeof(SceneDefinition), &ConstructSceneDefinition};
// Chooses size and constructor together so that they cannot drift apart. An unlisted code, such as
// 3, falls to the base class, whose routines do nothing visible, so an unknown record is harmless
// to update or draw.
DefinitionClass DefinitionClassOf(uint16_t code) {
  switch (code) {
    case 0: return {sizeof(StaticModelDefinition), &ConstructStaticModelDefinition};
    case 1: return {sizeof(BillboardDefinition), &ConstructBillboardDefinition};
    case 2: return {sizeof(YawFacingModelDefinition), &ConstructYawFacingModelDefinition};
    case 5: return {sizeof(FlipbookModelDefinition), &ConstructFlipbookModelDefinition};
    case 6: return {sizeof(AnimatedModelDefinition), &ConstructAnimatedModelDefinition};
    case 7: return {sizeof(PositionReporterDefinition), &ConstructPositionReporterDefinition};
    case 9: return {sizeof(CabinWheelDefinition), &ConstructCabinWheelDefinition};
    case 10: return {sizeof(PathModelDefinition), &ConstructPathModelDefinition};
    case 16: return {sizeof(SpinningPropDefinition), &ConstructSpinningPropDefinition};
    case 17: return {sizeof(PartGroupDefinition), &ConstructPartGroupDefinition};
    case 18: return {sizeof(FlashFieldDefinition), &ConstructFlashFieldDefinition};
    case 19: return {sizeof(FadingBillboardDefinition), &ConstructFadingBillboardDefinition};
    case 21: return {sizeof(RotorModelDefinition), &ConstructRotorModelDefinition};
    case 23: return {sizeof(CrossfadeModelDefinition), &ConstructCrossfadeModelDefinition};
    case 32: return {sizeof(EffectPointDefinition), &ConstructEffectPointDefinition};
    case 33: return {sizeof(TriggeredEffectEmitterDefinition), &ConstructTriggeredEffectEmitterDefinition};
    case 34: return {sizeof(TriggeredFlipbookDefinition), &ConstructTriggeredFlipbookDefinition};
    case 35: return {sizeof(DirectedEffectEmitterDefinition), &ConstructDirectedEffectEmitterDefinition};
    case 36: return {sizeof(MovieTriggerDefinition), &ConstructMovieTriggerDefinition};
    default: return kBaseDefinitionClass;
  }
}

// The instance class of a code: size, constructor, destructor and reset.
template <uint16_t Code> struct InstanceClass {
  // The size is also the array stride, so it must be that of the class which Construct builds. A
  // code without a specialisation compiles silently with this base version, and its instances then
  // get only base behaviour.
  static constexpr uint32_t kBytes = sizeof(SceneInstance);
  static void Construct(uint32_t instance) { ConstructSceneInstance(instance); }
  static void Destroy(uint32_t instance) { DestroySceneInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetSceneInstance(instance, environment); }
};

// Each specialisation replaces the whole primary template, so all four members have to be given
// again; nothing is inherited from the base version.
template <> struct InstanceClass<6> {
  static constexpr uint32_t kBytes = sizeof(AnimatedModelInstance);
  static void Construct(uint32_t instance) { ConstructAnimatedModelInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyAnimatedModelInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetAnimatedModelInstance(instance, environment); }
};
template <> struct InstanceClass<9> {
  static constexpr uint32_t kBytes = sizeof(CabinWheelInstance);
  static void Construct(uint32_t instance) { ConstructCabinWheelInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyCabinWheelInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetCabinWheelInstance(instance, environment); }
};
template <> struct InstanceClass<17> {
  static constexpr uint32_t kBytes = sizeof(PartGroupInstance);
  static void Construct(uint32_t instance) { ConstructPartGroupInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyPartGroupInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetPartGroupInstance(instance, environment); }
};
template <> struct InstanceClass<21> {
  static constexpr uint32_t kBytes = sizeof(RotorModelInstance);
  static void Construct(uint32_t instance) { ConstructRotorModelInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyRotorModelInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetRotorModelInstance(instance, environment); }
};
template <> struct InstanceClass<7> {
  static constexpr uint32_t kBytes = sizeof(PositionReporterInstance);
  static void Construct(uint32_t instance) { ConstructPositionReporterInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyPositionReporterInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetPositionReporterInstance(instance, environment); }
};

template <> struct InstanceClass<10> {
  static constexpr uint32_t kBytes = sizeof(PathModelInstance);
  static void Construct(uint32_t instance) { ConstructPathModelInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyPathModelInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetPathModelInstance(instance, environment); }
};

template <> struct InstanceClass<16> {
  static constexpr uint32_t kBytes = sizeof(SpinningPropInstance);
  static void Construct(uint32_t instance) { ConstructSpinningPropInstance(instance); }
  static void Destroy(uint32_t instance) { DestroySpinningPropInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetSpinningPropInstance(instance, environment); }
};

template <> struct InstanceClass<18> {
  static constexpr uint32_t kBytes = sizeof(FlashFieldInstance);
  static void Construct(uint32_t instance) { ConstructFlashFieldInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyFlashFieldInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetFlashFieldInstance(instance, environment); }
};

// Types 32 and 35 reset by clearing the activation count (word 8).
template <> struct InstanceClass<32> {
  static constexpr uint32_t kBytes = sizeof(EffectPointInstance);
  static void Construct(uint32_t instance) { ConstructEffectPointInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyEffectPointInstance(instance); }
  static void Reset(uint32_t instance, uint32_t) { ClearObjectWord8(instance); }
};

template <> struct InstanceClass<33> {
  static constexpr uint32_t kBytes = sizeof(TriggeredEffectEmitterInstance);
  static void Construct(uint32_t instance) { ConstructTriggeredEffectEmitterInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyTriggeredEffectEmitterInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetTriggeredEffectEmitterInstance(instance, environment); }
};
template <> struct InstanceClass<35> {
  static constexpr uint32_t kBytes = sizeof(DirectedEffectEmitterInstance);
  static void Construct(uint32_t instance) { ConstructDirectedEffectEmitterInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyDirectedEffectEmitterInstance(instance); }
  static void Reset(uint32_t instance, uint32_t) { ClearObjectWord8(instance); }
};

template <> struct InstanceClass<5> {
  static constexpr uint32_t kBytes = sizeof(FlipbookModelInstance);
  static void Construct(uint32_t instance) { ConstructFlipbookModelInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyFlipbookModelInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetFlipbookModelInstance(instance, environment); }
};

template <> struct InstanceClass<34> {
  static constexpr uint32_t kBytes = sizeof(TriggeredFlipbookInstance);
  static void Construct(uint32_t instance) { ConstructTriggeredFlipbookInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyTriggeredFlipbookInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetTriggeredFlipbookInstance(instance, environment); }
};

template <> struct InstanceClass<36> {
  static constexpr uint32_t kBytes = sizeof(MovieTriggerInstance);
  static void Construct(uint32_t instance) { ConstructMovieTriggerInstance(instance); }
  static void Destroy(uint32_t instance) { DestroyMovieTriggerInstance(instance); }
  static void Reset(uint32_t instance, uint32_t environment) { ResetMovieTriggerInstance(instance, environment); }
};

// The record table holds guest addresses, one word per record, so this takes two loads: the
// address first, then the type. The index must lie below the directory's count.
uint16_t RecordType(uint32_t directory, int32_t i) {
  return GuestRef<SceneRecord>(Load<uint32_t>(Directory(directory)->recordTable + 4 * uint32_t(i)))->type;
}

// Runs `fn` with the head and the code's per-code routines for every code
// of `order`.
template <typename Fn, std::size_t... I>
void ForCodes(const std::array<uint16_t, 14>& order, Fn&& fn, std::index_sequence<I...>) {
  for (uint16_t code : order) {
    ((code == kInstanceTableCodes[I] ? fn(std::integral_constant<uint16_t, kInstanceTableCodes[I]>{}, I) : void()),
     ...);
  }
}
template <typename Fn> void ForCodes(const std::array<uint16_t, 14>& order, Fn&& fn) {
  ForCodes(order, std::forward<Fn>(fn), std::make_index_sequence<14>());
}

}  // namespace

// --- Definitions ------------------------------------------------------------------

uint32_t SceneDefinitionClassTable() {
  // Allocated once, on first use, so the address stays the same for all definitions. The slots are
  // filled only by WriteSceneDefinitionClassTables, so objects may store this address earlier but
  // must not be called through it before then.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructSceneDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  auto d = Definition(definition);
  d->classTable = SceneDefinitionClassTable();
  d->evaluationCount = -1;
  d->record = record;
  d->link = link;
  return definition;
}

// The base constructor runs first because it stores the base class table; the derived table then
// replaces it. In the opposite order the object would keep the base routines.
uint32_t ConstructDerivedDefinition(uint32_t definition, uint32_t record, uint32_t link, uint32_t class_table) {
  ConstructSceneDefinition(definition, record, link);
  Definition(definition)->classTable = class_table;
  return definition;
}

// The record must be valid, since its type is read before anything else. Returns 0 when the
// allocation fails, in which case no constructor runs.
uint32_t CreateSceneDefinition(uint32_t record, uint32_t link) {
  const DefinitionClass c = DefinitionClassOf(GuestRef<SceneRecord>(record)->type);
  const uint32_t definition = AllocateForRecords(c.bytes, false, "a scene definition");
  if (definition == 0) return 0;
  return c.construct(definition, record, link);
}

void UpdateBaseDefinition(uint32_t, uint32_t, int32_t, uint32_t) {}
// Z: a base definition is always listed (and draws nothing).
float BaseDefinitionValue(uint32_t, uint32_t, uint32_t) { return Load<float>(kImageZero); }
uint32_t DeleteSceneDefinition(uint32_t definition, uint32_t flags) {
  // Puts the base table back before the memory goes, as a C++ destructor does when it reaches the
  // base class, so derived routines are no longer reachable through the object.
  Definition(definition)->classTable = SceneDefinitionClassTable();
  // Only bit 0 asks for the memory to be freed. The address is returned either way and must not be
  // used as an object after a freeing call.
  if ((flags & 1) != 0) console::OperatorDelete(definition);
  return definition;
}
// Hands the draw value back unchanged, so whatever is threaded through successive draw calls
// passes a base definition untouched.
uint32_t PassThroughMethod(uint32_t, uint32_t draw_value, uint32_t, uint32_t) { return draw_value; }
void StopBaseDefinition(uint32_t) {}

void CallDefinitionUpdate(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table) {
  CallGuest(VirtualRoutine(definition, kDefinitionUpdateSlot), definition, clock, cycle_length, id_table);
}
float CallDefinitionValue(uint32_t definition, uint32_t context_member, uint32_t clock) {
  return CallGuest<float>(VirtualRoutine(definition, kDefinitionValueSlot), definition, context_member, clock);
}
// Passes flag 1, so the routine is asked to free the object as well as destroy it; the definition
// address is dead afterwards.
void CallDefinitionDelete(uint32_t definition) {
  CallGuest(VirtualRoutine(definition, kDefinitionDeleteSlot), definition, 1u);
}
uint32_t CallDefinitionDraw(uint32_t definition, uint32_t draw_value, uint32_t word_a, uint32_t word_b) {
  return CallGuest<uint32_t>(VirtualRoutine(definition, kDefinitionDrawSlot), definition, draw_value, word_a, word_b);
}
void CallDefinitionStop(uint32_t definition) { CallGuest(VirtualRoutine(definition, kDefinitionStopSlot), definition); }

// --- Instances ----------------------------------------------------------------------

uint32_t SceneInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// The record stays 0 until the init slot is called, so a constructed instance is not yet tied to
// any record.
uint32_t ConstructSceneInstance(uint32_t instance) {
  auto i = Instance(instance);
  i->classTable = SceneInstanceClassTable();
  i->record = 0;
  i->activationCount = 0;
  return instance;
}
void DestroySceneInstance(uint32_t instance) { Instance(instance)->classTable = SceneInstanceClassTable(); }
void ResetSceneInstance(uint32_t instance, uint32_t) { Instance(instance)->activationCount = 0; }
void UpdateBaseInstance(uint32_t, uint32_t, float) {}
// The base version only remembers the record. It does not touch the activation count, which the
// constructor has already set to 0.
void InitBaseInstance(uint32_t instance, uint32_t record, uint32_t) { Instance(instance)->record = record; }
void ReleaseBaseInstance(uint32_t, uint32_t) {}

// --- Instance table -----------------------------------------------------------------

uint32_t GetInstanceArrayHead(uint32_t table, uint16_t code) {
  for (uint32_t i = 0; i < kInstanceTableCodes.size(); ++i) {
    if (kInstanceTableCodes[i] == code) return Table(table)->heads[i];
  }
  return 0;
}

uint32_t InitSceneInstanceTable(uint32_t table) {
  auto t = Table(table);
  t->idTable = AllocateForRecords(sizeof(SceneIdTable), true, "the scene id table");
  for (uint16_t code : kInstanceCreationOrder) {
    // Heads are allocated in creation order but stored by their place in kInstanceTableCodes. Each
    // creation code must therefore occur in that list; for a missing one std::find would return
    // the end and the store would land past the expected heads.
    const auto at = std::find(kInstanceTableCodes.begin(), kInstanceTableCodes.end(), code) - kInstanceTableCodes.begin();
    const uint32_t head = AllocateForRecords(sizeof(InstanceArrayHead), true, "an instance array head");
    // A failed allocation leaves 0 here, and the create, reset, update and release passes skip
    // such a head.
    t->heads[uint32_t(at)] = head;
  }
  return table;
}

// Frees the heads and the id table but not the arrays the heads point to. ReleaseSceneInstances
// has to run first, or those arrays can no longer be reached.
void DestroySceneInstanceTable(uint32_t table) {
  auto t = Table(table);
  for (uint32_t i = 0; i < kInstanceTableCodes.size(); ++i) FreeIfSet(t->heads[i]);
  FreeIfSet(t->idTable);
}

uint32_t GetSceneIdTable(uint32_t table) { return Table(table)->idTable; }

// Without an id table the request is dropped silently.
void EnlistSceneIdInTable(uint32_t table, int32_t id, uint32_t flag) {
  if (const uint32_t ids = GetSceneIdTable(table); ids != 0) SetSceneIdFlag(ids, id, flag);
}

template <uint16_t Code>
void CreateSceneInstanceArray(uint32_t head, uint32_t directory, uint16_t code, uint32_t environment) {
  using C = InstanceClass<Code>;
  auto h = Head(head);
  // The head is emptied before any early return, so a directory with no matching records leaves a
  // valid empty head. An array still held here would be lost, so release it before creating again.
  h->count = 0;
  h->array = 0;
  const int32_t n = Directory(directory)->count;
  if (n <= 0) return;
  int32_t count = 0;
  // A first pass counts the matches so that all instances fit in one allocation.
  for (int32_t i = 0; i < n; ++i) count += RecordType(directory, i) == code ? 1 : 0;
  if (count == 0) return;
  // One array with its element count in the word before the first element.
  const uint32_t block = AllocateForRecords(4 + uint64_t(count) * C::kBytes, false, "an instance array");
  if (block == 0) return;
  Store<uint32_t>(block, uint32_t(count));
  const uint32_t array = block + 4;
  // Every element is constructed before the first init call, since that call is made through the
  // class table the constructor stores.
  for (int32_t k = 0; k < count; ++k) C::Construct(array + uint32_t(k) * C::kBytes);
  // The head is complete before the init routines run, so code reached from them can already find
  // the array.
  h->count = count;
  h->array = array;
  const uint32_t links = Directory(directory)->linkTable;
  uint32_t k = 0;
  // Here i walks the records and k the instances, and the link table is indexed by record. If
  // records 0 and 2 match, link slots 0 and 2 receive instances 0 and 1, and slot 1 is left as it
  // was.
  for (int32_t i = 0; i < n; ++i) {
    if (RecordType(directory, i) != code) continue;
    const uint32_t instance = array + k * C::kBytes;
    const uint32_t record = Load<uint32_t>(Directory(directory)->recordTable + 4 * uint32_t(i));
    CallGuest(VirtualRoutine(instance, kInstanceInitSlot), instance, record, environment);
    if (links != 0) Store<uint32_t>(links + 4 * uint32_t(i), instance);
    ++k;
  }
}

template <uint16_t Code> void UpdateSceneInstanceArray(uint32_t head, uint32_t environment, float time_step) {
  auto h = Head(head);
  const int32_t count = h->count;
  // The array must be tested as well as the count, because releasing clears only the array and
  // leaves the old count behind.
  if (count <= 0 || h->array == 0) return;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t instance = h->array + uint32_t(k) * InstanceClass<Code>::kBytes;
    CallGuest(VirtualRoutine(instance, kInstanceUpdateSlot), instance, environment, time_step);
  }
}

template <uint16_t Code> void ResetSceneInstanceArray(uint32_t head, uint32_t environment) {
  auto h = Head(head);
  const int32_t count = h->count;
  if (count <= 0 || h->array == 0) return;
  for (int32_t k = 0; k < count; ++k) {
    // Calls the code's own reset directly; the array must therefore hold the class that Code
    // stands for, as CreateSceneInstanceArray built it.
    InstanceClass<Code>::Reset(h->array + uint32_t(k) * InstanceClass<Code>::kBytes, environment);
  }
}

// Tears down in two passes. All release routines run first, in array order, while every instance
// still has its own class table; only then are the objects destroyed, last to first.
template <uint16_t Code> void ReleaseSceneInstanceArray(uint32_t head, uint32_t environment) {
  using C = InstanceClass<Code>;
  auto h = Head(head);
  const uint32_t array = h->array;
  if (array == 0) return;
  const int32_t count = h->count;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t instance = array + uint32_t(k) * C::kBytes;
    CallGuest(VirtualRoutine(instance, kInstanceReleaseSlot), instance, environment);
  }
  // The destructor count comes from the word stored before the first element, not from the head.
  // With three instances this visits 2, 1, 0.
  for (int32_t k = int32_t(Load<uint32_t>(array - 4)) - 1; k >= 0; --k) C::Destroy(array + uint32_t(k) * C::kBytes);
  // The allocation began at the count word, so that address is the one to free.
  console::OperatorDeleteArray(array - 4);
  // Marks the head as empty, which makes a second release do nothing.
  h->array = 0;
}

// The id table is initialised before any init routine runs, so an id enlisted from one of them
// meets a prepared table. Keep this step ahead of the arrays.
void CreateSceneInstances(uint32_t table, uint32_t directory, int32_t cycle_length, uint32_t environment) {
  if (const uint32_t ids = GetSceneIdTable(table); ids != 0) InitSceneIdTable(ids, cycle_length);
  ForCodes(kInstanceCreationOrder, [&](auto code, std::size_t i) {
    const uint32_t head = Table(table)->heads[i];
    if (head != 0) CreateSceneInstanceArray<decltype(code)::value>(head, directory, code, environment);
  });
}

// Keeps the arrays and their records and only resets state, so no init or release routine is
// called.
void ResetSceneInstances(uint32_t table, uint32_t environment) {
  if (const uint32_t ids = GetSceneIdTable(table); ids != 0) ResetSceneIdTable(ids);
  ForCodes(kInstanceUpdateOrder, [&](auto code, std::size_t i) {
    const uint32_t head = Table(table)->heads[i];
    if (head != 0) ResetSceneInstanceArray<decltype(code)::value>(head, environment);
  });
}

// The id table takes in the status block first, so every instance updated in this pass sees the
// ids in their new state.
void UpdateSceneInstances(uint32_t table, uint32_t environment, uint32_t status_block, float time_step) {
  if (const uint32_t ids = GetSceneIdTable(table); ids != 0) UpdateSceneIdTable(ids, status_block);
  ForCodes(kInstanceUpdateOrder, [&](auto code, std::size_t i) {
    const uint32_t head = Table(table)->heads[i];
    if (head != 0) UpdateSceneInstanceArray<decltype(code)::value>(head, environment, time_step);
  });
}

// The heads and the id table survive this call, so CreateSceneInstances can fill the same table
// again.
void ReleaseSceneInstances(uint32_t table, uint32_t environment) {
  ForCodes(kInstanceReleaseOrder, [&](auto code, std::size_t i) {
    const uint32_t head = Table(table)->heads[i];
    if (head != 0) ReleaseSceneInstanceArray<decltype(code)::value>(head, environment);
  });
}

// Must run before the first virtual call on a base definition or instance, since those calls read
// their routine from these tables.
void WriteSceneDefinitionClassTables() {
  WriteClassTable(SceneDefinitionClassTable(), kDefinitionSlots);
  WriteClassTable(SceneInstanceClassTable(), kInstanceSlots);
}

// Uses the same slot arrays as the table writer, so a routine added to an array is both registered
// and written.
void RegisterSceneDefinitionRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kDefinitionSlots);
  RegisterClassTable(builder, kInstanceSlots);
}

}  // namespace game
