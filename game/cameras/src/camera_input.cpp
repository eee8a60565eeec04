// The pad's part in the cameras: the watched car, the camera choice of the
// spectator mode and of view mode 1, and view mode 0's opening, keeping the
// shared view settings in step for the HUD and the race modes.

#include "camera_internal.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"

namespace game {

namespace {

constexpr uint32_t kPadPressed = 20;  // the controller record's pressed word
constexpr uint32_t kPadHeld = 12;     // the held word
constexpr uint32_t kChoiceDisplayShift = 20;
constexpr uint32_t kChoiceDisplayMask = 7u << kChoiceDisplayShift;


// The pad of the set's controller, or 0 for an index outside 0-3.
uint32_t PadOf(const ViewBlock& b) {
  const int32_t index = b.controllerIndex;
  return index >= 0 && index < 4 ? ControllerRecordAddress(index) : 0;
}

// The input gate: no lock, and the opening done (view mode 0) or a program
// running (otherwise).
bool InputOpen(const ViewBlock& b) {
  if (b.inputLock != 0) return false;
  return (b.modeRow == 0 ? int32_t(b.openingDone) : int32_t(b.scriptIndex)) != 0;
}

// The step of the pad: a new press of `plus` or `minus` in the pressed word
// (the one the routine prefers wins), else, while neither is held, the axis
// routine's step.
int32_t PadStep(uint32_t pad, uint32_t plus, uint32_t minus, bool minus_wins, int32_t (*axis)(uint32_t)) {
  const uint32_t pressed = Load<uint32_t>(pad + kPadPressed);
  int32_t d = 0;
  if (minus_wins) {
    d = (pressed & minus) != 0 ? -1 : (pressed & plus) != 0 ? 1 : 0;
  } else {
    d = (pressed & plus) != 0 ? 1 : (pressed & minus) != 0 ? -1 : 0;
  }
  if (d == 0 && (Load<uint32_t>(pad + kPadHeld) & (plus | minus)) == 0) d = axis(pad);
  return d;
}
int32_t CarStep(uint32_t pad) { return PadStep(pad, 0x10, 0x40, true, &ReadHeldButtonAxis); }
int32_t ChoiceStep(uint32_t pad) { return PadStep(pad, 0x20, 0x80, false, &ReadPadStepAxis); }

// Whether entry i of the set's car table is a car to watch (word +16).
bool CarValid(const ViewBlock& b, int32_t i) {
  if (b.cars == 0 || i < 0 || i >= b.carCount) return false;
  const uint32_t car = Load<uint32_t>(b.cars + 4 * uint32_t(i));
  return car != 0 && Load<int32_t>(car + offsetof(RaceCar, active)) != 0;
}

int32_t Wrap(int32_t n, int32_t count) {
  if (n < 0) return count - 1;
  return n >= count ? 0 : n;
}

// The display nibble of `ViewSettings` +4 (player group 0's bits) and the
// one-hot choice display of +0.
void ShowChoice(uint32_t nibble, uint32_t display) {
  Store<uint32_t>(kViewOptionFlags, (Load<uint32_t>(kViewOptionFlags) & ~0xFu) | nibble);
  Store<uint32_t>(kViewSetupFlags, (Load<uint32_t>(kViewSetupFlags) & ~kChoiceDisplayMask) |
                                       (display << kChoiceDisplayShift));
}
void ShowDisplay(uint32_t display) {
  Store<uint32_t>(kViewSetupFlags, (Load<uint32_t>(kViewSetupFlags) & ~kChoiceDisplayMask) |
                                       (display << kChoiceDisplayShift));
}

void Choose(ViewBlock& b, int32_t choice) {
  b.cameraChoice = choice;
  b.request = uint32_t(choice);
}

bool IsMountChoice(int32_t c) { return c == 0 || c == 3 || uint32_t(c) == kCameraThreeWithParameterZero; }

}  // namespace

int32_t ReadPadStepAxis(uint32_t record) {
  return GetButtonAxisB(record, 128, 32) + GetButtonAxisB(record, 0x10000, 0x20000);
}

void SelectWatchedCar(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t pad = PadOf(b);
  if (!InputOpen(b) || pad == 0) return;
  int32_t d = b.toggleLock == 0 ? CarStep(pad) : 0;
  const int32_t current = b.watchedCar;
  b.previousWatchedCar = current;
  // A watched car that is no longer valid steps the view to the one before.
  if (!CarValid(b, current) && d == 0) {
    d = -1;
  } else if (d == 0) {
    return;
  }
  const int32_t count = b.carCount;
  bool found = false;
  int32_t n = Wrap(current + d, count);
  for (int32_t tries = 0; tries < count; ++tries) {
    if (CarValid(b, n)) {
      found = true;
      break;
    }
    n = Wrap(n + d, count);
  }
  if (!found) {
    Store<uint8_t>(kCarFoundByte, 0);
    return;
  }
  Store<uint8_t>(kCarFoundByte, 1);
  b.watchedCar = n;
  if (n == b.ownSlot) {
    ShowChoice(4, 1);
    Choose(b, 4);
  } else {
    const int32_t c = b.cameraChoice == 4 ? 1 : int32_t(b.cameraChoice);
    if (IsMountChoice(c)) {
      ShowChoice(12, 2);
      Choose(b, 0);
    } else {
      ShowChoice(4, 4);
      Choose(b, 1);
    }
  }
  Store<int32_t>(kWatchedCar, b.watchedCar);
}

void CycleSpectatorCamera(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t pad = PadOf(b);
  if (!InputOpen(b) || pad == 0 || b.toggleLock != 0) return;
  const int32_t d = ChoiceStep(pad);
  if (d == 0) return;
  const int32_t c = b.cameraChoice;
  if (b.watchedCar == b.ownSlot) {
    if (c == 0) {
      ShowChoice(4, d < 0 ? 1 : 4);
      Choose(b, d < 0 ? 4 : 1);
    } else if (c == 1) {
      ShowChoice(d < 0 ? 12 : 4, d < 0 ? 2 : 1);
      Choose(b, d < 0 ? 0 : 4);
    } else if (c == 4) {
      ShowChoice(d > 0 ? 12 : 4, d > 0 ? 2 : 4);
      Choose(b, d > 0 ? 0 : 1);
    }
  } else if (c == 1) {
    ShowChoice(12, 2);
    Choose(b, 3);
  } else if (IsMountChoice(c)) {
    ShowChoice(2, 4);
    Choose(b, 1);
  }
}

void CycleViewModeCamera(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  const uint32_t pad = PadOf(b);
  if (!InputOpen(b) || pad == 0) return;
  const int32_t d = ChoiceStep(pad);
  if (d == 0) return;
  const uint32_t shift = ViewOptionGroupShift(b.playerSlot);
  const uint32_t b1 = 1u << shift, b2 = 2u << shift, b3 = 4u << shift, b4 = 8u << shift;
  const int32_t c = b.cameraChoice;
  // To choice 0 by a single step: b3 and b4; to 1 or 4: b3 only.
  auto show = [&](int32_t choice, uint32_t display) {
    uint32_t flags = Load<uint32_t>(kViewOptionFlags) & ~(b1 | b2 | b4);
    flags |= choice == 0 ? (b3 | b4) : b3;
    Store<uint32_t>(kViewOptionFlags, flags);
    ShowDisplay(display);
    Choose(b, choice);
  };
  if (c == 0) {
    show(d < 0 ? 4 : 1, d < 0 ? 1 : 4);
  } else if (c == 1) {
    show(d < 0 ? 0 : 4, d < 0 ? 2 : 1);
  } else if (c == 4) {
    show(d > 0 ? 0 : 1, d > 0 ? 2 : 4);
  }
}

void StepOpeningCameras(uint32_t set) {
  ViewBlock& b = camera_internal::SetBlock(set);
  if (b.clock < kCameraClockLimit) b.clock = b.clock + 5;
  const int32_t clock = b.clock;
  const uint32_t course_camera = b.trackedCourseCamera;
  if (clock < kSpectatorOpeningEnd) {
    if (course_camera != 0) Store<int32_t>(course_camera + 652, 1);
    Store<float>(kZoneKey, float(clock));
    b.scriptIndex = 0;
    Store<int32_t>(kCurrentCameraIndex, 0);
    b.request = 6;
    FeedShotCamera(set);
    return;
  }
  if (clock > kSpectatorOpeningEnd && b.openingDone == 0) {
    b.request = uint32_t(int32_t(b.afterIntroCamera));
    const uint32_t shift = ViewOptionGroupShift(b.playerSlot);
    const uint32_t b1 = 1u << shift, b2 = 2u << shift, b3 = 4u << shift;
    uint32_t flags = Load<uint32_t>(kViewOptionFlags) & ~(b1 | b2 | b3);
    flags |= b.afterIntroCamera == 1 ? b2 : b1;
    Store<uint32_t>(kViewOptionFlags, flags);
    b.openingDone = 1;
    if (course_camera != 0) Store<int32_t>(course_camera + 652, 0);
  }
  if (const uint32_t camera1 = b.trackedCamera1; camera1 != 0) {
    CallGuest(VirtualRoutine(camera1, kTrackCameraSlot), camera1);
  }
}

}  // namespace game
