/*
 * Draws models placed by their records: fixed ones, ones that turn about the vertical axis toward
 * the eye, and flipbooks whose frames are consecutive model numbers. The first two kinds build
 * their matrix afresh at each draw and need no instance. For flipbooks an instance update turns
 * elapsed time into a frame number and publishes it through two frame words and an index, and the
 * definition's draw picks it up from there. The triggered flipbook adds a state word shared by
 * both halves: the definition requests a start when the course position is reached, and the
 * instance then runs and may finish. Init stores the record before it resets, because reset reads
 * its settings from that record.
 */
#include "game/scene_objects/placed_models.h"

#include <atomic>
#include <cmath>

#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/render_handlers/arc_tangent.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto PlacedRecord(uint32_t record) { return GuestRef<SceneRecord>(record); }
auto Flipbook(uint32_t instance) { return GuestRef<FlipbookModelInstance>(instance); }
auto Triggered(uint32_t instance) { return GuestRef<TriggeredFlipbookInstance>(instance); }

// The two instance layouts differ, so the shared publish and draw helpers take these byte offsets
// instead of a type.
constexpr uint32_t kFlipbookPublished = offsetof(FlipbookModelInstance, publishedIndex);
constexpr uint32_t kFlipbookFrames = offsetof(FlipbookModelInstance, frames);
constexpr uint32_t kTriggeredPublished = offsetof(TriggeredFlipbookInstance, publishedIndex);
constexpr uint32_t kTriggeredFrames = offsetof(TriggeredFlipbookInstance, frames);
constexpr uint32_t kTriggeredState = offsetof(TriggeredFlipbookInstance, state);

// The back frame word gets the frame, then the index naming it is published.
void PublishFrame(uint32_t instance, uint32_t published_at, uint32_t frames_at, int32_t frame) {
  const int32_t published = LoadGuestWord(instance + published_at, std::memory_order_relaxed);
  // The first frame goes to word 0 and later ones alternate: published -1 gives 0, 0 gives 1, 1
  // gives 0.
  const uint32_t back = published < 0 ? 0 : uint32_t(1 - published);
  StoreGuestWord(instance + frames_at + 4 * back, frame, std::memory_order_relaxed);
  // Release order makes the frame word visible to a reader that acquires this index, which is why
  // the frame itself can be stored relaxed.
  StoreGuestWord(instance + published_at, published >= 0 ? 1 - published : 0, std::memory_order_release);
}

// The published frame, or -1 when the instance has published none.
int32_t PublishedFrame(uint32_t instance, uint32_t published_at, uint32_t frames_at) {
  // Pairs with the release store in PublishFrame; after it the frame word can be read relaxed.
  const int32_t published = LoadGuestWord(instance + published_at, std::memory_order_acquire);
  if (published < 0) return -1;
  return LoadGuestWord(instance + frames_at + 4 * uint32_t(published & 1), std::memory_order_relaxed);
}

// Shared by both flipbook draws. It hands back draw_value unchanged when the definition has no
// instance or no frame is published yet.
uint32_t DrawPublishedFrame(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t published_at,
                            uint32_t frames_at) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (instance == 0) return draw_value;
  const int32_t frame = PublishedFrame(instance, published_at, frames_at);
  if (frame < 0) return draw_value;
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4));
  ModelPlacementMatrix(m, d->record);
  // Frames are neighbouring models: with model number 40 in the record, frame 3 draws model 43.
  return DrawSceneModel(PlacedRecord(d->record)->modelNumber + uint32_t(frame), m, draw_value, context, 0xFFFFFFFFu);
}

// The count is packed in the record's field bits starting at bit 11, so a masked value of 0x1800
// means 3 parameters.
uint32_t ParameterCount(uint32_t record) { return (PlacedRecord(record)->fieldBits & kParameterField) >> 11; }

// Slot order is update, value, delete, draw, stop. The fixed and the facing kind keep the base
// update and stop, as their draws read no instance.
constexpr ClassSlot kStaticSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateBaseDefinition>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawStaticModel>(), MakeClassSlot<&StopBaseDefinition>()};
constexpr ClassSlot kYawFacingSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateBaseDefinition>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawYawFacingModel>(),
    MakeClassSlot<&StopBaseDefinition>()};
constexpr ClassSlot kFlipbookDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawFlipbookModel>(),
    MakeClassSlot<&LowerInstanceActivation>()};
// Differs from the plain flipbook in its update, which also watches for the trigger, and in its
// draw.
constexpr ClassSlot kTriggeredDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&UpdateTriggeredFlipbookDefinition>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&DrawTriggeredFlipbook>(),
    MakeClassSlot<&LowerInstanceActivation>()};
constexpr ClassSlot kFlipbookInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdateFlipbookModelInstance>(), MakeClassSlot<&InitFlipbookModelInstance>(),
    MakeClassSlot<&ReleaseBaseInstance>()};
constexpr ClassSlot kTriggeredInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdateTriggeredFlipbookInstance>(), MakeClassSlot<&InitTriggeredFlipbookInstance>(),
    MakeClassSlot<&ReleaseBaseInstance>()};

}  // namespace

void ScaleMatrixXYZ(uint32_t out, uint32_t in, float sx, float sy, float sz) { ApplyScaleXYZ(out, in, sx, sy, sz); }
void TranslateMatrixXYZ(uint32_t out, uint32_t in, float x, float y, float z) { TranslateMatrix(out, in, x, y, z); }

// Scale comes first, then rotation, then translation. Matrix products do not commute, so another
// order would place the model differently. out and record are guest addresses, and out is
// overwritten from the identity up.
void ModelPlacementMatrix(uint32_t out, uint32_t record) {
  auto r = PlacedRecord(record);
  WriteIdentityMatrix(out);
  GuestStackFrame stack;
  // One scratch vector serves both reads: the scale is used up before the rotation overwrites it.
  const uint32_t v = stack.Allocate(16);
  if ((r->fieldBits & kRecordScaleBit) != 0) {
    GetRecordScale(v, record);
    ScaleMatrixXYZ(out, out, Load<float>(v), Load<float>(v + 4), Load<float>(v + 8));
  }
  if ((r->fieldBits & kRecordRotationBit) != 0) {
    GetRecordRotation(v, record);
    const uint32_t rotation = stack.Allocate(sizeof(Matrix4x4));
    // The record's angles (a, b, c) turn about x, y and z in that order;
    // the rotation builder takes the z angle second.
    BuildRotationFromAngles(rotation, Load<float>(v), Load<float>(v + 8), Load<float>(v + 4));
    // out is both source and target here, while the rotation has a block of its own.
    MultiplyMatrix4x4(out, out, rotation);
  }
  TranslateMatrixXYZ(out, out, r->position[0], r->position[1], r->position[2]);
}

// matrix is a guest address and has to stay valid until the call returns. The result is the draw
// value for the next draw in the chain.
uint32_t DrawSceneModel(uint32_t model, uint32_t matrix, uint32_t draw_value, uint32_t context, uint32_t tint) {
  // Through the function table, as every model draw of the scene types.
  return CallGuest<uint32_t>(rex::HostRoutineAddress<&DrawModelInstance>(), model, matrix, draw_value, context, tint);
}

// --- Types 0 and 2 ------------------------------------------------------------------

uint32_t StaticModelDefinitionClassTable() {
  // Allocated once, on first use; WritePlacedModelClassTables fills it in. The other table getters
  // here work the same way.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}
uint32_t YawFacingModelDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructStaticModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, StaticModelDefinitionClassTable());
}
uint32_t ConstructYawFacingModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, YawFacingModelDefinitionClassTable());
}

// The matrix is rebuilt from the record at each draw, so a change to the record shows at the next
// one.
uint32_t DrawStaticModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  const uint32_t record = GuestRef<SceneDefinition>(definition)->record;
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4));
  ModelPlacementMatrix(m, record);
  return DrawSceneModel(PlacedRecord(record)->modelNumber, m, draw_value, context, 0xFFFFFFFFu);
}

// Uses the record's scale and position but not its rotation, which the angle toward the eye
// replaces.
uint32_t DrawYawFacingModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view) {
  const uint32_t record = GuestRef<SceneDefinition>(definition)->record;
  auto r = PlacedRecord(record);
  GuestStackFrame stack;
  const uint32_t m = stack.Allocate(sizeof(Matrix4x4));
  WriteIdentityMatrix(m);
  if ((r->fieldBits & kRecordScaleBit) != 0) {
    const uint32_t s = stack.Allocate(16);
    GetRecordScale(s, record);
    ScaleMatrixXYZ(m, m, Load<float>(s), Load<float>(s + 4), Load<float>(s + 8));
  }
  // Turned about the vertical axis toward the eye, never tilted.
  auto v = GuestRef<ViewFrustum>(view);
  // Only the x and z offsets count, so the height of the eye has no effect. An eye at (5, 9, 3)
  // and a record at (2, 0, 3) give dx 3 and dz 0.
  const float dx = float(v->position[0]) - float(r->position[0]);
  const float dz = float(v->position[2]) - float(r->position[2]);
  const float yaw = ArcTangent2(dx, dz);
  const uint32_t y = stack.Allocate(sizeof(Matrix4x4));
  ApplyAxisRotationB(y, yaw);
  // Turned before the translation below, so the model turns about its own origin and not about the
  // scene's.
  MultiplyMatrix4x4(m, m, y);
  TranslateMatrixXYZ(m, m, r->position[0], r->position[1], r->position[2]);
  return DrawSceneModel(r->modelNumber, m, draw_value, context, 0xFFFFFFFFu);
}

// --- Type 5 ---------------------------------------------------------------------------

uint32_t FlipbookModelInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}
uint32_t FlipbookModelDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

// Leaves the instance without a record or a published frame; init has to supply the record before
// a reset.
uint32_t ConstructFlipbookModelInstance(uint32_t instance) {
  auto f = Flipbook(instance);
  f->base.classTable = FlipbookModelInstanceClassTable();
  f->base.record = 0;
  f->base.activationCount = 0;
  f->publishedIndex = -1;
  f->frames[0] = 0;
  f->frames[1] = 0;
  return instance;
}
void DestroyFlipbookModelInstance(uint32_t instance) {
  Flipbook(instance)->base.classTable = FlipbookModelInstanceClassTable();
}

void InitFlipbookModelInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  // Must come before the reset, which takes the record from the instance and not from an argument.
  Flipbook(instance)->base.record = record;
  ResetFlipbookModelInstance(instance, environment);
}

void ResetFlipbookModelInstance(uint32_t instance, uint32_t) {
  auto f = Flipbook(instance);
  const uint32_t record = f->base.record;
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  // Until an update publishes again, the draw finds no frame and shows nothing.
  StoreGuestWord(instance + kFlipbookPublished, -1, std::memory_order_release);
  // Phase units for one frame, taken from the first parameter when the record has one.
  f->frameTime = ParameterCount(record) >= 1
                     ? float(FieldElement(record, kParameterField, 0)) * Load<float>(kSceneTimeUnit)
                     : Load<float>(kFlipbookDefaultFrameTime);
  const int32_t n = FieldElement(record, kFrameCountField, 0);
  f->frameCount = n;
  // The cycle is n phase units whatever the frame time is. With n = 8 and a frame time of 0.5, k
  // below runs from 0 to 15, so the 8 frames show twice in a cycle.
  f->cycle = float(n);
  f->phase = Load<float>(kImageZero);
}

void UpdateFlipbookModelInstance(uint32_t instance, uint32_t, float time_step) {
  // An inactive instance keeps its phase, so it goes on from the same frame when it is active
  // again.
  if (LoadActivationCount(instance) == 0) return;
  auto f = Flipbook(instance);
  // With the phase step of 15, a time step of 1/60 adds 0.25, so at frame time 1 a frame lasts
  // four updates.
  float phase = std::fmaf(time_step, Load<float>(kFlipbookPhaseStep), f->phase);
  // One cycle at most comes off in an update; the remainder taken below keeps the frame number in
  // range whatever is left.
  if (phase >= float(f->cycle)) phase = phase - float(f->cycle);
  f->phase = phase;
  const uint32_t k = uint32_t(TruncateToWord(phase / float(f->frameTime)));
  // Both operands of the remainder are unsigned, so its result cannot be negative.
  const uint32_t n = uint32_t(int32_t(f->frameCount));
  // A load refuses records without frames; a zero count shows frame 0.
  PublishFrame(instance, kFlipbookPublished, kFlipbookFrames, n != 0 ? int32_t(k % n) : 0);
}

// link is the instance this definition raises, lowers and draws; the draw accepts 0.
uint32_t ConstructFlipbookModelDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, FlipbookModelDefinitionClassTable());
}

uint32_t DrawFlipbookModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  return DrawPublishedFrame(definition, draw_value, context, kFlipbookPublished, kFlipbookFrames);
}

// --- Type 34 --------------------------------------------------------------------------

uint32_t TriggeredFlipbookInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}
uint32_t TriggeredFlipbookDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

// The state word is not set here. Reset puts it to waiting, so init has to run before a start can
// be requested.
uint32_t ConstructTriggeredFlipbookInstance(uint32_t instance) {
  auto t = Triggered(instance);
  t->base.classTable = TriggeredFlipbookInstanceClassTable();
  t->base.record = 0;
  t->base.activationCount = 0;
  t->publishedIndex = -1;
  t->frames[0] = 0;
  t->frames[1] = 0;
  return instance;
}
void DestroyTriggeredFlipbookInstance(uint32_t instance) {
  Triggered(instance)->base.classTable = TriggeredFlipbookInstanceClassTable();
}

void InitTriggeredFlipbookInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  Triggered(instance)->base.record = record;
  ResetTriggeredFlipbookInstance(instance, environment);
}

// The record's parameters are, in order, mode, starting phase, rate and hold. Each is used only if
// the count reaches it, so a short list falls back to defaults from the end.
void ResetTriggeredFlipbookInstance(uint32_t instance, uint32_t) {
  auto t = Triggered(instance);
  const uint32_t record = t->base.record;
  const uint32_t p = ParameterCount(record);
  // Withdraws the old frame before the settings below change.
  StoreGuestWord(instance + kTriggeredPublished, -1, std::memory_order_release);
  StoreGuestWord(instance + offsetof(SceneInstance, activationCount), 0, std::memory_order_relaxed);
  const int32_t n = FieldElement(record, kFrameCountField, 0);
  t->frameCount = n;
  // The starting phase is also what a waiting instance shows, since update publishes a frame
  // before the run starts.
  t->phase = p >= 2 ? float(FieldElement(record, kParameterField, 1)) : Load<float>(kImageZero);
  // A rate parameter of 2 becomes 2 x 15 = 30.
  const float rate = p >= 3 ? float(FieldElement(record, kParameterField, 2)) * Load<float>(kFlipbookRateUnit)
                            : Load<float>(kImageOne);
  t->rate = rate;
  // Scaled by the rate, so that the pause lasts equally long at any speed: parameter 30 at rate 15
  // gives 30 x 15 / 60 = 7.5 phase units.
  const float hold = p >= 4 ? float(float(FieldElement(record, kParameterField, 3)) * rate) * Load<float>(kFlipbookHoldUnit)
                            : Load<float>(kImageZero);
  t->hold = hold;
  const uint32_t mode = p >= 1 ? uint32_t(FieldElement(record, kParameterField, 0)) : 0;
  // Subtracted in 64 bits, so even the smallest 32-bit count does not overflow.
  const float last = float(int64_t(n) - 1);
  // Mode 1 runs forward once and ends on the last frame. Mode 0 goes back and forth without end,
  // and other modes do so once. With n = 5 and hold 3, the period is 4 for mode 1 and (4 + 3) x 2
  // = 14 for the rest.
  if (mode == 1) {
    t->loop = 0;
    t->period = last;
  } else {
    t->loop = mode == 0 ? 1 : 0;
    t->period = float(last + hold) * Load<float>(kFlipbookPeriodFactor);
  }
  // Only the waiting state accepts a start request, so this rearms the trigger.
  StoreGuestWord(instance + kTriggeredState, kFlipbookWaiting, std::memory_order_relaxed);
  t->frames[0] = 0;
  t->frames[1] = 0;
}

void UpdateTriggeredFlipbookInstance(uint32_t instance, uint32_t, float time_step) {
  if (LoadActivationCount(instance) == 0) return;
  auto t = Triggered(instance);
  int32_t state = LoadGuestWord(instance + kTriggeredState, std::memory_order_acquire);
  if (state == kFlipbookStartRequested) {
    // Moves the shared word on only if it still holds the request. The local state becomes running
    // in either case, so the first step is taken in this same update.
    CompareExchangeGuestWord(instance + kTriggeredState, kFlipbookStartRequested, kFlipbookRunning);
    state = kFlipbookRunning;
  }
  // Waiting and finished instances keep their phase but still fall through to the publish at the
  // end, so they stay visible on one frame.
  if (state == kFlipbookRunning) {
    const float step = float(t->rate) * time_step;
    float phase = std::fmaf(step, Load<float>(kSceneTimeUnit), t->phase);
    if (phase >= float(t->period)) {
      // A single run stops exactly on its period and is marked finished; a looping one carries the
      // excess over, so no time is lost at the wrap.
      if (t->loop == 0) {
        phase = t->period;
        StoreGuestWord(instance + kTriggeredState, kFlipbookFinished, std::memory_order_release);
      } else {
        phase = phase - float(t->period);
      }
    }
    t->phase = phase;
  }
  // Frame counts come from course data: the sums are taken in 64 bits and
  // the span as the 32-bit word it is.
  const int64_t n = int32_t(t->frameCount);
  // Highest frame number, n - 1, and the phase at which the first hold begins.
  const float last = float(n - 1);
  const float phase = t->phase;
  float x = phase;
  // Past the last frame: hold units on it, then back down to 2n - 2.
  if (x > last) {
    // Taking the hold off and clamping to last gives the pause. With n = 5 and hold 3, phase 6
    // becomes 3 and is raised to 4, while phase 9 becomes 6 and is on the way back.
    x = phase - float(t->hold);
    if (x < last) x = last;
    const float end = float(2 * n - 2);
    // Phases past the way back stay at 2n - 2, which the remainder below turns into frame 0. With
    // n = 5 and hold 3, phases 11 to 14 all give 8, so the first frame is held as well.
    if (x > end) x = end;
  }
  const uint32_t v = uint32_t(TruncateToWord(x));
  const uint32_t span = uint32_t(2 * n - 2);
  // A load refuses records of fewer than two frames; a span of 0 shows frame 0.
  const uint32_t r = span != 0 ? v % span : 0;
  // Below n the count is the frame itself; from n on it is mirrored. With n = 5, a count of 6
  // gives 9 - 6 = frame 3.
  const int32_t frame = int32_t(r) < n ? int32_t(r) : int32_t(uint32_t(2 * n - 1) - r);
  // Runs in every state, so an active instance has a frame to draw even before its trigger.
  PublishFrame(instance, kTriggeredPublished, kTriggeredFrames, frame);
}

uint32_t ConstructTriggeredFlipbookDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, TriggeredFlipbookDefinitionClassTable());
}

void UpdateTriggeredFlipbookDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table) {
  // Comes before the early return below, so the activation is raised whether or not the trigger
  // can be tested.
  RaiseInstanceActivation(definition, view, cycle_length, id_table);
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  // The cycle length divides below, so zero has to be turned away here; without an instance there
  // is no state word to set.
  if (instance == 0 || cycle_length <= 0) return;
  // The difference is taken in 64 bits so that two far-apart 32-bit positions cannot overflow.
  const int64_t x = int64_t(int32_t(GuestRef<ViewFrustum>(view)->coursePosition)) - PlacedRecord(d->record)->windowStart;
  // x modulo the cycle length for x >= 0, x + the cycle length below: one
  // remainder in place of repeated subtraction.
  const int64_t t = x >= 0 ? x % cycle_length : x + cycle_length;
  // With a cycle of 1000 and a window start of 100, position 2300 gives x = 2200 and t = 200, and
  // position 50 gives x = -50 and t = 950. A trigger time of 200 is met by both.
  const int32_t trigger = FieldElement(d->record, kKeyTimeField, 0);
  // Tried on each update past the trigger, but the exchange succeeds only from waiting, so a
  // running or finished flipbook is not restarted.
  if (trigger <= t) CompareExchangeGuestWord(instance + kTriggeredState, kFlipbookWaiting, kFlipbookStartRequested);
}

uint32_t DrawTriggeredFlipbook(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t) {
  return DrawPublishedFrame(definition, draw_value, context, kTriggeredPublished, kTriggeredFrames);
}

// --- Image data and class tables ------------------------------------------------------

void WriteFlipbookImageData() {
  // Phases count frames of 1/15 s; the frame time parameter is in phase
  // units; the type-34 rate parameter is frames of 1/15 s per second and
  // its hold parameter is in frames of 1/60 s; a back-and-forth run takes
  // twice the forward run and its hold.
  Store<float>(kFlipbookPhaseStep, 15.0f);
  // Resets and updates load these words from guest memory each time, so they have to be stored
  // before the first instance is reset.
  Store<float>(kFlipbookDefaultFrameTime, 1.0f);
  Store<float>(kFlipbookRateUnit, 15.0f);
  Store<float>(kFlipbookHoldUnit, 1.0f / 60.0f);
  Store<float>(kFlipbookPeriodFactor, 2.0f);
}

// Each table must be paired with the slot array of its own class; constructed objects carry only
// the table's address.
void WritePlacedModelClassTables() {
  WriteClassTable(StaticModelDefinitionClassTable(), kStaticSlots);
  WriteClassTable(YawFacingModelDefinitionClassTable(), kYawFacingSlots);
  WriteClassTable(FlipbookModelDefinitionClassTable(), kFlipbookDefinitionSlots);
  WriteClassTable(TriggeredFlipbookDefinitionClassTable(), kTriggeredDefinitionSlots);
  WriteClassTable(FlipbookModelInstanceClassTable(), kFlipbookInstanceSlots);
  WriteClassTable(TriggeredFlipbookInstanceClassTable(), kTriggeredInstanceSlots);
}

void RegisterPlacedModelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStaticSlots);
  RegisterClassTable(builder, kYawFacingSlots);
  RegisterClassTable(builder, kFlipbookDefinitionSlots);
  RegisterClassTable(builder, kTriggeredDefinitionSlots);
  RegisterClassTable(builder, kFlipbookInstanceSlots);
  RegisterClassTable(builder, kTriggeredInstanceSlots);
  // DrawModelInstance stands in none of the slot arrays, yet DrawSceneModel calls it through the
  // function table, so it gets an entry of its own.
  builder.Add(rex::HostRoutineAddress<&DrawModelInstance>(), &rex::GuestAdapter<&DrawModelInstance>);
}

}  // namespace game
