/*
 * Shows a field of short flashes: copies of one model at random places on a plane, each hidden
 * while its delay counts down, shown briefly and then placed anew. Init allocates two sets of
 * points; the update advances the set that is not published and then publishes it, and the draw
 * turns the copies of the published set to the camera. The random numbers come from a seed in the
 * instance that Init and Reset put back to 0, so the pattern is repeatable. Release frees both
 * sets.
 */
#include "game/scene_objects/flash_fields.h"

#include <cmath>

#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Field(uint32_t instance) { return GuestRef<FlashFieldInstance>(instance); }
constexpr uint32_t kFlashPublished = offsetof(FlashFieldInstance, publishedSet);

// The next 15 random bits of the instance's generator.
uint32_t NextBits(rex::GuestRef<FlashFieldInstance>& f) {
  // A linear congruential step that wraps at 32 bits. From seed 0 the new seed is 1013904223,
  // whose low 15 bits are 29535.
  const uint32_t seed = uint32_t(f->seed) * 1664525u + 1013904223u;
  f->seed = seed;
  return seed & 0x7FFFu;
}

// A new delay and offset for point j of a set: three generator steps.
void PlacePoint(rex::GuestRef<FlashFieldInstance>& f, const FlashPointSet& set, uint32_t j) {
  // For a positive range the delay falls between 0 and delayRange - 1: 29535 with a range of 100
  // gives 2953500 >> 15 = 90.
  const uint32_t r1 = NextBits(f);
  Store<int32_t>(set.delays + 4 * j, int32_t((r1 * uint32_t(int32_t(f->delayRange))) >> 15));
  const uint32_t r2 = NextBits(f);
  // x is centred on 0: a width of 100 gives -50 to 49. The subtraction may wrap as unsigned, and
  // the cast of the product brings the sign back.
  const int32_t x = int32_t((r2 - 16384u) * uint32_t(int32_t(f->width))) / 32768;
  const uint32_t r3 = NextBits(f);
  // y starts at 0 instead of being centred: a height of 100 gives 0 to 99.
  const int32_t y = int32_t(r3 * uint32_t(int32_t(f->height))) / 32768;
  const float unit = Load<float>(kFlashOffsetUnit);
  const uint32_t offset = set.offsets + 16 * j;
  Store<float>(offset, float(x) * unit);
  Store<float>(offset + 4, float(y) * unit);
  Store<float>(offset + 8, Load<float>(kImageZero));
}

// The points a set holds: none when its arrays were not made.
uint32_t PointCount(rex::GuestRef<FlashFieldInstance>& f, const FlashPointSet& set) {
  // Update and draw take their loop bound from here, so a set that lacks an array, or a count
  // outside 1 to kFlashMaxPoints, is passed over instead of read.
  const int32_t n = f->pointCount;
  return set.delays != 0 && set.offsets != 0 && n > 0 && n <= kFlashMaxPoints ? uint32_t(n) : 0;
}

int32_t Parameter(uint32_t record, int32_t i) {
  const uint32_t at = FindRecordField(record, kFlashParameterField, i);
  return at != 0 ? Load<int32_t>(at) : 0;
}

constexpr ClassSlot kFlashDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawFlashField>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kFlashInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateFlashFieldInstance>(),
                                                               MakeClassSlot<&InitFlashFieldInstance>(),
                                                               MakeClassSlot<&ReleaseFlashFieldInstance>()};

}  // namespace

uint32_t FlashFieldDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t FlashFieldInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

uint32_t ConstructFlashFieldDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, FlashFieldDefinitionClassTable());
}

uint32_t ConstructFlashFieldInstance(uint32_t instance) {
  auto f = Field(instance);
  f->base.classTable = FlashFieldInstanceClassTable();
  f->base.record = 0;
  f->base.activationCount = 0;
  f->publishedSet = -1;
  // Zero addresses mark the arrays as not made, so the first Init can call FreeIfSet on them.
  for (FlashPointSet& set : f->sets) {
    set.delays = 0;
    set.offsets = 0;
  }
  f->seed = 0;
  return instance;
}

void DestroyFlashFieldInstance(uint32_t instance) { Field(instance)->base.classTable = FlashFieldInstanceClassTable(); }

void InitFlashFieldInstance(uint32_t instance, uint32_t record, uint32_t) {
  auto f = Field(instance);
  f->base.record = record;
  // Starting from 0 makes every Init with the same parameters draw the same numbers. The second
  // set carries on where the first one stopped, so the two do not share theirs.
  f->seed = 0;
  f->pointCount = Parameter(record, 0);
  f->delayRange = Parameter(record, 1);
  f->width = Parameter(record, 2);
  f->height = Parameter(record, 3);
  // The description check keeps n within 0 to 4096.
  const int32_t n = f->pointCount;
  const uint32_t count = n > 0 && n <= kFlashMaxPoints ? uint32_t(n) : 0;
  for (FlashPointSet& set : f->sets) {
    // Arrays of an earlier Init go first, so running Init again does not leak them.
    FreeIfSet(set.delays);
    FreeIfSet(set.offsets);
    if (count == 0) continue;
    set.delays = AllocateForRecords(4 * count, false, "flash point delays");
    set.offsets = AllocateForRecords(16 * count, true, "flash point offsets");
    const FlashPointSet made = set;
    // A failed allocation shows up as a count of 0, and the set is left without points.
    if (PointCount(f, made) == 0) continue;
    for (uint32_t j = 0; j < count; ++j) PlacePoint(f, made, j);
  }
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  // Back to 0 once the points are placed, so later replacements run through the sequence from its
  // beginning.
  f->seed = 0;
  StoreGuestWord(instance + kFlashPublished, -1, std::memory_order_release);
}

// The arrays with their delays and offsets stay as they are; the field carries on with the points
// it had, but hidden until the next active update publishes a set.
void ResetFlashFieldInstance(uint32_t instance, uint32_t) {
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  StoreGuestWord(instance + kFlashPublished, -1, std::memory_order_release);
  Field(instance)->seed = 0;
}

void UpdateFlashFieldInstance(uint32_t instance, uint32_t, float) {
  if (LoadActivationCount(instance) == 0) return;
  auto f = Field(instance);
  const int32_t published = LoadGuestWord(instance + kFlashPublished, std::memory_order_relaxed);
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  // The sets take turns, so each is advanced on every second active update. They hold their own
  // delays and places and are not copies of one another.
  const FlashPointSet set = f->sets[back];
  const uint32_t count = PointCount(f, set);
  for (uint32_t j = 0; j < count; ++j) {
    const int32_t delay = int32_t(uint32_t(Load<int32_t>(set.delays + 4 * j)) - 1u);
    Store<int32_t>(set.delays + 4 * j, delay);
    // A point shows at 0 and -1 and is replaced at -2. Placed with delay 2, it goes to 1 (hidden),
    // 0 and -1 (shown), then gets a new delay and place in the same pass.
    if (delay < -1) PlacePoint(f, set, j);
  }
  // Released after the whole set is written, to pair with the acquire load in DrawFlashField.
  StoreGuestWord(instance + kFlashPublished, int32_t(back), std::memory_order_release);
}

void ReleaseFlashFieldInstance(uint32_t instance, uint32_t) {
  auto f = Field(instance);
  for (FlashPointSet& set : f->sets) {
    FreeIfSet(set.delays);
    FreeIfSet(set.offsets);
  }
  f->base.record = 0;
}

uint32_t DrawFlashField(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kFlashPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  auto f = Field(instance);
  const FlashPointSet set = f->sets[published & 1];
  const uint32_t count = PointCount(f, set);
  const uint32_t record = d->record;
  auto r = GuestRef<SceneRecord>(record);
  const float zero = Load<float>(kImageZero), one = Load<float>(kImageOne);
  GuestStackFrame stack;
  const uint32_t a = stack.Allocate(sizeof(Matrix4x4)), b = stack.Allocate(sizeof(Matrix4x4));
  const uint32_t w = stack.Allocate(sizeof(Matrix4x4)), m = stack.Allocate(sizeof(Matrix4x4));
  const uint32_t v = stack.Allocate(16);
  // The camera: (Z, Z, Z, O) through the inverted view matrix
  // (`InvertAffineMatrix`, math's MatrixInverse).
  MatrixInverse(a, GuestRef<ViewFrustum>(view)->viewMatrix);
  Store<float>(v, zero);
  Store<float>(v + 4, zero);
  Store<float>(v + 8, zero);
  Store<float>(v + 12, one);
  TransformVector4(v, v, a);
  // The vector from the record's position to the camera. With dx = dz = 10 and dy = 0 the yaw is
  // an eighth of a turn and the pitch 0.
  const float dx = Load<float>(v) - r->position[0];
  const float dy = Load<float>(v + 4) - r->position[1];
  const float dz = Load<float>(v + 8) - r->position[2];
  const float yaw = ArcTangent2(dx, dz);
  const float pitch = ArcTangent2(dy, std::sqrt(std::fmaf(dz, dz, dx * dx)));
  // b = F x S x Rinv: turned to the camera, scaled, then the record's
  // rotation taken back; w = R x T(position).
  BuildRotationFromAnglesCBA(b, -pitch, yaw, zero);
  if ((r->fieldBits & kRecordScaleBit) != 0) {
    GetRecordScale(v, record);
    WriteIdentityMatrix(a);
    ScaleMatrixXYZ(a, a, Load<float>(v), Load<float>(v + 4), Load<float>(v + 8));
    MultiplyMatrix4x4(b, b, a);
  }
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    GetRecordRotation(v, record);
    const float rx = Load<float>(v), ry = Load<float>(v + 4), rz = Load<float>(v + 8);
    BuildRotationFromAngles(w, rx, rz, ry);
    // Undoes the rotation held in w. In b x T(offset) x w the two rotations cancel for the model
    // itself, while the offset is still turned by w: the copies face the camera, but their places
    // lie in the record's rotated plane.
    BuildRotationFromAnglesCBA(a, -rx, -ry, -rz);
    MultiplyMatrix4x4(b, b, a);
  } else {
    // With no rotation there is nothing to take back, and w ends up as the translation alone.
    WriteIdentityMatrix(w);
  }
  TranslateMatrixXYZ(w, w, r->position[0], r->position[1], r->position[2]);
  for (uint32_t j = 0; j < count; ++j) {
    if (Load<int32_t>(set.delays + 4 * j) > 0) continue;
    const uint32_t offset = set.offsets + 16 * j;
    // The offset is applied after b, so neither the record's scale nor the turn to the camera
    // shifts the places of the points.
    TranslateMatrixXYZ(m, b, Load<float>(offset), Load<float>(offset + 4), Load<float>(offset + 8));
    MultiplyMatrix4x4(m, m, w);
    draw_value = DrawSceneModel(r->modelNumber, m, draw_value, context, 0xFFFFFFFFu);
  }
  return draw_value;
}

void WriteFlashFieldClassTables() {
  WriteClassTable(FlashFieldDefinitionClassTable(), kFlashDefinitionSlots);
  WriteClassTable(FlashFieldInstanceClassTable(), kFlashInstanceSlots);
}

void RegisterFlashFieldRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kFlashDefinitionSlots);
  RegisterClassTable(builder, kFlashInstanceSlots);
}

}  // namespace game
