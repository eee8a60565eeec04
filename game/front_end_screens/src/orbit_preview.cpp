// Kind 6 of the preview, the orbit viewer: the camera zooms between the
// item's viewing distances, tilts between two pitch limits and the model
// turns, all under the first pad's analog inputs; buttons drive two model
// parameters and a toggle, and two analog inputs in sequence start a timed
// state that the view is given.
#include <cmath>
#include <cstring>

#include "game/draw2d/layer_2d.h"
#include "game/math/math.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/stack_frame.h"
#include "outside_calls.h"
#include "preview_internal.h"

namespace game::preview {

namespace {

// Byte offsets into the controller record, two apart because each analog value is 16 bits wide;
// they go to AnalogActive and AnalogStep.
constexpr uint32_t kZoomIn = 60, kZoomOut = 62, kTurnLeft = 64, kTurnRight = 66, kPitchUp = 68, kPitchDown = 70;
constexpr uint32_t kFirstOfSequence = 44, kSecondOfSequence = 46;
// Bits of the pad's button words. The raise and arm masks are the same button: its press arms
// parameter B and holding it raises the value.
constexpr uint32_t kRaiseParamA = 0x80, kLowerParamA = 0x20, kRaiseParamB = 0x4000, kFallParamB = 0x8000;
constexpr uint32_t kToggleButton = 0x1000, kArmButton = 0x4000;

// State 1 means the second input came alone, 2 the first alone, 3 both. With the timer at 0 an
// input starts it; while it is still at kComboShownFrom or above, the other input can complete the
// pair. For example, the first input alone gives 2, and the second a few calls later makes it 3.
// DrawOrbitViewer runs the timer down.
void StepSequence(PreviewState& st) {
  const bool first = AnalogActive(kFirstOfSequence), second = AnalogActive(kSecondOfSequence);
  if (st.comboTimer == 0) {
    if (first) {
      st.comboTimer = kComboFrames;
      st.comboState = second ? 3 : 2;
    } else if (second) {
      st.comboTimer = kComboFrames;
      st.comboState = 1;
    }
    return;
  }
  if (st.comboTimer >= kComboShownFrom && st.comboState != 3) {
    if (first && st.comboState == 1) st.comboState = 3;
    if (second && st.comboState == 2) st.comboState = 3;
  }
}

// The camera's eye and up from the orbit offset, the pitch turning the
// camera about the first row of the model's turn (angle A).
void OrbitCamera(const PreviewState& st, float (&eye)[3], float (&up)[3]) {
  // The matrices are placed in guest memory because the math routines take guest addresses.
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64), rotation = frame.Allocate(64), m = frame.Allocate(64);
  const uint32_t pitch = frame.Allocate(64), m2 = frame.Allocate(64);
  for (uint32_t k = 0; k < 16; ++k) Store<float>(identity + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  ApplyAxisRotationB(rotation, kPreviewOrigin);
  MultiplyMatrix4x4(m, identity, rotation);
  BuildEffectRotation(pitch, m, -float(st.cameraPitch));
  MultiplyMatrix4x4(m2, m, pitch);
  // The offset is multiplied by the matrix rows, so the eye is x * row 0 + y * row 1 + z * row 2,
  // and up is row 1 itself. With no rotation an offset of (0, 0, 5) gives the eye (0, 0, 5) and up
  // (0, 1, 0).
  const float x = st.orbitOffset[0], y = st.orbitOffset[1], z = st.orbitOffset[2];
  for (uint32_t k = 0; k < 3; ++k) {
    const float r0 = Load<float>(m2 + 4 * k), r1 = Load<float>(m2 + 16 + 4 * k), r2 = Load<float>(m2 + 32 + 4 * k);
    eye[k] = x * r0 + y * r1 + z * r2;
    up[k] = r1;
  }
}

}  // namespace

void DrawOrbitViewer(const Call& c) {
  ScreenPreviewFields& f = c.fields();
  PreviewState& st = ThePreviewState();
  // The range test comes before StartUp, which indexes modelIds with the slot.
  if (f.previewEnabled == 0 || !IndexesInRange(c)) return;
  if (!StartUp(c, false, false)) return;
  const int32_t item = f.previewItem;
  const PadChannel& pad = Pad();
  const uint32_t held = pad.held, pressed = pad.pressed;
  // Zoom: both tests against the length before either step.
  const float ox = st.orbitOffset[0], oy = st.orbitOffset[1], oz = st.orbitOffset[2];
  const float length = std::sqrt(ox * ox + oy * oy + oz * oz);
  // The item's two distances decide whether a step may start and do not clamp its result. Only the
  // third component moves, while the length takes in all three.
  if (AnalogActive(kZoomOut) && GetRecordFloatE(c.tables(), item) > length) {
    st.orbitOffset[2] = float(st.orbitOffset[2]) + AnalogStep(kZoomOut, kOrbitZoomFactor);
  }
  if (AnalogActive(kZoomIn) && GetRecordFloatD(c.tables(), item) < length) {
    st.orbitOffset[2] = float(st.orbitOffset[2]) - AnalogStep(kZoomIn, kOrbitZoomFactor);
  }
  // Pitch: the lowering input scales, the raising one is a fixed step.
  if (AnalogActive(kPitchDown)) {
    // With both pitch inputs active both steps apply, the lowering one first, and each is limited
    // at its own end.
    st.cameraPitch = float(st.cameraPitch) - AnalogStep(kPitchDown, kPreviewTurnFactor);
    if (float(st.cameraPitch) < kOrbitPitchMin) st.cameraPitch = kOrbitPitchMin;
  }
  if (AnalogActive(kPitchUp)) {
    st.cameraPitch = float(st.cameraPitch) + kPreviewTurnFactor;
    if (float(st.cameraPitch) > kOrbitPitchMax) st.cameraPitch = kOrbitPitchMax;
  }
  // The yaw has no limits and simply adds up; opposite inputs together partly or fully cancel.
  if (AnalogActive(kTurnRight)) st.modelYaw = float(st.modelYaw) + AnalogStep(kTurnRight, kPreviewTurnFactor);
  if (AnalogActive(kTurnLeft)) st.modelYaw = float(st.modelYaw) - AnalogStep(kTurnLeft, kPreviewTurnFactor);
  // Uses the pressed word and not the held one, so that keeping the button down does not flip the
  // toggle on every call.
  if ((pressed & kToggleButton) != 0) st.toggleFlag = st.toggleFlag == 0 ? 1 : 0;
  StepSequence(st);
  const float range = GetRecordFloatF(c.tables(), item);
  if ((held & kRaiseParamA) != 0) {
    st.paramA = float(st.paramA) + kPreviewTurnStep;
    // Both limits scale with the item's own range value, so they differ from item to item. With
    // neither button held, parameter A stays where it is.
    const float limit = kParamARangeFactor * range * kPreviewTurnFactor;
    if (float(st.paramA) >= limit) st.paramA = limit;
  }
  if ((held & kLowerParamA) != 0) {
    st.paramA = float(st.paramA) - kPreviewTurnStep;
    const float floor = kParamALowerFactor * kParamARangeFactor * range;
    if (floor >= float(st.paramA)) st.paramA = floor;
  }
  // DrawTurntable clears this flag, so a button already held on arrival does nothing until it is
  // pressed afresh.
  if ((pressed & kArmButton) != 0) st.paramBArmed = 1;
  bool rose = false;
  if ((held & kRaiseParamB) != 0 && st.paramBArmed != 0) {
    st.paramB = float(st.paramB) + kParamBRise;
    if (float(st.paramB) >= kParamBMax) st.paramB = kParamBMax;
    rose = true;
  } else {
    // Parameter B sinks by itself whenever it is not being raised, and stops at kPreviewOrigin.
    st.paramB = float(st.paramB) - kParamBFall;
    if (float(st.paramB) < kPreviewOrigin) st.paramB = kPreviewOrigin;
  }
  const bool fast_fall = (held & kFallParamB) != 0;
  // This fall comes on top of the step above: without a rise the value drops by kParamBFall +
  // kPreviewTurnStep in one call.
  if (fast_fall) {
    st.paramB = float(st.paramB) - kPreviewTurnStep;
    if (float(st.paramB) < kPreviewOrigin) st.paramB = kPreviewOrigin;
  }
  float eye[3], up[3];
  // Worked out after the inputs, so the picture shows this call's zoom and pitch.
  OrbitCamera(st, eye, up);
  Outside<&Set2dDrawModeB>(c.set);
  Outside<&Begin2dBatch>(c.set);
  AimCamera(c, eye, up);
  QueueShading(c, kPreviewUnit);
  Outside<&QueueViewCommand38>(c.renderer, uint32_t(f.drawContextA), 0u, kPreviewView);
  GuestStackFrame frame;
  const uint32_t draw = NewDrawRecord(frame, st.modelYaw);
  auto r = GuestRef<ViewDrawRecord>(draw);
  r->zoneSwitch = uint8_t(uint32_t(int32_t(st.toggleFlag)) & 0xFF);
  r->wheelAngles[0][1] = float(st.paramA);
  r->forwardSpeed[0] = float(st.paramB);
  // Set only for the fast fall; otherwise the field keeps the zero of the cleared record.
  if (fast_fall) r->brakeDisplay[1] = kPreviewUnit;
  r->throttle = rose ? kPreviewUnit : kPreviewOrigin;
  // The sequence timer runs down while the record is filled.
  if (const int32_t t = st.comboTimer; t <= kComboShownFrom) {
    r->pulseLeft = t;
    r->pulseRequest = uint8_t(uint32_t(int32_t(st.comboState)) & 0xFF);
    if (t <= 0) st.comboState = 0; else st.comboTimer = t - 1;
  } else {
    st.comboTimer = t - 1;
  }
  Outside<&QueueDrawView>(c.renderer, draw);
  Outside<&End2dBatch>(c.set);
  Outside<&Set2dDrawMode>(c.set);
  Composite(c, true);
}

}  // namespace game::preview
