/*
 * Draws a turning wheel: a hub that stands still, a wheel model rotated about z, and a ring of
 * cabins that circle with it but stay upright. The instance's update advances the phase, writes it
 * to whichever of two entries is not published and then publishes that entry's index, which the
 * draw reads. Init must come before the first update, since radius, speed and models are taken
 * from the record there. Until an update has published an entry the draw adds nothing.
 */
#include "game/scene_objects/cabin_wheel.h"

#include <cmath>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Wheel(uint32_t instance) { return GuestRef<CabinWheelInstance>(instance); }
constexpr uint32_t kWheelPublished = offsetof(CabinWheelInstance, publishedIndex);
// Whole turns a single update takes off one by one; beyond, the remainder.
constexpr int kWheelTurnSteps = 1024;

constexpr ClassSlot kWheelDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawCabinWheel>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kWheelInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateCabinWheelInstance>(),
                                                               MakeClassSlot<&InitCabinWheelInstance>(),
                                                               MakeClassSlot<&ReleaseBaseInstance>()};

}  // namespace

uint32_t CabinWheelDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t CabinWheelInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

uint32_t ConstructCabinWheelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, CabinWheelDefinitionClassTable());
}

// The index of -1 keeps the draw from reading a phase; radius and speed hold start values until
// the reset reads the record.
uint32_t ConstructCabinWheelInstance(uint32_t instance) {
  auto w = Wheel(instance);
  w->base.classTable = CabinWheelInstanceClassTable();
  w->base.record = 0;
  w->base.activationCount = 0;
  w->radius = 1;
  w->angularSpeed = Load<float>(kWheelStartSpeed);
  w->publishedIndex = -1;
  return instance;
}

void DestroyCabinWheelInstance(uint32_t instance) { Wheel(instance)->base.classTable = CabinWheelInstanceClassTable(); }

void InitCabinWheelInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  // Stored first, because the reset reads the record back from the instance.
  Wheel(instance)->base.record = record;
  ResetCabinWheelInstance(instance, environment);
}

void ResetCabinWheelInstance(uint32_t instance, uint32_t) {
  auto w = Wheel(instance);
  const uint32_t record = w->base.record;
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  // Withdraws the published phase before the fields below change; a draw that reads -1 leaves the
  // wheel out.
  StoreGuestWord(instance + kWheelPublished, -1, std::memory_order_release);
  // Parameter 0 is the radius, parameter 1 a period that divides the turn constant: twice the
  // period gives half the speed.
  w->radius = FieldElement(record, kWheelParameterField, 0);
  // The description check refuses a period of 0 and short fields.
  w->angularSpeed = Load<float>(kWheelTurnConstant) / float(FieldElement(record, kWheelParameterField, 1));
  // Element 0 of the model field is the wheel and elements 1 to 4 are the cabin kinds; the hub is
  // the record's own model.
  w->wheelModel = uint32_t(FieldElement(record, kWheelModelField, 0));
  w->hubModel = GuestRef<SceneRecord>(record)->modelNumber;
  for (int32_t i = 0; i < 4; ++i) w->cabinModels[i] = uint32_t(FieldElement(record, kWheelModelField, i + 1));
  w->phase = Load<float>(kImageZero);
}

void UpdateCabinWheelInstance(uint32_t instance, uint32_t, float time) {
  // An inactive wheel neither turns nor publishes, so without a reset it resumes from the phase it
  // stopped at.
  if (LoadActivationCount(instance) == 0) return;
  auto w = Wheel(instance);
  const int32_t published = LoadGuestWord(instance + kWheelPublished, std::memory_order_relaxed);
  // Picks the entry the draw is not pointed at: 0 gives 1, 1 gives 0, and -1 starts with 0.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  const float turn = Load<float>(kAnglePeriod);
  float phase = std::fmaf(w->angularSpeed, time, w->phase);
  // Equality does not wrap, nor does a phase below zero. A phase no step
  // brings back (not finite, or more turns than a frame takes) restarts or
  // keeps its remainder.
  if (!std::isfinite(phase)) phase = Load<float>(kImageZero);
  // Brings the phase down to one turn or less: 2.5 turns loses two and leaves 0.5. After
  // kWheelTurnSteps subtractions fmod ends it in one go, which bounds the loop for a phase so
  // large that taking off a turn would not change the float.
  for (int steps = 0; phase > turn; ++steps) {
    phase = steps < kWheelTurnSteps ? phase - turn : std::fmod(phase, turn);
  }
  w->phase = phase;
  w->phases[back] = phase;
  // The index is released after the phase is written, so a draw that acquires it also sees that
  // phase.
  StoreGuestWord(instance + kWheelPublished, int32_t(back), std::memory_order_release);
}

uint32_t DrawCabinWheel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kWheelPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  auto w = Wheel(instance);
  const float p = w->phases[published & 1];
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(64), k = stack.Allocate(64), identity = stack.Allocate(64);
  ModelPlacementMatrix(m, d->record);
  WriteIdentityMatrix(identity);
  uint32_t value = DrawSceneModel(w->hubModel, m, draw_value, context, 0xFFFFFFFFu);
  const float radius = float(int32_t(w->radius));
  const float step = Load<float>(kCabinAngleStep), zero = Load<float>(kImageZero);
  float a = p;
  for (uint32_t i = 0; i < kCabinCount; ++i) {
    // The running angle keeps growing from cabin to cabin, so a wrapped copy goes to the
    // trigonometry while a stays the plain sum.
    const float wrapped = WrapSceneAngle(a);
    const float x = radius * SinCosScalar(wrapped), y = radius * SinWrapped(wrapped);
    // A cabin gets a translation but no turn by the phase, which is what keeps it upright while it
    // circles.
    TranslateMatrixXYZ(k, identity, x, y, zero);
    MultiplyMatrix4x4(k, k, m);
    const int32_t pattern = Load<int32_t>(CabinPatternTable + 4 * i);
    // Pattern entries lie in 0 to 3 (our image data).
    value = DrawSceneModel(w->cabinModels[pattern & 3], k, value, context, 0xFFFFFFFFu);
    a = a + step;
  }
  // Only the wheel model itself is rotated by the phase; the hub above was drawn with m alone.
  BuildRotationZ(k, p);
  MultiplyMatrix4x4(k, k, m);
  return DrawSceneModel(w->wheelModel, k, value, context, 0xFFFFFFFFu);
}

void WriteCabinWheelClassTables() {
  WriteClassTable(CabinWheelDefinitionClassTable(), kWheelDefinitionSlots);
  WriteClassTable(CabinWheelInstanceClassTable(), kWheelInstanceSlots);
}

void RegisterCabinWheelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kWheelDefinitionSlots);
  RegisterClassTable(builder, kWheelInstanceSlots);
}

}  // namespace game
