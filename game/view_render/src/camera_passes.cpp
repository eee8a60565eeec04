/*
 * Turns per-camera settings records into parameter blocks for the depth, grade and fade passes.
 * The depth passes project probe points through the camera to get depths after the perspective
 * divide; the grade and fade passes first pick a record by selector (preset, caller's own or
 * running animation) and set the camera's viewport. Blocks are built in a guest stack frame and
 * handed to the pass before the frame ends. Constants, viewports and presets are read from fixed
 * guest addresses that the three Write functions fill, so those stores must come before the
 * passes.
 */
#include "game/support/once_flag.h"
#include "game/view_render/camera_passes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/common/common.h"
#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/target_set.h"
#include "game/math/math_data.h"
#include "game/render_queue/pass_manager.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

float PassValue(uint32_t address) { return Load<float>(address); }

// The projection matrix of a camera's ViewProjection.
constexpr uint32_t kCameraProjection = offsetof(DrawState, projection);
constexpr uint32_t kSlotRecordStride = sizeof(ViewRecord);
constexpr uint32_t kMaxPlanes = 3;

// Logs once per kind that a selector points past its preset table.
void LogSelectorPastTable(OnceFlag& said, const char* pass, int32_t s, uint32_t count) {
  // The flag is used up even when no logger exists yet, so a first hit that early is never
  // reported later.
  if (!said.First()) return;
  if (auto* log = CoreLogger()) {
    log->warn("[view] {} selector {} is past the {} presets; the camera's pass is skipped", pass, s, count);
  }
}

// (C0, C0 or C1, -distance, C1) through the camera's projection.
void ProjectProbe(uint32_t out, uint32_t cam, float y, float distance) {
  Store<float>(out, PassValue(kImageZero));
  Store<float>(out + 4, y);
  // Negated because a positive distance lies on the camera's negative z side.
  Store<float>(out + 8, -distance);
  Store<float>(out + 12, PassValue(kImageOne));
  // Transformed in place, so out needs 16 bytes and holds the undivided result; callers divide by
  // the fourth component themselves.
  TransformVector4(out, out, cam + kCameraProjection);
}

struct Rgb {
  float r, g, b;
};
// Takes three integers, converts them to a packed colour word and scales bytes 1 to 3 to floats;
// byte 0 is ignored.
Rgb GradeColour(const be<int32_t>* hsv) {
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  HsvToColour(word, hsv[0], hsv[1], hsv[2], 0);
  const float k = PassValue(kShadingColourScale);
  return {float(Load<uint8_t>(word + 1)) * k, float(Load<uint8_t>(word + 2)) * k, float(Load<uint8_t>(word + 3)) * k};
}

void ApplyViewportEntry(uint32_t entry) {
  ApplyGameViewport(Load<uint32_t>(entry), Load<uint32_t>(entry + 4), Load<uint32_t>(entry + 8),
                    Load<uint32_t>(entry + 12));
}

}  // namespace

// Rows of four entries, one row per camera count: n = 2, i = 1 gives entry 4 * 1 + 1 = 5, the
// lower stripe. Returns 0 for a count outside 1 to 4 or a slot not below the count, so callers
// that can't rule this out must test it.
uint32_t PassViewportEntry(uint32_t n, uint32_t i) {
  if (n == 0 || n > 4 || i >= n) return 0;
  return kPassViewportTable + kPassViewportEntryBytes * (4 * (n - 1) + i);
}

// The 104-byte block is a count followed by five arrays of five floats (at 4, 24, 44, 64 and 84):
// depth, scaled size, then a, b and c. Only three places of each array are ever filled; the rest
// stay zero from the memset.
void RunDepthPlanePass(uint32_t k, uint32_t record, uint32_t cam) {
  auto r = GuestRef<DepthPlaneSet>(record);
  GuestStackFrame frame;
  const uint32_t w = frame.Allocate(104), probe = frame.Allocate(16);
  std::memset(GuestToHost(w), 0, 104);
  // The record holds three planes: a larger count draws those three, a
  // negative one none.
  const int32_t count = r->count;
  const uint32_t n = count < 0 ? 0 : std::min<uint32_t>(uint32_t(count), kMaxPlanes);
  Store<int32_t>(w, count < 0 ? 0 : int32_t(n));
  const float c1 = PassValue(kImageOne);
  for (uint32_t i = 0; i < n; ++i) {
    ProjectProbe(probe, cam, PassValue(kImageZero), r->distance[i]);
    const float q = c1 / Load<float>(probe + 12);
    Store<float>(w + 4 + 4 * i, Load<float>(probe + 8) * q);
    const float y1 = Load<float>(probe + 4) * q;
    ProjectProbe(probe, cam, c1, r->distance[i]);
    // The projected height of one unit at this distance. Dividing the size by it makes the result
    // grow with distance: a height of 0.2 turns size 1 into 5.
    const float height = Load<float>(probe + 4) / Load<float>(probe + 12) - y1;
    Store<float>(w + 24 + 4 * i, r->size[i] / height);
    Store<float>(w + 44 + 4 * i, r->a[i]);
    Store<float>(w + 64 + 4 * i, r->b[i]);
    Store<float>(w + 84 + 4 * i, r->c[i]);
  }
  RunPassTwoTargets(k, w);
}

void RunDepthRangePass(uint32_t k, uint32_t record, uint32_t cam) {
  auto r = GuestRef<DepthRangeSet>(record);
  GuestStackFrame frame;
  const uint32_t w = frame.Allocate(20), pn = frame.Allocate(16), pf = frame.Allocate(16);
  ProjectProbe(pn, cam, PassValue(kImageZero), r->nearDistance);
  ProjectProbe(pf, cam, PassValue(kImageZero), r->farDistance);
  // The block's order is far value, far depth, near value, near depth, extra: the far pair comes
  // first although the near point is projected first.
  Store<float>(w, r->farValue);
  Store<float>(w + 4, Load<float>(pf + 8) / Load<float>(pf + 12));
  Store<float>(w + 8, r->nearValue);
  Store<float>(w + 12, Load<float>(pn + 8) / Load<float>(pn + 12));
  Store<float>(w + 16, r->extra);
  RunPassForwardC(k, w);
}

// Selector 0 skips the camera, 1 and up picks a preset, -1 uses the record embedded in the slot,
// and anything lower uses the scene node's animated record.
void RunGradePasses(uint32_t slots, uint32_t n, uint32_t scene_node) {
  static OnceFlag said_past;
  // The viewport table lays out at most four cameras.
  const uint32_t cameras = std::min<uint32_t>(n, 4);
  bool any = false;
  for (uint32_t i = 0; i < cameras; ++i) {
    const uint32_t v = slots + kSlotRecordStride * i;
    // The selector is also the first word of the slot's embedded record, so this address serves
    // for both.
    const uint32_t copy = v + uint32_t(offsetof(ViewRecord, gradeSelector));
    const int32_t s = Load<int32_t>(copy);
    uint32_t record = 0;
    if (s == 0) continue;
    if (s >= 1) {
      if (uint32_t(s) > kGradePresetCount) {
        LogSelectorPastTable(said_past, "grade", s, kGradePresetCount);
        continue;
      }
      record = kGradePresets + sizeof(GradePassRecord) * uint32_t(s - 1);
    } else if (s == -1) {
      record = copy;
    } else {
      record = BuildAnimatedGradeRecord(scene_node, float(Load<int32_t>(v + offsetof(ViewRecord, nodeTime))));
      // An animated record whose first word is 0 is off, so it must not trigger the shared set-up
      // below.
      if (Load<int32_t>(record) == 0) continue;
    }
    ApplyViewportEntry(PassViewportEntry(cameras, i));
    // Set-up shared by the cameras runs once, just before the first grade that is really drawn;
    // the matching state call after the loop is likewise skipped when none was.
    if (!any) RunPassFromResource(cameras);
    any = true;
    RunGradePass(i, record);
  }
  if (any) RunPassStateA();
}

// The result is one fixed global record that the next call overwrites, so use it before building
// another.
uint32_t BuildAnimatedGradeRecord(uint32_t scene_node, float t) {
  const uint32_t out = kAnimatedGradeRecord;
  const uint32_t x = scene_node != 0 ? Load<uint32_t>(scene_node + kSceneNodeEnvironment) : 0;
  if (x == 0) {
    // Without an animated description the record is off.
    std::memset(GuestToHost(out), 0, sizeof(GradePassRecord));
    return out;
  }
  EvaluateNodeTransform(x, t, float(Load<int32_t>(scene_node + kSceneNodeTimeWord)));
  const auto word = [](uint32_t at, int32_t value) { Store<int32_t>(kAnimatedGradeRecord + at, value); };
  // The source packs its fields as 8- and 16-bit values; each is widened to a 32-bit word, keeping
  // the sign only for the signed ones. The evaluation above must come first.
  word(0, Load<int8_t>(x + 60));
  word(4, Load<int16_t>(x + 62));
  word(8, Load<uint8_t>(x + 64));
  word(12, Load<uint8_t>(x + 65));
  word(16, Load<int16_t>(x + 66));
  word(20, Load<uint8_t>(x + 68));
  word(24, Load<uint8_t>(x + 69));
  Store<float>(out + 28, Load<float>(x + 72));
  word(32, Load<int16_t>(x + 76));
  word(36, Load<uint8_t>(x + 78));
  word(40, Load<uint8_t>(x + 79));
  // The last 15 words already have the record's layout and are copied unconverted to bytes 44 to
  // 103.
  std::memmove(GuestToHost(out + 44), GuestToHost(x + 80), 15 * 4);
  return out;
}

// Builds seven four-float vectors: 0 to 2 curve terms from p, q and t, 3 and 4 colours, 5 the
// scaled u values, 6 the third colour as luminance and two differences.
void RunGradePass(uint32_t k, uint32_t record) {
  auto r = GuestRef<GradePassRecord>(record);
  const Rgb c1 = GradeColour(r->colour1), c2 = GradeColour(r->colour2), c3 = GradeColour(r->colour3);
  const float a = PassValue(kGradeConstantA), b = PassValue(kGradeConstantB), d = PassValue(kGradeConstantD);
  const float e = PassValue(kGradeTransformE), f = PassValue(kGradeTransformE - 4), g = PassValue(kGradeTransformE - 8);
  const float h = PassValue(kGradeTransformE - 12), i = PassValue(kGradeTransformE - 16);
  const float j = PassValue(kGradeTransformE - 20), l = PassValue(kGradeTransformE - 24), m = PassValue(kGradeTransformM);
  const float s = r->scale, u_scale = r->uScale;
  GuestStackFrame frame;
  const uint32_t w = frame.Allocate(112);
  std::memset(GuestToHost(w), 0, 112);
  const auto put = [w](uint32_t vector, uint32_t c, float value) { Store<float>(w + 16 * vector + 4 * c, value); };
  for (uint32_t c = 0; c < 3; ++c) {
    const float p = r->p[c], q = r->q[c], t = r->t[c];
    // B x P - A x Q, then B x T added: each a fused multiply-add on the
    // rounded first product.
    const float inner0 = std::fmaf(-a, q, b * p);
    // With A = 1, B = 2, D = 1 and s = 1, the values p = 0.25, q = 1, t = 0.5 give 0.5 here, 0.25
    // in vector 1 and 0.25 in vector 2. Splitting the fused steps would round twice and could
    // change the last bit.
    put(0, c, s * std::fmaf(b, t, inner0));
    const float inner1 = std::fmaf(-d, p, a * q);
    put(1, c, s * (inner1 - t));
    put(2, c, s * p);
    put(5, c, u_scale * float(r->u[c]));
  }
  put(3, 0, c2.r), put(3, 1, c2.g), put(3, 2, c2.b), put(3, 3, r->colour2Fourth);
  put(4, 0, c1.r), put(4, 1, c1.g), put(4, 2, c1.b);
  // The luminance row; the next two are the colour differences. White (1, 1, 1) gives 1, 0, 0,
  // since each difference row's weights sum to zero.
  put(6, 0, std::fmaf(j, c3.b, std::fmaf(f, c3.g, e * c3.r)));
  put(6, 1, std::fmaf(-l, c3.g, std::fmaf(-h, c3.r, g * c3.b)));
  put(6, 2, std::fmaf(-m, c3.b, std::fmaf(i, c3.g, g * c3.r)));
  put(6, 3, r->colour3Fourth);
  RunPassIndexedA(k, w);
}

// A nonzero selector starts a fade and draws it at once at full intensity: negative takes the
// caller's record, 1 to 3 a preset, and larger values the third preset. Selector 0 carries on the
// slot's running fade.
void RunFadePass(int32_t s, uint8_t e, uint32_t state, uint32_t record, uint32_t k, uint32_t n, float t) {
  const uint32_t entry = PassViewportEntry(n, k);
  if (entry == 0) {
    static OnceFlag said;
    if (said.First() && CoreLogger() != nullptr) {
      CoreLogger()->warn("[view] fade pass of camera slot {} of {} cameras: no viewport; skipped", k, n);
    }
    return;
  }
  if (s >= 4) s = 3;
  uint32_t x = 0;
  float intensity = PassValue(kImageOne);
  if (s == 0) {
    GuestStackFrame frame;
    const uint32_t copy = frame.Allocate(4);
    const float fraction = AdvanceTargetTimer(state, k, t, copy);
    // Done after the timer call, so the fraction and record already fetched still draw this time.
    if (e != 0) StartSlotFade(state, k, 0, PassValue(kImageZero));
    // Written as a negated comparison so that a NaN fraction also draws nothing.
    if (!(fraction > PassValue(kImageZero))) return;
    x = Load<uint32_t>(copy);
    intensity = fraction;
  } else {
    x = s < 0 ? record : kFadePresets + sizeof(FadePassRecord) * uint32_t(s - 1);
    StartSlotFade(state, k, x, PassValue(kFadeStartValue));
  }
  ApplyViewportEntry(entry);
  auto r = GuestRef<FadePassRecord>(x);
  // Intensity scales only the first two values; the others reach the draw unchanged.
  DrawOverlayMeshPass(0, r->values[0] * intensity, r->values[1] * intensity, r->values[2], r->values[3],
                      r->values[4], r->values[5], r->values[6], entry);
}

void WriteCameraPassImageData() {
  // A luminance and two colour-difference rows.
  const float transform[8] = {0.0813f, 0.3313f, 0.114f, -0.4187f, 0.1687f, 0.5f, 0.587f, 0.299f};  // M .. E
  for (uint32_t c = 0; c < 8; ++c) Store<float>(kGradeTransformM + 4 * c, transform[c]);
  // One camera the whole screen, two stripes, then quadrants, in 1280 x 720.
  struct Cell {
    uint32_t x, y, w, h;
  };
  const Cell quadrants[4] = {{0, 0, 640, 360}, {640, 0, 640, 360}, {0, 360, 640, 360}, {640, 360, 640, 360}};
  for (uint32_t n = 1; n <= 4; ++n) {
    for (uint32_t i = 0; i < 4; ++i) {
      Cell cell = quadrants[i];
      if (n == 1) cell = {0, 0, 1280, 720};
      // Slots 2 and 3 land at y = 720 and 1080, below the screen, but PassViewportEntry refuses
      // them for two cameras.
      if (n == 2) cell = {0, 360 * i, 1280, 360};
      // Must stay the same formula as in PassViewportEntry, which reads these entries.
      const uint32_t at = kPassViewportTable + kPassViewportEntryBytes * (4 * (n - 1) + i);
      std::memset(GuestToHost(at), 0, kPassViewportEntryBytes);
      Store<uint32_t>(at, cell.x);
      Store<uint32_t>(at + 4, cell.y);
      Store<uint32_t>(at + 8, cell.w);
      Store<uint32_t>(at + 12, cell.h);
    }
  }
}

// With these values the first two grade vectors reduce to s * (2 * (p + t) - q) and s * (q - p -
// t).
void WriteGradeConstants() {
  Store<float>(kGradeConstantA, 1.0f);
  // Shared: the image's 2 (also the camera moves' wrap factor and the keyed
  // view animation's field-of-view factor).
  Store<float>(kGradeConstantB, 2.0f);
  Store<float>(kGradeConstantD, 1.0f);
}

void WritePassPresets() {
  // Clears the whole preset range first; the loops below store only nonzero fields and rely on the
  // rest being zero.
  std::memset(GuestToHost(kPassPresetsFirst), 0, kPassPresetsEnd - kPassPresetsFirst);
  // Fades: a short white flash, a long one, a dark fade; one second each
  // at most (durations in seconds).
  const float fades[kFadePresetCount][2] = {{1.0f, 0.25f}, {1.0f, 1.0f}, {0.0f, 0.5f}};
  for (uint32_t k = 0; k < kFadePresetCount; ++k) {
    auto f = GuestRef<FadePassRecord>(kFadePresets + sizeof(FadePassRecord) * k);
    // Selectors count from 1, so entry k answers to selector k + 1.
    f->selector = int32_t(k + 1);
    f->values[0] = fades[k][0];
    f->values[1] = fades[k][0];
    f->duration = fades[k][1];
  }
  // Grades: white on black at scale 0, so the picture passes unchanged.
  for (uint32_t k = 0; k < kGradePresetCount; ++k) {
    auto g = GuestRef<GradePassRecord>(kGradePresets + sizeof(GradePassRecord) * k);
    g->selector = int32_t(k + 1);
    g->colour1[2] = 255;
    g->colour2Fourth = 1.0f;
  }
  // Depth ranges: near and far of the view's projection, no change.
  for (uint32_t k = 0; k < kDepthRangePresetCount; ++k) {
    auto d = GuestRef<DepthRangeSet>(kDepthRangePresets + sizeof(DepthRangeSet) * k);
    d->selector = int32_t(k + 1);
    d->nearDistance = 0.5f;
    d->farDistance = 5000.0f;
  }
  // Depth planes: none.
  for (uint32_t k = 0; k < kDepthPlanePresetCount; ++k) {
    // The count stays 0, so RunDepthPlanePass fills no planes but still runs its pass with a
    // zeroed block.
    GuestRef<DepthPlaneSet>(kDepthPlanePresets + sizeof(DepthPlaneSet) * k)->selector = int32_t(k + 1);
  }
}

}  // namespace game
