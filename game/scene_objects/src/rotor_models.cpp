/*
 * Plays an animation clip on a body model, adds a slow sway and bob, and draws spinning sub-models
 * mounted on that body. The definition's update posts a trigger request once its time is reached,
 * and the instance's update consumes the request to start the clip. An update writes a body matrix
 * and a spin angle into the slot that is not published and then publishes that slot's index.
 * Priority and draw read the published slot, so both have nothing to work with until the first
 * update with a usable clip. Init looks up the clip and the mounts and then resets, as reset
 * depends on what init stored.
 */
#include "game/scene_objects/rotor_models.h"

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
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Rotor(uint32_t instance) { return GuestRef<RotorModelInstance>(instance); }
constexpr uint32_t kRotorPublished = offsetof(RotorModelInstance, publishedIndex);
constexpr uint32_t kRotorRequests = offsetof(RotorModelInstance, triggerRequests);
constexpr uint32_t kRotorCursor = offsetof(RotorModelInstance, cursor);
constexpr uint32_t kRotorSubModelField = 0x1C000;
constexpr uint32_t kRotorEntryBit = 0x80000;

// Slot order is update, priority, delete, draw, stop, as in the other definition tables.
constexpr ClassSlot kRotorDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateRotorModelDefinition>(), MakeClassSlot<&RotorModelPriority>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawRotorModel>(),
    MakeClassSlot<&StopRotorModelDefinition>()};
constexpr ClassSlot kRotorInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateRotorModelInstance>(),
                                                               MakeClassSlot<&InitRotorModelInstance>(),
                                                               MakeClassSlot<&ReleaseBaseInstance>()};

// Whole turns one update takes off one by one; beyond, the remainder (and
// a phase that is not finite starts again).
constexpr int kRotorTurnSteps = 1024;
// Brings v down to at most one turn: 7.5 with a turn of 3 goes to 4.5 and then 1.5. For a huge v,
// v - turn can round back to v, so the step limit and fmod are what end the loop.
float TurnBelow(float v, float turn) {
  if (!std::isfinite(v)) return Load<float>(kImageZero);
  for (int steps = 0; v > turn; ++steps) v = steps < kRotorTurnSteps ? v - turn : std::fmod(v, turn);
  return v;
}
// The counterpart for falling angles: -4 with a turn of 3 goes to -1 and then 2. fmod keeps the
// sign of v, hence the added turn after it.
float TurnAbove(float v, float turn) {
  const float zero = Load<float>(kImageZero);
  if (!std::isfinite(v)) return zero;
  for (int steps = 0; v < zero; ++steps) v = steps < kRotorTurnSteps ? v + turn : std::fmod(v, turn) + turn;
  return v;
}

// M = M x the rotation about axis 0, 1 or 2.
void TurnAbout(uint32_t m, uint32_t scratch, int32_t axis, float angle) {
  // axis indexes this table directly, so callers must pass 0, 1 or 2. scratch is overwritten and
  // has to be a different block from m.
  uint32_t (*const kAxes[3])(uint32_t, float) = {&BuildRotationX, &ApplyAxisRotationB, &BuildRotationZ};
  kAxes[axis](scratch, angle);
  MultiplyMatrix4x4(m, m, scratch);
}

}  // namespace

uint32_t RotorModelDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t RotorModelInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

// --- Definition -------------------------------------------------------------------

uint32_t ConstructRotorModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  ConstructDerivedDefinition(definition, record, link, RotorModelDefinitionClassTable());
  // Zero means that no request has been posted yet in this activation.
  GuestRef<RotorModelDefinition>(definition)->fired = 0;
  return definition;
}

void UpdateRotorModelDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table) {
  RaiseInstanceActivation(definition, view, cycle_length, id_table);
  auto d = GuestRef<RotorModelDefinition>(definition);
  const uint32_t instance = d->base.link, record = d->base.record;
  // fired holds it to one request until StopRotorModelDefinition clears the count; without it each
  // update past the trigger time would post again.
  if (instance == 0 || cycle_length <= 0 || d->fired != 0) return;
  // A record without a trigger time fires on its first update.
  if (RecordFieldCount(record, kTriggerTimeField) != 0) {
    const uint32_t phase =
        SceneWindowTime(GuestRef<ViewFrustum>(view)->coursePosition, GuestRef<SceneRecord>(record)->windowStart, cycle_length);
    // Leaves fired at 0, so the next update tests the time again.
    if (FieldElement(record, kTriggerTimeField, 0) > int32_t(phase)) return;
  }
  // Posted as a count on a shared word; the instance's update only asks whether it is non-zero.
  AddGuestWord(instance + kRotorRequests, 1);
  d->fired = d->fired + 1;
}

void StopRotorModelDefinition(uint32_t definition) {
  LowerInstanceActivation(definition);
  // Lets the next activation post a new request.
  GuestRef<RotorModelDefinition>(definition)->fired = 0;
}

// An instance that is absent, unpublished or out of view gets the far value; otherwise the
// distance of the body's present place ranks it, not the record's position.
float RotorModelPriority(uint32_t definition, uint32_t models, uint32_t view) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  const uint32_t entry = GetResourceFieldA(models, GuestRef<SceneRecord>(d->record)->modelNumber);
  const float far_value = Load<float>(kSceneFarValue);
  if (instance == 0) return far_value;
  const int32_t published = LoadGuestWord(instance + kRotorPublished, std::memory_order_acquire);
  if (published < 0) return far_value;
  // The body matrix's translation row is the body's place (the record's
  // position is in it already).
  const uint32_t row = instance + uint32_t(offsetof(RotorModelInstance, slots)) + sizeof(RotorSlot) * uint32_t(published & 1) + 48;
  // The first four floats are used as a centre offset and a radius. Without them all four count as
  // 0, and the view test is made on a bare point at the body's place.
  const uint32_t sphere = GuestRef<SceneNodeRecord>(entry)->elements;
  const auto part = [&](uint32_t i) { return sphere != 0 ? Load<float>(sphere + 4 * i) : 0.0f; };
  GuestStackFrame stack;
  // point is the body's place, used for the distance; centre adds the sphere's offset and is used
  // for the view test.
  const uint32_t point = stack.Allocate(16), centre = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(point + 4 * i, Load<float>(row + 4 * i));
    Store<float>(centre + 4 * i, Load<float>(row + 4 * i) + part(i));
  }
  Store<float>(point + 12, Load<float>(kImageZero));
  Store<float>(centre + 12, part(3));
  if (IsSphereInView(centre, centre, view, part(3)) == 0) return far_value;
  return ModelDistancePriority(entry, point, view);
}

// Draws the body first and then the sub-models, passing the draw value from one draw to the next.
uint32_t DrawRotorModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kRotorPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  auto r = Rotor(instance);
  // The slot's address is also used as the matrix address, so the matrix has to stay the first
  // member of RotorSlot.
  const uint32_t slot = instance + uint32_t(offsetof(RotorModelInstance, slots)) + sizeof(RotorSlot) * uint32_t(published & 1);
  uint32_t value = DrawSceneModel(GuestRef<SceneRecord>(d->record)->modelNumber, slot, draw_value, context, 0xFFFFFFFFu);
  // Taken from the slot and not from the instance, so that the spin belongs to the same update as
  // the body matrix.
  const float spin = GuestRef<RotorSlot>(slot)->spin;
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(64), scratch = stack.Allocate(64);
  for (int32_t j = 0; j < r->subModelCount && j < kRotorMaxSubModels; ++j) {
    const int32_t mount = r->mounts[j];
    // The description check keeps mounts inside the table.
    if (mount < 0 || uint32_t(mount) >= kMountCount) continue;
    // The mount is an index into a fixed table of descriptors, each holding a tilt and an offset.
    auto at = GuestRef<MountDescriptor>(kRotorMountTable + uint32_t(mount) * sizeof(MountDescriptor));
    // The spin comes before the tilt and the offset, so a sub-model spins about its own z axis and
    // the tilt then leans that axis.
    BuildRotationZ(m, spin);
    // An axis outside 0 to 2 means no tilt, and the test also keeps the index in TurnAbout within
    // its table.
    if (const int32_t axis = at->tiltAxis; axis >= 0 && axis <= 2) TurnAbout(m, scratch, axis, at->tiltAngle);
    TranslateMatrixXYZ(m, m, at->offset[0], at->offset[1], at->offset[2]);
    // Multiplying by the body matrix last carries the mount along with the body's place, turn and
    // scale.
    MultiplyMatrix4x4(m, m, slot);
    value = DrawSceneModel(r->subModels[j], m, value, context, 0xFFFFFFFFu);
  }
  return value;
}

// --- Instance ---------------------------------------------------------------------

uint32_t ConstructRotorModelInstance(uint32_t instance) {
  // Leaves the instance with no clip and nothing published, a condition that update and draw both
  // accept.
  auto r = Rotor(instance);
  r->base.classTable = RotorModelInstanceClassTable();
  r->base.record = 0;
  r->base.activationCount = 0;
  r->animation = 0;
  const float zero = Load<float>(kImageZero);
  r->spin = zero;
  r->sway = zero;
  r->bob = zero;
  r->publishedIndex = -1;
  r->subModelCount = 0;
  return instance;
}

void DestroyRotorModelInstance(uint32_t instance) { Rotor(instance)->base.classTable = RotorModelInstanceClassTable(); }

void InitRotorModelInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  auto r = Rotor(instance);
  r->base.record = record;
  uint32_t clip = FindSceneAnimation(environment, FieldElement(record, kAnimationNumberField, 0), record);
  // A clip the animation code refuses shows nothing (logged once, here).
  if (clip != 0 && FixupDataBlockA(instance + kRotorCursor, clip) == 0) clip = 0;
  // With 0 stored here update returns before it publishes, so draw and priority find no slot.
  r->animation = clip;
  // Two of each at most; the rest have no place.
  const int32_t mounts = std::min<int32_t>(int32_t(RecordFieldCount(record, kRotorMountField)), kRotorMaxSubModels);
  // Places beyond the listed mounts get mount 0, so a sub-model without a mount of its own still
  // has a table entry.
  for (int32_t j = 0; j < kRotorMaxSubModels; ++j) r->mounts[j] = j < mounts ? FieldElement(record, kRotorMountField, j) : 0;
  const int32_t subs = std::min<int32_t>(int32_t(RecordFieldCount(record, kRotorSubModelField)), kRotorMaxSubModels);
  r->subModelCount = subs;
  for (int32_t j = 0; j < kRotorMaxSubModels; ++j) {
    r->subModels[j] = j < subs ? uint32_t(FieldElement(record, kRotorSubModelField, j)) : 0u;
  }
  // The entry is used only when its bit is set and the number is inside the map; otherwise -1
  // switches the position stamping in update off.
  const int32_t v = FieldElement(record, kEntrySelectorField, 0);
  r->stampedEntry = (GuestRef<SceneRecord>(record)->fieldBits & kRotorEntryBit) != 0 && v >= 0 && v < int32_t(kRotorEntryCount)
                        ? Load<int32_t>(RotorEntryMap + 4 * uint32_t(v))
                        : -1;
  // Stays last, because it reads the record and the clip stored above.
  ResetRotorModelInstance(instance, environment);
}

void ResetRotorModelInstance(uint32_t instance, uint32_t) {
  auto r = Rotor(instance);
  const uint32_t record = r->base.record;
  const float zero = Load<float>(kImageZero);
  // Unpublished first, so that draws stop before the state below is rewritten.
  StoreGuestWord(instance + kRotorPublished, -1, std::memory_order_release);
  // A negative play state waits for a trigger; 0 means the clip is running.
  r->playState = -1;
  r->spin = zero;
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  r->sway = zero;
  r->bob = zero;
  // Drops requests posted before the reset, which would otherwise start the clip at once.
  StoreGuestWord(instance + kRotorRequests, 0, std::memory_order_relaxed);
  // Winds the cursor back by setting it up again from the clip; without a clip it is zeroed so
  // that nothing of an old one remains.
  if (r->animation != 0) {
    FixupDataBlockA(instance + kRotorCursor, r->animation);
  } else {
    std::memset(GuestToHost(instance + kRotorCursor), 0, sizeof(AnimationCursor));
  }
  // The play parameters are mode, start time and speed, in that order; a short list gets the
  // defaults for the rest.
  const uint32_t c = RecordFieldCount(record, kPlayParameterField);
  r->time = c >= 2 ? float(FieldElement(record, kPlayParameterField, 1)) : zero;
  r->speed = c >= 3 ? float(FieldElement(record, kPlayParameterField, 2)) * Load<float>(kGroupSpeedUnit) : Load<float>(kImageOne);
  // Without the motion field: play mode 0.
  r->loop = FieldElement(record, kPlayParameterField, 0) == 0 ? 1 : 0;
}

void UpdateRotorModelInstance(uint32_t instance, uint32_t, float t) {
  if (LoadActivationCount(instance) == 0) return;
  auto r = Rotor(instance);
  // Without a usable clip the instance shows nothing.
  if (r->animation == 0) return;
  const int32_t published = LoadGuestWord(instance + kRotorPublished, std::memory_order_relaxed);
  // The slot the draw is not reading: -1 gives 0, 0 gives 1 and 1 gives 0.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  const uint32_t slot = instance + uint32_t(offsetof(RotorModelInstance, slots)) + sizeof(RotorSlot) * back;
  const float turn = Load<float>(kAnglePeriod), one = Load<float>(kImageOne);
  // Spin runs downward because of the -t, so it is wrapped from below, while sway and bob run
  // upward and are wrapped from above. All three keep moving before the trigger and after the
  // clip's end.
  r->spin = TurnAbove(std::fmaf(-t, Load<float>(kRotorSpinRate), r->spin), turn);
  r->sway = TurnBelow(std::fmaf(t, Load<float>(kRotorSwayRate), r->sway), turn);
  r->bob = TurnBelow(std::fmaf(t, Load<float>(kRotorBobRate), r->bob), turn);
  GuestRef<RotorSlot>(slot)->spin = float(r->spin);
  // While waiting, the clip time stands still but the pose is still sampled and published, so the
  // body shows at its start time.
  if (r->playState < 0) {
    if (LoadGuestWord(instance + kRotorRequests, std::memory_order_acquire) != 0) {
      // However many requests are pending, they start the clip once; its time first advances on
      // the next update.
      StoreGuestWord(instance + kRotorRequests, 0, std::memory_order_relaxed);
      r->playState = 0;
    }
  } else {
    float time = std::fmaf(float(r->speed) * t, Load<float>(kGroupTimeRate), r->time);
    const float n = float(AnimationFrameCount(instance + kRotorCursor));
    // The last frame is n - one. Taking one as 1, a clip of 31 frames ends at 30: time 30.5
    // becomes 30 without looping and 0.5 with it.
    if (time >= n - one) time = r->loop == 0 ? n - one : time - (n - one);
    r->time = time;
  }
  const uint32_t cursor = instance + kRotorCursor;
  // Has to be set before the two samples below, which read the pose through this cursor.
  GuestRef<AnimationCursor>(cursor)->time = float(r->time);
  GuestStackFrame stack;
  const uint32_t pose = stack.Allocate(sizeof(AnimKey)), angles = stack.Allocate(sizeof(AnimKey));
  const uint32_t scratch = stack.Allocate(64);
  // Two samples of the same time: scale and translation are used from the first, the angles from
  // the second.
  SampleAnimationPose(pose, cursor, 0, 0);
  SampleAnimationPose(angles, cursor, 0, 1);
  auto p = GuestRef<AnimKey>(pose);
  const auto angle = [&](uint32_t i) {
    // Angle words are signed 16-bit values, so 0xFFFF counts as -1 and not as 65535.
    const float turns = float(int16_t(uint16_t(GuestRef<AnimKey>(angles)->angle[i]))) * turn;
    return turns * Load<float>(kGroupAngleUnit);
  };
  const uint32_t record = r->base.record;
  auto rec = GuestRef<SceneRecord>(record);
  // Built on the stack (the matrix code stores whole aligned rows) and
  // copied into the slot, which lies at any 4-byte boundary.
  const uint32_t body = stack.Allocate(64);
  // Record rotation, record position, clip scale, clip turns and clip translation follow in this
  // order; the products do not commute, so the steps cannot be rearranged.
  WriteIdentityMatrix(body);
  if ((rec->fieldBits & kRecordRotationBit) != 0) {
    BuildRecordRotation(scratch, record);
    MultiplyMatrix4x4(body, body, scratch);
  }
  TranslateMatrixXYZ(body, body, rec->position[0], rec->position[1], rec->position[2]);
  ScaleMatrixXYZ(body, body, p->scale[0], p->scale[1], p->scale[2]);
  TurnAbout(body, scratch, 0, angle(0));
  const float s1 = SinWrapped(WrapSceneAngle(r->sway));
  // The sway swings the angle about axis 1 to both sides of the clip's own angle.
  TurnAbout(body, scratch, 1, std::fmaf(s1, Load<float>(kRotorSwayAmplitude), angle(1)));
  TurnAbout(body, scratch, 2, angle(2));
  const float s2 = SinWrapped(WrapSceneAngle(r->bob));
  const float unit = Load<float>(kGroupOffsetUnit);
  // The bob is added to the y part of the clip's translation alone.
  TranslateMatrixXYZ(body, body, p->translation[0] * unit,
                     std::fmaf(s2, Load<float>(kRotorBobAmplitude), p->translation[1] * unit), p->translation[2] * unit);
  // Copies the 64 matrix bytes to the start of the slot; the spin stored earlier lies outside
  // them.
  std::memcpy(GuestToHost(slot), GuestToHost(body), 64);
  // Hands the body's place on, from the translation row at bytes 48, 52 and 56 of the matrix just
  // copied.
  if (r->stampedEntry >= 0) {
    WriteStampedPosition(kStampedPositionTable, r->stampedEntry, Load<float>(slot + 48), Load<float>(slot + 52),
                         Load<float>(slot + 56));
  }
  // Comes after the spin and the matrix are in the slot; the release pairs with the acquire loads
  // in DrawRotorModel and RotorModelPriority.
  StoreGuestWord(instance + kRotorPublished, int32_t(back), std::memory_order_release);
}

void WriteRotorModelClassTables() {
  WriteClassTable(RotorModelDefinitionClassTable(), kRotorDefinitionSlots);
  WriteClassTable(RotorModelInstanceClassTable(), kRotorInstanceSlots);
}

// Takes the same slot arrays as the table writer above, so a routine added to an array is covered
// in both places.
void RegisterRotorModelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRotorDefinitionSlots);
  RegisterClassTable(builder, kRotorInstanceSlots);
}

}  // namespace game
