// The camera set's frame: the intro step, the two view-mode routines, the
// spectator mode's selection and camera steps, the spot camera's start, the
// shot feed, the shake noise, the adjustment of the views and the per-frame
// player-view update that hands them to the render view.

#include <cmath>

#include "camera_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/log.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/path_object.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math.h"
#include "game/race_modes/race_state.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "console/heap.h"

namespace game {

namespace {

using camera_internal::CallCameraSlot;

camera_internal::WarnOnce g_intro_camera_note, g_bad_program_note, g_bad_spot_note, g_bad_shot_note,
    g_bad_callback_note;

uint32_t CameraOf(uint32_t set, uint32_t index) { return GuestRef<CameraSet>(set)->cameras[index]; }

// Words of the cameras and records the set step reads.
constexpr uint32_t kCourseCameraFlag = 652;      // camera 4: the opening is on
// Byte offset of a second word in the same camera. TrackProgress writes 0 here when the car has
// regained its furthest point.
constexpr uint32_t kCourseCameraBehind = 664;    // camera 4: cleared on catching up
constexpr uint32_t kCarLaps = offsetof(RaceCar, tracker) + offsetof(CourseTracker, laps);
constexpr uint32_t kCarCoursePosition = offsetof(RaceCar, tracker) + offsetof(CourseTracker, courseDistance);
// The car offsets add the sub-object's place in RaceCar to the field's place inside it. The extra
// 8 bytes select the third float of localVelocity, which UpdateShakeNoise negates to get a speed
// that grows as the car moves forward.
constexpr uint32_t kCarForwardSpeed = offsetof(RaceCar, body) + offsetof(CarBody, localVelocity) + 8;
// The shot camera (CameraKind6).
constexpr uint32_t kShotRunning = 33, kShotTable = 36, kShotCurrent = 40, kShotVariant = 44, kShotClock = 48;
constexpr uint32_t kShotFollow = 32;
constexpr uint32_t kShotSize = 288;
// Half the window of path points the spot camera searches around its car.
constexpr int32_t kSpotSearchHalfWindow = 1000;


// The write is dropped when no course camera is tracked, so callers need no test of their own.
void SetCourseCameraWord(const ViewBlock& b, uint32_t offset, int32_t value) {
  if (const uint32_t camera = b.trackedCourseCamera; camera != 0) Store<int32_t>(camera + offset, value);
}

// Calls the start slot with a pointer to a copy of `parameter`.
template <auto Start>
void WithParameter(uint32_t camera, int32_t parameter) {
  // The parameter goes by address because address 0 means "stop" to the start routines used here.
  // Parameter value 0 therefore still names record 0. Both routines read the value at once and
  // keep no pointer, so the slot need not outlive the call.
  GuestStackFrame frame;
  const uint32_t at = frame.Allocate(4);
  Store<int32_t>(at, parameter);
  Start(camera, at);
}
void ActivateWith(uint32_t camera, int32_t parameter) {
  GuestStackFrame frame;
  const uint32_t at = frame.Allocate(4);
  Store<int32_t>(at, parameter);
  CallCameraSlot(camera, kActivateCameraSlot, at);
}

// The entry a script has reached: from `entry`, the next one while its key
// is at least K0 and below `limit`. An entry that is itself the end marker
// (an empty script) is kept: nothing after it belongs to the script.
uint32_t WalkScript(uint32_t entry, float limit) {
  // Keys must ascend for the walk to be right. The first entry's key is not compared with the
  // limit, so that entry is in force even before its key is reached.
  const float zero = camera_internal::ZeroValue();
  if (!(Load<float>(entry) >= zero)) return entry;
  for (;;) {
    const float next = Load<float>(entry + sizeof(CameraScriptEntry));
    // The comparisons are negated so that a NaN key also ends the walk. With keys 0, 100, 250, -1
    // and limit 120, the walk moves to 100 and stops there because 250 is not below 120. With
    // limit 100 it stays on 0, as a key must be passed, not just reached.
    if (!(next >= zero) || !(next < limit)) return entry;
    entry += sizeof(CameraScriptEntry);
  }
}

// The script of a spectator or director program; 0 (no script) for an index
// the data block has none for.
uint32_t ProgramScript(const ViewBlock& b, int32_t index) {
  if (index < 1 || index >= int32_t(kCameraProgramCount)) {
    g_bad_program_note.Warn("[camera] camera program {} requested: there are 7; no script runs", index);
    return 0;
  }
  const uint32_t d = b.dataBlock;
  // Scripts are stored as offsets from the start of the data block, so adding the block's address
  // gives the entry's address.
  return d + GuestRef<CameraDataBlock>(d)->programs[index].script;
}

// The switch of the intro step: a changed request stops the active camera
// and starts the requested one with its parameter.
void SwitchIntroCamera(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t request = b.request;
  // Word and parameter must both match. The same camera with a new parameter is stopped and
  // started again.
  if (request == b.activeWord && b.requestedParameter == b.activeParameter) {
    b.switched = 0;
    return;
  }
  // The low 16 bits of the request are the camera index, and the high 16 bits hold a parameter
  // plus one.
  const uint32_t index = request & 0xFFFF;
  if (index >= kCameraCount) {
    g_intro_camera_note.Warn("[camera] camera {} requested (word {}): there are 10; the camera is kept", index, request);
    // activeWord is left alone here, so the refused request is examined again on the next step
    // while the old camera keeps running.
    b.switched = 0;
    return;
  }
  b.changeCount = b.changeCount + 1;
  b.switched = 1;
  // The old camera has to be stopped before activeCamera is overwritten below, since that field is
  // how it is reached.
  if (b.activeCamera != 0) CallCameraSlot(b.activeCamera, kDeactivateCameraSlot);
  b.activeWord = request;
  b.activeParameter = int32_t(b.requestedParameter);
  b.activeCamera = CameraOf(set, index);
  const uint32_t high = request >> 16;
  // A high half of 0 means "no parameter in the word", and the script entry's third word is used.
  // Word 0x00010003 starts camera 3 with parameter 0, while 0x00000003 starts camera 3 with the
  // entry's parameter. scriptCursor must therefore point at an entry by now, which StepCameraSetB
  // sees to before it calls this.
  const int32_t parameter = high == 0 ? Load<int32_t>(b.scriptCursor + 8) : int32_t(high) - 1;
  if (b.activeCamera != 0) ActivateWith(b.activeCamera, parameter);
}

void SetCutFlag(uint32_t view) {
  if (view != 0) GuestRef<PlayerView>(view)->cutFlag = 1;
}

void UpdateActiveCamera(const ViewBlock& b) {
  if (b.activeCamera != 0) CallCameraSlot(b.activeCamera, kUpdateActiveCameraSlot);
}
void TrackCamera(uint32_t camera) {
  if (camera != 0) CallCameraSlot(camera, kTrackCameraSlot);
}

// The spot camera on the script's spot (or stopped) and its motion, the
// shot feed, then the camera-2 fallback with the switched flag cleared.
void StepScriptedCameras(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t spot = CameraOf(set, 5);
  if (b.scriptCamera == 5) {
    // This runs on each step the script names camera 5. StartSpotCamera returns early for a record
    // that is already running, so repeating the call does not restart it.
    WithParameter<&StartSpotCamera>(spot, b.requestedParameter);
  } else {
    StartSpotCamera(spot, 0);
  }
  TrackCamera(spot);
  FeedShotCamera(set);
  // Both callers make their camera selection after this point, so their later test of the flag
  // does not see a switch left over from an earlier step.
  b.switched = 0;
  // The fallback can rewrite the request to 4, so it has to come before the callers select the
  // requested camera.
  CheckCamera2Fallback(set);
}

// Progress of the set's car, shared by the director and its online twin.
// Returns the program index before the race-kind choice, or nothing when the
// opening runs.
bool TrackProgress(ViewBlock& b, int32_t& next) {
  // During the opening the program is 0, which SelectScriptCamera takes as "no script". The false
  // result tells the callers to leave scriptIndex as it is.
  if (b.clock < kSpectatorOpeningEnd) {
    b.scriptIndex = 0;
    return false;
  }
  // Said once a race (the clock moves on by 5 a step from 0): the opening's
  // cameras hand over to the race's.
  if (b.clock == kSpectatorOpeningEnd) {
    if (auto* log = game::CoreLogger()) log->info("[race] the director's opening is over");
  }
  const uint32_t car = b.ownCar;
  if (car != 0) {
    const int32_t lap = Load<int32_t>(car + kCarLaps);
    const float position = Load<float>(car + kCarCoursePosition);
    // keyPosition is the furthest point reached in the tracked lap and does not follow the car
    // backwards. At 5000 in lap 1, a slide back to 4950 keeps 5000; entering lap 2 at 10 sets lap
    // 2 and key 10. A lap count below the tracked one changes neither.
    if (b.trackedLap < lap) {
      b.trackedLap = lap;
      b.keyPosition = position;
    } else if (b.trackedLap == lap && position > b.keyPosition) {
      b.keyPosition = position;
    }
    // directorWords[3] marks the car as having fallen behind its own furthest point. The two step
    // routines answer it by requesting camera 3 while cameraChoice is 4.
    if (b.directorWords[3] == 0 &&
        PathDeltaWrapped(kCourseLineAddress, position, b.keyPosition) < Load<float>(kBehindThreshold)) {
      b.directorWords[3] = 1;
    }
    // The key was raised to the car's position just above if the car passed it, so this holds in
    // the very step in which the car regains its best point. A car in an earlier lap does not
    // clear the mark.
    if (b.directorWords[3] != 0 && b.trackedLap <= lap && b.keyPosition <= position) {
      b.directorWords[0] = 1;
      b.directorWords[3] = 0;
      SetCourseCameraWord(b, kCourseCameraBehind, 0);
    }
  }
  // Tracked lap 0 gives program 2, and lap -1 gives 1. The callers then limit or replace the
  // number.
  next = b.trackedLap + 2;
  return true;
}

// Steps 3 to 8 of the spectator selection and of the director: the script
// of the program, the input, the cut the script asks for, the camera word it
// names, the zone key and the announced index.
void SelectScriptCamera(uint32_t set, void (*input)(uint32_t)) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const int32_t program = b.scriptIndex;
  uint32_t script = 0;
  if (program != 0) script = ProgramScript(b, program);
  if (script == 0) {
    // With no script the default request is camera 6. It is set before the input routine runs, so
    // that routine has the last word on it.
    b.request = 6;
    b.scriptCursor = 0;
  } else {
    b.scriptCursor = script;
    SetCourseCameraWord(b, kCourseCameraFlag, 0);
  }
  // The input runs before cameraChoice is read, so a choice changed by it already counts in this
  // step.
  input(set);
  const float key = b.keyPosition;
  if (b.cameraChoice == 4 && script != 0) {
    // The cursor was put back to the script's head above, so the entry is searched afresh each
    // step. When a new lap resets the key to a small position, the early entries apply again.
    const uint32_t entry = WalkScript(b.scriptCursor, key);
    b.scriptCursor = entry;
    b.request = Load<uint32_t>(entry + 4);
    b.requestedParameter = Load<int32_t>(entry + 8);
  }
  // The script's camera is noted even if another cameraChoice is in force. StepScriptedCameras
  // uses it to run or stop the spot and shot cameras, whatever the active camera is.
  if (script != 0) b.scriptCamera = Load<int32_t>(WalkScript(script, key) + 4);
  // The zone key changes its unit here: clock ticks while no script runs, course position once one
  // does.
  const float zone_key = script == 0 ? float(int32_t(b.clock)) : key;
  Store<float>(kZoneKey, zone_key);
  Store<float>(kZoneKeyCopy, zone_key);
  const int32_t announced = AnnouncedCameraIndex(program);
  Store<int32_t>(kPreviousCameraIndex, announced);
  Store<int32_t>(kCurrentCameraIndex, announced);
}

void AdvanceClock(ViewBlock& b) {
  // Stopping at the limit keeps the clock from overflowing in a long race. With steps of 5 it ends
  // at most 4 above the limit.
  if (b.clock < kCameraClockLimit) b.clock = b.clock + 5;
}

// The view is changed in place: a second call on the same values would scale the eye again and
// turn the angles back. It must run once after the camera has written the view.
void AdjustView(uint32_t view) {
  auto v = GuestRef<PlayerView>(view);
  const float k = Load<float>(kViewOutputScale);
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = v->eye[i] * k;
  const float g1 = Load<float>(kReferenceGridScale), g2 = Load<float>(kReferenceGridStep);
  // The reference point's first and third coordinates are snapped to a grid. A product of 12.7
  // becomes 12 and is multiplied by g2. Truncation goes towards zero, so -12.7 becomes -12 and the
  // cell around zero is twice as wide as the others.
  v->reference[0] = float(camera_internal::TruncateSaturating(v->reference[0] * k * g1)) * g2;
  v->reference[2] = float(camera_internal::TruncateSaturating(v->reference[2] * k * g1)) * g2;
  v->reference[1] = camera_internal::ZeroValue();
  for (uint32_t i = 0; i < 3; ++i) v->angles[i] = -float(v->angles[i]);
}

}  // namespace

// Returns 0 while the intro goes on or the game is paused, 1 when its length has run out and 2
// when it was skipped. Running out wins if both happen in one step. A paused step returns before
// the clock moves, so the intro resumes where it stood.
int32_t StepCameraSetB(uint32_t set) {
  if (GamePausedByEitherByte()) return 0;
  ViewBlock& b = camera_internal::SetBlock(set);
  b.frameByte = 0;
  if (b.introClock == 0) SetCourseCameraWord(b, kCourseCameraFlag, 1);
  // The script's entry for the intro clock: the next one is taken once the
  // clock has passed its key.
  // A set that was never set up has no camera data: the empty block's.
  if (b.dataBlock == 0) b.dataBlock = kEmptyCameraData;
  const uint32_t d = b.dataBlock;
  const uint32_t script = d + GuestRef<CameraDataBlock>(d)->introScript;
  // The entry is chosen with the clock as it stood before this step's increment, so the first step
  // looks up time 0.
  const uint32_t entry = WalkScript(script, float(int32_t(b.introClock)));
  b.scriptCursor = entry;
  b.scriptCamera = Load<int32_t>(entry + 4);
  b.request = Load<uint32_t>(entry + 4);
  b.requestedParameter = Load<int32_t>(entry + 8);
  const uint32_t spot = CameraOf(set, 5);
  if (b.scriptCamera == 5) WithParameter<&StartSpotCamera>(spot, b.requestedParameter);
  TrackCamera(spot);
  SwitchIntroCamera(set);
  UpdateActiveCamera(b);
  b.introClock = b.introClock + 5;
  // The views are adjusted after the active camera's update and before RefreshViewTarget, which is
  // given the negated angles.
  AdjustPlayerViews(set);
  if (const uint32_t view = b.primaryViewCopy; view != 0) {
    auto v = GuestRef<PlayerView>(view);
    RefreshViewTarget(view, v->angles[0], v->angles[1], v->angles[2]);
  }
  b.introStarted = 1;
  if (b.switched != 0) SetCutFlag(b.primaryViewCopy);
  // A skip button on pad 0, or on pad 1 in race kind 3 (TestObjectFlagsA).
  uint32_t pressed = IsConfirmPressed(ControllerRecordAddress(0));
  if (camera_internal::RaceKind() == 3) pressed |= IsConfirmPressed(ControllerRecordAddress(1));
  // The clock must exceed the length, not just reach it. With length 12 it goes 5, 10, 15 and ends
  // on the third step; with length 15 it takes a fourth.
  const bool ran_out = b.introClock > b.introLength;
  if (!ran_out && pressed == 0) return 0;
  // Replacing the last intro word makes the next request count as a change. If the intro ended on
  // word 4 and 4 is requested again, the two would otherwise compare equal.
  b.activeWord = 7;
  b.scriptCamera = 7;
  b.request = b.modeRow != 0 ? 4u : uint32_t(int32_t(b.afterIntroCamera));
  return ran_out ? 1 : 2;
}

void AdjustPlayerViews(uint32_t set) {
  const ViewBlock& b = camera_internal::SetBlock(set);
  // The second view is adjusted only when both its pointer and the copy are set; the first view
  // does not depend on this.
  const bool second = b.secondaryViewCopy != 0 && b.secondaryView != 0;
  if (b.primaryView != 0) AdjustView(b.primaryView);
  if (second) AdjustView(b.secondaryView);
}

void TrackDirectorProgressOnline(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  int32_t next = 0;
  if (!TrackProgress(b, next)) return;
  // Programs above 2 are cut to 2, so tracked lap 3, which gives 5, still runs program 2. The
  // lap-dependent choice of TrackDirectorProgress is not made here.
  b.scriptIndex = next > 2 ? 2 : next;
}

void SelectSpectatorCamera(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  AdvanceClock(b);
  // Progress has to come before the script selection, which reads both the program index and the
  // key position it leaves behind.
  TrackDirectorProgressOnline(set);
  SelectScriptCamera(set, [](uint32_t s) {
    SelectWatchedCar(s);
    CycleSpectatorCamera(s);
  });
  StepSpectatorCameras(set);
}

void StepSpectatorCameras(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  auto s = GuestRef<CameraSet>(set);
  TrackCamera(b.trackedCourseCamera);
  // The car count may exceed the array of per-car cameras, so the loop stops at the array's size.
  const int32_t count = std::min<int32_t>(b.carCount, int32_t(kPerCarCameraCount));
  for (int32_t i = 0; i < count; ++i) TrackCamera(s->perCarCameras[uint32_t(i)]);
  StepScriptedCameras(set);
  // This comes after the script's request and the camera-2 fallback, so it overrides both, and
  // before the selection, so it takes effect in this step. Camera 3 is given the watched car as
  // its subject first.
  if (b.cameraChoice == 4 && b.directorWords[3] != 0) {
    b.request = kCameraThreeWithParameterZero;
    CallCameraSlot(CameraOf(set, 3), kSelectCameraSubjectSlot, uint32_t(int32_t(b.watchedCar)));
  }
  SelectRequestedCameraOnline(set);
  UpdateActiveCamera(b);
  if (b.switched != 0) SetCutFlag(b.primaryViewCopy);
}

void CheckCamera2Fallback(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  // The test waits until the parameter in force matches the requested one. Once TestCarNearAnchor
  // has answered nonzero, directorWords[2] holds the fallback to camera 4 even if a later answer
  // is 0, so the view does not flip back and forth. A different request or parameter releases it.
  if (b.request == 2 && b.requestedParameter == b.activeParameter) {
    if (TestCarNearAnchor(CameraOf(set, 2)) != 0) b.directorWords[2] = 1;
    if (b.directorWords[2] != 0) b.request = 4;
  } else {
    b.directorWords[2] = 0;
  }
}

void FeedShotCamera(uint32_t set) {
  const ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t shot = CameraOf(set, 6);
  if (b.scriptCamera == 6) {
    WithParameter<&StartRecordCamera>(shot, b.requestedParameter);
  } else {
    // Address 0 does not always stop the shot camera: StartRecordCamera looks for an opening shot
    // first and starts that if there is one.
    StartRecordCamera(shot, 0);
  }
  TrackCamera(shot);
}

void InitSpotCamera(uint32_t camera, uint32_t block) {
  CopyCameraBaseFields(camera, block);
  const uint32_t d = Load<uint32_t>(block + offsetof(ViewBlock, dataBlock));
  // The spot table must be stored before the start below, which computes its record address from
  // it. The parameter there is the value 0, so record 0 is started rather than the camera stopped.
  GuestRef<CameraKind5>(camera)->spots = d != 0 ? d + GuestRef<CameraDataBlock>(d)->spotTable : 0;
  WithParameter<&StartSpotCamera>(camera, 0);
}

void StartSpotCamera(uint32_t camera, uint32_t parameter) {
  CameraKind5& c = *GuestRef<CameraKind5>(camera);
  // Stopping keeps the record address. The cleared started flag is what lets the same record start
  // afresh later.
  if (parameter == 0) {
    c.started = 0;
    return;
  }
  const uint32_t table = c.spots;
  const int32_t index = Load<int32_t>(parameter);
  // The address is computed in 64 bits so that a negative or huge index falls outside the bounds
  // instead of wrapping to a plausible 32-bit address. Index -1 lands one record before the table.
  const uint64_t spot = uint64_t(table) + int64_t(index) * int64_t(kSpotRecordSize);
  if (!camera_internal::LoadedDataBounds(table).Holds(spot, kSpotRecordSize)) {
    g_bad_spot_note.Warn("[camera] spot record {} is outside the camera data; the spot camera keeps its record", index);
    return;
  }
  const uint32_t z = uint32_t(spot);
  // The scripted steps call this each frame; without this return the clock and both key tables
  // would be reset every time.
  if (c.spot == z && c.started != 0) return;
  if (const uint32_t view = c.base.view; view != 0) {
    GuestRef<PlayerView>(view)->cutFlag = 1;
    GuestRef<PlayerView>(view)->leaveFlag = 1;
  }
  c.started = 1;
  c.spot = z;
  ResetAngleKeyTable(camera + offsetof(CameraKind5, keysB));
  ResetAngleKeyTable(camera + offsetof(CameraKind5, keysA));
  // One step right after the reset gives keysB its outputs before the camera's first motion step.
  StepOscillatorList(camera + offsetof(CameraKind5, keysB), Load<float>(kSpotKeyStep));
  c.clock = 0;
  int32_t nearest = 0;
  if (const uint32_t car = c.base.ownCar; car != 0) {
    const int32_t n = camera_internal::TruncateSaturating(Load<float>(car + kCarCoursePosition));
    // The search covers 1000 points on either side of the car, with both ends wrapped so that it
    // can cross the start of a closed line. On a line of 5000 points, a car at 300 gives first
    // 4300 and last 1300, so first may be greater than last.
    const int32_t first = WrapPathPointIndex(kCourseLineAddress, n - kSpotSearchHalfWindow);
    const int32_t last = WrapPathPointIndex(kCourseLineAddress, n + kSpotSearchHalfWindow);
    nearest = FindNearestPathPointSq(kCourseLineAddress, Load<float>(z), Load<float>(z + 8), first, last);
  }
  c.coursePosition = float(nearest);
}

uint32_t ChooseOpeningShot(uint32_t camera) {
  // SelectScriptCamera stores this index from the current program before the shot feed runs. A
  // nonzero value means no opening shot applies, and the caller falls back to its parameter.
  if (Load<int32_t>(kCurrentCameraIndex) != 0) return 0;
  const uint32_t table = Load<uint32_t>(camera + kShotTable);
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  const float clock = state == 0 ? 0.0f : float(Load<int32_t>(state + offsetof(RaceState, raceClock)));
  int32_t shot;
  // The late threshold is tested first, because a clock beyond it would also pass the early one.
  // Without a race state the clock counts as 0.
  if (clock >= Load<float>(kOpeningShotLate)) {
    shot = 11;
  } else if (clock >= Load<float>(kOpeningShotEarly)) {
    shot = 10;
  } else {
    shot = Load<int32_t>(camera + kShotVariant);
  }
  return ShotRecord(table, shot);
}

uint32_t ShotRecord(uint32_t table, int32_t index) {
  // Index 2 starts 576 bytes into the table and needs all 288 bytes up to offset 863 inside the
  // loaded data. The sum is made in 64 bits so a bad index cannot wrap into range.
  const uint64_t shot = uint64_t(table) + int64_t(index) * int64_t(kShotSize);
  if (!camera_internal::LoadedDataBounds(table).Holds(shot, kShotSize)) {
    g_bad_shot_note.Warn("[camera] shot {} is past the shot table; the current shot plays on", index);
    return 0;
  }
  return uint32_t(shot);
}

void StartRecordCamera(uint32_t camera, uint32_t parameter) {
  // An opening shot takes precedence over the parameter, including over a request to stop.
  uint32_t shot = ChooseOpeningShot(camera);
  if (shot == 0) {
    if (parameter == 0) {
      Store<uint8_t>(camera + kShotRunning, 0);
      return;
    }
    shot = ShotRecord(Load<uint32_t>(camera + kShotTable), Load<int32_t>(parameter));
    // A refused index returns without touching the running flag, so the current shot goes on.
    if (shot == 0) return;
  }
  // The feed calls this each step, so a shot is started only if it is a different one or the
  // camera had stopped.
  if (shot != Load<uint32_t>(camera + kShotCurrent) || Load<uint8_t>(camera + kShotRunning) == 0) {
    StartCameraShot(camera, shot);
  }
}

void StepOscillatorList(uint32_t list, float dt) {
  auto l = GuestRef<OscillatorList>(list);
  const float zero = camera_internal::ZeroValue(), one = Load<float>(kImageOne);
  float first = zero, second = zero;
  // The stored count is capped at 16 entries; a count of 0 or less skips the loop and leaves both
  // outputs at zero.
  const int32_t count = std::min<int32_t>(l->count, 16);
  for (int32_t i = 0; i < count; ++i) {
    OscillatorEntry& e = l->entries[i];
    // The fused multiply-add rounds once. A separate product and sum could differ in the last bit,
    // and the difference would build up in the stored phase.
    e.phase = std::fmaf(e.rate, dt, e.phase);
    WrapAngle(list + uint32_t(offsetof(OscillatorList, entries)) + uint32_t(i) * sizeof(OscillatorEntry));
    GuestStackFrame frame;
    // The matrix has three rows 16 bytes apart, each with three floats and 4 unused bytes, hence
    // 48 bytes and the offsets 16 and 32 below.
    const uint32_t m = frame.Allocate(48);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) Store<float>(m + 16 * r + 4 * c, r == c ? one : zero);
    }
    // Turning the identity by the phase makes each entry add its amplitude times the cosine to the
    // first output and, up to sign, times the sine to the second. Amplitude 2 at phase 0 adds 2
    // and 0.
    RotateMatrixInPlane(m, e.phase, 0, 1);
    const float a = e.amplitude;
    // (a, 0, 0) times M: the first row scaled, the zero terms added as the
    // console's row-vector product adds them.
    const float x = a * Load<float>(m) + zero * Load<float>(m + 16) + zero * Load<float>(m + 32);
    const float y = a * Load<float>(m + 4) + zero * Load<float>(m + 20) + zero * Load<float>(m + 36);
    first = first + x;
    second = second + y;
  }
  l->outputs[0] = first;
  l->outputs[1] = second;
}

void UpdateShakeNoise(uint32_t shake) {
  auto k = GuestRef<CameraShake>(shake);
  const float zero = camera_internal::ZeroValue();
  const uint32_t car = k->car;
  // The stored forward speed is negative when driving ahead, hence the minus sign. If the offset
  // were 50, a stored -80 would give 30, while -40 would give -10 and so no shake. The result is
  // held between zero and the value at kImageOne.
  const float v = car != 0 ? -Load<float>(car + kCarForwardSpeed) - Load<float>(kShakeSpeedOffset) : zero;
  const float intensity = v < zero ? zero : std::min(v * Load<float>(kShakeGain), Load<float>(kImageOne));
  k->intensity = intensity;
  uint32_t seed = k->seed;
  // The generator relies on unsigned arithmetic wrapping at 32 bits. Dropping the low 8 bits
  // leaves 0 to 16777215, which a float holds exactly. Two draws are made per call and the seed is
  // stored even at zero intensity, so the sequence moves on while the shake is silent.
  seed = seed * 1664525u + 1013904223u;
  const uint32_t r1 = seed >> 8;
  seed = seed * 1664525u + 1013904223u;
  const uint32_t r2 = seed >> 8;
  k->seed = seed;
  const float a = float(r1) * intensity, b = float(r2) * intensity;
  k->offsets[0] = a * Load<float>(kShakeScaleA);
  k->offsets[1] = b * Load<float>(kShakeScaleB);
}

void UpdateCameraShake(uint32_t shake) {
  UpdateShakeNoise(shake);
  StepMotionSpringB(shake);
  StepMotionSpringA(shake);
}

void UpdatePlayerView(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const GameObject* game = CurrentGameObject();
  // The two flags differ: pauseFlagA skips the camera step but still refreshes the view targets
  // from the stored values, while pauseFlagB skips those as well.
  const bool hold = game != nullptr && game->pauseFlagA != 0;
  const bool freeze = game != nullptr && game->pauseFlagB != 0;
  if (!hold && !freeze) {
    b.frameByte = 0;
    UpdateCameraShake(set + SetWord(offsetof(ViewBlock, shake)));
    if (camera_internal::RaceKind() == kOnlineRaceKind && b.modeRow != 0) {
      SelectSpectatorCamera(set);
    } else {
      const int32_t row = b.modeRow, column = b.callbackColumn;
      // Row 1 column 2 is never written; a row or column the table does not
      // have names no routine either.
      const bool written = row >= 0 && row < 2 && column >= 0 && column < 3 && !(row == 1 && column == 2);
      if (written) {
        CallGuest(uint32_t(b.callbacks[row][column]), set);
      } else {
        g_bad_callback_note.Warn("[camera] view mode {} with callback column {} has no camera routine; no camera step",
                                 row, column);
      }
    }
    if (const uint32_t second = b.secondaryViewCopy; second != 0) {
      auto v = GuestRef<PlayerView>(second);
      // The copy is taken after the camera routine, so it holds the course position as that
      // routine left it.
      v->secondCoursePosition = float(v->coursePosition);
    }
    // This sits inside the unpaused branch because the adjustment works in place: repeating it on
    // a held view would scale and negate the same values again.
    AdjustPlayerViews(set);
  }
  if (freeze) return;
  if (const uint32_t view = b.primaryView; view != 0) {
    auto v = GuestRef<PlayerView>(view);
    RefreshViewTarget(view, v->angles[0], v->angles[1], v->angles[2]);
  }
  if (const uint32_t view = b.secondaryView; view != 0) {
    auto v = GuestRef<PlayerView>(view);
    RefreshSplitViewMatrix(view, v->angles[0], v->angles[1], v->angles[2]);
  }
}

void StepPlayerCameraMode(uint32_t set) {
  // The update comes last, so it runs on whichever camera the three calls before it have left
  // active.
  ToggleViewOption(set);
  StepOpeningCameras(set);
  SwitchCameraPlain(set);
  UpdateActiveCamera(camera_internal::SetBlock(set));
}

void TrackDirectorProgress(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  int32_t next = 0;
  if (!TrackProgress(b, next)) return;
  b.scriptIndex = next;
  if (next < 2) return;
  int32_t last_program = 5;
  if (camera_internal::RaceKind() == 3) {
    const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
    // In race kind 3 the closing program depends on the lap count. With 5 laps the limit is 7:
    // tracked lap 4 gives 6 and runs program 2, lap 5 gives 7 and runs program 5. In other kinds
    // the limit is 5, reached at tracked lap 3.
    last_program = Load<int32_t>(state + offsetof(RaceState, laps)) + 2;
  }
  b.scriptIndex = next >= last_program ? 5 : 2;
}

void StepDirectorCameraMode(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  // The order matters: the clock decides whether the opening is over, progress then picks the
  // program and key, the selection turns them into a request, and the camera step carries it out.
  AdvanceClock(b);
  TrackDirectorProgress(set);
  SelectScriptCamera(set, &CycleViewModeCamera);
  StepDirectedCameras(set);
}

void StepDirectedCameras(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  TrackCamera(b.trackedCourseCamera);
  TrackCamera(b.trackedCamera1);
  StepScriptedCameras(set);
  // As in the spectator step, the request for a car that has fallen behind is placed after the
  // fallback and before the selection, but here camera 3 is not given a subject.
  if (b.cameraChoice == 4 && b.directorWords[3] == 1) b.request = kCameraThreeWithParameterZero;
  SelectRequestedCamera(set);
  UpdateActiveCamera(b);
  if (b.switched == 1) SetCutFlag(b.primaryView);
}

}  // namespace game
