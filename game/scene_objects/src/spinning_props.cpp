/*
 * Spins a scene model about its third axis, at a speed that changes from segment to segment of the
 * turn. The instance's update advances a phase through the record's durations, writes the new
 * angle into whichever of two slots is not published, and then publishes that slot's index. The
 * definition's draw reads the index and builds the model matrix from the angle and the record's
 * scale, rotation and position. The index is the hand-over between the two sides: a release store
 * after the angle, an acquire load before it. Updates do nothing while the activation count is 0,
 * and the draw passes its value through until an angle is published.
 */
#include "game/scene_objects/spinning_props.h"

#include <cmath>

#include "game/cameras/rotations.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Prop(uint32_t instance) { return GuestRef<SpinningPropInstance>(instance); }
constexpr uint32_t kPropPublished = offsetof(SpinningPropInstance, publishedIndex);

// One step of a linear congruential generator; the arithmetic wraps at 32 bits by design. From
// seed 0 the first two values are 1013904223 and 1196435762.
uint32_t NextSeed(uint32_t seed) { return seed * 1664525u + 1013904223u; }

// A routine's place in the list is its slot number, and virtual calls go by slot, so entries
// cannot change places.
constexpr ClassSlot kPropDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawSpinningProp>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kPropInstanceSlots[kInstanceSlotCount] = {MakeClassSlot<&UpdateSpinningPropInstance>(),
                                                              MakeClassSlot<&InitSpinningPropInstance>(),
                                                              MakeClassSlot<&ReleaseBaseInstance>()};

}  // namespace

uint32_t SpinningPropDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t SpinningPropInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}

uint32_t ConstructSpinningPropDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, SpinningPropDefinitionClassTable());
}

// Leaves the instance without a record and with nothing published. Reset reads the record, so Init
// has to come first.
uint32_t ConstructSpinningPropInstance(uint32_t instance) {
  auto p = Prop(instance);
  p->base.classTable = SpinningPropInstanceClassTable();
  p->base.record = 0;
  p->base.activationCount = 0;
  p->publishedIndex = -1;
  // The seed's start is ours to choose.
  p->seed = 0;
  return instance;
}

void DestroySpinningPropInstance(uint32_t instance) { Prop(instance)->base.classTable = SpinningPropInstanceClassTable(); }

void InitSpinningPropInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  Prop(instance)->base.record = record;
  ResetSpinningPropInstance(instance, environment);
}

// Restarts the prop at a pseudo-random place in its turn. The seed is carried over, so each reset
// draws two further values. From seed 0 with durations (1, 3, 1, 3), 1013904223 % 4 gives segment
// 3, whose length is 3 * 22.5 = 67.5, and 1196435762 % 67 gives phase 12.
void ResetSpinningPropInstance(uint32_t instance, uint32_t) {
  auto p = Prop(instance);
  const uint32_t record = p->base.record;
  // With -1 published, the draw shows no angle from before the reset, and the next update starts
  // again with slot 0.
  StoreGuestWord(instance + kPropPublished, -1, std::memory_order_release);
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  const int32_t w = int32_t((GuestRef<SceneRecord>(record)->fieldBits & kPropDurationField) >> 11);
  p->segmentCount = w;
  const float unit = Load<float>(kPropDurationUnit), zero = Load<float>(kImageZero);
  for (int32_t i = 0; i < w; ++i) {
    const uint32_t at = FindRecordField(record, kPropDurationField, i);
    p->durations[i] = float(at != 0 ? Load<int32_t>(at) : 0) * unit;
  }
  // The description check refuses W = 0 and durations of 0 or less; such a
  // prop stands at segment 0.
  if (w > 0 && float(p->durations[0]) > zero) {
    const uint32_t s1 = NextSeed(p->seed), s2 = NextSeed(s1);
    p->seed = s2;
    const uint32_t segment = s1 % uint32_t(w);
    p->segment = int32_t(segment);
    const int32_t n = TruncateToWord(p->durations[segment]);
    p->phase = n > 0 ? float(s2 % uint32_t(n)) : zero;
  } else {
    p->segment = 0;
    p->phase = zero;
  }
}

// Each segment covers the same angle, 1/w of a turn, so a longer duration means a slower spin.
// With lengths (22.5, 67.5, 22.5, 67.5), phase 20 in segment 0 and a time of 5, the phase becomes
// 25; taking off 22.5 leaves 2.5 in segment 1, and the angle is 2 pi * (1 + 2.5 / 67.5) / 4, about
// 1.63.
void UpdateSpinningPropInstance(uint32_t instance, uint32_t, float time) {
  if (LoadActivationCount(instance) == 0) return;
  auto p = Prop(instance);
  const int32_t w = p->segmentCount;
  int32_t segment = p->segment;
  // Keeps the local array's indices in range and the divisions by w away from zero.
  if (w <= 0 || w > kPropMaxSegments || segment < 0 || segment >= w) return;
  float durations[kPropMaxSegments];
  float turn = 0.0f;
  for (int32_t i = 0; i < w; ++i) {
    durations[i] = p->durations[i];
    if (!(durations[i] > 0.0f)) return;  // refused by the description check
    turn += durations[i];
  }
  const int32_t published = LoadGuestWord(instance + kPropPublished, std::memory_order_relaxed);
  // The slot the draw is not being pointed at: 0 when nothing is published, otherwise the other
  // one of 0 and 1.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  float phase = std::fmaf(time, Load<float>(kPropPhaseRate), p->phase);
  // A step of whole turns comes off at once; the segments take the rest.
  if (phase >= turn) phase = std::fmod(phase, turn);
  // The phase is below a whole turn here, so it runs out of segments to cross within one round;
  // the step count also bounds the loop should rounding disagree.
  for (int32_t steps = 0; durations[segment] <= phase && steps <= w; ++steps) {
    phase = phase - durations[segment];
    segment = (segment + 1) % w;
  }
  p->phase = phase;
  p->segment = segment;
  const float fraction = phase / durations[segment];
  const float sum = float(segment) + fraction;
  const float product = Load<float>(kPropFullTurn) * sum;
  p->angles[back] = product / float(w);
  // Comes after the angle is stored, so a draw that sees the new index also sees its angle.
  StoreGuestWord(instance + kPropPublished, int32_t(back), std::memory_order_release);
}

// Without a linked instance or a published angle nothing is drawn and `draw_value` goes back
// unchanged.
uint32_t DrawSpinningProp(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t published = LoadGuestWord(instance + kPropPublished, std::memory_order_acquire);
  if (published < 0) return draw_value;
  const float angle = Prop(instance)->angles[published & 1];
  const uint32_t record = d->record;
  auto r = GuestRef<SceneRecord>(record);
  GuestStackFrame stack;
  // The matrix routines take guest addresses, so their operands live in a guest stack frame and
  // not in host locals.
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4)), turn = stack.Allocate(sizeof(Matrix4x4));
  const uint32_t v = stack.Allocate(16);
  // The order of the steps matters: scale along the model's own axes, spin about its own third
  // axis, then the record's rotation to tilt the spinning model, and the translation last so that
  // no rotation moves its place.
  WriteIdentityMatrix(m);
  if ((r->fieldBits & kRecordScaleBit) != 0) {
    GetRecordScale(v, record);
    ScaleMatrixXYZ(m, m, Load<float>(v), Load<float>(v + 4), Load<float>(v + 8));
  }
  // The spin about the third axis (`ApplyAxisRotationC`, math's BuildRotationZ).
  BuildRotationZ(turn, angle);
  MultiplyMatrix4x4(m, m, turn);
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    GetRecordRotation(v, record);
    // The record's angles (a, b, c); the builder takes the z angle second.
    BuildRotationFromAngles(turn, Load<float>(v), Load<float>(v + 8), Load<float>(v + 4));
    MultiplyMatrix4x4(m, m, turn);
  }
  TranslateMatrixXYZ(m, m, r->position[0], r->position[1], r->position[2]);
  return DrawSceneModel(r->modelNumber, m, draw_value, context, 0xFFFFFFFFu);
}

void WriteSpinningPropClassTables() {
  WriteClassTable(SpinningPropDefinitionClassTable(), kPropDefinitionSlots);
  WriteClassTable(SpinningPropInstanceClassTable(), kPropInstanceSlots);
}

// Uses the same slot lists as the class tables, so a routine added to a list is both callable by
// slot and registered.
void RegisterSpinningPropRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kPropDefinitionSlots);
  RegisterClassTable(builder, kPropInstanceSlots);
}

}  // namespace game
