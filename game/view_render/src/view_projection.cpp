#include "game/view_render/view_projection.h"

#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_queue/command_queue.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

// Our values for the image's projection constants, by role: a vertical
// field of view of 60 degrees (its tangent-free angle in radians), the 16:9
// screen, the aspect of one of two 1440 x 400 stripes (32:9), and near and
// far planes half a world unit and 5,000 world units away (the views are
// in world units: the cameras' adjustment scales their grid units).
constexpr float kFieldOfViewValue = 1.04719758f;
constexpr float kScreenAspectValue = 16.0f / 9.0f;
constexpr float kStripeAspectValue = 32.0f / 9.0f;
constexpr float kNearValue = 0.5f;
constexpr float kFarValue = 5000.0f;
// Camera k of the layout is primary camera k + 1; the tags of the draw.
constexpr uint32_t kCameraIdValues[kMaxViewCameras] = {1, 2, 3, 4};
constexpr uint32_t kCameraTagValues[kMaxViewCameras] = {0, 1, 2, 3};

void SetCameraViewport(uint32_t camera, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto c = GuestRef<DrawState>(camera);
  c->viewport.X = uint32_t(x);
  c->viewport.Y = uint32_t(y);
  c->viewport.Width = uint32_t(width);
  c->viewport.Height = uint32_t(height);
}

}  // namespace

float ViewAspect() {
  GuestStackFrame frame;
  const uint32_t aspect = frame.Allocate(4);
  Store<float>(aspect, Load<float>(kViewAspect));
  CallGuest(AspectRoutineAddress(), aspect);
  return Load<float>(aspect);
}

uint32_t InitViewProjection(uint32_t projection) {
  auto v = GuestRef<DrawState>(projection);
  v->viewport.MinZ = Load<float>(kImageZero);
  v->projectionChanged = 1;
  v->matricesChanged = 0;
  v->viewport.MaxZ = Load<float>(kImageOne);
  v->P0 = Load<float>(kViewFieldOfView);
  v->P1 = ViewAspect();
  SetDrawProjectionP2(projection, Load<float>(kViewNear));
  SetDrawProjectionP3(projection, Load<float>(kViewFar));
  SetCameraViewport(projection, 0, 0, kViewScreenWidth, kViewScreenHeight);
  return projection;
}

void LayoutViewports(uint32_t draw_state, int32_t count, uint32_t split) {
  if (count <= 0) return;
  // Three cameras take the four quadrants, as do more than four (the
  // layout has room for four).
  const int32_t n = count >= 3 ? int32_t(kMaxViewCameras) : count;
  const int32_t width = n >= 3 ? kViewScreenWidth / 2 : kViewScreenWidth;
  const int32_t height = n >= 2 ? kViewScreenHeight / 2 : kViewScreenHeight;
  const bool right_to_left = (split & 0xFF) != 0;
  int32_t x = right_to_left && width == kViewScreenWidth / 2 ? kViewScreenWidth / 2 : 0;
  int32_t y = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t id = Load<uint32_t>(kCameraIds + 4 * uint32_t(k));
    const uint32_t camera = id < kSceneCameraCount ? GetSceneCamera(draw_state, id) : 0;
    if (camera != 0) SetCameraViewport(camera, x, y, width, height);
    if (!right_to_left) {
      x += width;
      if (x >= kViewScreenWidth) {
        x = 0;
        y += height;
      }
    } else if (x == 0) {
      x = kViewScreenWidth - width;
      y += height;
    } else {
      x -= width;
    }
  }
}

uint32_t ScaleByWideAspectAddress() {
  static const uint32_t address = rex::AllocateHostRoutineAddress();
  return address;
}

void WriteViewImageData() {
  Store<float>(kViewFieldOfView, kFieldOfViewValue);
  Store<float>(kViewAspect, kScreenAspectValue);
  Store<float>(kViewNear, kNearValue);
  Store<float>(kViewFar, kFarValue);
  Store<float>(kTwoCameraAspect, kStripeAspectValue);
  for (uint32_t k = 0; k < kMaxViewCameras; ++k) {
    Store<uint32_t>(kCameraTags + 4 * k, kCameraTagValues[k]);
    Store<uint32_t>(kCameraIds + 4 * k, kCameraIdValues[k]);
  }
}

}  // namespace game
