// What the preview's kinds share: one call's context (renderer, 2D state,
// screen, camera), the start-up count, the drawing frame's camera and
// composite, and the analog step.
#pragma once

#include <cstdint>

#include "game/controllers/controller_record.h"
#include "game/front_end_screens/model_preview.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game::preview {

struct Call {
  uint32_t renderer;
  uint32_t set;  // the Draw2dStateObject: the 2D target set
  uint32_t screen;
  uint32_t camera;
  float x, y, w, h;
  int32_t kind;
  ScreenPreviewFields& fields() const { return PreviewFieldsOf(screen); }
  uint32_t tables() const { return screen + kFrontEndRecordTables; }
};

// The first pad's channel (its held word +12, pressed word +20, analog
// values from +28).
const PadChannel& Pad();
// True when the analog value at record offset `offset` is 65 or more.
bool AnalogActive(uint32_t offset);
// ((value - base) x scale) x factor, each product rounded to single precision.
float AnalogStep(uint32_t offset, float factor);

// The gates of kinds 1, 3 and 6 that keep outside indexes out: the model
// slot within modelIds and the item within the look arrays (logged once each).
bool IndexesInRange(const Call& c);
// The start-up count; true when this call draws.
bool StartUp(const Call& c, bool default_look, bool save_look);
// Eye, target (the origin) and up into the camera, its look-at matrix, and
// the view's projection and camera.
void AimCamera(const Call& c, const float (&eye)[3], const float (&up)[3]);
// The eye point of the preview item (A, B, C), kept in the state.
void ItemEye(const Call& c, float (&eye)[3]);
// The nine-word shading command with its last float.
void QueueShading(const Call& c, float light);
// The quad over the rectangle: translucent while the count runs (counting
// on), opaque from 25 on between the queue modes (with the type 25 brackets
// of kind 6).
void Composite(const Call& c, bool brackets);
// A cleared ViewDrawRecord in the frame with +0 = 1 and the model angle at
// +32 and +248.
uint32_t NewDrawRecord(GuestStackFrame& frame, float angle);
// The rectangle's four vertices {x, y, 0, 0} in a frame.
void WriteQuad(const Call& c, uint32_t vertices);

void DrawLiveEdit(const Call& c);
void DrawOrbitViewer(const Call& c);
void DrawSpin(const Call& c);

}  // namespace game::preview
