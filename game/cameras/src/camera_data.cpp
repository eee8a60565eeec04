/*
 * Builds the class tables through which the camera classes and the view target dispatch their
 * operations. SlotOf picks the routine for one class and one slot at compile time, and the slot
 * arrays collect its answers in table order. kTables then pairs each array with the address of its
 * class table. WriteCameraClassTables walks that list to write the tables and attach the type
 * descriptors, while RegisterCameraRoutines walks it to make the same routines callable by
 * address. The two view-mode routines are only registered here, since they belong to no table in
 * the list.
 */
#include "game/cameras/camera_data.h"

#include <cstring>
#include <span>

#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "console/crt.h"
#include "game/common/common.h"
#include "game/support/class_table.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

// The null routine is what RegisterCameraRoutines tests to pass this slot over. The address getter
// is still set, so a class table can hold the no-op like any other entry.
constexpr ClassSlot kNoOp = {&rex::HostRoutineAddress<&NoOp>, nullptr};  // registered by the common routines

// Position decides the meaning: entry 0 deletes, entry 8 answers with the target car, and the
// other nine do nothing. Inserting an entry shifts every later operation to a wrong slot.
constexpr ClassSlot kBaseSlots[kCameraSlotCount] = {
    MakeClassSlot<&DeleteCameraBase>(), kNoOp, kNoOp, kNoOp, kNoOp, kNoOp, kNoOp, kNoOp,
    MakeClassSlot<&GetCameraTargetCar>(), kNoOp, kNoOp};

// The camera classes by the index of the camera that has them (7 also for
// camera 9).
enum class Kind { kSet, kTracking, kTrackside, kMount, kCourse, kSpot, kShot, kPlain, kFree };

// Slot `slot` of a camera class: its own routine where one is built, the
// shared ones (shutdown clears the camera's links, stop resets the view's
// parameters), else nothing (the plain cameras' start and view output, the
// motion of the cameras that have none).
constexpr ClassSlot SlotOf(Kind k, int slot) {
  // The case labels are table indices, so one call answers for one cell: kMount with
  // kActivateCameraSlot gives ActivateCameraKind3, and kMount with kTrackCameraSlot falls to the
  // default and gives kNoOp.
  switch (slot) {
    case kCameraDeleteSlot:
      return k == Kind::kTracking ? MakeClassSlot<&DeleteTrackingCamera>() : MakeClassSlot<&DeleteCameraBase>();
    case kInitCameraSlot:
      switch (k) {
        case Kind::kSet: return MakeClassSlot<&InitCameraWithMotion>();
        case Kind::kTrackside: return MakeClassSlot<&InitCameraWithData>();
        case Kind::kMount: case Kind::kPlain: case Kind::kFree: return MakeClassSlot<&InitCameraBase>();
        case Kind::kSpot: return MakeClassSlot<&InitSpotCamera>();
        case Kind::kShot: return MakeClassSlot<&InitShotCamera>();
        case Kind::kTracking: return MakeClassSlot<&InitCameraKind1>();
        // Only kCourse gets here. A newly added Kind would also take this initialiser without a
        // compile error, unlike the later switches, whose default is the no-op.
        default: return MakeClassSlot<&InitCameraKind4>();
      }
    case kShutdownCameraSlot: return MakeClassSlot<&ClearCameraLinks>();
    case kActivateCameraSlot:
      switch (k) {
        case Kind::kSet: return MakeClassSlot<&ActivateSetCamera>();
        case Kind::kTracking: return MakeClassSlot<&ActivateTrackingCamera>();
        case Kind::kCourse: return MakeClassSlot<&ActivateCourseCamera>();
        case Kind::kSpot: return MakeClassSlot<&PlaceSpotCamera>();
        case Kind::kShot: return MakeClassSlot<&ActivateShotCamera>();
        case Kind::kTrackside: return MakeClassSlot<&StartTracksideCamera>();
        case Kind::kMount: return MakeClassSlot<&ActivateCameraKind3>();
        case Kind::kFree: return MakeClassSlot<&StartFreeCamera>();
        default: return kNoOp;
      }
    case kUpdateActiveCameraSlot:
      switch (k) {
        case Kind::kSet: return MakeClassSlot<&UpdateMountedCamera>();
        case Kind::kTracking: return MakeClassSlot<&UpdateCameraKind1>();
        case Kind::kTrackside: return MakeClassSlot<&UpdateTracksideCamera>();
        case Kind::kMount: return MakeClassSlot<&UpdateCameraKind3>();
        case Kind::kSpot: return MakeClassSlot<&ApplyPoseCameraView>();
        case Kind::kShot: return MakeClassSlot<&UpdateCameraKind6>();
        case Kind::kFree: return MakeClassSlot<&StepFreeCamera>();
        case Kind::kCourse: return MakeClassSlot<&WriteCameraKind4View>();
        default: return kNoOp;
      }
    case kTrackCameraSlot:
      switch (k) {
        case Kind::kShot: return MakeClassSlot<&StepShotCamera>();
        case Kind::kTracking: return MakeClassSlot<&TrackCameraKind1>();
        case Kind::kSpot: return MakeClassSlot<&StepSpotCameraMove>();
        case Kind::kCourse: return MakeClassSlot<&UpdateCameraKind4>();
        default: return kNoOp;  // cameras with no motion of their own
      }
    case kDeactivateCameraSlot: return MakeClassSlot<&ResetViewParameters>();
    case kSelectCameraSubjectSlot:
      return k == Kind::kMount ? MakeClassSlot<&SelectCameraSubject>() : kNoOp;  // only camera 3 is asked
    case kGetCameraSubjectSlot: return MakeClassSlot<&GetCameraTargetCar>();
    default: return kNoOp;
  }
}
// Spells out indices 0 to 10, so it has to grow with kCameraSlotCount. A larger count would leave
// the tail entries with null members, and a smaller one would not compile.
#define VK8_CAMERA_SLOTS(k)                                                                           \
  {SlotOf(k, 0), SlotOf(k, 1), SlotOf(k, 2), SlotOf(k, 3), SlotOf(k, 4), SlotOf(k, 5), SlotOf(k, 6), \
   SlotOf(k, 7), SlotOf(k, 8), SlotOf(k, 9), SlotOf(k, 10)}
constexpr ClassSlot kSetSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kSet);
constexpr ClassSlot kTrackingSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kTracking);
constexpr ClassSlot kTracksideSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kTrackside);
constexpr ClassSlot kMountSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kMount);
constexpr ClassSlot kCourseSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kCourse);
constexpr ClassSlot kSpotSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kSpot);
constexpr ClassSlot kShotSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kShot);
constexpr ClassSlot kPlainSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kPlain);
constexpr ClassSlot kFreeSlots[kCameraSlotCount] = VK8_CAMERA_SLOTS(Kind::kFree);
#undef VK8_CAMERA_SLOTS
// The view-mode routines of the set's callback table.
constexpr ClassSlot kModeRoutines[] = {MakeClassSlot<&StepPlayerCameraMode>(), MakeClassSlot<&StepDirectorCameraMode>()};

constexpr ClassSlot kViewTargetSlots[] = {MakeClassSlot<&DeleteViewTarget>()};

// The span only refers to its slots, so the arrays behind it need static storage. It also lets the
// one-entry view target table share a list with the full camera tables.
struct TableAt {
  uint32_t address;
  std::span<const ClassSlot> slots;
};
// A class added here is written, typed and registered without further code. The typing loop takes
// each row but the view target's for a camera, so another row that is no camera needs its own
// exclusion there.
const TableAt kTables[] = {
    {kViewTargetClassTable, kViewTargetSlots}, {kCameraBaseClassTable, kBaseSlots},
    {kCameraKind7ClassTable, kPlainSlots},     {kCameraKind1ClassTable, kTrackingSlots},
    {kCameraKind8ClassTable, kFreeSlots},      {kCameraKind2ClassTable, kTracksideSlots},
    {kCameraKind3ClassTable, kMountSlots},     {kCameraKind4ClassTable, kCourseSlots},
    {kCameraKind5ClassTable, kSpotSlots},      {kCameraKind6ClassTable, kShotSlots},
    {kCameraSetClassTable, kSetSlots},
};

}  // namespace

void WriteCameraClassTables() {
  for (const TableAt& t : kTables) WriteClassTable(t.address, t.slots);
  // The run-time type test of the set-up knows camera 4's class as the
  // course camera and every other camera class as a plain camera.
  for (const TableAt& t : kTables) {
    // The view target shares the list for its table only; it is not a camera and gets no camera
    // type.
    if (t.address != kViewTargetClassTable) console::RegisterClassType(t.address, kCameraTypeDescriptor);
  }
  // The loop above has already given this table the plain camera descriptor, so the call has to
  // come after it for the course descriptor to be the last one registered.
  console::RegisterClassType(kCameraKind4ClassTable, kCourseCameraTypeDescriptor);
}

void RegisterCameraRoutines(rex::FunctionTableBuilder& builder) {
  for (const TableAt& t : kTables) {
    for (const ClassSlot& slot : t.slots) {
      // Shared routines come by repeatedly: ClearCameraLinks sits in nine of the tables, so it is
      // added nine times with the same address and routine. The address test covers entries left
      // empty, the routine test covers kNoOp.
      if (slot.address != nullptr && slot.routine != nullptr) builder.Add(slot.address(), slot.routine);
    }
  }
  RegisterClassTable(builder, kModeRoutines);
}

}  // namespace game
