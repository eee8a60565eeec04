// The pose camera (camera 5, the spot camera): its view output, which copies
// the camera's field of view, eye, orientation and values into the player's
// view with its spot's view parameters (WriteSpotCameraView), and the least
// form of its motion.

#include <cmath>

#include "camera_internal.h"
#include "chase_internal.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/cameras/rotations.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

using camera_internal::F;

camera_internal::WarnOnce g_field_of_view_note;
StandInOnce g_move_note;


CameraKind5& Camera5(uint32_t camera) { return *GuestRef<CameraKind5>(camera); }

}  // namespace

void ApplyPoseCameraView(uint32_t camera) {
  const CameraKind5& c = Camera5(camera);
  const uint32_t view = c.base.view;
  if (view == 0) return;
  // 1-2: a field of view whose perspective scale is not a number the view
  // can use leaves the view as it was.
  const float unit = GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView;
  const float field_of_view = float(c.fieldOfView) * unit;
  const float scale = F(kImageOne) / ComputeTangent(field_of_view * F(kImageOneHalf));
  if (!(field_of_view > 0.0f) || !std::isfinite(scale)) {
    g_field_of_view_note.Warn("[camera] spot camera field of view {} gives no perspective scale; the view is kept",
                              field_of_view);
    return;
  }
  auto v = GuestRef<PlayerView>(view);
  v->fieldOfView = field_of_view;
  v->perspectiveScale = scale;
  // 3-5: the eye, the orientation's angles (order code 4), the vector and
  // the values.
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(c.eye[i]);
  GuestStackFrame frame;
  const uint32_t angles = MatrixToEulerAngles(frame.Allocate(16), camera + offsetof(CameraKind5, orientation), 4);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  for (uint32_t i = 0; i < 3; ++i) v->reference[i] = float(c.reference[i]);
  v->coursePosition = float(c.courseDistance);
  v->trackerIndex = int32_t(c.lap);
  v->fieldOfViewCopy = float(c.fieldOfView) * unit;
  v->secondCoursePosition = float(c.value540);
  // 6: the spot's view parameters (none before a spot).
  if (c.spot == 0) return;
  const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
  CopyViewParameters(view, {r.view420, r.view416, r.view424, r.view428, r.view432, r.view436, r.view444, r.view448});
}

void StepSpotCameraMove(uint32_t camera) {
  g_move_note.Log("Camera spot move",
                  "the spot camera rests at its spot's start point, looking at its car, with the spot's field of view; "
                  "its timed move is not built");
  CameraKind5& c = Camera5(camera);
  if (c.started == 0 || c.spot == 0) return;
  const CameraSpotRecord& r = *GuestRef<CameraSpotRecord>(c.spot);
  c.fieldOfView = float(r.fieldOfView);
  for (uint32_t i = 0; i < 3; ++i) {
    c.eye[i] = float(r.start[i]);
    c.reference[i] = float(r.start[i]);
  }
  const uint32_t car = c.base.ownCar;
  if (car == 0) return;
  GuestStackFrame frame;
  const uint32_t angles = frame.Allocate(16);
  const uint32_t p = car + offsetof(RaceCar, position);
  DirectionToEulerRecord(angles, F(p) - float(r.start[0]), F(p + 4) - float(r.start[1]), F(p + 8) - float(r.start[2]));
  BuildRotationFromEulerOrder(camera + offsetof(CameraKind5, orientation), angles);
  c.courseDistance = F(car + chase_internal::kCarCourseDistance);
  c.lap = Load<int32_t>(car + chase_internal::kCarTrackerIndex) + 1;
}

}  // namespace game
