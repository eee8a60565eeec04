/*
 * Places a scene model whose scale, turn and translation are sampled from an animation clip. The
 * definition side raises the instance's activation count and sends one start request; the instance
 * update takes that request, moves the clip time on and builds a matrix, which the value and draw
 * routines then read. The two sides meet in a pair of matrix slots: the update fills the slot that
 * is not published and then stores its index with release order, while readers load the index with
 * acquire order. An index of -1 means no matrix is ready.
 */
#include "game/scene_objects/keyframe_models.h"

#include <cmath>
#include <cstring>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Keyframed(uint32_t instance) { return GuestRef<AnimatedModelInstance>(instance); }
// Byte offsets, because these two words go through the ordered guest word calls and not through
// plain field access.
constexpr uint32_t kKeyframedPublished = offsetof(AnimatedModelInstance, publishedIndex);
constexpr uint32_t kKeyframedRequests = offsetof(AnimatedModelInstance, startRequests);

// The position in the array is the slot in the guest class table, so entries must not be
// reordered.
constexpr ClassSlot kKeyframedDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateAnimatedModelDefinition>(), MakeClassSlot<&AnimatedModelValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawAnimatedModel>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kKeyframedInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateAnimatedModelInstance>(),
                                                                   MakeClassSlot<&InitAnimatedModelInstance>(),
                                                                   MakeClassSlot<&ReleaseBaseInstance>()};

bool SceneFlagSet() { return Load<uint8_t>(SceneFlagByte()) != 0; }

// Takes the position from the fourth matrix row: bytes 48, 52 and 56 are its x, y and z.
void WriteEntry(int32_t n, uint32_t matrix) {
  WriteStampedPosition(kStampedPositionTable, n, Load<float>(matrix + 48), Load<float>(matrix + 52), Load<float>(matrix + 56));
}

}  // namespace

uint32_t AnimatedModelDefinitionClassTable() {
  // The static local makes the first call allocate the table and later calls return the same
  // address. The slots hold nothing useful until WriteKeyframeModelClassTables has run.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t AnimatedModelInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// --- Definition -------------------------------------------------------------------

uint32_t ConstructAnimatedModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  ConstructDerivedDefinition(definition, record, link, AnimatedModelDefinitionClassTable());
  // Opens the latch that lets UpdateAnimatedModelDefinition send its single start request.
  GuestRef<AnimatedModelDefinition>(definition)->fired = 0;
  return definition;
}

// Activation is raised on each call, before the guards, so a definition without a trigger field
// still makes its instance active. The start request needs more: a linked instance, a positive
// cycle, a trigger field and a trigger that has been reached.
void UpdateAnimatedModelDefinition(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table) {
  RaiseInstanceActivation(definition, clock, cycle_length, id_table);
  auto d = GuestRef<AnimatedModelDefinition>(definition);
  const uint32_t instance = d->base.link, record = d->base.record;
  if (instance == 0 || cycle_length <= 0 || d->fired != 0) return;
  if (RecordFieldCount(record, kTriggerTimeField) == 0) return;
  if (SceneTriggerReached(record, Keyframed(instance)->triggerCondition, clock, cycle_length, id_table) == 0) return;
  // The instance only tests this count against 0 and then clears it, so several requests before
  // its next update start one playback, not several.
  AddGuestWord(instance + kKeyframedRequests, 1);
  d->fired = d->fired + 1;
}

// Treats the four floats at the entry's elements as a sphere: three for the centre, one for the
// radius. The centre is carried through the matrix, moved by the point and tested against the
// view; the radius is not scaled by the matrix.
uint32_t IsAnimatedModelInView(uint32_t entry, uint32_t point, uint32_t matrix, uint32_t clock) {
  const uint32_t sphere = GuestRef<SceneNodeRecord>(entry)->elements;
  // An entry without elements reads as a sphere of radius 0 at the origin, so the test falls on
  // the matrix translation plus the point.
  const auto part = [&](uint32_t i) { return sphere != 0 ? Load<float>(sphere + 4 * i) : 0.0f; };
  const auto m = [&](uint32_t row, uint32_t column) { return Load<float>(matrix + 16 * row + 4 * column); };
  GuestStackFrame stack;
  const uint32_t centre = stack.Allocate(16);
  // (centre, O) x matrix + point.
  for (uint32_t c = 0; c < 3; ++c) {
    // The brackets fix the order of the float additions; regrouping them can change the last bits
    // of the result.
    const float v = ((part(0) * m(0, c) + part(1) * m(1, c)) + (part(2) * m(2, c) + Load<float>(kImageOne) * m(3, c)));
    Store<float>(centre + 4 * c, v + Load<float>(point + 4 * c));
  }
  Store<float>(centre + 12, part(3));
  return IsSphereInView(centre, centre, clock, part(3)) != 0 ? 1 : 0;
}

// Gives the far value when there is no instance, no published matrix or no view of the model, and
// otherwise a priority from the model's distance.
float AnimatedModelValue(uint32_t definition, uint32_t context_member, uint32_t clock) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  auto r = GuestRef<SceneRecord>(d->record);
  const uint32_t entry = GetResourceFieldA(context_member, r->modelNumber);
  const float far_value = Load<float>(kSceneFarValue);
  if (instance == 0) return far_value;
  // Pairs with the release store that ends UpdateAnimatedModelInstance: once the index is seen,
  // the matrix behind it is complete.
  const int32_t published = LoadGuestWord(instance + kKeyframedPublished, std::memory_order_acquire);
  if (published < 0) return far_value;
  // Each slot is 64 bytes, sixteen floats; published 1 reads the second slot.
  const uint32_t m = instance + uint32_t(offsetof(AnimatedModelInstance, matrices)) + 64 * uint32_t(published & 1);
  GuestStackFrame stack;
  const uint32_t p = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(p + 4 * i, r->position[i]);
  Store<float>(p + 12, Load<float>(kImageOne));
  if (IsAnimatedModelInView(entry, p, m, clock) == 0) return far_value;
  // The translation is added only after the view test, because IsAnimatedModelInView already
  // applies it through the matrix. Adding it earlier would count it twice.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(p + 4 * i, Load<float>(p + 4 * i) + Load<float>(m + 48 + 4 * i));
  return ModelDistancePriority(entry, p, clock);
}

// Returns draw_value unchanged when nothing can be drawn, so a caller can chain the result into
// the next draw.
uint32_t DrawAnimatedModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kKeyframedPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  const uint32_t record = d->record;
  auto r = GuestRef<SceneRecord>(record);
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(64), turn = stack.Allocate(64);
  const uint32_t slot = instance + uint32_t(offsetof(AnimatedModelInstance, matrices)) + 64 * uint32_t(published & 1);
  // The record's rotation is combined into a stack matrix, which leaves the published slot
  // untouched for other readers.
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    BuildRecordRotation(turn, record);
    MultiplyMatrix4x4(m, turn, slot);
  } else {
    std::memcpy(GuestToHost(m), GuestToHost(slot), 64);
  }
  // The published matrix holds only the clip's motion; the record's position joins it here, and
  // separately in AnimatedModelValue.
  TranslateMatrixXYZ(m, m, r->position[0], r->position[1], r->position[2]);
  return DrawSceneModel(r->modelNumber, m, draw_value, context, 0xFFFFFFFFu);
}

// --- Instance ---------------------------------------------------------------------

uint32_t ConstructAnimatedModelInstance(uint32_t instance) {
  auto a = Keyframed(instance);
  a->base.classTable = AnimatedModelInstanceClassTable();
  a->base.record = 0;
  a->base.activationCount = 0;
  a->animation = 0;
  // Keeps the draw and value routines away from matrices that have not been written yet.
  a->publishedIndex = -1;
  return instance;
}

void DestroyAnimatedModelInstance(uint32_t instance) {
  // There is nothing to free, since the matrices and the cursor lie inside the instance.
  Keyframed(instance)->base.classTable = AnimatedModelInstanceClassTable();
}

// The record and the clip must be stored before the reset, which reads both. FixupDataBlockA
// serves here as the test of the clip: a result of 0 drops it, and the update then returns at
// once.
void InitAnimatedModelInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  auto a = Keyframed(instance);
  a->base.record = record;
  uint32_t clip = FindSceneAnimation(environment, FieldElement(record, kAnimationNumberField, 0), record);
  // A clip the animation code refuses shows nothing (logged once, here).
  if (clip != 0 && FixupDataBlockA(instance + uint32_t(offsetof(AnimatedModelInstance, cursor)), clip) == 0) clip = 0;
  a->animation = clip;
  ResetAnimatedModelInstance(instance, environment);
}

// Returns the instance to its waiting state and reads the play parameters again. They are, in
// order, the loop switch, start time, speed and rewind switch; the field count decides which of
// the last three fall back to defaults. With two values, for example, the start time is taken,
// speed is one and rewind is off.
void ResetAnimatedModelInstance(uint32_t instance, uint32_t) {
  auto a = Keyframed(instance);
  const uint32_t record = a->base.record;
  auto r = GuestRef<SceneRecord>(record);
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  StoreGuestWord(instance + kKeyframedPublished, -1, std::memory_order_release);
  // State -1 waits for a start request, and 0 plays.
  a->playState = -1;
  StoreGuestWord(instance + kKeyframedRequests, 0, std::memory_order_relaxed);
  if (a->animation != 0) {
    FixupDataBlockA(instance + uint32_t(offsetof(AnimatedModelInstance, cursor)), a->animation);
  } else {
    std::memset(GuestToHost(instance + uint32_t(offsetof(AnimatedModelInstance, cursor))), 0, sizeof(AnimationCursor));
  }
  const uint32_t c = RecordFieldCount(record, kPlayParameterField);
  const float zero = Load<float>(kImageZero);
  // While the scene flag is set, the record's start time is ignored and the clip begins at zero.
  a->startTime = c >= 2 && !SceneFlagSet() ? float(FieldElement(record, kPlayParameterField, 1)) : zero;
  a->time = a->startTime;
  a->speed = c >= 3 ? float(FieldElement(record, kPlayParameterField, 2)) * Load<float>(kKeyframeSpeedUnit)
                    : Load<float>(kImageOne);
  a->rewind = c >= 4 ? FieldElement(record, kPlayParameterField, 3) : 0;
  // The sense is inverted: a 0 in the record turns looping on.
  a->loop = FieldElement(record, kPlayParameterField, 0) == 0 ? 1 : 0;
  const int32_t selector = FieldElement(record, kEntrySelectorField, 0);
  // The range test must come before the map is read. A selector outside it, or a record without
  // the field, gives -1, and the update then writes no position entry.
  a->entryNumber = (r->fieldBits & kEntrySelectorField) != 0 && selector >= 0 && selector < int32_t(kAnimationEntryCount)
                       ? Load<int32_t>(AnimationEntryMap + 4 * uint32_t(selector))
                       : -1;
  a->triggerCondition = (r->fieldBits & kTriggerConditionField) != 0 ? FieldElement(record, kTriggerConditionField, 0) : -1;
}

// Moves the clip on, builds the matrix in the unpublished slot, reports the position and publishes
// last.
void UpdateAnimatedModelInstance(uint32_t instance, uint32_t environment, float time_step) {
  auto a = Keyframed(instance);
  // Without a usable clip the instance shows nothing.
  if (a->animation == 0) return;
  const bool flag = SceneFlagSet();
  // An inactive instance keeps its time and its last published matrix. With rewind on, a playing
  // one returns to its start time and waits for a new request; requests still pending are dropped.
  // A set scene flag keeps the update running even without activation.
  if (LoadActivationCount(instance) == 0 && !flag) {
    if (a->rewind != 0 && a->playState == 0) {
      a->time = float(a->startTime);
      a->playState = -1;
      StoreGuestWord(instance + kKeyframedRequests, 0, std::memory_order_relaxed);
    }
    return;
  }
  const uint32_t cursor = instance + uint32_t(offsetof(AnimatedModelInstance, cursor));
  const float one = Load<float>(kImageOne), zero = Load<float>(kImageZero);
  // The update that takes the request does not advance the time, so the start time is shown for
  // one update before motion begins.
  if (a->playState == -1) {
    if (LoadGuestWord(instance + kKeyframedRequests, std::memory_order_acquire) != 0) {
      StoreGuestWord(instance + kKeyframedRequests, 0, std::memory_order_relaxed);
      a->playState = 0;
    }
  } else {
    float d = float(a->speed) * time_step;
    d = d * Load<float>(kSceneTimeUnit);
    // Under the scene flag time moves in whole steps: a step of 1.7 becomes 1, and one of 0.6
    // becomes 0.
    if (flag) d = float(TruncateToWord(d));
    float time = float(a->time) + d;
    const float count = float(AnimationFrameCount(cursor));
    // The last frame is count - 1. With 30 frames, a time of 29.5 wraps to 0.5 when looping and
    // otherwise stays at 29. The state remains 0 at the end of the clip.
    if (time >= count - one) time = a->loop == 1 ? time - (count - one) : count - one;
    a->time = time;
  }
  const float time = a->time;
  // Only the cursor is clamped. A start time of -10 therefore holds the first pose while the
  // instance's own time climbs to zero.
  GuestRef<AnimationCursor>(cursor)->time = time < zero ? zero : time;
  if (environment == 0) return;
  // Relaxed order is enough, as no matrix is read through this index here.
  const int32_t published = LoadGuestWord(instance + kKeyframedPublished, std::memory_order_relaxed);
  // The first update fills slot 0, and after that the slots alternate: 0 gives 1, and 1 gives 0.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  const uint32_t out = instance + uint32_t(offsetof(AnimatedModelInstance, matrices)) + 64 * back;
  GuestStackFrame stack;
  const uint32_t pose = stack.Allocate(sizeof(AnimKey)), angles = stack.Allocate(sizeof(AnimKey));
  const uint32_t m = stack.Allocate(64), turn = stack.Allocate(64);
  // Two samples are needed: the first supplies scale and translation, the second the angles.
  SampleAnimationPose(pose, cursor, 0, 0);
  SampleAnimationPose(angles, cursor, 0, 1);
  auto p = GuestRef<AnimKey>(pose);
  WriteIdentityMatrix(m);
  ScaleMatrixXYZ(m, m, p->scale[0], p->scale[1], p->scale[2]);
  // Matrix products do not commute, so the order of this array is part of the result.
  uint32_t (*const kRotations[3])(uint32_t, float) = {&BuildRotationX, &ApplyAxisRotationB, &BuildRotationZ};
  for (uint32_t i = 0; i < 3; ++i) {
    // The low 16 bits are read as signed, so 65535 counts as -1 and turns slightly backwards.
    const float turns = float(int16_t(uint16_t(GuestRef<AnimKey>(angles)->angle[i]))) * Load<float>(kAnglePeriod);
    kRotations[i](turn, turns * Load<float>(kKeyframeAngleUnit));
    MultiplyMatrix4x4(m, m, turn);
  }
  const float unit = Load<float>(kKeyframePositionUnit);
  // Built on the stack (the matrix code stores whole aligned rows) and
  // copied: an instance of the array lies at any 4-byte boundary.
  TranslateMatrixXYZ(m, m, p->translation[0] * unit, p->translation[1] * unit, p->translation[2] * unit);
  std::memcpy(GuestToHost(out), GuestToHost(m), 64);
  // Entries 12 and 14 change to 13 and 15 once the time reaches their switch value. Entry 11 and
  // those from 55 to 73 are written only while the state is 0, and 11 is copied to 22 as well.
  // Other numbers are written on each update that gets this far.
  if (const int32_t n = a->entryNumber; n >= 0) {
    if (n == 12) {
      WriteEntry(time >= Load<float>(kKeyframeSwitchTime12) ? 13 : 12, out);
    } else if (n == 14) {
      WriteEntry(time >= Load<float>(kKeyframeSwitchTime14) ? 15 : 14, out);
    } else if (n == 11 || (n >= 55 && n <= 73)) {
      if (a->playState == 0) {
        WriteEntry(n, out);
        if (n == 11) WriteEntry(22, out);
      }
    } else {
      WriteEntry(n, out);
    }
  }
  // Must stay after the matrix copy, or a reader could pick up a half-written slot.
  StoreGuestWord(instance + kKeyframedPublished, int32_t(back), std::memory_order_release);
}

// Uses the same slot arrays as RegisterKeyframeModelRoutines, so a changed slot reaches both the
// tables and the registration.
void WriteKeyframeModelClassTables() {
  WriteClassTable(AnimatedModelDefinitionClassTable(), kKeyframedDefinitionSlots);
  WriteClassTable(AnimatedModelInstanceClassTable(), kKeyframedInstanceSlots);
}

void RegisterKeyframeModelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kKeyframedDefinitionSlots);
  RegisterClassTable(builder, kKeyframedInstanceSlots);
}

}  // namespace game
