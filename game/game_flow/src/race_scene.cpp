/*
 * Turns members of loaded packages into the records that the screens and the race view are set up
 * from, and acquires the cars' textures. WriteRaceSceneImageData must run first, since the lookups
 * take member names by their addresses in the guest tables it fills. A builder allocates a record
 * in a GuestStackFrame, fills it through the package lookups and passes its address to a screen
 * routine or the view setup. Race lookups also log a missing member once; the screen records take
 * the looked-up value without that.
 */
#include "game/game_flow/race_scene.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/course/path_object.h"
#include "game/data_tables/language.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online_screens/screen_records.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/render_queue/packet_writers.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

namespace {

// The first member name of each record in the name table.
constexpr uint32_t kRecord1Names = 0;
constexpr uint32_t kRecord2Names = kRecord1Names + std::size(kScreenRecord1Slots);
constexpr uint32_t kRecord3Names = kRecord2Names + std::size(kScreenRecord2Slots);
constexpr uint32_t kOnlineNames = kRecord3Names + std::size(kScreenRecord3Slots);
// A change in the number of slots needs the same change in kRecordMemberNameCount, or the build
// stops here.
static_assert(kOnlineNames + std::size(kOnlineRecordSlots) == kRecordMemberNameCount);

constexpr uint32_t kTextureListGroup = 1;

// A package name built on the host, in a local guest buffer of the frame.
uint32_t LocalName(GuestStackFrame& frame, const std::string& name) {
  // The buffer belongs to the caller's frame, so its address must not outlive that frame. The
  // write is given no length, so the name has to fit in kLoadNameBufferSize.
  const uint32_t buffer = frame.Allocate(kLoadNameBufferSize);
  rex::WriteGuestString(buffer, name);
  return buffer;
}

uint32_t CourseNameWord() {
  return Load<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.courseName));
}

std::string CourseNameText() {
  const uint32_t name = CourseNameWord();
  return name == 0 ? std::string() : rex::ReadGuestString(name, kLoadNameBufferSize);
}

// Fills the record's slots in table order from the named packages.
void FillSlots(uint32_t object, uint32_t record, std::span<const RecordSlot> slots, uint32_t first_name,
               const uint32_t (&packages)[3]) {
  // Slot i takes name first_name + i, the order in which WriteRaceSceneImageData wrote them, and
  // slots[i].package picks one of the three package addresses. An index above 2 would read past
  // the array.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Store<uint32_t>(record + slots[i].offset,
                    LoadedMember(object, packages[slots[i].package], RecordMemberName(first_name + uint32_t(i))));
  }
}

uint32_t MenuScreen() { return ScreenSetObject() + kScreenSetMenuScreen; }

// The names of the race's missing members logged so far.
std::vector<std::string>& LoggedMissingMembers() {
  static std::vector<std::string> names;
  return names;
}

// Package index 0 is the language package, whose name is built here; 1 and 2 are fixed load names.
// The head and list state go in before the slots, so the slot values are the last ones written.
void BuildFrontEndRecord(uint32_t object, LoadName language, LoadName other, LoadName second,
                         std::span<const RecordSlot> slots, uint32_t first_name, bool reset_selection) {
  GuestStackFrame frame;
  const uint32_t language_package = LocalName(frame, LanguagePackageName(language));
  const uint32_t record = frame.Allocate(kScreenRecordBytes);
  Store<uint32_t>(record, kScreenRecordHead);
  InitScreenListState(record);
  const uint32_t packages[3] = {language_package, LoadNameAddress(other), LoadNameAddress(second)};
  FillSlots(object, record, slots, first_name, packages);
  if (reset_selection) ClearLargeListSelectionIndex(MenuScreen());
  CallGuest(rex::HostRoutineAddress<&RunScreenHandlerC>(), MenuScreen(), record);
}

}  // namespace

// Counts from 1, unlike RecordMemberName: n = 1 is the table's start and n = 3 lies two rooms
// further on.
uint32_t CourseMemberName(uint32_t n) { return kCourseMemberNames + kRecordMemberNameRoom * (n - 1); }
uint32_t RecordMemberName(uint32_t index) { return kRecordMemberNames + kRecordMemberNameRoom * index; }

void WriteRaceSceneImageData() {
  auto write_names = [](std::span<const RecordSlot> slots, uint32_t first, int record) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // The name carries the slot's byte offset, not its index: a slot at offset 16 in the second
      // table is named r2_16.
      rex::WriteGuestString(RecordMemberName(first + uint32_t(i)), fmt::format("r{}_{}", record, slots[i].offset));
    }
  };
  write_names(kScreenRecord1Slots, kRecord1Names, 1);
  write_names(kScreenRecord2Slots, kRecord2Names, 2);
  write_names(kScreenRecord3Slots, kRecord3Names, 3);
  write_names(kOnlineRecordSlots, kOnlineNames, 4);
  for (uint32_t n = 1; n <= kCourseMemberCount; ++n) rex::WriteGuestString(CourseMemberName(n), fmt::format("k{}", n));
  for (uint32_t word = 0; word < 4; ++word) {
    Store<uint32_t>(kScreenRecordHead + 4 * word, 0);
    Store<uint32_t>(kSelectionRecordHead + 4 * word, 0);
  }
  // The texts lie 16 bytes apart, so a longer one would be overwritten by the next.
  for (uint32_t t = 0; t < 3; ++t) rex::WriteGuestString(kCourseTexts + 16 * t, kCourseTextTexts[t]);
}

uint32_t LoadedMember(uint32_t object, uint32_t package, uint32_t member) {
  return GetPackageMember(FindLoadedPackage(object, package), member);
}

uint32_t LoadedRaceMember(uint32_t object, uint32_t package, uint32_t member) {
  // Package address 0 skips the lookup and counts as missing, logged with a dash, as in -/k3.
  const uint32_t found = package != 0 ? LoadedMember(object, package, member) : 0;
  if (found != 0) return found;
  const std::string name = (package != 0 ? rex::ReadGuestString(package, kLoadNameBufferSize) : std::string("-")) +
                           "/" + rex::ReadGuestString(member, kRaceFlowMemberNameRoom);
  auto& logged = LoggedMissingMembers();
  // The list is searched and extended whether or not there is a logger, so a name first missed
  // without one is not logged later.
  if (std::find(logged.begin(), logged.end(), name) == logged.end()) {
    logged.push_back(name);
    if (auto* log = CoreLogger()) log->info("[flow] race data member {} is not loaded; it reads 0", name);
  }
  return 0;
}

void BuildScreenRecord1(uint32_t object) {
  BuildFrontEndRecord(object, kLoadN5, kLoadN5, kLoadN5, kScreenRecord1Slots, kRecord1Names, true);
}

void BuildScreenRecord2(uint32_t object) {
  BuildFrontEndRecord(object, kLoadN6, kLoadN7, kLoadN7, kScreenRecord2Slots, kRecord2Names, false);
}

void BuildScreenRecord3(uint32_t object) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kScreenRecordBytes);
  Store<uint32_t>(record, kScreenRecordHead);
  InitScreenListState(record);
  // No language package is named here, so index 0 is address 0; BuildFrontEndRecord always builds
  // such a name and cannot serve this record.
  const uint32_t packages[3] = {0, LoadNameAddress(kLoadN8), LoadNameAddress(kLoadN9)};
  FillSlots(object, record, kScreenRecord3Slots, kRecord3Names, packages);
  CallGuest(rex::HostRoutineAddress<&RunScreenHandlerC>(), MenuScreen(), record);
}

// Unlike the menu records, this one has its own size and state clear, and goes to the result
// screen. The clearing comes first; after FillSlots it could wipe members just stored.
void BuildOnlineScreenRecord(uint32_t object) {
  GuestStackFrame frame;
  const uint32_t language_package = LocalName(frame, LanguagePackageName(kLoadN11));
  const uint32_t record = frame.Allocate(kOnlineScreenRecordBytes);
  ClearOnlineScreenStateB(record);
  Store<uint32_t>(record + 8, 0);
  const uint32_t packages[3] = {language_package, LoadNameAddress(kLoadN9), 0};
  FillSlots(object, record, kOnlineRecordSlots, kOnlineNames, packages);
  CallGuest(rex::HostRoutineAddress<&AcquireScreenMovieTextures>(), ScreenSetObject() + kScreenSetResultScreen, record);
}

void SetUpRaceScene(uint32_t object) {
  GuestStackFrame frame;
  // Two packages serve the race: the course name itself names one, for members 1, 2 and 5 to 10;
  // the name formatted from it names the other, for members 3 and 4.
  const uint32_t course = CourseNameWord();
  const uint32_t course_package = LocalName(frame, FormatLoadName(kLoadF1, CourseNameText()));
  const uint32_t memory = console::OperatorNew(kResourceContextBytes);
  // When the allocation fails, 0 is stored rather than an earlier context left in place, and the
  // view setup at the end is skipped.
  Store<uint32_t>(object + kGameStateResourceContext, memory != 0 ? CreateResourceContext(memory, 0) : 0);
  const uint32_t race = console::OperatorNew(kRaceRecordBytes);
  Store<uint32_t>(object + kGameStateRaceRecord, race);
  if (race != 0) {
    for (uint32_t offset : {0u, 4u, 8u, 12u, 16u, 40u, 44u, 52u}) Store<uint32_t>(race + offset, 0);
  } else if (auto* log = CoreLogger()) {
    // Setup goes on without the race record, since the scene record below takes the resource
    // context instead.
    log->error("[flow] no memory for the race record: the race scene has none");
  }
  const uint32_t points_profile = LoadedRaceMember(object, course, CourseMemberName(1));
  const uint32_t points = LoadedRaceMember(object, course, CourseMemberName(2));
  // LoadedRaceMember gives only an address, so the size of the points takes its own lookup by the
  // same name.
  const uint32_t points_bytes = GetPackageMemberSize(FindLoadedPackage(object, course), CourseMemberName(2));
  SetUpPathPointsOnly(kCourseLineAddress, points, points_bytes, points_profile);

  // Word +0 is the scene node the view builds its scene in: the resource
  // context (the race's scene node), not the 104-byte race record, which
  // could not hold it.
  const uint32_t context = Load<uint32_t>(object + kGameStateResourceContext);
  const uint32_t record = frame.Allocate(kRaceSceneRecordBytes);
  Store<uint32_t>(record + 0, context);
  Store<uint32_t>(record + 4, 0);
  Store<uint32_t>(record + 8, LoadedRaceMember(object, course_package, CourseMemberName(3)));
  Store<uint32_t>(record + 12, LoadedRaceMember(object, course_package, CourseMemberName(4)));
  // Members 5 to 9 fill +16 to +32, so 7 lands at 16 + 4 * 2 = 24. Offset +36 holds the view word,
  // which is why member 10 goes to +40.
  for (uint32_t k = 5; k <= 9; ++k) Store<uint32_t>(record + 16 + 4 * (k - 5), LoadedRaceMember(object, course, CourseMemberName(k)));
  Store<uint32_t>(record + 40, LoadedRaceMember(object, course, CourseMemberName(10)));
  Store<uint32_t>(record + 36, Load<uint32_t>(object + kGameStateViewWord));
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  // Without a render system there is no view to set up; without a scene
  // node there is nothing to build the view's scene in.
  const uint32_t renderer = game != 0 ? uint32_t(GuestRef<GameObject>(game)->renderer) : 0;
  // Through the function table, where the showcase registers it.
  if (renderer != 0 && context != 0) CallGuest(rex::HostRoutineAddress<&ViewSetupPair>(), renderer, record);
}

void AcquireCarTextures(uint32_t object) {
  const GameStateObject& s = *GuestRef<GameStateObject>(object);
  auto acquire_from = [object](const std::string& package_name) {
    GuestStackFrame frame;
    const uint32_t package = LocalName(frame, package_name);
    AcquireNamedTextureEx(LoadedRaceMember(object, package, CourseMemberName(4)), kTextureListGroup);
  };
  AcquireNamedTextureEx(LoadedRaceMember(object, LoadNameAddress(kLoadN14), CourseMemberName(4)), kTextureListGroup);
  auto car_package = [](const CarEntryRecord& entry) {
    const uint32_t name = entry.words[kEntryPackageName / 4];
    return name == 0 ? std::string() : FormatLoadName(kLoadF1, rex::ReadGuestString(name, kLoadNameBufferSize));
  };
  const uint32_t kind = s.raceSetup.event.raceKind;
  // The conditional applies to the whole || expression: kind 3 gives two players, kind 2 gives two
  // only with twoPlayer set, and other kinds give one.
  const int32_t players = kind == 3 || (kind == 2 && s.twoPlayer != 0) ? 2 : 1;
  for (int32_t p = 0; p < players; ++p) acquire_from(car_package(s.raceSetup.players[p]));
  if (s.courseSelection.listMode == 4) {
    // The clamp keeps the index inside the opponents: a negative selector acquires none of them,
    // and one too large stops at kRaceSetupOpponents.
    const int32_t count = std::clamp<int32_t>(s.raceSetup.event.gridSelector, 0, kRaceSetupOpponents);
    for (int32_t i = 0; i < count; ++i) {
      // An opponent without a package name is passed over, so the grid may have gaps.
      if (s.raceSetup.opponents[i].words[kEntryPackageName / 4] != 0) acquire_from(car_package(s.raceSetup.opponents[i]));
    }
    return;
  }
  const RaceEntryList& list = *GuestRef<RaceEntryList>(kRaceEntryList);
  const int32_t count = std::clamp<int32_t>(list.entryCount, 0, kRaceEntries);
  for (int32_t i = 0; i < count; ++i) acquire_from(car_package(list.entries[i]));
}

}  // namespace game
