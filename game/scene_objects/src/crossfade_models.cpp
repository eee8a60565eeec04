/*
 * Draws one frame out of a run of consecutive models and fades it in over the frame before it.
 * Frame, blend and frame count come from a CrossfadeState reached through the definition's link;
 * the draw only reads it, using a published index to choose between two entries. The priority slot
 * ranks the object by distance when its model's sphere is in view.
 */
#include "game/scene_objects/crossfade_models.h"

#include <atomic>

#include "game/cameras/rotations.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

constexpr ClassSlot kCrossfadeSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateBaseDefinition>(), MakeClassSlot<&CrossfadeModelPriority>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawCrossfadeModel>(),
    MakeClassSlot<&StopBaseDefinition>()};

}  // namespace

uint32_t CrossfadeModelDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructCrossfadeModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, CrossfadeModelDefinitionClassTable());
}

// Judged by the record's own model number, the first of the run, whichever frame is showing.
float CrossfadeModelPriority(uint32_t definition, uint32_t models, uint32_t view) {
  const uint32_t record = GuestRef<SceneDefinition>(definition)->record;
  const uint32_t entry = GetResourceFieldA(models, GuestRef<SceneRecord>(record)->modelNumber);
  const uint32_t position = record + uint32_t(offsetof(SceneRecord, position));
  if (!IsModelSphereInView(entry, position, view)) return Load<float>(kSceneFarValue);
  return ModelDistancePriority(entry, position, view);
}

uint32_t DrawCrossfadeModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t state = d->link;
  if (state == 0) return draw_value;
  // The index is acquired before the entry is read, so frame and blend are at least as new as the
  // index. A negative index means there is nothing to draw yet.
  const int32_t i = LoadGuestWord(state + offsetof(CrossfadeState, publishedIndex), std::memory_order_acquire);
  if (i < 0) return draw_value;
  auto s = GuestRef<CrossfadeState>(state);
  const int32_t frame = s->entries[i & 1].frame;
  const float blend = s->entries[i & 1].blend;
  const int32_t n = s->frameCount;
  const uint32_t record = d->record;
  auto r = GuestRef<SceneRecord>(record);
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4));
  WriteIdentityMatrix(m);
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    const uint32_t v = stack.Allocate(16), turn = stack.Allocate(sizeof(Matrix4x4));
    GetRecordRotation(v, record);
    // The record's angles (a, b, c); the builder takes the z angle second.
    BuildRotationFromAngles(turn, Load<float>(v), Load<float>(v + 8), Load<float>(v + 4));
    MultiplyMatrix4x4(m, m, turn);
  }
  TranslateMatrixXYZ(m, m, r->position[0], r->position[1], r->position[2]);
  // The cast to unsigned turns a negative word into a large one, which then takes the opaque path
  // below.
  const uint32_t alpha = uint32_t(TruncateToWord(blend * Load<float>(kCrossfadeAlphaScale)));
  const uint32_t current = r->modelNumber + uint32_t(frame);
  // At 255 or more the current frame is opaque, and the one before it is not drawn at all.
  if (alpha >= 255) return DrawSceneModel(current, m, draw_value, context, 0xFFFFFFFFu);
  // The two alphas add up to 255: 64 for the current frame (0x40FFFFFF) leaves 191 for the one
  // before (0xBFFFFFFF).
  const uint32_t v = DrawSceneModel(current, m, draw_value, context, alpha << 24 | 0xFFFFFFu);
  // The frame before in the sequence; a sequence without frames has none
  // but the current one.
  const int32_t before = n > 0 ? int32_t((int64_t(frame) + n - 1) % n) : frame;
  // Frame 0 of 8 wraps back to 7 and frame 3 gives 2; the sum above is made in 64 bits so that it
  // cannot overflow. The value of the first draw is passed into this one, which chains the two.
  return DrawSceneModel(r->modelNumber + uint32_t(before), m, v, context, (255u - alpha) << 24 | 0xFFFFFFu);
}

void WriteCrossfadeModelClassTables() { WriteClassTable(CrossfadeModelDefinitionClassTable(), kCrossfadeSlots); }

void RegisterCrossfadeModelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kCrossfadeSlots);
}

}  // namespace game
