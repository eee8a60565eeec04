/*
 * Carries one view's draw state through a frame: it applies pending changes, builds or releases
 * the surfaces and environment map builders, and drives the effect modules and the screen filters.
 * Pending scene, shading, matrix and projection changes arrive as flagged fields and are consumed
 * once. The functions that begin a draw set the transform, then the viewport, then the current
 * draw context, all of the same context. ViewSceneTexture is global, written when a primary draw
 * begins and cleared when the targets go. Effects and filters hand their calls to a sink, so the
 * order of calls is kept apart from the code that performs them.
 */
#include "game/view_render/view_pipeline.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/pass_entry_points.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/render_queue/command_queue.h"
#include "game/scene/scene_nodes.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/inset_view.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "game/view_render/view_scene_texture.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

rex::GuestRef<ViewDrawState> PipelineState(uint32_t state) { return GuestRef<ViewDrawState>(state); }

// Index of the fifth target context, used for the environment faces. Indices 0 to 3 belong to the
// four targets, so loops over kTargetCount do not reach it.
constexpr uint32_t kEnvironmentContext = 4;
// This flag is the byte right after the first byte of primaryLightSupplied and has to be read as a
// single byte.
constexpr uint32_t kTextScaleOverrideFlag = offsetof(ViewDrawState, primaryLightSupplied) + 1;
// The text-scale byte of the scene's environment object (in its current key).
constexpr uint32_t kEnvironmentTextScaleByte = 140;
// The filter values of the scene environment's settings record.
constexpr uint32_t kSettingsFilterValues = 64;
// The selector starts a whole filter record inside the view record, which is why this same offset
// also serves as a record address for selector -1.
constexpr uint32_t kViewRecordFilter = offsetof(ViewRecord, filterSelector);

// The format is a run-time string, so placeholders are not matched against the arguments at
// compile time. Without a core logger the message is dropped.
void Warn(const char* format, auto... args) {
  if (auto* log = CoreLogger()) log->warn(fmt::runtime(format), args...);
}

// Our filter table: four strengths of one soft filter.
struct FilterValues {
  // b is the strength that gets compared with the thresholds. The pass itself receives the values
  // in the order a, c, b.
  float a, b, c;
};
constexpr FilterValues kFilterTableValues[kFilterTableCount] = {
    {0.25f, 0.2f, 0.5f}, {0.5f, 0.4f, 0.5f}, {0.75f, 0.6f, 0.5f}, {1.0f, 0.8f, 0.5f}};

// Allocated on the first call and kept from then on. The memory holds no table values until
// FilterTableEntry writes an entry.
uint32_t FilterTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(FilterPassRecord) * kFilterTableCount);
  return table;
}

// One record serves every scene, so its content lasts only until the next GetSceneFilterRecord
// call.
uint32_t SceneFilterRecord() {
  static const uint32_t record = rex::memory::AllocateGuestData(sizeof(FilterPassRecord));
  return record;
}

// The scene's environment object and its settings record, 0 without one.
uint32_t SceneEnvironment(uint32_t scene) { return scene != 0 ? Load<uint32_t>(scene + kSceneNodeEnvironment) : 0; }
uint32_t SceneSettings(uint32_t scene) {
  const uint32_t e = SceneEnvironment(scene);
  return e != 0 ? Load<uint32_t>(e + offsetof(KeyTrackSet, header)) : 0;
}

// The bias matrix diag(bias, unit, bias, unit), built on first use.
uint32_t TargetBiasMatrix() {
  static const uint32_t matrix = rex::memory::AllocateGuestData(64);
  // Built when its last diagonal value (unit) is not there yet.
  if (Load<float>(matrix + 60) == 0.0f) {
    // The constants are read when the matrix is built. If the unit still reads as zero, the last
    // diagonal value stays zero and the next call builds the matrix again.
    const float zero = Load<float>(kImageZero), unit = Load<float>(kImageOne);
    const float diagonal[4] = {kTargetBias, unit, kTargetBias, unit};
    // Indices 0, 5, 10 and 15 form the diagonal of a 4x4 matrix, and i / 5 turns them into 0 to 3.
    // Index 10, for example, takes diagonal[2], the bias.
    for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, i % 5 == 0 ? diagonal[i / 5] : zero);
  }
  return matrix;
}

// Target size table entry of a count of 1 to 4.
void TargetSize(int32_t count, int32_t& width, int32_t& height) {
  // Entries are eight bytes, width then height, and the table starts at a count of one, so a count
  // of 3 reads at offset 16. The caller has to rule out zero first.
  const uint32_t entry = kInsetBoxTable + 8 * uint32_t(count - 1);
  width = Load<int32_t>(entry);
  height = Load<int32_t>(entry + 4);
}

void SetContextViewport(uint32_t context, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Contexts can be 0 when their allocation failed, so a missing one is skipped here.
  if (context == 0) return;
  auto c = GuestRef<DrawState>(context);
  c->viewport.X = uint32_t(x);
  c->viewport.Y = uint32_t(y);
  c->viewport.Width = uint32_t(width);
  c->viewport.Height = uint32_t(height);
}

// Takes the field itself so that it can be zeroed, which makes a second release do nothing. The
// builder has to go before the cell, because the cell holds the only handle passed to its release.
void ReleaseBuilderCell(rex::be<uint32_t>& cell) {
  if (cell == 0) return;
  ReleaseEnvMapBuilder(cell);
  console::OperatorDelete(cell);
  cell = 0;
}

}  // namespace

// n counts from zero while the selectors of the view records count from one. The values are
// written again on each call, so a change made to a returned record is lost at the next fetch. The
// result 0 means there is no such filter.
uint32_t FilterTableEntry(uint32_t n) {
  if (n >= kFilterTableCount) return 0;
  const uint32_t entry = FilterTable() + uint32_t(sizeof(FilterPassRecord)) * n;
  auto r = GuestRef<FilterPassRecord>(entry);
  r->selector = 0;
  r->a = kFilterTableValues[n].a;
  r->b = kFilterTableValues[n].b;
  r->c = kFilterTableValues[n].c;
  return entry;
}

// A single shared guest float, the angle of the X rotation that ApplyPendingViewState puts on each
// changed target matrix.
uint32_t TargetAngleWord() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

// --- Draw state accessors and draw contexts ------------------------------------

uint32_t GetPrimaryDrawContext(uint32_t state, uint32_t i) { return PipelineState(state)->primaryContexts[i]; }
uint32_t GetTargetDrawContext(uint32_t state, uint32_t j) { return PipelineState(state)->targetContexts[j]; }
float GetDrawStateValueA(uint32_t state) { return PipelineState(state)->valueA; }
float GetDrawStateValueB(uint32_t state) { return PipelineState(state)->valueB; }

// A flag of zero changes nothing, so it cannot clear an earlier flag; RebuildViewTargets does
// that. Each nonzero flag replaces the last one and advances the entry's counter.
void FlagTargetEntry(uint32_t state, uint32_t j, uint8_t flag) {
  if (j >= kTargetCount) {
    Warn("[view] target entry {} is outside 0-3; its flag {} is left out", j, flag);
    return;
  }
  if (flag == 0) return;
  auto s = PipelineState(state);
  s->targetEntryFlags[j] = flag;
  s->targetEntryCounters[j] = s->targetEntryCounters[j] + 1;
}

// Returns the remaining time as a fraction of the slot's duration. With a timer of 1.0, a step of
// 0.5 and a duration of 2.0 it stores 0.5 and returns 0.25. Nothing is clamped, so both values go
// below zero once the time has run out.
float AdvanceTargetTimer(uint32_t state, uint32_t j, float step, uint32_t record_out) {
  auto s = PipelineState(state);
  const float timer = s->targetTimers[j] - step;
  s->targetTimers[j] = timer;
  // A record is nine 32-bit words, 36 bytes. The duration is word 8, at offset 32, and starts as
  // one, so the division below works before a record has been copied in.
  const uint32_t record = state + uint32_t(offsetof(ViewDrawState, targetEntryRecords)) + 36 * j;
  if (record_out != 0) Store<uint32_t>(record_out, record);
  return timer / Load<float>(record + 32);
}

// Follows the cell to its builder, the builder to its cube target, and the cube to the texture in
// its first word. A missing link gives 0, which callers store as no texture.
uint32_t EnvironmentBuilderTexture(uint32_t cell) {
  if (cell == 0 || Load<uint32_t>(cell) == 0) return 0;
  const uint32_t cube = GetEnvMapCubeTarget(cell);
  return cube != 0 ? Load<uint32_t>(cube) : 0;
}

// i picks the environment map and j picks the primary context; the two are independent. An i of
// kTargetCount or more draws without an environment texture.
void BeginPrimaryContextDraw(uint32_t state, uint32_t i, uint32_t j) {
  auto s = PipelineState(state);
  const uint32_t context = s->primaryContexts[j];
  SetDrawTransform(context);
  ApplyDrawContextViewport(context);
  SetCurrentDrawContext(s->primaryPairs[j]);
  Store<uint32_t>(ViewSceneTexture, i < kTargetCount ? EnvironmentBuilderTexture(s->environmentBuilders[i]) : 0);
}

// The state argument is ignored because the texture word is global and not part of a draw state.
void ClearCurrentViewTexture(uint32_t) { Store<uint32_t>(ViewSceneTexture, 0); }

// The override of the draw state wins over the scene's environment. Without either, the scale set
// by an earlier draw stays in force.
void ApplyViewTextScale(uint32_t state) {
  auto s = PipelineState(state);
  if (Load<uint8_t>(state + kTextScaleOverrideFlag) != 0) {
    SetTextScale(s->textScaleOverride);
    return;
  }
  const uint32_t environment = SceneEnvironment(s->scene);
  if (environment == 0) {
    static OnceFlag said;
    // The static flag limits this warning to once per run, since the case would otherwise repeat
    // with each draw.
    if (said.First()) Warn("[view] the view has no scene environment: the text scale stays as it is");
    return;
  }
  SetTextScale(float(Load<uint8_t>(environment + kEnvironmentTextScaleByte)) * kByteToUnit);
}

// Prepares one cube face seen from a world position. It does nothing without targets, without a
// builder or with an index out of range, so the caller gets no sign that a face was skipped.
void BeginEnvironmentFaceDraw(uint32_t state, uint32_t i, uint32_t face, uint32_t position) {
  auto s = PipelineState(state);
  if (s->targetCount == 0 || i >= kTargetCount || face >= kEnvMapFaceCount) return;
  const uint32_t cell = s->environmentBuilders[i];
  if (cell == 0 || Load<uint32_t>(cell) == 0) return;
  BeginEnvMapFace(cell, face, 0xFFFFFFFFu);
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64), m = frame.Allocate(64);
  const float zero = Load<float>(kImageZero), one = Load<float>(kImageOne);
  for (uint32_t n = 0; n < 16; ++n) Store<float>(identity + 4 * n, n % 5 == 0 ? one : zero);
  // Moving the world by the negated position puts the viewpoint at the origin: a position of (10,
  // 0, -5) translates by (-10, 0, 5). The face's view matrix is applied after that, so it turns
  // around the viewpoint.
  TranslateMatrix(m, identity, -Load<float>(position), -Load<float>(position + 4), -Load<float>(position + 8));
  MultiplyMatrix4x4(m, m, GetEnvMapFaceView(face));
  const uint32_t context = s->targetContexts[kEnvironmentContext];
  SetDrawMatrixA(context, m);
  CopyDrawMatrix(context, GetEnvMapFaceProjection(face));
  const int32_t size = GetEnvMapFaceSize(cell);
  // The integer division gives two neighbouring faces the same offset. With a size of 128, faces 2
  // and 3 both get y = 128.
  SetContextViewport(context, 0, size * int32_t(face / 2), size, size);
  SetDrawTransform(context);
  ApplyDrawContextViewport(context);
  SetCurrentDrawContext(s->targetPairs[kEnvironmentContext]);
}

// Repeats the target and builder checks of BeginEnvironmentFaceDraw, so it does not finish a map
// that could not have been begun.
void FinishEnvironmentFace(uint32_t state, uint32_t i) {
  auto s = PipelineState(state);
  if (s->targetCount == 0 || i >= kTargetCount) return;
  const uint32_t cell = s->environmentBuilders[i];
  if (cell != 0 && Load<uint32_t>(cell) != 0) FinishEnvMap(cell);
}

// --- The effect-module pass ----------------------------------------------------------

void CallEffectModule(const ViewEffectCall& call, void*) {
  const bool update = call.op == ViewEffectOp::kUpdate;
  switch (call.module) {
    case 0: UpdateEffectNodeList(call.a); break;
    // The viewer id travels as unsigned, so -1 arrives as 0xFFFFFFFF and the cast turns it back.
    case 1: update ? FxModule1Update(int32_t(call.a)) : FxModule1Draw(); break;
    case 2: FxModule2Draw(); break;
    case 3: update ? FxModule3Update() : FxModule3Draw(); break;
    case 4: update ? FxModule4Update() : FxModule4Draw(); break;
    case 7: FxModule7Draw(); break;
    case 8: update ? FxModule8Update(int32_t(call.a)) : FxModule8Draw(); break;
    case 9: update ? FxModule9Update(call.a, call.b, call.c) : FxModule9Draw(call.a); break;
    case 10: update ? FxModule10Update(call.a) : FxModule10Draw(); break;
    case 11: FxModule11Draw(); break;
    case 12: update ? FxModule12Update() : FxModule12Draw(); break;
    default: break;
  }
}

void DrawViewEffects(uint32_t position, uint32_t view_index, uint32_t hook, uint32_t selector) {
  DrawViewEffectsWith(position, view_index, hook, selector, &CallEffectModule, nullptr);
}

// Fixes the order in which modules are updated and drawn. The third argument is unused.
// LeaveEffectDrawing runs at the end whether or not EnterEffectDrawing allowed the middle part.
void DrawViewEffectsWith(uint32_t position, uint32_t view_index, uint32_t, uint32_t selector, ViewEffectSink sink,
                         void* context) {
  const auto update = [&](int module, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    sink({module, ViewEffectOp::kUpdate, a, b, c}, context);
  };
  const auto draw = [&](int module, uint32_t a = 0) { sink({module, ViewEffectOp::kDraw, a, 0, 0}, context); };
  // The pair holds the node list in its first word and module 9's argument in its second. Without
  // a pair both are 0, and the calls are still made.
  const uint32_t pair = EffectWorker()->groupC;
  const uint32_t nodes = pair != 0 ? Load<uint32_t>(pair) : 0;
  const uint32_t argument = pair != 0 ? Load<uint32_t>(pair + 4) : 0;
  // 1, 2. The node list once a frame (first view, not paused), module 9 always.
  if (view_index == 0 && EffectModuleFlag(9) == 0) update(0, nodes);
  update(9, argument, nodes, view_index);
  draw(9, view_index);
  // 3, 4. The busy byte; the other modules only while the worker runs.
  if (EnterEffectDrawing()) {
    // The comma operator finishes the update before the draw starts, so a module draws the state
    // it has just updated.
    update(4), draw(4);
    update(12), draw(12);
    draw(2);
    draw(7);
    // (The debug hook between modules 7 and 11 does nothing.)
    draw(11);
    // 5, 6. Modules 1 and 8 with the view record's viewer id.
    int32_t which = -1;
    if (selector != 0) {
      const uint32_t kind = Load<uint32_t>(selector);
      // Only the kinds 0 and 3 have their second word read as a viewer id. Other kinds, and a
      // missing selector, leave -1.
      if (kind == 0 || kind == 3) which = Load<int32_t>(selector + 4);
    }
    update(1, uint32_t(which)), draw(1);
    update(8, uint32_t(which)), draw(8);
    update(3), draw(3);
    // 8. Module 10 with the view's three floats and the unit value.
    GuestStackFrame frame;
    // The block lives on the guest stack until this scope ends, so a sink that keeps the call for
    // later has to copy the contents and not the address.
    const uint32_t block = frame.Allocate(16);
    // Copied as raw words, which keeps the exact bits of the floats.
    for (uint32_t n = 0; n < 3; ++n) Store<uint32_t>(block + 4 * n, Load<uint32_t>(position + 4 * n));
    Store<float>(block + 12, kEffectModule10Unit);
    update(10, block), draw(10);
  }
  // 9.
  LeaveEffectDrawing();
}

// --- Screen filter passes --------------------------------------------------------------

uint32_t GetSceneFilterRecord(uint32_t scene) {
  auto r = GuestRef<FilterPassRecord>(SceneFilterRecord());
  const uint32_t settings = SceneSettings(scene);
  if (settings == 0) {
    // Selector 0 is how the caller learns that the scene has no filter.
    r->selector = 0;
    r->a = 0.0f;
    r->b = 0.0f;
    r->c = 0.0f;
    return SceneFilterRecord();
  }
  // Copies a, b and c in one move, still in guest byte order, so the three must stay adjacent and
  // in this order in both records.
  std::memmove(&r->a, GuestToHost(settings + kSettingsFilterValues), 12);
  // The selector becomes -1, a record with its own values, unless the strength is below the
  // enabling threshold. A NaN strength fails the comparison and so also gives -1.
  r->selector = float(r->b) < kFilterEnableThreshold ? 0 : -1;
  return SceneFilterRecord();
}

void CallFilterPass(const FilterPassCall& call, void*) {
  switch (call.op) {
    // For this operation the view field carries the number of views, not an index.
    case FilterPassOp::kToTarget: RunPassToTarget(call.view); break;
    case FilterPassOp::kFilter: RunPassConstantTable(call.view, call.block); break;
    case FilterPassOp::kDepth: RunPassDepth(); break;
  }
}

void RunViewFilterPasses(uint32_t records, uint32_t count, uint32_t scene) {
  RunViewFilterPassesWith(records, count, scene, &CallFilterPass, nullptr);
}

// Runs at most one filter for each view record. Selector 0 means none, -1 the view's own record, 1
// and up a table entry, and the other negative values the scene's filter.
void RunViewFilterPassesWith(uint32_t records, uint32_t count, uint32_t scene, FilterPassSink sink, void* context) {
  bool any = false;
  GuestStackFrame frame;
  // One block is refilled for each pass, so the sink has to use its values before it returns.
  const uint32_t block = frame.Allocate(12);
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t view = records + uint32_t(sizeof(ViewRecord)) * j;
    const int32_t selector = Load<int32_t>(view + kViewRecordFilter);
    uint32_t record = 0;
    if (selector == 0) continue;
    if (selector == -1) {
      record = view + kViewRecordFilter;
    } else if (selector >= 1) {
      // Selector 2 becomes entry 1, the values 0.5, 0.4 and 0.5.
      record = FilterTableEntry(uint32_t(selector - 1));
      if (record == 0) {
        static OnceFlag said;
        if (said.First()) {
          Warn("[view] view {} selects filter {}, past the {} filters of the table; no filter pass", j, selector,
               kFilterTableCount);
        }
        continue;
      }
    } else {
      record = GetSceneFilterRecord(scene);
      if (Load<int32_t>(record) == 0) continue;
    }
    auto r = GuestRef<FilterPassRecord>(record);
    // Not below the threshold (a NaN strength counts as not below).
    if (float(r->b) < kFilterThreshold) continue;
    // The switch to the target is sent just before the first filter that really runs, so a frame
    // in which all views are skipped sends nothing at all.
    if (!any) sink({FilterPassOp::kToTarget, count, 0}, context);
    // The pass takes the strength last: table entry 1 is written as 0.5, 0.5, 0.4.
    Store<float>(block, r->a);
    Store<float>(block + 4, r->c);
    Store<float>(block + 8, r->b);
    sink({FilterPassOp::kFilter, j, block}, context);
    any = true;
  }
  // Closes the sequence opened by kToTarget, and so is sent only if that was.
  if (any) sink({FilterPassOp::kDepth, 0, 0}, context);
}

// --- Targets and pending state ----------------------------------------------------

void ApplyPendingViewState(uint32_t pending, uint32_t state) {
  // Each flag is cleared as its change is taken, so a change is applied once and the next call
  // skips it unless it is flagged again.
  auto p = GuestRef<ViewPendingState>(pending);
  auto s = PipelineState(state);
  if (p->sceneFlag != 0) {
    p->sceneFlag = 0;
    s->scene = p->scene;
    RaiseDrawStateFlags(state, kSceneChangedBit);
  }
  if (p->shadingFlag != 0) {
    p->shadingFlag = 0;
    ApplySceneShading(state, pending + uint32_t(offsetof(ViewPendingState, shadingBlock)));
  }
  for (uint32_t i = 0; i < kPrimaryContextCount; ++i) {
    if (p->primaryMatrixFlags[i] == 0) continue;
    p->primaryMatrixFlags[i] = 0;
    RaiseDrawStateFlags(state, kPrimaryMatricesChangedBit);
    // The flag is consumed and the changed bit raised even when the context is missing; only the
    // matrix write is left out.
    if (const uint32_t context = s->primaryContexts[i]; context != 0) {
      SetDrawMatrixA(context, pending + uint32_t(offsetof(ViewPendingState, primaryMatrices)) + 64 * i);
    }
  }
  for (uint32_t i = 0; i < kTargetCount; ++i) {
    if (p->targetMatrixFlags[i] == 0) continue;
    p->targetMatrixFlags[i] = 0;
    GuestStackFrame frame;
    const uint32_t m = frame.Allocate(64), r = frame.Allocate(64);
    // The bias is multiplied in before the rotation, and matrix products depend on order, so the
    // two steps cannot be swapped.
    MultiplyMatrix4x4(m, pending + uint32_t(offsetof(ViewPendingState, targetMatrices)) + 64 * i, TargetBiasMatrix());
    BuildRotationX(r, Load<float>(TargetAngleWord()));
    MultiplyMatrix4x4(m, m, r);
    if (const uint32_t context = s->targetContexts[i]; context != 0) SetDrawMatrixA(context, m);
  }
  for (uint32_t i = 0; i < kPrimaryContextCount; ++i) {
    if (p->projectionFlags[i] == 0) continue;
    p->projectionFlags[i] = 0;
    if (const uint32_t context = s->primaryContexts[i]; context != 0) {
      SetDrawProjection(context, p->projections[i][0], p->projections[i][1], p->projections[i][2],
                        p->projections[i][3]);
    }
  }
}

// The flag, the counter and the cleared entries apply even when CreateViewTargets keeps the
// existing targets. A nonzero counter is what later lets ResetSceneCameras release them.
void RebuildViewTargets(uint32_t state, uint32_t count, uint8_t flag) {
  auto s = PipelineState(state);
  s->targetFlag = flag;
  s->rebuildCounter = s->rebuildCounter + 1;
  CreateViewTargets(state, count, flag);
  const float unit = Load<float>(kImageOne);
  if (s->shadingRecord != 0) SetShadeVectorD(s->shadingRecord, unit, unit, unit);
  // Only the counter, word and flag of an entry are reset; its timer and its fade record carry on.
  for (uint32_t j = 0; j < kTargetCount; ++j) {
    s->targetEntryCounters[j] = 0;
    s->targetEntryWords[j] = 0;
    s->targetEntryFlags[j] = 0;
  }
}

// Returns early when the count is unchanged, and a refused count leaves the old targets in place.
// The count decides the size of the surfaces, not their number: all four slots are built each
// time.
void CreateViewTargets(uint32_t state, uint32_t count, uint8_t) {
  auto s = PipelineState(state);
  if (s->targetCount == int32_t(count)) return;
  if (count < 1 || count > kTargetCount) {
    Warn("[view] view targets for {} views refused (1 to 4)", count);
    return;
  }
  SetDrawStateTargetCount(state, int32_t(count));
  int32_t width = 0, height = 0;
  TargetSize(int32_t(count), width, height);
  for (uint32_t j = 0; j < kTargetCount; ++j) {
    // The old surface is released before its replacement is made, so both are not held at once.
    if (s->targetSurfaces[j] != 0) ReleaseManagedResource(s->targetSurfaces[j]);
    s->targetSurfaces[j] = CreateManagedSurface(uint32_t(width), uint32_t(height), 0, 1);
    const uint32_t context = s->targetContexts[j];
    SetContextViewport(context, 0, 0, width, height);
    if (context != 0) {
      SetDrawProjection(context, Load<float>(kInsetFieldOfView), float(width) / float(height), Load<float>(kViewNear),
                        Load<float>(kViewFar));
    }
    ReleaseBuilderCell(s->environmentBuilders[j]);
    if (const uint32_t cell = console::OperatorNew(4); cell != 0) {
      // The cell must read as empty before the builder is created, because a zero afterwards is
      // the sign of failure.
      Store<uint32_t>(cell, 0);
      CreateEnvMapBuilder(cell, kEnvironmentFaceEdge, kEnvironmentFaceEdge, kEnvironmentNear, kEnvironmentFar);
      if (Load<uint32_t>(cell) != 0) {
        s->environmentBuilders[j] = cell;
      } else {
        // A failed builder leaves the field at 0, which the face drawing and texture lookups treat
        // as no environment map.
        console::OperatorDelete(cell);
      }
    }
  }
  const uint32_t environment = s->targetContexts[kEnvironmentContext];
  if (environment != 0) {
    // The aspect is one because the faces are square.
    SetDrawProjection(environment, kEnvironmentFieldOfView, Load<float>(kImageOne), Load<float>(kViewNear),
                      kEnvironmentFar);
    SetContextViewport(environment, 0, 0, kEnvironmentFaceEdge, kEnvironmentFaceEdge);
  }
}

// Gives back the surfaces and builders but keeps the draw contexts, which ReleaseViewDrawState
// frees.
void ReleaseViewTargets(uint32_t state) {
  auto s = PipelineState(state);
  for (uint32_t j = 0; j < kTargetCount; ++j) {
    ReleaseBuilderCell(s->environmentBuilders[j]);
    if (s->targetSurfaces[j] != 0) ReleaseManagedResource(s->targetSurfaces[j]);
    s->targetSurfaces[j] = 0;
  }
  // The word may still name a texture of a builder released above.
  Store<uint32_t>(ViewSceneTexture, 0);
  // Zero differs from each valid count, so the next CreateViewTargets does not take its early
  // return.
  SetDrawStateTargetCount(state, 0);
}

}  // namespace game
