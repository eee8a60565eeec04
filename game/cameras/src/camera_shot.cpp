// The shot camera (camera 6): its initialisation on the set's shot table,
// its activation on the player's views and the start of a shot with its
// start pose; and the conversion of a direction to view angles that the
// cameras share.

#include <cmath>
#include <cstring>
#include <utility>

#include "camera_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/normalize_vector3.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/rotations.h"
#include "game/cameras/tangent.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/course/area_map.h"
#include "game/course/course_tracker.h"
#include "game/course/walls.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"

namespace game {

namespace {

using camera_internal::F;
using camera_internal::kCarPosition;

// ShotCamera fields.
constexpr uint32_t kFollow = 32, kRunning = 33, kTable = 36, kCurrent = 40, kVariant = 44, kClock = 48;
// Byte offsets from the camera's address. An angle record takes 16 bytes, three angles and an
// order code, so the one at kAngles (+140) ends just where the sway record at +156 begins.
constexpr uint32_t kEyeWork = 68, kTargetWork = 80, kAngles = 140, kFollowHeight = 172, kTracker = 176;
constexpr uint32_t kSway = 384, kEye = 588, kFieldOfView = 628, kCoursePosition = 632, kLaps = 640;
constexpr uint32_t kTarget = 684, kTargetCopy = 696, kHalfLoop = 732, kOffsetStart = 752, kOffsetEnd = 764;
// The floats the initialisation sets to K0, and the words it clears.
constexpr uint32_t kZeroFloats[] = {64, 172, 60, 56, 52, 100, 96, 92, 772, 768, 764, 760, 756, 752, 656, 660};
// These are integer words, so InitShotCamera clears them with an integer store and keeps them
// apart from the float list above.
constexpr uint32_t kZeroWords[] = {736, 744, 748};
// CameraShot fields.
constexpr uint32_t kShotEyeStart = 0, kShotEyeEnd = 12, kShotTargetStart = 24, kShotPivotStart = 48,
                   kShotPivotEnd = 60, kShotFieldOfView = 100;
// Each pair is a byte offset in the view, then the byte offset in the shot that fills it.
// ActivateShotCamera and UpdateCameraKind6 both walk this list, so a pair added here takes effect
// in both.
constexpr uint32_t kShotViewWords[][2] = {{420, 256}, {416, 228}, {424, 264}, {428, 268}, {432, 272}, {436, 236},
                                          {444, 248}};
// This word stays out of the pair list because it is not copied as it stands: 0 becomes -2 on its
// way to the view's +448.
constexpr uint32_t kShotWord276 = 276;
// The car's tracker, position, and the race state's player records.
constexpr uint32_t kCarTracker = offsetof(RaceCar, tracker);
constexpr uint32_t kPlayerRecordA = offsetof(RaceState, players[0]), kPlayerRecordB = offsetof(RaceState, players[1]);

// Eye offset O for the path point P and pivot A of a shot: pushed out to the
// car's radius plus the clearance when the start lies below the follow
// height, inside the car's radius and outside the smallest pushed radius.
void EyeOffset(uint32_t camera, uint32_t point, uint32_t pivot, float car_radius, uint32_t out) {
  const float zero = camera_internal::ZeroValue();
  // A shot gives its eye relative to the pivot, and the pivot relative to the car. Their sum is
  // therefore the eye's place around the car, and r is its horizontal distance from the car's
  // centre.
  const float ux = F(point) + F(pivot), uz = F(point + 8) + F(pivot + 8);
  const float r = std::sqrt(std::fmaf(uz, uz, ux * ux));
  const float h = F(point + 4) + F(pivot + 4);
  // The output is cleared first, so the early return below leaves a zero offset that the callers
  // can add without a test.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, zero);
  // The lower bound on r keeps NormalizeVector3 away from a direction of almost no length. All
  // three comparisons are strict, so an eye exactly on the car's radius is not pushed.
  if (!(F(camera + kFollowHeight) > h && car_radius > r && r > F(kShotSmallestRadius))) return;
  GuestStackFrame frame;
  const uint32_t n = frame.Allocate(16);
  Store<float>(n, ux);
  // With y at zero the push is purely horizontal and the eye keeps its height.
  Store<float>(n + 4, zero);
  Store<float>(n + 8, uz);
  NormalizeVector3(n);
  // The push brings the eye to car_radius plus the clearance. With a radius of 2.5, r of 1.5 and a
  // clearance of 0.5, the push is 1.5 and the eye ends 3.0 from the centre.
  const float push = (car_radius - r) + F(kShotClearance);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, F(n + 4 * i) * push);
}

}  // namespace

// Turns a direction into an angle record: pitch at +0, heading at +4, a zero third angle at +8 and
// order code 4 at +12. Heading 0 looks along -z. For (0, 1, -1) the heading is 0, the pair stays
// (-1, 0) and the pitch is ArcTan2(1, 1), 45 degrees upwards. The length of the direction does not
// matter, so callers need not normalise it.
uint32_t DirectionToEulerRecord(uint32_t out, float x, float y, float z) {
  ResetAngleTriple(out);
  Store<int32_t>(out + 12, 4);
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(16);
  const float heading = WrapAngleValue(ArcTan2(-x, -z));
  Store<float>(out + 4, heading);
  Store<float>(pair, z);
  Store<float>(pair + 4, x);
  // Turning (z, x) back by the heading leaves the whole horizontal length in the first element,
  // with a negative sign. The pitch below negates it again.
  const float back = WrapAngleValue(-heading);
  uint32_t bits;
  static_assert(sizeof(bits) == sizeof(back));
  // RotateVector2D takes its angle as the raw bits of a float, so the bits are copied; a plain
  // conversion to an integer would lose the angle.
  std::memcpy(&bits, &back, sizeof(bits));
  RotateVector2D(bits, pair, pair + 4);
  Store<float>(out, WrapAngleValue(ArcTan2(y, -F(pair))));
  Store<float>(out + 8, WrapAngleValue(camera_internal::ZeroValue()));
  return out;
}

// Puts the camera in its resting state and starts shot 0 if there is one. The block's
// secondDataBlock must be set before this call, because the shot table is read from it once and
// kept in the camera.
void InitShotCamera(uint32_t camera, uint32_t block) {
  // This has to come first: the car read below is taken from the camera's base fields.
  CopyCameraBaseFields(camera, block);
  const float zero = camera_internal::ZeroValue();
  const uint32_t car = GuestRef<CameraBase>(camera)->ownCar;
  // A camera without a car gets tracker 0, and the course position and lap count below then start
  // at zero instead of being read through a null address.
  const uint32_t tracker = car != 0 ? car + kCarTracker : 0;
  Store<uint32_t>(camera + kTracker, tracker);
  Store<float>(camera + kCoursePosition, tracker != 0 ? F(tracker + offsetof(CourseTracker, courseDistance)) : zero);
  Store<int32_t>(camera + kLaps, tracker != 0 ? Load<int32_t>(tracker + offsetof(CourseTracker, laps)) : 0);
  // The list covers the pivot, the follow height and both eye offsets, so nothing of an earlier
  // shot remains in them.
  for (uint32_t at : kZeroFloats) Store<float>(camera + at, zero);
  Store<int32_t>(camera + kClock, 0);
  const uint32_t table = Load<uint32_t>(block + offsetof(ViewBlock, secondDataBlock));
  Store<uint32_t>(camera + kTable, table);
  // Without a table this word is 0, and both StepShotCamera and UpdateCameraKind6 return early on
  // a zero shot.
  Store<uint32_t>(camera + kCurrent, table);
  Store<int32_t>(camera + kVariant, Load<int32_t>(kOpeningShotIndex));
  // Half the course line's loop count, kept as a float so that an odd count keeps its half: 1201
  // gives 600.5.
  Store<float>(camera + kHalfLoop, float(int32_t(GuestRef<PathObject>(kCourseLineAddress)->loopCount)) *
                                       F(kImageOneHalf));
  ResetAngleKeyTable(camera + kSway);
  for (uint32_t at : kZeroWords) Store<int32_t>(camera + at, 0);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(camera + kTargetCopy + 4 * i, F(camera + kTarget + 4 * i));
  // Shot 0 when the table holds it; without a table the camera waits for a
  // shot it can play.
  if (const uint32_t shot = ShotRecord(table, 0); shot != 0) StartCameraShot(camera, shot);
}

// Prepares the views for camera 6 without starting a shot. The clock and the follow byte are left
// alone, so the shot in kCurrent goes on from where it stands.
void ActivateShotCamera(uint32_t camera, uint32_t) {
  const auto c = GuestRef<CameraBase>(camera);
  const uint32_t view = c->view, second = c->secondView;
  if (view != 0) {
    auto v = GuestRef<PlayerView>(view);
    v->cameraMode = 1;
    v->mountRunning = 1;
    v->displayWords[0] = 0;
    // The function returns further down when there is no current shot, so these words need a value
    // of their own before the shot's words are copied.
    for (uint32_t i = 1; i <= 7; ++i) v->displayWords[i] = -2;
    ApplyCameraPreset(6, view);
  }
  Store<uint8_t>(camera + kRunning, 1);
  if (view != 0) {
    SetViewParamB(view, F(kViewNear));
    auto v = GuestRef<PlayerView>(view);
    v->cutFlag = 1;
    v->leaveFlag = 1;
    v->cameraIndex = 6;
  }
  if (second != 0) GuestRef<PlayerView>(second)->cameraIndex = -1;
  const uint32_t shot = Load<uint32_t>(camera + kCurrent);
  // Everything below copies from the shot into the view, so both must exist. The running byte and
  // the second view's index are already set by this point.
  if (view == 0 || shot == 0) return;
  for (const auto& [view_word, shot_word] : kShotViewWords) Store<int32_t>(view + view_word, Load<int32_t>(shot + shot_word));
  Store<int32_t>(view + 440, 0);
  const int32_t last = Load<int32_t>(shot + kShotWord276);
  // A zero in the shot is passed on as -2, the same value the loop above gives the display words;
  // any other value goes through unchanged.
  Store<int32_t>(view + 448, last == 0 ? -2 : last);
}

// Makes a shot current and rewinds it. The shot address must not be null, since it is read without
// a test; InitShotCamera checks it before calling. A missing view, race state or car is handled
// here.
void StartCameraShot(uint32_t camera, uint32_t shot) {
  const auto c = GuestRef<CameraBase>(camera);
  if (const uint32_t view = c->view; view != 0) {
    GuestRef<PlayerView>(view)->cutFlag = 1;
    GuestRef<PlayerView>(view)->leaveFlag = 1;
  }
  const float zero = camera_internal::ZeroValue();
  Store<float>(camera + 64, zero);
  Store<int32_t>(camera + kClock, 0);
  // StepShotCamera sets this byte when the course pushes the eye and does not clear it itself, so
  // follow mode lasts until a shot is started again.
  Store<uint8_t>(camera + kFollow, 0);
  Store<uint32_t>(camera + kCurrent, shot);
  // The car's half sizes and height from the race state's record of the
  // camera's player (the second record for target index 1).
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  // Zero stands for an unknown size here. The two half sizes are replaced by defaults below, while
  // an unknown height stays zero and leaves only the clearance in the follow height.
  float a = zero, b = zero, height = zero;
  if (state != 0) {
    const uint32_t record = state + (int32_t(c->targetIndex) == 1 ? kPlayerRecordB : kPlayerRecordA);
    // The margin is added before halving, so half of it counts at each end of the car.
    a = F(kImageOneHalf) * (float(Load<int32_t>(record + 68)) + F(kShotLengthMargin));
    b = F(kImageOneHalf) * float(Load<int32_t>(record + 72));
    height = float(Load<int32_t>(record + 76));
  }
  // The test is for a size that is not positive, which covers a missing race state as well as zero
  // or negative sizes in the record.
  if (!(a > zero)) a = F(kShotHalfLength);
  if (!(b > zero)) b = F(kShotHalfWidth);
  // Half the diagonal of the car's footprint, the radius of a circle that encloses its corners.
  // Half sizes of 2.0 and 1.5 give 2.5.
  const float radius = std::sqrt(std::fmaf(b, b, a * a));
  // This must be stored before the two EyeOffset calls, which read the follow height back from the
  // camera.
  Store<float>(camera + kFollowHeight, F(kShotClearance) + height);
  // Both ends of the eye's path get their offset once per start. StepShotCamera only reads them,
  // so a change of the car's size during a shot has no effect until the next start.
  EyeOffset(camera, shot + kShotEyeStart, shot + kShotPivotStart, radius, camera + kOffsetStart);
  EyeOffset(camera, shot + kShotEyeEnd, shot + kShotPivotEnd, radius, camera + kOffsetEnd);
  const uint32_t car = c->ownCar;
  for (uint32_t i = 0; i < 3; ++i) {
    const float p = car != 0 ? F(car + kCarPosition + 4 * i) : zero;
    // The first step saves this eye as the previous position it hands to PlaceOnCourse, so it has
    // to lie near the car and not where the last shot ended.
    Store<float>(camera + kEye + 4 * i, p + F(shot + kShotEyeStart + 4 * i));
    Store<float>(camera + kEyeWork + 4 * i, F(shot + kShotEyeStart + 4 * i) - F(shot + kShotPivotStart + 4 * i));
    Store<float>(camera + kTargetWork + 4 * i, zero);
  }
  const float dx = F(camera + kEye) - F(shot + kShotTargetStart);
  const float dy = F(camera + kEye + 4) - F(shot + kShotTargetStart + 4);
  const float dz = F(camera + kEye + 8) - F(shot + kShotTargetStart + 8);
  DirectionToEulerRecord(camera + kAngles, dx, dy, dz);
  // Gives UpdateCameraKind6 a field of view for this shot even if it runs before the first step.
  Store<float>(camera + kFieldOfView, F(shot + kShotFieldOfView));
}

}  // namespace game

namespace game {

namespace {

camera_internal::WarnOnce g_shot_view_note;

constexpr uint32_t kPivot = 52, kFollowEye = 104, kFollowTarget = 116, kEyeCopy = 128, kSwayAngles = 156;
// The oscillators' results lie inside the sway table itself, so stepping the list at kSway
// refreshes what is read here.
constexpr uint32_t kSwayOutputs = kSway + offsetof(OscillatorList, outputs);
constexpr uint32_t kShotTargetEnd = 36, kShotSwayRate = 72, kShotSwayAmplitudes = 76, kShotFieldOfViewEnd = 104;
// Pivot, rotation, eye and target each have a profile of their own, so within one shot they can
// begin and finish moving at different clock values.
constexpr uint32_t kShotPivotProfile = 128, kShotRotationStart = 144, kShotRotationEnd = 156,
                   kShotRotationProfile = 168, kShotEyeProfile = 184, kShotTargetProfile = 200;
// The two search words are floats that bound a range of path points; the frame mode and the
// obstacle word are integers that act as switches.
constexpr uint32_t kShotSearchFirst = 240, kShotSearchLast = 244, kShotFrameMode = 280, kShotNoObstacles = 284;
// The view output's shot fields: the fixed turn, the course position (K0:
// the car's), the reference switch.
constexpr uint32_t kShotFixedTurn = 88, kShotCoursePosition = 108, kShotReferenceIsCar = 112;
constexpr uint32_t kCarLine = 3588;  // the car's line word the course queries take
// Each PlaceOnCourse call uses this one list, so its contents hold only until the next query.
constexpr uint32_t kSharedHitList = 0x823ACA68;

// The fraction is not clamped: 0 gives x, 1 gives y, and values outside that range run past the
// ends. Lerp(2, 6, 0.25) is 3.
float Lerp(float x, float y, float f) { return std::fmaf(y - x, f, x); }

// Fraction and speed of a profile of four lengths (delay, ramp-up,
// constant, ramp-down) at clock t.
std::pair<float, float> Profile(uint32_t camera, int32_t t, uint32_t profile) {
  // EvaluateMoveProfile returns its two results through guest addresses, so they need guest stack
  // memory. They are loaded into the pair before the frame is released.
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(16);
  EvaluateMoveProfile(camera, t, out, out + 4, Load<int32_t>(profile), Load<int32_t>(profile + 4),
                      Load<int32_t>(profile + 8), Load<int32_t>(profile + 12));
  return {F(out), F(out + 4)};
}

void AddVector(uint32_t to, uint32_t v) {
  for (uint32_t i = 0; i < 12; i += 4) Store<float>(to + i, F(to + i) + F(v + i));
}
void SetDifference(uint32_t out, uint32_t a, uint32_t b) {
  for (uint32_t i = 0; i < 12; i += 4) Store<float>(out + i, F(a + i) - F(b + i));
}

// Rotates two coordinates in place. The order of the addresses sets the sense of the turn, so
// callers pass (y, z) for a turn about x and (z, x) for one about y.
void RotatePair(float angle, uint32_t a, uint32_t b) {
  const float wrapped = WrapAngleValue(angle);
  uint32_t bits;
  std::memcpy(&bits, &wrapped, sizeof(bits));
  RotateVector2D(bits, a, b);
}

// The course line's nearest point to (x, z) within the shot's window.
int32_t NearestInWindow(uint32_t shot, float x, float z) {
  // The shot stores its limits as floats, while the search takes whole point indices, so both are
  // truncated.
  return FindNearestPathPointSq(kCourseLineAddress, x, z, camera_internal::TruncateToIndex(F(shot + kShotSearchFirst)),
                                camera_internal::TruncateToIndex(F(shot + kShotSearchLast)));
}

// The view angles of the direction target - eye into +140.
void AimAt(uint32_t camera, uint32_t eye, uint32_t target) {
  DirectionToEulerRecord(camera + kAngles, F(target) - F(eye), F(target + 4) - F(eye + 4), F(target + 8) - F(eye + 8));
}

}  // namespace

// Tests a point against the course's areas and writes a correction to out instead of moving the
// point; callers add it when the result is nonzero. The result comes from the area test alone, not
// from the height test.
int32_t PlaceOnCourse(uint32_t point, uint32_t previous, int32_t index, int32_t line, uint32_t out) {
  const float margin = F(kCoursePlacementMargin);
  // The query must run directly before ResolveAreaMove, which works on the same shared list.
  QueryCourseAreaMap(kSharedHitList, F(point), F(point + 8), index, uint32_t(line));
  const int32_t solved = ResolveAreaMove(kSharedHitList, point, previous, out, margin);
  const float h = GetCourseHeightAt(kCourseLineAddress, F(point), F(point + 8), line);
  Store<float>(out + 4, h > F(point + 4) + margin ? h + margin : camera_internal::ZeroValue());
  return solved;
}

// Advances the shot by one step and leaves the eye, target and angles in the camera for
// UpdateCameraKind6. While the follow byte is 0 the pose is computed from the shot's profiles,
// first around the pivot, then around the car. Once the course has pushed the eye, later steps
// hold the camera at offsets from the car instead.
void StepShotCamera(uint32_t camera) {
  const uint32_t shot = Load<uint32_t>(camera + kCurrent);
  const uint32_t car = GuestRef<CameraBase>(camera)->ownCar;
  if (shot == 0 || car == 0) return;  // nothing to play, or no car to play it around
  GuestStackFrame frame;
  const uint32_t previous = frame.Allocate(16), correction = frame.Allocate(16), eye = frame.Allocate(16),
                 target = frame.Allocate(16), matrix = frame.Allocate(64);
  // The eye is saved before it is overwritten below, because PlaceOnCourse needs to know where it
  // came from.
  for (uint32_t i = 0; i < 12; i += 4) Store<float>(previous + i, F(camera + kEye + i));
  // The clock moves 5 units per call, and the profile lengths are in the same units: a delay of 50
  // is used up on the tenth call after a start.
  const int32_t t = Load<int32_t>(camera + kClock) + 5;
  Store<int32_t>(camera + kClock, t);
  const uint32_t car_position = car + kCarPosition;
  const int32_t line = Load<int32_t>(car + kCarLine);

  if (Load<uint8_t>(camera + kFollow) == 0) {
    // The pivot's profile serves twice more below: its fraction s also moves the field of view,
    // and its speed v sets the weight of the sway.
    const auto [s, v] = Profile(camera, t, shot + kShotPivotProfile);
    for (uint32_t i = 0; i < 12; i += 4) {
      Store<float>(camera + kPivot + i, Lerp(F(shot + kShotPivotStart + i), F(shot + kShotPivotEnd + i), s));
    }
    const float e = Profile(camera, t, shot + kShotEyeProfile).first;
    for (uint32_t i = 0; i < 12; i += 4) {
      const float start = F(shot + kShotEyeStart + i) + F(camera + kOffsetStart + i);
      const float span = ((F(shot + kShotEyeEnd + i) + F(camera + kOffsetEnd + i)) - F(shot + kShotEyeStart + i)) +
                         F(camera + kOffsetStart + i);
      Store<float>(camera + kEye + i, std::fmaf(e, span, start));
    }
    const float g = Profile(camera, t, shot + kShotTargetProfile).first;
    for (uint32_t i = 0; i < 12; i += 4) {
      Store<float>(camera + kTarget + i, Lerp(F(shot + kShotTargetStart + i), F(shot + kShotTargetEnd + i), g));
      // The turns below work on these copies while they are still relative to the pivot. Adding
      // the pivot first would swing them around the car instead.
      Store<float>(camera + kEyeWork + i, F(camera + kEye + i));
      Store<float>(camera + kTargetWork + i, F(camera + kTarget + i));
    }
    const float r = Profile(camera, t, shot + kShotRotationProfile).first;
    const float ax = Lerp(F(shot + kShotRotationStart), F(shot + kShotRotationEnd), r);
    const float ay = Lerp(F(shot + kShotRotationStart + 4), F(shot + kShotRotationEnd + 4), r);
    const float smallest = F(kShotSmallestTurn);
    // Turns of a negligible angle are skipped, so a shot without rotation keeps its points exactly
    // as interpolated.
    if (std::fabs(ax) > smallest) {
      RotatePair(ax, camera + kEyeWork + 4, camera + kEyeWork + 8);
      RotatePair(ax, camera + kTargetWork + 4, camera + kTargetWork + 8);
    }
    // The turn about y comes after the one about x. Swapping them would change the path of a shot
    // that uses both.
    if (std::fabs(ay) > smallest) {
      RotatePair(ay, camera + kEyeWork + 8, camera + kEyeWork);
      RotatePair(ay, camera + kTargetWork + 8, camera + kTargetWork);
    }
    for (uint32_t i = 0; i < 12; i += 4) {
      Store<float>(camera + kEye + i, F(camera + kEyeWork + i) + F(camera + kPivot + i));
      Store<float>(camera + kTarget + i, F(camera + kTargetWork + i) + F(camera + kPivot + i));
    }
    // The paths in the car's frame, or as offsets from its position.
    const bool in_car_frame = Load<int32_t>(shot + kShotFrameMode) == 0;
    if (in_car_frame) {
      // Clears all 16 elements, so that any element GetRaceCarViewFrame does not write has a
      // defined value for the diagonal test.
      for (uint32_t i = 0; i < 64; i += 4) Store<float>(matrix + i, camera_internal::ZeroValue());
      GetRaceCarViewFrame(matrix, car);
      // Steps of 20 bytes visit elements 0, 5, 10 and 15, the diagonal of the 4x4 matrix.
      for (uint32_t d = 0; d < 4; ++d) {
        if (F(matrix + 20 * d) == camera_internal::ZeroValue()) Store<float>(matrix + 20 * d, F(kShotFrameDiagonal));
      }
      TransformPoint3x4(camera + kEye, matrix, camera + kEye);
      GetRaceCarViewFrame(matrix, car);
      TransformPoint3x4(camera + kTarget, matrix, camera + kTarget);
    } else {
      // In this mode the offsets keep the course's axes: the camera moves along with the car but
      // does not turn with it.
      AddVector(camera + kEye, car_position);
      AddVector(camera + kTarget, car_position);
    }
    if (Load<int32_t>(shot + kShotNoObstacles) == 0) {
      // The search needs course coordinates, so it can only run after the car's frame or position
      // has been applied.
      const int32_t i = NearestInWindow(shot, F(camera + kEye), F(camera + kEye + 8));
      if (PlaceOnCourse(camera + kEye, previous, i, line, correction) != 0) {
        AddVector(camera + kEye, correction);
        AddVector(camera + kTarget, correction);
        // The switch takes effect on the next call; this step still finishes its angles, sway and
        // field of view on the shot's path.
        Store<uint8_t>(camera + kFollow, 1);
        // The offsets are taken after the correction has been added, so follow mode starts from
        // the pushed place without a jump.
        SetDifference(camera + kFollowEye, camera + kEye, car_position);
        SetDifference(camera + kFollowTarget, camera + kTarget, car_position);
        for (uint32_t k = 0; k < 12; k += 4) Store<float>(camera + kEyeCopy + k, F(camera + kEye + k));
      }
    }
    // The sway has its base weight while the pivot rests (v = 0) and moves towards kImageOne as v
    // approaches 1.
    const float w = Lerp(F(kShotBlendBase), F(kImageOne), v);
    AimAt(camera, camera + kEye, camera + kTarget);
    // The list must be stepped before its outputs are read, or the sway would lag one step behind.
    StepOscillatorList(camera + kSway, F(kShotSwayTimeScale) * F(shot + kShotSwayRate));
    const float scale = w * F(kCameraAngleScale) * F(kShotSwayUnit);
    const float first = F(camera + kSwayOutputs), second = F(camera + kSwayOutputs + 4);
    // Two outputs drive three angles: the first feeds angles 0 and 2, which therefore swing
    // together, and the second feeds angle 1. Note the crossed amplitudes: the shot's second one
    // belongs to angle 0 and its first to angle 1.
    const float sway[3] = {F(shot + kShotSwayAmplitudes + 4) * first, F(shot + kShotSwayAmplitudes) * second,
                           F(shot + kShotSwayAmplitudes + 8) * first};
    for (uint32_t k = 0; k < 3; ++k) Store<float>(camera + kSwayAngles + 4 * k, WrapAngleValue(sway[k] * scale));
    Store<int32_t>(camera + kSwayAngles + 12, 4);
    Store<float>(camera + kFieldOfView, Lerp(F(shot + kShotFieldOfView), F(shot + kShotFieldOfViewEnd), s));
    return;
  }

  // Follow mode: fixed offsets from the car, the target's shrinking.
  for (uint32_t k = 0; k < 12; k += 4) Store<float>(camera + kFollowTarget + k, F(camera + kFollowTarget + k) * F(kShotFollowDamping));
  // The new eye is worked out only below, so the search uses the eye that the last step stored.
  const int32_t i = int32_t(float(NearestInWindow(shot, F(camera + kEye), F(camera + kEye + 8))));
  for (uint32_t k = 0; k < 12; k += 4) {
    Store<float>(eye + k, F(car_position + k) + F(camera + kFollowEye + k));
    // As the target's offset shrinks, the camera gradually turns from the shot's target towards
    // the car's own position.
    Store<float>(target + k, F(car_position + k) + F(camera + kFollowTarget + k));
  }
  const float h = F(camera + kFollowHeight) + F(kShotFollowMargin);
  // A low eye is raised by a fraction of the missing height per step, so it nears h smoothly. With
  // a fraction of 0.1, h at 2.0 and the offset at 1.0, it goes to 1.1 and then 1.19.
  if (F(camera + kFollowEye + 4) < h) {
    const float rise = F(kShotFollowRise) * (h - F(camera + kFollowEye + 4));
    Store<float>(camera + kFollowEye + 4, F(camera + kFollowEye + 4) + rise);
    // The eye was computed from the old offset, so it needs the same rise; the stored offset
    // carries it into the next step.
    Store<float>(eye + 4, F(eye + 4) + rise);
  }
  // The target is passed here as the previous point, where the path branch passes the last eye.
  if (PlaceOnCourse(eye, target, i, line, correction) != 0) {
    AddVector(eye, correction);
    AddVector(target, correction);
    // The offsets take the correction too. Otherwise the next step would rebuild the eye from the
    // car at the uncorrected place.
    AddVector(camera + kFollowEye, correction);
    AddVector(camera + kFollowTarget, correction);
  }
  for (uint32_t k = 0; k < 12; k += 4) {
    Store<float>(camera + kEye + k, F(eye + k));
    Store<float>(camera + kEyeCopy + k, F(eye + k));
  }
  // Follow mode renews only the aim. The sway angles and the field of view keep the values from
  // the last step on the shot's path.
  AimAt(camera, eye, target);
}

// Writes the camera's current pose to the view. It does not advance the shot, so the motion comes
// from StepShotCamera; an early return leaves the view as it was.
void UpdateCameraKind6(uint32_t camera) {
  const auto c = GuestRef<CameraBase>(camera);
  const uint32_t view = c->view, car = c->ownCar, shot = Load<uint32_t>(camera + kCurrent);
  if (view == 0 || shot == 0 || car == 0) return;  // no shot to show, or no car to show it about
  const float zero = camera_internal::ZeroValue();
  // A field of view with no finite perspective scale keeps the view.
  const float fov = GuestRef<MountedCameraConstants>(kMountedCameraConstants)->recordFieldOfView * F(camera + kFieldOfView);
  // The perspective scale is 1 / tan(fov / 2): a field of view of 90 degrees gives 1, and a
  // narrower one gives a larger scale.
  const float scale = F(kImageOne) / ComputeTangent(F(kImageOneHalf) * fov);
  // The check stands before the first write to the view, so a rejected value cannot leave it half
  // updated. Written as a negated comparison, it also rejects NaN.
  if (!(fov > zero) || !std::isfinite(scale)) {
    g_shot_view_note.Warn("[camera] camera 6's field of view {} gives no perspective scale; the view is kept", fov);
    return;
  }
  auto v = GuestRef<PlayerView>(view);
  // 1-3: the eye and the field of view.
  v->displayWords[0] = Load<int32_t>(shot + 228);
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = F(camera + kEye + 4 * i);
  v->fieldOfView = fov;
  v->perspectiveScale = scale;
  // 4-6: the two angle records, then the shot's fixed turn (order code 0).
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(64), r = frame.Allocate(64), turn = frame.Allocate(16), angles = frame.Allocate(16);
  BuildRotationFromEulerOrder(m, camera + kAngles);
  BuildRotationFromEulerOrder(r, camera + kSwayAngles);
  // The order of the products matters: first the aim, then the sway, then the shot's fixed turn.
  // The matrix r is reused for the last two, so each product must be taken before r is built
  // again.
  MultiplyMatrix3x3(m, m, r);
  ResetAngleTriple(turn);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(turn + 4 * i, WrapAngleValue(F(shot + kShotFixedTurn + 4 * i)));
  BuildRotationFromEulerOrder(r, turn);
  MultiplyMatrix3x3(m, m, r);
  // The angles are taken out with order 4, the code that the aim and sway records carry.
  MatrixToEulerAngles(angles, m, 4);
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = F(angles + 4 * i);
  // 7: the reference point: the car's position, or the eye.
  if (Load<int32_t>(shot + kShotReferenceIsCar) != 0) {
    for (uint32_t i = 0; i < 3; ++i) v->reference[i] = F(car + kCarPosition + 4 * i);
  } else {
    uint8_t eye[16];
    // The whole 16 bytes are copied, so the word after the three coordinates goes along with them.
    std::memcpy(eye, v->eye, sizeof(eye));
    std::memcpy(v->reference, eye, sizeof(eye));
  }
  // 8-9: the camera's course position, and the view's second one.
  Store<float>(camera + kCoursePosition, WrapPathPosition(kCourseLineAddress, F(camera + kCoursePosition)));
  const float first = F(shot + kShotSearchFirst), last = F(shot + kShotSearchLast);
  const float car_distance = F(car + kCarTracker + offsetof(CourseTracker, courseDistance));
  // The search window also selects the source. A negative first limit or follow mode takes the
  // car's distance, equal limits such as 100 and 100 fix the position at 100, and limits of 100
  // and 140 search that range for the point nearest the eye.
  if (Load<uint8_t>(camera + kFollow) != 0 || first < zero) {
    v->secondCoursePosition = car_distance;
  } else if (first == last) {
    v->secondCoursePosition = first;
  } else {
    v->secondCoursePosition = float(FindNearestPathPointSq(kCourseLineAddress, v->eye[0], v->eye[2],
                                                           camera_internal::TruncateToIndex(first),
                                                           camera_internal::TruncateToIndex(last)));
  }
  // 10-13: the course position, tracker index, field-of-view copy and the
  // display words.
  const float fixed = F(shot + kShotCoursePosition);
  // Since zero selects the car's distance, a shot cannot fix its course position at exactly zero.
  v->coursePosition = fixed == zero ? car_distance : fixed;
  v->trackerIndex = Load<int32_t>(car + kCarTracker + offsetof(CourseTracker, laps)) + 1;
  v->fieldOfViewCopy = float(v->fieldOfView);
  // StartCameraShot does not write these words, so copying them on each update is what brings a
  // newly started shot's words to the view.
  for (const auto& [view_word, shot_word] : kShotViewWords) Store<int32_t>(view + view_word, Load<int32_t>(shot + shot_word));
  Store<int32_t>(view + 440, 0);
  const int32_t word = Load<int32_t>(shot + kShotWord276);
  Store<int32_t>(view + 448, word == 0 ? -2 : word);
}

}  // namespace game
