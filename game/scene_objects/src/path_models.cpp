/*
 * Draws a scene model where its path follower currently stands. Init adds a follower to the
 * environment's set and keeps its slot number; an update reads that slot's orientation and
 * position and makes a matrix of them. The matrix goes into whichever of two buffers is not
 * published, and its index is stored last, so the draw works from a finished matrix. The
 * definition half ranks and draws the model and holds the instance through its link, while the
 * instance half does the moving. Both halves are dispatched through class tables in guest memory,
 * which have to be filled before objects that point at them are used.
 */
#include "game/scene_objects/path_models.h"

#include <atomic>

#include "game/math/math_data.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto PathModel(uint32_t instance) { return GuestRef<PathModelInstance>(instance); }
// A byte offset instead of a member access, because this word is loaded and stored through its
// guest address with an explicit memory order.
constexpr uint32_t kPathModelPublished = offsetof(PathModelInstance, publishedIndex);
constexpr uint32_t kPathModelMatrices = offsetof(PathModelInstance, matrices);

// A null environment and an environment without a set both come out as 0, so callers need a single
// test.
uint32_t PathModelFollowerSet(uint32_t environment) {
  return environment != 0 ? uint32_t(GuestRef<SceneEnvironment>(environment)->pathFollowers) : 0;
}

// A record whose follower the set refused (a kind above 4) moves nothing.
void SayNoPathModelFollower(uint32_t record) {
  // The flag is shared by all instances: the first refused record is named in the log and later
  // ones pass in silence.
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) {
      log->warn("[scene] type 10 record at {:#010x}: its path follower was refused; it is not drawn", record);
    }
  }
}

// The position in the array is the slot number, so the order is fixed and matches the other
// definition tables: update, priority, delete, draw, stop.
constexpr ClassSlot kPathModelDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&PathModelPriority>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawPathModel>(),
    MakeClassSlot<&LowerInstanceActivation>()};
// Instance tables have their own order: update, init, release.
constexpr ClassSlot kPathModelInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdatePathModelInstance>(),
                                                          MakeClassSlot<&InitPathModelInstance>(),
                                                          MakeClassSlot<&ReleaseBaseInstance>()};

}  // namespace

uint32_t PathModelDefinitionClassTable() {
  // The static local allocates on the first call and gives the same address afterwards, so objects
  // may store it. The block holds 4 bytes for a slot.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t PathModelInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

void WritePathModelClassTables() {
  WriteClassTable(PathModelDefinitionClassTable(), kPathModelDefinitionSlots);
  WriteClassTable(PathModelInstanceClassTable(), kPathModelInstanceSlots);
}

void RegisterPathModelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kPathModelDefinitionSlots);
  RegisterClassTable(builder, kPathModelInstanceSlots);
}

// Address of node record n by plain index arithmetic; n must lie inside the table and models must
// not be null.
uint32_t GetResourceFieldA(uint32_t models, uint32_t n) {
  return GuestRef<NodeTableHeader>(models)->nodes + uint32_t(sizeof(SceneNodeRecord)) * n;
}

uint32_t ConstructPathModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, PathModelDefinitionClassTable());
}

uint32_t ConstructPathModelInstance(uint32_t instance) {
  auto p = PathModel(instance);
  p->base.classTable = PathModelInstanceClassTable();
  p->base.record = 0;
  p->base.activationCount = 0;
  // In both words -1 means none: draw skips an instance without a published matrix, and update
  // skips one without a follower.
  p->publishedIndex = -1;
  p->follower = -1;
  return instance;
}

void DestroyPathModelInstance(uint32_t instance) { PathModel(instance)->base.classTable = PathModelInstanceClassTable(); }

void InitPathModelInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  auto p = PathModel(instance);
  auto r = GuestRef<SceneRecord>(record);
  p->base.record = record;
  // The description check refuses a type 10 record without its kind field.
  const uint32_t kind_at = FindRecordField(record, kFollowerKindField, 0);
  // A record without the kind field counts as kind 0.
  int32_t kind = kind_at != 0 ? Load<int32_t>(kind_at) : 0;
  const float zero = Load<float>(kImageZero);
  for (int i = 0; i < 3; ++i) p->startPosition[i] = r->position[i];
  // The angles are read through a 16-byte guest scratch block that lives as long as the stack
  // frame in this branch, so they are copied out before it closes.
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    GuestStackFrame stack;
    const uint32_t v = stack.Allocate(16);
    GetRecordRotation(v, record);
    for (uint32_t i = 0; i < 3; ++i) p->startAngles[i] = Load<float>(v + 4 * i);
  } else {
    for (auto& a : p->startAngles) a = zero;
  }
  // Negative kinds become 0 here, which leaves only kinds that are too large for the set to
  // refuse.
  if (kind < 0) kind = 0;
  p->followerKind = kind;
  const uint32_t set = PathModelFollowerSet(environment);
  // A new follower at the record's position, turned by the second angle only.
  const int32_t follower = set != 0 ? AddFollowerSlot(set, kind, p->startPosition[0], p->startPosition[1],
                                                      p->startPosition[2], zero, p->startAngles[1], zero)
                                    : -1;
  // Stored even when it is -1, since update and reset test this field before they touch the set.
  p->follower = follower;
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  // Hides a matrix left from an earlier use of the instance until the next update publishes a new
  // one.
  StoreGuestWord(instance + kPathModelPublished, -1, std::memory_order_release);
  if (follower >= 0) {
    RefreshFollowerSlot(set, follower);
  } else {
    SayNoPathModelFollower(record);
  }
}

// Keeps the record and the follower slot from init and refreshes that slot; adding a follower here
// would take a second slot for the same instance.
void ResetPathModelInstance(uint32_t instance, uint32_t environment) {
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  StoreGuestWord(instance + kPathModelPublished, -1, std::memory_order_release);
  const int32_t follower = PathModel(instance)->follower;
  if (const uint32_t set = PathModelFollowerSet(environment); set != 0 && follower >= 0) RefreshFollowerSlot(set, follower);
}

// The time step goes unused, because this only reads where the follower is and does not advance
// it.
void UpdatePathModelInstance(uint32_t instance, uint32_t environment, float) {
  if (LoadActivationCount(instance) == 0 || environment == 0) return;
  auto p = PathModel(instance);
  const int32_t follower = p->follower;
  const uint32_t set = PathModelFollowerSet(environment);
  if (follower < 0 || set == 0) return;
  GuestStackFrame stack;
  const uint32_t orientation = stack.Allocate(sizeof(Matrix4x4)), position = stack.Allocate(16);
  // Either query can answer -1. The update then stops before the index is touched, so the last
  // published matrix, if there is one, stays on show.
  if (GetFollowerSlotMatrix(set, orientation, follower) == -1 || GetFollowerSlotPosition(set, position, follower) == -1) {
    SayNoPathModelFollower(p->base.record);
    return;
  }
  const int32_t published = LoadGuestWord(instance + kPathModelPublished, std::memory_order_relaxed);
  // Picks the buffer the draw is not using: published -1 gives 0, 0 gives 1 and 1 gives 0.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  // Instances lie wherever their array puts them: the matrix is written
  // through the record, not by the aligned row stores of the guest form.
  const Matrix4x4 turned = *GuestRef<Matrix4x4>(orientation);
  TranslateMatrix(p->matrices[back], turned, Load<float>(position), Load<float>(position + 4), Load<float>(position + 8));
  // The release store pairs with the acquire load in DrawPathModel. Stored any earlier, the index
  // could name a matrix that is only partly written.
  StoreGuestWord(instance + kPathModelPublished, int32_t(back), std::memory_order_release);
}

// The last argument is handed straight on to ModelDistancePriority; RotorModelPriority passes its
// view in the same place.
float PathModelPriority(uint32_t definition, uint32_t models, uint32_t clock) {
  const uint32_t record = GuestRef<SceneDefinition>(definition)->record;
  // The record's start position ranks it, wherever the follower has gone.
  return ModelDistancePriority(GetResourceFieldA(models, GuestRef<SceneRecord>(record)->modelNumber),
                               record + uint32_t(offsetof(SceneRecord, position)), clock);
}

// The draw value is threaded through: with no instance or no published matrix it comes back
// unchanged, otherwise the model draw supplies the new one.
uint32_t DrawPathModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kPathModelPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  // The matrix is passed by its address inside the instance, without a copy. The next update
  // writes the other buffer, so this one stays as it is for that long. The mask keeps the index at
  // 0 or 1.
  return DrawSceneModel(GuestRef<SceneRecord>(d->record)->modelNumber,
                        instance + kPathModelMatrices + uint32_t(sizeof(Matrix4x4)) * uint32_t(published & 1), draw_value,
                        context, 0xFFFFFFFFu);
}

}  // namespace game
