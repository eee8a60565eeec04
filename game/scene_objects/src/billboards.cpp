/*
 * Draws models that turn to face the view, either in plain white or with an alpha that follows
 * keys in the scene record. Both kinds share DrawFacingModel and differ there only in the tint
 * they pass. For the fading kind the update slot has to run first: it leaves the colour and the
 * key count in the definition, where the draw and priority slots pick them up. The class tables
 * are allocated on first use and filled by WriteBillboardClassTables.
 */
#include "game/scene_objects/billboards.h"

#include "game/cameras/view_frustum.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Fading(uint32_t definition) { return GuestRef<FadingBillboardDefinition>(definition); }

constexpr ClassSlot kBillboardSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateBaseDefinition>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawBillboard>(), MakeClassSlot<&StopBaseDefinition>()};
constexpr ClassSlot kFadingBillboardSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&AnimateBillboardColour>(), MakeClassSlot<&FadingBillboardPriority>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawFadingBillboard>(),
    MakeClassSlot<&StopBaseDefinition>()};

// The level lands in the top byte above white: 128 gives 0x80FFFFFF. Level bits above the low
// eight are shifted out.
uint32_t AlphaColour(int32_t level) { return uint32_t(level) << 24 | 0xFFFFFFu; }

// scale x (the view's rotation transposed) x translation to the record's
// position, drawn with the tint.
uint32_t DrawFacingModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view, uint32_t tint) {
  const uint32_t record = GuestRef<SceneDefinition>(definition)->record;
  auto r = GuestRef<SceneRecord>(record);
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4));
  BuildRotationOnlyMatrix(m, GuestRef<ViewFrustum>(view)->viewMatrix);
  if ((r->fieldBits & kRecordScaleBit) != 0) {
    const uint32_t s = stack.Allocate(16), scale = stack.Allocate(sizeof(Matrix4x4));
    GetRecordScale(s, record);
    WriteIdentityMatrix(scale);
    ScaleMatrixXYZ(scale, scale, Load<float>(s), Load<float>(s + 4), Load<float>(s + 8));
    // Vectors are rows, so the left factor acts first: the model is scaled along its own axes,
    // then turned. The translation below comes last, so neither step moves it off the record's
    // position.
    MultiplyMatrix4x4(m, scale, m);
  }
  TranslateMatrixXYZ(m, m, r->position[0], r->position[1], r->position[2]);
  return DrawSceneModel(r->modelNumber, m, draw_value, context, tint);
}

}  // namespace

uint32_t BillboardDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t FadingBillboardDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructBillboardDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, BillboardDefinitionClassTable());
}

uint32_t ConstructFadingBillboardDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  ConstructDerivedDefinition(definition, record, link, FadingBillboardDefinitionClassTable());
  // No keys until the first update has counted them, so FadingBillboardPriority answers the far
  // value till then.
  Fading(definition)->keyCount = 0;
  return definition;
}

uint32_t DrawBillboard(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view) {
  return DrawFacingModel(definition, draw_value, context, view, 0xFFFFFFFFu);
}

uint32_t DrawFadingBillboard(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view) {
  return DrawFacingModel(definition, draw_value, context, view, Fading(definition)->colour);
}

// Finds the two keys around the current time and blends their levels linearly into the alpha. With
// level 255 at time 100, level 55 at 200 and t = 150, the sum is 255 x 50 + 55 x 50 = 15500; over
// the span of 100 that is level 155, colour 0x9BFFFFFF.
void AnimateBillboardColour(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t) {
  auto d = Fading(definition);
  const uint32_t record = d->base.record;
  auto r = GuestRef<SceneRecord>(record);
  d->colour = AlphaColour(kBillboardStartLevel);
  const int32_t n = int32_t((r->fieldBits & kBillboardKeyValueField) >> 21);
  d->keyCount = n;
  if (n == 0) return;
  // The time since the window start, wrapped into the cycle.
  uint32_t since = uint32_t(int32_t(GuestRef<ViewFrustum>(clock)->coursePosition)) - uint32_t(int32_t(r->windowStart)) +
                   uint32_t(cycle_length);
  // The cycle added above keeps a clock short of the window start from going below zero: clock 10,
  // start 90, cycle 100 gives 20. A cycle of 0 skips the division.
  if (cycle_length != 0) since %= uint32_t(cycle_length);
  const int32_t t = int32_t(since);
  // Before the first key the blend starts from the start level at time 0; after the last key it
  // runs down to 0 at the window's end.
  int32_t prev_time = 0, prev_level = kBillboardStartLevel;
  int32_t next_time = r->windowLength, next_level = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The description check refuses records with fewer key times than
    // levels; a missing time ends the keys here.
    const uint32_t time_at = FindRecordField(record, kBillboardKeyTimeField, i);
    const uint32_t level_at = FindRecordField(record, kBillboardKeyValueField, i);
    if (time_at == 0 || level_at == 0) break;
    const int32_t key_time = Load<int32_t>(time_at), key_level = Load<int32_t>(level_at);
    // The test is strict, so a time equal to a key's moves on and that key becomes the start of
    // the next stretch.
    if (t < key_time) {
      next_time = key_time;
      next_level = key_level;
      break;
    }
    prev_time = key_time;
    prev_level = key_level;
  }
  const int32_t span = int32_t(uint32_t(next_time) - uint32_t(prev_time));
  int32_t level = next_level;
  // A last key exactly at the window's end leaves no span to divide by; the next level then stands
  // as it is.
  if (span != 0) {
    // Signed 32-bit words, wrapping as the console's do.
    const int32_t sum = int32_t(uint32_t(prev_level) * (uint32_t(next_time) - uint32_t(t)) +
                                uint32_t(next_level) * (uint32_t(t) - uint32_t(prev_time)));
    // INT32_MIN / -1 does not fit in 32 bits, so that one case keeps the sum instead of dividing.
    level = (span == -1 && sum == INT32_MIN) ? sum : sum / span;
  }
  d->colour = AlphaColour(level & 0xFF);
}

// A model without a sphere reads as four zeros, so the test becomes one of a bare point with
// radius 0.
bool IsModelSphereInView(uint32_t entry, uint32_t point, uint32_t clock) {
  const uint32_t sphere = GuestRef<SceneNodeRecord>(entry)->elements;
  const auto part = [&](uint32_t i) { return sphere != 0 ? Load<float>(sphere + 4 * i) : 0.0f; };
  // (point, 0) + the sphere: the centre, and the radius in the fourth float.
  GuestStackFrame stack;
  const uint32_t centre = stack.Allocate(16);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(centre + 4 * i, Load<float>(point + 4 * i) + part(i));
  Store<float>(centre + 12, part(3));
  return IsSphereInView(centre, centre, clock, part(3)) != 0;
}

// A billboard without keys ranks at the far value, like one out of view. The key count is the one
// left by the last AnimateBillboardColour.
float FadingBillboardPriority(uint32_t definition, uint32_t models, uint32_t clock) {
  auto d = Fading(definition);
  const uint32_t record = d->base.record;
  const uint32_t entry = GetResourceFieldA(models, GuestRef<SceneRecord>(record)->modelNumber);
  const uint32_t position = record + uint32_t(offsetof(SceneRecord, position));
  if (d->keyCount == 0 || !IsModelSphereInView(entry, position, clock)) return Load<float>(kSceneFarValue);
  return ModelDistancePriority(entry, position, clock);
}

void WriteBillboardClassTables() {
  WriteClassTable(BillboardDefinitionClassTable(), kBillboardSlots);
  WriteClassTable(FadingBillboardDefinitionClassTable(), kFadingBillboardSlots);
}

void RegisterBillboardRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kBillboardSlots);
  RegisterClassTable(builder, kFadingBillboardSlots);
}

}  // namespace game
