// The view-side steps of the per-view 3D draw: the draw state's accessors
// and the routines that make one of its draw contexts current, the
// per-view effect-module pass, the screen filter passes, the text scale of a
// view and the render-to-texture targets (one surface and one environment
// builder per player view) with the pending state that a frame applies at
// the start of its draw. Render thread only, but for the setters of the
// pending state (game thread, view_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/graphics_device/env_map.h"
#include "game/particle_effects/effect_groups.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_queue/command_queue.h"
#include "game/support/guest.h"
#include "game/view_render/view_projection.h"

namespace game {

// --- Other names of the routines and records the pipeline uses -------------
// The draw state's records: a ShadingRecord is a ShadeRecord (built by
// BuildDrawRecord), a DrawContextPair a DrawContext {shade, camera}, and a
// draw context (the camera) is built by ConstructDrawContext.
using ShadingRecord = ShadeRecord;
using DrawContextPair = DrawContext;
inline void BuildDrawRecord(uint32_t record) { InitShadeRecord(record); }
inline uint32_t ConstructDrawContext(uint32_t context) { return InitViewProjection(context); }
// A context's projection: value 1 field of view, 2 aspect, 3 near, 4 far.
inline void SetViewColorPair(uint32_t context, float v1, float v2, float v3, float v4) {
  SetDrawProjection(context, v1, v2, v3, v4);
}
// The environment builders' calls, by cell.
inline void CreateGeometryBuilder(uint32_t cell, int32_t width, int32_t height, float near_value, float far_value) {
  CreateEnvMapBuilder(cell, width, height, near_value, far_value);
}
inline void ReleaseGeometryBuffers(uint32_t cell) { ReleaseEnvMapBuilder(cell); }
inline void GeometryOpA(uint32_t cell, uint32_t face, uint32_t colour) { BeginEnvMapFace(cell, face, colour); }
inline void GeometryBuilderOp(uint32_t cell, uint32_t) { FinishEnvMap(cell); }
inline uint32_t GetGeometryTableA(uint32_t face) { return GetEnvMapFaceView(face); }
inline uint32_t GetGeometryTableB(uint32_t face) { return GetEnvMapFaceProjection(face); }
inline int32_t GetGeometryField(uint32_t cell) { return GetEnvMapFaceSize(cell); }
inline int32_t GetGeometryFieldB(uint32_t cell, uint32_t face) { return GetEnvMapFaceTop(cell, face); }
// The effect system's pair block: the node list holder and module 9's argument.
using EffectPairBlock = EffectGroupC;

// --- Constants by role ------------------------------------------------------------
// Target sizes {width, height} by target count - 1: the inset boxes
// (kInsetBoxTable) are the target size table.
// Projection constants: C is the near value (kViewNear), D1 the far value
// (kViewFar) of the on-screen and target views; D2 is the far value of the
// environment faces, the builder constant their near value.
inline constexpr float kEnvironmentNear = 0.5f;
inline constexpr float kEnvironmentFar = 1500.0f;
// Value 1 (field of view) of the environment context before a face sets
// its own projection.
inline constexpr float kEnvironmentFieldOfView = 1.57079637f;
// The environment builders' square faces and cube edge.
inline constexpr int32_t kEnvironmentFaceEdge = 256;
// The diagonal of the target matrices' bias: (bias, unit, bias, unit).
inline constexpr float kTargetBias = -1.0f;
// A colour byte to a unit value.
inline constexpr float kByteToUnit = 1.0f / 255.0f;
// The strength (value b) below which a view's filter record runs no filter
// pass, and below which the scene's own filter record is disabled.
inline constexpr float kFilterThreshold = 0.05f;
inline constexpr float kFilterEnableThreshold = 0.1f;
// The fourth float of effect module 10's parameter block.
inline constexpr float kEffectModule10Unit = 1.0f;

// A filter pass record: a selector (or enable word) and three values.
struct FilterPassRecord {
  be<int32_t> selector;
  be<float> a;
  be<float> b;  // the strength the threshold test reads
  be<float> c;
};
static_assert(sizeof(FilterPassRecord) == 16);
// The filter table's named entries (selectors 1 to kFilterTableCount).
inline constexpr uint32_t kFilterTableCount = 4;
// Entry n (0-based) of the filter table, 0 past its count.
uint32_t FilterTableEntry(uint32_t n);

// --- Draw state accessors and draw contexts ------------------------------------
uint32_t GetPrimaryDrawContext(uint32_t state, uint32_t i);
uint32_t GetTargetDrawContext(uint32_t state, uint32_t j);
float GetDrawStateValueA(uint32_t state);
float GetDrawStateValueB(uint32_t state);
// A non-zero flag becomes target entry flag j and counts once; 0 changes
// nothing. A target entry past 3 is refused (logged). Also named ViewReadC.
void FlagTargetEntry(uint32_t state, uint32_t j, uint8_t flag);
// Timer j minus `step`; `record_out` (when not 0) gets target entry record
// j's address; returns the new timer over the record's duration (word 8).
float AdvanceTargetTimer(uint32_t state, uint32_t j, float step, uint32_t record_out);
// The texture handle of an environment builder cell's cube target, 0
// without a cell, builder or cube target.
uint32_t EnvironmentBuilderTexture(uint32_t cell);
// Primary context j current (transform, viewport, pair j) and environment
// builder i's texture the current view texture. The per-view draw's camera
// start, also named BeginSceneCamera; its camera finish (FinishSceneCamera)
// is ClearCurrentViewTexture.
void BeginPrimaryContextDraw(uint32_t state, uint32_t i, uint32_t j);
void ClearCurrentViewTexture(uint32_t state);
// The text scale of the view: the override value while the override flag
// is set, else the scene environment's text-scale byte over 255. Without a
// scene or environment object the text scale stays as it is. Also named
// UpdateSceneFontScale.
void ApplyViewTextScale(uint32_t state);
// Face `face` (0-3) of environment builder i around the three floats at
// `position` with the environment context; nothing while there are no
// targets (or no builder i).
void BeginEnvironmentFaceDraw(uint32_t state, uint32_t i, uint32_t face, uint32_t position);
void FinishEnvironmentFace(uint32_t state, uint32_t i);

// --- The effect-module pass ----------------------------------------------------------
// The effect modules drawn into view `view_index` in their fixed order
// (9; then, while the effect worker runs, 4, 12, 2, 7, 11, 1, 8, 3, 10),
// the busy byte raised around them. `position` holds the view's three
// floats for module 10; `hook` goes to the debug hook only; `selector` is
// a ViewRecord (0 none): its word +4 selects for modules 1 and 8 when its
// word +0 is 0 or 3, else -1.
void DrawViewEffects(uint32_t position, uint32_t view_index, uint32_t hook, uint32_t selector);
// One module operation of the pass: module 0 is the effect node list's
// update (a: the list); module 9's update takes (a, b, c), its draw a;
// modules 1 and 8 take the selector in a, module 10 its block in a.
enum class ViewEffectOp { kUpdate, kDraw };
struct ViewEffectCall {
  int module;
  ViewEffectOp op;
  uint32_t a, b, c;
};
using ViewEffectSink = void (*)(const ViewEffectCall& call, void* context);
// Runs the call on the module.
void CallEffectModule(const ViewEffectCall& call, void* context);
// The pass with every module operation handed to `sink`.
void DrawViewEffectsWith(uint32_t position, uint32_t view_index, uint32_t hook, uint32_t selector,
                         ViewEffectSink sink, void* context);

// --- Screen filter passes --------------------------------------------------------------
// The filter pass of each of `count` views whose record (chosen by the
// selector at ViewRecord +348) is strong enough, the target pass once
// before the first and the depth pass once after the last. The per-view
// draw's target passes, also named RunViewTargetPasses.
void RunViewFilterPasses(uint32_t records, uint32_t count, uint32_t scene);
// The passes it runs: the target pass (view: the count), a view's filter
// pass (view j, block: three floats a, c, b), the depth pass.
enum class FilterPassOp { kToTarget, kFilter, kDepth };
struct FilterPassCall {
  FilterPassOp op;
  uint32_t view;
  uint32_t block;
};
using FilterPassSink = void (*)(const FilterPassCall& call, void* context);
void CallFilterPass(const FilterPassCall& call, void* context);
void RunViewFilterPassesWith(uint32_t records, uint32_t count, uint32_t scene, FilterPassSink sink, void* context);
// The one scene filter record, rewritten from the scene environment's
// settings (+64, +68, +72); enable 0 without a scene or environment object.
uint32_t GetSceneFilterRecord(uint32_t scene);

// --- Targets and pending state ----------------------------------------------------
// Applies and clears every raised change of a ViewPendingState.
void ApplyPendingViewState(uint32_t pending, uint32_t state);
void RebuildViewTargets(uint32_t state, uint32_t count, uint8_t flag);
// Nothing when the targets were built for `count` already (1 to 4; other
// counts are refused, logged).
void CreateViewTargets(uint32_t state, uint32_t count, uint8_t flag);
void ReleaseViewTargets(uint32_t state);
// The angle the target matrices are turned by (a data word of ours, 0).
uint32_t TargetAngleWord();

}  // namespace game
