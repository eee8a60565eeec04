// The camera set's set-up for one race: the view block, the view settings,
// the course's camera data (checked against its allocation), the cameras'
// own initialisation and the course positions of the data's zones and
// records.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "camera_internal.h"
#include "console/crt.h"
#include "console/heap.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/race_modes/race_state.h"
#include "game/support/guest.h"

namespace game {

namespace {

camera_internal::WarnOnce g_bad_block_note, g_car_count_note, g_record_note;


// Index of the path point nearest (x, z) on the course line, as a float
// (NearestPathPointIndex).
float NearestOnCourse(float x, float z) { return float(FindNearestPathPointAll(kCourseLineAddress, x, z)); }

using camera_internal::DataBounds;

// Bytes [first, end) of the block.
struct Span {
  uint64_t first = 0, end = 0;
  bool Meets(uint64_t at, uint64_t size) const { return at < end && first < at + size; }
};

// Every entry of a list that runs from `at` in `entry`-byte steps up to the
// first key below K0 lies in the bounds; calls `each` with each entry before
// the end marker. The list's bytes, its end marker included, go to `spans`.
template <typename Each>
bool ListEndsInside(const DataBounds& b, uint64_t at, uint32_t entry, std::vector<Span>& spans, Each each) {
  const float zero = camera_internal::ZeroValue();
  for (const uint64_t first = at;; at += entry) {
    if (!b.Holds(at, entry)) return false;
    if (!(Load<float>(uint32_t(at)) >= zero)) {
      spans.push_back({first, at + entry});
      return true;
    }
    if (!each(uint32_t(at))) return false;
  }
}

}  // namespace

namespace camera_internal {

DataBounds LoadedDataBounds(uint32_t at) {
  console::HeapExtent heap;
  if (at == 0 || !console::FindHeapExtent(at, heap)) return {};
  DataBounds b{heap.start, uint64_t(heap.start) + heap.size};
  if (MemberExtent member; FindMemberHolding(kGameStateObjectAddress, at, member)) {
    b.start = std::max<uint64_t>(b.start, member.data);
    b.end = std::min<uint64_t>(b.end, uint64_t(member.data) + member.size);
  }
  return b;
}

}  // namespace camera_internal

std::string CheckCameraDataBlock(uint32_t block) {
  if (block == kEmptyCameraData) return {};
  DataBounds b = camera_internal::LoadedDataBounds(block);
  if (b.end == 0) return "block: not a loaded block";
  b.start = block;
  if (!b.Holds(block, sizeof(CameraDataBlock))) return "header: shorter than 84 bytes";
  const auto d = GuestRef<CameraDataBlock>(block);
  // The header and the lists, which no zone nor record that a script names
  // may overlap: the cameras rewrite their words in place.
  std::vector<Span> structure = {{block, uint64_t(block) + sizeof(CameraDataBlock)}};
  struct Rewritten {
    Span span;
    const char* what;
  };
  std::vector<Rewritten> rewritten;
  auto script = [&](uint32_t offset) {
    return ListEndsInside(b, uint64_t(block) + offset, sizeof(CameraScriptEntry), structure, [&](uint32_t e) {
      const uint32_t camera = Load<uint32_t>(e + 4);
      if (camera == 2 || camera == 5) {
        const uint64_t size = camera == 5 ? kSpotRecordSize : kTracksideRecordSize;
        const uint64_t table = uint64_t(block) + (camera == 5 ? d->spotTable : d->tracksideTable);
        const uint64_t record = table + uint64_t(int64_t(Load<int32_t>(e + 8)) * int64_t(size));
        // A record outside the block is skipped where the entry names it.
        if (b.Holds(record, size)) rewritten.push_back({{record, record + size}, "record"});
      }
      return true;
    });
  };
  if (!script(d->introScript)) return "intro script (+4): ends outside the block";
  if (!script(d->secondScript)) return "second script (+12): ends outside the block";
  // The records themselves are checked where an entry names them.
  if (!b.Holds(uint64_t(block) + d->tracksideTable, 0)) return "trackside table (+20): outside the block";
  if (!b.Holds(uint64_t(block) + d->spotTable, 0)) return "spot table (+24): outside the block";
  for (uint32_t k = 0; k < kCameraProgramCount; ++k) {
    if (!script(d->programs[k].script)) return fmt::format("program {} script (+{}): ends outside the block", k, 28 + 8 * k);
    const bool inside = ListEndsInside(b, uint64_t(block) + d->programs[k].zones, sizeof(CameraZoneEntry), structure,
                                       [&](uint32_t e) {
                                         const uint64_t zone = uint64_t(block) + Load<uint32_t>(e + 4);
                                         rewritten.push_back({{zone, zone + sizeof(CameraZone)}, "zone"});
                                         return b.Holds(zone, sizeof(CameraZone));
                                       });
    if (!inside) return fmt::format("zone list {} (+{}): a list or zone outside the block", k, 32 + 8 * k);
  }
  for (const Rewritten& r : rewritten) {
    for (const Span& span : structure) {
      if (span.Meets(r.span.first, r.span.end - r.span.first)) {
        return fmt::format("{} at +{}: overlaps the header or a list", r.what, r.span.first - block);
      }
    }
  }
  return {};
}

uint32_t UsableCameraData(uint32_t block) {
  const std::string fault = CheckCameraDataBlock(block);
  if (fault.empty()) return block;
  g_bad_block_note.Warn("[camera] camera data {:08X} not used: {}; the cameras run on an empty script", block, fault);
  return kEmptyCameraData;
}

void ResolveZoneCoursePositions(uint32_t set, uint32_t list) {
  const uint32_t block = GuestRef<CameraSet>(set)->block.dataBlock;
  const float zero = camera_internal::ZeroValue();
  // The walk stays inside the block: the check passed its lists, and the
  // image's empty block ends at its own end.
  DataBounds b{kEmptyCameraData, kEmptyCameraDataEnd};
  if (block != kEmptyCameraData) {
    b = camera_internal::LoadedDataBounds(block);
    if (b.end == 0) return;
  }
  for (uint64_t at = list; b.Holds(at, sizeof(CameraZoneEntry)) && Load<float>(uint32_t(at)) >= zero;
       at += sizeof(CameraZoneEntry)) {
    const uint64_t zone = uint64_t(block) + Load<uint32_t>(uint32_t(at) + 4);
    if (!b.Holds(zone, sizeof(CameraZone))) return;
    auto z = GuestRef<CameraZone>(uint32_t(zone));
    if (z->startPosition < zero) {
      if (z->startKind == 0) {
        z->startPosition = NearestOnCourse(z->startX, z->startZ);
      } else if (z->startKind == 1) {
        z->startPosition = float(z->startZ);
      }
    }
    if (z->endPosition < zero) {
      if (z->hasEnd == 0) {
        z->endPosition = float(z->startPosition);
      } else if (z->endKind == 0) {
        z->endPosition = NearestOnCourse(z->endX, z->endZ);
      } else if (z->endKind == 1) {
        z->endPosition = float(z->endZ);
      }
    }
  }
}

void PlaceCameraRecordsOnCourse(uint32_t set, uint32_t list, uint32_t trackside, uint32_t spots) {
  const uint32_t block = GuestRef<CameraSet>(set)->block.dataBlock;
  // The image's empty block has no records; any other block was checked.
  if (block == kEmptyCameraData) return;
  const DataBounds b = camera_internal::LoadedDataBounds(block);
  if (b.end == 0) return;
  const float zero = camera_internal::ZeroValue();
  for (uint64_t at = list; b.Holds(at, sizeof(CameraScriptEntry)); at += sizeof(CameraScriptEntry)) {
    const auto e = GuestRef<CameraScriptEntry>(uint32_t(at));
    if (!(e->key >= zero)) return;
    const uint32_t camera = e->camera;
    if (camera != 2 && camera != 5) continue;
    const bool spot = camera == 5;
    const uint64_t record = uint64_t(spot ? spots : trackside) +
                            int64_t(e->parameter) * int64_t(spot ? kSpotRecordSize : kTracksideRecordSize);
    if (!b.Holds(record, spot ? kSpotRecordSize : kTracksideRecordSize)) {
      g_record_note.Warn("[camera] script entry {:08X}: camera {} record {} is outside the camera data; the entry is skipped",
                         uint32_t(at), camera, int32_t(e->parameter));
      continue;
    }
    const uint32_t r = uint32_t(record);
    if (!spot) {
      const float p = Load<float>(r + kTracksideCoursePosition);
      Store<float>(r + kTracksideCoursePosition, p < zero ? NearestOnCourse(Load<float>(r), Load<float>(r + 8))
                                                          : WrapPathPosition(kCourseLineAddress, p));
    } else if (Load<float>(r + kSpotCoursePositionA) < zero) {
      Store<float>(r + kSpotCoursePositionA, NearestOnCourse(Load<float>(r), Load<float>(r + 8)));
      Store<float>(r + kSpotCoursePositionB, NearestOnCourse(Load<float>(r + 12), Load<float>(r + 20)));
    } else if (Load<float>(r + kSpotCoursePositionB) < zero) {
      const float p = WrapPathPosition(kCourseLineAddress, Load<float>(r + kSpotCoursePositionA));
      Store<float>(r + kSpotCoursePositionA, p);
      Store<float>(r + kSpotCoursePositionB, p);
    }
  }
}

uint32_t BindCameraData(uint32_t set) {
  ViewBlock& b = GuestRef<CameraSet>(set)->block;
  // A bound entry is kept; a missing one is looked up again next time.
  if (b.dataBlock == 0) {
    const uint32_t data = FindNamedMemberData(kGameStateObjectAddress, kCameraDataName);
    b.dataBlock = data != 0 ? UsableCameraData(data) : 0;
  }
  if (b.secondDataBlock == 0) b.secondDataBlock = FindNamedMemberData(kGameStateObjectAddress, kCameraShotsName);
  return kCameraLeadInFrames;
}

void SetupCameraSet(uint32_t set, uint32_t primary_view, uint32_t secondary_view, uint32_t car, uint32_t cars,
                    int32_t car_count, int32_t view_mode, uint32_t after_intro, uint32_t callback_column,
                    uint32_t controller, uint32_t data, uint32_t second_data, uint32_t input_lock, uint32_t player_slot) {
  auto s = GuestRef<CameraSet>(set);
  ViewBlock& b = s->block;
  const float zero = camera_internal::ZeroValue();
  const int32_t race_kind = camera_internal::RaceKind();
  const int32_t slot = int32_t(player_slot);

  // 1-3: the after-intro camera, the shake block, the view block's words.
  const int32_t after = (after_intro == 0 || after_intro == 1) ? int32_t(after_intro) : 0;
  InitCameraShake(set + SetWord(offsetof(ViewBlock, shake)), car);
  b.primaryView = primary_view;
  b.secondaryView = secondary_view;
  b.ownCar = car;
  b.cars = cars;
  b.carCount = car_count;
  b.viewMode = view_mode;
  b.playerSlot = slot;
  b.shakeBlock = set + SetWord(offsetof(ViewBlock, shake));
  b.toggleLock = 0;
  for (uint32_t c = 0; c < 3; ++c) b.callbacks[0][c] = rex::HostRoutineAddress<&StepPlayerCameraMode>();
  for (uint32_t c = 0; c < 2; ++c) b.callbacks[1][c] = rex::HostRoutineAddress<&StepDirectorCameraMode>();
  b.requestedParameter = 0;
  b.watchedCar = slot;
  b.ownSlot = slot;
  b.scriptCamera = 7;
  b.activeWord = 7;
  b.activeParameter = 0;
  b.modeRow = view_mode;
  b.inputLock = int32_t(input_lock);
  b.activeCamera = s->cameras[7];
  b.clock = 0;
  b.openingDone = 0;
  b.changeCount = 0;
  b.afterIntroCamera = after;
  b.callbackColumn = int32_t(callback_column);
  b.frameByte = 0;
  b.controllerIndex = int32_t(controller);
  // 4-7: pad 0 drives the spectator input; the view settings.
  if (race_kind == kOnlineRaceKind) b.controllerIndex = 0;
  b.cameraChoice = 4;
  b.request = 4;
  Store<uint32_t>(kViewOptionFlags, 68);
  uint32_t flags = Load<uint32_t>(kViewSetupFlags) | 0x00100000u;
  flags |= input_lock != 0 ? kScreenOptionSecond : kScreenOptionFirst;
  Store<uint32_t>(kViewSetupFlags, flags);
  const bool spectator = race_kind == kOnlineRaceKind && view_mode != 0;
  Store<int32_t>(kWatchedCar, slot);
  Store<int32_t>(kSecondWatchedCar, spectator ? slot : 0);
  Store<uint8_t>(kCarFoundByte, 1);
  // 8-10: the director words, the view copies, the two data blocks.
  for (auto& w : b.directorWords) w = 0;
  b.primaryViewCopy = primary_view;
  b.secondaryViewCopy = secondary_view;
  b.word272 = 0;
  if (data != 0) {
    b.dataSupplied = 1;
    b.dataBlock = data;
  } else {
    b.dataSupplied = 0;
    if (b.dataBlock == 0) b.dataBlock = FindNamedMemberData(kGameStateObjectAddress, kCameraDataName);
  }
  // The block is read and written below and by every camera: one that does
  // not hold together is replaced by the empty block of the image.
  b.dataBlock = UsableCameraData(b.dataBlock);
  if (second_data != 0) {
    b.secondDataSupplied = 1;
    b.secondDataBlock = second_data;
  } else {
    b.secondDataSupplied = 0;
    if (b.secondDataBlock == 0) b.secondDataBlock = FindNamedMemberData(kGameStateObjectAddress, kCameraShotsName);
  }
  // 11-13: the primary view's start values, the camera globals.
  if (primary_view != 0) {
    auto v = GuestRef<PlayerView>(primary_view);
    v->trackerIndex = 0;
    v->displayWords[0] = 0;
    for (uint32_t i = 0; i < 3; ++i) v->reference[i] = zero;
    v->coursePosition = zero;
    v->fieldOfViewCopy = Load<float>(kSetupViewFieldOfView);
  }
  b.scriptIndex = 0;
  b.switched = 0;
  Store<int32_t>(kPreviousCameraIndex, 0);
  Store<int32_t>(kCurrentCameraIndex, AnnouncedCameraIndex(b.scriptIndex));
  if (primary_view != 0) GuestRef<PlayerView>(primary_view)->cameraIndex = int32_t(b.activeWord);
  b.keyPosition = zero;
  b.introStarted = 0;
  b.trackedLap = car != 0 ? Load<int32_t>(car + offsetof(RaceCar, tracker) + offsetof(CourseTracker, laps)) - 1 : -1;
  if (primary_view != 0) {
    GuestRef<PlayerView>(primary_view)->displayWords[5] = 0;
    GuestRef<PlayerView>(primary_view)->displayWords[6] = 0;
  }
  // 14-15: the cameras' own initialisation (the globals still hold 0), then
  // the per-car cameras of the spectator mode.
  const uint32_t block = set + kViewBlockOffset;
  for (uint32_t k = 0; k < kCameraCount; ++k) {
    if (const uint32_t camera = s->cameras[k]; camera != 0) CallGuest(VirtualRoutine(camera, kInitCameraSlot), camera, block);
  }
  if (spectator && car_count > 0) {
    int32_t count = car_count;
    if (count > int32_t(kPerCarCameraCount)) {
      g_car_count_note.Warn("[camera] {} cars in the race: the per-car cameras serve the first 16", car_count);
      count = int32_t(kPerCarCameraCount);
    }
    for (int32_t i = 0; i < count; ++i) {
      b.playerSlot = i;
      const uint32_t camera = s->perCarCameras[uint32_t(i)];
      CallGuest(VirtualRoutine(camera, kInitCameraSlot), camera, block);
    }
  }
  // 16-20: the intro clock and length, the announced camera, the course
  // camera and camera 1.
  b.introClock = 0;
  const auto d = GuestRef<CameraDataBlock>(b.dataBlock);
  b.introLength = view_mode == 0 ? int32_t(d->introLength) : int32_t(d->introLengthMode1);
  Store<float>(kZoneKey, zero);
  const int32_t announced = view_mode == 0 ? 7 : 8;
  Store<int32_t>(kPreviousCameraIndex, announced);
  Store<float>(kZoneKeyCopy, zero);
  Store<int32_t>(kCurrentCameraIndex, announced);
  b.trackedCourseCamera = console::RTDynamicCast(s->cameras[4], 0, kCameraTypeDescriptor, kCourseCameraTypeDescriptor, 0);
  b.trackedCamera1 = s->cameras[1];
  // 21-23: the scripts' records and the zones on the course; the spectator
  // clock starts after the opening.
  const uint32_t data_block = b.dataBlock;
  const uint32_t trackside = data_block + d->tracksideTable, spots = data_block + d->spotTable;
  PlaceCameraRecordsOnCourse(set, data_block + d->introScript, trackside, spots);
  PlaceCameraRecordsOnCourse(set, data_block + d->secondScript, trackside, spots);
  for (uint32_t k = 0; k < kCameraProgramCount; ++k) {
    PlaceCameraRecordsOnCourse(set, data_block + d->programs[k].script, trackside, spots);
  }
  for (uint32_t k = 0; k < kCameraProgramCount; ++k) ResolveZoneCoursePositions(set, data_block + d->programs[k].zones);
  if (race_kind == kOnlineRaceKind) b.clock = kSpectatorOpeningEnd;
}

int32_t AnnouncedCameraIndex(int32_t index) {
  if (index < 0) return 0;
  return index >= 10 ? 6 : index;
}

void WriteCameraDataImageData() {
  // The empty camera data: intro lengths 0, every offset at one end marker
  // (key below any K0, the plain camera 7).
  for (uint32_t at = kEmptyCameraData; at < kEmptyCameraDataEnd; at += 4) Store<uint32_t>(at, 0);
  auto d = GuestRef<CameraDataBlock>(kEmptyCameraData);
  constexpr uint32_t marker = sizeof(CameraDataBlock);
  d->introScript = marker;
  d->secondScript = marker;
  d->tracksideTable = marker;
  d->spotTable = marker;
  for (auto& p : d->programs) p.script = p.zones = marker;
  auto e = GuestRef<CameraScriptEntry>(kEmptyCameraData + marker);
  e->key = -HUGE_VALF;
  e->camera = 7;
  e->parameter = 0;
  rex::WriteGuestString(kCameraDataName, "camera_data");
  rex::WriteGuestString(kCameraShotsName, "camera_shots");
  // The primary view's +404 after set-up: one radian, the field of view the
  // cameras start from.
  Store<float>(kSetupViewFieldOfView, 1.0f);
}

}  // namespace game
