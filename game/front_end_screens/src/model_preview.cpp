// The preview's entry, its camera, the start-up count that replaces the
// view node, the drawing frame's shared steps, the composite quad, and kind
// 1, the turntable.
#include <spdlog/spdlog.h>

#include "game/front_end_screens/model_preview.h"

#include <array>
#include <cstring>

#include "game/cameras/look_at.h"
#include "game/cameras/player_view.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"
#include "outside_calls.h"
#include "preview_internal.h"

namespace game {

namespace preview {

namespace {

// The flag is used up before the logger is looked up, so a report raised while there is no logger
// is not repeated later. Callers pass one flag for each kind of index, so a bad slot does not
// silence a bad item.
void LogOnce(OnceFlag& flag, const char* what, int32_t value) {
  if (!flag.First()) return;
  if (auto* log = CoreLogger()) log->warn("[front end] preview {} {} is outside its table: nothing is drawn", what, value);
}

// Fills all 16 bytes of a guest vector, the fourth component included, so no stale stack data is
// left in it.
void StoreVector(uint32_t at, float x, float y, float z) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
  Store<float>(at + 8, z);
  Store<float>(at + 12, kPreviewOrigin);
}

}  // namespace

// Gives a reference into the guest record, not a copy: a caller that needs one steady reading for
// a whole frame copies the words out first, as DrawOrbitViewer does.
const PadChannel& Pad() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel; }

// The offset counts bytes from the start of the controller record, not from its channel, and the
// value there is an unsigned 16-bit word.
bool AnalogActive(uint32_t offset) {
  return Load<uint16_t>(ControllerRecordAddress(0) + offset) >= kPreviewAnalogActive;
}

// Callers test AnalogActive first; a value under the base would make the difference negative and
// turn the step round. The named intermediate keeps the first product in single precision before
// the second, so folding the two into one expression can change the last bit.
float AnalogStep(uint32_t offset, float factor) {
  const float value = float(Load<uint16_t>(ControllerRecordAddress(0) + offset));
  const float scaled = (value - kPreviewAnalogBase) * kPreviewAnalogScale;
  return scaled * factor;
}

// Has to pass before modelIds or the item tables are indexed. The slot is tested first, so a call
// with both indexes bad reports just the slot.
bool IndexesInRange(const Call& c) {
  static OnceFlag slot_said, item_said;
  const ScreenPreviewFields& f = c.fields();
  if (const int32_t slot = f.modelSlot; slot < 0 || slot >= kModelIdCount) {
    LogOnce(slot_said, "model slot", slot);
    return false;
  }
  if (const int32_t item = f.previewItem; item < 0 || item >= kPreviewLookWords) {
    LogOnce(item_said, "item", item);
    return false;
  }
  return true;
}

// Spreads the change of model over several calls. The first call zeroes the count, later ones
// raise it by one, and drawing is allowed once it stands at kPreviewWaitCount + 1 or more. With a
// wait count of W, the calls that find 0 to W all return false and the next one returns true.
// Clearing previewStarted runs the sequence again.
bool StartUp(const Call& c, bool default_look, bool save_look) {
  ScreenPreviewFields& f = c.fields();
  PreviewState& st = ThePreviewState();
  // The started flag belongs to the screen while the count belongs to the one shared preview
  // state, so a count left by another screen has to be dropped here.
  if (f.previewStarted == 0) {
    st.turnAngle = kPreviewStartYaw;
    f.previewStarted = 1;
    st.frameCount = 0;
    return false;
  }
  // The tests below use the count as it was on entry. As it moves by one a call, the release and
  // the creation each happen once in a start.
  const int32_t count = st.frameCount;
  if (count == kPreviewReleaseCount) ReleaseScreenViewObject(c.screen, 0);
  // The look record is built even when the default look is asked for, because save_look may still
  // copy it; the view command then gets address 0 instead. The record's stack space ends with this
  // block, so the copy has to be taken inside it.
  if (count == kPreviewCreateCount) {
    GuestStackFrame frame;
    const uint32_t record = frame.Allocate(sizeof(PreviewLookRecord));
    BuildPreviewLook(record, f.previewItem);
    Outside<&QueueViewCommand52>(c.renderer, uint32_t(f.modelIds[int32_t(f.modelSlot)]), default_look ? 0u : record);
    f.previewNodeLive = 1;
    if (save_look) std::memcpy(&st.savedLook, GuestRef<PreviewLookRecord>(record).get(), sizeof(PreviewLookRecord));
  }
  if (count < kPreviewWaitCount) {
    st.frameCount = count + 1;
    return false;
  }
  if (count == kPreviewWaitCount) {
    st.frameCount = kPreviewWaitCount + 1;
    return false;
  }
  return true;
}

// The three vectors must be in guest memory before BuildLookAtMatrix, which reads them by address,
// and the matrix must be built before SetViewCameraB is given its address. The projection values
// are those InitPreviewCamera stored.
void AimCamera(const Call& c, const float (&eye)[3], const float (&up)[3]) {
  auto cam = GuestRef<PreviewCamera>(c.camera);
  const uint32_t at = c.camera;
  StoreVector(at + offsetof(PreviewCamera, eye), eye[0], eye[1], eye[2]);
  StoreVector(at + offsetof(PreviewCamera, target), kPreviewOrigin, kPreviewOrigin, kPreviewOrigin);
  StoreVector(at + offsetof(PreviewCamera, up), up[0], up[1], up[2]);
  BuildLookAtMatrix(at + offsetof(PreviewCamera, view), at + offsetof(PreviewCamera, eye),
                    at + offsetof(PreviewCamera, target), at + offsetof(PreviewCamera, up));
  Outside<&SetViewCameraA>(c.renderer, kPreviewView, float(cam->projection[0]), float(cam->projection[1]),
                           float(cam->projection[2]));
  Outside<&SetViewCameraB>(c.renderer, kPreviewView, at + uint32_t(offsetof(PreviewCamera, view)));
}

// The item indexes the record tables directly, so IndexesInRange must have passed.
void ItemEye(const Call& c, float (&eye)[3]) {
  const int32_t item = c.fields().previewItem;
  eye[0] = GetRecordFloatA(c.tables(), item);
  eye[1] = GetRecordFloatB(c.tables(), item);
  eye[2] = GetRecordFloatC(c.tables(), item);
  PreviewState& st = ThePreviewState();
  for (int k = 0; k < 3; ++k) st.eyePoint[k] = eye[k];
}

// The payload is 36 bytes: eight fixed words fill bytes 0 to 31 and the light value is the ninth
// word, at byte 32.
void QueueShading(const Call& c, float light) {
  GuestStackFrame frame;
  const uint32_t payload = frame.Allocate(36);
  for (uint32_t k = 0; k < 8; ++k) Store<uint32_t>(payload + 4 * k, kPreviewShadingWords[k]);
  Store<float>(payload + 32, light);
  Outside<&QueueTypedCommandC>(c.renderer, payload);
}

// The record lives in the caller's frame, which must stay open until the draw has been queued.
// Clearing it first means that fields a kind does not set are zero. The angle goes into two
// fields, which have to agree.
uint32_t NewDrawRecord(GuestStackFrame& frame, float angle) {
  const uint32_t record = frame.Allocate(sizeof(ViewDrawRecord));
  auto r = GuestRef<ViewDrawRecord>(record);
  std::memset(r.get(), 0, sizeof(ViewDrawRecord));
  r->flag = 1;
  r->angles[1] = angle;
  r->courseAttitude[1] = angle;
  return record;
}

// The corners run round the edge of the rectangle, not in rows: x 10, y 20, w 100, h 50 gives
// (10,20), (110,20), (110,70), (10,70).
void WriteQuad(const Call& c, uint32_t vertices) {
  const float corners[4][2] = {{c.x, c.y}, {c.x + c.w, c.y}, {c.x + c.w, c.y + c.h}, {c.x, c.y + c.h}};
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = corners[k][0];
    v->y = corners[k][1];
    v->spare[0] = 0;
    v->spare[1] = 0;
  }
}

// Carries on the count where StartUp left it, since StartUp stops changing it once it returns
// true. The count then rests at kPreviewOpaqueCount until a new start.
void Composite(const Call& c, bool brackets) {
  PreviewState& st = ThePreviewState();
  GuestStackFrame frame;
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d));
  WriteQuad(c, vertices);
  // A count one below the limit is raised to the limit but still draws this way; the next call is
  // the first to take the other path.
  if (const int32_t count = st.frameCount; count < kPreviewOpaqueCount) {
    st.frameCount = count + 1;
    Outside<&Draw2dPrimitive>(c.set, vertices, kPreviewUnit, kPreviewUnit, kPreviewUnit, kPreviewOrigin);
    return;
  }
  // The queue parameter and the optional brackets nest round the draw: parameter, bracket, quad,
  // bracket, parameter. The closing 3 is a fixed value, not a saved one put back.
  Outside<&QueueSetQueueParam24>(c.renderer, 0u);
  if (brackets) Outside<&QueueTypedCommandB>(c.renderer, 0u);
  Outside<&Draw2dPrimitive>(c.set, vertices, kPreviewUnit, kPreviewUnit, kPreviewUnit, kPreviewUnit);
  if (brackets) Outside<&QueueTypedCommandB>(c.renderer, 1u);
  Outside<&QueueSetQueueParam24>(c.renderer, 3u);
}

namespace {

// Kind 1: the kind 6 and spin state reset on every call, then the turntable
// at the item's eye point.
void DrawTurntable(const Call& c) {
  // The reset stands before the gates, so even a call that draws nothing clears what
  // DrawOrbitViewer builds up. The turn angle is left out because StartUp sets it.
  PreviewState& st = ThePreviewState();
  st.toggleFlag = 0;
  st.comboTimer = 0;
  st.orbitOffset[0] = kPreviewOrigin;
  st.orbitOffset[1] = kPreviewOrigin;
  st.orbitOffset[2] = kOrbitStartDistance;
  st.comboState = 0;
  st.paramBArmed = 0;
  st.modelYaw = kPreviewStartYaw;
  st.cameraPitch = kOrbitStartPitch;
  st.paramB = kPreviewOrigin;
  st.paramA = kPreviewOrigin;
  st.spinAngle = kPreviewOrigin;
  ScreenPreviewFields& f = c.fields();
  // The order matters: modelIds is read only after the slot has passed its range test. An id of 0
  // returns here, so the start-up count does not move.
  if (f.previewEnabled == 0 || !IndexesInRange(c) || f.modelIds[int32_t(f.modelSlot)] == 0) return;
  if (!StartUp(c, f.useDefaultLook != 0, false)) return;
  Outside<&Set2dDrawModeB>(c.set);
  Outside<&Begin2dBatch>(c.set);
  float eye[3];
  ItemEye(c, eye);
  AimCamera(c, eye, {kPreviewOrigin, kPreviewUnit, kPreviewOrigin});
  // One step for each drawn call, so the speed of the turn follows the call rate and not the
  // clock.
  st.turnAngle = float(st.turnAngle) + kPreviewTurnStep;
  // The item's word in this table chooses the last shading float: non-zero gives kPreviewUnit,
  // zero gives kPreviewOrigin.
  const uint32_t shadeFlagTable = f.recordTables.activeSelection;
  const bool lit = SetArrayWord(shadeFlagTable, f.recordTables.itemCount, f.previewItem) != 0;
  QueueShading(c, lit ? kPreviewUnit : kPreviewOrigin);
  Outside<&QueueViewCommand38>(c.renderer, uint32_t(f.drawContextA), 0u, kPreviewView);
  GuestStackFrame frame;
  Outside<&QueueDrawView>(c.renderer, NewDrawRecord(frame, st.turnAngle));
  // The view's commands sit between the batch's begin and end; the quad that shows the result is
  // drawn after both the end and the mode change.
  Outside<&End2dBatch>(c.set);
  Outside<&Set2dDrawMode>(c.set);
  Composite(c, false);
}

}  // namespace

}  // namespace preview

// Works on raw stack memory, so it clears the whole object before setting fields, and returns the
// address it was given so the call can be nested.
uint32_t InitPreviewCamera(uint32_t camera) {
  auto cam = GuestRef<PreviewCamera>(camera);
  std::memset(cam.get(), 0, sizeof(PreviewCamera));
  cam->classTable = kPreviewCameraClass;
  // Multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal of a 4x4 matrix.
  for (uint32_t k = 0; k < 16; ++k) cam->view[k] = k % 5 == 0 ? 1.0f : 0.0f;
  cam->projection[0] = Load<float>(kViewTargetFieldOfView);
  cam->projection[1] = Load<float>(kViewNear);
  cam->projection[2] = Load<float>(kViewFar);
  // The starting pose has the eye at the origin, the target along the third axis and the second
  // axis up; AimCamera replaces it before a view is drawn.
  const float a = kPreviewOrigin, b = kPreviewUnit;
  const float vectors[3][3] = {{a, a, a}, {a, a, b}, {a, b, a}};
  for (int k = 0; k < 3; ++k) {
    cam->eye[k] = vectors[0][k];
    cam->target[k] = vectors[1][k];
    cam->up[k] = vectors[2][k];
  }
  BuildLookAtMatrix(camera + offsetof(PreviewCamera, view), camera + offsetof(PreviewCamera, eye),
                    camera + offsetof(PreviewCamera, target), camera + offsetof(PreviewCamera, up));
  return camera;
}

// The camera is built anew in this frame for each call and passed by address, so no kind may keep
// that address after returning. Kinds 2 and 7 share a routine, and the kind travels in the Call.
// Other kinds draw nothing.
void DrawModelPreview(uint32_t context, float x, float y, float w, float h, int32_t kind) {
  if (context == 0) return;
  const uint32_t screen = Load<uint32_t>(context + 8);
  if (screen == 0) return;
  GuestStackFrame frame;
  const uint32_t camera = InitPreviewCamera(frame.Allocate(sizeof(PreviewCamera)));
  const preview::Call c{FrontEndRenderer(), Get2dTargetSet(), screen, camera, x, y, w, h, kind};
  switch (kind) {
    case 1: return preview::DrawTurntable(c);
    case 3: return preview::DrawLiveEdit(c);
    case 2:
    case 7: return preview::DrawSpin(c);
    case 6: return preview::DrawOrbitViewer(c);
    default: return;
  }
}

namespace {

// The preview's kind is its sixth integer argument; the four between the
// context and the kind carry nothing.
void DrawModelPreviewAdapter(rex::PPCContext& ctx, uint8_t*) {
  // Integer arguments start at r3, which puts the sixth in r8; the floats come separately in f1 to
  // f4 as doubles and are narrowed here.
  DrawModelPreview(ctx.r3.u32, float(ctx.f1.f64), float(ctx.f2.f64), float(ctx.f3.f64), float(ctx.f4.f64), ctx.r8.s32);
}

// Routines called through Outside are looked up in the function table, so a new one used by the
// preview has to be registered, here or elsewhere, before the first draw.
constexpr ClassSlot kPreviewCalls[] = {
    MakeClassSlot<&Set2dDrawModeB>(),         MakeClassSlot<&Begin2dBatch>(),
    MakeClassSlot<&End2dBatch>(),             MakeClassSlot<&Set2dDrawMode>(),
    MakeClassSlot<&SetViewCameraA>(),         MakeClassSlot<&SetViewCameraB>(),
    MakeClassSlot<&QueueTypedCommandC>(),     MakeClassSlot<&QueueViewCommand38>(),
    MakeClassSlot<&QueueViewCommand40>(),     MakeClassSlot<&QueueViewCommand52>(),
    MakeClassSlot<&QueueDrawView>(),          MakeClassSlot<&QueueSetQueueParam24>(),
    MakeClassSlot<&QueueTypedCommandB>(),     MakeClassSlot<&Draw2dPrimitive>(),
    MakeClassSlot<&DrawTexturedQuad>(),       MakeClassSlot<&QueueDrawVerticesRecord>(),
    MakeClassSlot<&QueueDrawText>(),
};

}  // namespace

// DrawPreviewElement calls the preview at this same address, so registration and caller must both
// take it from here.
uint32_t DrawModelPreviewAddress() { return rex::HostRoutineAddress<&DrawModelPreview>(); }

void RegisterModelPreviewRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kPreviewCalls);
  builder.Add(DrawModelPreviewAddress(), &DrawModelPreviewAdapter);
}

}  // namespace game
