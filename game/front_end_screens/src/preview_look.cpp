// The preview's look record (three entries of a code and three offsets from
// the progress block's look arrays) and kind 3, the live edit: the model
// turned by two analog inputs, the look rebuilt every frame with the entry
// being edited and sent again whenever it changed.
#include <cstring>

#include "game/draw2d/layer_2d.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/support/stack_frame.h"
#include "outside_calls.h"
#include "preview_internal.h"

namespace game {

namespace {

constexpr uint32_t kAnalogTurnLeft = 64, kAnalogTurnRight = 66;

float LookOffset(int32_t value) { return float(value - 127) * kLookOffsetScale; }

// True when the record differs from the saved one: a code, or a float that
// is not equal (a NaN is never equal).
bool LookChanged(const PreviewLookRecord& now, const PreviewLookRecord& saved) {
  for (int k = 0; k < kPreviewLookEntries; ++k) {
    if (now.entries[k].code != saved.entries[k].code) return true;
  }
  for (int k = 0; k < kPreviewLookEntries; ++k) {
    for (int j = 0; j < 3; ++j) {
      if (!(float(now.entries[k].offsets[j]) == float(saved.entries[k].offsets[j]))) return true;
    }
  }
  return false;
}

}  // namespace

void BuildPreviewLook(uint32_t record, int32_t item) {
  const ProgressBlock& p = Progress();
  const auto& lookCodeWords = p.paintIndex;
  const auto& lookOffsetWords = p.paintTint;
  auto r = GuestRef<PreviewLookRecord>(record);
  for (int k = 0; k < kPreviewLookEntries; ++k) {
    PreviewLookEntry& e = r->entries[k];
    e.code = uint8_t(uint32_t(lookCodeWords[k][item]) & 0xFF);
    const uint32_t offsets = lookOffsetWords[k][item];
    e.offsets[0] = LookOffset(int32_t((offsets >> 16) & 0xFF));
    e.offsets[1] = LookOffset(int32_t((offsets >> 8) & 0xFF));
    e.offsets[2] = LookOffset(int32_t(offsets & 0xFF));
  }
}

namespace preview {

void DrawLiveEdit(const Call& c) {
  PreviewState& st = ThePreviewState();
  st.spinAngle = kPreviewOrigin;
  ScreenPreviewFields& f = c.fields();
  if (f.previewEnabled == 0 || !IndexesInRange(c) || f.modelIds[int32_t(f.modelSlot)] == 0) return;
  if (!StartUp(c, false, true)) return;
  Outside<&Set2dDrawModeB>(c.set);
  Outside<&Begin2dBatch>(c.set);
  if (AnalogActive(kAnalogTurnRight)) st.modelYaw = float(st.modelYaw) + AnalogStep(kAnalogTurnRight, kPreviewTurnFactor);
  if (AnalogActive(kAnalogTurnLeft)) st.modelYaw = float(st.modelYaw) - AnalogStep(kAnalogTurnLeft, kPreviewTurnFactor);
  float eye[3];
  ItemEye(c, eye);
  AimCamera(c, eye, {kPreviewOrigin, kPreviewUnit, kPreviewOrigin});
  QueueShading(c, kPreviewUnit);
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(sizeof(PreviewLookRecord));
  BuildPreviewLook(record, f.previewItem);
  auto look = GuestRef<PreviewLookRecord>(record);
  if (const int32_t entry = f.editEntry; entry >= 0 && entry < kPreviewLookEntries) {
    PreviewLookEntry& e = look->entries[entry];
    e.code = uint8_t(uint32_t(int32_t(f.editCode)) & 0xFF);
    // Not clamped: any 32-bit value gives its float.
    e.offsets[0] = float(int64_t(int32_t(f.editValue1)) - 127) * kLookOffsetScale;
    e.offsets[1] = float(int64_t(int32_t(f.editValue2)) - 127) * kLookOffsetScale;
    e.offsets[2] = float(int64_t(int32_t(f.editValue3)) - 127) * kLookOffsetScale;
  }
  if (LookChanged(*look, st.savedLook)) {
    Outside<&QueueViewCommand40>(c.renderer, record);
    std::memcpy(&st.savedLook, look.get(), sizeof(PreviewLookRecord));
  }
  Outside<&QueueViewCommand38>(c.renderer, uint32_t(f.drawContextA), 0u, kPreviewView);
  Outside<&QueueDrawView>(c.renderer, NewDrawRecord(frame, st.modelYaw));
  Outside<&End2dBatch>(c.set);
  Outside<&Set2dDrawMode>(c.set);
  Composite(c, false);
}

}  // namespace preview

}  // namespace game
