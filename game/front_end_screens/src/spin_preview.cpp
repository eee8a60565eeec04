// Kinds 2 and 7 of the preview, the spin: a text object of the item drawn in
// view 6 from the item's eye point under a uniform scale and a turn that
// grows every frame; kind 7 shows it mirrored (and turning the other way)
// while the progress block asks for it.
#include <spdlog/spdlog.h>

#include "game/draw2d/layer_2d.h"
#include "game/draw2d/sprite_draw.h"
#include "game/math/math.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "outside_calls.h"
#include "preview_internal.h"

namespace game::preview {

namespace {

// The mirrored composite's texels: the view target's corners with left and
// right exchanged, in the quad's vertex order.
constexpr uint16_t kMirroredTexels[4][2] = {{1280, 0}, {0, 0}, {0, 720}, {1280, 720}};

// The item's text word, or -1 when there is none (a negative item, no
// table, an item past the table's count: logged once).
int32_t SpinText(const Call& c) {
  const ScreenPreviewFields& f = c.fields();
  const int32_t item = f.spinItem;
  const uint32_t table = f.spinTextTable;
  if (item < 0 || table == 0) return -1;
  if (item >= f.recordTables.stageCount) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) log->warn("[front end] preview spin item {} is outside its table: nothing is drawn", item);
    }
    return -1;
  }
  return Load<int32_t>(table + 4 * uint32_t(item));
}

}  // namespace

void DrawSpin(const Call& c) {
  const int32_t text = SpinText(c);
  if (text == -1) return;
  PreviewState& st = ThePreviewState();
  const int32_t item = c.fields().spinItem;
  Outside<&Set2dDrawModeB>(c.set);
  Outside<&Begin2dBatch>(c.set);
  const float eye[3] = {GetRecordFloatK(c.tables(), item), GetRecordFloatL(c.tables(), item),
                        GetRecordFloatM(c.tables(), item)};
  for (int k = 0; k < 3; ++k) st.eyePoint[k] = eye[k];
  AimCamera(c, eye, {kPreviewOrigin, kPreviewUnit, kPreviewOrigin});
  const bool mirrored = c.kind == 7 && Progress().optionWordA != 0;
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64), scale_vector = frame.Allocate(16), scale = frame.Allocate(64);
  const uint32_t rotation = frame.Allocate(64), turn = frame.Allocate(64), world = frame.Allocate(64);
  for (uint32_t k = 0; k < 16; ++k) Store<float>(identity + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  for (uint32_t k = 0; k < 3; ++k) Store<float>(scale_vector + 4 * k, kSpinScale);
  Store<float>(scale_vector + 12, kPreviewOrigin);
  SetupScreenMatrix(scale, identity, scale_vector);
  st.spinAngle = float(st.spinAngle) + kPreviewTurnStep;
  ApplyAxisRotationB(rotation, mirrored ? -float(st.spinAngle) : float(st.spinAngle));
  MultiplyMatrix4x4(turn, identity, rotation);
  MultiplyMatrix4x4(world, scale, turn);
  Outside<&QueueDrawVerticesRecord>(c.renderer, world, kPreviewView);
  Outside<&QueueDrawText>(c.renderer, uint32_t(text));
  Outside<&End2dBatch>(c.set);
  Outside<&Set2dDrawMode>(c.set);
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d));
  WriteQuad(c, vertices);
  if (!mirrored) {
    Outside<&Draw2dPrimitive>(c.set, vertices, kPreviewUnit, kPreviewUnit, kPreviewUnit, kPreviewUnit);
    return;
  }
  // The mirrored quad (Draw2dQuadHostPath: every vertex in colour B) shows
  // the set's current target; an index past the four targets draws nothing.
  const auto set = GuestRef<TargetSet2d>(c.set);
  const int32_t target = set->targetIndex;
  if (target < 0 || target >= int32_t(k2dTargetCount)) return;
  const uint32_t texels = frame.Allocate(4 * sizeof(TexelPair));
  for (uint32_t k = 0; k < 4; ++k) {
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = kMirroredTexels[k][0];
    t->v = kMirroredTexels[k][1];
  }
  Outside<&DrawTexturedQuad>(c.set, vertices, texels, kPreviewUnit, kPreviewUnit, kPreviewUnit, kPreviewUnit,
                             uint32_t(set->records[target]));
}

}  // namespace game::preview
