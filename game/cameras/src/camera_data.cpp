#include "game/cameras/camera_data.h"

#include <cstring>
#include <span>

#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "console/crt.h"
#include "game/common/common.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

// The camera behaviours that fill slots 1 and 3 to 7 of the camera classes
// are not built yet: each says so once, and the cameras keep only their base
// fields. No camera has work of its own at shutdown (slot 2).
StandInOnce g_init_note, g_activate_note, g_update_note, g_track_note, g_deactivate_note,
    g_subject_note;

void InitCameraBaseOnly(uint32_t camera, uint32_t block) {
  g_init_note.Log("Camera init", "the cameras take their base fields only; their own set-up is not built");
  CopyCameraBaseFields(camera, block);
}
void ActivateCameraNotBuilt(uint32_t, uint32_t) {
  g_activate_note.Log("Camera start", "the cameras' own start is not built");
}
void UpdateActiveCameraNotBuilt(uint32_t) {
  g_update_note.Log("Camera view output", "the active camera writes no view; its output is not built");
}
void TrackCameraNotBuilt(uint32_t) { g_track_note.Log("Camera tracking", "the cameras' own motion is not built"); }
void DeactivateCameraNotBuilt(uint32_t) {
  g_deactivate_note.Log("Camera stop", "the cameras' own stop is not built");
}
void SelectCameraSubjectNotBuilt(uint32_t, uint32_t) {
  g_subject_note.Log("Camera subject", "the mount camera's car choice is not built");
}

constexpr ClassSlot kNoOp = {&rex::HostRoutineAddress<&NoOp>, nullptr};  // registered by the common routines

constexpr ClassSlot kBaseSlots[kCameraSlotCount] = {
    MakeClassSlot<&DeleteCameraBase>(), kNoOp, kNoOp, kNoOp, kNoOp, kNoOp, kNoOp, kNoOp,
    MakeClassSlot<&GetCameraTargetCar>(), kNoOp, kNoOp};
// Every camera class but the base: its deleting destructor, then the slots
// of the camera behaviours.
constexpr ClassSlot CameraSlots(ClassSlot destructor, int slot) {
  switch (slot) {
    case kCameraDeleteSlot: return destructor;
    case kInitCameraSlot: return MakeClassSlot<&InitCameraBaseOnly>();
    case kActivateCameraSlot: return MakeClassSlot<&ActivateCameraNotBuilt>();
    case kUpdateActiveCameraSlot: return MakeClassSlot<&UpdateActiveCameraNotBuilt>();
    case kTrackCameraSlot: return MakeClassSlot<&TrackCameraNotBuilt>();
    case kDeactivateCameraSlot: return MakeClassSlot<&DeactivateCameraNotBuilt>();
    case kSelectCameraSubjectSlot: return MakeClassSlot<&SelectCameraSubjectNotBuilt>();
    case kGetCameraSubjectSlot: return MakeClassSlot<&GetCameraTargetCar>();
    default: return kNoOp;
  }
}
constexpr ClassSlot kDeleteBase = MakeClassSlot<&DeleteCameraBase>();
constexpr ClassSlot kDeleteTracking = MakeClassSlot<&DeleteTrackingCamera>();
#define VK8_CAMERA_SLOTS(d)                                                                                     \
  {CameraSlots(d, 0), CameraSlots(d, 1), CameraSlots(d, 2), CameraSlots(d, 3), CameraSlots(d, 4),           \
   CameraSlots(d, 5), CameraSlots(d, 6), CameraSlots(d, 7), CameraSlots(d, 8), CameraSlots(d, 9),           \
   CameraSlots(d, 10)}
constexpr ClassSlot kCameraSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(kDeleteBase);
constexpr ClassSlot kTrackingSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(kDeleteTracking);
#undef VK8_CAMERA_SLOTS
// The spot camera's own initialise and start.
constexpr ClassSlot SpotSlot(int slot) {
  switch (slot) {
    case kInitCameraSlot: return MakeClassSlot<&InitSpotCamera>();
    case kActivateCameraSlot: return MakeClassSlot<&StartSpotCamera>();
    default: return CameraSlots(kDeleteBase, slot);
  }
}
constexpr ClassSlot kSpotSlots[kCameraSlotCount] = {SpotSlot(0), SpotSlot(1), SpotSlot(2), SpotSlot(3),
                                                     SpotSlot(4), SpotSlot(5), SpotSlot(6), SpotSlot(7),
                                                     SpotSlot(8), SpotSlot(9), SpotSlot(10)};
// The view-mode routines of the set's callback table.
constexpr ClassSlot kModeRoutines[] = {MakeClassSlot<&StepPlayerCameraMode>(), MakeClassSlot<&StepDirectorCameraMode>()};

constexpr ClassSlot kViewTargetSlots[] = {MakeClassSlot<&DeleteViewTarget>()};

struct TableAt {
  uint32_t address;
  std::span<const ClassSlot> slots;
};
const TableAt kTables[] = {
    {kViewTargetClassTable, kViewTargetSlots}, {kCameraBaseClassTable, kBaseSlots},
    {kCameraKind7ClassTable, kCameraSlots},    {kCameraKind1ClassTable, kTrackingSlots},
    {kCameraKind8ClassTable, kCameraSlots},    {kCameraKind2ClassTable, kCameraSlots},
    {kCameraKind3ClassTable, kCameraSlots},    {kCameraKind4ClassTable, kCameraSlots},
    {kCameraKind5ClassTable, kSpotSlots},    {kCameraKind6ClassTable, kCameraSlots},
    {kCameraSetClassTable, kCameraSlots},
};

}  // namespace

void WriteCameraClassTables() {
  for (const TableAt& t : kTables) WriteClassTable(t.address, t.slots);
  // The run-time type test of the set-up knows camera 4's class as the
  // course camera and every other camera class as a plain camera.
  for (const TableAt& t : kTables) {
    if (t.address != kViewTargetClassTable) console::RegisterClassType(t.address, kCameraTypeDescriptor);
  }
  console::RegisterClassType(kCameraKind4ClassTable, kCourseCameraTypeDescriptor);
}

void RegisterCameraRoutines(rex::FunctionTableBuilder& builder) {
  for (const TableAt& t : kTables) {
    for (const ClassSlot& slot : t.slots) {
      if (slot.address != nullptr && slot.routine != nullptr) builder.Add(slot.address(), slot.routine);
    }
  }
  RegisterClassTable(builder, kModeRoutines);
}

}  // namespace game
