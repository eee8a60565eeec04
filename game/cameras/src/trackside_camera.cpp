// The trackside camera (camera 2): the view from one of the course's fixed
// camera points, at the point's angles, shaken while a fast car passes near.

#include <cmath>
#include <cstring>

#include "camera_internal.h"
#include "chase_internal.h"
#include "console/heap.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/cameras/tangent.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"

namespace game {

using namespace chase_internal;
using camera_internal::F;

namespace {

camera_internal::WarnOnce g_refused_record;

TracksideCamera& Trackside(uint32_t camera) { return *GuestRef<TracksideCamera>(camera); }

// The record's field of view in view units and the view's perspective
// scale from it.
void WriteFieldOfView(PlayerView& v, const TracksideCameraRecord& r) {
  v.fieldOfView = GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView * float(r.fieldOfView);
  v.perspectiveScale = F(kImageOne) / ComputeTangent(F(kImageOneHalf) * float(v.fieldOfView));
}

// Record `index` of the list, or 0 when it does not lie whole inside the
// data that holds the list (the course's camera data member) after the
// list's start.
uint32_t RecordInsideData(uint32_t records, int32_t index) {
  if (records == 0 || index < 0) return 0;
  const uint64_t at = uint64_t(records) + uint64_t(index) * kTracksideRecordSize;
  if (!camera_internal::LoadedDataBounds(records).Holds(at, kTracksideRecordSize)) return 0;
  return uint32_t(at);
}

}  // namespace

void StartTracksideCamera(uint32_t camera, uint32_t parameter) {
  TracksideCamera& c = Trackside(camera);
  const uint32_t view = c.base.view;
  const int32_t index = Load<int32_t>(parameter);
  const uint32_t record = RecordInsideData(c.records, index);
  if (record == 0) {
    g_refused_record.Warn("[camera] trackside record {} lies outside the camera data; the trackside camera keeps its "
                          "record",
                          index);
    return;
  }
  if (view == 0) return;
  const float zero = Zero();
  // 1: the view's switches and display words.
  auto v = GuestRef<PlayerView>(view);
  v->cameraMode = 1;
  v->mountRunning = 0;
  v->displayWords[0] = 0;
  for (uint32_t i : {1u, 2u, 3u, 4u, 5u, 7u, 6u}) v->displayWords[i] = -2;
  // 2-4: the shake keys, the record, the preset.
  ResetAngleKeyTable(camera + kKind2OscillatorsOffset);
  c.record = record;
  ApplyCameraPreset(2, view);
  // 5-8: the view at the record's point.
  const TracksideCameraRecord& r = *GuestRef<TracksideCameraRecord>(record);
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(r.position[i]);
  WriteFieldOfView(*v, r);
  SetViewAngles(view, r.angles[0], r.angles[1], r.angles[2], 4);
  SetViewParamB(view, F(kViewNear));
  // 9: the point's place on the course.
  const float x = r.position[0], z = r.position[2];
  const int32_t nearest = FindNearestPathPointAll(kCourseLineAddress, x, z);
  v->coursePosition = float(nearest);
  // 10-11: no shake yet; this camera drives the view.
  c.intensity = zero;
  v->cutFlag = 1;
  v->leaveFlag = 1;
  v->cameraIndex = 2;
  if (c.base.secondView != 0) GuestRef<PlayerView>(c.base.secondView)->cameraIndex = -1;
  // 12-14: the camera's own course position, looked for within 1,000
  // points of the car's and refined between the points around it.
  const uint32_t car = c.base.ownCar;
  if (car == 0) {
    c.coursePosition = float(nearest);
    return;
  }
  const int32_t i = camera_internal::TruncateToIndex(F(car + kCarCourseDistance));
  const int32_t lo = WrapPathPointIndex(kCourseLineAddress, int32_t(uint32_t(i) - 1000u));
  const int32_t hi = WrapPathPointIndex(kCourseLineAddress, int32_t(uint32_t(i) + 1000u));
  c.coursePosition = float(FindNearestPathPointSq(kCourseLineAddress, x, z, lo, hi));
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(16);
  EvaluatePathFrame(kCourseLineAddress, x, z, camera_internal::TruncateSaturating(c.coursePosition), scratch,
                    camera + offsetof(TracksideCamera, coursePosition));
}

void UpdateTracksideCamera(uint32_t camera) {
  TracksideCamera& c = Trackside(camera);
  const uint32_t view = c.base.view, record = c.record;
  if (view == 0 || record == 0) return;  // not started on a record
  const TracksideCameraRecord& r = *GuestRef<TracksideCameraRecord>(record);
  const MountedCameraConstants& k = *GuestRef<MountedCameraConstants>(kMountedCameraConstants);
  const float zero = Zero(), one = F(kImageOne);
  // 1: the nearest car within range (the first of equals).
  const float range = F(kTracksideRange);
  float nearest_distance = range;
  uint32_t nearest = c.base.ownCar;
  const Float3 at = {r.position[0], r.position[1], r.position[2]};
  for (int32_t n = 0; n < c.base.carCount; ++n) {
    const uint32_t car = Load<uint32_t>(c.base.cars + 4 * uint32_t(n));
    if (car == 0) continue;
    const Float3 p = Load3(car + camera_internal::kCarPosition);
    const float dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < nearest_distance) {
      nearest_distance = d;
      nearest = car;
    }
  }
  // 2: the intensity rises with that car's motion, more the nearer it is.
  if (nearest_distance < range && nearest != 0) {
    const float inner = F(kTracksideInnerRange);
    const float e = nearest_distance - inner;
    float weight = one;
    if (e <= zero) {
      const float t = one - e / (range - inner);
      weight = F(kTracksideInnerWeight) * (t * t);
    }
    const Float3 m = Load3(nearest + kCarMotion);
    const float s = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float low = F(kTracksideMotionLow);
    if (!(s - low < zero)) {
      float f = (s - low) / (F(kTracksideMotionHigh) - low);
      if (f > one) f = one;
      f = f * weight;
      if (f > one) f = one;
      if (f > c.intensity) c.intensity = f;
    }
  }
  // 3-5: the keys, then the record's angles with the shake.
  StepOscillatorList(camera + kKind2OscillatorsOffset, F(kTracksideKeyStep) * F(kCameraKeyTimeStep));
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(64), angles = frame.Allocate(16);
  IdentityMatrix3(m, zero, one);
  const float a = F(kEaseSineScale) * (F(kTracksideAmplitudeGain) * (k.shakeSpeedBias + float(c.intensity)));
  RotateMatrixInPlane(m, WrapAngleValue(r.angles[2]), 0, 1);
  RotateMatrixInPlane(m, WrapAngleValue(float(c.keys.outputs[0]) * a + float(r.angles[0])), 1, 2);
  RotateMatrixInPlane(m, WrapAngleValue(float(c.keys.outputs[1]) * a + float(r.angles[1])), 2, 0);
  MatrixToEulerAngles(angles, m, 4);
  auto v = GuestRef<PlayerView>(view);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  // 6: the intensity decays.
  c.intensity = float(c.intensity) * F(kTracksideDecay);
  // 7-10: the view at the point.
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(r.position[i]);
  WriteFieldOfView(*v, r);
  if (c.base.ownCar != 0) v->trackerIndex = Load<int32_t>(c.base.ownCar + kCarTrackerIndex);
  uint8_t eye[16];
  std::memcpy(eye, v->eye, sizeof(eye));
  std::memcpy(v->reference, eye, sizeof(eye));
  v->fieldOfViewCopy = float(v->fieldOfView);
  // 11: the record's display words.
  v->displayWords[1] = r.display420;
  v->displayWords[2] = r.display424;
  v->displayWords[3] = r.display428;
  v->displayWords[4] = r.display432;
  v->displayWords[5] = r.display436;
  v->displayWords[7] = r.display444;
  v->displayWords[6] = 0;
  v->displayWords[8] = r.display448 != 0 ? int32_t(r.display448) : -2;
}

void WriteTracksideCameraSettings() {
  // Lengths in the course's position units, derived before main
  // (InitCameraValue): a car within 50 units sets the shake off, fully
  // inside 10 (where the weight grows to about 1.6 at the point itself); its
  // motion counts from 5 to 30 units a second. The
  // keys step by their own rates a frame (a sway of a few seconds); the
  // intensity falls by 1% a frame; the shake is pi x 0.5 x (0.1 +
  // intensity) times the keys' sway (a few hundredths of a radian): about
  // 1.7 times it at full intensity, a tenth of that at rest.
  Store<float>(kTracksideInnerWeight, 1.0f);
  Store<float>(kTracksideKeyStep, 1.0f);
  Store<float>(kTracksideDecay, 0.99f);
  Store<float>(kTracksideAmplitudeGain, 0.5f);
}

}  // namespace game
