#include "game/game_flow/race_binding.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "game/car_classes/opponent_car.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_flow_a.h"
#include "game/online_manager/online_manager.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "rex/memory.h"

namespace game {

namespace {

uint32_t RecordMemberNameAt(uint32_t index) { return kRaceRecordMemberNames + kRecordMemberNameRoom * index; }
uint32_t CarMemberName(CarMember member) { return kCarMemberNames + kRecordMemberNameRoom * member; }

// The race record's member words, in the order of the name table.
constexpr uint32_t kRecordMemberWords[kRaceRecordMemberCount] = {20, 24, 28, 32, 36, 48, 56, 60, 64, 68, 72};
constexpr uint32_t kFirstSecondLineMember = 6;
constexpr uint32_t kRecordPointBytes = 84;
constexpr uint32_t kRecordSpanBytes = 88;
// The course record's word that selects the second course line.
constexpr uint32_t kCourseSecondLineWord = offsetof(CourseRecord, word2C);

// The local player record's slot word.
constexpr uint32_t kLocalSlotWord = 88;
// The player record's online name.
constexpr uint32_t kOnlineNameWord = 56;
constexpr int32_t kOnlineSelectionKind = 4;
// A racing-line table entry.
constexpr uint32_t kRacingLineEntryBytes = 8;
// The package whose member holds the opponents' driver names.
constexpr LoadName kDriverNamesPackage = kLoadN15;

// The loaded package of that name; 0 for no name.
uint32_t NamedPackage(uint32_t object, uint32_t name) { return name != 0 ? FindLoadedPackage(object, name) : 0; }
uint32_t BoundMember(uint32_t object, uint32_t package, uint32_t member) {
  return GetPackageMember(NamedPackage(object, package), member);
}

// A car's three members: the model of the package the entry's word +0
// names into its model slot (+4 = 0), the CarSpec entry and the contact
// geometry of the package its word +16 names into car slot `car`.
void BindCar(uint32_t object, const CarEntryRecord& entry, RaceModelSlot& slot, uint32_t car) {
  RaceSetup& setup = GuestRef<GameStateObject>(object)->raceSetup;
  slot.modelData = BoundMember(object, entry.words[kEntryPackageName / 4], CarMemberName(kCarModelMember));
  std::memset(slot.unused004, 0, sizeof(slot.unused004));
  const uint32_t parts = entry.words[kEntrySecondPackageName / 4];
  setup.carSpecs[car] = BoundMember(object, parts, CarMemberName(kCarSpecMember));
  setup.carCourses[car] = BoundMember(object, parts, CarMemberName(kCarShapeMember));
}

// The online name of remote player record `index` into the slot's text,
// with its terminating zero, within the slot's 16 bytes. A record number
// outside the fourteen records copies nothing.
void CopyOnlineName(uint32_t manager, int32_t index, RaceModelSlot& slot) {
  if (index < 0 || index >= kRemotePlayerRecords) return;
  const uint32_t name = OnlineManagerGet248(manager) + kPlayerRecordSize * uint32_t(index) + kOnlineNameWord;
  const std::string text = rex::ReadGuestString(name, kModelSlotTextBytes - 1);
  const std::size_t length = std::min<std::size_t>(text.size(), kModelSlotTextBytes - 1);
  std::memcpy(slot.text, text.data(), length);
  slot.text[length] = 0;
}

}  // namespace

void WriteRaceBindingImageData() {
  for (uint32_t n = 0; n < kRaceRecordMemberCount; ++n) rex::WriteGuestString(RecordMemberNameAt(n), kRaceRecordMemberTexts[n]);
  for (uint32_t n = 0; n < kCarMemberCount; ++n) rex::WriteGuestString(CarMemberName(CarMember(n)), kCarMemberTexts[n]);
}

void FillRaceSceneRecord(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  const uint32_t record = s.raceSetup.courseData;
  if (record == 0) return;
  const uint32_t package = NamedPackage(object, s.raceSetup.event.courseName);
  auto member = [package](uint32_t n) { return GetPackageMember(package, RecordMemberNameAt(n)); };
  for (uint32_t word : {0u, 4u, 8u, 12u, 16u}) Store<uint32_t>(record + word, 0);
  for (uint32_t n = 0; n < kFirstSecondLineMember; ++n) {
    if (n == kFirstSecondLineMember - 1) {
      Store<uint32_t>(record + 40, 0);
      Store<uint32_t>(record + 44, 0);
    }
    Store<uint32_t>(record + kRecordMemberWords[n], member(n));
  }
  const int32_t second_line = Load<int32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, course) + kCourseSecondLineWord);
  for (uint32_t n = kFirstSecondLineMember; n < kRaceRecordMemberCount; ++n) {
    if (second_line == 1) Store<uint32_t>(record + kRecordMemberWords[n], member(n));
    if (second_line == 0 || second_line == 2) Store<uint32_t>(record + kRecordMemberWords[n], 0);
  }
  Store<uint32_t>(record + 76, 0);
  for (uint32_t word : {92u, 96u, 100u}) Store<uint32_t>(record + word, 0);
  Store<uint32_t>(record + kRecordPointBytes, GetPackageMemberSize(package, RecordMemberNameAt(0)));
  Store<uint32_t>(record + kRecordSpanBytes, GetPackageMemberSize(package, RecordMemberNameAt(1)));
}

void ResolveRaceCars(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  RaceSetup& setup = s.raceSetup;
  const uint32_t kind = setup.event.raceKind;
  const bool online = s.courseSelection.listMode == kOnlineSelectionKind;
  const uint32_t manager = s.onlineManager;
  if (setup.secondPlayer == 0 && kind == 2 && s.twoPlayer == 0) {
    ClearEntryRecord(rex::HostToGuest(&setup.players[1]));
  }
  const int32_t players = kind == 3 || (kind == 2 && s.twoPlayer != 0) ? 2 : 1;
  for (int32_t i = 0; i < players; ++i) {
    BindCar(object, setup.players[i], setup.playerModelSlots[i], uint32_t(i));
    // A guest on the session shows the online name of its own slot.
    if (online && manager != 0 && PlayerRecordGet84(OnlineManagerMember152(manager)) != 1) {
      CopyOnlineName(manager, Load<int32_t>(OnlineManagerMember152(manager) + kLocalSlotWord), setup.playerModelSlots[i]);
    }
  }
  // The opponents: at most the set-up's sixteen entries.
  if (online) {
    const int32_t count = std::clamp<int32_t>(setup.event.gridSelector, 0, kRaceSetupOpponents);
    for (int32_t k = 0; k < count; ++k) {
      if (setup.opponents[k].words[kEntryPackageName / 4] == 0) continue;
      BindCar(object, setup.opponents[k], setup.opponentModelSlots[k], uint32_t(kRaceSetupPlayers + k));
      if (manager != 0) CopyOnlineName(manager, k, setup.opponentModelSlots[k]);
    }
  } else {
    const RaceEntryList& list = *GuestRef<RaceEntryList>(kRaceEntryList);
    // Every player starts on the list's player driver index (its start
    // pair); opponent k on driver index k.
    for (int32_t p = 0; p < kRaceSetupPlayers; ++p) setup.playerDriverIndex[p] = list.playerDriverIndex;
    const int32_t count = std::clamp<int32_t>(list.entryCount, 0, kRaceEntries);
    for (int32_t k = 0; k < count; ++k) {
      setup.opponents[k] = list.entries[k];
      std::memcpy(setup.opponentStyles[k], &list.styles[k], sizeof(StyleBlock));
      setup.opponentDriverIndex[k] = k;
      setup.opponentListed[k] = 0;
      RaceModelSlot& slot = setup.opponentModelSlots[k];
      std::memset(slot.text, 0, sizeof(slot.text));
      BindCar(object, setup.opponents[k], slot, uint32_t(kRaceSetupPlayers + k));
    }
    setup.driverNameBlock = BoundMember(object, LoadNameAddress(kDriverNamesPackage), RaceFlowMemberName(kDriverNamesMember));
    setup.driverTableBlock = FindNamedMemberData(object, RaceFlowMemberName(kDriverTableMember));
  }
  setup.carValue1690 = setup.course.word2C;
  const uint32_t course = setup.event.courseName;
  setup.racingLineTable = BoundMember(object, course, RaceFlowMemberName(kCourseMemberA));
  // Its length, by which a table shorter than the course's loop is read.
  SetRacingLineEntries(GetPackageMemberSize(NamedPackage(object, course), RaceFlowMemberName(kCourseMemberA)) /
                       kRacingLineEntryBytes);
  setup.remoteValueF14 = BoundMember(object, course, RaceFlowMemberName(kCourseMemberB));
}

}  // namespace game
