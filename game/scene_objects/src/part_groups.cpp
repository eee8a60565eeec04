/*
 * Draws a group of model parts scattered around one record position, each playing the same clip
 * with its own state and timers. The definition update scatters and arms the parts, the instance
 * update steps them and builds a matrix for each, and the priority and draw routines read those
 * matrices. A part goes from idle to armed to playing, and to finished if the clip does not loop;
 * scattering makes it idle again. Matrices are kept in two arrays, and the index of the finished
 * one is published with release order. The instance owns the parts and both arrays from its init
 * to its release.
 */
#include "game/scene_objects/part_groups.h"

#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scalar_cosine.h"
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

auto Group(uint32_t instance) { return GuestRef<PartGroupInstance>(instance); }
auto Part(uint32_t part) { return GuestRef<GroupPart>(part); }
constexpr uint32_t kGroupPublished = offsetof(PartGroupInstance, publishedIndex);

constexpr ClassSlot kGroupDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdatePartGroupDefinition>(), MakeClassSlot<&PartGroupPriority>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawPartGroup>(),
    MakeClassSlot<&LowerInstanceActivation>()};
// The third slot is the group's own release routine, because this instance owns heap blocks.
constexpr ClassSlot kGroupInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdatePartGroupInstance>(),
                                                               MakeClassSlot<&InitPartGroupInstance>(),
                                                               MakeClassSlot<&ReleasePartGroupInstance>()};

// A linear congruential step; unsigned arithmetic wraps modulo 2^32, so overflow is well defined.
// Seed 0 gives 1013904223.
uint32_t NextSceneSeed(uint32_t seed) { return seed * 1664525u + 1013904223u; }

// The parts a record may hold (the description check keeps them in 0-1024).
int32_t PartCount(uint32_t instance) {
  // A count out of range reads as 0, which makes the loops over parts do nothing.
  const int32_t n = Group(instance)->partCount;
  return n < 0 || n > kGroupMaxParts ? 0 : n;
}
// Does not check the index; callers keep it below PartCount.
uint32_t PartAt(uint32_t instance, int32_t i) { return Group(instance)->parts + uint32_t(i) * sizeof(GroupPart); }

// The axis must be 0 to 2, and scratch must not be m, since the rotation is built there before the
// product is taken.
void TurnAbout(uint32_t m, uint32_t scratch, int axis, float angle) {
  uint32_t (*const kAxes[3])(uint32_t, float) = {&BuildRotationX, &ApplyAxisRotationB, &BuildRotationZ};
  kAxes[axis](scratch, angle);
  MultiplyMatrix4x4(m, m, scratch);
}

}  // namespace

uint32_t PartGroupDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t PartGroupInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// --- Parts ------------------------------------------------------------------------

void InitGroupPart(uint32_t part, uint32_t block, float radius) {
  // The cursor lies at the start of a part, so the part's address also serves as its cursor's
  // address in the animation calls.
  std::memset(GuestToHost(part), 0, sizeof(AnimationCursor));
  if (block != 0) FixupDataBlockA(part, block);
  // Must be set before the placing below, which scales its random distance by it.
  Part(part)->radius = radius;
  PlacePartRandomly(part);
}

// Draws two numbers from the shared seed, the first for the distance and the second for the angle,
// and stores the second so that the next part continues the sequence. The distance is linear in
// its number, so parts crowd towards the centre. Clip time and frame start over as well.
void PlacePartRandomly(uint32_t part) {
  const uint32_t s1 = NextSceneSeed(Load<uint32_t>(SceneRandomSeed())), s2 = NextSceneSeed(s1);
  Store<uint32_t>(SceneRandomSeed(), s2);
  auto p = Part(part);
  const float zero = Load<float>(kImageZero), g = Load<float>(kGroupRandomScale);
  p->time = zero;
  p->frameTimer = zero;
  p->frame = 0;
  StoreGuestWord(part + offsetof(GroupPart, state), kPartIdle, std::memory_order_release);
  const float angle = (float(s2 & 32767) * g) * Load<float>(kAnglePeriod);
  const float distance = (float(s1 & 32767) * g) * float(p->radius);
  const float wrapped = WrapSceneAngle(angle);
  // The two offsets lie in the ground plane: StepGroupPart adds the first to x and the second to
  // z.
  p->offset[0] = distance * SinCosScalar(wrapped);
  p->offset[1] = distance * SinWrapped(wrapped);
  p->cursor.time = zero;
}

// Starting from seed 0 makes the scatter repeatable: the same count and radius give the same
// layout. The seed is reset even when the selector is unchanged and the parts stay where they are.
void ScatterGroupParts(uint32_t instance, int32_t selector) {
  Store<uint32_t>(SceneRandomSeed(), 0);
  auto g = Group(instance);
  if (selector == g->selector) return;
  g->selector = selector;
  for (int32_t i = 0; i < PartCount(instance); ++i) PlacePartRandomly(PartAt(instance, i));
}

// Advances one part's state and timers, then writes its matrix to out. The matrix is built in idle
// and finished states too, so each part has a valid one when the index is published.
void StepGroupPart(uint32_t part, uint32_t out, uint32_t record, uint32_t instance, float step) {
  auto p = Part(part);
  auto g = Group(instance);
  const float zero = Load<float>(kImageZero), one = Load<float>(kImageOne);
  const uint32_t state_word = part + uint32_t(offsetof(GroupPart, state));
  const int32_t state = LoadGuestWord(state_word, std::memory_order_acquire);
  // An armed part counts its time up to zero before it plays. Placing leaves the time at zero, so
  // the first step that is not negative starts it.
  if (state == kPartArmed) {
    p->time = float(p->time) + step;
    if (zero <= float(p->time)) StoreGuestWord(state_word, kPartPlaying, std::memory_order_release);
  } else if (state == kPartPlaying) {
    float time = float(p->time) + step;
    const float n = float(AnimationFrameCount(part));
    // With 20 frames the last is 19. A time of 19.25 wraps to 0.25 when looping; otherwise it is
    // set to 19 and the part is finished, after which neither branch changes its time or frame.
    if (time >= n - one) {
      if (g->loop == 0) {
        StoreGuestWord(state_word, kPartFinished, std::memory_order_release);
        time = n - one;
      } else {
        time = time - (n - one);
      }
    }
    p->time = time;
    p->cursor.time = time;
    const int32_t sequence = g->sequenceLength;
    // The description check refuses N < 2.
    if (sequence >= 2) {
      const float duration = g->frameDuration;
      float timer = float(p->frameTimer) + step;
      // Summed in 64 bits so that two large spans cannot overflow.
      const int64_t spans = int64_t(g->freeSpan) + int64_t(g->holdSpan);
      const float limit = ((float(sequence - 1) * float(spans)) * duration) * Load<float>(kGroupFrameUnit);
      // With both spans 0 the limit is 0 and the subtraction changes nothing; the timer then
      // grows, and the modulo below keeps the frame in range.
      if (timer > limit) timer = timer - limit;
      p->frameTimer = timer;
      const int32_t k = TruncateToWord(timer / duration);
      // Cycles through frames 1 to sequence - 1. With a sequence of 5, k = 6 gives 6 % 4 + 1 = 3.
      // Frame 0 is left to parts that have not played since they were placed.
      int32_t frame = int32_t(int64_t(k) % int64_t(sequence - 1)) + 1;
      // The guard also keeps spans at 1 or more, so the modulo below never divides by zero.
      if (g->freeSpan >= 0 && g->holdSpan > 0) {
        const int32_t t = TruncateToWord(timer * Load<float>(kGroupHoldScale));
        // Holds the last frame for the end of each period. With a free span of 3 and a hold span
        // of 2, t % 5 must be 4 to hold; 0 to 3 keep the cycling frame.
        if (int64_t(t) % spans > int64_t(g->freeSpan)) frame = sequence - 1;
      }
      p->frame = frame;
    }
  }
  // The world matrix, in every state.
  GuestStackFrame stack;
  const uint32_t pose = stack.Allocate(sizeof(AnimKey)), angles = stack.Allocate(sizeof(AnimKey));
  const uint32_t m = stack.Allocate(64), scratch = stack.Allocate(64);
  SampleAnimationPose(pose, part, 0, 0);
  SampleAnimationPose(angles, part, 0, 1);
  auto key = GuestRef<AnimKey>(pose);
  auto r = GuestRef<SceneRecord>(record);
  WriteIdentityMatrix(m);
  ScaleMatrixXYZ(m, m, key->scale[0], key->scale[1], key->scale[2]);
  const uint32_t fixed = kGroupFixedOrientationBit | kRecordRotationBit;
  // Both bits are required: the record's rotation is used only for groups that DrawPartGroup does
  // not turn with the view.
  if ((r->fieldBits & fixed) == fixed) {
    BuildRecordRotation(scratch, record);
    MultiplyMatrix4x4(m, m, scratch);
  }
  TranslateMatrixXYZ(m, m, float(p->offset[0]) + float(r->position[0]), r->position[1],
                     float(p->offset[1]) + float(r->position[2]));
  // The turns come after the group placement and before the clip's own translation. These steps do
  // not commute, so moving one changes where the parts land.
  for (int axis = 0; axis < 3; ++axis) {
    const float turns = float(int16_t(uint16_t(GuestRef<AnimKey>(angles)->angle[axis]))) * Load<float>(kAnglePeriod);
    TurnAbout(m, scratch, axis, turns * Load<float>(kGroupAngleUnit));
  }
  const float unit = Load<float>(kGroupOffsetUnit);
  // Built on the stack (the matrix code stores whole aligned rows), copied.
  TranslateMatrixXYZ(m, m, key->translation[0] * unit, key->translation[1] * unit, key->translation[2] * unit);
  std::memcpy(GuestToHost(out), GuestToHost(m), 64);
}

// --- Definition -------------------------------------------------------------------

uint32_t ConstructPartGroupDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, PartGroupDefinitionClassTable());
}

// Scatters on a new activation, raises the activation count, and arms the parts once the record's
// delay has passed.
void UpdatePartGroupDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link, record = d->record;
  if (instance == 0) return;
  // Activated anew: the parts are placed again for a new cycle (before the
  // count rises, so the game side's update does not meet them half placed).
  if (d->evaluationCount == 0 && LoadActivationCount(instance) == 0) {
    // The view's cycle number is the selector, so the parts are placed at most once for the same
    // cycle.
    ScatterGroupParts(instance, GuestRef<ViewFrustum>(view)->cycle);
  }
  RaiseInstanceActivation(definition, view, cycle_length, id_table);
  const int32_t count = PartCount(instance);
  if (count == 0 || cycle_length <= 0) return;
  // Part 0 speaks for the whole group, since the parts are placed together and armed together.
  if (LoadGuestWord(PartAt(instance, 0) + uint32_t(offsetof(GroupPart, state)), std::memory_order_acquire) != kPartIdle) {
    return;
  }
  // Signed, as the window sweep counts: a position before the window start
  // less a cycle stays negative.
  int32_t phase = int32_t(uint32_t(int32_t(GuestRef<ViewFrustum>(view)->coursePosition)) -
                          uint32_t(int32_t(GuestRef<SceneRecord>(record)->windowStart)) + uint32_t(cycle_length));
  // Adding a cycle before the modulo handles a window that crosses the cycle's end. With a cycle
  // of 1000 and a start of 900, position 100 gives 200, and position 950 gives 1050, reduced to
  // 50.
  if (phase >= cycle_length) phase %= cycle_length;
  // Without the delay field the group arms at once.
  const int32_t delay = RecordFieldCount(record, kTriggerTimeField) != 0 ? FieldElement(record, kTriggerTimeField, 0) : 0;
  // A group whose delay has not passed stays idle and is tested again on the next call.
  if (delay > phase) return;
  for (int32_t i = 0; i < count; ++i) {
    // Only a part that is still idle becomes armed, so a state that has already moved on is not
    // overwritten.
    CompareExchangeGuestWord(PartAt(instance, i) + uint32_t(offsetof(GroupPart, state)), kPartIdle, kPartArmed);
  }
}

// The whole group gets a single priority, taken from part 0, whatever the distance of the others.
float PartGroupPriority(uint32_t definition, uint32_t models, uint32_t view) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  const float far_value = Load<float>(kSceneFarValue);
  if (instance == 0 || PartCount(instance) == 0) return far_value;
  const int32_t published = LoadGuestWord(instance + kGroupPublished, std::memory_order_acquire);
  if (published < 0) return far_value;
  const uint32_t entry = GetResourceFieldA(models, GuestRef<SceneRecord>(d->record)->modelNumber);
  // Part 0's translation row is its place (the group position is in it).
  const uint32_t row = Group(instance)->matrices[published & 1] + 48;
  GuestStackFrame stack;
  const uint32_t point = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(point + 4 * i, Load<float>(row + 4 * i));
  Store<float>(point + 12, Load<float>(kImageOne));
  return ModelDistancePriority(entry, point, view);
}

uint32_t DrawPartGroup(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kGroupPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  auto r = GuestRef<SceneRecord>(d->record);
  // Without the fixed orientation bit, the view's rotation is combined into each part's matrix.
  const bool facing = (r->fieldBits & kGroupFixedOrientationBit) == 0;
  GuestStackFrame stack;
  const uint32_t v = stack.Allocate(64), w = stack.Allocate(64);
  BuildRotationOnlyMatrix(v, GuestRef<ViewFrustum>(view)->viewMatrix);
  const uint32_t matrices = Group(instance)->matrices[published & 1];
  uint32_t value = draw_value;
  for (int32_t i = 0; i < PartCount(instance); ++i) {
    const uint32_t p = matrices + 64 * uint32_t(i);
    if (facing) {
      MultiplyMatrix4x4(w, v, p);
    } else {
      std::memcpy(GuestToHost(w), GuestToHost(p), 64);
    }
    // The frame is added to the record's model number: model 40 at frame 3 draws model 43. Each
    // draw's result feeds the next one.
    value = DrawSceneModel(r->modelNumber + uint32_t(int32_t(Part(PartAt(instance, i))->frame)), w, value, context,
                           0xFFFFFFFFu);
  }
  return value;
}

// --- Instance ---------------------------------------------------------------------

uint32_t ConstructPartGroupInstance(uint32_t instance) {
  auto g = Group(instance);
  g->base.classTable = PartGroupInstanceClassTable();
  g->base.record = 0;
  g->base.activationCount = 0;
  // A count of 0 and null blocks let an instance that was never initialised pass through the loops
  // and the release.
  g->partCount = 0;
  g->parts = 0;
  g->matrices[0] = 0;
  g->matrices[1] = 0;
  g->animation = 0;
  g->publishedIndex = -1;
  return instance;
}

// Frees nothing; the heap blocks go in ReleasePartGroupInstance.
void DestroyPartGroupInstance(uint32_t instance) { Group(instance)->base.classTable = PartGroupInstanceClassTable(); }

// Reads the count and radius from the record, allocates the blocks, tests the clip and prepares
// each part before the reset.
void InitPartGroupInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  auto g = Group(instance);
  g->base.record = record;
  uint32_t clip = FindSceneAnimation(environment, FieldElement(record, kAnimationNumberField, 0), record);
  const int32_t count = FieldElement(record, kGroupParameterField, 1);
  g->partCount = count < 0 || count > kGroupMaxParts ? 0 : count;
  const float radius = float(FieldElement(record, kGroupParameterField, 3)) * Load<float>(kGroupOffsetUnit);
  const uint32_t n = uint32_t(PartCount(instance));
  // The size is computed in 64 bits, so the product cannot wrap.
  g->parts = n > 0 ? AllocateForRecords(uint64_t(n) * sizeof(GroupPart), true, "the parts of a scene group") : 0;
  g->matrices[0] = n > 0 ? AllocateForRecords(uint64_t(n) * 64, true, "a scene group's matrices") : 0;
  g->matrices[1] = n > 0 ? AllocateForRecords(uint64_t(n) * 64, true, "a scene group's matrices") : 0;
  // All three blocks are needed. If one is missing, the others are given back and the count
  // becomes 0, which leaves a group that draws nothing.
  if (n > 0 && (g->parts == 0 || g->matrices[0] == 0 || g->matrices[1] == 0)) {
    FreeIfSet(g->parts);
    FreeIfSet(g->matrices[0]);
    FreeIfSet(g->matrices[1]);
    g->partCount = 0;
  }
  // A clip the animation code refuses shows nothing (logged once, here).
  if (clip != 0 && PartCount(instance) > 0 && FixupDataBlockA(PartAt(instance, 0), clip) == 0) clip = 0;
  g->animation = clip;
  for (int32_t i = 0; i < PartCount(instance); ++i) InitGroupPart(PartAt(instance, i), clip, radius);
  ResetPartGroupInstance(instance, environment);
  g->selector = -1;
}

// Reads the record's settings again but keeps the blocks and the parts' places. The parts move at
// the next scatter, which the selector of -1 lets through.
void ResetPartGroupInstance(uint32_t instance, uint32_t) {
  auto g = Group(instance);
  const uint32_t record = g->base.record;
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  StoreGuestWord(instance + kGroupPublished, -1, std::memory_order_release);
  g->sequenceLength = FieldElement(record, kGroupSequenceField, 0);
  g->frameDuration = float(FieldElement(record, kGroupParameterField, 0)) * Load<float>(kGroupFrameUnit);
  const float unit = Load<float>(kGroupSpeedUnit);
  const float speed = float(FieldElement(record, kGroupParameterField, 2)) * unit;
  // The speed never falls below one unit, so a 0 in the record still moves the clip.
  g->speed = unit > speed ? unit : speed;
  const uint32_t m = RecordFieldCount(record, kGroupParameterField);
  // The two spans count only as a pair, from six elements up; the loop switch needs a seventh.
  g->freeSpan = m < 6 ? 0 : FieldElement(record, kGroupParameterField, 4);
  g->holdSpan = m < 6 ? 0 : FieldElement(record, kGroupParameterField, 5);
  // Here a positive value turns looping on, unlike the keyframed models, where 0 does.
  g->loop = m < 7 ? 0 : (FieldElement(record, kGroupParameterField, 6) > 0 ? 1 : 0);
  g->selector = -1;
}

// An inactive group returns early and keeps its last published matrices, so it is frozen and not
// hidden.
void UpdatePartGroupInstance(uint32_t instance, uint32_t, float time_step) {
  if (LoadActivationCount(instance) == 0) return;
  auto g = Group(instance);
  // Without a usable clip the group shows nothing.
  if (g->animation == 0) return;
  const int32_t published = LoadGuestWord(instance + kGroupPublished, std::memory_order_relaxed);
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  const float step = (float(g->speed) * time_step) * Load<float>(kGroupTimeRate);
  const uint32_t matrices = g->matrices[back];
  const uint32_t record = g->base.record;
  for (int32_t i = 0; i < PartCount(instance); ++i) {
    StepGroupPart(PartAt(instance, i), matrices + 64 * uint32_t(i), record, instance, step);
  }
  // Published once for the whole group after the last part, so a reader does not mix matrices from
  // two updates.
  StoreGuestWord(instance + kGroupPublished, int32_t(back), std::memory_order_release);
}

void ReleasePartGroupInstance(uint32_t instance, uint32_t) {
  auto g = Group(instance);
  FreeIfSet(g->matrices[0]);
  FreeIfSet(g->matrices[1]);
  FreeIfSet(g->parts);
  // With a count of 0, the draw and priority routines no longer touch the freed blocks.
  g->partCount = 0;
  g->base.record = 0;
}

// Fills the tables from the arrays that RegisterPartGroupRoutines also registers, which keeps the
// two in step.
void WritePartGroupClassTables() {
  WriteClassTable(PartGroupDefinitionClassTable(), kGroupDefinitionSlots);
  WriteClassTable(PartGroupInstanceClassTable(), kGroupInstanceSlots);
}

void RegisterPartGroupRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kGroupDefinitionSlots);
  RegisterClassTable(builder, kGroupInstanceSlots);
}

}  // namespace game
