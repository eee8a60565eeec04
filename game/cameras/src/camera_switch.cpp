// The camera switch, the set's shutdown, the view-option toggle and bits,
// and the screen option.

#include "camera_internal.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/game_actions.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Byte offset, within a controller record, of the button word that CycleScreenOption tests.
constexpr uint32_t kPadButtonsOffset = 20;

ViewBlock& Block(uint32_t set) { return GuestRef<CameraSet>(set)->block; }

// The routine is looked up in the camera's own table on each call, and the camera is passed to it
// as first argument. Neither overload tests the camera for 0.
void CallSlot(uint32_t camera, CameraSlot slot) { CallGuest(VirtualRoutine(camera, slot), camera); }
void CallSlot(uint32_t camera, CameraSlot slot, uint32_t argument) {
  CallGuest(VirtualRoutine(camera, slot), camera, argument);
}

// 2, 4, 5 and 6: leaving one of them for another camera tells the view.
bool IsPlacedCamera(uint32_t word) { return word == 2 || word == 4 || word == 5 || word == 6; }

// The index is widened with its sign, so a negative one would land before the first record;
// callers test HasController first.
uint32_t ControllerRecordOf(const ViewBlock& b) {
  return kControllerRecords + kControllerRecordSize * uint32_t(int32_t(b.controllerIndex));
}

// Controller indices outside 0-3 read no pad.
bool HasController(const ViewBlock& b) { return b.controllerIndex >= 0 && b.controllerIndex < 4; }

camera_internal::WarnOnce g_bad_camera_note, g_bad_car_note;

// Steps 5 and 6 of the switch: the start parameter (only while a script
// runs: the request's high half - 1, else the script entry's word +8), then
// ActivateCamera with its address.
void ActivateWithParameter(ViewBlock& b, uint32_t request) {
  // Without a running script the camera starts with parameter 0, whatever the request's high half
  // holds.
  int32_t parameter = 0;
  if (b.scriptIndex != 0) {
    const uint32_t high = request >> 16;
    // A high half of 0 means that the request carries no parameter, hence the offset by one: 1
    // gives 0, 5 gives 4, and 0xFFFF, read as signed -1, gives -2.
    parameter = high != 0 ? int32_t(int16_t(uint16_t(high))) - 1 : Load<int32_t>(b.scriptCursor + 8);
  }
  const uint32_t camera = b.activeCamera;
  if (camera == 0) return;
  // The routine takes the parameter by address, so the frame has to stay alive until the call
  // returns.
  GuestStackFrame frame;
  const uint32_t at = frame.Allocate(4);
  Store<int32_t>(at, parameter);
  CallSlot(camera, kActivateCameraSlot, at);
}

}  // namespace

void ApplyDirectorViewBits(uint32_t set) {
  const ViewBlock& b = Block(set);
  const uint32_t shift = ViewOptionGroupShift(b.playerSlot);
  const uint32_t request = b.request;
  uint32_t flags = Load<uint32_t>(kViewOptionFlags);
  // A request of 0, or one with a parameter in its high half, gives the group to the director. A
  // plain 1 to 0xFFFF clears just the cut bit and leaves the view and director bits as they were.
  if (request == 0 || (request >> 16) != 0) {
    flags &= ~((kViewZeroBit | kViewOneBit) << shift);
    flags |= (kDirectorBit | kDirectorCutBit) << shift;
  } else {
    flags &= ~(kDirectorCutBit << shift);
  }
  Store<uint32_t>(kViewOptionFlags, flags);
}

void ApplyOnlineViewBits(uint32_t set) {
  const uint32_t request = Block(set).request;
  uint32_t flags = Load<uint32_t>(kViewOptionFlags);
  // Unlike ApplyDirectorViewBits, this takes 3 and not 0 as a director request, and it works on
  // the lowest group without a player shift. The request is read here because
  // SelectRequestedCameraOnline may have just replaced it.
  if ((request >> 16) != 0 || request == 3) {
    flags = (flags & ~0xFu) | kDirectorBit | kDirectorCutBit;
  } else {
    flags &= ~kDirectorCutBit;
  }
  Store<uint32_t>(kViewOptionFlags, flags);
}

void SelectRequestedCamera(uint32_t set) {
  ViewBlock& b = Block(set);
  const uint32_t request = b.request;
  const uint32_t index = request & 0xFFFF;
  // The whole word and the parameter both count, so a new parameter alone restarts the same
  // camera.
  if (request == b.activeWord && b.requestedParameter == b.activeParameter) {
    // The view bits and the screen option below are still updated when nothing switches.
    b.switched = 0;
  } else if (index >= kCameraCount) {
    g_bad_camera_note.Warn("[camera] camera {} requested (word {}): there are 10; the camera is kept", index, request);
    b.switched = 0;
  } else {
    b.switched = 1;
    // The old camera must be told before activeCamera is overwritten.
    if (b.activeCamera != 0) CallSlot(b.activeCamera, kDeactivateCameraSlot);
    // Worked out before activeWord changes: from 4 to 0 is leaving, from 2 to 5 is not.
    const bool leaving = IsPlacedCamera(b.activeWord) && !IsPlacedCamera(request);
    b.activeParameter = int32_t(b.requestedParameter);
    b.activeWord = request;
    b.activeCamera = uint32_t(GuestRef<CameraSet>(set)->cameras[index]);
    ActivateWithParameter(b, request);
    if (leaving) GuestRef<PlayerView>(b.primaryView)->leaveFlag = 1;
  }
  ApplyDirectorViewBits(set);
  CycleScreenOption(set);
}

void SelectRequestedCameraOnline(uint32_t set) {
  ViewBlock& b = Block(set);
  auto s = GuestRef<CameraSet>(set);
  const uint32_t request = b.request;
  const uint32_t index = request & 0xFFFF;
  const int32_t watched = b.watchedCar;
  const bool watched_changed = watched != b.previousWatchedCar;
  // A change of watched car forces a switch even when the request is the same.
  if (request == b.activeWord && b.requestedParameter == b.activeParameter && !watched_changed) {
    b.switched = 0;
  } else if (index >= kCameraCount) {
    g_bad_camera_note.Warn("[camera] camera {} requested (word {}): there are 10; the camera is kept", index, request);
    // activeWord is left alone, so a refused request that stays in place is checked again at the
    // next call.
    b.switched = 0;
  } else if (index == 1 && (watched < 0 || uint32_t(watched) >= kPerCarCameraCount)) {
    g_bad_car_note.Warn("[camera] per-car camera {} requested: there are 16; the camera is kept", watched);
    b.switched = 0;
  } else {
    b.switched = 1;
    if (b.activeCamera != 0) CallSlot(b.activeCamera, kDeactivateCameraSlot);
    const bool leaving = IsPlacedCamera(b.activeWord) && !IsPlacedCamera(request);
    b.activeParameter = int32_t(b.requestedParameter);
    b.activeWord = request;
    uint32_t camera;
    if (index == 1) {
      camera = s->perCarCameras[uint32_t(watched)];
    } else if (b.ownSlot == watched) {
      camera = s->cameras[index];
    } else {
      // Watching another car with an index other than 1 falls back to camera 3. Both words are
      // replaced together, so the next comparison sees no change unless a new request comes in.
      b.request = kCameraThreeWithParameterZero;
      b.activeWord = kCameraThreeWithParameterZero;
      camera = s->cameras[3];
    }
    b.activeCamera = camera;
    // Camera 3 gets its subject before any activation, even if another camera was chosen.
    if (b.scriptIndex != 0) CallSlot(s->cameras[3], kSelectCameraSubjectSlot, uint32_t(watched));
    // Passes activeWord rather than the local request, so a replaced word supplies its own high
    // half.
    ActivateWithParameter(b, b.activeWord);
    if (leaving || watched_changed) GuestRef<PlayerView>(b.primaryViewCopy)->leaveFlag = 1;
  }
  ApplyOnlineViewBits(set);
  CycleScreenOption(set);
}

void SwitchCameraPlain(uint32_t set) {
  ViewBlock& b = Block(set);
  const uint32_t request = b.request;
  if (request == b.activeWord) return;
  // The whole word is the index here, so a request with a high half is refused.
  if (request >= kCameraCount) {
    g_bad_camera_note.Warn("[camera] camera {} requested (word {}): there are 10; the camera is kept", request, request);
    return;
  }
  GuestRef<PlayerView>(b.primaryView)->cutFlag = 1;
  if (b.activeCamera != 0) CallSlot(b.activeCamera, kDeactivateCameraSlot);
  b.activeWord = request;
  b.activeCamera = uint32_t(GuestRef<CameraSet>(set)->cameras[request]);
  GuestStackFrame frame;
  const uint32_t parameter = frame.Allocate(4);
  Store<int32_t>(parameter, 0);
  if (b.activeCamera != 0) CallSlot(b.activeCamera, kActivateCameraSlot, parameter);
}

int32_t ReadHeldButtonAxis(uint32_t record) {
  return GetButtonAxisB(record, 0x40, 0x10) + GetButtonAxisB(record, 0x80000, 0x40000);
}

void ShutdownCameraSet(uint32_t set) {
  auto s = GuestRef<CameraSet>(set);
  for (uint32_t k = 0; k < kCameraCount; ++k) {
    if (const uint32_t camera = s->cameras[k]; camera != 0) CallSlot(camera, kShutdownCameraSlot);
  }
  // Cleared after the loop, so the shutdown routines still find both values in place.
  s->block.dataBlock = 0;
  s->block.secondDataBlock = 0;
}

void ToggleViewOption(uint32_t set) {
  ViewBlock& b = Block(set);
  if (b.toggleLock != 0 || !HasController(b)) return;
  if (QueryActionPressed(ControllerRecordOf(b), kToggleViewAction) == 0) return;
  const uint32_t shift = ViewOptionGroupShift(b.playerSlot);
  const uint32_t view0 = kViewZeroBit << shift, view1 = kViewOneBit << shift, director = kDirectorBit << shift;
  uint32_t flags = Load<uint32_t>(kViewOptionFlags);
  if (b.activeWord == 0) {
    // Only the request and the option bits change here; activeWord and activeCamera wait for a
    // switch routine.
    b.request = 1;
    flags = (flags & ~(view0 | director)) | view1;
  } else if (b.activeWord == 1) {
    b.request = 0;
    flags = (flags & ~(director | view1)) | view0;
  } else {
    return;
  }
  Store<uint32_t>(kViewOptionFlags, flags);
}

void CycleScreenOption(uint32_t set) {
  const ViewBlock& b = Block(set);
  if (b.toggleLock != 0 || !HasController(b)) return;
  // The bit is tested as it stands: each call that finds it set moves one step on.
  if ((Load<uint32_t>(ControllerRecordOf(b) + kPadButtonsOffset) & kScreenOptionButton) == 0) return;
  uint32_t flags = Load<uint32_t>(kViewSetupFlags);
  uint32_t next;
  if ((flags & kScreenOptionFirst) != 0) {
    next = kScreenOptionSecond;
  } else if ((flags & kScreenOptionSecond) != 0) {
    next = kScreenOptionThird;
  } else if ((flags & kScreenOptionThird) != 0) {
    next = kScreenOptionFirst;
  } else {
    return;
  }
  // Clearing the whole mask first leaves one option set; with none set, the code above has already
  // returned.
  flags = (flags & ~kScreenOptionMask) | next;
  Store<uint32_t>(kViewSetupFlags, flags);
}

}  // namespace game
